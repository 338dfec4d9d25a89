// The display_ornamental golden: the sample map's flower meadow east of the
// east home from the strategy camera, its flower patches drawn as ornamental
// items.  The same frame without the ornamental items is the probes'
// reference: at the patches the two pictures differ, on the ground far from
// every patch they agree (a mirrored picture moves the meadow), and the
// picture is neither black nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Ornamental/OrnamentalItems.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

// The session's picture, the margin for projected patches and the grid of empty spots all take
// their size from here. The pixel distances in the test (3, 8, 28 and 36) are fixed and do not
// scale with it.
constexpr uint32_t kOrnamentalPictureSize = 256;
// The meadow's middle (the sample map generator's).
constexpr float kOrnamentalMeadowX = 21600.0f, kOrnamentalMeadowY = 13600.0f;

// Keeps one set of limits for the real picture, the bare one and the refused ones, so a check that
// passes the first is the same check that has to reject the others. An empty list means that
// nothing failed.
std::vector<std::string> OrnamentalProbeFailures(const MapView::SPicture& picture, const MapView::SPicture& bare,
                                                 const std::vector<MapViewTest::SPictureSpot>& patches,
                                                 const std::vector<MapViewTest::SPictureSpot>& empty) {
    return MapViewTest::DrawnOverBareFailures(picture, bare, patches, 20, 7, "the flower patches", empty, "the ground without flowers");
}

TEST(MapViewOrnamental, TheSampleMapsFlowerMeadowIsDrawnInBatches) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kOrnamentalPictureSize, error)) << error.File << ": " << error.Reason;

    MapView::SStrategyView view;
    // Looking at 21200 instead of 21600 keeps the meadow off the centre line, so a mirrored
    // picture puts the flowers where the probes do not look for them.
    view.LookAtX = kOrnamentalMeadowX - 400.0f;  // the meadow right of the middle
    view.LookAtY = kOrnamentalMeadowY;
    view.Zoom = 0.1f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture, bare;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    // The patches the ornamental items hold, projected.
    std::vector<MapViewTest::SPictureSpot> patches, all;
    // Runs as the callback of the second frame and fills both lists by reference. An ASSERT in
    // here leaves only the lambda: the failure is recorded, the lists stay empty and the test goes
    // on.
    const auto project = [&](Platform::Kit::Camera&) {
        ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        ASSERT_TRUE(logic != nullptr && logic->OrnamentalItems != nullptr);
        for (int32_t column = 0; column < 32; ++column) {
            for (int32_t row = 0; row < 32; ++row) {
                const ED::COrnamentalItemsRegion* region = logic->OrnamentalItems->GetRegion(column, row);
                if (region == nullptr) continue;
                for (const ED::SOrnamentalInstance& instance : region->GetInstances()) {
                    // Elements 3, 7 and 11 of the instance data are read as its X, Y and height.
                    // The probed point lies 30 above that height.
                    MapViewTest::SPictureSpot spot{instance.Data[3], instance.Data[7], 30.0f};
                    if (!ECam::GetCameraManager()->WorldToScreen(spot.X, spot.Y, instance.Data[11] + spot.Z, spot.Sx, spot.Sy))
                        continue;
                    // Patches outside the picture count here too, because they can reach into it:
                    // one projected to x = -10 still rules out the grid column at x = 8, only 18
                    // pixels away.
                    all.push_back(spot);
                    if (spot.Sx >= 3 && spot.Sy >= 3 && spot.Sx < kOrnamentalPictureSize - 3 &&
                        spot.Sy < kOrnamentalPictureSize - 3)
                        patches.push_back(spot);
                }
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    // Setting the flag switches the ornamental items off, and clearing it brings them back. The
    // camera stays where it was, so the spots projected above also fit the bare frame.
    base->RenderSettings->SetFlag(ED::RenderFlagObjectsOrnamentalItems, true);
    ASSERT_TRUE(session.Frame(bare, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagObjectsOrnamentalItems, false);
    std::vector<MapViewTest::SPictureSpot> empty;
    for (float y = 8.0f; y < kOrnamentalPictureSize - 8; y += 8.0f) {
        for (float x = 8.0f; x < kOrnamentalPictureSize - 8; x += 8.0f) {
            const bool near = std::any_of(all.begin(), all.end(), [&](const MapViewTest::SPictureSpot& s) {
                // The window is taller than it is wide. A patch at (100, 100) rules out the grid
                // columns 80 to 120 and the rows 72 to 128.
                return std::abs(s.Sx - x) < 28.0f && std::abs(s.Sy - y) < 36.0f;
            });
            if (near) continue;
            MapViewTest::SPictureSpot spot{0, 0, 0};
            spot.Sx = x, spot.Sy = y;
            empty.push_back(spot);
        }
    }

    EXPECT_EQ(OrnamentalProbeFailures(picture, bare, patches, empty), std::vector<std::string>{});
    // The bare picture compared with itself shows no difference at the patches, so the probes have
    // to report it. This proves that they notice missing flowers.
    EXPECT_FALSE(OrnamentalProbeFailures(bare, bare, patches, empty).empty());
    MapViewTest::SPictureSpot ground{0, 0, 0};
    if (!empty.empty()) ground = empty.front();
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, ground))
        EXPECT_FALSE(OrnamentalProbeFailures(refused, bare, patches, empty).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_ornamental", MapViewTest::PictureImage(picture));
}

}  // namespace
