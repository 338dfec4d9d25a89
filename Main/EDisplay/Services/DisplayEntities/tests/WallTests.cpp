// The wall's fit to the ground between its ends and its colouring.  The
// wall entities over the logic's walls are tested in the map view, where
// the sample data's walls are built.

#include <gtest/gtest.h>

#include <cmath>

#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/DisplayEntities/Wall.h"

namespace {

TEST(WallSlope, FlatGroundGivesNoSlopeAndADownwardDirection) {
    // A model 400 long from -200, fitted to a segment 1400 long.
    const ED::SWallSlopeFit fit =
        ED::FitWallSlope(-200.0f, 200.0f, 700.0f, 0.6f, 1000.0f, 2000.0f, [](float, float) { return 350.0f; });
    EXPECT_FLOAT_EQ(fit.SlopeInfo[0], -200.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[1], 0.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[2], 0.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[3], 1.0f / 400.0f);
    EXPECT_NEAR(fit.Direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(fit.Direction.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fit.Direction.z, -1.0f);
    EXPECT_FLOAT_EQ(fit.XScale, 3.5f);
    EXPECT_FLOAT_EQ(fit.LeftHeight, 350.0f);
}

TEST(WallSlope, ASlopeAlongTheWallShearsItAndTiltsTheDirection) {
    // Ground rising 1 in 10 eastwards; the wall runs north (turned by 90
    // degrees), then east; centre at x = 1000.
    const auto ground = [](float x, float) { return x / 10.0f; };
    const ED::SWallSlopeFit north = ED::FitWallSlope(-200.0f, 200.0f, 500.0f, float(M_PI / 2), 1000.0f, 0.0f, ground);
    EXPECT_NEAR(north.SlopeInfo[1], 0.0f, 1e-3f);
    EXPECT_NEAR(north.SlopeInfo[2], 0.0f, 1e-3f);

    const ED::SWallSlopeFit east = ED::FitWallSlope(-200.0f, 200.0f, 500.0f, 0.0f, 1000.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(east.LeftHeight, 50.0f);    // at x = 500
    EXPECT_FLOAT_EQ(east.RightHeight, 150.0f);  // at x = 1500
    EXPECT_FLOAT_EQ(east.SlopeInfo[1], -50.0f);
    EXPECT_FLOAT_EQ(east.SlopeInfo[2], 100.0f);
    // (w dx, w dy, -(dx^2 + dy^2)) normalised with w = 50, dx = 500.
    const float length = std::sqrt(25000.0f * 25000.0f + 250000.0f * 250000.0f);
    EXPECT_NEAR(east.Direction.x, 25000.0f / length, 1e-5f);
    EXPECT_NEAR(east.Direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(east.Direction.z, -250000.0f / length, 1e-5f);
    EXPECT_FLOAT_EQ(east.XScale, 2.5f);
}

TEST(WallSlope, AModelWithoutLengthOrASegmentWithoutLengthKeepsScaleOne) {
    const auto ground = [](float x, float) { return x; };
    // No half length: the model's own half length reaches the ends.
    const ED::SWallSlopeFit unstretched = ED::FitWallSlope(-200.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(unstretched.XScale, 1.0f);
    EXPECT_FLOAT_EQ(unstretched.SlopeInfo[2], 400.0f);
    // A model of no length: no inverse length and no division by zero.
    const ED::SWallSlopeFit flat = ED::FitWallSlope(5.0f, 5.0f, 300.0f, 0.0f, 0.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(flat.XScale, 1.0f);
    EXPECT_EQ(flat.SlopeInfo[3], 0.0f);
    EXPECT_TRUE(std::isfinite(flat.Direction.z));
}

TEST(WallColor, KnockDownHighlightAndDamageTint) {
    const struct {
        bool Knocked, Highlighted;
        float Health, Progress, MinHealth;
        float R, G, B;
    } cases[] = {
        {false, false, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f},
        {true, false, 1.0f, 1.0f, 0.8f, 0.66f, 0.51f, 0.3f},
        {true, true, 1.0f, 1.0f, 0.8f, 1.32f, 0.255f, 0.15f},
        // Damage darkens by the health, clamped to the wall's 0.8 or the
        // turret's 0.4; not while it is still built.
        {false, false, 0.9f, 1.0f, 0.8f, 0.9f, 0.9f, 0.9f},
        {false, false, 0.1f, 1.0f, 0.8f, 0.8f, 0.8f, 0.8f},
        {false, false, 0.1f, 1.0f, 0.4f, 0.4f, 0.4f, 0.4f},
        {false, false, 0.5f, 0.99f, 0.4f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const Platform::Gfx::Vec4 colour = ED::WallColor(c.Knocked, c.Highlighted, c.Health, c.Progress, c.MinHealth);
        EXPECT_FLOAT_EQ(colour.x, c.R) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.y, c.G) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.z, c.B) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.w, 1.0f);
    }
}

TEST(WallDoors, ShowOnlyAboveTheThreshold) {
    ED::CWallProps props;  // 1000 by default
    EXPECT_FALSE(ED::WallShowsDoors(props, 500.0f));
    EXPECT_TRUE(ED::WallShowsDoors(props, 500.25f));
    props.ShowDoorsForLengthGreaterThan = 0;
    EXPECT_FALSE(ED::WallShowsDoors(props, 0.0f));
    EXPECT_TRUE(ED::WallShowsDoors(props, 1.0f));
}

}  // namespace
