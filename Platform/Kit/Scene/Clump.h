#pragma once
// Clumps: a model, a frame hierarchy with atomics, and the clump plug-in
// data.  A clump owns its atomics and its frame hierarchy.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Kit/Core/Plugin.h"

namespace Platform::Kit {

class Atomic;
class Frame;
class Stream;
class World;

// The model format's top-level chunk.
inline constexpr uint32_t CHUNK_CLUMP = 0x10;

class Clump {
public:
    static Clump* Create();
    static bool Destroy(Clump* clump);
    // Clumps made and not yet destroyed (clones included), for checks.
    static size_t GetLiveCount();
    // A deep copy: new frames (modelling matrices, names, node ids, user
    // data, hierarchies), atomics cloned onto them (geometry shared, plug-in
    // data copied), clump plug-in data copied.
    Clump* Clone();

    // Reads a model: right after FindChunk(CHUNK_CLUMP) the chunk found,
    // otherwise the next clump chunk of the stream.  Null with the last error
    // set on any fault in the data (Model/ModelFormat.h).
    static Clump* StreamRead(Stream* stream);
    // Writes the chunk 0x10 (header included).
    bool StreamWrite(Stream* stream);

    // Takes ownership of the atomic.
    Clump* AddAtomic(Atomic* atomic);
    // Gives the atomic back to the caller.
    Clump* RemoveAtomic(Atomic* atomic);
    Clump* ForAllAtomics(Atomic* (*callback)(Atomic*, void*), void* data);
    int GetNumAtomics() const { return static_cast<int>(m_Atomics.size()); }
    const std::vector<Atomic*>& Atomics() const { return m_Atomics; }

    Frame* GetFrame() const { return m_Frame; }
    // Takes ownership of the frame's tree (the old one is not destroyed).
    Clump* SetFrame(Frame* frame);
    Clump* Render();
    World* GetWorld() const { return m_World; }
    void SetWorld(World* world) { m_World = world; }

    uint8_t* PluginData(int32_t offset) { return m_Plugins.At(offset); }

private:
    Clump();
    ~Clump();

    Frame* m_Frame = nullptr;
    std::vector<Atomic*> m_Atomics;
    World* m_World = nullptr;
    Detail::PluginBlock m_Plugins;
};

}  // namespace Platform::Kit
