#pragma once
// The display's data on every kit clump (plug-in 0x44574D01): registered
// when the engine starts, zeroed for a new clump, copied word by word with
// a clone.  The render lists, the entity preview and the entity display
// read and write it.

#include <cstdint>

namespace Platform::Kit {
class Clump;
}

namespace ED {

inline constexpr uint32_t kClumpDisplayDataPluginID = 0x44574D01u;
inline constexpr uint8_t kClumpFlagPreview = 0x02;

struct SClumpDisplayData {
    uint32_t GatheringStamp;
    const void* ModelDisplayProps;  // the model's display properties
    void* DisplayEntity;
    float GroundHeight;
    uint8_t GroundHeightValid;
    uint8_t Aura;
    uint8_t Flags;
};

// Registers the plug-in; the offset is kept for the process.  Call from the
// engine options' plug-in hook.  False when the kit refused it.
bool RegisterClumpDisplayDataPlugin();
int32_t GetClumpDisplayDataOffset();
// Null before the registration.
SClumpDisplayData* GetClumpDisplayData(Platform::Kit::Clump* clump);

// The plug-in hook of the engine options: the display's kit plug-ins.
void DisplayPluginHook();

}  // namespace ED
