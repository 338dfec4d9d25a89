#pragma once
// EGL::CAnimalMovementBehavior: the movement of animals.  It follows paths
// as the default movement does, always smoothed, straightened and with
// spline-shaped ends, at the default speed times the factor the flocking
// behaviour sets each turn (1.0 while nothing steers the animal).

#include <cstdint>

#include "EGameLogic/Movement/DefaultMovement.h"

namespace EGL {

class CAnimalMovementBehavior : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t kClassId = 0xCC20DF65u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromProperties(CBehaviorProps* props) override;
    float GetSpeedModifier() override;

    float FlockingSpeedModifier = 1.0f;
};

}  // namespace EGL
