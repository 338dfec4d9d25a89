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

// Steps of 2000 up to the largest radius, with intervals growing by the step
// number or doubling, times the search frequency.
TEST(AdaptiveSearchRange, StepsOf2000AndTheirIntervals) {
    const struct {
        bool Logarithmic;
        int32_t Intervals[4];
    } cases[] = {{false, {3, 6, 9, 12}}, {true, {3, 6, 12, 24}}};
    const float radii[] = {2000.0f, 4000.0f, 6000.0f, EGL::GetMaxEntitySearchRange()};
    ASSERT_FLOAT_EQ(radii[3], 6399.0f);
    for (const auto& c : cases) {
        EGL::CAdaptiveSearchRange range;
        range.SetLogarithmic(c.Logarithmic);
        range.SetMinSearchFrequency(3);
        range.SetMinRange(2000.0f);
        ASSERT_EQ(range.GetRanges().size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(range.GetRanges()[i].Radius, radii[i]) << i;
            EXPECT_FLOAT_EQ(range.GetRanges()[i].SquaredRadius, radii[i] * radii[i]) << i;
            EXPECT_EQ(range.GetRanges()[i].Interval, c.Intervals[i]) << c.Logarithmic << " " << i;
        }
        EXPECT_EQ(range.RangeIndex, 3u);  // a rebuild starts at the widest step
    }
}

// A find within the smallest step keeps the search there; finds noted
// while no search runs change nothing; a search that finds nothing within
// its step widens by one step.
TEST(AdaptiveSearchRange, AdaptFollowsTheNearestFind) {
    EGL::CAdaptiveSearchRange range;
    range.SetMinSearchFrequency(1);
    range.SetMinRange(2000.0f);
    range.ResetToSmallest();
    ASSERT_EQ(range.RangeIndex, 0u);
    ASSERT_TRUE(range.BeginSearch(100));
    range.NoteFoundDistance(1500.0f);
    range.Adapt();
    EXPECT_EQ(range.RangeIndex, 0u);
    EXPECT_FALSE(range.Searching);

    range.ClosestIndex = 4;
    range.NoteFoundDistance(100.0f);
    EXPECT_EQ(range.ClosestIndex, 4u);
    range.Adapt();
    EXPECT_EQ(range.RangeIndex, 0u);

    range.ForceSearch = true;
    ASSERT_TRUE(range.BeginSearch(101));
    range.Adapt();  // nothing found
    EXPECT_EQ(range.RangeIndex, 1u);
    // A find beyond the current step still widens it by one step only.
    range.ForceSearch = true;
    ASSERT_TRUE(range.BeginSearch(102));
    range.NoteFoundDistance(6200.0f);
    range.Adapt();
    EXPECT_EQ(range.RangeIndex, 2u);
    // A find within the current step goes to the step below the find's.
    range.ForceSearch = true;
    ASSERT_TRUE(range.BeginSearch(103));
    range.NoteFoundDistance(5000.0f);
    range.NoteFoundDistance(3000.0f);
    range.Adapt();
    EXPECT_EQ(range.RangeIndex, 0u);
}

}  // namespace
