/*
 * Runs one host callback as a watched call of the state's trigger system. The count of limit stops
 * is read before and after the call; when it changed, the triggers requested since the mark are
 * dropped and the name goes into the off set. Without a per-state system the callback still runs,
 * only with no requests to track.
 */
#include "Script/Triggers/ScriptCallbacks.h"

#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Log/LogWriter.h"

namespace EScr {
namespace {

// The state's trigger system when it has one (none is made for a callback).
CLuaStateSpecificTriggerSystem* FindCallbackTriggers(CLuaState* state) {
    CScriptTriggerSystem* triggers = GetScriptTriggerSystem();
    if (triggers == nullptr) return nullptr;
    // Per-state systems hold main states, so a coroutine's state has to be mapped first or it
    // would match none of them.
    CLuaState* main = state->GetMainState();
    for (uint32_t i = 0; i < triggers->GetStateSystemCount(); ++i) {
        CLuaStateSpecificTriggerSystem* system = triggers->GetStateSystemAt(i);
        if (system != nullptr && system->GetState() == main) return system;
    }
    return nullptr;
}

}  // namespace

bool CScriptCallbackSwitch::Run(CLuaState* state, const char* name, const std::function<void()>& call) {
    if (state == nullptr || name == nullptr || name[0] == '\0' || IsSwitchedOff(name)) return false;
    lua_State* L = state->GetLua();
    CLuaStateSpecificTriggerSystem* triggers = FindCallbackTriggers(state);
    const uint32_t stopsBefore = GetScriptLimitStops(L);
    const size_t mark = triggers != nullptr ? triggers->BeginWatchedCall() : 0;
    call();
    const bool stopped = GetScriptLimitStops(L) != stopsBefore;
    // The call may have closed the trigger system's state: look it up again.
    if (triggers != nullptr && triggers != FindCallbackTriggers(state)) triggers = nullptr;
    // The mark is a position in the request list of the system that gave it, so no other system
    // may be handed it.
    const uint32_t dropped = triggers != nullptr ? triggers->EndWatchedCall(mark, stopped) : 0;
    if (stopped) {
        m_Off.insert(name);
        Tw::LogPrintf("Script callbacks: \"%s\" was stopped by a script limit and is switched off.%s\n", name,
                      DroppedTriggersNote(dropped).c_str());
    }
    // True also after a stop: it says that the call was made, not that it succeeded.
    return true;
}

}  // namespace EScr
