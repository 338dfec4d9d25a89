// A player's game statistics: the time lines sampled once a minute, the
// monthly log and the production counts in a time window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Players/GameStatistics.h"
#include "EGameLogic/Players/tests/PlayersTestSupport.h"

namespace {

using PlayersTest::CPlayersTest;

// The statistics are built directly and not taken from the manager. They read turn, calendar and
// entities through the fixture's services, so a test moves time by writing to m_Services.
class GameStatisticsTest : public CPlayersTest {};

TEST_F(GameStatisticsTest, TimeLinesSampleOnceAMinuteAndNotForPlayerZero) {
    m_Services.TypesOfCategory[EGL::CGameStatistics::kCategoryWorker] = {5};
    m_Manager->AddPlayer(3);
    AddEntity(3, 40, 5);
    AddEntity(3, 41, 5);
    EGL::CGameStatistics statistics(3);
    statistics.NumberOfUnitsKilled = 2;
    // A new sample needs more than 600 turns since the last: 700 is exactly 600 after 100 and is
    // skipped, while 701 is taken, and likewise 1301 and 1302.
    for (uint32_t turn : {100u, 101u, 700u, 701u, 1301u, 1302u}) {
        m_Services.Turn = turn;
        statistics.GatherTimeLines();
        // Raised after each call, sampled or not, so the value tells which call took the sample: 2
        // at turn 100, 5 at 701 and 7 at 1302.
        ++statistics.NumberOfUnitsKilled;
    }
    EXPECT_EQ(statistics.UnitsKilledTimeLine.Amounts, (std::vector<uint32_t>{2, 5, 7}));  // turns 100, 701, 1302
    EXPECT_EQ(statistics.UnitsKilledTimeLine.LastGatherTurn, 1302);
    EXPECT_EQ(statistics.WorkerTimeLine.Amounts, (std::vector<uint32_t>{2, 2, 2}));
    EXPECT_EQ(statistics.LeaderTimeLine.Amounts, (std::vector<uint32_t>{0, 0, 0}));  // no type of the category
    EXPECT_EQ(statistics.BuildingTimeLine.Amounts.size(), 3u);
    // GatherTimeLines does not fill this line.
    EXPECT_TRUE(statistics.MotivationTimeLine.Amounts.empty());

    EGL::CGameStatistics nobody(0);
    nobody.GatherTimeLines();
    EXPECT_TRUE(nobody.UnitsKilledTimeLine.Amounts.empty());
    EXPECT_EQ(nobody.UnitsKilledTimeLine.LastGatherTurn, 0);
    nobody.WriteStatisticsToLogFile();  // the dump goes nowhere and changes nothing
    EXPECT_TRUE(nobody.UnitsKilledTimeLine.Amounts.empty());
}

TEST_F(GameStatisticsTest, TheMonthlyLogAppendsTheMonthsThatPassed) {
    m_Services.CalendarMonth = 4;
    m_Services.ElapsedMonths = 2;
    // The log takes its first month and current month from the services on construction and starts
    // with one entry.
    EGL::CMonthlyLog log;
    EXPECT_EQ(log.GetFirstMonth(), 4);
    EXPECT_EQ(log.CurrentMonth, 2);
    ASSERT_EQ(log.GetEntryCount(), 1u);
    log.AddTaxes(5);
    // Nothing is appended until the next Add call, which fills up from month 2 to month 5: three
    // new entries, the skipped months at zero.
    m_Services.ElapsedMonths = 5;  // three months later
    log.AddTaxes(7);
    log.AddCollect(3);
    log.AddDiedInBattle(2);
    ASSERT_EQ(log.GetEntryCount(), 4u);
    EXPECT_EQ(log.GetTaxes(0), 5);
    for (uint32_t month = 1; month <= 2; ++month) EXPECT_EQ(log.GetTaxes(month), 0) << month;
    EXPECT_EQ(log.GetTaxes(3), 7);
    EXPECT_EQ(log.GetTaxesTotal(), 12);
    EXPECT_EQ(log.GetCollect(3), 3);
    EXPECT_EQ(log.GetDiedInBattleTotal(), 2);
    EXPECT_EQ(log.GetTradeIncomeTotal(), 0);

    const std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { log.Serialize(s, 1); });
    // A different month at construction shows that reading replaces the month and the entries
    // instead of adding to them.
    m_Services.ElapsedMonths = 9;
    EGL::CMonthlyLog read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_EQ(read.GetEntryCount(), 4u);
    EXPECT_EQ(read.CurrentMonth, 5);
    EXPECT_EQ(read.GetTaxesTotal(), 12);
}

TEST_F(GameStatisticsTest, ProductionsCountStrictlyInsideTheWindow) {
    EGL::CGlobalProductionStatistics statistics;
    // The repeated 20 is kept as two entries and counts twice.
    for (uint32_t turn : {10u, 20u, 20u, 30u}) {
        m_Services.Turn = turn;
        statistics.AddProductionTimes(1);
    }
    m_Services.Turn = 40;
    statistics.AddConsumptionTimes(3);
    struct SCase {
        // Offset and window are in units of 10 turns: at turn 40, offset 1 ends the window at 30,
        // and window 2 begins it at 10. Times equal to either end do not count.
        uint32_t Offset;
        uint32_t Window;
        uint32_t Count;
    };
    const SCase cases[] = {
        {1, 2, 2},            // end 30, begin 10: the two times 20
        {0, 4, 4},            // end 40, begin 0
        {0, 100, 4},          // begin below 0 counts from 0
        {5, 1, 0},            // end 0
        {1, 0, 0},            // an empty window
        {0xFFFFFFFFu, 1, 0},  // a negative offset from a script is a very large one
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(statistics.CountProductionsInWindow(c.Offset, c.Window), c.Count) << c.Offset << " " << c.Window;
    }
    EXPECT_EQ(statistics.CountConsumptionsInWindow(0, 10), 0u);  // made at now, not before it
    // One turn later the end is 41, so the three entries of turn 40 lie inside.
    m_Services.Turn = 41;
    EXPECT_EQ(statistics.CountConsumptionsInWindow(0, 10), 3u);
}

}  // namespace
