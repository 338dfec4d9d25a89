#pragma once
// The Lua 5.1 C interface as the script host uses it, plus the one function
// of our own on top of stock Lua: the per-state user slot.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

// The address of the pointer-sized user slot of a state created by the
// script host, or null for a state that has none.  Every thread (coroutine)
// of a state answers the slot of its main state.
void** lua_tw_getuserstate(lua_State* L);
}
