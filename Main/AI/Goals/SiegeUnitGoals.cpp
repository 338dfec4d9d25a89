/*
 * Carries out siege work for single AI units: mounting buildings, walls and siege towers, crewing
 * a war machine, holding a gate open, entering a walled city and unfolding a cart into an engine.
 * Orders are posted to the game logic and return no result, so a goal reads their effect from the
 * unit's entity on a later update. Goals keep entity IDs between updates, not pointers; each step
 * looks its entities up again and must cope with ones that are gone. The city goal runs the gate
 * goal as its sub goal, and the cart goal runs moves until the engine fits where the cart stands.
 * Where a DoTerminate is written here, it orders a unit that is still in its place to leave it.
 */
#include "AI/Goals/SiegeUnitGoals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

// Registers each goal class under its own kClassId. A goal class added to this file needs a line
// here too, with an ID no other class uses.
TW_REGISTER_CLASS(EAI::CGoalUnitMountBuilding, EAI::CGoalUnitMountBuilding::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitOperateCatapult, EAI::CGoalUnitOperateCatapult::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitMountSiegeTower, EAI::CGoalUnitMountSiegeTower::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitMountWall, EAI::CGoalUnitMountWall::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitInvadeCity, EAI::CGoalUnitInvadeCity::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitForceGateOpen, EAI::CGoalUnitForceGateOpen::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitTransformSiegeEngineCart, EAI::CGoalUnitTransformSiegeEngineCart::kClassId);

namespace EAI {

namespace {

// Side length of a map square in position units. Dividing a coordinate by it and rounding down
// gives the column or row, so X = 250 lies in column 2, which starts at 200.
constexpr float kSiegeSquareSize = 100.0f;
// A gate lets invaders through while a leader holds it open (the guarded
// state) or while it stands open.
bool IsGateOpen(const EGL::CWallGate& gate) {
    const int32_t state = gate.GetGateState();
    return state == EGL::CWallGate::GateGuarded || state == EGL::CWallGate::GateOpen;
}

// The commands built in this file go out through here. Without a running game logic the command is
// dropped and the caller is not told, so a goal must not take a posted order for a fulfilled one.
void HandSiegeCommand(Tw::CEvent& command) {
    if (EGL::CGameLogic* logic = EGL::GetGameLogic()) logic->PostEvent(command);
}

// Shared form of the orders that name one unit and one target. The event carries signed IDs, hence
// the casts; the bits of the IDs stay the same.
void TargetCommand(uint32_t id, int32_t player, uint32_t unit, uint32_t target) {
    EGL::CNetEventQueuibleTargetID command(id, player, false, static_cast<int32_t>(unit), static_cast<int32_t>(target));
    HandSiegeCommand(command);
}

// Null for an entity that is gone as well as for a live one of another class, because dynamic_cast
// passes null through. LiveGate works the same way, so one null check covers both cases.
EGL::CWallSegmentBase* LiveSegment(uint32_t id) { return dynamic_cast<EGL::CWallSegmentBase*>(LiveEntity(id)); }

EGL::CWallGate* LiveGate(uint32_t id) { return dynamic_cast<EGL::CWallGate*>(LiveEntity(id)); }

// The free leave position of a live turret.
bool TurretExit(uint32_t turretId, EGL::C2DVector& exit) {
    auto* turret = dynamic_cast<EGL::CBuilding*>(LiveEntity(turretId));
    if (turret == nullptr) return false;
    exit = turret->GetFreeLeavePosition();
    return true;
}

// Gives 0 when the ID manager is not there; callers have to treat 0 as "category unknown" and not
// search with it.
uint32_t CategoryID(const char* name) {
    Tw::CIDManager* ids = Tw::GetIDManagerByKey(EGL::kEntityCategoriesIDManagerKey);
    return ids != nullptr ? ids->GetIDByName(name) : 0;
}

// Several goals store their target as a signed ID while the entity calls use unsigned ones.
// Converting here keeps comparisons such as the one with GetBlockedWallSegmentID between values of
// the same type.
uint32_t AsEntityId(int32_t id) { return static_cast<uint32_t>(id); }

}  // namespace

// --- commands ---------------------------------------------------------------------------------

void CommandMountBuilding(int32_t player, uint32_t unit, uint32_t building) {
    TargetCommand(UNIT_COMMAND_MOUNT_BUILDING, player, unit, building);
}

// The unit needs a place to step out to, so this order carries a position instead of the building.
// DoTerminate of the mount goal takes it from the building's free leave position.
void CommandLeaveBuilding(int32_t player, uint32_t unit, const EGL::C2DVector& position) {
    EGL::CNetEventQueuiblePosition command(UNIT_COMMAND_LEAVE_BUILDING, player, false, static_cast<int32_t>(unit),
                                           position);
    HandSiegeCommand(command);
}

void CommandMountWall(int32_t player, uint32_t unit, uint32_t segment) {
    TargetCommand(UNIT_COMMAND_MOUNT_WALL, player, unit, segment);
}

void CommandMountSiegeTower(int32_t player, uint32_t unit, uint32_t tower) {
    TargetCommand(UNIT_COMMAND_MOUNT_SIEGE_TOWER, player, unit, tower);
}

void CommandLeaveSiegeTower(int32_t player, uint32_t unit, uint32_t tower) {
    TargetCommand(UNIT_COMMAND_MOUNT_SIEGE_TOWER, player, unit, tower);
}

void CommandOperateWarMachine(int32_t player, uint32_t unit, uint32_t machine) {
    TargetCommand(UNIT_COMMAND_OPERATE_WAR_MACHINE, player, unit, machine);
}

// Unlike the other orders this one names only the machine and not the battalion that crews it, so
// callers must first make sure that it is their own unit that is attached.
void CommandLeaveWarMachine(int32_t player, uint32_t machine) {
    EGL::CNetEventEntityID command(UNIT_COMMAND_LEAVE_WAR_MACHINE, player, static_cast<int32_t>(machine));
    HandSiegeCommand(command);
}

void CommandOpenGate(int32_t player, uint32_t unit, uint32_t gate) {
    TargetCommand(UNIT_COMMAND_OPEN_GATE, player, unit, gate);
}

// Sends the query to the leader and reads the answer from the same event object once HandleEvent
// returns. The event is a local, so the answer has to be there by then. A leader that is gone and
// every answer other than kMountQueryYes count as no.
bool CanMountNow(uint32_t leader, uint32_t query, uint32_t target) {
    EGL::CEntity* entity = LiveEntity(leader);
    if (entity == nullptr) return false;
    EGL::CEventMountQuery event(query, static_cast<int32_t>(target));
    entity->HandleEvent(event);
    return event.MountQueryResult == kMountQueryYes;
}

// --- mount building ---------------------------------------------------------------------------

int32_t CGoalUnitMountBuilding::DoProcess(int32_t /*turn*/) {
    const uint32_t building = AsEntityId(BuildingBuildingID);
    // The building is checked on every update, so the goal fails as soon as it is no longer valid,
    // even with the unit already inside.
    if (GetValidBuilding(building) == nullptr) return GOAL_STATUS_FAILED;
    EGL::CEntity* unit = GetUnitEntity();
    // A unit that is already in the building keeps the goal active without a new order. This must
    // come before the mount query, which would otherwise be put to a leader who has already
    // mounted and could end the goal.
    if (unit != nullptr && unit->GetBlockedMountableBuildingID() == building) return GOAL_STATUS_ACTIVE;
    // Only units with the leader's fight behavior are asked whether they can mount; for others the
    // order goes out unasked.
    if (unit != nullptr && unit->GetBehavior<EGL::CLeaderFightBehavior>() != nullptr &&
        !CanMountNow(UnitID, UNIT_QUERY_CAN_MOUNT_BUILDING, building)) {
        return GOAL_STATUS_FAILED;
    }
    // Reached on each update until the unit is in the building, so the order is repeated if an
    // earlier one had no effect.
    Reserve();
    CommandMountBuilding(OwnerID, UnitID, building);
    return GOAL_STATUS_ACTIVE;
}

// The unit is released even if the building is gone, but it is ordered out only while it is still
// registered in this very building. Without that check a unit that has since gone elsewhere would
// get a leave order for the wrong place.
void CGoalUnitMountBuilding::DoTerminate() {
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr) return;
    Release();
    EGL::CBuilding* building = GetValidBuilding(AsEntityId(BuildingBuildingID));
    if (building != nullptr && unit->GetBlockedMountableBuildingID() == AsEntityId(BuildingBuildingID)) {
        CommandLeaveBuilding(OwnerID, UnitID, building->GetFreeLeavePosition());
    }
}

void CGoalUnitMountBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function static: it is built on the first call and then shared by all goals
    // of the class. The base class block comes first, then the goal's own members in the order
    // listed. The other Serialize methods here are built the same way, and none of them looks at
    // the version.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitMountBuilding;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, BuildingBuildingID), "BuildingBuildingID", 1);
    });
    table.Serialize(serializer, this);
}

// --- operate catapult -------------------------------------------------------------------------

int32_t CGoalUnitOperateCatapult::DoActivate() {
    // The order is given once, here. DoProcess never repeats it but only watches whether the unit
    // is still on its way or at the machine.
    Reserve();
    CommandOperateWarMachine(OwnerID, UnitID, CatapultID);
    return GOAL_STATUS_ACTIVE;
}

// Success means that the catapult no longer exists; until then the goal stays active while the
// unit crews it. The leader must be attached to a war machine or observed as approaching this
// catapult. If neither holds on an update, for instance because he was sent elsewhere, the goal
// fails instead of ordering him back.
int32_t CGoalUnitOperateCatapult::DoProcess(int32_t /*turn*/) {
    if (LiveEntity(CatapultID) == nullptr) return GOAL_STATUS_COMPLETED;
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr || unit->GetBehavior<EGL::CLeaderFightBehavior>() == nullptr) return GOAL_STATUS_FAILED;
    const bool crewing = IsAttachedToWarMachine(UnitID) ||
                         unit->ObservesEntity(EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, CatapultID);
    return crewing ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
}

void CGoalUnitOperateCatapult::DoTerminate() {
    if (GetUnitEntity() == nullptr) return;
    Release();
    // Only an attached leader has a machine to leave. One who is still approaching is released
    // without a leave order.
    if (LiveEntity(CatapultID) != nullptr && IsAttachedToWarMachine(UnitID)) {
        CommandLeaveWarMachine(OwnerID, CatapultID);
    }
}

void CGoalUnitOperateCatapult::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitOperateCatapult;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, CatapultID), "CatapultID", 1);
    });
    table.Serialize(serializer, this);
}

// --- mount siege tower ------------------------------------------------------------------------

bool CGoalUnitMountSiegeTower::CanBoardTower() const {
    // Checks in two stages. Any target must be alive, and one that does not call itself a siege
    // tower passes with that alone. A real tower must also have a leader attached as crew, enough
    // crew members and room for this battalion.
    EGL::CEntity* tower = LiveEntity(AsEntityId(TowerID));
    if (tower == nullptr || tower->Health <= 0) return false;
    EGL::CEventGetValueBool isTower(UNIT_QUERY_IS_SIEGE_TOWER);
    tower->HandleEvent(isTower);
    if (!isTower.Result) return true;
    auto* behavior = tower->GetBehavior<EGL::CSiegeTowerBehavior>();
    if (behavior == nullptr ||
        EGL::CEntity::GetAttachedEntityOfType(tower->ObserverEntities,
                                              EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE) == 0 ||
        !behavior->HasEnoughWarMachineCrew() || !behavior->CanTakeBattalion(UnitID)) {
        return false;
    }
    EGL::CEntity* leader = GetUnitEntity();
    // The battalion that crews a machine cannot board as a passenger at the same time, so a leader
    // attached to any war machine is turned down.
    if (leader == nullptr || leader->Health <= 0 || IsAttachedToWarMachine(UnitID)) return false;
    const int32_t size = leader->GetBlockSize();
    // The leader must be in the same sector as the tower. On a wall this is compared through the
    // landscape for his block size, and without a landscape the answer is no; elsewhere the
    // sectors of the leader's own player are compared for both entities.
    if (leader->IsOnWallSegment()) {
        EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
        return landscape != nullptr &&
               landscape->GetSectorAtPositionForSize(tower->Position, size) == leader->GetSectorForSize(size);
    }
    return leader->GetPlayerSectorFor(leader->PlayerID, kReachSectorType, 1) ==
           tower->GetPlayerSectorFor(leader->PlayerID, kReachSectorType, 1);
}

int32_t CGoalUnitMountSiegeTower::DoProcess(int32_t /*turn*/) {
    if (LiveEntity(AsEntityId(TowerID)) == nullptr) return GOAL_STATUS_FAILED;
    EGL::CEntity* unit = GetUnitEntity();
    // Being registered in the tower is the aim, so the goal completes here. The test stands before
    // CanBoardTower because a tower may have no more room for a battalion once it has boarded, and
    // that would turn success into failure.
    if (unit != nullptr && unit->GetBlockedSiegeTowerID() == AsEntityId(TowerID)) return GOAL_STATUS_COMPLETED;
    if (unit != nullptr && unit->GetBehavior<EGL::CLeaderFightBehavior>() != nullptr && !CanBoardTower()) {
        return GOAL_STATUS_FAILED;
    }
    Reserve();
    // Sent again on each update until the unit is registered in the tower or CanBoardTower refuses
    // it.
    CommandMountSiegeTower(OwnerID, UnitID, AsEntityId(TowerID));
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitMountSiegeTower::DoTerminate() {
    EGL::CEntity* unit = GetUnitEntity();
    // A siege tower is a unit, never a building: it only has to exist.
    if (unit == nullptr || LiveEntity(AsEntityId(TowerID)) == nullptr ||
        unit->GetBlockedSiegeTowerID() != AsEntityId(TowerID)) {
        return;
    }
    Release();
    CommandLeaveSiegeTower(OwnerID, UnitID, AsEntityId(TowerID));
}

void CGoalUnitMountSiegeTower::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitMountSiegeTower;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, TowerID), "TowerID", 1);
    });
    table.Serialize(serializer, this);
}

// --- mount wall -------------------------------------------------------------------------------

int32_t CGoalUnitMountWall::DoActivate() {
    // MountTime 0 stands for "not yet on the wall", so both values must be cleared when the goal
    // starts again; otherwise the time of an earlier stay would be counted on.
    MountTime = 0;
    MountDuration = 0;
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalUnitMountWall::DoProcess(int32_t turn) {
    const uint32_t segmentId = AsEntityId(WallSegmentID);
    EGL::CBuilding* segment = GetValidBuilding(segmentId);
    if (segment == nullptr) return GOAL_STATUS_FAILED;
    // The goal is done once the segment is down to a tenth of its full health or less. With a
    // maximum of 600 the limit is 60: at 55 the goal completes, at 65 it goes on.
    if (static_cast<float>(segment->GetMaxHealth()) * 0.1f >= static_cast<float>(segment->Health)) {
        return GOAL_STATUS_COMPLETED;
    }
    EGL::CEntity* unit = GetUnitEntity();
    // As long as the unit is not registered at this segment, the mount order is repeated on each
    // update. For a leader the query comes first, and a refusal ends the goal.
    if (unit == nullptr || unit->GetBlockedWallSegmentID() != segmentId) {
        if (unit != nullptr && unit->GetBehavior<EGL::CLeaderFightBehavior>() != nullptr &&
            !CanMountNow(UnitID, UNIT_QUERY_CAN_MOUNT_WALL, segmentId)) {
            return GOAL_STATUS_FAILED;
        }
        Reserve();
        CommandMountWall(OwnerID, UnitID, segmentId);
        return GOAL_STATUS_ACTIVE;
    }
    // The unit is registered at the segment before it stands on it. The climb does not count as
    // time on the wall, so the clock below starts only when it is up.
    if (!unit->IsOnWallSegment()) return GOAL_STATUS_ACTIVE;
    // The first update on the wall sets the start, later ones only the duration. A unit that is up
    // at turn 120 gets MountTime 120 and duration 0; at turn 150 the duration is 30.
    if (MountTime == 0) MountTime = static_cast<uint32_t>(turn);
    MountDuration = static_cast<uint32_t>(turn) - MountTime;
    return GOAL_STATUS_ACTIVE;
}

// Sends the unit down through a turret at either end of the segment, the first one if it lives,
// else the second. If neither is left, no move is ordered. A unit that is no longer registered at
// this segment is left alone, so that a newer order is not overridden.
void CGoalUnitMountWall::DoTerminate() {
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr || unit->GetBlockedWallSegmentID() != AsEntityId(WallSegmentID)) return;
    if (const EGL::CWallSegmentBase* segment = LiveSegment(AsEntityId(WallSegmentID))) {
        EGL::C2DVector exit;
        if (TurretExit(segment->GetFirstTurret(), exit) || TurretExit(segment->GetSecondTurret(), exit)) {
            CommandMoveToPosition(OwnerID, UnitID, exit);
        }
    }
    Release();
}

void CGoalUnitMountWall::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitMountWall;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, WallSegmentID), "WallSegmentID", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, MountTime), "MountTime", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, MountDuration), "MountDuration", 1);
    });
    table.Serialize(serializer, this);
}

// --- force gate open --------------------------------------------------------------------------

int32_t CGoalUnitForceGateOpen::DoActivate() {
    const EGL::CWallGate* gate = LiveGate(AsEntityId(GateID));
    // A gate that is gone or already lets units through leaves nothing to do, so the goal
    // completes without reserving the unit.
    if (gate == nullptr || IsGateOpen(*gate)) return GOAL_STATUS_COMPLETED;
    Reserve();
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalUnitForceGateOpen::DoProcess(int32_t /*turn*/) {
    EGL::CWallGate* gate = LiveGate(AsEntityId(GateID));
    if (gate == nullptr) return GOAL_STATUS_COMPLETED;
    // The open order is repeated on each update as long as the gate is neither guarded nor open.
    if (!IsGateOpen(*gate)) {
        CommandOpenGate(OwnerID, UnitID, AsEntityId(GateID));
        return GOAL_STATUS_ACTIVE;
    }
    // An open gate ends the goal only when another leader holds it. For unit 7, a holder 9
    // completes the goal; with holder 7, or 0 for nobody, it stays active so that the unit is not
    // taken away from the gate.
    const uint32_t holder =
        EGL::CEntity::GetAttachedEntityOfType(gate->ObserverEntities, EGL::ATTACHMENT_LEADER_OPEN_GATE);
    return holder != 0 && holder != UnitID ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
}

void CGoalUnitForceGateOpen::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitForceGateOpen;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, GateID), "GateID", 1);
    });
    table.Serialize(serializer, this);
}

// --- invade city ------------------------------------------------------------------------------

namespace {

// The wall gates of the category that do not stand open, that belong to a
// player the invader is hostile to, on squares it has explored, and that a
// catapult could attack (every gate when the catapult type is unknown).
class CClosedHostileGate final : public EGL::IEntityPredicate {
public:
    // The predicate only borrows the capability, so the object behind the pointer must live until
    // the search is over.
    CClosedHostileGate(int32_t player, uint32_t category, const CAttackCapability* catapult)
        : m_Player(player), m_Category(category), m_Catapult(catapult) {}
    // The props are null whenever the entity is not a wall gate, so testing them first also guards
    // every later use of the gate in the chain.
    bool Test(EGL::CEntity* entity) const override {
        auto* gate = dynamic_cast<EGL::CWallGate*>(entity);
        const EGL::CEntityProps* props = gate != nullptr ? gate->GetTypeProps() : nullptr;
        return props != nullptr && props->HasCategory(m_Category) && !IsGateOpen(*gate) &&
               (m_Catapult == nullptr || m_Catapult->CanAttack(gate->EntityType)) &&
               IsHostileExploredTarget(m_Player, *gate);
    }

private:
    int32_t m_Player;
    uint32_t m_Category;
    const CAttackCapability* m_Catapult;
};

EGL::CStaticEntityTypeID g_InvasionCatapultType("U_MilitaryCatapult");

}  // namespace

// Picks the gate to invade through and fails if there is none, so DoProcess can count on a GateID
// that was found here. The gate may still vanish later.
int32_t CGoalUnitInvadeCity::DoActivate() {
    EGL::CEntity* unit = GetUnitEntity();
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    const uint32_t gateCategory = CategoryID("CityWallGate");
    if (unit == nullptr || entities == nullptr || gateCategory == 0) return GOAL_STATUS_FAILED;
    // The search takes the square of its range, hence range * range below: a range of 3000 is
    // passed as 9000000.
    const float range = std::min(kGateSearchRange * 1.0f, kLargestSearchRange);
    // What the catapult type attacks, read from its props here: the goal
    // does not rely on its player's cached records.
    std::optional<CAttackCapability> catapult;
    if (const EGL::CEntityProps* props = EntityTypeProps(g_InvasionCatapultType.GetID())) catapult.emplace(*props);
    const CClosedHostileGate wanted(OwnerID, gateCategory, catapult ? &*catapult : nullptr);
    uint32_t nearest = 0;
    // Cleared before the search, so that a gate from an earlier activation does not pass for a new
    // find.
    GateID = 0;
    if (entities->GetEntitiesInArea(&nearest, unit->Position, range * range, 0, 1, &wanted, false) != 0) {
        GateID = static_cast<int32_t>(nearest);
    }
    if (GateID == 0) return GOAL_STATUS_FAILED;
    Reserve();
    return GOAL_STATUS_ACTIVE;
}

// Chooses the turret through which to leave the wall. If both stand and the gate lives, the one
// nearer to the gate wins: with distances of 500 for the first and 300 for the second it is the
// second, and a tie goes to the first. Without the gate the first is preferred. On false the exit
// holds no usable position, so callers must check the result.
bool CGoalUnitInvadeCity::GetWallExit(uint32_t segmentId, EGL::C2DVector& exit) const {
    const EGL::CWallSegmentBase* segment = LiveSegment(segmentId);
    if (segment == nullptr) return false;
    EGL::C2DVector first;
    EGL::C2DVector second;
    const bool hasFirst = TurretExit(segment->GetFirstTurret(), first);
    const bool hasSecond = TurretExit(segment->GetSecondTurret(), second);
    const EGL::CEntity* gate = GateID != 0 ? LiveEntity(AsEntityId(GateID)) : nullptr;
    if (hasFirst && hasSecond && gate != nullptr &&
        second.GetDistance(gate->Position) < first.GetDistance(gate->Position)) {
        exit = second;
        return true;
    }
    if (hasFirst) {
        exit = first;
        return true;
    }
    // Only the second turret stands.
    exit = second;
    return hasSecond;
}

int32_t CGoalUnitInvadeCity::DoProcess(int32_t /*turn*/) {
    EGL::CEntity* unit = GetUnitEntity();
    if (GetUnitInfo() == nullptr || unit == nullptr) return GOAL_STATUS_COMPLETED;
    // A unit on a wall has to come down before it can turn to the gate, so it gets only move
    // orders until it is no longer registered at a segment.
    if (const uint32_t segment = unit->GetBlockedWallSegmentID(); segment != 0) {
        EGL::C2DVector exit;
        if (GetWallExit(segment, exit)) CommandMoveToPosition(OwnerID, UnitID, exit);
        return GOAL_STATUS_ACTIVE;
    }
    SetSubGoal(std::make_unique<CGoalUnitForceGateOpen>(OwnerID, UnitID, GateID));
    return GOAL_STATUS_ACTIVE;
}

// The invasion fails as soon as the gate goal ends, whatever its status. The test relies on the
// finished goal still being the current sub goal when this is called.
int32_t CGoalUnitInvadeCity::DoSubGoalFinished(int32_t /*status*/) {
    return dynamic_cast<const CGoalUnitForceGateOpen*>(GetCurrentSubGoal()) != nullptr ? GOAL_STATUS_FAILED
                                                                                       : GOAL_STATUS_ACTIVE;
}

void CGoalUnitInvadeCity::DoTerminate() {
    EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr) return;
    Release();
    EGL::C2DVector exit;
    // A unit that is still on a wall is sent down. GateID still matters here, as GetWallExit uses
    // it to choose the turret.
    if (const uint32_t segment = unit->GetBlockedWallSegmentID(); segment != 0 && GetWallExit(segment, exit)) {
        CommandMoveToPosition(OwnerID, UnitID, exit);
    }
}

void CGoalUnitInvadeCity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitInvadeCity;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, GateID), "GateID", 1);
    });
    table.Serialize(serializer, this);
}

// --- transform siege-engine cart --------------------------------------------------------------

uint32_t CGoalUnitTransformSiegeEngineCart::EngineType() const {
    // Looked up from the cart's type on each call, so it gives 0 once the cart is gone.
    // EngineFitsAt then answers false.
    const EGL::CEntity* cart = GetUnitEntity();
    return cart != nullptr ? GetEngineTypeOfCart(cart->EntityType) : 0;
}

// The cart itself decides whether its engine could stand at the position. This is the one test
// used both for the cart's present place and for the spots of FindFreeSpot, so a spot found there
// meets the same condition.
bool CGoalUnitTransformSiegeEngineCart::EngineFitsAt(const EGL::C2DVector& position) const {
    EGL::CEntity* cart = GetUnitEntity();
    const uint32_t engine = EngineType();
    if (cart == nullptr || engine == 0) return false;
    EGL::CEventPositionAndEntityTypeGetBool query(EGL::CSiegeCartBehavior::kQueryCanBecomeHere, position, engine);
    cart->HandleEvent(query);
    return query.Result;
}

bool CGoalUnitTransformSiegeEngineCart::FindFreeSpot(EGL::C2DVector& spot) const {
    EGL::CEntity* cart = GetUnitEntity();
    EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (cart == nullptr || landscape == nullptr || entities == nullptr) return false;
    // Rounding down with floor, not with a cast, keeps negative coordinates in the right square:
    // -50 gives column -1, where a cast would give 0.
    const auto column = static_cast<int32_t>(std::floor(cart->Position.X / kSiegeSquareSize));
    const auto row = static_cast<int32_t>(std::floor(cart->Position.Y / kSiegeSquareSize));
    const float half = kSiegeSquareSize * static_cast<float>(kSpotSize) * 0.5f;
    // The search below is told to return at most 8 entities, which is the size of this array; the
    // two numbers must be changed together.
    uint32_t near[8];
    // Ring by ring outwards; within a ring row by row.
    for (int32_t ring = 0; ring <= kSpotSearchSquares; ++ring) {
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Skips the squares inside the ring, which smaller rings have already tried. Ring
                // 0 is the cart's own square, ring 1 has 8 squares and ring 2 has 16.
                if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                const EGL::C2DVector at(static_cast<float>(column + dx) * kSiegeSquareSize,
                                        static_cast<float>(row + dy) * kSiegeSquareSize);
                if (!landscape->IsInsideMap(at) || landscape->IsPositionBlockedForSize(at, kSpotSize)) continue;
                // The squared range 2 * half * half makes a circle that reaches the corners of the
                // engine's square: with half = 200 it is 80000, a radius of about 283. As the
                // circle also takes in ground beyond the sides, the loop then checks each axis
                // against half. The cart itself does not count as an obstacle.
                const uint32_t count = entities->GetEntitiesInArea(near, at, 2.0f * half * half, 0, 8, nullptr, false);
                bool occupied = false;
                for (uint32_t i = 0; i < count && !occupied; ++i) {
                    const EGL::CEntity* other = LiveEntity(near[i]);
                    occupied = other != nullptr && near[i] != UnitID && std::fabs(other->Position.X - at.X) < half &&
                               std::fabs(other->Position.Y - at.Y) < half;
                }
                if (occupied || !EngineFitsAt(at)) continue;
                spot = at;
                return true;
            }
        }
    }
    return false;
}

// Returns active without a sub goal when the engine fits here, which leaves the unfolding to
// DoProcess. Otherwise the cart is sent to the nearest ring with a free spot, and the goal fails
// if there is none.
int32_t CGoalUnitTransformSiegeEngineCart::PlaceCart() {
    EGL::CEntity* cart = GetUnitEntity();
    if (cart == nullptr) return GOAL_STATUS_COMPLETED;
    if (EngineFitsAt(cart->Position)) return GOAL_STATUS_ACTIVE;
    EGL::C2DVector spot;
    if (!FindFreeSpot(spot)) return GOAL_STATUS_FAILED;
    SetSubGoal(std::make_unique<CGoalUnitMoveTo>(OwnerID, UnitID, 0, spot, 0.0f));
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalUnitTransformSiegeEngineCart::DoActivate() {
    SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, false);
    // Counts only the moves that DoProcess starts; those started by PlaceCart are not added.
    TransformationTryCounts = 0;
    if (GetUnitEntity() == nullptr) return GOAL_STATUS_FAILED;
    const EGL::CEntityProps* engine = EntityTypeProps(EngineType());
    BlockingSize = engine != nullptr ? engine->BlockSize : 0;
    return PlaceCart();
}

// Works in two phases told apart by SiegeEngineID. While it is 0 the cart is to be unfolded; once
// it is set the goal waits until the engine is no longer busy. An engine that has vanished counts
// as not busy, so the goal completes then as well.
int32_t CGoalUnitTransformSiegeEngineCart::DoProcess(int32_t /*turn*/) {
    if (SiegeEngineID != 0) {
        EGL::CEntity* engine = LiveEntity(AsEntityId(SiegeEngineID));
        bool busy = false;
        if (engine != nullptr) {
            EGL::CEventGetValueBool query(UNIT_QUERY_BUSY);
            engine->HandleEvent(query);
            busy = query.Result;
        }
        if (!busy) return GOAL_STATUS_COMPLETED;
    }
    EGL::CEntity* cart = GetUnitEntity();
    // Once an engine has been made, the missing cart is expected and the goal goes on waiting.
    // Without an engine it means that the cart was lost.
    if (cart == nullptr) return SiegeEngineID != 0 ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
    IAIHost* host = GetAIHost();
    CMilitaryUnitManager* units = host != nullptr ? host->FindUnitManager(OwnerID) : nullptr;
    if (units != nullptr) {
        if (const EGL::CEntity* guard = cart->GetGuardTarget()) {
            if (CMilitaryUnitInfo* record = units->GetUnit(static_cast<int32_t>(guard->GetID()))) record->DropGoal();
        }
    }
    if (EngineFitsAt(cart->Position)) {
        // A missing unit manager gives 0, the same as an unfolding that failed, and both fall
        // through to the move below.
        SiegeEngineID = units != nullptr
                            ? static_cast<int32_t>(TransformCartToEngine(*units, OwnerID, static_cast<int32_t>(UnitID)))
                            : 0;
        if (SiegeEngineID != 0) return GOAL_STATUS_ACTIVE;
    }
    // Limits the new places tried after a failed unfolding. If kMaxMoves were 3, three moves could
    // start here and the next failure would end the goal.
    if (TransformationTryCounts >= kMaxMoves) return GOAL_STATUS_FAILED;
    ++TransformationTryCounts;
    EGL::C2DVector spot;
    if (!FindFreeSpot(spot)) return GOAL_STATUS_FAILED;
    SetSubGoal(std::make_unique<CGoalUnitMoveTo>(OwnerID, UnitID, 0, spot, 0.0f));
    return GOAL_STATUS_ACTIVE;
}

// The result of the move is ignored: even if it failed, the place where the cart has ended up may
// do, so PlaceCart tests it afresh.
int32_t CGoalUnitTransformSiegeEngineCart::DoSubGoalFinished(int32_t /*status*/) { return PlaceCart(); }

void CGoalUnitTransformSiegeEngineCart::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalUnitTransformSiegeEngineCart;
        Tw::InitMemberDescBaseClass<G, CGoalUnitBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, BlockingSize), "BlockingSize", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, TransformationTryCounts), "TransformationTryCounts",
                                1);
        // Saved with the goal, so that a loaded goal knows its engine already exists and does not
        // look for the cart again.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, SiegeEngineID), "SiegeEngineID", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
