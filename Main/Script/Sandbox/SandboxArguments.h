#pragma once
// Integer arguments of the sandbox's library functions.  The library reads
// them through a conversion that is undefined out of range (on x86-64 both
// 1e300 and -1e300 read as the lowest integer); these read any number as
// the nearest 64-bit integer, truncated toward zero, and NaN as 0.

#include "Script/Lua/LuaApi.h"

namespace EScr::Sandbox {

lua_Integer NumberToClampedInteger(lua_Number n);
lua_Integer CheckClampedInteger(lua_State* L, int arg);
// Absent or nil: the default.
lua_Integer OptClampedInteger(lua_State* L, int arg, lua_Integer fallback);

}  // namespace EScr::Sandbox
