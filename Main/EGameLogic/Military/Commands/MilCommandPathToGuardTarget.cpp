/*
 * Two commands that reuse the walk of CMilCommandPathToPos for a larger goal: one follows a target
 * that may move and then guards it, the other takes a battalion through a turret to guard a gate.
 * The inherited walk finishes after each leg, so both set State back to running until their own
 * goal is met. The first depends on a link from leader to target, attached in Start, that must
 * still exist on arrival. The second keeps its step in CommandState and a countdown in WaitTurns,
 * both serialized.
 */
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandPathToGuardTarget, EGL::CMilCommandPathToGuardTarget::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandOpenGate, EGL::CMilCommandOpenGate::kClassId);

namespace EGL {

namespace {

// Serves two tests: whether the target has left its marker, and whether a goal is so close to zero
// that it counts as none.
constexpr float kGuardPathSamePosition = 1e-10f;
constexpr int32_t kDiplomacyHostile = 3;

// True while an entity has claimed a wall or building but is not up there yet. One "blocking" link
// and no "on" link gives true; both links, or neither, give false.
bool IsHalfWayOnto(CEntity& entity, int32_t blocking, int32_t on) {
    return entity.ObservedEntities.Count(blocking) != 0 && entity.ObservedEntities.Count(on) == 0;
}

}  // namespace

// --- path to a guard target -----------------------------------------------------------------------

CMilCommandPathToGuardTarget::CMilCommandPathToGuardTarget(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                           uint32_t targetId)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()), GuardTargetID(static_cast<int32_t>(targetId)) {}

// Releases the approach link if it is still there, so a walk that was cancelled does not leave the
// leader marked as approaching.
CMilCommandPathToGuardTarget::~CMilCommandPathToGuardTarget() {
    DropApproachLink(ATTACHMENT_LEADER_APPROACHING_GUARDTARGET);
}

// Does nothing when the unit has left the world, when there is no target, or when the link is gone
// already, so it may be called more than once.
void CMilCommandPathToGuardTarget::DropApproachLink(int32_t type) {
    if (!IsUnitInWorld() || GuardTargetID == 0) return;
    CMovingEntity* leader = GetEntity();
    const auto target = static_cast<uint32_t>(GuardTargetID);
    if (leader != nullptr && leader->ObservesEntity(type, target)) leader->DetachEntity(type, target, false);
}

void CMilCommandPathToGuardTarget::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandPathToGuardTarget;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, GuardTargetID), "GuardTargetID", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, SavedPos), "SavedPos", 1);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, MarkerPos), "MarkerPos", 1);
    });
    table.Serialize(serializer, this);
}

// Gives the target only while it can be followed: alive, not half way onto a wall or building, and
// without any of the links to a building tested below. Execute asks again on each call, so a
// target that goes inside ends the command.
CEntity* CMilCommandPathToGuardTarget::FindTarget() const {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID));
    if (target == nullptr || target->Health <= 0) return nullptr;
    if (IsHalfWayOnto(*target, ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, ATTACHMENT_ENTITY_ON_WALLSEGMENT) ||
        IsHalfWayOnto(*target, ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING)) {
        return nullptr;
    }
    for (int32_t inside : {ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE,
                           ATTACHMENT_THIEF_BLOCKING_BUILDING}) {
        if (target->ObservedEntities.Count(inside) != 0) return nullptr;
    }
    return target;
}

// Decides whether a new path is worth planning. A target still at its marker needs none; a close
// one that has moved always does; a distant one only when its direction has turned away from the
// end of the path. The marker is the target's position at the last planning, so small movements
// add up until one of the tests answers true.
bool CMilCommandPathToGuardTarget::HasTargetMoved(const CEntity& target) const {
    const CMovingEntity* leader = GetEntity();
    if (leader == nullptr || MarkerPos.IsNearlyEqual(target.Position, kGuardPathSamePosition)) return false;
    const C2DVector toTarget = target.Position - leader->Position;
    const C2DVector toPathEnd = TargetPos - leader->Position;
    const float toTargetLength = toTarget.GetLength();
    if (toTargetLength < kReplanNearDistance) return true;
    const float toPathEndLength = toPathEnd.GetLength();
    // The leader stands on the end of his path, so there is no direction to compare, and the
    // division below would be by zero.
    if (toPathEndLength <= 0.0f) return true;
    const float cosine = (toTarget.X * toPathEnd.X + toTarget.Y * toPathEnd.Y) / (toTargetLength * toPathEndLength);
    // A smaller cosine means a wider angle. For a leader at (0,0) and a path end at (10,0), a
    // target at (10,1) gives about 0.995 and one at (0,10) gives 0.
    return cosine < kReplanCosine;
}

// Ends at once if the target is already guarded or no way to it is found. The approach link is
// attached last, so these early exits leave none behind.
void CMilCommandPathToGuardTarget::Start() {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    CEntity* target = FindTarget();
    if (leader == nullptr || fight == nullptr || target == nullptr || target->HasGuardTarget()) {
        State = StateFinished;
        return;
    }
    SavedPos = leader->Position;
    StartTaskListOnUnit(MoveTL);
    const C2DVector goal = fight->GetTargetPositionIfConnected(target->GetID());
    // A goal of practically zero is taken to mean that the target is not connected to where the
    // leader can walk.
    if (goal.IsNearlyZero(kGuardPathSamePosition)) {
        State = StateFinished;
        return;
    }
    SetPathTarget(goal);
    // The marker keeps the target's own position, which need not be the goal of the path;
    // HasTargetMoved compares the two separately.
    MarkerPos = target->Position;
    MarkApproaching(*leader);
}

int32_t CMilCommandPathToGuardTarget::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    CEntity* target = FindTarget();
    if (leader == nullptr || fight == nullptr || target == nullptr) {
        State = StateFinished;
        return 0;
    }
    if (HasTargetMoved(*target)) {
        SetPathTarget(fight->GetTargetPositionIfConnected(target->GetID()));
        MarkerPos = target->Position;
    }
    // Near enough is one and a half block radii, compared as squares to save the root. With a
    // radius of 100 the limit is 150 squared, 22500; a remaining way of (90,120) gives exactly
    // 22500 and counts as arrived.
    const float reach = 1.5f * leader->GetBlockRadius();
    const C2DVector left = leader->TargetPos - leader->Position;
    if (left.X * left.X + left.Y * left.Y > reach * reach) {
        const int32_t used = CMilCommandPathToPos::Execute(budget);
        // The walk is over only when the leader is near enough.
        if (State == StateFinished) State = StateRunning;
        return used;
    }
    // If the link has broken or somebody else began to guard the target during the walk, the
    // command ends without guarding.
    if (IsStillApproaching()) BeginGuarding();
    State = StateFinished;
    return 0;
}

// Looks the target up directly and not through FindTarget; what counts here is that the link
// attached in Start still exists and that no other guard came first.
bool CMilCommandPathToGuardTarget::IsStillApproaching() const {
    CMovingEntity* leader = GetEntity();
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID));
    return leader != nullptr && target != nullptr &&
           leader->ObservesEntity(ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, target->GetID()) &&
           !target->HasGuardTarget();
}

// A hostile target is captured before it is guarded. Without the players service nobody counts as
// hostile and the capture is left out.
void CMilCommandPathToGuardTarget::BeginGuarding() {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID));
    if (leader == nullptr || fight == nullptr || target == nullptr) return;
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (target->PlayerID != leader->PlayerID && players != nullptr &&
        players->GetDiplomacyState(leader->PlayerID, target->PlayerID) == kDiplomacyHostile) {
        // Has to come before the next line, because it finds the link by GuardTargetID, and the
        // capture may return a different id. With 0 there is nothing to guard and no link left to
        // drop.
        DropApproachLink(ATTACHMENT_LEADER_APPROACHING_GUARDTARGET);
        GuardTargetID = static_cast<int32_t>(GuardSupport::Capture(*leader, target->GetID()));
        if (GuardTargetID == 0) return;
        leader->AttachEntity(ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, static_cast<uint32_t>(GuardTargetID), 0,
                             kEventGuardLinkEnded);
    }
    fight->PushGuardCommand(static_cast<uint32_t>(GuardTargetID));
}

void CMilCommandPathToGuardTarget::MarkApproaching(CEntity& leader) {
    MarkApproachingAs(leader, ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, kEventGuardLinkEnded);
}

// The test keeps a repeated Start from attaching the same link twice. The 0 means that only the
// leader has an event for the end of the link.
void CMilCommandPathToGuardTarget::MarkApproachingAs(CEntity& leader, int32_t type, int32_t eventForLeader) {
    const auto target = static_cast<uint32_t>(GuardTargetID);
    if (!leader.ObservesEntity(type, target)) leader.AttachEntity(type, target, 0, eventForLeader);
}

// --- open a gate ----------------------------------------------------------------------------------

CMilCommandOpenGate::CMilCommandOpenGate(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t gateId)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()), GateID(static_cast<int32_t>(gateId)) {}

void CMilCommandOpenGate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandOpenGate;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, GateID), "GateID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TurretID), "TurretID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WaitTurns), "WaitTurns", 0);
    });
    table.Serialize(serializer, this);
}

// Null both when the entity is gone and when the id belongs to something other than a gate.
CWallGate* CMilCommandOpenGate::GetGate() const {
    return dynamic_cast<CWallGate*>(CBehavior::GetEntityIfValid(static_cast<uint32_t>(GateID)));
}

CWallTurret* CMilCommandOpenGate::GetTurret() const {
    return TurretID != 0 ? MountSupport::TurretOf(static_cast<uint32_t>(TurretID)) : nullptr;
}

// Picks one of the gate's two turrets, or 0 if neither will do. A battalion on a wall can use only
// a turret that is also an end of the segment it holds; one on the ground takes the turret whose
// entrance is nearer on foot.
uint32_t CMilCommandOpenGate::ChooseGateTurret() const {
    const CWallGate* gate = GetGate();
    CMovingEntity* leader = GetEntity();
    if (gate == nullptr || leader == nullptr) return 0;
    const uint32_t first = gate->GetFirstTurret();
    const uint32_t second = gate->GetSecondTurret();
    CWallTurret* firstTurret = MountSupport::TurretOf(first);
    CWallTurret* secondTurret = MountSupport::TurretOf(second);
    if (firstTurret == nullptr || secondTurret == nullptr) return 0;
    if (const uint32_t held = leader->GetBlockedWallSegmentID()) {
        const CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(held);
        if (segment == nullptr) return 0;
        const auto isEnd = [&](uint32_t id) { return segment->GetFirstTurret() == id || segment->GetSecondTurret() == id; };
        if (isEnd(first)) return first;
        return isEnd(second) ? second : 0;
    }
    const float toFirst = MountSupport::WalkDistance(*leader, leader->Position, firstTurret->GetEntrancePosition());
    const float toSecond = MountSupport::WalkDistance(*leader, leader->Position, secondTurret->GetEntrancePosition());
    // The unreachable marker has to be sorted out first, or it would be compared as if it were a
    // distance. If both ways are equally long, say 40 and 40, the second turret is taken.
    const bool firstReachable = toFirst != CWalkDistance::kUnreachable;
    const bool secondReachable = toSecond != CWalkDistance::kUnreachable;
    if (firstReachable && secondReachable) return toFirst < toSecond ? first : second;
    if (firstReachable) return first;
    return secondReachable ? second : 0;
}

// Ends the command and releases the leader's link to the turret if he has one. CommandState goes
// back to none, so a later Start begins from the first step. The result is 0 so that Execute can
// return it directly.
int32_t CMilCommandOpenGate::EndStep() {
    CMovingEntity* leader = GetEntity();
    if (leader != nullptr && TurretID != 0 &&
        leader->ObservesEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, static_cast<uint32_t>(TurretID))) {
        leader->DetachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, static_cast<uint32_t>(TurretID), false);
    }
    CommandState = CommandNone;
    State = StateFinished;
    return 0;
}

// Begins one leg of the way. State is set to running whatever the inherited Start left in it, so a
// leg that is over at once does not end the whole command.
void CMilCommandOpenGate::WalkTo(const C2DVector& position) {
    TargetPos = position;
    CMilCommandPathToPos::Start();
    State = StateRunning;
}

// Tells whether the leg is over and passes the used budget back through the parameter. The
// finished state of the inherited walk is turned back into running, because another step follows.
bool CMilCommandOpenGate::Walk(int32_t budget, int32_t& used) {
    used = CMilCommandPathToPos::Execute(budget);
    if (State != StateFinished) return false;
    State = StateRunning;
    return true;
}

void CMilCommandOpenGate::Start() {
    // Started already (or loaded mid-way): only the walk goes on.
    if (CommandState != CommandNone) {
        CMilCommandPathToPos::Start();
        return;
    }
    if (GateID != 0 && TurretID == 0) TurretID = static_cast<int32_t>(ChooseGateTurret());
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    CWallTurret* turret = GetTurret();
    // The turret is used below without a test of its own, so this relies on IsUsable() refusing
    // when there is none.
    if (!IsUsable() || leader == nullptr || fight == nullptr) {
        EndStep();
        return;
    }
    // A battalion on the wall skips the walk to the entrance: the leader is put straight at the
    // turret's door while the soldiers close up, and a countdown takes the place of the walk.
    if (leader->GetBlockedWallSegmentID() != 0) {
        fight->CollapseFormation();
        fight->SendFormationToSoldiers(true);
        MountSupport::PutAt(*this, turret->GetDoorPosition());
        State = StateRunning;
        CommandState = CommandOnWall;
        WaitTurns = kWaitOnWall;
        return;
    }
    WalkTo(turret->GetEntrancePosition());
    CommandState = CommandEntranceWalk;
}

void CMilCommandOpenGate::Resume() {
    if (!IsUsable()) {
        EndStep();
        return;
    }
    // Only the walking states need their path started again. The others wait for a countdown or
    // for the soldiers and simply go on with the next Execute.
    if (CommandState == CommandEntranceWalk || CommandState == CommandDoorWalk || CommandState == CommandLeaving) {
        CMilCommandPathToPos::Start();
    }
}

// Releases the segment for soldiers and leader, frees its soldier places and links the leader to
// the turret instead. The segment's id is read first, while the leader still blocks it, since
// every detach below needs it.
void CMilCommandOpenGate::StepOffTheWall() {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    const uint32_t held = leader->GetBlockedWallSegmentID();
    for (CEntity* soldier : MountSupport::LiveSoldiers(*fight)) {
        soldier->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, held, false);
        soldier->DetachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, held, false);
    }
    // A leader who was only half way up has the blocking link but not this one, hence the test.
    if (leader->ObservesEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, held)) {
        leader->DetachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, held, false);
    }
    leader->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, held, false);
    if (CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(held)) segment->ClearSoldierSlotsInUse();
    const auto turret = static_cast<uint32_t>(TurretID);
    // On the way in from the ground this link was attached at the entrance; from the wall it is
    // still missing here.
    if (!leader->ObservesEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, turret)) {
        leader->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, turret, 0, 0);
    }
}

int32_t CMilCommandOpenGate::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    if (!IsUsable() || leader == nullptr || fight == nullptr) return EndStep();
    CWallTurret* turret = GetTurret();
    int32_t used = 0;
    switch (CommandState) {
        case CommandOnWall:
            // Counts down before it tests: a WaitTurns of 3 becomes 2, 1 and 0, so the third call
            // moves on. Returning the whole budget ends the turn's work for this command.
            if (--WaitTurns < 1) CommandState = CommandGathering;
            return budget;
        case CommandEntranceWalk:
            if (!Walk(budget, used)) return used;
            // The soldiers close up on the leader before he goes in, since CommandGathering later
            // waits for all of them.
            fight->CollapseFormation();
            fight->SendFormationToSoldiers(true);
            WalkTo(turret->GetDoorPosition());
            if (!leader->ObservesEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, turret->GetID())) {
                leader->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, turret->GetID(), 0, 0);
            }
            CommandState = CommandDoorWalk;
            return used;
        case CommandDoorWalk:
            if (Walk(budget, used)) CommandState = CommandGathering;
            return used;
        case CommandGathering:
            if (!MountSupport::AreSoldiersGathered(*fight)) return budget;
            // The ways from the wall and from the ground meet in this state; only a battalion from
            // the wall still has a segment to give up.
            if (leader->GetBlockedWallSegmentID() != 0) StepOffTheWall();
            WaitTurns = kWaitInTurret;
            CommandState = CommandInTurret;
            return budget;
        case CommandInTurret:
            if (--WaitTurns < 1) {
                // The leave position is asked for only when the wait is over, so it reflects what
                // is free at that moment.
                WalkTo(turret->GetFreeLeavePosition());
                CommandState = CommandLeaving;
            }
            return budget;
        case CommandLeaving: {
            if (!Walk(budget, used)) return used;
            const CLeaderFightBehaviorProps* props = fight->GetLeaderProps();
            // Undoes the collapsed formation of the way in; without leader properties formation 0
            // is used.
            fight->ChangeFormation(props != nullptr ? props->DefaultFormation : 0, false);
            fight->SendFormationToSoldiers(true);
            CWallGate* gate = GetGate();
            // A gate open already (by a battalion or for everyone) is left as it is.
            if (gate->GetGateState() != CWallGate::GateGuarded && gate->GetGateState() != CWallGate::GateOpen) {
                // The gate is put under guard first and the battalion then gets the command that
                // goes with it.
                gate->GuardGate();
                fight->PushGuardGateCommand(gate->GetID());
            }
            // Its result of 0 is ignored, because the last leg has already used part of the budget
            // and that has to be reported.
            EndStep();
            return used;
        }
        default:
            return EndStep();
    }
}

}  // namespace EGL
