// The tax collectors of the sample data on the running logic: the tax of a
// level, the choice of the next building (richest, then nearest on foot),
// the estimate per level, a whole collection from the castle's start to the
// gold in its treasury, and a raid.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/TaxCollectorBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CTaxCollectorBehavior;

EGL::CStaticGoodTypeID s_TaxGold("G_Gold");

class TaxCollectorsTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Castle = Make("B_Castle", 3000.0f, 3000.0f);
        ASSERT_NE(m_Castle, 0u);
        // A treasury that holds gold (the wait for room needs its entry).
        ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(m_Castle))
                        ->AddGood(EGL::CGoodAmount(s_TaxGold.GetID(), 10), true, false, false));
    }
    EGL::CCastle& Castle() { return *EntityAs<EGL::CCastle>(m_Castle); }
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }
    // A bakery of the player that has earned the gold.
    uint32_t Bakery(float x, float y, uint32_t gold, int32_t player = 1) {
        const uint32_t id = Make("B_Bakery", x, y, player);
        EXPECT_NE(id, 0u);
        if (id != 0) EntityAs<EGL::CBuilding>(id)->SetEarnedGold(gold);
        return id;
    }
    static uint32_t Gold(uint32_t building) { return EntityAs<EGL::CBuilding>(building)->GetEarnedGold(); }
    uint32_t Treasury(uint32_t castle) {
        return EGL::GetOutStockBehavior(*Entity(castle))->GetStoredAmount(s_TaxGold.GetID());
    }
    static CTaxCollectorBehavior& Collector(uint32_t id) {
        return *dynamic_cast<CTaxCollectorBehavior*>(Entity(id)->GetBehaviorByClass(CTaxCollectorBehavior::kClassId));
    }
    static uint32_t TaskList(uint32_t id) {
        const EGL::STaskListItem* item = Entity(id)->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    uint32_t m_Castle = 0;
};

// Levels: none; an amount; half; twice (more than the whole); a negative
// share; a factor beside an amount.
TEST(TaxOfALevel, FactorThenAmountAndNeverMoreThanTheGold) {
    using L = EGL::CLogicProperties::STaxLevel;
    const std::vector<L> levels = {{0.0f, 0}, {0.0f, 5}, {0.5f, 0}, {2.0f, 0}, {-1.0f, 0}, {1.0f, 7}};
    struct SCase {
        uint32_t Gold;
        uint32_t Level;
        uint32_t Tax;
    };
    const SCase cases[] = {
        {10, 0, 0}, {10, 1, 5}, {3, 1, 3}, {10, 2, 5}, {7, 2, 3}, {10, 3, 10},
        {4000000000u, 3, 4000000000u}, {10, 4, 0}, {10, 5, 10}, {10, 6, 0}, {0, 1, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(EGL::ComputeTax(levels, c.Gold, c.Level), c.Tax) << c.Gold << " gold at level " << c.Level;
    }
}

// Two bakeries with the most gold: the nearer is chosen; one already taxed
// in the collection, the other player's and the poorer one are passed by.
// The estimate sums every building's tax at each sample level (none, all of
// it, all of it again: twice the gold is no more than the gold).
TEST_F(TaxCollectorsTest, TheRichestThenTheNearestAndTheEstimateOfEachLevel) {
    const uint32_t poorer = Bakery(3000.0f, 4600.0f, 20);
    const uint32_t near = Bakery(5000.0f, 3000.0f, 40);
    const uint32_t far = Bakery(7500.0f, 7000.0f, 40);
    Bakery(5000.0f, 5000.0f, 90, 2);
    ASSERT_NE(poorer, 0u);
    const EGL::C2DVector from = Castle().GetEntrancePosition();
    const EGL::CBuilding* first = EGL::FindBuildingToTax(1, from, 1, 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetID(), near);
    EntityAs<EGL::CBuilding>(near)->LastTaxCollectionID = 7;
    EXPECT_EQ(EGL::FindBuildingToTax(1, from, 1, 7)->GetID(), far);
    // Level 0 takes nothing: nothing is taxable there.
    EXPECT_EQ(EGL::FindBuildingToTax(1, from, 0, 8), nullptr);

    std::vector<uint32_t> estimates;
    uint32_t buildings = 0;
    EGL::EstimateTaxesOfPlayer(1, estimates, buildings);
    EXPECT_EQ(estimates, (std::vector<uint32_t>{0, 100, 100}));
    EXPECT_EQ(buildings, 3u);
    EGL::EstimateTaxesOfPlayer(3, estimates, buildings);
    EXPECT_EQ(estimates, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(buildings, 0u);
}

// The castle sends a collector: it leaves after its queue delay, takes the
// gold of each of its player's buildings and brings it into the treasury.
TEST_F(TaxCollectorsTest, ACollectionBringsTheBuildingsGoldIntoTheTreasury) {
    const std::vector<uint32_t> bakeries = {Bakery(5000.0f, 3000.0f, 40), Bakery(3000.0f, 5200.0f, 25),
                                            Bakery(6500.0f, 6500.0f, 35)};
    Status(1).SetTaxLevel(1);
    Turns(60);  // the player's estimate runs every fifty turns
    const uint32_t before = Treasury(m_Castle);
    Castle().LastTurnStartedTaxCollection = -100000;
    Castle().StartTaxCollection();
    const std::vector<uint32_t> collectors = AllOf("U_TaxCollector");
    ASSERT_EQ(collectors.size(), 1u);
    EXPECT_EQ(Collector(collectors[0]).BuildingsToTax, 10u);
    for (int32_t turn = 0; turn < 3000 && Entity(collectors[0]) != nullptr; ++turn) Turns(1);
    EXPECT_EQ(Entity(collectors[0]), nullptr) << "the collector never came home";
    for (const uint32_t bakery : bakeries) EXPECT_EQ(Gold(bakery), 0u);
    EXPECT_EQ(Treasury(m_Castle), before + 100u);
    EXPECT_EQ(Castle().TaxesCollectedDuringLastCollection, 100u);
    Turns(2);
    EXPECT_FALSE(Castle().TaxCollectionActive);
}

// The start: a level past the list is the last one; the queue position
// delays the leave by its share of the delay (500 ms each in the sample);
// with nothing to tax the collector heads home at once.
TEST_F(TaxCollectorsTest, TheStartOfACollector) {
    const uint32_t id = Make("U_TaxCollector", 3000.0f, 3800.0f);
    ASSERT_NE(id, 0u);
    CTaxCollectorBehavior& collector = Collector(id);
    const auto* props = dynamic_cast<const EGL::CTaxCollectorBehaviorProperties*>(collector.GetProps());
    ASSERT_NE(props, nullptr);
    const int32_t turn = static_cast<int32_t>(Logic().GetCurrentTurn());
    collector.StartCollection(55, 99, 3, 0);
    EXPECT_EQ(collector.TaxLevel, 2u);
    EXPECT_EQ(collector.TaxCollectionID, 55);
    EXPECT_EQ(collector.LeaveTreasuryTurn, turn + 15);
    EXPECT_EQ(collector.HandleStateWaitInTreasury(1000), -1);
    Turns(16);
    EXPECT_EQ(TaskList(id), props->ReturnToTreasuryTL);
    EXPECT_EQ(collector.BuildingsToTax, 0u);
}

// An enemy that kills a collector takes its gold to its own treasury; the
// script hears of every raid, also of one without gold.
TEST_F(TaxCollectorsTest, ARaidTakesTheGoldAndIsReportedEvenWithoutGold) {
    const uint32_t enemyCastle = Make("B_Castle", 7000.0f, 7000.0f, 2);
    ASSERT_NE(enemyCastle, 0u);
    const uint32_t raider = Make("U_MilitarySword", 4000.0f, 4000.0f, 2);
    ASSERT_NE(raider, 0u);
    Run("raids = '' function GameCallback_Feedback_TaxCollectorRaided(p, rp, r, gold, c) "
        "raids = raids .. p .. ',' .. rp .. ',' .. gold .. ';' end");
    const uint32_t before = Treasury(enemyCastle);
    for (const uint32_t gold : {30u, 0u}) {
        const uint32_t id = Make("U_TaxCollector", 3500.0f, 3800.0f);
        ASSERT_NE(id, 0u);
        Collector(id).CollectedGold = gold;
        EGL::CEvent1Entity raid(CTaxCollectorBehavior::kEventRaided, static_cast<int32_t>(raider));
        Entity(id)->HandleEvent(raid);
        EXPECT_EQ(Collector(id).CollectedGold, 0u);
    }
    Turns(1);
    EXPECT_EQ(Eval("raids"), "'1,2,30;1,2,0;'");
    EXPECT_EQ(Treasury(enemyCastle), before + 30u);
}


// A small town of the sample data runs 3,000 turns: the castle sends its
// collectors out every two minutes (turns 1,200 and 2,400), they take the
// gold the houses earned (more is earned halfway) into the treasury and
// all come home; the priest works at the cathedral meanwhile.  Saved and
// loaded halfway, the town ends as it does without the break, byte for
// byte.
TEST_F(TaxCollectorsTest, ATownPaysItsTaxesAndResumesTheSameAfterASaveAndLoad) {
    const std::vector<uint32_t> houses = {Bakery(5000.0f, 3000.0f, 40), Bakery(3000.0f, 5200.0f, 25),
                                          Bakery(6500.0f, 6500.0f, 35)};
    const uint32_t cathedral = Make("B_Cathedral", 7500.0f, 3000.0f);
    ASSERT_NE(cathedral, 0u);
    ASSERT_NE(MakeWorkerOf(cathedral, "U_Priest", 7500.0f, 2200.0f), 0u);
    Status(1).SetTaxLevel(1);
    Turns(20);
    const std::string start = WriteSnapshot("taxes-start");
    ASSERT_FALSE(start.empty());
    const auto earnAgain = [&] {
        const uint32_t more[] = {30, 20, 10};
        for (size_t i = 0; i < houses.size(); ++i) EntityAs<EGL::CBuilding>(houses[i])->AddEarnedGold(more[i]);
    };
    const uint32_t before = Treasury(m_Castle);

    Turns(1500);
    earnAgain();
    Turns(1500);
    const std::string straight = WriteSnapshot("taxes-straight");
    EXPECT_EQ(Treasury(m_Castle), before + 100u + 60u);
    for (const uint32_t house : houses) EXPECT_EQ(Gold(house), 0u);
    EXPECT_TRUE(AllOf("U_TaxCollector").empty()) << "a collector never came home";
    EXPECT_FALSE(Castle().TaxCollectionActive);

    Restore(start);
    Turns(1500);
    Reload();
    earnAgain();
    Turns(1500);
    const std::string resumed = WriteSnapshot("taxes-resumed");
    EXPECT_EQ(Treasury(m_Castle), before + 100u + 60u);
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

}  // namespace
}  // namespace GGlue::SampleData
