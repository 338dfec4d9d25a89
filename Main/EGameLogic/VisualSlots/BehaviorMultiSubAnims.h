#pragma once
// EGL::CBehaviorMultiSubAnims: up to four parts of an entity (a mill's
// sails, a gate's wings, a smithy's bellows) animated on their own.  The
// logic animates nothing itself: it keeps, per part, which animation runs,
// since when, in which direction and whether it loops, and the display
// plays it on the part's node.  A looped part that is stopped keeps how far
// it had run, so that starting it again goes on where it stopped.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CBehaviorMultiSubAnims : public CBehavior, public CMultiSubAnimsSlot {
public:
    static constexpr uint32_t kClassId = 0x00FCFC0Du;
    static constexpr uint32_t kSlotId = 0x3516993Du;
    // CEventSubAnim: play (or, with animation 0, stop) one part.
    static constexpr uint32_t kEventSubAnim = 0x20006;
    // No data: every part forgets its animation.
    static constexpr uint32_t kEventClearSubAnims = 0x20109;
    static constexpr int kParts = 4;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior, then the block "SlotMultiSubAnims" with the block
    // "MultiSubAnimsArgs": "LastUpdateTurn" and the collection "AnimSlots"
    // of four "AnimSlot" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void CopyArgs(SSlotArgsMultiSubAnims& args) const override { args = Args; }

    // Plays the animation on the part (an index above 3 is ignored); the
    // same looped animation in the same direction runs on unchanged, or
    // resumes where it stopped; animation 0 stops the part.
    void SetSubAnimation(int32_t index, uint32_t animation, bool playBackwards, bool loop);

    SSlotArgsMultiSubAnims Args;

private:
    void HandleTaskSetSubAnim(CTaskArgs& task);
    void HandleEventSubAnim(Tw::CEvent& event);
    void HandleEventClear(Tw::CEvent& event);
};

}  // namespace EGL
