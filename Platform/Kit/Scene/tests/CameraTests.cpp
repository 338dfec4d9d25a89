// Cameras: what BeginUpdate gives the device, the screen conventions, the
// frustum and pixel rays.

#include <cmath>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;

class KitCameras : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        frame = Frame::Create();
        raster = Raster::Create(200, 100, 32, RASTER_CAMERA);
        zraster = Raster::Create(200, 100, 24, RASTER_ZBUFFER);
        camera = Camera::Create();
        camera->SetFrame(frame)->SetRaster(raster)->SetZRaster(zraster);
        camera->SetNearClipPlane(1)->SetFarClipPlane(100)->SetViewWindow({0.5f, 0.25f});
    }
    void TearDown() override {
        Camera::Destroy(camera);
        Frame::Destroy(frame);
        Raster::Destroy(raster);
        Raster::Destroy(zraster);
        KitDeviceTest::TearDown();
    }
    // Where a world point lands in normalised device coordinates.
    Gfx::Vec3 Project(const Gfx::Vec3& p) {
        Gfx::Matrix view, projection, clip;
        camera->ComputeViewMatrix(&view);
        camera->ComputeProjectionMatrix(&projection);
        Gfx::MatrixMultiply(&clip, &view, &projection);
        Gfx::Vec3 out;
        Gfx::Vec3TransformCoord(&out, &p, &clip);
        return out;
    }
    // A camera at `height` above the origin looking down with north (+y) up.
    void LookDown(float height) {
        Matrix* m = frame->GetMatrix();
        m->at = {0, 0, -1};
        m->up = {0, 1, 0};
        m->right = {-1, 0, 0};  // up x at
        m->pos = {0, 0, height};
        frame->UpdateObjects();
    }

    Frame* frame = nullptr;
    Raster* raster = nullptr;
    Raster* zraster = nullptr;
    Camera* camera = nullptr;
};

TEST_F(KitCameras, BeginUpdateSetsTargetsViewportMatricesHookThenBeginsTheScene) {
    static int hookCalls = 0;
    hookCalls = 0;
    Camera::SetBeginUpdateHook(
        [](Camera* c, Gfx::Matrix* projection, void* data) {
            ++hookCalls;
            EXPECT_EQ(c, static_cast<Camera*>(data));
            projection->m[3][0] = 0.25f;  // the hook may change the projection
        },
        camera);
    LookDown(50);
    DeviceTrace().Clear();
    ASSERT_EQ(camera->BeginUpdate(), camera) << GetLastErrorMessage();
    EXPECT_EQ(Camera::GetCurrentCamera(), camera);
    EXPECT_TRUE(ExpectSubsequence(DeviceTrace(), {"SetRenderTarget(0,*)", "SetDepthStencilSurface", "SetViewport",
                                                  "SetTransform(VIEW*", "SetTransform(PROJECTION*", "BeginScene"}))
        << DeviceTrace().Dump();
    EXPECT_EQ(hookCalls, 1);
    Gfx::Viewport viewport{};
    Engine::GetDevice()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 200u);
    EXPECT_EQ(viewport.Height, 100u);
    Gfx::Matrix view, expected, projection;
    Engine::GetDevice()->GetTransform(Gfx::TS_VIEW, &view);
    ASSERT_TRUE(camera->ComputeViewMatrix(&expected));
    EXPECT_TRUE(view == expected);
    EXPECT_TRUE(D3D9::GetViewMatrix() == view);
    Engine::GetDevice()->GetTransform(Gfx::TS_PROJECTION, &projection);
    EXPECT_FLOAT_EQ(projection.m[3][0], 0.25f);
    EXPECT_TRUE(D3D9::ViewProjectionDirty());
    // Another begin before the end fails; end, present.
    Camera* second = Camera::Create();
    EXPECT_EQ(second->BeginUpdate(), nullptr);
    Camera::Destroy(second);
    ASSERT_EQ(camera->EndUpdate(), camera);
    EXPECT_EQ(Camera::GetCurrentCamera(), nullptr);
    EXPECT_EQ(camera->ShowRaster(nullptr, 0), camera);
    EXPECT_TRUE(ExpectSubsequence(DeviceTrace(), {"EndScene", "Present"}));
    Camera::SetBeginUpdateHook(nullptr, nullptr);
}

TEST_F(KitCameras, BeginUpdateFailsWhenArmedOrWithoutARaster) {
    FailPoints::Arm("kit.camera.beginupdate", 1);
    EXPECT_EQ(camera->BeginUpdate(), nullptr);
    EXPECT_EQ(Camera::GetCurrentCamera(), nullptr);
    EXPECT_EQ(Count(DeviceTrace(), "BeginScene"), 0u);
    ASSERT_NE(camera->BeginUpdate(), nullptr);
    camera->EndUpdate();
    camera->SetRaster(nullptr);
    EXPECT_EQ(camera->BeginUpdate(), nullptr);
}

TEST_F(KitCameras, ACameraLookingDownWithNorthUpShowsEastOnTheRight) {
    LookDown(50);
    const Gfx::Vec3 east = Project({10, 0, 0}), north = Project({0, 10, 0}), centre = Project({0, 0, 0});
    EXPECT_NEAR(centre.x, 0, 1e-6f);
    // 10 units at a distance of 50, over a window of 0.5 by 0.25 at distance 1.
    EXPECT_NEAR(east.x, 0.4f, 1e-6f);
    EXPECT_NEAR(east.y, 0, 1e-6f);
    EXPECT_NEAR(north.y, 0.8f, 1e-6f);
    EXPECT_NEAR(north.x, 0, 1e-6f);
    // Depth grows away from the camera, 0 at the near plane.
    EXPECT_NEAR(Project({0, 0, 49}).z, 0, 1e-6f);
    EXPECT_NEAR(Project({0, 0, -50}).z, 1, 1e-5f);
}

TEST_F(KitCameras, TheGuiCameraMapsPixelZeroToTheTopLeft) {
    // Frame scaled by (-1, -1, 1) and moved to (w/2, h/2); parallel window
    // (w/2, h/2).
    const float w = 200, h = 100;
    frame->Scale({-1, -1, 1}, Combine::Replace)->Translate({w / 2, h / 2, 0}, Combine::PostConcat);
    camera->SetProjection(Projection::Parallel)->SetViewWindow({w / 2, h / 2});
    camera->SetNearClipPlane(100)->SetFarClipPlane(10000);
    const Gfx::Vec3 topLeft = Project({0, 0, 100}), bottomRight = Project({w, h, 10000});
    EXPECT_NEAR(topLeft.x, -1, 1e-6f);
    EXPECT_NEAR(topLeft.y, 1, 1e-6f);
    EXPECT_NEAR(topLeft.z, 0, 1e-6f);
    EXPECT_NEAR(bottomRight.x, 1, 1e-6f);
    EXPECT_NEAR(bottomRight.y, -1, 1e-6f);
    EXPECT_NEAR(bottomRight.z, 1, 1e-6f);
}

TEST_F(KitCameras, FrustumTestsSpheresAgainstOutwardPlanes) {
    // Camera at the origin looking along +x (at), up +z: left is +y.
    Matrix* m = frame->GetMatrix();
    m->at = {1, 0, 0};
    m->up = {0, 0, 1};
    m->right = {0, 1, 0};  // up x at
    m->pos = {0, 0, 0};
    frame->UpdateObjects();
    camera->SetViewWindow({1, 1});  // 90 degrees each way
    struct Case {
        const char* where;
        Sphere sphere;
        FrustumTest expected;
    };
    const Case cases[] = {
        {"inside", {{50, 0, 0}, 1}, FrustumTest::Inside},
        {"left, outside", {{50, 60, 0}, 1}, FrustumTest::Outside},
        {"left, on the plane", {{50, 50, 0}, 1}, FrustumTest::Boundary},
        {"right, outside", {{50, -60, 0}, 1}, FrustumTest::Outside},
        {"right, touching", {{50, -50.5f, 0}, 1}, FrustumTest::Boundary},
        {"before the near plane", {{0.5f, 0, 0}, 0.2f}, FrustumTest::Outside},
        {"across the near plane", {{1, 0, 0}, 0.5f}, FrustumTest::Boundary},
        {"beyond the far plane", {{102, 0, 0}, 1}, FrustumTest::Outside},
        {"across the far plane", {{100, 0, 0}, 1}, FrustumTest::Boundary},
        {"behind", {{-50, 0, 0}, 10}, FrustumTest::Outside},
    };
    for (const Case& c : cases) EXPECT_EQ(camera->FrustumTestSphere(c.sphere), c.expected) << c.where;
    // Normals point out: the left plane's normal points to +y.
    const FrustumPlane* planes = camera->GetFrustumPlanes();
    EXPECT_GT(planes[FRUSTUM_LEFT].normal.y, 0.5f);
    EXPECT_LT(planes[FRUSTUM_RIGHT].normal.y, -0.5f);
    EXPECT_NEAR(planes[FRUSTUM_NEAR].normal.x, -1, 1e-6f);
    EXPECT_NEAR(planes[FRUSTUM_NEAR].distance, -1, 1e-5f);
    EXPECT_NEAR(planes[FRUSTUM_FAR].normal.x, 1, 1e-6f);
    EXPECT_NEAR(planes[FRUSTUM_FAR].distance, 100, 1e-3f);
    EXPECT_GT(planes[FRUSTUM_TOP].normal.z, 0.5f);
}

TEST_F(KitCameras, PixelRaysRunFromNearToFarThroughThePixelCentre) {
    LookDown(50);
    Line ray{};
    // The two pixels around the middle of a 200 x 100 raster straddle the
    // camera's axis by half a pixel each way.
    ASSERT_NE(camera->CalcPixelRay(&ray, {99, 49}), nullptr);
    EXPECT_NEAR(ray.start.z, 49, 1e-4f);
    EXPECT_NEAR(ray.end.z, -50, 1e-3f);
    // Pixel 99 lies left of the middle: west (-x); row 49 above it: north.
    // At distance 1 the window is 1.0 wide over 200 pixels and 0.5 high
    // over 100: half a pixel is 0.0025 either way.
    const float halfPixelAtNear = 0.0025f;
    EXPECT_NEAR(ray.start.x, -halfPixelAtNear, 1e-6f);
    EXPECT_NEAR(ray.start.y, halfPixelAtNear, 1e-6f);
    EXPECT_NEAR(ray.end.x, -halfPixelAtNear * 100, 1e-3f);
    // The ray of the top-left pixel points to the top-left of the window.
    ASSERT_NE(camera->CalcPixelRay(&ray, {0, 0}), nullptr);
    EXPECT_NEAR(ray.start.x, -0.5f + halfPixelAtNear, 1e-5f);
    EXPECT_NEAR(ray.start.y, 0.25f - halfPixelAtNear, 1e-5f);
    camera->SetRaster(nullptr);
    EXPECT_EQ(camera->CalcPixelRay(&ray, {0, 0}), nullptr);
}

TEST_F(KitCameras, TheKitViewMatrixPlacesPointsAcrossTheRasterWherePixelRaysPass) {
    // A tilted camera with a shifted window, so that no term of the matrix
    // is left out by symmetry.
    frame->Rotate({1, 0, 0}, 30, Combine::Replace)->Translate({40, -20, 60}, Combine::PostConcat);
    camera->SetViewOffset({0.1f, -0.05f});
    Matrix view{};
    ASSERT_TRUE(camera->GetViewMatrix(&view));
    const float width = 200, height = 100;
    for (const Vec2 pixel : {Vec2{0, 0}, Vec2{199, 99}, Vec2{37, 81}, Vec2{150, 12}}) {
        Line ray{};
        ASSERT_NE(camera->CalcPixelRay(&ray, pixel), nullptr);
        // Points on the ray at the near plane, halfway and at the far plane
        // all land in the pixel's centre, at their depth along the view.
        for (const float s : {0.0f, 0.5f, 1.0f}) {
            const Vec3 p{ray.start.x + s * (ray.end.x - ray.start.x), ray.start.y + s * (ray.end.y - ray.start.y),
                         ray.start.z + s * (ray.end.z - ray.start.z)};
            Vec3 v{};
            V3dTransformPoint(&v, p, view);
            EXPECT_NEAR(v.x / v.z * width, pixel.x + 0.5f, 1e-2f) << pixel.x << "," << pixel.y << " at " << s;
            EXPECT_NEAR(v.y / v.z * height, pixel.y + 0.5f, 1e-2f) << pixel.x << "," << pixel.y << " at " << s;
            EXPECT_NEAR(v.z, camera->GetNearClipPlane() + s * (camera->GetFarClipPlane() - camera->GetNearClipPlane()),
                        1e-2f);
        }
    }
    // Looking down with north up: east lies right of the centre, north above.
    camera->SetViewOffset({0, 0});
    LookDown(50);
    ASSERT_TRUE(camera->GetViewMatrix(&view));
    Vec3 east{}, north{};
    V3dTransformPoint(&east, {10, 0, 0}, view);
    V3dTransformPoint(&north, {0, 10, 0}, view);
    EXPECT_NEAR(east.x / east.z, 0.5f + 0.5f * 0.4f, 1e-6f);
    EXPECT_NEAR(east.y / east.z, 0.5f, 1e-6f);
    EXPECT_NEAR(north.y / north.z, 0.5f - 0.5f * 0.8f, 1e-6f);
    // The GUI camera's parallel view gives the fractions without a division.
    frame->Scale({-1, -1, 1}, Combine::Replace)->Translate({width / 2, height / 2, 0}, Combine::PostConcat);
    camera->SetProjection(Projection::Parallel)->SetViewWindow({width / 2, height / 2});
    ASSERT_TRUE(camera->GetViewMatrix(&view));
    Vec3 corner{};
    V3dTransformPoint(&corner, {150, 25, 7}, view);
    EXPECT_NEAR(corner.x, 0.75f, 1e-6f);
    EXPECT_NEAR(corner.y, 0.25f, 1e-6f);
    EXPECT_NEAR(corner.z, 7, 1e-6f);
    // A frame scaled to nothing cannot be inverted.
    frame->Scale({0, 0, 0}, Combine::Replace);
    EXPECT_FALSE(camera->GetViewMatrix(&view));
}

TEST_F(KitCameras, ClearTouchesOnlyTheBuffersTheCameraHas) {
    DeviceTrace().Clear();
    const RGBA colour{255, 0, 0, 255};
    ASSERT_NE(camera->Clear(&colour, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z | CAMERA_CLEAR_STENCIL), nullptr);
    EXPECT_EQ(Count(DeviceTrace(), "Clear(0,7,0xFFFF0000,*"), 1u) << DeviceTrace().Dump();
    camera->SetZRaster(nullptr);
    ASSERT_NE(camera->Clear(&colour, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z), nullptr);
    EXPECT_EQ(Count(DeviceTrace(), "Clear(0,1,*"), 1u);
}

}  // namespace
