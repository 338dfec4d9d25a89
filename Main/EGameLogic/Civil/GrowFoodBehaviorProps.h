#pragma once
// EGL::CGrowFoodBehaviorProps: what grows on a field or a farm animal: the
// good, its growth per second, whether it starts stopped, and whether the
// soil matters (how far to look for better soil, and the models shown on
// fertile and on semi-fertile ground).

#include <cstdint>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CGrowFoodBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x1E1E20F4u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t GoodType = 0;
    float GrowthRate = 0.0f;  // per second; its absolute value counts
    bool GrowthStopped = false;
    bool CheckForFertileSoil = false;
    uint32_t SearchIterationsForFertileSoil = 10;  // rings of squares
    uint32_t FertileModel = 0;
    uint32_t SemiFertileModel = 0;
};

}  // namespace EGL
