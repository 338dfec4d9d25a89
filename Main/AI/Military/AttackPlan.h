#pragma once
// EAI::SAttackPlan: an attack waiting in a computer player's attack-plan
// queue: the army, its target entity or target area, a timer and the
// flags and target classes that steer the army goals.

#include <cstdint>

#include "AI/Military/AreaDefinition.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

struct SAttackPlan {
    static constexpr int32_t kDefaultPreferedTargets = 0x01CE0000;
    // The block version written: version 1 files stored the preferred
    // target classes in the old layout.
    static constexpr uint32_t kSerializationVersion = 2;

    int32_t ArmyID = 0;
    int32_t PrimaryTarget = 0;  // an entity
    CAreaDefinition AD;
    int32_t AttackTimer = 0;
    // Seven one-bit flags (bits 0 to 6) and two 4-bit fields (bits 7 to 10
    // and 11 to 14).
    uint32_t Flags = 0;
    int32_t PreferedTargets = kDefaultPreferedTargets;
    int32_t BlockedTargetTypes = 0;

    // Target classes of the old layout: every bit from bit 13 up moves one
    // place up, and bit 13 becomes 0.
    static int32_t ConvertOldPreferedTargets(int32_t old);

    // The members of a plan's block; reading converts the preferred
    // targets of a plan stored in the old layout.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool operator==(const SAttackPlan&) const = default;
};

}  // namespace EAI
