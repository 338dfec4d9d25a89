// Registration of functions, constants, ID tables and help texts into a
// state.  Tables and fields are written raw: a script's metatables on the
// globals or on a binding table cannot intercept or break a registration.

#include <cstring>
#include <exception>

#include "Script/Lua/LuaInternal.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/RegisteredTables.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/BoundedString.h"
#include "TwLib/System/Fpu.h"

namespace EScr {
namespace {

// The calling convention of every script function of the host, kept in
// this one place so that no function can miss it: the floating-point mode
// of the game is set before the body runs, and the script's limits are
// suspended while it runs (a body never sees an allocation fail or a stop
// raised because of what the script used).  A body that returns puts the
// limits back at once; should one end in a Lua error after all, the
// protected run that catches it puts them back.
//
// A C++ exception must never cross Lua's C frames (Lua unwinds with
// longjmp): one that leaves a body is caught here and raised as a script
// error once the body's frames are gone, with the exception's text.
int RunScriptFunctionBody(lua_State* L, lua_CFunction body) {
    Tw::SetFpuSinglePrecision();
    SLuaStateBlock* block = EnterHostFunction(L);
    char message[512];
    try {
        const int results = body(L);
        LeaveHostFunction(block);
        return results;
    } catch (const std::exception& error) {
        Tw::FormatBounded(message, sizeof message, "host function failed: %s", error.what());
    } catch (...) {
        Tw::CopyStringBounded(message, sizeof message, "host function failed", static_cast<size_t>(-1));
    }
    LeaveHostFunction(block);
    lua_pushstring(L, message);
    return lua_error(L);
}

// Closure without a pointer: the body is upvalue 1.
int RunScriptFunction(lua_State* L) { return RunScriptFunctionBody(L, lua_tocfunction(L, lua_upvalueindex(1))); }

// Closure with a pointer: the body reads the pointer at upvalue 1 and is
// itself upvalue 2.
int RunScriptFunctionWithPointer(lua_State* L) {
    return RunScriptFunctionBody(L, lua_tocfunction(L, lua_upvalueindex(2)));
}

constexpr uint32_t kHelpKeySize = 1024;
constexpr uint32_t kIDNameSize = 2048;

// Pushes the global table of that name, replacing a missing or non-table
// value by a new table.
void PushBindingTable(lua_State* L, const char* table) {
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    AddRegisteredTable(table);
}

// Sets table[name] = the value on top, pops the value and stores the table
// (below it) back as the global; the stack is as before the table was pushed.
void StoreField(lua_State* L, const char* table, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pushstring(L, table);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

bool CanRegister(lua_State* L, const char* table, const char* name) {
    return table != nullptr && name != nullptr && lua_checkstack(L, 4) != 0;
}

}  // namespace

namespace Internal {

void PushScriptFunction(lua_State* L, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_pushcclosure(L, RunScriptFunction, 1);
}

void PushScriptFunctionWithPointer(lua_State* L, lua_CFunction function, void* pointer) {
    lua_pushlightuserdata(L, pointer);
    lua_pushcfunction(L, function);
    lua_pushcclosure(L, RunScriptFunctionWithPointer, 2);
}

}  // namespace Internal

void CLuaState::RegisterFunction(const char* table, const char* name, lua_CFunction function, const char* help) {
    lua_State* L = GetLua();
    if (function == nullptr || !CanRegister(L, table, name)) return;
    PushBindingTable(L, table);
    Internal::PushScriptFunction(L, function);
    StoreField(L, table, name);
    RegisterHelpText(table, name, help);
}

void CLuaState::RegisterFunctionWithUpvalue(const char* table, const char* name, lua_CFunction function,
                                            void* pointer) {
    lua_State* L = GetLua();
    if (function == nullptr || !CanRegister(L, table, name)) return;
    PushBindingTable(L, table);
    Internal::PushScriptFunctionWithPointer(L, function, pointer);
    StoreField(L, table, name);
}

void CLuaState::RegisterNumberConstant(const char* table, const char* name, int32_t value, const char* help) {
    lua_State* L = GetLua();
    if (!CanRegister(L, table, name)) return;
    PushBindingTable(L, table);
    lua_pushnumber(L, value);
    StoreField(L, table, name);
    if (help != nullptr) RegisterHelpText(table, name, help);
}

void CLuaState::RegisterIDTable(const char* table, const Tw::CIDManager* manager) {
    if (table == nullptr || table[0] == '\0' || manager == nullptr) return;
    char name[kIDNameSize];
    const uint32_t count = manager->GetNumberOfIDs();
    for (uint32_t id = 1; id < count; ++id) {
        Tw::CopyStringBounded(name, sizeof name, manager->GetName(id).c_str(), static_cast<size_t>(-1));
        for (char* c = name; *c != '\0'; ++c) {
            if (*c == '/' || *c == '\\') *c = '_';
        }
        RegisterNumberConstant(table, name, static_cast<int32_t>(id), nullptr);
    }
    AddRegisteredTable(table);
}

void CLuaState::RegisterHelpText(const char* table, const char* name, const char* help) {
    CLuaStateUserData* record = GetUserData();
    if (record == nullptr) return;
    const bool hasTable = table != nullptr && table[0] != '\0';
    const bool hasName = name != nullptr && name[0] != '\0';
    char key[kHelpKeySize];
    Tw::CopyStringBounded(key, sizeof key, hasTable ? table : "", static_cast<size_t>(-1));
    if (hasName) {
        if (hasTable) Tw::AppendBounded(key, sizeof key, "::", 2);
        Tw::AppendBounded(key, sizeof key, name, static_cast<size_t>(-1));
    }
    if (key[0] == '\0' || help == nullptr || help[0] == '\0') return;
    record->m_HelpRegistry[Tw::CStr(key)] = help;
}

}  // namespace EScr
