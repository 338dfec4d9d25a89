#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Buildings/ProsperityLevel.h"
#include "EGameLogic/Players/GameStatistics.h"

namespace EGL {
namespace {

// A month of 120 seconds.
constexpr uint32_t kMonth = 1200;

TEST(ProductionStatisticsTest, WindowEndsBeforeTheCurrentTurnAndStartsAtTurnZero) {
    CProductionStatistics stats;
    stats.AddProduction(0, 2);
    stats.AddProduction(99, 1);
    stats.AddProduction(100, 3);
    stats.AddProduction(199, 1);
    stats.AddProduction(200, 4);  // the current turn
    stats.AddConsumption(150, 5);
    EXPECT_EQ(stats.ProductionTimes.size(), 11u);

    struct SCase {
        uint32_t SecondsAgo, Seconds, Expected;
    };
    const SCase cases[] = {
        {0, 10, 4},     // [100, 200): the current turn is left out
        {0, 20, 7},     // [0, 200)
        {10, 10, 3},    // [0, 100)
        {0, 1000, 7},   // reaching before turn 0 starts at 0
        {30, 10, 0},    // ending before turn 0: empty
        {0, 0, 0},      // an empty window
        {std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max(), 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(stats.GetProductionInWindow(200, c.SecondsAgo, c.Seconds), c.Expected)
            << c.SecondsAgo << " " << c.Seconds;
    }
    EXPECT_EQ(stats.GetConsumptionInWindow(200, 0, 10), 5u);
    EXPECT_EQ(stats.GetConsumptionInWindow(201, 0, 5), 0u);
    stats.AddProduction(300, 0);
    EXPECT_EQ(stats.ProductionTimes.size(), 11u);
}

TEST(ProductionStatisticsTest, MonthsCountWholeMonthsAndNothingBeforeTheStart) {
    CGlobalProductionStatistics stats;  // the same operations serve both classes
    stats.AddProduction(5, 1);             // month 0
    stats.AddProduction(kMonth - 1, 2);    // month 0
    stats.AddProduction(kMonth, 3);        // month 1
    stats.AddProduction(2 * kMonth + 7, 4);  // month 2, the current one
    stats.AddConsumption(kMonth + 1, 6);
    const uint32_t now = 2 * kMonth + 10;

    EXPECT_EQ(stats.GetProductionForMonth(now, kMonth, 0), 4u);
    EXPECT_EQ(stats.GetProductionForMonth(now, kMonth, 1), 3u);
    EXPECT_EQ(stats.GetProductionForMonth(now, kMonth, 2), 3u);
    EXPECT_EQ(stats.GetProductionForMonth(now, kMonth, 3), 0u);  // before the start
    EXPECT_EQ(stats.GetProductionForMonth(now, kMonth, std::numeric_limits<uint32_t>::max()), 0u);
    EXPECT_EQ(stats.GetConsumptionForMonth(now, kMonth, 1), 6u);
    // The current month stops before the current turn.
    EXPECT_EQ(stats.GetProductionForMonth(2 * kMonth + 7, kMonth, 0), 0u);
    // A month length of 0 has no months.
    EXPECT_EQ(stats.GetProductionForMonth(now, 0, 0), 0u);
    EXPECT_EQ(stats.GetProductionForMonth(now, 0, 1), 0u);
}

TEST(ProductionStatisticsTest, PruneDropsEntriesBeforeTheKeptMonths) {
    CProductionStatistics stats;
    for (uint32_t month = 0; month < 5; ++month) {
        stats.AddProduction(month * kMonth, 1);
        stats.AddProduction(month * kMonth + kMonth - 1, 1);
        stats.AddConsumption(month * kMonth + 3, 1);
    }
    const uint32_t now = 4 * kMonth + 500;

    // Fewer months than asked for have passed: nothing goes.
    stats.Prune(now, kMonth, 5);
    EXPECT_EQ(stats.ProductionTimes.size(), 10u);
    // Exactly as many: the bound is turn 0, nothing is below it.
    stats.Prune(now, kMonth, 4);
    EXPECT_EQ(stats.ProductionTimes.size(), 10u);
    // Two whole months before the current one are kept: from 2 x month on.
    stats.Prune(now, kMonth, 2);
    EXPECT_EQ(stats.ProductionTimes.front(), 2 * kMonth);
    EXPECT_EQ(stats.ProductionTimes.size(), 6u);
    EXPECT_EQ(stats.ConsumptionTimes.front(), 2 * kMonth + 3);
    EXPECT_EQ(stats.ConsumptionTimes.size(), 3u);
    // A month length of 0 prunes nothing.
    stats.Prune(now, 0, 0);
    EXPECT_EQ(stats.ProductionTimes.size(), 6u);

    // SetMonthsToLog keeps the count and prunes; 0 changes nothing.
    stats.SetMonthsToLog(now, kMonth, 0);
    EXPECT_EQ(stats.NumberOfMonthsToLog, 3u);
    EXPECT_EQ(stats.ProductionTimes.size(), 6u);
    stats.SetMonthsToLog(now, kMonth, 1);
    EXPECT_EQ(stats.NumberOfMonthsToLog, 1u);
    EXPECT_EQ(stats.ProductionTimes.front(), 3 * kMonth);
    EXPECT_EQ(stats.ProductionTimes.size(), 4u);
    EXPECT_EQ(stats.ConsumptionTimes.size(), 2u);
}

TEST(ProsperityLevelTest, CountsTheLeadingFactorsReached) {
    const std::vector<float> factors = {0.25f, 0.5f, 1.0f};
    struct SCase {
        uint32_t Gold;
        int32_t Level;
    };
    const SCase cases[] = {{0, 0}, {249, 0}, {250, 1}, {499, 1}, {500, 2}, {600, 2}, {999, 2}, {1000, 3}};
    for (const SCase& c : cases) EXPECT_EQ(GetProsperityLevel(c.Gold, factors, 1000), c.Level) << c.Gold;

    EXPECT_EQ(GetProsperityLevel(5000, {}, 1000), -1);
    // The integer part of factor x maximum: 0.3 x 5 = 1.5 needs 1 gold.
    EXPECT_EQ(GetProsperityLevel(1, {0.3f}, 5), 1);
    // Counting stops at the first factor not reached, whatever follows.
    EXPECT_EQ(GetProsperityLevel(300, {0.5f, 0.1f}, 1000), 0);
    // Thresholds no gold reaches, or not a number, are never reached.
    EXPECT_EQ(GetProsperityLevel(std::numeric_limits<uint32_t>::max(),
                                 {0.5f, std::numeric_limits<float>::infinity()}, 1000),
              1);
    EXPECT_EQ(GetProsperityLevel(10, {std::nanf("")}, 1000), 0);
    EXPECT_EQ(GetProsperityLevel(0, {-1.0f}, 1000), 1);
}

}  // namespace
}  // namespace EGL
