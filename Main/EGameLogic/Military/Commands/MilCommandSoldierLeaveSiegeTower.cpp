/*
 * Brings a soldier from a siege tower onto a wall segment and then to its place there. Start
 * orders a straight walk off the tower; Execute moves the soldier until it arrives, attaches it to
 * the segment, sends it on to its formation slot and finally lets it join the leader's current
 * fight. Start, Resume and Execute first check that soldier, leader behaviour and segment still
 * exist, and finish the command if one is gone. If the command is destroyed early, the destructor
 * makes up for the missing attachment.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierLeaveSiegeTower.h"

#include <cmath>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandSoldierLeaveSiegeTower, EGL::CMilCommandSoldierLeaveSiegeTower::kClassId);

namespace EGL {

namespace {

// Practically an exact match: the soldier has to stand on the move target itself, not just near
// it.
constexpr float kLeaveTowerArrival = 1e-10f;
constexpr float kLeaveTowerHalfTurn = 3.1415927f;

}  // namespace

CMilCommandSoldierLeaveSiegeTower::CMilCommandSoldierLeaveSiegeTower(CBaseFightBehavior* owner, uint32_t segmentId)
    : WallSegmentID(static_cast<int32_t>(segmentId)) {
    m_Owner = owner;
}

CMilCommandSoldierLeaveSiegeTower::CMilCommandSoldierLeaveSiegeTower(const CMilCommandSoldierLeaveSiegeTower& other)
    : CMilCommand(other), WallSegmentID(other.WallSegmentID), CommandState(other.CommandState) {}

CMilCommandSoldierLeaveSiegeTower::~CMilCommandSoldierLeaveSiegeTower() {
    // A soldier dropped on its way is put onto the segment all the same.
    if (!IsUnitInWorld() || GetSegment() == nullptr) return;
    CMovingEntity* soldier = GetEntity();
    // After a normal walk the soldier is already attached and nothing happens here. The count
    // covers wall segments in general, so a soldier standing on a different one is left there too.
    if (soldier != nullptr && soldier->ObservedEntities.Count(ATTACHMENT_ENTITY_ON_WALLSEGMENT) == 0) PutOnSegment();
}

void CMilCommandSoldierLeaveSiegeTower::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierLeaveSiegeTower;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WallSegmentID), "WallSegmentID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 0);
    });
    table.Serialize(serializer, this);
    // The pointer is not in the table, so one held from before loading could belong to another
    // segment than the ID just read.
    if (serializer->IsReading()) m_Segment = nullptr;
}

CSoldierFightBehavior* CMilCommandSoldierLeaveSiegeTower::GetSoldierFight() const {
    return dynamic_cast<CSoldierFightBehavior*>(m_Owner);
}

CLeaderFightBehavior* CMilCommandSoldierLeaveSiegeTower::GetLeaderFight() const {
    CSoldierFightBehavior* fight = GetSoldierFight();
    return fight != nullptr ? fight->GetLeaderFightBehavior() : nullptr;
}

CWallSegment* CMilCommandSoldierLeaveSiegeTower::GetSegment() const {
    CWallSegment* segment = CWallManager::GetWallSegmentByID(static_cast<uint32_t>(WallSegmentID));
    // A segment the manager still finds but that is marked as removed is treated like a missing
    // one, so nobody is put onto it.
    if (segment != nullptr && segment->IsRemoved()) segment = nullptr;
    m_Segment = segment;
    return m_Segment;
}

bool CMilCommandSoldierLeaveSiegeTower::IsValid() const {
    // A leader behaviour is found only through the soldier's fight behaviour, so a true result
    // also covers the latter. Start and Execute rely on this when they use both without a null
    // test.
    return GetEntity() != nullptr && GetLeaderFight() != nullptr && GetSegment() != nullptr;
}

bool CMilCommandSoldierLeaveSiegeTower::HasReachedMoveTarget() const {
    const CMovingEntity* soldier = GetEntity();
    // Compares with the target of the latest move order, so the same test serves both walks.
    return soldier != nullptr && soldier->Position.IsNearlyEqual(soldier->TargetPos, kLeaveTowerArrival);
}

void CMilCommandSoldierLeaveSiegeTower::PutOnSegment() {
    CMovingEntity* soldier = GetEntity();
    CWallSegment* segment = GetSegment();
    if (soldier == nullptr || segment == nullptr) return;
    // Height settings from the tower are dropped first, so that they do not stay with the soldier
    // on the wall.
    soldier->HeightOffset = 0.0f;
    soldier->FixedHeight = CEntity::kFixedHeightUnset;
    const uint32_t segmentId = segment->GetID();
    // Each attachment is tested before it is made, so a repeated call adds no duplicates. Both are
    // needed: a soldier that blocks a segment without the second one does not count as standing on
    // it.
    if (!soldier->ObservesEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId)) {
        soldier->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId, kEventSegmentSide, kEventSoldierSide);
    }
    if (!soldier->ObservesEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId)) {
        soldier->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, 0, 0);
    }
}

void CMilCommandSoldierLeaveSiegeTower::Start() {
    if (!IsValid()) {
        State = StateFinished;
        return;
    }
    CMovingEntity* soldier = GetEntity();
    CSoldierFightBehavior* fight = GetSoldierFight();
    CMovementBehaviorBase* movement = fight->GetMovementBehavior();
    const CSoldierFightBehaviorProps* props = fight->GetSoldierProps();
    CMilitaryLeader* leader = fight->GetLeader();
    if (props != nullptr) StartTaskListOnUnit(props->MoveTaskList);
    // Straight ahead off the tower: the foot of the segment's position on
    // the line through the soldier, against the leader's facing.
    const float angle = (leader != nullptr ? leader->Orientation : 0.0f) + kLeaveTowerHalfTurn;
    const C2DVector direction(std::cos(angle), std::sin(angle));
    const C2DVector toSegment = GetSegment()->Position - soldier->Position;
    // Leader facing 0, soldier at (1000, 500), segment at (700, 650): the direction is about (-1,
    // 0), the offset (-300, 150) and its share along the direction 300, so the target is (700,
    // 500). The sideways 150 is left out, which keeps soldiers side by side as they step off.
    const float along = toSegment.X * direction.X + toSegment.Y * direction.Y;
    if (movement != nullptr) movement->CommandMoveToPosition(soldier->Position + direction * along);
    CommandState = CommandWalkingOffTower;
}

void CMilCommandSoldierLeaveSiegeTower::Resume() {
    // CommandState is kept, so Execute goes on with the walk that was interrupted.
    if (!IsValid()) State = StateFinished;
}

int32_t CMilCommandSoldierLeaveSiegeTower::Execute(int32_t budget) {
    if (!IsValid()) {
        State = StateFinished;
        return 0;
    }
    CSoldierFightBehavior* fight = GetSoldierFight();
    CMovementBehaviorBase* movement = fight->GetMovementBehavior();
    CMovingEntity* soldier = GetEntity();
    switch (CommandState) {
        case CommandWalkingOffTower: {
            // Without a movement behaviour the whole budget is reported as used and the state
            // stays the same.
            if (!HasReachedMoveTarget()) return movement != nullptr ? movement->MoveStraight(budget) : budget;
            PutOnSegment();
            if (const CSoldierFightBehaviorProps* props = fight->GetSoldierProps()) {
                StartTaskListOnUnit(props->MoveTaskList);
            }
            // The soldier's slot, unturned, from the segment's position.
            C2DVector goal = GetSegment()->Position;
            // With the segment at (700, 650) and a slot offset of (100, -50) the goal is (800,
            // 600). A soldier without a slot goes to the segment's position itself.
            if (const CMilitaryFormation::SSlot* slot =
                    GetLeaderFight()->Formation.FindSlot(static_cast<int32_t>(soldier->GetID()))) {
                goal = goal + slot->Offset;
            }
            if (movement != nullptr) movement->CommandMoveToPosition(goal);
            // From here on the soldier is no longer marked as independent of its leader, although
            // the second walk is still to come.
            fight->IsIndependent = false;
            CommandState = CommandWalkingToPlace;
            return 0;
        }
        case CommandWalkingToPlace: {
            if (!HasReachedMoveTarget()) return movement != nullptr ? movement->MoveStraight(budget) : budget;
            uint32_t target = 0;
            int32_t category = 0;
            int32_t mode = 0;
            GetLeaderFight()->GetLeaderBattleTarget(target, category, mode);
            // A target of 0 means the leader has no fight to join, and the command then simply
            // ends. Otherwise the battle command is queued before this one is marked finished.
            if (target != 0) fight->QueueStationaryBattleCommand(target, category, mode);
            State = StateFinished;
            return 0;
        }
        // Reached when CommandState is neither of the two walks; ending here keeps the soldier
        // from being stuck in the command.
        default:
            State = StateFinished;
            return 0;
    }
}

}  // namespace EGL
