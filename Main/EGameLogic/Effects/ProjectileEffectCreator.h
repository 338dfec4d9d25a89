#pragma once
// EGL::CProjectileEffectCreator: the launch record of a projectile (an
// arrow, a bolt, a stone): the flight, who shot at whom, the damage and the
// fire it carries, and for a splash the damage radii and the entities it
// spares.  Only the flight is stored.

#include <cstdint>
#include <vector>

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Fight/AttackMode.h"

namespace EGL {

class CProjectileEffectCreator : public CFlyingEffectCreator {
public:
    static constexpr uint32_t kClassId = 0x9E562D7Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t FiringEntityID = 0;
    int32_t TargetEntityID = 0;
    int32_t Damage = 0;
    bool Misses = false;
    float BuildingFireSize = 0.0f;
    float BuildingFireCap = -1.0f;
    // Not owned; null: the type's radii, no spared entities.  The effect
    // copies what they hold.
    const std::vector<SDamageRadius>* DamageRadiusList = nullptr;
    const std::vector<int32_t>* DoNotDamageIDs = nullptr;
};

}  // namespace EGL
