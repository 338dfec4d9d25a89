/*
 * Builds and closes a Lua 5.1 state, wraps its stack for the host and runs script text under the
 * host's limits. Creation opens the libraries, lets the observer add its bindings and then stubs
 * out the sandboxed globals; closing goes from the observer through the bound references to the
 * state itself. Loads, calls and metamethod lookups run inside a CScriptRunScope, followed by
 * CollectAfterMemoryError. Calls and metamethod lookups ask SkipScriptCall first, so a spent turn
 * starts no more of them. The debugging texts describe copies of stack values and leave the stack
 * height unchanged.
 */
#include "Script/Lua/LuaState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "Script/Lua/LuaInternal.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/RegisteredTables.h"
#include "Script/Sandbox/SandboxLibrary.h"

namespace EScr {
namespace Internal {
namespace {

// Runs under the lua_pcall of PushFieldProtected with the table at 1 and the key on top.
// lua_gettable honours __index, so a failing metamethod unwinds to that call.
int GetFieldBody(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

// Tries a raw read first, so a field that is present costs no protected call; a nil from a table
// with a metatable is looked up again with metamethods. One value ends up pushed on every path.
void PushFieldProtected(lua_State* L, int tableIndex, const char* key) {
    // The pushes below would shift a relative index, so it is made absolute: with 3 values on the
    // stack, -1 becomes 3 - 1 + 1 = 3. Pseudo-indices lie at or below LUA_REGISTRYINDEX and stay
    // as they are.
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
    lua_pushstring(L, key);
    lua_rawget(L, tableIndex);
    if (!lua_isnil(L, -1)) return;
    if (lua_getmetatable(L, tableIndex) == 0) return;  // nil stays
    // Drops the raw nil and the metatable, which makes room for the function, table and key of the
    // call: the 3 slots the caller has to provide.
    lua_pop(L, 2);
    if (SkipScriptCall(L)) {  // the metamethod would be a call of a spent turn
        lua_pushnil(L);
        return;
    }
    lua_pushcfunction(L, GetFieldBody);
    lua_pushvalue(L, tableIndex);
    lua_pushstring(L, key);
    int status;
    {
        // The inner block ends the scope before CollectAfterMemoryError reads the script depth.
        CScriptRunScope scope(L);
        status = lua_pcall(L, 2, 1, 0);
    }
    CollectAfterMemoryError(L, status);
    if (status != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

int LoadScriptText(lua_State* L, const char* data, size_t length, const char* chunkName) {
    // One byte decides, as in Lua 5.1's own loader: the signature starts with an escape character,
    // which cannot begin valid source. The length test keeps an empty text from being read. As
    // with a failed load, one message is left on the stack.
    if (length > 0 && data[0] == LUA_SIGNATURE[0]) {
        lua_pushliteral(L, "precompiled chunks are not accepted");
        return LUA_ERRSYNTAX;
    }
    int status;
    {
        CScriptRunScope scope(L);
        status = luaL_loadbuffer(L, data, length, chunkName);
    }
    CollectAfterMemoryError(L, status);
    return status;
}

void CollectAfterMemoryError(lua_State* L, int status) {
    // What the failed run left behind is garbage now; Lua 5.1 would only
    // find it at its next cycle, and the next run would fail on the limit.
    SLuaStateBlock* block = GetLuaStateBlock(L);
    // With another status, no block or a run still under way, the garbage is left to Lua's
    // ordinary cycle.
    if (status == LUA_ERRMEM && block != nullptr && block->m_ScriptDepth == 0) lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace Internal

namespace {

// Stands in for every base function through which a script could load
// code, catch errors, change environments or print.
int DoNothingFunction(lua_State*) { return 0; }

// "load" loads code like "loadstring".  "newproxy" gives a script a user
// data with a __gc metamethod, which Lua 5.1 runs outside any protected call
// (a failing one ends the process, an endless one hangs the closing state).
const char* const kSandboxedGlobals[] = {
    "error", "getfenv", "dofile", "loadfile", "loadstring", "pcall", "print", "require", "setfenv", "xpcall",
    "load",  "newproxy",
};

// Calls the opener as a C function with the library name as its argument. Asking for zero results
// drops what it returns, so the stack height is unchanged.
void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

}  // namespace

// --- creation and closing ----------------------------------------------------

CLuaState* CreateLuaState(ILuaStateObserver* observer, int32_t value) {
    lua_State* L = NewLuaStateWithBlock();
    if (L == nullptr) return nullptr;
    lua_checkstack(L, 256);
    CLuaState* state = CLuaState::From(L);

    // The record has to be in place before the observer registers anything: RegisterHelpText drops
    // its text when GetUserData gives null.
    CLuaStateUserData* record = new CLuaStateUserData;
    record->m_Observer = observer;
    *lua_tw_getuserstate(L) = record;

    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    // These tables did not come from PushBindingTable, which records the ones it creates, so their
    // names are entered by hand.
    for (const char* name : {"string", "math", "table", "_G", "_LOADED", "coroutine"}) AddRegisteredTable(name);
    Sandbox::InstallSandboxLibrary(L);

    if (observer != nullptr) observer->OnStateCreated(state, value);

    // Runs after the observer, so a global that OnStateCreated set under one of these names is
    // replaced as well.
    for (const char* name : kSandboxedGlobals) state->SetGlobalFunction(name, DoNothingFunction);

    lua_pushcfunction(L, LuaErrorHandler);
    lua_setfield(L, LUA_REGISTRYINDEX, kErrorHandlerKey);
    return state;
}

void CloseLuaState(CLuaState* state) {
    if (state == nullptr) return;
    // The state passed in may belong to a coroutine; closing has to work on the main state.
    state = state->GetMainState();
    lua_State* L = state->GetLua();
    void** slot = lua_tw_getuserstate(L);
    CLuaStateUserData* record = slot != nullptr ? static_cast<CLuaStateUserData*>(*slot) : nullptr;
    if (record != nullptr) {
        // The observer hears of the closing while the record and the references are still intact.
        // The references detach next, before the record holding their set is deleted.
        if (record->m_Observer != nullptr) record->m_Observer->OnStateClosing(state);
        // A reference may unbind itself while it detaches: walk a copy.
        const std::vector<ILuaStateBound*> bound(record->m_BoundRefs.begin(), record->m_BoundRefs.end());
        for (ILuaStateBound* ref : bound) ref->DetachFromState();
        delete record;
    }
    // Closing the state can still run finalizers; with the slot cleared, GetUserData gives them
    // null instead of the deleted record.
    if (slot != nullptr) *slot = nullptr;
    CloseLuaStateWithBlock(L);
}

CLuaStateUserData* CLuaState::GetUserData() {
    void** slot = lua_tw_getuserstate(GetLua());
    return slot != nullptr ? static_cast<CLuaStateUserData*>(*slot) : nullptr;
}

CLuaState* CLuaState::GetMainState() {
    SLuaStateBlock* block = GetLuaStateBlock(GetLua());
    return block != nullptr ? From(block->m_MainState) : this;
}

// Without a block the limits are dropped silently, and GetScriptLimits then reports default ones.
void CLuaState::SetScriptLimits(const SScriptLimits& limits) {
    SLuaStateBlock* block = GetLuaStateBlock(GetLua());
    if (block != nullptr) block->m_Limits = limits;
}

SScriptLimits CLuaState::GetScriptLimits() {
    const SLuaStateBlock* block = GetLuaStateBlock(GetLua());
    return block != nullptr ? block->m_Limits : SScriptLimits{};
}

// --- stack access ------------------------------------------------------------

bool CLuaState::IsNumber(int index) { return lua_isnumber(GetLua(), index) != 0; }
// Lua's conversion rules apply: a number counts as a string here, and a numeric string such as
// "12" passes IsNumber.
bool CLuaState::IsString(int index) { return lua_isstring(GetLua(), index) != 0; }
bool CLuaState::IsBoolean(int index) { return lua_isboolean(GetLua(), index); }
bool CLuaState::IsNoneOrNil(int index) { return lua_isnoneornil(GetLua(), index); }
bool CLuaState::IsTable(int index) { return lua_istable(GetLua(), index); }

// Saturates, because casting an out-of-range double to an integer is undefined in C++: 3e9 gives
// 2147483647, while -2.9 gives -2. A value that is not convertible to a number gives 0.
int32_t CLuaState::ToInteger(int index) {
    const double value = lua_tonumber(GetLua(), index);
    // NaN fails both range comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);  // truncates toward zero
}

double CLuaState::ToNumber(int index) { return lua_tonumber(GetLua(), index); }

// Values beyond the float range become infinities before the cast: 1e39 gives positive infinity.
// NaN passes both comparisons and stays NaN.
float CLuaState::ToFloat(int index) {
    const double value = lua_tonumber(GetLua(), index);
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Lua converts a number in its stack slot to a string in place, which would confuse a lua_next
// traversal if the slot holds the key. The pointer is valid while the string stays on the stack;
// other types give null.
const char* CLuaState::ToString(int index) { return lua_tostring(GetLua(), index); }

void CLuaState::ToCStr(int index, Tw::CStr& out) {
    size_t length = 0;
    const char* text = lua_tolstring(GetLua(), index, &length);
    // A text too long is not cut but gives an empty result; the 32-bit cast would otherwise turn a
    // length of 0x100000001 into 1.
    if (text == nullptr || length > 0xFFFFFFFEu) {
        out.Clear();
        return;
    }
    out.Assign(text, static_cast<uint32_t>(length));
}

// Lua truth applies: nil and false give 0, while the number 0 and an empty string give 1.
int32_t CLuaState::ToBoolean(int index) { return lua_toboolean(GetLua(), index) != 0 ? 1 : 0; }
void* CLuaState::ToUserData(int index) { return lua_touserdata(GetLua(), index); }

void CLuaState::PushInteger(int32_t value) { lua_pushinteger(GetLua(), value); }
void CLuaState::PushNumber(double value) { lua_pushnumber(GetLua(), value); }
void CLuaState::PushString(const char* text) { lua_pushstring(GetLua(), text); }
// Passes the length along, so embedded zero bytes survive; the overload above stops at the first
// one and pushes nil for a null pointer.
void CLuaState::PushString(const Tw::CStr& text) { lua_pushlstring(GetLua(), text.c_str(), text.GetLength()); }
// The low byte alone decides: 0x100 pushes false, 0x101 pushes true.
void CLuaState::PushBoolean(uint32_t value) { lua_pushboolean(GetLua(), (value & 0xFFu) != 0 ? 1 : 0); }
void CLuaState::NewTable() { lua_newtable(GetLua()); }
void CLuaState::SetTable(int index) { lua_settable(GetLua(), index); }
int CLuaState::GetTop() { return lua_gettop(GetLua()); }

bool CLuaState::EnsureStack(int n) { return n <= 0 || lua_checkstack(GetLua(), n) != 0; }

// Writes raw, so a __newindex on the globals is not consulted. The caller provides 2 free slots,
// since none are checked here.
void CLuaState::SetGlobalFunction(const char* name, lua_CFunction function) {
    if (name == nullptr) return;
    lua_State* L = GetLua();
    lua_pushstring(L, name);
    Internal::PushScriptFunction(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

bool CLuaState::IsGlobalFunction(const char* name) {
    if (name == nullptr) return false;
    lua_State* L = GetLua();
    if (lua_checkstack(L, 4) == 0) return false;
    // An __index on the globals counts too. If it fails, or the turn is spent, the value is nil
    // and the answer false.
    Internal::PushFieldProtected(L, LUA_GLOBALSINDEX, name);
    const bool result = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return result;
}

void CLuaState::PushErrorHandler() { lua_getfield(GetLua(), LUA_REGISTRYINDEX, kErrorHandlerKey); }

// n is the number of values above the handler. After a call with 2 results, index -3 is removed
// and the results move down; with none, the handler itself is on top.
void CLuaState::RemoveErrorHandler(int n) {
    if (n <= 0) {
        lua_pop(GetLua(), 1);
    } else {
        lua_remove(GetLua(), -(n + 1));
    }
}

bool CLuaState::RunString(const char* text) {
    if (text == nullptr) return false;
    lua_State* L = GetLua();
    const int top = lua_gettop(L);
    if (lua_checkstack(L, 2) == 0) return false;
    int status = Internal::LoadScriptText(L, text, strlen(text), text);
    if (status == 0) status = ProtectedCall(0, 0, 0);
    // Clears results and error message alike, so the caller learns about a failure from the return
    // value alone.
    lua_settop(L, top);
    return status == 0;
}

// Keeps the stack contract of lua_pcall even for a skipped call: function and arguments are
// consumed and one message remains. With 2 arguments, 3 values are popped and 1 is pushed. The
// handler does not run for a skip.
int CLuaState::ProtectedCall(int argumentCount, int resultCount, int handlerIndex) {
    if (SkipScriptCall(GetLua())) {
        const bool late = IsScriptCallPastDeadline(GetLua());
        lua_pop(GetLua(), argumentCount + 1);
        if (late) {
            lua_pushliteral(GetLua(), "script call skipped: the time of the call into the scripts is up");
        } else {
            lua_pushliteral(GetLua(), "script call skipped: the time budget of the turn is spent");
        }
        return kScriptCallSkipped;
    }
    int status;
    {
        CScriptRunScope scope(GetLua());
        status = lua_pcall(GetLua(), argumentCount, resultCount, handlerIndex);
    }
    Internal::CollectAfterMemoryError(GetLua(), status);
    return status;
}

// --- debugging texts -----------------------------------------------------------

void CLuaState::DescribeTopValue(Tw::CStr& out) {
    lua_State* L = GetLua();
    switch (lua_type(L, -1)) {
        case LUA_TNIL: out.AppendFormat("Nilvalue"); break;
        case LUA_TBOOLEAN: out.AppendFormat("Boolean:\t%s", lua_toboolean(L, -1) != 0 ? "true" : "false"); break;
        case LUA_TLIGHTUSERDATA: out.AppendFormat("Lightuserdata"); break;
        case LUA_TNUMBER: {
            // Lua's own number-to-text form, without converting the slot.
            char number[64];
            snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, -1));
            out.AppendFormat("Number:\t%s", number);
            break;
        }
        // The value is a string already, so lua_tostring converts nothing; the text ends at its
        // first zero byte.
        case LUA_TSTRING: out.AppendFormat("String:\t%s", lua_tostring(L, -1)); break;
        case LUA_TTABLE: out.AppendFormat("Table"); break;
        case LUA_TFUNCTION: out.AppendFormat("Function"); break;
        case LUA_TUSERDATA: out.AppendFormat("Userdata"); break;
        case LUA_TTHREAD: out.AppendFormat("Thread"); break;
        default: break;
    }
}

Tw::CStr CLuaState::GetStackText() {
    lua_State* L = GetLua();
    Tw::CStr out;
    out.Reserve(kStackTextCapacity);
    if (lua_checkstack(L, 1) == 0) return out;
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i) {
        out.AppendFormat("Stackindex: %u\t", static_cast<unsigned>(i));
        // DescribeTopValue looks at the top of the stack, so each slot is copied there, using the
        // one slot checked above.
        lua_pushvalue(L, i);
        DescribeTopValue(out);
        lua_pop(L, 1);
        out.AppendFormat("\n");
        if (out.GetLength() + 1 >= out.GetCapacity()) break;  // full: the rest would be cut anyway
    }
    return out;
}

// Level 0 is the running function; a negative level or one past the end of the call stack gives an
// empty text.
Tw::CStr CLuaState::GetLocalsText(int level) {
    lua_State* L = GetLua();
    Tw::CStr out;
    out.Reserve(kLocalsTextCapacity);
    lua_Debug ar;
    if (level < 0 || lua_getstack(L, level, &ar) == 0) return out;
    for (int i = 1; lua_checkstack(L, 1) != 0; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        // A null name ends the list and pushes nothing, so the break needs no pop. Lua 5.1 also
        // lists unnamed temporaries here.
        if (name == nullptr) break;
        out.AppendFormat("\tLocal: %u\tName: %s\t", static_cast<unsigned>(i), name);
        DescribeTopValue(out);
        lua_pop(L, 1);
        out.AppendFormat("\n");
    }
    return out;
}

Tw::CStr CLuaState::GetCallStackText() {
    lua_State* L = GetLua();
    Tw::CStr out;
    out.Reserve(kCallStackTextCapacity);
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar) != 0; ++level) {
        if (out.GetLength() + 1 >= out.GetCapacity()) break;  // full: the rest would be cut anyway
        lua_getinfo(L, "Sln", &ar);
        const char* what = ar.what != nullptr ? ar.what : "";
        // Lua finds a name from the calling code, so a function called from C, for instance, has
        // none.
        const char* name = ar.name != nullptr ? ar.name : "(null)";
        const unsigned levelNumber = static_cast<unsigned>(level);
        if (strcmp(what, "C") == 0) {
            out.AppendFormat("Stacklevel: %u Type: %s Function: \"%s\"\n", levelNumber, what, name);
        } else if (strcmp(what, "Lua") == 0) {
            out.AppendFormat("Stacklevel: %u Type: %s File: %s Function: \"%s\" Line: %u\n", levelNumber, what,
                             ar.source != nullptr ? ar.source : "(null)", name,
                             static_cast<unsigned>(ar.currentline));
            // Locals are listed for Lua functions; main chunks and the frames lost to tail calls
            // get the short line below.
            out.AppendFormat("Locals:\n%s", GetLocalsText(level).c_str());
        } else if (strcmp(what, "main") == 0 || strcmp(what, "tail") == 0) {
            out.AppendFormat("Stacklevel: %u Type: %s\n", levelNumber, what);
        }
    }
    out.AppendFormat("\nCurrent stack:\n%s\n", GetStackText().c_str());
    return out;
}

}  // namespace EScr
