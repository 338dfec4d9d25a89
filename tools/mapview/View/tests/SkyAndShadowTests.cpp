// The sun's shadows, the sky, the scattering texture and the tuning
// dialogs drawn through the display frame on the GL device (EGL,
// llvmpipe), over a flat map made through the logic with a box standing in
// its middle.  Each picture is a golden with probes that a mirrored, black
// or one-colour picture fails.  Without an EGL display the tests skip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Shadows/ShadowMap.h"
#include "EDisplay/Services/Sky/Scattering.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Tuning/TuningDialogs.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Types.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/ModelLoader.h"
#include "View/MapView.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

constexpr uint32_t kSide = 256;
// Pixels from a tree seen from above to where its shadow lies (east), and
// to bare ground beside its crown (west and north).
constexpr uint32_t kTreeShadowProbe = 8;
constexpr uint32_t kTreeGroundProbe = 16;

Gfx::Image ImageOf(const MapView::SPicture& picture) {
    Gfx::Image image;
    image.width = picture.Width;
    image.height = picture.Height;
    image.pixels = picture.Rgba;
    return image;
}

float Lum(const Gfx::Image& image, uint32_t cx, uint32_t cy, uint32_t radius = 2) {
    float sum = 0.0f;
    int n = 0;
    for (uint32_t y = cy - radius; y <= cy + radius; ++y) {
        for (uint32_t x = cx - radius; x <= cx + radius; ++x) {
            const Gfx::Rgba8 c = image.At(x, y);
            sum += 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            ++n;
        }
    }
    return sum / static_cast<float>(n);
}

// A flat 65 x 65 map with a box 400 units wide and high in its middle (and
// a small one south-east of it), lit by a sun set through the explicit
// environment settings.
class DisplayOnAMap : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Profile profile;
        if (!Gfx::GL::ContextProfile(nullptr, &profile)) GTEST_SKIP() << "no EGL display: " << Gfx::GL::LastCreateError();
        MapView::SError error;
        ASSERT_TRUE(m_Session.OpenNew(65, kSide, error)) << error.File << ": " << error.Reason;
        m_Ground = m_Session.CentreHeight();
        // The shadow map covers what the casters' box holds: a small second
        // box south-east widens it over the ground east of the big one.
        AddBox(m_Session.CentreX(), m_Session.CentreY(), 4.0f);
        AddBox(m_Session.CentreX() + 900.0f, m_Session.CentreY() - 500.0f, 1.0f);
        // The sun from the west, half way up; the sky without clouds.
        ED::CEnvironmentSettingsMgr& environment = *ED::GetGlobalsLogic()->EnvironmentSettings;
        environment.UseExplicitSettings(true);
        SetSun(0.7071f, 0.0f, -0.7071f);
    }
    void TearDown() override {
        for (Kit::Clump* box : m_Boxes) {
            if (ED::GetGlobalsBase() != nullptr) Base().World->GetKitWorld()->RemoveClump(box);
            Kit::Clump::Destroy(box);
        }
    }
    // A box of 100 x scale units a side standing on the ground at (x, y),
    // casting shadows.
    void AddBox(float x, float y, float scale) {
        Kit::Clump* box = TwRw::LoadModel("Graphics\\Models\\ZXBox100.dff", false);
        ASSERT_NE(box, nullptr);
        m_Boxes.push_back(box);
        TwRw::SAssignEffectArgs assign{TwRw::GetEngine()->m_Effects, {}};
        box->ForAllAtomics(&TwRw::AssignAtomicEffectFromUserData, &assign);
        for (Kit::Atomic* atomic : box->Atomics()) atomic->SetFlags(atomic->GetFlags() | ED::kAtomicFlagShadowCaster);
        box->GetFrame()->Scale({scale, scale, scale}, Kit::Combine::Replace);
        box->GetFrame()->Translate({x, y, m_Ground}, Kit::Combine::PostConcat);
        Base().World->GetKitWorld()->AddClump(box);
    }
    static ED::CGlobalsBaseEx& Base() { return *ED::GetGlobalsBase(); }
    static void SetSun(float x, float y, float z) {
        ED::CEnvironmentSettingsMgr& environment = *ED::GetGlobalsLogic()->EnvironmentSettings;
        for (const char* name : {"LightDirection", "ShadowLightDirection", "ScatterLightDirection"})
            environment.SetExplicitVector(name, {x, y, z});
    }
    Gfx::Image Frame(const MapView::TOverlay& overlay = {}) {
        MapView::SPicture picture;
        MapView::SError error;
        // The first frame's light is set before the second is drawn.
        EXPECT_TRUE(m_Session.Frame(picture, error, overlay)) << error.Reason;
        EXPECT_TRUE(m_Session.Frame(picture, error, overlay)) << error.Reason;
        return ImageOf(picture);
    }

    MapView::CMapSession m_Session;
    std::vector<Kit::Clump*> m_Boxes;
    float m_Ground = 0.0f;
};

// The display_shadows golden: the box from straight above, its shadow
// falling east on the ground, away from the sun.  Without the shadow map
// (size 0) both sides of the box are as bright.
TEST_F(DisplayOnAMap, TheSunsShadowFallsAwayFromTheSun) {
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY(), m_Ground + 4000.0f, 0.0f);
    const Gfx::Image shadowed = Frame();
    ED::IShadowMap* map = Base().ShadowMap;
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsValid());
    EXPECT_FALSE(map->IsPlanar());
    // 4000 below the camera, 256 pixels span 4000 units: the box's faces
    // 13 pixels off the middle, its shadow 26 pixels long to the east.
    const float east = Lum(shadowed, 128 + 25, 128), west = Lum(shadowed, 128 - 25, 128);
    const float north = Lum(shadowed, 128, 128 - 25), south = Lum(shadowed, 128, 128 + 25);
    EXPECT_LT(east, west * 0.8f) << east << " east, " << west << " west";
    EXPECT_NEAR(north, south, west * 0.12f);
    EXPECT_NEAR(north, west, west * 0.12f);
    // The shadow ends where the box's height does.
    EXPECT_NEAR(Lum(shadowed, 128 + 50, 128), west, west * 0.12f);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_shadows", shadowed);

    Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 0);
    EXPECT_FALSE(map->IsValid());
    const Gfx::Image plain = Frame();
    EXPECT_NEAR(Lum(plain, 128 + 25, 128), Lum(plain, 128 - 25, 128), Lum(plain, 128 - 25, 128) * 0.12f);
    // A new size makes a new map that shadows again.
    Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 1);
    const Gfx::Image small = Frame();
    EXPECT_LT(Lum(small, 128 + 25, 128), Lum(small, 128 - 25, 128) * 0.8f);
}

// The display_tree_shadow golden: an oak west of the boxes from straight
// above, the shadow of its crown falling east on the ground, away from the
// sun; without trees both sides of its place are as bright.
TEST_F(DisplayOnAMap, ATreesShadowFallsAwayFromTheSun) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName("T_Oak");
    ASSERT_NE(creator.EntityType, 0u);
    const float x = m_Session.CentreX() - 1600.0f, y = m_Session.CentreY() + 1500.0f;
    creator.Position = EGL::C2DVector(x, y);
    ASSERT_NE(m_Session.GetLogic()->CreateEntity(creator, true), 0u);
    m_Session.PlaceCamera(x, y, m_Ground + 4000.0f, 0.0f);
    const Gfx::Image shadowed = Frame();
    const float east = Lum(shadowed, 128 + kTreeShadowProbe, 128), west = Lum(shadowed, 128 - kTreeGroundProbe, 128);
    EXPECT_LT(east, west * 0.6f) << east << " east, " << west << " west";
    EXPECT_NEAR(Lum(shadowed, 128, 128 - kTreeGroundProbe), west, west * 0.12f);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_tree_shadow", shadowed);

    Base().RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, true);
    const Gfx::Image bare = Frame();
    Base().RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, false);
    EXPECT_NEAR(Lum(bare, 128 + kTreeShadowProbe, 128), Lum(bare, 128 - kTreeGroundProbe, 128),
                Lum(bare, 128 - kTreeGroundProbe, 128) * 0.12f);
}

// The cards that run the pixel-shader 1.3 effects get the planar map: the
// casters' silhouettes thrown along the light onto the ground, laid over
// the terrain.
class PlanarShadowOnAMap : public DisplayOnAMap {
protected:
    void SetUp() override {
        TwRw::SetForcePS13(true);
        DisplayOnAMap::SetUp();
    }
    void TearDown() override {
        DisplayOnAMap::TearDown();
        TwRw::SetForcePS13(false);
    }
};

TEST_F(PlanarShadowOnAMap, TheSilhouetteFallsAwayFromTheSun) {
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY(), m_Ground + 4000.0f, 0.0f);
    const Gfx::Image shadowed = Frame();
    ASSERT_NE(Base().ShadowMap, nullptr);
    EXPECT_TRUE(Base().ShadowMap->IsPlanar());
    EXPECT_TRUE(Base().ShadowMap->IsValid());
    const float east = Lum(shadowed, 128 + 25, 128), west = Lum(shadowed, 128 - 25, 128);
    EXPECT_LT(east, west * 0.8f) << east << " east, " << west << " west";
    EXPECT_NEAR(Lum(shadowed, 128, 128 - 25), west, west * 0.12f);
    EXPECT_NEAR(Lum(shadowed, 128 + 50, 128), west, west * 0.12f);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_shadows_planar", shadowed);
}

// The display_sky golden: in the close-up view the sky dome fills the
// upper half of a view towards the north, the sun standing low in the
// north; without the sky pass the clear colour shows there.
TEST_F(DisplayOnAMap, TheSkyDomeShowsTheSunAndTheClouds) {
    ED::IWeather* weather = ED::GetGlobalsLogic()->Weather;
    ASSERT_NE(weather, nullptr);
    weather->EnableCloseUpSettings();
    SetSun(0.0f, -0.95f, -0.31f);
    ED::CEnvironmentSettingsMgr& environment = *ED::GetGlobalsLogic()->EnvironmentSettings;
    environment.SetExplicitFloat("CloudCover0", 0.6f);
    environment.SetExplicitColor("CloudColor0", {250, 250, 255, 255});
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY() - 2000.0f, m_Ground + 300.0f, 1.45f);
    const Gfx::Image sky = Frame();
    const auto& clear = Base().DisplayProps->ClearColor;
    // The sun: the brightest spot of the upper half lies where it stands
    // (7 degrees above the horizon, the view 7 degrees down: about a
    // quarter down the picture).
    uint32_t bx = 0, by = 0;
    float best = -1.0f;
    for (uint32_t y = 3; y < kSide / 2; y += 2) {
        for (uint32_t x = 3; x < kSide - 3; x += 2) {
            const float l = Lum(sky, x, y, 1);
            if (l > best) best = l, bx = x, by = y;
        }
    }
    EXPECT_NEAR(static_cast<float>(bx), 128.0f, 8.0f);
    EXPECT_NEAR(static_cast<float>(by), 63.0f, 12.0f);
    EXPECT_GT(best, 220.0f);
    // Sky all over the upper half, not the clear colour; the ground below.
    for (uint32_t x : {20u, 128u, 236u}) {
        const Gfx::Rgba8 c = sky.At(x, 20);
        EXPECT_GT(std::abs(c.r - clear.R) + std::abs(c.g - clear.G) + std::abs(c.b - clear.B), 30) << x;
        EXPECT_GE(c.b, c.r) << x;  // blue sky, white clouds
    }
    // Clouds: the upper half is not one colour.
    float lo = 1000.0f, hi = 0.0f;
    for (uint32_t x = 10; x < kSide - 10; x += 6) {
        const float l = Lum(sky, x, 30, 1);
        lo = std::min(lo, l), hi = std::max(hi, l);
    }
    EXPECT_GT(hi - lo, 8.0f);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_sky", sky);

    Base().RenderSettings->SetFlag(ED::RenderFlagSky, true);
    const Gfx::Image none = Frame();
    const Gfx::Rgba8 c = none.At(128, 20);
    EXPECT_LE(std::abs(c.r - clear.R) + std::abs(c.g - clear.G) + std::abs(c.b - clear.B), 6);
    // Out of the close-up view there is no sky either.
    Base().RenderSettings->SetFlag(ED::RenderFlagSky, false);
    weather->DisableCloseUpSettings();
    const Gfx::Rgba8 standard = Frame().At(128, 20);
    EXPECT_LE(std::abs(standard.r - clear.R) + std::abs(standard.g - clear.G) + std::abs(standard.b - clear.B), 6);
}

// The display_scattering golden: the frame's scattering texture, scaled up.
// Its upper half, the light left after a distance, falls along it; its
// lower half, the light scattered in, grows along it and is brightest
// towards the sun (the top of the half).
TEST_F(DisplayOnAMap, TheScatteringTextureFallsAndGrowsWithTheDistance) {
    // The sample's own values give haze that dims and light that is
    // scattered in, none of it negative.
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY(), m_Ground + 4000.0f, 0.0f);
    Frame();
    auto* sample = dynamic_cast<ED::CScattering*>(Base().Scattering);
    ASSERT_NE(sample, nullptr);
    for (int term = 0; term < 4; ++term) {
        const Gfx::Vec4& t = sample->GetLastTerms()[static_cast<size_t>(term)];
        EXPECT_GT(std::min({t.x, t.y, t.z}), 0.0f) << "term " << term;
    }
    ED::CEnvironmentSettingsMgr& environment = *ED::GetGlobalsLogic()->EnvironmentSettings;
    environment.SetExplicitFloat("ParticleHaze", 3.0f);
    environment.SetExplicitFloat("AirHaze", 2.0f);
    environment.SetExplicitFloat("HenyeyGreenstein", 0.6f);
    environment.SetExplicitFloat("DistanceFactor", 10.0f);
    environment.SetExplicitVector("SunIntensity", {12.0f, 12.0f, 11.0f});
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY(), m_Ground + 4000.0f, 0.0f);
    Frame();
    auto* scattering = dynamic_cast<ED::CScattering*>(Base().Scattering);
    ASSERT_NE(scattering, nullptr);
    Kit::Raster* raster = scattering->GetRaster();
    ASSERT_NE(raster, nullptr);
    const uint8_t* texels = raster->Lock(0, Kit::RASTER_LOCK_READ);
    ASSERT_NE(texels, nullptr);
    // Each texel 1 x 16 pixels, the texture 512 x 128.
    Gfx::Image image;
    image.width = 512;
    image.height = 128;
    image.pixels.resize(size_t{512} * 128 * 4);
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 512; ++x) {
            const uint8_t* t = texels + (y / 16) * static_cast<uint32_t>(raster->GetStride()) + x * 4;
            uint8_t* p = &image.pixels[(size_t{y} * 512 + x) * 4];
            p[0] = t[2], p[1] = t[1], p[2] = t[0], p[3] = 255;
        }
    }
    raster->Unlock();
    const auto at = [&](uint32_t u, uint32_t row) { return Lum(image, u, row * 16 + 8, 1); };
    EXPECT_GT(at(2, 0), at(509, 0) + 20.0f) << "the light left falls along the texture";
    EXPECT_GT(at(509, 5), at(2, 5) + 10.0f) << "the scattered light grows along it";
    EXPECT_GT(at(509, 4), at(509, 7)) << "brightest towards the sun";
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_scattering", image);
}

// The display_tuning_dialog golden: the scattering dialog over the frame,
// its "Particle Haze:" thumb a quarter along its track for a value a
// quarter along the range, moved by the mouse through the display.
TEST_F(DisplayOnAMap, TheScatteringDialogDrawsOverTheFrame) {
    Base().GUIManager = new ED::CGUIManager(Kit::Engine::GetDevice());
    ED::CEnvironmentSettingsMgr& environment = *ED::GetGlobalsLogic()->EnvironmentSettings;
    environment.SetExplicitFloat("ParticleHaze", 1.0f + 199.0f * 0.25f);
    auto* dialog = ED::GetTuningDialog<ED::CScatterParameterDialog>("Scattering");
    ASSERT_NE(dialog, nullptr);
    dialog->ToggleDialog();
    m_Session.PlaceCamera(m_Session.CentreX(), m_Session.CentreY(), m_Ground + 4000.0f, 0.0f);
    const auto gui = [](Kit::Camera&) { ED::GetDisplay()->UpdateGUI(0.0f); };
    const Gfx::Image image = Frame(gui);
    // The slider of "Particle Haze:" at (100, 90), 200 x 24: the thumb at
    // 50 along it is bright; the track's middle elsewhere is grey, the
    // ground above the title not covered.
    const auto thumb = [&](uint32_t x) { return Lum(image, x, 90 + 12, 1); };
    EXPECT_GT(thumb(150), 190.0f);
    EXPECT_LT(thumb(250), 160.0f);
    EXPECT_GT(thumb(250), 60.0f);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_tuning_dialog", image);
    // A click at three quarters moves the thumb and the value.
    const intptr_t click = Platform::Win::MakePointLParam(100 + 150, 90 + 12);
    EXPECT_TRUE(ED::GetDisplay()->HandleGUIMessage(Platform::Win::WM_LBUTTONDOWN, 0, click));
    ED::GetDisplay()->HandleGUIMessage(Platform::Win::WM_LBUTTONUP, 0, click);
    EXPECT_FLOAT_EQ(environment.GetExplicitFloat("ParticleHaze"), 1.0f + 199.0f * 0.75f);
    const Gfx::Image moved = Frame(gui);
    EXPECT_GT(Lum(moved, 250, 102, 1), 190.0f);
    EXPECT_LT(Lum(moved, 150, 102, 1), 160.0f);
}

}  // namespace
