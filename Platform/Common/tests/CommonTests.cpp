/*
 * Exercises the common helpers through their public interfaces, mostly with small tables or short
 * scripted calls. Several of them keep process-wide state, so the tests that install a clock, a
 * log sink or a violation handler put the previous one back, and the fail point test starts from a
 * reset. The sample trace and the small counted object below are shared fixtures for their suites.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/Common/Clock.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Log.h"
#include "Platform/Common/Profile.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Common/Result.h"
#include "Platform/Common/TestEnv.h"
#include "Platform/Common/Trace.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Common/Violations.h"

namespace {

using namespace Platform;

// The numbers are written out again instead of being taken from the header, so an accidental
// change to a constant fails here.
TEST(PlatformResult, PublicValuesAndNames) {
    const struct {
        Result value;
        uint32_t expected;
        const char* name;
    } table[] = {
        {S_OK, 0, "S_OK"},
        {S_FALSE, 1, "S_FALSE"},
        {E_FAIL, 0x80004005u, "E_FAIL"},
        {E_INVALIDARG, 0x80070057u, "E_INVALIDARG"},
        {E_NOINTERFACE, 0x80004002u, "E_NOINTERFACE"},
        {ERR_INVALIDCALL, 0x8876086Cu, "ERR_INVALIDCALL"},
        {ERR_DEVICELOST, 0x88760868u, "ERR_DEVICELOST"},
        {ERR_DEVICENOTRESET, 0x88760869u, "ERR_DEVICENOTRESET"},
        {ERR_NOTAVAILABLE, 0x8876086Au, "ERR_NOTAVAILABLE"},
        {ERR_OUTOFVIDEOMEMORY, 0x8876017Cu, "ERR_OUTOFVIDEOMEMORY"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(static_cast<uint32_t>(row.value), row.expected) << row.name;
        EXPECT_STREQ(ResultName(row.value), row.name);
        // Failure is the top bit of the code, which is why S_FALSE, with value 1, counts as
        // success.
        EXPECT_EQ(Succeeded(row.value), row.expected < 0x80000000u) << row.name;
    }
    EXPECT_EQ(ResultName(12345), nullptr);
}

extern const InterfaceId kCommonTestThingId;
// An arbitrary value; it only has to differ from IID_IUnknown and from the id the test uses as
// unknown.
const InterfaceId kCommonTestThingId = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// The smallest object that uses both RefCounted and AnswerQuery. Its destructor sets a flag
// outside the object, so the test can see the deletion without touching freed memory.
class CommonTestThing final : public RefCounted<IUnknownLike> {
public:
    explicit CommonTestThing(bool* deleted) : m_Deleted(deleted) {}
    ~CommonTestThing() override { *m_Deleted = true; }
    Result QueryInterface(const InterfaceId& id, void** object) override {
        return AnswerQuery(this, id, object, {&kCommonTestThingId});
    }

private:
    // Belongs to the test and must outlive the object.
    bool* m_Deleted;
};

TEST(PlatformUnknown, QueriesCountAndTheLastReleaseDeletes) {
    bool deleted = false;
    auto* thing = new CommonTestThing(&deleted);
    // Starts as a non-null value, so the null that a refused query must write can be told from an
    // untouched pointer.
    void* out = reinterpret_cast<void*>(1);
    const InterfaceId unknownId = {0xDEADBEEF, 1, 2, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(thing->QueryInterface(unknownId, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Refused even though the id is known, because there is nowhere to put the pointer.
    EXPECT_EQ(thing->QueryInterface(kCommonTestThingId, nullptr), E_INVALIDARG);
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, thing);
    ASSERT_EQ(thing->QueryInterface(kCommonTestThingId, &out), S_OK);
    // One reference from creation and one from each of the two successful queries; the two refused
    // ones added none.
    EXPECT_EQ(thing->RefCount(), 3u);
    {
        ComPtr<CommonTestThing> held(thing);  // a fourth reference
        // Copying counts as well, hence five inside the block. Both give theirs back at its end,
        // so the next Release goes from 3 to 2.
        ComPtr<CommonTestThing> copy = held;
        EXPECT_EQ(thing->RefCount(), 5u);
    }
    EXPECT_EQ(thing->Release(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_FALSE(deleted);
    // The object is gone after this call; only the flag may be read.
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_TRUE(deleted);
}

// With seed 1 the first state is 214013 + 2531011 = 2745024, and shifting that right by 16 gives
// 41, the first value expected.
TEST(PlatformRand15, MatchesTheRuntimeSequence) {
    Rand15 r(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(r.Next(), value);
    Rand15 seeded(12345);
    Rand15 again;
    // Seeding later must give the same sequence as seeding in the constructor.
    again.Seed(12345);
    for (int i = 0; i < 100; ++i) {
        const int v = seeded.Next();
        EXPECT_EQ(v, again.Next());
        EXPECT_LE(v, Rand15::kMax);
    }
}

TEST(PlatformClock, ManualSleepReturnsAtOnceAndAdvancesEveryCounter) {
    ManualClock manual(1000);
    ScopedClock installed(manual);
    Clock& clock = Clock::Get();
    // Proves that the calls below reach the manual clock; otherwise the sleeps would be real.
    ASSERT_EQ(&clock, &manual);
    const uint32_t time = clock.TimeGetTime(), ticks = clock.GetTickCount();
    const uint64_t perf = clock.PerfCounter();
    EXPECT_EQ(time, 1000u);
    clock.Sleep(50);
    EXPECT_EQ(clock.TimeGetTime(), time + 50);
    EXPECT_EQ(clock.GetTickCount(), ticks + 50);
    // The frequency is in counts per second, so 50 ms must advance the counter by 50 thousandths
    // of it.
    EXPECT_EQ(clock.PerfCounter() - perf, 50 * clock.PerfFrequency() / 1000);
    // A real sleep of this length would be unmistakable.
    const auto before = std::chrono::steady_clock::now();
    clock.Sleep(5000);
    // Measured on the host's own clock; half the requested time leaves a slow machine plenty of
    // room.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
    EXPECT_EQ(clock.TimeGetTime(), time + 5050);
}

TEST(PlatformClock, InstallRestoresTheSystemClock) {
    // Taken before the manual clock goes in, so the address can be compared once the scope has
    // ended.
    Clock& system = Clock::Get();
    {
        ManualClock manual;
        ScopedClock installed(manual);
        EXPECT_EQ(&Clock::Get(), &manual);
    }
    EXPECT_EQ(&Clock::Get(), &system);
    // One thousand million counts per second: the system counter runs in nanoseconds.
    EXPECT_EQ(Clock::Get().PerfFrequency(), 1000000000u);
}

TEST(PlatformClock, CalendarOfManualTime) {
    // 2000-02-29 23:59:59.900 UTC, a Tuesday.
    ManualClock manual(0, 951868799, 60);
    // The start lies one second before midnight; 900 ms more stay within that second.
    manual.Advance(900);
    SystemTime utc{}, local{};
    manual.UtcTime(&utc);
    EXPECT_EQ(utc.year, 2000);
    EXPECT_EQ(utc.month, 2);
    EXPECT_EQ(utc.day, 29);
    // Days of the week count from Sunday as 0.
    EXPECT_EQ(utc.dayOfWeek, 2);
    EXPECT_EQ(utc.hour, 23);
    EXPECT_EQ(utc.minute, 59);
    EXPECT_EQ(utc.second, 59);
    EXPECT_EQ(utc.milliseconds, 900);
    manual.LocalTime(&local);  // one hour ahead: the next day
    EXPECT_EQ(local.month, 3);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    EXPECT_EQ(local.dayOfWeek, 3);
    SystemTime before{};
    // Times before 1970 must round down, not towards zero: -1 ms is 999 ms into the second before
    // the epoch.
    MillisecondsToSystemTime(-1, &before);  // 1969-12-31 23:59:59.999, a Wednesday
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.dayOfWeek, 3);
    EXPECT_EQ(before.milliseconds, 999);
}

TEST(PlatformFailPoints, ArmedCountsRunOut) {
    // Fail points are shared by the whole process, so leftovers of another test are cleared first.
    FailPoints::Reset();
    EXPECT_FALSE(FailPoints::Hit("x"));
    FailPoints::Arm("x", 2);
    EXPECT_TRUE(FailPoints::Hit("x"));
    // Asking for another name must not use up one of the two hits left to "x"; the next line shows
    // that it did not.
    EXPECT_FALSE(FailPoints::Hit("y"));
    EXPECT_TRUE(FailPoints::Hit("x"));
    EXPECT_FALSE(FailPoints::Hit("x"));
    // A count of -1 does not run out, so only Disarm ends it.
    FailPoints::Arm("forever", -1);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(FailPoints::Hit("forever"));
    FailPoints::Disarm("forever");
    EXPECT_FALSE(FailPoints::Hit("forever"));
    {
        FailPoints::Scoped scoped("scoped", 5);
        EXPECT_TRUE(FailPoints::Hit("scoped"));
    }
    // One of the five hits was used, so it is the end of the scope, not an exhausted count, that
    // disarms the point.
    EXPECT_FALSE(FailPoints::Hit("scoped"));
}

// Five records numbered 0 to 4. The failure tests quote record #2, SetTexture, so inserting a call
// before it changes the messages they expect.
Trace CommonSampleTrace() {
    Trace t;
    t.Add("gfx", "BeginScene", "");
    t.Add("gfx", "SetRenderState", "ZWRITEENABLE,0");
    t.Add("gfx", "SetTexture", "0,tex#3");
    t.Add("gfx", "DrawIndexedPrimitive", "TRIANGLELIST,0,0,24,0,12");
    t.Add("gfx", "EndScene", "");
    return t;
}

TEST(PlatformTrace, MatchersFindSequencesAndCount) {
    const Trace t = CommonSampleTrace();
    // The match begins at record 1, which shows that a sequence need not start at the beginning of
    // the trace.
    EXPECT_TRUE(ExpectSequence(t, {"SetRenderState(ZWRITEENABLE,0)", "SetTexture(0,*)", "Draw*"}));
    // Records 0, 3 and 4 match; the two state calls between them are skipped.
    EXPECT_TRUE(ExpectSubsequence(t, {"BeginScene", "DrawIndexedPrimitive(TRIANGLELIST,0,0,24,0,12)", "EndScene"}));
    EXPECT_EQ(Count(t, "DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(Count(t, "Set*"), 2u);
    EXPECT_EQ(Count(t, "*Scene"), 2u);
    EXPECT_EQ(t[1].ToString(), "SetRenderState(ZWRITEENABLE,0)");
}

TEST(PlatformTrace, AFailingMatcherNamesTheFirstMismatch) {
    const Trace t = CommonSampleTrace();
    // The first pattern matches record 1 and the second then meets texture stage 0 instead of 1,
    // so the message must name pattern 2 and record #2.
    const TraceMatch sequence = ExpectSequence(t, {"SetRenderState(ZWRITEENABLE,0)", "SetTexture(1,*)"});
    ASSERT_FALSE(sequence);
    EXPECT_NE(sequence.message.find("pattern 2 \"SetTexture(1,*)\""), std::string::npos) << sequence.message;
    EXPECT_NE(sequence.message.find("#2 SetTexture(0,tex#3)"), std::string::npos) << sequence.message;

    // Both calls are in the trace but in the other order; the search goes on after #2 and does not
    // look back.
    const TraceMatch sub = ExpectSubsequence(t, {"SetTexture", "SetRenderState"});
    ASSERT_FALSE(sub);
    EXPECT_NE(sub.message.find("pattern 2 \"SetRenderState\" not found after #2 SetTexture(0,tex#3)"),
              std::string::npos)
        << sub.message;
    // No start matches even one pattern, which takes the separate message without a preceding
    // record.
    const TraceMatch none = ExpectSequence(t, {"Present"});
    ASSERT_FALSE(none);
    EXPECT_NE(none.message.find("pattern 1 \"Present\" matches no record"), std::string::npos) << none.message;
}

TEST(PlatformTrace, RingAndOffKeepMemoryBounded) {
    Trace t;
    t.SetMode(Trace::Mode::Ring, 3);
    // Ten calls into a ring of three leave calls 7, 8 and 9; position 0 then holds index 7.
    for (int i = 0; i < 10; ++i) t.Add("gfx", "Op", std::to_string(i));
    ASSERT_EQ(t.Size(), 3u);
    EXPECT_EQ(t[0].args, "7");
    EXPECT_EQ(t[0].index, 7u);
    EXPECT_EQ(t.TotalCount(), 10u);
    // Switching off also drops the three records still held.
    t.SetMode(Trace::Mode::Off);
    t.Add("gfx", "Op", "x");
    EXPECT_EQ(t.Size(), 0u);
    // The discarded call is counted all the same: ten before and one now.
    EXPECT_EQ(t.TotalCount(), 11u);
    EXPECT_FALSE(t.Enabled());
}

// Global because the sink below is a lambda without captures.
std::vector<std::string> g_CommonLogLines;

TEST(PlatformLog, SinkReceivesFormattedTextAndNoSinkIsSilent) {
    g_CommonLogLines.clear();
    const LogSink previous = SetLogSink([](int level, const char* text) {
        g_CommonLogLines.push_back(std::to_string(level) + ":" + text);
    });
    Log(LOG_WARNING, "value %d of %s", 7, "ten");
    Log(LOG_INFO, "%s", std::string(2000, 'x').c_str());  // longer than the stack buffer
    // Without a sink the next message must vanish, which the count of two lines confirms.
    SetLogSink(nullptr);
    EXPECT_FALSE(HasLogSink());
    Log(LOG_ERROR, "dropped %d", 1);
    // Put back before the assertions, since a failing ASSERT leaves the test at once.
    SetLogSink(previous);
    ASSERT_EQ(g_CommonLogLines.size(), 2u);
    EXPECT_EQ(g_CommonLogLines[0], "1:value 7 of ten");
    // The level digit and the colon add 2 to the 2000 characters, so nothing was cut off.
    EXPECT_EQ(g_CommonLogLines[1].size(), 2002u);
}

// Global because a ViolationHandler is a plain function pointer and its lambda cannot capture.
std::vector<std::string> g_CommonViolations;

TEST(PlatformViolations, ExpectedOnesAreCollectedOthersReachTheHandler) {
    g_CommonViolations.clear();
    const ViolationHandler previous =
        SetViolationHandler([](const Violation& v) { g_CommonViolations.push_back(v.code + ": " + v.text); });
    {
        ExpectViolations locks("lock.*");
        ReportViolation("lock.relock", "vb#1 is locked already");
        // Does not fit "lock.*", so it goes past the open scope to the handler.
        ReportViolation("draw.outside-scene", "DrawPrimitive outside BeginScene/EndScene");
        {
            ExpectViolations inner("lock.relock");
            // Both scopes match this code; the inner one takes it, and the outer count stays at 1
            // below.
            ReportViolation("lock.relock", "inner");
            EXPECT_EQ(inner.Count(), 1u);
        }
        EXPECT_EQ(locks.Count(), 1u);
        EXPECT_EQ(locks.Codes(), "lock.relock");
    }
    // Fits the old pattern, but its scope has ended, so the handler receives it.
    ReportViolation("lock.unlocked", "after the scope");
    SetViolationHandler(previous);
    ASSERT_EQ(g_CommonViolations.size(), 2u);
    EXPECT_EQ(g_CommonViolations[0], "draw.outside-scene: DrawPrimitive outside BeginScene/EndScene");
    EXPECT_EQ(g_CommonViolations[1], "lock.unlocked: after the scope");
}

TEST(PlatformViolationsDeathTest, WithoutAHandlerAViolationEndsTheProgram) {
    // The statement runs in a child process, so removing the handler there leaves this process as
    // it was. The expected text is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(
        {
            SetViolationHandler(nullptr);
            ReportViolation("lock.relock", "vb#9 is locked already");
        },
        "platform violation \\[lock.relock\\]: vb#9 is locked already");
}

TEST(PlatformWildcard, Patterns) {
    const struct {
        const char* pattern;
        const char* text;
        bool match;
    } table[] = {
        {"*", "", true},          {"", "", true},           {"", "a", false},         {"a*", "abc", true},
        {"*c", "abc", true},      {"a*c", "abbbc", true},   {"a*c", "abcd", false},   {"Draw*", "DrawPrimitive", true},
        {"*Scene", "EndScene", true}, {"a**b", "ab", true}, {"abc", "ab", false},     {"S(*,0)", "S(Z,0)", true},
    };
    // Notable rows: "a*c" must not match "abcd", since text is left after the c, and in "a**b"
    // both stars may match nothing.
    for (const auto& row : table) EXPECT_EQ(WildcardMatch(row.pattern, row.text), row.match) << row.pattern;
}

TEST(PlatformProfile, NumbersTextAndFallbacks) {
    Profile p("test");
    // The setters return the profile, which allows the chain. The first number has its top bit set
    // and must come back without a sign.
    p.SetNumber("n", 0xFFFE0300u).SetText("hex", "0x20").SetText("bad", "12x").SetFloat("f", 64.5f).SetFlag("b", true);
    EXPECT_EQ(p.Name(), "test");
    EXPECT_EQ(p.GetNumber("n"), 0xFFFE0300u);
    EXPECT_EQ(p.GetNumber("hex"), 0x20u);
    // "12x" must give the fallback, not the 12 at its front.
    EXPECT_EQ(p.GetNumber("bad", 7), 7u);
    EXPECT_EQ(p.GetNumber("missing", 9), 9u);
    EXPECT_FLOAT_EQ(p.GetFloat("f"), 64.5f);
    EXPECT_TRUE(p.GetFlag("b"));
    EXPECT_EQ(p.GetText("hex"), "0x20");
    p.Remove("hex");
    EXPECT_FALSE(p.Has("hex"));
    // Sorted by key, not in the order they were set.
    EXPECT_EQ(p.Keys(), (std::vector<std::string>{"b", "bad", "f", "n"}));
}

TEST(PlatformUtf16, Conversions) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } wellFormed[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    // The rows cover sequences of one to four bytes; the last one becomes a surrogate pair. Each
    // must survive both directions.
    for (const auto& row : wellFormed) {
        EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16);
        EXPECT_EQ(Utf16ToUtf8(row.utf16), row.utf8);
    }
    // The literal is split because "\xFFb" would read the b as another hex digit.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");             // truncated sequence
    // C0 cannot start a sequence and AF cannot stand alone, so each byte is replaced for itself.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");       // overlong form
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");         // encoded surrogate
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToWide(u"\U0001F600x"), std::wstring(L"\U0001F600x"));
    EXPECT_EQ(WideToUtf16(L"\U0001F600"), u"\U0001F600");
    // Where the first ill-formed sequence starts (what would be replaced).
    for (const auto& row : wellFormed) EXPECT_EQ(FindIllFormedUtf8(row.utf8), std::string_view::npos);
    EXPECT_EQ(FindIllFormedUtf8("ab\xFF"), 2u);
    EXPECT_EQ(FindIllFormedUtf8("a\xE2\x82"), 1u);
    // The offset is in bytes: the valid two-byte character before the fault makes it 2, not 1.
    EXPECT_EQ(FindIllFormedUtf8("\xC3\xA9\xC0\xAF"), 2u);
    EXPECT_EQ(FindIllFormedUtf8("x\xED\xA0\x80"), 1u);
    // F4 is an accepted first byte; only the finished value, 0x110000, is out of range.
    EXPECT_EQ(FindIllFormedUtf8("\xF4\x90\x80\x80"), 0u);  // beyond U+10FFFF
}

TEST(PlatformTestEnv, HeadlessSwitch) {
    SetHeadlessTest(true);
    EXPECT_TRUE(IsHeadlessTest());
    // Leaves a stored false behind, so later tests in this process no longer consult the
    // environment.
    SetHeadlessTest(false);
    EXPECT_FALSE(IsHeadlessTest());
}

}  // namespace
