#pragma once
// The global table bridge: scripts of the local state read tables of the
// global state through proxies.  A proxy is a table of the local state that
// is its own metatable and holds a path (a global table's name, or a parent
// proxy and a field name), never the table itself; reading a field copies a
// boolean, number or string across, gives a further proxy for a table and
// nil for anything else.  The resolved paths are kept in the globals
// "__L2GRefs" of both states (the game logic clears them once per turn) and
// resolved again on the next read, so proxies follow replaced tables.
//
// Every access to both states is raw: neither state's metatables run, and
// fields a script wrote into a proxy or into "__L2GRefs" are checked before
// they are used.  When the global and the local state are one (the editor),
// the proxies read tables of that same state; the local side's numbers are
// then kept in "__L2GRefs.__Local", so that the clearing clears both.

#include <cstdint>

#include "Script/Lua/LuaState.h"

namespace EScr {

// Resolved paths one clearing period may hold in the global state; further
// proxies are refused (nothing or nil), so that a script cannot make the
// global state grow without end.
constexpr uint32_t kMaxGlobalTableReferences = 1u << 20;
// Links from a proxy up to its root that a path may have; a longer (or
// circular) chain does not resolve.
constexpr uint32_t kMaxGlobalTableProxyDepth = 10000;

// The script function behind "CreateReferenceToTableInGlobaLuaState", called
// on the thread L: in the local state it pushes a root proxy for the global
// table named by argument 1 and answers 1; otherwise (another state, no
// such table) it answers 0 and pushes nothing.
int CreateGlobalTableProxy(lua_State* L, CLuaState* local, CLuaState* global);

// The script function behind "DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState",
// the proxies' field reader: with exactly a table (the proxy) and a string
// or number (the key), called in the local state, it pushes the field's
// value or nil and answers 1; otherwise it answers 0.
int ReadGlobalTableProxyField(lua_State* L, CLuaState* local, CLuaState* global);

}  // namespace EScr
