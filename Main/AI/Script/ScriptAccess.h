#pragma once
// What the AI's script functions share: reading their arguments, finding the
// AI player a script names, and building the binding list of a table.

#include <cstddef>
#include <cstdint>
#include <string>

#include "AI/Core/Core.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"

namespace EAI::ScriptAccess {

// A number argument truncated to an integer; 0 for a missing or wrong one.
inline int32_t Int(lua_State* L, int index) { return EScr::CLuaState::From(L)->ToInteger(index); }
inline float Float(lua_State* L, int index) { return EScr::CLuaState::From(L)->ToFloat(index); }
inline bool Flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// The AI player of the number at the index, active or not; null for a
// number outside 1 to 8 or an empty slot.
inline CAIPlayer* AIPlayerAt(lua_State* L, int index) {
    return GetAICore()->GetPlayerHandler().GetAIPlayer(Int(L, index), false);
}

inline int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
inline int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

struct SFunction {
    const char* Name;
    lua_CFunction Function;
};

// Fills the list once from a table of functions, in the table's order.
template <size_t N>
EScr::TScriptBindingList& BuildBindingList(EScr::TScriptBindingList& list, EScr::SScriptBindingNode (&nodes)[N],
                                           const SFunction (&functions)[N], const char* table) {
    if (list == nullptr) {
        for (size_t i = N; i-- > 0;) {
            nodes[i] = {nullptr, table, functions[i].Name, functions[i].Function, nullptr};
            EScr::PushScriptBindingNode(list, &nodes[i]);
        }
    }
    return list;
}

}  // namespace EAI::ScriptAccess
