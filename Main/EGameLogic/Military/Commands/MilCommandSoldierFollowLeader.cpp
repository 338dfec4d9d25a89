/*
 * Keeps a soldier at its place in its leader's formation. FollowExecute drives a turn:
 * CheckTargetReached brings TargetPosition up to date and asks whether the soldier stands there,
 * then MoveStep walks it, or it turns to TargetOrientation and plays an idle task list. The place
 * is the leader's position plus the soldier's offset, shifted to a free square if needed and
 * reserved with the leader so that comrades avoid it. The referee fields and ReservedGridXY cache
 * that result until the leader moves or turns, or the soldier walks. StartFollowing must run
 * first, as it fills the task lists that the choosing methods read.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CMilCommandSoldierFollowLeader, EGL::CMilCommandSoldierFollowLeader::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandSoldierRaiseShield, EGL::CMilCommandSoldierRaiseShield::kClassId);

namespace EGL {

namespace {

// Tolerance for comparing two positions. With squares 100 wide it is next to nothing, so a soldier
// has arrived only when it stands on the target itself, not merely in its square.
constexpr float kFollowSamePosition = 1e-10f;
// In radians, as IsFacing measures against a full turn of 6.2831855.
constexpr float kFollowFacing = 0.00001f;
constexpr float kFollowSpeedUpMargin = 0.0001f;
// Search radii in squares: first closely around the wanted place, then wider around the centre of
// the formation.
constexpr int32_t kFollowNearTargetSquares = 2;
constexpr int32_t kFollowNearLeaderSquares = 5;
constexpr float kFollowSquare = 100.0f;

// The square of the position, halves rounded up.
CGridPosition FollowSquareOf(const C2DVector& position) {
    // floor is needed because a plain cast rounds towards zero: -151 gives -1.01 and so square -2,
    // where the cast alone would give -1. On the positive side 149 falls into square 1 and 150
    // into square 2.
    return CGridPosition(static_cast<int32_t>(std::floor(position.X / kFollowSquare + 0.5f)),
                         static_cast<int32_t>(std::floor(position.Y / kFollowSquare + 0.5f)));
}

}  // namespace

void CMilCommandSoldierFollowLeader::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all commands of this class; it holds member offsets,
    // not values, so one table serves every object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierFollowLeader;
        // Task lists are ids, so they are described with the key of their id manager and not as
        // plain integers.
        const auto list = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, 0);
        };
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        list(TW_MEMBER_OFFSET(C, IdleTL), "IdleTL");
        list(TW_MEMBER_OFFSET(C, StandToArmsTL), "StandToArmsTL");
        list(TW_MEMBER_OFFSET(C, MoveTL), "MoveTL");
        list(TW_MEMBER_OFFSET(C, WalkTL), "WalkTL");
        list(TW_MEMBER_OFFSET(C, AttackRunTL), "AttackRunTL");
        list(TW_MEMBER_OFFSET(C, RaiseShieldTL), "RaiseShieldTL");
        list(TW_MEMBER_OFFSET(C, RaiseShieldRunTL), "RaiseShieldRunTL");
        list(TW_MEMBER_OFFSET(C, LastTL), "LastTL");
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, MoveInterruptedCounter), "MoveInterruptedCounter", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPosition), "TargetPosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, TargetOrientation), "TargetOrientation", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, SoldierOffsetRotated),
                                                  "SoldierOffsetRotated", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, LastRefereePosition),
                                                  "LastRefereePosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, LastRefereeOrientation), "LastRefereeOrientation", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, IsRefereePositionalInformationValid),
                               "IsRefereePositionalInformationValid", 0);
        // Stored together with the referee values: a loaded soldier whose leader has not moved
        // keeps its place instead of seeking a new one.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, ReservedGridXY), "ReservedGridXY", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LastTurnRefereePositionalInformationValidated),
                                "LastTurnRefereePositionalInformationValidated", 0);
    });
    table.Serialize(serializer, this);
}

// --- what the command works with --------------------------------------------------------------------

CSoldierFightBehavior* CMilCommandSoldierFollowLeader::GetSoldierFight() const {
    return Tw::Downcast<CSoldierFightBehavior>(m_Owner);
}

// Null when the owner is no soldier's fight behaviour, when the entity is gone or when the soldier
// has no leader; callers must check for it.
CMilitaryLeader* CMilCommandSoldierFollowLeader::GetLeader() const {
    CSoldierFightBehavior* fight = GetSoldierFight();
    return fight != nullptr && GetEntity() != nullptr ? fight->GetLeader() : nullptr;
}

CLeaderFightBehavior* CMilCommandSoldierFollowLeader::GetLeaderFight() const {
    CSoldierFightBehavior* fight = GetSoldierFight();
    return fight != nullptr && GetEntity() != nullptr ? fight->GetLeaderFightBehavior() : nullptr;
}

CMovementBehaviorBase* CMilCommandSoldierFollowLeader::GetMovement() const {
    return m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr;
}

// Attackers are counted on the leader and not on the soldier, so all soldiers of one battalion get
// the same answer. Without a leader it is false.
bool CMilCommandSoldierFollowLeader::IsLeaderUnderAttack() const {
    CMilitaryLeader* leader = GetLeader();
    return leader != nullptr && leader->ObserverEntities.Count(ATTACHMENT_ATTACKER_TARGET) != 0;
}

// --- task lists ---------------------------------------------------------------------------------------

void CMilCommandSoldierFollowLeader::SetTaskListIfChanged(uint32_t taskList) {
    // 0 means that the soldier has no such list, and the current one goes on. A list already
    // playing is left alone, as the choosing methods come here turn after turn and would otherwise
    // start it over each time.
    if (taskList == 0 || taskList == LastTL) return;
    StartTaskListOnUnit(taskList);
    LastTL = taskList;
}

// A raised shield goes before standing to arms, and that before the plain idle list. The shield
// factor is set on both branches, so it falls back to 100 as soon as the attack ends or the
// soldier has no list for raising its shield.
void CMilCommandSoldierFollowLeader::ChooseIdleTaskList() {
    CMovingEntity* soldier = GetEntity();
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CSoldierFightBehaviorProps* props = fight != nullptr ? fight->GetSoldierProps() : nullptr;
    if (soldier == nullptr) return;
    uint32_t taskList = IdleTL;
    if (RaiseShieldTL != 0 && IsLeaderUnderAttack()) {
        soldier->SetShieldFactor(props != nullptr ? props->RaiseShieldFactor : 100);
        taskList = RaiseShieldTL;
    } else {
        soldier->SetShieldFactor(100);
        const CLeaderFightBehavior* leader = GetLeaderFight();
        if (leader != nullptr && leader->IsStandToArms()) taskList = StandToArmsTL;
    }
    SetTaskListIfChanged(taskList);
}

// An attack run goes before the raised shield: a charging soldier has the factor 100 even while
// its leader is under attack.
void CMilCommandSoldierFollowLeader::ChooseMoveTaskList() {
    CMovingEntity* soldier = GetEntity();
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CSoldierFightBehaviorProps* props = fight != nullptr ? fight->GetSoldierProps() : nullptr;
    if (soldier == nullptr) return;
    const CLeaderFightBehavior* leader = GetLeaderFight();
    const bool run = leader != nullptr && leader->IsTopCommandAttackRun();
    uint32_t taskList = run ? AttackRunTL : MoveTL;
    if (!run && RaiseShieldRunTL != 0 && IsLeaderUnderAttack()) {
        soldier->SetShieldFactor(props != nullptr ? props->RaiseShieldFactor : 100);
        taskList = RaiseShieldRunTL;
    } else {
        soldier->SetShieldFactor(100);
    }
    SetTaskListIfChanged(taskList);
}

// --- the place in the formation -----------------------------------------------------------------------

void CMilCommandSoldierFollowLeader::UpdateRefereeInformation(const C2DVector& position, float orientation) {
    const int32_t turn = GetLogicTurn();
    // While the information is valid, the leader is compared at most once a turn. Clearing the
    // valid flag, as walking does, forces a new reckoning even within the same turn.
    if (IsRefereePositionalInformationValid && LastTurnRefereePositionalInformationValidated == turn) return;
    LastTurnRefereePositionalInformationValidated = turn;
    // A leader that neither moved nor turned leaves the rotated offset and the reserved square as
    // they are.
    if (IsRefereePositionalInformationValid && orientation == LastRefereeOrientation &&
        position.IsNearlyEqual(LastRefereePosition, kFollowSamePosition)) {
        return;
    }
    IsRefereePositionalInformationValid = true;
    LastRefereePosition = position;
    LastRefereeOrientation = orientation;
    const CSoldierFightBehavior* fight = GetSoldierFight();
    SoldierOffsetRotated = fight != nullptr ? fight->FormationOffset.GetRotated(orientation) : C2DVector();
    // 0 stands for no reserved square and makes ComputeFormationTargetAround look for a place
    // again.
    ReservedGridXY = 0;
}

void CMilCommandSoldierFollowLeader::ComputeFormationTarget() {
    if (CMilitaryLeader* leader = GetLeader()) ComputeFormationTargetAround(*leader, leader->BigUnitNear);
}

void CMilCommandSoldierFollowLeader::ComputeFormationTargetAround(const CEntity& referee, bool bigUnitNear) {
    CSoldierFightBehavior* fight = GetSoldierFight();
    if (GetLeader() == nullptr || fight == nullptr) return;
    UpdateRefereeInformation(referee.Position, referee.Orientation);
    // A standing leader's soldiers keep their places, which saves the search for free squares.
    // With a big unit near, the place is checked anew on each call, since its square may have been
    // taken meanwhile.
    if (IsRefereePositionalInformationValid && ReservedGridXY != 0 && !bigUnitNear) return;
    // With OrientationStyle 0 the offset ignores the leader's facing: a leader at (1000, 1000) and
    // an offset of (300, 0) give (1300, 1000) whichever way the leader looks.
    C2DVector target = referee.Position + (fight->OrientationStyle != 0 ? SoldierOffsetRotated : fight->FormationOffset);
    FindFreeFormationPosition(target, referee.Position);
    SetTargetPosition(target);
    TargetOrientation = WrapAngleToFullTurn(referee.Orientation + fight->FormationSlotOrientation);
}

void CMilCommandSoldierFollowLeader::SetTargetPosition(const C2DVector& position) {
    TargetPosition = position;
    const CGridPosition square = FollowSquareOf(position);
    // The row is in the upper 16 bits and the column in the lower: (1300, 1000) is column 13, row
    // 10, and gives 10 * 65536 + 13 = 655373.
    ReservedGridXY = square.Y * 65536 + square.X;
    CMilitaryLeader* leader = GetLeader();
    // The leader holds the reservations of its soldiers; IsSquareFree asks it, so two comrades
    // don't choose the same square.
    if (leader != nullptr) leader->SetReservedGrid(GetEntityID(), square.X, square.Y);
}

// A square is free when the ground holds a unit of this size, it belongs to the leader's sector,
// no standing unit occupies it and no comrade has reserved it. A missing soldier, leader or
// landscape counts as not free.
bool CMilCommandSoldierFollowLeader::IsSquareFree(int32_t column, int32_t row) const {
    const CMovingEntity* soldier = GetEntity();
    const CMilitaryLeader* leader = GetLeader();
    const CLandscape* landscape = GetLogicLandscape();
    if (soldier == nullptr || leader == nullptr || landscape == nullptr) return false;
    const int32_t size = std::max(soldier->GetBlockSize(), 1);
    const C2DVector at(static_cast<float>(column) * kFollowSquare, static_cast<float>(row) * kFollowSquare);
    if (landscape->IsPositionBlockedForSize(at, size)) return false;
    const int32_t type = leader->GetPlayerSectorType();
    const uint32_t sector = landscape->GetPlayerSectorAt(static_cast<uint32_t>(leader->PlayerID),
                                                         static_cast<uint32_t>(type), column, row, size);
    // The square must be in the same sector as the leader. Sector 0 is turned down on its own, or
    // it would match a leader whose sector is 0 too.
    if (sector == 0 || static_cast<int32_t>(sector) != leader->GetPlayerSectorFor(leader->PlayerID, type, size)) {
        return false;
    }
    if (CMilitaryUnitPath::IsOccupiedByStandingUnit(size, soldier->GetBlockRadius(), column, row)) return false;
    uint32_t index = 0;
    // The soldier's own id is passed so that its own reservation doesn't keep it from its place;
    // the index is required by the call but not used here.
    return !leader->IsGridReservedByOther(soldier->GetID(), column, row, index);
}

bool CMilCommandSoldierFollowLeader::FindFreeSquare(const C2DVector& centre, int32_t radius, C2DVector& found) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return false;
    const CGridPosition middle = FollowSquareOf(centre);
    // The spiral runs outwards from the middle, so the first free square is among the nearest
    // ones. The result stays untouched when none is free.
    CSpiralPositionIterator it(CSquareGridBounds(landscape->GetGrid().GetSide()), middle.X, middle.Y, radius + 1, 0);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
        if (!IsSquareFree(cell.X, cell.Y)) continue;
        found = C2DVector(static_cast<float>(cell.X) * kFollowSquare, static_cast<float>(cell.Y) * kFollowSquare);
        return true;
    }
    return false;
}

void CMilCommandSoldierFollowLeader::FindFreeFormationPosition(C2DVector& target, const C2DVector& centre) {
    CMovingEntity* soldier = GetEntity();
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CMilitaryLeader* leader = GetLeader();
    const CLandscape* landscape = GetLogicLandscape();
    // Without pathing the target is kept as it is, even on a blocked square.
    if (soldier == nullptr || fight == nullptr || leader == nullptr || landscape == nullptr || !fight->UsePathing) {
        return;
    }
    // The soldier leaves the occupation grid for the search, or its own body would make the square
    // it stands on look occupied. It must be put back before returning, and only if it was there
    // before.
    const bool wasInGrid = soldier->IsInOccupationGrid();
    if (wasInGrid) soldier->EnsureOutOfOccupationGrid();
    const CGridPosition square = FollowSquareOf(target);
    if (!IsSquareFree(square.X, square.Y)) {
        C2DVector found;
        // The second search starts only when the first fails. A free wanted square keeps the exact
        // target, such as (1320, 1000), while a found one yields the square's own position in
        // multiples of 100.
        if (FindFreeSquare(target, kFollowNearTargetSquares, found) ||
            FindFreeSquare(centre, kFollowNearLeaderSquares, found)) {
            target = found;
        } else {
            // With no free square around, the soldier stays where it is.
            target = soldier->Position;
        }
    }
    if (wasInGrid) soldier->EnsureInOccupationGrid();
}

// --- turning and walking ------------------------------------------------------------------------------

bool CMilCommandSoldierFollowLeader::IsFacing() const {
    const CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return true;
    // The wrapped difference runs up to a full turn, so a slight deviation to one side appears as
    // nearly 6.28. Taking the smaller of it and its complement makes 6.28 count as about 0.003.
    const float difference = WrapAngleToFullTurn(soldier->Orientation - TargetOrientation);
    return std::min(difference, 6.2831855f - difference) < kFollowFacing;
}

int32_t CMilCommandSoldierFollowLeader::TurnToTargetOrientation(int32_t budget) {
    CMovingEntity* soldier = GetEntity();
    CMovementBehaviorBase* movement = GetMovement();
    // The whole budget counts as used when there is nothing that could turn.
    if (soldier == nullptr || movement == nullptr) return budget;
    soldier->SetTargetOrientation(TargetOrientation);
    return movement->Turn(budget);
}

bool CMilCommandSoldierFollowLeader::HasReachedTarget() const {
    const CMovingEntity* soldier = GetEntity();
    const CMilitaryLeader* leader = GetLeader();
    // As long as the leader moves, the target is not reached even if the soldier stands on it,
    // because the place moves along with the leader.
    return soldier != nullptr && (leader == nullptr || !leader->IsMoving()) &&
           soldier->Position.IsNearlyEqual(TargetPosition, kFollowSamePosition);
}

// Apart from answering, this updates the target and gives the order to walk, so it must run before
// MoveStep. It answers true when nothing can move, which keeps the caller from walking.
bool CMilCommandSoldierFollowLeader::CheckTargetReached() {
    CMovingEntity* soldier = GetEntity();
    const CMilitaryLeader* leader = GetLeader();
    CMovementBehaviorBase* movement = GetMovement();
    if (soldier == nullptr || movement == nullptr) return true;
    if (soldier->GetMovementState() == CMovingEntity::StateBrokenOff && (leader == nullptr || !leader->IsMoving())) {
        // After a walk was broken off with the leader standing, the first kReplanChecks - 1 checks
        // leave the target alone; the next one starts the count again and works the target out
        // anew. This avoids a search on every turn while the way is barred.
        if (++MoveInterruptedCounter < kReplanChecks) return HasReachedTarget();
        MoveInterruptedCounter = 0;
    }
    // A virtual call: derived commands put their own target here, and the rest of the walking
    // stays the same.
    UpdateTargetPosition();
    // A new order is given only for a changed target, so a walk under way is not begun again each
    // turn.
    if (!soldier->TargetPos.IsNearlyEqual(TargetPosition, kFollowSamePosition)) movement->CommandMoveToPosition(TargetPosition);
    return HasReachedTarget();
}

int32_t CMilCommandSoldierFollowLeader::MoveTowardsTarget(int32_t budget) {
    CMovingEntity* soldier = GetEntity();
    CMovementBehaviorBase* movement = GetMovement();
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CMilitaryLeader* leader = GetLeader();
    if (soldier == nullptr || movement == nullptr || fight == nullptr) return budget;
    // Cleared before GetSpeed is read below, so that the forced speed of the last turn has no
    // share in the new cap.
    movement->SetSpeedFactor(1.0f);
    movement->ForcedSpeed = 0.0f;
    bool spedUp = false;
    float speedOverride = 0.0f;
    // Only soldiers of a moving leader hurry to catch up. The check of the budget also guards the
    // division by it.
    if (leader != nullptr && leader->IsMoving() && fight->UseSpeedUp && budget > 0) {
        // The speed that covers the remaining distance within this budget: distance 50 and budget
        // 100 give 50 * 10 * 1000 / 100 = 5000.
        const float needed = soldier->Position.GetDistance(TargetPosition) * 10.0f * 1000.0f / static_cast<float>(budget);
        const float cap = movement->GetSpeed() * CMilCommandSoldierFollowLeader::kSpeedUpLimit;
        speedOverride = std::min(needed, cap);
        // True only if the needed speed lies under the cap, so that the place can be reached in
        // this step. With a cap of 8000, a need of 5000 sends the soldier straight there; a need
        // of 9000 is cut to 8000, and the soldier still goes by its path if it uses pathing.
        spedUp = speedOverride <= cap - kFollowSpeedUpMargin;
    }
    movement->SetSpeedFactor(1.0f);
    movement->ForcedSpeed = speedOverride;
    bool direct = spedUp;
    const CLandscape* landscape = GetLogicLandscape();
    const ILandscapeForEntities* squares = GetEntityServices().Landscape;
    if (!direct && landscape != nullptr && squares != nullptr) {
        int32_t column = 0;
        int32_t row = 0;
        soldier->GetSquare(column, row);
        // A soldier on blocked ground, or in sector 0 for its size, also goes straight, since a
        // path would have to start from a place where it can't stand.
        direct = squares->IsSquareBlocked(column, row) &&
                 landscape->IsPositionBlockedForSize(soldier->Position, std::max(soldier->GetBlockSize(), 1));
        direct = direct ||
                 soldier->GetPlayerSector(soldier->GetPlayerSectorType(), std::max(soldier->GetBlockSize(), 1)) == 0;
    }
    if (fight->UsePathing && !direct) {
        const int32_t used = movement->Move(budget);
        if (soldier->GetMovementState() != CMovingEntity::StateBrokenOff) {
            // After walking, the place is worked out again at the next update. A broken off walk
            // leaves the information valid, so the reserved square is kept while the soldier
            // waits.
            IsRefereePositionalInformationValid = false;
            // The movement may have settled on another goal than the one asked for; target and
            // reservation then follow it, so that comrades avoid the square the soldier really
            // goes to.
            if (!soldier->TargetPos.IsNearlyEqual(TargetPosition, kFollowSamePosition)) SetTargetPosition(soldier->TargetPos);
        }
        return used;
    }
    const int32_t used = movement->MoveStraight(budget);
    IsRefereePositionalInformationValid = false;
    return used;
}

int32_t CMilCommandSoldierFollowLeader::MoveStep(int32_t budget) {
    const int32_t used = MoveTowardsTarget(budget);
    const CMovingEntity* soldier = GetEntity();
    // The state is read after the step, so a soldier whose walk has just broken off stands idle
    // instead of walking on the spot.
    if (soldier != nullptr && soldier->GetMovementState() == CMovingEntity::StateBrokenOff) {
        ChooseIdleTaskList();
    } else {
        ChooseMoveTaskList();
    }
    return used;
}

void CMilCommandSoldierFollowLeader::FaceEntity(uint32_t target) {
    const CMovingEntity* soldier = GetEntity();
    const CEntity* entity = CBehavior::GetEntityIfValid(target);
    if (soldier == nullptr || entity == nullptr) {
        // Without a valid entity the soldier faces as the formation does. This can also change
        // TargetPosition and the reserved square, not only the orientation.
        ComputeFormationTarget();
        return;
    }
    // Two equal positions give no direction, so the former orientation stays.
    if (!entity->Position.IsNearlyEqual(soldier->Position, kFollowSamePosition)) {
        TargetOrientation = soldier->Position.GetAngleTo(entity->Position);
    }
}

// --- the command ------------------------------------------------------------------------------------

void CMilCommandSoldierFollowLeader::StartFollowing() {
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CSoldierFightBehaviorProps* props = fight != nullptr ? fight->GetSoldierProps() : nullptr;
    if (props != nullptr) {
        IdleTL = props->IdleTaskList;
        // Lists missing in the props fall back to the idle or the move list.
        StandToArmsTL = props->StandToArmsTaskList != 0 ? props->StandToArmsTaskList : IdleTL;
        MoveTL = props->MoveTaskList;
        WalkTL = props->WalkTaskList != 0 ? props->WalkTaskList : MoveTL;
        AttackRunTL = props->AttackRunTaskList != 0 ? props->AttackRunTaskList : MoveTL;
        // The shield lists have no fallback: 0 tells the choosing methods that this soldier
        // doesn't raise its shield when standing or when moving.
        RaiseShieldTL = props->RaiseShieldTaskList;
        RaiseShieldRunTL = props->RaiseShieldRunTaskList;
    }
    if (CMovementBehaviorBase* movement = GetMovement()) {
        movement->SetSpeedFactor(1.0f);
        movement->ForcedSpeed = 0.0f;
    }
    // Makes the update below work out a place of its own instead of trusting values from an
    // earlier start.
    IsRefereePositionalInformationValid = false;
    // The position goes first because reckoning the formation place also sets TargetOrientation; a
    // derived command that faces its enemy overwrites it afterwards.
    UpdateTargetPosition();
    UpdateTargetOrientation();
}

void CMilCommandSoldierFollowLeader::Start() { StartFollowing(); }

int32_t CMilCommandSoldierFollowLeader::FollowExecute(int32_t budget) {
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) {
        State = StateFinished;
        return 0;
    }
    // This flag follows the attack on the leader and not the soldier's walking: a standing soldier
    // under attack has it set.
    if (IsLeaderUnderAttack()) {
        SetMovingFlag();
    } else {
        ClearMovingFlag();
    }
    const CLeaderFightBehavior* leader = GetLeaderFight();
    int32_t used = budget;
    if (GetLeader() == nullptr) {
        // A soldier without a leader stands where it is.
        ChooseIdleTaskList();
        return budget;
    }
    // While a siege tower moves the leader, the soldier doesn't walk by itself; it only turns, and
    // the whole budget is spent.
    if (leader != nullptr && leader->IsMovedBySiegeTower) {
        ChooseIdleTaskList();
        UpdateTargetOrientation();
        if (!IsFacing()) TurnToTargetOrientation(budget);
        return budget;
    }
    if (!CheckTargetReached()) {
        used = MoveStep(budget);
    } else {
        UpdateTargetOrientation();
        // The idle list starts only once the soldier both stands at its place and faces the right
        // way.
        if (IsFacing()) {
            ChooseIdleTaskList();
            return budget;
        }
        used = TurnToTargetOrientation(budget);
    }
    // A step that used nothing counts as the whole budget. With a budget above 0, the result is
    // therefore 0 only when the soldier is gone.
    return used == 0 ? budget : used;
}

// The turn up to which FollowExecute would change nothing. INT32_MAX means no turn by itself;
// otherwise it is the next one, so 40 gives 41. Only a soldier without a leader can rest, since a
// leader may move, turn or be attacked on any turn.
int32_t CMilCommandSoldierFollowLeader::GetIdleUntil(int32_t turn) const {
    // The derived commands fight or hold a shield: they run on every turn.
    const CMovingEntity* soldier = GetEntity();
    if (GetClassIdentifier() != kClassId || State != StateRunning || soldier == nullptr || GetLeader() != nullptr) {
        return turn + 1;
    }
    // What FollowExecute leaves a soldier alone with.
    const bool standing = (IdleTL == 0 || LastTL == IdleTL) && soldier->ShieldFactor == 100 &&
                          (soldier->GetMovingEntityFlags() & kMovingFlag) == 0;
    // Resting needs the state FollowExecute would produce anyway: idle list playing, shield factor
    // 100 and flag cleared. An IdleTL of 0 passes as well, because it is never started and LastTL
    // could not come to match it.
    return standing ? INT32_MAX : turn + 1;
}

// --- raise shield -------------------------------------------------------------------------------------

void CMilCommandSoldierRaiseShield::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilCommandSoldierRaiseShield, CMilCommandSoldierFollowLeader>(b.Next(), nullptr,
                                                                                                   0);
    });
    table.Serialize(serializer, this);
}

void CMilCommandSoldierRaiseShield::Start() {
    // Must come first, as it fills IdleTL from the props; the raised shield list set below would
    // otherwise be overwritten. Without props the soldier simply follows.
    StartFollowing();
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CSoldierFightBehaviorProps* props = fight != nullptr ? fight->GetSoldierProps() : nullptr;
    CMovingEntity* soldier = GetEntity();
    if (props == nullptr || soldier == nullptr) return;
    IdleTL = props->RaiseShieldTaskList;
    soldier->SetShieldFactor(props->RaiseShieldFactor);
    SetMovingFlag();
}

int32_t CMilCommandSoldierRaiseShield::Execute(int32_t budget) {
    // The command ends with the attack but still follows for this turn. That last run clears the
    // flag set in Start and, if it chooses a task list, brings the shield factor back to 100.
    if (!IsLeaderUnderAttack()) State = StateFinished;
    return FollowExecute(budget);
}

}  // namespace EGL
