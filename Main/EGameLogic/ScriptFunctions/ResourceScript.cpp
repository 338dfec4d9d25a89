// The "Logic" functions over resource doodads (the goods a mine or a
// deposit holds) and over respawning resources (what regrows and spawns
// resource entities).  Negative values to the setters are ignored.

#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

// Accepts argument 1 only as a numeric ID, never as a script name, and narrows the entity to a
// doodad. EntityByID has already reported a missing entity, so the Fail here is limited to an
// entity of another kind, and each bad call costs one line of the log budget. Callers only have to
// test for null.
CResourceDoodad* ScriptDoodad(CScriptCall& call) {
    CEntity* entity = call.EntityByID(1);
    auto* doodad = dynamic_cast<CResourceDoodad*>(entity);
    if (entity != nullptr && doodad == nullptr) call.Fail("entity %u is no resource doodad", entity->GetID());
    return doodad;
}

// Pushes one number even for a bad doodad, so a script gets 0 rather than nil. That 0 looks the
// same as a good type of 0; only the log tells them apart.
int GetResourceDoodadGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetResourceDoodadGoodType");
    const CResourceDoodad* doodad = ScriptDoodad(call);
    return call.PushNumber(doodad != nullptr ? doodad->GetResourceGoodType() : 0);
}

// As with the good type, failure answers 0, which a script cannot tell from a doodad whose amount
// is 0.
int GetResourceDoodadGoodAmountScript(lua_State* L) {
    CScriptCall call(L, "GetResourceDoodadGoodAmount");
    const CResourceDoodad* doodad = ScriptDoodad(call);
    return call.PushNumber(doodad != nullptr ? doodad->Amount : 0);
}

// The amount at 2: a number of 0 or more.
bool DoodadAmount(CScriptCall& call, uint32_t& amount) {
    // Int answers 0 for what is no number, so without the IsNumber test a forgotten argument would
    // empty the doodad instead of being reported. The sign has to be tested before the cast, since
    // -1 would become 4294967295 as an unsigned amount.
    const int32_t value = call.Int(2);
    if (!call.IsNumber(2) || value < 0) return call.Fail("the amount %d is negative or no number", value);
    amount = static_cast<uint32_t>(value);
    return true;
}

// SetResourceDoodadGoodAmount(id, amount): the capacity and what is left.
int SetResourceDoodadGoodAmountScript(lua_State* L) {
    CScriptCall call(L, "SetResourceDoodadGoodAmount");
    CResourceDoodad* doodad = ScriptDoodad(call);
    uint32_t amount = 0;
    // The doodad is tested first, so a call with a bad ID stops there and does not use up a second
    // report on its amount.
    if (doodad == nullptr || !DoodadAmount(call, amount)) return 0;
    // With amount 500 both the capacity and the remainder become 500. The capacity is a plain
    // field write, while the remainder goes through SetAmount, as it does in
    // ResourceDoodad_SetAmount.
    doodad->Capacity = amount;
    doodad->SetAmount(amount);
    return 0;
}

// ResourceDoodad_SetAmount(id, amount): what is left only.
int ResourceDoodadSetAmountScript(lua_State* L) {
    CScriptCall call(L, "ResourceDoodad_SetAmount");
    CResourceDoodad* doodad = ScriptDoodad(call);
    uint32_t amount = 0;
    if (doodad != nullptr && DoodadAmount(call, amount)) doodad->SetAmount(amount);
    return 0;
}

// --- respawning resources ----------------------------------------------------------------------

IRespawnResourceBehavior* RespawnBehavior(CScriptCall& call) {
    // Entity takes an ID or a script name, so the functions built on this helper accept both,
    // unlike the doodad functions above. The behavior is found by its interface, so any behavior
    // class that implements IRespawnResourceBehavior will do.
    CEntity* entity = call.Entity(1);
    IRespawnResourceBehavior* respawn =
        entity != nullptr ? FindBehaviorInterface<IRespawnResourceBehavior>(*entity) : nullptr;
    if (entity != nullptr && respawn == nullptr) call.Fail("entity %u is no respawning resource", entity->GetID());
    return respawn;
}

// A bad entity returns no result at all, which Lua reads as nil in an expression, while an entity
// without the behavior returns false. Asking about an ordinary entity is therefore not reported as
// a bad call.
int EntityIsRespawnResourceScript(lua_State* L) {
    CScriptCall call(L, "EntityIsRespawnResource");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    return call.PushBool(FindBehaviorInterface<IRespawnResourceBehavior>(*entity) != nullptr);
}

// Failure answers -1 instead of 0, so that it stays distinct from a resource whose current amount
// is 0.
int RespawnResourceGetCurrentAmountScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceGetCurrentAmount");
    const IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    return call.PushNumber(respawn != nullptr ? respawn->GetCurrentAmount() : -1);
}

// RespawnResourceIncreaseAmount(entity, amount): a positive amount only.
int RespawnResourceIncreaseAmountScript(lua_State* L) {
    // The amount travels as an event to the whole entity instead of through the behavior
    // interface. Only the entity and the amount are checked here; an entity without a respawn
    // behavior is not reported by this function.
    CScriptCall call(L, "RespawnResourceIncreaseAmount");
    CEntity* entity = call.Entity(1);
    const int32_t amount = call.Int(2);
    if (entity == nullptr) return 0;
    // A missing amount reads as 0 and would fail the second test anyway. A fraction such as 0.5 is
    // truncated to 0 and refused too.
    if (!call.IsNumber(2) || amount <= 0) {
        call.Fail("the amount %d is not positive", amount);
        return 0;
    }
    CEventValueInt increase(IRespawnResourceBehavior::kEventIncreaseAmount, amount);
    entity->HandleEvent(increase);
    return 0;
}

// The value at 2 when it is a finite number of 0 or more.
bool RespawnValue(CScriptCall& call, float& value) {
    // FiniteNumber has to come first: NaN compares false with everything and would slip past the
    // negative test below. On failure the value may already have been written, so callers must go
    // by the answer.
    if (!call.FiniteNumber(2, value)) return false;
    if (value < 0.0f) return call.Fail("%g is negative", static_cast<double>(value));
    return true;
}

// The same as a whole number (held within the 32-bit range).
bool RespawnValue(CScriptCall& call, int32_t& value) {
    float number = 0.0f;
    // The float overload does the checking and reporting. It sees the sign before truncation, so
    // -0.5 is refused here instead of turning into 0.
    if (!RespawnValue(call, number)) return false;
    // The argument is read again rather than converted from the float, which holds whole numbers
    // exactly only up to 16777216; 16777217 would lose its last unit. A fraction is cut, so 0.9
    // arrives as 0 and callers that need at least 1 must still test for it.
    value = call.Int(2);
    return true;
}

// Shared body of the getters for the limits. The lambdas passed in capture nothing and so convert
// to a plain function pointer, and their results are widened to double. The function name is
// handed on so that bad calls are logged and counted under the getter the script used, and failure
// answers -1.
int RespawnGetter(lua_State* L, const char* function, double (*get)(const IRespawnResourceBehavior&)) {
    CScriptCall call(L, function);
    const IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    return call.PushNumber(respawn != nullptr ? get(*respawn) : -1);
}

int RespawnResourceGetMaxCapacityScript(lua_State* L) {
    return RespawnGetter(L, "RespawnResourceGetMaxCapacity",
                         [](const IRespawnResourceBehavior& r) -> double { return r.GetMaxCapacity(); });
}

int RespawnResourceGetMinSpawnScript(lua_State* L) {
    return RespawnGetter(L, "RespawnResourceGetMinSpawn",
                         [](const IRespawnResourceBehavior& r) -> double { return r.GetMinSpawn(); });
}

int RespawnResourceGetMaxSpawnScript(lua_State* L) {
    return RespawnGetter(L, "RespawnResourceGetMaxSpawn",
                         [](const IRespawnResourceBehavior& r) -> double { return r.GetMaxSpawn(); });
}

int RespawnResourceGetMaxSpawnCapacityScript(lua_State* L) {
    return RespawnGetter(L, "RespawnResourceGetMaxSpawnCapacity",
                         [](const IRespawnResourceBehavior& r) -> double { return r.GetMaxSpawnCapacity(); });
}

// Together with the spawn capacity setter this keeps 1 <= spawn capacity <= capacity, so the order
// of calls matters to a script. With capacity 100 and spawn capacity 50, going to 30 and 20 means
// lowering the spawn capacity first, because a capacity of 30 is refused while 50 stands. Going up
// to 200 and 150 needs the capacity first.
int RespawnResourceSetMaxCapacityScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceSetMaxCapacity");
    IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    int32_t value = 0;
    if (respawn == nullptr || !RespawnValue(call, value)) return 0;
    // A capacity of 0 or below the spawn capacity would break the rate.
    if (value == 0 || value < respawn->GetMaxSpawnCapacity()) {
        call.Fail("%d is 0 or below the spawn capacity %d", value, respawn->GetMaxSpawnCapacity());
        return 0;
    }
    respawn->SetMaxCapacity(value);
    return 0;
}

// Takes the float overload, so fractions are kept and 0 is accepted, unlike in the two capacity
// setters.
int RespawnResourceSetMinSpawnScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceSetMinSpawn");
    IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    float value = 0.0f;
    if (respawn != nullptr && RespawnValue(call, value)) respawn->SetMinSpawn(value);
    return 0;
}

int RespawnResourceSetMaxSpawnScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceSetMaxSpawn");
    IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    float value = 0.0f;
    if (respawn != nullptr && RespawnValue(call, value)) respawn->SetMaxSpawn(value);
    return 0;
}

// RespawnResourceSetMaxSpawnCapacity(entity, value): 1 to the capacity (the
// rate divides by it).
int RespawnResourceSetMaxSpawnCapacityScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceSetMaxSpawnCapacity");
    IRespawnResourceBehavior* respawn = RespawnBehavior(call);
    int32_t value = 0;
    if (respawn == nullptr || !RespawnValue(call, value)) return 0;
    // RespawnValue has already refused negatives, so testing for 0 completes the lower bound. A
    // value equal to the capacity passes: with capacity 100, 100 is taken and 101 is refused.
    if (value == 0 || value > respawn->GetMaxCapacity()) {
        call.Fail("%d is 0 or above the capacity %d", value, respawn->GetMaxCapacity());
        return 0;
    }
    respawn->SetMaxSpawnCapacity(value);
    return 0;
}

// Works on a different interface from the functions above, IRespawnResourceEntityBehavior, and
// takes only a numeric ID. It pushes nothing, so a script cannot see from the result whether the
// spawn was requested.
int RespawnResourceEntitySpawnScript(lua_State* L) {
    CScriptCall call(L, "RespawnResourceEntity_Spawn");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    if (auto* spawner = FindBehaviorInterface<IRespawnResourceEntityBehavior>(*entity)) {
        spawner->SpawnResourceEntity();
    } else {
        call.Fail("entity %u spawns no resource entities", entity->GetID());
    }
    return 0;
}

// The name bound here and the name each function gives its CScriptCall are separate strings. Keep
// them equal, because the log lines and report counts use the second one. Getters go into the
// script table registry and setters into the global state one.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetResourceDoodadGoodType",
                    GetResourceDoodadGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetResourceDoodadGoodAmount",
                    GetResourceDoodadGoodAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetResourceDoodadGoodAmount",
                    SetResourceDoodadGoodAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "ResourceDoodad_SetAmount",
                    ResourceDoodadSetAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "EntityIsRespawnResource", EntityIsRespawnResourceScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceGetCurrentAmount",
                    RespawnResourceGetCurrentAmountScript);
// Changes an entity's amount, yet is entered in the same registry as the getters.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceIncreaseAmount",
                    RespawnResourceIncreaseAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceGetMaxCapacity",
                    RespawnResourceGetMaxCapacityScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RespawnResourceSetMaxCapacity",
                    RespawnResourceSetMaxCapacityScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceGetMinSpawn",
                    RespawnResourceGetMinSpawnScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RespawnResourceSetMinSpawn",
                    RespawnResourceSetMinSpawnScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceGetMaxSpawn",
                    RespawnResourceGetMaxSpawnScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RespawnResourceSetMaxSpawn",
                    RespawnResourceSetMaxSpawnScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "RespawnResourceGetMaxSpawnCapacity",
                    RespawnResourceGetMaxSpawnCapacityScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RespawnResourceSetMaxSpawnCapacity",
                    RespawnResourceSetMaxSpawnCapacityScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "RespawnResourceEntity_Spawn",
                    RespawnResourceEntitySpawnScript);

}  // namespace
}  // namespace EGL
