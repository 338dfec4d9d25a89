/*
 * Tests the text limits of the check exception, the lifetime of the process-wide check manager and
 * the tick bookkeeping of the profiler. The manager test destroys the shared instance at its start
 * and end, so it neither depends on nor leaves one behind. The profiler tests compare sums and
 * differences of marks rather than fixed durations, since tick counts vary from run to run.
 */
#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Diagnostics/TimeStampProfiling.h"

namespace {

TEST(DataCheckException, KeepsAtMost255CharactersAndCopiesWhole) {
    const std::string longText(300, 'x');
    // This makes 259 characters with a distinct tail, so the cut at 255 must end in "bcdef"; a run
    // of equal letters would show only the length.
    const std::string text = std::string(250, 'a') + "bcdefghij";
    ECore::CDataCheckException e(text.c_str());
    EXPECT_EQ(std::string(e.GetText()), text.substr(0, 255));
    EXPECT_EQ(std::string(ECore::CDataCheckException(longText.c_str()).what()), longText.substr(0, 255));
    EXPECT_TRUE(e.GetMessage().IsEmpty());  // the base exception carries no message of its own

    char buffer[300];
    EXPECT_TRUE(e.GetMessage(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), text.substr(0, 255));
    // Six bytes hold five characters and the terminator.
    char small[6];
    EXPECT_TRUE(e.GetMessage(small, sizeof small));
    EXPECT_EQ(std::string(small), "aaaaa");

    const ECore::CDataCheckException copy(e);
    EXPECT_EQ(std::string(copy.GetText()), text.substr(0, 255));
    EXPECT_EQ(std::string(ECore::CDataCheckException(nullptr).GetText()), "");
}

TEST(DataCheckMgr, CreateReplacesDestroyClearsAndReportErrorThrows) {
    ECore::DestroyDataCheckMgr();  // nothing to destroy: no effect
    EXPECT_EQ(ECore::GetDataCheckMgr(), nullptr);
    ECore::CDataCheckMgr* first = ECore::CreateDataCheckMgr();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetMode(), 1);
    // This deletes the first manager, so first must not be used from here on.
    ECore::CDataCheckMgr* second = ECore::CreateDataCheckMgr();
    EXPECT_EQ(ECore::GetDataCheckMgr(), second);
    try {
        second->ReportError("Type \"B_Bad\" has no model");
        FAIL() << "ReportError returned";
    } catch (const ECore::CDataCheckException& e) {
        char buffer[64];
        e.GetMessage(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "Type \"B_Bad\" has no model");
    }
    ECore::DestroyDataCheckMgr();
    EXPECT_EQ(ECore::GetDataCheckMgr(), nullptr);
    ECore::DestroyDataCheckMgr();
}

void Spin() {
    // volatile keeps the compiler from dropping the loop, so that ticks pass between two readings.
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < 20000; ++i) sink = sink + i;
}

TEST(TimeStampProfiling, StopTwiceAddsBothSpansFromTheSameStart) {
    ECore::CTimeStampProfiling profiling;
    EXPECT_EQ(profiling.GetStartMark(), 0u);
    EXPECT_EQ(profiling.GetTotal(), 0u);
    EXPECT_EQ(profiling.GetLapMark(), 0u);

    profiling.Start();
    const uint64_t start = profiling.GetStartMark();
    EXPECT_EQ(profiling.GetLapMark(), start);
    Spin();
    const uint64_t first = profiling.Stop();
    Spin();
    const uint64_t second = profiling.Stop();
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, first);  // measured from the same start mark
    // The second span contains the first, so the stretch up to the first stop is counted twice in
    // the total.
    EXPECT_EQ(profiling.GetTotal(), first + second);
    EXPECT_EQ(profiling.GetStartMark(), start);

    profiling.Reset();
    EXPECT_EQ(profiling.GetTotal(), 0u);
    EXPECT_EQ(profiling.GetStartMark(), start);  // marks untouched
}

TEST(TimeStampProfiling, LapsAddToSectionCountersFromThePreviousLap) {
    ECore::CTimeStampProfiling profiling;
    // A start value other than 0 shows that Lap adds to the counter instead of overwriting it.
    uint64_t sectionA = 5;
    uint64_t sectionB = 0;
    profiling.Start();
    const uint64_t start = profiling.GetStartMark();
    Spin();
    profiling.Lap(sectionA);
    const uint64_t afterA = profiling.GetLapMark();
    EXPECT_EQ(sectionA, 5 + (afterA - start));
    Spin();
    profiling.Lap(sectionB);
    EXPECT_EQ(sectionB, profiling.GetLapMark() - afterA);
    const uint64_t total = profiling.Stop();
    // Both laps together reach from the start to the second lap mark, and Stop reads the counter
    // after that.
    EXPECT_GE(total, (sectionA - 5) + sectionB);
}

}  // namespace
