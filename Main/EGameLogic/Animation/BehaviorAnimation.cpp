/*
 * Runs the animation of an entity: which one plays, since which turn and for how long, and the
 * waits that tasks and events tie to its progress. AttachToEntity registers the handlers; those
 * that set an animation end in StartAnimation, which restarts the clock made of StartTurn and
 * Duration. Waits are worked out from that same clock and stored as a turn plus thousandths, which
 * the wait state compares with the current turn. ExecuteTurn acts once the animation has ended,
 * and GetIdleUntil must name the same turn, or the entity would sleep past it.
 */
#include "EGameLogic/Animation/BehaviorAnimation.h"

#include <algorithm>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/AnimationBehaviorProps.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorAnimation, EGL::CBehaviorAnimation::kClassId);

namespace EGL {
namespace {

constexpr const char* kRandomAnimationCaller = "void __thiscall EGL::CBehaviorAnimation::SetRandomAnimation(void)";
constexpr const char* kRandomWaitCaller =
    "void __thiscall EGL::CBehaviorAnimation::HandleTaskRandomWaitForAnim(class EGL::CTaskArgsRandomWaitForAnim &)";
constexpr uint32_t kAnimationStoredFlags = Tw::SerializationFlagOptional;

// Feeds the value low byte first, so the checksum does not depend on the byte order of the
// machine.
void AnimationCrcAdd(uint32_t& crc, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
}

Tw::CMemberTable& AnimationBehaviorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBehaviorAnimation;
        constexpr uint32_t f = kAnimationStoredFlags;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, Animation), CAnimCategory::kAnimationsKey,
                                   "Animation", f);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, AnimCategory), CAnimCategory::kAnimCategoriesKey,
                                   "AnimCategory", f);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, StartTurn), "StartTurn", f);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, Duration), "Duration", f);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, TurnToWaitFor), "TurnToWaitFor", f);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, SpeedModifier), "SpeedModifier", f);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ThousandsInTurnToWaitFor), "ThousandsInTurnToWaitFor",
                                f);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, PlayBackwards), "PlayBackwards", f);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Loop), "Loop", f);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, MovementSpeed), "MovementSpeed", f);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, RepeatinglySetRandomAnimation),
                               "RepeatinglySetRandomAnimation", f);
    });
    return table;
}

Tw::CMemberTable& RandomAnimationEntryMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CBehaviorAnimation::SRandomAnimationEntry;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, Rank), "Rank", kAnimationStoredFlags);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, AnimID), CAnimCategory::kAnimationsKey, "AnimID",
                                   kAnimationStoredFlags);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, Category), CAnimCategory::kAnimCategoriesKey,
                                   "Category", kAnimationStoredFlags);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(E, PlayBackwards), "PlayBackwards", kAnimationStoredFlags);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(E, Loop), "Loop", kAnimationStoredFlags);
    });
    return table;
}

}  // namespace

int32_t CBehaviorAnimation::CurrentTurn() { return GetLogicTurn(); }

void CBehaviorAnimation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AnimationBehaviorMemberTable().Serialize(serializer, this);
    // The list follows the table's members, with one "Animations" block per entry. Reading and
    // writing share this code, so the order here is the stored order.
    BuildingSupport::SerializeStoredList(serializer, RandomAnimations, "RandomAnimations", kMaxRandomAnimations,
                                         Tw::SerializationFlagOptional, [serializer](SRandomAnimationEntry& entry) {
                                             serializer->BeginOfBlock("Animations", 1, 1, 0);
                                             RandomAnimationEntryMemberTable().Serialize(serializer, &entry);
                                             serializer->EndOfBlock();
                                         });
}

// Only the end of the wait goes in, the turn before the thousandths; swapping the two would change
// the checksum.
void CBehaviorAnimation::AddToChecksum(uint32_t& crc) {
    AnimationCrcAdd(crc, static_cast<uint32_t>(TurnToWaitFor));
    AnimationCrcAdd(crc, static_cast<uint32_t>(ThousandsInTurnToWaitFor));
}

// The wait for an animation: idle until the turn waited for.
class CBehaviorAnimationWaitState final : public IStateHandler {
public:
    explicit CBehaviorAnimationWaitState(CBehaviorAnimation* owner) : m_Owner(owner) {}
    int32_t Handle(int32_t budget) override { return m_Owner->GetWaitStateResult(budget); }
    // Never returns the given turn or an earlier one. With TurnToWaitFor 120, turn 100 gives 120
    // and turn 120 gives 121.
    int32_t GetIdleUntil(int32_t turn) const override {
        return m_Owner->TurnToWaitFor > turn ? m_Owner->TurnToWaitFor : turn + 1;
    }

private:
    // Not owned: the behavior has to outlive this handler, which reads the wait from it on each
    // call.
    CBehaviorAnimation* m_Owner;
};

// Ties the behavior to its entity. Without an entity only the id is kept and no handler is
// registered. The handlers keep a pointer to this behavior, so it must stay at its address while
// they are in use.
void CBehaviorAnimation::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CBehaviorAnimation;
    entity->AddTaskHandler(TASK_SET_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskSetAnim));
    entity->AddTaskHandler(TASK_WAIT_FOR_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskWaitForAnim));
    entity->AddTaskHandler(TASK_RANDOM_WAIT_FOR_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskRandomWaitForAnim));
    entity->AddTaskHandler(TASK_COOLDOWN_AWARE_WAIT_FOR_ANIM,
                           NewHandler<CTaskArgs>(this, &B::HandleTaskCooldownAwareWait));
    entity->AddTaskHandler(TASK_SET_RANDOM_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskSetRandomAnim));
    entity->AddEventHandler(kEventSetAnimation, NewHandler<Tw::CEvent>(this, &B::HandleEventSetAnimation));
    entity->AddEventHandler(kEventWaitForAnim, NewHandler<Tw::CEvent>(this, &B::HandleEventWaitForAnim));
    entity->SetStateHandler(kTaskStateWaitForAnim, new CBehaviorAnimationWaitState(this));
    // The cast selects the CAnimationSlot part of this object, whose address can differ from that
    // of the behavior itself.
    entity->SetTypeSlotValue(static_cast<CAnimationSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CBehaviorAnimation::CopyArgs(SSlotArgsAnimation& args) const {
    args.Animation = Animation;
    args.StartTurn = StartTurn;
    args.Duration = Duration;
    args.SpeedModifier = SpeedModifier;
    args.PlayBackwards = PlayBackwards ? 1 : 0;
    args.Loop = Loop ? 1 : 0;
}

// Deletes the entity if its properties are not animation properties. Null properties fail the cast
// as well and lead to the same result; derived classes such as CAnimationBehaviorExProps pass. An
// entity already removed is left alone.
void CBehaviorAnimation::CheckProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    if (dynamic_cast<CAnimationBehaviorProps*>(props) == nullptr) entity->Delete(false);
}

void CBehaviorAnimation::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CheckProps(props);
}

void CBehaviorAnimation::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckProps(props);
}

void CBehaviorAnimation::ExecuteTurn(int32_t turn) {
    // The last turn still counts as playing: with StartTurn 100 and Duration 20, turn 120 has not
    // ended and turn 121 has.
    const bool ended = StartTurn + Duration < turn;
    if (RepeatinglySetRandomAnimation) {
        // While the animation is overridden nothing new is chosen, but the end stays true, so the
        // choice is made on the first executed turn after the override.
        if (!IsAnimationOverridden() && ended) {
            SetRandomAnimation();
            // SetRandomAnimation goes through StartAnimation, which clears this flag; without
            // setting it again the repetition would stop after one round.
            RepeatinglySetRandomAnimation = true;
        }
    } else if (AnimCategory != 0 && ended) {
        OnAnimationEnded();
    }
}

// Tells how long ExecuteTurn has nothing to do. With neither repetition nor a category that is for
// good, hence INT32_MAX. Otherwise StartTurn 100 and Duration 20 give 121, the first turn
// ExecuteTurn sees as ended. If that has passed, as during an override, the answer is the next
// turn.
int32_t CBehaviorAnimation::GetIdleUntil(int32_t turn) const {
    if (!RepeatinglySetRandomAnimation && AnimCategory == 0) return INT32_MAX;
    // The animation counts as ended from the turn after its last one.
    const int64_t ended = static_cast<int64_t>(StartTurn) + Duration + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(ended, int64_t{turn} + 1, INT32_MAX));
}

void CBehaviorAnimation::StartAnimation(uint32_t animation, bool playBackwards, bool loop) {
    // Called from outside the entity's own turn too: its turn ends another time.
    if (CEntity* entity = GetEntity()) entity->WakeUp();
    // Reset first, because UpdateSpeedModifier leaves the value alone when it lacks properties or
    // a positive speed; the old animation's factor would otherwise carry over.
    SpeedModifier = 1.0f;
    // Any newly started animation ends the random repetition. Callers that want it to go on must
    // set the flag after this call.
    RepeatinglySetRandomAnimation = false;
    Animation = animation;
    StartTurn = CurrentTurn();
    const CAnimsProps* anims = GetLogicPointers().AnimsProps;
    // Animation 0 and missing properties give length 0, which the next line replaces with the
    // default, so Duration is not left at zero or below.
    const int32_t length = anims != nullptr && animation != 0 ? anims->GetDuration(animation) : 0;
    Duration = length >= 1 ? length : kDefaultDuration;
    PlayBackwards = playBackwards;
    Loop = loop;
    // Has to come after Animation is set, since the walk speed is looked up by it. The speed last
    // given to SetMovementSpeed is applied to the new animation.
    UpdateSpeedModifier(MovementSpeed);
}

// Clears the category, so that ExecuteTurn does not call OnAnimationEnded when this animation runs
// out. The category passed in is not stored.
void CBehaviorAnimation::SetAnimation(uint32_t animation, bool playBackwards, uint32_t /*category*/, bool loop) {
    AnimCategory = 0;
    StartAnimation(animation, playBackwards, loop);
}

// Time since the start in thousandths of a turn: started at 100, turn 103 gives 3000. The product
// is formed in 64 bits and then limited to the range of the result.
int32_t CBehaviorAnimation::GetElapsedThousandths() const {
    const int64_t elapsed = (static_cast<int64_t>(CurrentTurn()) - StartTurn) * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(elapsed, INT32_MIN, INT32_MAX));
}

void CBehaviorAnimation::SetMovementSpeed(float speed) {
    // Kept as well as applied, because StartAnimation needs it again for the next animation.
    MovementSpeed = speed;
    UpdateSpeedModifier(speed);
}

// Scales playback to the movement, so that the steps match the ground covered. A WalkSpeed of 120
// and a speed of 180 give 1.5; an animation with no walk speed of its own is measured against the
// default, where 240 gives 0.75.
void CBehaviorAnimation::UpdateSpeedModifier(float speed) {
    const CAnimsProps* anims = GetLogicPointers().AnimsProps;
    const CAnimProps* setup = anims != nullptr && Animation != 0 ? anims->GetAnimProps(Animation) : nullptr;
    if (setup == nullptr || GetEntity() == nullptr) return;
    const CEntitiesProps* entities = GetLogicPointers().EntitiesProps;
    const float walk = entities != nullptr ? entities->DefaultWalkSpeed : 240.0f;
    // Guards the division. A speed of zero or less keeps the modifier as it was instead of
    // freezing the animation.
    if (walk > 0.0f && speed > 0.0f) {
        SpeedModifier = speed / (setup->WalkSpeed >= 1 ? static_cast<float>(setup->WalkSpeed) : walk);
    }
}

// Picks an entry with its rank as weight; ranks of zero or less are never drawn. For ranks 2, 0
// and 3 the sum is 5: a draw of 3 is not below 2, becomes 1, skips the second entry and lands in
// the third. With no weight at all the current animation goes on and no number is drawn.
void CBehaviorAnimation::SetRandomAnimation() {
    int64_t sum = 0;
    for (const SRandomAnimationEntry& entry : RandomAnimations) sum += std::max(entry.Rank, 0);
    if (RandomAnimations.empty() || sum == 0) return;
    int64_t r = GetLogicRandom16(kRandomAnimationCaller).Random(static_cast<uint32_t>(std::min<int64_t>(sum, UINT32_MAX)));
    const SRandomAnimationEntry* chosen = &RandomAnimations.front();
    for (const SRandomAnimationEntry& entry : RandomAnimations) {
        if (entry.Rank <= 0) continue;
        if (r < entry.Rank) {
            chosen = &entry;
            break;
        }
        r -= entry.Rank;
    }
    SetAnimation(chosen->AnimID, chosen->PlayBackwards, chosen->Category, chosen->Loop);
}

// Waits until a share of the animation has played, counted from its start and not from now.
// StartTurn 100, Duration 25 and 500 thousandths give a span of 12500, hence turn 112 and 500
// thousandths. More than 1000 covers several lengths. A point already passed is stored too, and
// GetWaitStateResult then answers -2.
void CBehaviorAnimation::StartWaitForAnim(int32_t thousandths) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Widened before multiplying, as a long wait times the duration can exceed 32 bits.
    const int64_t span = static_cast<int64_t>(thousandths) * Duration;
    TurnToWaitFor = static_cast<int32_t>(std::clamp<int64_t>(StartTurn + span / 1000, INT32_MIN, INT32_MAX));
    ThousandsInTurnToWaitFor = static_cast<int32_t>(span % 1000);
    entity->SetCurrentTaskState(kTaskStateWaitForAnim);
}

void CBehaviorAnimation::StartCooldownAwareWait(int32_t thousandths) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Must run before the comparison below, which needs the new TurnToWaitFor and may replace it.
    StartWaitForAnim(thousandths);
    CEventGetCooldown cooldown(kEventGetCooldown);
    entity->HandleEvent(cooldown);
    // The wait ends with the cooldown if that is not in a later turn. Against a wait until turn
    // 112, a cooldown ending at 110 moves it to 110 and one ending at 115 changes nothing. Turn
    // and thousandths are replaced together, as they form one point in time.
    if (static_cast<int32_t>(cooldown.EndTurn) <= TurnToWaitFor) {
        TurnToWaitFor = static_cast<int32_t>(cooldown.EndTurn);
        ThousandsInTurnToWaitFor = static_cast<int32_t>(cooldown.AdditionalThousandths);
    }
}

// Gives -1 before the turn waited for, the thousandths within it once it is reached, and -2 when
// it has passed. The budget plays no part.
int32_t CBehaviorAnimation::GetWaitStateResult(int32_t /*budget*/) {
    const int32_t turn = CurrentTurn();
    if (TurnToWaitFor < turn) return -2;
    if (TurnToWaitFor == turn) return ThousandsInTurnToWaitFor;
    return -1;
}

void CBehaviorAnimation::HandleTaskSetAnim(CTaskArgsAnimation& task) {
    SetAnimation(task.AnimID, task.PlayBackwards, task.Category, task.Loop);
}

void CBehaviorAnimation::HandleTaskWaitForAnim(CTaskArgsThousandths& task) { StartWaitForAnim(task.Thousandths); }

// Waits for a whole number of animation lengths between the bounds. If UpperBound is not above
// LowerBound, LowerBound is used without a draw.
void CBehaviorAnimation::HandleTaskRandomWaitForAnim(CTaskArgsRandomWaitForAnim& task) {
    int64_t n = task.LowerBound;
    const int64_t range = std::max<int64_t>(static_cast<int64_t>(task.UpperBound) - task.LowerBound, 0);
    if (range > 0) {
        // One more than the range, so that UpperBound can be chosen too: bounds 2 and 4 give three
        // choices.
        const uint32_t choices = static_cast<uint32_t>(std::min<int64_t>(range + 1, UINT32_MAX));
        n += GetLogicRandom16(kRandomWaitCaller).Random(choices);
    }
    const int64_t thousandths = std::min<int64_t>(n * 1000, INT32_MAX);
    // One length is 1000 thousandths, so 3 becomes 3000. Zero or less starts no wait and leaves
    // the task state untouched.
    if (thousandths > 0) StartWaitForAnim(static_cast<int32_t>(thousandths));
}

void CBehaviorAnimation::HandleTaskCooldownAwareWait(CTaskArgsThousandths& task) {
    StartCooldownAwareWait(task.Thousandths);
}

void CBehaviorAnimation::HandleTaskSetRandomAnim(CTaskArgsRandomAnimation& task) {
    // An empty task keeps the previous list, animation and repetition.
    if (task.Animations.empty()) return;
    RandomAnimations.clear();
    for (const auto& animation : task.Animations) {
        // Filled by position, so the order here has to follow the fields of SRandomAnimationEntry.
        RandomAnimations.push_back(
            {animation.Rank, animation.AnimID, animation.Category, animation.PlayBackwards, animation.Loop});
    }
    SetRandomAnimation();
    // Set last, because starting the chosen animation clears the flag.
    RepeatinglySetRandomAnimation = task.Repeat;
}

void CBehaviorAnimation::HandleEventSetAnimation(Tw::CEvent& event) {
    if (auto* animation = dynamic_cast<CEventAnimation*>(&event)) {
        // An animation set by event always loops, unlike one set by task, which brings its own
        // flag.
        SetAnimation(animation->AnimID, animation->PlayBackwards, animation->AnimCategory, true);
    }
}

void CBehaviorAnimation::HandleEventWaitForAnim(Tw::CEvent& event) {
    auto* value = dynamic_cast<CEventValueInt*>(&event);
    // The value is in thousandths of the animation's duration, as for the task; zero and negative
    // values are ignored here.
    if (value != nullptr && value->Value > 0) StartWaitForAnim(value->Value);
}

}  // namespace EGL
