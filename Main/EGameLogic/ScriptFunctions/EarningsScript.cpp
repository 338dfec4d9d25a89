// The "Logic" functions over what buildings produce and earn: products and
// required resources, production statistics by seconds and by month, earned
// gold with its prosperity and tax, the wealth goods of inhabited buildings,
// road and wall costs, and the factors the player's knight applies.

#include <cmath>
#include <limits>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Buildings/ProsperityLevel.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Walls/WallManager.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::EarningsScript {
namespace {

// Answers scripts' questions about what buildings produce, earn and cost, and sets a building's
// earnings and wealth goods. A call turns its first argument into a building, an inhabitant
// aspect, a type or a good through shared helpers, combines it with the rules of the logic
// properties, and pushes numbers or good amounts. Queries that can't be answered give either no
// result or a neutral value such as 0, -1 or 1.0, depending on the function. The statistics
// functions share one loop over the goods and differ in the reader they pass in, and the knight
// functions share one lookup.
const CLogicProperties& Rules() { return GetLogicPropertiesOrDefaults(); }

// Resolves an entity ID to a building, or null, which callers must handle. The message is given
// only when the entity exists but is something else.
CBuilding* BuildingArgument(CScriptCall& call, int index) {
    CEntity* entity = call.EntityByID(index);
    CBuilding* building = entity != nullptr ? entity->CastToBuilding() : nullptr;
    if (entity != nullptr && building == nullptr) call.Fail("entity %u is no building", entity->GetID());
    return building;
}

// A good argument: a good type of the goods' ID manager, else 0 (not
// reported: the functions answer their neutral value for it).
uint32_t GoodOrZero(const CScriptCall& call, int index) {
    // The sign is tested before the cast, since -3 would otherwise become a huge unsigned ID. What
    // is no number or not positive becomes 0, the value callers take for "no good".
    const uint32_t good = call.IsNumber(index) && call.Int(index) > 0 ? static_cast<uint32_t>(call.Int(index)) : 0u;
    return IsValidID(GetGoodIDs(), good) ? good : 0u;
}

// --- products --------------------------------------------------------------------------------

int GetBuildingProductScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingProduct");
    const CBuilding* building = BuildingArgument(call, 1);
    // A produced good of type 0 means the building makes nothing; the script then gets no results,
    // not a pair of zeros.
    if (building == nullptr || building->GetProducedGood().GoodType == 0) return 0;
    const CGoodAmount& product = building->GetProducedGood();
    return call.PushNumbers({static_cast<double>(product.GoodType), static_cast<double>(product.Amount)});
}

int GetBuildingRequiredResourcesScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingRequiredResources");
    const CBuilding* building = BuildingArgument(call, 1);
    if (building == nullptr) return 0;
    CGoodAmounts resources;
    for (const SRequiredResource& resource : building->GetRequiredResources()) {
        // Only the good and its amount are taken from each requirement; whatever else the record
        // holds doesn't reach the script.
        resources.Amounts.push_back(resource.GoodAmount);
    }
    return call.PushGoodAmounts(resources);
}

int GetProductOfBuildingTypeScript(lua_State* L) {
    CScriptCall call(L, "GetProductOfBuildingType");
    uint32_t type = 0;
    if (!call.EntityType(1, type)) return 0;
    // Read from the type's properties, so no such building has to stand on the map. In contrast to
    // GetBuildingProduct, only the good is returned, without its amount.
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(type);
    if (props == nullptr || props->ProducedGood.GoodType == 0) return 0;
    return call.PushNumber(props->ProducedGood.GoodType);
}

// The building types whose produced good it is, in type order (the goods
// container's own producer lists are not tied to the entity types here).
int GetBuildingTypesProducingGoodScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingTypesProducingGood");
    const Tw::CIDManager* types = GetEntityTypeIDs();
    const uint32_t good = GoodOrZero(call, 1);
    // Good 0 has to be refused here: building types without a product carry GoodType 0, and all of
    // them would match it below.
    if (GetLogicPointers().GoodsProps == nullptr || types == nullptr || good == 0) return 0;
    std::vector<uint32_t> producers;
    // Starts at 1 because ID 0 stands for no type. Types that aren't buildings have no building
    // properties and are skipped by the null check.
    for (uint32_t type = 1; type < types->GetNumberOfIDs(); ++type) {
        const CBuildingProps* props = CBuilding::GetBuildingPropsByType(type);
        if (props != nullptr && props->ProducedGood.GoodType == good) producers.push_back(type);
    }
    return call.PushIDs(producers);
}

// --- production statistics -------------------------------------------------------------------

// Every good the building has statistics of, in good order, with the count
// the reader takes of them; the pairs whose good or count is 0 are left
// out.
template <class F>
int PushStatistics(CScriptCall& call, F&& count) {
    const CBuilding* building = BuildingArgument(call, 1);
    const Tw::CIDManager* goods = GetGoodIDs();
    if (building == nullptr || goods == nullptr) return 0;
    // Argument 2 is seconds or a month depending on the caller, and 0 is allowed. Checking the
    // sign first makes the cast below keep the value.
    if (!call.IsNumber(2) || call.Int(2) < 0) return call.Fail("argument 2 is no count of 0 or more"), 0;
    const auto span = static_cast<uint32_t>(call.Int(2));
    // Read once ahead of the loop, so every good is measured against the same turn.
    const uint32_t now = CBuilding::GetCurrentTurnOfLogic();
    CGoodAmounts sums;
    for (uint32_t good = 1; good < goods->GetNumberOfIDs(); ++good) {
        // Goods the building keeps no statistics of give null and add no entry.
        if (const CProductionStatistics* statistics = building->GetProductionStatistics(good)) {
            sums.Amounts.emplace_back(good, count(*statistics, now, span));
        }
    }
    return call.PushGoodAmounts(sums);
}

int GetProducedGoodsForBuildingDuringLastSecondsScript(lua_State* L) {
    CScriptCall call(L, "GetProducedGoodsForBuildingDuringLastSeconds");
    return PushStatistics(call, [](const CProductionStatistics& s, uint32_t now, uint32_t seconds) {
        // The count that PushStatistics read from argument 2 arrives here as the length of the
        // window in seconds; the same holds for consumption.
        return s.GetProductionInWindow(now, 0, seconds);
    });
}

int GetConsumedGoodsForBuildingDuringLastSecondsScript(lua_State* L) {
    CScriptCall call(L, "GetConsumedGoodsForBuildingDuringLastSeconds");
    return PushStatistics(call, [](const CProductionStatistics& s, uint32_t now, uint32_t seconds) {
        return s.GetConsumptionInWindow(now, 0, seconds);
    });
}

int GetProducedGoodsOfBuildingForMonthScript(lua_State* L) {
    CScriptCall call(L, "GetProducedGoodsOfBuildingForMonth");
    return PushStatistics(call, [](const CProductionStatistics& s, uint32_t now, uint32_t month) {
        // Here the same argument selects a month instead. The month's length is fetched in turns
        // because the statistics are given the current time in turns as well.
        return s.GetProductionForMonth(now, CBuilding::GetMonthLengthInTurns(), month);
    });
}

int GetConsumedGoodsOfBuildingForMonthScript(lua_State* L) {
    CScriptCall call(L, "GetConsumedGoodsOfBuildingForMonth");
    return PushStatistics(call, [](const CProductionStatistics& s, uint32_t now, uint32_t month) {
        return s.GetConsumptionForMonth(now, CBuilding::GetMonthLengthInTurns(), month);
    });
}

// --- earnings, prosperity and taxes --------------------------------------------------------

int GetBuildingProductEarningsScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingProductEarnings");
    const CBuilding* building = BuildingArgument(call, 1);
    // For a bad building the script gets no result, so it can tell that apart from earnings of 0.
    return building != nullptr ? call.PushNumber(building->GetEarnedGold()) : 0;
}

// SetBuildingEarnings(id, amount): a negative amount is refused (it would
// wrap round to the largest earnings).
int SetBuildingEarningsScript(lua_State* L) {
    CScriptCall call(L, "SetBuildingEarnings");
    CBuilding* building = BuildingArgument(call, 1);
    if (building == nullptr) return 0;
    if (!call.IsNumber(2) || call.Int(2) < 0) return call.Fail("argument 2 is no amount of 0 or more"), 0;
    building->SetEarnedGold(static_cast<uint32_t>(call.Int(2)));
    return 0;
}

int GetMaxBuildingEarningsScript(lua_State* L) {
    CScriptCall call(L, "GetMaxBuildingEarnings");
    // The same limit that the prosperity index is worked out against.
    return call.PushNumber(Rules().GetMaxBuildingEarnings());
}

int GetBuildingProsperityIndexScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingProsperityIndex");
    const CBuilding* building = BuildingArgument(call, 1);
    // A bad building answers -1 instead of nothing, so scripts may compare the result without a
    // test for nil.
    if (building == nullptr) return call.PushNumber(-1);
    // The level isn't stored with the building but worked out on each call from its current
    // earnings, so it follows SetBuildingEarnings at once.
    return call.PushNumber(GetProsperityLevel(building->GetEarnedGold(), Rules().GetBuildingProsperityFactors(),
                                              Rules().GetMaxBuildingEarnings()));
}

// The tax of a building at its owner's tax level: earnings x factor, else
// the earnings up to the level's amount; 0 beyond the levels.
int GetBuildingTaxAmountScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingTaxAmount");
    const CBuilding* building = BuildingArgument(call, 1);
    const CPlayerStatus* owner = building != nullptr ? building->GetPlayerStatus() : nullptr;
    // The tax level is an index into the rules' levels and is compared with their number before
    // GetTaxLevel uses it. A building without an owner pays 0.
    if (owner == nullptr || owner->GetTaxLevel() >= Rules().GetNumberOfTaxLevels()) return call.PushNumber(0);
    const CLogicProperties::STaxLevel& level = Rules().GetTaxLevel(owner->GetTaxLevel());
    const uint32_t earned = building->GetEarnedGold();
    // A factor other than 0 takes precedence, and the level's fixed amount is then ignored.
    // Earnings of 130 with a factor of 0.25 give 32.5, cut to 32.
    if (level.m_Factor != 0.0f) {
        const double tax = std::trunc(static_cast<double>(earned) * static_cast<double>(level.m_Factor));
        // Keeps infinity or a NaN, which an odd factor could produce, from reaching the scripts.
        return call.PushNumber(std::isfinite(tax) ? tax : 0.0);
    }
    // The fixed amount is a ceiling, as a building can't pay more than it earned: with an amount
    // of 50, earnings of 130 pay 50 and earnings of 30 pay 30.
    return call.PushNumber(level.m_Amount != 0 ? std::min(earned, level.m_Amount) : 0);
}

int GetTaxAmountForBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetTaxAmountForBuilding");
    return call.PushNumber(0);
}

// --- wealth goods ----------------------------------------------------------------------------

// The inhabitant aspect of the upgradable building at the argument.
CBuildingInhabitantAspect* WealthAspect(CScriptCall& call) {
    // Two steps narrow the argument: it must be a building, then an upgradable one. Null can come
    // from either, or from a building without the aspect, and the callers treat all of these
    // alike.
    CUpgradableBuilding* building = CastEntityToUpgradableBuilding(BuildingArgument(call, 1));
    return building != nullptr ? building->GetInhabitantAspect() : nullptr;
}

int GetBuildingWealthGoodStateScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingWealthGoodState");
    const CBuildingInhabitantAspect* aspect = WealthAspect(call);
    const uint32_t good = GoodOrZero(call, 2);
    // An unknown good or a building without the aspect answers 0, the same as a good that has run
    // out.
    return call.PushNumber(aspect != nullptr && good != 0 ? aspect->GetWealthGoodState(good) : 0.0f);
}

int GetTimeTillBuildingWealthGoodExpiresScript(lua_State* L) {
    CScriptCall call(L, "GetTimeTillBuildingWealthGoodExpires");
    const CBuildingInhabitantAspect* aspect = WealthAspect(call);
    const uint32_t good = GoodOrZero(call, 2);
    const float state = aspect != nullptr && good != 0 ? aspect->GetWealthGoodState(good) : 0.0f;
    const float decay = Rules().GetWealthGoodDecayPerSecond();
    // Written as a negation so that a NaN state answers 0 too, which a test for state <= 0 would
    // let through.
    if (!(state > 0.0f)) return call.PushNumber(0);
    // The state divided by its loss per second gives the seconds left: 0.5 at 0.01 per second
    // lasts 50. Without decay the good never runs out, and the largest float stands for that and
    // avoids a division by zero.
    return call.PushNumber(decay > 0.0f ? state / decay : std::numeric_limits<float>::max());
}

// The most a wealth good adds is its Value.
int GetMaxTimeTillBuildingWealthGoodExpiresScript(lua_State* L) {
    CScriptCall call(L, "GetMaxTimeTillBuildingWealthGoodExpires");
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const uint32_t good = GoodOrZero(call, 1);
    const float decay = Rules().GetWealthGoodDecayPerSecond();
    // A good can be known to the ID manager and still lie beyond the goods container, so the index
    // is compared with the container's count before GetGoodProps. Without decay the answer is 0
    // here, not the largest float as in the function above.
    if (goods == nullptr || good == 0 || good >= goods->GetGoodCount() || decay == 0.0f) return call.PushNumber(0);
    // The same division as for the remaining time, with the good's full Value as the state: a
    // Value of 1 at 0.01 per second lasts 100 seconds.
    return call.PushNumber(goods->GetGoodProps(good).Value / decay);
}

int SetBuildingWealthGoodStateScript(lua_State* L) {
    CScriptCall call(L, "SetBuildingWealthGoodState");
    CBuildingInhabitantAspect* aspect = WealthAspect(call);
    const uint32_t good = GoodOrZero(call, 2);
    float state = 0.0f;
    // The state must be finite, but its size isn't limited here; the value goes to the aspect as
    // given.
    if (aspect == nullptr || !call.FiniteNumber(3, state)) return 0;
    // A setter reports a bad good, while the two readers above quietly answer 0 for it.
    if (good == 0) return call.Fail("argument 2 is no good type"), 0;
    aspect->SetWealthGoodState(good, state);
    return 0;
}

// --- roads and walls -------------------------------------------------------------------------

int GetRoadCostPerRoadUnitScript(lua_State* L) {
    CScriptCall call(L, "GetRoadCostPerRoadUnit");
    return call.PushGoodAmounts(Rules().GetRoadCostPerRoadUnit());
}

int GetRoadMetersPerRoadUnitScript(lua_State* L) {
    CScriptCall call(L, "GetRoadMetersPerRoadUnit");
    return call.PushNumber(Rules().GetRoadMetersPerRoadUnit());
}

int GetWallMetersPerWallUnitScript(lua_State* L) {
    CScriptCall call(L, "GetWallMetersPerWallUnit");
    return call.PushNumber(Rules().GetWallMetersPerWallUnit());
}

// GetCostForWall(type, ignored, x1, y1, x2, y2)
int GetCostForWallScript(lua_State* L) {
    CScriptCall call(L, "GetCostForWall");
    uint32_t type = 0;
    C2DVector from;
    C2DVector to;
    // Arguments 1 and 3 to 6 are used; argument 2 is passed over, so scripts must still fill its
    // place.
    if (!call.EntityType(1, type) || !call.FinitePosition(3, 4, from) || !call.FinitePosition(5, 6, to)) return 0;
    const float length = (to - from).GetLength();
    // Finite ends don't guarantee a finite length: 3e38 and -3e38 are both valid floats, but their
    // difference is beyond what a float holds. An infinite length must not reach the cost
    // calculation.
    if (!std::isfinite(length)) return call.Fail("the wall is too long"), 0;
    CGoodAmounts costs;
    // The cost rests on the straight distance between the two ends, regardless of what lies
    // between them.
    CWallManager::GetWallCost(costs, type, length);
    return call.PushGoodAmounts(costs);
}

int GetWallFullConstructionCostScript(lua_State* L) {
    CScriptCall call(L, "GetWallFullConstructionCost");
    uint32_t type = 0;
    const CEntityProps* props = nullptr;
    if (!call.EntityType(1, type, &props)) return 0;
    // EntityType accepts any entity type, so this check keeps the cost of a type that isn't a
    // building from being returned as one for a wall.
    if (!CBuilding::IsBuildingType(type)) return call.Fail("type %u is no building type", type), 0;
    return call.PushGoodAmounts(props->Cost, true);
}

// --- the knight's factors --------------------------------------------------------------------

// The factor of the kind of the player's primary knight; 1.0 without one.
int PushKnightFactor(lua_State* L, const char* name, int32_t kind) {
    CScriptCall call(L, name);
    int32_t player = 0;
    // A bad player gets 1.0, which leaves a price or amount unchanged when scripts multiply by it;
    // 0 would wipe it out.
    if (!call.Player(1, player)) return call.PushNumber(1.0);
    const float factor = BuildingSupport::KnightParameter(player, kind);
    // Only a positive factor is passed on. Both 0 and negative values, and a NaN as well, fall
    // back to the neutral 1.0.
    return call.PushNumber(factor > 0.0f ? factor : 1.0f);
}

// This function and the four after it differ only in the kind of factor they ask for; the script
// name is handed on because PushKnightFactor creates the CScriptCall.
int GetKnightTraderAbilityModifierScript(lua_State* L) {
    return PushKnightFactor(L, "GetKnightTraderAbilityModifier", CPlayerAbility::KnightParameterTrade);
}
int GetKnightTaxesAbilityModifierScript(lua_State* L) {
    return PushKnightFactor(L, "GetKnightTaxesAbilityModifier", CPlayerAbility::KnightParameterTax);
}
int GetKnightDiplomacyAbilityModifierScript(lua_State* L) {
    return PushKnightFactor(L, "GetKnightDiplomacyAbilityModifier", CPlayerAbility::KnightParameterDiplomacy);
}
int GetKnightReputationAbilityModifierScript(lua_State* L) {
    return PushKnightFactor(L, "GetKnightReputationAbilityModifier", CPlayerAbility::KnightParameterReputation);
}
int GetKnightUpgradeAbilityModifierScript(lua_State* L) {
    return PushKnightFactor(L, "GetKnightUpgradeAbilityModifier", CPlayerAbility::KnightParameterUpgrade);
}

// Used for the two setters, SetBuildingEarnings and SetBuildingWealthGoodState. The functions that
// only read are bound with EARNINGS_BOTH, which names a different binding list.
#define EARNINGS_GLOBAL(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define EARNINGS_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The string is the name scripts call and repeats the one given to the function's CScriptCall, so
// a renamed function needs both changed.
EARNINGS_BOTH("GetBuildingProduct", GetBuildingProductScript);
EARNINGS_BOTH("GetBuildingRequiredResources", GetBuildingRequiredResourcesScript);
EARNINGS_BOTH("GetProductOfBuildingType", GetProductOfBuildingTypeScript);
EARNINGS_BOTH("GetBuildingTypesProducingGood", GetBuildingTypesProducingGoodScript);
EARNINGS_BOTH("GetProducedGoodsForBuildingDuringLastSeconds", GetProducedGoodsForBuildingDuringLastSecondsScript);
EARNINGS_BOTH("GetConsumedGoodsForBuildingDuringLastSeconds", GetConsumedGoodsForBuildingDuringLastSecondsScript);
EARNINGS_BOTH("GetProducedGoodsOfBuildingForMonth", GetProducedGoodsOfBuildingForMonthScript);
EARNINGS_BOTH("GetConsumedGoodsOfBuildingForMonth", GetConsumedGoodsOfBuildingForMonthScript);
EARNINGS_BOTH("GetBuildingProductEarnings", GetBuildingProductEarningsScript);
EARNINGS_GLOBAL("SetBuildingEarnings", SetBuildingEarningsScript);
EARNINGS_BOTH("GetMaxBuildingEarnings", GetMaxBuildingEarningsScript);
EARNINGS_BOTH("GetBuildingProsperityIndex", GetBuildingProsperityIndexScript);
EARNINGS_BOTH("GetBuildingTaxAmount", GetBuildingTaxAmountScript);
EARNINGS_BOTH("GetTaxAmountForBuilding", GetTaxAmountForBuildingScript);
EARNINGS_BOTH("GetBuildingWealthGoodState", GetBuildingWealthGoodStateScript);
EARNINGS_BOTH("GetTimeTillBuildingWealthGoodExpires", GetTimeTillBuildingWealthGoodExpiresScript);
EARNINGS_BOTH("GetMaxTimeTillBuildingWealthGoodExpires", GetMaxTimeTillBuildingWealthGoodExpiresScript);
EARNINGS_GLOBAL("SetBuildingWealthGoodState", SetBuildingWealthGoodStateScript);
EARNINGS_BOTH("GetRoadCostPerRoadUnit", GetRoadCostPerRoadUnitScript);
EARNINGS_BOTH("GetRoadMetersPerRoadUnit", GetRoadMetersPerRoadUnitScript);
EARNINGS_BOTH("GetWallMetersPerWallUnit", GetWallMetersPerWallUnitScript);
EARNINGS_BOTH("GetCostForWall", GetCostForWallScript);
EARNINGS_BOTH("GetWallFullConstructionCost", GetWallFullConstructionCostScript);
EARNINGS_BOTH("GetKnightTraderAbilityModifier", GetKnightTraderAbilityModifierScript);
EARNINGS_BOTH("GetKnightTaxesAbilityModifier", GetKnightTaxesAbilityModifierScript);
EARNINGS_BOTH("GetKnightDiplomacyAbilityModifier", GetKnightDiplomacyAbilityModifierScript);
EARNINGS_BOTH("GetKnightReputationAbilityModifier", GetKnightReputationAbilityModifierScript);
EARNINGS_BOTH("GetKnightUpgradeAbilityModifier", GetKnightUpgradeAbilityModifierScript);

}  // namespace
}  // namespace EGL::EarningsScript
