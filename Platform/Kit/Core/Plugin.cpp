/*
 * Lays out the plug-in data of atomics and clumps and runs its callbacks. A registry hands out
 * offsets until its first object is made; each PluginBlock then takes the registry's size and
 * entry list as they stand, and uses that list for construction, copying and destruction.
 */
#include "Platform/Kit/Core/Plugin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"

namespace Platform::Kit {

namespace Detail {

int32_t PluginRegistry::Register(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor,
                                 PluginCopy copy) {
    // Blocks already made have a fixed size, so a later registration would hand out an offset
    // beyond their end.
    if (m_ObjectsCreated > 0) {
        SetError(static_cast<int32_t>(pluginID), ERR_PLUGIN_LOCKED,
                 std::string(m_Kind) + " plug-in registered after the first " + m_Kind + " was created");
        return -1;
    }
    if (size < 0 || size > (1 << 20)) {
        SetError(static_cast<int32_t>(pluginID), ERR_INVALID_ARGUMENT, std::string(m_Kind) + " plug-in size out of range");
        return -1;
    }
    // Offset 0 is valid, being the first plug-in's, so only a negative answer means the id is
    // free.
    if (OffsetOf(pluginID) >= 0) {
        SetError(static_cast<int32_t>(pluginID), ERR_INVALID_ARGUMENT,
                 std::string(m_Kind) + " plug-in id registered twice");
        return -1;
    }
    // Rounds up to the next multiple of 8: with 12 bytes taken, (12 + 7) & ~7 = 16, so a 4-byte
    // plug-in lands at 16 and the total becomes 20.
    const size_t offset = (m_Total + 7) & ~size_t{7};
    // Builds a new list instead of extending the shared one, which existing blocks may still hold.
    auto entries = std::make_shared<std::vector<Entry>>(*m_Entries);
    entries->push_back(Entry{pluginID, static_cast<int32_t>(offset), size, ctor, dtor, copy});
    m_Entries = std::move(entries);
    m_Total = offset + static_cast<size_t>(size);
    return static_cast<int32_t>(offset);
}

int32_t PluginRegistry::OffsetOf(uint32_t pluginID) const {
    for (const Entry& e : *m_Entries) {
        if (e.id == pluginID) return e.offset;
    }
    return -1;
}

void PluginRegistry::Reset() {
    m_Entries = std::make_shared<const std::vector<Entry>>();
    m_Total = 0;
    m_ObjectsCreated = 0;
}

PluginRegistry& AtomicPlugins() {
    static PluginRegistry registry("atomic");
    return registry;
}

PluginRegistry& ClumpPlugins() {
    static PluginRegistry registry("clump");
    return registry;
}

PluginBlock::PluginBlock(PluginRegistry& registry) : PluginBlock(registry, nullptr, 0) {}

PluginBlock::PluginBlock(PluginRegistry& registry, uint8_t* storage, size_t capacity)
    : m_Bytes(m_Inline), m_Size(registry.TotalSize()), m_Inline{}, m_Entries(registry.SharedEntries()) {
    registry.NoteObjectCreated();
    size_t zeroed = kInlineSize;
    // Caller storage comes first, then the 64 inline bytes, then the heap: 100 bytes of data with
    // 80 of storage go to the heap. Storage in use is zeroed to its full capacity, not just to
    // m_Size.
    if (storage != nullptr && m_Size <= capacity) {
        m_Bytes = storage;
        zeroed = capacity;
    } else if (m_Size > kInlineSize) {
        m_Bytes = new uint8_t[m_Size];
        m_Owned = true;
        zeroed = m_Size;
    }
    std::memset(m_Bytes, 0, zeroed);
    for (const PluginRegistry::Entry& e : *m_Entries) {
        if (e.ctor != nullptr) e.ctor(m_Bytes, e.offset, e.size);
    }
}

PluginBlock::~PluginBlock() {
    // Walks the block's own list, so destructors match the constructors that ran even if the
    // registry was reset meanwhile.
    for (auto it = m_Entries->rbegin(); it != m_Entries->rend(); ++it) {
        if (it->dtor != nullptr) it->dtor(m_Bytes, it->offset, it->size);
    }
    if (m_Owned) delete[] m_Bytes;
}

void PluginBlock::CopyFrom(const PluginBlock& source) {
    for (const PluginRegistry::Entry& e : *m_Entries) {
        // Skips data the source block is too small to hold: offset 16 with size 4 needs a source
        // of at least 20 bytes.
        if (e.copy != nullptr && source.m_Size >= static_cast<size_t>(e.offset) + static_cast<size_t>(e.size)) {
            e.copy(m_Bytes, source.m_Bytes, e.offset, e.size);
        }
    }
}

void ResetPluginGlobals() {
    AtomicPlugins().Reset();
    ClumpPlugins().Reset();
}

}  // namespace Detail

int32_t RegisterAtomicPlugin(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor, PluginCopy copy) {
    const int32_t offset = Detail::AtomicPlugins().Register(size, pluginID, ctor, dtor, copy);
    char args[48];
    std::snprintf(args, sizeof args, "0x%08x,%d", pluginID, offset >= 0 ? size : -1);
    Detail::LogKitCall("RegisterAtomicPlugin", args);
    return offset;
}

int32_t RegisterClumpPlugin(int32_t size, uint32_t pluginID, PluginCtor ctor, PluginCtor dtor, PluginCopy copy) {
    return Detail::ClumpPlugins().Register(size, pluginID, ctor, dtor, copy);
}

int32_t GetAtomicPluginOffset(uint32_t pluginID) { return Detail::AtomicPlugins().OffsetOf(pluginID); }
int32_t GetClumpPluginOffset(uint32_t pluginID) { return Detail::ClumpPlugins().OffsetOf(pluginID); }

}  // namespace Platform::Kit
