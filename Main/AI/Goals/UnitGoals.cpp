/*
 * Carries out a computer player's orders to single units as small state machines that are
 * activated, polled with the current turn and terminated. Activating a move or an attack checks
 * unit and target and hands a command to the logic; the polls then read the unit's movement, fight
 * behavior or attachments to tell whether the order is still followed, since a refused command is
 * not reported back. The accompanying goals send no command themselves: they work out a place near
 * the other unit and set a move goal for it. Entities are held by ID and looked up again when
 * needed, because they may vanish between turns.
 */
#include "AI/Goals/UnitGoals.h"

#include <cmath>
#include <memory>
#include <vector>

#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

// Registration lets the class factory build a goal from its class ID, which reading back a stored
// goal of unknown type depends on.
TW_REGISTER_CLASS(EAI::CGoalUnitMoveTo, EAI::CGoalUnitMoveTo::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitAttack, EAI::CGoalUnitAttack::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitGuardEntity, EAI::CGoalUnitGuardEntity::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitAccompanyUnit, EAI::CGoalUnitAccompanyUnit::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitControlAmmoCart, EAI::CGoalUnitControlAmmoCart::kClassId);

namespace EAI {

namespace {

constexpr float kPi = 3.14159265358979f;

EGL::ILandscapeForEntities* Landscape() { return EGL::GetEntityServices().Landscape; }

}  // namespace

// --- move
// ---------------------------------------------------------------------------------

CGoalUnitMoveTo::CGoalUnitMoveTo(int32_t owner, uint32_t unit, int32_t moveType, const EGL::C2DVector& target,
                                 float orientation)
    : CGoalUnitBase(owner, unit), TargetPosition(target), Orientation(orientation), MoveType(moveType) {}

int32_t CGoalUnitMoveTo::DoActivate() {
    if (GetUnitEntity() == nullptr) return GOAL_STATUS_FAILED;
    if (IsAttachedToWarMachine(UnitID)) return GOAL_STATUS_COMPLETED;
    EGL::ILandscapeForEntities* landscape = Landscape();
    // The finite test comes before the map test, so a NaN or infinite coordinate never reaches the
    // landscape query.
    if (landscape == nullptr || !std::isfinite(TargetPosition.X) || !std::isfinite(TargetPosition.Y) ||
        !landscape->IsInsideMap(TargetPosition)) {
        return GOAL_STATUS_FAILED;
    }
    const EGL::C2DVector heading = GetMoveOrderPosition(TargetPosition, UnitID);
    // The zero vector stands for a refused order, so a heading within 1e-10 of the origin on both
    // axes fails the goal.
    if (std::fabs(heading.X) < 1e-10 && std::fabs(heading.Y) < 1e-10) return GOAL_STATUS_FAILED;
    // From here on arrival is measured against the point the logic would head for; a wished point
    // that cannot be reached might never come within the arrival distance.
    TargetPosition = heading;
    IssueMove(CurrentLogicTurn());
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitMoveTo::IssueMove(int32_t turn) {
    // With the last command at turn 100, turns 100 to 124 return here and 125 passes; the -25 of a
    // new goal lets turn 0 pass. The sum is taken in 64 bits because a last turn near the int32_t
    // maximum would overflow.
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(LastCmdTurn) + kCommandInterval) return;
    EGL::CEntity* unit = GetUnitEntity();
    EGL::ILandscapeForEntities* landscape = Landscape();
    // These exits leave LastCmdTurn as it was, so a unit that steps off its blocked square can be
    // commanded at the next call without waiting out the interval.
    if (unit == nullptr || landscape == nullptr || unit->IsOnBlockedSquare()) return;
    const int32_t size = unit->GetBlockSize();
    const int32_t sectorType = unit->GetPlayerSectorType();
    const int32_t sector = unit->GetPlayerSector(sectorType, size);
    EGL::C2DVector point;
    if (landscape->FindNearestPositionInPlayerSector(TargetPosition, unit->PlayerID, sectorType, sector, size,
                                                     kTargetSearchRadius, point)) {
        if (MoveType == 0) {
            CommandMoveOriented(OwnerID, UnitID, point, Orientation);
        } else if (MoveType == 1) {
            CommandMove(OwnerID, UnitID, point);
        }
    }
    // Noted even when the search found no point, so a fruitless search is not repeated before 25
    // turns have passed.
    LastCmdTurn = turn;
}

int32_t CGoalUnitMoveTo::DoProcess(int32_t turn) {
    auto* unit = dynamic_cast<EGL::CMovingEntity*>(GetUnitEntity());
    if (unit == nullptr) return GOAL_STATUS_FAILED;
    // Distance comes before the movement state, so a unit closer than 500 completes the goal even
    // if it is still walking or its movement failed.
    const bool near = unit->Position.GetDistance(TargetPosition) < kArrivalDistance;
    if (near) return GOAL_STATUS_COMPLETED;
    // A command of this very turn has not reached the unit's movement yet:
    // its state still tells of the movement before.
    if (turn == LastCmdTurn) return GOAL_STATUS_ACTIVE;
    switch (unit->GetMovementState()) {
        case EGL::CMovingEntity::StateMoving:
            return GOAL_STATUS_ACTIVE;
        // May hold at 500 or more from the target, since the commanded point can lie up to 1000
        // away from it. Without this case a unit standing at such a point would not complete the
        // goal.
        case EGL::CMovingEntity::StateReached:
            return GOAL_STATUS_COMPLETED;
        case EGL::CMovingEntity::StateBrokenOff:
            IssueMove(turn);
            return GOAL_STATUS_ACTIVE;
        default:  // failed (and never closer than the arrival distance here)
            return GOAL_STATUS_FAILED;
    }
}

void CGoalUnitMoveTo::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by later ones. A member added to the class is not stored
    // until it gets an entry here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitMoveTo;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, TargetPosition), "TargetPosition",
                                                       1);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(G, Orientation), "Orientation", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, MoveType), "MoveType", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, LastCmdTurn), "LastCmdTurn", 1);
    });
    table.Serialize(serializer, this);
}

// --- attack
// -------------------------------------------------------------------------------

int32_t CGoalUnitAttack::DoActivate() {
    if (GetValidEntity(TargetUnitID, true) == nullptr) return GOAL_STATUS_FAILED;
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr) return GOAL_STATUS_FAILED;
    // A siege tower needs a LeaderID other than 0; without one the goal fails and no attack order
    // goes out.
    if (GetUnitTypeFlags() & UNIT_KIND_SIEGE_TOWER) {
        const auto* tower = unit->GetBehavior<EGL::CSiegeTowerBehavior>();
        if (tower == nullptr || tower->LeaderID == 0) return GOAL_STATUS_FAILED;
    }
    CommandAttack(OwnerID, UnitID, TargetUnitID, ExplicitAttackMode);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalUnitAttack::DoProcess(int32_t /*turn*/) {
    EGL::CEntity* target = GetValidEntity(TargetUnitID, true);
    if (target == nullptr) return GOAL_STATUS_COMPLETED;
    // Asked before the unit is looked at, so a unit that has stopped striking does not fail the
    // goal while the building burns.
    if (const auto* building = dynamic_cast<const EGL::CBuilding*>(target);
        building != nullptr && building->GetFireSize() > 0.0f) {
        return GOAL_STATUS_ACTIVE;
    }
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr) return GOAL_STATUS_FAILED;
    const uint32_t flags = GetUnitTypeFlags();
    bool attacking = false;
    // Where the attack can be read depends on the unit's kind: battalions answer through their
    // leader, siege towers through their own behavior, the rest through the stationary one. A
    // missing behavior counts as not attacking.
    if (flags & (UNIT_KIND_MELEE | UNIT_KIND_RANGED)) {
        const auto* leader = unit->GetBehavior<EGL::CLeaderFightBehavior>();
        attacking = leader != nullptr && leader->IsAttackingTarget(TargetUnitID);
    } else if (flags & UNIT_KIND_SIEGE_TOWER) {
        const auto* tower = unit->GetBehavior<EGL::CSiegeTowerBehavior>();
        attacking = tower != nullptr &&
                    (tower->IsAttackingTarget(TargetUnitID) || static_cast<uint32_t>(tower->SegmentID) == TargetUnitID);
    } else {
        const auto* fight = unit->GetBehavior<EGL::CStationaryFightBehavior>();
        attacking = fight != nullptr && fight->IsAttackingTarget(TargetUnitID);
    }
    return attacking ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
}

void CGoalUnitAttack::DoTerminate() {
    if (GetUnitEntity() != nullptr && GetValidEntity(TargetUnitID, true) != nullptr) CommandStop(OwnerID, UnitID);
}

void CGoalUnitAttack::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitAttack;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, TargetUnitID), "TargetUnitID", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, ExplicitAttackMode), "ExplicitAttackMode", 1);
    });
    table.Serialize(serializer, this);
}

// --- guard
// --------------------------------------------------------------------------------

int32_t CGoalUnitGuardEntity::DoActivate() {
    // The reservation is held until DoTerminate. Nothing is checked here: a missing entity or a
    // refused guard shows at the next DoProcess.
    Reserve();
    CommandGuard(OwnerID, UnitID, GuardedID);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalUnitGuardEntity::DoProcess(int32_t /*turn*/) {
    if (GetValidEntity(GuardedID, true) == nullptr) return GOAL_STATUS_COMPLETED;
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr || unit->GetBehavior<EGL::CLeaderFightBehavior>() == nullptr) return GOAL_STATUS_FAILED;
    // A leader still on its way to the entity counts as guarding; without the second test the goal
    // would fail between the order and the arrival.
    const bool guarding = unit->ObservedEntities.Count(EGL::ATTACHMENT_LEADER_GUARDTARGET) != 0 ||
                          unit->ObservesEntity(EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, GuardedID);
    return guarding ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
}

void CGoalUnitGuardEntity::DoTerminate() {
    // The reservation is given back whatever became of the guarded entity. The release order is
    // addressed to that entity, so it needs it alive and still defended.
    Release();
    if (GetValidEntity(GuardedID, true) != nullptr && IsDefended(GuardedID)) CommandReleaseGuard(OwnerID, GuardedID);
}

void CGoalUnitGuardEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CGoalUnitGuardEntity, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoalUnitGuardEntity, GuardedID), "GuardedID", 1);
    });
    table.Serialize(serializer, this);
}

// --- accompany
// ----------------------------------------------------------------------------

int32_t CGoalUnitAccompanyUnit::DoActivate() {
    StartTurn = CurrentLogicTurn();
    return GOAL_STATUS_ACTIVE;
}

bool CGoalUnitAccompanyUnit::GetWantedPosition(EGL::C2DVector& position, float& orientation) const {
    IAIHost* host = GetAIHost();
    CMilitaryUnitManager* units = host != nullptr ? host->FindUnitManager(OwnerID) : nullptr;
    CMilitaryUnitInfo* other = units != nullptr ? units->GetUnit(PrefUnit) : nullptr;
    EGL::CEntity* leader = other != nullptr ? other->GetEntity() : nullptr;
    if (leader == nullptr) return false;
    EGL::C2DVector reference = leader->Position;
    // Ahead of a walking unit is measured from where its path leads next. With an empty path the
    // unit's own position stays the reference.
    if (Direction == 0) {
        if (const auto* movement = leader->GetBehavior<EGL::CMovementBehaviorBase>()) {
            std::vector<EGL::C2DVector> path;
            movement->GetDebugCoarseWaypoints(path);
            if (!path.empty()) reference = path.front();
        }
    }
    orientation = leader->Orientation;
    float angle = 0.0f;
    // With the reference at (5000, 5000), Distance 1000 and orientation 0, direction 0 gives
    // (6000, 5000) and direction 1 gives (4000, 5000). An unknown direction keeps angle 0, along
    // the X axis, whichever way the leader faces.
    switch (Direction) {
        case 0:
            angle = orientation;
            break;
        case 1:
            angle = orientation + kPi;
            break;
        case 2:
            angle = orientation + kPi / 2.0f;
            break;
        case 3:
            // Keeps the side the unit is already on and corrects just the distance: 3000 away
            // along X becomes 1000 away along X when Distance is 1000.
            if (EGL::CEntity* unit = GetUnitEntity()) {
                const EGL::C2DVector bearing = unit->Position - reference;
                angle = std::atan2(bearing.Y, bearing.X);
            }
            break;
        default:
            break;
    }
    position = reference + EGL::C2DVector(Distance, 0.0f).GetRotated(angle);
    return true;
}

int32_t CGoalUnitAccompanyUnit::DoProcess(int32_t /*turn*/) {
    EGL::C2DVector wanted;
    float orientation = 0.0f;
    if (!GetWantedPosition(wanted, orientation)) return GOAL_STATUS_COMPLETED;
    // A unit with a fight behavior gets the move order that carries no facing, so the orientation
    // has no effect on it. Other units are told to face as the accompanied one does.
    const int32_t moveType = GetUnitFightBehavior() != nullptr ? 1 : 0;
    // The place is fixed once the move is made, so following a unit that walks on depends on
    // working it out again here. A fresh move goal has no last command, so the interval does not
    // hold back its first order.
    SetSubGoal(std::make_unique<CGoalUnitMoveTo>(OwnerID, UnitID, moveType, wanted, orientation));
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitAccompanyUnit::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitAccompanyUnit;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, StartTurn), "StartTurn", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, PrefUnit), "PrefUnit", 1);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(G, Distance), "Distance", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, Direction), "Direction", 1);
    });
    table.Serialize(serializer, this);
}

// --- ammunition cart
// ----------------------------------------------------------------------

int32_t CGoalUnitControlAmmoCart::DoProcess(int32_t turn) {
    // The amount is also 0 when the cart's entity is gone, so that case waits like an empty cart
    // instead of failing.
    if (GetCarriedGoodAmount(UnitID) != 0) return CGoalUnitAccompanyUnit::DoProcess(turn);
    Reserve();
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitControlAmmoCart::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CGoalUnitControlAmmoCart, CGoalUnitAccompanyUnit>(serializer, this);
}

}  // namespace EAI
