// The display_siege_assembly golden: two catapults of the sample data made
// through the logic on a flat map.  The left one stands assembled; the
// right one is being assembled (its fight behaviour's construction delay
// runs), so the display grows it out of the ground: its model is clipped at
// the built share of its height and the assembly's dust runs at nine
// points around it.  Probes: the red bucket on top of the left catapult,
// no bucket where the right one's would be, the open ground between; the
// assembled catapult stands left (a mirrored picture fails), and the
// picture is neither black nor one colour.  Once the delay is over the
// right catapult stands whole and its dust is gone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/Behaviours/SiegeCartBehavior.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kSiegePictureSize = 256;

using SSiegeSpot = MapViewTest::SPictureSpot;
using MapViewTest::CountNear;

bool IsSiegeBucketRed(const uint8_t* p) { return p[0] > p[1] + 40 && p[0] > p[2] + 40; }
bool IsSiegeGroundGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

struct SSiegeSpots {
    SSiegeSpot AssembledBucket{1700, 1600, 220};
    SSiegeSpot AssemblingBucket{1900, 1600, 220};
    SSiegeSpot Ground{1800, 1400, 0};
};

std::vector<std::string> SiegeProbeFailures(const MapView::SPicture& picture, const SSiegeSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(CountNear(picture, s.AssembledBucket, 1, IsSiegeBucketRed) > 4, "the assembled catapult's bucket");
    check(CountNear(picture, s.AssemblingBucket, 2, IsSiegeBucketRed) == 0, "no bucket on the catapult being built");
    check(CountNear(picture, s.Ground, 3, IsSiegeGroundGreen) > 40, "the open ground");
    check(MapViewTest::CountColours(picture) > 64, "more than one colour");
    return failed;
}

TEST(MapViewSiegeAssembly, ACatapultGrowsOutOfTheGroundInTheConstructionDust) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kSiegePictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto place = [&](float x) {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName("U_MilitaryCatapult");
        creator.Position = EGL::C2DVector(x, 1600.0f);
        creator.PlayerID = 1;
        return logic.CreateEntity(creator, true);
    };
    const uint32_t assembled = place(1700.0f);
    const uint32_t assembling = place(1900.0f);
    ASSERT_NE(assembled, 0u);
    ASSERT_NE(assembling, 0u);
    EGL::CEntity* logicCatapult = EGL::GetEntityManager()->LookupEntityByID(assembling);
    ASSERT_NE(logicCatapult, nullptr);
    auto* fight = logicCatapult->GetBehavior<EGL::CStationaryFightBehavior>();
    ASSERT_NE(fight, nullptr);

    MapView::SStrategyView view;
    view.LookAtX = 1800.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.0f;
    session.PlaceStrategyCamera(view);
    SSiegeSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SSiegeSpot* spot : {&spots.AssembledBucket, &spots.AssemblingBucket, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    // Logic and display move on a turn at a time together.
    const auto turns = [&](int count) {
        for (int i = 0; i < count; ++i) {
            logic.ExecuteTurn();
            session.NextTurn();
            session.Advance(0.1f);
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    auto* right = dynamic_cast<ED::CDisplaySettler*>(visible->GetDisplayEntity(assembling));
    ASSERT_NE(right, nullptr);
    ED::CSiegeCartBehavior* behaviour = MapViewTest::FindBehaviour<ED::CSiegeCartBehavior>(right);
    ASSERT_NE(behaviour, nullptr) << "the sample catapult's fight entry shows its assembly";
    EXPECT_FALSE(behaviour->IsInProgress());
    EXPECT_EQ(right->GetClipHeight(nullptr), -1.0f);

    // Twenty turns into an assembly of fifty, drawn turn after turn: each
    // turn's frame starts where the turn before left off.
    turns(1);
    fight->StartConstructionDelay(1);
    turns(19);
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    turns(1);
    ASSERT_TRUE(fight->IsConstructionDelayRunning());
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_TRUE(behaviour->IsInProgress());
    const float height = right->GetModelHeight();
    EXPECT_GT(height, 200.0f);
    const float built = fight->GetConstructionProgress();
    EXPECT_GT(built, 0.3f);
    EXPECT_LT(built, 0.5f);
    EXPECT_NEAR(right->GetClipHeight(nullptr), height * (built - 0.02f), height * 0.005f);
    // The dust at the nine points, drawn from the display's assembly effects.
    const auto* particles = dynamic_cast<const ED::CBuildingParticleService*>(right->GetContext()->BuildingParticles);
    ASSERT_NE(particles, nullptr);
    const Tw::CIDManager* effects = Tw::GetIDManagerByKey(ED::kEffectTypesIDManagerKey);
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(behaviour->GetHandles().size(), 9u);
    for (const uint32_t handle : behaviour->GetHandles()) {
        ASSERT_TRUE(particles->Exists(handle));
        EXPECT_EQ(particles->Find(handle)->EffectType, effects->GetIDByName("FXCrushBuildingFloor"));
    }
    auto* left = dynamic_cast<ED::CDisplaySettler*>(visible->GetDisplayEntity(assembled));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetClipHeight(nullptr), -1.0f);

    EXPECT_EQ(SiegeProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.AssembledBucket.Sx + 10.0f, spots.AssemblingBucket.Sx);  // west is left
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(SiegeProbeFailures(refused, spots).empty());
    }
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_siege_assembly",
                                         MapViewTest::PictureImage(picture));

    // Assembled: whole, and the dust is gone.
    const std::vector<uint32_t> dust = behaviour->GetHandles();
    turns(40);
    ASSERT_FALSE(fight->IsConstructionDelayRunning());
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_FALSE(behaviour->IsInProgress());
    EXPECT_EQ(right->GetClipHeight(nullptr), -1.0f);
    for (const uint32_t handle : dust) EXPECT_FALSE(particles->Exists(handle));
    EXPECT_GT(CountNear(picture, spots.AssemblingBucket, 1, IsSiegeBucketRed), 4) << "the whole catapult";
}

}  // namespace
