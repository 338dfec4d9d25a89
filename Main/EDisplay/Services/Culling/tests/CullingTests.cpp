#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "EDisplay/Services/Culling/MirrorCamera.h"
#include "EDisplay/Services/Culling/RegionSpheres.h"
#include "EDisplay/Services/Culling/SphereCuller.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;

TEST(RegionSpheres, FlatRegionAtZeroGivesTheThreeLevelsInOrder) {
    const auto flat = [](int, int) { return 0.0f; };
    const ED::SRegionSpheres s = ED::ComputeRegionSpheres(1, 2, flat, flat);
    // Whole region: squares 32..63 x 64..95.
    EXPECT_FLOAT_EQ(s.Spheres[0][0], 3200.0f + 1600.0f);
    EXPECT_FLOAT_EQ(s.Spheres[0][1], 6400.0f + 1600.0f);
    EXPECT_FLOAT_EQ(s.Spheres[0][2], 0.0f);
    EXPECT_NEAR(s.Spheres[0][3], 2262.7417f, 1e-3);
    // Quarters row by row, radius 800 sqrt 2.
    const float qx[4] = {4000, 5600, 4000, 5600}, qy[4] = {7200, 7200, 8800, 8800};
    for (int q = 0; q < 4; ++q) {
        EXPECT_FLOAT_EQ(s.Spheres[1 + q][0], qx[q]) << q;
        EXPECT_FLOAT_EQ(s.Spheres[1 + q][1], qy[q]) << q;
        EXPECT_NEAR(s.Spheres[1 + q][3], 1131.3708f, 1e-3);
        // The quarter's four blocks follow it in the block list, row by row.
        EXPECT_FLOAT_EQ(s.Spheres[5 + 4 * q][0], qx[q] - 400.0f) << q;
        EXPECT_FLOAT_EQ(s.Spheres[5 + 4 * q][1], qy[q] - 400.0f) << q;
        EXPECT_FLOAT_EQ(s.Spheres[6 + 4 * q][0], qx[q] + 400.0f) << q;
        EXPECT_FLOAT_EQ(s.Spheres[7 + 4 * q][1], qy[q] + 400.0f) << q;
        EXPECT_NEAR(s.Spheres[8 + 4 * q][3], 565.6854f, 1e-3);
    }
}

TEST(RegionSpheres, HeightsComeFromTerrainBelowAndDisplayAbove) {
    // One raised corner at square (24, 8) in the display heights, a dip in
    // the terrain at (2, 2).
    const auto terrain = [](int x, int y) { return (x == 2 && y == 2) ? -50.0f : 10.0f; };
    const auto display = [](int x, int y) { return (x == 24 && y == 8) ? 300.0f : 20.0f; };
    const ED::SRegionSpheres s = ED::ComputeRegionSpheres(0, 0, terrain, display);
    EXPECT_FLOAT_EQ(s.MinHeight, -50.0f);
    EXPECT_FLOAT_EQ(s.MaxHeight, 300.0f);
    EXPECT_FLOAT_EQ(s.Spheres[0][2], 125.0f);
    EXPECT_NEAR(s.Spheres[0][3], std::sqrt(2.0f * 1600.0f * 1600.0f + 175.0f * 175.0f), 1e-2);
    // Block 0 of quarter 0 holds the dip, quarter 1 (x 16..32) the raised
    // corner, quarter 2 neither.
    EXPECT_FLOAT_EQ(s.Spheres[5][2], (-50.0f + 20.0f) / 2.0f);
    EXPECT_FLOAT_EQ(s.Spheres[2][2], 155.0f);
    EXPECT_FLOAT_EQ(s.Spheres[3][2], 15.0f);
    // A neighbouring region does not see them.
    const ED::SRegionSpheres next = ED::ComputeRegionSpheres(1, 1, terrain, display);
    EXPECT_FLOAT_EQ(next.MaxHeight, 20.0f);
    EXPECT_FLOAT_EQ(next.MinHeight, 10.0f);
}

TEST(VisibleCellSet, StampsBoundsListAndMerge) {
    ED::CVisibleCellSet a;
    EXPECT_EQ(a.GetStamp(), 1u);
    EXPECT_EQ(a.GetCellStamp(3, 4), 0u);
    a.BeginFrame();
    EXPECT_EQ(a.GetStamp(), 2u);
    EXPECT_EQ(a.MinColumn(), 32);
    EXPECT_EQ(a.MaxRow(), -1);
    EXPECT_EQ(a.GetSquareBounds().MinX, 1025);
    a.Mark(3, 4, {96, 128, 128, 160}, 7);
    a.Mark(5, 1, {160, 32, 192, 64}, 9);
    EXPECT_TRUE(a.IsVisible(3, 4));
    EXPECT_FALSE(a.IsVisible(4, 4));
    EXPECT_EQ(a.MinColumn(), 3); EXPECT_EQ(a.MaxColumn(), 5); EXPECT_EQ(a.MinRow(), 1); EXPECT_EQ(a.MaxRow(), 4);
    EXPECT_EQ(a.GetSquareBounds().MinX, 96); EXPECT_EQ(a.GetSquareBounds().MinY, 32);
    EXPECT_EQ(a.GetSquareBounds().MaxX, 192); EXPECT_EQ(a.GetSquareBounds().MaxY, 160);
    ASSERT_EQ(a.GetList().size(), 2u);
    EXPECT_EQ(a.GetList()[1].Column, 5u); EXPECT_EQ(a.GetList()[1].Row, 1u);
    EXPECT_EQ(a.GetList()[1].Reserved, 0u); EXPECT_EQ(a.GetList()[1].Value, 9u);
    // Outside the grid nothing is written.
    a.Mark(32, 0, {0, 0, 1, 1}, 1);
    a.Mark(-1, 0, {0, 0, 1, 1}, 1);
    EXPECT_EQ(a.GetList().size(), 2u);

    ED::CVisibleCellSet b;
    b.BeginFrame();
    b.Mark(5, 1, {160, 32, 192, 64}, 9);
    b.Mark(10, 20, {320, 640, 352, 672}, 2);
    a.Merge(b);  // (5, 1) is already marked this frame
    ASSERT_EQ(a.GetList().size(), 3u);
    EXPECT_EQ(a.GetList()[2].Column, 10u);
    EXPECT_TRUE(a.IsVisible(10, 20));
    EXPECT_EQ(a.MaxColumn(), 10); EXPECT_EQ(a.MaxRow(), 20); EXPECT_EQ(a.GetSquareBounds().MaxY, 672);

    // A new frame: stamps are old, nothing is cleared but the list.
    a.BeginFrame();
    EXPECT_FALSE(a.IsVisible(3, 4));
    EXPECT_EQ(a.GetCellStamp(3, 4), 2u);
    EXPECT_TRUE(a.GetList().empty());
    EXPECT_EQ(a.MaxColumn(), -1);
}

TEST(ReflectionCuller, RadiusOverWaterNoCircleAndAngleRule) {
    const std::vector<ED::SWaterCircle> circles{{1000, 0, 100}};
    ED::CReflectionCuller culler(circles, 50.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(culler.Test(1000, 0, 50, 0.0f));
    EXPECT_FALSE(culler.Test(1000, 0, 50, -1.0f));
    // Exactly over the circle: always kept, whatever the angle.
    EXPECT_EQ(culler.WaterDistance(1000, 0), 0.0f);
    EXPECT_TRUE(culler.Test(1000, 0, -500, 1.0f));
    // Off to the side: the camera-object line misses the circle.
    EXPECT_EQ(culler.WaterDistance(0, 1000), FLT_MAX);
    // Before the circle's centre seen from the camera: does not qualify.
    EXPECT_EQ(culler.WaterDistance(850, 0), FLT_MAX);
    // Beyond it: 400 from the edge.  t = 60 - 50 + 10 = 20; needs
    // limit >= pi/2 - atan(20/400) ~ 1.5208.
    EXPECT_FLOAT_EQ(culler.WaterDistance(1500, 0), 400.0f);
    EXPECT_FALSE(culler.Test(1500, 0, 60, 10));
    ED::CReflectionCuller wide(circles, 50.0f, 1.53f, 0.0f, 0.0f);
    EXPECT_TRUE(wide.Test(1500, 0, 60, 10));
    // Tall objects show from further: t = 1000 makes the bound ~0.38.
    EXPECT_TRUE(culler.Test(1500, 0, 540, 500));
    // Within one unit of the edge: kept.
    EXPECT_TRUE(culler.Test(1100.5f, 0, -500, 1));
    // No circle at all: the largest float, so the angle rule decides.
    ED::CReflectionCuller dry({}, 0.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(dry.WaterDistance(10, 10), FLT_MAX);
    EXPECT_FALSE(dry.Test(10, 10, 1e6f, 10));
}

TEST(ReflectionCuller, CirclesComeFromTheListedCellsWithWaterAtTheLevel) {
    struct CRegions final : ED::IWaterCircleSource {
        bool GetWaterCircle(int column, int row, float level, ED::SWaterCircle& circle) const override {
            if (level != 50.0f || column == 2) return false;  // column 2: no region
            circle = {column * 3200.0f + 1600.0f, row * 3200.0f + 1600.0f, 500.0f};
            return true;
        }
    } regions;
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    cells.Mark(1, 0, {32, 0, 64, 32}, 0);
    cells.Mark(2, 0, {64, 0, 96, 32}, 0);
    cells.Mark(0, 3, {0, 96, 32, 128}, 0);
    const std::vector<ED::SWaterCircle> circles = ED::CollectWaterCircles(cells, regions, 50.0f);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0].X, 4800.0f);
    EXPECT_EQ(circles[1].Y, 11200.0f);
    EXPECT_TRUE(ED::CollectWaterCircles(cells, regions, 10.0f).empty());
}

class CullingWithCamera : public Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        m_Frame = Kit::Frame::Create();
        Kit::Matrix* m = m_Frame->GetMatrix();
        // Looking along +y, tilted down by 45 degrees, from (0, 0, 1000).
        const float s = std::sqrt(0.5f);
        m->at = {0, s, -s};
        m->up = {0, s, s};
        m->right = {-1, 0, 0};
        m->pos = {0, 0, 1000};
        m_Frame->UpdateObjects();
        m_Camera = Kit::Camera::Create();
        m_Camera->SetFrame(m_Frame);
        m_Camera->SetNearClipPlane(10)->SetFarClipPlane(10000)->SetViewWindow({0.5f, 0.5f});
    }
    void TearDown() override {
        Kit::Camera::Destroy(m_Camera);
        Kit::Frame::Destroy(m_Frame);
        KitDeviceTest::TearDown();
    }
    Kit::Frame* m_Frame = nullptr;
    Kit::Camera* m_Camera = nullptr;
};

TEST_F(CullingWithCamera, FrustumCullerIsTheCamerasSphereTest) {
    ED::CFrustumCuller culler(m_Camera);
    ED::ISphereCuller& any = culler;
    EXPECT_TRUE(any.Test(0, 1000, 0, 10));       // straight ahead
    EXPECT_FALSE(any.Test(0, -1000, 1000, 10));  // behind
    EXPECT_FALSE(any.Test(5000, 1000, 0, 10));   // far to the side
    EXPECT_TRUE(any.Test(5000, 1000, 0, 5000));  // touches the frustum
    EXPECT_FALSE(any.Test(0, 20000, -20000, 1)); // beyond the far plane
}

TEST_F(CullingWithCamera, ReflectionCullerTakesTheCamerasAngleLimit) {
    ED::CReflectionCuller culler({}, 0.0f, m_Camera);
    EXPECT_NEAR(culler.GetAngleLimit(), std::atan(0.5f) + std::acos(-std::sqrt(0.5f)), 1e-5);
    m_Camera->SetNearClipPlane(0.0f);
    ED::CReflectionCuller flat({}, 0.0f, m_Camera);
    EXPECT_NEAR(flat.GetAngleLimit(), 3.0f * std::numbers::pi_v<float> / 4.0f, 1e-5);
}

TEST_F(CullingWithCamera, MirroringAtTheWaterLevel) {
    ED::MirrorCamera(m_Camera, 100.0f);
    const Kit::Matrix* m = m_Frame->GetLTM();
    const float s = std::sqrt(0.5f);
    EXPECT_FLOAT_EQ(m->pos.z, -800.0f);
    EXPECT_FLOAT_EQ(m->pos.y, 0.0f);
    EXPECT_NEAR(m->at.y, s, 1e-6); EXPECT_NEAR(m->at.z, s, 1e-6);
    // Right and up rebuilt around the mirrored direction with the world's
    // up: right = at x up and up = at x right, normalized, in that order.
    EXPECT_NEAR(m->right.x, -1.0f, 1e-6); EXPECT_NEAR(m->right.y, 0.0f, 1e-6); EXPECT_NEAR(m->right.z, 0.0f, 1e-6);
    EXPECT_NEAR(m->up.x, 0.0f, 1e-6); EXPECT_NEAR(m->up.y, s, 1e-6); EXPECT_NEAR(m->up.z, -s, 1e-6);
    // The mirrored camera sees the point mirrored: below the water ahead.
    ED::CFrustumCuller culler(m_Camera);
    EXPECT_TRUE(culler.Test(0, 1800, 1000, 10));
}

}  // namespace
