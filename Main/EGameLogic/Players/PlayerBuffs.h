#pragma once
// A player's buffs: temporary modifiers of the city reputation, at most one
// per buff category, each running a number of turns of 100 ms.  The player
// status keeps them (collection "Buffs") and updates them at the end of its
// turn.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CBuffProperties;

struct SBuffRecord {
    uint32_t BuffType = 0;      // buff-type ID (key 0x77890955), by name
    uint32_t BuffCategory = 0;  // buff-category ID (key 0x63D47625), by name
    uint32_t TurnsLeft = 0;
    float CityReputationModifier = 0.0f;

    // The member table; the two IDs must name known entries when read.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// A record of the type with its properties' category, its duration in
// turns (seconds x 10, truncated) and its modifier.
SBuffRecord MakeBuffRecord(uint32_t buffType, const CBuffProperties& properties);

}  // namespace EGL
