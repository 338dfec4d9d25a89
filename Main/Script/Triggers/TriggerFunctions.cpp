// The script table "Trigger": each function works on the per-state system
// of the calling state.  Unknown unique numbers are ignored; without a
// trigger system the functions do nothing.

#include <cmath>
#include <new>

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Triggers/ScriptTriggerSystem.h"

namespace EScr {
namespace {

const char* const kRequestTriggerHelp =
    "Create wanted trigger and returns unique ID for access\n"
    "Param1: Event Type, trigger is activated for this event if zero a new event type will be created\n"
    "Param2: Condition Lua function name, this function is called after an event occurs\n"
    "        If return value of condition function is 1, trigger action is executed\n"
    "Param3: Action Lua function name, this function is executed after all conditions are fulfilled\n"
    "        If return value of action function is 1, trigger will be destroyed\n"
    "Param4: Activity State, 0 = Trigger is disabled, 1 = Trigger is enabled\n"
    "Param5: Additional Parameter-Table for condition function\n"
    "Param6: Additional Parameter-Table for action funtion\n"
    "Return: Unique ID to allow manipulation of trigger, EventType\n";
const char* const kUnrequestTriggerHelp = "Destroy trigger\nParam1: Unique ID of Trigger\n";
const char* const kEnableTriggerHelp = "Activate Trigger\nParam1: UniqueID of Trigger\n";
const char* const kDisableTriggerHelp = "Disable Trigger\nParam1: UniqueID of Trigger\n";
const char* const kDisableTriggerSystemHelp =
    "Enable/Disable or toggle trigger system activity state\n"
    "Param1: Disable State, 0 = Enabled, 1 = Disabled, -1 = Toggle Activity State\n";
const char* const kIsTriggerEnabledHelp =
    "Check if trigger is enabled\nParam1: UniqueID of Trigger\nReturn: 0 = trigger is disabled, 1 = trigger is enabled\n";

// CLuaState::From maps a coroutine to the state that owns it, so a trigger requested inside a
// coroutine belongs to that state and outlives the coroutine. Callers must check for null.
CLuaStateSpecificTriggerSystem* CallersTriggerSystem(lua_State* L) {
    CScriptTriggerSystem* system = GetScriptTriggerSystem();
    return system != nullptr ? system->GetStateSystem(CLuaState::From(L)) : nullptr;
}

// A unique number argument: a whole number from 0 to 2^32 - 1; anything
// else names no trigger (0).
uint32_t TriggerNumberArgument(lua_State* L, int index) {
    // Numeric texts are accepted, so '12' names trigger 12, while 'x' converts to 0.
    if (lua_type(L, index) != LUA_TNUMBER && lua_type(L, index) != LUA_TSTRING) return 0;
    const double value = lua_tonumber(L, index);
    // The range test is written negated so that NaN, which fails both comparisons, is rejected
    // too. It must precede the cast, which is undefined for values outside the range. -1 and 1.5
    // both give 0.
    if (!(value >= 0.0 && value <= 4294967295.0) || value != std::floor(value)) return 0;
    return static_cast<uint32_t>(value);
}

// The values of the table at the index, in traversal order, raw; at most
// kMaxTriggerParameters of them.
void ReadTriggerParameters(lua_State* L, int index, std::vector<STriggerParameter>& parameters) {
    // The index must be absolute, because the key and value pushed below would shift a relative
    // one. A missing argument simply gives no parameters.
    if (!lua_istable(L, index) || lua_checkstack(L, 3) == 0) return;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (parameters.size() >= kMaxTriggerParameters) {
            // Leaving early must drop both the key and the value, or the stack would stay two
            // slots higher for the caller.
            lua_pop(L, 2);
            break;
        }
        // A value that is neither number nor text is still appended, with its default type. It
        // therefore uses up one of the allowed parameters, just as ++taken counts it in
        // MeasureTriggerParameters.
        STriggerParameter parameter;
        // lua_type is asked rather than lua_isnumber, which would also accept the text '5' and
        // turn it into a number.
        if (lua_type(L, -1) == LUA_TNUMBER) {
            parameter.Type = TriggerParameterNumber;
            parameter.Value = lua_tonumber(L, -1);
        } else if (lua_type(L, -1) == LUA_TSTRING) {
            parameter.Type = TriggerParameterString;
            CLuaState::From(L)->ToCStr(-1, parameter.String);
        }
        parameters.push_back(parameter);
        // Only the value goes; lua_next needs the key to find the next entry.
        lua_pop(L, 1);
    }
}

// The values ReadTriggerParameters would take from the table at the index,
// and the bytes of their texts, without copying anything.
void MeasureTriggerParameters(lua_State* L, int index, size_t& count, size_t& bytes) {
    // Guard, limit and traversal must match ReadTriggerParameters, otherwise the bytes charged
    // differ from what is copied.
    if (!lua_istable(L, index) || lua_checkstack(L, 3) == 0) return;
    size_t taken = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (taken >= kMaxTriggerParameters) {
            lua_pop(L, 2);
            break;
        }
        // Each text costs one byte more than its length: 'two' adds 4.
        if (lua_type(L, -1) == LUA_TSTRING) bytes += lua_objlen(L, -1) + 1;
        ++taken;
        lua_pop(L, 1);
    }
    // Adds to the caller's totals instead of setting them, so two calls sum up both parameter
    // tables.
    count += taken;
}

// Measures, reserves, copies and only then enters the trigger. Each refusal answers no values,
// which the script sees as nil.
int TriggerRequestTrigger(lua_State* L) {
    CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L);
    if (system == nullptr) return 0;
    CLuaState* state = CLuaState::From(L);
    CLuaStateSpecificTriggerSystem::SRequest request;
    try {
        request.EventType = state->ToInteger(1);
        request.Condition = state->ToString(2);
        request.Action = state->ToString(3);
        request.On = state->ToNumber(4) != 0.0;
        // What the trigger will keep is charged before anything is copied:
        // a request too large for the state's host memory is refused.
        size_t count = 0;
        size_t bytes = 0;
        // Without a condition and an action name, the tables are neither measured nor copied; both
        // steps below must test the same flag.
        const bool hasFunctions = request.Condition != nullptr || request.Action != nullptr;
        if (hasFunctions) {
            MeasureTriggerParameters(L, 5, count, bytes);
            MeasureTriggerParameters(L, 6, count, bytes);
        }
        const size_t hostBytes = TriggerHostBytes(request.Condition != nullptr ? lua_objlen(L, 2) : 0,
                                                  request.Action != nullptr ? lua_objlen(L, 3) : 0, count, bytes);
        if (!ReserveHostMemory(L, hostBytes)) {
            system->ReportHostMemoryRefusal(hostBytes);
            return 0;
        }
        // Set only after the reservation succeeded, so the handler below gives back 0 bytes if
        // something threw earlier.
        request.HostBytes = hostBytes;
        if (hasFunctions) {
            ReadTriggerParameters(L, 5, request.ConditionParameters);
            ReadTriggerParameters(L, 6, request.ActionParameters);
        }
        uint32_t uniqueID = 0;
        int32_t eventType = 0;
        // No release here: RequestTrigger itself gives back the bytes of a request it refuses.
        if (!system->RequestTrigger(request, uniqueID, eventType)) return 0;
        // A double holds every 32-bit unique number exactly.
        state->PushNumber(static_cast<double>(uniqueID));
        state->PushInteger(eventType);
        return 2;
    } catch (const std::bad_alloc&) {
        ReleaseHostMemory(L, request.HostBytes);
        return 0;
    }
}

int TriggerUnrequestTrigger(lua_State* L) {
    if (CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L)) {
        // A trigger may unrequest itself from its own action: it is only marked, and goes at its
        // event's next dispatch.
        system->UnrequestTrigger(TriggerNumberArgument(L, 1));
    }
    return 0;
}

int TriggerEnableTrigger(lua_State* L) {
    if (CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L)) {
        system->EnableTrigger(TriggerNumberArgument(L, 1));
    }
    return 0;
}

int TriggerDisableTrigger(lua_State* L) {
    if (CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L)) {
        system->DisableTrigger(TriggerNumberArgument(L, 1));
    }
    return 0;
}

int TriggerDisableTriggerSystem(lua_State* L) {
    if (CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L)) {
        const double value = CLuaState::From(L)->ToNumber(1);
        // Only the sign counts. Truncating to an integer instead would turn -0.5 and 0.5 into 0
        // and switch the system on.
        system->DisableTriggerSystem(value < 0.0 ? -1 : value > 0.0 ? 1 : 0);
    }
    return 0;
}

int TriggerIsTriggerEnabled(lua_State* L) {
    CLuaStateSpecificTriggerSystem* system = CallersTriggerSystem(L);
    // Without a system the answer is 0, not nothing. Scripts must compare it with 1, since 0 is
    // true in Lua.
    const bool enabled = system != nullptr && system->IsTriggerEnabled(TriggerNumberArgument(L, 1));
    CLuaState::From(L)->PushInteger(enabled ? 1 : 0);
    return 1;
}

}  // namespace

// Each Lua state has its own tables, so this has to run once for each state that is to offer
// "Trigger".
void RegisterTriggerFunctions(CLuaState* state) {
    if (state == nullptr) return;
    state->RegisterFunction("Trigger", "RequestTrigger", TriggerRequestTrigger, kRequestTriggerHelp);
    state->RegisterFunction("Trigger", "UnrequestTrigger", TriggerUnrequestTrigger, kUnrequestTriggerHelp);
    state->RegisterFunction("Trigger", "EnableTrigger", TriggerEnableTrigger, kEnableTriggerHelp);
    state->RegisterFunction("Trigger", "DisableTrigger", TriggerDisableTrigger, kDisableTriggerHelp);
    state->RegisterFunction("Trigger", "DisableTriggerSystem", TriggerDisableTriggerSystem, kDisableTriggerSystemHelp);
    state->RegisterFunction("Trigger", "IsTriggerEnabled", TriggerIsTriggerEnabled, kIsTriggerEnabledHelp);
}

}  // namespace EScr
