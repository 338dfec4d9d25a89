/*
 * Checks the limits for one modest card, first by asking the limits object directly and then by
 * reading an options file through RenderOptions. The second path shows that requested levels above
 * the card's maximum are lowered, and that the conversion to a quality record and back loses
 * nothing.
 */
#include <gtest/gtest.h>

#include "MapEditor/DisplayLimits/DisplayRenderLimits.h"
#include "TwLib/Settings/IniFile.h"

namespace {

constexpr int64_t kMB = 0x100000;

ED::SQualityHardware SmallCard() {
    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = 128 * kMB;
    hardware.LocalVideoMemory = 64 * kMB;
    hardware.ScreenHeight = 600;
    // The two texture values differ on purpose: the expected setting of 1 can then only come from
    // BestTextureQuality.
    hardware.TextureQuality = 3;
    hardware.BestTextureQuality = 1;
    hardware.MaxTextureWidth = 2048;
    hardware.MaxAnisotropy = 8;
    return hardware;
}

TEST(DisplayRenderLimits, AnswersFromTheQualityOptions) {
    const CDisplayRenderLimits limits(SmallCard());
    EXPECT_FALSE(limits.IsPixelShaderBelow2());
    EXPECT_EQ(limits.GetTextureResolutionSetting(), 1);
    EXPECT_EQ(limits.GetTerrainLimit(3, true), 1);
    EXPECT_EQ(limits.GetShadowLimit(3, 0, true), 3);
    EXPECT_EQ(limits.GetReflectionLimit(3, 0, 0, true), 0);  // the low-shader flag allows none
    // Same arguments as the line before except for the flag, so the step from 0 to 2 is due to
    // noShader alone.
    EXPECT_EQ(limits.GetReflectionLimit(3, 0, 0, false), 2);

    SRenderLevels minimum;
    SRenderLevels maximum;
    limits.GetLevelRange(false, minimum, maximum);
    EXPECT_EQ(minimum, SRenderLevels{});
    EXPECT_EQ(maximum.Anisotropy, 2);
    EXPECT_EQ(maximum.Clutter, 4);
    EXPECT_EQ(maximum.Ornamental, 1);
    EXPECT_EQ(maximum.EdgeSmoothing, 2);
    SRenderLevels lowMaximum;
    limits.GetLevelRange(true, minimum, lowMaximum);
    // With lowEnd set the range itself loses reflections, although the card description is the
    // same as before.
    EXPECT_EQ(lowMaximum.Reflections, 0);

    ED::SQualityHardware old = SmallCard();
    old.PixelShader20 = false;
    EXPECT_TRUE(CDisplayRenderLimits(old).IsPixelShaderBelow2());
}

TEST(DisplayRenderLimits, RenderOptionsFromAnOptionsFileAreLimitedByTheCard) {
    const CDisplayRenderLimits limits(SmallCard());
    Tw::IniFile options;
    options.SetInt("Display", "Terrain", 2);
    options.SetInt("Display", "Anisotropy", 4);
    options.SetInt("Display", "TextureResolution", 0);  // texture level 3
    RenderOptions render(limits);
    render.ReadFromOptions(options);
    // The file asks for terrain 2 and anisotropy 4; the card allows 1 and 2, and those are the
    // levels that remain.
    EXPECT_EQ(render.GetLevels().Terrain, 1);
    EXPECT_EQ(render.GetLevels().Anisotropy, 2);
    const ED::SRenderQuality quality = ToRenderQuality(render.GetLevels());
    EXPECT_EQ(quality[ED::QualityTerrainQuality], 1);
    EXPECT_EQ(ToRenderLevels(quality), render.GetLevels());
}

}  // namespace
