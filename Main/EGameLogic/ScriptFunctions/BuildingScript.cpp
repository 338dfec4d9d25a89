// The "Logic" functions over single buildings: construction sites, a
// player's key buildings, activity and stopping, workers, knock-down, fire
// and repair alarms, burning and mourning, sub-animations and the optional
// huntables of gatherer buildings.  Numbers 1 and 0 stand for truth where
// the scripts have always read them so.

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/BuildingPlacementScan.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::BuildingScript {
namespace {

// Walls are buildings too and pass CastToBuilding, so this category is what sets them apart in
// IsBuilding, IsWall and GetBuildingsByPlayer.
constexpr uint32_t kCategoryWall = 10;
// Bounds the number of values GetBuildingsByPlayer pushes, since each ID is a Lua result of its
// own.
constexpr int32_t kMaxBuildingsOfPlayer = 230;
// Every placement check but bit 5.
constexpr uint32_t kConstructionSitePlacementMask = 0xFFFFFFDFu;
// The sub-animation id goes out in a CEventSubAnim; the two ids after it are yes-or-no questions
// sent through ValueQuery.
constexpr uint32_t kEventSubAnim = 0x20006;
constexpr uint32_t kEventIsAutoFillActive = 0x16015;
constexpr uint32_t kEventIsReplaceableBuilding = 0x2007B;
// Selects the ID manager that turns animation names into numbers for SetBuildingSubAnim.
constexpr uint32_t kAnimationsIDManagerKey = 0xA0773D5Du;
// Compared with GetAccessCategory when a player's entities are walked; entities of other
// categories are skipped there.
constexpr uint32_t kAccessCategoryBuilding = 7;
// The needs a strike asks for, in order (4, 5 and 8 are left out).
constexpr int32_t kStrikeNeeds[] = {1, 2, 3, 6, 7};

// Accepts null, so a lookup result can be passed in untested. Null comes back both for a missing
// entity and for one that is no building.
CBuilding* AsBuilding(CEntity* entity) { return entity != nullptr ? entity->CastToBuilding() : nullptr; }

// The building at the argument; reported when the entity is none.
CBuilding* BuildingAt(CScriptCall& call, int index, bool byName = false) {
    // The flag picks between the two lookups of CScriptCall. Functions that pass true go through
    // Entity, the rest through EntityByID.
    CEntity* entity = byName ? call.Entity(index) : call.EntityByID(index);
    CBuilding* building = AsBuilding(entity);
    // Reports just the case of an existing entity of the wrong kind. Callers get null either way
    // and decide for themselves between nil, 0 and false.
    if (entity != nullptr && building == nullptr) call.Fail("entity %u is no building", entity->GetID());
    return building;
}

bool IsWallBuilding(const CEntity& entity) { return entity.IsInCategory(kCategoryWall); }

// The workers: attached as workplace, construction and approaching
// construction workers, each once, ascending, cut to the type's limit.
std::vector<uint32_t> WorkersOf(CBuilding& building) {
    std::vector<uint32_t> ids;
    for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_WORKER_CONSTRUCTION_SITE,
                               ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE}) {
        // A fresh list for each attachment type, so no type's IDs can be copied twice into the
        // result, whatever the collecting call does with earlier contents.
        std::vector<int32_t> linked;
        CAttachablePart::CollectAttachedIDs(building.ObserverEntities, type, linked);
        for (const int32_t id : linked) ids.push_back(static_cast<uint32_t>(id));
    }
    // The sort is needed before unique, which removes equal neighbours only: 9, 4, 9 becomes 4, 9,
    // 9 and then 4, 9. A worker linked in two roles thus counts once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // A negative limit is raised to 0 before the cast; as an unsigned size it would become
    // enormous and cut nothing.
    const auto limit = static_cast<size_t>(std::max(building.GetMaxWorkers(), 0));
    // The cut drops the highest IDs: with a limit of 2, the workers 4, 9 and 12 become 4 and 9. A
    // limit of 0 returns an empty list.
    if (ids.size() > limit) ids.resize(limit);
    return ids;
}

// The spouse of a worker: 0 for none or no worker.
uint32_t SpouseOf(uint32_t workerId) {
    CEntityManager* entities = GetEntityManager();
    CEntity* worker = entities != nullptr ? entities->LookupEntityByID(workerId) : nullptr;
    // An ID that no longer resolves or an entity without worker behavior counts as having no
    // spouse, so the caller can push the answer without a test.
    if (worker == nullptr || FindBehaviorInterface<CWorkerBehavior>(*worker) == nullptr) return 0;
    // The spouse is the observing side of the link, so the search goes through the worker's
    // observers.
    return CAttachablePart::GetAttachedEntityOfType(worker->ObserverEntities, ATTACHMENT_SPOUSE_WORKER);
}

bool ValueQuery(CEntity& entity, uint32_t eventId) {
    // Sends the question to the entity and reads the event's result after the handling. The caller
    // must hold a valid entity; the null test is made outside.
    CEventGetValueBool query(eventId);
    entity.HandleEvent(query);
    return query.Result;
}

// --- construction sites and key buildings ---------------------------------------------------

// CreateConstructionSite(x, y, degrees, type, player): the site's ID; none
// when the placement refuses it.
int CreateConstructionSiteScript(lua_State* L) {
    CScriptCall call(L, "CreateConstructionSite");
    C2DVector position;
    float degrees = 0.0f;  // only checked: the conversion reads the double
    uint32_t type = 0;
    int32_t player = 0;
    CGameLogic* logic = CGameLogic::Get();
    // Every argument is checked before anything is placed. A failed check returns no result, so
    // the script sees nil instead of an ID.
    if (logic == nullptr || !call.WorldPosition(1, 2, position) || !call.FiniteNumber(3, degrees) ||
        !call.EntityType(4, type) || !call.Player(5, player)) {
        return 0;
    }
    // EntityType accepts any entity type, so the building test is made separately, before the
    // placement is tried.
    if (!CBuilding::IsBuildingType(type)) return call.Fail("type %u is no building type", type), 0;
    // Degrees to radians, the product kept as a float.
    const auto radians = static_cast<float>(call.Lua().ToNumber(3) * 0.017453293005625408);
    // Filled by PlaceBuilding and used for the report when the returned site is 0; on success it
    // is not read.
    int32_t result = 0;
    // Runs the placement with the mask above, so all checks but the masked one can refuse the
    // site.
    const uint32_t site = logic->PlaceBuilding(player, 0, type, position, radians, result,
                                               kConstructionSitePlacementMask, true, false, false);
    if (site == 0) return call.Fail("the placement refused the site (code %d)", result), 0;
    return call.PushNumber(site);
}

int IsBuildingActiveScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingActive");
    const CBuilding* building = BuildingAt(call, 1);
    // Three outcomes: 1, 0, or nothing when the argument is no building. In Lua 0 counts as true,
    // so scripts have to compare the number.
    return building != nullptr ? call.PushNumber(building->IsActive ? 1 : 0) : 0;
}

int IsBuildingStoppableScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingStoppable");
    CBuilding* building = BuildingAt(call, 1);
    // Stoppable means that at least one worker is attached to the building as a workplace.
    // Construction workers do not count, and the limit applied by WorkersOf plays no part.
    return call.PushBool(building != nullptr &&
                         CAttachablePart::CountAttachments(building->ObserverEntities, ATTACHMENT_WORKER_WORKPLACE) != 0);
}

int IsBuildingStoppedScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingStopped");
    const CBuilding* building = BuildingAt(call, 1);
    // A missing building answers false, so false does not prove that a building is there and
    // running.
    return call.PushBool(building != nullptr && building->IsBuildingStopped());
}

// DEBUG_SetStoppedState(id, stopped): true when the state changed.
int DebugSetStoppedStateScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetStoppedState");
    CBuilding* building = BuildingAt(call, 1);
    // The result is the return value of SetStopped, not the new state: false may mean that the
    // building was already in that state or that there is no building.
    return call.PushBool(building != nullptr && building->SetStopped(call.Truth(2)));
}

int IsConstructionCompleteScript(lua_State* L) {
    CScriptCall call(L, "IsConstructionComplete");
    const CBuilding* building = BuildingAt(call, 1);
    // Returns the number 1 or 0, and nothing for a non-building, as IsBuildingActive does.
    return building != nullptr ? call.PushNumber(building->IsConstructionComplete() ? 1 : 0) : 0;
}

// Asks about the past where IsConstructionComplete asks about the present. It answers with a
// boolean, and with false for a missing building. The script name carries a prefix that the C++
// name lacks.
int HasEverBeenFullyConstructedScript(lua_State* L) {
    CScriptCall call(L, "Building_HasEverBeenFullyConstructed");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushBool(building != nullptr && building->WasEverFullyConstructed());
}

// IsBuilding(id): 1 for a building that is no wall; ID 0 is no error.
int IsBuildingScript(lua_State* L) {
    CScriptCall call(L, "IsBuilding");
    // Scripts may pass 0 for no entity, and this answers before the lookup sees it. The number
    // test comes first so that an argument of another type takes the normal path.
    if (call.IsNumber(1) && call.Int(1) == 0) return call.PushNumber(0);
    CEntity* entity = call.EntityByID(1);
    // AsBuilding has to be tested first: it rules out null before the entity is dereferenced for
    // the category.
    return call.PushNumber(AsBuilding(entity) != nullptr && !IsWallBuilding(*entity) ? 1 : 0);
}

// Complement of IsBuilding among buildings: a given building satisfies exactly one of the two. The
// answer here is a boolean, there it is 1 or 0.
int IsWallScript(lua_State* L) {
    CScriptCall call(L, "IsWall");
    CEntity* entity = call.EntityByID(1);
    return call.PushBool(AsBuilding(entity) != nullptr && IsWallBuilding(*entity));
}

// The same limit cuts the list in WorkersOf, so GetWorkersForBuilding returns no more IDs than
// this number says. A missing building gives 0.
int GetMaxNumWorkersInBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetMaxNumWorkersInBuilding");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushNumber(building != nullptr ? building->GetMaxWorkers() : 0);
}

// Gives the worker's entity type as a number, or 0 when the argument is no building.
int GetWorkerTypeByBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetWorkerTypeByBuilding");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushNumber(building != nullptr ? building->GetWorker() : 0);
}

int GetWorkersForBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetWorkersForBuilding");
    CBuilding* building = BuildingAt(call, 1, true);
    if (building == nullptr) return 0;
    const std::vector<uint32_t> workers = WorkersOf(*building);
    // Room for all values is secured before the first push. The workers come back as separate
    // results, not as a table, so an empty building returns nothing.
    if (!call.RoomFor(static_cast<int>(workers.size()))) return 0;
    for (const uint32_t id : workers) call.PushNumber(id);
    return static_cast<int>(workers.size());
}

int GetWorkersAndSpousesForBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetWorkersAndSpousesForBuilding");
    CBuilding* building = BuildingAt(call, 1, true);
    if (building == nullptr) return 0;
    const std::vector<uint32_t> workers = WorkersOf(*building);
    // Each worker takes two results, so twice the space is needed, and the count returned at the
    // end has to be doubled in the same way.
    if (!call.RoomFor(static_cast<int>(workers.size()) * 2)) return 0;
    for (const uint32_t id : workers) {
        call.PushNumber(id);
        // A worker without a spouse still gets a 0, which keeps the pairs aligned: workers 4 and
        // 9, with 20 as the spouse of 9, give 4, 0, 9, 20.
        call.PushNumber(SpouseOf(id));
    }
    return static_cast<int>(workers.size()) * 2;
}

int BuildingDoWorkersStrikeScript(lua_State* L) {
    CScriptCall call(L, "BuildingDoWorkersStrike");
    const CBuilding* building = BuildingAt(call, 1);
    if (building == nullptr) return 0;
    const CBuildingInhabitantAspect* aspect = building->GetInhabitantAspect();
    bool strikes = false;
    // A building without an inhabitant aspect has no needs to be critical and answers false,
    // whereas a non-building returns nothing.
    if (aspect != nullptr) {
        // One critical need from the list is enough. Once strikes is true the || skips the query
        // for the needs that follow.
        for (const int32_t need : kStrikeNeeds) strikes = strikes || aspect->IsNeedCritical(need);
    }
    return call.PushBool(strikes);
}

// The player's first building of the category; 0 for a bad player.
int KeyBuilding(lua_State* L, const char* name, uint32_t (CEntityManager::*find)(int32_t) const, bool mustExist) {
    // Shared body of the four lookups below. The finder is a pointer to a const member function of
    // the entity manager that takes the player and gives an ID.
    CScriptCall call(L, name);
    int32_t player = 0;
    // The flag chooses the stricter ExistingPlayer check for headquarters and storehouse;
    // cathedral and marketplace are content with Player.
    const bool valid = mustExist ? call.ExistingPlayer(1, player) : call.Player(1, player);
    CEntityManager* entities = GetEntityManager();
    if (!valid || entities == nullptr) return call.PushNumber(0);
    // The inner parentheses are required, because a call binds more tightly than the ->* operator.
    return call.PushNumber((entities->*find)(player));
}

int GetHeadquartersScript(lua_State* L) {
    return KeyBuilding(L, "GetHeadquarters", &CEntityManager::GetHeadquartersID, true);
}
int GetStoreHouseScript(lua_State* L) {
    return KeyBuilding(L, "GetStoreHouse", &CEntityManager::GetStoreHouseID, true);
}
int GetCathedralScript(lua_State* L) {
    return KeyBuilding(L, "GetCathedral", &CEntityManager::GetCathedralID, false);
}
int GetMarketplaceScript(lua_State* L) {
    return KeyBuilding(L, "GetMarketplace", &CEntityManager::GetMarketplaceID, false);
}

// GetBuildingsByPlayer(player, includeWalls): at most 230 IDs.
int GetBuildingsByPlayerScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingsByPlayer");
    int32_t player = 0;
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    CEntityManager* entities = GetEntityManager();
    // The managers are tested before the player argument is read. Any failure returns no values,
    // which a script cannot tell from a player without buildings.
    if (players == nullptr || entities == nullptr || !call.ExistingPlayer(1, player)) return 0;
    const bool includeWalls = call.Truth(2);
    std::vector<uint32_t> ids;
    // The walk covers the player's entities, so the loop itself has to pick out the buildings and
    // drop the walls.
    CPlayerEntityTypeIterator each(*players, player, 0u, nullptr);
    // The size is tested before Next, so the walk stops as soon as 230 IDs are held. The limit
    // counts accepted buildings; skipped entities and walls use up none of it.
    while (ids.size() < static_cast<size_t>(kMaxBuildingsOfPlayer) && each.Next()) {
        const CEntity* entity = entities->LookupEntityByID(each.GetCurrent());
        // An ID may fail to resolve, so null is tested before the category is read.
        if (entity == nullptr || entity->GetAccessCategory() != kAccessCategoryBuilding) continue;
        if (!includeWalls && IsWallBuilding(*entity)) continue;
        ids.push_back(entity->GetID());
    }
    // The list is complete before anything is pushed, so a refusal for lack of room leaves no
    // partial result.
    if (!call.RoomFor(static_cast<int>(ids.size()))) return 0;
    for (const uint32_t id : ids) call.PushNumber(id);
    return static_cast<int>(ids.size());
}

int GetBuildingApproachPositionScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingApproachPosition");
    const CBuilding* building = BuildingAt(call, 1, true);
    if (building == nullptr) return 0;
    const C2DVector position = building->GetEntrancePosition();
    // Gives the entrance position, not the building's centre, as two separate results X and Y. A
    // non-building returns nothing, so both come out as nil.
    return call.PushNumbers({position.X, position.Y});
}

int GetFoundationTopScript(lua_State* L) {
    CScriptCall call(L, "GetFoundationTop");
    CEntity* entity = call.EntityByID(1);
    // Works for any entity, not just buildings, and gives 0 when the entity is missing.
    return call.PushNumber(entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_TOP_ENTITY_FOUNDATION) : 0);
}

int SpawnEntityInBuildingScript(lua_State* L) {
    CScriptCall call(L, "SpawnEntityInBuilding");
    uint32_t type = 0;
    CGameLogic* logic = CGameLogic::Get();
    // The type is argument 1 and the building argument 2. Every failure here answers the number 0,
    // in contrast to CreateConstructionSite, which returns nothing.
    if (logic == nullptr || !call.EntityType(1, type)) return call.PushNumber(0);
    const CBuilding* building = BuildingAt(call, 2);
    return call.PushNumber(building != nullptr ? logic->CreateEntityAtBuilding(type, building->GetID()) : 0);
}

// SetBuildingSubAnim(id, index, name): the building plays the animation
// looped on its sub-animation slot.
int SetBuildingSubAnimScript(lua_State* L) {
    CScriptCall call(L, "SetBuildingSubAnim");
    CBuilding* building = BuildingAt(call, 1);
    if (building == nullptr) return 0;
    const char* name = call.Text(3);
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(kAnimationsIDManagerKey);
    // Animation 0 results from a missing or empty name or a missing manager. The event is sent all
    // the same with 0 as its animation, so a wrong name does not end the call early.
    const uint32_t animation =
        name != nullptr && *name != '\0' && animations != nullptr ? animations->GetIDByName(name) : 0;
    // The slot index is argument 2 and is passed on as given; which slots exist is a matter for
    // the building's handling of the event.
    CEventSubAnim play(kEventSubAnim, animation, call.Int(2), false, true);
    building->HandleEvent(play);
    return 0;
}

// The switch names no player or building, so it applies to placement checks in general and lasts
// until the opposite function is called. Scripts that turn the checks off should turn them on
// again afterwards.
int ActivateBuildingPlacementChecksScript(lua_State* L) {
    CScriptCall call(L, "ActivateBuildingPlacementChecks");
    SetBuildingPlacementChecksActive(true);
    return 0;
}

int DeactivateBuildingPlacementChecksScript(lua_State* L) {
    CScriptCall call(L, "DeactivateBuildingPlacementChecks");
    SetBuildingPlacementChecksActive(false);
    return 0;
}

// --- knock-down, fire and repair ----------------------------------------------------------------

int CanBeKnockedDownScript(lua_State* L) {
    CScriptCall call(L, "CanBeKnockedDown");
    CBuilding* building = BuildingAt(call, 1);
    // Asks about this building in its present state, while CanBuildingBeSelectedForKnockDown below
    // uses the separate test by type.
    return call.PushBool(building != nullptr && building->CanBeKnockedDown(false));
}

int CanBuildingBeSelectedForKnockDownScript(lua_State* L) {
    CScriptCall call(L, "CanBuildingBeSelectedForKnockDown");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushBool(building != nullptr && building->CanBeKnockedDownByType());
}

int CanCancelKnockDownBuildingScript(lua_State* L) {
    CScriptCall call(L, "CanCancelKnockDownBuilding");
    const CBuilding* building = BuildingAt(call, 1);
    // Three conditions must hold together: the type allows knock-down, the building is waiting for
    // it, and its progress is exactly 1.0. A building at 0.99 can no longer, or not yet, be
    // cancelled.
    return call.PushBool(building != nullptr && building->CanBeKnockedDownByType() && building->WaitingForKnockDown &&
                         building->ConstructionProgress == 1.0f);
}

int IsBuildingBeingKnockedDownScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingBeingKnockedDown");
    const CBuilding* building = BuildingAt(call, 1);
    // Reads the same waiting flag that the cancel test uses, without the conditions on type and
    // progress. This can therefore be true while cancelling is refused.
    return call.PushBool(building != nullptr && building->WaitingForKnockDown);
}

int IsFireAlarmActiveAtBuildingScript(lua_State* L) {
    CScriptCall call(L, "IsFireAlarmActiveAtBuilding");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushBool(building != nullptr && building->FireAlarmActive);
}

int IsRepairAlarmActiveAtBuildingScript(lua_State* L) {
    CScriptCall call(L, "IsRepairAlarmActiveAtBuilding");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushBool(building != nullptr && building->RepairAlarmActive);
}

int CanFireAlarmBeActivatedScript(lua_State* L) {
    CScriptCall call(L, "CanFireAlarmBeActivated");
    const CBuilding* building = BuildingAt(call, 1);
    // Alarm kind 1 is fire and kind 2 is repair throughout these functions. The number has to
    // match the one SwitchAlarm is given.
    return call.PushBool(building != nullptr && building->CanAlarmBeActivated(1));
}

int CanRepairAlarmBeActivatedScript(lua_State* L) {
    CScriptCall call(L, "CanRepairAlarmBeActivated");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushBool(building != nullptr && building->CanAlarmBeActivated(2));
}

// Starts an inactive alarm on true, stops an active one on false.
void SwitchAlarm(CBuilding& building, int32_t kind, bool on) {
    // The state is read once before either branch, so a call performs at most one change. An alarm
    // stopped by the first line cannot be started again by the second.
    const bool active = building.IsAlarmActive(kind);
    // Asking for the state the alarm already has does nothing, so scripts can repeat the call
    // without restarting a running alarm.
    if (active && !on) building.StopAlarm(kind);
    if (!active && on) building.StartAlarm(kind);
}

int BuildingSetFireAlarmScript(lua_State* L) {
    CScriptCall call(L, "BuildingSetFireAlarm");
    // The building comes through the Entity lookup, while SetRepairAlarm uses EntityByID. The
    // truth value is read after a building has been found.
    if (CBuilding* building = BuildingAt(call, 1, true)) SwitchAlarm(*building, 1, call.Truth(2));
    return 0;
}

int SetRepairAlarmScript(lua_State* L) {
    CScriptCall call(L, "SetRepairAlarm");
    if (CBuilding* building = BuildingAt(call, 1)) SwitchAlarm(*building, 2, call.Truth(2));
    return 0;
}

int IsBurningScript(lua_State* L) {
    CScriptCall call(L, "IsBurning");
    const CBuilding* building = BuildingAt(call, 1);
    // Burning is derived from the fire size, with no flag of its own, so it agrees with
    // GetFireSize: true exactly when that gives more than 0.
    return call.PushBool(building != nullptr && building->FireSize > 0.0f);
}

int GetFireSizeScript(lua_State* L) {
    CScriptCall call(L, "GetFireSize");
    const CBuilding* building = BuildingAt(call, 1);
    return call.PushNumber(building != nullptr ? building->FireSize : 0.0f);
}

int BuildingIsAutoRepairDisabledScript(lua_State* L) {
    CScriptCall call(L, "BuildingIsAutoRepairDisabled");
    const CBuilding* building = BuildingAt(call, 1, true);
    // The stored flag is negative: true means that automatic repair is off. A non-building returns
    // nothing, which in a Lua condition reads like false.
    return building != nullptr ? call.PushBool(building->NoAutoRepair) : 0;
}

int BuildingSetAutoRepairDisableScript(lua_State* L) {
    CScriptCall call(L, "BuildingSetAutoRepairDisable");
    // Passing true turns automatic repair off and false turns it back on, in line with the flag's
    // negative sense.
    if (CBuilding* building = BuildingAt(call, 1, true)) building->NoAutoRepair = call.Truth(2);
    return 0;
}

int IsInMourningScript(lua_State* L) {
    CScriptCall call(L, "IsInMourning");
    const CBuilding* building = BuildingAt(call, 1);
    const CBuildingInhabitantAspect* aspect = building != nullptr ? building->GetInhabitantAspect() : nullptr;
    // Mourning lasts as long as the remaining value in milliseconds is above 0. Buildings without
    // an inhabitant aspect answer false.
    return call.PushBool(aspect != nullptr && aspect->WorkerMourningDurationMS > 0);
}

// --- questions to the building's behaviors -------------------------------------------------------

int IsAutoFillActiveScript(lua_State* L) {
    // Any entity may be asked, because the question goes out as an event and needs no building
    // class. The answer is 1 or 0, with 0 for a missing entity too.
    CScriptCall call(L, "IsAutoFillActive");
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr && ValueQuery(*entity, kEventIsAutoFillActive) ? 1 : 0);
}

int IsReplaceableBuildingScript(lua_State* L) {
    CScriptCall call(L, "IsReplaceableBuilding");
    CEntity* entity = call.Entity(1);
    // Differs from IsAutoFillActive in both answers: a boolean for an entity, and nothing at all
    // for a missing one.
    return entity != nullptr ? call.PushBool(ValueQuery(*entity, kEventIsReplaceableBuilding)) : 0;
}

// Asks whether a replacement is going on now, while IsReplaceableBuilding asks whether one is
// possible.
int IsBuildingCurrentlyReplacedScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingCurrentlyReplaced");
    CEntity* entity = call.Entity(1);
    return entity != nullptr ? call.PushBool(ValueQuery(*entity, EVENT_IS_BEING_REPLACED)) : 0;
}

// The gatherer building's optional huntables of kind 1 or 2 (the building
// itself, else a behavior that keeps them); null (reported) for another kind
// or entity.
IOptionalHuntables* HuntablesAt(CScriptCall& call, CEntity*& entity, int32_t& kind) {
    // Both outputs are written before any check, so they may hold null or an invalid kind. Callers
    // may use them after a non-null return, when the entity exists and the kind is 1 or 2.
    entity = call.Entity(1);
    kind = call.Int(2);
    if (entity == nullptr) return nullptr;
    if (!call.IsNumber(2) || (kind != 1 && kind != 2)) return call.Fail("kind %d is not 1 or 2", kind), nullptr;
    // The interface is tried on the entity itself first and on its behaviors second. The pointer
    // belongs to the entity or its behavior, so it should be used within the call and not be kept.
    if (auto* building = dynamic_cast<IOptionalHuntables*>(entity)) return building;
    IOptionalHuntables* huntables = FindBehaviorInterface<IOptionalHuntables>(*entity);
    if (huntables == nullptr) call.Fail("entity %u is no gatherer building", entity->GetID());
    return huntables;
}

int SetOptionalHuntableStateScript(lua_State* L) {
    CScriptCall call(L, "SetOptionalHuntableState");
    CEntity* entity = nullptr;
    int32_t kind = 0;
    // The new state in argument 3 is read once the entity and kind have been accepted; on a
    // failure nothing changes.
    if (IOptionalHuntables* huntables = HuntablesAt(call, entity, kind)) huntables->SetActive(kind, call.Truth(3));
    return 0;
}

int GetOptionalHuntableStateScript(lua_State* L) {
    CScriptCall call(L, "GetOptionalHuntableState");
    CEntity* entity = nullptr;
    int32_t kind = 0;
    IOptionalHuntables* huntables = HuntablesAt(call, entity, kind);
    // Nothing is returned when the entity or kind is refused, so a script can tell a refusal from
    // an inactive kind, which gives false.
    return huntables != nullptr ? call.PushBool(huntables->IsActive(kind)) : 0;
}

int GetOptionalHuntableCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetOptionalHuntableCategory");
    CEntity* entity = nullptr;
    int32_t kind = 0;
    // The huntables themselves are not needed here. The call checks the arguments and fills entity
    // and kind, which are used below.
    if (HuntablesAt(call, entity, kind) == nullptr) return 0;
    // The category belongs to the entity type, not to the single building, so it is read from the
    // type's properties. Properties of another class give 0.
    const auto* props = dynamic_cast<const CGathererBuildingProperties*>(GetEntityTypeProps(entity->EntityType));
    if (props == nullptr) return call.PushNumber(0);
    // HuntablesAt has let through 1 and 2 alone, so anything but 1 is kind 2 here.
    return call.PushNumber(kind == 1 ? props->OptionalHuntableCategory1 : props->OptionalHuntableCategory2);
}

// Both macros bind a function under "Logic" but add it to different lists. Functions that change
// the game mostly use LOGIC_GLOBAL and queries use LOGIC_BOTH; DEBUG_SetStoppedState and
// SetRepairAlarm change state and are still in the second group.
#define LOGIC_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define LOGIC_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The name given here has to agree with the one in the function's CScriptCall, or with the one
// passed to KeyBuilding for the four key buildings.
LOGIC_GLOBAL("CreateConstructionSite", CreateConstructionSiteScript);
LOGIC_BOTH("IsBuildingActive", IsBuildingActiveScript);
LOGIC_BOTH("IsBuildingStoppable", IsBuildingStoppableScript);
LOGIC_BOTH("IsBuildingStopped", IsBuildingStoppedScript);
LOGIC_BOTH("DEBUG_SetStoppedState", DebugSetStoppedStateScript);
LOGIC_BOTH("IsConstructionComplete", IsConstructionCompleteScript);
LOGIC_BOTH("Building_HasEverBeenFullyConstructed", HasEverBeenFullyConstructedScript);
LOGIC_BOTH("IsBuilding", IsBuildingScript);
LOGIC_BOTH("IsWall", IsWallScript);
LOGIC_BOTH("GetMaxNumWorkersInBuilding", GetMaxNumWorkersInBuildingScript);
LOGIC_BOTH("GetWorkerTypeByBuilding", GetWorkerTypeByBuildingScript);
LOGIC_BOTH("GetWorkersForBuilding", GetWorkersForBuildingScript);
LOGIC_BOTH("GetWorkersAndSpousesForBuilding", GetWorkersAndSpousesForBuildingScript);
LOGIC_BOTH("BuildingDoWorkersStrike", BuildingDoWorkersStrikeScript);
LOGIC_BOTH("GetHeadquarters", GetHeadquartersScript);
LOGIC_BOTH("GetStoreHouse", GetStoreHouseScript);
LOGIC_BOTH("GetCathedral", GetCathedralScript);
LOGIC_BOTH("GetMarketplace", GetMarketplaceScript);
LOGIC_BOTH("GetBuildingsByPlayer", GetBuildingsByPlayerScript);
LOGIC_BOTH("GetBuildingApproachPosition", GetBuildingApproachPositionScript);
LOGIC_BOTH("GetFoundationTop", GetFoundationTopScript);
LOGIC_GLOBAL("SpawnEntityInBuilding", SpawnEntityInBuildingScript);
LOGIC_GLOBAL("SetBuildingSubAnim", SetBuildingSubAnimScript);
LOGIC_GLOBAL("ActivateBuildingPlacementChecks", ActivateBuildingPlacementChecksScript);
LOGIC_GLOBAL("DeactivateBuildingPlacementChecks", DeactivateBuildingPlacementChecksScript);
LOGIC_BOTH("CanBeKnockedDown", CanBeKnockedDownScript);
LOGIC_BOTH("CanBuildingBeSelectedForKnockDown", CanBuildingBeSelectedForKnockDownScript);
LOGIC_BOTH("CanCancelKnockDownBuilding", CanCancelKnockDownBuildingScript);
LOGIC_BOTH("IsBuildingBeingKnockedDown", IsBuildingBeingKnockedDownScript);
LOGIC_BOTH("IsFireAlarmActiveAtBuilding", IsFireAlarmActiveAtBuildingScript);
LOGIC_BOTH("IsRepairAlarmActiveAtBuilding", IsRepairAlarmActiveAtBuildingScript);
LOGIC_BOTH("CanFireAlarmBeActivated", CanFireAlarmBeActivatedScript);
LOGIC_BOTH("CanRepairAlarmBeActivated", CanRepairAlarmBeActivatedScript);
// The fire alarm setter is in the global list, while its repair counterpart below is in the other.
// Moving either changes where scripts can find it.
LOGIC_GLOBAL("BuildingSetFireAlarm", BuildingSetFireAlarmScript);
LOGIC_BOTH("SetRepairAlarm", SetRepairAlarmScript);
LOGIC_BOTH("IsBurning", IsBurningScript);
LOGIC_BOTH("GetFireSize", GetFireSizeScript);
LOGIC_BOTH("BuildingIsAutoRepairDisabled", BuildingIsAutoRepairDisabledScript);
LOGIC_GLOBAL("BuildingSetAutoRepairDisable", BuildingSetAutoRepairDisableScript);
LOGIC_BOTH("IsInMourning", IsInMourningScript);
LOGIC_BOTH("IsAutoFillActive", IsAutoFillActiveScript);
LOGIC_BOTH("IsReplaceableBuilding", IsReplaceableBuildingScript);
LOGIC_BOTH("IsBuildingCurrentlyReplaced", IsBuildingCurrentlyReplacedScript);
LOGIC_GLOBAL("SetOptionalHuntableState", SetOptionalHuntableStateScript);
LOGIC_BOTH("GetOptionalHuntableState", GetOptionalHuntableStateScript);
LOGIC_BOTH("GetOptionalHuntableCategory", GetOptionalHuntableCategoryScript);

#undef LOGIC_GLOBAL
#undef LOGIC_BOTH

}  // namespace
}  // namespace EGL::BuildingScript
