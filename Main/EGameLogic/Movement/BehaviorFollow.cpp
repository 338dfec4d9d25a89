/*
 * Keeps one entity moving after another until it succeeds, fails or is stopped. A follow event
 * leads to Follow, which stores the limits, attaches the target and runs a first Step; while the
 * follow runs, the task state then calls Step with the current turn. The target is not held in a
 * field: the attachment on the follower is the record of it, and GetFollowed reads it back.
 * FollowStatus ties the parts together, since the state, the stop event and the link event act
 * only while it says running.
 */
#include "EGameLogic/Movement/BehaviorFollow.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorFollow, EGL::CBehaviorFollow::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kFollowIgnoredFirst = 0x11007;
constexpr uint32_t kFollowIgnoredSecond = 0x11008;
constexpr int32_t kFollowTurnsPerSecond = 10;
constexpr int32_t kFollowWholeTurn = 1000;

float FollowSquared(float distance) {
    // A negative limit counts as zero; without the clamp, -300 would square to 90000 and act like
    // a limit of 300.
    const float d = distance > 0.0f ? distance : 0.0f;
    return d * d;
}

float FollowSquaredDistance(const C2DVector& a, const C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

}  // namespace

void CBehaviorFollow::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static, so it is built on the first call and then shared by all instances; it
    // holds member offsets, not values.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CBehaviorFollow;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, SqrdSuccessDistance), "SqrdSuccessDistance", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, SqrdFailureDistance), "SqrdFailureDistance", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TimeOutTurn), "TimeOutTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, FollowStatus), "FollowStatus", o);
    });
    table.Serialize(serializer, this);
}

void CBehaviorFollow::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CBehaviorFollow;
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {kEventFollow, &C::HandleFollow},
        {kEventStop, &C::HandleStop},
        {kEventFollowedGone, &C::HandleFollowedGone},
        {kQueryStatus, &C::HandleQueryStatus},
        {kFollowIgnoredFirst, &C::HandleIgnored},
        {kFollowIgnoredSecond, &C::HandleIgnored},
        {EVENT_INITIALIZATION_COMPLETE, &C::HandleInitializationComplete},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    entity->SetStateHandler(kStateFollowing, new TStateHandler<C>(this, &C::FollowingState));
}

CMovingEntity* CBehaviorFollow::GetFollower() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->AsMovingEntity() : nullptr;
}

CMovementBehaviorBase* CBehaviorFollow::GetMovement() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetBehavior<CMovementBehaviorBase>() : nullptr;
}

uint32_t CBehaviorFollow::GetFollowed() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_FOLLOWER_FOLLOWED) : 0;
}

void CBehaviorFollow::StopMoving() {
    if (CMovingEntity* follower = GetFollower()) {
        // A move order to the unit's own position replaces the old target. Step later finds that
        // this target differs from the followed position and orders a fresh move.
        follower->MoveToPosition(follower->Position, 0, CMovementBehavior::kStateMoving);
    }
}

// Loops until no link of this type is left, so it relies on DetachEntity really removing the link
// it is given.
void CBehaviorFollow::DetachFollowed() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    while (const uint32_t followed = GetFollowed()) entity->DetachEntity(ATTACHMENT_FOLLOWER_FOLLOWED, followed, false);
}

void CBehaviorFollow::End(int32_t status) {
    // Set before the detach: HandleFollowedGone acts only on a running follow, so an event raised
    // by the detach cannot turn a success into a failure.
    FollowStatus = status;
    DetachFollowed();
    StopMoving();
}

void CBehaviorFollow::Follow(int32_t entityId, float successDistance, float failureDistance, float seconds) {
    CMovingEntity* follower = GetFollower();
    if (follower == nullptr) return;
    // Failed is the status from here on, so each early return below reports failure. A missing
    // follower returns above and leaves the last status as it was.
    FollowStatus = FollowFailed;
    DetachFollowed();
    CEntity* target = entityId > 0 ? GetEntityIfValid(static_cast<uint32_t>(entityId)) : nullptr;
    if (target == nullptr || target->IsRemoved()) return;
    SqrdSuccessDistance = FollowSquared(successDistance);
    SqrdFailureDistance = FollowSquared(failureDistance);
    // The failure limit must be strictly larger than the success limit: 300 and 300 are refused,
    // and so are two negative values, which both became zero.
    if (!(SqrdFailureDistance > SqrdSuccessDistance)) return;
    SqrdFailureDistance = std::max(SqrdFailureDistance, FollowSquaredDistance(follower->Position, target->Position));
    FollowStatus = FollowRunning;
    const int32_t turn = GetLogicTurn();
    // At ten turns a second, 2.5 seconds from turn 100 end at turn 125. Less than one second, zero
    // included, gives -1, which Step takes as no time limit.
    TimeOutTurn = seconds < 1.0f ? -1 : turn + static_cast<int32_t>(seconds * kFollowTurnsPerSecond);
    // The event id passed with the attachment is the one HandleFollowedGone is registered for.
    follower->AttachEntity(ATTACHMENT_FOLLOWER_FOLLOWED, target->GetID(), 0, static_cast<int32_t>(kEventFollowedGone));
    StopMoving();
    // This first step may already end the follow, for instance when the unit is near and facing
    // its target, so the task state is entered only if the status is still running.
    Step(turn);
    if (FollowStatus == FollowRunning) follower->SetCurrentTaskState(kStateFollowing);
}

void CBehaviorFollow::Step(int32_t turn) {
    CMovingEntity* follower = GetFollower();
    CMovementBehaviorBase* movement = GetMovement();
    CEntity* followed = GetEntityIfValid(GetFollowed());
    // These checks come before the distance test, so a timeout wins over success: with TimeOutTurn
    // 125, turn 125 fails even if the unit has just come close enough. Both units must also stand
    // in the same sector.
    if (follower == nullptr || movement == nullptr || followed == nullptr || followed->IsRemoved() ||
        (TimeOutTurn >= 0 && turn >= TimeOutTurn) || follower->GetMovementState() == CMovingEntity::StateFailed ||
        movement->GetEntitySectorAt(followed->Position) != movement->GetEntitySectorAt(follower->Position)) {
        End(FollowFailed);
        return;
    }
    const float squared = FollowSquaredDistance(follower->Position, followed->Position);
    if (squared >= SqrdFailureDistance) {
        End(FollowFailed);
        return;
    }
    if (squared <= SqrdSuccessDistance) {
        // Being near is not enough. A unit that looks elsewhere stops and turns on the spot, and
        // the follow stays running until a later step finds the angle within the tolerance.
        const float towards = std::atan2(followed->Position.Y - follower->Position.Y,
                                         followed->Position.X - follower->Position.X);
        if (AngleDifference(towards, follower->Orientation) <= kFacingTolerance) {
            End(FollowSucceeded);
            return;
        }
        StopMoving();
        follower->TurnTo(towards, kStateFollowing);
        movement->Turn(kFollowWholeTurn);
        return;
    }
    // A new order is given only when the followed position differs from the current target, so a
    // target that stands still does not cause an order each turn.
    if (std::fabs(follower->TargetPos.X - followed->Position.X) > 1e-10f ||
        std::fabs(follower->TargetPos.Y - followed->Position.Y) > 1e-10f) {
        follower->MoveToPosition(followed->Position, 0, kStateFollowing);
    }
    if (follower->IsMoving()) movement->Move(kFollowWholeTurn);
}

int32_t CBehaviorFollow::FollowingState(int32_t /*budget*/) {
    // The step that ends a follow still returns -1 below; -2 comes with the next call, once the
    // status is no longer running.
    if (FollowStatus != FollowRunning) return -2;
    Step(GetLogicTurn());
    return -1;
}

void CBehaviorFollow::HandleFollow(Tw::CEvent& event) {
    if (const auto* info = dynamic_cast<const CEventFollowInfo*>(&event)) {
        Follow(info->EntityID, info->SuccessDistance, info->FailureDistance, static_cast<float>(info->TimeOutTime));
    }
}

void CBehaviorFollow::HandleStop(Tw::CEvent& /*event*/) {
    // Without a running follow the last outcome stays, so a success can still be queried after a
    // stop.
    if (FollowStatus == FollowRunning) End(FollowFailed);
}

void CBehaviorFollow::HandleFollowedGone(Tw::CEvent& event) {
    const auto* gone = dynamic_cast<const CEvent1Entity*>(&event);
    if (gone == nullptr || FollowStatus != FollowRunning) return;
    // The link is gone already when the followed entity ended it.
    const uint32_t followed = GetFollowed();
    // An event about an earlier target is ignored when another one is attached by now.
    if (followed == 0 || followed == static_cast<uint32_t>(gone->EntityID)) End(FollowFailed);
}

void CBehaviorFollow::HandleQueryStatus(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = FollowStatus;
}

void CBehaviorFollow::HandleIgnored(Tw::CEvent& /*event*/) {}

void CBehaviorFollow::HandleInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // Without a movement behavior each Step would fail, so such an entity is deleted as soon as
    // its initialization is complete.
    if (entity != nullptr && GetMovement() == nullptr) entity->Delete(false);
}

}  // namespace EGL
