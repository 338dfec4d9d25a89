/*
 * Brings a siege tower up to a wall segment and holds it docked there. The approach command asks
 * the tower for a docking place and angle in Start, then Execute takes it through driving and
 * turning and hands over by calling StartBattle on the tower. The docked command calls Dock in
 * Start, only watches the tower's state in Execute and releases the dock in its destructor. Both
 * hold the segment as an ID and look it up anew where they need it, so neither relies on a stored
 * pointer to it.
 */
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerPath.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandTowerPathToWall, EGL::CMilCommandTowerPathToWall::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandSiegeTowerAttached, EGL::CMilCommandSiegeTowerAttached::kClassId);

namespace EGL {

namespace {

constexpr float kTowerFacingTolerance = 0.00001f;

}  // namespace

// --- the way to the wall ------------------------------------------------------------------------

CMilCommandTowerPathToWall::CMilCommandTowerPathToWall(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                       uint32_t segmentId, int32_t category, int32_t mode,
                                                       int32_t flag)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()),
      TargetID(static_cast<int32_t>(segmentId)),
      TargetCategory(category),
      AttackMode(mode),
      AttackFlag(flag) {}

// The member table is built once, on the first call, and serves every instance. PathState and
// TargetOrientation are stored, yet Resume goes through Start, which works both out afresh while
// the target is valid.
void CMilCommandTowerPathToWall::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandTowerPathToWall;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetCategory), "TargetCategory", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackMode), "AttackMode", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackFlag), "AttackFlag", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, PathState), "PathState", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, TargetOrientation), "TargetOrientation", 0);
    });
    table.Serialize(serializer, this);
}

CSiegeTowerBehavior* CMilCommandTowerPathToWall::GetTower() const { return dynamic_cast<CSiegeTowerBehavior*>(m_Owner); }

bool CMilCommandTowerPathToWall::IsValid() const {
    CSiegeTowerBehavior* tower = GetTower();
    CEntity* segment = TargetID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID)) : nullptr;
    return tower != nullptr && segment != nullptr && tower->IsAttackableTarget(*segment);
}

// FindDockingPosition returns the angle and fills in the place. A place left at the zero vector
// means there is none: PathState becomes PathNone with State untouched, and the next Execute
// finishes the command. TargetPos has to be set before the base Start, because the constructor
// gave the base class only a zero vector.
void CMilCommandTowerPathToWall::Start() {
    if (!IsValid()) {
        State = StateFinished;
        return;
    }
    C2DVector position;
    TargetOrientation = GetTower()->FindDockingPosition(static_cast<uint32_t>(TargetID), TargetCategory, AttackMode,
                                                        AttackFlag, position);
    if (GetEntity() == nullptr || position.IsNearlyEqual(C2DVector(), 1e-10f)) {
        PathState = PathNone;
        return;
    }
    TargetPos = position;
    PathState = PathDriving;
    State = StateRunning;
    CMilCommandPathToPos::Start();
}

// Starts the approach over: the docking place is searched again and a tower that was already
// turning goes back to PathDriving. If the wall is in reach, the next Execute returns it to
// turning before it drives any further.
void CMilCommandTowerPathToWall::Resume() {
    Start();
    if (!IsValid()) State = StateFinished;
}

// Making the tower's own position the path target ends the drive where it stands, which may be
// short of the docking place. State is set to running again because the base Execute may just have
// finished the command on arrival.
void CMilCommandTowerPathToWall::BeginTurning(CSiegeTowerBehavior& tower) {
    if (CMovingEntity* entity = GetEntity()) {
        SetPathTarget(entity->Position);
        entity->SetTargetOrientation(TargetOrientation);
    }
    (void)tower;
    PathState = PathTurning;
    State = StateRunning;
}

int32_t CMilCommandTowerPathToWall::Execute(int32_t budget) {
    if (!IsValid()) {
        State = StateFinished;
        return 0;
    }
    CSiegeTowerBehavior* tower = GetTower();
    const uint32_t target = static_cast<uint32_t>(TargetID);
    switch (PathState) {
        case PathNone:
            State = StateFinished;
            return 0;
        case PathDriving: {
            // Tested before driving, so the tower stops at the first place from which it can
            // attack instead of going all the way to TargetPos.
            if (tower->CanAttackFromHere(target, TargetCategory, AttackMode)) {
                BeginTurning(*tower);
                return 0;
            }
            const int32_t used = CMilCommandPathToPos::Execute(budget);
            // Arrived where the wall is in reach: turn to it rather than end.
            if (State == StateFinished && tower->CanAttackFromHere(target, TargetCategory, AttackMode)) {
                BeginTurning(*tower);
            }
            return used;
        }
        case PathTurning: {
            CMovingEntity* entity = GetEntity();
            CMovementBehaviorBase* movement = tower->GetMovementBehavior();
            if (entity == nullptr || movement == nullptr ||
                entity->HasReachedTargetOrientation(kTowerFacingTolerance)) {
                // The command is marked finished before the battle starts and touches none of its
                // members afterwards, so this order holds even if StartBattle gives the tower
                // another command.
                State = StateFinished;
                tower->StartBattle(target, TargetCategory, AttackMode, AttackFlag);
                return 0;
            }
            return movement->Turn(budget);
        }
        default:
            return 0;
    }
}

// --- docked -------------------------------------------------------------------------------------

CMilCommandSiegeTowerAttached::CMilCommandSiegeTowerAttached(CBaseFightBehavior* owner, uint32_t segmentId)
    : SegmentID(static_cast<int32_t>(segmentId)) {
    SetOwner(owner);
}

// Because the release sits here, the dock ends however the command is dropped. Undock is called
// only while the tower, its entity and the segment can still be found.
CMilCommandSiegeTowerAttached::~CMilCommandSiegeTowerAttached() {
    CSiegeTowerBehavior* tower = GetTower();
    if (tower == nullptr || GetEntity() == nullptr || SegmentID == 0 ||
        CBehavior::GetEntityIfValid(static_cast<uint32_t>(SegmentID)) == nullptr) {
        return;
    }
    if (tower->IsDocked()) tower->Undock();
}

void CMilCommandSiegeTowerAttached::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSiegeTowerAttached;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SegmentID), "SegmentID", 1);
    });
    table.Serialize(serializer, this);
}

CSiegeTowerBehavior* CMilCommandSiegeTowerAttached::GetTower() const {
    return dynamic_cast<CSiegeTowerBehavior*>(m_Owner);
}

// A segment this tower already holds may no longer count as attackable. With SegmentID 57 here and
// 57 in the tower, the command goes on without a second Dock; with 0 in the tower it finishes.
void CMilCommandSiegeTowerAttached::Start() {
    CSiegeTowerBehavior* tower = GetTower();
    CEntity* segment = SegmentID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(SegmentID)) : nullptr;
    if (tower == nullptr || segment == nullptr || !tower->IsAttackableTarget(*segment)) {
        // A tower loaded while docked keeps its dock.
        if (tower == nullptr || tower->SegmentID != SegmentID || SegmentID == 0) State = StateFinished;
        return;
    }
    tower->Dock(static_cast<uint32_t>(SegmentID));
}

// Holds the tower in place until it dies or its SegmentID becomes 0, which is how an undocking
// done elsewhere ends this command.
int32_t CMilCommandSiegeTowerAttached::Execute(int32_t budget) {
    CSiegeTowerBehavior* tower = GetTower();
    CMovingEntity* entity = GetEntity();
    if (tower != nullptr && entity != nullptr && entity->Health > 0 && tower->SegmentID != 0) return budget;
    State = StateFinished;
    return 0;
}

// Does not dock again. It is stricter than Execute: the tower must hold this very segment, not
// just any, and the segment must still exist.
void CMilCommandSiegeTowerAttached::Resume() {
    CSiegeTowerBehavior* tower = GetTower();
    if (tower == nullptr || SegmentID == 0 || CBehavior::GetEntityIfValid(static_cast<uint32_t>(SegmentID)) == nullptr ||
        tower->SegmentID != SegmentID) {
        State = StateFinished;
    }
}

}  // namespace EGL
