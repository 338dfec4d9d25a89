/*
 * Drives a building's economic bookkeeping in a simulated world: production and consumption logs,
 * the worth of produced goods, monthly pruning and earned gold. The fixture gives the house type
 * one produced good and a log length of one month, and the cases move time by writing the turn
 * number into the shared call recorder. Logged amounts are read back from the building and, in the
 * first case, also from the player's statistics. Earned gold takes another path, ending in the
 * player's counts of buildings per prosperity level.
 */
#include <gtest/gtest.h>

#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Buildings/tests/BuildingLifeWorld.h"
#include "EGameLogic/Events/EntityEvents.h"

namespace BuildingTest {
namespace {

class BuildingEconomyTest : public CBuildingLifeWorld {
protected:
    void SetUp() override {
        CBuildingLifeWorld::SetUp();
        Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
        Props(TypeHouse).NrOfMonthsToLogInProductionStatistic = 1;
    }
    // The month tests set the turn first and then send this event, because the building updates
    // its month and prunes its logs in response to it.
    void EverySecond(CBuilding& building) {
        Tw::CEvent second(EVENT_ENTITY_EVERY_SECOND);
        building.HandleEvent(second);
    }
    // Null means that the player has no entry at all for the good. Otherwise the pointer leads
    // into the player's own map, not to a copy.
    const CGlobalProductionStatistics* Global(uint32_t good) {
        auto& all = Status().GetStatistics().ProductionStatistics;
        const auto found = all.find(static_cast<int32_t>(good));
        return found != all.end() ? &found->second : nullptr;
    }
};

TEST_F(BuildingEconomyTest, ProductionIsLoggedForTheProducedGoodOnlyAndReachesThePlayer) {
    CBuilding* house = Build(TypeHouse);
    ASSERT_NE(house, nullptr);
    m_Calls.Turn = 50;
    // Neither a good the house does not produce nor an amount of 0 may create an entry.
    house->AddProduction(GoodStone, 3);
    house->AddProduction(GoodWood, 0);
    EXPECT_EQ(house->GetProductionStatistics(GoodStone), nullptr);
    EXPECT_EQ(house->GetProductionStatistics(GoodWood), nullptr);
    EXPECT_EQ(Global(GoodStone), nullptr);

    house->AddProduction(GoodWood, 3);
    // Consumption is not tied to the produced good: stone is accepted here although its production
    // was refused above.
    house->AddConsumption(GoodStone, 2);
    m_Calls.Turn = 60;
    const CProductionStatistics* wood = house->GetProductionStatistics(GoodWood);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->NumberOfMonthsToLog, 1u);
    // Logged at turn 50 and asked at turn 60, the units are exactly 10 turns old and still
    // counted.
    EXPECT_EQ(wood->GetProductionInWindow(60, 0, 10), 3u);
    ASSERT_NE(house->GetProductionStatistics(GoodStone), nullptr);
    EXPECT_EQ(house->GetProductionStatistics(GoodStone)->GetConsumptionInWindow(60, 0, 10), 2u);
    ASSERT_NE(Global(GoodWood), nullptr);
    EXPECT_EQ(Global(GoodWood)->GetProductionInWindow(60, 0, 10), 3u);
    EXPECT_EQ(Global(GoodStone)->GetConsumptionInWindow(60, 0, 10), 2u);

    // A player without status logs only in the building.
    CBuilding* foreign = Build(TypeHouse, C2DVector(9000, 9000), 2);
    foreign->LogProduction(GoodWood, 4);
    // ProductionTimes holds one entry per unit, so the 3 wood make 3 entries; the foreign 4 would
    // have made 7.
    EXPECT_EQ(Global(GoodWood)->ProductionTimes.size(), 3u);
}

TEST_F(BuildingEconomyTest, ProducedGoodWorth) {
    CBuilding* house = Build(TypeHouse);
    struct SCase {
        uint32_t Good;
        uint32_t Amount;
        float Worth;
    };
    // Four wood are worth 12, so 3 each.
    for (const SCase& c : {SCase{GoodWood, 4, 12.0f}, SCase{GoodStone, 4, 0.0f}, SCase{0, 4, 0.0f}}) {
        EXPECT_FLOAT_EQ(house->GetProducedGoodWorth(c.Good, c.Amount), c.Worth) << c.Good;
    }
    // A building producing nothing has no worth for good 0 either.
    Props(TypeHouse).ProducedGood = CGoodAmount();
    EXPECT_FLOAT_EQ(house->GetProducedGoodWorth(0, 4), 0.0f);
}

TEST_F(BuildingEconomyTest, MonthChangePrunesEveryStatistics) {
    CBuilding* house = Build(TypeHouse);
    m_Calls.Turn = 10;
    house->LogProduction(GoodWood, 1);
    house->LogConsumption(GoodStone, 1);
    m_Calls.Turn = kMonthTurns + 100;
    house->LogProduction(GoodWood, 2);
    EverySecond(*house);
    EXPECT_EQ(house->ProductionCurrentMonth, 1);
    // The previous month is the one held before the change, not the current one minus one: the
    // jump to month 1 leaves -1.
    EXPECT_EQ(house->ProductionPreviousMonth, -1);
    // One month kept: in month 1 nothing is old enough yet.
    EXPECT_EQ(house->GetProductionStatistics(GoodWood)->ProductionTimes.size(), 3u);

    m_Calls.Turn = 2 * kMonthTurns + 5;
    EverySecond(*house);
    EXPECT_EQ(house->ProductionCurrentMonth, 2);
    EXPECT_EQ(house->ProductionPreviousMonth, 1);
    // The wood of turn 10 has dropped out and the two units of the later turn stay. The stone
    // entry was also from turn 10, so its statistics remain but are empty.
    EXPECT_EQ(house->GetProductionStatistics(GoodWood)->ProductionTimes.size(), 2u);
    EXPECT_TRUE(house->GetProductionStatistics(GoodStone)->ConsumptionTimes.empty());

    // Seasons without a month length: month 0, nothing pruned, no division.
    m_Seasons.MonthDuration = 0;
    m_Calls.Turn = 9 * kMonthTurns;
    EverySecond(*house);
    EXPECT_EQ(house->ProductionCurrentMonth, 0);
    EXPECT_EQ(house->GetProductionStatistics(GoodWood)->ProductionTimes.size(), 2u);
}

// The factors times 1000 give thresholds of 250, 500 and 1000, and a building's level is the
// number it has reached: 0 gold is level 0, 600 is level 2, 1000 is level 3. Each change must take
// the building out of its old count and into the new one.
TEST_F(BuildingEconomyTest, EarnedGoldMovesTheProsperityCounts) {
    LoadRules({{"MaxBuildingEarnings", "1000"},
               {"BuildingProsperityFactors", "<Factor>0.25</Factor><Factor>0.5</Factor><Factor>1.0</Factor>"}});
    SetCategories(TypeShed, {kProsperCategory});
    CBuilding* shop = Build(TypeShed);
    ASSERT_NE(shop, nullptr);
    CPlayerStatus& status = Status();
    EXPECT_EQ(status.GetProsperBuildingsCount(0), 1u);

    shop->SetEarnedGold(600);
    EXPECT_EQ(shop->GetEarnedGold(), 600u);
    EXPECT_EQ(status.GetProsperBuildingsCount(0), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(2), 1u);
    shop->AddEarnedGold(5000);  // clamped to MaxBuildingEarnings
    EXPECT_EQ(shop->GetEarnedGold(), 1000u);
    EXPECT_EQ(status.GetProsperBuildingsCount(2), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(3), 1u);
    // In 32 bits 1000 + UINT32_MAX wraps to 999, so the clamp has to hold against overflow as
    // well.
    shop->AddEarnedGold(UINT32_MAX);
    EXPECT_EQ(shop->GetEarnedGold(), 1000u);
    shop->SubtractEarnedGold(2000);  // more than earned: 0
    EXPECT_EQ(shop->GetEarnedGold(), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(3), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(0), 1u);

    // Leaving the world counts the building at 0 gold, keeping its gold.
    shop->SetEarnedGold(600);
    shop->Delete(false);
    EXPECT_EQ(shop->GetEarnedGold(), 600u);
    EXPECT_EQ(status.GetProsperBuildingsCount(2), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(0), 1u);

    // Other buildings earn nothing and are not counted.
    CBuilding* house = Build(TypeHouse, C2DVector(9000, 9000));
    // Only the shed type was given the prosper category, so the remaining count of 1 is still the
    // shop's.
    house->SetEarnedGold(600);
    EXPECT_EQ(house->GetEarnedGold(), 0u);
    EXPECT_EQ(status.GetProsperBuildingsCount(0), 1u);
}

}  // namespace
}  // namespace BuildingTest
