/*
 * Tests the reporter's box, clipboard and log texts, its nesting rules and its exit code, and the
 * cutting of long exception messages. The fixture gives each test a new temporary log and a
 * recording sink, and removes both afterwards. Non-fatal reports run in the test process and are
 * read back through Log(). Fatal ones run in a death-test child that writes to the same log path,
 * and the parent reads the file once the child has ended.
 */
#include <gtest/gtest.h>

#include "Platform/Common/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Common/Clock.h"
#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/ProgramPath.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::ReadFileBytes;

// Keeps the texts instead of showing them. onBox runs inside ShowMessageBox, while ReportError is
// still active, so a test can use it to raise a nested report.
struct SRecordingSink : Tw::IUserNotifySink {
    std::vector<std::string> captions, boxes, clipboard, debug;
    std::function<void()> onBox;
    void ShowMessageBox(const char* caption, const char* text, uint32_t) override {
        captions.emplace_back(caption);
        boxes.emplace_back(text);
        if (onBox) onBox();
    }
    void SetClipboardText(const char* text) override { clipboard.emplace_back(text); }
    void DebugOutput(const char* text) override { debug.emplace_back(text); }
};

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/twlog-XXXXXX";
        // mkstemp creates the file and writes its unique name into pattern; only the name is
        // needed, so the descriptor is closed at once.
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_LogPath = pattern;
        ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
        m_Previous = Tw::SetUserNotifySink(&m_Sink);
    }
    void TearDown() override {
        // The global sink pointer must not outlive m_Sink, which dies with the fixture. If SetUp
        // stopped early, m_Previous is still null, which selects the default sink.
        Tw::SetUserNotifySink(m_Previous);
        Tw::CloseLog();
        unlink(m_LogPath.c_str());
    }
    // Closing flushes pending text to the file before it is read; reopening in append mode keeps
    // the earlier entries for the next call.
    std::string Log() {
        Tw::CloseLog();
        const std::string text = ReadFileBytes(m_LogPath);
        Tw::OpenLogFile(m_LogPath.c_str(), Tw::LogOpenAppend);
        return text;
    }

    std::string m_LogPath;
    SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_Previous = nullptr;
};

TEST(Exception, ThrowFormattedErrorCutsAt4095) {
    // 5000 characters do not fit the 4096-byte buffer, which keeps 4095 and the terminator.
    const std::string longText(5000, 'q');
    try {
        Tw::ThrowFormattedError("%s", longText.c_str());
        FAIL() << "no throw";
    } catch (const Tw::CException& e) {
        EXPECT_EQ(e.GetMessage().GetLength(), 4095u);
        EXPECT_EQ(e.GetFile(), nullptr);
        EXPECT_EQ(e.GetLine(), 0);
    }
    try {
        Tw::ThrowFormattedError("Invalid value %d in \"%s\"!", 12, "x.xml");
    } catch (const Tw::CException& e) {
        EXPECT_STREQ(e.what(), "Invalid value 12 in \"x.xml\"!");
    }
}

TEST_F(ErrorReport, NonFatalKindsAndTexts) {
    struct SCase {
        uint32_t flags;
        const char* kind;
        const char* logWord;
    } cases[] = {{0x41, "Debug error", "DEBUG ERROR"}, {0x40, "Assertion failed", "ASSERTION FAILED"}};
    for (const SCase& c : cases) {
        m_Sink.boxes.clear();
        m_Sink.clipboard.clear();
        EXPECT_FALSE(Tw::ReportError(c.flags, "Main/x.cpp", 12, "a == b", "it broke"));
        ASSERT_EQ(m_Sink.boxes.size(), 1u);
        const std::string expected = std::string(c.kind) +
                                     "!\n\nExpression: a == b\nError: it broke\n\nFile: Main/x.cpp\nLine: 12\n";
        EXPECT_EQ(m_Sink.boxes[0], expected);
        ASSERT_EQ(m_Sink.clipboard.size(), 1u);
        EXPECT_EQ(m_Sink.clipboard[0], expected);
        EXPECT_EQ(m_Sink.captions[0], std::string(Tw::GetProgramFileName().c_str()) + " - Error");
        // The log file has \r\n where the reporter wrote \n, so log searches use \r\n while box
        // texts keep \n.
        EXPECT_NE(Log().find(std::string("] ERROR: ") + c.logWord + "!\r\n"), std::string::npos);
    }
    // The time of the entry comes from the program's clock.
    {
        // The last argument puts local time 90 minutes ahead of UTC: 00:00:00 plus 1:30:00 plus
        // the advance of 1:02:03 gives 02:32:03.
        Platform::ManualClock clock(0, 1767225600 /* 2026-01-01 00:00:00 UTC */, 90);
        Platform::ScopedClock installed(clock);
        clock.Advance(3723000);  // 1 h 2 min 3 s
        Tw::ReportError(0x41, "Main/y.cpp", 3, "c", "d");
        EXPECT_NE(Log().find("[ 2026/01/01 02:32:03 ] ERROR: DEBUG ERROR!"), std::string::npos) << Log();
    }
    const std::string log = Log();
    // Details are indented by one level in the log; no call stack for these.
    EXPECT_NE(log.find("\r\n    Expression: a == b\r\n    Error: it broke\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Dumping call stack"), std::string::npos);
}

TEST_F(ErrorReport, DetailTextRules) {
    // Null and empty texts are both dropped together with their label. The blank line before
    // "File:" appears only when some detail stands above it, and a null file drops the line number
    // too, so the last report is just its heading.
    Tw::ReportError(0x40, "only.cpp", 3, nullptr, "");
    Tw::ReportError(0x40, nullptr, 0, "", "just a message");
    Tw::ReportError(0x40, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(m_Sink.boxes.size(), 3u);
    EXPECT_EQ(m_Sink.boxes[0], "Assertion failed!\n\nFile: only.cpp\nLine: 3\n");
    EXPECT_EQ(m_Sink.boxes[1], "Assertion failed!\n\nError: just a message\n");
    EXPECT_EQ(m_Sink.boxes[2], "Assertion failed!\n\n");
}

TEST_F(ErrorReport, NestedReportWritesSecondChanceBlock) {
    // A report raised while the first one runs writes the second-chance
    // block and shows no second box.
    m_Sink.onBox = [&] { Tw::ReportError(0x40, "inner.cpp", 7, nullptr, "inner"); };
    // The inner report shows no box, so onBox runs once and the nesting stops at depth 2.
    Tw::ReportError(0x41, "outer.cpp", 1, "outer", nullptr);
    EXPECT_EQ(m_Sink.boxes.size(), 1u);
    const std::string log = Log();
    // Unlike a first report, the second-chance block prints a missing expression as <NULL> instead
    // of leaving the line out.
    EXPECT_NE(log.find("ERROR: Second chance ASSERTION FAILED!\r\n\r\nFile: inner.cpp\r\nLine: 7\r\n"
                       "Expression: <NULL>\r\nMessage: inner\r\n"),
              std::string::npos)
        << log;

}

using ErrorReportDeathTest = ErrorReport;

TEST_F(ErrorReportDeathTest, FatalReportExitsWithCodeOneAfterFlushingTheLog) {
    const std::string path = m_LogPath;
    EXPECT_EXIT(
        {
            Tw::OpenLogFile(path.c_str(), 0);
            Tw::LogWrite("before the report\n");
            Tw::ReportError(0, "fatal.cpp", 99, "x != 0", "boom");
        },
        ::testing::ExitedWithCode(1), "");
    // The child left through _exit, so finding its text here shows that the log was flushed first.
    const std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("before the report\r\n"), std::string::npos);
    EXPECT_NE(log.find("] ERROR: FATAL ERROR!\r\n"), std::string::npos);
    EXPECT_NE(log.find("    Error: boom\r\n"), std::string::npos);
    EXPECT_NE(log.find("    File: fatal.cpp\r\n    Line: 99\r\n"), std::string::npos);
    EXPECT_NE(log.find("Dumping call stack..."), std::string::npos);
    EXPECT_NE(log.find("Dumping of call stack finished."), std::string::npos);
}

// A fatal error about bad data shows its message on the console; the stack
// dump goes to the log only (debugger output is echoed on request).
TEST_F(ErrorReportDeathTest, FatalReportShowsTheMessageAndLogsTheStackDump) {
    const std::string path = m_LogPath;
    // The child redirects its standard error to this file and goes back to the default sink, which
    // prints there. It unsets TW_DEBUG_OUTPUT so that the caller's environment cannot turn the
    // debug echo on. Exit code 3 marks a failed redirect and fails the test.
    const std::string errPath = m_LogPath + ".err";
    EXPECT_EXIT(
        {
            unsetenv("TW_DEBUG_OUTPUT");
            if (freopen(errPath.c_str(), "w", stderr) == nullptr) _exit(3);
            Tw::SetUserNotifySink(nullptr);
            Tw::OpenLogFile(path.c_str(), 0);
            Tw::ReportError(0, "start.cpp", 7, "Start-up", "Unknown name \"U_Bogus\"");
        },
        ::testing::ExitedWithCode(1), "");
    // The box text survives _exit because the default sink flushes standard error after each box.
    const std::string console = ReadFileBytes(errPath);
    unlink(errPath.c_str());
    EXPECT_NE(console.find("Fatal error!"), std::string::npos) << console;
    EXPECT_NE(console.find("Error: Unknown name \"U_Bogus\""), std::string::npos) << console;
    EXPECT_EQ(console.find("TraceStackDump"), std::string::npos) << console;
    EXPECT_EQ(console.find("Stack dump"), std::string::npos) << console;
    const std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("Stack dump"), std::string::npos);
}

// The outer report is non-fatal and would return to its caller. The fatal one raised from its box
// must end the process at depth 2, before "caller went on" is logged.
TEST_F(ErrorReportDeathTest, FatalReportInsideAReportEndsTheProcess) {
    const std::string path = m_LogPath;
    EXPECT_EXIT(
        {
            Tw::OpenLogFile(path.c_str(), 0);
            SRecordingSink sink;
            sink.onBox = [] { Tw::ReportError(0, "nested.cpp", 5, nullptr, "fatal inside"); };
            Tw::SetUserNotifySink(&sink);
            Tw::ReportError(0x40, nullptr, 0, nullptr, "first");
            Tw::LogWrite("caller went on\n");
        },
        ::testing::ExitedWithCode(1), "");
    const std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("ERROR: Second chance FATAL ERROR!"), std::string::npos);
    EXPECT_EQ(log.find("caller went on"), std::string::npos);
}

}  // namespace
