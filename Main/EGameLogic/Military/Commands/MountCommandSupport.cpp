/*
 * Carries out the single steps with which a leader reaches a structure, passes through it and
 * leaves it with his soldiers. No state is kept here: the helpers look up the leader and his
 * movement behaviour afresh from the command they are given, and do nothing or answer an empty
 * result when one is missing. Approach and Advance spend a time budget and answer what they used,
 * while arrival is read from the leader's position and movement target. ChooseTurret and
 * FindLeaveCell pick the way in or out by asking the walk distance and landscape services.
 */
#include "EGameLogic/Military/Commands/MountCommandSupport.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Fight/MilCommand.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"

namespace EGL::MountSupport {

namespace {

// Far below the spacing of floats at map coordinates (about 0.0000076 near 100), so in practice a
// unit must stand exactly on the spot to count as arrived.
constexpr float kMountArrival = 1e-10f;

}  // namespace

bool IsSamePosition(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, kMountArrival); }

CLeaderFightBehavior* LeaderFightOf(const CMilCommand& command) {
    return dynamic_cast<CLeaderFightBehavior*>(command.GetOwner());
}

CMovementBehaviorBase* MovementOf(const CMilCommand& command) {
    return command.GetOwner() != nullptr ? command.GetOwner()->GetMovementBehavior() : nullptr;
}

bool HasArrived(const CMovingEntity& leader) { return IsSamePosition(leader.Position, leader.TargetPos); }

// The IDs are resolved anew at each call, and those without a valid entity drop out of the list.
std::vector<CEntity*> LiveSoldiers(const CLeaderFightBehavior& fight) {
    std::vector<uint32_t> ids;
    fight.GetSoldierIDs(ids);
    std::vector<CEntity*> soldiers;
    for (uint32_t id : ids) {
        if (CEntity* soldier = CBehavior::GetEntityIfValid(id)) soldiers.push_back(soldier);
    }
    return soldiers;
}

// With no live soldiers left the loop finds nobody missing and the answer is true, so a leader on
// his own does not wait for a battalion that is gone.
bool AreSoldiersGathered(const CLeaderFightBehavior& fight) {
    const CEntity* leader = fight.GetEntity();
    if (leader == nullptr) return false;
    for (const CEntity* soldier : LiveSoldiers(fight)) {
        if (!IsSamePosition(soldier->Position, leader->Position)) return false;
    }
    return true;
}

void MoveTo(const CMilCommand& command, const C2DVector& position) {
    if (CMovementBehaviorBase* movement = MovementOf(command)) movement->CommandMoveToPosition(position);
}

void StopOnTheSpot(const CMilCommand& command) {
    if (const CMovingEntity* leader = command.GetEntity()) MoveTo(command, leader->Position);
}

// The movement target goes along with the position; otherwise HasArrived would still compare with
// the old target and Advance would walk the unit back towards it.
void PutUnitAt(CEntity& unit, const C2DVector& position) {
    unit.SetPosition(position);
    if (auto* moving = dynamic_cast<CMovingEntity*>(&unit)) moving->SetMovementTargetPosition(position);
}

void PutAt(const CMilCommand& command, const C2DVector& position) {
    CMovingEntity* leader = command.GetEntity();
    if (leader == nullptr) return;
    MoveTo(command, position);
    PutUnitAt(*leader, position);
}

void LeadFormationToward(CLeaderFightBehavior& fight, const C2DVector& position) {
    fight.MoveFormation(SoldierFormationOf(&fight, &CSoldierFightBehaviorProps::WalkFormation), position);
    fight.SendFormationToSoldiers(true);
}

void GatherSoldiers(CLeaderFightBehavior& fight) {
    fight.CollapseFormation();
    fight.SendFormationToSoldiers(true);
}

void SetCollision(const CMilCommand& command, bool on) {
    if (CMovementBehaviorBase* movement = MovementOf(command)) movement->CollisionFlag = on;
}

// Zero time used with failed unset means the leader has arrived; zero with failed set means there
// is no leader or no movement behaviour.
int32_t Approach(const CMilCommand& command, const C2DVector& entrance, int32_t budget, bool& failed) {
    failed = false;
    CMovingEntity* leader = command.GetEntity();
    CMovementBehaviorBase* movement = MovementOf(command);
    if (leader == nullptr || movement == nullptr) {
        failed = true;
        return 0;
    }
    // The walk is ordered only when the target differs, so repeated calls carry on with the walk
    // under way instead of starting it over.
    if (!IsSamePosition(leader->TargetPos, entrance)) movement->CommandMoveToPosition(entrance);
    // Each axis is tested alone, which makes the area a square: a leader 400 off on both axes is
    // about 566 away and still qualifies. Nothing here turns the collision on again; that is left
    // to SetCollision.
    if (std::fabs(leader->Position.X - entrance.X) <= kCollisionOffDistance &&
        std::fabs(leader->Position.Y - entrance.Y) <= kCollisionOffDistance) {
        movement->CollisionFlag = false;
    }
    if (HasArrived(*leader)) return 0;
    const int32_t used = movement->Move(budget);
    if (leader->GetMovementState() == CMovingEntity::StateFailed) {
        StopOnTheSpot(command);
        failed = true;
    }
    return used;
}

// Zero stands for a missing leader or movement behaviour as well as for arrival; HasArrived tells
// them apart.
int32_t Advance(const CMilCommand& command, int32_t budget, bool straight) {
    CMovingEntity* leader = command.GetEntity();
    CMovementBehaviorBase* movement = MovementOf(command);
    if (leader == nullptr || movement == nullptr || HasArrived(*leader)) return 0;
    return straight ? movement->MoveStraight(budget) : movement->Move(budget);
}

bool FindLeaveCell(const CMovingEntity& leader, const C2DVector& from, const C2DVector& goal, C2DVector& cell) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    const int32_t type = leader.GetPlayerSectorType();
    const int32_t size = leader.GetBlockSize();
    const CGridPosition goalCell = CCoordConverter::WorldToGridPos(goal);
    const int32_t sector = landscape->GetPlayerSectorAt(leader.PlayerID, type, goalCell.X, goalCell.Y, size);
    // Sector 0 means that the goal lies in no sector this leader can use, so no cell beside the
    // structure could lead there.
    if (sector == 0) return false;
    // Searching only in the goal's sector is what makes the cell found one from which the goal can
    // be walked to. The reach is 64 squares of 100 units, 6400 in all.
    return landscape->FindNearestPositionInPlayerSector(from, leader.PlayerID, type, sector, size,
                                                        kLeaveSearchSquares * 100.0f, cell);
}

bool IsBlockedForLeader(const CMovingEntity& leader, const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr && landscape->IsPositionBlockedForSize(position, leader.GetBlockSize());
}

float WalkDistance(const CMovingEntity& leader, const C2DVector& from, const C2DVector& to) {
    const IWalkDistanceService* walks = GetWalkDistanceService();
    // Without the service every walk counts as unreachable, and ChooseTurret then answers 0.
    if (walks == nullptr) return CWalkDistance::kUnreachable;
    return walks->GetWalkDistance(leader.PlayerID, leader.GetPlayerSectorType(), from, to, CWalkDistance::kUnreachable,
                                  leader.GetBlockSize());
}

// ID 0, an unknown ID and a removed turret all give null, so callers need a single test.
CWallTurret* TurretOf(uint32_t id) {
    CWallTurret* turret = id != 0 ? CWallManager::GetWallTurretByID(id) : nullptr;
    return turret != nullptr && !turret->IsRemoved() ? turret : nullptr;
}

uint32_t ChooseTurret(const CMovingEntity& leader, const CWallSegmentBase& segment, bool leaving,
                      const C2DVector& goal) {
    const auto walk = [&](uint32_t id) {
        CWallTurret* turret = TurretOf(id);
        if (turret == nullptr) return CWalkDistance::kUnreachable;
        if (leaving) return WalkDistance(leader, turret->GetFreeLeavePosition(), goal);
        return WalkDistance(leader, leader.Position, turret->GetEntrancePosition());
    };
    const uint32_t first = segment.GetFirstTurret();
    const uint32_t second = segment.GetSecondTurret();
    const float toFirst = walk(first);
    const float toSecond = walk(second);
    // The unreachable value is a marker and not a length, so it is ruled out before the walks are
    // compared. Walks of 500 and 300 give the second turret, 300 and 300 the first.
    if (toFirst == CWalkDistance::kUnreachable && toSecond == CWalkDistance::kUnreachable) return 0;
    if (toSecond == CWalkDistance::kUnreachable) return first;
    if (toFirst == CWalkDistance::kUnreachable) return second;
    return toSecond < toFirst ? second : first;
}

void TellAIMountingWall(uint32_t segmentId, uint32_t leaderId) {
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitMountingWall(segmentId, leaderId);
}

void TellAIMountingBuilding(uint32_t buildingId, uint32_t leaderId) {
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitMountingBuilding(buildingId, leaderId);
}

void TellAILeftBuilding(uint32_t leaderId, int32_t player) {
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitLeftBuilding(leaderId, player);
}

int32_t Finish(CMilCommand& command, int32_t used) {
    command.State = CMilCommand::StateFinished;
    return used;
}

}  // namespace EGL::MountSupport
