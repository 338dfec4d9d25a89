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
    // A step so small that its count overflows every whole number type.
    range.SetMinRange(1e-40f);
    EXPECT_EQ(range.GetRanges().size(), 4096u);
    range.SetMinRange(EGL::GetMaxEntitySearchRange());
    EXPECT_EQ(range.GetRanges().size(), 1u);
}

}  // namespace
