// The "Logic" functions over the military machinery around battalions:
// siege carts and engines, war machines and their crews, barracks production
// (auto-production, rally points, unit costs), refills, ammunition, traps
// and the orders of thieves and kidnappers.  Almost all ask or order by
// event: the fight, barracks, trap or thief behavior answers, and a query
// nobody answers keeps its start value (false or 0).

#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/FoundryBehavior.h"
#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::SiegeScript {
namespace {

// These IDs choose which question or order an entity receives, while the event class used with
// each one carries the data. Reading a rally point, for example, sends kEventGetRallyPoint in a
// CEventGetPosition, and setting one sends kEventSetRallyPoint in a CEventPosition. The ID, the
// event class and the handling behavior have to agree, so change them together.
constexpr uint32_t kEventCannonProgress = 0x16007;
constexpr uint32_t kEventWeaponHolder = 0x20088;
constexpr uint32_t kEventCanBuildEngineType = 0x2008B;
constexpr uint32_t kEventCanBuildEngineHere = 0x2008C;
constexpr uint32_t kEventIsAttachedToWarMachine = 0x200BE;
constexpr uint32_t kEventMinimalCrew = 0x200C3;
constexpr uint32_t kEventCurrentCrew = 0x200C4;
constexpr uint32_t kEventGetRallyPoint = 0x200CC;
constexpr uint32_t kEventSetRallyPoint = 0x200CD;
constexpr uint32_t kEventAutoProductionPossible = 0x200CE;
constexpr uint32_t kEventSwitchAutoProduction = 0x200CF;
constexpr uint32_t kEventAutoProductionOn = 0x200D0;
constexpr uint32_t kEventCanProduce = 0x200D1;
constexpr uint32_t kEventProduce = 0x200D2;
constexpr uint32_t kEventCanRefillBattalion = 0x200D6;
constexpr uint32_t kEventIsTrap = 0x200DF;
constexpr uint32_t kEventIsTrapAutomatic = 0x200E5;
constexpr uint32_t kEventSteal = 0x200EF;
constexpr uint32_t kEventCanDeliverToCastle = 0x200F0;
constexpr uint32_t kEventDeliverToCastle = 0x200F1;
constexpr uint32_t kEventCanSteal = 0x200F3;
constexpr uint32_t kEventCanKidnap = 0x200FA;
constexpr uint32_t kEventKidnap = 0x200FB;
constexpr uint32_t kEventIsKidnapping = 0x200FD;
constexpr uint32_t kEventUnderConstruction = 0x20100;
// Not an event ID like its neighbours: this is a behavior class ID, passed to GetBehaviorByClass
// when the ammunition amount is read.
constexpr uint32_t kAmmunitionFillerClassId = 0x64AED3A5u;

// The query lives on the stack and Result is read straight after HandleEvent, so this only works
// for behaviors that answer during the call. A false can mean "no" or "nobody answered"; callers
// that must tell these apart ask a second question first, as IsTrapInAutomaticMode does.
bool AskBool(CEntity& entity, uint32_t eventId) {
    CEventGetValueBool query(eventId);
    entity.HandleEvent(query);
    return query.Result;
}

// Integer twin of AskBool. An unanswered query and a real answer of 0 look the same to the caller.
int32_t AskInt(CEntity& entity, uint32_t eventId) {
    CEventGetValueInt query(eventId);
    entity.HandleEvent(query);
    return query.Result;
}

// A boolean query of the entity of the first argument (ID or name).
int PushBoolQuery(lua_State* L, const char* name, uint32_t eventId, bool falseWithoutEntity) {
    CScriptCall call(L, name);
    CEntity* entity = call.Entity(1);
    // The return value is the number of Lua results. A plain 0 hands the script nothing, which
    // reads as nil in an assignment, while PushBool(false) hands it a real false. Scripts can see
    // the difference, so each binding's flag is part of its contract.
    if (entity == nullptr) return falseWithoutEntity ? call.PushBool(false) : 0;
    return call.PushBool(AskBool(*entity, eventId));
}

// An integer query of the entity ID of the first argument.
int PushIntQuery(lua_State* L, const char* name, uint32_t eventId, bool zeroWithoutEntity) {
    CScriptCall call(L, name);
    CEntity* entity = call.EntityByID(1);
    // Same choice as in PushBoolQuery: a missing entity gives either the number 0 or no result at
    // all. GetCannonProgress asks for the 0, the two crew queries for no result.
    if (entity == nullptr) return zeroWithoutEntity ? call.PushNumber(0) : 0;
    return call.PushNumber(AskInt(*entity, eventId));
}

// The barracks building of the first argument (ID or name); null, without
// a report, for another entity.
CBarracksBuilding* BarracksAt(CScriptCall& call) { return CastEntityToBarracksBuilding(call.Entity(1)); }

// --- siege carts and war machines -------------------------------------------------------------

// The cart of the player, built and guarded, asks its siege-cart behavior
// whether it can become the engine (of the type, or here).
int CanCreateSiegeEngineFromCartScript(lua_State* L) {
    CScriptCall call(L, "CanCreateSiegeEngineFromCart");
    int32_t player = 0;
    uint32_t engineType = 0;
    // Every early exit of this function pushes false, so a script gets a boolean even for a bad
    // player, cart or type.
    if (!call.Player(1, player)) return call.PushBool(false);
    CEntity* cart = call.EntityByID(2);
    if (cart == nullptr || !call.EntityType(3, engineType)) return call.PushBool(false);
    // Cheap tests come before the real question. An attachment result of 0 means that no guard
    // target is attached, and the cart is then refused. A cart that does not answer the
    // construction query counts as built, because AskBool then stays false.
    if (cart->PlayerID != player || AskBool(*cart, kEventUnderConstruction) ||
        CAttachablePart::GetAttachedEntityOfType(cart->ObserverEntities, ATTACHMENT_LEADER_GUARDTARGET) == 0) {
        return call.PushBool(false);
    }
    // Argument 4 picks the question. When true, only the engine type is sent; when false, the
    // cart's current position goes along, so the answer can also depend on where the cart stands.
    if (call.Bool(4)) {
        CEventEntityTypeGetBool query(kEventCanBuildEngineType, engineType);
        cart->HandleEvent(query);
        return call.PushBool(query.Result);
    }
    CEventPositionAndEntityTypeGetBool query(kEventCanBuildEngineHere, cart->GetPosition(), engineType);
    cart->HandleEvent(query);
    return call.PushBool(query.Result);
}

// The engine of the player, built and ready to be packed, and a cart type
// whose siege-cart props list the engine's type.
int CanCreateCartFromSiegeEngineScript(lua_State* L) {
    CScriptCall call(L, "CanCreateCartFromSiegeEngine");
    int32_t player = 0;
    uint32_t cartType = 0;
    if (!call.Player(1, player)) return call.PushBool(false);
    CEntity* engine = call.EntityByID(2);
    if (engine == nullptr || !call.EntityType(3, cartType)) return call.PushBool(false);
    // Unlike the cart direction above, nothing about owner or state is tested here. The arguments
    // are only resolved, and CanConvertToSiegeType decides with the player passed along. Without a
    // game logic the answer is false.
    CGameLogic* logic = CGameLogic::Get();
    return call.PushBool(logic != nullptr && logic->CanConvertToSiegeType(engine->GetID(), player, cartType, false));
}

// Shares its event with IsCartUnderConstruction; the two differ only in the name given to the
// script call, so a change to the event's meaning reaches both, and the cart test in
// CanCreateSiegeEngineFromCart too.
int IsSiegeEngineUnderConstructionScript(lua_State* L) {
    return PushBoolQuery(L, "IsSiegeEngineUnderConstruction", kEventUnderConstruction, true);
}
int IsCartUnderConstructionScript(lua_State* L) {
    return PushBoolQuery(L, "IsCartUnderConstruction", kEventUnderConstruction, true);
}

int IsAttachedToWarMachineScript(lua_State* L) {
    return PushBoolQuery(L, "IsAttachedToWarMachine", kEventIsAttachedToWarMachine, true);
}

// The engines the cart's siege-cart props list, in their order.
int GetAvailableSiegeEngineTypesScript(lua_State* L) {
    CScriptCall call(L, "GetAvailableSiegeEngineTypes");
    CEntity* entity = call.EntityByID(1);
    // A missing entity, an entity without the siege-cart behavior and a behavior without props all
    // end the same way: the script gets no result, not an empty list.
    const CSiegeCartBehavior* cart = entity != nullptr ? entity->GetBehavior<CSiegeCartBehavior>() : nullptr;
    if (cart == nullptr || cart->GetCartProps() == nullptr) return 0;
    return call.PushIDs(cart->GetCartProps()->EngineList);
}

// The cart type of a fight behavior's props is not in the logic's type data
// of the sample engines: no entity answers this.

int GetAvailableSiegeCartTypeScript(lua_State* L) {
    CScriptCall call(L, "GetAvailableSiegeCartType");
    // The looked-up entity is dropped; the call remains only for its handling of argument 1. The
    // script receives no value in any case.
    call.EntityByID(1);
    return 0;
}

// With the flag false, a missing entity yields no result, so a script can tell it from a machine
// whose minimal crew is 0.
int GetMinSoldiersAttachedToWarMachineScript(lua_State* L) {
    return PushIntQuery(L, "GetMinSoldiersAttachedToWarMachine", kEventMinimalCrew, false);
}
int GetNumSoldiersAttachedToWarMachineScript(lua_State* L) {
    return PushIntQuery(L, "GetNumSoldiersAttachedToWarMachine", kEventCurrentCrew, false);
}
int GetCannonProgressScript(lua_State* L) { return PushIntQuery(L, "GetCannonProgress", kEventCannonProgress, true); }

// BuyCannon(foundry, machine type): true when the foundry took the order
// (and was paid); a second order while one is under way is refused.
int BuyCannonScript(lua_State* L) {
    CScriptCall call(L, "BuyCannon");
    CEntity* entity = call.EntityByID(1);
    uint32_t type = 0;
    // A missing entity or bad type returns nothing, while an existing entity that is no foundry
    // returns false below.
    if (entity == nullptr || !call.EntityType(2, type)) return 0;
    auto* foundry = entity->GetBehavior<CFoundryBehavior>();
    // Order has a side effect and runs only when the foundry exists, thanks to the short circuit.
    // Its return value goes straight to the script as the success flag.
    return call.PushBool(foundry != nullptr && foundry->Order(type));
}

int GetBattalionMountedOnWarMachineScript(lua_State* L) {
    CScriptCall call(L, "GetBattalionMountedOnWarMachine");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // Pushes the attached battalion's ID, or 0 when none blocks the machine. Only a missing entity
    // leaves the script without a value.
    return call.PushNumber(
        CAttachablePart::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER));
}

int GetWeaponHolderScript(lua_State* L) {
    CScriptCall call(L, "GetWeaponHolder");
    CEntity* entity = call.Entity(1);
    // Here 0 means "no holder": a missing entity, an unanswered query and an answer of 0 all
    // collapse into it, and the next line turns it into no result instead of the number 0.
    const int32_t holder = entity != nullptr ? AskInt(*entity, kEventWeaponHolder) : 0;
    return holder != 0 ? call.PushNumber(holder) : 0;
}

int IsTrapInAutomaticModeScript(lua_State* L) {
    CScriptCall call(L, "IsTrapInAutomaticMode");
    CEntity* entity = call.Entity(1);
    // The entity is first asked whether it is a trap. Without this step any other entity would
    // leave the second query unanswered and report false, as if it were a trap in manual mode; now
    // it gives no result.
    if (entity == nullptr || !AskBool(*entity, kEventIsTrap)) return 0;
    return call.PushBool(AskBool(*entity, kEventIsTrapAutomatic));
}

// --- barracks ------------------------------------------------------------------------------

int GetRallyPointScript(lua_State* L) {
    CScriptCall call(L, "GetRallyPoint");
    CBarracksBuilding* barracks = BarracksAt(call);
    if (barracks == nullptr) return 0;
    // Two numbers go back to the script, X then Y. If the building does not answer, they are
    // whatever position the query was constructed with.
    CEventGetPosition query(kEventGetRallyPoint);
    barracks->HandleEvent(query);
    return call.PushNumbers({query.Position.X, query.Position.Y});
}

int SetRallyPointScript(lua_State* L) {
    CScriptCall call(L, "SetRallyPoint");
    CBarracksBuilding* barracks = BarracksAt(call);
    C2DVector point;
    // The barracks is tested first, so the coordinates in arguments 2 and 3 are read only for a
    // real barracks. No event is sent unless both checks pass.
    if (barracks == nullptr || !call.WorldPosition(2, 3, point)) return 0;
    CEventPosition set(kEventSetRallyPoint, point);
    barracks->HandleEvent(set);
    return 0;
}

int IsAutoProductionPossibleScript(lua_State* L) {
    CScriptCall call(L, "IsAutoProductionPossible");
    CBarracksBuilding* barracks = BarracksAt(call);
    // False means a barracks that cannot auto-produce; no result means that argument 1 was no
    // barracks.
    return barracks != nullptr ? call.PushBool(AskBool(*barracks, kEventAutoProductionPossible)) : 0;
}

int EnableAutoProductionScript(lua_State* L) {
    CScriptCall call(L, "EnableAutoProduction");
    if (CBarracksBuilding* barracks = BarracksAt(call)) {
        // One event serves both directions: argument 2 travels as its value, true to switch on and
        // false to switch off. Nothing here checks IsAutoProductionPossible first.
        CEventValueBool on(kEventSwitchAutoProduction, call.Bool(2));
        barracks->HandleEvent(on);
    }
    return 0;
}

int IsAutoProductionEnabledScript(lua_State* L) {
    CScriptCall call(L, "IsAutoProductionEnabled");
    CBarracksBuilding* barracks = BarracksAt(call);
    return barracks != nullptr ? call.PushBool(AskBool(*barracks, kEventAutoProductionOn)) : 0;
}

// CanProduceUnits(building, type): a thief can always be hired.
int CanProduceUnitsScript(lua_State* L) {
    CScriptCall call(L, "CanProduceUnits");
    // The sign is tested before the cast to unsigned. A type of -5 becomes 0 here, where a bare
    // cast would give 4294967291. Zero then stands for "no valid type".
    const uint32_t type = call.IsNumber(2) && call.Int(2) > 0 ? static_cast<uint32_t>(call.Int(2)) : 0u;
    // This comes before the barracks lookup, so a thief is reported as available whatever argument
    // 1 holds. The test for 0 keeps an invalid type from matching should the thief type's own ID
    // be 0.
    if (type != 0 && type == g_ThiefType.GetID()) return call.PushBool(true);
    CBarracksBuilding* barracks = BarracksAt(call);
    if (barracks == nullptr) return 0;
    CEventEntityTypeGetBool query(kEventCanProduce, type);
    barracks->HandleEvent(query);
    return call.PushBool(query.Result);
}

// ProduceUnits(building, count): a negative count is refused.
int ProduceUnitsScript(lua_State* L) {
    CScriptCall call(L, "ProduceUnits");
    CBarracksBuilding* barracks = BarracksAt(call);
    if (barracks == nullptr) return 0;
    // Must stay ahead of the cast below: a count of -1 would otherwise turn into 4294967295 units.
    // The comma runs Fail for its report and then returns 0 results. A count of 0 passes and is
    // sent on like any other.
    if (!call.IsNumber(2) || call.Int(2) < 0) return call.Fail("argument 2 is no count of 0 or more"), 0;
    // The event carries only a count, no unit type, so what gets produced is up to the barracks.
    // The script gets no word on whether the order was accepted.
    CEventValueUnsigned produce(kEventProduce, static_cast<uint32_t>(call.Int(2)));
    barracks->HandleEvent(produce);
    return 0;
}

// GetUnitCost(building, type, variant): the barracks' price (gold, then its
// stock good) of a type it makes; for anything else the type's own costs.
int GetUnitCostScript(lua_State* L) {
    CScriptCall call(L, "GetUnitCost");
    // Argument 1 may be left out on purpose, and the lookup is then skipped. The resulting null
    // goes through the barracks cast, which leads to the type's own costs below.
    CEntity* entity = call.IsAbsent(1) ? nullptr : call.Entity(1);
    CBarracksBuilding* barracks = CastEntityToBarracksBuilding(entity);
    uint32_t type = 0;
    const CEntityProps* props = nullptr;
    // Fills both the type ID and its props; props is used only after this call has succeeded.
    if (!call.EntityType(2, type, &props)) return 0;
    if (barracks == nullptr) return call.PushGoodAmounts(props->Cost, true);
    // A barracks asked for a type it does not make gives no result; it does not fall back to the
    // type's own costs. Those are used only when argument 1 is absent or names something other
    // than a barracks.
    if (!barracks->IsProducedType(type)) return 0;
    CGoodAmounts costs;
    // Any nonzero argument 3 selects the variant price. It plays no part when the costs come from
    // the type's props.
    barracks->GetCosts(type, costs, call.NonZero(3));
    return call.PushGoodAmounts(costs, true);
}

int GetBattalionSizeScript(lua_State* L) {
    CScriptCall call(L, "GetBattalionSize");
    const CBarracksBuilding* barracks = BarracksAt(call);
    // The size comes from the building type's props, so it is the configured size of a battalion
    // and not the strength of one in the field.
    const CBarracksBuildingProps* props = barracks != nullptr ? barracks->GetBarracksProps() : nullptr;
    return props != nullptr ? call.PushNumber(props->BattalionSize) : 0;
}

// Goes from player to headquarters ID to entity. The dynamic_cast gives null both when the lookup
// finds nothing and when the headquarters is not a castle, so callers have a single case to
// handle.
CCastle* PlayersCastle(CScriptCall& call) {
    int32_t player = 0;
    CEntityManager* entities = GetEntityManager();
    if (!call.Player(1, player) || entities == nullptr) return nullptr;
    return dynamic_cast<CCastle*>(entities->LookupEntityByID(entities->GetHeadquartersID(player)));
}

int GetCurrentSoldierCountScript(lua_State* L) {
    CScriptCall call(L, "GetCurrentSoldierCount");
    const CCastle* castle = PlayersCastle(call);
    // A player without a castle gets 0 here and a limit of 1 from GetCurrentSoldierLimit. A script
    // dividing count by limit then computes 0 / 1 = 0 instead of dividing by zero.
    return call.PushNumber(castle != nullptr ? castle->GetSoldierCount() : 0);
}

int GetCurrentSoldierLimitScript(lua_State* L) {
    CScriptCall call(L, "GetCurrentSoldierLimit");
    const CCastle* castle = PlayersCastle(call);
    // The fallback is 1, not 0; see GetCurrentSoldierCount for how the pair works together.
    return call.PushNumber(castle != nullptr ? castle->GetSoldierLimit() : 1);
}

// --- refills and ammunition ----------------------------------------------------------------

int CanRefillBattalionScript(lua_State* L) {
    return PushBoolQuery(L, "CanRefillBattalion", kEventCanRefillBattalion, true);
}

int GetRefillerIDScript(lua_State* L) {
    CScriptCall call(L, "GetRefillerID");
    CEntity* entity = call.Entity(1);
    // An entity with no refiller attached and a missing entity both give 0, so a script cannot
    // tell them apart from this value.
    return call.PushNumber(
        entity != nullptr ? CAttachablePart::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_REFILLER_LEADER)
                          : 0u);
}

// The refill costs live in the battalion fillers' props, which the logic's
// type data does not hold: no type has any.
int GetRefillCostScript(lua_State* L) {
    CScriptCall call(L, "GetRefillCost");
    uint32_t building = 0;
    uint32_t unit = 0;
    // Only resolves the arguments, the second one just when the first is a valid type. The values
    // are not used, and the script gets no result.
    if (call.EntityType(1, building)) call.EntityType(2, unit);
    return 0;
}

int GetEntityTypeRefillCostScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypeRefillCost");
    uint32_t unit = 0;
    // Differs from GetRefillCost in its first argument, which is an entity ID here and an entity
    // type there.
    if (call.EntityByID(1) != nullptr) call.EntityType(2, unit);
    return 0;
}

// A unit that uses ammunition fills up to its limit.
int RefillAmmunitionsScript(lua_State* L) {
    CScriptCall call(L, "RefillAmmunitions");
    CEntity* entity = call.Entity(1);
    CBaseFightBehavior* fight = entity != nullptr ? entity->GetBehavior<CBaseFightBehavior>() : nullptr;
    // Writes the amount directly: no event is sent and no goods are charged here. Units that use
    // no ammunition are left untouched, and the script is not told which case applied.
    if (fight != nullptr && fight->UsesAmmunition()) fight->AmmunitionAmount = fight->GetAmmunitionLimit();
    return 0;
}

int GetAmmunitionAmountScript(lua_State* L) {
    CScriptCall call(L, "GetAmmunitionAmount");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // The filler test comes first, so an entity with that behavior is asked by event even if it
    // also has a fight behavior. Everything else reads the fight behavior directly, and an entity
    // with neither gives no result.
    if (entity->GetBehaviorByClass(kAmmunitionFillerClassId) != nullptr) {
        return call.PushNumber(AskInt(*entity, CBaseFightBehavior::kQueryAmmunition));
    }
    const CBaseFightBehavior* fight = entity->GetBehavior<CBaseFightBehavior>();
    return fight != nullptr ? call.PushNumber(fight->GetAmmunitionAmount()) : 0;
}

// --- thieves and kidnappers -----------------------------------------------------------------

int CanThiefDeliverToCastleScript(lua_State* L) {
    return PushBoolQuery(L, "CanThiefDeliverToCastle", kEventCanDeliverToCastle, false);
}

int SendThiefDeliverToCastleScript(lua_State* L) {
    CScriptCall call(L, "SendThiefDeliverToCastle");
    if (CEntity* thief = call.Entity(1)) {
        // A bare event is enough, since the order needs no target. Whether the thief can deliver
        // is not checked here; scripts can ask CanThiefDeliverToCastle beforehand.
        Tw::CEvent deliver(kEventDeliverToCastle);
        thief->HandleEvent(deliver);
    }
    return 0;
}

int CanThiefStealBuildingScript(lua_State* L) {
    CScriptCall call(L, "CanThiefStealBuilding");
    CEntity* thief = call.Entity(1);
    // The building is looked up only when the thief exists, so the single null test below covers
    // both and thief can be used after it. Keep this chaining if the lookups are rearranged.
    CEntity* building = thief != nullptr ? call.Entity(2) : nullptr;
    if (building == nullptr) return 0;
    CEventEntityGetBool query(kEventCanSteal, static_cast<int32_t>(building->GetID()));
    thief->HandleEvent(query);
    return call.PushBool(query.Result);
}

int SendThiefStealBuildingScript(lua_State* L) {
    CScriptCall call(L, "SendThiefStealBuilding");
    CEntity* thief = call.Entity(1);
    // Same chaining as in CanThiefStealBuilding, but the building is taken by ID only, whereas the
    // query also accepts a name.
    CEntity* building = thief != nullptr ? call.EntityByID(2) : nullptr;
    if (building == nullptr) return 0;
    CEvent1Entity steal(kEventSteal, static_cast<int32_t>(building->GetID()));
    thief->HandleEvent(steal);
    return 0;
}

// Shared body of the loot getters. It looks for the IThiefLoot interface rather than a concrete
// behavior class, and calls read only when one is found, so the lambdas need no null test. An
// entity without loot gives no result, which differs from a thief carrying 0 gold.
template <class F>
int PushThiefLoot(lua_State* L, const char* name, F&& read) {
    CScriptCall call(L, name);
    CEntity* entity = call.Entity(1);
    const IThiefLoot* loot = entity != nullptr ? FindBehaviorInterface<IThiefLoot>(*entity) : nullptr;
    return loot != nullptr ? call.PushNumber(read(*loot)) : 0;
}

int GetThiefGoldAmountScript(lua_State* L) {
    return PushThiefLoot(L, "GetThiefGoldAmount", [](const IThiefLoot& loot) { return loot.GetGoldAmount(); });
}
int GetThiefMaxGoldAmountScript(lua_State* L) {
    return PushThiefLoot(L, "GetThiefMaxGoldAmount", [](const IThiefLoot& loot) { return loot.GetMaxGoldAmount(); });
}
// The loot type is pushed as a plain number, through the same path as the gold amounts.
int GetThiefInfoSourceScript(lua_State* L) {
    return PushThiefLoot(L, "GetThiefInfoSource", [](const IThiefLoot& loot) { return loot.GetLootType(); });
}

int CanKidnapSpouseScript(lua_State* L) {
    CScriptCall call(L, "CanKidnapSpouse");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return call.PushBool(false);
    // Argument 2 goes into the query as a raw number without a lookup, so judging whether it names
    // a suitable spouse is left to the behavior. KidnapSpouse, in contrast, resolves the spouse
    // and stops if it does not exist.
    CEventEntityGetBool query(kEventCanKidnap, call.Int(2));
    entity->HandleEvent(query);
    return call.PushBool(query.Result);
}

int KidnapSpouseScript(lua_State* L) {
    CScriptCall call(L, "KidnapSpouse");
    CEntity* entity = call.Entity(1);
    CEntity* spouse = entity != nullptr ? call.EntityByID(2) : nullptr;
    C2DVector point;
    // A non-null spouse implies a non-null entity, because the spouse is looked up only after the
    // entity. The position in arguments 3 and 4 is required too, and without it no order is sent.
    if (spouse == nullptr || !call.WorldPosition(3, 4, point)) return 0;
    CEventPositionAndEntity kidnap(kEventKidnap, point, static_cast<int32_t>(spouse->GetID()));
    entity->HandleEvent(kidnap);
    return 0;
}

int IsKidnapingSpouseScript(lua_State* L) {
    return PushBoolQuery(L, "IsKidnapingSpouse", kEventIsKidnapping, true);
}

// The two macros differ only in the binding list they add to. In this file SIEGE_GLOBAL takes the
// functions that give orders or change state, and SIEGE_BOTH the ones that only ask. Follow that
// split for new functions, since a state-changing one under SIEGE_BOTH would land in the list of
// the queries.
#define SIEGE_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define SIEGE_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The string is the name scripts use, and it matches the one each function hands to its
// CScriptCall. Rename both together.
SIEGE_BOTH("CanCreateSiegeEngineFromCart", CanCreateSiegeEngineFromCartScript);
SIEGE_BOTH("CanCreateCartFromSiegeEngine", CanCreateCartFromSiegeEngineScript);
SIEGE_BOTH("IsSiegeEngineUnderConstruction", IsSiegeEngineUnderConstructionScript);
SIEGE_BOTH("IsCartUnderConstruction", IsCartUnderConstructionScript);
SIEGE_BOTH("GetAvailableSiegeEngineTypes", GetAvailableSiegeEngineTypesScript);
SIEGE_BOTH("GetAvailableSiegeCartType", GetAvailableSiegeCartTypeScript);
SIEGE_BOTH("IsAttachedToWarMachine", IsAttachedToWarMachineScript);
SIEGE_BOTH("GetMinSoldiersAttachedToWarMachine", GetMinSoldiersAttachedToWarMachineScript);
SIEGE_BOTH("GetNumSoldiersAttachedToWarMachine", GetNumSoldiersAttachedToWarMachineScript);
SIEGE_BOTH("GetBattalionMountedOnWarMachine", GetBattalionMountedOnWarMachineScript);
SIEGE_BOTH("GetCannonProgress", GetCannonProgressScript);
SIEGE_GLOBAL("BuyCannon", BuyCannonScript);
SIEGE_BOTH("GetWeaponHolder", GetWeaponHolderScript);
SIEGE_BOTH("IsTrapInAutomaticMode", IsTrapInAutomaticModeScript);
SIEGE_BOTH("GetRallyPoint", GetRallyPointScript);
SIEGE_GLOBAL("SetRallyPoint", SetRallyPointScript);
SIEGE_BOTH("IsAutoProductionPossible", IsAutoProductionPossibleScript);
SIEGE_GLOBAL("EnableAutoProduction", EnableAutoProductionScript);
SIEGE_BOTH("IsAutoProductionEnabled", IsAutoProductionEnabledScript);
SIEGE_BOTH("CanProduceUnits", CanProduceUnitsScript);
SIEGE_GLOBAL("ProduceUnits", ProduceUnitsScript);
SIEGE_BOTH("GetUnitCost", GetUnitCostScript);
SIEGE_BOTH("GetBattalionSize", GetBattalionSizeScript);
SIEGE_BOTH("GetCurrentSoldierCount", GetCurrentSoldierCountScript);
SIEGE_BOTH("GetCurrentSoldierLimit", GetCurrentSoldierLimitScript);
SIEGE_BOTH("CanRefillBattalion", CanRefillBattalionScript);
SIEGE_BOTH("GetRefillCost", GetRefillCostScript);
SIEGE_BOTH("GetEntityTypeRefillCost", GetEntityTypeRefillCostScript);
SIEGE_BOTH("GetRefillerID", GetRefillerIDScript);
SIEGE_GLOBAL("RefillAmmunitions", RefillAmmunitionsScript);
SIEGE_BOTH("GetAmmunitionAmount", GetAmmunitionAmountScript);
SIEGE_BOTH("CanThiefDeliverToCastle", CanThiefDeliverToCastleScript);
SIEGE_GLOBAL("SendThiefDeliverToCastle", SendThiefDeliverToCastleScript);
SIEGE_BOTH("CanThiefStealBuilding", CanThiefStealBuildingScript);
SIEGE_GLOBAL("SendThiefStealBuilding", SendThiefStealBuildingScript);
SIEGE_BOTH("GetThiefGoldAmount", GetThiefGoldAmountScript);
SIEGE_BOTH("GetThiefMaxGoldAmount", GetThiefMaxGoldAmountScript);
SIEGE_BOTH("GetThiefInfoSource", GetThiefInfoSourceScript);
SIEGE_BOTH("CanKidnapSpouse", CanKidnapSpouseScript);
SIEGE_GLOBAL("KidnapSpouse", KidnapSpouseScript);
// The single "p" in the name belongs to the script interface; correcting the spelling would break
// scripts that call it.
SIEGE_BOTH("IsKidnapingSpouse", IsKidnapingSpouseScript);

}  // namespace
}  // namespace EGL::SiegeScript
