// g++ 12 warns about its own std::regex internals at -O2 (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cxxabi.h>
#include <fcntl.h>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <pthread.h>
#include <unistd.h>

#include "TwLib/Errors/UserNotify.h"
#include "TwLib/Log/CallStack.h"
#include "TwLib/Log/CrashHandler.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Log/MemoryStatus.h"
#include "TwLib/Log/SafeFormat.h"
#include "TwLib/Testing/TestSupport.h"

// Present in sanitizer builds: lets the crash test see every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

using Tw::Testing::ReadFileBytes;

// Gives each test an open log of its own. The file name holds the test's name and the process id,
// so tests running at the same time in several processes don't share a file. A test writes, calls
// Close to get the bytes and compares them; TearDown then closes once more and deletes the file.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Path = ::testing::TempDir() + "tw_log_" + info->name() + "_" + std::to_string(getpid()) + ".log";
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its log.
        ASSERT_TRUE(Tw::OpenLogFile(m_Path.c_str(), 0));
    }
    void TearDown() override {
        Tw::CloseLog();
        unlink(m_Path.c_str());
    }
    // Closes the log before reading, so the bytes compared are those of a finished file. A test
    // that wants to write again has to open the log anew.
    std::string Close() {
        Tw::CloseLog();
        return ReadFileBytes(m_Path);
    }
    std::string m_Path;
};

TEST_F(LogFileTest, WriterCollapsesEmptyLinesIndentsCutsAndEndsLinesWithCrLf) {
    // Four line ends in a row leave one empty line: the first ends "a", the other three collapse.
    Tw::LogWrite("a\n\n\n\nb\n");
    // \x07 indents the following lines by one step of four columns and \x08 takes a step back, so
    // "c" stands behind eight spaces. The literal is split because "\x07c" would be read as one
    // hexadecimal escape.
    Tw::LogWrite("\x07\x07" "c\n\x08\x08");
    // Seventy steps would be 280 columns; the expected text shows that indentation stops at 256.
    for (int i = 0; i < 70; ++i) Tw::LogWrite("\x07");
    Tw::LogWrite("d\n");
    for (int i = 0; i < 70; ++i) Tw::LogWrite("\x08");
    Tw::LogWrite("\x08" "e\n");  // not below 0
    // Of the 2000 characters the first 1024 remain, and the line still gets its line end.
    Tw::LogWrite(std::string(2000, 'x').append("\n").c_str());
    // Tabs fill up to the next multiple of four columns: one space after "abc", four after "abcd",
    // four at the start of a line.
    Tw::LogWrite("abc\tX\n" "abcd\tY\n" "\tZ\n");
    // The control characters \x01 and \x1f disappear, while \x7f is kept.
    Tw::LogWrite("q\x01\x1f\x7fr\n");
    const std::string expected = "a\r\n\r\nb\r\n        c\r\n" + std::string(256, ' ') + "d\r\ne\r\n" +
                                 std::string(1024, 'x') + "\r\nabc X\r\nabcd    Y\r\n    Z\r\nq\x7fr\r\n";
    EXPECT_EQ(Close(), expected);
}

TEST_F(LogFileTest, TabsNeverCarryALineBeyondItsLimit) {
    // The tab fills the line to exactly 1024; then everything is dropped.
    Tw::LogWrite((std::string(1021, 'x') + "\t\tx\n").c_str());
    // Column 1021 is three short of the next tab stop at 1024, hence the three spaces. The second
    // tab and the "x" find no room.
    EXPECT_EQ(Close(), std::string(1021, 'x') + "   \r\n");
}

TEST(LogOpen, APipeWithoutAReaderFailsAtOnceAndOneWithAReaderTakesTheLog) {
    const std::string pipe = ::testing::TempDir() + "tw_log_pipe_" + std::to_string(getpid());
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening it for writing would wait for a reader that never comes: a
    // reader opened after two seconds releases an open that waits.
    std::atomic<bool> done{false};
    // Starts as true, so the check for a failed open can't pass unless the thread stored the
    // result. It needs no atomic, because it is read after the join.
    bool opened = true;
    std::thread opener([&] {
        opened = Tw::OpenLogFile(pipe.c_str(), 0);
        done = true;
    });
    // Polls for at most 200 times 10 ms, the two seconds named above, and stops early once the
    // open has returned.
    for (int i = 0; i < 200 && !done; ++i) usleep(10000);
    const bool waited = !done;
    // With O_NONBLOCK a read end opens at once even without a writer. Its arrival lets a blocked
    // writer go on, so the join below can't hang and the test fails with a message instead.
    const int releaser = waited ? open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    opener.join();
    if (releaser >= 0) close(releaser);
    Tw::CloseLog();
    EXPECT_FALSE(waited);
    EXPECT_FALSE(opened);

    // The second half needs the reader in place before the log is opened, since the first half has
    // just shown that the open fails without one.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(Tw::OpenLogFile(pipe.c_str(), 0));
    Tw::LogWrite("through the pipe\n");
    Tw::CloseLog();
    char buffer[64] = {};
    // The text outlasts the writer's close because the reader is still open. One byte is left
    // free, and a result of -1 is turned into an empty text below.
    const ssize_t got = read(reader, buffer, sizeof buffer - 1);
    close(reader);
    unlink(pipe.c_str());
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "through the pipe\r\n");
}

// A fourth number of 0 adds nothing, 1 to 26 add 'a' to 'z', and anything larger adds '?'. The
// cases sit on both sides of these limits: 26 gives "1.2.3z" and 27 gives "1.2.3?".
TEST(LogVersion, VersionTextAddsTheLetterOfTheFourthNumber) {
    struct {
        uint16_t version[4];
        const char* text;
    } cases[] = {
        {{1, 2, 3, 0}, "1.2.3"},  {{1, 2, 3, 1}, "1.2.3a"},       {{1, 2, 3, 3}, "1.2.3c"},
        {{1, 2, 3, 26}, "1.2.3z"}, {{1, 2, 3, 27}, "1.2.3?"},     {{65535, 0, 7, 65535}, "65535.0.7?"},
    };
    for (const auto& c : cases) {
        char text[16];
        Tw::FormatProgramVersion(text, sizeof text, c.version);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(LogFileTest, HeaderNamesProgramVersionLibraryModulesProcessorAndMemory) {
    // The version is computed once per process: register it first.
    Tw::SetProgramFileVersion(4, 5, 6, 3);
    // Written twice to cover both forms of the title line: the extra text goes into parentheses,
    // and an empty one leaves no parentheses behind. The third letter in "4.5.6c" comes from the 3
    // registered above.
    Tw::WriteLogHeader("Test Program", "extra text");
    Tw::WriteLogHeader("Test Program", "");
    const std::string log = Close();
    EXPECT_NE(log.find("\r\nTest Program version 4.5.6c (extra text)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nTest Program version 4.5.6c\r\n"), std::string::npos);
    // The DbgHelp.dll line belongs to the log's format on Linux as well; its numbers are left
    // open.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\r\nDbgHelp\.dll \(file version \d+\.\d+\.\d+\.\d+, API version \d+\.\d+, revision \d+\) loaded\.\r\n)")));
    // The test program itself and the C library are listed, in the module
    // line format; the program carries its registered version.
    const std::string program = ::testing::internal::GetArgvs()[0].substr(
        ::testing::internal::GetArgvs()[0].find_last_of('/') + 1);
    // The title shows the version as 4.5.6c, but the module line shows the four plain numbers
    // 4.5.6.3. Address, time stamp and date change with each build or run, so just their shape is
    // checked.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n0x[0-9a-f]{8,} \(0x[0-9a-f]{8}\)  )" + program +
                                                  R"( +  \(4\.5\.6\.3, +0x[0-9a-f]{8}, \d{4}/\d\d/\d\d \d\d:\d\d\)\r\n)")))
        << log;
    // The pattern ends after the version, because the rest of the line depends on the installed C
    // library.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n0x[0-9a-f]{8,} \(0x[0-9a-f]{8}\)  libc\.so\.6 +  \(6\.0\.0\.0,)")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\n\"[^\"\r\n]+\" detected\\.\r\n")));
    EXPECT_NE(log.find("Memory load "), std::string::npos);
    // Runs of empty lines stay single.
    EXPECT_EQ(log.find("\r\n\r\n\r\n"), std::string::npos);
}

TEST_F(LogFileTest, LocalTimeAndMemoryStatusTexts) {
    Tw::WriteLocalTime();
    Tw::WriteMemoryStatus();
    const std::string log = Close();
    // regex_match has to cover the whole log, so any additional line fails the test. The total
    // virtual size is fixed at 2^47 bytes, which is 2^27 or 134217728 MB. The total physical size
    // must not start with 0, which shows that the system's figures were really read.
    EXPECT_TRUE(std::regex_match(
        log, std::regex("\r\nLocal time is \\d\\d:\\d\\d:\\d\\d\\.\\.\\.\r\n\r\n"
                        "Memory load \\d+%, available virtual \\d+ MB, total virtual 134217728 MB, available physical "
                        "\\d+ MB, total physical [1-9]\\d* MB, available page file \\d+ MB, total page file \\d+ MB\\.\r\n\r\n")))
        << log;
}

TEST(LogSafeFormat, MatchesThePrintfFamilyForTheFormsItSupports) {
    char expected[128];
    char actual[128];
// Formats the same arguments with snprintf and with SafeFormat and compares the texts, so the C
// library serves as the reference and no expected text is written out.
#define TW_CHECK_FORMAT(...)                                        \
    snprintf(expected, sizeof expected, __VA_ARGS__);               \
    Tw::SafeFormat(actual, sizeof actual, __VA_ARGS__);             \
    EXPECT_STREQ(actual, expected);
    TW_CHECK_FORMAT("%d|%i|%u|%x|%X", -42, 7, 4000000000u, 0xbeefu, 0xbeefu);
    // 0x12345 has five digits in a field of four: a width pads but doesn't cut.
    TW_CHECK_FORMAT("%08x|%04x|%8x|%-8x|", 0x1234u, 0x12345u, 0xabu, 0xabu);
    TW_CHECK_FORMAT("%02i/%02i %5d %-5d| %05d", 3, 12, -17, -17, -17);
    // Covers both ends of the 64-bit range. The smallest long is written as a subtraction because
    // its magnitude doesn't fit into a long literal.
    TW_CHECK_FORMAT("%016lx %lu %ld %llu %zu", 0xdeadbeefcafeul, 18446744073709551615ul, -9223372036854775807l - 1,
                    12345678901234ull, static_cast<size_t>(99));
    TW_CHECK_FORMAT("%s|%-20s|%20s|%.3s|%c|%%|%3c", "abc", "left", "right", "truncate", 'z', 'y');
    // %hu and %hhx truncate a wider argument, which is what is checked here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    TW_CHECK_FORMAT("%.4d|%hu|%hhx", 42, 70000u, 0x1ffu);
#pragma GCC diagnostic pop
#undef TW_CHECK_FORMAT
    // Bounded and always terminated.
    char small[6];
    // Five characters and the terminator fill the six bytes. The result is the length stored,
    // where snprintf would answer 10, the length wanted.
    EXPECT_EQ(Tw::SafeFormat(small, sizeof small, "%s", "0123456789"), 5u);
    EXPECT_STREQ(small, "01234");
}

// Pins the exact names, including the article at the front, because the crash report puts them
// into the sentence "caused ... exception in". A code without a name gives "an unknown".
TEST(LogCrashHandler, ExceptionNamesAndSignalCodes) {
    EXPECT_STREQ(Tw::GetExceptionName(0xC0000005), "an access violation");
    EXPECT_STREQ(Tw::GetExceptionName(0xC00000FD), "a stack overflow");
    EXPECT_STREQ(Tw::GetExceptionName(0xC000008C), "a array bounds exceeded");
    EXPECT_STREQ(Tw::GetExceptionName(0x12345678), "an unknown");
    EXPECT_EQ(Tw::ExceptionCodeFromSignal(SIGSEGV, SEGV_MAPERR, false), 0xC0000005u);
    // Same signal and same signal code as the line before: the last argument alone turns the
    // access violation into a stack overflow.
    EXPECT_EQ(Tw::ExceptionCodeFromSignal(SIGSEGV, SEGV_MAPERR, true), 0xC00000FDu);
    EXPECT_EQ(Tw::ExceptionCodeFromSignal(SIGFPE, FPE_INTDIV, false), 0xC0000094u);
    EXPECT_EQ(Tw::ExceptionCodeFromSignal(SIGBUS, BUS_ADRALN, false), 0x80000002u);
    EXPECT_EQ(Tw::ExceptionCodeFromSignal(SIGILL, ILL_PRVOPC, false), 0xC0000096u);
}

// Feeds addresses around a made-up stack pointer. Offsets from 200 KB below to 4288 bytes above
// must count as stack faults, 300 KB below and 100 KB above must not. The exact limits between
// them are left open by the cases.
TEST(LogCrashHandler, AFaultNearTheStackPointerIsAStackOverflow) {
    const uintptr_t sp = 0x7f0000100000;
    const struct {
        uintptr_t address;
        bool stackFault;
    } cases[] = {
        {sp - 8, true},              // a call's return address
        {sp - 200 * 1024, true},     // a large frame pushed at once
        {sp + 16, true},             // just above the pointer
        {sp + 4288, true},           // a 4 KB frame's top, touched first
        {sp - 300 * 1024, false},    // far below: a stray pointer
        {sp + 100 * 1024, false},    // far above
        {0x10, false},               // a null pointer's member
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tw::IsStackFaultAddress(c.address, sp), c.stackFault) << std::hex << c.address;
    }
    // With a stack pointer of 0 the address lies just 16 bytes above it, the same distance that is
    // accepted in the table, yet it must be refused.
    EXPECT_FALSE(Tw::IsStackFaultAddress(0x10, 0));
}

TEST(LogCrashHandler, DumpFileNameCarriesDateAndTime) {
    // The fields are year, month, day, hour, minute and second. One-digit values are padded with a
    // zero, so 3 becomes "03".
    const Tw::SLocalTime when{2026, 3, 5, 7, 8, 9};
    EXPECT_STREQ(Tw::MakeMiniDumpFileName("F/", "N", when).c_str(), "F/N_2026-03-05_07-08-09.dmp");
    // With an empty folder and an empty name the separating underscore stays.
    EXPECT_STREQ(Tw::MakeMiniDumpFileName("", "", Tw::SLocalTime{2031, 12, 31, 23, 59, 58}).c_str(),
                 "_2031-12-31_23-59-58.dmp");
}

volatile int g_AllocationsWhileCrashing = 0;
// Set right before the fault, so allocations made while the child prepares itself go unreported.
// Being volatile, as is the target of the faulting write, it is stored before that write happens.
volatile bool g_CountAllocations = false;

// Reports through write(2) because stdio might allocate and so enter the hook again. The text goes
// to standard error, where the death test expects nothing, so a single allocation makes it fail.
void CountingMallocHook(const volatile void*, size_t) {
    if (g_CountAllocations) {
        static const char text[] = "ALLOCATION IN CRASH HANDLER\n";
        (void)!write(2, text, sizeof text - 1);
    }
}
void IgnoreFree(const volatile void*) {}

// Kept out of line so that it has a frame and a symbol of its own: the test looks for its name at
// the top of the stack dump.
[[noreturn]] __attribute__((noinline)) void FaultOnWrite(volatile int* target) {
    *target = 1;
    abort();  // never reached
}

TEST(LogCrashHandlerDeathTest, SegmentationFaultWritesTheReportAndStackWithoutAllocating) {
    const std::string path =
        ::testing::TempDir() + "tw_crash_" + std::to_string(getpid()) + ".log";
    unlink(path.c_str());
    // The statement runs in a child process, and the parent reads the log file the child leaves
    // behind. The child must still die of SIGSEGV after writing its report, and the pattern "^$"
    // demands an empty standard error.
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(path.c_str(), 0);
            Tw::LogWrite("before the fault\n");
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (&__sanitizer_install_malloc_and_free_hooks != nullptr) {
                // The function is declared weak, so its address is null in a build without the
                // sanitizer and the call has to be skipped there.
                __sanitizer_install_malloc_and_free_hooks(CountingMallocHook, IgnoreFree);
            }
            g_CountAllocations = true;
            FaultOnWrite(static_cast<volatile int*>(page));
        },
        ::testing::KilledBySignal(SIGSEGV), "^$");
    const std::string log = ReadFileBytes(path);
    unlink(path.c_str());
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(before the fault\r\n\r\n\[ \d{4}/\d\d/\d\d \d\d:\d\d:\d\d \] ERROR: Exception 0xc0000005 at 0x[0-9a-f]{8,}!\r\n)")))
        << log;
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\r\n  \S+ \(time stamp 0x[0-9a-f]{8}\) caused an access violation exception in\r\n  module \S+ \(time stamp 0x[0-9a-f]{8}, base address 0x[0-9a-f]{8,}\) at [0-9a-f]{4}:[0-9a-f]{8,}\.\r\n)")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n  Write to location 0x[0-9a-f]{8,} caused an access violation\.\r\n)")));
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n  Registers:\r\n\r\n    RAX=[0-9a-f]{16} CS=[0-9a-f]{4} RIP=)")));
    // The dump has four rows of sixteen bytes, 64 in total.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n  CS:EIP memory dump:\r\n\r\n(    [0-9a-f]{8,}  ([0-9a-f]{2} ){16}\r\n){4})")));
    // The faulting function is named, then its callers, each with its module.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n  [0-9a-f]{4}:[0-9a-f]{8,}  \S*FaultOnWrite\S*\+\d+\r\n)")));
    // The first frame must be the faulting function itself, followed by one to fifteen callers.
    // That rules out frames of the signal handler at the top.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\r\n  Stack dump:\r\n\r\n    [0-9a-f]{4}:[0-9a-f]{8,}  \S*FaultOnWrite\S*\+\d+  \(\S+\+0x[0-9a-f]+\)\r\n)"
                        R"((    [0-9a-f]{4}:[0-9a-f]{8,}  .*\(\S+\+0x[0-9a-f]+\)\r\n){1,15}\r\n)")))
        << log;
    EXPECT_NE(log.find("Memory load "), std::string::npos);
    // The report is expected to say that no minidump was written, instead of passing over it.
    EXPECT_NE(log.find("\r\nCan't write minidump (MiniDumpWriteDumpEx() not available)!\r\n"), std::string::npos);
}

TEST_F(LogFileTest, CallStackDumpRunsOneAtATime) {
    // The dump announces itself on the debugger output; a sink that asks for
    // a second dump from there must get nothing.
    struct SReentrantSink : Tw::IUserNotifySink {
        // Counts the messages, which also shows whether a nested dump announced itself.
        int calls = 0;
        void ShowMessageBox(const char*, const char*, uint32_t) override {}
        void SetClipboardText(const char*) override {}
        void DebugOutput(const char*) override {
            ++calls;
            Tw::DumpCallStack();
        }
    } sink;
    // The sink is a local object, so it has to be unregistered again before the test ends.
    Tw::SetUserNotifySink(&sink);
    Tw::DumpCallStack();
    Tw::SetUserNotifySink(nullptr);
    const std::string log = Close();
    // If the inner calls were let in, each would send messages of its own and the count would rise
    // above 2.
    EXPECT_EQ(sink.calls, 2);  // the dump's start and end messages
    size_t count = 0;
    // The search goes on one character behind each hit, so no hit is counted twice.
    for (size_t at = log.find("Dumping call stack..."); at != std::string::npos;
         at = log.find("Dumping call stack...", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
    // Between the start and end messages the pattern asks for at least one frame line and the
    // minidump notice, in this order.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\r\nDumping call stack\.\.\.\r\n\r\nStack dump:\r\n\r\n(  [0-9a-f]{4}:[0-9a-f]{8,}  .+\r\n)+)"
                        R"(\r\nCan't write minidump \(MiniDumpWriteDumpEx\(\) not available\)!\r\n\r\nDumping of call stack finished\.\r\n)")))
        << log;
    // Frames are named, C++ names in readable form.
    EXPECT_NE(log.find("LogFileTest_CallStackDumpRunsOneAtATime_Test::TestBody()+"), std::string::npos);
    // A later dump works again.
    ASSERT_TRUE(Tw::OpenLogFile(m_Path.c_str(), 0));
    Tw::DumpCallStack();
    EXPECT_NE(Close().find("Dumping of call stack finished."), std::string::npos);
}

}  // namespace

namespace {

// The process id keeps the logs of test runs going on at the same time apart.
std::string CrashLogPath(const char* name) {
    return ::testing::TempDir() + "tw_" + name + "_" + std::to_string(getpid()) + ".log";
}

__attribute__((noinline)) void Throw() { throw std::runtime_error("nobody catches this"); }
// An exception that reaches a noexcept boundary calls std::terminate. Without that boundary it
// would travel on into the test framework, which could catch it.
void NothingEscapes() noexcept { Throw(); }

TEST(LogCrashHandlerDeathTest, UncaughtExceptionIsReportedAsACppException) {
    const std::string path = CrashLogPath("terminate");
    // The child ends by SIGABRT, the usual end of std::terminate. The empty pattern accepts any
    // output, since the C++ runtime may print a message of its own.
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(path.c_str(), 0);
            NothingEscapes();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string log = ReadFileBytes(path);
    unlink(path.c_str());
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] ERROR: Exception 0xe06d7363 at 0x[0-9a-f]{8,}!\r\n)"))) << log;
    // The doubled word is right: the name "a C++ exception" is placed before the fixed words
    // "exception in", just as with "an access violation".
    EXPECT_NE(log.find(" caused a C++ exception exception in\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n  Stack dump:\r\n"), std::string::npos);
}

// A SIGSEGV can also be sent with kill, and then there is no faulting address to report. The log
// must name the sender in that case and leave out the words for a memory fault.
TEST(LogCrashHandlerDeathTest, ASignalSentByAnotherProcessIsNoAccessViolation) {
    const std::string path = CrashLogPath("sent");
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(path.c_str(), 0);
            const pid_t self = getpid();
            if (fork() == 0) {
                // The signal comes from a process forked by the child, so its sender differs from
                // its receiver. The receiver's id was taken before the fork, because getpid here
                // would give the sender's own.
                kill(self, SIGSEGV);
                // Leaves without running exit handlers or flushing stdio buffers copied from the
                // parent process.
                _exit(0);
            }
            for (;;) pause();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = ReadFileBytes(path);
    unlink(path.c_str());
    // 11 is the number of SIGSEGV on Linux.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] ERROR: Signal 11 sent by process \d+ \(user \d+\)!\r\n)"))) << log;
    EXPECT_NE(log.find("was stopped by a signal from another process, not by a fault of its own"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("access violation"), std::string::npos) << log;
    // The registers are still written, although the program did not cause a fault.
    EXPECT_NE(log.find("\r\n  Registers:\r\n"), std::string::npos);
}

// Recurses until the thread's stack runs out.
__attribute__((noinline)) int Overflow(int depth) {
    // Each call needs at least 4 KB of stack, so the 1 MiB thread below runs out after fewer than
    // 256 calls. Volatile keeps the array from being optimized away.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    // Gives the recursion an end on paper and keeps depth + 1 from overflowing; the stack is used
    // up long before.
    if (depth == INT_MAX) return frame[0];
    // Reading the frame after the inner call returns keeps the compiler from turning the recursion
    // into a loop, which would use no more stack.
    return Overflow(depth + 1) + frame[0];
}

void* OverflowInThread(void*) {
    // Has to live as long as Overflow runs: once the normal stack is full, the signal handler
    // needs other memory to run on.
    const Tw::CThreadCrashStack crashStack;
    return reinterpret_cast<void*>(static_cast<intptr_t>(Overflow(0)));
}

TEST(LogCrashHandlerDeathTest, AStackOverflowInAnotherThreadIsReported) {
    // The child runs this body again in a process of its own: it takes the
    // log path from the environment.
    const char* inherited = getenv("TW_TEST_OVERFLOW_LOG");
    // The process id in a fresh name would differ between parent and child, and the parent would
    // then look for a file the child never wrote.
    const std::string path = inherited != nullptr ? inherited : CrashLogPath("overflow");
    setenv("TW_TEST_OVERFLOW_LOG", path.c_str(), 1);
    // In a fresh process where the address sanitizer (when built with it)
    // gives threads no signal stack of its own: the thread's must do.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* sanitizerOptions = getenv("ASAN_OPTIONS");
    // Copied because the setenv below may invalidate the text that getenv pointed to.
    const std::string savedOptions = sanitizerOptions != nullptr ? sanitizerOptions : "";
    // The sanitizer reads its options when a process starts, so this must be set before
    // EXPECT_EXIT launches the child. The setting is appended to keep the options already there.
    setenv("ASAN_OPTIONS", (savedOptions + ":use_sigaltstack=0").c_str(), 1);
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(path.c_str(), 0);
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, 1 << 20);
            pthread_t thread;
            pthread_create(&thread, &attributes, OverflowInThread, nullptr);
            pthread_join(thread, nullptr);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // Puts the environment back for the tests that follow, and removes the variable again if it
    // wasn't set before.
    if (sanitizerOptions != nullptr) {
        setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    unsetenv("TW_TEST_OVERFLOW_LOG");
    const std::string log = ReadFileBytes(path);
    unlink(path.c_str());
    // The thread dies by SIGSEGV as with any bad access, so it is the code 0xc00000fd that tells
    // whether the overflow was recognized.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] ERROR: Exception 0xc00000fd at 0x[0-9a-f]{8,}!\r\n)"))) << log;
    EXPECT_NE(log.find(" caused a stack overflow exception in\r\n"), std::string::npos) << log;
}

TEST(LogCrashHandler, AThreadCrashStackIsTheThreadsSignalStackWhileItLives) {
    // Runs in a thread of its own because a signal stack belongs to a single thread; that of the
    // main thread stays untouched.
    std::thread([] {
        stack_t current{};
        // Kept outside the inner scope so the address can still be compared once the object is
        // gone.
        const void* base = nullptr;
        {
            const Tw::CThreadCrashStack crashStack;
            base = crashStack.GetBase();
            ASSERT_NE(base, nullptr);
            // With a null first argument sigaltstack changes nothing and just answers the current
            // setting.
            ASSERT_EQ(sigaltstack(nullptr, &current), 0);
            EXPECT_EQ(current.ss_sp, crashStack.GetBase());
            EXPECT_EQ(current.ss_flags & SS_DISABLE, 0);
        }
        // Back to what the thread had before: never the memory given back.
        ASSERT_EQ(sigaltstack(nullptr, &current), 0);
        // Two outcomes are right: no signal stack at all, or another one that was there before,
        // such as one set up by a sanitizer.
        EXPECT_TRUE((current.ss_flags & SS_DISABLE) != 0 || current.ss_sp != base);
    }).join();
}

// Calls the C++ runtime's entry point for pure virtual calls directly, so no broken object is
// needed. Exit code 1 shows that the program's own handling ran, as the runtime's default would
// end in an abort.
TEST(LogCrashHandlerDeathTest, PureVirtualCallIsReportedAndEndsWithExitCodeOne) {
    const std::string path = CrashLogPath("purecall");
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(path.c_str(), 0);
            abi::__cxa_pure_virtual();
        },
        ::testing::ExitedWithCode(1), "Pure virtual function call!");
    const std::string log = ReadFileBytes(path);
    unlink(path.c_str());
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\r\nPure virtual function called! The return address to the function where the problem occurred is 0x[0-9a-f]{8,}\.\r\n)")))
        << log;
    // The message expected on standard error must be in the log too, next to the line with the
    // return address.
    EXPECT_NE(log.find("Error: Pure virtual function call!"), std::string::npos);
}

}  // namespace
