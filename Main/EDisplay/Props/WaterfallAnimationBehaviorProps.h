#pragma once
// ED::CWaterfallAnimationBehaviorProps: the periods, in the display
// clock's units, over which a waterfall's three texture layers scroll once
// round.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

class CWaterfallAnimationBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x38F70CA3u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then "Layer01Speed" .. "Layer03Speed",
    // each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t Layer01Speed = 1000;
    int32_t Layer02Speed = 1000;
    int32_t Layer03Speed = 1000;
};

}  // namespace ED
