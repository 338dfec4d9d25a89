// The task time logger: counting turns per log type, month shifts and its
// stored form.

#include <gtest/gtest.h>

#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "EGameLogic/Tasks/tests/TaskTestSupport.h"

namespace {

using EGL::CTaskTimeLogger;
using TaskTest::CTaskFixture;
using TaskTimeLoggerTest = CTaskFixture;

constexpr uint32_t kWork = 12;
constexpr uint32_t kDeliver = 13;
constexpr uint32_t kMonth = 1200;  // turns

// Turns are credited when a period closes, by the next StartLogging or by a month shift, to the
// type that was running until then. Month 0 is the current one, and a shift moves the logs one
// place down. It happens when the turn modulo the month length is below 10, so calls ten turns
// apart hit it once per month.
TEST(TaskTimeLogger, CountsPerLogTypeAndShiftsAtEachMonthStart) {
    CTaskTimeLogger logger;
    logger.StartLogging(kWork, 1000);
    EXPECT_EQ(logger.GetMonthLog(0)[0], 1000u);  // LogTypeInvalid until the first start
    logger.OnEverySecond(1190, kMonth);           // 1190 mod 1200 = 1190: nothing
    logger.OnEverySecond(1200, kMonth);           // a month starts: the running work is split
    EXPECT_EQ(logger.GetMonthLog(1)[kWork], 200u);
    EXPECT_EQ(logger.GetMonthLog(1)[0], 1000u);
    EXPECT_EQ(logger.GetMonthLog(0)[kWork], 0u);
    logger.OnEverySecond(1210, kMonth);  // 10 is not below 10
    logger.StartLogging(kDeliver, 1300);
    EXPECT_EQ(logger.GetMonthLog(0)[kWork], 100u);
    EXPECT_EQ(logger.GetMonthLog(1)[kWork], 200u);
    // 2405 mod 1200 = 5 and 3609 mod 1200 = 9, so both calls shift. Counting resumes at the turn
    // of the shift, not at the exact month start: 3609 - 2405 = 1204.
    logger.OnEverySecond(2405, kMonth);
    logger.OnEverySecond(3609, kMonth);
    EXPECT_EQ(logger.GetMonthLog(2)[kDeliver], 1105u);  // counted up to 2405, then moved down twice
    EXPECT_EQ(logger.GetMonthLog(1)[kDeliver], 1204u);
    EXPECT_EQ(logger.GetCurrentTask(), static_cast<int32_t>(kDeliver));
    // A log type outside 0..15 counts as 0.
    logger.StartLogging(16, 3700);
    EXPECT_EQ(logger.GetCurrentTask(), 0);
    logger.StartLogging(0xFFFFFFFFu, 3800);
    EXPECT_EQ(logger.GetMonthLog(0)[0], 100u);
}

TEST(TaskTimeLogger, AMonthLengthOfZeroNeverShifts) {
    CTaskTimeLogger logger;
    logger.StartLogging(kWork, 5);
    // A zero length must be caught before the modulo, which would divide by zero.
    for (uint32_t turn : {0u, 10u, 1200u}) logger.OnEverySecond(turn, 0);
    logger.StartLogging(kDeliver, 20);
    EXPECT_EQ(logger.GetMonthLog(0)[kWork], 15u);
    EXPECT_EQ(logger.GetMonthLog(1)[kWork], 0u);
}

std::string LoggerXml(const char* currentTask, const std::string& months) {
    return std::string("<?xml version=\"1.0\"?><root><Task classname=\"EGL::CTaskTimeLogger\"><SlotIndex>1</SlotIndex>"
                       "<EntityID>0</EntityID><CurrentTask>") +
           currentTask + "</CurrentTask><CurrentTaskStartTurn>77</CurrentTaskStartTurn><LoggedMonths>" + months +
           "</LoggedMonths></Task></root>";
}

// Only the first entry can be non-zero, so one value tells whether a month was kept. The default
// of 16 matches log types 0 to 15.
std::string Month(uint32_t first, uint32_t count = 16) {
    std::string text = "<MonthLog>";
    for (uint32_t i = 0; i < count; ++i) text += "<Turns>" + std::to_string(i == 0 ? first : 0) + "</Turns>";
    return text + "</MonthLog>";
}

TEST_F(TaskTimeLoggerTest, StoredFormRoundTripsAndADamagedLayoutIsReset) {
    CTaskTimeLogger logger;
    logger.StartLogging(kWork, 40);
    // Leaves 1200 - 40 = 1160 work turns in month 1; the switch at 1250 then puts 50 in month 0,
    // so the two months compared below differ.
    logger.OnEverySecond(kMonth, kMonth);
    logger.StartLogging(kDeliver, 1250);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        auto back = Read<CTaskTimeLogger>(Write(&logger, mode));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetCurrentTask(), static_cast<int32_t>(kDeliver));
        EXPECT_EQ(back->CurrentTaskStartTurn, 1250u);
        EXPECT_EQ(back->GetMonthLog(1), logger.GetMonthLog(1));
        EXPECT_EQ(back->GetMonthLog(0), logger.GetMonthLog(0));
    }
    struct SCase {
        const char* CurrentTask;
        std::string Months;
        int32_t ExpectedTask;
        uint32_t ExpectedFirst;
    };
    // Two independent repairs: a wrong number of months or entries resets the counts but keeps the
    // task, while a task out of range becomes 0 and the counts stay.
    const SCase cases[] = {
        {"3", Month(5) + Month(6) + Month(7), 3, 5},
        {"3", Month(5) + Month(6), 3, 0},               // two months
        {"3", Month(5) + Month(6) + Month(7, 15), 3, 0}, // a month of 15 values
        {"3", Month(5) + Month(6) + Month(7) + Month(8), 3, 0},
        {"99", Month(5) + Month(6) + Month(7), 0, 5},  // a log type beyond the counts
        {"-2", Month(5) + Month(6) + Month(7), 0, 5},
    };
    for (const SCase& c : cases) {
        auto back = Read<CTaskTimeLogger>(LoggerXml(c.CurrentTask, c.Months));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetCurrentTask(), c.ExpectedTask) << c.Months;
        EXPECT_EQ(back->GetMonthLog(0)[0], c.ExpectedFirst) << c.Months;
        EXPECT_EQ(back->CurrentTaskStartTurn, 77u);
        // Counting after the load stays inside the counts.
        const uint32_t task = static_cast<uint32_t>(c.ExpectedTask);
        // Read before StartLogging, which adds 100 - 77 = 23 turns to this same entry. For the
        // stored task 99, now 0, that gives 5 + 23 = 28.
        const uint32_t before = back->GetMonthLog(0)[task];
        back->StartLogging(kWork, 100);
        EXPECT_EQ(back->GetMonthLog(0)[task], before + 23u);
    }
}

}  // namespace
