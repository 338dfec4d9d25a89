// The display_weather golden: rain and snow over the sample map's lake, as
// the weather preview makes them (rain and snow on since long before, the
// environment in effect at full rain and snow strength), from low over the
// south-west shore looking north, the water on the right.  The map-wide
// weather effects draw with the sample's snowflake, the splash sheet and
// its shaders: flakes fall around the camera, splashes ring on the lake
// (the rain is told the water is in view) and rise from the ground.
// Probes: the pixels the weather changes against the same frame without
// weather, and the land and the lake behind it as that frame shows them;
// the picture's mirror image, black and one colour fail them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Weather/RainEffect.h"
#include "EDisplay/Services/Weather/RainSplashes.h"
#include "EDisplay/Services/Weather/SnowEffect.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kWeatherPictureSize = 256;

int PixelDifference(const MapView::SPicture& a, const MapView::SPicture& b, size_t at) {
    int difference = 0;
    for (int c = 0; c < 3; ++c) difference += std::abs(int(a.Rgba[at + c]) - int(b.Rgba[at + c]));
    return difference;
}

// The pixels the weather changed (far from the clear frame's).
int CountChanges(const MapView::SPicture& picture, const MapView::SPicture& clear) {
    int changed = 0;
    for (size_t at = 0; at + 3 < picture.Rgba.size(); at += 4) changed += PixelDifference(picture, clear, at) >= 60 ? 1 : 0;
    return changed;
}

// The share of the pixels that are close to the clear frame's.
float ShareAsClear(const MapView::SPicture& picture, const MapView::SPicture& clear) {
    size_t same = 0;
    for (size_t at = 0; at + 3 < picture.Rgba.size(); at += 4) same += PixelDifference(picture, clear, at) < 40 ? 1u : 0u;
    return float(same) / float(picture.Rgba.size() / 4);
}

std::vector<std::string> WeatherProbeFailures(const MapView::SPicture& picture, const MapView::SPicture& clear) {
    std::vector<std::string> failed;
    if (ShareAsClear(picture, clear) < 0.5f) failed.emplace_back("the land and the lake behind the weather");
    if (CountChanges(picture, clear) < 100) failed.emplace_back("the weather over the frame");
    if (MapViewTest::CountColours(picture) <= 64) failed.emplace_back("more than one colour");
    return failed;
}

// The weather preview back off, and the environment as the weather makes
// it, whatever the test did.
struct SWeatherPreview {
    SWeatherPreview(float now, ED::CEnvironmentSettingsMgr& environment) : m_Environment(environment) {
        ED::SWeatherOverride& preview = ED::GetWeatherOverride();
        preview.Active = true;
        preview.Season = ED::kSeasonSummer;
        // Rain wets the land for the rain; the snow's strength is the
        // environment's alone (the preview's snow would whiten the ground).
        preview.Rain = true;
        preview.RainOnTime = now - 1000.0f;
        m_Environment.UseExplicitSettings(true);
        m_Environment.SetExplicitFloat("RainStrength", 1.0f);
        m_Environment.SetExplicitFloat("SnowStrength", 1.0f);
    }
    ~SWeatherPreview() {
        m_Environment.StopUsingExplicitSettings();
        ED::ResetWeatherOverride();
    }
    SWeatherPreview(const SWeatherPreview&) = delete;
    SWeatherPreview& operator=(const SWeatherPreview&) = delete;

private:
    ED::CEnvironmentSettingsMgr& m_Environment;
};

TEST(MapViewWeather, RainAndSnowFallOverTheSampleLake) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kWeatherPictureSize, error)) << error.File << ": " << error.Reason;
    // 2000 above the lake's south-west shore, looking north.
    session.PlaceCamera(11400.0f, 2400.0f, 2020.0f + 2000.0f, 0.8f);
    MapView::SPicture clear, picture;
    ASSERT_TRUE(session.Frame(clear, error)) << error.Reason;

    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->EnvironmentSettings != nullptr);
    const SWeatherPreview preview(0.0f, *logic->EnvironmentSettings);
    // Twenty seconds, a second a frame: the snow builds up by its rate.
    for (int i = 0; i < 20; ++i) {
        session.Advance(1.0f);
        session.NextTurn();
        ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    }

    ASSERT_NE(session.GetDisplay(), nullptr);
    ED::CGlobalEffects* weather = session.GetDisplay()->GetGlobalEffects();
    ASSERT_NE(weather, nullptr);
    auto* snow = dynamic_cast<ED::CEffectSnow*>(weather->Snow().GetEffect());
    auto* rain = dynamic_cast<ED::CDisplayEffectRain*>(weather->Rain().GetEffect());
    ASSERT_NE(snow, nullptr);
    ASSERT_NE(rain, nullptr);
    EXPECT_GT(snow->GetFlakes().size(), 1000u);
    // The lake is in view, so the rain splashes on it as on the ground.
    const ED::SWeatherContext& context = ED::GetWeatherContext();
    ASSERT_TRUE(context.VisibleWater);
    EXPECT_TRUE(context.VisibleWater());
    EXPECT_GT(rain->GetWaterSplashes().CountLive(), 20u);
    EXPECT_GT(rain->GetGroundSplashes().CountLive(), 20u);

    EXPECT_EQ(WeatherProbeFailures(picture, clear), std::vector<std::string>{});
    MapViewTest::ExpectProbesRejectFakes(picture, 128.0f, 200.0f, [&](const MapView::SPicture& fake) {
        return WeatherProbeFailures(fake, clear);
    });

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_weather",
                                         MapViewTest::PictureImage(picture));
}

}  // namespace
