#pragma once
// EGL::CThiefBehaviorProps: what a thief adds to the props of a unit that
// walks and fights: the most gold it carries, the range within which other
// players' units detect it and the categories of the units that do.

#include <cstdint>
#include <vector>

#include "EGameLogic/Military/FightBehaviorProps.h"

namespace EGL {

class CThiefBehaviorProps : public CFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x3D8FEE85u;
    // A type file names no more detecting categories than this.
    static constexpr uint32_t kMaxDetectionCategories = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t MaxGoldAmount = 0;
    // World units.
    float DetectionRange = 0.0f;
    std::vector<uint32_t> DetectionCategoryList;
};

}  // namespace EGL
