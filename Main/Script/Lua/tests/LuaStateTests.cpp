/*
 * Checks a state from creation to closing: which libraries and functions scripts get, which chunks
 * are refused, how values convert between Lua and the host, how the stack is described and how
 * limits stop a script. Most tests use the CLuaTest fixture, where Run executes script text on
 * m_State, L() gives the raw Lua stack, Global reads a global as text and m_Sink collects report
 * boxes. The lifecycle test creates and closes its own state, because its observer has to be
 * handed over at creation. Heights are compared with GetTop in many places, since the helpers must
 * leave the caller's slots alone.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/RegisteredTables.h"
#include "Script/Lua/tests/LuaTestSupport.h"

namespace {

using EScrTest::CLuaTest;
using EScrTest::ScriptReportBox;

using LuaSandbox = CLuaTest;

TEST_F(LuaSandbox, OpensOnlyTheSafeLibraries) {
    for (const char* name : {"string", "math", "table", "coroutine", "_G"}) EXPECT_EQ(Global(name), "table") << name;
    for (const char* name : {"io", "os", "debug", "package", "module"}) EXPECT_EQ(Global(name), "nil") << name;
    // The names must be in the process-wide set, or a save would include the host's own tables.
    // _LOADED is the registry table in which Lua keeps its loaded modules, not a global.
    for (const char* name : {"string", "math", "table", "_G", "_LOADED", "coroutine"}) {
        EXPECT_TRUE(EScr::IsRegisteredTable(name)) << name;
    }
}

// Each replaced function gives nothing back, runs nothing it is handed, and
// the script goes on with the next statement.
TEST_F(LuaSandbox, ReplacedFunctionsReturnNothingAndTheScriptGoesOn) {
    // Each entry must be a bare call expression, because it is pasted both into the arguments of
    // select and to the right of an assignment.
    const struct {
        const char* call;
    } cases[] = {
        {"error('boom')"},
        {"error({})"},
        {"print('hello', 1)"},
        {"pcall(function() side = 1 end)"},
        {"xpcall(function() side = 1 end, function() side = 2 end)"},
        {"require('os')"},
        {"loadstring('side = 1')"},
        {"load(function() return nil end)"},
        {"dofile('MapScript.lua')"},
        {"loadfile('MapScript.lua')"},
        {"setfenv(1, {})"},
        {"getfenv(1)"},
        {"newproxy(true)"},
    };
    for (const auto& c : cases) {
        Run("side = nil; after = nil");
        // select('#', ...) tells no result from a nil result: a function returning nil would give
        // 1, one returning nothing gives 0. after is set only if the call came back, which for
        // error means that it does not stop the script.
        Run(std::string("count = select('#', ") + c.call + "); after = true");
        EXPECT_EQ(Global("count"), "0") << c.call;
        EXPECT_EQ(Global("after"), "true") << c.call;
        EXPECT_EQ(Global("side"), "nil") << c.call;
        // A function the call was handed was never run, nor anything loaded.
        Run(std::string("side = nil; local f = ") + c.call + "; if type(f) == 'function' then f() end");
        // This second round catches a loader that hands back a compiled chunk without running it:
        // calling f would then set side to 1.
        EXPECT_EQ(Global("side"), "nil") << c.call;
    }
    EXPECT_TRUE(m_Sink.boxes.empty());
    // A collection outside any protected call runs no script code.
    EXPECT_FALSE(m_State->RunString("getmetatable(newproxy(true)).__gc = function() local x = nil; x() end"));
    // The script above fails because newproxy returns nothing, so getmetatable has no value to
    // work on and no __gc function is ever attached. The full collection therefore finds no
    // finalizer from the script to run.
    lua_gc(L(), LUA_GCCOLLECT, 0);
}

// Precompiled chunks: string.dump still answers, but no loader of the host
// accepts what it gives.
TEST_F(LuaSandbox, PrecompiledChunksAreRefusedEverywhere) {
    Run("g_DisplayScriptErrors = true; bytecode = string.dump(function() side = 1 end)");
    lua_getglobal(L(), "bytecode");
    Tw::CStr bytecode;
    // ToCStr keeps the length of the Lua string, which matters because bytecode contains zero
    // bytes.
    m_State->ToCStr(-1, bytecode);
    lua_pop(L(), 1);
    ASSERT_GT(bytecode.GetLength(), 4u);
    // Makes sure that the sample really starts with Lua's signature, so that the refusals below
    // are due to the format and not to a damaged string.
    ASSERT_EQ(memcmp(bytecode.c_str(), LUA_SIGNATURE, 4), 0);
    const int top = m_State->GetTop();

    m_State->DoString(bytecode, "Binary", 0);
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_EQ(m_Sink.boxes[0], ScriptReportBox("LUA_ERRSYNTAX: precompiled chunks are not accepted"));
    m_State->DoBuffer(bytecode.c_str(), bytecode.GetLength(), "Binary", 0);
    // A plain C string ends at the first zero byte, but the signature lies before it, so even this
    // shortened chunk is recognised. Each of the three calls makes its own box.
    m_State->DoString(bytecode.c_str(), "Binary", 0);
    EXPECT_EQ(m_Sink.boxes.size(), 3u);

    EXPECT_FALSE(m_State->RunString(bytecode.c_str()));
    Tw::CStr message;
    EXPECT_FALSE(m_State->CheckSyntax(bytecode.c_str(), message));
    // The same wording as in the box, without the status name in front.
    EXPECT_EQ(message, "precompiled chunks are not accepted");
    // From inside a script neither is there a way to load it.
    Run("local f = loadstring(bytecode); if f then f() end; local g = load(function() return bytecode end); "
        "if g then g() end");
    // The dumped function does nothing but set side to 1, so nil shows that none of the attempts
    // above ran it.
    EXPECT_EQ(Global("side"), "nil");
    EXPECT_EQ(m_State->GetTop(), top);
}

// The user slot and the main state are the same for every thread of a
// state: a function called inside a coroutine sees its main state's record.
TEST_F(LuaSandbox, ThreadsShareTheMainStatesRecord) {
    // Static because lua_register takes a plain function pointer, so the probe cannot capture
    // locals. They are reset below since statics keep their values if the test is repeated in one
    // process.
    static EScr::CLuaStateUserData* s_Seen;
    static EScr::CLuaState* s_SeenMain;
    static bool s_OnThread;
    s_Seen = nullptr;
    s_SeenMain = nullptr;
    lua_State* main = L();
    lua_register(L(), "probe", [](lua_State* T) -> int {
        EScr::CLuaState* state = EScr::CLuaState::From(T);
        s_Seen = state->GetUserData();
        s_SeenMain = state->GetMainState();
        s_OnThread = lua_pushthread(T) == 0;  // 0: not the main thread
        // lua_pushthread leaves the thread on the stack whatever it answers, so it has to be
        // removed.
        lua_pop(T, 1);
        return 0;
    });
    Run("coroutine.wrap(function() probe() end)()");
    ASSERT_NE(m_State->GetUserData(), nullptr);
    // Guards the two comparisons that follow: on the main thread they would hold without showing
    // anything about sharing.
    EXPECT_TRUE(s_OnThread);
    EXPECT_EQ(s_Seen, m_State->GetUserData());
    EXPECT_EQ(s_SeenMain, m_State);

    // A thread that has never been resumed must share the slot as well.
    lua_State* thread = lua_newthread(main);
    EXPECT_EQ(lua_tw_getuserstate(thread), lua_tw_getuserstate(main));
    EXPECT_EQ(EScr::CLuaState::From(thread)->GetMainState(), m_State);
    lua_pop(main, 1);

    // A state the host did not create has no slot.
    lua_State* foreign = luaL_newstate();
    // Without a slot there is no record, and GetMainState falls back to the state it is asked on.
    // Code that may meet such a state has to allow for a null record.
    EXPECT_EQ(lua_tw_getuserstate(foreign), nullptr);
    EXPECT_EQ(EScr::CLuaState::From(foreign)->GetUserData(), nullptr);
    EXPECT_EQ(EScr::CLuaState::From(foreign)->GetMainState(), EScr::CLuaState::From(foreign));
    lua_close(foreign);
}

// Writes each notice as one text in order of arrival, so a single comparison of vectors checks
// content and order together. It also notes whether the user record exists at that moment.
struct SRecordingObserver : EScr::ILuaStateObserver {
    std::vector<std::string> events;
    void OnChunk(EScr::CLuaState*, const char* name, const char* text, uint32_t length) override {
        // Name and text are checked because a std::string must not be built from a null pointer.
        // The text is taken by its length and not up to a terminator.
        events.push_back(std::string("chunk ") + (name ? name : "(null)") + " " +
                         std::string(text ? text : "", text ? length : 0));
    }
    void OnStateCreated(EScr::CLuaState* state, int32_t value) override {
        events.push_back("created " + std::to_string(value) + (state->GetUserData() ? " with record" : ""));
    }
    void OnStateClosing(EScr::CLuaState* state) override {
        events.push_back(std::string("closing") + (state->GetUserData() ? " with record" : ""));
    }
};

// A minimal bound reference. It logs into the observer's list so that detaching appears in one
// sequence with the notices. record and log are used unchecked, so both must be set before the
// state is closed.
struct SFakeRef : EScr::ILuaStateBound {
    EScr::CLuaStateUserData* record = nullptr;
    std::vector<std::string>* log = nullptr;
    void DetachFromState() override {
        log->push_back("detach");
        // The closing code has to cope with the set shrinking under it, because erasing this
        // element invalidates any iterator that points to it.
        record->m_BoundRefs.erase(this);  // unbinding itself while the state closes
        record = nullptr;
    }
};

TEST(LuaStateLifecycle, ObserverSeesCreationChunksAndClosingAndRefsAreDetached) {
    SRecordingObserver observer;
    EScr::CLuaState* state = EScr::CreateLuaState(&observer, 17);
    ASSERT_NE(state, nullptr);
    // m_BoundRefs holds raw pointers, so both objects have to live until CloseLuaState has
    // returned.
    SFakeRef a, b;
    for (SFakeRef* ref : {&a, &b}) {
        ref->record = state->GetUserData();
        ref->log = &observer.events;
        state->GetUserData()->m_BoundRefs.insert(ref);
    }
    state->DoString("x = 1", "One", 0);
    // ChunkNoNotice runs the chunk without telling the observer, and ChunkNoticeOnly tells it
    // without running, so x ends as 2 and not 3. The chunk of length zero is announced with an
    // empty text and changes nothing.
    state->DoString("x = 2", "Two", EScr::ChunkNoNotice);
    state->DoString("x = 3", "Three", EScr::ChunkNoticeOnly);
    state->DoBuffer("x = 4", 0, "Empty", 0);
    lua_getglobal(state->GetLua(), "x");
    EXPECT_EQ(lua_tointeger(state->GetLua(), -1), 2);
    lua_pop(state->GetLua(), 1);
    EScr::CloseLuaState(state);
    // The record already exists at the creation notice and still exists at the closing notice,
    // which comes before the references are detached. Chunk Two is absent because of its flag.
    const std::vector<std::string> expected = {
        "created 17 with record", "chunk One x = 1", "chunk Three x = 3", "chunk Empty ",
        "closing with record", "detach", "detach"};
    EXPECT_EQ(observer.events, expected);
    EXPECT_EQ(a.record, nullptr);
    EXPECT_EQ(b.record, nullptr);
}

using LuaStack = CLuaTest;

TEST_F(LuaStack, ReadersConvertAsDocumented) {
    Run("values = {2.9, -2.9, '12', {}, 1e12, -1e12, 0/0, ' 7 ', 'x', true}");
    // Integers are cut toward zero and held within the int32 range: -2.9 gives -2 and 1e12 gives
    // 2147483647. Numeric strings count as numbers, with spaces around them too, while a table,
    // 'x' and true read as 0. Slot 7 is left out because it holds NaN, which equals nothing, so
    // the comparison of doubles would fail; it is checked separately.
    const struct {
        int slot;
        int32_t integer;
        double number;
        bool isNumber;
    } cases[] = {
        {1, 2, 2.9, true},   {2, -2, -2.9, true}, {3, 12, 12.0, true}, {4, 0, 0.0, false},
        {5, std::numeric_limits<int32_t>::max(), 1e12, true},
        {6, std::numeric_limits<int32_t>::min(), -1e12, true},
        {8, 7, 7.0, true},   {9, 0, 0.0, false},  {10, 0, 0.0, false},
    };
    for (const auto& c : cases) {
        const int top = m_State->GetTop();
        lua_getglobal(L(), "values");
        lua_rawgeti(L(), -1, c.slot);
        EXPECT_EQ(m_State->ToInteger(-1), c.integer) << c.slot;
        EXPECT_DOUBLE_EQ(m_State->ToNumber(-1), c.number) << c.slot;
        EXPECT_EQ(m_State->IsNumber(-1), c.isNumber) << c.slot;
        lua_settop(L(), top);
    }
    lua_getglobal(L(), "values");
    lua_rawgeti(L(), -1, 7);  // NaN
    EXPECT_EQ(m_State->ToInteger(-1), 0);
    lua_settop(L(), 0);

    lua_pushnumber(L(), 1e300);
    // Unlike ToInteger, ToFloat does not clamp: 1e300 is beyond the range of float and becomes
    // infinity.
    EXPECT_TRUE(std::isinf(m_State->ToFloat(-1)));
    lua_pushnumber(L(), 0.1);
    EXPECT_EQ(m_State->ToFloat(-1), 0.1f);
    lua_newtable(L());
    // A table has neither a text nor a user data address, so both readers answer null.
    EXPECT_EQ(m_State->ToString(-1), nullptr);
    EXPECT_EQ(m_State->ToUserData(-1), nullptr);
    EXPECT_TRUE(m_State->IsTable(-1));
    // The zero byte in the middle shows that the length comes from Lua; counting up to a
    // terminator would give 1 and lose "b".
    lua_pushlstring(L(), "a\0b", 3);
    Tw::CStr text("old");
    m_State->ToCStr(-1, text);
    EXPECT_EQ(text.GetLength(), 3u);
    EXPECT_EQ(std::string(text.c_str(), 3), std::string("a\0b", 3));
    lua_pushnumber(L(), 5);
    EXPECT_TRUE(m_State->IsString(-1));
    // Reading a number as text changes the slot itself. Doing this to a key during a lua_next
    // traversal would confuse the traversal.
    EXPECT_STREQ(m_State->ToString(-1), "5");
    EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);  // converted in place, as Lua does
    int anchor = 0;
    lua_pushlightuserdata(L(), &anchor);
    EXPECT_EQ(m_State->ToUserData(-1), &anchor);
    // The index just above the top holds no value at all, and this counts like nil.
    EXPECT_TRUE(m_State->IsNoneOrNil(m_State->GetTop() + 1));

    // Lua's own rule: only nil and false are untrue, so the number 0 reads as 1 although it is no
    // boolean.
    const struct {
        const char* value;
        int32_t truth;
        bool isBoolean;
    } truths[] = {{"nil", 0, false}, {"false", 0, true}, {"true", 1, true}, {"0", 1, false}, {"''", 1, false}};
    for (const auto& t : truths) {
        Run(std::string("probe = ") + t.value);
        lua_getglobal(L(), "probe");
        EXPECT_EQ(m_State->ToBoolean(-1), t.truth) << t.value;
        EXPECT_EQ(m_State->IsBoolean(-1), t.isBoolean) << t.value;
        lua_pop(L(), 1);
    }
}

TEST_F(LuaStack, PushersOnlyCountTheLowByteOfABoolean) {
    // Only the lowest eight bits decide. 0x100 and 0xFF00 have none of them set and push false,
    // while 0x180 leaves 0x80 and pushes true. A caller passing a masked flag such as value &
    // 0x100 would therefore always push false.
    const struct {
        uint32_t value;
        bool pushed;
    } cases[] = {{0, false}, {1, true}, {0x100, false}, {0xFF00, false}, {0x180, true}};
    for (const auto& c : cases) {
        m_State->PushBoolean(c.value);
        EXPECT_TRUE(lua_isboolean(L(), -1));
        EXPECT_EQ(lua_toboolean(L(), -1) != 0, c.pushed) << c.value;
        lua_pop(L(), 1);
    }
    m_State->PushString(Tw::CStr());
    EXPECT_STREQ(lua_tostring(L(), -1), "");
    Tw::CStr withZero;
    // Assign is given the length, so the string keeps its zero byte and must reach Lua with all
    // three bytes.
    withZero.Assign("x\0y", 3);
    m_State->PushString(withZero);
    EXPECT_EQ(lua_objlen(L(), -1), 3u);
    m_State->PushInteger(-7);
    EXPECT_EQ(lua_tonumber(L(), -1), -7.0);
    EXPECT_EQ(m_State->GetTop(), 3);
}

TEST_F(LuaStack, StackTextDescribesEachSlot) {
    int anchor = 0;
    lua_pushnil(L());
    lua_pushboolean(L(), 1);
    lua_pushnumber(L(), 1.5);
    lua_pushstring(L(), "ab");
    lua_newtable(L());
    lua_pushcfunction(L(), [](lua_State*) { return 0; });
    lua_pushlightuserdata(L(), &anchor);
    lua_newuserdata(L(), 4);
    lua_newthread(L());
    lua_pushnumber(L(), 3);
    // One line for each slot from the bottom up. Booleans, numbers and strings show their value,
    // other types only their name.
    const std::string expected =
        "Stackindex: 1\tNilvalue\nStackindex: 2\tBoolean:\ttrue\nStackindex: 3\tNumber:\t1.5\n"
        "Stackindex: 4\tString:\tab\nStackindex: 5\tTable\nStackindex: 6\tFunction\n"
        "Stackindex: 7\tLightuserdata\nStackindex: 8\tUserdata\nStackindex: 9\tThread\n"
        "Stackindex: 10\tNumber:\t3\n";
    EXPECT_EQ(std::string(m_State->GetStackText().c_str()), expected);
    EXPECT_EQ(lua_type(L(), 10), LUA_TNUMBER);  // describing does not convert the slot
    EXPECT_EQ(m_State->GetTop(), 10);
    // No active call level: only the current stack.
    EXPECT_EQ(std::string(m_State->GetCallStackText().c_str()), "\nCurrent stack:\n" + expected + "\n");
    // No function is running, so level 0 does not exist and there are no locals to list.
    EXPECT_EQ(std::string(m_State->GetLocalsText(0).c_str()), "");
}

TEST_F(LuaStack, LongStackTextIsCutAtItsCapacity) {
    // Lua guarantees only a small number of free slots, so room for 2000 pushes has to be
    // requested first.
    ASSERT_TRUE(lua_checkstack(L(), 2000));
    for (int i = 0; i < 2000; ++i) lua_pushstring(L(), "0123456789");
    const Tw::CStr text = m_State->GetStackText();
    // Each line has at least 33 characters, so the uncut text would exceed 66000. The test needs a
    // capacity below that to show the cut.
    EXPECT_EQ(text.GetLength(), EScr::kStackTextCapacity - 1);
    // The heading takes 22 characters and the first 8 digits make it 30: the start is intact and
    // only the end is lost.
    EXPECT_EQ(std::string(text.c_str(), 30), "Stackindex: 1\tString:\t01234567");
    EXPECT_EQ(m_State->GetTop(), 2000);
}

// Filled by the capture function while the script runs and read after it; a plain function pointer
// cannot carry a local along.
std::string g_Captured;

TEST_F(LuaStack, CallStackTextListsLevelsWithLocals) {
    lua_register(L(), "capture", [](lua_State* T) -> int {
        g_Captured = EScr::CLuaState::From(T)->GetCallStackText().c_str();
        return 0;
    });
    m_State->DoString("function f(a)\n  local b = 'x'\n  capture()\nend\nf(7)\n", "Probe", 0);
    const std::string expected =
        "Stacklevel: 0 Type: C Function: \"capture\"\n"
        "Stacklevel: 1 Type: Lua File: Probe Function: \"f\" Line: 3\n"
        "Locals:\n\tLocal: 1\tName: a\tNumber:\t7\n\tLocal: 2\tName: b\tString:\tx\n"
        "Stacklevel: 2 Type: main\n"
        "\nCurrent stack:\n\n";
    EXPECT_EQ(g_Captured, expected);
}

TEST_F(LuaStack, RunStringRunsWithoutReportAndRestoresTheStack) {
    Run("g_DisplayScriptErrors = true");
    lua_pushstring(L(), "caller");
    EXPECT_TRUE(m_State->RunString("x = 1 return 1, 2, 3"));
    EXPECT_EQ(Global("x"), "1");
    EXPECT_EQ(m_State->GetTop(), 1);
    // The first text fails when run, the second when compiled, and the third is null. All give
    // false and leave the stack alone, and no box appears although the flag is on; DoString would
    // report the first two.
    EXPECT_FALSE(m_State->RunString("local y = nil + 1"));
    EXPECT_FALSE(m_State->RunString("x = "));
    EXPECT_FALSE(m_State->RunString(nullptr));
    EXPECT_EQ(m_State->GetTop(), 1);
    EXPECT_STREQ(lua_tostring(L(), 1), "caller");
    EXPECT_TRUE(m_Sink.boxes.empty());
}

TEST_F(LuaStack, EnsureStackLetsAFunctionReturnManyResultsFromACoroutine) {
    lua_register(L(), "many", [](lua_State* T) -> int {
        EScr::CLuaState* state = EScr::CLuaState::From(T);
        const int n = state->ToInteger(1);
        // A C function may push only a few values without asking, so 300 results need this call.
        // When it refuses, as for the 100000 below, nothing may be pushed and the function returns
        // no results.
        if (!state->EnsureStack(n)) return 0;
        for (int i = 1; i <= n; ++i) state->PushInteger(i);
        return n;
    });
    // The constructor gathers the results inside the coroutine. Reading t[300] as well shows that
    // the last value arrived, not just the right count.
    Run("local co = coroutine.wrap(function() local t = {many(300)}; return #t, t[300] end); count, last = co()");
    EXPECT_EQ(Global("count"), "300");
    EXPECT_EQ(Global("last"), "300");
    Run("count = select('#', many(100000))");
    EXPECT_EQ(Global("count"), "0");
}

TEST_F(LuaStack, HelpersLeaveTheErrorHandlerSlotsRight) {
    m_State->PushErrorHandler();
    EXPECT_EQ(lua_tocfunction(L(), -1), EScr::LuaErrorHandler);
    lua_pushnumber(L(), 1);
    lua_pushnumber(L(), 2);
    // The argument is the number of values lying above the handler. With 2 the handler is taken
    // out from under them and they move down to slots 1 and 2; with 0, as below, it is on top.
    m_State->RemoveErrorHandler(2);
    EXPECT_EQ(m_State->GetTop(), 2);
    EXPECT_EQ(lua_tonumber(L(), 1), 1.0);
    m_State->PushErrorHandler();
    m_State->RemoveErrorHandler(0);
    EXPECT_EQ(m_State->GetTop(), 2);
    // Lua's pseudo-index for the globals is -10002, and upvalue n lies n below it.
    EXPECT_EQ(EScr::CLuaState::UpvalueIndex(1), -10003);

    m_State->SetGlobalFunction("g", [](lua_State*) { return 0; });
    Run("n = 5");
    // A C function set by the host counts as a function; a number, an absent name and a null name
    // do not.
    EXPECT_TRUE(m_State->IsGlobalFunction("g"));
    EXPECT_FALSE(m_State->IsGlobalFunction("n"));
    EXPECT_FALSE(m_State->IsGlobalFunction("missing"));
    EXPECT_FALSE(m_State->IsGlobalFunction(nullptr));
}

// Scripts come with downloaded maps: one that eats memory or never ends is
// stopped with an error report, and the state stays usable.
TEST_F(LuaStack, ScriptLimitsStopRunawayScripts) {
    Run("g_DisplayScriptErrors = true");
    // Only the memory limit is lowered, to 4 MiB, so that memory runs out before the instruction
    // budget does.
    m_State->SetScriptLimits({size_t{4} * 1024 * 1024, EScr::kDefaultScriptInstructionBudget, 0, 0});
    // Appending i makes every string different; Lua would store equal ones once and memory would
    // fill more slowly. Each has at least 65 characters, so fewer than 65000 of the 1e8 rounds
    // fill 4 MiB.
    m_State->DoString("local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 64) .. i end", "Hog", 0);
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_NE(m_Sink.boxes[0].find("LUA_ERRMEM: not enough memory"), std::string::npos) << m_Sink.boxes[0];
    Run("x = 1");

    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, 1000000, 0, 0});
    // The second loop keeps starting endless coroutines, and resume turns their errors into return
    // values. A budget counted for each coroutine, or renewed after each error, would never end
    // it, so the whole outer call has to share one.
    const char* loops[] = {
        "while true do end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
    };
    for (const char* loop : loops) {
        m_Sink.boxes.clear();
        m_State->DoString(loop, "Loop", 0);
        ASSERT_EQ(m_Sink.boxes.size(), 1u) << loop;
        EXPECT_NE(m_Sink.boxes[0].find("LUA_ERRRUN: script stopped: instruction budget exhausted"),
                  std::string::npos);
    }
    EXPECT_EQ(m_State->CallGlobalFuncInt("missing"), 0);
    Run("function f() return 4 end");
    // The budget used up by the loops must not carry over: a later call from the host has to run
    // normally.
    EXPECT_EQ(m_State->CallGlobalFuncInt("f"), 4);
    EXPECT_EQ(m_State->GetTop(), 0);
}

}  // namespace
