#pragma once
// Atomics: a geometry placed by a frame, with flags, a pipeline and a render
// callback, and the plug-in data programs attach (Core/Plugin.h).  An atomic
// of a clump belongs to it; a clone shares the geometry.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Object.h"

namespace Platform::Kit {

class Clump;
class Geometry;
class HAnimHierarchy;
class Pipeline;
class Skin;
class World;
struct ParticleData;

// Flag bits the kit reads; the others belong to the program.
enum AtomicFlag : uint8_t { ATOMIC_COLLISIONTEST = 0x01, ATOMIC_RENDER = 0x04 };

class alignas(64) Atomic final : public Object {
public:
    static Atomic* Create();
    // Atomics come from pools of their own, one after another in the order
    // they are made, so that a walk over a clump's or a world's atomics
    // reads memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);
    // Also takes the atomic out of its clump and world.
    static bool Destroy(Atomic* atomic);
    // Atomics made and not yet destroyed (clones included), for checks.
    static size_t GetLiveCount();
    // Same geometry, flags, pipeline, callback and morph state; plug-in
    // data and particle data copied; no frame, not in a clump or world.
    Atomic* Clone();

    Atomic* SetFrame(Frame* frame);
    Frame* GetFrame() const { return GetObjectFrame(); }
    // Counts the geometry up (and the old one down).  `flags` is accepted.
    Atomic* SetGeometry(Geometry* geometry, uint32_t flags);
    Geometry* GetGeometry() const { return m_Geometry; }
    Clump* GetClump() const { return m_Clump; }
    World* GetWorld() const;

    uint8_t GetFlags() const { return m_Flags; }
    Atomic* SetFlags(uint8_t flags);

    // The geometry's bounding sphere placed by the frame's LTM (refreshed
    // when the frame moved or the geometry was unlocked); for a particle
    // atomic whose particles were updated, the sphere around them.
    const Sphere* GetWorldBoundingSphere();
    // The world sphere of a particle atomic's particles (the particle
    // update sets it); it stands for the geometry's sphere from then on.
    void SetParticleBounds(const Sphere& bounds);

    using RenderCallBack = Atomic* (*)(Atomic*);
    RenderCallBack GetRenderCallBack() const { return m_Callback; }
    Atomic* SetRenderCallBack(RenderCallBack callback);
    // Runs the atomic's pipeline; a particle atomic draws its emitters'
    // tanks instead.
    static Atomic* DefaultRenderCallBack(Atomic* atomic);
    Pipeline* GetPipeline() const;
    Atomic* SetPipeline(Pipeline* pipeline);
    // Runs the render callback.
    Atomic* Render();

    // Each triangle the line meets, with its index, the fraction t along the
    // line (0 at start, 1 at end) and the point, in world space; stops when
    // the callback answers false.
    using IntersectionCallBack = bool (*)(Atomic*, int triangle, float t, const Vec3& point, void* data);
    Atomic* ForAllIntersections(const Line& line, IntersectionCallBack callback, void* data);

    uint8_t* PluginData(int32_t offset) { return m_Plugins.At(offset); }

    Skin* GetSkin() const;
    HAnimHierarchy* GetHAnimHierarchy() const { return m_Hierarchy; }
    void SetHAnimHierarchy(HAnimHierarchy* hierarchy) { m_Hierarchy = hierarchy; }
    // Particle data (null: not a particle atomic).  The atomic takes ownership.
    ParticleData* GetParticleData() const { return m_Particles.get(); }
    void SetParticleData(ParticleData* data);

    // Used by clumps and worlds.
    void SetClump(Clump* clump) { m_Clump = clump; }
    void SetWorld(World* world) { m_World = world; }
    uint64_t RenderStamp = 0;  // worlds render each atomic once a frame
    // Where the atomic's morph animation stands (Scene/Morph.h): the
    // geometry's interpolator and the time into it.
    struct MorphState {
        int32_t interpolator = 0;
        float position = 0.0f;
    };
    MorphState Morph;

private:
    friend class World;
    struct ParticleDeleter {
        void operator()(ParticleData* data) const;
    };
    Atomic();
    ~Atomic();
    void FrameDestroyed() override;
    // Tells the world of the atomic's clump that its sphere or flags changed.
    void SphereChanged();

    // What culling reads of every atomic comes first, in the object's first
    // cache line (the frame is the base's), followed by the plug-in data.
    Geometry* m_Geometry = nullptr;
    Sphere m_WorldSphere{{0, 0, 0}, 0};
    uint64_t m_SphereFrameVersion = 0;
    uint32_t m_SphereGeometrySerial = 0;
    uint8_t m_Flags = ATOMIC_RENDER | ATOMIC_COLLISIONTEST;
    bool m_SphereValid = false;  // false after a new frame or geometry
    Clump* m_Clump = nullptr;
    // The plug-in data's slot in a pool of their own, taken before the block
    // is made and given back after it is gone, so that the plug-in data of
    // atomics made one after another lie one after another.
    struct PluginSlot {
        PluginSlot();
        ~PluginSlot();
        PluginSlot(const PluginSlot&) = delete;
        PluginSlot& operator=(const PluginSlot&) = delete;
        uint8_t* bytes = nullptr;
        size_t capacity = 0;
    };
    PluginSlot m_PluginSlot;
    Detail::PluginBlock m_Plugins;
    World* m_World = nullptr;
    Pipeline* m_Pipeline = nullptr;
    RenderCallBack m_Callback;
    HAnimHierarchy* m_Hierarchy = nullptr;
    std::unique_ptr<ParticleData, ParticleDeleter> m_Particles;
    Sphere m_ParticleBounds{{0, 0, 0}, 0};
    bool m_HasParticleBounds = false;
    uint32_t m_SphereSlot = 0;  // entry in the world's packed spheres (World::GetSpheres)
};

ParticleData* AtomicGetParticleData(Atomic* atomic);

}  // namespace Platform::Kit
