// The "Logic" functions over a player's trade manager: the current price,
// inflation and deflation of each tradable good, whether it may be sold or
// bought, and what a sale of one good for another yields.

#include <cmath>

#include "EGameLogic/Players/InstantTransaction.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/TradeManager.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::TradeScript {
namespace {

// The trade manager of an existing player (argument 1) and a good it lists
// (argument at goodIndex); null (reported) otherwise.
CTradeManager* TradeManagerFor(CScriptCall& call, int goodIndex, uint32_t& good) {
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    CTradeManager* trade = status != nullptr ? status->GetTradeManager() : nullptr;
    if (trade == nullptr || !call.GoodType(goodIndex, good)) return nullptr;
    // The accessors further down are called only after this test, so they are never asked about a
    // good the manager has no trade data for.
    if (trade->FindTradeData(good) == nullptr) {
        call.Fail("good %u is not traded", good);
        return nullptr;
    }
    return trade;
}

// The accessor is a template argument, so one body serves price, inflation and deflation. The
// player is argument 1 and the good argument 2.
template <float (CTradeManager::*Get)(uint32_t) const>
int GetValue(lua_State* L, const char* name) {
    CScriptCall call(L, name);
    uint32_t good = 0;
    const CTradeManager* trade = TradeManagerFor(call, 2, good);
    // A failed lookup also answers 0, so a script cannot tell it from a stored value of 0.
    return call.PushNumber(trade != nullptr ? (trade->*Get)(good) : 0.0f);
}

template <void (CTradeManager::*Set)(uint32_t, float)>
int SetValue(lua_State* L, const char* name) {
    CScriptCall call(L, name);
    uint32_t good = 0;
    float value = 0.0f;
    CTradeManager* trade = TradeManagerFor(call, 2, good);
    // The value is read only once the manager and the good are known, and the setter runs only
    // when FiniteNumber accepts argument 3. Otherwise the stored value stays as it was.
    if (trade != nullptr && call.FiniteNumber(3, value)) (trade->*Set)(good, value);
    return 0;
}

template <bool (CTradeManager::*Get)(uint32_t) const>
int GetFlag(lua_State* L, const char* name) {
    CScriptCall call(L, name);
    uint32_t good = 0;
    const CTradeManager* trade = TradeManagerFor(call, 2, good);
    // The answer is the number 1 or 0 and not a boolean. Lua counts 0 as true in a condition, so a
    // script has to compare the result with 1.
    return call.PushNumber(trade != nullptr && (trade->*Get)(good) ? 1 : 0);
}

// The flag's new value is fixed at compile time: enabling and disabling share this body, and the
// script passes just the player and the good.
template <void (CTradeManager::*Set)(uint32_t, bool), bool kValue>
int SetFlag(lua_State* L, const char* name) {
    CScriptCall call(L, name);
    uint32_t good = 0;
    if (CTradeManager* trade = TradeManagerFor(call, 2, good)) (trade->*Set)(good, kValue);
    return 0;
}

// The transaction of the arguments: the given good's amount that pays for
// the amount of the received one; its sell amount is 0 for a bad argument.
SInstantTransaction Transaction(CScriptCall& call) {
    uint32_t given = 0;
    uint32_t received = 0;
    float count = 0.0f;
    const CTradeManager* trade = TradeManagerFor(call, 2, given);
    // Both lookups use the player of argument 1, so the second one serves as a check of the
    // received good. The chain stops at the first failure, which can leave the received good and
    // the count at 0; clearing the manager is what marks the transaction as bad.
    if (trade == nullptr || TradeManagerFor(call, 3, received) == nullptr || !call.FiniteNumber(4, count)) {
        trade = nullptr;
    }
    return SInstantTransaction(trade, call.Int(1), given, received, count);
}

int GetSellAmountScript(lua_State* L) {
    CScriptCall call(L, "GetSellAmount");
    // Held within the integers a script can be given back.
    const double amount = std::fmax(std::fmin(static_cast<double>(Transaction(call).SellAmount), 2147483647.0),
                                    -2147483648.0);
    // Truncation goes towards zero, so 12.9 answers 12 and -3.7 answers -3. The bounds are applied
    // in double because a float cannot hold 2147483647: an amount of 3000000000 answers exactly
    // 2147483647.
    return call.PushNumber(std::trunc(amount));
}

// DoInstantTransaction(player, given, received, amount): an instant
// transaction cannot be carried out, so it answers 0 and changes nothing.
int DoInstantTransactionScript(lua_State* L) {
    CScriptCall call(L, "DoInstantTransaction");
    // The arguments go through the same checks as in GetSellAmount, so a bad good is reported here
    // too.
    const SInstantTransaction transaction = Transaction(call);
    return call.PushNumber(transaction.CarryOut() ? 1 : 0);
}

// Each wrapper fixes the accessor and the script name, which leaves a plain function of the Lua
// state for the binding macros below.
int GetCurrentPriceScript(lua_State* L) { return GetValue<&CTradeManager::GetCurrentPrice>(L, "GetCurrentPrice"); }
int GetCurrentInflationScript(lua_State* L) {
    return GetValue<&CTradeManager::GetCurrentInflation>(L, "GetCurrentInflation");
}
int GetCurrentDeflationScript(lua_State* L) {
    return GetValue<&CTradeManager::GetCurrentDeflation>(L, "GetCurrentDeflation");
}
int SetCurrentPriceScript(lua_State* L) { return SetValue<&CTradeManager::SetCurrentPrice>(L, "SetCurrentPrice"); }
int SetCurrentInflationScript(lua_State* L) {
    return SetValue<&CTradeManager::SetCurrentInflation>(L, "SetCurrentInflation");
}
int SetCurrentDeflationScript(lua_State* L) {
    return SetValue<&CTradeManager::SetCurrentDeflation>(L, "SetCurrentDeflation");
}
int CanSellResourceScript(lua_State* L) { return GetFlag<&CTradeManager::CanBeSold>(L, "CanSellResource"); }
int CanBuyResourceScript(lua_State* L) { return GetFlag<&CTradeManager::CanBeBought>(L, "CanBuyResource"); }
// The pairs of wrappers from here on differ only in the setter and the constant they pass to
// SetFlag.
int EnableCanSellResourceScript(lua_State* L) {
    return SetFlag<&CTradeManager::SetCanBeSold, true>(L, "EnableCanSellResource");
}
int DisableCanSellResourceScript(lua_State* L) {
    return SetFlag<&CTradeManager::SetCanBeSold, false>(L, "DisableCanSellResource");
}
int EnableCanBuyResourceScript(lua_State* L) {
    return SetFlag<&CTradeManager::SetCanBeBought, true>(L, "EnableCanBuyResource");
}
int DisableCanBuyResourceScript(lua_State* L) {
    return SetFlag<&CTradeManager::SetCanBeBought, false>(L, "DisableCanBuyResource");
}

// Used for the functions that set prices, rates or flags and for DoInstantTransaction; these go
// into the global binding list.
#define TRADE_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
// Used for the functions that only read the trade manager. A new function that changes it belongs
// with the other macro.
#define TRADE_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The name is written twice, here and in the wrapper that hands it to the script call, so a rename
// has to change both.
TRADE_BOTH("GetCurrentPrice", GetCurrentPriceScript);
TRADE_BOTH("GetCurrentInflation", GetCurrentInflationScript);
TRADE_BOTH("GetCurrentDeflation", GetCurrentDeflationScript);
TRADE_GLOBAL("SetCurrentPrice", SetCurrentPriceScript);
TRADE_GLOBAL("SetCurrentInflation", SetCurrentInflationScript);
TRADE_GLOBAL("SetCurrentDeflation", SetCurrentDeflationScript);
TRADE_BOTH("CanSellResource", CanSellResourceScript);
TRADE_BOTH("CanBuyResource", CanBuyResourceScript);
TRADE_GLOBAL("EnableCanSellResource", EnableCanSellResourceScript);
TRADE_GLOBAL("DisableCanSellResource", DisableCanSellResourceScript);
TRADE_GLOBAL("EnableCanBuyResource", EnableCanBuyResourceScript);
TRADE_GLOBAL("DisableCanBuyResource", DisableCanBuyResourceScript);
TRADE_BOTH("GetSellAmount", GetSellAmountScript);
TRADE_GLOBAL("DoInstantTransaction", DoInstantTransactionScript);

#undef TRADE_GLOBAL
#undef TRADE_BOTH

}  // namespace
}  // namespace EGL::TradeScript
