// Segment projection, box-against-plane tests and the bone limits.

#include <gtest/gtest.h>

#include "TwRwExt/Utils/RenderUtils.h"

namespace Kit = Platform::Kit;

namespace {

// The segment is horizontal and 2 long, so t is (x - 1) / 2 and the point's y drops out.
TEST(RenderUtils, ProjectOnSegment) {
    const TwRw::Vec2 a{1, 1}, b{3, 1};
    EXPECT_EQ(TwRw::ProjectOnSegment(true, {5, 5}, a, a), 0.0f);
    // A segment without length gives 0 even when unclamped.
    EXPECT_EQ(TwRw::ProjectOnSegment(false, {5, 5}, a, a), 0.0f);
    // (7 - 1) / 2 is 3, which the clamp cuts to 1; the unclamped call further down keeps the 3.
    EXPECT_EQ(TwRw::ProjectOnSegment(true, {7, 4}, a, b), 1.0f);
    EXPECT_EQ(TwRw::ProjectOnSegment(true, {-2, 0}, a, b), 0.0f);
    EXPECT_FLOAT_EQ(TwRw::ProjectOnSegment(false, {7, 4}, a, b), 3.0f);
    EXPECT_FLOAT_EQ(TwRw::ProjectOnSegment(false, {-2, 0}, a, b), -1.5f);
    EXPECT_FLOAT_EQ(TwRw::ProjectOnSegment(true, {1.5f, 9}, a, b), 0.25f);

    float t = -1;
    // The foot of the point is (2, 1), halfway along, at distance 3, hence 9 squared.
    EXPECT_FLOAT_EQ(TwRw::SquaredDistanceToSegment(true, {2, 4}, a, b, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Clamping puts the closest point at B, 2 away, hence 4.
    EXPECT_FLOAT_EQ(TwRw::SquaredDistanceToSegment(true, {5, 1}, a, b), 4.0f);
    // Unclamped, t is 2, but LerpPoint snaps to B beyond its upper threshold.
    EXPECT_FLOAT_EQ(TwRw::SquaredDistanceToSegment(false, {5, 1}, a, b, &t), 4.0f);
    EXPECT_FLOAT_EQ(t, 2.0f);
    const TwRw::Vec2 c = TwRw::ClosestPointOnSegment(true, {2.5f, -3}, a, b);
    EXPECT_FLOAT_EQ(c.x, 2.5f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
}

TEST(RenderUtils, LerpPointSnapsAtItsThresholds) {
    const TwRw::Vec2 a{0, 0}, b{10, 20};
    // Below the lower threshold A itself comes back, so exact comparison is right here; plain
    // interpolation would leave a tiny remainder.
    const TwRw::Vec2 tiny = TwRw::LerpPoint(a, b, 1e-9f);
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(tiny.y, 0.0f);
    const TwRw::Vec2 beyond = TwRw::LerpPoint(a, b, 1.5f);
    EXPECT_EQ(beyond.x, 10.0f);
    EXPECT_EQ(beyond.y, 20.0f);
    const TwRw::Vec2 mid = TwRw::LerpPoint(a, b, 0.25f);
    EXPECT_FLOAT_EQ(mid.x, 2.5f);
    EXPECT_FLOAT_EQ(mid.y, 5.0f);
}

TEST(RenderUtils, BoxAgainstPlane) {
    // Corners have -1 or 2 on each axis, so a product with a unit axis normal is one of these two.
    const Kit::BBox box{{2, 2, 2}, {-1, -1, -1}};
    const Kit::FrustumPlane straddling{{1, 0, 0}, 0.0f};
    // Even the smallest product, -1, exceeds -5.
    const Kit::FrustumPlane below{{1, 0, 0}, -5.0f};  // every corner beyond
    // The largest product, 2, stays under 3.
    const Kit::FrustumPlane above{{0, 1, 0}, 3.0f};
    // The lowest corners give exactly -1, which is not greater than the distance.
    const Kit::FrustumPlane touching{{0, 0, 1}, -1.0f};  // one face on the plane
    EXPECT_FALSE(TwRw::IsBoxBeyondPlane(box, straddling));
    EXPECT_TRUE(TwRw::IsBoxBeyondPlane(box, below));
    EXPECT_FALSE(TwRw::IsBoxBeyondPlane(box, above));
    EXPECT_FALSE(TwRw::IsBoxBeyondPlane(box, touching));
}

TEST(RenderUtils, BoneLimitsAndPow) {
    EXPECT_EQ(TwRw::GetBoneLimitForQuality(1), 40);
    EXPECT_EQ(TwRw::GetBoneLimitForQuality(2), 56);
    EXPECT_EQ(TwRw::GetBoneLimitForQuality(0), 24);
    // Levels other than 1 and 2 fall back to 24.
    EXPECT_EQ(TwRw::GetBoneLimitForQuality(3), 24);
    EXPECT_FLOAT_EQ(TwRw::PowFloat(2.0f, 10.0f), 1024.0f);
}

}  // namespace
