// The display_batches golden: the sample map's stone field north of the east
// home, west of the flower meadow, from the strategy camera, its stones (a
// batched decoration) drawn by the batch manager with instancing.  The same
// frame without the batches is the probes' reference: at the stones the two
// pictures differ, on the ground far from every stone they agree (a
// mirrored picture moves the field), and the picture is neither black nor
// one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kBatchPictureSize = 256;
// The stone field's middle (the sample map generator's).
constexpr float kBatchFieldX = 19500.0f, kBatchFieldY = 12850.0f;

std::vector<std::string> BatchProbeFailures(const MapView::SPicture& picture, const MapView::SPicture& bare,
                                            const std::vector<MapViewTest::SPictureSpot>& stones,
                                            const std::vector<MapViewTest::SPictureSpot>& empty) {
    return MapViewTest::DrawnOverBareFailures(picture, bare, stones, 12, 8, "the stones", empty, "the ground without stones");
}

TEST(MapViewBatches, TheSampleMapsStoneFieldIsDrawnByInstancing) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kBatchPictureSize, error)) << error.File << ": " << error.Reason;

    MapView::SStrategyView view;
    view.LookAtX = kBatchFieldX;
    view.LookAtY = kBatchFieldY;
    view.Zoom = 0.08f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture, bare;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    // The logic's batched entities, projected; the batch manager holds them
    // in one instanced draw a model and area.
    std::vector<MapViewTest::SPictureSpot> stones, all;
    const auto project = [&](Platform::Kit::Camera&) {
        ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        ASSERT_TRUE(logic != nullptr && logic->Batches != nullptr && logic->Landscape != nullptr);
        ASSERT_TRUE(logic->Batches->SupportsInstancing());
        EGL::IEntitiesDisplay* entities = logic->GameLogic->GetEntitiesDisplay();
        ASSERT_NE(entities, nullptr);
        for (int32_t column = 0; column < 8; ++column) {
            for (int32_t row = 0; row < 8; ++row) {
                EGL::IEntityDisplayIterator* iterator =
                    entities->CreateEntityRegionIterator(column, row, ED::kEntityMaskBatchManager, 0);
                while (iterator != nullptr && iterator->Next()) {
                    uint32_t id = 0, type = 0, model = 0;
                    float x = 0, y = 0;
                    iterator->Current()->GetIDs(id, type, model, x, y);
                    MapViewTest::SPictureSpot spot{x, y, 15.0f};
                    const float z = logic->Landscape->GetTerrainHeight(x, y);
                    if (!ECam::GetCameraManager()->WorldToScreen(x, y, z + spot.Z, spot.Sx, spot.Sy)) continue;
                    all.push_back(spot);
                    if (spot.Sx >= 3 && spot.Sy >= 3 && spot.Sx < kBatchPictureSize - 3 && spot.Sy < kBatchPictureSize - 3)
                        stones.push_back(spot);
                }
                if (iterator != nullptr) iterator->Release();
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagBatches, true);
    ASSERT_TRUE(session.Frame(bare, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagBatches, false);
    std::vector<MapViewTest::SPictureSpot> empty;
    for (float y = 8.0f; y < kBatchPictureSize - 8; y += 8.0f) {
        for (float x = 8.0f; x < kBatchPictureSize - 8; x += 8.0f) {
            const bool near = std::any_of(all.begin(), all.end(), [&](const MapViewTest::SPictureSpot& s) {
                return std::abs(s.Sx - x) < 24.0f && std::abs(s.Sy - y) < 28.0f;
            });
            if (near) continue;
            MapViewTest::SPictureSpot spot{0, 0, 0};
            spot.Sx = x, spot.Sy = y;
            empty.push_back(spot);
        }
    }

    EXPECT_EQ(BatchProbeFailures(picture, bare, stones, empty), std::vector<std::string>{});
    EXPECT_FALSE(BatchProbeFailures(bare, bare, stones, empty).empty());
    MapViewTest::SPictureSpot ground{0, 0, 0};
    if (!empty.empty()) ground = empty.front();
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, ground))
        EXPECT_FALSE(BatchProbeFailures(refused, bare, stones, empty).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_batches", MapViewTest::PictureImage(picture));
}

}  // namespace
