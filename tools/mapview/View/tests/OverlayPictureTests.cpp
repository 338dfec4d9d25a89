// The display_overlays golden: the sample map's west bank of the river
// from the strategy camera, with the ground overlays the real logic gives
// it: the road from the west's town down to the bridge and the border
// pins of the west's territory (player 1) on the meadow east of it, in
// the player's colour (dark: mapview has no player colour table).  A second picture shows the diagnostic grid over the
// blocking squares (the editor's grid toggle).  Probes: the road's stones
// on the road and green beside it (a mirrored picture puts grass where the
// road was), the pins' balls where the pins stand, the grid's blue lines
// only with the grid on; neither black nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Overlays/TerritoryBorders.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kOverlayPictureSize = 256;

struct SOverlaySpot {
    float X, Y, Z;
    float Sx = 0, Sy = 0;
};

const uint8_t* OverlayPixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int OverlayCountAround(const MapView::SPicture& picture, const SOverlaySpot& spot, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(OverlayPixel(picture, spot.Sx + dx, spot.Sy + dy)) ? 1 : 0;
    }
    return count;
}

// The road's stones: grey to brown, not green.
bool IsRoadStone(const uint8_t* p) {
    return p[0] + 8 >= p[1] && p[0] >= p[2] && std::abs(int(p[0]) - int(p[1])) < 40 && p[0] > 60;
}
bool IsGrass(const uint8_t* p) { return p[1] > p[0] + 8 && p[1] > p[2] + 8; }
// The pins' balls: mapview's display has no player colour table, so they
// show dark, darker than the ground, the stones and the road.
bool IsPinDark(const uint8_t* p) { return p[0] + p[1] + p[2] < 120; }
// The grid's lines: the default colour's blue, added to the ground.
bool IsGridBlue(const uint8_t* p) { return p[2] > p[1] + 40 && p[2] > p[0] + 40; }

struct SOverlaySpots {
    SOverlaySpot Road{10000, 9481, 2};
    SOverlaySpot Grass{10000, 10181, 0};
    std::vector<SOverlaySpot> Pins;  // the balls of player 1's visible pins on the picture
};

std::vector<std::string> OverlayProbeFailures(const MapView::SPicture& picture, const SOverlaySpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(OverlayCountAround(picture, s.Road, 2, IsRoadStone) > 15, "the road");
    check(OverlayCountAround(picture, s.Grass, 2, IsGrass) > 15, "the grass beside it");
    const auto shown = std::count_if(s.Pins.begin(), s.Pins.end(),
                                     [&](const SOverlaySpot& pin) { return OverlayCountAround(picture, pin, 2, IsPinDark) >= 3; });
    check(s.Pins.size() >= 3 && size_t(shown) * 4 >= s.Pins.size() * 3, "the border pins");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

// The grid's pixels on the ground (the lower half, below the sky).
int GridPixels(const MapView::SPicture& picture) {
    int count = 0;
    for (size_t i = picture.Rgba.size() / 2; i + 3 < picture.Rgba.size(); i += 4) count += IsGridBlue(&picture.Rgba[i]) ? 1 : 0;
    return count;
}

TEST(MapViewOverlays, TheSampleMapsRoadsBorderPinsAndDiagnosticGrid) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kOverlayPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 9800.0f;
    view.LookAtY = 10281.0f;
    view.Zoom = 0.15f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    SOverlaySpots spots;
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_NE(logic, nullptr);
    const auto* borders = dynamic_cast<const ED::CTerritories*>(logic->Territories.get());
    ASSERT_NE(borders, nullptr);
    const auto project = [&](Platform::Kit::Camera&) {
        for (SOverlaySpot* spot : {&spots.Road, &spots.Grass}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
        for (const Platform::Gfx::Vec4& pin : borders->CollectPins(1)) {
            SOverlaySpot ball{pin.x, pin.y, 125.0f};
            if (ECam::GetCameraManager()->WorldToScreen(pin.x, pin.y, pin.z + ball.Z, ball.Sx, ball.Sy) && ball.Sx >= 3 &&
                ball.Sy >= 3 && ball.Sx < kOverlayPictureSize - 3 && ball.Sy < kOverlayPictureSize - 3) {
                spots.Pins.push_back(ball);
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // The real logic's roads reached the roads display, its territories the
    // border pins.
    const auto* roads = dynamic_cast<const ED::CRoadRegions*>(logic->RoadRegions[0].get());
    ASSERT_NE(roads, nullptr);
    // The road to the bridge in its region of 3200 x 3200.
    const ED::SRoadRegion* west = roads->FindRegion(3, 2);
    ASSERT_NE(west, nullptr);
    EXPECT_FALSE(west->Meshes.empty());
    EXPECT_FALSE(borders->CollectPins(1).empty());

    EXPECT_EQ(OverlayProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_EQ(GridPixels(picture), 0);

    // The probes catch a mirrored, a black and a one-colour picture.
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            const size_t grass = (size_t(spots.Grass.Sy) * picture.Width + size_t(spots.Grass.Sx)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : picture.Rgba[grass + c];
            }
        }
    }
    EXPECT_FALSE(OverlayProbeFailures(mirrored, spots).empty());
    EXPECT_FALSE(OverlayProbeFailures(black, spots).empty());
    EXPECT_FALSE(OverlayProbeFailures(flat, spots).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_overlays", MapViewTest::PictureImage(picture));

    // The grid over the blocking squares, as the editor's grid toggle
    // shows it: blue outlines over the ground.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->DiagnosticGrid != nullptr);
    base->DiagnosticGrid->SetMode(ED::DiagnosticGridBlocking);
    MapView::SPicture grid;
    ASSERT_TRUE(session.Frame(grid, error)) << error.Reason;
    EXPECT_GT(GridPixels(grid), int(grid.Width * grid.Height / 40));
    EXPECT_FALSE(base->DiagnosticGrid->GetRegions().empty());
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_overlays_grid", MapViewTest::PictureImage(grid));
    base->DiagnosticGrid->SetMode(ED::DiagnosticGridOff);
}

}  // namespace
