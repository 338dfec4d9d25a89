#include <gtest/gtest.h>

#include "Platform/Common/Clock.h"
#include "Platform/Win/System/Time.h"

namespace {

using namespace Platform::Win;

TEST(WinTime, ClockCallsForwardToTheProgramsClock) {
    // Just below the wrap of the 32-bit counters.
    Platform::ManualClock manual(0xFFFFFF00ull, 1262304000 /* 2010-01-01 */, 60);
    Platform::ScopedClock scope(manual);
    EXPECT_EQ(timeGetTime(), 0xFFFFFF00u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    Sleep(250);  // returns at once under the manual clock
    EXPECT_EQ(manual.Milliseconds(), 0xFFFFFF00ull + 250);
    EXPECT_EQ(timeGetTime(), 250u - 0x100u);
    EXPECT_EQ(GetTickCount(), 250u - 0x100u);
    // Differences across the wrap stay right in unsigned 32-bit arithmetic.
    EXPECT_EQ(timeGetTime() - 0xFFFFFF00u, 250u);

    uint64_t frequency = 0;
    uint64_t before = 0;
    uint64_t after = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    Sleep(2);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ((after - before) * 1000 / frequency, 2u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));

    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_EQ(utc.year, 2010);
    EXPECT_EQ(utc.month, 1);
    EXPECT_EQ(utc.day, 1);
    EXPECT_EQ(utc.hour, 0);
    EXPECT_EQ(local.hour, 1);
}

}  // namespace
