// The water through the display frame: the sample map's lake seen from
// above (the display_water golden) against the same frame with the water
// switched off, and water set through the logic between two frames, which
// the next frame shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwRwExt/Effects/Effects.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

struct SMvwColour {
    float R = 0, G = 0, B = 0;
};

// The mean colour of the (2 r + 1)^2 pixels around (x, y).
SMvwColour MvwColourAt(const MapView::SPicture& p, uint32_t x, uint32_t y, int32_t r = 2) {
    SMvwColour sum;
    int n = 0;
    for (int32_t dy = -r; dy <= r; ++dy) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            const size_t at = (size_t(int32_t(y) + dy) * p.Width + size_t(int32_t(x) + dx)) * 4;
            sum.R += p.Rgba[at], sum.G += p.Rgba[at + 1], sum.B += p.Rgba[at + 2];
            ++n;
        }
    }
    return {sum.R / n, sum.G / n, sum.B / n};
}

float MvwDifference(const SMvwColour& a, const SMvwColour& b) {
    return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
}

void MvwSetWaterFlag(bool off) {
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagWater, off);
}

// The sample map's lake at the valley's south end, from 12000 above its
// water, with the water and without.
void MvwLakeFrames(MapView::SPicture& water, MapView::SPicture& dry) {
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, 256, error)) << error.File << ": " << error.Reason;
    session.PlaceCamera(12800.0f, 5600.0f, 2020.0f + 12000.0f, 0.0f);
    ASSERT_TRUE(session.Frame(water, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(water, error)) << error.Reason;
    MvwSetWaterFlag(true);
    ASSERT_TRUE(session.Frame(dry, error)) << error.Reason;
    MvwSetWaterFlag(false);
}

// Blue water over the basin where the frame without water shows its
// sandy floor, the river coming in from the north, the meadows round it as
// they were.
void MvwExpectLake(const MapView::SPicture& water, const MapView::SPicture& dry) {
    // 12000 above with a view window of 0.5: 12000 units across 256
    // pixels; the lake's water (radius 2600) covers the middle 110 pixels.
    const SMvwColour middle = MvwColourAt(water, 128, 128), floor = MvwColourAt(dry, 128, 128);
    EXPECT_GT(MvwDifference(middle, floor), 30.0f) << "no water over the lake's middle";
    EXPECT_GT(middle.B - middle.R, floor.B - floor.R + 10.0f)
        << "the water is not bluer than the lake's floor: " << middle.R << ", " << middle.G << ", " << middle.B;
    // Across the lake, north, south, east and west of the middle.
    for (const auto& [x, y] : {std::pair{128u, 108u}, std::pair{128u, 148u}, std::pair{108u, 128u}, std::pair{148u, 128u}})
        EXPECT_GT(MvwDifference(MvwColourAt(water, x, y), MvwColourAt(dry, x, y)), 15.0f) << x << ", " << y;
    // North is up: the river flows in at the top, the meadow lies at the
    // bottom, above the map's border (a picture turned upside down fails).
    EXPECT_GT(MvwDifference(MvwColourAt(water, 117, 20), MvwColourAt(dry, 117, 20)), 15.0f) << "no river at the top";
    const SMvwColour bottom = MvwColourAt(water, 128, 210);
    EXPECT_GT(bottom.G, bottom.B + 20.0f) << "no meadow at the bottom";
    // The meadows far from the shore are the same with and without water.
    for (const auto& [x, y] : {std::pair{20u, 20u}, std::pair{236u, 20u}, std::pair{20u, 236u}, std::pair{236u, 236u}})
        EXPECT_LT(MvwDifference(MvwColourAt(water, x, y), MvwColourAt(dry, x, y)), 6.0f) << x << ", " << y;
}

// The lake with its water; its round outline stays where the basin is (a
// black, one-colour or mirrored picture fails the golden).
TEST(MapViewSession, TheSampleLakeIsDrawnWithItsWater) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::SPicture water, dry;
    ASSERT_NO_FATAL_FAILURE(MvwLakeFrames(water, dry));
    MvwExpectLake(water, dry);

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_water", MapViewTest::PictureImage(water));
}

// On the cards of the reduced (pixel shader 1.3) effect set, which draw
// no refraction, the water types' effects of that set still lay the water
// over the lake.
TEST(MapViewSession, TheSampleLakeIsDrawnWithTheReducedEffects) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    TwRw::SetForcePS13(true);
    struct SMvwFullEffects {
        ~SMvwFullEffects() { TwRw::SetForcePS13(false); }
    } fullEffectsAfter;
    MapView::SPicture water, dry;
    ASSERT_NO_FATAL_FAILURE(MvwLakeFrames(water, dry));
    MvwExpectLake(water, dry);
}

// As the water tool does: water set on a flat map made through the logic
// shows in the very next frame over a sunken square, and goes again with
// the next change.
TEST(MapViewSession, WaterChangedThroughTheLogicShowsAtOnce) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, 128, error)) << error.File << ": " << error.Reason;
    EGL::CLandscape& landscape = session.GetLogic()->GetMapLandscape()->Get();
    EGL::CTerrainLowRes& lowRes = *landscape.GetTerrainLowRes();
    EGL::CTerrainHiRes& hiRes = *landscape.GetTerrainHiRes();
    for (int32_t y = 0; y < 65; ++y)
        for (int32_t x = 0; x < 65; ++x) hiRes.SetHeight(x, y, static_cast<uint16_t>(2000));
    for (int32_t y = 26; y <= 38; ++y)
        for (int32_t x = 26; x <= 38; ++x) hiRes.SetHeight(x, y, static_cast<uint16_t>(1700));
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y)
        for (int32_t x = 0; x < lowRes.GetSizeX(); ++x) lowRes.SetWaterType({x, y}, 0);
    landscape.RebuildAll();
    session.PlaceCamera(3200.0f, 3200.0f, 2000.0f + 3000.0f, 0.0f);
    MapView::SPicture before, after, removed;
    ASSERT_TRUE(session.Frame(before, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(before, error)) << error.Reason;

    for (int32_t y = 6; y <= 9; ++y) {
        for (int32_t x = 6; x <= 9; ++x) {
            lowRes.SetWaterType({x, y}, 1);
            lowRes.SetWaterHeight({x, y}, 1900);
        }
    }
    ASSERT_TRUE(session.Frame(after, error)) << error.Reason;
    EXPECT_GT(MvwDifference(MvwColourAt(after, 64, 64), MvwColourAt(before, 64, 64)), 30.0f) << "the new water is not drawn";
    EXPECT_LT(MvwDifference(MvwColourAt(after, 6, 6), MvwColourAt(before, 6, 6)), 6.0f);

    for (int32_t y = 6; y <= 9; ++y)
        for (int32_t x = 6; x <= 9; ++x) lowRes.SetWaterType({x, y}, 0);
    ASSERT_TRUE(session.Frame(removed, error)) << error.Reason;
    EXPECT_LT(MvwDifference(MvwColourAt(removed, 64, 64), MvwColourAt(before, 64, 64)), 6.0f) << "the water stays";
}

// The water's refraction shows the roads under the surface: a refused
// road segment (the road tool's, tinted red) across a pond reddens the
// pond where it crosses, not beside it.
TEST(MapViewSession, TheWatersRefractionShowsTheRoadsUnderIt) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, 128, error)) << error.File << ": " << error.Reason;
    EGL::CLandscape& landscape = session.GetLogic()->GetMapLandscape()->Get();
    EGL::CTerrainLowRes& lowRes = *landscape.GetTerrainLowRes();
    EGL::CTerrainHiRes& hiRes = *landscape.GetTerrainHiRes();
    for (int32_t y = 0; y < 65; ++y)
        for (int32_t x = 0; x < 65; ++x) hiRes.SetHeight(x, y, static_cast<uint16_t>(y >= 22 && y <= 42 && x >= 22 && x <= 42 ? 1700 : 2000));
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y) {
        for (int32_t x = 0; x < lowRes.GetSizeX(); ++x) {
            const bool pond = x >= 6 && x <= 9 && y >= 6 && y <= 9;
            lowRes.SetWaterType({x, y}, pond ? 1 : 0);
            if (pond) lowRes.SetWaterHeight({x, y}, 1900);
        }
    }
    landscape.RebuildAll();
    session.PlaceCamera(3200.0f, 3200.0f, 2000.0f + 3000.0f, 0.0f);
    MapView::SPicture plain, road;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.Frame(plain, error)) << error.Reason;
    ED::ShowRoadPreview(true, false, 2000.0f, 3200.0f, 4400.0f, 3200.0f, false);
    ASSERT_TRUE(session.Frame(road, error)) << error.Reason;
    ED::ShowRoadPreview(false, false, 0, 0, 0, 0, false);

    // Over the pond, on the road's edge (the transient road shows its
    // border, a line of a pixel); the pond's middle beside the road keeps
    // its colour.
    const auto redder = [&](uint32_t x, uint32_t y) {
        const SMvwColour a = MvwColourAt(road, x, y, 0), b = MvwColourAt(plain, x, y, 0);
        return (a.R - b.R) - (a.G - b.G);
    };
    float best = 0.0f;
    for (uint32_t y = 50; y <= 78; ++y) best = std::max(best, redder(64, y));
    EXPECT_GT(best, 8.0f) << "no road under the water";
    EXPECT_LT(MvwDifference(MvwColourAt(road, 64, 44), MvwColourAt(plain, 64, 44)), 6.0f);
}

}  // namespace
