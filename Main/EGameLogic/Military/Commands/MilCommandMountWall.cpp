/*
 * Takes a battalion up onto a wall segment and down again as two state machines, each moved on by
 * repeated Execute calls. Start settles the segment and turret and begins the task list; Execute
 * looks both up again from their stored ids on every call, as either can disappear in between.
 * Links from the leader and soldiers to the segment mark it as held, and the dismount has to
 * release what the mount attached. State and ids are serialized, and Start leaves a state that is
 * already set alone, so a loaded command goes on from its step.
 */
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandMountWall, EGL::CMilCommandMountWall::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandDismountWall, EGL::CMilCommandDismountWall::kClassId);

namespace EGL {

using namespace MountSupport;

namespace {

// A quarter turn in radians, used to turn the leader relative to the segment's own orientation.
constexpr float kWallQuarterTurn = 1.5707964f;

// Gives one null test for three cases: id 0, an id the wall manager does not know, and a segment
// already flagged as removed.
CWallSegment* LiveSegment(int32_t id) {
    CWallSegment* segment = id != 0 ? CWallManager::GetWallSegmentByID(static_cast<uint32_t>(id)) : nullptr;
    return segment != nullptr && !segment->IsRemoved() ? segment : nullptr;
}

}  // namespace

// --- mount --------------------------------------------------------------------------------------

CMilCommandMountWall::CMilCommandMountWall(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t segmentId)
    : MoveTL(moveTaskList), SegmentID(static_cast<int32_t>(segmentId)) {
    SetOwner(owner);
}

// Runs however the command ended, so collision is back on after a failed or dropped mount too.
// Clones run it as well when they are destroyed.
CMilCommandMountWall::~CMilCommandMountWall() {
    if (IsUnitInWorld()) SetCollision(*this, true);
}

// The table is built on the first call and shared by all later ones. CommandState and TurretID
// have to be in it, because Start relies on them to recognise a command that was under way.
void CMilCommandMountWall::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandMountWall;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SegmentID), "SegmentID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TurretID), "TurretID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 1);
    });
    table.Serialize(serializer, this);
}

void CMilCommandMountWall::Start() {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (leader == nullptr || fight == nullptr) {
        State = StateFinished;
        return;
    }
    if (CWallSegment* segment = LiveSegment(SegmentID); segment != nullptr && TurretID == 0) {
        // The turret is chosen only while TurretID is 0, so a loaded command keeps the one it was
        // using. A result of 0 ends the command before anybody walks.
        TurretID = static_cast<int32_t>(ChooseTurret(*leader, *segment, false, C2DVector()));
        if (TurretID == 0) {
            State = StateFinished;
            return;
        }
    }
    StartTaskListOnUnit(MoveTL);
    // A command that was under way gets its task list again but no new walk order; sending the
    // leader back to the entrance would contradict the later state.
    if (CommandState != CommandNone) return;
    CWallTurret* turret = TurretOf(static_cast<uint32_t>(TurretID));
    if (turret == nullptr) {
        State = StateFinished;
        return;
    }
    const C2DVector entrance = turret->GetEntrancePosition();
    MoveTo(*this, entrance);
    LeadFormationToward(*fight, entrance);
    CommandState = CommandApproaching;
}

// Expects the soldiers to be gathered already. They are linked to the segment first, then the wall
// formation is built and sent to them, and its result is the place where the leader is put. The
// leader gets no link here: he has held the blocking one since the entrance and receives the other
// in CommandDefending.
void CMilCommandMountWall::StepOntoSegment(CWallSegment& segment) {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    const uint32_t segmentId = segment.GetID();
    for (CEntity* soldier : LiveSoldiers(*fight)) {
        soldier->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId, kEventSoldierLeft,
                              kEventWallLinkEnded);
        // The blocking link above carries the events; this second one passes 0 for both, so a lost
        // segment is not reported twice.
        soldier->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, 0, 0);
    }
    const C2DVector place = fight->BuildWallFormation(segmentId);
    fight->SendFormationToSoldiers(true);
    // With a segment orientation of 1.5707964 the leader ends up at 0, a quarter turn away from
    // the segment's direction.
    leader->SetOrientation(segment.Orientation - kWallQuarterTurn);
    PutAt(*this, place);
}

// The return value is the part of the budget that was used: a state that waits returns all of it,
// a step that takes no time returns 0. A state without a case of its own finishes the command.
int32_t CMilCommandMountWall::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (leader == nullptr || fight == nullptr) return Finish(*this, 0);
    CWallSegment* segment = LiveSegment(SegmentID);
    CWallTurret* turret = TurretOf(static_cast<uint32_t>(TurretID));
    switch (CommandState) {
        case CommandApproaching: {
            // The leader is still walking at this point, so he is stopped before the command ends;
            // otherwise he would go on to an entrance nobody needs any more.
            if (segment == nullptr || turret == nullptr) {
                StopOnTheSpot(*this);
                return Finish(*this, 0);
            }
            const C2DVector entrance = turret->GetEntrancePosition();
            bool failed = false;
            const int32_t used = Approach(*this, entrance, budget, failed);
            if (failed) return Finish(*this, used);
            // Having arrived is not enough, the position must also match the entrance. Until both
            // hold, the state stays and the next call approaches again.
            if (!HasArrived(*leader) || !IsSamePosition(leader->Position, entrance)) return used;
            // Another battalion holds the segment.
            if (segment->ObserverEntities.Count(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) != 0) return Finish(*this, used);
            // Attached in the same call as the test above, this link claims the segment: a
            // battalion that arrives later counts it and gives up.
            leader->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segment->GetID(), 0, kEventWallLinkEnded);
            TellAIMountingWall(segment->GetID(), leader->GetID());
            MoveTo(*this, turret->GetDoorPosition());
            // The soldiers start to gather while the leader walks on; CommandOntoSegment is where
            // they are waited for.
            GatherSoldiers(*fight);
            CommandState = CommandHeadingForDoor;
            return used;
        }
        // The segment is not looked at during the two walks. If it is lost meanwhile,
        // CommandOntoSegment notices and ends the command.
        case CommandHeadingForDoor: {
            const int32_t used = Advance(*this, budget, true);
            if (!HasArrived(*leader)) return used;
            if (turret == nullptr) return Finish(*this, used);
            MoveTo(*this, turret->Position);
            CommandState = CommandIntoTurret;
            return used;
        }
        case CommandIntoTurret: {
            const int32_t used = Advance(*this, budget, true);
            if (HasArrived(*leader)) CommandState = CommandOntoSegment;
            return used;
        }
        case CommandOntoSegment:
            if (segment == nullptr) return Finish(*this, 0);
            if (!AreSoldiersGathered(*fight)) return budget;
            StepOntoSegment(*segment);
            CommandState = CommandDefending;
            return 0;
        // Until the leader has this second link he counts as half way onto the wall, blocking it
        // without being on it. The defend command is queued before this one finishes, so the
        // battalion has something to go on with.
        case CommandDefending:
            if (segment == nullptr) return Finish(*this, 0);
            leader->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segment->GetID(), 0, kEventWallLinkEnded);
            fight->QueueStationaryDefendCommand();
            return Finish(*this, 0);
        default:
            return Finish(*this, 0);
    }
}

// --- dismount -----------------------------------------------------------------------------------

CMilCommandDismountWall::CMilCommandDismountWall(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                 const C2DVector& target)
    : MoveTL(moveTaskList), TargetPos(target) {
    SetOwner(owner);
}

void CMilCommandDismountWall::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDismountWall;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SegmentID), "SegmentID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TurretID), "TurretID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 1);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPos), "TargetPos", 1);
    });
    table.Serialize(serializer, this);
}

void CMilCommandDismountWall::Start() {
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) {
        State = StateFinished;
        return;
    }
    if (SegmentID == 0) {
        uint32_t held = leader->GetAttachedEntityOfType(ATTACHMENT_ENTITY_ON_WALLSEGMENT);
        // A leader who never got as far as the "on" link still holds the blocking one, so a
        // battalion stopped half way up can find its segment too.
        if (held == 0) held = leader->GetAttachedEntityOfType(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT);
        SegmentID = static_cast<int32_t>(held);
        // Without a segment the first pass ends the command.
        if (SegmentID == 0) return;
    }
    CWallSegment* segment = LiveSegment(SegmentID);
    // Here the target position takes part in the choice, unlike in the mount. If the segment is
    // gone and no turret was stored, TurretID stays 0 and the command ends below.
    if (TurretID == 0 && segment != nullptr) TurretID = static_cast<int32_t>(ChooseTurret(*leader, *segment, true, TargetPos));
    if (TurretID == 0) {
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    if (CommandState == CommandNone) CommandState = CommandIntoTurret;
}

// Frees the soldier places and drops the links, except for the leader's blocking link: that one
// stays until CommandRegrouping, so the segment still counts as held while the battalion gets
// clear. Execute has checked the fight behavior before calling this.
void CMilCommandDismountWall::LeaveSegment(CWallSegment& segment) {
    CMovingEntity* leader = GetEntity();
    const uint32_t segmentId = segment.GetID();
    segment.ClearSoldierSlotsInUse();
    leader->DetachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, false);
    for (CEntity* soldier : LiveSoldiers(*LeaderFightOf(*this))) {
        soldier->DetachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, false);
        soldier->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId, false);
    }
}

int32_t CMilCommandDismountWall::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (leader == nullptr || fight == nullptr) return Finish(*this, 0);
    CWallSegment* segment = LiveSegment(SegmentID);
    CWallTurret* turret = TurretOf(static_cast<uint32_t>(TurretID));
    switch (CommandState) {
        case CommandIntoTurret:
            // Only this first step needs both segment and turret. Later states get by without the
            // segment, and from CommandFindingPlace on without the turret as well.
            if (segment == nullptr || turret == nullptr) return Finish(*this, 0);
            PutAt(*this, turret->Position);
            GatherSoldiers(*fight);
            CommandState = CommandGathering;
            return 0;
        case CommandGathering: {
            if (turret == nullptr) return Finish(*this, 0);
            if (!AreSoldiersGathered(*fight)) return budget;
            const C2DVector door = turret->GetDoorPosition();
            PutAt(*this, door);
            // Leader and soldiers are put on the same spot at the door, so they leave as one
            // group.
            for (CEntity* soldier : LiveSoldiers(*fight)) PutUnitAt(*soldier, door);
            CommandState = CommandLeavingSegment;
            return 0;
        }
        case CommandLeavingSegment:
            if (segment != nullptr) LeaveSegment(*segment);
            CommandState = CommandFindingPlace;
            return 0;
        case CommandFindingPlace: {
            // Without the turret there is no leave position to start from, so the battalion
            // regroups where the leader stands and keeps its target.
            if (turret == nullptr) {
                CommandState = CommandRegrouping;
                return 0;
            }
            const C2DVector leave = turret->GetFreeLeavePosition();
            C2DVector cell;
            if (!FindLeaveCell(*leader, leave, TargetPos, cell)) {
                // No free place from where the target can be reached: the
                // battalion stays at the turret's leave position.
                TargetPos = leave;
                CommandState = CommandRegrouping;
                return 0;
            }
            MoveTo(*this, cell);
            fight->CollapseFormation();
            CommandState = CommandStepping;
            return 0;
        }
        case CommandStepping: {
            const int32_t used = Advance(*this, budget, false);
            // A failed step is not tried again: the leader stops and the battalion regroups from
            // where he is.
            if (leader->GetMovementState() == CMovingEntity::StateFailed) {
                StopOnTheSpot(*this);
                CommandState = CommandRegrouping;
                return used;
            }
            if (!HasArrived(*leader)) return used;
            // The cell was free when it was chosen but may have been taken during the step; in
            // that case another one is looked for.
            CommandState = IsBlockedForLeader(*leader, leader->Position) ? CommandFindingPlace : CommandRegrouping;
            return used;
        }
        case CommandRegrouping: {
            for (const CEntity* soldier : LiveSoldiers(*fight)) {
                // One soldier on a blocked position is enough to hold everybody back; the check is
                // repeated with each call until all stand free.
                if (IsBlockedForLeader(*leader, soldier->Position)) return budget;
            }
            MoveTo(*this, TargetPos);
            const C2DVector from = turret != nullptr ? turret->GetFreeLeavePosition() : leader->Position;
            fight->PrepareWalkFormation(from, true, true);
            fight->SendFormationToSoldiers(true);
            // Goes by the stored id and not by the looked-up segment, so the leader's last link is
            // released even if the segment has been removed meanwhile.
            if (SegmentID != 0) {
                leader->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, static_cast<uint32_t>(SegmentID), false);
            }
            CommandState = CommandWalkingOn;
            return 0;
        }
        case CommandWalkingOn:
            // The long walk is left to a separate path command, queued before this one finishes.
            fight->QueuePathToPosCommand(MoveTL, TargetPos);
            return Finish(*this, 0);
        default:
            return Finish(*this, 0);
    }
}

}  // namespace EGL
