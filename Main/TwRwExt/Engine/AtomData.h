#pragma once
// The engine's record on every kit atomic (the atom data): the atomic's
// effect and the values the display keeps per atomic.  It is registered as
// a kit plug-in at engine start, has no stream functions (never read from or
// written to files), and is copied with the atomic when the kit clones it.

#include <cstdint>

namespace Platform::Kit {
class Atomic;
}

namespace TwRw {

// A plug-in id of the program's own that no stream uses.
inline constexpr uint32_t kAtomDataPluginID = 0x44574D00;

struct CAtomData {
    // The atomic's effect (a reference to an effect proxy; empty until the
    // display sets one).
    void* Effect;
    uint8_t Color[4];  // red, green, blue, alpha
    uint8_t SourceBlend;
    uint8_t DestinationBlend;
    uint8_t PlayerColor;  // bits 0-6 the index, bit 7 kept apart
    uint8_t Flags;
    uint8_t FurtherData[24];
    float Value;
};

// Registers the record with the kit; the offset, or -1 when the kit refused.
int32_t RegisterAtomDataPlugin();
// The offset of the record in an atomic's plug-in data (-1 before
// registration).
int32_t GetAtomDataOffset();
// The atomic's record, or null when the record is not registered.
CAtomData* GetAtomData(Platform::Kit::Atomic* atomic);

}  // namespace TwRw
