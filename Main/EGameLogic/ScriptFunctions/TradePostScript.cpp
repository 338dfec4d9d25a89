// The trade post functions of the "Logic" table.  Argument 1 is the trade
// post (an ID or a script name); an entity without a trade post behavior
// gives each function's neutral answer.

#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Bindings/TableBuilder.h"

namespace EGL {
namespace {

// Null either when argument 1 names no entity or when the entity lacks the behavior; only the
// second case is reported here. The handlers below start with this call and test the pointer
// before using it. The behavior belongs to the entity and is not kept beyond the call.
ITradePostBehavior* TradePostOf(CScriptCall& call) {
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return nullptr;
    ITradePostBehavior* post = FindBehaviorInterface<ITradePostBehavior>(*entity);
    if (post == nullptr) call.Fail("entity %u is no trade post", entity->GetID());
    return post;
}

// A slot 0 to 3 at the index.
bool TradePostSlot(CScriptCall& call, int index, int32_t& slot) {
    // The slot is written before it is checked, so it may hold a bad value when this returns
    // false.
    slot = call.Int(index);
    if (!call.IsNumber(index) || slot < 0 || slot >= ITradePostBehavior::kSlotCount) {
        return call.Fail("%d is no trade slot", slot);
    }
    return true;
}

// Pushes one array in the order given good, given amount, got good, got amount, the same order as
// arguments 3 to 6 of TradePost_SetTradeDefinition. The returned 1 counts the table as a single
// result, not its four entries.
int PushTradeDefinition(CScriptCall& call, const STradeDefinition& definition) {
    EScr::CTableCreator table;
    table.CreateTable(&call.Lua());
    table.AppendNumber(definition.GivenGood);
    table.AppendNumber(definition.GivenAmount);
    table.AppendNumber(definition.GotGood);
    table.AppendNumber(definition.GotAmount);
    return 1;
}

// Counts the slots a trade post has, whether or not a trade is set in them.
int GetNrOfTradeSlotsScript(lua_State* L) {
    CScriptCall call(L, "TradePost_GetNrOfTradeSlots");
    return call.PushNumber(TradePostOf(call) != nullptr ? ITradePostBehavior::kSlotCount : 0);
}

int GetTradeDefinitionScript(lua_State* L) {
    CScriptCall call(L, "TradePost_GetTradeDefinition");
    ITradePostBehavior* post = TradePostOf(call);
    int32_t slot = 0;
    STradeDefinition definition;
    // The tests run from left to right, so the post is asked only with a valid slot. Its own
    // false, like a bad argument, gives the script no value in place of a table.
    if (post == nullptr || !TradePostSlot(call, 2, slot) || !post->GetTradeDefinition(slot, definition)) return 0;
    return PushTradeDefinition(call, definition);
}

int GetPlayerSpecificTradeDefinitionScript(lua_State* L) {
    CScriptCall call(L, "TradePost_GetPlayerSpecificTradeDefinition");
    ITradePostBehavior* post = TradePostOf(call);
    int32_t slot = 0;
    int32_t player = 0;
    STradeDefinition definition;
    // As in GetTradeDefinitionScript, but with a player at 3; the definition is filled for that
    // player and pushed only when the post reports success.
    if (post == nullptr || !TradePostSlot(call, 2, slot) || !call.Player(3, player) ||
        !post->GetPlayerSpecificTradeDefinition(slot, player, definition)) {
        return 0;
    }
    return PushTradeDefinition(call, definition);
}

// TradePost_SetTradeDefinition(post, slot, given good, given amount, got
// good, got amount): true when stored.
int SetTradeDefinitionScript(lua_State* L) {
    CScriptCall call(L, "TradePost_SetTradeDefinition");
    ITradePostBehavior* post = TradePostOf(call);
    int32_t slot = 0;
    STradeDefinition definition;
    // Goods sit at 3 and 5 with their amounts at 4 and 6, so the checks skip an index. A call with
    // (post, 1, good A, 10, good B, 5) stores 10 of A given for 5 of B in slot 1.
    if (post == nullptr || !TradePostSlot(call, 2, slot) || !call.GoodType(3, definition.GivenGood) ||
        !call.GoodType(5, definition.GotGood)) {
        return call.PushBool(false);
    }
    if (definition.GivenGood == definition.GotGood) {
        call.Fail("the same good on both sides");
        return call.PushBool(false);
    }
    const int32_t given = call.Int(4);
    const int32_t got = call.Int(6);
    // Zero is refused as well as negative amounts. The test has to precede the casts below, which
    // would turn -1 into 4294967295.
    if (given <= 0 || got <= 0) {
        call.Fail("the amounts %d and %d must be positive", given, got);
        return call.PushBool(false);
    }
    definition.GivenAmount = static_cast<uint32_t>(given);
    definition.GotAmount = static_cast<uint32_t>(got);
    // Valid arguments alone don't make the answer true: the post's own result is passed on.
    return call.PushBool(post->SetTradeDefinition(slot, definition));
}

// The active slot when it is 0 to 3 and set, else -1.
int GetActiveTradeSlotScript(lua_State* L) {
    CScriptCall call(L, "TradePost_GetActiveTradeSlot");
    const ITradePostBehavior* post = TradePostOf(call);
    if (post == nullptr) return call.PushNumber(-1);
    const int32_t slot = post->GetActiveTradeSlot();
    STradeDefinition definition;
    // The range test comes first, so a stored -1 never reaches GetTradeDefinition. That call is
    // made just for its true or false; the definition it fills is dropped.
    const bool set = slot >= 0 && slot < ITradePostBehavior::kSlotCount && post->GetTradeDefinition(slot, definition);
    return call.PushNumber(set ? slot : -1);
}

// Stores -1 (none) or a slot 0 to 3; the trade post reads its slots by it.
int SetActiveTradeSlotScript(lua_State* L) {
    CScriptCall call(L, "TradePost_SetActiveTradeSlot");
    ITradePostBehavior* post = TradePostOf(call);
    const int32_t slot = call.Int(2);
    if (post == nullptr) return 0;
    // TradePostSlot can't be used here because it refuses -1, which is valid as "none". Whether
    // the slot holds a trade is not tested: after storing 2 for an empty slot,
    // GetActiveTradeSlotScript still answers -1.
    if (!call.IsNumber(2) || slot < -1 || slot >= ITradePostBehavior::kSlotCount) {
        call.Fail("%d is no trade slot", slot);
        return 0;
    }
    post->SetActiveTradeSlot(slot);
    return 0;
}

// The flag is stored by the post; an entity that is none changes nothing and the script gets no
// value.
int SetTradePartnerGenerateGoodsFlagScript(lua_State* L) {
    CScriptCall call(L, "TradePost_SetTradePartnerGenerateGoodsFlag");
    if (ITradePostBehavior* post = TradePostOf(call)) post->SetTradePartnerGenerateGoodsFlag(call.Truth(2));
    return 0;
}

int SetTradePartnerPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "TradePost_SetTradePartnerPlayerID");
    ITradePostBehavior* post = TradePostOf(call);
    int32_t player = 0;
    // The post is tested first, and a refused player number leaves the partner as it was.
    if (post != nullptr && call.Player(2, player, true)) post->SetTradePartnerPlayerID(player);
    return 0;
}

// Sets the flag that GetActiveFlagScript reads; it is separate from the active slot, which this
// doesn't touch.
int SetActiveFlagScript(lua_State* L) {
    CScriptCall call(L, "TradePost_SetActiveFlag");
    if (ITradePostBehavior* post = TradePostOf(call)) post->SetActiveFlag(call.Truth(2));
    return 0;
}

int GetActiveFlagScript(lua_State* L) {
    CScriptCall call(L, "TradePost_GetActiveFlag");
    const ITradePostBehavior* post = TradePostOf(call);
    // False means either an inactive post or no trade post at all.
    return call.PushBool(post != nullptr && post->GetActiveFlag());
}

// Setters are bound through GetGlobalStateScriptTableRegistry, getters through
// GetScriptTableRegistry. The bound names carry the TradePost_ prefix that the C++ handlers leave
// out.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TradePost_GetNrOfTradeSlots", GetNrOfTradeSlotsScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TradePost_GetTradeDefinition", GetTradeDefinitionScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TradePost_GetPlayerSpecificTradeDefinition",
                    GetPlayerSpecificTradeDefinitionScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TradePost_SetTradeDefinition",
                    SetTradeDefinitionScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TradePost_GetActiveTradeSlot",
                    GetActiveTradeSlotScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TradePost_SetActiveTradeSlot",
                    SetActiveTradeSlotScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TradePost_SetTradePartnerGenerateGoodsFlag",
                    SetTradePartnerGenerateGoodsFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TradePost_SetTradePartnerPlayerID",
                    SetTradePartnerPlayerIDScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TradePost_SetActiveFlag",
                    SetActiveFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TradePost_GetActiveFlag", GetActiveFlagScript);

}  // namespace
}  // namespace EGL
