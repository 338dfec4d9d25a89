#pragma once
// The props of the facial-animation behaviours: the actor a talking head
// plays (an entry of the actor names) and the animation group it uses when
// the logic names none, whose first animation it starts whenever it stops.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "TwLib/Strings/Str.h"

namespace ED {

// The facial-animation actors' names.
constexpr uint32_t kFacialActorsIDManagerKey = 0x74797E65u;

class CFaceFXBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x58BCD705u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then "Actor" (by name) and
    // "DefaultAnimGroup".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t Actor = 0;  // 0: none
    Tw::CStr DefaultAnimGroup;
};

class CFaceFXSlaveAnimBehaviorProps : public CFaceFXBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x631ACEC5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
};

}  // namespace ED
