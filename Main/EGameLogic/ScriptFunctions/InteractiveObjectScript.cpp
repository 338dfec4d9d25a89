// The "Logic" functions over interactive objects: every setting of a single
// object read and changed by the map script.  The object is given by
// entity ID or script name; a missing object, or an entity without the
// behavior, gives no result.  Amounts below 0 and players outside 1 to 8
// are refused (reported in the log): a negative cost would pay the player.

#include <cstdint>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

// Exposes the settings of a single interactive object to map scripts. A call first builds an
// SInteractiveObjectCall, which sets the floating point mode, opens the script call and resolves
// argument 1 to an entity and its behavior. The function then reads or writes the behavior or its
// Props and returns how many results the script gets, 0 meaning none. Setters for time, distance,
// goods, entity types and the name store the value and then run Props.Sanitize(). The bindings at
// the end publish the functions in the "Logic" table.
constexpr uint32_t kObjectCartDeliverTo = 0x200E6;

// Every function runs in single precision.
lua_State* ObjectCallInSinglePrecision(lua_State* L) {
    // Runs inside the initializer of SInteractiveObjectCall::Call, so the mode is already set when
    // the arguments are read and stays in force for the arithmetic of the function.
    Tw::SetFpuSinglePrecision();
    return L;
}

// The call's object: the first argument's entity and its behavior (null
// when either is missing).
struct SInteractiveObjectCall {
    // Call must be complete before the body runs, because Entity is read through it.
    // GetInteractiveObjectBehavior gets the entity without a null test, so it has to accept null.
    SInteractiveObjectCall(lua_State* L, const char* function) : Call(ObjectCallInSinglePrecision(L), function) {
        Entity = Call.Entity(1);
        Object = GetInteractiveObjectBehavior(Entity);
    }
    CScriptCall Call;
    // May be set while Object is null, when the entity lacks the behavior. IsInteractiveObject and
    // InteractiveObjectAttachDeliveryCart depend on this difference and test Entity instead of
    // Object.
    CEntity* Entity = nullptr;
    CInteractiveObjectBehavior* Object = nullptr;
};

// An entity type argument, 0 meaning none.
bool ObjectTypeOrNone(CScriptCall& call, int index, uint32_t& type) {
    // IsNumber comes first so that an argument that is no number cannot pass as the 0 for "none".
    // A script's 0 gives type 0 and true without a type check; anything else is left to EntityType
    // to accept or refuse.
    if (call.IsNumber(index) && call.Int(index) == 0) {
        type = 0;
        return true;
    }
    return call.EntityType(index, type);
}

// A good and an amount of at least 0.
bool ObjectGoodAndAmount(CScriptCall& call, uint32_t& good, uint32_t& amount) {
    // The positions are fixed: the object at 1, the good at 2, the amount at 3. On false the good
    // may already be written, so callers use the two outputs after true alone.
    if (!call.GoodType(2, good)) return false;
    const int32_t value = call.Int(3);
    // The sign is tested while the value is still signed: -5 cast to uint32_t would become
    // 4294967291, a huge cost or reward. An amount of 0 passes. The result of Fail serves as this
    // function's false.
    if (!call.IsNumber(3) || value < 0) return call.Fail("argument 3 is no amount of at least 0");
    amount = static_cast<uint32_t>(value);
    return true;
}

// Separates two cases: a missing entity gives the script no result, while an entity without the
// behavior gives false.
int IsInteractiveObjectScript(lua_State* L) {
    SInteractiveObjectCall o(L, "IsInteractiveObject");
    if (o.Entity == nullptr) return 0;
    return o.Call.PushBool(o.Object != nullptr);
}

// The pattern of the plain getters: one value when the object exists, otherwise zero results,
// which a Lua script sees as nil and can tell from a real 0.
int ObjectGetTimeToOpenScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetTimeToOpen");
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->Props.SecondsToOpen) : 0;
}

int ObjectSetTimeToOpenScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetTimeToOpen");
    float seconds = 0.0f;
    // The object is tested first, so argument 2 is not read when there is nothing to set. A
    // refused number leaves the old time in place.
    if (o.Object != nullptr && o.Call.FiniteNumber(2, seconds)) {
        o.Object->Props.SecondsToOpen = seconds;
        // Finiteness is the one test made above, so any limit on the range has to come from
        // Sanitize. It must follow the assignment, since it works on the stored Props.
        o.Object->Props.Sanitize();
    }
    return 0;
}

int ObjectGetInteractionDistanceScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetInteractionDistance");
    // Asks the behavior for its activation distance instead of returning
    // Props.InteractionDistance, the field the setter writes. A script should therefore not count
    // on reading back exactly the number it set.
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->GetActivationDistance()) : 0;
}

int ObjectSetInteractionDistanceScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetInteractionDistance");
    float distance = 0.0f;
    if (o.Object != nullptr && o.Call.FiniteNumber(2, distance)) {
        o.Object->Props.InteractionDistance = distance;
        o.Object->Props.Sanitize();
    }
    return 0;
}

int ObjectGetAvailabilityScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetAvailability");
    return o.Object != nullptr ? o.Call.PushBool(o.Object->Available) : 0;
}

int ObjectSetAvailabilityScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetAvailability");
    // Available belongs to the behavior itself and not to Props, so no Sanitize follows.
    if (o.Object != nullptr) o.Object->Available = o.Call.Truth(2);
    return 0;
}

int ObjectGetPlayerStateScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetPlayerState");
    // The player number goes to GetPlayerState as the script gave it; unlike the setter, this
    // getter does not run it through Call.Player first.
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->GetPlayerState(o.Call.Int(2))) : 0;
}

int ObjectSetPlayerStateScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetPlayerState");
    int32_t player = 0;
    // The player is checked before the state is touched, and a refused player changes nothing. The
    // state in argument 3 is handed on without a test here.
    if (o.Object != nullptr && o.Call.Player(2, player)) o.Object->SetPlayerState(player, o.Call.Int(3));
    return 0;
}

int ObjectGetEffectiveCostsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetEffectiveCosts");
    if (o.Object == nullptr) return 0;
    // Argument 2 is optional: left out, -1 is passed for "no player given"; with 3 the costs are
    // asked for player 3.
    const int32_t player = o.Call.IsAbsent(2) ? -1 : o.Call.Int(2);
    return o.Call.PushGoodAmounts(o.Object->GetEffectiveCosts(player));
}

int ObjectGetCostsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetCosts");
    // Gives the stored list as it is, whereas InteractiveObjectGetEffectiveCosts lets the behavior
    // work out the costs for a player.
    return o.Object != nullptr ? o.Call.PushGoodAmounts(o.Object->Props.Costs) : 0;
}

int ObjectClearCostsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectClearCosts");
    // Assigning a fresh list drops the old costs. No function here overwrites a cost list in one
    // step, so a script that wants new costs clears first and then adds them good by good.
    if (o.Object != nullptr) o.Object->Props.Costs = CGoodAmounts();
    return 0;
}

int ObjectAddCostsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectAddCosts");
    uint32_t good = 0;
    uint32_t amount = 0;
    // Both good and amount have to be accepted before the list is touched, so a refused argument
    // leaves the costs as they were.
    if (o.Object != nullptr && ObjectGoodAndAmount(o.Call, good, amount)) {
        // Merges into the existing list, so repeated calls build up the costs instead of replacing
        // them.
        MergeGoodAmount(o.Object->Props.Costs, good, amount);
        o.Object->Props.Sanitize();
    }
    return 0;
}

int ObjectGetRewardsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetRewards");
    return o.Object != nullptr ? o.Call.PushGoodAmounts(o.Object->Props.Rewards) : 0;
}

int ObjectClearRewardsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectClearRewards");
    // Once the rewards are empty, InteractiveObjectHasPlayerEnoughSpaceForRewards answers true for
    // this object, because nothing needs storing.
    if (o.Object != nullptr) o.Object->Props.Rewards = CGoodAmounts();
    return 0;
}

int ObjectAddRewardsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectAddRewards");
    uint32_t good = 0;
    uint32_t amount = 0;
    // Uses the same argument check as the costs, so a negative reward is refused as well and
    // cannot wrap to a huge amount.
    if (o.Object != nullptr && ObjectGoodAndAmount(o.Call, good, amount)) {
        MergeGoodAmount(o.Object->Props.Rewards, good, amount);
        o.Object->Props.Sanitize();
    }
    return 0;
}

// The getters and setters of one entity type of the settings.
template <uint32_t CInteractiveObjectBehaviorProps::*Member>
int GetObjectTypeOf(lua_State* L, const char* function) {
    // The settings field is a template argument, so one body serves the five entity type getters
    // below. The function name is passed in because each wrapper opens its call under its own
    // name.
    SInteractiveObjectCall o(L, function);
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->Props.*Member) : 0;
}

// The writing counterpart: the type is checked through ObjectTypeOrNone, so a script can pass 0 to
// clear the setting, and a refused type leaves the field unchanged.
template <uint32_t CInteractiveObjectBehaviorProps::*Member>
int SetObjectTypeOf(lua_State* L, const char* function) {
    SInteractiveObjectCall o(L, function);
    uint32_t type = 0;
    if (o.Object != nullptr && ObjectTypeOrNone(o.Call, 2, type)) {
        o.Object->Props.*Member = type;
        o.Object->Props.Sanitize();
    }
    return 0;
}

using CObjectProps = CInteractiveObjectBehaviorProps;

// A binding takes a function with just the lua_State, so these wrappers supply the field and the
// name. The compiler cannot check that the two belong together, so a copied wrapper needs both
// changed.
int ObjectGetReplacingEntityTypeScript(lua_State* L) {
    return GetObjectTypeOf<&CObjectProps::ReplacingEntityType>(L, "InteractiveObjectGetReplacingEntityType");
}
int ObjectSetReplacingEntityTypeScript(lua_State* L) {
    return SetObjectTypeOf<&CObjectProps::ReplacingEntityType>(L, "InteractiveObjectSetReplacingEntityType");
}
// Four cart settings follow, gold and resource carts for the costs and again for the rewards. Each
// getter has to name the same member as its setter.
int ObjectGetCostGoldCartTypeScript(lua_State* L) {
    return GetObjectTypeOf<&CObjectProps::CostGoldCartType>(L, "InteractiveObjectGetCostGoldCartType");
}
int ObjectSetCostGoldCartTypeScript(lua_State* L) {
    return SetObjectTypeOf<&CObjectProps::CostGoldCartType>(L, "InteractiveObjectSetCostGoldCartType");
}
int ObjectGetCostResourceCartTypeScript(lua_State* L) {
    return GetObjectTypeOf<&CObjectProps::CostResourceCartType>(L, "InteractiveObjectGetCostResourceCartType");
}
int ObjectSetCostResourceCartTypeScript(lua_State* L) {
    return SetObjectTypeOf<&CObjectProps::CostResourceCartType>(L, "InteractiveObjectSetCostResourceCartType");
}
int ObjectGetRewardGoldCartTypeScript(lua_State* L) {
    return GetObjectTypeOf<&CObjectProps::RewardGoldCartType>(L, "InteractiveObjectGetRewardGoldCartType");
}
int ObjectSetRewardGoldCartTypeScript(lua_State* L) {
    return SetObjectTypeOf<&CObjectProps::RewardGoldCartType>(L, "InteractiveObjectSetRewardGoldCartType");
}
int ObjectGetRewardResourceCartTypeScript(lua_State* L) {
    return GetObjectTypeOf<&CObjectProps::RewardResourceCartType>(L, "InteractiveObjectGetRewardResourceCartType");
}
int ObjectSetRewardResourceCartTypeScript(lua_State* L) {
    return SetObjectTypeOf<&CObjectProps::RewardResourceCartType>(L, "InteractiveObjectSetRewardResourceCartType");
}

int ObjectGetReplacingEntityNameScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetReplacingEntityName");
    return o.Object != nullptr ? o.Call.PushString(o.Object->Props.ReplacingEntityName.c_str()) : 0;
}

int ObjectSetReplacingEntityNameScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetReplacingEntityName");
    if (o.Object == nullptr) return 0;
    const char* name = o.Call.Text(2);
    // Call.Text yields null for an unusable argument, which is reported here; the stored name is
    // kept in that case.
    if (name == nullptr) {
        o.Call.Fail("argument 2 is no name");
        return 0;
    }
    // The name is stored as text and not looked up, so no entity has to bear it at this moment.
    o.Object->Props.ReplacingEntityName = Tw::CStr(name);
    o.Object->Props.Sanitize();
    return 0;
}

int ObjectGetPlayerIDHandlingScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetPlayerIDHandling");
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->Props.PlayerIDHandling) : 0;
}

int ObjectSetPlayerIDHandlingScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetPlayerIDHandling");
    // Argument 2 is stored as read, with neither a range test nor a Sanitize call.
    if (o.Object != nullptr) o.Object->Props.PlayerIDHandling = o.Call.Int(2);
    return 0;
}

int ObjectGetSpecificPlayerIDScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectGetSpecificPlayerID");
    return o.Object != nullptr ? o.Call.PushNumber(o.Object->Props.SpecificPlayerID) : 0;
}

int ObjectSetSpecificPlayerIDScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetSpecificPlayerID");
    int32_t player = 0;
    // Passes an extra true to Player, which the call in InteractiveObjectSetPlayerState does not.
    // A refused player leaves the old setting.
    if (o.Object != nullptr && o.Call.Player(2, player, true)) o.Object->Props.SpecificPlayerID = player;
    return 0;
}

int ObjectHasPlayerEnoughSpaceForRewardsScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectHasPlayerEnoughSpaceForRewards");
    if (o.Object == nullptr) return 0;
    // Gold is left out of the test, because the question put to the store house below concerns its
    // depot for the other goods.
    const uint32_t gold = BuildingSupport::GoldGoodType();
    CGoodAmounts goods;
    for (const CGoodAmount& reward : o.Object->Props.Rewards.Amounts) {
        // With rewards of 200 gold and 30 of another good, just the 30 end up in the list to be
        // tested.
        if (reward.GoodType != gold) MergeGoodAmount(goods, reward.GoodType, reward.Amount);
    }
    // Comes before the player is read on purpose: rewards of gold alone, or none at all, give true
    // even when argument 2 names no existing player.
    if (goods.GetTotal() == 0) return o.Call.PushBool(true);
    int32_t player = 0;
    if (!o.Call.ExistingPlayer(2, player)) return 0;
    CStoreHouse* storeHouse = GetPlayerStoreHouse(player);
    // A player without a store house gives no result instead of false, so a script can tell "no
    // store house" from "no room". The goods are tested as one list, not one by one.
    return storeHouse != nullptr ? o.Call.PushBool(storeHouse->CanDepotTakeAll(goods)) : 0;
}

int ObjectAttachDeliveryCartScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectAttachDeliveryCart");
    CEntity* cart = o.Call.Entity(2);
    // Tests Entity and not Object: the target of the cart need not have the interactive object
    // behavior.
    if (o.Entity != nullptr && cart != nullptr) {
        // The event goes to the cart, argument 2, and carries the ID of argument 1 as the place to
        // deliver to. Swapping the two would send the order to the object.
        BuildingSupport::SendEntityEvent(cart, kObjectCartDeliverTo, o.Entity->GetID());
    }
    return 0;
}

int ObjectSetDeactivateAfterUseScript(lua_State* L) {
    SInteractiveObjectCall o(L, "InteractiveObjectSetDeactivateAfterUse");
    if (o.Object != nullptr) o.Object->Props.DeactivateAfterUse = o.Call.Truth(2);
    return 0;
}

// Fixes the binding list and the table name, so a line below gives just the script name and its
// function. The same name is written again inside the function, so a rename has to change both
// places.
#define TW_OBJECT_BINDING(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

TW_OBJECT_BINDING("IsInteractiveObject", IsInteractiveObjectScript);
TW_OBJECT_BINDING("InteractiveObjectGetTimeToOpen", ObjectGetTimeToOpenScript);
TW_OBJECT_BINDING("InteractiveObjectSetTimeToOpen", ObjectSetTimeToOpenScript);
TW_OBJECT_BINDING("InteractiveObjectGetInteractionDistance", ObjectGetInteractionDistanceScript);
TW_OBJECT_BINDING("InteractiveObjectSetInteractionDistance", ObjectSetInteractionDistanceScript);
TW_OBJECT_BINDING("InteractiveObjectGetAvailability", ObjectGetAvailabilityScript);
TW_OBJECT_BINDING("InteractiveObjectSetAvailability", ObjectSetAvailabilityScript);
TW_OBJECT_BINDING("InteractiveObjectGetPlayerState", ObjectGetPlayerStateScript);
TW_OBJECT_BINDING("InteractiveObjectSetPlayerState", ObjectSetPlayerStateScript);
TW_OBJECT_BINDING("InteractiveObjectGetEffectiveCosts", ObjectGetEffectiveCostsScript);
TW_OBJECT_BINDING("InteractiveObjectGetCosts", ObjectGetCostsScript);
TW_OBJECT_BINDING("InteractiveObjectClearCosts", ObjectClearCostsScript);
TW_OBJECT_BINDING("InteractiveObjectAddCosts", ObjectAddCostsScript);
TW_OBJECT_BINDING("InteractiveObjectGetRewards", ObjectGetRewardsScript);
TW_OBJECT_BINDING("InteractiveObjectClearRewards", ObjectClearRewardsScript);
TW_OBJECT_BINDING("InteractiveObjectAddRewards", ObjectAddRewardsScript);
TW_OBJECT_BINDING("InteractiveObjectGetReplacingEntityType", ObjectGetReplacingEntityTypeScript);
TW_OBJECT_BINDING("InteractiveObjectSetReplacingEntityType", ObjectSetReplacingEntityTypeScript);
TW_OBJECT_BINDING("InteractiveObjectGetReplacingEntityName", ObjectGetReplacingEntityNameScript);
TW_OBJECT_BINDING("InteractiveObjectSetReplacingEntityName", ObjectSetReplacingEntityNameScript);
TW_OBJECT_BINDING("InteractiveObjectGetPlayerIDHandling", ObjectGetPlayerIDHandlingScript);
TW_OBJECT_BINDING("InteractiveObjectSetPlayerIDHandling", ObjectSetPlayerIDHandlingScript);
TW_OBJECT_BINDING("InteractiveObjectGetSpecificPlayerID", ObjectGetSpecificPlayerIDScript);
TW_OBJECT_BINDING("InteractiveObjectSetSpecificPlayerID", ObjectSetSpecificPlayerIDScript);
TW_OBJECT_BINDING("InteractiveObjectGetCostGoldCartType", ObjectGetCostGoldCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectSetCostGoldCartType", ObjectSetCostGoldCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectGetCostResourceCartType", ObjectGetCostResourceCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectSetCostResourceCartType", ObjectSetCostResourceCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectGetRewardGoldCartType", ObjectGetRewardGoldCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectSetRewardGoldCartType", ObjectSetRewardGoldCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectGetRewardResourceCartType", ObjectGetRewardResourceCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectSetRewardResourceCartType", ObjectSetRewardResourceCartTypeScript);
TW_OBJECT_BINDING("InteractiveObjectHasPlayerEnoughSpaceForRewards", ObjectHasPlayerEnoughSpaceForRewardsScript);
TW_OBJECT_BINDING("InteractiveObjectAttachDeliveryCart", ObjectAttachDeliveryCartScript);
TW_OBJECT_BINDING("InteractiveObjectSetDeactivateAfterUse", ObjectSetDeactivateAfterUseScript);

#undef TW_OBJECT_BINDING

}  // namespace
}  // namespace EGL
