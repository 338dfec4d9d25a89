// The display_buildings golden: three taverns on a flat map made through
// the logic, from the strategy camera: west a finished one, in the middle
// one at 70 % (the building risen to half its height, no roof, its
// construction site whole), east one at 20 % (its construction site risen
// to half its height, the building not drawn).  Probes: the finished
// tavern shows its red roof where the middle one shows the ground behind,
// the middle one its walls, the eastern one the site's planks and no
// walls, and the finished one its out-stock pile of three barrels' worth; the finished one lies left (a mirrored picture fails), and the
// picture is neither black nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/OutStockBehavior.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kBuildingPictureSize = 256;

struct SBuildingSpot {
    float X, Y, Z;  // Z above the ground
    float Sx = 0, Sy = 0;
};

const uint8_t* BuildingPixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int CountNear(const MapView::SPicture& picture, const SBuildingSpot& spot, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(BuildingPixel(picture, spot.Sx + dx, spot.Sy + dy)) ? 1 : 0;
    }
    return count;
}

// The tavern's roof tiles: a strong red.
bool IsBuildingRoofRed(const uint8_t* p) { return p[0] > p[1] + 50 && p[0] > p[2] + 50; }
// Its walls in the shade, plaster and beams: grey.
bool IsBuildingWallGrey(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 25;
}
// The site's planks: brown.
bool IsBuildingWood(const uint8_t* p) { return p[0] > p[2] + 25 && p[0] >= p[1] && p[0] < p[1] + 50; }
bool IsBuildingGroundGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

struct SBuildingSpots {
    // The ridge runs east: a roof slope faces the camera.
    SBuildingSpot FinishedRoof{1150, 1540, 440};
    SBuildingSpot RisingWall{1800, 1420, 120};  // the south wall
    SBuildingSpot RisingTop{1800, 1540, 440};   // where its roof would be
    SBuildingSpot SiteFloor{2450, 1550, 24};
    SBuildingSpot Ground{1800, 900, 0};
    SBuildingSpot Pile{1420, 1600, 30};  // the finished tavern's out-stock
};

std::vector<std::string> BuildingProbeFailures(const MapView::SPicture& picture, const SBuildingSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(CountNear(picture, s.FinishedRoof, 2, IsBuildingRoofRed) > 12, "the finished tavern's roof");
    check(CountNear(picture, s.RisingTop, 2, IsBuildingRoofRed) == 0, "no roof on the tavern at 70 %");
    check(CountNear(picture, s.RisingWall, 2, IsBuildingWallGrey) > 12, "the walls of the tavern at 70 %");
    check(CountNear(picture, s.SiteFloor, 2, IsBuildingWood) > 12 && CountNear(picture, s.SiteFloor, 2, IsBuildingWallGrey) == 0,
          "the site's planks without the tavern at 20 %");
    check(CountNear(picture, s.Ground, 3, IsBuildingGroundGreen) > 40, "the open ground");
    check(CountNear(picture, s.Pile, 1, IsBuildingWood) > 2, "the finished tavern's out-stock pile");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

TEST(MapViewBuildings, BuildingsShowTheirConstruction) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kBuildingPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto place = [&](float x, float progress) -> uint32_t {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName("B_Tavern");
        creator.Position = EGL::C2DVector(x, 1600.0f);
        creator.PlayerID = 1;
        if (progress < 1.0f) creator.Flags = static_cast<int32_t>(EGL::CBuilding::kCreatorFlagUnbuilt);
        const uint32_t id = logic.CreateEntity(creator, true);
        EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
        EGL::CBuilding* building = entity != nullptr ? entity->CastToBuilding() : nullptr;
        if (building == nullptr) return 0;
        if (progress < 1.0f) building->SetConstructionProgress(progress);
        return id;
    };
    const uint32_t finished = place(1150.0f, 1.0f);
    const uint32_t rising = place(1800.0f, 0.7f);
    const uint32_t site = place(2450.0f, 0.2f);
    ASSERT_NE(finished, 0u);
    // Three barrels of beer in the finished tavern's out-stock: the pile of
    // three at its out-stock node, east of it.
    EGL::CEntity* tavern = EGL::GetEntityManager()->LookupEntityByID(finished);
    auto* stock = dynamic_cast<EGL::CStockBehavior*>(tavern->GetBehaviorByClass(EGL::CStockOutBehavior::kClassId));
    ASSERT_NE(stock, nullptr);
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    ASSERT_NE(goods, nullptr);
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(goods->GetIDByName("G_Beer"), 3), true, false, false));
    ASSERT_NE(rising, 0u);
    ASSERT_NE(site, 0u);

    MapView::SStrategyView view;
    view.LookAtX = 1800.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.15f;
    session.PlaceStrategyCamera(view);
    SBuildingSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SBuildingSpot* spot : {&spots.FinishedRoof, &spots.RisingWall, &spots.RisingTop, &spots.SiteFloor, &spots.Ground, &spots.Pile}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();  // the piles follow the logic's turns
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // The taverns are display buildings showing the logic's progress.
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    const auto display = [&](uint32_t id) { return dynamic_cast<ED::CDisplayBuilding*>(visible->GetDisplayEntity(id)); };
    ASSERT_NE(display(finished), nullptr);
    ASSERT_NE(display(rising), nullptr);
    ASSERT_NE(display(site), nullptr);
    EXPECT_EQ(display(finished)->GetConstructionSiteClump(), nullptr);
    const ED::COutStockBehavior* pile = nullptr;
    for (ED::IBehavior* behaviour : display(finished)->GetBehaviours()) {
        if (const auto* found = dynamic_cast<const ED::COutStockBehavior*>(behaviour)) pile = found;
    }
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->GetShownCount(), 3u);
    EXPECT_NE(pile->GetPile().GetClump(), nullptr);
    EXPECT_FLOAT_EQ(display(rising)->GetConstructionProgress(), 0.7f);
    EXPECT_NE(display(site)->GetConstructionSiteClump(), nullptr);

    EXPECT_EQ(BuildingProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.FinishedRoof.Sx + 60.0f, spots.SiteFloor.Sx);  // west is left
    const MapViewTest::SSpoiltPictures spoilt = MapViewTest::SpoilPicture(
        picture, static_cast<uint32_t>(spots.Ground.Sx), static_cast<uint32_t>(spots.Ground.Sy));
    EXPECT_FALSE(BuildingProbeFailures(spoilt.Mirrored, spots).empty());
    EXPECT_FALSE(BuildingProbeFailures(spoilt.Black, spots).empty());
    EXPECT_FALSE(BuildingProbeFailures(spoilt.Flat, spots).empty());
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_buildings", MapViewTest::PictureImage(picture));
}

}  // namespace
