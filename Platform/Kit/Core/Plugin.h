#pragma once
// Per-object data that the program attaches to the kit's atomics and clumps.
// A program registers a size and three callbacks before the first object of
// that kind exists and gets back the data's offset; every object then carries
// a block of all registered data:
// - a new object's block is zeroed, then each constructor runs in
//   registration order;
// - a clone's block is constructed the same way, then each copy callback
//   runs from the original's block;
// - destroying an object runs the destructors in reverse registration order.
// The callbacks receive the base of the object's block: a plug-in's data is
// at (uint8_t*)object + offset, and the object's PluginData(offset) answers
// the same address.  Offsets are multiples of 8.

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Kit {

using PluginCtor = void* (*)(void* object, int32_t offset, int32_t size);
using PluginCopy = void* (*)(void* dst, const void* src, int32_t offset, int32_t size);

// Atomic registrations appear in Engine::CallLog() as
// "RegisterAtomicPlugin(0x<id>,<size>)" (size -1 when refused).
// The offset, or -1 (with the last error set) when objects of the kind were
// created since the kit was last terminated, the size is negative, or the
// plug-in id is registered already.
int32_t RegisterAtomicPlugin(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor, PluginCopy copy);
int32_t RegisterClumpPlugin(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor, PluginCopy copy);
// The offset a plug-in id was registered at, -1 when it is not registered.
int32_t GetAtomicPluginOffset(uint32_t pluginID);
int32_t GetClumpPluginOffset(uint32_t pluginID);

namespace Detail {

class PluginRegistry {
public:
    struct Entry {
        uint32_t id;
        int32_t offset;
        int32_t size;
        PluginCtor ctor;
        PluginCtor dtor;
        PluginCopy copy;
    };

    explicit PluginRegistry(const char* kind) : m_Kind(kind) {}
    int32_t Register(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor, PluginCopy copy);
    int32_t OffsetOf(uint32_t pluginID) const;
    size_t TotalSize() const { return m_Total; }
    const std::vector<Entry>& Entries() const { return *m_Entries; }
    // The registrations as they stand, shared by every block made from them
    // (a registration or a reset replaces the list, never changes it).
    const std::shared_ptr<const std::vector<Entry>>& SharedEntries() const { return m_Entries; }
    void NoteObjectCreated() { ++m_ObjectsCreated; }
    void Reset();

private:
    const char* m_Kind;
    std::shared_ptr<const std::vector<Entry>> m_Entries = std::make_shared<const std::vector<Entry>>();
    size_t m_Total = 0;
    uint64_t m_ObjectsCreated = 0;
};

PluginRegistry& AtomicPlugins();
PluginRegistry& ClumpPlugins();

// The data block one object carries.  Small blocks live inside the object
// itself, so reading an object's plug-in data touches no other allocation.
class PluginBlock {
public:
    // A block for a new object: zeroed, constructors run.
    explicit PluginBlock(PluginRegistry& registry);
    // The same in `storage` (capacity bytes, aligned to 16, owned by the
    // caller and kept until the block is gone) when the data fit in it.
    PluginBlock(PluginRegistry& registry, uint8_t* storage, size_t capacity);
    ~PluginBlock();
    PluginBlock(const PluginBlock&) = delete;
    PluginBlock& operator=(const PluginBlock&) = delete;

    // Runs every copy callback from `source` (a block of the same registry).
    void CopyFrom(const PluginBlock& source);
    uint8_t* At(int32_t offset) {
        if (offset < 0 || static_cast<size_t>(offset) > m_Size) return nullptr;
        return m_Bytes + offset;
    }
    uint8_t* Base() { return m_Bytes; }
    size_t Size() const { return m_Size; }

private:
    static constexpr size_t kInlineSize = 64;

    uint8_t* m_Bytes;  // m_Inline, the caller's storage, or a block of its own when the data outgrow both
    size_t m_Size;
    bool m_Owned = false;  // m_Bytes is a block of its own
    alignas(16) uint8_t m_Inline[kInlineSize];
    std::shared_ptr<const std::vector<PluginRegistry::Entry>> m_Entries;  // as registered when the block was made
};

}  // namespace Detail
}  // namespace Platform::Kit
