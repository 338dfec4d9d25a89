// The water resources and the shore-wave effects without drawing: the
// refraction's clip height, the monsoon blend of a level's colour (into
// copies: the water-type records stay as read, however often a frame
// blends them), the key-frame offsets a shore wave's layer gets, and the
// ice reflection target that follows the Reflections option.

#include <gtest/gtest.h>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Water/WaterResources.h"
#include "EDisplay/Services/Water/WaterShoreWaves.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

TEST(WaterResources, RefractionClipsJustAboveTheLevel) {
    // A 250th of the camera's height over the level, plus 10.
    EXPECT_FLOAT_EQ(ED::CWaterResources::RefractionClipHeight(2000.0f, 3000.0f), 2014.0f);
    EXPECT_FLOAT_EQ(ED::CWaterResources::RefractionClipHeight(2000.0f, 1000.0f), 2014.0f);
    EXPECT_FLOAT_EQ(ED::CWaterResources::RefractionClipHeight(500.0f, 500.0f), 510.0f);
}

TEST(WaterResources, MonsoonBlendsIntoCopiesOfTheTypesColours) {
    ED::CWaterProps props;
    props.GetWaterTypes().resize(2);
    ED::CWaterTypeProps& lake = props.GetWaterTypes()[1];
    lake.Color = {200, 100, 50, 0};  // blue, green, red, alpha
    lake.TransparencyFactor = 0.2f;
    ED::CDisplayProps display;
    display.MonsunWaterColor = {90, 80, 50, 255};  // red, green, blue, alpha
    display.MonsunWaterTransparency = 0.6f;
    float monsoon = 0.0f;
    ED::SWaterResourcesParams params;
    params.Props = &props;
    params.DisplayProps = &display;
    params.MonsunWater = [&monsoon] { return monsoon; };
    ED::CWaterResources resources(params);

    struct Case {
        float m;
        uint8_t blue, green, red;
        float transparency;
    };
    for (const Case& c : {Case{0.0f, 200, 100, 50, 0.2f}, Case{1.0f, 50, 80, 90, 0.6f}, Case{0.5f, 125, 90, 70, 0.4f}}) {
        monsoon = c.m;
        uint8_t colour[4];
        float transparency = 0.0f;
        resources.BlendMonsoon(lake, colour, transparency);
        EXPECT_EQ(colour[0], c.blue) << c.m;
        EXPECT_EQ(colour[1], c.green) << c.m;
        EXPECT_EQ(colour[2], c.red) << c.m;
        EXPECT_NEAR(transparency, c.transparency, 1e-5f) << c.m;
    }
    // The level's step, frame after frame at full monsoon: the refraction's
    // colour is the monsoon's each time, the record keeps its own.
    monsoon = 1.0f;
    ED::SWaterLevelPassParts parts;
    for (int frame = 0; frame < 3; ++frame) resources.RenderLevelRefraction(1950.0f, 1, true, parts);
    const Platform::Gfx::Vec4& refraction = resources.GetRefractionWaterColor();
    EXPECT_NEAR(refraction.x, 90.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(refraction.z, 50.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(refraction.w, 0.6f, 1e-5f);
    EXPECT_EQ(lake.Color.Blue, 200);
    EXPECT_EQ(lake.Color.Red, 50);
    EXPECT_FLOAT_EQ(lake.TransparencyFactor, 0.2f);
    // A type beyond the table leaves the colour as it was.
    resources.RenderLevelRefraction(1950.0f, 7, true, parts);
    EXPECT_NEAR(resources.GetRefractionWaterColor().x, 90.0f / 255.0f, 1e-5f);
}

TEST(WaterShoreWaves, OnlyKeyFrameAnimatedLayersGetTheirOffsets) {
    ED::CWaterProps props;
    auto& waves = props.GetShoreWaves();
    waves.resize(3);
    for (ED::CShoreWave& wave : waves) {
        wave.ShoreWaveAnimDuration = 2.0f;
        wave.KeyFrames = {{0.0f, 0.0f, 1.0f}, {0.2f, 0.4f, 2.0f}, {0.6f, 1.0f, 0.0f}};
    }
    waves[1].AnimationType = 1;
    waves[2].AnimationType = 2;
    ED::CWaterShoreWaves shoreWaves(props, nullptr, nullptr, nullptr, nullptr);
    shoreWaves.SetShoreWaveTime(1.0f);
    // No effect: nothing begins, but the animated record's offsets are
    // computed for the frame.
    EXPECT_FALSE(shoreWaves.BeginShoreWave(2, 0));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shoreWaves.GetLastOffsets()[i], 0.0f) << i;
    EXPECT_FALSE(shoreWaves.BeginShoreWave(1, 0));
    float expected[8];
    ED::ComputeShoreWaveOffsets(waves[1], 1.0f, expected);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(shoreWaves.GetLastOffsets()[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(shoreWaves.GetLastOffsets()[1], 0.4f);
    // Out-of-range records and layers begin nothing.
    EXPECT_FALSE(shoreWaves.BeginShoreWave(3, 0));
    EXPECT_FALSE(shoreWaves.BeginShoreWave(1, 2));
}

class WaterIceReflectionsTest : public Platform::Kit::Testing::KitDeviceTest {};

TEST_F(WaterIceReflectionsTest, TheTargetFollowsTheReflectionsOption) {
    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = hardware.LocalVideoMemory = 2048LL << 20;
    hardware.MaxTextureWidth = 4096;
    ED::CRenderQualityOptions options(hardware, nullptr);
    options.SetUserOption(ED::QualityReflections, 2);
    ASSERT_EQ(options.Get(ED::QualityReflections), 2);
    ED::CWaterIceReflections ice(&options);
    ASSERT_NE(ice.GetRaster(), nullptr);
    EXPECT_EQ(ice.GetRaster()->GetWidth(), 1024);
    EXPECT_EQ(ice.GetRaster()->GetHeight(), 1024);
    EXPECT_NE(ice.GetCamera(), nullptr);
    options.SetUserOption(ED::QualityReflections, 1);
    ASSERT_EQ(options.Get(ED::QualityReflections), 1);
    ASSERT_NE(ice.GetRaster(), nullptr);
    EXPECT_EQ(ice.GetRaster()->GetWidth(), 512);
    options.SetUserOption(ED::QualityReflections, 0);
    EXPECT_EQ(ice.GetRaster(), nullptr);
    EXPECT_EQ(ice.GetCamera(), nullptr);
    EXPECT_EQ(ice.GetBuildCount(), 2u);
    // The same level again makes nothing new.
    options.SetUserOption(ED::QualityReflections, 0);
    EXPECT_EQ(ice.GetBuildCount(), 2u);
}

}  // namespace
