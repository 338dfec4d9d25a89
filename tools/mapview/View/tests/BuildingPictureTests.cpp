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
#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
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
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kBuildingPictureSize = 256;

using SBuildingSpot = MapViewTest::SPictureSpot;
using MapViewTest::CountNear;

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
    check(MapViewTest::CountColours(picture) > 64, "more than one colour");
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
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(BuildingProbeFailures(refused, spots).empty());
    }

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_buildings", MapViewTest::PictureImage(picture));
}

// A burning, damaged tavern: its fire and damage particles are effect
// attachments of the display, their systems emitting at the tavern's fire
// nodes.
TEST(MapViewBuildings, ABurningDamagedBuildingShowsFireAndSmokeAtItsFireNodes) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kBuildingPictureSize, error)) << error.File << ": " << error.Reason;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName("B_Tavern");
    creator.Position = EGL::C2DVector(1800.0f, 1600.0f);
    creator.PlayerID = 1;
    const uint32_t id = session.GetLogic()->CreateEntity(creator, true);
    EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
    ASSERT_NE(entity, nullptr);
    EGL::CBuilding* building = entity->CastToBuilding();
    ASSERT_NE(building, nullptr);
    MapView::SStrategyView view;
    view.LookAtX = 1800.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.15f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;

    // Half the fire burns at one of its fire nodes, the loss of 70 % of its
    // health damages another (the tavern is a city house: its fire nodes
    // are those of its floors and roof).
    building->FireSize = 30.0f;
    building->Health = building->GetMaxHealth() * 3 / 10;
    for (int i = 0; i < 6; ++i) {
        session.NextTurn();
        session.Advance(0.1f);
        ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    }
    auto* display = dynamic_cast<ED::CDisplayBuilding*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(id));
    ASSERT_NE(display, nullptr);
    auto* particles = dynamic_cast<ED::CBuildingParticleService*>(display->GetContext()->BuildingParticles);
    ASSERT_NE(particles, nullptr);
    const Tw::CIDManager* effects = Tw::GetIDManagerByKey(ED::kEffectTypesIDManagerKey);
    ASSERT_NE(effects, nullptr);
    const auto check = [&](const std::vector<ED::SBuildingParticle>& list, std::set<std::string> names) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_GE(list[0].Frame->GetHAnimNodeID(), 300);
        EXPECT_LT(list[0].Frame->GetHAnimNodeID(), 310);
        const ED::SEffectAttachment* attachment = particles->Find(list[0].Handle);
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(names.count(effects->GetName(attachment->EffectType).c_str()), 1u);
        ASSERT_NE(attachment->System, nullptr);
        EXPECT_TRUE(attachment->System->HasLiveParticles());
        const Platform::Kit::Vec3& at = list[0].Frame->GetLTM()->pos;
        EXPECT_NEAR(attachment->Current[0], at.x, 0.5f);
        EXPECT_NEAR(attachment->Current[1], at.y, 0.5f);
    };
    check(display->GetFireParticles(), {"FXFire"});
    check(display->GetDamageParticles(), {"FXFire", "FX_ChimneySmoke"});
    ASSERT_FALSE(display->GetFireParticles().empty());
    ASSERT_FALSE(display->GetDamageParticles().empty());
    EXPECT_NE(display->GetFireParticles()[0].Frame, display->GetDamageParticles()[0].Frame);
}

}  // namespace
