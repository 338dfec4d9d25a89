/*
 * Attaches a block of display data to every clump through the kit's plug-in mechanism.
 * Registration stores the block's offset for the process, and GetClumpDisplayData adds that offset
 * to reach the block of a given clump. The callbacks zero the block on creation and copy it on
 * cloning.
 */
#include "EDisplay/Services/Utils/ClumpDisplayData.h"

#include <cstring>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Clump.h"

namespace ED {
namespace {

int32_t g_ClumpDisplayDataOffset = -1;

void* ConstructClumpData(void* object, int32_t offset, int32_t size) {
    std::memset(static_cast<uint8_t*>(object) + offset, 0, static_cast<size_t>(size));
    return object;
}

// The pointers in the block are not freed here; their targets must be managed elsewhere.
void* DestructClumpData(void* object, int32_t, int32_t) { return object; }

void* CopyClumpData(void* destination, const void* source, int32_t offset, int32_t size) {
    auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(destination) + offset);
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source) + offset);
    // Pointers are copied as plain words, so a clone refers to the same entity and model as its
    // source.
    for (int32_t i = 0; i < size / 4; ++i) to[i] = from[i];
    return destination;
}

}  // namespace

bool RegisterClumpDisplayDataPlugin() {
    const int32_t existing = Platform::Kit::GetClumpPluginOffset(kClumpDisplayDataPluginID);
    // A repeated call takes over the existing registration instead of adding a second block.
    if (existing >= 0) {
        g_ClumpDisplayDataOffset = existing;
        return true;
    }
    // The size is rounded up to whole words because the copy works in 4-byte steps: 37 bytes would
    // become 40.
    constexpr int32_t size = (sizeof(SClumpDisplayData) + 3) / 4 * 4;
    g_ClumpDisplayDataOffset = Platform::Kit::RegisterClumpPlugin(size, kClumpDisplayDataPluginID, &ConstructClumpData,
                                                                  &DestructClumpData, &CopyClumpData);
    return g_ClumpDisplayDataOffset >= 0;
}

int32_t GetClumpDisplayDataOffset() { return g_ClumpDisplayDataOffset; }

SClumpDisplayData* GetClumpDisplayData(Platform::Kit::Clump* clump) {
    // Asking the kit again catches a stored offset that no longer matches the current
    // registration.
    if (clump == nullptr || g_ClumpDisplayDataOffset < 0 ||
        Platform::Kit::GetClumpPluginOffset(kClumpDisplayDataPluginID) != g_ClumpDisplayDataOffset) {
        return nullptr;
    }
    return reinterpret_cast<SClumpDisplayData*>(clump->PluginData(g_ClumpDisplayDataOffset));
}

void DisplayPluginHook() { RegisterClumpDisplayDataPlugin(); }

}  // namespace ED
