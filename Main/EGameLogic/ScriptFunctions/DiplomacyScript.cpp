// The "Logic" functions over the relations between players and a player's
// tasks: diplomacy states, tributes and quests.

#include <vector>

#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerDiplomacy.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/QuestHandler.h"
#include "EGameLogic/Players/TributeHandler.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::DiplomacyScript {
namespace {

// The feedback flag of the quest functions: a number (or numeric text)
// other than 0; a boolean counts as false.
bool FeedbackFlag(const CScriptCall& call, int index) {
    // IsNumber comes first and decides for everything that is no number: 2 gives true, 0 gives
    // false, and a missing argument gives false without being converted.
    return call.IsNumber(index) && call.Lua().ToNumber(index) != 0.0;
}

// A text argument; "" for what is no text.
const char* TextOrEmpty(const CScriptCall& call, int index) {
    const char* text = call.Text(index);
    // The handlers behind AddTribute and AddQuest thus get a valid string pointer even when the
    // script leaves the text out.
    return text != nullptr ? text : "";
}

// Pushes the count and the IDs (the count 0 alone for a bad player).
int PushCountAndIDs(CScriptCall& call, const std::vector<int32_t>& ids) {
    // One slot more than there are IDs, for the count in front. Without room the script still gets
    // a well-formed answer, the count 0.
    if (!call.RoomFor(static_cast<int>(ids.size()) + 1)) return call.PushNumber(0);
    call.PushNumber(static_cast<double>(ids.size()));
    for (const int32_t id : ids) call.PushNumber(id);
    // The result count includes the leading number: the IDs 4, 7 and 9 are pushed as 3, 4, 7, 9
    // and return 4.
    return static_cast<int>(ids.size()) + 1;
}

// --- diplomacy -----------------------------------------------------------------------------------

int GetDiplomacyStateScript(lua_State* L) {
    CScriptCall call(L, "GetDiplomacyState");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    int32_t other = 0;
    // A bad player answers 0, which is also the lowest diplomacy state, so scripts can't tell the
    // two apart. The second player needs only a valid number here; no status is fetched for it.
    if (status == nullptr || !call.Player(2, other)) return call.PushNumber(0);
    return call.PushNumber(status->GetDiplomacyData().GetDiplomacyState(other));
}

// SetDiplomacyState(player, other, state): both directions, each posting its
// change.  Only the states 0 to 3 are taken: a saved game holds no other.
int SetDiplomacyStateScript(lua_State* L) {
    CScriptCall call(L, "SetDiplomacyState");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // The second player is looked up only if the first exists, so the one null check below covers
    // both.
    CPlayerStatus* otherStatus = status != nullptr ? call.ExistingPlayerStatus(2) : nullptr;
    if (otherStatus == nullptr) return 0;
    const int32_t state = call.Int(3);
    if (!call.IsNumber(3) || state < DiplomacyStateNone || state > DiplomacyStateHostile) {
        // The comma reports the failure and then returns 0 results. It happens before either side
        // is written, so a bad state can't leave the two players with different views.
        return call.Fail("state %d is none of 0 to 3", state), 0;
    }
    // Each status stores the state under the other's PlayerID. For players 1 and 2 and state 3,
    // player 1 notes 3 for player 2 and player 2 notes 3 for player 1; dropping one line would
    // make the relation one-sided.
    status->GetDiplomacyData().SetDiplomacyState(otherStatus->PlayerID, state);
    otherStatus->GetDiplomacyData().SetDiplomacyState(status->PlayerID, state);
    return 0;
}

// --- tributes --------------------------------------------------------------------------------------

// AddTribute(player, id, owner, offering player, text): a new or replaced
// tribute without costs.
int AddTributeScript(lua_State* L) {
    CScriptCall call(L, "AddTribute");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    // Only the ID is insisted on, since it decides which tribute is added or replaced.
    if (!call.IsNumber(2)) return call.Fail("argument 2 is no tribute ID"), 0;
    status->GetTributes().AddOrUpdateTribute(call.Int(2), CGoodAmounts(), call.Int(3), call.Int(4),
                                             TextOrEmpty(call, 5));
    return 0;
}

int RemoveTributeScript(lua_State* L) {
    CScriptCall call(L, "RemoveTribute");
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) status->GetTributes().RemoveTribute(call.Int(2));
    return 0;
}

// GetTributeCosts(player, id): the costs have no form for scripts; nothing
// is returned.
int GetTributeCostsScript(lua_State* L) {
    CScriptCall call(L, "GetTributeCosts");
    if (const CPlayerStatus* status = call.ExistingPlayerStatus(1)) {
        // The lookup serves the message alone: a known tribute and an unknown one both return no
        // result.
        if (status->Tributes.FindTribute(call.Int(2)) == nullptr) call.Fail("no tribute %d", call.Int(2));
    }
    return 0;
}

int GetAllTributesScript(lua_State* L) {
    CScriptCall call(L, "GetAllTributes");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // A player without a status is given an empty list and so answers the count 0, the same as a
    // player without tributes. The vector type is spelled out because both branches of the
    // conditional need a common type.
    return PushCountAndIDs(call, status != nullptr ? status->GetTributes().GetAllTributeIDs() : std::vector<int32_t>{});
}

// --- quests ---------------------------------------------------------------------------------------

// AddQuest / AddQuestEx: a new quest, or new values of an existing one.
int AddQuest(lua_State* L, const char* name, bool withPosition) {
    CScriptCall call(L, name);
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    if (!call.IsNumber(2)) return call.Fail("argument 2 is no quest ID"), 0;
    // Passed on in both forms: AddQuestEx fills it from arguments 6 and 7, AddQuest leaves it as
    // constructed.
    C2DVector position;
    if (withPosition && !call.FinitePosition(6, 7, position)) return 0;
    // The feedback flag is the last argument and moves with the form: it is number 6 for AddQuest
    // and number 8 for AddQuestEx, behind the x and y at 6 and 7.
    status->GetQuests().AddOrUpdateQuest(call.Int(2), call.Int(3), TextOrEmpty(call, 4), TextOrEmpty(call, 5),
                                         position, FeedbackFlag(call, withPosition ? 8 : 6));
    return 0;
}

int AddQuestScript(lua_State* L) { return AddQuest(L, "AddQuest", false); }
int AddQuestExScript(lua_State* L) { return AddQuest(L, "AddQuestEx", true); }

int SetQuestTypeScript(lua_State* L) {
    CScriptCall call(L, "SetQuestType");
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) {
        // The quest ID goes to the handler as it is; no check for an existing quest is made here.
        status->GetQuests().SetQuestType(call.Int(2), call.Int(3), FeedbackFlag(call, 4));
    }
    return 0;
}

int SetQuestPositionScript(lua_State* L) {
    CScriptCall call(L, "SetQuestPosition");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    C2DVector position;
    // Needs finite coordinates only; unlike a world position, the point isn't tested against the
    // map here.
    if (status != nullptr && call.FinitePosition(3, 4, position)) {
        status->GetQuests().SetQuestPosition(call.Int(2), position, FeedbackFlag(call, 5));
    }
    return 0;
}

// SetSubQuestDoneFlag(player, id, index, done, feedback): indices outside 0
// to 19 change no flag.
int SetSubQuestDoneFlagScript(lua_State* L) {
    CScriptCall call(L, "SetSubQuestDoneFlag");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    const int32_t index = call.Int(3);
    if (index < 0) call.Fail("sub-quest %d is none of 0 to 19", index);
    // A negative index is swapped for the count, the first value past the valid ones, where a bare
    // cast would make 4294967295 of -1. The handler is still called, and an index that is too
    // large, such as 25, reaches it unchanged.
    const auto flag = index < 0 ? static_cast<uint32_t>(CPlayerQuestHandler::kSubQuestCount) : static_cast<uint32_t>(index);
    // The two flags are read differently: done goes through NonZero, feedback through
    // FeedbackFlag, which takes numbers only.
    status->GetQuests().SetSubQuestDoneFlag(call.Int(2), flag, call.NonZero(4), FeedbackFlag(call, 5));
    return 0;
}

int RemoveQuestScript(lua_State* L) {
    CScriptCall call(L, "RemoveQuest");
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) {
        status->GetQuests().RemoveQuest(call.Int(2), FeedbackFlag(call, 3));
    }
    return 0;
}

int GetAllQuestsScript(lua_State* L) {
    CScriptCall call(L, "GetAllQuests");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    return PushCountAndIDs(call, status != nullptr ? status->GetQuests().GetQuestIDs() : std::vector<int32_t>{});
}

// For the functions that change diplomacy, tributes or quests; those that only read are bound with
// DIPLOMACY_BOTH. A new function should follow this split.
#define DIPLOMACY_GLOBAL(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define DIPLOMACY_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

DIPLOMACY_BOTH("GetDiplomacyState", GetDiplomacyStateScript);
DIPLOMACY_GLOBAL("SetDiplomacyState", SetDiplomacyStateScript);
DIPLOMACY_GLOBAL("AddTribute", AddTributeScript);
DIPLOMACY_GLOBAL("RemoveTribute", RemoveTributeScript);
DIPLOMACY_BOTH("GetTributeCosts", GetTributeCostsScript);
DIPLOMACY_BOTH("GetAllTributes", GetAllTributesScript);
DIPLOMACY_GLOBAL("AddQuest", AddQuestScript);
DIPLOMACY_GLOBAL("AddQuestEx", AddQuestExScript);
DIPLOMACY_GLOBAL("SetQuestType", SetQuestTypeScript);
DIPLOMACY_GLOBAL("SetQuestPosition", SetQuestPositionScript);
DIPLOMACY_GLOBAL("SetSubQuestDoneFlag", SetSubQuestDoneFlagScript);
DIPLOMACY_GLOBAL("RemoveQuest", RemoveQuestScript);
DIPLOMACY_BOTH("GetAllQuests", GetAllQuestsScript);

#undef DIPLOMACY_GLOBAL
#undef DIPLOMACY_BOTH

}  // namespace
}  // namespace EGL::DiplomacyScript
