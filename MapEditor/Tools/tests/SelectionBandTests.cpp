// The selection tool's rubber band over the kit stand-in: its corners lie
// on the rays of the band's pixels, in front of the near plane, and it is
// drawn as four lines with the depth test off, the render states given
// back afterwards; nothing is drawn without a camera.

#include <gtest/gtest.h>

#include "MapEditor/Tools/EntitySelection/SelectionBand.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Tools/Testing/ToolSceneTest.h"

namespace {

using namespace ToolsTest;

using SelectionBand = CToolSceneTest;

TEST_F(SelectionBand, TheCornersShowAtTheBandsPixelsInFrontOfTheCamera) {
    struct SCase {
        float X0, Y0, X1, Y1;
    };
    // Dragged down-right, up-left, and a band across the whole raster.
    const SCase cases[] = {{20, 15, 100, 90}, {150, 110, 3, 7}, {0, 0, kRasterWidth - 1, kRasterHeight - 1}};
    for (const SCase& band : cases) {
        Kit::Vec3 corners[4];
        ASSERT_TRUE(SelectionBandCorners(Camera, band.X0, band.Y0, band.X1, band.Y1, corners));
        const Kit::Vec2 expected[4] = {{band.X0, band.Y0}, {band.X1, band.Y0}, {band.X1, band.Y1}, {band.X0, band.Y1}};
        Kit::Matrix view{};
        ASSERT_TRUE(Camera->GetViewMatrix(&view));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "band " << band.X0 << "," << band.Y0 << " corner " << i);
            EXPECT_EQ(PixelOf(corners[i]).x, expected[i].x);
            EXPECT_EQ(PixelOf(corners[i]).y, expected[i].y);
            Kit::Vec3 v{};
            Kit::V3dTransformPoint(&v, corners[i], view);
            EXPECT_GT(v.z, Camera->GetNearClipPlane());
            EXPECT_LT(v.z, 2 * Camera->GetNearClipPlane() + 20.0f);
        }
    }
}

TEST_F(SelectionBand, IsDrawnAsFourLinesWithoutTheDepthTestAndTheStatesComeBack) {
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    uintptr_t zTest = 0, zWrite = 0;
    Kit::RenderStateGet(Kit::RS::ZTestEnable, &zTest);
    Kit::RenderStateGet(Kit::RS::ZWriteEnable, &zWrite);
    ASSERT_EQ(zTest, 1u);
    DeviceTrace().Clear();
    EXPECT_TRUE(RenderSelectionBand(20, 15, 100, 90));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 1u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*(LINELIST*"), 1u) << DeviceTrace().Dump();
    EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"SetRenderState(ZENABLE,0)", "Draw*",
                                                            "SetRenderState(ZENABLE,1)"}));
    uintptr_t after = 0;
    Kit::RenderStateGet(Kit::RS::ZTestEnable, &after);
    EXPECT_EQ(after, zTest);
    Kit::RenderStateGet(Kit::RS::ZWriteEnable, &after);
    EXPECT_EQ(after, zWrite);
    Camera->EndUpdate();

    // Outside the camera's update there is no camera to draw with.
    DeviceTrace().Clear();
    EXPECT_FALSE(RenderSelectionBand(20, 15, 100, 90));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);
}

}  // namespace
