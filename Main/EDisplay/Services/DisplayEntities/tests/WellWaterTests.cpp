#include <gtest/gtest.h>

#include "EDisplay/Services/DisplayEntities/WellWater.h"

namespace {

TEST(WellWater, ANewAmountBlendsOverFiveSecondsFromWhatIsShown) {
    ED::CWellWaterBlend blend;
    blend.Reset(10.0f);
    EXPECT_EQ(blend.Update(1.0f), 10.0f);
    blend.SetAmount(20.0f, 1.0f);
    EXPECT_FLOAT_EQ(blend.Update(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(blend.Update(3.5f), 15.0f);
    EXPECT_FLOAT_EQ(blend.Update(6.0f), 20.0f);
    EXPECT_FLOAT_EQ(blend.Update(9.0f), 20.0f);
    // The same amount again starts nothing; a change half-way blends on
    // from the amount shown then.
    blend.SetAmount(20.0f, 9.0f);
    EXPECT_FLOAT_EQ(blend.Update(9.5f), 20.0f);
    blend.SetAmount(0.0f, 10.0f);
    EXPECT_FLOAT_EQ(blend.Update(12.5f), 10.0f);
    blend.SetAmount(30.0f, 12.5f);
    EXPECT_FLOAT_EQ(blend.Update(12.5f), 10.0f);
    EXPECT_FLOAT_EQ(blend.Update(15.0f), 20.0f);
    EXPECT_FLOAT_EQ(blend.Update(17.5f), 30.0f);
}

TEST(WellWater, TheLevelParameterFillsTwoBandsAndAnEmptyWellHasNone) {
    const struct {
        float Amount;
        uint32_t Capacity;
        float Low, Band;
    } cases[] = {{0, 100, 0, 0},     {15, 100, 0.5f, 0}, {30, 100, 1, 0.1f}, {50, 100, 1, 0.5f},
                 {100, 100, 1, 1},   {120, 100, 1, 1},   {5, 0, 0, 0},       {0, 0, 0, 0}};
    for (const auto& c : cases) {
        const Platform::Gfx::Vec4 level = ED::WellWaterLevel(c.Amount, c.Capacity);
        EXPECT_EQ(level.x, c.Amount);
        EXPECT_EQ(level.y, float(c.Capacity));
        EXPECT_FLOAT_EQ(level.z, c.Low) << c.Amount << " of " << c.Capacity;
        EXPECT_FLOAT_EQ(level.w, c.Band) << c.Amount << " of " << c.Capacity;
    }
}

}  // namespace
