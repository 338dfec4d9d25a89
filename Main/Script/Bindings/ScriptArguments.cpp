/*
 * Converts Lua stack values for script functions, resolving names through one shared pointer that
 * is borrowed and so must be replaced before its object dies.
 */
#include "Script/Bindings/ScriptArguments.h"

namespace EScr {
namespace {

const IEntityScriptNames* g_EntityScriptNames = nullptr;

}  // namespace

const IEntityScriptNames* SetEntityScriptNames(const IEntityScriptNames* names) {
    const IEntityScriptNames* previous = g_EntityScriptNames;
    g_EntityScriptNames = names;
    return previous;
}

int32_t GetIdFromScriptArgument(CLuaState* state, int index) {
    if (state->IsNumber(index)) return state->ToInteger(index);
    const char* name = state->ToString(index);
    if (name == nullptr || name[0] == '\0' || g_EntityScriptNames == nullptr) return 0;
    return g_EntityScriptNames->GetEntityIDByScriptName(name);
}

int32_t GetPositiveIntFromScriptArgument(CLuaState* state, int index) {
    // The test on the untruncated number lets 0.5 pass, and ToInteger then makes it 0; written as
    // a negated comparison, it also rejects NaN.
    if (!state->IsNumber(index) || !(state->ToNumber(index) > 0.0)) return 0;
    return state->ToInteger(index);
}

bool GetBoolFromScriptArgument(CLuaState* state, int index, bool /*nilAllowed*/) {
    return state->IsBoolean(index) && state->ToBoolean(index) != 0;
}

}  // namespace EScr
