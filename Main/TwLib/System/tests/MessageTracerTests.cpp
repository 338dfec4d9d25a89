/*
 * Checks the message tracer through its dump: records are added as a format with argument words or
 * as a text, and DumpToText has the tracer write them to a temporary log file and reads that back.
 * The usual order is Start, add, Stop, dump; some tests also add while stopped, start again or
 * dump while still running. Expected texts have \r\n where the records hold \n. The last test
 * calls FormatTraceRecord directly, without a tracer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/MessageTracer.h"

namespace {

std::string DumpToText(const Tw::CMessageTracer& tracer) {
    char pattern[] = "/tmp/twtrace-XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    Tw::OpenLogFile(pattern, 0);
    tracer.Dump();
    // Closed before the file is read back, so that the whole dump is in it.
    Tw::CloseLog();
    std::ifstream in(pattern, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    unlink(pattern);
    return s.str();
}

TEST(MessageTracer, StoppedUntilStartedAndFrozenByStop) {
    auto tracer = std::make_unique<Tw::CMessageTracer>();
    EXPECT_EQ(tracer->GetWriteIndex(), -1);
    EXPECT_EQ(tracer->GetFrozenIndex(), -1);
    EXPECT_EQ(tracer->NextTraceRecord(), nullptr);
    EXPECT_EQ(DumpToText(*tracer), "");

    tracer->Start();
    tracer->AddTraceRecord("turn %u\n", 1);
    tracer->AddTraceRecord("random from %s, seed %u, turn %u\n", reinterpret_cast<uintptr_t>("Caller()"), 1000, 1);
    tracer->AddTraceRecord("Created Entity %d of type ", static_cast<uintptr_t>(-5));
    tracer->AddTraceRecord("%s", reinterpret_cast<uintptr_t>("PU_Serf"));
    tracer->AddTraceRecord("\n");
    tracer->Stop();
    // Five records were added, so slot 5 was the next one when Stop froze the index; the write
    // index itself goes back to -1.
    EXPECT_EQ(tracer->GetFrozenIndex(), 5);
    EXPECT_EQ(tracer->GetWriteIndex(), -1);
    EXPECT_EQ(tracer->NextTraceRecord(), nullptr);
    EXPECT_EQ(DumpToText(*tracer),
              "turn 1\r\nrandom from Caller(), seed 1000, turn 1\r\nCreated Entity -5 of type PU_Serf\r\n");
}

TEST(MessageTracer, ARecordTakesFourArgumentsAndNothingWhileStopped) {
    auto tracer = std::make_unique<Tw::CMessageTracer>();
    // Added before Start, so it is dropped: the index stays at -1 and the line is missing from the
    // dump below.
    tracer->AddTraceRecord("never %d %d %d %d\n", 1, 2, 3, 4);
    EXPECT_EQ(tracer->GetWriteIndex(), -1);
    tracer->Start();
    tracer->AddTraceRecord("entity %d of type %s with i = %d at turn %u\n", 7, reinterpret_cast<uintptr_t>("A_Deer"), 3,
                           120);
    EXPECT_EQ(tracer->GetWriteIndex(), 1);
    tracer->Stop();
    EXPECT_EQ(DumpToText(*tracer), "entity 7 of type A_Deer with i = 3 at turn 120\r\n");
}

TEST(MessageTracer, WrappedRingDumpsOldestFirst) {
    auto tracer = std::make_unique<Tw::CMessageTracer>();
    tracer->Start();
    // Records 0 to 4098 go into 4096 slots. The last three overwrite 0, 1 and 2, so the next slot
    // is 3 and the oldest record left is number 3.
    for (uint32_t i = 0; i < 4096 + 3; ++i) tracer->AddTraceRecord("%04u\n", i);
    EXPECT_EQ(tracer->GetWriteIndex(), 3);
    const std::string text = DumpToText(*tracer);
    EXPECT_EQ(text.substr(0, 12), "0003\r\n0004\r\n");
    EXPECT_EQ(text.substr(text.size() - 12), "4097\r\n4098\r\n");
    EXPECT_EQ(text.size(), 4096u * 6u);
}

// Starting again empties every record the run before wrote, whether it
// wrapped round the ring or not.
TEST(MessageTracer, StartEmptiesWhatTheRunBeforeWrote) {
    auto tracer = std::make_unique<Tw::CMessageTracer>();
    // 5 records leave most of the ring untouched, 4099 fill it and go round; both must be gone
    // after the second Start.
    for (const uint32_t written : {5u, 4096u + 3u}) {
        tracer->Start();
        for (uint32_t i = 0; i < written; ++i) tracer->AddTraceRecord("old %u\n", i);
        tracer->Stop();
        tracer->Start();
        tracer->AddTraceRecord("new\n");
        EXPECT_EQ(DumpToText(*tracer), "new\r\n") << written;
        for (int32_t i = 1; i < Tw::CMessageTracer::kRecordCount; ++i) {
            ASSERT_EQ(tracer->GetRecord(i).format, nullptr) << written << " " << i;
        }
    }
}

// A name in a trace record is a copy shown through "%s": a "%" in it is
// text, and the record outlives the string it came from.
TEST(MessageTracer, TextRecordsHoldACopyThatIsNeverAFormat) {
    auto tracer = std::make_unique<Tw::CMessageTracer>();
    tracer->Start();
    auto name = std::make_unique<std::string>("PU_%s%n%d_100%");
    tracer->AddTraceRecord("Created Entity %d of type ", 7);
    tracer->AddTraceText(name->c_str());
    tracer->AddTraceRecord("\n");
    // Freed before the dump, so a record that kept only the pointer would fail here.
    name.reset();
    tracer->AddTraceText(std::string(100, 'x').c_str());
    tracer->AddTraceText(nullptr);
    tracer->Stop();
    const std::string longest(Tw::STraceRecord::kTextSize - 1, 'x');
    // The 100 letters are cut to kTextSize - 1 and the null text prints nothing. Neither of these
    // two records holds a line end, yet the log closes with one.
    EXPECT_EQ(DumpToText(*tracer), "Created Entity 7 of type PU_%s%n%d_100%\r\n" + longest + "\r\n");
    EXPECT_STREQ(tracer->GetRecord(4).format, "%s");
    EXPECT_STREQ(tracer->GetRecord(4).text, "");
}

TEST(MessageTracer, FormatsEachConversionFromItsOwnWord) {
    // The five words serve the first five conversions in order. "%%" takes no word, and the
    // unknown "%q" is copied as it stands.
    Tw::STraceRecord record{"[%5d|%-3u|%x|%c|%.2s|%%|%q]", {static_cast<uintptr_t>(-42), 7, 255, 'Z',
                                                            reinterpret_cast<uintptr_t>("abc")}, {}};
    char buffer[64];
    Tw::FormatTraceRecord(buffer, sizeof buffer, record);
    EXPECT_STREQ(buffer, "[  -42|7  |ff|Z|ab|%|%q]");
    // Eight bytes hold seven characters and the closing zero.
    Tw::FormatTraceRecord(buffer, 8, record);
    EXPECT_STREQ(buffer, "[  -42|");
    // Word 0 is a null string for "%s", words 1 to 4 serve the next four "%d", and the fifth "%d"
    // finds no word left and prints 0.
    Tw::STraceRecord nullText{"%s and more conversions than words: %d %d %d %d %d", {0, 1, 2, 3, 4}, {}};
    Tw::FormatTraceRecord(buffer, sizeof buffer, nullText);
    EXPECT_STREQ(buffer, "(null) and more conversions than words: 1 2 3 4 0");
}

}  // namespace
