// The deferred script calls: kinds and their argument orders, the flush
// and its bounds, over a recording script state and over Lua.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/DeferredScriptCalls.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "Script/Lua/tests/LuaTestSupport.h"

namespace GameLogicTest {

namespace {

// Writes every call as "name(arguments)"; a callback may run for a name.
class CRecordingScriptState final : public EGL::IScriptState {
public:
    void DoString(const char* text, const char* chunk) override {
        Calls.push_back(std::string("do ") + text + (chunk != nullptr ? " as " + std::string(chunk) : ""));
        Callback(text);
    }
    void CallGlobalFunc(const char* name) override { Record(name, ""); }
    void CallGlobalFuncPassingInt(const char* name, int32_t a) override { Record(name, std::to_string(a)); }
    void CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b) override { Record(name, Join({a, b})); }
    void CallGlobalFuncPassingInt8(const char* name, const int32_t (&v)[8]) override {
        Record(name, Join({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}));
    }
    void CallGlobalFuncPassingStringIntIntInt(const char* name, const char* text, int32_t a, int32_t b,
                                              int32_t c) override {
        Record(name, "'" + std::string(text) + "'," + Join({a, b, c}));
    }
    void CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c, float d,
                                                  float e) override {
        Record(name, Join({a, b, c}) + "," + Float(d) + "," + Float(e));
    }
    void CallGlobalFuncPassingInt6Float2(const char* name, const int32_t (&v)[6], float a, float b) override {
        Record(name, Join({v[0], v[1], v[2], v[3], v[4], v[5]}) + "," + Float(a) + "," + Float(b));
    }

    std::vector<std::string> Calls;
    std::function<void(const std::string&)> Callback = [](const std::string&) {};

private:
    void Record(const char* name, const std::string& arguments) {
        Calls.push_back(std::string(name) + "(" + arguments + ")");
        Callback(name);
    }
    static std::string Join(std::initializer_list<int32_t> values) {
        std::string text;
        for (int32_t value : values) {
            if (!text.empty()) text += ',';
            text += std::to_string(value);
        }
        return text;
    }
    static std::string Float(float value) {
        char text[32];
        snprintf(text, sizeof text, "%g", value);
        return text;
    }
};

TEST(DeferredScriptCalls, EachKindPassesItsArgumentsInOrder) {
    EGL::CDeferredScriptCalls calls;
    CRecordingScriptState state;
    calls.QueueText("x = 1");
    calls.Queue("One", {1, 2, 3, 4, 5, 6, 7, 8});
    calls.QueueWithText("Two", "hello", 9, 10, 11);
    calls.QueueWithFloats("Three", 12, 13, 14, 1.5f, -2.25f);
    calls.QueueSixWithFloats("Four", {15, 16, 17, 18, 19, 20}, 0.5f, 3.0f);
    EGL::SDeferredScriptCall* unknownKind = calls.NextSlot();
    unknownKind->Name = "Five";
    unknownKind->Kind = 5;
    calls.Flush(&state);
    EXPECT_EQ(state.Calls, (std::vector<std::string>{"do x = 1", "One(1,2,3,4,5,6,7,8)", "Two('hello',9,10,11)",
                                                     "Three(12,13,14,1.5,-2.25)", "Four(15,16,17,18,19,20,0.5,3)"}));
}

TEST(DeferredScriptCalls, CallsQueuedDuringTheFlushRunInItAndEmptyNamesAreSkipped) {
    EGL::CDeferredScriptCalls calls;
    CRecordingScriptState state;
    state.Callback = [&](const std::string& name) {
        if (name == "First") calls.Queue("Queued", {42, 0, 0, 0, 0, 0, 0, 0});
    };
    calls.Queue("First", {});
    calls.Queue("", {});
    calls.Queue("Second", {2, 0, 0, 0, 0, 0, 0, 0});
    calls.Flush(&state);
    EXPECT_EQ(state.Calls, (std::vector<std::string>{"First(0,0,0,0,0,0,0,0)", "Second(2,0,0,0,0,0,0,0)",
                                                     "Queued(42,0,0,0,0,0,0,0)"}));
    // The count resets, the records stay and are overwritten from the start:
    // fields a kind does not pass are zero again.
    EXPECT_EQ(calls.GetCount(), 0u);
    EXPECT_EQ(calls.GetRecordCount(), 4u);
    calls.QueueWithText("Again", "t", 1, 2, 3);
    EXPECT_EQ(calls.GetRecordCount(), 4u);
    EXPECT_EQ(calls.GetRecord(0).Name, "Again");
    EXPECT_EQ(calls.GetRecord(0).Integers[3], 0);
    EXPECT_EQ(calls.GetRecord(0).Kind, 2);
    state.Calls.clear();
    calls.Flush(nullptr);  // no local state: nothing runs, the count resets
    EXPECT_EQ(calls.GetCount(), 0u);
    EXPECT_TRUE(state.Calls.empty());
}

// A script run by the flush may queue calls and flush again: the running
// record is not disturbed and every queued call runs once, in order.
TEST(DeferredScriptCalls, AFlushFromInsideTheFlushRunsNothingTwice) {
    EGL::CDeferredScriptCalls calls;
    CRecordingScriptState state;
    state.Callback = [&](const std::string& name) {
        if (name.rfind("First", 0) != 0) return;
        for (int32_t n = 0; n < 64; ++n) calls.Queue("Grown", {n, 0, 0, 0, 0, 0, 0, 0});
        calls.Flush(&state);
        calls.QueueWithText("Last", "text", 7, 8, 9);
    };
    calls.QueueWithText("First", "kept", 1, 2, 3);
    calls.Flush(&state);
    ASSERT_EQ(state.Calls.size(), 66u);
    EXPECT_EQ(state.Calls.front(), "First('kept',1,2,3)");
    EXPECT_EQ(state.Calls[1], "Grown(0,0,0,0,0,0,0,0)");
    EXPECT_EQ(state.Calls[64], "Grown(63,0,0,0,0,0,0,0)");
    EXPECT_EQ(state.Calls.back(), "Last('text',7,8,9)");
    EXPECT_EQ(calls.GetCount(), 0u);
}

// A callback that queues itself again cannot make the flush endless: the
// flush stops at its bound and the rest waits for the next one.
TEST(DeferredScriptCalls, ASelfQueueingCallbackEndsTheFlushAtItsBound) {
    EGL::CDeferredScriptCalls calls;
    CRecordingScriptState state;
    uint32_t runs = 0;
    state.Callback = [&](const std::string&) {
        ++runs;
        calls.Queue("Again", {});
    };
    state.Calls.reserve(EGL::CDeferredScriptCalls::kMaxRunsPerFlush + 1);
    calls.Queue("Again", {});
    calls.Flush(&state);
    EXPECT_EQ(runs, EGL::CDeferredScriptCalls::kMaxRunsPerFlush);
    EXPECT_EQ(calls.GetCount(), 1u);
    EXPECT_EQ(calls.GetRecord(0).Name, "Again");
    state.Callback = [&](const std::string&) { ++runs; };
    calls.Flush(&state);
    EXPECT_EQ(runs, EGL::CDeferredScriptCalls::kMaxRunsPerFlush + 1);
    EXPECT_EQ(calls.GetCount(), 0u);
}

TEST(DeferredScriptCalls, AFullQueueDropsFurtherCalls) {
    EGL::CDeferredScriptCalls calls;
    for (uint32_t i = 0; i < EGL::CDeferredScriptCalls::kMaxWaiting + 3; ++i) calls.QueueText("x = 1");
    EXPECT_EQ(calls.GetCount(), EGL::CDeferredScriptCalls::kMaxWaiting);
    EXPECT_EQ(calls.GetDroppedCount(), 3u);
    calls.Flush(nullptr);
    EXPECT_EQ(calls.GetDroppedCount(), 0u);
}

// Texts copied from scripts are bounded in bytes too: two thousand texts
// of 1 MiB leave 16 waiting (the resident size shows the rest was never
// copied), and records give a long text's memory back once it ran.
TEST(DeferredScriptCalls, WaitingTextsAreBoundedInBytes) {
    EGL::CDeferredScriptCalls calls;
    const std::string text(size_t{1} << 20, 'x');
    const uint64_t before = EScrTest::ResidentBytes();
    for (int i = 0; i < 2000; ++i) calls.QueueText(text.c_str());
    EXPECT_LT(EScrTest::ResidentBytes(), before + (uint64_t{256} << 20));
    EXPECT_EQ(calls.GetCount(), 16u);
    EXPECT_EQ(calls.GetDroppedCount(), 1984u);
    EXPECT_EQ(calls.GetWaitingBytes(), EGL::CDeferredScriptCalls::kMaxWaitingBytes);
    CRecordingScriptState state;
    calls.Flush(&state);
    EXPECT_EQ(state.Calls.size(), 16u);
    EXPECT_EQ(calls.GetWaitingBytes(), 0u);
    for (uint32_t i = 0; i < calls.GetRecordCount(); ++i) {
        EXPECT_LE(calls.GetRecord(i).Name.GetCapacity(), EGL::CDeferredScriptCalls::kKeptTextCapacity);
    }
    calls.QueueText("x = 1");
    EXPECT_EQ(calls.GetCount(), 1u);
}

// Queued texts that never end take the turn's budget together: the turn
// ends within the budget and one call's limit (virtual clock).
TEST_F(CGameLogicTest, EndlessDeferredTextsShareTheTurnsBudget) {
    MakeLuaState();
    Create();
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_Lua);
    for (int i = 0; i < 6; ++i) m_Logic->QueueScriptText("while true do end");
    const uint64_t start = clock.Milliseconds();
    m_Logic->ExecuteTurn();
    EXPECT_LE(clock.Milliseconds() - start, EScr::kDefaultScriptTurnBudgetMs + EScr::kDefaultScriptTimeLimitMs);
    EXPECT_GE(clock.Milliseconds() - start, EScr::kDefaultScriptTurnBudgetMs);
    EXPECT_EQ(m_Logic->GetDeferredScriptCalls().GetCount(), 0u);
}

// Through the logic into a Lua state: the text arrives as a string, the
// numbers as numbers, at the end of the turn after the weather.
TEST_F(CGameLogicTest, DeferredCallsRunInTheLocalStateAtTheEndOfTheTurn) {
    MakeLuaState();
    Create();
    Run("Seen = '' "
        "function GameCallback_ChatMessageReceived(text, sender, mask, kind) "
        "  Seen = Seen .. type(text) .. ':' .. text .. ',' .. type(sender) .. ':' .. sender .. ',' .. mask .. ',' "
        "    .. kind .. ';' "
        "end "
        "function GameCallback_Feedback_EntityKilled(a, b, c, d, e, f, x, y) "
        "  Seen = Seen .. table.concat({a, b, c, d, e, f, x, y}, ',') .. ';' "
        "end");
    m_Logic->QueueScriptCallWithText("GameCallback_ChatMessageReceived", "hi there", 2, 40, 1);
    const int32_t killed[6] = {11, 2, 33, 4, 55, 66};
    m_Logic->QueueScriptCallSixWithFloats("GameCallback_Feedback_EntityKilled", killed, 150.5f, 80.0f);
    m_Logic->QueueScriptText("Seen = Seen .. 'text;'");
    m_Logic->QueueScriptCall("NotDefined", 1);
    EXPECT_EQ(Global("Seen"), "");
    m_Logic->ExecuteTurn();
    EXPECT_EQ(Global("Seen"), "string:hi there,number:2,40,1;11,2,33,4,55,66,150.5,80;text;");
    EXPECT_EQ(m_Logic->GetDeferredScriptCalls().GetCount(), 0u);
}

}  // namespace

}  // namespace GameLogicTest
