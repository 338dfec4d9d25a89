// The "Logic" functions that give single entities orders, change how they
// look, set their behavior flags and read or change their health.  Most of
// them hand an event to the entity, whose behaviors registered for it do
// the work; an entity without such a behavior drops the event.

#include <cctype>
#include <string>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// Turns Lua calls into changes on one entity. Each script function wraps the Lua state in a
// CScriptCall that carries its script name, looks the entity up, checks the arguments it needs and
// then either sends an event through HandleEvent or calls the entity directly. Small helpers hold
// the checks and bodies that several functions share, and a false from a helper means nothing is
// done to the entity. The orders leave no Lua results, while the two health getters push one
// number. The bindings at the end tie the script names to the functions.
constexpr uint32_t kEventMoveTo = 0x20004;
constexpr uint32_t kEventTurnTo = 0x20017;
constexpr uint32_t kEventPlayAnimation = 0x20018;
constexpr uint32_t kEventPlayFaceFXAnimation = 0x20019;
constexpr uint32_t kEventParticleEffectOn = 0x2001E;
constexpr uint32_t kEventParticleEffectOff = 0x2001F;
constexpr uint32_t kEventSpawnParticleEffect = 0x20020;
constexpr uint32_t kEventWaitForAnimation = 0x20066;
constexpr uint32_t kAnimationsIDManagerKey = 0xA0773D5Du;
constexpr uint32_t kModelsIDManagerKey = 0xC861F72Du;

// An angle in degrees at the index, as radians.
bool OrderAngle(CScriptCall& call, int index, float& radians) {
    float degrees = 0.0f;
    if (!call.FiniteNumber(index, degrees)) return false;
    // The angle is scaled but not wrapped into one turn: 90 gives about 1.571 and 450 about 7.854.
    // On a bad argument radians keeps the caller's value.
    radians = static_cast<float>(degrees * kScriptDegreesToRadians);
    return true;
}

// A number 0 or above that fits an index.
bool OrderIndex(CScriptCall& call, int index, uint32_t& value) {
    const int32_t number = call.Int(index);
    // IsNumber is needed beside the sign test, because an index of 0 is valid and the value from
    // Int alone cannot show that the argument was a number.
    if (!call.IsNumber(index) || number < 0) return call.Fail("argument %d is no index", index);
    value = static_cast<uint32_t>(number);
    return true;
}

// MoveEntity(entity, x, y): the entity walks there.
int MoveEntityScript(lua_State* L) {
    CScriptCall call(L, "MoveEntity");
    CEntity* entity = call.Entity(1);
    C2DVector target;
    if (entity == nullptr || !call.WorldPosition(2, 3, target)) return 0;
    // The event lives on the stack and ends with this call, so a handler must copy what it needs
    // from it and not keep its address.
    CEventPosition event(kEventMoveTo, target);
    entity->HandleEvent(event);
    return 0;
}

// RotateEntity(id, degrees): the entity turns to the angle.
int RotateEntityScript(lua_State* L) {
    CScriptCall call(L, "RotateEntity");
    CEntity* entity = call.EntityByID(1);
    float radians = 0.0f;
    if (entity == nullptr || !OrderAngle(call, 2, radians)) return 0;
    // The turn goes through an event, so a behavior decides how it is carried out; SetOrientation
    // writes the angle directly instead.
    CEventValueFloat event(kEventTurnTo, radians);
    entity->HandleEvent(event);
    return 0;
}

// EntityLookAt(entity, target): turns towards the target.
int EntityLookAtScript(lua_State* L) {
    CScriptCall call(L, "EntityLookAt");
    CEntity* entity = call.Entity(1);
    const CEntity* target = call.Entity(2);
    if (entity == nullptr || target == nullptr) return 0;
    // The angle is worked out once from the two current positions. The event carries only that
    // angle, so the entity does not follow a target that moves on afterwards.
    CEventValueFloat event(kEventTurnTo, entity->GetPosition().GetAngleTo(target->GetPosition()));
    entity->HandleEvent(event);
    return 0;
}

// SetOrientation(entity, degrees): at once.
int SetOrientationScript(lua_State* L) {
    CScriptCall call(L, "SetOrientation");
    CEntity* entity = call.Entity(1);
    float radians = 0.0f;
    // Both conditions must hold before the entity is touched, and the angle is read only once an
    // entity was found.
    if (entity != nullptr && OrderAngle(call, 2, radians)) entity->SetOrientation(radians);
    return 0;
}

// EntityFleeFrom(settler, player, attacker, x, y)
int EntityFleeFromScript(lua_State* L) {
    CScriptCall call(L, "EntityFleeFrom");
    CEntity* settler = call.EntityByID(1);
    int32_t player = 0;
    // The lookups are chained so that a null attacker stands for three failures: no settler, a bad
    // player or no attacker. That is why the next check tests attacker alone and settler can be
    // dereferenced after it.
    const CEntity* attacker = settler != nullptr && call.Player(2, player, true) ? call.EntityByID(3) : nullptr;
    C2DVector from;
    if (attacker == nullptr || !call.FinitePosition(4, 5, from)) return 0;
    // Fleeing is a direct call on a behavior interface and not an event. This lets the function
    // report an entity without such a behavior, where an event would simply be dropped.
    IWorkerFleeBehavior* flee = FindBehaviorInterface<IWorkerFleeBehavior>(*settler);
    if (flee == nullptr) {
        call.Fail("entity %u cannot flee", settler->GetID());
        return 0;
    }
    flee->StartFlight(player, attacker->GetID(), from);
    return 0;
}

// SetTaskList(id, task list): started at once, whatever runs.
int SetTaskListScript(lua_State* L) {
    CScriptCall call(L, "SetTaskList");
    CEntity* entity = call.EntityByID(1);
    const int32_t list = call.Int(2);
    if (entity == nullptr) return 0;
    // The tests run left to right, so a list of 0 or below is refused before the cast to unsigned;
    // -1 would otherwise turn into 4294967295. A refusal by SetTaskList ends in the same report as
    // a bad number.
    if (!call.IsNumber(2) || list <= 0 || !entity->SetTaskList(static_cast<uint32_t>(list), false, true)) {
        call.Fail("the task list %d was not started", list);
    }
    return 0;
}

// --- appearance -----------------------------------------------------------------------------------------

// SetEntityAnimation(id, name): plays the animation and waits for its end.
int SetEntityAnimationScript(lua_State* L) {
    CScriptCall call(L, "SetEntityAnimation");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    const char* name = call.Text(2);
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(kAnimationsIDManagerKey);
    // ID 0 stands for no animation here, whether the name is no text, the ID manager is not there
    // or the name is unknown to it. The report cuts the name at 64 characters.
    const uint32_t animation = name != nullptr && animations != nullptr ? animations->GetIDByName(name) : 0;
    if (animation == 0) call.Fail("no animation \"%.64s\"", name != nullptr ? name : "");
    CEventAnimation play(kEventPlayAnimation, animation, 0, false);
    entity->HandleEvent(play);
    // Handlers of the play event may have taken the entity out of the world, so its registration
    // is checked again before it gets a second event.
    if (!entity->IsRegistered()) return 0;
    // The wait has to follow the play event, since it concerns the animation that event has just
    // started.
    CEventValueInt wait(kEventWaitForAnimation, 1000);
    entity->HandleEvent(wait);
    return 0;
}

// SetEntityFaceFXAnimation(id, name, group): the name in lower case.
int SetEntityFaceFXAnimationScript(lua_State* L) {
    CScriptCall call(L, "SetEntityFaceFXAnimation");
    CEntity* entity = call.EntityByID(1);
    const char* name = call.Text(2);
    const char* group = call.Text(3);
    if (entity == nullptr) return 0;
    // This check must come before the copy below, because building a std::string from a null
    // pointer is undefined.
    if (name == nullptr || group == nullptr) {
        call.Fail("the animation name and group must be texts");
        return 0;
    }
    std::string lower(name);
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for letters outside ASCII. The group is passed on as written.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The event gets a pointer into lower, which stays valid until the function returns and so
    // covers the HandleEvent call.
    CEventFaceFXAnimation event(kEventPlayFaceFXAnimation, lower.c_str(), group);
    entity->HandleEvent(event);
    return 0;
}

// Shared body of the two switches, which differ only in the event sent and in the name given to
// CScriptCall. The index is checked for its sign but not against the number of effects the entity
// has.
int SwitchParticleEffect(lua_State* L, const char* function, uint32_t eventId) {
    CScriptCall call(L, function);
    CEntity* entity = call.EntityByID(1);
    uint32_t index = 0;
    if (entity == nullptr || !OrderIndex(call, 2, index)) return 0;
    // The cast back to int32_t cannot change the value, because OrderIndex took it from a
    // non-negative int32_t.
    CEventValueInt event(eventId, static_cast<int32_t>(index));
    entity->HandleEvent(event);
    return 0;
}

int ActivateParticleEffectScript(lua_State* L) {
    return SwitchParticleEffect(L, "ActivateParticleEffect", kEventParticleEffectOn);
}

int DeactivateParticleEffectScript(lua_State* L) {
    return SwitchParticleEffect(L, "DeactivateParticleEffect", kEventParticleEffectOff);
}

// SpawnParticleEffect(id, index, effect type)
int SpawnParticleEffectScript(lua_State* L) {
    CScriptCall call(L, "SpawnParticleEffect");
    CEntity* entity = call.EntityByID(1);
    uint32_t index = 0;
    uint32_t effectType = 0;
    // The arguments are checked in order and the first bad one ends the call, so at most one of
    // the two indices is reported. An effect type of 0 passes.
    if (entity == nullptr || !OrderIndex(call, 2, index) || !OrderIndex(call, 3, effectType)) return 0;
    CEventIndexAndEffectType event(kEventSpawnParticleEffect, index, effectType, 0);
    entity->HandleEvent(event);
    return 0;
}

// EntitySwitchDecorationalEffect(id, on)
int EntitySwitchDecorationalEffectScript(lua_State* L) {
    CScriptCall call(L, "EntitySwitchDecorationalEffect");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // The effect is created or destroyed by direct calls, with no event and no index, unlike the
    // particle effect functions above.
    if (call.NonZero(2)) {
        entity->CreateAttachedEffect();
    } else {
        entity->DestroyAttachedEffect();
    }
    return 0;
}

// SetModel(entity, model): an unknown model gives the entity's default.
int SetModelScript(lua_State* L) {
    CScriptCall call(L, "SetModel");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    const Tw::CIDManager* published = GetLogicPointers().Models;
    // The manager published in the logic pointers is preferred; the lookup by key is used only
    // while none is published there.
    const Tw::CIDManager* models = published != nullptr ? published : Tw::GetIDManagerByKey(kModelsIDManagerKey);
    const int32_t model = call.Int(2);
    // The sign is tested before the cast, so a model of -1 leads to the default and is not looked
    // up as 4294967295. No failure is reported when the default is used.
    entity->SetModel(model > 0 && IsValidID(models, static_cast<uint32_t>(model)) ? static_cast<uint32_t>(model)
                                                                                     : entity->DefaultModelID);
    return 0;
}

// SetVisible(entity, visible): hiding tells the command queue first that
// the entity left the world.
int SetVisibleScript(lua_State* L) {
    CScriptCall call(L, "SetVisible");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    const bool visible = call.NonZero(2);
    if (!visible) {
        if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
            // The player and ID are copied into the event while the entity is still at hand.
            // Nothing checks the present visibility, so hiding a hidden entity posts the event
            // again.
            CNetEventEntityID left(EVENT_ENTITY_LEFT_WORLD, entity->PlayerID, static_cast<int32_t>(entity->GetID()));
            queue->PostEvent(left);
        }
        // Whoever receives the posted event may remove the entity, so it is only hidden if it is
        // still registered. Showing an entity skips both the event and this check.
        if (!entity->IsRegistered()) return 0;
    }
    entity->SetVisible(visible);
    return 0;
}

// --- flags and health -------------------------------------------------------------------------------------

int SetEntityFlag(lua_State* L, const char* function, uint32_t flag) {
    CScriptCall call(L, function);
    if (CEntity* entity = call.EntityByID(1)) {
        // Only the bits in flag change: with flags 0x1800, clearing 0x800 leaves 0x1000, and
        // setting it again restores 0x1800. Repeating a call has no further effect.
        entity->EntityFlags = call.NonZero(2) ? entity->EntityFlags | flag : entity->EntityFlags & ~flag;
    }
    return 0;
}

int SetEntityInvulnerabilityFlagScript(lua_State* L) {
    return SetEntityFlag(L, "SetEntityInvulnerabilityFlag", CEntity::kFlagInvulnerable);
}

// The flag is a mask with a single bit, not a bit number, because SetEntityFlag combines it
// directly with EntityFlags.
int SetEntitySelectableFlagScript(lua_State* L) { return SetEntityFlag(L, "SetEntitySelectableFlag", 0x800); }

int SetEntityUserControlFlagScript(lua_State* L) { return SetEntityFlag(L, "SetEntityUserControlFlag", 0x1000); }

int GetEntityHealthScript(lua_State* L) {
    CScriptCall call(L, "GetEntityHealth");
    const CEntity* entity = call.EntityByID(1);
    // No entity gives -1, which a script can tell apart from a health of 0.
    return call.PushNumber(entity != nullptr ? entity->Health : -1);
}

int GetEntityMaxHealthScript(lua_State* L) {
    CScriptCall call(L, "GetEntityMaxHealth");
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->GetMaxHealth() : -1);
}

// A positive amount at the index.
bool HealthAmount(CScriptCall& call, int index, int32_t& amount) {
    amount = call.Int(index);
    // The amount is written even when the check fails, so callers may use it only after a true.
    // Refusing 0 and below keeps HurtEntity from healing and HealEntity from hurting.
    if (!call.IsNumber(index) || amount <= 0) return call.Fail("the amount %d is not positive", amount);
    return true;
}

int HurtEntityScript(lua_State* L) {
    CScriptCall call(L, "HurtEntity");
    CEntity* entity = call.EntityByID(1);
    int32_t damage = 0;
    if (entity != nullptr && HealthAmount(call, 2, damage)) entity->Hurt(damage);
    return 0;
}

// HealEntity(id, amount): up to the type's maximum; the AI hears of it.
int HealEntityScript(lua_State* L) {
    CScriptCall call(L, "HealEntity");
    CEntity* entity = call.EntityByID(1);
    int32_t amount = 0;
    if (entity != nullptr && HealthAmount(call, 2, amount)) entity->Heal(amount);
    return 0;
}

// The script name here and the one passed to CScriptCall are separate texts, so a rename has to
// change both.
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "MoveEntity", MoveEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "RotateEntity", RotateEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "EntityLookAt", EntityLookAtScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetOrientation", SetOrientationScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "EntityFleeFrom", EntityFleeFromScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetTaskList", SetTaskListScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityAnimation", SetEntityAnimationScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityFaceFXAnimation",
                    SetEntityFaceFXAnimationScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ActivateParticleEffect",
                    ActivateParticleEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DeactivateParticleEffect",
                    DeactivateParticleEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SpawnParticleEffect",
                    SpawnParticleEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "EntitySwitchDecorationalEffect",
                    EntitySwitchDecorationalEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetModel", SetModelScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetVisible", SetVisibleScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityInvulnerabilityFlag",
                    SetEntityInvulnerabilityFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntitySelectableFlag",
                    SetEntitySelectableFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityUserControlFlag",
                    SetEntityUserControlFlagScript);
// The two getters go into a different list from the functions that change entities. A new function
// should be placed by the same rule.
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityHealth", GetEntityHealthScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityMaxHealth", GetEntityMaxHealthScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "HurtEntity", HurtEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "HealEntity", HealEntityScript);

}  // namespace
}  // namespace EGL
