// The "Logic" functions that hire and ask merchants and entertainers, ask
// tax collectors and handle farm animals.  Merchants are reached through
// events their behaviors answer; an entity without them leaves the answer
// at its start value.

#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Civil/ResourceMerchantBehavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

// Lets scripts hire and question merchants, hire entertainers, query tax collectors and handle
// farm animals. The functions take one of two routes after resolving their entity. HireMerchant
// and the merchant queries send events to the entity, and a query's answer is read from the event
// object afterwards; the others look up a behavior or interface and call it directly. Functions
// that change the game are bound through GetGlobalStateScriptTableRegistry, the queries through
// GetScriptTableRegistry.
constexpr uint32_t kEventMerchantCargo = 0x2003A;
constexpr uint32_t kEventMerchantTargetPlayer = 0x20036;
constexpr uint32_t kEventMerchantHomePlayer = 0x2003F;
constexpr uint32_t kEventMerchantTargetPlayerAgain = 0x20107;
constexpr uint32_t kEventMerchantWaiting = 0x200F8;
constexpr uint32_t kEventMerchantSetOff = 0x2011E;
constexpr uint32_t kEventGetMerchantCargo = 0x20039;
constexpr uint32_t kEventGetCartSender = 0x20040;
constexpr uint32_t kEventIsGoodMerchant = 0x20042;
constexpr uint32_t kEventIsResourceMerchant = 0x20043;
constexpr uint32_t kEventEntertainerGone = 0x20038;
// Free positions for entertainers keep this far from other entities.
constexpr float kEntertainerSpacing = 100.0f;

// HireMerchant(merchant, target player, good, amount, home player, keep
// waiting): the merchant's behaviors hear, in this order, of its cargo, the
// player it heads for, its home, and unless it keeps waiting that it sets
// off.
int HireMerchantScript(lua_State* L) {
    CScriptCall call(L, "HireMerchant");
    CEntity* merchant = call.Entity(1);
    int32_t target = 0;
    int32_t home = 0;
    // The merchant, both players and the amount below are settled before the first event goes out,
    // so a refused call leaves the merchant without half an order.
    if (merchant == nullptr || !call.Player(2, target) || !call.Player(5, home)) return 0;
    // A missing, zero or negative good becomes 0 instead of an error: 7 stays 7, -3 gives 0. This
    // also keeps the cast to unsigned below from wrapping.
    const int32_t good = call.IsNumber(3) && call.Int(3) > 0 ? call.Int(3) : 0;
    const int32_t amount = call.Int(4);
    // A negative amount is refused before the cast to uint32_t, where -1 would turn into
    // 4294967295.
    if (amount < 0) {
        call.Fail("the amount %d is negative", amount);
        return 0;
    }
    CEventGoodAmount cargo(kEventMerchantCargo, CGoodAmount(static_cast<uint32_t>(good), static_cast<uint32_t>(amount)));
    CEventValueInt heading(kEventMerchantTargetPlayer, target);
    CEventValueInt origin(kEventMerchantHomePlayer, home);
    // The same target player is sent a second time under another event ID, after the home player
    // has been announced.
    CEventValueInt again(kEventMerchantTargetPlayerAgain, target);
    // The value is 0 whatever argument 6 says; that argument merely decides whether the set-off
    // event follows.
    CEventValueInt waiting(kEventMerchantWaiting, 0);
    // The order of this array is the order of delivery. The events are locals, so the pointers are
    // good for this call alone.
    Tw::CEvent* events[] = {&cargo, &heading, &origin, &again, &waiting};
    for (Tw::CEvent* event : events) {
        // A behavior may take the merchant out of the game while handling an event, so
        // registration is tested again before each one and the rest are dropped.
        if (!merchant->IsRegistered()) return 0;
        merchant->HandleEvent(*event);
    }
    // A true argument 6 keeps the merchant waiting by leaving out the set-off event. Registration
    // is tested once more because the last event of the loop may have ended it.
    if (!call.Bool(6) && merchant->IsRegistered()) {
        Tw::CEvent setOff(kEventMerchantSetOff);
        merchant->HandleEvent(setOff);
    }
    return 0;
}

// HireEntertainer(type, player, x, y): an entertainer of the player's
// marketplace at the nearest free place; its ID, or 0.
int HireEntertainerScript(lua_State* L) {
    CScriptCall call(L, "HireEntertainer");
    uint32_t type = 0;
    int32_t player = 0;
    C2DVector position;
    CEntityManager* entities = GetEntityManager();
    const CLandscape* landscape = GetScriptLandscape();
    // Every failure in this function pushes 0, unlike in HireMerchant, so the script gets a number
    // on each path and can test it as an ID.
    if (!call.EntityType(1, type) || !call.ExistingPlayer(2, player) || !call.WorldPosition(3, 4, position) ||
        entities == nullptr || landscape == nullptr) {
        return call.PushNumber(0);
    }
    const uint32_t marketplace = entities->GetMarketplaceID(player);
    if (marketplace == 0) {
        call.Fail("player %d has no marketplace", player);
        return call.PushNumber(0);
    }
    // The wanted position stays the centre of the search, while place starts as its copy and
    // receives the position found. The search's own result is not looked at; what counts is where
    // place ends up.
    C2DVector place = position;
    landscape->FindFreePositionNear(place, position, 0, kEntertainerSpacing);
    // Tested before anything is created, so a place off the grid needs no cleaning up.
    if (!IsScriptPositionOnGrid(place)) return call.PushNumber(0);
    const uint32_t id = CreateScriptEntity(type, place, 0.0f, player);
    // An ID of 0 means that creation failed. The lookup also catches an entity that was created
    // but can no longer be found.
    CEntity* entertainer = id != 0 ? entities->LookupEntityByID(id) : nullptr;
    if (entertainer == nullptr) return call.PushNumber(0);
    // Ties the entertainer to the marketplace before its behavior starts, and hands over the event
    // ID kept for the entertainer being gone.
    entertainer->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace, kEventEntertainerGone, 0);
    IEntertainerBehavior* behavior = FindBehaviorInterface<IEntertainerBehavior>(*entertainer);
    if (behavior == nullptr) {
        // Not an entertainer after all: nothing of it stays.
        call.Fail("entity type %u makes no entertainer", type);
        entertainer->Delete(false);
        return call.PushNumber(0);
    }
    // Place and player have to be known before Start() sets the behavior going.
    behavior->SetPositionAndPlayer(place, player);
    behavior->Start();
    // Start() may already have removed the entertainer, so the ID is returned just while the
    // entity is still registered; otherwise the script gets 0.
    return call.PushNumber(entertainer->IsRegistered() ? id : 0);
}

// The answer of a yes/no query the entity's behaviors may give.
bool AskEntity(CEntity& entity, uint32_t eventId) {
    // The query is handed over by reference and a behavior writes its answer into Result, which is
    // read once HandleEvent is back.
    CEventGetValueBool query(eventId);
    entity.HandleEvent(query);
    return query.Result;
}

int IsGoodMerchantScript(lua_State* L) {
    CScriptCall call(L, "IsGoodMerchant");
    CEntity* entity = call.Entity(1);
    // Answers with the numbers 1 and 0, not a boolean. In Lua 0 counts as true, so a script has to
    // compare the answer with 1.
    return call.PushNumber(entity != nullptr && AskEntity(*entity, kEventIsGoodMerchant) ? 1 : 0);
}

// The spelling is part of the script interface: maps call the function by exactly this name.
// Unlike IsGoodMerchant, it gives no result for a missing entity.
int IsResoureMerchantScript(lua_State* L) {
    CScriptCall call(L, "IsResoureMerchant");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    return call.PushNumber(AskEntity(*entity, kEventIsResourceMerchant) ? 1 : 0);
}

int GetMerchantCargoScript(lua_State* L) {
    CScriptCall call(L, "GetMerchantCargo");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    CEventGoodAmount query(kEventGetMerchantCargo);
    entity->HandleEvent(query);
    // Gives the script two results, the good type first and then the amount: a cargo of 12 of good
    // 5 arrives as 5, 12.
    return call.PushNumbers({static_cast<double>(query.GoodAmount.GoodType),
                             static_cast<double>(query.GoodAmount.Amount)});
}

int GetMerchantCartSenderScript(lua_State* L) {
    CScriptCall call(L, "GetMerchantCartSender");
    // Takes the entity through EntityByID, where GetMerchantCargo uses Entity, and answers 0
    // instead of nothing when it is missing.
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return call.PushNumber(0);
    CEventGetValueInt query(kEventGetCartSender);
    entity->HandleEvent(query);
    return call.PushNumber(query.Result);
}

int IsTaxCollectorScript(lua_State* L) {
    CScriptCall call(L, "IsTaxCollector");
    const CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // The behavior is found by class ID and then cast. A dynamic_cast of null gives null, so an
    // entity without such a behavior simply gives false.
    return call.PushBool(dynamic_cast<ITaxCollector*>(entity->GetBehaviorByClass(ITaxCollector::kBehaviorClassId)) !=
                         nullptr);
}

int GetCarriedTaxAmountScript(lua_State* L) {
    CScriptCall call(L, "GetCarriedTaxAmount");
    CEntity* entity = call.Entity(1);
    const ITaxCollectorLoad* load = entity != nullptr ? FindBehaviorInterface<ITaxCollectorLoad>(*entity) : nullptr;
    if (load == nullptr) {
        // The report needs the entity's ID, so it is made just for an entity that exists but
        // carries no tax load interface.
        if (entity != nullptr) call.Fail("entity %u is no tax collector", entity->GetID());
        return 0;
    }
    return call.PushNumber(load->GetCarriedTaxAmount());
}

// ResourceMerchant_OverrideTargetPlayerID(cart, player): the cart takes
// its first cargo to the player instead.
int ResourceMerchantOverrideTargetPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "ResourceMerchant_OverrideTargetPlayerID");
    CEntity* cart = call.Entity(1);
    int32_t player = 0;
    if (cart == nullptr || !call.ExistingPlayer(2, player)) return 0;
    // A cart without this behavior is left alone, and nothing is reported here.
    if (auto* merchant = cart->GetBehavior<CResourceMerchantBehavior>()) merchant->OverrideTarget(player);
    return 0;
}

// --- farm animals ----------------------------------------------------------------------------------------

IFarmAnimalBehavior* FarmAnimal(CScriptCall& call, int index) {
    // Callers get null both for a missing entity and for one that is no farm animal, so they test
    // a single pointer; the second case is reported here.
    CEntity* entity = call.EntityByID(index);
    IFarmAnimalBehavior* animal = entity != nullptr ? FindBehaviorInterface<IFarmAnimalBehavior>(*entity) : nullptr;
    if (entity != nullptr && animal == nullptr) call.Fail("entity %u is no farm animal", entity->GetID());
    return animal;
}

int IsFarmAnimalIllScript(lua_State* L) {
    CScriptCall call(L, "IsFarmAnimalIll");
    const IFarmAnimalBehavior* animal = FarmAnimal(call, 1);
    // False stands for a healthy animal as well as for no animal, so a script cannot tell the two
    // apart by the answer.
    return call.PushBool(animal != nullptr && animal->IsIll());
}

int MakeFarmAnimalIllScript(lua_State* L) {
    CScriptCall call(L, "MakeFarmAnimalIll");
    if (IFarmAnimalBehavior* animal = FarmAnimal(call, 1)) animal->MakeIll();
    return 0;
}

int IsFarmAnimalInPastureScript(lua_State* L) {
    CScriptCall call(L, "IsFarmAnimalInPasture");
    const IFarmAnimalBehavior* animal = FarmAnimal(call, 1);
    // Being in a pasture is not a flag of its own: it holds while the animal has an entered
    // pasture set.
    return call.PushBool(animal != nullptr && animal->GetEnteredPasture() != nullptr);
}

// StealFarmAnimal(player, animal): true when the player took it over.
int StealFarmAnimalScript(lua_State* L) {
    CScriptCall call(L, "StealFarmAnimal");
    int32_t player = 0;
    // The player is argument 1 and the animal argument 2. A bad player ends the call before the
    // animal is looked up.
    if (!call.ExistingPlayer(1, player)) return call.PushBool(false);
    IFarmAnimalBehavior* animal = FarmAnimal(call, 2);
    // Steal answers with a number, and anything but 0 counts as success.
    return call.PushBool(animal != nullptr && animal->Steal(player) != 0);
}

ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "HireMerchant", HireMerchantScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "HireEntertainer", HireEntertainerScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsGoodMerchant", IsGoodMerchantScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsResoureMerchant", IsResoureMerchantScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetMerchantCargo", GetMerchantCargoScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetMerchantCartSender", GetMerchantCartSenderScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "ResourceMerchant_OverrideTargetPlayerID",
                    ResourceMerchantOverrideTargetPlayerIDScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsTaxCollector", IsTaxCollectorScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetCarriedTaxAmount", GetCarriedTaxAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsFarmAnimalIll", IsFarmAnimalIllScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "MakeFarmAnimalIll", MakeFarmAnimalIllScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsFarmAnimalInPasture", IsFarmAnimalInPastureScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "StealFarmAnimal", StealFarmAnimalScript);

}  // namespace
}  // namespace EGL
