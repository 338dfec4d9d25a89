/*
 * Keeps the one installed host and sends the AI's script callbacks through its Lua state, doing
 * nothing if the host, the state or the function is absent.
 */
#include "AI/Goals/AIHost.h"

#include "Script/Lua/LuaState.h"

namespace EAI {

namespace {

IAIHost* g_AIHost = nullptr;

// Null stands for a missing host, a missing state or an undefined function alike, so each caller
// needs a single test.
EScr::CLuaState* StateDefining(const char* name) {
    EScr::CLuaState* state = g_AIHost != nullptr ? g_AIHost->GetScriptState() : nullptr;
    return state != nullptr && state->IsGlobalFunction(name) ? state : nullptr;
}

}  // namespace

void SetAIHost(IAIHost* host) { g_AIHost = host; }

IAIHost* GetAIHost() { return g_AIHost; }

void CallScriptIfDefined(const char* name, int32_t player, const std::string& text) {
    if (EScr::CLuaState* state = StateDefining(name)) state->CallGlobalFuncPassingIntString(name, player, text.c_str());
}

void CallScriptIfDefined(const char* name, int32_t player, int32_t value) {
    if (EScr::CLuaState* state = StateDefining(name)) state->CallGlobalFuncPassingIntInt(name, player, value);
}

void CallScriptIfDefined(const char* name, int32_t player, int32_t first, int32_t second) {
    if (EScr::CLuaState* state = StateDefining(name)) {
        state->CallGlobalFuncPassingIntIntInt(name, player, first, second);
    }
}

}  // namespace EAI
