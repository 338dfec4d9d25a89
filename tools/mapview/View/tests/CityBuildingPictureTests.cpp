// The display_city_buildings golden: the sample data's castle and city
// houses on a flat map made through the logic, drawn through their
// display classes from their component models, from the strategy camera.
// West to east: the castle at level 2 (its keep with corner towers, the
// depot and the treasury beside it), the bakery at level 2 (three floors
// under its roof), the tavern at level 0 (one floor, roof at 480) and the
// baths half-way through their first upgrade (the scaffold on the first
// floor, the second rising under the clip plane with the roof).  Probes:
// the keep's tower stands above its roof, the bakery's roof high above
// where the tavern's ends, the tavern's red roof, nothing of the baths'
// roof above its first floor, and open ground; a mirrored, black or
// one-colour picture fails them.  The display's building picker names the
// house drawn at a probe.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/CastleBuilding.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Entities/BuildingPicker.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kCityPictureSize = 384;

struct SCitySpot {
    float X, Y, Z;  // Z above the ground
    float Sx = 0, Sy = 0;
};

const uint8_t* CityPixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int CityCountNear(const MapView::SPicture& picture, const SCitySpot& spot, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(CityPixel(picture, spot.Sx + dx, spot.Sy + dy)) ? 1 : 0;
    }
    return count;
}

// The tavern's tiles: a strong red.
bool IsCityRed(const uint8_t* p) { return p[0] > p[1] + 50 && p[0] > p[2] + 50; }
// The bakery's brown roof.
bool IsCityBrown(const uint8_t* p) { return p[0] > p[2] + 30 && p[0] > p[1] && p[1] > p[2]; }
// The baths' blue-grey slates.
bool IsCitySlate(const uint8_t* p) { return p[2] > p[0] + 20; }
// The castle's stone in the shade: grey, not black.
bool IsCityStone(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 20 && p[0] > 30;
}
bool IsCityGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

struct SCitySpots {
    SCitySpot Tower{600, 1400, 250};        // the keep's south wall
    SCitySpot BakeryRoof{1350, 1600, 640};  // near the ridge of the third floor's roof
    SCitySpot TavernRoof{2000, 1540, 440};
    SCitySpot BathsTop{2650, 1560, 470};    // where a finished second floor's roof would be
    SCitySpot Ground{1625, 700, 0};
};

std::vector<std::string> CityProbeFailures(const MapView::SPicture& picture, const SCitySpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what, const SCitySpot& at) {
        if (!ok) failed.push_back(std::string(what) + " at " + std::to_string(int(at.Sx)) + ", " + std::to_string(int(at.Sy)));
    };
    check(CityCountNear(picture, s.Tower, 2, IsCityStone) > 12, "the keep's stone", s.Tower);
    check(CityCountNear(picture, s.BakeryRoof, 2, IsCityBrown) > 12, "the bakery's roof on its third floor", s.BakeryRoof);
    check(CityCountNear(picture, s.TavernRoof, 2, IsCityRed) > 12, "the tavern's roof", s.TavernRoof);
    check(CityCountNear(picture, s.BathsTop, 2, IsCitySlate) == 0, "no roof of the baths above the rising floor", s.BathsTop);
    check(CityCountNear(picture, s.Ground, 3, IsCityGreen) > 40, "the open ground", s.Ground);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    if (colours.size() <= 64) failed.emplace_back("more than one colour");
    return failed;
}

std::string CityShown(Platform::Kit::Clump* clump) {
    const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Name : "";
}

TEST(MapViewCityBuildings, CityHousesAndTheCastleShowTheirLevels) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kCityPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto place = [&](const char* type, float x, int32_t level) -> EGL::CUpgradableBuilding* {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, 1600.0f);
        creator.PlayerID = 1;
        const uint32_t id = logic.CreateEntity(creator, true);
        auto* building = EGL::CastEntityToUpgradableBuilding(EGL::GetEntityManager()->LookupEntityByID(id));
        if (building != nullptr) building->SetUpgradeLevel(level);
        return building;
    };
    EGL::CUpgradableBuilding* castle = place("B_Castle", 600.0f, 2);
    EGL::CUpgradableBuilding* bakery = place("B_Bakery", 1350.0f, 2);
    EGL::CUpgradableBuilding* tavern = place("B_Tavern", 2000.0f, 0);
    EGL::CUpgradableBuilding* baths = place("B_Baths", 2650.0f, 0);
    ASSERT_TRUE(castle != nullptr && bakery != nullptr && tavern != nullptr && baths != nullptr);
    // The baths' first upgrade, half done.
    baths->CUpgradableBuilding::StartUpgrade();
    baths->AdvanceUpgrade(0.5f);
    ASSERT_EQ(baths->NumberOfUpgrades, 1);

    MapView::SStrategyView view;
    view.LookAtX = 1600.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.25f;
    session.PlaceStrategyCamera(view);
    SCitySpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SCitySpot* spot : {&spots.Tower, &spots.BakeryRoof, &spots.TavernRoof, &spots.BathsTop, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // Each is drawn by its display class from its component models.
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    const auto house = [&](EGL::CUpgradableBuilding* b) {
        return dynamic_cast<ED::CCityBuilding*>(visible->GetDisplayEntity(b->GetID()));
    };
    auto* keep = dynamic_cast<ED::CCastleBuilding*>(visible->GetDisplayEntity(castle->GetID()));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(CityShown(keep->GetMainClump()), "B_Castle_Keep03");
    EXPECT_EQ(CityShown(keep->GetPartClump(1)), "B_Castle_Depot01");
    EXPECT_EQ(CityShown(keep->GetPartClump(2)), "B_Castle_Treasury01");
    ASSERT_NE(house(bakery), nullptr);
    EXPECT_EQ(CityShown(house(bakery)->GetFloorClump(2)), "B_Bakery_Floor03");
    EXPECT_EQ(CityShown(house(bakery)->GetRoofClump()), "B_Bakery_Roof01");  // levels 1 and 2 fall back
    EXPECT_EQ(CityShown(house(bakery)->GetYardClump()), "B_Bakery_Yard");
    ASSERT_NE(house(tavern), nullptr);
    EXPECT_EQ(house(tavern)->GetFloorClump(1), nullptr);
    ASSERT_NE(house(baths), nullptr);
    EXPECT_TRUE(house(baths)->IsUpgrading());
    EXPECT_EQ(CityShown(house(baths)->GetConstructionSiteClump()), "B_Baths_UpgradeSite");
    EXPECT_EQ(CityShown(house(baths)->GetFloorClump(1)), "B_Baths_Floor02");

    EXPECT_EQ(CityProbeFailures(picture, spots), std::vector<std::string>{});
    // The display's building picker: a click on a house's drawn parts names
    // that house, one on the open ground none.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->MainCamera != nullptr);
    Platform::Kit::Camera* camera = base->MainCamera->GetKitCamera();
    const auto pick = [camera](const SCitySpot& at) { return ED::PickBuildingAt(camera, at.Sx, at.Sy); };
    EXPECT_EQ(pick(spots.Tower), castle->GetID());
    EXPECT_EQ(pick(spots.BakeryRoof), bakery->GetID());
    EXPECT_EQ(pick(spots.TavernRoof), tavern->GetID());
    EXPECT_EQ(pick(spots.Ground), 0u);
    EXPECT_LT(spots.BakeryRoof.Sx + 40.0f, spots.TavernRoof.Sx);  // west is left
    const MapViewTest::SSpoiltPictures spoilt = MapViewTest::SpoilPicture(
        picture, static_cast<uint32_t>(spots.Ground.Sx), static_cast<uint32_t>(spots.Ground.Sy));
    EXPECT_FALSE(CityProbeFailures(spoilt.Mirrored, spots).empty());
    EXPECT_FALSE(CityProbeFailures(spoilt.Black, spots).empty());
    EXPECT_FALSE(CityProbeFailures(spoilt.Flat, spots).empty());
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_city_buildings", MapViewTest::PictureImage(picture));

    // At night the bakery lights the windows of its three floors; the
    // tavern has no night model.
    ED::CEnvironmentSettingsMgr* environment = ED::GetGlobalsLogic()->EnvironmentSettings.get();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(house(bakery)->GetNightClump(), nullptr) << "day";
    environment->UseExplicitSettings(true);
    environment->SetExplicitFloat("LightsEnable", 1.0f);
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    EXPECT_EQ(CityShown(house(bakery)->GetNightClump()), "B_Bakery_Light03");
    EXPECT_EQ(house(tavern)->GetNightClump(), nullptr);
    environment->StopUsingExplicitSettings();
}

}  // namespace
