// The display_replace_upgrade golden: the sample data's cathedral at each
// of its levels on a flat map made through the logic, drawn through the
// replace-upgrade display from the strategy camera.  West to east: levels
// 0 to 3, each its own model (the tower grows, a spire from level 2 on,
// two chapels at level 3), each with the flag of its level (from level 2
// on animated, and swaying on top of its animation), and at level 3 the
// standard of the owner's knight by the door.  Probes: the spire of
// level 3 where the sky stands above level 0's tower, the flags' red cloth,
// the knight's blue standard only at level 3, and open ground; a
// mirrored, black or one-colour picture fails them.

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"
#include "EDisplay/Services/DisplayEntities/Well.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

using MapViewTest::SPictureSpot;

constexpr uint32_t kReplacePictureSize = 384;
constexpr float kReplaceRow = 1600.0f;
const float kReplaceX[4] = {600.0f, 1300.0f, 2000.0f, 2700.0f};

// The flag's cloth in the shade: a deep red.
bool IsReplaceRed(const uint8_t* p) { return p[0] > 2 * p[1] + 10 && p[0] > 2 * p[2] + 10 && p[0] > 35; }
// The knight's standard: a strong blue (the sky is paler).
bool IsReplaceBlue(const uint8_t* p) { return p[2] > 2 * p[0] && p[2] > 2 * p[1] && p[2] > 50; }
// The cathedral's stone and slates: grey to blue-grey, not black and not
// the sky's light blue.
bool IsReplaceStone(const uint8_t* p) { return p[2] >= p[0] && p[2] < p[0] + 45 && p[0] > 15 && p[1] <= p[2]; }
// The sky behind the towers.
bool IsReplaceSky(const uint8_t* p) { return p[2] > p[0] + 50 && p[1] > p[0] + 15; }
bool IsReplaceGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

struct SReplaceSpots {
    SPictureSpot Spire{kReplaceX[3] - 240.0f, kReplaceRow, 800};      // level 3's spire
    SPictureSpot NoSpire{kReplaceX[0] - 240.0f, kReplaceRow, 800};    // where level 0's tower has ended
    SPictureSpot Flag0{kReplaceX[0] + 360.0f, kReplaceRow - 200.0f, 470};
    SPictureSpot Flag2{kReplaceX[2] + 360.0f, kReplaceRow - 200.0f, 470};
    SPictureSpot Standard{kReplaceX[3] - 120.0f, kReplaceRow - 236.0f, 270};
    SPictureSpot NoStandard{kReplaceX[2] - 120.0f, kReplaceRow - 236.0f, 270};
    SPictureSpot Ground{1650, 600, 0};
};

std::vector<std::string> ReplaceProbeFailures(const MapView::SPicture& picture, const SReplaceSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what, const SPictureSpot& at) {
        if (!ok) failed.push_back(std::string(what) + " at " + std::to_string(int(at.Sx)) + ", " + std::to_string(int(at.Sy)));
    };
    using MapViewTest::CountNear;
    check(CountNear(picture, s.Spire, 1, IsReplaceStone) > 5, "level 3's spire", s.Spire);
    check(CountNear(picture, s.NoSpire, 1, IsReplaceSky) == 9, "the sky above level 0's tower", s.NoSpire);
    check(CountNear(picture, s.Flag0, 2, IsReplaceRed) > 3, "level 0's flag", s.Flag0);
    check(CountNear(picture, s.Flag2, 2, IsReplaceRed) > 3, "level 2's flag", s.Flag2);
    check(CountNear(picture, s.Standard, 2, IsReplaceBlue) > 3, "the knight's standard at level 3", s.Standard);
    check(CountNear(picture, s.NoStandard, 2, IsReplaceBlue) == 0, "no standard at level 2", s.NoStandard);
    check(CountNear(picture, s.Ground, 3, IsReplaceGreen) > 40, "the open ground", s.Ground);
    if (MapViewTest::CountColours(picture) <= 64) failed.emplace_back("more than one colour");
    return failed;
}

std::string ReplaceShown(Platform::Kit::Clump* clump) {
    const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Name : "";
}

TEST(MapViewReplaceUpgrade, TheCathedralShowsTheModelFlagAndKnightsStandardOfItsLevel) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kReplacePictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto create = [&](const char* type, float x, float y) {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = 1;
        return logic.CreateEntity(creator, true);
    };
    // The owner's knight chooses the standard.
    EGL::CPlayerStatus* status = logic.GetPlayers() != nullptr ? logic.GetPlayers()->GetPlayerStatus(1) : nullptr;
    ASSERT_NE(status, nullptr);
    status->KnightType = types->GetIDByName("H_Knight_Chivalry");
    ASSERT_NE(status->KnightType, 0u);
    uint32_t ids[4] = {};
    for (int32_t level = 0; level < 4; ++level) {
        ids[level] = create("B_Cathedral", kReplaceX[level], kReplaceRow);
        auto* building = EGL::CastEntityToUpgradableBuilding(EGL::GetEntityManager()->LookupEntityByID(ids[level]));
        ASSERT_NE(building, nullptr) << level;
        building->SetUpgradeLevel(level);
    }

    MapView::SStrategyView view;
    view.LookAtX = 1650.0f;
    view.LookAtY = kReplaceRow;
    view.Zoom = 0.25f;
    session.PlaceStrategyCamera(view);
    SReplaceSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SPictureSpot* spot :
             {&spots.Spire, &spots.NoSpire, &spots.Flag0, &spots.Flag2, &spots.Standard, &spots.NoStandard, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    const char* const models[4] = {"B_Cathedral", "B_Cathedral_Upgrade1", "B_Cathedral_Upgrade2", "B_Cathedral_Upgrade3"};
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        auto* cathedral = dynamic_cast<ED::CReplaceUpgradeBuilding*>(visible->GetDisplayEntity(ids[level]));
        ASSERT_NE(cathedral, nullptr);
        EXPECT_EQ(ReplaceShown(cathedral->GetMainClump()), models[level]);
        EXPECT_EQ(ReplaceShown(cathedral->GetBannerClump()),
                  level < 2 ? "B_Cathedral_Banner" : "B_Cathedral_BannerWaving");
        const ED::CAnimationDriver* driver = cathedral->GetBannerDriver();
        EXPECT_EQ(driver != nullptr && driver->PosesModel(), level >= 2);
        EXPECT_EQ(ReplaceShown(cathedral->GetKnightClump()), level == 3 ? "B_Cathedral_Standard_Chivalry" : "");
        EXPECT_EQ(cathedral->GetConstructionSiteClump(), nullptr);
    }

    EXPECT_EQ(ReplaceProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.NoSpire.Sx + 40.0f, spots.Spire.Sx);  // west is left
    MapViewTest::ExpectProbesRejectFakes(picture, spots.Ground.Sx, spots.Ground.Sy,
                                         [&spots](const MapView::SPicture& p) { return ReplaceProbeFailures(p, spots); });
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_replace_upgrade",
                                         MapViewTest::PictureImage(picture));

    // The sample's cistern is a well: the water in its shaft is drawn by
    // the well's effect, which the frame hands the logic's water and
    // capacity.
    const uint32_t cistern = create("B_Cistern", 1650.0f, kReplaceRow - 900.0f);
    ASSERT_NE(cistern, 0u);
    auto* logicWell = EGL::GetEntityManager()->LookupEntityByID(cistern)->GetBehavior<EGL::CWellBehavior>();
    ASSERT_NE(logicWell, nullptr);
    const uint32_t capacity = logicWell->GetMaxWater();
    ASSERT_GE(capacity, 4u);
    logicWell->SetWater(capacity / 2);
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    auto* well = dynamic_cast<ED::CWell*>(visible->GetDisplayEntity(cistern));
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(ReplaceShown(well->GetMainClump()), "B_Cistern");
    EXPECT_EQ(well->GetWaterCapacity(), capacity);
    EXPECT_FLOAT_EQ(well->GetWaterAmount(), float(capacity / 2));
    Platform::Gfx::Fx::IEffect* water = nullptr;
    for (Platform::Kit::Atomic* atomic : well->GetMainClump()->Atomics()) {
        TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
        TwRw::CEffect* effect = atom != nullptr ? Tw::ResolveResourceProxy(atom->Effect) : nullptr;
        if (effect != nullptr && strcasecmp(effect->GetName(), "Well") == 0) water = effect->GetD3DXEffect();
    }
    ASSERT_NE(water, nullptr) << "the cistern's water has the well's effect";
    Platform::Gfx::Vec4 level{};
    ASSERT_EQ(water->GetVector(water->GetParameterByName(nullptr, "g_WaterLevel"), &level), Platform::S_OK);
    EXPECT_FLOAT_EQ(level.x, well->GetWaterAmount());
    EXPECT_FLOAT_EQ(level.y, float(well->GetWaterCapacity()));
    const float c = float(capacity), a = float(capacity / 2);
    EXPECT_FLOAT_EQ(level.w, std::clamp((a - c * 0.25f) / (c * 0.5f), 0.0f, 1.0f));
    EXPECT_GT(level.w, 0.0f);
}

}  // namespace
