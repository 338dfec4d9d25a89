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
    float GroundHeight;         // of a placed entity: its base height
    uint8_t GroundHeightValid;  // the entity has been placed
    uint8_t Aura;
    uint8_t Flags;
    uint8_t Player;          // the owning player's number
    uint8_t PlacementFlags;  // the flags byte of the logic placement
    void* LoadedModel;       // the entity display's loaded model of the clump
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
