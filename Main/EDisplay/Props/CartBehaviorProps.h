#pragma once
// ED::CMovementBehaviorSlaveCartProps: how a towed cart turns after the
// settler pulling it, one set of angles and factors per master model.

#include <cstdint>
#include <map>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

struct SCartRotationSet {
    uint32_t MasterModel = 0;
    float AngleLock = 60.0f;  // degrees the cart may lag at most
    float LowRotationAngle = 10.0f;
    float MovementToRotationFactor = 0.2f;     // degrees per unit moved beyond the low angle
    float MovementToLowRotationFactor = 0.1f;  // degrees per unit moved within it

    // "MasterModel" (by name) and the four angles and factors, each
    // optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CMovementBehaviorSlaveCartProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD06369C5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then the collection
    // "MovementToRotationSets" of "Set" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The set of the master model; for a model without one, 60 and 10
    // degrees and 0.1 for both factors.
    const SCartRotationSet& GetSet(uint32_t masterModel) const;

    std::map<uint32_t, SCartRotationSet> Sets;
};

}  // namespace ED
