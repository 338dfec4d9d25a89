#pragma once
// The library functions of a script state that the host replaces or wraps
// so that they are safe with any arguments: nothing a script passes them
// can write past the Lua stack, overflow the C stack, or keep the host busy
// past the script's limits.

#include "Script/Lua/LuaApi.h"

namespace EScr::Sandbox {

// Installs the replacements into a state whose base, string, table and
// coroutine libraries are open.
void InstallSandboxLibrary(lua_State* L);

// The replacements, by library (installed by the function above).
int SandboxStringFind(lua_State* L);
int SandboxStringMatch(lua_State* L);
int SandboxStringGmatch(lua_State* L);
int SandboxStringGsub(lua_State* L);
int SandboxStringRep(lua_State* L);
int SandboxStringUpper(lua_State* L);
int SandboxStringLower(lua_State* L);
int SandboxStringReverse(lua_State* L);
int SandboxStringFormat(lua_State* L);

int SandboxUnpack(lua_State* L);
int SandboxTableInsert(lua_State* L);
int SandboxTableRemove(lua_State* L);
int SandboxTableConcat(lua_State* L);
// Wrappers: the library's function is upvalue 1.
int SandboxTableSort(lua_State* L);
int SandboxCollectGarbage(lua_State* L);
int SandboxCoroutineResume(lua_State* L);

}  // namespace EScr::Sandbox
