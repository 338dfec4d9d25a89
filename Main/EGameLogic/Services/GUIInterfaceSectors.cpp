// The GUI interface's queries of task lists, task histories, weather, the
// debug flag and mounts, and its sector tests for leaders and thieves.

#include <algorithm>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/BuildingPlacementScan.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using namespace GUISupport;

namespace GUISupport {

// Answers what a leader, thief, building or task list can do or holds, by resolving identifiers,
// posting query events and comparing sector numbers. SectorFor is the base of the position tests:
// it reads the sector for an entity's player, sector type and block size, with negative values of
// the first two raised to 0. CanLeaderCrewWarMachine and CanLeaderAttackWallGate first rule out
// unsuitable pairs with 0, then use sectors to choose between 1 and 2. Both thief queries run
// through ThiefState, which asks the thief before it looks at sectors.
uint32_t SectorFor(CEntity& entity, const C2DVector& position) {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return 0;
    const uint32_t player = static_cast<uint32_t>(std::max(entity.PlayerID, 0));
    const uint32_t type = static_cast<uint32_t>(std::max(entity.GetPlayerSectorType(), 0));
    return landscape->GetSectorID(player, type, position, entity.GetBlockSize());
}

bool IsInEntitySector(CEntity& entity, const C2DVector& position) {
    // SectorFor gives 0 without a landscape, and that 0 could equal the entity's own sector, so
    // this case has to be answered before any comparison.
    if (GetLogicLandscape() == nullptr) return false;
    const int32_t size = entity.GetBlockSize();
    const uint32_t sector = SectorFor(entity, position);
    if (entity.IsBlockingNothing()) {
        return sector == static_cast<uint32_t>(entity.GetPlayerSector(entity.GetPlayerSectorType(), size));
    }
    C2DVector first;
    C2DVector second;
    // One matching position of the two is enough. When the entity has no such positions there is
    // nothing to compare and the answer is false.
    if (!entity.GetBlockingObjectPosition(first, second, size)) return false;
    return sector == SectorFor(entity, first) || sector == SectorFor(entity, second);
}

// Null counts as not alive, so callers can pass the result of a lookup or a failed cast directly
// and use the entity once this is true.
bool IsAlive(const CEntity* entity) { return entity != nullptr && entity->Health > 0; }

CMilitaryLeader* FreeLeader(uint32_t id) {
    auto* leader = dynamic_cast<CMilitaryLeader*>(Lookup(id));
    return leader != nullptr && !leader->IsAttachedToWarMachine() ? leader : nullptr;
}

C2DVector ApproachPositionFor(CEntity& target, CEntity& unit) {
    if (const auto* approachable = dynamic_cast<const IApproachable*>(&target)) {
        return approachable->GetApproachPositionForPlayer(unit.PlayerID, unit.GetPlayerSectorType(),
                                                          unit.GetBlockSize());
    }
    // The offset belongs to the type and is turned with the target: at position (10, 5) with
    // offset (2, 0) and orientation 0 the unit is sent to (12, 5).
    return target.GetPosition() + target.GetApproachPos().GetRotated(target.Orientation);
}

}  // namespace GUISupport

namespace {

// The mount query with the target, posted to the unit: the entity it
// answers.
uint32_t QueryMount(CEntity* target, uint32_t unitId, uint32_t eventId) {
    CEntity* unit = Lookup(unitId);
    // A target of the wrong class arrives here as null from the callers' casts and gets the same 0
    // as a missing unit.
    if (target == nullptr || unit == nullptr) return 0;
    // The event carries the target in and the answer out, so its result may be read only after
    // HandleEvent has run.
    CEventMountQuery query(eventId, static_cast<int32_t>(target->GetID()));
    unit->HandleEvent(query);
    return static_cast<uint32_t>(query.MountQueryResult);
}

// Posts a yes-or-no query that takes an argument. The entity is used without a null check, so the
// caller must have made sure that it exists.
bool QueryEntityBool(CEntity* entity, uint32_t eventId, uint32_t argument) {
    CEventEntityGetBool query(eventId, static_cast<int32_t>(argument));
    entity->HandleEvent(query);
    return query.Result;
}

// The positions of a wall segment's turrets that exist.
std::vector<C2DVector> TurretPositions(CWallSegmentBase& segment) {
    std::vector<C2DVector> positions;
    // The list holds zero, one or two positions, so callers must not index it by first and second
    // turret.
    for (uint32_t turretId : {segment.GetFirstTurret(), segment.GetSecondTurret()}) {
        if (CWallTurret* turret = CWallManager::GetWallTurretByID(turretId)) positions.push_back(turret->GetPosition());
    }
    return positions;
}

// Answers 2 when the thief confirms the action, 1 when it does not but the building is in another
// sector, and 0 when the pair is unsuitable or the thief refuses within the same sector.
int32_t ThiefState(uint32_t thiefId, uint32_t buildingId, uint32_t eventId, bool home) {
    CEntity* thief = Lookup(thiefId);
    auto* building = dynamic_cast<CBuilding*>(Lookup(buildingId));
    if (!IsAlive(thief) || !IsAlive(building) || !QueryBool(thief, GUIQueryEvents::IsThief)) return 0;
    // Going home is possible only to the headquarters of the thief's own player; for stealing this
    // test is skipped.
    if (home && GetEntityManager()->GetHeadquartersID(thief->PlayerID) != buildingId) return 0;
    if (QueryEntityBool(thief, eventId, buildingId)) return 2;
    const int32_t size = thief->GetBlockSize();
    const int32_t sectorType = thief->GetPlayerSectorType();
    // Both sectors are read for the thief's player, sector type and block size, since numbers
    // taken with other values would not be comparable. Sectors 4 and 7 give 1, while 4 and 4 give
    // 0.
    return building->GetPlayerSectorFor(thief->PlayerID, sectorType, size) != thief->GetPlayerSector(sectorType, size)
               ? 1
               : 0;
}

}  // namespace

uint32_t CGUIInterface::GetGuardTargetOfLeader(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr || !entity->HasGuardTarget()) return 0;
    // The leader is the observing side of this attachment, so the target is found among its
    // observed entities.
    return static_cast<uint32_t>(entity->ObservedEntities.GetLast(ATTACHMENT_LEADER_GUARDTARGET));
}

int32_t CGUIInterface::GetBuildingValue(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    auto* building = dynamic_cast<CBuilding*>(Lookup(id));
    const auto* props = building != nullptr ? dynamic_cast<const CBuildingProps*>(building->GetTypeProps()) : nullptr;
    // The value is the leader limit of the building type. Anything that is not a building, or has
    // no building properties, answers 0.
    return props != nullptr ? props->MilitaryInfo.LeaderLimit : 0;
}

// The flag is the switch for the building placement checks itself, not a copy, so toggling it
// changes the logic's behaviour. The new state is returned, and a second call restores the old
// one.
bool CGUIInterface::ToggleLogicDebugFlag() {
    Tw::SetFpuSinglePrecision();
    const bool flag = !AreBuildingPlacementChecksActive();
    SetBuildingPlacementChecksActive(flag);
    return flag;
}

bool CGUIInterface::GetLogicDebugFlag() {
    Tw::SetFpuSinglePrecision();
    return AreBuildingPlacementChecksActive();
}

bool CGUIInterface::IsWeatherState3() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = GetGameLogic();
    const auto* weather = logic != nullptr ? dynamic_cast<const IWeatherSystem*>(logic->GetWeatherHandler()) : nullptr;
    return weather != nullptr && weather->GetWeatherState() == 3;
}

// A missing manager, a missing list and an unreadable list file all give 0, so the caller cannot
// tell them apart.
uint32_t CGUIInterface::GetTaskListValue(uint32_t taskList) {
    Tw::SetFpuSinglePrecision();
    ITaskListSource* lists = GetLogicPointers().TaskListManager;
    if (lists == nullptr) return 0;
    try {
        const CTaskList* list = lists->GetTaskList(taskList);
        return list != nullptr ? list->GetCategory() : 0;
    } catch (const Tw::CException&) {
        // A list file that cannot be read has no value; the logic reports it
        // when it needs the list.
        return 0;
    }
}

uint32_t CGUIInterface::GetTaskHistoryValue(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr;
    return history != nullptr ? history->GetEntry(0).TaskType : 0;
}

uint32_t CGUIInterface::QueryMountOnWallSegment(uint32_t segment, uint32_t leader) {
    Tw::SetFpuSinglePrecision();
    // The segment is only the subject of the question; the event goes to the leader, whose handler
    // decides.
    return QueryMount(dynamic_cast<CWallSegment*>(Lookup(segment)), leader, GUIQueryEvents::MountOnWallSegment);
}

uint32_t CGUIInterface::QueryMountOnBuilding(uint32_t building, uint32_t leader) {
    Tw::SetFpuSinglePrecision();
    return QueryMount(dynamic_cast<CBuilding*>(Lookup(building)), leader, GUIQueryEvents::MountOnBuilding);
}

// Answers 0 when the leader cannot crew the machine, 1 when he could but its approach position
// lies outside his sector, and 2 when it lies inside.
int32_t CGUIInterface::CanLeaderCrewWarMachine(uint32_t leaderId, uint32_t machineId) {
    Tw::SetFpuSinglePrecision();
    CEntity* machine = Lookup(machineId);
    CMilitaryLeader* leader = FreeLeader(leaderId);
    // These checks also cover null, so both pointers can be used freely below.
    if (!IsAlive(machine) || !IsAlive(leader)) return 0;
    if (!QueryBool(machine, GUIQueryEvents::AttachableWarMachine) || machine->PlayerID != leader->PlayerID) return 0;
    // A leader attached to it crews it already.
    if (machine->ObservedEntities.Count(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE) != 0) return 0;
    if (QueryBool(machine, GUIQueryEvents::CommandBlocked)) return 0;
    if (QueryBool(machine, GUIQueryEvents::IsSiegeTower)) {
        // A siege tower also needs an attached battalion, and it must belong to the leader's
        // player.
        CEntity* battalion = Lookup(static_cast<uint32_t>(machine->ObservedEntities.GetLast(ATTACHMENT_SIEGETOWER_BATTALION)));
        if (battalion == nullptr || battalion->PlayerID != leader->PlayerID) return 0;
    }
    // The leader's soldiers alone must fill the crew: 4 soldiers for a crew of 6 give 0, while 6
    // or more pass.
    if (leader->GetSoldierCount() < QueryInt(machine, GUIQueryEvents::WarMachineCrew)) return 0;
    return IsInEntitySector(*leader, ApproachPositionFor(*machine, *leader)) ? 2 : 1;
}

int32_t CGUIInterface::GetThiefStealState(uint32_t thief, uint32_t building) {
    Tw::SetFpuSinglePrecision();
    return ThiefState(thief, building, GUIQueryEvents::ThiefCanSteal, false);
}

int32_t CGUIInterface::GetThiefHomeState(uint32_t thief, uint32_t building) {
    Tw::SetFpuSinglePrecision();
    return ThiefState(thief, building, GUIQueryEvents::ThiefCanGoHome, true);
}

// Answers 0 when an attack is ruled out, 2 when the leader shares a sector with one of the gate's
// turrets and 1 when he does not.
int32_t CGUIInterface::CanLeaderAttackWallGate(uint32_t leaderId, uint32_t gateId) {
    Tw::SetFpuSinglePrecision();
    auto* gate = dynamic_cast<CWallGate*>(Lookup(gateId));
    CMilitaryLeader* leader = FreeLeader(leaderId);
    if (gate == nullptr || leader == nullptr || leader->HasGuardTarget()) return 0;
    if (!gate->IsConstructionComplete() || gate->PlayerID == leader->PlayerID) return 0;
    // Only a gate in the automatic or closed state qualifies; the other states give 0.
    const int32_t state = gate->GetGateState();
    if (state != CWallGate::GateAutomatic && state != CWallGate::GateClosed) return 0;
    std::vector<uint32_t> gateSectors;
    // The turret sectors are read with the leader's player, sector type and block size, so that
    // they can be compared with his own.
    for (const C2DVector& position : TurretPositions(*gate)) gateSectors.push_back(SectorFor(*leader, position));
    const auto matches = [&](uint32_t sector) {
        return std::find(gateSectors.begin(), gateSectors.end(), sector) != gateSectors.end();
    };
    // For a leader on a wall the turrets of the segment he stands on replace his own sector. Both
    // outcomes return here, so the test for sector 0 further down does not apply to him.
    if (leader->IsOnWallSegment()) {
        auto* wall = dynamic_cast<CWallBase*>(Lookup(static_cast<uint32_t>(
            leader->ObservedEntities.GetLast(ATTACHMENT_ENTITY_ON_WALLSEGMENT))));
        CWallSegmentBase* segment = wall != nullptr ? wall->AsWallSegmentBase() : nullptr;
        // The gate itself is suitable at this point, so an unresolved segment counts as no shared
        // sector, not as a ban.
        if (segment == nullptr) return 1;
        for (const C2DVector& position : TurretPositions(*segment)) {
            if (matches(SectorFor(*leader, position))) return 2;
        }
        return 1;
    }
    const int32_t own = leader->GetPlayerSector(leader->GetPlayerSectorType(), leader->GetBlockSize());
    // A zero sector must not reach the comparison, since SectorFor can also give 0 and two zeros
    // would count as a match.
    if (own == 0) return 0;
    // With gate sectors 3 and 7 a leader in sector 7 gets 2 and one in sector 5 gets 1. Without
    // any turrets nothing matches and the answer is 1.
    return matches(static_cast<uint32_t>(own)) ? 2 : 1;
}

}  // namespace EGL
