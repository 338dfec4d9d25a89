#pragma once
// EGL::CBehaviorAnimation: decides which animation its entity plays and for
// how long the entity's task list waits for it.  The logic animates
// nothing itself: the behavior keeps the current animation (its start
// turn, length in turns, speed, direction and looping) for the display
// and lets task lists wait a number of thousandths of the animation's
// length in task state 3.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;
class CTaskArgsAnimation;
class CTaskArgsRandomAnimation;
class CTaskArgsRandomWaitForAnim;
class CTaskArgsThousandths;

// What the display reads of the animation an entity plays.
struct SSlotArgsAnimation {
    uint32_t Animation = 0;
    int32_t StartTurn = 0;
    int32_t Duration = 0;  // turns
    float SpeedModifier = 1.0f;
    uint8_t PlayBackwards = 0;
    uint8_t Loop = 0;
};
using CAnimationSlot = TSlot<SSlotArgsAnimation, 796165920>;

class CBehaviorAnimation : public CBehavior, public CAnimationSlot {
public:
    static constexpr uint32_t kClassId = 0x2B272BC0u;
    // The task state of a wait for the animation.
    static constexpr int32_t kTaskStateWaitForAnim = 3;
    static constexpr uint32_t kEventSetAnimation = 0x20018;
    static constexpr uint32_t kEventWaitForAnim = 0x20066;
    static constexpr uint32_t kEventGetCooldown = 0x200D3;
    // The length of an animation the animation props do not know.
    static constexpr int32_t kDefaultDuration = 10;
    // Stored random-animation lists longer than this are refused.
    static constexpr uint32_t kMaxRandomAnimations = 1024;

    struct SRandomAnimationEntry {
        int32_t Rank = 1;
        uint32_t AnimID = 0;
        uint32_t Category = 0;
        bool PlayBackwards = false;
        bool Loop = true;
    };

    CBehaviorAnimation() = default;
    CBehaviorAnimation(const CBehaviorAnimation&) = delete;
    CBehaviorAnimation& operator=(const CBehaviorAnimation&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "RandomAnimations" of
    // "Animations" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AddToChecksum(uint32_t& crc) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props that are no animation props delete the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;
    // The display slot: the animation as it plays now.
    void CopyArgs(SSlotArgsAnimation& args) const override;

    // Starts an animation now; its length comes from the animation props.
    virtual void SetAnimation(uint32_t animation, bool playBackwards, uint32_t category, bool loop);
    int32_t GetDurationInThousandths() const { return Duration * 1000; }
    int32_t GetElapsedThousandths() const;
    virtual void OnAnimationEnded() {}
    virtual bool IsAnimationOverridden() const { return false; }

    // The entity's movement speed, given by its movement whenever it
    // changes; walking animations pace themselves by it.
    void SetMovementSpeed(float speed);
    // One of the random animations by rank; nothing for an empty list or
    // ranks that add up to 0.
    void SetRandomAnimation();
    // The task list waits until the given thousandths of the animation's
    // length after its start.
    void StartWaitForAnim(int32_t thousandths);
    // The same wait, cut short to the end of the entity's cooldown.
    void StartCooldownAwareWait(int32_t thousandths);

    uint32_t Animation = 0;
    uint32_t AnimCategory = 0;
    int32_t StartTurn = 0;
    int32_t Duration = 0;
    int32_t TurnToWaitFor = 0;
    float SpeedModifier = 0.0f;
    int32_t ThousandsInTurnToWaitFor = 0;
    bool PlayBackwards = false;
    bool Loop = true;
    float MovementSpeed = 1.0f;
    bool RepeatinglySetRandomAnimation = false;
    std::vector<SRandomAnimationEntry> RandomAnimations;

protected:
    static int32_t CurrentTurn();
    // Animation, start, length and flags of a new animation.
    void StartAnimation(uint32_t animation, bool playBackwards, bool loop);
    void CheckProps(CBehaviorProps* props);

private:
    void UpdateSpeedModifier(float speed);
    void HandleTaskSetAnim(CTaskArgsAnimation& task);
    void HandleTaskWaitForAnim(CTaskArgsThousandths& task);
    void HandleTaskRandomWaitForAnim(CTaskArgsRandomWaitForAnim& task);
    void HandleTaskCooldownAwareWait(CTaskArgsThousandths& task);
    void HandleTaskSetRandomAnim(CTaskArgsRandomAnimation& task);
    void HandleEventSetAnimation(Tw::CEvent& event);
    void HandleEventWaitForAnim(Tw::CEvent& event);
    int32_t GetWaitStateResult(int32_t budget);
    friend class CBehaviorAnimationWaitState;
};

}  // namespace EGL
