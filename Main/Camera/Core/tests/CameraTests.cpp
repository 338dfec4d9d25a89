// The camera record: its look-at matrix, what it pushes into the render
// camera, and WorldToScreen against the render camera's pixel rays.

#include <cmath>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Core/Camera.h"
#include "Camera/Testing/CameraTestSupport.h"

namespace {

using namespace ECamTest;
using ECam::CCamera;
using ECam::Vec3;

// Slot target that counts how often the moved signal fires.
struct SMovedCounter {
    int count = 0;
    void OnMoved() { ++count; }
};

TEST(CameraMatrix, ColumnsAreLeftUpForwardAndTheFourthRowIsThePosition) {
    CCamera camera;
    camera.SetPosition({100, 200, 300});
    camera.SetLookAt({100, 1200, 300});  // looking north
    const auto& m = camera.GetMatrix();
    EXPECT_NEAR(m.m[0][0], -1, 1e-6f);  // left is west
    EXPECT_NEAR(m.m[2][1], 1, 1e-6f);   // up is up
    EXPECT_NEAR(m.m[1][2], 1, 1e-6f);   // forward is north
    EXPECT_EQ(m.m[3][0], 100);
    EXPECT_EQ(m.m[3][1], 200);
    EXPECT_EQ(m.m[3][2], 300);
    // Reading the matrix cleared the flag that the setters had raised.
    EXPECT_FALSE(camera.IsDirty());
}

TEST(CameraMatrix, DegenerateViewsGetAUsableMatrix) {
    CCamera same;
    same.SetPosition({5, 5, 5});
    same.SetLookAt({5, 5, 5});
    // The look-at is shifted only while the matrix is built, so this call has to come before the
    // look-at is read.
    same.GetMatrix();
    EXPECT_EQ(same.GetLookAt().y, 6);  // moved by +1 in y: looks towards +y
    EXPECT_NEAR(same.GetForwardDirection().y, 1, 1e-6f);

    CCamera down;
    down.SetPosition({0, 0, 1000});
    down.SetLookAt({0, 0, 0});
    const Vec3 forward = down.GetForwardDirection();
    EXPECT_NEAR(forward.z, -1, 1e-6f);
    const auto& m = down.GetMatrix();
    // Up vector +x: the camera's up axis lies in the x direction.
    EXPECT_NEAR(std::fabs(m.m[0][1]), 1, 1e-6f);
    // Normalising a zero-length cross product would show up as NaN, so each element is checked.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.m[r][c]));
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CameraRender : public CameraTest {};

TEST_F(CameraRender, ApplyWritesTheFrameAndSignalsOnlyAMove) {
    CCamera camera;
    SMovedCounter counter;
    Tw::Connect(camera.GetMovedSignal(), &counter, &SMovedCounter::OnMoved);
    camera.SetPosition({1000, 0, 500});
    camera.SetLookAt({1000, 1000, 500});
    camera.ApplyToRenderCamera();
    const Kit::Matrix* f = m_Frame->GetMatrix();
    EXPECT_NEAR(f->right.x, -1, 1e-5f);
    EXPECT_NEAR(f->up.z, 1, 1e-5f);
    EXPECT_NEAR(f->at.y, 1, 1e-5f);
    EXPECT_EQ(f->pos.x, 1000);
    EXPECT_EQ(f->pos.z, 500);
    // The first apply counts as a move because the frame did not stand at the camera's position
    // yet.
    EXPECT_EQ(counter.count, 1);
    camera.SetLookAt({2000, 1000, 500});
    camera.ApplyToRenderCamera();  // turned, not moved
    EXPECT_EQ(counter.count, 1);
    camera.SetPosition({1000, 10, 500});
    camera.ApplyToRenderCamera();
    EXPECT_EQ(counter.count, 2);
}

TEST_F(CameraRender, FarClipIsRaisedToTenNearPlanesAndTheViewWindowFollowsFieldOfViewAndAspect) {
    CCamera camera;
    camera.SetPosition({0, 0, 100});
    camera.SetLookAt({0, 100, 0});
    camera.SetFarClip(50);
    camera.SetFieldOfView(60);
    camera.ApplyToRenderCamera();
    // 50 is less than ten near planes, so it is raised; the 100 follows from a near plane of 10.
    EXPECT_EQ(m_Render->GetFarClipPlane(), 100);
    // The tangent is taken of half the field of view, 30 of the 60 degrees.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(m_Render->GetViewWindow().x, t, 1e-5f);
    EXPECT_NEAR(m_Render->GetViewWindow().y, t * 600.0f / 800.0f, 1e-5f);
    // A ratio within 1 % counts as equal factors.
    camera.SetAspectFactors(1.3f, 1.31f);
    // 1.31 / 1.3 is about 1.008, which lies between 0.99 and 1.01 and is taken as 1.
    camera.ApplyToRenderCamera();
    EXPECT_NEAR(m_Render->GetViewWindow().x, t, 1e-5f);
    EXPECT_NEAR(m_Render->GetViewWindow().y, t * 0.75f, 1e-5f);
    camera.SetAspectFactors(1.0f, 2.0f);  // wider: x scaled by 2
    camera.ApplyToRenderCamera();
    EXPECT_NEAR(m_Render->GetViewWindow().x, 2 * t, 1e-5f);
    EXPECT_NEAR(m_Render->GetViewWindow().y, t * 0.75f, 1e-5f);
    camera.SetAspectFactors(2.0f, 1.0f);  // taller: y scaled by 2
    camera.ApplyToRenderCamera();
    EXPECT_NEAR(m_Render->GetViewWindow().x, t, 1e-5f);
    // The ratio 0.5 leaves x alone and multiplies y by 1 / 0.5 = 2.
    EXPECT_NEAR(m_Render->GetViewWindow().y, 2 * t * 0.75f, 1e-5f);
}

TEST_F(CameraRender, WorldToScreenMeetsThePixelRaysAndRefusesPointsOutOfDepth) {
    // Taken by reference: the settings must reach the manager's own camera, and the class cannot
    // be copy-constructed.
    ECam::CCamera& camera = Manager().GetCurrentCamera();
    camera.SetPosition({0, 0, 2000});
    camera.SetLookAt({0, 3000, 0});
    // Enough for the farthest projected point, about 4650 away, and well short of the 30000 that
    // is refused below.
    camera.SetFarClip(8000);
    camera.ApplyToRenderCamera();
    float sx = 0, sy = 0;
    // The first point is the look-at itself; the other two lie to either side of it, one nearer to
    // the camera and one farther away.
    for (const Vec3 p : {Vec3{0, 3000, 0}, Vec3{700, 2500, 100}, Vec3{-900, 4000, -200}}) {
        ASSERT_TRUE(Manager().WorldToScreen(p.x, p.y, p.z, sx, sy));
        // The ray through that pixel passes the point within a pixel's width
        // at the point's distance.
        Kit::Line ray{};
        ASSERT_NE(m_Render->CalcPixelRay(&ray, {sx - 0.5f, sy - 0.5f}), nullptr);
        const Vec3 d{ray.end.x - ray.start.x, ray.end.y - ray.start.y, ray.end.z - ray.start.z};
        const Vec3 w{p.x - ray.start.x, p.y - ray.start.y, p.z - ray.start.z};
        const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
        // The fraction along d at which the ray passes closest to the point; q is then the
        // shortest offset between the point and the ray.
        const float s = (w.x * d.x + w.y * d.y + w.z * d.z) / dd;
        const Vec3 q{ray.start.x + s * d.x - p.x, ray.start.y + s * d.y - p.y, ray.start.z + s * d.z - p.z};
        const float distance = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        // The view window's x is half the visible width at distance 1, so twice that over 800
        // pixels is the width of one pixel there, scaled up by the distance.
        const float pixel = 2 * m_Render->GetViewWindow().x / 800.0f * distance;
        EXPECT_LT(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), pixel) << p.x << "," << p.y;
    }
    // Behind the camera, and beyond the far plane.
    EXPECT_FALSE(Manager().WorldToScreen(0, -3000, 0, sx, sy));
    // A refused point must also clear the outputs, which still hold the last projected pixel.
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    EXPECT_FALSE(Manager().WorldToScreen(0, 30000, 0, sx, sy));
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}

TEST_F(CameraRender, WithoutARenderCameraNothingIsMovedOrProjected) {
    Fake.Render = nullptr;
    // Non-zero start values show that the failing call writes the zeros itself.
    float sx = 5, sy = 5;
    EXPECT_FALSE(Manager().WorldToScreen(0, 0, 0, sx, sy));
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    // The update has to run through without a render camera too.
    Manager().Update(0, 1.0f, 1.0);
    EXPECT_EQ(Manager().GetActiveBehaviour(), 6);
}

TEST_F(CameraRender, StrategyCameraAtRotationZeroShowsEastOnTheRight) {
    ECam::CCameraBehaviourRTS& rts = ECam::GetStrategyCamera();
    rts.State().RotationAngle = 0;
    rts.State().LookAt[0] = 5000;
    rts.State().LookAt[1] = 5000;
    rts.State().LookAt[2] = 0;
    Manager().Update(0, 1.0f, 1.0);
    Manager().Update(0, 1.1f, 1.1);
    float cx = 0, cy = 0, ex = 0, ey = 0;
    ASSERT_TRUE(Manager().WorldToScreen(5000, 5000, 0, cx, cy));
    ASSERT_TRUE(Manager().WorldToScreen(5500, 5000, 0, ex, ey));
    // The look-at point must fall on the middle of the 800 by 600 raster, give or take 2 pixels.
    EXPECT_NEAR(cx, 400, 2);
    EXPECT_NEAR(cy, 300, 2);
    // A point 500 further along +x must land more than 10 pixels to the right and stay on the same
    // row, so the view is neither mirrored nor rolled.
    EXPECT_GT(ex, cx + 10);
    EXPECT_NEAR(ey, cy, 1);
}

}  // namespace
