// The players' records in a running logic: the monthly log follows the
// seasons' calendar and the statistics sample their time lines once a
// minute of game time.

#include <string>

#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "TwLib/DataFolders/Mount.h"

namespace MapTest {
namespace {

using CLogicPlayerRecordsTest = CMapTest;

TEST_F(CLogicPlayerRecordsTest, TheMonthlyLogAndTheTimeLinesAdvanceWithTheTurns) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    Run("Logic.PreInitClimateZone()");
    ASSERT_NE(m_Logic->GetPlayers(), nullptr);
    EGL::CPlayerStatus* status = m_Logic->GetPlayers()->GetPlayerStatus(1);
    ASSERT_NE(status, nullptr);
    EGL::CGameStatistics& statistics = status->GetStatistics();
    EGL::CMonthlyLog& log = statistics.MonthlyLog;
    EXPECT_EQ(log.GetFirstMonth(), 1);
    log.AddTaxes(5);

    // A month of the fixture's seasons is 1,200 turns.
    m_Logic->ExecuteTurn();
    const int32_t first = statistics.WorkerTimeLine.LastGatherTurn;
    EXPECT_GT(first, 0);
    for (int i = 0; i < 1250; ++i) m_Logic->ExecuteTurn();
    log.AddTaxes(7);
    ASSERT_EQ(log.GetEntryCount(), 2u);
    EXPECT_EQ(log.GetTaxes(0), 5);
    EXPECT_EQ(log.GetTaxes(1), 7);
    EXPECT_EQ(log.GetTaxesTotal(), 12);

    // Sampled in the first turn, then at the first turn more than 600 turns
    // later, and again 601 turns after that.
    EXPECT_EQ(statistics.WorkerTimeLine.Amounts.size(), 3u);
    EXPECT_EQ(statistics.WorkerTimeLine.LastGatherTurn, first + 2 * 601);
    EXPECT_EQ(statistics.UnitsKilledTimeLine.Amounts.size(), 3u);
    EXPECT_TRUE(statistics.MotivationTimeLine.Amounts.empty());
}

}  // namespace
}  // namespace MapTest
