// The "Logic" functions over the goods an entity stocks and over good
// types: their category and the resources they are made from.  The
// out-stock is the entity's out-stock behavior (or its in-out stock), the
// in-stock likewise; a flag "in" picks the in-stock.

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// Every stock function in this group gets its stock here, so the choice between the two stocks and
// the message for a missing one are the same for all. The result may be null and must be tested.
CStockBehavior* SelectStock(CScriptCall& call, CEntity* entity, bool in) {
    // A missing entity is passed on without a message from here; only an entity that exists but
    // lacks the chosen stock is reported below, for example as "entity 12 has no in-stock".
    if (entity == nullptr) return nullptr;
    CStockBehavior* stock = in ? GetInStockBehavior(*entity) : GetOutStockBehavior(*entity);
    if (stock == nullptr) call.Fail("entity %u has no %s-stock", entity->GetID(), in ? "in" : "out");
    return stock;
}

// The stock of the entity argument at 1 chosen by the flag at the index.
CStockBehavior* StockOfFlag(CScriptCall& call, bool byID, int flagIndex) {
    // The flag byID picks the way argument 1 is read. The functions for maximum amounts and sums
    // pass true, the ones that add and remove goods pass false.
    CEntity* entity = byID ? call.EntityByID(1) : call.Entity(1);
    // A flag of 0 selects the out-stock, any other number the in-stock. Its position differs
    // between the functions, which is why the caller passes the index.
    return SelectStock(call, entity, call.NonZero(flagIndex));
}

int GetMaxAmountOnStockScript(lua_State* L) {
    CScriptCall call(L, "GetMaxAmountOnStock");
    const CStockBehavior* stock = StockOfFlag(call, true, 2);
    // Argument 2 chose the stock; argument 3 is a separate flag handed on to GetMaxAmount and is
    // read only when there is a stock. The 0 for a missing stock looks the same to the script as a
    // maximum of 0.
    return call.PushNumber(stock != nullptr ? stock->GetMaxAmount(call.NonZero(3)) : 0);
}

int GetMaxAmountOnStockByGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetMaxAmountOnStockByGoodType");
    // The stock flag is at 3 here because the good takes position 2, whereas GetMaxAmountOnStock
    // has the flag at 2. Scripts depend on these positions.
    const CStockBehavior* stock = StockOfFlag(call, true, 3);
    uint32_t good = 0;
    return call.PushNumber(stock != nullptr && call.GoodType(2, good) ? stock->GetMaxAmountOfGood(good) : 0);
}

int GetSumOfGoodsOnStockScript(lua_State* L) {
    CScriptCall call(L, "GetSumOfGoodsOnStock");
    const CStockBehavior* stock = StockOfFlag(call, true, 2);
    return call.PushNumber(stock != nullptr ? stock->GetTotalAmount() : 0);
}

// A good at 2 and a positive amount at 3.
bool StockGoodAmount(CScriptCall& call, CGoodAmount& amount) {
    // The good is written to the output before the amount is checked, so after a false return the
    // structure may be half filled. Both callers use it only after true.
    if (!call.GoodType(2, amount.GoodType)) return false;
    const int32_t value = call.Int(3);
    // Zero and negative amounts are refused before the cast to unsigned. Without this test an
    // amount of -5 would become 4294967295 - 4 = 4294967291 units of the good.
    if (!call.IsNumber(3) || value <= 0) return call.Fail("the amount %d is not positive", value);
    amount.Amount = static_cast<uint32_t>(value);
    return true;
}

// AddGoodToStock(entity, good, amount, in, create): a stock without an
// entry for the good takes one only when create is set.
int AddGoodToStockScript(lua_State* L) {
    CScriptCall call(L, "AddGoodToStock");
    CStockBehavior* stock = StockOfFlag(call, false, 4);
    CGoodAmount amount;
    // The arguments for good and amount are examined only once the stock is found, so a call with
    // several mistakes does not report them all. Argument 5 is the create flag. The script gets no
    // result either way.
    if (stock != nullptr && StockGoodAmount(call, amount)) stock->AddGood(amount, call.NonZero(5), true, true);
    return 0;
}

// RemoveGoodFromStock(entity, good, amount, in): what is there of the amount.
int RemoveGoodFromStockScript(lua_State* L) {
    CScriptCall call(L, "RemoveGoodFromStock");
    CStockBehavior* stock = StockOfFlag(call, false, 4);
    CGoodAmount amount;
    if (stock != nullptr && StockGoodAmount(call, amount)) {
        // The rank is always the highest one the class names; the script has no argument to choose
        // another.
        stock->RemoveGoodAtRank(CStockBehavior::GetHighestReservationRank(), amount, true);
    }
    return 0;
}

// Shared body of the in-stock and out-stock versions. The Lua name is passed in because the
// CScriptCall is made here and has to carry the name of the function the script called.
int AmountByGoodType(lua_State* L, const char* function, bool in) {
    CScriptCall call(L, function);
    const CStockBehavior* stock = SelectStock(call, call.Entity(1), in);
    uint32_t good = 0;
    // A missing stock gives no result, which Lua sees as nil, while a bad good type gives 0 below.
    // The functions for maximum amounts push 0 in both cases.
    if (stock == nullptr) return 0;
    return call.PushNumber(call.GoodType(2, good) ? stock->GetAvailableAmount(good) : 0);
}

int GetAmountOnOutStockByGoodTypeScript(lua_State* L) {
    return AmountByGoodType(L, "GetAmountOnOutStockByGoodType", false);
}

int GetAmountOnInStockByGoodTypeScript(lua_State* L) {
    return AmountByGoodType(L, "GetAmountOnInStockByGoodType", true);
}

int NumberOfGoodTypes(lua_State* L, const char* function, bool in) {
    CScriptCall call(L, function);
    const CStockBehavior* stock = SelectStock(call, call.Entity(1), in);
    // The number of entries is also the bound for the functions that take an index: valid indices
    // run from 0 to one below it. Without a stock the script gets nil, so it has to test the
    // result before doing arithmetic with it.
    return stock != nullptr ? call.PushNumber(stock->GetEntryCount()) : 0;
}

int GetNumberOfGoodTypesOnOutStockScript(lua_State* L) {
    return NumberOfGoodTypes(L, "GetNumberOfGoodTypesOnOutStock", false);
}

int GetNumberOfGoodTypesOnInStockScript(lua_State* L) {
    return NumberOfGoodTypes(L, "GetNumberOfGoodTypesOnInStock", true);
}

// The 0-based entry index at 2 of the stock; false (reported) outside.
bool StockEntryIndex(CScriptCall& call, const CStockBehavior& stock, uint32_t& index) {
    const int32_t value = call.Int(2);
    // With 3 entries the indices 0 to 2 pass, and 3 or -1 is reported. The sign test comes before
    // the cast, and the count is the one at the time of this call, so an index kept by a script is
    // checked anew each time.
    if (!call.IsNumber(2) || value < 0 || static_cast<uint32_t>(value) >= stock.GetEntryCount()) {
        return call.Fail("%d is no entry of the stock", value);
    }
    index = static_cast<uint32_t>(value);
    return true;
}

int GoodTypeByIndex(lua_State* L, const char* function, bool in) {
    CScriptCall call(L, function);
    const CStockBehavior* stock = SelectStock(call, call.Entity(1), in);
    uint32_t index = 0;
    // 0 stands for a missing stock or a bad index. It fits as a mark for no good: the loop over
    // goods further down starts at 1, and the resource list treats good 0 as unset.
    return call.PushNumber(stock != nullptr && StockEntryIndex(call, *stock, index) ? stock->GetGoodTypeByIndex(index)
                                                                                      : 0);
}

int GetGoodTypeOnOutStockByIndexScript(lua_State* L) {
    return GoodTypeByIndex(L, "GetGoodTypeOnOutStockByIndex", false);
}

int GetGoodTypeOnInStockByIndexScript(lua_State* L) {
    return GoodTypeByIndex(L, "GetGoodTypeOnInStockByIndex", true);
}

int AmountByIndex(lua_State* L, const char* function, bool in) {
    CScriptCall call(L, function);
    const CStockBehavior* stock = SelectStock(call, call.Entity(1), in);
    uint32_t index = 0;
    // The fallback is -1 and not 0, since 0 is an ordinary amount for an entry. Both branches of
    // the ?: share one type, so the -1 survives only if GetAvailableAmountByIndex returns a signed
    // one.
    return call.PushNumber(stock != nullptr && StockEntryIndex(call, *stock, index)
                               ? stock->GetAvailableAmountByIndex(index)
                               : -1);
}

int GetAmountOnOutStockByIndexScript(lua_State* L) { return AmountByIndex(L, "GetAmountOnOutStockByIndex", false); }

int GetAmountOnInStockByIndexScript(lua_State* L) { return AmountByIndex(L, "GetAmountOnInStockByIndex", true); }

int IndexByGoodType(lua_State* L, const char* function, bool in) {
    CScriptCall call(L, function);
    const CStockBehavior* stock = SelectStock(call, call.Entity(1), in);
    uint32_t good = 0;
    // Index 0 is the first entry, so failure needs a value outside the range, here -1. As above,
    // both branches of the ?: share one type.
    return call.PushNumber(stock != nullptr && call.GoodType(2, good) ? stock->GetIndexOfGoodType(good) : -1);
}

int GetIndexOnOutStockByGoodTypeScript(lua_State* L) {
    return IndexByGoodType(L, "GetIndexOnOutStockByGoodType", false);
}

int GetIndexOnInStockByGoodTypeScript(lua_State* L) {
    return IndexByGoodType(L, "GetIndexOnInStockByGoodType", true);
}

// --- good types ---------------------------------------------------------------------------------------------

const CGoodProps* GoodPropsOf(CScriptCall& call, int index, uint32_t& good) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    // The good argument is checked first, so a bad one is examined even when the goods properties
    // are not there. On success good holds the type and the result points into the shared
    // properties, so callers must not delete it.
    if (!call.GoodType(index, good) || goods == nullptr) return nullptr;
    // A good type that passes the argument check can still lie beyond the property table, so the
    // index is held against the table's own count before GetGoodProps is called.
    if (good >= goods->GetGoodCount()) {
        call.Fail("good %u has no properties", good);
        return nullptr;
    }
    return &goods->GetGoodProps(good);
}

int GetGoodCategoryForGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetGoodCategoryForGoodType");
    uint32_t good = 0;
    const CGoodProps* props = GoodPropsOf(call, 1, good);
    // Null properties give no result, so the script sees nil and cannot mistake the failure for a
    // category number.
    return props != nullptr ? call.PushNumber(props->GoodCategory) : 0;
}

// Resource good and amount of every entry with both set.
int GetRequiredResourcesForGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetRequiredResourcesForGoodType");
    uint32_t good = 0;
    const CGoodProps* props = GoodPropsOf(call, 1, good);
    if (props == nullptr) return 0;
    int pushed = 0;
    for (const SRequiredResource& resource : props->RequiredResources) {
        const CGoodAmount& amount = resource.GoodAmount;
        // Room on the Lua stack is asked for last, so only for entries that would be pushed. When
        // there is none, the pair is left out and the list comes out shorter. Entries (5, 2), (0,
        // 3) and (7, 1) give the four results 5, 2, 7, 1.
        if (amount.GoodType == 0 || amount.Amount == 0 || !call.RoomFor(2)) continue;
        pushed += call.PushNumbers({static_cast<double>(amount.GoodType), static_cast<double>(amount.Amount)});
    }
    // Lua needs the number of values, not of pairs, so each resource counts twice.
    return pushed;
}

// Every good (ascending) with its amount of the resource, once per entry.
int GetGoodTypesRequiringResourceScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTypesRequiringResource");
    uint32_t resource = 0;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const Tw::CIDManager* names = GetGoodIDs();
    if (!call.GoodType(1, resource) || goods == nullptr || names == nullptr) return 0;
    int pushed = 0;
    // Good 0 is skipped, and both counts bound the loop because the ID table and the property
    // table may differ in length. With 50 IDs and 48 property entries, goods 1 to 47 are visited.
    for (uint32_t good = 1; good < names->GetNumberOfIDs() && good < goods->GetGoodCount(); ++good) {
        for (const SRequiredResource& entry : goods->GetGoodProps(good).RequiredResources) {
            // Amounts are not added up: if good 9 lists the resource twice, with 2 and 3, the
            // results are 9, 2, 9, 3. Unlike in GetRequiredResourcesForGoodType, an entry with
            // amount 0 is still returned.
            if (entry.GoodAmount.GoodType != resource || !call.RoomFor(2)) continue;
            pushed += call.PushNumbers({static_cast<double>(good), static_cast<double>(entry.GoodAmount.Amount)});
        }
    }
    return pushed;
}

// The functions that only read go into this registry; the two that change a stock are registered
// in another one.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetMaxAmountOnStock", GetMaxAmountOnStockScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetMaxAmountOnStockByGoodType",
                    GetMaxAmountOnStockByGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetSumOfGoodsOnStock", GetSumOfGoodsOnStockScript);
// AddGoodToStock and RemoveGoodFromStock alter the game state, and they are the only two here that
// use the global state registry.
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "AddGoodToStock", AddGoodToStockScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RemoveGoodFromStock",
                    RemoveGoodFromStockScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAmountOnOutStockByGoodType",
                    GetAmountOnOutStockByGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAmountOnInStockByGoodType",
                    GetAmountOnInStockByGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetNumberOfGoodTypesOnOutStock",
                    GetNumberOfGoodTypesOnOutStockScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetNumberOfGoodTypesOnInStock",
                    GetNumberOfGoodTypesOnInStockScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetGoodTypeOnOutStockByIndex",
                    GetGoodTypeOnOutStockByIndexScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetGoodTypeOnInStockByIndex",
                    GetGoodTypeOnInStockByIndexScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAmountOnOutStockByIndex",
                    GetAmountOnOutStockByIndexScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAmountOnInStockByIndex",
                    GetAmountOnInStockByIndexScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetIndexOnOutStockByGoodType",
                    GetIndexOnOutStockByGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetIndexOnInStockByGoodType",
                    GetIndexOnInStockByGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetGoodCategoryForGoodType",
                    GetGoodCategoryForGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetRequiredResourcesForGoodType",
                    GetRequiredResourcesForGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetGoodTypesRequiringResource",
                    GetGoodTypesRequiringResourceScript);

}  // namespace
}  // namespace EGL
