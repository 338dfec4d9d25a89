// Calls into script code: global functions by name, table functions, chunks
// and the error report.  Script errors never reach the caller: each is
// reported (when the script asks for it) and turned into the default result,
// and every call leaves the Lua stack as it found it.

#include <cstring>

#include "Script/Lua/LuaInternal.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Strings/BoundedString.h"

namespace EScr {

using Internal::TraceScript;

namespace {

// Negative so that it differs from 0 and from Lua's own positive error codes; callers that test
// for 0 treat a missing function like a failed one and keep their default result.
constexpr int kNotCalled = -1;

// Overloads choose the Lua type from the C++ type of each argument. Both number forms end up as
// Lua numbers, and lua_pushstring turns a null text into nil, so callers may pass null strings.
void PushArgument(lua_State* L, int32_t value) { lua_pushinteger(L, value); }
void PushArgument(lua_State* L, float value) { lua_pushnumber(L, value); }
void PushArgument(lua_State* L, const char* value) { lua_pushstring(L, value); }

// Looks the function up and calls it with the handler.  Answers kNotCalled
// when there is no such function (nothing pushed), the Lua status otherwise;
// on success the results lie on top of the handler, on failure the error is
// reported and the stack is back at its height before the call.
template <typename... TArgs>
int CallGlobal(CLuaState* state, const char* name, const char* reportName, int resultCount, TArgs... args) {
    lua_State* L = state->GetLua();
    constexpr int kArgumentCount = static_cast<int>(sizeof...(TArgs));
    // Room for the handler, the function and the arguments, with some to spare. Lua does not grow
    // the stack on its own for pushes from C, so skipping this could write past its end.
    if (lua_checkstack(L, kArgumentCount + 4) == 0) return kNotCalled;
    // An absolute index, since the pushes that follow would shift a relative one. With 2 values on
    // the stack the handler sits at 3, the function at 4 and the arguments from 5; after success
    // the results start at 4.
    const int handler = lua_gettop(L) + 1;
    state->PushErrorHandler();
    Internal::PushFieldProtected(L, LUA_GLOBALSINDEX, name);
    if (!lua_isfunction(L, -1)) {
        // Drops both the handler and the value that was found instead of a function, so this path
        // leaves nothing behind.
        lua_settop(L, handler - 1);
        return kNotCalled;
    }
    (PushArgument(L, args), ...);
    // By now the arguments have been pushed left to right, so the script receives them in the
    // order of the C++ parameters. The call replaces the function and its arguments by exactly
    // resultCount results, or by one error value.
    const int status = state->ProtectedCall(kArgumentCount, resultCount, handler);
    if (status != 0) {
        // The report reads the error value from the top of the stack, so it has to run before the
        // stack is cut back.
        ReportScriptError(state, status, reportName);
        lua_settop(L, handler - 1);
    }
    return status;
}

// Works on the top value, which callers have tested with lua_isstring; that also accepts numbers,
// which lua_tolstring converts to text in place. The copy must be made before the caller resets
// the stack, because the text belongs to Lua and may be collected once popped.
void CopyResultText(lua_State* L, char* out, uint32_t size) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    Tw::CopyStringBounded(out, size, text, length);
}

// Gives the caller an empty text before anything can fail; a null buffer or a size of 0 is left
// untouched.
void ClearBuffer(char* out, uint32_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
}

// The first placeholder takes the calling method's name, the second the script function's name.
const char* const kWrongResult = "CLuaState::%s(): Function \"%s\" not returning correct value!\n";

}  // namespace

// --- calls without a result --------------------------------------------------

#define ESCR_CALL_VOID(...)                                        \
    do {                                                           \
        if (name == nullptr) return;                               \
        const int top = GetTop();                                  \
        CallGlobal(this, name, name, 0 __VA_OPT__(,) __VA_ARGS__);            \
        lua_settop(GetLua(), top);                                 \
    } while (false)

// This whole family expands one macro, which uses the parameter called name and passes the rest on
// in order. A null name does nothing, and so does a global that is missing or no function. Zero
// results are requested, so whatever the script returns is discarded.
void CLuaState::CallGlobalFunc(const char* name) { ESCR_CALL_VOID(); }
void CLuaState::CallGlobalFuncPassingInt(const char* name, int32_t a) { ESCR_CALL_VOID(a); }
void CLuaState::CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b) { ESCR_CALL_VOID(a, b); }
void CLuaState::CallGlobalFuncPassingIntFloat(const char* name, int32_t a, float b) { ESCR_CALL_VOID(a, b); }
void CLuaState::CallGlobalFuncPassingIntFloatFloat(const char* name, int32_t a, float b, float c) {
    ESCR_CALL_VOID(a, b, c);
}
void CLuaState::CallGlobalFuncPassingIntIntInt(const char* name, int32_t a, int32_t b, int32_t c) {
    ESCR_CALL_VOID(a, b, c);
}
void CLuaState::CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c, float d,
                                                         float e) {
    ESCR_CALL_VOID(a, b, c, d, e);
}
void CLuaState::CallGlobalFuncPassingIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
    ESCR_CALL_VOID(a, b, c, d);
}
void CLuaState::CallGlobalFuncPassingIntIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                                     int32_t e) {
    ESCR_CALL_VOID(a, b, c, d, e);
}
void CLuaState::CallGlobalFuncPassingIntIntIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c,
                                                        int32_t d, int32_t e, int32_t f) {
    ESCR_CALL_VOID(a, b, c, d, e, f);
}
void CLuaState::CallGlobalFuncPassingInt8(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                          int32_t f, int32_t g, int32_t h) {
    ESCR_CALL_VOID(a, b, c, d, e, f, g, h);
}
void CLuaState::CallGlobalFuncPassingInt6Float2(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                                int32_t e, int32_t f, float g, float h) {
    ESCR_CALL_VOID(a, b, c, d, e, f, g, h);
}
// Here b may be null, in which case the script function receives nil as its second argument.
void CLuaState::CallGlobalFuncPassingIntString(const char* name, int32_t a, const char* b) { ESCR_CALL_VOID(a, b); }
void CLuaState::CallGlobalFuncPassingStringIntIntInt(const char* name, const char* a, int32_t b, int32_t c,
                                                     int32_t d) {
    ESCR_CALL_VOID(a, b, c, d);
}

#undef ESCR_CALL_VOID

// --- calls with a text result into a caller's buffer ----------------------

#define ESCR_CALL_TEXT(operation, ...)                                                     \
    do {                                                                                   \
        ClearBuffer(out, size);                                                            \
        if (name == nullptr) return;                                                       \
        const int top = GetTop();                                                          \
        if (CallGlobal(this, name, name, 1, __VA_ARGS__) == 0) {                           \
            if (lua_isstring(GetLua(), -1)) {                                              \
                CopyResultText(GetLua(), out, size);                                       \
            } else {                                                                       \
                TraceScript(kWrongResult, operation, name);                                \
            }                                                                              \
        }                                                                                  \
        lua_settop(GetLua(), top);                                                         \
    } while (false)

// The text family empties the buffer first, so a null name, a missing function, a script error or
// an unsuitable result all leave an empty text. A number result counts as text: a script returning
// 12 fills the buffer with "12".
void CLuaState::CallGlobalFuncStringPassingStringString(const char* name, const char* a, const char* b, char* out,
                                                        uint32_t size) {
    ESCR_CALL_TEXT("CallGlobalFuncStringPassingStringString", a, b);
}
void CLuaState::CallGlobalFuncStringPassingStringStringInt(const char* name, const char* a, const char* b, int32_t c,
                                                           char* out, uint32_t size) {
    ESCR_CALL_TEXT("CallGlobalFuncStringPassingStringStringInt", a, b, c);
}
void CLuaState::CallGlobalFuncStringPassingStringInt(const char* name, const char* a, int32_t b, char* out,
                                                     uint32_t size) {
    ESCR_CALL_TEXT("CallGlobalFuncStringPassingStringInt", a, b);
}
void CLuaState::CallGlobalFuncStringPassingStringIntInt(const char* name, const char* a, int32_t b, int32_t c,
                                                        char* out, uint32_t size) {
    ESCR_CALL_TEXT("CallGlobalFuncStringPassingStringIntInt", a, b, c);
}

#undef ESCR_CALL_TEXT

// Writes to out only when the function returned a string or a number; in every other case the
// buffer keeps what it held before the call, so a caller that needs a default has to put it there
// first.
void CLuaState::CallGlobalFuncStringPassingInt(const char* name, int32_t a, char* out, uint32_t size) {
    if (name == nullptr) return;
    const int top = GetTop();
    if (CallGlobal(this, name, name, 1, a) == 0) {
        if (lua_isstring(GetLua(), -1)) {
            CopyResultText(GetLua(), out, size);
        } else {
            TraceScript(kWrongResult, "CallGlobalFuncStringPassingInt", name);
        }
    }
    lua_settop(GetLua(), top);
}

// The return value tells a function that returned an empty text (true) from one that is missing,
// failed or returned something else (false); the buffer is empty in both cases.
bool CLuaState::CallGlobalFuncString(const char* name, char* out, uint32_t size) {
    ClearBuffer(out, size);
    if (name == nullptr) return false;
    const int top = GetTop();
    bool copied = false;
    // With a null report name, an error without a message of its own is reported as coming from an
    // unnamed buffer.
    if (CallGlobal(this, name, nullptr, 1) == 0) {
        if (lua_isstring(GetLua(), -1)) {
            CopyResultText(GetLua(), out, size);
            copied = true;
        } else {
            TraceScript(kWrongResult, "CallGlobalFuncString", name);
        }
    }
    lua_settop(GetLua(), top);
    return copied;
}

// --- calls with a number or truth value --------------------------------------

#define ESCR_CALL_INT(operation, ...)                                                      \
    do {                                                                                   \
        if (name == nullptr) return 0;                                                     \
        const int top = GetTop();                                                          \
        int32_t result = 0;                                                                \
        if (CallGlobal(this, name, nullptr, 1 __VA_OPT__(,) __VA_ARGS__) == 0) {                      \
            if (IsNumber(-1)) {                                                            \
                result = ToInteger(-1);                                                    \
            } else {                                                                       \
                TraceScript(kWrongResult, operation, name);                                \
            }                                                                              \
        }                                                                                  \
        lua_settop(GetLua(), top);                                                         \
        return result;                                                                     \
    } while (false)

// A result that is no boolean is traced but still converted by Lua's rules: nil gives false, while
// 0 and any string give true. A function that returns nothing counts as nil, because one result is
// requested and Lua pads the missing ones.
#define ESCR_CALL_BOOL(operation, ...)                                                     \
    do {                                                                                   \
        if (name == nullptr) return false;                                                 \
        const int top = GetTop();                                                          \
        bool result = false;                                                               \
        if (CallGlobal(this, name, nullptr, 1 __VA_OPT__(,) __VA_ARGS__) == 0) {                      \
            if (!IsBoolean(-1)) TraceScript(kWrongResult, operation, name);                \
            result = lua_toboolean(GetLua(), -1) != 0;                                     \
        }                                                                                  \
        lua_settop(GetLua(), top);                                                         \
        return result;                                                                     \
    } while (false)

// The integer family answers 0 for a null name, a missing function, a script error and a result
// that is no number, so callers cannot tell these from a genuine 0. Only the last case is traced
// here.
int32_t CLuaState::CallGlobalFuncIntPassingInt(const char* name, int32_t a) {
    ESCR_CALL_INT("CallGlobalFuncIntPassingInt", a);
}
int32_t CLuaState::CallGlobalFuncIntPassingString(const char* name, const char* a) {
    ESCR_CALL_INT("CallGlobalFuncIntPassingString", a);
}
int32_t CLuaState::CallGlobalFuncIntPassingStringInt(const char* name, const char* a, int32_t b) {
    ESCR_CALL_INT("CallGlobalFuncIntPassingStringStringInt", a, b);
}
int32_t CLuaState::CallGlobalFuncIntPassingStringStringInt(const char* name, const char* a, const char* b,
                                                           int32_t c) {
    ESCR_CALL_INT("CallGlobalFuncIntPassingStringStringInt", a, b, c);
}
int32_t CLuaState::CallGlobalFuncIntPassingIntInt(const char* name, int32_t a, int32_t b) {
    ESCR_CALL_INT("CallGlobalFuncIntPassingIntInt", a, b);
}
// Without arguments the macro's __VA_OPT__ drops the comma before the empty list, which keeps the
// call to CallGlobal well formed.
int32_t CLuaState::CallGlobalFuncInt(const char* name) { ESCR_CALL_INT("CallGlobalFuncInt"); }

bool CLuaState::CallGlobalFuncBool(const char* name) { ESCR_CALL_BOOL("CallGlobalFuncBool"); }
bool CLuaState::CallGlobalFuncBoolPassingIntInt(const char* name, int32_t a, int32_t b) {
    ESCR_CALL_BOOL("CallGlobalFuncBoolPassingIntInt", a, b);
}
bool CLuaState::CallGlobalFuncBoolPassingIntIntFloatFloat(const char* name, int32_t a, int32_t b, float c, float d) {
    ESCR_CALL_BOOL("CallGlobalFuncBoolPassingIntInt", a, b, c, d);
}

#undef ESCR_CALL_INT
#undef ESCR_CALL_BOOL

// Follows the same pattern as the integer calls but reads the result with ToNumber, so a fraction
// survives: a script returning 2.5 gives 2.5 and not 2.
double CLuaState::CallGlobalFuncDoublePassingInt(const char* name, int32_t a) {
    if (name == nullptr) return 0.0;
    const int top = GetTop();
    double result = 0.0;
    if (CallGlobal(this, name, nullptr, 1, a) == 0) {
        if (IsNumber(-1)) {
            result = ToNumber(-1);
        } else {
            TraceScript(kWrongResult, "CallGlobalFuncDoublePassingInt", name);
        }
    }
    lua_settop(GetLua(), top);
    return result;
}

// --- table functions -----------------------------------------------------------

namespace {

// Calls table.function, passing one text when passText is set (a null text
// as nil); what the lookups miss is only traced.
void CallTableFunction(CLuaState* state, const char* table, const char* function, bool passText, const char* text,
                       const char* noTableTrace, const char* noFunctionTrace) {
    if (table == nullptr || function == nullptr) return;
    lua_State* L = state->GetLua();
    if (lua_checkstack(L, 6) == 0) return;
    const int top = lua_gettop(L);
    // The table takes slot top + 1, the handler top + 2, the function top + 3 and the optional
    // text top + 4; the indices used below rely on this order.
    Internal::PushFieldProtected(L, LUA_GLOBALSINDEX, table);
    if (!lua_istable(L, -1)) {
        TraceScript(noTableTrace, table);
    } else {
        state->PushErrorHandler();
        Internal::PushFieldProtected(L, top + 1, function);
        if (!lua_isfunction(L, -1)) {
            TraceScript(noFunctionTrace, function);
        } else {
            // Only the text is passed, never the table itself, so a script function declared with
            // a colon would receive the text as its self.
            if (passText) lua_pushstring(L, text);
            const int status = state->ProtectedCall(passText ? 1 : 0, 0, top + 2);
            if (status != 0) ReportScriptError(state, status, nullptr);
        }
    }
    // One reset serves every path, whether a lookup missed, the call failed or it succeeded.
    lua_settop(L, top);
}

}  // namespace

// Passes no argument at all, which a script can tell from the nil it gets from the string version
// when that is given a null text.
void CLuaState::CallTableFunc(const char* table, const char* function) {
    CallTableFunction(this, table, function, false, nullptr, "CLuaState::CallTableFunc(): Table \"%s\" does not exist!\n",
                      "CLuaState::CallTableFunc(): Function \"%s\" does not exist!\n");
}

void CLuaState::CallTableFuncPassingString(const char* table, const char* function, const char* text) {
    CallTableFunction(this, table, function, true, text,
                      "CLuaState::CallTableFuncPassingString (): %s is not a table!\n",
                      "CLuaState::CallTableFuncPassingString (): %s is not a function!\n");
}

// --- chunks -----------------------------------------------------------------------

void CLuaState::DoBuffer(const char* data, uint32_t length, const char* chunkName, uint32_t flags) {
    CLuaStateUserData* record = GetUserData();
    // The observer is told before the data is checked, so it also hears of null or empty chunks
    // and of those that are not run.
    if ((flags & ChunkNoNotice) == 0 && record != nullptr && record->m_Observer != nullptr) {
        record->m_Observer->OnChunk(this, chunkName, data, length);
    }
    if ((flags & ChunkNoticeOnly) != 0 || data == nullptr || length == 0) return;
    lua_State* L = GetLua();
    if (lua_checkstack(L, 3) == 0) return;
    const int top = lua_gettop(L);
    // Pushed before the chunk is loaded, because the handler must lie below the function it
    // serves; its index is then top + 1.
    PushErrorHandler();
    int status = Internal::LoadScriptText(L, data, length, chunkName);
    // A chunk that does not compile is never called: its load status and the message on the stack
    // go straight to the report below.
    if (status == 0) status = ProtectedCall(0, 0, top + 1);
    if (status != 0) ReportScriptError(this, status, chunkName);
    lua_settop(L, top);
}

void CLuaState::DoString(const char* text, const char* chunkName, uint32_t flags) {
    // An empty text ends here, before DoBuffer, so the observer is not told of it, unlike with the
    // Tw::CStr version.
    if (text == nullptr || text[0] == '\0') return;
    const size_t length = strlen(text);
    // DoBuffer takes a 32-bit length. Without this test a longer text would be cut by the cast and
    // run in part.
    if (length > 0xFFFFFFFFu) return;
    DoBuffer(text, static_cast<uint32_t>(length), chunkName, flags);
}

void CLuaState::DoString(const Tw::CStr& text, const char* chunkName, uint32_t flags) {
    // The length comes from the string object and not from a search for the terminator.
    DoBuffer(text.c_str(), text.GetLength(), chunkName, flags);
}

// Compiles the text without running it. On failure out holds the compiler's message; it is also
// empty when false is returned for a null text or for lack of stack space.
bool CLuaState::CheckSyntax(const char* text, Tw::CStr& out) {
    out.Clear();
    if (text == nullptr) return false;
    lua_State* L = GetLua();
    if (lua_checkstack(L, 2) == 0) return false;
    const int top = lua_gettop(L);
    // The text doubles as its own chunk name, so messages quote the source that was checked.
    const int status = Internal::LoadScriptText(L, text, strlen(text), text);
    if (status != 0) ToCStr(-1, out);
    // Discards either the compiled function or the error message, which has been copied to out by
    // then.
    lua_settop(L, top);
    return status == 0;
}

// --- error handler and report ----------------------------------------------------

int LuaErrorHandler(lua_State* L) {
    // The script may have hit one of its limits: building the report must
    // not fail on it.
    SLuaStateBlock* block = EnterHostFunction(L);
    CLuaState* state = CLuaState::From(L);
    Tw::CStr text;
    const int type = lua_type(L, 1);
    // Only these types have a text to show. For error({}) or error(nil) the report consists of the
    // call stack alone.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* message = lua_tolstring(L, 1, &length);
        // Clamped before the cast, so that a length beyond 32 bits cannot wrap round to a small
        // one.
        text.Append(message, static_cast<uint32_t>(length < 0xFFFF0000u ? length : 0xFFFF0000u));
        text.Append("\n");
    }
    // The stack text has to be gathered here, in the handler, because Lua runs it before
    // unwinding; once the protected call has returned, the failing script's frames are gone.
    text.Append(state->GetCallStackText());
    // Removes the original error value, so that the combined text is the one value left to return.
    lua_settop(L, 0);
    state->PushString(text);
    // Ends what EnterHostFunction began, so every path to the return has to pass here.
    LeaveHostFunction(block);
    return 1;
}

const char* GetLuaStatusName(int status) {
    switch (status) {
        case 0: return "LUA_OK";
        case LUA_ERRRUN: return "LUA_ERRRUN";
        case LUA_ERRSYNTAX: return "LUA_ERRSYNTAX";
        case LUA_ERRMEM: return "LUA_ERRMEM";
        case LUA_ERRERR: return "LUA_ERRERR";
        // LUA_ERRFILE belongs to the auxiliary library, which defines it as LUA_ERRERR + 1, hence
        // the plain 6.
        case 6: return "LUA_ERRFILE";
        default: return "LUA_UNKNOWN";
    }
}

// Expects the error value on top of the stack and pops it. A null state or a status of 0 returns
// at once and leaves the stack alone.
void ReportScriptError(CLuaState* state, int status, const char* chunkName) {
    if (state == nullptr || status == 0) return;
    lua_State* L = state->GetLua();
    if (status == kScriptCallSkipped) {  // told once per turn by the skip itself
        if (lua_gettop(L) > 0) lua_pop(L, 1);
        return;
    }
    char report[kScriptReportSize];
    const char* statusName = GetLuaStatusName(status);
    // Null for an error value that is neither string nor number, which leads to the texts built
    // from the chunk name. The pointer belongs to Lua, so the report is formatted before the value
    // is popped.
    const char* message = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    if (message != nullptr && message[0] != '\0') {
        Tw::FormatBounded(report, sizeof report, "%s: %s", statusName, message);
    } else if (chunkName != nullptr && chunkName[0] != '\0') {
        // Adds the call stack here because there is no message; one built by LuaErrorHandler
        // already contains it.
        Tw::FormatBounded(report, sizeof report, "%s: Error while processing \"%s\"\nCallstack:\n%s", statusName,
                          chunkName, state->GetCallStackText().c_str());
    } else {
        Tw::FormatBounded(report, sizeof report, "%s: Error while processing unnamed buffer.\nCallstack:\n%s",
                          statusName, state->GetCallStackText().c_str());
    }
    if (lua_checkstack(L, 4) != 0) {
        Internal::PushFieldProtected(L, LUA_GLOBALSINDEX, "g_DisplayScriptErrors");
        // Only the boolean true switches the report on: with the global missing, or set to 1 or
        // "true", the error stays silent but is still removed from the stack.
        if (lua_isboolean(L, -1) && lua_toboolean(L, -1) != 0) {
            Tw::ReportError(Tw::ReportNonFatal, nullptr, 0, "Lua Error", report);
        }
        // Removes the flag, so that the error value is on top again for the final pop.
        lua_pop(L, 1);
    }
    if (lua_gettop(L) > 0) lua_pop(L, 1);
}

}  // namespace EScr
