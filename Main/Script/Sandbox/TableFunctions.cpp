// The table library functions (and the base function unpack) that the
// sandbox replaces or wraps.  Positions are 64-bit, so that no argument can
// overflow a count; loops that a script can make as long as it likes look
// at the script's time limit as they go.  Arguments, results and error
// messages are those of the Lua 5.1 library.

#include <climits>
#include <cstdio>

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Sandbox/SandboxArguments.h"
#include "Script/Sandbox/SandboxLibrary.h"
#include "Script/Sandbox/StringBuilder.h"

namespace EScr::Sandbox {
namespace {

// Work steps of a loop between two looks at the clock.
constexpr uint32_t kTableStepsPerCheck = 1024;

inline void CountTableStep(lua_State* L, uint32_t& steps) {
    if (++steps % kTableStepsPerCheck == 0) EnforceScriptDeadline(L);
}

// Pushes table[key] (raw); the table lies at an absolute index.
void PushTableItem(lua_State* L, int table, lua_Integer key) {
    if (key >= INT_MIN && key <= INT_MAX) {
        lua_rawgeti(L, table, static_cast<int>(key));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(key));
        lua_rawget(L, table);
    }
}

// table[key] = the value on top (raw), which is popped.
void StoreTableItem(lua_State* L, int table, lua_Integer key) {
    if (key >= INT_MIN && key <= INT_MAX) {
        lua_rawseti(L, table, static_cast<int>(key));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(key));
        lua_insert(L, -2);
        lua_rawset(L, table);
    }
}

lua_Integer TableLength(lua_State* L, int table) {
    luaL_checktype(L, table, LUA_TTABLE);
    return static_cast<lua_Integer>(lua_objlen(L, table));
}

// The value table[key] as text (numbers converted), raising the library's
// error for any other value.  Leaves it on the stack.
const char* PushConcatItem(lua_State* L, lua_Integer key, size_t* length) {
    PushTableItem(L, 1, key);
    if (!lua_isstring(L, -1)) {
        char position[32];
        snprintf(position, sizeof position, "%lld", static_cast<long long>(key));
        luaL_error(L, "invalid value (%s) at index %s in table for 'concat'", luaL_typename(L, -1), position);
    }
    return lua_tolstring(L, -1, length);
}

// The default order of table.sort as a function, so that every comparison
// is a call that the script's limits see.
int SortByLessThan(lua_State* L) {
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

}  // namespace

int SandboxUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer first = OptClampedInteger(L, 2, 1);
    const lua_Integer last = lua_isnoneornil(L, 3) ? TableLength(L, 1) : CheckClampedInteger(L, 3);
    if (first > last) return 0;  // empty range
    const uint64_t span = static_cast<uint64_t>(last) - static_cast<uint64_t>(first);  // count - 1
    if (span >= static_cast<uint64_t>(INT_MAX) || !lua_checkstack(L, static_cast<int>(span) + 1)) {
        return luaL_error(L, "too many results to unpack");
    }
    for (lua_Integer key = first;; key++) {
        PushTableItem(L, 1, key);
        if (key == last) break;
    }
    return static_cast<int>(span) + 1;
}

int SandboxTableInsert(lua_State* L) {
    lua_Integer end = TableLength(L, 1) + 1;  // first empty element
    lua_Integer position = end;
    switch (lua_gettop(L)) {
        case 2:  // insert the value at the end
            break;
        case 3: {
            position = CheckClampedInteger(L, 2);
            if (position > end) end = position;  // grow the array if necessary
            uint32_t steps = 0;
            for (lua_Integer i = end; i > position; i--) {  // move up elements
                CountTableStep(L, steps);
                PushTableItem(L, 1, i - 1);
                StoreTableItem(L, 1, i);  // t[i] = t[i - 1]
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    StoreTableItem(L, 1, position);  // t[position] = value
    return 0;
}

int SandboxTableRemove(lua_State* L) {
    const lua_Integer end = TableLength(L, 1);
    lua_Integer position = OptClampedInteger(L, 2, end);
    if (!(1 <= position && position <= end)) return 0;  // nothing to remove
    PushTableItem(L, 1, position);  // the result
    uint32_t steps = 0;
    for (; position < end; position++) {
        CountTableStep(L, steps);
        PushTableItem(L, 1, position + 1);
        StoreTableItem(L, 1, position);  // t[position] = t[position + 1]
    }
    lua_pushnil(L);
    StoreTableItem(L, 1, end);  // t[end] = nil
    return 1;
}

int SandboxTableConcat(lua_State* L) {
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer first = OptClampedInteger(L, 3, 1);
    const lua_Integer last = lua_isnoneornil(L, 4) ? TableLength(L, 1) : CheckClampedInteger(L, 4);
    if (first > last) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Measure first, so that a result too large is refused before any of
    // it is built.
    uint64_t total = 0;
    uint32_t steps = 0;
    for (lua_Integer key = first;; key++) {
        CountTableStep(L, steps);
        size_t length = 0;
        PushConcatItem(L, key, &length);
        lua_pop(L, 1);
        total += length;
        if (key == last) break;
        total += separatorLength;
        if (total > kMaxBuiltStringLength) break;  // CheckResultSize refuses it
    }
    CheckResultSize(L, total);
    SStringBuilder out;
    BeginString(out, L, static_cast<size_t>(total));
    for (lua_Integer key = first;; key++) {
        CountTableStep(L, steps);
        size_t length = 0;
        const char* text = PushConcatItem(L, key, &length);
        AppendToString(out, text, length);
        lua_pop(L, 1);
        if (key == last) break;
        AppendToString(out, separator, separatorLength);
    }
    PushBuiltString(out);
    return 1;
}

int SandboxTableSort(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    if (lua_isnil(L, 2)) {
        lua_pushcfunction(L, SortByLessThan);
        lua_replace(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

}  // namespace EScr::Sandbox
