// The shadow maps on the recording device: which depth technique a card's
// formats choose, resources and effect options following the size option,
// the device's texture limit, the proxy making a new map when the user's
// size changes, and a raster that cannot be made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Shadows/ShadowMap.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;

// An effect that draws nothing but can be begun, for the planar map's two.
constexpr const char* kShadowTestEffect =
    "// tw-effect 1\n#include \"Common.fxh\"\nfloat4x4 g_ShadowMapTexTrans;\ntexture g_TexShadowMap;\n"
    "technique T { pass P0 { } }\n";

class ShadowMapTest : public TwRwTest::CEffectsTest {
protected:
    void Start(bool planar = false) {
        TwRw::SetForcePS13(planar);
        AddBoth("ShadowMapPlanarGenerate.fx", kShadowTestEffect);
        AddBoth("LandscapeShadowPlanar.fx", kShadowTestEffect);
        ASSERT_NE(Create(), nullptr);
        ED::SQualityHardware hardware;
        hardware.MaxTextureWidth = 4096;
        hardware.UsableVideoMemory = hardware.LocalVideoMemory = 1024 * 0x100000LL;
        m_Quality = std::make_unique<ED::CRenderQualityOptions>(hardware, nullptr);
    }
    void TearDown() override {
        m_Quality.reset();
        TwRw::SetForcePS13(false);
        CEffectsTest::TearDown();
    }
    ED::SShadowMapContext Context() {
        ED::SShadowMapContext context;
        context.Effects = m_Effects;
        context.Quality = m_Quality.get();
        context.Light = [] {
            ED::SLightFrame light;
            light.At = {0.0f, 0.0f, -1.0f};
            return light;
        };
        context.MainCamera = [] { return static_cast<Platform::Kit::Camera*>(nullptr); };
        return context;
    }
    bool Option(const char* name) { return m_Effects->GetOptions()->IsOptionSet(name); }

    std::unique_ptr<ED::CRenderQualityOptions> m_Quality;
};

// The formats a card offers choose the depth technique, its use option and
// its depth format; only the DF24 path asks for Fetch4.
TEST_F(ShadowMapTest, TheCardsFormatsChooseTheTechnique) {
    const struct {
        bool D16, DF24, DF16;
        ED::CShadowMapNV::ETechnique Technique;
        const char* UseOption;
        uint32_t Format;
        const char* Logged;
    } cases[] = {
        {true, true, false, ED::CShadowMapNV::TechniqueDepthTexture, "UseShadowMapNV", Gfx::FMT_D16, "NVidia PCF"},
        {false, true, false, ED::CShadowMapNV::TechniqueDepthTexture, "UseShadowMapATIF4", Gfx::FMT_DF24, "ATI Fetch4"},
        {false, false, true, ED::CShadowMapNV::TechniqueDF16, "UseShadowMapATI", Gfx::FMT_DF16, "DF16"},
        {false, false, false, ED::CShadowMapNV::TechniqueNone, "", Gfx::FMT_UNKNOWN, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.UseOption);
        TearDown();
        SetUp();
        Gfx::SetProfileFormat(m_Profile, Gfx::FMT_D16, c.D16);
        Gfx::SetProfileFormat(m_Profile, Gfx::FMT_DF24, c.DF24);
        Gfx::SetProfileFormat(m_Profile, Gfx::FMT_DF16, c.DF16);
        Start();
        ED::CShadowMapNV map(Context());
        EXPECT_EQ(map.GetTechnique(), c.Technique);
        EXPECT_EQ(map.GetUseOptionName(), c.UseOption);
        EXPECT_EQ(map.GetDepthFormat(), c.Format);
        EXPECT_EQ(map.IsValid(), c.Technique != ED::CShadowMapNV::TechniqueNone);
        if (c.Logged != nullptr) EXPECT_NE(Log().find(c.Logged), std::string::npos) << Log();
        if (c.Technique == ED::CShadowMapNV::TechniqueNone) {
            EXPECT_EQ(Log().find("for shadowmap"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(Option(c.UseOption));
        EXPECT_EQ(map.GetShadowTexture() != nullptr, true);
        DeviceTrace().Clear();
        map.ApplyToEffect(nullptr);
        EXPECT_EQ(Platform::Count(DeviceTrace(), "SetSamplerState(0,MIPMAPLODBIAS,GET4)"), c.DF24 && !c.D16 ? 1u : 0u)
            << DeviceTrace().Dump();
    }
}

// Option 0: no resources and the use option off; a size comes back with
// its resources and options, at the side the option names.
TEST_F(ShadowMapTest, ResourcesAndOptionsFollowTheSizeOption) {
    Start();
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 0);
    ED::CShadowMapNV map(Context());
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.GetCamera(), nullptr);
    EXPECT_EQ(map.GetShadowTexture(), nullptr);
    EXPECT_FALSE(Option("UseShadowMapNV"));
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 2);
    EXPECT_TRUE(map.IsValid());
    EXPECT_TRUE(Option("UseShadowMapNV"));
    EXPECT_EQ(map.GetSize(), 1024);
    ASSERT_NE(map.GetCamera(), nullptr);
    EXPECT_EQ(map.GetCamera()->GetZRaster()->GetWidth(), 1024);
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 0);
    EXPECT_FALSE(map.IsValid());
    EXPECT_FALSE(Option("UseShadowMapNV"));
    // The frame's switch for a frame whose map is not valid.
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 1);
    map.SetUseOption(false);
    EXPECT_FALSE(Option("UseShadowMapNV"));
}

// Option 4 on a card of 2048 texels: a depth map of 2048; the planar map
// asks for the option's side all the same.
TEST_F(ShadowMapTest, TheCardsTextureLimitCapsTheDepthMapOnly) {
    m_Profile.SetNumber(Gfx::ProfileKey::MaxTextureWidth, 2048).SetNumber(Gfx::ProfileKey::MaxTextureHeight, 2048);
    Start();
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 4);
    ASSERT_EQ(m_Quality->Get(ED::QualityShadowMapSize), 4);
    {
        DeviceTrace().Clear();
        ED::CShadowMapNV depth(Context());
        EXPECT_EQ(depth.GetSize(), 2048);
        EXPECT_EQ(Platform::Count(DeviceTrace(), "CreateTexture(2048,2048,1,0x2,D16,*"), 1u)
            << DeviceTrace().Dump();
    }
    ED::CShadowMapPlanar planar(Context());
    EXPECT_NE(Platform::Kit::GetLastErrorMessage().find("4096 x 4096"), std::string::npos)
        << Platform::Kit::GetLastErrorMessage();
    // The card refuses it: no shadows, not a crash.
    EXPECT_FALSE(planar.IsValid());
    EXPECT_EQ(planar.GetCamera(), nullptr);
}

// The planar map: both effects loaded make it valid, its two options are
// on while it has resources.
TEST_F(ShadowMapTest, ThePlanarMapSwitchesItsOptionsWithItsResources) {
    Start(true);
    ED::CShadowMapPlanar map(Context());
    EXPECT_TRUE(map.IsValid());
    EXPECT_TRUE(map.IsPlanar());
    EXPECT_TRUE(Option("GenShadowMapPlanar"));
    EXPECT_TRUE(Option("DoNotUseShadowMap"));
    EXPECT_EQ(map.GetShadowTexture(), map.GetColorTexture());
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 0);
    EXPECT_FALSE(Option("GenShadowMapPlanar"));
    EXPECT_FALSE(Option("DoNotUseShadowMap"));
    EXPECT_EQ(map.GetColorTexture(), nullptr);
}

// The proxy makes a new map when the user's size changes (and only then);
// the factory makes the planar map for the pixel-shader 1.3 effects.
TEST_F(ShadowMapTest, TheProxyMakesANewMapForANewSize) {
    Start();
    ED::CShadowMapProxy proxy(Context());
    const ED::IShadowMap* first = proxy.GetMap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(proxy.GetSize(), 1024);
    EXPECT_STREQ(m_Effects->m_ShadowEffectProperty, "EffectProperty_ShadowMapEffect");
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 2);
    EXPECT_EQ(proxy.GetMap(), first);
    m_Quality->SetUserOption(ED::QualityShadowMapSize, 1);
    EXPECT_NE(proxy.GetMap(), first);
    EXPECT_EQ(proxy.GetSize(), 512);
    EXPECT_TRUE(proxy.IsValid());
    EXPECT_FALSE(proxy.IsPlanar());
    m_Effects->m_ForcePS13 = true;
    std::unique_ptr<ED::IShadowMap, void (*)(ED::IShadowMap*)> planar(ED::CreateShadowMap(false, Context()),
                                                                       [](ED::IShadowMap* m) { m->Release(); });
    EXPECT_TRUE(planar->IsPlanar());
    EXPECT_STREQ(m_Effects->m_ShadowEffectProperty, "EffectProperty_PlanarShadowEffect");
}

// A raster the kit cannot make leaves the map without resources, reported.
TEST_F(ShadowMapTest, ARasterThatCannotBeMadeLeavesTheMapInvalid) {
    Start();
    Platform::FailPoints::Arm("kit.raster.create", 1);
    ED::CShadowMapNV map(Context());
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.GetCamera(), nullptr);
    EXPECT_FALSE(Option("UseShadowMapNV"));
    EXPECT_NE(Log().find("Shadow z-raster creation failed."), std::string::npos) << Log();
    Platform::FailPoints::Arm("kit.raster.create", 2);
    ED::CShadowMapNV second(Context());
    EXPECT_FALSE(second.IsValid());
}

// A device reset: the depth texture goes with the loss and comes back.
TEST_F(ShadowMapTest, TheDepthTextureFollowsTheDevice) {
    Start();
    ED::CShadowMapNV map(Context());
    ASSERT_TRUE(map.IsValid());
    map.OnDeviceLost();
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.GetShadowTexture(), nullptr);
    map.OnDeviceReset();
    EXPECT_TRUE(map.IsValid());
    EXPECT_NE(map.GetShadowTexture(), nullptr);
}

}  // namespace
