/*
 * Range tests before the cast keep every conversion defined; both argument readers go through that
 * one conversion after Lua has checked or converted the argument.
 */
#include "Script/Sandbox/SandboxArguments.h"

#include <cstdint>

namespace EScr::Sandbox {

lua_Integer NumberToClampedInteger(lua_Number n) {
    if (n != n) return 0;
    // INT64_MAX has no exact double, so the bound is 2^63 and must include equality.
    if (n >= 9223372036854775808.0) return INT64_MAX;
    if (n < -9223372036854775808.0) return INT64_MIN;
    return static_cast<lua_Integer>(n);
}

lua_Integer CheckClampedInteger(lua_State* L, int arg) { return NumberToClampedInteger(luaL_checknumber(L, arg)); }

lua_Integer OptClampedInteger(lua_State* L, int arg, lua_Integer fallback) {
    return lua_isnoneornil(L, arg) ? fallback : CheckClampedInteger(L, arg);
}

}  // namespace EScr::Sandbox
