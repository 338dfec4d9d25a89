// The steps of an adaptive search range.

#include <gtest/gtest.h>

#include "EGameLogic/Search/AdaptiveSearchRange.h"
#include "EGameLogic/Search/EntitySearch.h"

namespace {

TEST(AdaptiveSearchRange, StepsReachTheLargestRadiusAndStayBoundedForTinySteps) {
    EGL::CAdaptiveSearchRange range;
    range.SetMinSearchFrequency(1);
    range.SetMinRange(1000.0f);
    ASSERT_EQ(range.GetRanges().size(), 7u);
    EXPECT_FLOAT_EQ(range.GetRanges().front().Radius, 1000.0f);
    EXPECT_FLOAT_EQ(range.GetRanges().back().Radius, EGL::GetMaxEntitySearchRange());
    range.SetMinRange(EGL::GetMaxEntitySearchRange());
    EXPECT_EQ(range.GetRanges().size(), 1u);
}

// A tiny step, from a setting or a stored state, is raised to one cell: the
// steps still reach the largest radius in a few dozen, and the doubling
// intervals stop growing before they overflow.
TEST(AdaptiveSearchRange, TinyStepsAreRaisedToOneCellAndIntervalsStayBounded) {
    for (float tiny : {1e-40f, 0.01f, 3.0f, 99.0f}) {
        EGL::CAdaptiveSearchRange range;
        range.SetMinSearchFrequency(1);
        range.SetLogarithmic(true);
        range.SetMinRange(tiny);
        EXPECT_EQ(range.MinRange, 100.0f) << tiny;
        ASSERT_EQ(range.GetRanges().size(), 64u) << tiny;
        EXPECT_FLOAT_EQ(range.GetRanges().back().Radius, EGL::GetMaxEntitySearchRange()) << tiny;
        int32_t previous = 0;
        for (const auto& step : range.GetRanges()) {
            EXPECT_GE(step.Interval, previous) << tiny;
            previous = step.Interval;
        }
        EXPECT_EQ(range.GetRanges()[20].Interval, 1 << 20);
        EXPECT_EQ(range.GetRanges()[63].Interval, 1 << 30);
    }
}

}  // namespace
