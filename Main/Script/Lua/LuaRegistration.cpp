// Registration of functions, constants, ID tables and help texts into a
// state.  Tables and fields are written raw: a script's metatables on the
// globals or on a binding table cannot intercept or break a registration.

#include <cstring>

#include "Script/Lua/LuaState.h"
#include "Script/Lua/RegisteredTables.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/BoundedString.h"

namespace EScr {
namespace {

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

void CLuaState::RegisterFunction(const char* table, const char* name, lua_CFunction function, const char* help) {
    lua_State* L = GetLua();
    if (function == nullptr || !CanRegister(L, table, name)) return;
    PushBindingTable(L, table);
    lua_pushcclosure(L, function, 0);
    StoreField(L, table, name);
    RegisterHelpText(table, name, help);
}

void CLuaState::RegisterFunctionWithUpvalue(const char* table, const char* name, lua_CFunction function,
                                            void* pointer) {
    lua_State* L = GetLua();
    if (function == nullptr || !CanRegister(L, table, name)) return;
    PushBindingTable(L, table);
    lua_pushlightuserdata(L, pointer);
    lua_pushcclosure(L, function, 1);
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
