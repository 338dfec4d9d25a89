/*
 * Checks the display's cameras against a test device, together with the entity flags, the
 * selection list and the path visualizer. The camera tests read the kit camera behind each
 * wrapper: its view window, rasters, frame and membership in a world. Failure is provoked through
 * a named fail point on raster creation, and drawing is checked by counting calls in the device
 * trace. Worlds are declared before the cameras placed in them, so the cameras are destroyed
 * first.
 */
#include <gtest/gtest.h>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/SampleModels.h"

namespace {

using namespace EDTest;
namespace Kit = Platform::Kit;

using CameraTest = Platform::Kit::Testing::KitDeviceTest;

// The expected factor is the override's aspect ratio divided by the view's 4:3. 1600 × 900 gives
// 1.778 / 1.333 = 1.333, which widens x. 600 × 600 gives 0.75, which leaves x alone and divides y,
// 0.5 / 0.75 = 0.667. 804 × 600 gives 1.005 and counts as equal.
TEST_F(CameraTest, TheViewWindowIsCorrectedByTheAspectRatio) {
    struct SCase {
        int32_t OverrideWidth, OverrideHeight;
        float X, Y;
    };
    // View 4:3 (800 × 600).
    const SCase cases[] = {
        {1600, 900, 1.0f * (16.0f / 9.0f) / (4.0f / 3.0f), 0.5f},  // wider in x
        {800, 600, 1.0f, 0.5f},                                     // equal
        {804, 600, 1.0f, 0.5f},                                     // within 1 %
        {600, 600, 1.0f, 0.5f / 0.75f},                             // taller in y
    };
    for (const SCase& c : cases) {
        ED::CWorld world;
        ED::CCameraEx camera(800, 600, c.OverrideWidth, c.OverrideHeight, 32, &world);
        camera.SetViewWindow(1.0f, 0.5f);
        EXPECT_NEAR(camera.GetKitCamera()->GetViewWindow().x, c.X, 1e-5f) << c.OverrideWidth;
        EXPECT_NEAR(camera.GetKitCamera()->GetViewWindow().y, c.Y, 1e-5f) << c.OverrideWidth;
    }
}

TEST_F(CameraTest, TheMainCameraSitsInTheWorldAndKeepsItsHalfWidthOnResize) {
    ED::CWorld world;
    {
        // An override size of 0 × 0 is used here for a camera without aspect correction. The inner
        // scope ends the camera while the world still exists, so its removal from the world can be
        // checked.
        ED::CCameraEx camera(800, 600, 0, 0, 32, &world);
        Kit::Camera* kit = camera.GetKitCamera();
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->GetNearClipPlane(), 100.0f);
        EXPECT_EQ(kit->GetFarClipPlane(), 10000.0f);
        ASSERT_EQ(world.GetKitWorld()->Cameras().size(), 1u);
        EXPECT_EQ(world.GetKitWorld()->Cameras()[0], kit);
        camera.SetViewWindow(0.8f, 0.6f);
        camera.Resize(400, 400);
        EXPECT_EQ(kit->GetRaster()->GetWidth(), 400);
        EXPECT_EQ(kit->GetZRaster()->GetHeight(), 400);
        EXPECT_NEAR(kit->GetViewWindow().x, 0.8f, 1e-5f);
        // The half width stays at 0.8 and the half height follows from the new shape: 0.8 / (400 /
        // 400) = 0.8 instead of 0.6.
        EXPECT_NEAR(kit->GetViewWindow().y, 0.8f, 1e-5f);
        // A resize to the size it has keeps its rasters and still sets the
        // window.
        Kit::Raster* colour = kit->GetRaster();
        Kit::Raster* z = kit->GetZRaster();
        camera.SetViewWindow(0.8f, 0.6f);
        camera.Resize(400, 400);
        EXPECT_EQ(kit->GetRaster(), colour);
        EXPECT_EQ(kit->GetZRaster(), z);
        EXPECT_NEAR(kit->GetViewWindow().y, 0.8f, 1e-5f);
    }
    EXPECT_TRUE(world.GetKitWorld()->Cameras().empty());
}

// With a half window of 320 × 240 around the centre (320, 240), the view spans x from 0 to 640 and
// y from 0 to 480, so one unit is one pixel. The right and up axes are negated to put the origin
// at the top left.
TEST_F(CameraTest, TheGUICameraPutsPixelZeroAtTheTopLeft) {
    ED::CGUIScene scene(640, 480, 32, 0, 0);
    ED::CGUICamera* camera = scene.GetCamera();
    ASSERT_NE(camera->GetKitCamera(), nullptr);
    EXPECT_EQ(camera->GetKitCamera()->GetProjection(), Kit::Projection::Parallel);
    EXPECT_NEAR(camera->GetAspect(), 640.0f / 480.0f, 1e-6f);
    const Kit::Matrix* m = camera->GetKitCamera()->GetFrame()->GetLTM();
    EXPECT_EQ(m->right.x, -1.0f);
    EXPECT_EQ(m->up.y, -1.0f);
    EXPECT_EQ(m->at.z, 1.0f);
    EXPECT_EQ(m->pos.x, 320.0f);
    EXPECT_EQ(m->pos.y, 240.0f);
    EXPECT_EQ(camera->GetKitCamera()->GetViewWindow().x, 320.0f);
    EXPECT_EQ(camera->GetKitCamera()->GetViewWindow().y, 240.0f);
    ASSERT_EQ(scene.GetKitWorld()->Lights().size(), 1u);
    EXPECT_EQ(scene.GetKitWorld()->Cameras().size(), 1u);
    camera->Resize(200, 100);
    // The matrix is fetched again after the resize, and the centre has moved to half of 200 × 100.
    // The negated axis must survive.
    m = camera->GetKitCamera()->GetFrame()->GetLTM();
    EXPECT_EQ(m->pos.x, 100.0f);
    EXPECT_EQ(m->pos.y, 50.0f);
    EXPECT_EQ(m->right.x, -1.0f);
}

TEST_F(CameraTest, AFailedRasterLeavesNoCamera) {
    {
        // The scope limits the fail point to this one call, so the world below is made without it.
        Platform::FailPoints::Scoped fail("kit.raster.create");
        EXPECT_EQ(ED::CreateKitCamera(64, 64, 32), nullptr);
    }
    ED::CWorld world;
    Platform::FailPoints::Scoped fail("kit.raster.create");
    // The constructor has to cope with a missing kit camera: the object stays usable, refuses to
    // begin an update and does not enter the world.
    ED::CCameraEx camera(64, 64, 0, 0, 32, &world);
    EXPECT_EQ(camera.GetKitCamera(), nullptr);
    EXPECT_FALSE(camera.BeginUpdate());
    EXPECT_TRUE(world.GetKitWorld()->Cameras().empty());
}

// The fields are HasProperties, RenderInFoW and HighQualityOnly. Type 0 sets the last two but has
// no properties, so it stays 0. Type 4 gives 1 + 4 = 5, and type 99 lies past the end and reads as
// 0.
TEST(DisplayEntitiesTypeFlags, AreRenderInFoWPlusQuality) {
    const std::vector<ED::SEntityTypeDisplayFlags> types = {
        {false, true, true}, {true, false, false}, {true, true, false}, {true, false, true}, {true, true, true}};
    const ED::CEntitiesTypeFlags flags(types);
    EXPECT_EQ(flags.Get(0), 0);
    EXPECT_EQ(flags.Get(1), 2);
    EXPECT_EQ(flags.Get(2), 3);
    EXPECT_EQ(flags.Get(3), 4);
    EXPECT_EQ(flags.Get(4), 5);
    EXPECT_EQ(flags.Get(99), 0);
}

TEST(DisplaySelectionList, KeepsIDsUnique) {
    ED::CSelectionList list;
    list.Add(42);
    list.Add(7);
    list.Add(42);
    // The second 42 is dropped and the first keeps its place in front of 7.
    EXPECT_EQ(list.GetIDs(), (std::vector<uint32_t>{42, 7}));
    EXPECT_TRUE(list.Contains(7));
    list.Clear();
    EXPECT_FALSE(list.Contains(42));
}

// The ground rises with x, so a vertex height shows that the landscape was asked: x = 100 gives
// 10, plus 25 above ground makes 35.
class CFlatLandscape final : public ED::IDisplayLandscape {
public:
    float GetSurfaceHeight(float, float) const override { return 0.0f; }
    bool GetHeight(float x, float, float& height) const override {
        height = x / 10.0f;
        return true;
    }
    bool IntersectRay(const ED::SRay&, float[3]) const override { return false; }
};

// Of the four paths handed in, three are kept. The first has a start and one point; the second
// loses its start because x is 0, leaving two points; the third loses its start too and keeps a
// single vertex.
TEST_F(CameraTest, ThePathVisualizerKeepsOneOwnersPathsAndDrawsThemAdditively) {
    CFlatLandscape landscape;
    ED::CPathVisualizer paths(&landscape);
    paths.SetOwner(1);
    paths.AddPath(100.0f, 200.0f, {{300.0f, 400.0f}}, 0xFF00FF00u);
    paths.AddPath(0.0f, 200.0f, {{500.0f, 600.0f}, {700.0f, 800.0f}}, 0xFFFF0000u);
    paths.AddPath(0.0f, 0.0f, {{10.0f, 10.0f}}, 0xFFFFFFFFu);
    // Handed in again (the next frame of the same turn): kept once.
    paths.AddPath(100.0f, 200.0f, {{300.0f, 400.0f}}, 0xFF00FF00u);
    ASSERT_EQ(paths.GetPaths().size(), 3u);
    ASSERT_EQ(paths.GetPaths()[0].size(), 2u);
    EXPECT_EQ(paths.GetPaths()[0][0].pos.x, 100.0f);
    EXPECT_EQ(paths.GetPaths()[0][0].pos.z, 10.0f + 25.0f);
    EXPECT_EQ(paths.GetPaths()[0][1].normal.z, 1.0f);
    EXPECT_EQ(paths.GetPaths()[0][1].argb, 0xFF00FF00u);
    // x = 0 starts at the first point.
    ASSERT_EQ(paths.GetPaths()[1].size(), 2u);
    EXPECT_EQ(paths.GetPaths()[1][0].pos.x, 500.0f);

    // These values differ from the ones Render sets, so finding them afterwards proves that it
    // restored the states.
    Kit::RenderStateSet(Kit::RS::SrcBlend, Kit::BLEND_SRCALPHA);
    Kit::RenderStateSet(Kit::RS::DestBlend, Kit::BLEND_INVSRCALPHA);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 1);
    ED::CCameraEx camera(64, 64, 0, 0, 32, nullptr);
    ASSERT_TRUE(camera.BeginUpdate());
    // Cleared after the update has begun, so that only draws made from here on are counted.
    DeviceTrace().Clear();
    paths.Render();
    camera.EndUpdate();
    // Two paths of two or more vertices are drawn; the single-vertex one is
    // not.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 2u);
    uintptr_t source = 0, destination = 0, zWrite = 0;
    Kit::RenderStateGet(Kit::RS::SrcBlend, &source);
    Kit::RenderStateGet(Kit::RS::DestBlend, &destination);
    Kit::RenderStateGet(Kit::RS::ZWriteEnable, &zWrite);
    EXPECT_EQ(source, Kit::BLEND_SRCALPHA);
    EXPECT_EQ(destination, Kit::BLEND_INVSRCALPHA);
    EXPECT_EQ(zWrite, 1u);

    // Setting the same owner again must not drop the paths; only a real change does.
    paths.SetOwner(1);
    EXPECT_EQ(paths.GetPaths().size(), 3u);
    paths.SetOwner(2);
    EXPECT_TRUE(paths.GetPaths().empty());
}

}  // namespace

namespace {

// The result is the squared distance to the sphere's centre minus the squared radius, not the
// square of the distance to its surface. At 300 units a radius of 10 would give 90000 - 100 =
// 89900, whereas the surface distance squared would be 84100.
TEST_F(CameraTest, TheDistanceToAnAtomicLeavesOutItsBoundingSphere) {
    ED::CCameraEx camera(64, 64, 0, 0, 32, nullptr);
    Kit::Clump* clump = Platform::Kit::Testing::MakeSampleClump();
    ASSERT_NE(clump, nullptr);
    ASSERT_FALSE(clump->Atomics().empty());
    Kit::Atomic* atomic = clump->Atomics()[0];
    const Kit::Sphere sphere = *atomic->GetWorldBoundingSphere();
    // Replace sets the position outright, so the camera ends up exactly 300 units from the centre
    // along x.
    camera.GetKitCamera()->GetFrame()->Translate({sphere.center.x + 300.0f, sphere.center.y, sphere.center.z},
                                                 Kit::Combine::Replace);
    EXPECT_NEAR(camera.GetDistanceSquaredToAtomic(atomic), 300.0f * 300.0f - sphere.radius * sphere.radius, 1.0f);
    EXPECT_EQ(camera.GetDistanceSquaredToAtomic(nullptr), 0.0f);
    Kit::Clump::Destroy(clump);
}

}  // namespace
