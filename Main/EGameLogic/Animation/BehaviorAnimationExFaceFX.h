#pragma once
// EGL::CBehaviorAnimationExFaceFX: the animation behavior of entities with
// a face that talks.  Besides the body's animation it keeps the facial
// animation asked for last (its name and group) and the turn it was asked
// for; the display starts the facial animation again whenever that turn
// changes.  Its slot offers both records: the display of the body reads the
// animation record, the display of the face the whole one.

#include <cstdint>

#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CBehaviorAnimationExFaceFX : public CBehaviorAnimationEx, public CAnimationFaceFXSlot {
public:
    static constexpr uint32_t kClassId = 0xFB3C81A5u;
    // CEventFaceFXAnimation: the facial animation to play now.
    static constexpr uint32_t kEventFaceFXAnimation = 0x20019;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, then "FaceFXAnimation" and "FaceFXAnimGroup"; the
    // facial start turn is not kept.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The base's registrations, then the facial record takes the slot.
    void AttachToEntity(uint32_t entityId) override;

    using CBehaviorAnimation::CopyArgs;
    void CopyArgs(SSlotArgsAnimationFaceFX& args) const override;

    Tw::CStr FaceFXAnimation;
    Tw::CStr FaceFXAnimGroup;
    int32_t FaceFXStartTurn = 0;

private:
    void HandleEventFaceFXAnimation(Tw::CEvent& event);
};

}  // namespace EGL
