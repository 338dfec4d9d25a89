/*
 * Checks the landscape's height, slope, water, colour and ray queries on maps small enough to work
 * out by hand. The fixture owns the high-res and low-res terrain, the grid and a colour table, and
 * the landscape works on them through pointers, so a test edits the terrain and sees the change in
 * its next query. Squares are 100 units wide and one low-res node spans four of them, so the
 * fixture's map runs from 0 to 400 on both axes. Several tests pin down what happens outside that
 * range and for input that is not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Pathfinding/Grid/Grid.h"

namespace {

using Platform::Kit::Vec3;

// Returns the type itself in the low bits of the colour, so a test can read from the result which
// type was looked up. The member is mutable because the interface method is const.
class CRecordingColors : public ED::ITerrainColorTable {
public:
    uint32_t GetTerrainTypeColor(uint32_t type) const override {
        m_Last = type;
        return 0xFF000000u | type;
    }
    mutable uint32_t m_Last = 0xFFFFFFFFu;
};

// A 5 x 5 node map (4 x 4 squares), every node 100 high, no water.
class LandscapeTest : public ::testing::Test {
protected:
    LandscapeTest() : m_HiRes(5, 5), m_LowRes(2, 2), m_Grid(16) {
        m_Grid.ClearWithBorder();
        // The loops run from -1 to 5 because the high-res map keeps a border of one node around
        // its 5 x 5 nodes.
        for (int32_t y = -1; y <= 5; ++y)
            for (int32_t x = -1; x <= 5; ++x) m_HiRes.SetHeight(x, y, 100);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) m_LowRes.SetWaterHeight({x, y}, 0);
    }

    EGL::CTerrainHiRes m_HiRes;
    EGL::CTerrainLowRes m_LowRes;
    EPath::CGrid m_Grid;
    CRecordingColors m_Colors;
    // Declared last, since it takes the addresses of the members above and must be destroyed
    // before them.
    ED::CLandscape m_Landscape{&m_Grid, &m_HiRes, &m_LowRes, &m_Colors};
};

TEST_F(LandscapeTest, HeightsUseTheTwoTrianglesOfASquareAndClampOutsidePositions) {
    m_HiRes.SetHeight(1, 1, 100);
    m_HiRes.SetHeight(2, 1, 200);
    m_HiRes.SetHeight(1, 2, 300);
    m_HiRes.SetHeight(2, 2, 1000);
    m_HiRes.SetHeight(0, 0, 7);
    m_HiRes.SetHeight(4, 1, 40);
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(200.0f, 200.0f), 1000.0f);
    // fx + fy = 100: the lower triangle (a bilinear blend would give 400).
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(150.0f, 150.0f), 250.0f);
    // fx + fy = 150 lies in the upper triangle, which is measured from the far corner: 1000 - (700
    // * 25 + 800 * 25) / 100 = 625.
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(175.0f, 175.0f), 625.0f);
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(110.0f, 120.0f), 100.0f + (200.0f * 20 + 100.0f * 10) / 100.0f);
    // Whole units only: the fraction of a unit is dropped.
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(110.9f, 120.9f), m_Landscape.GetHeight(110.0f, 120.0f));
    // Positions below 0 end at node (0, 0), whose height is 7, and so does a NaN.
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(-50.0f, -3.0f), 7.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(nan, nan), 7.0f);
    // Huge and infinite x end at the last node column: node (4, 1) is 40 high.
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(1.0e30f, 100.0f), 40.0f);
    EXPECT_FLOAT_EQ(m_Landscape.GetHeight(std::numeric_limits<float>::infinity(), 100.0f), 40.0f);
}

TEST_F(LandscapeTest, NodeSlopesStandInWithTheNodeAtTheEdges) {
    m_HiRes.SetHeight(0, 2, 100);
    m_HiRes.SetHeight(1, 2, 300);
    m_HiRes.SetHeight(3, 2, 500);
    m_HiRes.SetHeight(4, 2, 900);
    m_HiRes.SetHeight(-1, 2, 5000);  // the border is never a neighbour
    m_HiRes.SetHeight(5, 2, 5000);
    // A slope is half the difference between the two neighbours. At x = 0 the node replaces its
    // missing neighbour but the divisor stays 2: (300 - 100) / 2 = 100. At x = 4 it is (900 - 500)
    // / 2 = 200.
    EXPECT_FLOAT_EQ(m_Landscape.GetNodeSlope(0, 2, 0), 100.0f);
    EXPECT_FLOAT_EQ(m_Landscape.GetNodeSlope(2, 2, 0), 100.0f);
    EXPECT_FLOAT_EQ(m_Landscape.GetNodeSlope(4, 2, 0), 200.0f);
    m_HiRes.SetHeight(2, 0, 100);
    m_HiRes.SetHeight(2, 1, 500);
    EXPECT_FLOAT_EQ(m_Landscape.GetNodeSlope(2, 0, 1), 200.0f);
    // The water surface counts where it is higher.
    m_LowRes.SetWaterHeight({0, 0}, 400);
    // Node (2, 0) counts as 400, the water, and node (2, 1) as 500, the ground: (500 - 400) / 2 =
    // 50.
    EXPECT_FLOAT_EQ(m_Landscape.GetNodeSurfaceSlope(2, 0, 1), 50.0f);
}

TEST_F(LandscapeTest, TheSurfaceFrameFollowsTheSlopes) {
    // The ground rises 100 per 100 units along x, a slope of 45 degrees, and is level along y. The
    // x + 1 keeps the border column at 0, as a negative height would wrap in uint16_t.
    for (int32_t y = -1; y <= 5; ++y)
        for (int32_t x = -1; x <= 5; ++x) m_HiRes.SetHeight(x, y, static_cast<uint16_t>(100 * (x + 1)));
    Platform::Kit::Matrix m{};
    m_Landscape.GetSurfaceOrientation(m, 150.0f, 150.0f);
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(m.right.x, r, 1e-6);
    EXPECT_NEAR(m.right.z, r, 1e-6);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-6);
    EXPECT_NEAR(m.up.z, 0.0f, 1e-6);
    // The third axis is the cross product of right and up: (r, 0, r) x (0, 1, 0) = (-r, 0, r).
    EXPECT_NEAR(m.at.x, -r, 1e-6);
    EXPECT_NEAR(m.at.z, r, 1e-6);
    EXPECT_EQ(m.flags, Platform::Kit::MATRIX_ORTHONORMAL);
}

TEST_F(LandscapeTest, WaterHeightComesFromTheBridgeArrayOnMarkedSquares) {
    m_LowRes.SetWaterHeight({0, 0}, 1500);
    m_LowRes.SetBridgeHeight(0, 0, 777);
    // The position is rounded to the nearest cell: 249 gives cell 2, which carries the mark, and
    // 250 gives cell 3, which does not.
    m_Grid.SetCellRaw(2, 2, ED::kBlockingWaterHeightFromBridge);
    EXPECT_FLOAT_EQ(m_Landscape.GetWaterHeight(249.0f, 200.0f), 777.0f);
    EXPECT_FLOAT_EQ(m_Landscape.GetWaterHeight(150.0f, 150.0f), 777.0f);  // halves go up
    EXPECT_FLOAT_EQ(m_Landscape.GetWaterHeight(250.0f, 200.0f), 1500.0f);
    // The water level ignores the mark and reads the low-res water, while the surface height below
    // uses the bridge value.
    EXPECT_EQ(m_Landscape.GetWaterLevel(249.0f, 200.0f), 1500u);
    EXPECT_FLOAT_EQ(m_Landscape.GetSurfaceHeight(249.0f, 200.0f), 777.0f);
}

TEST_F(LandscapeTest, TerrainColourReadsTheTypeOfTheLowResNode) {
    m_LowRes.SetTerrainType({1, 0}, 9);
    uint32_t color = 0;
    // x = 450 lies beyond the 400-unit map and still reads low-res node (1, 0).
    m_Landscape.GetTerrainColor(color, 450.0f, 10.0f);
    EXPECT_EQ(m_Colors.m_Last, 9u);
    EXPECT_EQ(color, 0xFF000009u);
}

TEST_F(LandscapeTest, RaysHitAtTheFirstSampleBelowGround) {
    Vec3 out{};
    // Samples at x 50, 150, 250, 350: the last is the first below.
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, {50, 200, 500}, {350, 200, -50}, out, 0));
    EXPECT_FLOAT_EQ(out.x, 350.0f);
    EXPECT_FLOAT_EQ(out.z, 100.0f);
    // Straight down there is no distance along the ground: the end counts.
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, {150, 200, 500}, {150, 200, -50}, out, 0));
    EXPECT_FLOAT_EQ(out.x, 150.0f);
    EXPECT_FLOAT_EQ(out.z, m_Landscape.GetSurfaceHeight(150, 200));
    // Starting below and rising: no hit.
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {50, 200, 50}, {350, 200, 500}, out, 0));
    // ... unless it enters the ground again.
    for (int32_t y = 0; y <= 4; ++y) m_HiRes.SetHeight(3, y, 1000);
    // The ray starts below ground, is above it at x = 100 (137.5 over 100), and at x = 300 its z
    // of 312.5 is under the raised nodes.
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, {0, 200, 50}, {400, 200, 400}, out, 0));
    EXPECT_FLOAT_EQ(out.x, 300.0f);
    EXPECT_FLOAT_EQ(out.z, 1000.0f);
    // Entirely below z = -100.
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {50, 200, -150}, {350, 200, -500}, out, 0));
    // A segment that is no number or endless is refused.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {0, 0, 500}, {inf, 0, -500}, out, 0));
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {0, 0, 500}, {std::nanf(""), 0, -500}, out, 0));
}

TEST_F(LandscapeTest, RayHeightSourcesOutsideGroundAndClamping) {
    m_LowRes.SetWaterHeight({0, 0}, 500);
    m_LowRes.SetWaterHeight({1, 0}, 500);
    Vec3 out{};
    const Vec3 a{50, 200, 1000};
    const Vec3 b{350, 200, 300};
    // With both flags set the terrain wins: the ray ends at z = 300, above the ground at 100 but
    // below the water at 500.
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, a, b, out, ED::kRayTerrainHeight | ED::kRayWaterHeight));
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, a, b, out, ED::kRayWaterHeight));
    EXPECT_FLOAT_EQ(out.z, 500.0f);
    // Flags of 0 give the same hit as kRaySurfaceHeight, which takes the water where it is higher.
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, a, b, out, 0));
    EXPECT_TRUE(m_Landscape.IntersectRay(nullptr, a, b, out, ED::kRaySurfaceHeight));
    // Outside the map the ground is 2000: the ray "hits" there, but no hit
    // outside the map counts.
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {-500, 200, 3000}, {-100, 200, 0}, out, 0));
    // The output point is written even when the result is false, so callers must look at the
    // result first. On a plain miss, as in the next call, it holds the end of the ray.
    EXPECT_FLOAT_EQ(out.z, 2000.0f);
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {300, 200, 5000}, {900, 200, 4000}, out, 0));
    EXPECT_FLOAT_EQ(out.x, 900.0f);
    EXPECT_FALSE(m_Landscape.IntersectRay(nullptr, {300, 200, 5000}, {900, -50, 4000}, out, ED::kRayClampIntoMap));
    EXPECT_FLOAT_EQ(out.x, 400.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
}

TEST_F(LandscapeTest, SmallQueries) {
    Vec3 out{1, 2, 3};
    // Without a camera the pick fails and clears the output point.
    EXPECT_FALSE(m_Landscape.PickAtScreenPoint(nullptr, 10.0f, 10.0f, out, 0));
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    for (float p : {-1000.0f, 0.0f, 123.0f, 1.0e9f}) EXPECT_EQ(m_Landscape.GetReservedValue(p, p), 0.0f);
    EXPECT_TRUE(m_Landscape.IsInside(0.0f, 0.0f));
    // Both edges of the map count as inside.
    EXPECT_TRUE(m_Landscape.IsInside(400.0f, 400.0f));
    EXPECT_FALSE(m_Landscape.IsInside(400.1f, 0.0f));
    EXPECT_FALSE(m_Landscape.IsInside(0.0f, -0.1f));
    // Flag 0 is bit 0 and flag 1 is bit 1: the value 3 sets both, the value 2 only flag 1.
    m_HiRes.SetFlags(1, 1, 3);
    m_HiRes.SetFlags(2, 1, 2);
    EXPECT_TRUE(m_Landscape.HasNodeFlag0(1, 1));
    EXPECT_FALSE(m_Landscape.HasNodeFlag0(2, 1));
    EXPECT_TRUE(m_Landscape.HasNodeFlag1(2, 1));
    // Four squares do not fill one region of 32, so the count is 0.
    EXPECT_EQ(m_Landscape.GetRegionCountX(), 0);
    EXPECT_FLOAT_EQ(m_Landscape.GetWorldWidth(), 400.0f);
}

TEST(LandscapeSizeTest, RegionCountsAreWholeRegionsOfThirtyTwoSquares) {
    // 65 x 97 nodes make 64 x 96 squares, which is 2 x 3 regions.
    EGL::CTerrainHiRes hiRes(65, 97);
    EGL::CTerrainLowRes lowRes(17, 25);
    ED::CLandscape landscape(nullptr, &hiRes, &lowRes);
    EXPECT_EQ(landscape.GetRegionCountX(), 2);
    EXPECT_EQ(landscape.GetRegionCountY(), 3);
    EXPECT_EQ(landscape.GetLastSquareY(), 96);
    EXPECT_FLOAT_EQ(landscape.GetWorldHeight(), 9600.0f);
    uint32_t color = 5;
    // The colour is overwritten with 0 rather than left at 5.
    landscape.GetTerrainColor(color, 10.0f, 10.0f);  // no colour table
    EXPECT_EQ(color, 0u);
}

}  // namespace
