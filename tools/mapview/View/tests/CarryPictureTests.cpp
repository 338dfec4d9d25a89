// The display_carry golden: two woodcutters of the sample data on a flat
// map made through the logic, seen close by; the left one holds wood in his right hand,
// so his carry behaviour hangs the wood's model (three logs) at node 800
// of his figure, before his chest; the right one's hands are empty.
// Probes: the logs before the left woodcutter, none before the right one,
// the open ground; the carrier stands left (a mirrored picture fails), and
// the picture is neither black nor one colour.  Then the logic's hands
// change: a good in the left hand hangs at node 801 (the back), an emptied
// hand takes its good away.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Behaviours/CarryBehavior.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/GathererBehavior.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kCarryPictureSize = 256;

using SCarrySpot = MapViewTest::SPictureSpot;
using MapViewTest::CountNear;

// The logs' brown: red over twice the blue, green well over blue; apart
// from the woodcutter's red shirt (green about as low as blue) and his
// greyer brown trousers (blue over half the red).
bool IsCarryLogBrown(const uint8_t* p) { return p[0] > 2 * p[2] + 10 && p[1] > p[2] + 15 && 2 * p[1] > p[0]; }
bool IsCarryGroundGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

// Node 800 lies 34 before the upper body, which the idle leans forward:
// the logs stand about 40 before the figure, at the height of its hands.
struct SCarrySpots {
    SCarrySpot CarrierLogs{1700, 1600 - 40, 82};
    SCarrySpot EmptyHanded{1900, 1600 - 40, 82};
    SCarrySpot Ground{1800, 1450, 0};
};

std::vector<std::string> CarryProbeFailures(const MapView::SPicture& picture, const SCarrySpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(CountNear(picture, s.CarrierLogs, 2, IsCarryLogBrown) > 4, "the logs the left woodcutter carries");
    check(CountNear(picture, s.EmptyHanded, 2, IsCarryLogBrown) == 0, "no logs before the right woodcutter");
    check(CountNear(picture, s.Ground, 3, IsCarryGroundGreen) > 40, "the open ground");
    check(MapViewTest::CountColours(picture) > 64, "more than one colour");
    return failed;
}

// The node of the frame a carried good hangs on (0: none).
int32_t CarriedAtNode(const ED::CAttachedModel& good) {
    if (good.GetClump() == nullptr || good.GetClump()->GetFrame() == nullptr) return 0;
    const Platform::Kit::Frame* parent = good.GetClump()->GetFrame()->GetParent();
    return parent != nullptr ? parent->GetHAnimNodeID() : 0;
}

TEST(MapViewCarry, AWoodcutterShowsTheWoodInHisHands) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kCarryPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::CLogicProperties::kEntityTypesKey);
    const Tw::CIDManager* models = Tw::GetIDManagerByKey(ED::kModelsIDManagerKey);
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    ASSERT_TRUE(types != nullptr && models != nullptr && goods != nullptr);
    const uint32_t wood = goods->GetIDByName("G_Wood");
    const uint32_t woodModel = models->GetIDByName("Goods_Wood");
    ASSERT_NE(wood, 0u);
    ASSERT_NE(woodModel, 0u);
    const auto place = [&](float x) {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName("U_Woodcutter");
        creator.Position = EGL::C2DVector(x, 1600.0f);
        creator.PlayerID = 1;
        return logic.CreateEntity(creator, true);
    };
    const uint32_t carrier = place(1700.0f);
    const uint32_t other = place(1900.0f);
    ASSERT_NE(carrier, 0u);
    ASSERT_NE(other, 0u);
    const auto hands = [&](uint32_t id) {
        EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
        return entity != nullptr ? entity->GetBehavior<EGL::CGathererBehavior>() : nullptr;
    };
    ASSERT_TRUE(hands(carrier) != nullptr && hands(other) != nullptr);
    hands(carrier)->SetCarriedGood(EGL::CGoodAmount(wood, 1), EGL::CCivilUnitBehavior::kRightHand);

    // The strategy camera's host gives the picture's projection; the
    // camera itself stands close by in the south, looking north at the
    // pair.
    session.PlaceStrategyCamera(MapView::SStrategyView{});
    session.PlaceCamera(1800.0f, 1000.0f, ECam::GetCameraCallbacks()->GetTerrainHeight(1800.0f, 1000.0f) + 420.0f, 1.05f);
    SCarrySpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SCarrySpot* spot : {&spots.CarrierLogs, &spots.EmptyHanded, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    const auto turn = [&] {
        logic.ExecuteTurn();
        session.NextTurn();
        session.Advance(0.1f);
    };
    // The first frame finds the cells in view, the entities in them get
    // their models from the second.
    MapView::SPicture picture;
    turn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    turn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    auto* left = dynamic_cast<ED::CDisplaySettler*>(visible->GetDisplayEntity(carrier));
    auto* right = dynamic_cast<ED::CDisplaySettler*>(visible->GetDisplayEntity(other));
    ASSERT_TRUE(left != nullptr && right != nullptr);
    ED::CCarryBehavior* carried = MapViewTest::FindBehaviour<ED::CCarryBehavior>(left);
    ED::CCarryBehavior* empty = MapViewTest::FindBehaviour<ED::CCarryBehavior>(right);
    ASSERT_TRUE(carried != nullptr && empty != nullptr) << "the woodcutter's gatherer entry shows what he carries";
    // The wood hangs on the figure's node 800, in his player's colour.
    EXPECT_EQ(hands(carrier)->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).GoodType, wood);
    EXPECT_EQ(carried->GetFirst().GetModelID(), woodModel);
    EXPECT_EQ(CarriedAtNode(carried->GetFirst()), 800);
    EXPECT_EQ(carried->GetSecond().GetModelID(), 0u);
    EXPECT_EQ(empty->GetFirst().GetModelID(), 0u);
    EXPECT_EQ(empty->GetFirst().GetClump(), nullptr);

    EXPECT_EQ(CarryProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.CarrierLogs.Sx + 10.0f, spots.EmptyHanded.Sx);  // west is left
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(CarryProbeFailures(refused, spots).empty());
    }
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_carry",
                                         MapViewTest::PictureImage(picture));

    // The left hand's good goes on the back (node 801); a hand emptied in
    // the logic takes its good off the figure at the next turn.
    hands(other)->SetCarriedGood(EGL::CGoodAmount(wood, 1), EGL::CCivilUnitBehavior::kLeftHand);
    hands(carrier)->ClearCarriedGood(EGL::CCivilUnitBehavior::kRightHand, true);
    turn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_EQ(empty->GetSecond().GetModelID(), woodModel);
    EXPECT_EQ(CarriedAtNode(empty->GetSecond()), 801);
    EXPECT_EQ(empty->GetFirst().GetClump(), nullptr);
    EXPECT_EQ(carried->GetFirst().GetModelID(), 0u);
    EXPECT_EQ(carried->GetFirst().GetClump(), nullptr);
    EXPECT_EQ(CountNear(picture, spots.CarrierLogs, 2, IsCarryLogBrown), 0) << "the wood is put down";
}

}  // namespace
