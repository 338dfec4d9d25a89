#pragma once
// EScr::CLuaState: the script host's view of a Lua 5.1 state.  The class has
// no data of its own: a CLuaState pointer is the lua_State pointer itself,
// and every operation works on that state.  Script C functions receive the
// lua_State and reach these operations through CLuaState::From.

#include <cstddef>
#include <cstdint>

#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/LuaStateUserData.h"
#include "Script/Persistence/LuaPersistence.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace EScr {

// Flags of DoBuffer, DoString and DoFile.
enum EChunkFlags : uint32_t {
    ChunkQuietMissingFile = 1,  // DoFile only: a missing file answers false
    ChunkNoNotice = 2,          // do not tell the observer about the chunk
    ChunkNoticeOnly = 4,        // tell the observer only; compile and run nothing
};

// Registry key of the error handler of every state.
constexpr const char* kErrorHandlerKey = "FErr";
// Size of the report text of a script error, terminator included.
constexpr uint32_t kScriptReportSize = 4096;
// Capacities of the debugging texts.
constexpr uint32_t kStackTextCapacity = 10000;
constexpr uint32_t kLocalsTextCapacity = 10000;
constexpr uint32_t kCallStackTextCapacity = 50000;

class CLuaState {
public:
    CLuaState() = delete;
    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;

    static CLuaState* From(lua_State* L) { return reinterpret_cast<CLuaState*>(L); }
    lua_State* GetLua() { return reinterpret_cast<lua_State*>(this); }

    // The user record, or null when the state has none.  Every thread of a
    // state answers its main state's record.
    CLuaStateUserData* GetUserData();
    // The state that owns this thread (itself for a main state and for a
    // state the host did not create).  Compare and bind states by this.
    CLuaState* GetMainState();

    // Limits of one call into script code from the host (see LuaStateBlock.h).
    void SetScriptLimits(const SScriptLimits& limits);
    SScriptLimits GetScriptLimits();

    // --- stack access -------------------------------------------------------
    static int UpvalueIndex(int i) { return lua_upvalueindex(i); }

    bool IsNumber(int index);
    bool IsString(int index);
    bool IsBoolean(int index);
    bool IsNoneOrNil(int index);
    bool IsTable(int index);

    // Truncated toward zero; out of range saturates, NaN and anything not
    // convertible give 0.
    int32_t ToInteger(int index);
    double ToNumber(int index);
    float ToFloat(int index);
    // Converts a number in place, as Lua does; null for other types.
    const char* ToString(int index);
    // Copies the text with its length (embedded zero bytes kept); a value
    // that is not a string or number leaves out empty.
    void ToCStr(int index, Tw::CStr& out);
    int32_t ToBoolean(int index);
    void* ToUserData(int index);

    void PushInteger(int32_t value);
    void PushNumber(double value);
    void PushString(const char* text);
    void PushString(const Tw::CStr& text);
    // Only the low byte of the value counts.
    void PushBoolean(uint32_t value);
    void NewTable();
    void SetTable(int index);
    int GetTop();

    // Makes room for n more slots; false when the stack cannot grow that far
    // (a script function then returns no results).  A C function is only
    // sure of 20 free slots: check before pushing more.
    bool EnsureStack(int n);

    // Like every registration of a script function, through the host's
    // calling convention (RegisterFunction).
    void SetGlobalFunction(const char* name, lua_CFunction function);
    bool IsGlobalFunction(const char* name);

    void PushErrorHandler();
    // Removes the handler lying below n results; n = 0 pops the top slot.
    void RemoveErrorHandler(int n);

    // Compiles and runs a text without handler or report.  On failure the
    // stack is cut back and false is answered.  Precompiled chunks are
    // refused.
    bool RunString(const char* text);

    // lua_pcall that counts as a run of script code (limits apply).  When
    // the turn's time budget is spent, an outermost call is skipped: the
    // function and arguments are popped, a message is pushed and
    // kScriptCallSkipped is answered.
    int ProtectedCall(int argumentCount, int resultCount, int handlerIndex);

    // --- debugging texts (appended within the reserved capacity) ----------
    void DescribeTopValue(Tw::CStr& out);
    Tw::CStr GetStackText();
    Tw::CStr GetLocalsText(int level);
    Tw::CStr GetCallStackText();

    // --- calls of global script functions ---------------------------------
    void CallGlobalFunc(const char* name);
    void CallGlobalFuncPassingInt(const char* name, int32_t a);
    void CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b);
    void CallGlobalFuncPassingIntFloat(const char* name, int32_t a, float b);
    void CallGlobalFuncPassingIntFloatFloat(const char* name, int32_t a, float b, float c);
    void CallGlobalFuncPassingIntIntInt(const char* name, int32_t a, int32_t b, int32_t c);
    void CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c, float d,
                                                  float e);
    void CallGlobalFuncPassingIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d);
    void CallGlobalFuncPassingIntIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                              int32_t e);
    void CallGlobalFuncPassingIntIntIntIntIntInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                                 int32_t e, int32_t f);
    void CallGlobalFuncPassingInt8(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                   int32_t f, int32_t g, int32_t h);
    void CallGlobalFuncPassingInt6Float2(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                         int32_t f, float g, float h);
    void CallGlobalFuncPassingIntString(const char* name, int32_t a, const char* b);
    void CallGlobalFuncPassingStringIntIntInt(const char* name, const char* a, int32_t b, int32_t c, int32_t d);

    void CallGlobalFuncStringPassingStringString(const char* name, const char* a, const char* b, char* out,
                                                 uint32_t size);
    void CallGlobalFuncStringPassingStringStringInt(const char* name, const char* a, const char* b, int32_t c,
                                                    char* out, uint32_t size);
    void CallGlobalFuncStringPassingStringInt(const char* name, const char* a, int32_t b, char* out, uint32_t size);
    void CallGlobalFuncStringPassingStringIntInt(const char* name, const char* a, int32_t b, int32_t c, char* out,
                                                 uint32_t size);
    // Leaves the buffer untouched when nothing is called.
    void CallGlobalFuncStringPassingInt(const char* name, int32_t a, char* out, uint32_t size);

    int32_t CallGlobalFuncIntPassingInt(const char* name, int32_t a);
    bool CallGlobalFuncBool(const char* name);
    double CallGlobalFuncDoublePassingInt(const char* name, int32_t a);
    int32_t CallGlobalFuncIntPassingString(const char* name, const char* a);
    int32_t CallGlobalFuncIntPassingStringInt(const char* name, const char* a, int32_t b);
    int32_t CallGlobalFuncIntPassingStringStringInt(const char* name, const char* a, const char* b, int32_t c);
    int32_t CallGlobalFuncIntPassingIntInt(const char* name, int32_t a, int32_t b);
    bool CallGlobalFuncBoolPassingIntInt(const char* name, int32_t a, int32_t b);
    bool CallGlobalFuncBoolPassingIntIntFloatFloat(const char* name, int32_t a, int32_t b, float c, float d);
    int32_t CallGlobalFuncInt(const char* name);
    // True when called without error and a text was copied; "" otherwise.
    bool CallGlobalFuncString(const char* name, char* out, uint32_t size);

    void CallTableFunc(const char* table, const char* function);
    void CallTableFuncPassingString(const char* table, const char* function, const char* text);

    // --- chunks ------------------------------------------------------------
    void DoBuffer(const char* data, uint32_t length, const char* chunkName, uint32_t flags);
    void DoString(const char* text, const char* chunkName, uint32_t flags);
    void DoString(const Tw::CStr& text, const char* chunkName, uint32_t flags);
    // Reads the file through the file system and runs it.  True when it was
    // read.  Without ChunkQuietMissingFile a missing file throws.
    bool DoFile(const char* path, uint32_t flags);
    // Compiles without running; false with the compiler's message in out.
    bool CheckSyntax(const char* text, Tw::CStr& out);

    // --- registration -------------------------------------------------------
    void RegisterFunction(const char* table, const char* name, lua_CFunction function, const char* help);
    void RegisterFunctionWithUpvalue(const char* table, const char* name, lua_CFunction function, void* pointer);
    void RegisterNumberConstant(const char* table, const char* name, int32_t value, const char* help);
    void RegisterIDTable(const char* table, const Tw::CIDManager* manager);
    void RegisterHelpText(const char* table, const char* name, const char* help);

    // --- persistence (Persistence/LuaSerializationContext.h) ----------------
    // Saves or loads the globals table through the serializer, as its
    // direction says, into or from the serializer's open block; the version
    // (that of the caller's block) is not used.  Loading takes function code
    // only when it is trusted (see LuaPersistence.h); the result says what
    // was left out.  Errors are Tw::CExceptions, and a load that fails
    // changes nothing.
    SLuaGlobalsLoadResult SerializeGlobals(Tw::ISerializer* serializer, uint32_t version);
    SLuaGlobalsLoadResult SerializeGlobals(Tw::ISerializer* serializer, uint32_t version,
                                           ELuaFunctionCode functionCode);
};

// Creates a sandboxed state: base, string, math and table libraries (and
// coroutine, which comes with base); every way of loading or catching code
// from a script is replaced by a function that does nothing.
CLuaState* CreateLuaState(ILuaStateObserver* observer, int32_t value);
void CloseLuaState(CLuaState* state);

// Formats a failed run's error report and shows it when the script's global
// g_DisplayScriptErrors is the boolean true; pops the error message.
void ReportScriptError(CLuaState* state, int status, const char* chunkName);
// The text of a Lua status code ("LUA_ERRRUN" ...).
const char* GetLuaStatusName(int status);

// The message handler stored under "FErr": adds the call stack to an error.
int LuaErrorHandler(lua_State* L);

}  // namespace EScr
