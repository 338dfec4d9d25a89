/*
 * Checks two services of the window layer. The clipboard test follows one text through open,
 * empty, set, close and a second open to read it back, and shows which calls fail outside that
 * bracket. The process tests start a small helper that writes its arguments to a file, then
 * compare the file byte for byte. Failed starts are told apart by the last-error code, and a
 * headless launch by the shared record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/System/Process.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"

namespace {

using namespace Platform::Win;

TEST(WinClipboard, HoldsUtf16TextBetweenOneOpenAndItsClose) {
    InitBackend(Backend::Null);
    EXPECT_FALSE(SetClipboardText(u"closed"));
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    ASSERT_TRUE(OpenClipboard());
    EXPECT_FALSE(OpenClipboard());  // a second open fails until the first closes
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Text past a terminator does not reach the clipboard.
    const std::u16string text = u"Territory_NorthHill \U0001F5FA\u00e4\r\n";
    EXPECT_TRUE(SetClipboardText(text + u'\0' + u"tail"));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    std::u16string read;
    // Asking for the format works while the clipboard is closed; reading the text does not.
    EXPECT_FALSE(GetClipboardText(read));
    ASSERT_TRUE(OpenClipboard());
    EXPECT_TRUE(GetClipboardText(read));
    EXPECT_EQ(read, text);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
}

std::string ProcessFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WinProcess, ArgumentsReachTheProgramIntactWithoutAShell) {
    const std::string out = ::testing::TempDir() + "tw_argecho_" + std::to_string(getpid());
    unlink(out.c_str());
    // The first entry names the helper's output file. The others hold quotes, spaces and shell
    // syntax that a shell would split, expand or run.
    const std::vector<std::string> args = {out, "-map:\"Island\"", "two words", "it's", "$(rm -rf x); `y` | z", ""};
    PROCESS_INFORMATION info;
    ASSERT_TRUE(SpawnProcess(ProcessSpec{TW_ARG_ECHO, args, ::testing::TempDir()}, &info)) << GetLastError();
    int exitCode = -1;
    // The helper must have exited before its file is read, or the comparison could see half of it.
    ASSERT_EQ(WaitForProcess(info, 10000, &exitCode), WAIT_OBJECT_0);
    // The helper sees argc 7: its own name, the output file and five more, so it returns 7 - 2 =
    // 5.
    EXPECT_EQ(exitCode, 5);
    std::string expected;
    for (size_t i = 1; i < args.size(); ++i) expected += args[i] + '\0';
    EXPECT_EQ(ProcessFileText(out), expected);
    unlink(out.c_str());
}

TEST(WinProcess, MissingProgramsAndFoldersAreReported) {
    SetLastError(0);
    EXPECT_FALSE(SpawnProcess(ProcessSpec{"/nonexistent/kelmarsh.exe", {}, ""}));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CreateProcess(ProcessSpec{"\\nonexistent\\game.exe", {"-map:x"}, ""}));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The program exists here, so the error can only come from the working folder.
    EXPECT_FALSE(SpawnProcess(ProcessSpec{TW_ARG_ECHO, {}, "/nonexistent/folder"}));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // A file that is not a program is refused as well.
    const std::string text = ::testing::TempDir() + "tw_not_a_program_" + std::to_string(getpid());
    std::ofstream(text) << "text";
    // Mode 0644 has no execute bit, which is what makes the start fail.
    chmod(text.c_str(), 0644);
    EXPECT_FALSE(SpawnProcess(ProcessSpec{text, {}, ""}));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    unlink(text.c_str());
}

TEST(WinProcess, HeadlessLaunchesAreRecordedNotRun) {
    InitBackend(Backend::Null);
    ResetRecord();
    const std::string out = ::testing::TempDir() + "tw_argecho_headless_" + std::to_string(getpid());
    unlink(out.c_str());
    const ProcessSpec spec{TW_ARG_ECHO, {out, "-map:\"Island\""}, ""};
    ASSERT_TRUE(CreateProcess(spec));
    ASSERT_EQ(GetRecord().launched.size(), 1u);
    EXPECT_EQ(GetRecord().launched[0], spec);
    // Leaves a wrongly started helper 50 ms to create its file before the file's absence is
    // checked.
    usleep(50000);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

}  // namespace
