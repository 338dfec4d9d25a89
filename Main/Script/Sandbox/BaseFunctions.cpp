// The base and coroutine library functions that the sandbox wraps, and the
// installation of every replacement into a state.

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Sandbox/SandboxLibrary.h"

namespace EScr::Sandbox {
namespace {

// Calls the library function kept as upvalue 1 with the arguments and
// answers all its results.
int CallWrappedFunction(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Sets library[name] to function; with wrap, the library's own function is
// the new function's upvalue.
void ReplaceLibraryFunction(lua_State* L, const char* library, const char* name, lua_CFunction function,
                            bool wrap) {
    if (library != nullptr) {
        lua_getfield(L, LUA_GLOBALSINDEX, library);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (wrap) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, function, 1);
    } else {
        lua_pushcfunction(L, function);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace

int SandboxCollectGarbage(lua_State* L) {
    // The collector belongs to the host: a script that stopped or slowed
    // it would leave every later call of the state running out of memory.
    static const char* const kOptions[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul",
                                           nullptr};
    switch (luaL_checkoption(L, 1, "collect", kOptions)) {
        case 2:  // collect
        case 3:  // count
        case 4:  // step
            return CallWrappedFunction(L);
        default:
            lua_pushinteger(L, 0);
            return 1;
    }
}

int SandboxCoroutineResume(lua_State* L) {
    luaL_argcheck(L, lua_tothread(L, 1) != nullptr, 1, "coroutine expected");
    // Resuming catches every error inside the coroutine, so it is a
    // protected boundary: host functions left there by an error are no
    // longer running.
    SLuaStateBlock* block = GetLuaStateBlock(L);
    const uint32_t hostDepth = block != nullptr ? block->m_HostDepth : 0;
    const int results = CallWrappedFunction(L);
    if (block != nullptr) block->m_HostDepth = hostDepth;
    return results;
}

void InstallSandboxLibrary(lua_State* L) {
    struct SReplacement {
        const char* library;
        const char* name;
        lua_CFunction function;
        bool wrap;
    };
    static const SReplacement kReplacements[] = {
        {nullptr, "unpack", SandboxUnpack, false},
        {nullptr, "collectgarbage", SandboxCollectGarbage, true},
        {"coroutine", "resume", SandboxCoroutineResume, true},
        {"string", "find", SandboxStringFind, false},
        {"string", "match", SandboxStringMatch, false},
        {"string", "gmatch", SandboxStringGmatch, false},
        {"string", "gsub", SandboxStringGsub, false},
        {"string", "rep", SandboxStringRep, false},
        {"string", "upper", SandboxStringUpper, false},
        {"string", "lower", SandboxStringLower, false},
        {"string", "reverse", SandboxStringReverse, false},
        {"string", "format", SandboxStringFormat, false},
        {"table", "insert", SandboxTableInsert, false},
        {"table", "remove", SandboxTableRemove, false},
        {"table", "concat", SandboxTableConcat, false},
        {"table", "sort", SandboxTableSort, true},
    };
    for (const SReplacement& r : kReplacements) ReplaceLibraryFunction(L, r.library, r.name, r.function, r.wrap);
    // The old name of gmatch, where the library still has it.
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    lua_getfield(L, -1, "gfind");
    if (!lua_isnil(L, -1)) {
        lua_pushcfunction(L, SandboxStringGmatch);
        lua_setfield(L, -3, "gfind");
    }
    lua_pop(L, 2);
}

}  // namespace EScr::Sandbox
