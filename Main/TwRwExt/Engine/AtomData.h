#pragma once
// The engine's record on every kit atomic (the atom data): the atomic's
// effect and the values the display keeps per atomic.  It is registered as
// a kit plug-in at engine start, has no stream functions (never read from or
// written to files), and is copied with the atomic when the kit clones it.

#include <cstdint>

#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Atomic;
}

namespace TwRw {

// A plug-in id of the program's own that no stream uses.
inline constexpr uint32_t kAtomDataPluginID = 0x44574D00;

struct CAtomData {
    // The atomic's effect (a counted reference to an effect proxy; empty
    // until one is assigned).
    CEffectProxyRef Effect;
    uint8_t Color[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    uint8_t SourceBlend = 5;                  // source alpha
    uint8_t DestinationBlend = 2;             // one
    uint8_t PlayerColor = 0;                  // bits 0-6 the index, bit 7 kept apart
    uint8_t Flags = 0;
    uint8_t FurtherData[24] = {};
    float Value = 0.0f;
};

// Atom flags.
inline constexpr uint8_t kAtomFlag2 = 0x02;
inline constexpr uint8_t kAtomFlag4 = 0x04;
inline constexpr uint8_t kAtomFlagSkinned = 0x08;
inline constexpr uint8_t kAtomFlagUnit = 0x10;

// Registers the record with the kit; the offset, or -1 when the kit refused.
int32_t RegisterAtomDataPlugin();
// The offset of the record in an atomic's plug-in data (-1 before
// registration).
int32_t GetAtomDataOffset();
// The atomic's record, or null when the record is not registered.
CAtomData* GetAtomData(Platform::Kit::Atomic* atomic);

}  // namespace TwRw
