#pragma once
// EGL::CAttackMode: one way a fighting unit attacks -- its ranges, cooldown,
// projectile or melee strike, the task list it plays and its damage.

#include <cstdint>
#include <vector>

#include "EGameLogic/Fight/Dice.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// A share of a splash's damage out to a distance.
struct SDamageRadius {
    int32_t Radius = 0;      // world units
    int32_t Percentage = 0;  // percent

    bool operator==(const SDamageRadius&) const = default;
};

class CAttackMode {
public:
    // Longer splash lists in a type file are refused.
    static constexpr uint32_t kMaxDamageRadii = 256;

    // The type-file block "AttackMode"; the cooldown is read in
    // milliseconds and kept in thousandths of a turn.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    float MinRange = 0.0f;
    float MaxRange = 0.0f;
    float MaxHeightDeltaToTarget = 0.0f;
    bool CanAttackOverWalls = false;
    int32_t CooldownThousandths = 0;
    uint32_t ProjectileEffect = 0;  // 0: a melee strike
    float ProjectileOffsetFront = 0.0f;
    float ProjectileOffsetRight = 0.0f;
    float ProjectileOffsetHeight = 0.0f;
    uint32_t BattleTL = 0;
    CDice Damage;
    float BuildingFireSize = 0.0f;
    float BuildingFireCap = -1.0f;
    float HeightDamageModifierSlope = 1.0f / 12.0f;
    float HeightDamageModifierBase = 1.0f;  // kept, not used by the damage
    float HeightDamageModifierMin = 1.0f;
    float HeightDamageModifierMax = 1.0f;
    bool ConsumeAmmunition = false;
    bool NoMinRangeWhenNotOnGround = false;
    bool ApplyDamageModifiers = true;
    std::vector<SDamageRadius> DamageRadiusList;
};

}  // namespace EGL
