// The sample thief on the running logic over the sample data: stealing
// from an enemy building and bringing the loot home, what a thief may steal
// and carry, the walk through a castle, the detection by other players'
// units, and what the steal and deliver walks leave behind when they end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameSetup/GameSetup.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/Commands/MilCommandDeliverLoot.h"
#include "EGameLogic/Military/Commands/MilCommandSteal.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CMilCommandThiefWalk;
using EGL::CThiefBehavior;

constexpr float kThiefX = 5000.0f;
constexpr float kThiefY = 5600.0f;

EGL::CStaticGoodTypeID s_ThiefGold("G_Gold");

class ThievesOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        MakeHostile(1, 2);
        m_Castle = Make("B_Castle", 3000.0f, 3000.0f, 1);
        ASSERT_NE(m_Castle, 0u);
        // A treasury that holds gold already (storing needs its entry).
        ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(m_Castle))
                        ->AddGood(EGL::CGoodAmount(s_ThiefGold.GetID(), 10), true, false, false));
    }
    static CThiefBehavior& Thief(uint32_t id) { return *Entity(id)->GetBehavior<CThiefBehavior>(); }
    uint32_t MakeThief(float x = kThiefX, float y = kThiefY, int32_t player = 1) {
        const uint32_t id = Make("U_Thief", x, y, player);
        EXPECT_NE(id, 0u);
        if (id != 0) Turns(1);
        return id;
    }
    // A bakery of the player that has earned the gold.
    uint32_t Bakery(float x, float y, uint32_t gold, int32_t player = 2) {
        const uint32_t id = Make("B_Bakery", x, y, player);
        EXPECT_NE(id, 0u);
        if (id != 0) EntityAs<EGL::CBuilding>(id)->SetEarnedGold(gold);
        return id;
    }
    static uint32_t Earned(uint32_t building) { return EntityAs<EGL::CBuilding>(building)->GetEarnedGold(); }
    static uint32_t Holder(uint32_t building) {
        return EGL::CEntity::GetAttachedEntityOfType(Entity(building)->ObserverEntities,
                                                     EGL::ATTACHMENT_THIEF_BLOCKING_BUILDING);
    }
    static void OrderSteal(uint32_t thief, uint32_t building) {
        EGL::CEvent1Entity order(CThiefBehavior::kEventSteal, static_cast<int32_t>(building));
        Entity(thief)->HandleEvent(order);
    }
    static void OrderDeliver(uint32_t thief) {
        Tw::CEvent order(CThiefBehavior::kEventDeliver);
        Entity(thief)->HandleEvent(order);
    }
    static bool CanSteal(uint32_t thief, uint32_t building) {
        EGL::CEventEntityGetBool query(CThiefBehavior::kQueryCanSteal, static_cast<int32_t>(building));
        Entity(thief)->HandleEvent(query);
        return query.Result;
    }
    static bool CanDeliver(uint32_t thief) {
        EGL::CEventGetValueBool query(CThiefBehavior::kQueryCanDeliver);
        Entity(thief)->HandleEvent(query);
        return query.Result;
    }
    template <class T>
    static T* Top(uint32_t thief) {
        return dynamic_cast<T*>(Thief(thief).CommandStack.GetTop());
    }
    static bool CollisionOn(uint32_t thief) {
        const EGL::CMovementBehaviorBase* movement = Entity(thief)->GetBehavior<EGL::CMovementBehaviorBase>();
        return movement != nullptr && movement->CollisionFlag;
    }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // Runs turns until the test holds (false when it does not within the
    // turns).
    template <class F>
    bool TurnsUntil(int32_t turns, F&& test) {
        for (int32_t turn = 0; turn < turns; ++turn) {
            if (test()) return true;
            Turns(1);
        }
        return test();
    }
    EGL::CCastle& Castle() { return *EntityAs<EGL::CCastle>(m_Castle); }
    static uint32_t Treasury(uint32_t castle) {
        return EGL::GetOutStockBehavior(*Entity(castle))->GetStoredAmount(s_ThiefGold.GetID());
    }
    uint32_t Treasury() { return Treasury(m_Castle); }

    uint32_t m_Castle = 0;
};

TEST_F(ThievesOnSampleDataTest, AThiefStealsGoldFromAnEnemyBuildingAndBringsItHome) {
    const uint32_t bakery = Bakery(6800.0f, 3000.0f, 50);
    const uint32_t thief = MakeThief();
    ASSERT_NE(bakery, 0u);
    Run("stolen = '' function GameCallback_Feedback_OnThiefStealBuilding(t, p, b, bp) "
        "stolen = stolen .. p .. ',' .. bp .. ';' end "
        "earnings = '' function GameCallback_OnThiefDeliverEarnings(p, t, hq, gold) "
        "earnings = earnings .. p .. ',' .. gold .. ';' end");
    ASSERT_TRUE(CanSteal(thief, bakery));
    OrderSteal(thief, bakery);
    ASSERT_NE(Top<EGL::CMilCommandSteal>(thief), nullptr);

    // Inside, the thief holds the building and a second order for it
    // changes nothing; a saved game goes on from inside.
    ASSERT_TRUE(TurnsUntil(600, [&] { return Holder(bakery) == thief; }));
    const auto* steal = Top<EGL::CMilCommandSteal>(thief);
    OrderSteal(thief, bakery);
    EXPECT_EQ(Top<EGL::CMilCommandSteal>(thief), steal);
    EXPECT_FALSE(CollisionOn(thief));
    Reload();
    ASSERT_TRUE(TurnsUntil(200, [&] { return Thief(thief).GetGoldAmount() != 0; }));
    EXPECT_EQ(Thief(thief).GetGoldAmount(), 50);
    EXPECT_EQ(Earned(bakery), 0u);
    EXPECT_EQ(Thief(thief).BuildingID, static_cast<int32_t>(bakery));

    // It stays 21 turns inside after the theft, then walks out, gives the
    // building free and ends standing on open ground.
    const int32_t stolenAt = Top<EGL::CMilCommandSteal>(thief)->StealTurn;
    ASSERT_TRUE(TurnsUntil(100, [&] {
        return Top<EGL::CMilCommandSteal>(thief)->SubState != CMilCommandThiefWalk::SubStaying;
    }));
    EXPECT_EQ(Turn(), stolenAt + 21);
    ASSERT_TRUE(TurnsUntil(600, [&] { return Top<EGL::CMilCommandSteal>(thief) == nullptr; }));
    EXPECT_EQ(Holder(bakery), 0u);
    EXPECT_TRUE(CollisionOn(thief));
    EXPECT_EQ(Eval("stolen"), "'1,2;'");

    // Home: the gold goes into the treasury and the thief is empty-handed.
    const uint32_t before = Treasury();
    ASSERT_TRUE(CanDeliver(thief));
    OrderDeliver(thief);
    ASSERT_NE(Top<EGL::CMilCommandDeliverLoot>(thief), nullptr);
    ASSERT_TRUE(TurnsUntil(1500, [&] { return Top<EGL::CMilCommandDeliverLoot>(thief) == nullptr; }));
    EXPECT_EQ(Treasury(), before + 50);
    EXPECT_TRUE(Thief(thief).IsEmptyHanded());
    EXPECT_FALSE(CanDeliver(thief));
    EXPECT_EQ(Holder(m_Castle), 0u);
    EXPECT_TRUE(CollisionOn(thief));
    EXPECT_EQ(Eval("earnings"), "'1,50;'");
}

// What a thief may steal and what it takes: gold up to what it can carry,
// nothing while it carries information, nothing of its own player, of a
// player it is not hostile to or of a building without gold.
TEST_F(ThievesOnSampleDataTest, AThiefTakesGoldUpToWhatItCarriesAndOnlyFromHostileBuildings) {
    const uint32_t thief = MakeThief();
    const int32_t most = Thief(thief).GetMaxGoldAmount();
    ASSERT_GT(most, 20);
    struct SCase {
        const char* Name;
        int32_t Player;
        int32_t Carried;
        uint32_t Loot;
        uint32_t Earned;
        bool CanSteal;
        int32_t CarriedAfter;
        uint32_t EarnedAfter;
    };
    const SCase cases[] = {
        {"room for 20 of 50", 2, most - 20, CThiefBehavior::kLootNone, 50, true, most, 30},
        {"room for all", 2, 0, CThiefBehavior::kLootNone, 50, true, 50, 0},
        {"full", 2, most, CThiefBehavior::kLootNone, 50, false, most, 50},
        {"no gold earned", 2, 0, CThiefBehavior::kLootNone, 0, false, 0, 0},
        {"carries castle information", 2, 0, CThiefBehavior::kLootInfoCastle, 50, false, 0, 50},
        {"own building", 1, 0, CThiefBehavior::kLootNone, 50, false, 0, 50},
        {"player not hostile", 3, 0, CThiefBehavior::kLootNone, 50, false, 0, 50},
    };
    float x = 6000.0f;
    for (const SCase& c : cases) {
        const uint32_t bakery = Bakery(x, 2600.0f, c.Earned, c.Player);
        x += 900.0f;
        ASSERT_NE(bakery, 0u) << c.Name;
        CThiefBehavior& behavior = Thief(thief);
        behavior.GoldAmount = c.Carried;
        behavior.LootType.Type = c.Loot;
        EXPECT_EQ(CanSteal(thief, bakery), c.CanSteal) << c.Name;
        if (c.CanSteal || c.Loot != CThiefBehavior::kLootNone) {
            behavior.StealFromBuilding(bakery);
            EXPECT_EQ(behavior.GoldAmount, c.CarriedAfter) << c.Name;
            EXPECT_EQ(Earned(bakery), c.EarnedAfter) << c.Name;
        }
    }
}

// A thief that stands on a wall segment (or holds one on its way up) takes
// neither orders nor asks about buildings.
TEST_F(ThievesOnSampleDataTest, AThiefOnAWallIgnoresStealAndDeliverOrders) {
    const uint32_t bakery = Bakery(6800.0f, 3000.0f, 50);
    const uint32_t thief = MakeThief();
    Thief(thief).GoldAmount = 10;
    ASSERT_TRUE(CanSteal(thief, bakery));
    ASSERT_TRUE(CanDeliver(thief));
    const uint32_t segment = Make("B_WallSegment_ME", 6000.0f, 7000.0f, 1);
    ASSERT_NE(segment, 0u);
    Entity(thief)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segment, 0, 0);
    EXPECT_FALSE(CanSteal(thief, bakery));
    EXPECT_FALSE(CanDeliver(thief));
    OrderSteal(thief, bakery);
    OrderDeliver(thief);
    EXPECT_EQ(Top<EGL::CMilCommandSteal>(thief), nullptr);
    EXPECT_EQ(Top<EGL::CMilCommandDeliverLoot>(thief), nullptr);
}

// A second thief that reaches a building another holds gives up at its
// entrance; the first walks on.
TEST_F(ThievesOnSampleDataTest, ASecondThiefFindsTheBuildingHeldAndEndsAtTheEntrance) {
    const uint32_t bakery = Bakery(6800.0f, 3000.0f, 50);
    const uint32_t first = MakeThief();
    const uint32_t second = MakeThief(kThiefX - 300.0f, kThiefY + 300.0f);
    OrderSteal(first, bakery);
    OrderSteal(second, bakery);
    ASSERT_TRUE(TurnsUntil(600, [&] { return Top<EGL::CMilCommandSteal>(second) == nullptr; }));
    const EGL::C2DVector entrance = EntityAs<EGL::CBuilding>(bakery)->GetEntrancePosition();
    EXPECT_LT(Entity(second)->Position.GetDistance(entrance), 1.0f);
    EXPECT_EQ(Holder(bakery), first);
    EXPECT_NE(Top<EGL::CMilCommandSteal>(first), nullptr);
    EXPECT_FALSE(Entity(second)->ObservesEntityOfType(EGL::ATTACHMENT_THIEF_BLOCKING_BUILDING));
    EXPECT_EQ(Thief(second).GetGoldAmount(), 0);
    EXPECT_TRUE(CollisionOn(second));
}

// Into a castle the thief walks through the door and the first position of
// the treasury way, steals there (a castle earns no gold of its own), and
// leaves by the rest and the free leave position.
TEST_F(ThievesOnSampleDataTest, AThiefWalksThroughACastleByItsTreasuryWay) {
    MakeHostile(2, 1);
    auto& props = const_cast<EGL::CCastleProps&>(*Castle().GetCastleProps());
    // The type data are shared by the tests: the way goes back when the test ends.
    struct SRestore {
        EGL::CCastleProps& Props;
        std::vector<EGL::C2DVector> Saved;
        ~SRestore() { Props.TreasuryWayPoints = Saved; }
    } restore{props, props.TreasuryWayPoints};
    props.TreasuryWayPoints = {EGL::C2DVector(0.0f, 200.0f), EGL::C2DVector(100.0f, 300.0f),
                               EGL::C2DVector(200.0f, 200.0f)};
    const uint32_t thief = MakeThief(kThiefX, kThiefY, 2);
    std::vector<EGL::C2DVector> points;
    int32_t enter = 0;
    CMilCommandThiefWalk::BuildWayPoints(Castle(), Entity(thief)->Position, points, enter);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(enter, 2);
    EXPECT_EQ(points[0].X, Castle().GetDoorPosition().X);
    EXPECT_EQ(points[1].X, Castle().GetTreasuryWayPoint(0).X);
    EXPECT_EQ(points[3].Y, Castle().GetTreasuryWayPoint(2).Y);

    OrderSteal(thief, m_Castle);
    ASSERT_TRUE(TurnsUntil(800, [&] {
        const auto* steal = Top<EGL::CMilCommandSteal>(thief);
        return steal != nullptr && steal->SubState == CMilCommandThiefWalk::SubStaying;
    }));
    EXPECT_LT(Entity(thief)->Position.GetDistance(Castle().GetTreasuryWayPoint(0)), 1.0f);
    EXPECT_EQ(Holder(m_Castle), thief);
    // The targets of the walk out, in order.
    std::vector<EGL::C2DVector> visited;
    ASSERT_TRUE(TurnsUntil(800, [&] {
        const auto* steal = Top<EGL::CMilCommandSteal>(thief);
        if (steal == nullptr) return true;
        const EGL::C2DVector target = EntityAs<EGL::CMovingEntity>(thief)->TargetPos;
        if (steal->SubState == CMilCommandThiefWalk::SubLeaving &&
            (visited.empty() || visited.back().GetDistance(target) >= 1.0f)) {
            visited.push_back(target);
        }
        return false;
    }));
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[0].X, points[2].X);
    EXPECT_EQ(visited[2].X, points[4].X);
    EXPECT_EQ(Holder(m_Castle), 0u);
}

TEST(ThiefDetectionRadius, RoundsTheRangeToSquaresWithinOneAndSixtyFour) {
    const struct {
        float Range;
        int32_t Squares;
    } cases[] = {{0.3f, 1}, {0.0f, 1}, {-500.0f, 1}, {1040.0f, 10}, {1060.0f, 11}, {1500.0f, 15}, {10000.0f, 64}};
    for (const auto& c : cases) EXPECT_EQ(CThiefBehavior::DetectionSquares(c.Range), c.Squares) << c.Range;
}

// Units of the detecting categories of a hostile player within the range
// mark their player once a scan; the feedback goes out once a scan and
// player; the marks go when the thief walks away.
// A well of the type the game's special mode names has no door: the thief
// walks to the well's ring on its own side and back to where it stood.
// Without the special mode the same well is walked as any building.  (The
// sample marketplace is the well type with a ring; the sample cistern has
// none, and a thief visiting it stays where it reached it.)
TEST_F(ThievesOnSampleDataTest, AThiefVisitsASpecialWellAtItsRingAndComesBack) {
    const uint32_t cistern = Make("B_Marketplace", 6800.0f, 3000.0f, 2);
    ASSERT_NE(cistern, 0u);
    ASSERT_TRUE(TurnsUntil(20, [&] { return EntityAs<EGL::CWell>(cistern)->GetRadius() > 0.0f; }));
    auto& well = *EntityAs<EGL::CWell>(cistern);
    std::vector<EGL::C2DVector> points;
    int32_t enter = 0;
    CMilCommandThiefWalk::BuildWayPoints(well, EGL::C2DVector(6000.0f, 3000.0f), points, enter);
    EXPECT_EQ(points.size(), 2u) << "an ordinary building: door and leave position";
    EXPECT_EQ(points.front().X, well.GetDoorPosition().X);

    auto& setup = const_cast<EGL::CGameSetup&>(Logic().GetGameSetup());
    setup.SpecialWellType = TypeOf("B_Marketplace");
    struct SCase {
        EGL::C2DVector From, Ring;
    };
    const float r = well.GetRadius();
    const SCase cases[] = {
        {{6000.0f, 3000.0f}, {6800.0f - r, 3000.0f}},
        {{6800.0f, 3900.0f}, {6800.0f, 3000.0f + r}},
        // Standing on the centre: the ring point is where it stands.
        {{6800.0f, 3000.0f}, {6800.0f, 3000.0f}},
    };
    const uint32_t ringless = Make("B_Cistern", 9000.0f, 3000.0f, 2);
    ASSERT_NE(ringless, 0u);
    setup.SpecialWellType = TypeOf("B_Cistern");
    CMilCommandThiefWalk::BuildWayPoints(*EntityAs<EGL::CBuilding>(ringless), EGL::C2DVector(8000.0f, 3000.0f), points,
                                         enter);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], EGL::C2DVector(8000.0f, 3000.0f)) << "a well without a ring";
    setup.SpecialWellType = TypeOf("B_Marketplace");
    for (const SCase& test : cases) {
        CMilCommandThiefWalk::BuildWayPoints(well, test.From, points, enter);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(enter, 1);
        EXPECT_NEAR(points[0].X, test.Ring.X, 0.01f);
        EXPECT_NEAR(points[0].Y, test.Ring.Y, 0.01f);
        EXPECT_EQ(points[1], test.From);
    }

    // The walk itself: in at the ring, out where it reached the well.
    const uint32_t thief = MakeThief();
    OrderSteal(thief, cistern);
    ASSERT_TRUE(TurnsUntil(800, [&] {
        const auto* steal = Top<EGL::CMilCommandSteal>(thief);
        return steal != nullptr && steal->SubState == CMilCommandThiefWalk::SubStaying;
    }));
    const auto* steal = Top<EGL::CMilCommandSteal>(thief);
    ASSERT_EQ(steal->WayPoints.size(), 2u);
    EXPECT_NEAR(steal->WayPoints[0].GetDistance(well.Position), r, 0.5f);
    EXPECT_LT(Entity(thief)->Position.GetDistance(steal->WayPoints[0]), 100.0f);
    EXPECT_EQ(Holder(cistern), thief);
    const EGL::C2DVector reached = steal->WayPoints[1];
    // Back where it reached the well, it lets the well go and steps aside.
    ASSERT_TRUE(TurnsUntil(600, [&] {
        const auto* walk = Top<EGL::CMilCommandSteal>(thief);
        return walk != nullptr && walk->SubState == CMilCommandThiefWalk::SubSteppingAside;
    }));
    EXPECT_EQ(Holder(cistern), 0u);
    EXPECT_LT(Entity(thief)->Position.GetDistance(reached), 150.0f);
}

TEST_F(ThievesOnSampleDataTest, HostileOutpostsNearTheThiefDetectItOncePerPlayerAndScan) {
    const uint32_t thief = MakeThief(7000.0f, 6000.0f);
    for (const auto& [x, y, player] : {std::tuple{6300.0f, 7000.0f, 2}, std::tuple{7900.0f, 7200.0f, 2},
                                        std::tuple{7000.0f, 4600.0f, 3}}) {
        ASSERT_NE(Make("B_Outpost_ME", x, y, player), 0u);
    }
    Run("detected = '' function GameCallback_Feedback_ThiefDetected(p, t, by) "
        "detected = detected .. p .. ',' .. by .. ';' end");
    Thief(thief).ScanForDetection();
    Turns(1);
    EXPECT_EQ(Eval("detected"), "'1,2;'");
    EXPECT_TRUE(Entity(thief)->IsDetectedBy(2));
    EXPECT_FALSE(Entity(thief)->IsDetectedBy(3));
    EXPECT_FALSE(Entity(thief)->IsDetectedBy(1));
    Thief(thief).ScanForDetection();
    Turns(1);
    EXPECT_EQ(Eval("detected"), "'1,2;1,2;'");
    Entity(thief)->SetPosition(EGL::C2DVector(1500.0f, 8000.0f));
    Thief(thief).ScanForDetection();
    EXPECT_FALSE(Entity(thief)->IsDetectedBy(2));
}

// A deliver walk ended early gives the headquarters free and the thief its
// collision again; gold stays with a thief whose headquarters is gone.
TEST_F(ThievesOnSampleDataTest, AnEndedDeliverWalkLeavesNoHoldAndNoHeadquartersKeepsTheGold) {
    const uint32_t thief = MakeThief();
    Thief(thief).GoldAmount = 30;
    OrderDeliver(thief);
    ASSERT_TRUE(TurnsUntil(800, [&] { return Holder(m_Castle) == thief; }));
    EXPECT_FALSE(CollisionOn(thief));
    Thief(thief).ClearCommands();
    EXPECT_EQ(Holder(m_Castle), 0u);
    EXPECT_FALSE(Entity(thief)->ObservesEntityOfType(EGL::ATTACHMENT_THIEF_BLOCKING_BUILDING));
    EXPECT_TRUE(CollisionOn(thief));

    Entity(m_Castle)->Delete(false);
    Turns(1);
    Thief(thief).DeliverLoot();
    EXPECT_EQ(Thief(thief).GetGoldAmount(), 30);
    EXPECT_FALSE(CanDeliver(thief));
}

// A deliver walk goes to the entrance the headquarters had when it set out;
// blocked on its way there (the entrance moved to the next free square) it
// ends off the entrance: nothing delivered, nothing held.
TEST_F(ThievesOnSampleDataTest, ADeliverWalkThatEndsOffTheEntranceDeliversNothing) {
    const uint32_t thief = MakeThief();
    Thief(thief).GoldAmount = 30;
    const EGL::C2DVector entrance = Castle().GetEntrancePosition();
    Run("earnings = '' function GameCallback_OnThiefDeliverEarnings(p, t, hq, gold) "
        "earnings = earnings .. gold .. ';' end");
    const uint32_t before = Treasury();
    OrderDeliver(thief);
    ASSERT_TRUE(TurnsUntil(1500, [&] { return Entity(thief)->Position.GetDistance(entrance) < 200.0f; }));
    ASSERT_EQ(EntityAs<EGL::CMovingEntity>(thief)->TargetPos, entrance);
    EGL::GetLogicLandscape()->BlockSquare(entrance, 1, EGL::CLandscapeBase::BlockingKindBlocked);
    const EGL::C2DVector moved = Castle().GetEntrancePosition();
    ASSERT_GT(moved.GetDistance(entrance), 1.0f);
    ASSERT_TRUE(TurnsUntil(1500, [&] { return Top<EGL::CMilCommandDeliverLoot>(thief) == nullptr; }));
    EXPECT_LT(Entity(thief)->Position.GetDistance(entrance), 300.0f);
    EXPECT_GT(Entity(thief)->Position.GetDistance(entrance), 1.0f);
    EXPECT_GT(Entity(thief)->Position.GetDistance(moved), 1.0f);
    EXPECT_EQ(Thief(thief).GetGoldAmount(), 30);
    EXPECT_EQ(Treasury(), before);
    EXPECT_EQ(Holder(m_Castle), 0u);
    EXPECT_TRUE(CollisionOn(thief));
    Turns(1);
    EXPECT_EQ(Eval("earnings"), "''");
}

// Out of the building the thief steps aside onto the first free square
// three to forty squares away; with every one of them blocked it stays on
// the leave position.
TEST_F(ThievesOnSampleDataTest, AThiefWithNoFreeSquareToStepOutToStaysOnTheLeavePosition) {
    for (const bool walledIn : {false, true}) {
        SCOPED_TRACE(walledIn ? "walled in" : "open ground");
        const uint32_t bakery = Bakery(6800.0f, walledIn ? 3000.0f : 7000.0f, 50);
        const uint32_t thief = MakeThief();
        ASSERT_NE(bakery, 0u);
        OrderSteal(thief, bakery);
        ASSERT_TRUE(TurnsUntil(800, [&] {
            const auto* steal = Top<EGL::CMilCommandSteal>(thief);
            return steal != nullptr && steal->SubState == CMilCommandThiefWalk::SubStaying;
        }));
        const EGL::C2DVector leave = Top<EGL::CMilCommandSteal>(thief)->WayPoints.back();
        const EGL::CGridPosition centre = EGL::CCoordConverter::WorldToGridPos(leave);
        if (walledIn) {
            EGL::CLandscape& ground = *EGL::GetLogicLandscape();
            for (int32_t y = centre.Y - 40; y <= centre.Y + 40; ++y) {
                for (int32_t x = centre.X - 40; x <= centre.X + 40; ++x) {
                    if (std::max(std::abs(x - centre.X), std::abs(y - centre.Y)) < 3) continue;
                    ground.BlockSquare(EGL::C2DVector(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f),
                                       1, EGL::CLandscapeBase::BlockingKindBlocked);
                }
            }
        }
        ASSERT_TRUE(TurnsUntil(800, [&] { return Top<EGL::CMilCommandSteal>(thief) == nullptr; }));
        const EGL::CGridPosition end = EGL::CCoordConverter::WorldToGridPos(Entity(thief)->Position);
        const int32_t ring = std::max(std::abs(end.X - centre.X), std::abs(end.Y - centre.Y));
        if (walledIn) {
            EXPECT_LT(Entity(thief)->Position.GetDistance(leave), 1.0f);
        } else {
            EXPECT_GE(ring, 3);
            EXPECT_LE(ring, 40);
        }
        EXPECT_EQ(Holder(bakery), 0u);
        EXPECT_TRUE(CollisionOn(thief));
        EXPECT_EQ(Thief(thief).GetGoldAmount(), 50);
        Entity(thief)->Delete(false);
        Turns(1);
    }
}

// A thief killed by another player's unit leaves its gold to the
// treasury of that player's headquarters.
TEST_F(ThievesOnSampleDataTest, AKilledThiefsGoldGoesToTheKillersHeadquarters) {
    const uint32_t enemyCastle = Make("B_Castle", 7000.0f, 7000.0f, 2);
    const uint32_t killer = Make("U_MilitarySword", 5400.0f, 5600.0f, 2);
    ASSERT_NE(enemyCastle, 0u);
    ASSERT_NE(killer, 0u);
    ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(enemyCastle))
                    ->AddGood(EGL::CGoodAmount(s_ThiefGold.GetID(), 10), true, false, false));
    const uint32_t thief = MakeThief();
    Thief(thief).GoldAmount = 75;
    const uint32_t before = Treasury(enemyCastle);
    Logic().DealDamage(Entity(killer), *Entity(thief), 100000);
    Turns(1);
    EXPECT_EQ(Treasury(enemyCastle), before + 75);
}

// The headquarters counts its thieves as soldiers while they live.
TEST_F(ThievesOnSampleDataTest, TheHeadquartersCountsItsThieves) {
    const uint32_t before = Castle().GetSoldierCount();
    const uint32_t thief = MakeThief();
    EXPECT_EQ(Castle().GetSoldierCount(), before + 1);
    Entity(thief)->Delete(false);
    Turns(1);
    EXPECT_EQ(Castle().GetSoldierCount(), before);
}

}  // namespace
}  // namespace GGlue::SampleData
