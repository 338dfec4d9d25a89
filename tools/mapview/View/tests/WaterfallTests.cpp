// The sample map's waterfall on the running display: its three water
// sheets scroll by the display clock, each once round in the period its
// type gives it, and the picture of the fall changes as they scroll and is
// drawn again as it was once every sheet has come round.
// Probes: white streaks and blue-green water on the fall, none of them on
// the bank beside it (a mirrored, black or one-coloured picture fails
// them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayWaterfall.h"
#include "EDisplay/Services/DisplayEntities/WaterfallAnimationBehavior.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Scene/Material.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

using MapViewTest::SPictureSpot;

// The periods of the sample waterfall's sheets (its type's layer speeds),
// in seconds of display time: the lip, the fall, the foam.
constexpr float kPeriods[3] = {2.0f, 3.0f, 5.0f};

bool IsFallStreak(const uint8_t* p) { return p[0] > 150 && p[1] > 160 && p[2] > 160; }
bool IsFallWater(const uint8_t* p) { return p[2] > p[0] + 30 && p[1] > p[0] + 20; }

struct SFallSpots {
    // Across the lip, the fall and the foam (model units: across the
    // river, upstream, over the river's bed at the waterfall).
    std::vector<SPictureSpot> Face;
    SPictureSpot Bank;  // on the east bank, 800 beside the fall's middle
};

std::vector<std::string> FallProbeFailures(const MapView::SPicture& picture, const SFallSpots& s) {
    std::vector<std::string> failed;
    int streaks = 0, water = 0;
    for (const SPictureSpot& spot : s.Face) {
        streaks += MapViewTest::CountNear(picture, spot, 3, IsFallStreak);
        water += MapViewTest::CountNear(picture, spot, 3, IsFallWater);
    }
    if (streaks < 20) failed.emplace_back("white streaks on the fall");
    if (water < 20) failed.emplace_back("water between the streaks");
    if (MapViewTest::CountNear(picture, s.Bank, 3, IsFallStreak) > 0) failed.emplace_back("no streaks on the bank");
    if (MapViewTest::CountColours(picture) < 64) failed.emplace_back("more than one colour");
    return failed;
}

// The pixels on the face of the fall that differ between the pictures.
int ChangedOnFace(const MapView::SPicture& a, const MapView::SPicture& b, const SFallSpots& s) {
    int changed = 0;
    for (const SPictureSpot& spot : s.Face) changed += MapViewTest::CountDifferingNear(a, b, spot);
    return changed;
}

TEST(MapViewWaterfall, TheSampleMapsWaterfallScrollsItsSheetsRoundByTheirPeriods) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    // The camera goes to the waterfall once its place is known.
    ASSERT_TRUE(MapViewTest::OpenStillSampleView(session, 0.0f, 0.0f, 512));
    const uint32_t id = EGL::GetEntityManager()->GetEntityIDByScriptName("SampleWaterfall");
    ASSERT_NE(id, 0u);
    const EGL::CEntity* logic = EGL::GetEntityManager()->LookupEntityByID(id);
    ASSERT_NE(logic, nullptr);
    const float x = logic->GetPosition().X, y = logic->GetPosition().Y;
    // The model's x runs across the river, its -y downstream.
    const float across[2] = {std::cos(logic->Orientation), std::sin(logic->Orientation)};
    // Off the fall's middle, so that its mirror image falls elsewhere.
    MapViewTest::PlaceCloseCamera(session, x + 500.0f * across[0], y + 500.0f * across[1]);

    SFallSpots spots;
    for (float along : {-240.0f, -120.0f, 0.0f, 120.0f, 240.0f}) {
        for (const auto& [upstream, height] : {std::pair{60.0f, 345.0f}, std::pair{-35.0f, 280.0f}, std::pair{-145.0f, 248.0f}})
            spots.Face.push_back({along, upstream, height});
    }
    spots.Bank = {800.0f, 0.0f, 0.0f};
    const auto project = [&](Platform::Kit::Camera&) {
        const float bed = ECam::GetCameraCallbacks()->GetTerrainHeight(x, y);
        const auto place = [&](SPictureSpot& spot, bool onGround) {
            const float wx = x + spot.X * across[0] - spot.Y * across[1], wy = y + spot.X * across[1] + spot.Y * across[0];
            const float wz = onGround ? ECam::GetCameraCallbacks()->GetTerrainHeight(wx, wy) : bed + spot.Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(wx, wy, wz, spot.Sx, spot.Sy));
        };
        for (SPictureSpot& spot : spots.Face) place(spot, false);
        place(spots.Bank, true);
    };
    // The first frame finds the cells in view; the entities show from the
    // second, and the waterfall's time starts there.
    MapView::SPicture first, later, round, again;
    session.Advance(0.1f);
    ASSERT_TRUE(session.Frame(first, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(first, error, project)) << error.Reason;

    auto* fall = dynamic_cast<ED::CDisplayWaterfall*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(id));
    ASSERT_NE(fall, nullptr);
    const auto* animation = MapViewTest::FindBehaviour<ED::CDisplayBehaviorWaterfallAnimation>(fall);
    ASSERT_NE(animation, nullptr);
    for (int layer = 0; layer < 3; ++layer) {
        ASSERT_NE(fall->GetLayer(layer), nullptr) << layer;
        EXPECT_FLOAT_EQ(animation->GetPhase(layer), 0.0f) << layer;
    }
    // Each sheet is where its phase puts it: the phase the display time
    // since the first frame in its period, the texture moved by 1 - phase
    // (a phase of 1 is the start again).
    float elapsed = 0.0f;
    const auto apart = [](float a, float b) {
        const float d = std::fabs(a - b);
        return std::min(d, std::fabs(1.0f - d));
    };
    const auto expectPhases = [&](const char* when) {
        for (int layer = 0; layer < 3; ++layer) {
            const float wanted = std::fmod(elapsed, kPeriods[layer]) / kPeriods[layer];
            const float phase = animation->GetPhase(layer);
            EXPECT_TRUE(phase >= 0.0f && phase <= 1.0f) << when << ", layer " << layer << ": " << phase;
            EXPECT_LT(apart(phase, wanted), 1e-3f) << when << ", layer " << layer << ": " << phase << " for " << wanted;
            const Platform::Kit::Matrix* transform = nullptr;
            fall->GetLayer(layer)->GetUVTransformMatrices(&transform, nullptr);
            ASSERT_NE(transform, nullptr) << when;
            EXPECT_LT(apart(transform->pos.y, 1.0f - wanted), 1e-3f) << when << ", layer " << layer;
        }
    };
    // Past each sheet's first round (2.5 s: the lip is round once and a
    // half-way; the fall and the foam are not yet round), then on to 30 s,
    // where every sheet has come round a whole number of times.
    for (const float step : {1.2f, 1.3f}) {
        session.Advance(step);
        elapsed += step;
        ASSERT_TRUE(session.Frame(later, error)) << error.Reason;
        expectPhases("early");
    }
    EXPECT_NEAR(animation->GetPhase(0), 0.25f, 1e-3f);
    for (int i = 0; i < 10; ++i) {
        session.Advance(2.5f);
        elapsed += 2.5f;
        ASSERT_TRUE(session.Frame(round, error)) << error.Reason;
        expectPhases("later");
    }
    // 30 s: every phase back at its start (up to the clock's rounding).
    session.Advance(2.5f);
    elapsed += 2.5f;
    ASSERT_TRUE(session.Frame(again, error)) << error.Reason;
    for (int layer = 0; layer < 3; ++layer) EXPECT_LT(apart(animation->GetPhase(layer), 0.0f), 1e-3f) << layer;

    for (const MapView::SPicture* picture : {&first, &later, &again}) {
        EXPECT_EQ(FallProbeFailures(*picture, spots), std::vector<std::string>{});
    }
    MapViewTest::ExpectProbesRejectFakes(first, spots.Bank.Sx, spots.Bank.Sy,
                                         [&spots](const MapView::SPicture& p) { return FallProbeFailures(p, spots); });
    // The streaks have moved down the fall after 2.5 s, and stand where
    // they stood at the start once every sheet has come round.
    const int moved = ChangedOnFace(first, later, spots);
    EXPECT_GT(moved, 40);
    EXPECT_LE(ChangedOnFace(first, again, spots), moved / 10);
}

}  // namespace
