#pragma once
// Helpers shared by the script host's own source files.

#include <cstddef>

#include "Script/Lua/LuaApi.h"

namespace EScr::Internal {

// Debug trace of the call family; it goes nowhere in this program.
inline void TraceScript(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void TraceScript(const char*, ...) {}

// Pushes t[key] for the table at tableIndex (pseudo-indices allowed), as
// lua_getfield does, but an __index metamethod runs protected: a failing
// one gives nil instead of an unprotected error.  Needs 3 free slots.
void PushFieldProtected(lua_State* L, int tableIndex, const char* key);

// Compiles a text as a chunk.  Precompiled chunks are refused with
// LUA_ERRSYNTAX and a message on the stack: a script text never needs one,
// and Lua 5.1 does not check bytecode.
int LoadScriptText(lua_State* L, const char* data, size_t length, const char* chunkName);

// Pushes a script function of the host: a closure that runs the function
// under the host's calling convention (see LuaRegistration.cpp).  With
// pointer, the closure's first upvalue is that light user data.
void PushScriptFunction(lua_State* L, lua_CFunction function);
void PushScriptFunctionWithPointer(lua_State* L, lua_CFunction function, void* pointer);

// After a run of script code that ran out of memory: collects the garbage
// at once when no other run is under way.
void CollectAfterMemoryError(lua_State* L, int status);

}  // namespace EScr::Internal
