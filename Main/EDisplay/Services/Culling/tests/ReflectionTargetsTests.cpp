/*
 * Runs the reflection pass with callbacks that draw nothing and write lines to a log instead, so
 * that the order of drawing and the camera current at each step can be compared as strings. The
 * fixture builds a view with a small raster; the tests of the pass hand it to the targets with
 * SetViewFrom, which must come before each RenderReflection because the pass leaves the main
 * camera mirrored. Device states are recorded inside the object callback, since they are put back
 * before the pass returns. The last two tests take a single render target and make steps fail on
 * purpose, then look at the current camera and the number of live rasters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EDisplay/Services/Culling/MirrorCamera.h"
#include "EDisplay/Services/Culling/ReflectionTargets.h"
#include "EDisplay/Services/Culling/SphereCuller.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/RenderTarget.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace Platform::Kit::Detail {
// Declared by hand because the count belongs to the kit's internals. The last test compares it
// before and after a render target that fails to build.
uint64_t LiveRasterCount();
}

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// The value starts at 0, so a state the device does not write reads as 0.
uint32_t State(uint32_t state) {
    uint32_t value = 0;
    Kit::Engine::GetDevice()->GetRenderState(state, &value);
    return value;
}

// A view from (0, -1000, 600) looking along +y and down at 30 degrees.
class ReflectionPass : public Kit::Testing::KitDeviceTest {
protected:
    // The base class goes first because the frame, camera and raster made below need its kit
    // device.
    void SetUp() override {
        KitDeviceTest::SetUp();
        m_Frame = Kit::Frame::Create();
        Kit::Matrix* m = m_Frame->GetMatrix();
        // 0.5236 radians are 30 degrees, so c is about 0.866 and s is 0.5.
        const float c = std::cos(0.5236f), s = std::sin(0.5236f);
        m->at = {0, c, -s};
        m->up = {0, s, c};
        m->right = {-1, 0, 0};
        m->pos = {0, -1000, 600};
        m_Frame->UpdateObjects();
        m_View = Kit::Camera::Create();
        m_View->SetFrame(m_Frame);
        m_View->SetNearClipPlane(10)->SetFarClipPlane(10000)->SetViewWindow({0.5f, 0.5f});
        // The view gets a raster of its own because several tests begin an update on it, to have a
        // current camera the pass must return to.
        m_ViewRaster = Kit::Raster::Create(64, 64, 32, Kit::RASTER_CAMERATEXTURE);
        ASSERT_NE(m_ViewRaster, nullptr);
        m_View->SetRaster(m_ViewRaster);
        m_Parts.Settings = &m_Settings;
        // Both flags switch drawing off when set. They are cleared so that objects and trees
        // appear in the log unless a test says otherwise.
        for (uint32_t bit : {ED::RenderFlagObjects, ED::RenderFlagSpeedTrees}) m_Settings.SetFlag(bit, false);
        m_Parts.DrawSky = [this](Kit::Camera* camera) { Log("sky " + Where(camera)); };
        // Returning true lets the pass go on to draw the shadow and then to end it, as the
        // expected log shows.
        m_Parts.BeginLandscapeShadow = [this] {
            Log("shadow begin");
            return true;
        };
        m_Parts.DrawLandscapeShadow = [this](const ED::CVisibleCellSet&) { Log("shadow " + Where(Kit::Camera::GetCurrentCamera())); };
        m_Parts.EndLandscapeShadow = [this] { Log("shadow end"); };
        m_Parts.ResetEffectStates = [this] { Log("reset"); };
        m_Parts.GatherObjects = [this](ED::ISphereCuller& culler, std::vector<Kit::Atomic*>&) {
            m_Kept = culler.Test(0, 0, 50, 10);
            Log("gather");
        };
        m_Parts.DrawObjects = [this](const std::vector<Kit::Atomic*>&) {
            // Read during the draw, in the order cull mode, colour write mask, alpha reference,
            // clip plane enable. The test compares the vector in this same order.
            m_DrawStates = {State(Gfx::RS_CULLMODE), State(Gfx::RS_COLORWRITEENABLE), State(Gfx::RS_ALPHAREF),
                            State(Gfx::RS_CLIPPLANEENABLE)};
            Kit::Engine::GetDevice()->GetClipPlane(0, m_Plane);
            Log("objects " + Where(Kit::Camera::GetCurrentCamera()));
        };
        // The alpha reference is put into the line because trees are drawn with another value than
        // the objects: 75 against 192.
        m_Parts.DrawTrees = [this](Kit::Camera*) { Log("trees alpha " + std::to_string(State(Gfx::RS_ALPHAREF))); };
        m_Parts.DrawBatches = [this](int pass) { Log("batches " + std::to_string(pass)); };
    }
    void TearDown() override {
        // Destroyed by hand while the device is still up. Left to the member's destructor, the
        // targets would go only after the base class has torn the kit down.
        m_Targets.Destroy();
        m_View->SetRaster(nullptr);
        Kit::Raster::Destroy(m_ViewRaster);
        Kit::Camera::Destroy(m_View);
        Kit::Frame::Destroy(m_Frame);
        KitDeviceTest::TearDown();
    }
    void Log(const std::string& line) { m_Log.push_back(line); }
    // Gives a camera the name of the target it belongs to. The fixture's own view comes out as
    // "other", so drawing into the view by mistake would show in the log.
    std::string Where(Kit::Camera* camera) const {
        return camera == m_Targets.GetMainCamera()     ? "main"
               : camera == m_Targets.GetSkyCamera()    ? "sky"
               : camera == m_Targets.GetShadowCamera() ? "shadowtarget"
                                                       : "other";
    }

    Kit::Frame* m_Frame = nullptr;
    Kit::Camera* m_View = nullptr;
    Kit::Raster* m_ViewRaster = nullptr;
    ED::CRenderSettingsEx m_Settings;
    ED::SReflectionPassParts m_Parts;
    ED::CReflectionTargets m_Targets;
    std::vector<std::string> m_Log;
    std::vector<uint32_t> m_DrawStates;
    // The plane as the device holds it during DrawObjects. It is in clip space, so a test has to
    // take it through the view-projection before comparing it with world heights.
    float m_Plane[4] = {};
    bool m_Kept = false;
};

// Create is called again and again on the same object, and each call replaces what the one before
// it made. Level 2 stands before the first call; the true argument leaves only the sky target.
TEST_F(ReflectionPass, TargetsFollowTheReflectionLevelAndTheShaderSet) {
    EXPECT_EQ(m_Targets.GetLevel(), 2);
    m_Targets.Create(2, false);
    ASSERT_NE(m_Targets.GetMain(), nullptr);
    EXPECT_EQ(m_Targets.GetMain()->GetRaster()->GetWidth(), 512);
    EXPECT_EQ(m_Targets.GetMain()->GetRaster()->GetD3DFormat(), Gfx::FMT_A8R8G8B8);
    EXPECT_EQ(m_Targets.GetSky()->GetRaster()->GetWidth(), 128);
    EXPECT_EQ(m_Targets.GetSky()->GetRaster()->GetD3DFormat(), Gfx::FMT_R5G6B5);
    EXPECT_EQ(m_Targets.GetShadow()->GetRaster()->GetHeight(), 128);
    m_Targets.Create(1, false);
    EXPECT_EQ(m_Targets.GetMain()->GetRaster()->GetWidth(), 256);
    m_Targets.Create(1, true);
    EXPECT_EQ(m_Targets.GetMain(), nullptr);
    EXPECT_EQ(m_Targets.GetShadow(), nullptr);
    EXPECT_NE(m_Targets.GetSky(), nullptr);

    // Level 0: the pass draws the sky and nothing else.
    m_Targets.Create(0, false);
    EXPECT_EQ(m_Targets.GetMain(), nullptr);
    m_Targets.SetViewFrom(m_View);
    m_Targets.RenderReflection(100.0f, nullptr, m_Targets.GetVisibleCells(), m_Parts, true);
    // One line in the whole log means that neither the shadow, the reset nor the gather callback
    // ran.
    EXPECT_EQ(m_Log, std::vector<std::string>{"sky sky"});
}

TEST_F(ReflectionPass, TheMainTargetDrawsClippedAndRestoresItsStates) {
    m_Targets.Create(2, false);
    m_Targets.SetViewFrom(m_View);
    // The view's update is open when the pass starts, so the pass has to interrupt it and make the
    // view current again afterwards.
    ASSERT_NE(m_View->BeginUpdate(), nullptr);
    m_Targets.RenderReflection(100.0f, nullptr, m_Targets.GetVisibleCells(), m_Parts, true);
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), m_View);  // drawing went back to the view
    m_View->EndUpdate();
    // The sky and the shadow are finished in their own targets before the main one is drawn.
    // Effect states are reset before the shadow, before the main target and once more at the end,
    // so neither step inherits states from the one before.
    const std::vector<std::string> expected = {"sky sky",       "reset",          "shadow begin",  "shadow shadowtarget",
                                               "shadow end",    "reset",          "gather",        "objects main",
                                               "trees alpha 75", "batches 1",     "reset"};
    EXPECT_EQ(m_Log, expected);
    // Mask 15 writes all four channels, alpha included, while the 7 expected after the pass writes
    // colour only.
    EXPECT_EQ(m_DrawStates, (std::vector<uint32_t>{Gfx::CULL_CCW, 15, 192, Gfx::CLIPPLANE0}));
    EXPECT_EQ(State(Gfx::RS_CULLMODE), Gfx::CULL_CW);
    EXPECT_EQ(State(Gfx::RS_COLORWRITEENABLE), 7u);
    EXPECT_EQ(State(Gfx::RS_ALPHAREF), 0u);
    EXPECT_EQ(State(Gfx::RS_CLIPPLANEENABLE), 0u);

    // The plane, taken back to the world through the view-projection,
    // passes through z = h - d / 1000 with its normal up.
    Kit::Camera* mirrored = m_Targets.GetMainCamera();
    // A height z is mirrored to 2h - z, here 200 - 600 = -400.
    EXPECT_NEAR(mirrored->GetFrame()->GetLTM()->pos.z, 2 * 100.0f - 600.0f, 1e-3);
    Gfx::Matrix view, projection, vp;
    mirrored->ComputeViewMatrix(&view);
    mirrored->ComputeProjectionMatrix(&projection);
    // Points are row vectors, so a point p reaches clip space as p * VP. Its product with the clip
    // plane equals p times (VP * plane), which is why the plane is multiplied as a column and no
    // inverse is needed.
    Gfx::MatrixMultiply(&vp, &view, &projection);
    // world plane = VP * clip plane (as a column).
    float world[4];
    for (int r = 0; r < 4; ++r) {
        world[r] = vp.m[r][0] * m_Plane[0] + vp.m[r][1] * m_Plane[1] + vp.m[r][2] * m_Plane[2] + vp.m[r][3] * m_Plane[3];
    }
    // A positive z means that the side kept is the upper one. It also makes the divisions below
    // valid.
    ASSERT_GT(world[2], 0.0f);
    EXPECT_NEAR(world[0] / world[2], 0.0f, 1e-4);
    EXPECT_NEAR(world[1] / world[2], 0.0f, 1e-4);
    // The view stands d = 600 - 100 = 500 above the water, so the plane lies 0.5 below the level,
    // at 99.5. The height where the plane crosses the z axis is -world[3] / world[2].
    EXPECT_NEAR(-world[3] / world[2], 100.0f - 500.0f / 1000.0f, 1e-2);

    // Render flag 16: no objects, trees or batches.
    m_Log.clear();
    m_Settings.SetFlag(ED::RenderFlagObjects, true);
    // The main camera is still mirrored from the pass before, at -400. Mirroring it once more
    // would put it back at 600, so it takes the view anew.
    m_Targets.SetViewFrom(m_View);
    m_Targets.RenderReflection(100.0f, nullptr, m_Targets.GetVisibleCells(), m_Parts, true);
    for (const std::string& line : m_Log) {
        // rfind with position 0 can match only at the start of the line, so this is a test for a
        // prefix.
        EXPECT_TRUE(line.rfind("objects", 0) != 0 && line.rfind("trees", 0) != 0 && line.rfind("batches", 0) != 0)
            << line;
    }
    // Level 1 draws no trees.
    m_Log.clear();
    m_Settings.SetFlag(ED::RenderFlagObjects, false);
    // The level changes and the last argument of the pass is false this time. The objects must
    // still be drawn exactly once.
    m_Targets.Create(1, false);
    m_Targets.SetViewFrom(m_View);
    m_Targets.RenderReflection(100.0f, nullptr, m_Targets.GetVisibleCells(), m_Parts, false);
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "objects main"), 1);
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "trees alpha 75"), 0);
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "batches 1"), 0);
}

TEST_F(ReflectionPass, TheMirroredCamerasFrustumSeesTheMirroredScene) {
    // What the view sees above the water at (0, 500, 300), the mirrored
    // camera sees at the mirrored point; the kit derives the frustum planes
    // from the mirrored view, so they face outward without turning.
    m_Targets.Create(1, false);
    m_Targets.SetViewFrom(m_View);
    Kit::Camera* camera = m_Targets.GetMainCamera();
    // The pass is not run here; the camera is mirrored directly, at level 0, so that each height
    // only changes its sign.
    ED::MirrorCamera(camera, 0.0f);
    ED::CFrustumCuller view(m_View), mirrored(camera);
    EXPECT_TRUE(view.Test(0, 500, 300, 10));
    EXPECT_TRUE(mirrored.Test(0, 500, -300, 10));
    // Measured from the mirrored camera at (0, -1000, -600), this point is about 1449 units deep.
    // The window of 0.5 reaches some 725 to the side there, far short of 3000.
    EXPECT_FALSE(mirrored.Test(3000, 500, -300, 10));   // beyond a side
    // The depth along the mirrored direction is about -1582 here.
    EXPECT_FALSE(mirrored.Test(0, -3000, -300, 10));    // behind
}

TEST_F(ReflectionPass, AViewStraightDownIsMirroredAndGetsItsDrawingBack) {
    // The view 2000 up looking straight down (the editor's top view) over
    // water at 1000: its mirror stands at 0 looking straight up, its update
    // begins, and the pass draws into the targets and gives drawing back.
    Kit::Matrix* m = m_Frame->GetMatrix();
    // With the direction along z, a cross product with the world's up axis would be zero, so this
    // view shows that the mirror still gets a full set of axes. The up axis lies along +y, as it
    // has to be at right angles to the direction.
    m->at = {0, 0, -1};
    m->up = {0, 1, 0};
    m->right = {-1, 0, 0};
    m->pos = {0, 0, 2000};
    m_Frame->UpdateObjects();
    m_Targets.Create(1, false);
    m_Targets.SetViewFrom(m_View);
    Kit::Camera* camera = m_Targets.GetMainCamera();
    ED::MirrorCamera(camera, 1000.0f);
    const Kit::Matrix* mirrored = camera->GetFrame()->GetLTM();
    // 2 * 1000 - 2000 = 0.
    EXPECT_NEAR(mirrored->pos.z, 0.0f, 1e-3);
    EXPECT_NEAR(mirrored->at.z, 1.0f, 1e-5);
    Gfx::Matrix view;
    EXPECT_TRUE(camera->ComputeViewMatrix(&view));
    ED::CFrustumCuller culler(camera);
    EXPECT_TRUE(culler.Test(0, 0, 500, 10));   // the mirror of (0, 0, 1500)
    EXPECT_FALSE(culler.Test(0, 0, -500, 10));  // behind it

    // Taken anew because MirrorCamera has already moved the camera above. Without this the pass
    // would mirror it back to 2000, looking down.
    m_Targets.SetViewFrom(m_View);
    ASSERT_NE(m_View->BeginUpdate(), nullptr);
    m_Targets.RenderReflection(1000.0f, nullptr, m_Targets.GetVisibleCells(), m_Parts, false);
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), m_View);
    m_View->EndUpdate();
    EXPECT_NE(std::find(m_Log.begin(), m_Log.end(), "sky sky"), m_Log.end());
    EXPECT_NE(std::find(m_Log.begin(), m_Log.end(), "objects main"), m_Log.end());
}

TEST_F(ReflectionPass, ATargetWhoseUpdateDoesNotBeginGivesDrawingBack) {
    ED::CRenderTarget target(64, Gfx::FMT_A8R8G8B8);
    ASSERT_NE(target.GetCamera(), nullptr);
    ASSERT_NE(m_View->BeginUpdate(), nullptr);
    {
        // The refusal lasts for this block only, so that the view's own update can begin again
        // when the target ends.
        Platform::FailPoints::Scoped refuse("kit.camera.beginupdate");
        target.BeginUpdate(3, {1, 2, 3, 4}, nullptr);
    }
    // The view was ended to make room and the target's camera did not begin, so no camera is
    // current in between.
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), nullptr);
    // The target still remembers the view it interrupted, although its own update never began.
    target.EndUpdate();
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), m_View);
    // Once given back, a second end changes nothing.
    target.EndUpdate();
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), m_View);
    m_View->EndUpdate();
}

TEST_F(ReflectionPass, ARenderTargetWithoutItsColourRasterLeavesNothingBehind) {
    ED::CRenderTarget target(64, Gfx::FMT_A8R8G8B8);
    ASSERT_NE(target.GetCamera(), nullptr);
    ASSERT_NE(target.GetRaster(), nullptr);
    EXPECT_NE(target.GetCamera()->GetZRaster(), nullptr);
    // Without a current camera EndUpdate does nothing; with the view as the
    // current one drawing goes back to it.
    target.EndUpdate();
    ASSERT_NE(m_View->BeginUpdate(), nullptr);
    target.BeginUpdate(3, {1, 2, 3, 4}, nullptr);
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), target.GetCamera());
    target.EndUpdate();
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), m_View);
    m_View->EndUpdate();

    ED::CRenderTarget bad(0, Gfx::FMT_A8R8G8B8);  // no raster of size 0
    EXPECT_EQ(bad.GetCamera(), nullptr);
    EXPECT_EQ(bad.GetRaster(), nullptr);
    // A target without a camera must take both calls without harm, as callers may not know that
    // its creation failed.
    bad.BeginUpdate(3, {0, 0, 0, 0}, nullptr);
    bad.EndUpdate();

    // The depth raster is made, the colour raster is refused: the camera
    // and the depth raster go again.
    const uint64_t rasters = Kit::Detail::LiveRasterCount();
    {
        Platform::FailPoints::Scoped refuse("gfx.CreateTexture");
        ED::CRenderTarget refused(64, Gfx::FMT_A8R8G8B8);
        EXPECT_EQ(refused.GetCamera(), nullptr);
        EXPECT_EQ(refused.GetRaster(), nullptr);
        // Checked while the object still lives, which shows that the constructor itself released
        // the depth raster. The second check, after the block, shows that the destructor does not
        // release anything twice.
        EXPECT_EQ(Kit::Detail::LiveRasterCount(), rasters);
    }
    EXPECT_EQ(Kit::Detail::LiveRasterCount(), rasters);
}

}  // namespace
