// The GUI interface's queries of units, attachments, resources, roads and
// the logic's registries.

#include <algorithm>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WalkCommandBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using namespace GUISupport;

namespace {

// Answers the interface's questions about single entities and about the logic's registries,
// keeping nothing between calls. Most methods resolve an identifier with Lookup, then read
// attachments, behaviours or the answer to a posted query, and fall back to a neutral value when
// something is missing. Attachments are read in two directions: Observed finds what an entity
// observes and Observer finds who observes it, so GetSoldier and GetLeader follow the same link
// from opposite ends. LacksCrew bars war machines without a full crew from commands and attacks.
constexpr uint32_t kEntityCategoryWorker = 13;
constexpr uint32_t kEntityCategoryHeavyWeapon = 15;
constexpr uint32_t kHistoryTaskTypesKey = 0xA7159DFDu;
constexpr int32_t kAttachmentType134 = 134;
// The access categories are numbered separately from the entity categories above. This 15 is
// compared with GetAccessCategory and has nothing to do with the 15 for heavy weapons.
constexpr uint32_t kAccessCategoryResourceSpawnPoint = 15;
constexpr uint32_t kAccessCategoryResourceDoodad = 8;
constexpr const char* kMilitaryLeaderTypeName = "U_MilitaryLeader";

// Value queries of the unit operations.
constexpr uint32_t kQueryStockBusy[] = {0x20042, 0x20043, 0x2010F};
constexpr uint32_t kQueryMounted = 0x20096;
constexpr uint32_t kQueryMilitaryTarget = 0x20090;

// A war machine whose crew is not complete: its stationary fight behavior
// (or one built on it) lacks soldiers.
bool LacksCrew(CEntity* entity) {
    const CStationaryFightBehavior* fight =
        entity != nullptr ? entity->GetBehavior<CStationaryFightBehavior>() : nullptr;
    // An entity without the behaviour, or no entity at all, does not count as lacking crew, so
    // ordinary settlers pass this test.
    return fight != nullptr && !fight->HasEnoughWarMachineCrew();
}

// Follows an attachment from the observing side and gives the last identifier of that type. Null
// gives 0, so the result of Lookup can be passed in directly.
uint32_t Observed(CEntity* entity, int32_t type) {
    return entity != nullptr ? static_cast<uint32_t>(entity->ObservedEntities.GetLast(type)) : 0;
}
// The reverse of Observed: the last entity that holds this one under the attachment type.
uint32_t Observer(CEntity* entity, int32_t type) {
    return entity != nullptr ? static_cast<uint32_t>(entity->ObserverEntities.GetLast(type)) : 0;
}

const CUpgradeManager::SJob* UpgradeJob(int32_t player, uint32_t key) {
    CPlayerStatus* status = Status(player);
    const CUpgradeManager* upgrades = status != nullptr ? status->GetBuildingUpgradeManager() : nullptr;
    if (upgrades == nullptr) return nullptr;
    const auto found = upgrades->GetJobs().find(key);
    // The pointer leads into the manager's own collection of jobs, so it should be read at once
    // and not kept while jobs may change.
    return found != upgrades->GetJobs().end() ? &found->second : nullptr;
}

}  // namespace

// Takes the key before the player, the reverse of GetUpgradeJob. Both are integers that convert
// silently, so swapped arguments would still compile.
const CUpgradeManager::SJob* CGUIInterface::GetUpgradeJobForPlayer(uint32_t key, int32_t player) {
    Tw::SetFpuSinglePrecision();
    return UpgradeJob(player, key);
}

const CUpgradeManager::SJob* CGUIInterface::GetUpgradeJob(int32_t player, uint32_t key) {
    Tw::SetFpuSinglePrecision();
    return UpgradeJob(player, key);
}

// --- roads ----------------------------------------------------------------------------------

uint32_t CGUIInterface::GetRoadAtPosition(float x, float y) {
    Tw::SetFpuSinglePrecision();
    const CRoadManager* roads = CRoadManager::Get();
    if (roads == nullptr) return 0;
    const C2DVector position(x, y);
    // The region narrows the search to the roads registered there, so only those are tested
    // against the cell.
    const CRoadRegion* region = roads->GetRegions().GetRegion(roads->GetRegions().GetRegionIndex(position));
    if (region == nullptr) return 0;
    const int32_t column = WorldToSquare(x);
    const int32_t row = WorldToSquare(y);
    // Roads are matched by map square, not by exact distance, so positions within one square get
    // the same answer. Where roads share a cell, the first in the region's list wins.
    for (const CRoad* road : region->RoadVector) {
        if (road != nullptr && road->CoversCell(column, row)) return road->GetRoadID();
    }
    return 0;
}

CRoad* CGUIInterface::GetRoad(uint32_t roadId) {
    Tw::SetFpuSinglePrecision();
    CRoadManager* roads = CRoadManager::Get();
    return roads != nullptr ? roads->GetRoad(roadId) : nullptr;
}

// --- walls ---------------------------------------------------------------------------------

bool CGUIInterface::HasWallSegmentPart(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    auto* wall = dynamic_cast<CWallBase*>(Lookup(id));
    // Being a wall is not enough: the wall object must also offer a segment part, which is what
    // the turret query below needs.
    return wall != nullptr && wall->AsWallSegmentBase() != nullptr;
}

void CGUIInterface::GetWallSegmentTurretPositions(uint32_t id, C2DVector& first, C2DVector& second) {
    Tw::SetFpuSinglePrecision();
    // Both outputs are cleared first, so a missing segment or turret leaves (0, 0), which looks
    // the same as a turret standing there.
    first = C2DVector();
    second = C2DVector();
    auto* wall = dynamic_cast<CWallBase*>(Lookup(id));
    CWallSegmentBase* segment = wall != nullptr ? wall->AsWallSegmentBase() : nullptr;
    if (segment == nullptr) return;
    if (CWallTurret* turret = CWallManager::GetWallTurretByID(segment->GetFirstTurret())) first = turret->GetPosition();
    if (CWallTurret* turret = CWallManager::GetWallTurretByID(segment->GetSecondTurret())) {
        second = turret->GetPosition();
    }
}

// --- resources ------------------------------------------------------------------------------

uint32_t CGUIInterface::GetResourceGoodType(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return GetEntityResourceGoodType(Lookup(id));
}

uint32_t CGUIInterface::GetResourceGoodType2(uint32_t id) { return GetResourceGoodType(id); }

int32_t CGUIInterface::GetResourceDoodadAmount(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const auto* resource = dynamic_cast<IResourceEntity*>(Lookup(id));
    // A 0 can mean an exhausted resource as well as an entity that is no resource.
    return resource != nullptr ? resource->GetResourceAmount() : 0;
}

bool CGUIInterface::NeedsBuildingAttention(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CEntity::CastEntityToBuilding(Lookup(id));
    if (building == nullptr) return false;
    // These conditions call for attention even in a building without workers, so they have to come
    // before the worker count is tested.
    if (building->IsAlarmActive(1) || building->IsAlarmActive(2) || building->IsBuildingStopped() ||
        building->WaitingForKnockDown || building->GetFireSize() > 0.0f) {
        return true;
    }
    // A full stock, mourning, unmet needs and idleness matter only where someone works, so a
    // building without workers ends here.
    if (building->GetWorkerCount() == 0) return false;
    if (building->IsStockFull()) return true;
    const CBuildingInhabitantAspect* aspect = building->GetInhabitantAspect();
    if (aspect == nullptr) return false;
    if (aspect->WorkerMourningDurationMS > 0) return true;
    for (int32_t need : {1, 2, 3, 6, 7}) {
        // A need counts only when both hold: it asks for attention and no good was found for it.
        // One such need is enough.
        if (aspect->IsNeedAttention(need) && aspect->GetFoundNoGoodForNeed(need)) return true;
    }
    const CBuildingInhabitantAspect::SIdleStatus& idle = aspect->IdleStatus;
    // Idle reason 1 counts for every worker type except 0, reason 2 for every type except 0 and 3.
    // Type 3 with reason 2 gives false, while type 4 with reason 2 gives true.
    return idle.WorkerType != 0 && (idle.IdleReason == 1 || (idle.WorkerType != 3 && idle.IdleReason == 2));
}

bool CGUIInterface::IsSettlerWorking(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    auto* settler = dynamic_cast<CSettler*>(Lookup(id));
    if (settler == nullptr) return false;
    // Any of these task states settles the answer without looking at the workplace.
    for (int32_t state : {15, 24, 25, 26, 27, 29}) {
        if (settler->CurrentTaskState == state) return true;
    }
    const int32_t workplace = settler->ObservedEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE);
    // Without a workplace there is nothing for the attachments below to point to, and a 0 must not
    // be matched against them.
    if (workplace == 0) return false;
    for (int32_t type : {int32_t{ATTACHMENT_ILL_WORKER}, int32_t{ATTACHMENT_IDLE_DUE_TO_MEDICINE}, 87, 92, 88, 90}) {
        const SAttachmentEntry* entry = settler->ObservedEntities.FindEntry(type);
        if (entry == nullptr) continue;
        for (const SAttachmentPair& pair : entry->Pairs) {
            // The attachment must lead to the settler's own workplace: with workplace 120 a pair
            // holding 120 counts and one holding 95 does not.
            if (pair.ID == workplace) return true;
        }
    }
    return false;
}

// --- units -----------------------------------------------------------------------------------

bool CGUIInterface::IsEntityInCategory13(uint32_t id) { return IsEntityInCategory(id, kEntityCategoryWorker); }

bool CGUIInterface::IsEntityInCategory15(uint32_t id) { return IsEntityInCategory(id, kEntityCategoryHeavyWeapon); }

bool CGUIInterface::CanSettlerBeCommanded(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    auto* settler = dynamic_cast<CSettler*>(Lookup(id));
    // A war machine that is a settler cannot take commands until its crew is complete, whatever
    // its own query would answer.
    if (settler == nullptr || LacksCrew(settler)) return false;
    return !QueryBool(settler, GUIQueryEvents::CommandBlocked);
}

bool CGUIInterface::IsWarMachineWithoutCrew(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The health test keeps a destroyed machine from being reported as one that waits for a crew.
    return entity != nullptr && entity->Health > 0 && LacksCrew(entity);
}

uint32_t CGUIInterface::GetSoldier(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    // A leader can have several soldiers, and this gives only the last one attached.
    // GetAttachedSoldiers lists them all.
    return Observed(Lookup(id), ATTACHMENT_LEADER_SOLDIER);
}

uint32_t CGUIInterface::GetLeader(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return Observer(Lookup(id), ATTACHMENT_LEADER_SOLDIER);
}

// Reads the attachment from the guarded side: the answer is the last entity that has this one as
// its guard target. GetGuardTargetOfLeader goes the other way, from the leader to what he guards.
uint32_t CGUIInterface::GetGuardTarget(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return Observer(Lookup(id), ATTACHMENT_LEADER_GUARDTARGET);
}

uint32_t CGUIInterface::GetWarMachine(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    // The machine is the observing side and the leader the observed one, so the identifier passed
    // in is the leader's.
    return Observer(Lookup(id), ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE);
}

bool CGUIInterface::IsMilitaryLeaderType(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The test for type 0 keeps an entity without a type from matching if the name lookup gives 0.
    return entity != nullptr && entity->EntityType != 0 &&
           entity->EntityType == GetEntityTypeByName(kMilitaryLeaderTypeName);
}

bool CGUIInterface::IsStockOrTransportBusy(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return false;
    // Either stock behaviour is enough by its mere presence; the state of the stock is not read.
    if (entity->GetBehaviorByClass(kStockOutBehaviorClassId) != nullptr ||
        entity->GetBehaviorByClass(kStockInOutBehaviorClassId) != nullptr) {
        return true;
    }
    // Entities without such a behaviour are asked directly, and the first yes ends the loop.
    for (uint32_t query : kQueryStockBusy) {
        if (QueryBool(entity, query)) return true;
    }
    return false;
}

bool CGUIInterface::HasSettlerOnScreenInformation(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    auto* settler = dynamic_cast<CSettler*>(Lookup(id));
    return settler != nullptr && settler->OnScreenInformation != 0;
}

uint32_t CGUIInterface::GetInteractiveObject(uint32_t id) {
    // Answers 2 for an entity without the behavior and 0 without an entity.
    const int32_t state = GetInteractiveObjectState(id);
    // The state alone cannot rule out a missing entity, whose 0 differs from 2 just as a real
    // state does, so the identifier is looked up as well.
    return Lookup(id) != nullptr && state != 2 ? id : 0;
}

// Returns the entity that would really be attacked, which may differ from the target passed in, or
// null when the attacker does not accept it.
CEntity* CGUIInterface::GetMilitaryTarget(uint32_t attacker, uint32_t target, int32_t /*unused*/, int32_t& result,
                                          bool mode) {
    Tw::SetFpuSinglePrecision();
    CEntity* from = Lookup(attacker);
    CEntity* to = Lookup(target);
    // This path leaves result untouched, so the caller must give it a value beforehand if it reads
    // it after a null answer.
    if (from == nullptr || to == nullptr || LacksCrew(from)) return nullptr;
    // A leader is attacked through its last soldier.
    if (auto* leader = dynamic_cast<CMilitaryLeader*>(to)) {
        // A leader without a soldier that resolves remains the target himself.
        if (CEntity* soldier = Lookup(Observed(leader, ATTACHMENT_LEADER_SOLDIER))) to = soldier;
    }
    CEventMilTargetQuery query(kQueryMilitaryTarget, to->GetID(), mode);
    from->HandleEvent(query);
    result = query.TargetFlag;
    // The flags 0 and 1 both mean no target; any other value, such as 2, returns the entity. The
    // flag is stored in result either way, so the caller can tell the refusals apart.
    return result != 0 && result != 1 ? to : nullptr;
}

void CGUIInterface::GetAttachedSoldiers(uint32_t id, std::vector<uint32_t>& out) {
    Tw::SetFpuSinglePrecision();
    out.clear();
    CEntity* entity = Lookup(id);
    const SAttachmentEntry* soldiers =
        entity != nullptr ? entity->ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER) : nullptr;
    if (soldiers == nullptr) return;
    for (const SAttachmentPair& pair : soldiers->Pairs) {
        // Attachments whose identifier is not valid are left out, so the list can be shorter than
        // the stored pairs.
        if (IsValidEntityId(static_cast<uint32_t>(pair.ID))) out.push_back(static_cast<uint32_t>(pair.ID));
    }
}

bool CGUIInterface::IsNotBlockingMountable(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->IsBlockingNothing();
}

bool CGUIInterface::IsPositionInEntitySector(uint32_t id, const C2DVector& position) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && IsInEntitySector(*entity, position);
}

// Answers 1 on a wall segment, 2 on a mountable building and 3 with attachment type 134, and the
// first that holds wins. Otherwise 0 stands for a military entity and 4 for the rest, and a
// missing entity also gives 0.
int32_t CGUIInterface::GetMountState(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    if (entity->IsOnWallSegment()) return 1;
    if (entity->IsOnMountableBuilding()) return 2;
    if (entity->ObservesAttachmentType134()) return 3;
    return entity->IsInCategory(kEntityCategoryMilitary) ? 0 : 4;
}

bool CGUIInterface::IsMountedLeaderOnWall(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The query has to stay on the left: the entity is not checked for null here, and the right
    // side uses it only after a yes.
    return QueryBool(entity, kQueryMounted) && entity->IsOnWallSegment();
}

bool CGUIInterface::IsMountedLeaderOnBuilding(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return QueryBool(entity, kQueryMounted) && entity->IsOnMountableBuilding();
}

bool CGUIInterface::HasAttachment134OfPlayer(uint32_t id, int32_t player) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->PlayerID == player && entity->ObservedEntities.Count(kAttachmentType134) != 0;
}

int32_t CGUIInterface::IsWallGateOpen(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const auto* gate = dynamic_cast<CWallGate*>(Lookup(id));
    if (gate == nullptr) return 2;
    // Only gate state 1 counts as open. The other states give 0, and 2 means that the entity is no
    // wall gate.
    return gate->GetGateState() == 1 ? 1 : 0;
}

bool CGUIInterface::HasAttackerTargetAttachment(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The removed flag is tested on the entity asked about, before a soldier is exchanged for his
    // leader.
    if (entity == nullptr || (entity->EntityFlags & CEntity::kFlagRemoved) != 0) return false;
    if (dynamic_cast<CMilitarySoldier*>(entity) != nullptr) {
        // The attack target is held by the leader, so a soldier is answered through him. A soldier
        // without a leader gives false, whatever he observes himself.
        entity = Lookup(Observer(entity, ATTACHMENT_LEADER_SOLDIER));
        if (entity == nullptr) return false;
    }
    return entity->ObservedEntities.Count(ATTACHMENT_ATTACKER_TARGET) != 0;
}

int32_t CGUIInterface::IsWorkplaceBuilding(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CEntity::CastEntityToBuilding(Lookup(id));
    const CBuildingProps* props = building != nullptr ? GetPlacementBuildingProps(building->EntityType) : nullptr;
    if (props == nullptr) return 2;
    // Both are needed, a worker type and room for at least one worker. A building type with a
    // worker but a maximum of 0 gives 0, and 2 is kept for entities without building properties.
    return props->Worker != 0 && props->MaxWorkers > 0 ? 1 : 0;
}

// --- the logic's state and registries ---------------------------------------------------------

uint32_t CGUIInterface::GetStateChecksum() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = GetGameLogic();
    uint32_t checksum = 0;
    // The checksum is written through the pointer, so the 0 set before stands only when there is
    // no game logic.
    if (logic != nullptr) logic->ComputeStateChecksum(&checksum);
    return checksum;
}

bool CGUIInterface::GetTechnologyUseForStatisticsFlag(uint32_t technology) {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic != nullptr ? logic->GetTechnologyTable() : nullptr;
    // An empty table must be turned away here, because the fallback below reads entry 0.
    if (table == nullptr || table->GetSize() == 0) return false;
    // An identifier beyond the table reads entry 0 instead: with 50 entries, 49 reads its own and
    // 60 reads the first.
    return table->GetEntry(technology < table->GetSize() ? technology : 0).UseForStatisticsFlag;
}

C2DVector& CGUIInterface::GetApproachPosition(C2DVector& out, const C2DVector& from, uint32_t id) {
    Tw::SetFpuSinglePrecision();
    // The output is cleared before the start position is read, so the two must not be the same
    // object. The zeros remain when there is no entity or no walk target.
    out = C2DVector();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return out;
    // Moving entities are tested first, so one that is also approachable still gets a walk target
    // worked out from the start position. The other two cases ignore that position.
    if (entity->AsMovingEntity() != nullptr) {
        C2DVector target;
        if (CBehaviorWalkCommand::FindWalkTarget(*entity, from, target)) out = target;
    } else if (const auto* approachable = dynamic_cast<const IApproachable*>(entity)) {
        // No unit is known here, so the position is asked for with player 0, sector type 0 and
        // block size 1. ApproachPositionFor passes the unit's real values and can give another
        // place for the same building.
        out = approachable->GetApproachPositionForPlayer(0, 0, 1);
    } else {
        out = entity->GetPosition() + entity->GetApproachPos().GetRotated(entity->Orientation);
    }
    return out;
}

uint32_t CGUIInterface::GetTaskListByName(const char* name) {
    Tw::SetFpuSinglePrecision();
    // The names of the task-list registry, so that the answer names the same
    // list for GetTaskListValue and the rest of the logic.
    Tw::CIDManager* lists = Tw::GetIDManagerByKey(CTaskListMgr::kTaskListNamesKey);
    // A null or empty name is answered with 0 without asking the registry.
    return lists != nullptr && name != nullptr && name[0] != '\0' ? lists->GetIDByName(name) : 0;
}

int32_t CGUIInterface::GetOnScreenInformation(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr ? entity->OnScreenInformation : 0;
}

bool CGUIInterface::HasOnScreenInformation(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // An icon of the entity's type counts too, so this can be true while GetOnScreenInformation
    // gives 0.
    return entity != nullptr && (entity->OnScreenInformation != 0 ||
                                 (entity->GetTypeProps() != nullptr && entity->GetTypeProps()->OnScreenIcon != 0));
}

void CGUIInterface::CollectPlacementSnapOffsets(const C2DVector& position, std::vector<C2DVector>& out) {
    Tw::SetFpuSinglePrecision();
    // The EGL qualifier picks the free function. Without it the name would find this method
    // itself, which takes no landscape, and the call would not compile.
    if (const CLandscape* landscape = GetLogicLandscape()) EGL::CollectPlacementSnapOffsets(*landscape, position, out);
}

// Appends to the list without clearing it, so a caller that reuses a vector must empty it first. A
// type without building properties adds nothing.
void CGUIInterface::GetBuildingBlockedRects(uint32_t type, std::vector<CBlockingRect>& out) {
    Tw::SetFpuSinglePrecision();
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props == nullptr) return;
    for (const CBlockingRect& area : props->GetBlockingAreas()) {
        // Both corners are mirrored through the origin, so their order turns round as well: (-3,
        // -2) and (4, 5) become (3, 2) and (-4, -5). Code that needs the smaller corner first must
        // sort them.
        out.push_back(CBlockingRect{C2DVector(-area.Blocked1.X, -area.Blocked1.Y),
                                    C2DVector(-area.Blocked2.X, -area.Blocked2.Y)});
    }
}

std::string CGUIInterface::GetGoodCategoryName(uint32_t category) {
    Tw::SetFpuSinglePrecision();
    return NameIn(kGoodCategoriesIDManagerKey, category);
}

uint32_t CGUIInterface::GetEntityCategoryByName(const char* name) {
    Tw::SetFpuSinglePrecision();
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    // Only a null name is caught here. An empty one goes on to the registry, unlike in
    // GetTaskListByName.
    return categories != nullptr && name != nullptr ? categories->GetIDByName(name) : 0;
}

std::string CGUIInterface::GetNameFromIDManager(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return NameIn(kHistoryTaskTypesKey, id);
}

bool CGUIInterface::IsAccessCategory15(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->GetAccessCategory() == kAccessCategoryResourceSpawnPoint;
}

bool CGUIInterface::IsAccessCategory8(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->GetAccessCategory() == kAccessCategoryResourceDoodad;
}

}  // namespace EGL
