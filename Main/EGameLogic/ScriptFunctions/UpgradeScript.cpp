// The "Logic" functions over the upgrades of buildings: the upgrade
// categories of player 1's upgrade manager, levels, starting and testing
// upgrades, upgrade costs and the materials of special upgrades.  A map keeps
// a building's level as its command line
// "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,<level>,0);",
// which the logic runs when the map is loaded.

#include <algorithm>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::UpgradeScript {
namespace {

// Limits the count a script may ask for, because that count sizes the result buffer before the
// search: at most 1000 IDs of 4 bytes, or 4000 bytes.
constexpr int32_t kMaxBuildingsByCategory = 1000;

// Player 1's upgrade manager, which holds the categories for every player
// (null without one).
const CUpgradeManager* CategoryManager() {
    // Each step is tested before the next, so the answer is also null without a game logic, a
    // player manager or a player 1. The callers then act as if no category existed.
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    const CPlayerStatus* status = players != nullptr ? players->GetPlayerStatus(1) : nullptr;
    return status != nullptr ? status->GetBuildingUpgradeManager() : nullptr;
}

// The building at the argument (by ID or, when byName, by script name too);
// an entity that is no building is reported.
CBuilding* BuildingArgument(CScriptCall& call, int index, bool byName) {
    CEntity* entity = byName ? call.Entity(index) : call.EntityByID(index);
    CBuilding* building = entity != nullptr ? entity->CastToBuilding() : nullptr;
    // Only an entity that was found but is no building is reported here; a failed lookup gets no
    // second message from this function.
    if (entity != nullptr && building == nullptr) call.Fail("entity %u is no building", entity->GetID());
    return building;
}

int GetUpgradeCategoryByBuildingTypeScript(lua_State* L) {
    CScriptCall call(L, "GetUpgradeCategoryByBuildingType");
    const CUpgradeManager* manager = CategoryManager();
    // A non-number, zero or a negative number becomes 0 before the cast. Cast directly, -1 would
    // turn into the type 4294967295.
    const uint32_t type = call.IsNumber(1) && call.Int(1) > 0 ? static_cast<uint32_t>(call.Int(1)) : 0u;
    if (!IsValidID(GetEntityTypeIDs(), type)) {
        // An argument that was turned into 0 above is answered with 0 and no report; only a
        // positive number that is no entity type is reported.
        if (type != 0) call.Fail("argument 1 is no entity type");
        return call.PushNumber(0);
    }
    return call.PushNumber(manager != nullptr ? manager->GetCategoryOfType(type) : 0);
}

// The count, then the chain of the category; only 0 for an unknown one.
int GetBuildingTypesInUpgradeCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingTypesInUpgradeCategory");
    const CUpgradeManager* manager = CategoryManager();
    std::vector<uint32_t> types;
    // When this test fails the list stays empty, and the script receives the single value 0 as the
    // count.
    if (manager != nullptr && call.IsNumber(1) && call.Int(1) > 0) {
        manager->GetTypesOfCategory(static_cast<uint32_t>(call.Int(1)), types);
    }
    // The count needs a place beside the IDs, so a chain of 3 types asks for room for 4 values.
    // Without that room nothing is pushed, not even the count.
    if (!call.RoomFor(static_cast<int>(types.size()) + 1)) return 0;
    call.PushNumber(static_cast<double>(types.size()));
    // A Lua function returns how many values it pushed. The count comes first and the IDs follow,
    // so 3 types make 4 results.
    return 1 + call.PushIDs(types);
}

// GetBuildingsByUpgradeCategory(category, player, x, y, radius, n): the
// player's buildings of the category within the radius, nearest first.
int GetBuildingsByUpgradeCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingsByUpgradeCategory");
    int32_t player = 0;
    C2DVector centre;
    float radius = 0.0f;
    const CUpgradeManager* manager = CategoryManager();
    const CEntityManager* entities = GetEntityManager();
    // The arguments are tested from left to right, and the first bad one ends the call with no
    // results. The position takes up arguments 3 and 4.
    if (!call.Player(2, player) || !call.FinitePosition(3, 4, centre) || !call.FiniteNumber(5, radius)) return 0;
    const int32_t n = call.Int(6);
    if (!call.IsNumber(6) || n < 0 || n > kMaxBuildingsByCategory) {
        // The comma drops the result of the report and returns 0, so the script gets no values.
        return call.Fail("the count is not 0 to %d", kMaxBuildingsByCategory), 0;
    }
    const uint32_t category = call.IsNumber(1) && call.Int(1) > 0 ? static_cast<uint32_t>(call.Int(1)) : 0u;
    // A count of 0 or a category that is not a positive number is no error here: the call simply
    // has no results.
    if (manager == nullptr || entities == nullptr || n == 0 || category == 0) return 0;
    std::vector<uint32_t> types;
    manager->GetTypesOfCategory(category, types);
    // A category without types ends the call here, so the search is never given an empty type
    // list.
    if (types.empty()) return 0;
    // The search receives the category twice, as its list of types and as this predicate, which is
    // built on the same manager and must not outlive it.
    const CUpgradeCategoryPredicate predicate(*manager, category);
    // The buffer has its full size before the search, which writes the IDs through a plain pointer
    // and is told n as the limit.
    std::vector<uint32_t> found(static_cast<size_t>(n));
    // A radius of 0 would accept any distance in the area search.
    const float squared = std::max(radius * radius, 1e-6f);
    // The distance is passed squared: a radius of 5 goes in as 25, and a radius of 0 as 0.000001,
    // which is a reach of 0.001. A negative radius acts like its positive value, since the sign is
    // lost in the square.
    const uint32_t count = entities->GetPlayerEntitiesInArea(player, found.data(), centre, squared, types,
                                                             static_cast<uint32_t>(n), &predicate, false);
    // Cuts off the unused zeros at the end of the buffer. With n at 10, a count of 3 leaves 3 IDs,
    // and a count above 10 still leaves 10, so resizing never adds entries.
    found.resize(std::min<uint32_t>(count, static_cast<uint32_t>(n)));
    return call.PushIDs(found);
}

// IsBuildingUpgradable(building, force, unused)
int IsBuildingUpgradableScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingUpgradable");
    const CBuilding* building = BuildingArgument(call, 1, true);
    // A missing entity or one that is no building answers false, the same as a building that
    // cannot be upgraded.
    return call.PushBool(building != nullptr && building->IsUpgradable(call.Bool(2)));
}

int UpgradeBuildingScript(lua_State* L) {
    CScriptCall call(L, "UpgradeBuilding");
    // The building is taken by ID only, and the script is not told whether the request was
    // granted; the other functions here have to be asked for that.
    if (CBuilding* building = BuildingArgument(call, 1, false)) building->RequestUpgrade();
    return 0;
}

// GetUpgradeLevel(id): the level reached; while an upgrade runs, the one
// before it.  ID 0 is no error.
int GetUpgradeLevelScript(lua_State* L) {
    CScriptCall call(L, "GetUpgradeLevel");
    if (call.IsNumber(1) && call.Int(1) == 0) return call.PushNumber(0);
    // The lookup result goes into the cast unchecked, so this relies on the cast passing null on.
    // An entity of another kind ends up as level 0.
    const CUpgradableBuilding* building = CastEntityToUpgradableBuilding(call.EntityByID(1));
    return call.PushNumber(building != nullptr ? building->GetUpgradeLevel() : 0);
}

int GetMaxUpgradeLevelScript(lua_State* L) {
    CScriptCall call(L, "GetMaxUpgradeLevel");
    // ID 0 is answered before the lookup, as in GetUpgradeLevel, so both functions treat it alike.
    if (call.IsNumber(1) && call.Int(1) == 0) return call.PushNumber(0);
    const CUpgradableBuilding* building = CastEntityToUpgradableBuilding(call.EntityByID(1));
    return call.PushNumber(building != nullptr ? building->GetMaxUpgradeLevel() : 0);
}

int IsBuildingBeingUpgradedScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingBeingUpgraded");
    // Unlike the two level functions, this one looks the entity up by script name as well as by
    // ID.
    const CUpgradableBuilding* building = CastEntityToUpgradableBuilding(call.Entity(1));
    return call.PushBool(building != nullptr && building->IsBeingUpgraded());
}

int CanCancelUpgradeBuildingScript(lua_State* L) {
    CScriptCall call(L, "CanCancelUpgradeBuilding");
    // By ID only; anything that is no building answers false after the report.
    const CBuilding* building = BuildingArgument(call, 1, false);
    return call.PushBool(building != nullptr && building->CanCancelUpgrade());
}

// SetUpgradableBuildingState(id, level, ignored): the level (within the
// type's levels) with full health; nothing for another entity.
int SetUpgradableBuildingStateScript(lua_State* L) {
    CScriptCall call(L, "SetUpgradableBuildingState");
    CUpgradableBuilding* building = CastEntityToUpgradableBuilding(call.EntityByID(1));
    if (building == nullptr) return 0;
    // The level is tested after the entity, so a bad level is reported only for an upgradable
    // building.
    if (!call.IsNumber(2)) {
        call.Fail("argument 2 is no level");
        return 0;
    }
    // The level is handed over as the script gave it; holding it within the type's levels is left
    // to the building.
    building->SetUpgradeLevel(call.Int(2));
    return 0;
}

int IsBuildingAutomaticallyUpgradableScript(lua_State* L) {
    CScriptCall call(L, "IsBuildingAutomaticallyUpgradable");
    const CBuilding* building = BuildingArgument(call, 1, false);
    const CBuildingProps* props = building != nullptr ? building->GetBuildingProps() : nullptr;
    // Without a building or its properties nothing is pushed, so the script sees nil and not
    // false.
    return props != nullptr ? call.PushBool(props->IsAutomaticallyUpgradable) : 0;
}

// GetBuildingUpgradeCostByGoodType(building, good): the amount in the costs
// of the building's next upgrade.
int GetBuildingUpgradeCostByGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingUpgradeCostByGoodType");
    const CBuilding* building = BuildingArgument(call, 1, true);
    if (building == nullptr) return call.PushNumber(0);
    // A good that is no positive number becomes 0, and 0 skips the lookup in the costs below.
    const uint32_t good = call.IsNumber(2) && call.Int(2) > 0 ? static_cast<uint32_t>(call.Int(2)) : 0u;
    CGoodAmounts costs;
    // The number of upgrades is passed as the step to price, which makes it the next one: a
    // building that answers 2 is asked for the costs of step 2.
    building->GetUpgradeCosts(costs, building->GetNumberOfUpgrades());
    return call.PushNumber(good != 0 ? costs.GetAmount(good) : 0);
}

// The pointer to member selects which of the building's two lists is pushed, so both script
// functions share the same lookup and the same handling of a wrong entity.
int PushSpecialUpgradeMaterials(lua_State* L, const char* name, CGoodAmounts CSpecialUpgradableBuilding::*list) {
    CScriptCall call(L, name);
    const CSpecialUpgradableBuilding* building = CastEntityToSpecialUpgradableBuilding(call.Entity(1));
    // An entity that is no special upgradable building gives no results.
    return building != nullptr ? call.PushGoodAmounts(building->*list) : 0;
}

int GetMaterialsRequiredForSpecialUpgradeScript(lua_State* L) {
    return PushSpecialUpgradeMaterials(L, "GetMaterialsRequiredForSpecialUpgrade",
                                       &CSpecialUpgradableBuilding::TotalRequiredForUpgrade);
}

int GetMaterialsArrivedAtSpecialUpgradeScript(lua_State* L) {
    return PushSpecialUpgradeMaterials(L, "GetMaterialsArrivedAtSpecialUpgrade",
                                       &CSpecialUpgradableBuilding::ArrivedAtUpgradeSite);
}

// GetPrestigePointsForBuildingUpgrade(type, level): 0 beyond the list.
int GetPrestigePointsForBuildingUpgradeScript(lua_State* L) {
    CScriptCall call(L, "GetPrestigePointsForBuildingUpgrade");
    uint32_t type = 0;
    const CEntityProps* props = nullptr;
    if (!call.EntityType(1, type, &props)) return call.PushNumber(0);
    // The list of points exists only in the properties of special upgradable buildings. Any other
    // entity type gives null here and is answered with 0.
    const auto* special = dynamic_cast<const CSpecialUpgradableBuildingProps*>(props);
    const int32_t level = call.Int(2);
    // Levels count from 0: a list of 3 entries serves the levels 0, 1 and 2, and level 3 answers
    // 0. The null test has to come first, because the size is read through the same pointer.
    if (special == nullptr || !call.IsNumber(2) || level < 0 ||
        static_cast<size_t>(level) >= special->PrestigePointsForUpgrade.size()) {
        return call.PushNumber(0);
    }
    return call.PushNumber(special->PrestigePointsForUpgrade[static_cast<size_t>(level)]);
}

#define UPGRADE_GLOBAL(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
// Used for the functions that only answer questions; UpgradeBuilding, which acts on a building,
// goes through the other macro.
#define UPGRADE_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

UPGRADE_BOTH("GetUpgradeCategoryByBuildingType", GetUpgradeCategoryByBuildingTypeScript);
UPGRADE_BOTH("GetBuildingTypesInUpgradeCategory", GetBuildingTypesInUpgradeCategoryScript);
UPGRADE_BOTH("GetBuildingsByUpgradeCategory", GetBuildingsByUpgradeCategoryScript);
UPGRADE_BOTH("IsBuildingUpgradable", IsBuildingUpgradableScript);
UPGRADE_GLOBAL("UpgradeBuilding", UpgradeBuildingScript);
UPGRADE_BOTH("GetUpgradeLevel", GetUpgradeLevelScript);
UPGRADE_BOTH("GetMaxUpgradeLevel", GetMaxUpgradeLevelScript);
UPGRADE_BOTH("IsBuildingBeingUpgraded", IsBuildingBeingUpgradedScript);
UPGRADE_BOTH("CanCancelUpgradeBuilding", CanCancelUpgradeBuildingScript);
// This one goes into the script table registry and uses neither macro. Maps store its name and
// argument order in their command lines, so changing either would break the levels kept there.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "SetUpgradableBuildingState",
                    SetUpgradableBuildingStateScript);
UPGRADE_BOTH("IsBuildingAutomaticallyUpgradable", IsBuildingAutomaticallyUpgradableScript);
UPGRADE_BOTH("GetBuildingUpgradeCostByGoodType", GetBuildingUpgradeCostByGoodTypeScript);
UPGRADE_BOTH("GetMaterialsRequiredForSpecialUpgrade", GetMaterialsRequiredForSpecialUpgradeScript);
UPGRADE_BOTH("GetMaterialsArrivedAtSpecialUpgrade", GetMaterialsArrivedAtSpecialUpgradeScript);
UPGRADE_BOTH("GetPrestigePointsForBuildingUpgrade", GetPrestigePointsForBuildingUpgradeScript);

}  // namespace
}  // namespace EGL::UpgradeScript
