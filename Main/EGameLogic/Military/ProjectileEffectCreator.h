#pragma once
// EGL::CProjectileEffectCreator: the launch record of a projectile -- its
// flight and, for the projectile to keep, who shoots at whom with what
// damage.  Only the flight is stored; the record lives during the launch.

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
    const std::vector<SDamageRadius>* DamageRadii = nullptr;
    const std::vector<uint32_t>* SparedEntityIDs = nullptr;
};

}  // namespace EGL
