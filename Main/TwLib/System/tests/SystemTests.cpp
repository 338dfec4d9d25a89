/*
 * Tests the system helpers on the running machine: floating-point precision, processor texts,
 * clocks and stopwatches, path lists and the current folder. Precision mode, program clock and
 * current folder outlast a single call, so the tests that change them end by setting a known state
 * again. One clock test uses real time and can check only bounds; the other installs a manual
 * clock and checks exact figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Common/Clock.h"
#include "TwLib/Log/LocalTime.h"
#include "TwLib/System/Clock.h"
#include "TwLib/System/Cpu.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/Fpu.h"

namespace {

TEST(Fpu, SinglePrecisionModeIsRealAndSwitchable) {
    Tw::SetFpuSinglePrecision();
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());
#if defined(__x86_64__) || defined(__i386__)
    // With 24-bit significands an x87 long double sum rounds like a float.
    volatile long double one = 1.0L;
    // 2^-30 is lost when added to 1 in 24 bits but fits into 53, so the same sum tells the two
    // modes apart. volatile has the sum computed at run time, under the mode just set, and not
    // folded by the compiler.
    volatile long double tiny = 1.0L / (1 << 30);
    EXPECT_EQ(static_cast<long double>(one + tiny), 1.0L);
#endif
    Tw::SetFpuDoublePrecision();
    EXPECT_FALSE(Tw::IsFpuSinglePrecision());
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(static_cast<long double>(one + tiny), 1.0L);
#endif
    Tw::SetFpuSinglePrecision();
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());
    // Exceptions are masked: a division by zero gives infinity, no signal.
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero));
    Tw::SetFpuDoublePrecision();
}

TEST(Cpu, VendorAndBrandTexts) {
#if defined(__x86_64__) || defined(__i386__)
    const char* vendor = Tw::GetCpuString(Tw::CpuVendor);
    ASSERT_NE(vendor, nullptr);
    // CPUID gives the vendor as three registers of four characters each.
    EXPECT_EQ(strlen(vendor), 12u);
#endif
    EXPECT_EQ(Tw::GetCpuString(2), nullptr);
    EXPECT_EQ(Tw::GetCpuString(-1), nullptr);
}

TEST(Clock, CountsForwardAndStopwatchesMeasure) {
    Tw::SStopwatch watch;
    Tw::InitStopwatch(watch);
    EXPECT_EQ(watch.start, 0u);
    Tw::StartStopwatch(watch);
    usleep(20000);
    Tw::StopStopwatch(watch);
    // The 5 ms below the sleep are slack for the clocks. There is no upper bound, since a sleep
    // may run longer.
    EXPECT_GE(Tw::GetStopwatchMilliseconds(watch), 15.0);
    EXPECT_NEAR(Tw::GetStopwatchSeconds(watch) * 1000.0, Tw::GetStopwatchMilliseconds(watch), 1e-6);
    EXPECT_GT(Tw::GetSecondsSinceStart(), 0.0);
    EXPECT_GT(Tw::GetCountFrequency(), 0u);
}

TEST(Clock, StopwatchesAndLocalTimeFollowTheProgramClock) {
    // 2001-09-09 01:46:40 UTC, two hours east.
    Platform::ManualClock manual(0, 1000000000, 120);
    Platform::ScopedClock installed(manual);
    Tw::SStopwatch watch;
    Tw::StartStopwatch(watch);
    // Moves the manual clock on without waiting. 01:46:40 plus 1.5 s and 120 minutes gives
    // 03:46:41 local time.
    manual.Sleep(1500);
    Tw::StopStopwatch(watch);
    EXPECT_DOUBLE_EQ(Tw::GetStopwatchMilliseconds(watch), 1500.0);
    Tw::SLocalTime local{};
    Tw::GetLocalTime(local);
    EXPECT_EQ(local.year, 2001);
    EXPECT_EQ(local.month, 9);
    EXPECT_EQ(local.day, 9);
    EXPECT_EQ(local.hour, 3);
    EXPECT_EQ(local.minute, 46);
    EXPECT_EQ(local.second, 41);
}

TEST(CurrentDir, SplitPathListDropsEmptyItems) {
    std::vector<Tw::CStr> list;
    Tw::SplitPathList(";;base;extra1;;shr;", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].c_str(), "base");
    EXPECT_STREQ(list[1].c_str(), "extra1");
    EXPECT_STREQ(list[2].c_str(), "shr");
    list.clear();
    const std::string longItem(3000, 'p');
    Tw::SplitPathList(("a;" + longItem).c_str(), list);
    ASSERT_EQ(list.size(), 2u);
    // An item of 3000 characters is not dropped but cut to 2047.
    EXPECT_EQ(list[1].GetLength(), 2047u);
    Tw::SplitPathList(nullptr, list);
    EXPECT_EQ(list.size(), 2u);
}

TEST(CurrentDir, ChangeAndCreate) {
    const Tw::CStr original = Tw::GetCurrentDir();
    ASSERT_FALSE(original.IsEmpty());
    // An empty path counts as success and changes nothing, while CreateDir refuses one.
    EXPECT_TRUE(Tw::SetCurrentDir(Tw::CStr()));
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), original.c_str());
    EXPECT_FALSE(Tw::CreateDir(Tw::CStr()));

    char pattern[] = "/tmp/twdir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Tw::CStr sub(pattern);
    sub.Append("/child");
    EXPECT_TRUE(Tw::CreateDir(sub));
    EXPECT_FALSE(Tw::CreateDir(sub));  // exists
    Tw::CStr orphan(pattern);
    orphan.Append("/missing/child");
    EXPECT_FALSE(Tw::CreateDir(orphan));  // parent must exist
    EXPECT_TRUE(Tw::SetCurrentDir(sub));
    // Looks only for the last part, because the system may report /tmp by another path if it is a
    // link.
    EXPECT_TRUE(Tw::GetCurrentDir().Contains(Tw::CStr("/child")));
    EXPECT_FALSE(Tw::SetCurrentDir(orphan));
    // Leaves the folder before it is removed. rmdir takes only empty folders, so the child goes
    // first.
    EXPECT_TRUE(Tw::SetCurrentDir(original));
    rmdir(sub.c_str());
    rmdir(pattern);
}

}  // namespace
