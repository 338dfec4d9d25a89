// The "Logic" functions over a player's goods: good categories, locked
// goods, the amounts in the player's out-stocks, the order in which
// building categories reserve a good, the goods produced and consumed over
// a time window, and the trade gatherers of the player's storehouse.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/GameStatistics.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::GoodsScript {
namespace {

// Pushes the numbers; none (reported) when Lua has no room for them.
int PushAll(CScriptCall& call, const std::vector<double>& values) {
    // The room for the whole list is asked for before the first push, so a script gets either all
    // the values or none. The returned count tells Lua how many results to take, so an empty list
    // looks the same to the script as a refused one.
    if (!call.RoomFor(static_cast<int>(values.size()))) return 0;
    for (const double value : values) call.PushNumber(value);
    return static_cast<int>(values.size());
}

// A time window of seconds (end offset, length): numbers of 0 or more.
bool Window(CScriptCall& call, uint32_t& offset, uint32_t& length) {
    // Both numbers are read before the test so that the report can show the pair as it was read.
    const int32_t a = call.Int(2);
    const int32_t b = call.Int(3);
    if (!call.IsNumber(2) || !call.IsNumber(3) || a < 0 || b < 0) {
        return call.Fail("the window (%d, %d) is not two counts of seconds", a, b);
    }
    // The conversion waits until negatives are ruled out, since -1 would turn into 4294967295
    // seconds. A refused window leaves both outputs as the caller set them.
    offset = static_cast<uint32_t>(a);
    length = static_cast<uint32_t>(b);
    return true;
}

// The player's storehouse; null (reported) without one.
CStoreHouse* StoreHouseOf(CScriptCall& call, int32_t player) {
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = entities != nullptr ? entities->LookupEntityByID(entities->GetStoreHouseID(player)) : nullptr;
    // The cast gives null both for a missing entity and for an entity of another class, so the
    // single test below covers those cases and a missing entity manager.
    auto* storehouse = dynamic_cast<CStoreHouse*>(entity);
    if (storehouse == nullptr) call.Fail("player %d has no storehouse", player);
    return storehouse;
}

// GetGoodTypesInGoodCategory(category): one number per good type in the category, as separate
// results and not as a table.
int GetGoodTypesInGoodCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTypesInGoodCategory");
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const auto category = static_cast<uint32_t>(call.Int(1));
    // The sign is tested on the signed value, because the converted category would have turned a
    // negative into a large positive number. The ID manager is asked last, only for a number of 1
    // or more.
    if (goods == nullptr || !call.IsNumber(1) || call.Int(1) < 1 ||
        !IsValidID(Tw::GetIDManagerByKey(kGoodCategoriesIDManagerKey), category)) {
        return call.Fail("argument 1 names no good category"), 0;
    }
    const std::vector<uint32_t>& types = goods->GetGoodTypesOfCategory(category);
    return PushAll(call, std::vector<double>(types.begin(), types.end()));
}

// GetLockedGoods(player): one result per locked good type. No results can mean that nothing is
// locked as well as that the player was refused.
int GetLockedGoodsScript(lua_State* L) {
    CScriptCall call(L, "GetLockedGoods");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    return PushAll(call, std::vector<double>(status->LockedGoodTypes.begin(), status->LockedGoodTypes.end()));
}

// IsGoodLocked(player, good): a bad player or good gives no result, which a script reads as nil,
// so it can be told apart from a pushed false.
int IsGoodLockedScript(lua_State* L) {
    CScriptCall call(L, "IsGoodLocked");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t good = 0;
    if (status == nullptr || !call.GoodType(2, good)) return 0;
    return call.PushBool(status->IsGoodLocked(good));
}

// SetGoodLockState(player, good, locked): the good is looked at only once the player has a status,
// and nothing changes unless both are accepted.
int SetGoodLockStateScript(lua_State* L) {
    CScriptCall call(L, "SetGoodLockState");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t good = 0;
    if (status != nullptr && call.GoodType(2, good)) status->SetGoodLockState(good, call.Truth(3));
    return 0;
}

// GetAmountsOfGoodsInPlayerOutstocks(player, good, ...): a pair per good
// argument, in order; a bad good reads as 0.
int GetAmountsOfGoodsInPlayerOutstocksScript(lua_State* L) {
    CScriptCall call(L, "GetAmountsOfGoodsInPlayerOutstocks");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    std::vector<double> pairs;
    // The top counts the player too, so the goods run from index 2 up to it: a player and three
    // goods give a top of 4, three rounds and six results. The pairs are gathered first and pushed
    // after the loop, which keeps the arguments and the results apart.
    const int count = call.Lua().GetTop();
    for (int index = 2; index <= count; ++index) {
        uint32_t good = 0;
        // A refused good still takes its place as the pair 0, 0, so the pairs after it stay in
        // step with the arguments. With the goods 7, a bad one and 9, the results are 7, its
        // amount, 0, 0, 9, its amount.
        if (!call.GoodType(index, good)) good = 0;
        pairs.push_back(good);
        pairs.push_back(good != 0 ? status->GetTotalGoodAmount(good) : 0);
    }
    return PushAll(call, pairs);
}

// GetResourceReservationOrderForGoodType(player, good): the categories come back as separate
// results, in the order in which the status holds them.
int GetResourceReservationOrderForGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetResourceReservationOrderForGoodType");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t good = 0;
    if (status == nullptr || !call.GoodType(2, good)) return 0;
    const std::vector<uint32_t>& order = status->GetReservationOrder(good);
    return PushAll(call, std::vector<double>(order.begin(), order.end()));
}

// ModifyOrderOfResourceReservationCategories(player, good, category, move): the last two arguments
// go on as read, and the answer of MoveReservationCategory is the result. A bad player or good
// gives false, so the script gets a boolean on either path.
int ModifyOrderOfResourceReservationCategoriesScript(lua_State* L) {
    CScriptCall call(L, "ModifyOrderOfResourceReservationCategories");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t good = 0;
    if (status == nullptr || !call.GoodType(2, good)) return call.PushBool(false);
    return call.PushBool(status->MoveReservationCategory(good, static_cast<uint32_t>(call.Int(3)), call.Int(4)));
}

// DEBUG_DisableReservationPriorities(player, flag): the switch sits in the status of that one
// player, and a later call with the opposite flag sets it back.
int DebugDisableReservationPrioritiesScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_DisableReservationPriorities");
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) status->DisableReservationPriorities = call.Truth(2);
    return 0;
}

// The (good, amount) pairs of the goods with statistics within the window;
// good 0 and amount 0 left out.
int GoodsInWindow(lua_State* L, const char* name, bool produced) {
    // The name comes from the wrapper, so the call is set up under the function that the script
    // really used.
    CScriptCall call(L, name);
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t offset = 0;
    uint32_t length = 0;
    if (status == nullptr || !Window(call, offset, length)) return 0;
    std::vector<double> pairs;
    for (const auto& [good, statistics] : status->GetStatistics().ProductionStatistics) {
        const uint32_t amount = produced ? statistics.CountProductionsInWindow(offset, length)
                                         : statistics.CountConsumptionsInWindow(offset, length);
        // Skipped goods leave no gap, so a script has to read the good from each pair and can't
        // count on its position. If good 5 has 3, good 6 has 0 and good 8 has 2, the results are
        // 5, 3, 8, 2, given that the statistics are walked in that order.
        if (good == 0 || amount == 0) continue;
        pairs.push_back(good);
        pairs.push_back(amount);
    }
    return PushAll(call, pairs);
}

// Both functions take (player, end offset, length) and differ only in which count GoodsInWindow
// reads.
int GetProducedGoodsForPlayerScript(lua_State* L) { return GoodsInWindow(L, "GetProducedGoodsForPlayer", true); }
int GetConsumedGoodsForPlayerScript(lua_State* L) { return GoodsInWindow(L, "GetConsumedGoodsForPlayer", false); }

// GetConsumedWaterDueToFireForPlayer(player, end offset, length): a single number from a counter
// of its own, beside the statistics per good. A bad player or window gives no result.
int GetConsumedWaterDueToFireForPlayerScript(lua_State* L) {
    CScriptCall call(L, "GetConsumedWaterDueToFireForPlayer");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t offset = 0;
    uint32_t length = 0;
    if (status == nullptr || !Window(call, offset, length)) return 0;
    return call.PushNumber(status->GetStatistics().WaterConsumptionDueToFire.CountConsumptionsInWindow(offset, length));
}

// GetPlayerUnreservedStorehouseSpace(player): without a storehouse there is no result, so a 0 that
// does arrive was read from a storehouse.
int GetPlayerUnreservedStorehouseSpaceScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerUnreservedStorehouseSpace");
    int32_t player = 0;
    if (!call.ExistingPlayer(1, player)) return 0;
    CStoreHouse* storehouse = StoreHouseOf(call, player);
    return storehouse != nullptr ? call.PushNumber(storehouse->GetUnreservedDepotSpace(0)) : 0;
}

// GetNumberOfTradeGatherers(player): failures also push 0 here, so the script can always calculate
// with the result but can't tell a missing storehouse from one without gatherers.
int GetNumberOfTradeGatherersScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfTradeGatherers");
    int32_t player = 0;
    if (!call.ExistingPlayer(1, player)) return call.PushNumber(0);
    const CStoreHouse* storehouse = StoreHouseOf(call, player);
    return call.PushNumber(storehouse != nullptr ? storehouse->CountTradeGatherers() : 0);
}

// GetAmountOfGoodsToBeGatheredByTradeGatherers(player, good): what the
// storehouse's trade gatherers of that good still have to gather; 0.
int GetAmountOfGoodsToBeGatheredByTradeGatherersScript(lua_State* L) {
    CScriptCall call(L, "GetAmountOfGoodsToBeGatheredByTradeGatherers");
    int32_t player = 0;
    uint32_t good = 0;
    if (!call.ExistingPlayer(1, player) || !call.GoodType(2, good)) return call.PushNumber(0);
    const CStoreHouse* storehouse = StoreHouseOf(call, player);
    return call.PushNumber(storehouse != nullptr ? storehouse->GetAmountToBeGatheredOfGood(good) : 0);
}

// StartTradeGoodGathering(player, partner, good, amount, price factor): the
// trade gatherer sent, 0 when none went.
int StartTradeGoodGatheringScript(lua_State* L) {
    CScriptCall call(L, "StartTradeGoodGathering");
    int32_t player = 0;
    int32_t partner = 0;
    uint32_t good = 0;
    float factor = 0.0f;
    // The checks run from left to right and stop at the first bad argument. Each failure in this
    // function pushes 0, so the script gets one number on every path.
    if (!call.ExistingPlayer(1, player) || !call.ExistingPlayer(2, partner) || !call.GoodType(3, good) ||
        !call.FiniteNumber(5, factor)) {
        return call.PushNumber(0);
    }
    const int32_t amount = call.Int(4);
    // The amount is tested while still signed, as -1 would otherwise become an order for
    // 4294967295 goods. The comma reports first and then returns the count of the pushed 0.
    if (amount <= 0) return call.Fail("amount %d is not above 0", amount), call.PushNumber(0);
    CStoreHouse* storehouse = StoreHouseOf(call, player);
    if (storehouse == nullptr) return call.PushNumber(0);
    // TradeWithPlayer takes the price factor before the good and the amount, unlike the order of
    // the script's arguments.
    return call.PushNumber(storehouse->TradeWithPlayer(partner, factor, good, static_cast<uint32_t>(amount)));
}

// The two macros differ only in the binding list. The functions that change a player's state or
// start a trade are bound with GOODS_GLOBAL, and those that only read are bound with GOODS_BOTH.
#define GOODS_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define GOODS_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

GOODS_BOTH("GetGoodTypesInGoodCategory", GetGoodTypesInGoodCategoryScript);
GOODS_BOTH("GetLockedGoods", GetLockedGoodsScript);
GOODS_BOTH("IsGoodLocked", IsGoodLockedScript);
GOODS_GLOBAL("SetGoodLockState", SetGoodLockStateScript);
GOODS_BOTH("GetAmountsOfGoodsInPlayerOutstocks", GetAmountsOfGoodsInPlayerOutstocksScript);
GOODS_BOTH("GetResourceReservationOrderForGoodType", GetResourceReservationOrderForGoodTypeScript);
GOODS_GLOBAL("ModifyOrderOfResourceReservationCategories", ModifyOrderOfResourceReservationCategoriesScript);
// The script name has a prefix and an underscore that the C++ function name lacks; it matches the
// name given to CScriptCall in that function.
GOODS_GLOBAL("DEBUG_DisableReservationPriorities", DebugDisableReservationPrioritiesScript);
GOODS_BOTH("GetProducedGoodsForPlayer", GetProducedGoodsForPlayerScript);
GOODS_BOTH("GetConsumedGoodsForPlayer", GetConsumedGoodsForPlayerScript);
GOODS_BOTH("GetConsumedWaterDueToFireForPlayer", GetConsumedWaterDueToFireForPlayerScript);
GOODS_BOTH("GetPlayerUnreservedStorehouseSpace", GetPlayerUnreservedStorehouseSpaceScript);
GOODS_BOTH("GetNumberOfTradeGatherers", GetNumberOfTradeGatherersScript);
GOODS_BOTH("GetAmountOfGoodsToBeGatheredByTradeGatherers", GetAmountOfGoodsToBeGatheredByTradeGatherersScript);
GOODS_GLOBAL("StartTradeGoodGathering", StartTradeGoodGatheringScript);

#undef GOODS_GLOBAL
#undef GOODS_BOTH

}  // namespace
}  // namespace EGL::GoodsScript
