// The display_outer_rim golden: the sample data's woodcutter on a flat map
// made through the logic, drawn through the outer-rim display from the
// strategy camera.  West to east: the hut alone (level 0), the hut with its
// log shed on the west and the charred beams of its burnt saw house on the
// east (level 1, one annex lost), and the hut with both annexes (level 2).
// Probes: the saw house's wood where only the last stands, the log shed
// where levels 1 and 2 have it, the sky or ground where level 0 has
// neither, and open ground; a mirrored, black or one-colour picture fails
// them.
//
// Beside it, on the real logic over the sample data: a bakery's wealth
// goods show its luxury items, and a barracks' rally point its flag to its
// owner only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Behaviours/RallyPointBehavior.h"
#include "EDisplay/Services/Behaviours/WealthBehavior.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/OuterRimBuilding.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

using MapViewTest::SPictureSpot;

constexpr uint32_t kRimPictureSize = 384;
constexpr float kRimRow = 2400.0f;
// The index is also the woodcutter's upgrade level. At 900 apart, the east node of one hut (1700 +
// 330 = 2030) stays 240 short of the west node of the next (2600 - 330 = 2270), so a probe at one
// annex does not land on the neighbour's.
const float kRimX[3] = {1700.0f, 2600.0f, 3500.0f};
// The annexes' nodes, west and east of the hut.
constexpr float kRimNode = 330.0f;

// Gives an empty string both for a null clump and for a clump without a loaded model, so the tests
// can compare names without checking for null first. An expected empty name therefore means that
// no known model is shown.
std::string RimShown(Platform::Kit::Clump* clump) {
    const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Name : "";
}

// The timber and shingles: brown, red above green above blue.
bool IsRimWood(const uint8_t* p) { return p[0] > p[1] && p[1] > p[2] && p[0] > 40 && p[0] > p[2] + 20; }
bool IsRimSky(const uint8_t* p) { return p[2] > p[0] + 50 && p[1] > p[0] + 15; }
// The bytes are promoted to int before the addition, so a channel near 255 does not wrap round.
bool IsRimGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

// The initialisers hold world positions, with Z as the height above the terrain rather than an
// absolute one. The screen positions are filled in by the projecting frame, which has to come
// before RimProbeFailures. The saw house probes, for example, lie at x = 3830 for level 2 and x =
// 2030 for level 0, both at y = 2320.
struct SRimSpots {
    SPictureSpot SawHouse{kRimX[2] + kRimNode, kRimRow - 80.0f, 340};
    SPictureSpot NoSawHouse{kRimX[0] + kRimNode, kRimRow - 80.0f, 340};
    SPictureSpot Shed1{kRimX[1] - kRimNode, kRimRow, 180};
    SPictureSpot Shed2{kRimX[2] - kRimNode, kRimRow, 180};
    SPictureSpot NoShed{kRimX[0] - kRimNode, kRimRow, 180};
    SPictureSpot Ground{2600, 1300, 0};
};

// Each message names what was expected, not what was seen: "no saw house at level 0" in the list
// means that wood was found there. All checks run, so one call reports every failed spot with its
// pixel position.
std::vector<std::string> RimProbeFailures(const MapView::SPicture& picture, const SRimSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what, const SPictureSpot& at) {
        if (!ok) failed.push_back(std::string(what) + " at " + std::to_string(int(at.Sx)) + ", " + std::to_string(int(at.Sy)));
    };
    using MapViewTest::CountNear;
    check(CountNear(picture, s.SawHouse, 1, IsRimWood) > 5, "level 2's saw house", s.SawHouse);
    // The absent annexes are tested at the same offset and height as the present ones and must
    // show no wood pixel at all. A picture that paints wood everywhere, or mirrors the row, cannot
    // pass both kinds of check.
    check(CountNear(picture, s.NoSawHouse, 1, IsRimWood) == 0, "no saw house at level 0", s.NoSawHouse);
    check(CountNear(picture, s.Shed1, 1, IsRimWood) > 5, "level 1's log shed", s.Shed1);
    check(CountNear(picture, s.Shed2, 1, IsRimWood) > 5, "level 2's log shed", s.Shed2);
    check(CountNear(picture, s.NoShed, 1, IsRimWood) == 0, "no log shed at level 0", s.NoShed);
    check(CountNear(picture, s.Ground, 3, IsRimGreen) > 40, "the open ground", s.Ground);
    // Counts colours over the whole picture, which catches an almost uniform frame even if single
    // spots happen to match.
    if (MapViewTest::CountColours(picture) <= 64) failed.emplace_back("more than one colour");
    return failed;
}

// Gives 0 when the type table itself is missing, so callers can test for 0 instead of handling a
// null manager.
uint32_t RimType(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

// Goes through the logic's own creation, not the display's. The returned ID is the link between
// the two sides: the tests use it to find the logic entity and, after a frame, the display entity.
uint32_t RimCreate(EGL::CGameLogic& logic, const char* type, float x, float y, int32_t player) {
    EGL::CEntityCreator creator;
    creator.EntityType = RimType(type);
    creator.Position = EGL::C2DVector(x, y);
    creator.PlayerID = player;
    return logic.CreateEntity(creator, true);
}

TEST(MapViewOuterRim, TheWoodcutterShowsTheAnnexesOfItsLevelAndTheRubbleOfALostOne) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, kRimPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    // Checked before anything is created, so a missing type is reported as such and not as a
    // failed cast further down.
    ASSERT_NE(RimType("B_Woodcutter"), 0u);
    uint32_t ids[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        ids[i] = RimCreate(logic, "B_Woodcutter", kRimX[i], kRimRow, 1);
        auto* building = EGL::CastEntityToUpgradableBuilding(EGL::GetEntityManager()->LookupEntityByID(ids[i]));
        ASSERT_NE(building, nullptr) << i;
        // The level counts only the annexes that still stand. The middle hut has level 1 plus one
        // destroyed floor, so its first annex is shown and its second place holds rubble; level 1
        // alone would not ask for the rubble.
        building->SetUpgradeLevel(i == 0 ? 0 : i == 1 ? 1 : 2);
        // The middle one's saw house burnt down.
        if (i == 1) building->NrOfFloorsDestroyed = 1;
    }

    MapView::SStrategyView view;
    view.LookAtX = kRimX[1];
    view.LookAtY = kRimRow;
    view.Zoom = 0.28f;
    session.PlaceStrategyCamera(view);
    SRimSpots spots;
    // Writes the screen positions straight into the spots through the pointers. Z is added to the
    // terrain height under each spot, so the probes follow the ground. EXPECT instead of ASSERT
    // lets the remaining spots be projected when one fails.
    const auto project = [&](Platform::Kit::Camera&) {
        for (SPictureSpot* spot : {&spots.SawHouse, &spots.NoSawHouse, &spots.Shed1, &spots.Shed2, &spots.NoShed, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    // A logic turn passes between the two frames. The second frame overwrites the picture and also
    // projects the spots, so the pixels and the probe positions belong to the same view.
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    // One row for each hut, in the order of the IDs. An empty name matches what RimShown gives for
    // no clump. Only the middle row expects a site model, at the second place.
    const struct {
        const char* Upgrade1;
        const char* Upgrade2;
        const char* Site2;
    } shown[3] = {{"", "", ""},
                  {"B_Woodcutter_Upgrade1", "", "B_Woodcutter_UpgradeDestroyed"},
                  {"B_Woodcutter_Upgrade1", "B_Woodcutter_Upgrade2", ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The cast gives null both when the display has no entity for the ID and when the entity
        // is of another class, so this also checks that the woodcutter goes through the outer-rim
        // display.
        auto* woodcutter = dynamic_cast<ED::COuterRimBuilding*>(visible->GetDisplayEntity(ids[i]));
        ASSERT_NE(woodcutter, nullptr);
        EXPECT_EQ(RimShown(woodcutter->GetMainClump()), "B_Woodcutter");
        EXPECT_EQ(RimShown(woodcutter->GetUpgradeClump(1)), shown[i].Upgrade1);
        EXPECT_EQ(RimShown(woodcutter->GetUpgradeClump(2)), shown[i].Upgrade2);
        EXPECT_EQ(RimShown(woodcutter->GetUpgradeSiteClump(2)), shown[i].Site2);
        EXPECT_EQ(woodcutter->GetUpgradeSiteClump(1), nullptr);
    }

    EXPECT_EQ(RimProbeFailures(picture, spots), std::vector<std::string>{});
    // The two probes are 1800 apart in the world (1370 and 3170), so a gap of 40 pixels is a
    // modest demand. It fails if the row runs the other way on the screen.
    EXPECT_LT(spots.NoShed.Sx + 40.0f, spots.Shed2.Sx);  // west is left
    // The altered pictures go through the same probes with the same spots, which shows that the
    // probes can fail and do not pass just any picture.
    MapViewTest::ExpectProbesRejectFakes(picture, spots.Ground.Sx, spots.Ground.Sy,
                                         [&spots](const MapView::SPicture& p) { return RimProbeFailures(p, spots); });
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_outer_rim",
                                         MapViewTest::PictureImage(picture));
}

TEST(MapViewOuterRim, WealthGoodsShowLuxuryItemsAndARallyPointItsFlagToTheOwnerOnly) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(45, 128, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    // The bakery and the first barracks belong to player 1, the second barracks to player 2. The
    // two barracks differ only in owner and place, so a difference in their flags comes down to
    // who is looking.
    const uint32_t bakery = RimCreate(logic, "B_Bakery", 1400.0f, 2000.0f, 1);
    const uint32_t ours = RimCreate(logic, "B_Barracks", 2100.0f, 2000.0f, 1);
    const uint32_t theirs = RimCreate(logic, "B_Barracks", 2800.0f, 2000.0f, 2);
    ASSERT_TRUE(bakery != 0 && ours != 0 && theirs != 0);
    MapView::SStrategyView view;
    view.LookAtX = 2100.0f;
    view.LookAtY = 2000.0f;
    view.Zoom = 0.25f;
    session.PlaceStrategyCamera(view);
    // Player 1's view, chosen as the editor chooses it.
    ED::GetGlobalsBase()->RenderSettings->SetViewingPlayer(2);
    // Coming from player 2, this is a real change of the viewing player, whatever was set before.
    ED::GetGlobalsBase()->RenderSettings->SetViewingPlayer(1);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;

    // A candle (wealth slot 1) is installed; the logic tells the display at
    // its next second.
    auto* house = dynamic_cast<EGL::CBuilding*>(EGL::GetEntityManager()->LookupEntityByID(bakery));
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->GetInhabitantAspect(), nullptr);
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    const uint32_t candle = goods != nullptr ? goods->GetIDByName("G_Candle") : 0;
    ASSERT_NE(candle, 0u);
    // Only the candle is set, so the bakery should show exactly one luxury item and leave the next
    // slot empty.
    house->GetInhabitantAspect()->SetWealthGoodState(candle, 1.0f);
    Tw::CEvent second(EGL::EVENT_ENTITY_EVERY_SECOND);
    // The every-second event is sent by hand, so the test does not have to run the logic until a
    // second has passed.
    house->HandleEvent(second);
    // Both barracks get a rally point.
    for (const uint32_t id : {ours, theirs}) {
        EGL::CEntity* barracks = EGL::GetEntityManager()->LookupEntityByID(id);
        // Both barracks get the same point. The position is sent first and the boolean event after
        // it.
        EGL::CEventPosition point(0x200CD, EGL::C2DVector(2400.0f, 1500.0f));
        barracks->HandleEvent(point);
        EGL::CEventValueBool flag(0x2006A, true);
        barracks->HandleEvent(flag);
    }
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    // The fade of 0.5 expected below belongs to this step of 1.5; changing one means changing the
    // other.
    session.Advance(1.5f);
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    auto* shownHouse = dynamic_cast<ED::CCityBuilding*>(visible->GetDisplayEntity(bakery));
    ASSERT_NE(shownHouse, nullptr);
    const ED::CWealthBehavior* wealth = shownHouse->GetWealthBehavior();
    ASSERT_NE(wealth, nullptr);
    // The display counts items from 0, so the candle's wealth slot 1 is item 0, while the model's
    // name counts from 1.
    EXPECT_EQ(RimShown(wealth->GetItemClump(0)), "B_Bakery_Luxury1");
    EXPECT_FLOAT_EQ(wealth->GetItemFade(0), 0.5f);
    EXPECT_EQ(wealth->GetItemClump(1), nullptr);

    // Null can mean no display entity, no rally point behaviour or a behaviour without a flag. The
    // null expected for the other player's barracks does not tell these apart; the last check
    // does, by finding that flag once its owner is looking.
    const auto flagOf = [&](uint32_t id) -> Platform::Kit::Clump* {
        auto* entity = dynamic_cast<ED::CEntity*>(visible->GetDisplayEntity(id));
        if (entity == nullptr) return nullptr;
        for (ED::IBehavior* behaviour : entity->GetBehaviours()) {
            if (auto* rally = dynamic_cast<ED::CRallyPointBehavior*>(behaviour)) return rally->GetFlagClump();
        }
        return nullptr;
    };
    // An ASSERT, because the flag is dereferenced further down.
    ASSERT_EQ(RimShown(flagOf(ours)), "B_RallyPointFlag");
    EXPECT_EQ(flagOf(theirs), nullptr);
    // Where the logic keeps the point.
    const EGL::CBarracksBuilding* logicBarracks =
        EGL::CastEntityToBarracksBuilding(EGL::GetEntityManager()->LookupEntityByID(ours));
    ASSERT_NE(logicBarracks, nullptr);
    // Compares the flag's world position with the point held by the logic instead of the 2400,
    // 1500 that was sent, so the check is about display and logic agreeing.
    EXPECT_FLOAT_EQ(flagOf(ours)->GetFrame()->GetLTM()->pos.x, logicBarracks->RallyPoint.X);
    EXPECT_FLOAT_EQ(flagOf(ours)->GetFrame()->GetLTM()->pos.y, logicBarracks->RallyPoint.Y);
    // The other player's view: only its own flag.
    ED::GetGlobalsBase()->RenderSettings->SetViewingPlayer(2);
    // No logic turn and no new event comes before this frame: changing the viewing player alone
    // has to swap the flags. The lambda looks the entities up again on each call, so it sees the
    // state after this frame.
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    EXPECT_EQ(flagOf(ours), nullptr);
    EXPECT_EQ(RimShown(flagOf(theirs)), "B_RallyPointFlag");
}

}  // namespace
