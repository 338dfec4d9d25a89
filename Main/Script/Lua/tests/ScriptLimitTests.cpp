// The limits of a call into script code: the time limit stops loops and
// single long library calls, host functions run with the limits suspended,
// and whatever ends a run, the state stays usable.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Lua/tests/LuaTestSupport.h"

namespace {

using EScrTest::CLuaTest;
using EScrTest::CScriptWatchdog;

constexpr size_t kTestMemoryLimit = size_t{8} * 1024 * 1024;

class ScriptLimits : public CLuaTest {
protected:
    void SetUp() override {
        CLuaTest::SetUp();
        Run("g_DisplayScriptErrors = true");
    }
    // Runs a chunk and answers its one report ("" when none).
    std::string ReportOf(const std::string& code) {
        m_Sink.boxes.clear();
        CScriptWatchdog watchdog(code, std::chrono::seconds(60));
        m_State->DoString(code.c_str(), "Limits", 0);
        EXPECT_LE(m_Sink.boxes.size(), 1u) << code;
        return m_Sink.boxes.empty() ? "" : m_Sink.boxes[0];
    }
    void ExpectUsable() {
        m_Sink.boxes.clear();
        Run("function answer() return 42 end");
        EXPECT_EQ(m_State->CallGlobalFuncInt("answer"), 42);
        EXPECT_TRUE(m_Sink.boxes.empty());
        EXPECT_EQ(m_State->GetTop(), 0);
    }
    EScr::SLuaStateBlock* Block() { return EScr::GetLuaStateBlock(L()); }
};

// Every call of a turn takes from one time budget: once it is spent the
// turn's further calls and global look-ups are skipped without a report,
// so a turn lasts at most its budget and one call's limit, however many
// calls it makes; the next turn has the budget again.
TEST_F(ScriptLimits, CallsOfATurnShareItsTimeBudget) {
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_State);
    Run("function Loop() while true do end end");
    struct SCase {
        const char* what;
        const char* setup;
        std::function<void(EScr::CLuaState*, int)> call;
    };
    const SCase cases[] = {
        {"looping calls", "", [](EScr::CLuaState* s, int) { s->CallGlobalFunc("Loop"); }},
        {"looping look-ups", "setmetatable(_G, {__index = function() while true do end end})",
         [](EScr::CLuaState* s, int i) {
             s->CallGlobalFunc(("Missing" + std::to_string(i)).c_str());
             EXPECT_FALSE(s->IsGlobalFunction("Other"));
         }},
    };
    for (const SCase& c : cases) {
        Run(c.setup);
        for (int turn = 0; turn < 2; ++turn) {
            m_Sink.boxes.clear();
            const uint64_t start = clock.Milliseconds();
            {
                EScr::CScriptTurnScope scope(L());
                for (int i = 0; i < 6; ++i) c.call(m_State, i);
            }
            const uint64_t used = clock.Milliseconds() - start;
            EXPECT_GE(used, EScr::kDefaultScriptTurnBudgetMs) << c.what << " turn " << turn;
            EXPECT_LE(used, EScr::kDefaultScriptTurnBudgetMs + EScr::kDefaultScriptTimeLimitMs) << c.what;
            // Only the call that was stopped reports (look-ups never do).
            EXPECT_EQ(m_Sink.boxes.size(), c.setup[0] == '\0' ? 1u : 0u) << c.what;
        }
        EXPECT_EQ(m_State->GetTop(), 0);
    }
    // Outside a turn every outermost call is a turn of its own.
    lua_pushnil(L());
    lua_setmetatable(L(), LUA_GLOBALSINDEX);
    ExpectUsable();
}

// A script that loops holds a turn for a small share of it, not for a whole
// call's time limit; outside turns a call keeps its own time limit.
TEST_F(ScriptLimits, ALoopingScriptHoldsATurnForASmallShareOfIt) {
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_State);
    Run("function Loop() while true do end end");
    for (const bool inTurn : {true, false}) {
        m_Sink.boxes.clear();
        const uint64_t start = clock.Milliseconds();
        {
            std::optional<EScr::CScriptTurnScope> turn;
            if (inTurn) turn.emplace(L());
            m_State->CallGlobalFunc("Loop");
        }
        const uint64_t used = clock.Milliseconds() - start;
        if (inTurn) {
            EXPECT_LE(used, 25u);  // a quarter of a 100 ms turn at most
        } else {
            EXPECT_GE(used, EScr::kDefaultScriptTimeLimitMs);
            EXPECT_LE(used, EScr::kDefaultScriptTimeLimitMs + 10);
        }
        ASSERT_EQ(m_Sink.boxes.size(), 1u) << inTurn;
        EXPECT_NE(m_Sink.boxes[0].find("time limit exceeded"), std::string::npos);
    }
    ExpectUsable();
}

// Host functions that work past the call's deadline: their calls back into
// scripts are skipped from then on (one report for the whole call, not one
// per callback), and one that stops the script past the deadline stops it
// there, even when it would have ended at once.
int g_Callbacks = 0;

int CallsStepRepeatedly(lua_State* L) {
    for (int i = 0; i < 1000; ++i) {
        EScr::CLuaState::From(L)->CallGlobalFunc("Step");
        ++g_Callbacks;
    }
    EScr::StopScriptPastDeadline(L);
    return 0;
}

int PassesTheDeadline(lua_State* L) {
    auto* clock = static_cast<EScrTest::SVirtualScriptClock*>(lua_touserdata(L, lua_upvalueindex(1)));
    clock->Now += uint64_t{200} * 1000000u;
    EScr::StopScriptPastDeadline(L);
    return 0;
}

TEST_F(ScriptLimits, HostFunctionsStopAtTheCallsDeadline) {
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_State);
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, EScr::kDefaultScriptInstructionBudget, 100, 0});
    m_State->RegisterFunction("Test", "Repeat", CallsStepRepeatedly, nullptr);
    m_State->RegisterFunctionWithUpvalue("Test", "Wait", PassesTheDeadline, &clock);
    Run("function Step() for i = 1, 5000 do end end");
    g_Callbacks = 0;
    m_Sink.boxes.clear();
    m_State->DoString("Test.Repeat() after = true", "Limits", 0);
    EXPECT_EQ(g_Callbacks, 1000);  // the host function gets control back each time
    // The callback the deadline passed in, and the call itself.
    ASSERT_GE(m_Sink.boxes.size(), 1u);
    EXPECT_LE(m_Sink.boxes.size(), 2u);
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes.back(), "LUA_ERRRUN: script stopped: time limit exceeded"))
        << m_Sink.boxes.back();
    EXPECT_EQ(Global("after"), "nil");

    const std::string report = ReportOf("Test.Wait() after = true");
    EXPECT_NE(report.find("LUA_ERRRUN: script stopped: time limit exceeded"), std::string::npos) << report;
    EXPECT_EQ(Global("after"), "nil");
    ExpectUsable();
}

TEST_F(ScriptLimits, TimeLimitStopsLoopsAndLongLibraryCalls) {
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, UINT64_MAX, 100});
    const char* const kScripts[] = {
        "while true do end",
        // One library call that would run for hours.
        "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
        "local t = {} table.insert(t, -2^40, 1)",
        // A loop without instructions worth counting: the call hook sees it.
        "local t = {} for i = 1, 1e5 do t[i] = i end while true do table.sort(t, rawequal) end",
    };
    for (const char* script : kScripts) {
        const std::string report = ReportOf(script);
        EXPECT_NE(report.find("LUA_ERRRUN: script stopped: time limit exceeded"), std::string::npos)
            << script << "\n" << report.substr(0, 200);
        ExpectUsable();
    }
    // Every call starts with its own time.
    Run("function spin() while true do end end");
    for (int i = 0; i < 2; i++) {
        m_Sink.boxes.clear();
        m_State->CallGlobalFunc("spin");
        ASSERT_EQ(m_Sink.boxes.size(), 1u);
        EXPECT_NE(m_Sink.boxes[0].find("time limit exceeded"), std::string::npos);
    }
    ExpectUsable();
}

// A limit passed while an error is on its way: the report is the script's
// error, not a second one raised at the error handler's call.
TEST_F(ScriptLimits, TheErrorHandlerIsNeverStopped) {
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, UINT64_MAX, 10});
    lua_register(L(), "sleepThenFail", [](lua_State* T) -> int {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return luaL_error(T, "the script's own failure");
    });
    const std::string report = ReportOf("sleepThenFail()");
    EXPECT_NE(report.find("LUA_ERRRUN: [string \"Limits\"]:1: the script's own failure"), std::string::npos) << report;
    ExpectUsable();
}

// Error values that are not text, with a __tostring that never ends or
// fails: the report has the call stack only, and nothing runs the
// metamethod.
TEST_F(ScriptLimits, ErrorObjectsWithBadMetamethodsAreReported) {
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, UINT64_MAX, 200});
    lua_register(L(), "raise", [](lua_State* T) -> int { return lua_error(T); });
    for (const char* script : {
             "raise(setmetatable({}, {__tostring = function() while true do end end}))",
             "raise(setmetatable({}, {__tostring = function() return nil + 1 end}))",
             "raise(setmetatable({}, {__tostring = function() return {} end, __index = function() return 1 + nil end}))",
             "raise()",
         }) {
        const std::string report = ReportOf(script);
        EXPECT_TRUE(EScrTest::IsReportStartingWith(report, "LUA_ERRRUN: Stacklevel: 0 Type: C")) << script << report;
        ExpectUsable();
    }
}

// A host function that holds a C++ object around calls that allocate while
// the script has used up its memory: the calls succeed (the limit is
// suspended), the object is destroyed exactly once, and the limit applies
// again as soon as the function returns.
int g_Destroyed = 0;
bool g_LimitsActiveInside = true;

struct SCountsDestruction {
    ~SCountsDestruction() { g_Destroyed++; }
};

int HoldsAnObjectAroundAllocations(lua_State* L) {
    SCountsDestruction guard;
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    g_LimitsActiveInside = EScr::AreScriptLimitsActive(EScr::GetLuaStateBlock(L));
    const int top = state->GetTop();
    if (!state->EnsureStack(4000)) return 0;
    for (int i = 0; i < 4000; i++) state->PushInteger(i);
    state->NewTable();
    const std::string big(1 << 20, 'b');
    for (int i = 0; i < 4; i++) {
        state->PushInteger(i);
        lua_pushlstring(L, big.data(), big.size() - static_cast<size_t>(i));
        state->SetTable(-3);
    }
    lua_settop(L, top);
    state->PushBoolean(1);
    return 1;
}

int ReportsLimits(lua_State* L) {
    EScr::SLuaStateBlock* block = EScr::GetLuaStateBlock(L);
    lua_pushboolean(L, EScr::AreScriptLimitsActive(block));
    lua_pushnumber(L, static_cast<lua_Number>(EScr::GetScriptMemoryRoom(L)));
    return 2;
}

TEST_F(ScriptLimits, HostFunctionsRunWithTheLimitsSuspended) {
    m_State->SetScriptLimits({kTestMemoryLimit, EScr::kDefaultScriptInstructionBudget, 0, 0});
    m_State->RegisterFunction("Test", "Hold", HoldsAnObjectAroundAllocations, nullptr);
    lua_register(L(), "limits", ReportsLimits);  // not a host function: sees what the script sees
    g_Destroyed = 0;
    const std::string report = ReportOf(
        "keep = {}\n"
        "local filler = coroutine.create(function() while true do keep[#keep + 1] = {#keep, #keep, #keep} end end)\n"
        "full, fullError = coroutine.resume(filler)\n"
        "result = Test.Hold()\n"
        "active, room = limits()\n"
        "local more = {}\n"
        "for i = 1, 1e6 do more[i] = {i} end\n");
    EXPECT_EQ(Global("full"), "false");
    EXPECT_EQ(Global("fullError"), "not enough memory");
    EXPECT_EQ(Global("result"), "true");
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_FALSE(g_LimitsActiveInside);
    EXPECT_EQ(Global("active"), "true");
    EXPECT_EQ(Global("room"), "0");  // the function's garbage still counts
    EXPECT_TRUE(EScrTest::IsReportStartingWith(report, "LUA_ERRMEM: not enough memory")) << report;
    // The script holds its memory in a global: the host lets go of it.
    lua_pushnil(L());
    lua_setglobal(L(), "keep");
    lua_gc(L(), LUA_GCCOLLECT, 0);
    ExpectUsable();
}

// A host function that calls back into scripts: that call is limited again,
// and the host function gets control back when it is stopped.
bool g_CalledBack = false;

int CallsBackIntoScripts(lua_State* L) {
    EScr::CLuaState::From(L)->CallGlobalFunc("spin");
    g_CalledBack = true;
    return 0;
}

TEST_F(ScriptLimits, CallsBackIntoScriptsAreLimitedAgain) {
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, 100000, 0, 0});
    m_State->RegisterFunction("Test", "CallBack", CallsBackIntoScripts, nullptr);
    g_CalledBack = false;
    m_Sink.boxes.clear();
    {
        CScriptWatchdog watchdog("call back", std::chrono::seconds(60));
        m_State->DoString("function spin() while true do end end Test.CallBack()", "Outer", 0);
    }
    EXPECT_TRUE(g_CalledBack);
    ASSERT_GE(m_Sink.boxes.size(), 1u);
    EXPECT_NE(m_Sink.boxes[0].find("script stopped: instruction budget exhausted"), std::string::npos);
    ExpectUsable();
}

// A host function that ends in a Lua error after all (which the program's
// own never do) leaves nothing suspended: the protected run that catches it,
// or coroutine.resume, puts the limits back.
TEST_F(ScriptLimits, AFailingHostFunctionLeavesTheLimitsInForce) {
    m_State->RegisterFunction("Test", "Fail", [](lua_State* T) -> int { return luaL_error(T, "host failure"); },
                              nullptr);
    lua_register(L(), "limits", ReportsLimits);
    Run("ok = coroutine.resume(coroutine.create(function() Test.Fail() end)) active = limits()");
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("active"), "true");
    EXPECT_FALSE(m_State->RunString("Test.Fail()"));
    EXPECT_EQ(Block()->m_HostDepth, 0u);
    Run("active = limits()");
    EXPECT_EQ(Global("active"), "true");
}

TEST_F(ScriptLimits, LimitsAreKeptPerState) {
    const EScr::SScriptLimits defaults = m_State->GetScriptLimits();
    EXPECT_EQ(defaults.m_MemoryBytes, EScr::kDefaultScriptMemoryLimit);
    EXPECT_EQ(defaults.m_InstructionBudget, EScr::kDefaultScriptInstructionBudget);
    EXPECT_EQ(defaults.m_TimeLimitMs, EScr::kDefaultScriptTimeLimitMs);
    EXPECT_EQ(defaults.m_TurnBudgetMs, EScr::kDefaultScriptTurnBudgetMs);
    EXPECT_EQ(defaults.m_HostMemoryBytes, EScr::kDefaultScriptHostMemoryLimit);
    m_State->SetScriptLimits({kTestMemoryLimit, 5, 7});
    EXPECT_EQ(m_State->GetScriptLimits().m_TimeLimitMs, 7u);
    EScr::CLuaState* other = EScr::CreateLuaState(nullptr, 0);
    EXPECT_EQ(other->GetScriptLimits().m_TimeLimitMs, EScr::kDefaultScriptTimeLimitMs);
    EScr::CloseLuaState(other);
}

}  // namespace
