// The "Logic" functions over a player's city: workers, city status,
// reputation, taxes, prosperity, knight title and prestige, and the buffs
// that change the reputation.  Lists of the logic properties are read only
// within their entries: a city status, tax level, title or index beyond a
// list counts as an empty entry.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Players/PlayerBuffs.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Bindings/TableBuilder.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::CityScript {
namespace {

// Fetched anew at each use rather than kept in a static, so no handler holds a reference to the
// properties from one script call to the next.
const CLogicProperties& Rules() { return GetLogicPropertiesOrDefaults(); }

// A count or index argument of 0 or more; false (reported) otherwise.
bool Index(CScriptCall& call, int index, uint32_t& value) {
    // The number is read before it is checked so that the report can print it, even when the
    // argument is refused.
    const int32_t number = call.Int(index);
    // Cleared first, so a refused argument leaves 0 in the caller's variable and not a stale
    // value.
    value = 0;
    if (!call.IsNumber(index) || number < 0) return call.Fail("argument %d (%d) is no index", index, number);
    value = static_cast<uint32_t>(number);
    return true;
}

// A value of the existing player's status; 0 (or the fallback) otherwise.
template <class F>
int PushOfPlayer(lua_State* L, const char* name, F&& read, double fallback = 0.0) {
    // The reader runs only when argument 1 names an existing player, so the lambdas below may use
    // the status without a null check. Each result goes through double, which holds every 32-bit
    // integer exactly.
    CScriptCall call(L, name);
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    return call.PushNumber(status != nullptr ? static_cast<double>(read(*status)) : fallback);
}

// --- workers --------------------------------------------------------------------------------

int GetNumberOfEmployedWorkersScript(lua_State* L) {
    return PushOfPlayer(L, "GetNumberOfEmployedWorkers", [](const CPlayerStatus& s) { return s.Workers; });
}
int CanAddBuildingScript(lua_State* L) {
    return PushOfPlayer(L, "CanAddBuilding", [](const CPlayerStatus& s) { return s.Workers; });
}
int GetNumberOfEmployedCityWorkersScript(lua_State* L) {
    return PushOfPlayer(L, "GetNumberOfEmployedCityWorkers", [](const CPlayerStatus& s) { return s.CityWorkers; });
}
int GetNumberOfUnavailableWorkersScript(lua_State* L) {
    return PushOfPlayer(L, "GetNumberOfUnavailableWorkers",
                        [](const CPlayerStatus& s) { return s.BuildingWithDeceasedWorkers; });
}
int GetMaxNumberOfEmployedWorkersScript(lua_State* L) {
    return PushOfPlayer(L, "GetMaxNumberOfEmployedWorkers",
                        [](const CPlayerStatus& s) { return s.GetMaxNumberOfEmployedWorkers(); });
}

// --- city status --------------------------------------------------------------------------

int GetNumberOfCityStatusesScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfCityStatuses");
    return call.PushNumber(Rules().GetNumberOfCityStatus());
}

int PlayerGetCityStatusScript(lua_State* L) {
    CScriptCall call(L, "PlayerGetCityStatus");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // Without a player this returns no result at all, so the script sees nil. The getters built on
    // PushOfPlayer push a number in that case.
    return status != nullptr ? call.PushNumber(status->CityStatus) : 0;
}

// PlayerSetCityStatus(player, status): any status of 0 or more is kept; the
// readers of the cost lists stop at their ends.
int PlayerSetCityStatusScript(lua_State* L) {
    CScriptCall call(L, "PlayerSetCityStatus");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t value = 0;
    // Argument 2 is looked at only once the player is known, and a refused number leaves the
    // status as it was. No upper limit is tested here, unlike in SetKnightTitle.
    if (status != nullptr && Index(call, 2, value)) status->SetCityStatus(value);
    return 0;
}

// PlayerGetCityStatusCost(player, target[, good]): the good's amounts of
// the entries above the current status up to the target.  Entries beyond
// the cost list count 0, so the sum stops at the list's end.
int PlayerGetCityStatusCostScript(lua_State* L) {
    CScriptCall call(L, "PlayerGetCityStatusCost");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return call.PushNumber(0);
    const int32_t target = call.Int(2);
    // The good is optional: a missing, non-numeric, zero or negative argument 3 all end up as good
    // 0, and none of them is reported.
    const int32_t goodArgument = call.IsNumber(3) ? call.Int(3) : 0;
    const uint32_t good = goodArgument > 0 ? static_cast<uint32_t>(goodArgument) : 0;
    // The shorter of the cost list and the number of statuses limits the sum. The values are
    // signed 64-bit so that a negative target and a large unsigned status compare correctly below.
    const auto entries = static_cast<int64_t>(std::min<size_t>(Rules().GetCityStatusCosts().size(),
                                                               Rules().GetNumberOfCityStatus()));
    // Without this limit a script could pass a target of two billion and make the loop run that
    // often. A negative target stays negative here, so the loop does not run and the cost is 0.
    const int64_t end = std::min<int64_t>(target, entries);
    uint64_t sum = 0;
    // The index is raised before the read, so the current status is not charged and the target is.
    // With status 1, target 3 and 5 entries, end is 3 and the amounts at 2 and 3 are added. A
    // target at or below the current status gives 0.
    for (int64_t i = status->CityStatus; i < end;) {
        ++i;
        sum += Rules().GetCityStatusCost(static_cast<uint32_t>(i)).GetAmount(good);
    }
    return call.PushNumber(static_cast<double>(sum));
}

// --- reputation and taxes ------------------------------------------------------------------

int GetCityReputationScript(lua_State* L) {
    // The one getter here with a fallback other than 0: a missing player reads as 0.5.
    return PushOfPlayer(L, "GetCityReputation", [](const CPlayerStatus& s) { return s.CityReputation; }, 0.5);
}
int GetCityReputationDeltaScript(lua_State* L) {
    // Positive while the target lies above the present reputation, negative while it lies below,
    // and 0 once both are equal.
    return PushOfPlayer(L, "GetCityReputationDelta",
                        [](const CPlayerStatus& s) { return s.TargetCityReputation - s.CityReputation; });
}

// Levels count from 0, so with 5 levels a script can ask GetEstimatedTax for 0 to 4, and 5 already
// yields 0.
int GetNumberOfTaxLevelsScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfTaxLevels");
    return call.PushNumber(Rules().GetNumberOfTaxLevels());
}

int GetTaxationLevelScript(lua_State* L) {
    return PushOfPlayer(L, "GetTaxationLevel", [](const CPlayerStatus& s) { return s.TaxLevel; });
}

// SetTaxationLevel(player, level): the level is kept within the tax levels
// (at most the last one, which every reader of the level can index), then
// the taxes are estimated anew.
int SetTaxationLevelScript(lua_State* L) {
    CScriptCall call(L, "SetTaxationLevel");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t level = 0;
    // Leaving here skips both calls below, so a bad level neither changes the tax level nor starts
    // an estimate.
    if (status == nullptr || !Index(call, 2, level)) return 0;
    // This function makes no upper check of its own, so keeping the level within the list rests on
    // SetTaxLevel. The new level is set before the estimate is forced, so the estimate can see it.
    status->SetTaxLevel(level);
    status->ForceTaxEstimation();
    return 0;
}

// GetEstimatedTax(player, level): 0 for a level beyond the tax levels or
// the estimates.
int GetEstimatedTaxScript(lua_State* L) {
    CScriptCall call(L, "GetEstimatedTax");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t level = 0;
    if (status == nullptr || !Index(call, 2, level)) return call.PushNumber(0);
    // Both limits are needed: the second guards the unchecked subscript below, and the first hides
    // estimates past the configured levels. With 5 levels but 3 estimates, level 2 is read and
    // level 3 gives 0.
    const bool known = level < Rules().GetNumberOfTaxLevels() && level < status->GetTaxEstimates().size();
    return call.PushNumber(known ? status->GetTaxEstimates()[level] : 0);
}

int GetNumberOfTaxableBuildingsScript(lua_State* L) {
    return PushOfPlayer(L, "GetNumberOfTaxableBuildings", [](const CPlayerStatus& s) { return s.BuildingsToTax; });
}

int GetNumberOfBuildingProsperityFactorsScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfBuildingProsperityFactors");
    return call.PushNumber(static_cast<double>(Rules().GetBuildingProsperityFactors().size()));
}

int GetBuildingProsperityFactorsScript(lua_State* L) {
    CScriptCall call(L, "GetBuildingProsperityFactors");
    uint32_t index = 0;
    // The index is argument 1 because the factors belong to the rules and not to a player. An
    // index past the list passes this check and relies on the accessor to answer with the empty
    // entry.
    return call.PushNumber(Index(call, 1, index) ? Rules().GetBuildingProsperityFactor(index) : 0.0f);
}

int GetNumberOfProsperBuildingsScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfProsperBuildings");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t level = 0;
    // A missing player and a bad level both push 0, so a script cannot tell them from a true count
    // of 0. The level gets no upper check before it is handed on.
    if (status == nullptr || !Index(call, 2, level)) return call.PushNumber(0);
    return call.PushNumber(status->GetProsperBuildingsCount(level));
}

// --- knight title and prestige -------------------------------------------------------------------

int GetNumberOfKnightTitlesScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfKnightTitles");
    return call.PushNumber(static_cast<double>(Rules().GetKnightTitles().size()));
}

int GetPrestigePointsRequiredForKnightTitleScript(lua_State* L) {
    CScriptCall call(L, "GetPrestigePointsRequiredForKnightTitle");
    uint32_t title = 0;
    // Like the prosperity factors, this takes no player: argument 1 is the title, counted from 0.
    return call.PushNumber(Index(call, 1, title) ? Rules().GetPrestigePointsRequired(title) : 0);
}

int GetKnightTitleScript(lua_State* L) {
    return PushOfPlayer(L, "GetKnightTitle", [](const CPlayerStatus& s) { return s.KnightTitle; });
}

int SetKnightTitleScript(lua_State* L) {
    CScriptCall call(L, "SetKnightTitle");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t title = 0;
    if (status == nullptr || !Index(call, 2, title)) return 0;
    // A title past the list is refused and reported, not lowered to the last one. With 7 titles, 6
    // is accepted and 7 changes nothing. The comma makes the function return 0 results after the
    // report.
    if (title >= Rules().GetKnightTitles().size()) return call.Fail("title %u is beyond the titles", title), 0;
    status->SetKnightTitle(title);
    return 0;
}

int GetPrestigePointsScript(lua_State* L) {
    return PushOfPlayer(L, "GetPrestigePoints", [](const CPlayerStatus& s) { return s.PrestigePoints; });
}

// AdjustPrestigePoints(player, delta): a gain stops at the largest count;
// a loss larger than the points changes nothing.
int AdjustPrestigePointsScript(lua_State* L) {
    CScriptCall call(L, "AdjustPrestigePoints");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    // Checked explicitly so that a missing or non-numeric delta is reported and not taken as a
    // change of some amount.
    if (!call.IsNumber(2)) return call.Fail("argument 2 is no number"), 0;
    // Widened to 64 bits so that the negation below is defined even for the smallest 32-bit
    // number: -2147483648 becomes 2147483648, which still fits the unsigned argument.
    const int64_t delta = call.Int(2);
    if (delta >= 0) {
        // The room left before the 32-bit count would wrap. At 4294967290 points the room is 5, so
        // a delta of 10 adds only 5.
        const uint64_t room = std::numeric_limits<uint32_t>::max() - status->PrestigePoints;
        status->AddPrestigePoints(static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(delta), room)));
    } else {
        // The loss is passed on in full as a positive number; no comparison with the present
        // points is made here, so refusing too large a loss is left to RemovePrestigePoints.
        status->RemovePrestigePoints(static_cast<uint32_t>(-delta));
    }
    return 0;
}

int GetKnightIDScript(lua_State* L) {
    return PushOfPlayer(L, "GetKnightID", [](const CPlayerStatus& s) { return s.FindPrimaryKnight(); });
}

int SetPrimaryKnightIDScript(lua_State* L) {
    CScriptCall call(L, "SetPrimaryKnightID");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    // The stored ID is taken from the entity that was found, not from the raw argument. When no
    // entity is found, the primary knight stays as it was.
    if (CEntity* knight = call.EntityByID(2)) status->SetPrimaryKnightID(static_cast<int32_t>(knight->GetID()));
    return 0;
}

// --- buffs -------------------------------------------------------------------------------------

int GetNumberOfBuffsScript(lua_State* L) {
    return PushOfPlayer(L, "GetNumberOfBuffs", [](const CPlayerStatus& s) { return s.GetBuffs().size(); });
}

int GetBuffIDsScript(lua_State* L) {
    CScriptCall call(L, "GetBuffIDs");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    EScr::CTableCreator table;
    // Created before the player is tested, so a missing player yields an empty table and a script
    // can loop over the result without a nil check.
    table.CreateTable(&call.Lua());
    if (status != nullptr) {
        // One entry per record in the order of the buff list, so a type held twice appears twice
        // and the length matches GetNumberOfBuffs.
        for (const SBuffRecord& buff : status->GetBuffs()) table.AppendNumber(buff.BuffType);
    }
    return 1;
}

// GetBuff(player, type): category, seconds left and modifier of the first
// buff of the type; 0, 0, 0 without one.
int GetBuffScript(lua_State* L) {
    CScriptCall call(L, "GetBuff");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // Without a player there are no results, while a player without the buff gets three zeros. A
    // script can tell the two cases apart by nil.
    if (status == nullptr) return 0;
    // The type needs no range check because it is only compared: a negative number turns into a
    // very large one and simply has to match a record to be found.
    const auto type = static_cast<uint32_t>(call.Int(2));
    for (const SBuffRecord& buff : status->GetBuffs()) {
        if (buff.BuffType == type) {
            // Ten turns make one second. Dividing by 10.0 keeps the fraction, so 45 turns give 4.5
            // seconds.
            return call.PushNumbers({static_cast<double>(buff.BuffCategory), buff.TurnsLeft / 10.0,
                                     buff.CityReputationModifier});
        }
    }
    return call.PushNumbers({0, 0, 0});
}

// A valid ID of the buff table's manager at the index; false (reported)
// otherwise.
bool BuffID(CScriptCall& call, int index, const Tw::CIDManager* manager, uint32_t& id) {
    // Unlike Index, this leaves the converted number in id even on failure, so callers may use id
    // only after true. The signed test for less than 1 comes before IsValidID, which therefore
    // never sees a wrapped negative number or 0.
    id = static_cast<uint32_t>(call.Int(index));
    if (!call.IsNumber(index) || call.Int(index) < 1 || !IsValidID(manager, id)) {
        return call.Fail("argument %d (%d) names no %s", index, call.Int(index),
                         manager == GetBuffTable().GetBuffTypeIDManager() ? "buff type" : "buff category");
    }
    return true;
}

int AddBuffScript(lua_State* L) {
    CScriptCall call(L, "AddBuff");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    const CBuffTable& buffs = GetBuffTable();
    uint32_t type = 0;
    if (status == nullptr || !BuffID(call, 2, buffs.GetBuffTypeIDManager(), type)) return 0;
    // The type has been validated by now, so the properties looked up belong to a known buff. The
    // record is built from them, and the script supplies nothing but the type.
    status->AddBuff(MakeBuffRecord(type, buffs.GetBuffProperties(type)));
    return 0;
}

int RemoveBuffScript(lua_State* L) {
    CScriptCall call(L, "RemoveBuff");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    uint32_t category = 0;
    // Removal goes by category, whereas AddBuff and GetBuff take a type. A script that knows only
    // the type can get the category from the first result of GetBuff.
    if (status == nullptr || !BuffID(call, 2, GetBuffTable().GetBuffCategoryIDManager(), category)) return 0;
    status->RemoveBuff(category);
    return 0;
}

// Used for the functions that change a player's status, which go into the global list alone. A new
// function that writes to the status belongs with these.
#define CITY_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
// Used for the functions that only read the status or the rules; they go into the other binding
// list.
#define CITY_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// Each name stands here for the script and again in the function's own CScriptCall or
// PushOfPlayer, so a rename has to change both places to keep them alike.
CITY_BOTH("GetNumberOfEmployedWorkers", GetNumberOfEmployedWorkersScript);
CITY_BOTH("CanAddBuilding", CanAddBuildingScript);
CITY_BOTH("GetNumberOfEmployedCityWorkers", GetNumberOfEmployedCityWorkersScript);
CITY_BOTH("GetNumberOfUnavailableWorkers", GetNumberOfUnavailableWorkersScript);
CITY_BOTH("GetMaxNumberOfEmployedWorkers", GetMaxNumberOfEmployedWorkersScript);
CITY_BOTH("GetNumberOfCityStatuses", GetNumberOfCityStatusesScript);
CITY_BOTH("PlayerGetCityStatus", PlayerGetCityStatusScript);
CITY_GLOBAL("PlayerSetCityStatus", PlayerSetCityStatusScript);
CITY_BOTH("PlayerGetCityStatusCost", PlayerGetCityStatusCostScript);
CITY_BOTH("GetCityReputation", GetCityReputationScript);
CITY_BOTH("GetCityReputationDelta", GetCityReputationDeltaScript);
CITY_BOTH("GetNumberOfTaxLevels", GetNumberOfTaxLevelsScript);
CITY_BOTH("GetTaxationLevel", GetTaxationLevelScript);
CITY_GLOBAL("SetTaxationLevel", SetTaxationLevelScript);
CITY_BOTH("GetEstimatedTax", GetEstimatedTaxScript);
CITY_BOTH("GetNumberOfTaxableBuildings", GetNumberOfTaxableBuildingsScript);
CITY_BOTH("GetNumberOfBuildingProsperityFactors", GetNumberOfBuildingProsperityFactorsScript);
CITY_BOTH("GetBuildingProsperityFactors", GetBuildingProsperityFactorsScript);
CITY_BOTH("GetNumberOfProsperBuildings", GetNumberOfProsperBuildingsScript);
CITY_BOTH("GetNumberOfKnightTitles", GetNumberOfKnightTitlesScript);
CITY_BOTH("GetPrestigePointsRequiredForKnightTitle", GetPrestigePointsRequiredForKnightTitleScript);
CITY_BOTH("GetKnightTitle", GetKnightTitleScript);
CITY_GLOBAL("SetKnightTitle", SetKnightTitleScript);
CITY_BOTH("GetPrestigePoints", GetPrestigePointsScript);
CITY_GLOBAL("AdjustPrestigePoints", AdjustPrestigePointsScript);
CITY_BOTH("GetKnightID", GetKnightIDScript);
CITY_GLOBAL("SetPrimaryKnightID", SetPrimaryKnightIDScript);
CITY_BOTH("GetNumberOfBuffs", GetNumberOfBuffsScript);
CITY_BOTH("GetBuffIDs", GetBuffIDsScript);
CITY_BOTH("GetBuff", GetBuffScript);
CITY_GLOBAL("AddBuff", AddBuffScript);
CITY_GLOBAL("RemoveBuff", RemoveBuffScript);

#undef CITY_GLOBAL
#undef CITY_BOTH

}  // namespace
}  // namespace EGL::CityScript
