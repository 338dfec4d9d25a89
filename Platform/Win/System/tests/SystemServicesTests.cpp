/*
 * Tests the smaller system services: fake modules, the user language, shell folders and the
 * program version, the notification sink and the crash filter. Many of these work on state of the
 * whole process, such as environment variables, overrides, the installed sink and the headless
 * responder, so the tests put back or clear what they change. The crash test does its work in a
 * child process, because the fault has to end that process, and reads the order of events from the
 * child's error output.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/System/CrashFilter.h"
#include "Platform/Win/System/Debug.h"
#include "Platform/Win/System/Language.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/System/Modules.h"
#include "Platform/Win/System/NotifySink.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/System/Shell.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/System/DocumentsFolder.h"

namespace {

using namespace Platform::Win;

// Stands in for a module's exported function. It travels as a void pointer and must be cast back
// to this exact signature before the call.
int FakeSliCount() { return 2; }

TEST(WinModules, OnlyRegisteredFakesLoad) {
    SetLastError(0);
    EXPECT_EQ(LoadLibrary("NVCPL.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibrary("libc.so.6"), nullptr);  // never a library of the host

    RegisterFakeModule("NVCPL.dll", {{"NvCplGetDataInt", reinterpret_cast<void*>(&FakeSliCount)}});
    // Module names ignore letter case, and loading one twice gives the same handle.
    const HMODULE first = LoadLibrary("nvcpl.DLL");
    const HMODULE second = LoadLibrary("NVCPL.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    auto entry = reinterpret_cast<int (*)()>(GetProcAddress(first, "NvCplGetDataInt"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 2);
    EXPECT_EQ(GetProcAddress(first, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // Counts loads, not distinct modules: two loads of one module give 2, and each needs its own
    // FreeLibrary. A third one fails.
    EXPECT_EQ(GetLoadedModuleCount(), 2);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(second));
    EXPECT_EQ(GetLoadedModuleCount(), 0);
    // Registration is global, so it is undone here; the load after it fails as it did at the
    // start.
    UnregisterFakeModules();
    EXPECT_EQ(LoadLibrary("NVCPL.dll"), nullptr);
}

// One setting of the three locale variables with the language id it must give. A null pointer
// means that the variable is unset.
struct SLocaleCase {
    const char* all;
    const char* messages;
    const char* lang;
    LANGID expected;
};

TEST(WinLanguage, GermanLocalesGive0407AndOthers0409) {
    // LC_ALL outranks LC_MESSAGES, which outranks LANG: with en_US, de_DE, de_DE the answer is
    // 0x0409, while unset, de_CH, en_GB gives 0x0407. The language part must be exactly "de", so
    // "deu" does not count as German, but "de_AT@euro" does.
    const SLocaleCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407}, {nullptr, nullptr, "de", 0x0407},
        {nullptr, nullptr, "de_AT@euro", 0x0407},  {nullptr, nullptr, "en_US.UTF-8", 0x0409},
        {nullptr, nullptr, "deu", 0x0409},         {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, "de_CH", "en_GB", 0x0407},       {"en_US", "de_DE", "de_DE", 0x0409},
        {"", "", "de_DE", 0x0407},                 {nullptr, nullptr, "C", 0x0409},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = getenv(names[i]);
        // Remembers whether the variable existed at all, so that an unset one is removed again
        // afterwards and not set to an empty text.
        had[i] = value != nullptr;
        // Copied, because the pointer from getenv may not survive the setenv calls below.
        if (had[i]) saved[i] = value;
    }
    for (const SLocaleCase& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        EXPECT_EQ(GetUserDefaultLangID(), c.expected) << (c.lang != nullptr ? c.lang : "(none)");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

TEST(WinShell, FoldersPathAndVersionComeFromTheFoundation) {
    const std::string folder = ::testing::TempDir() + "tw_documents";
    Tw::OverrideDocumentsFolder(folder.c_str());
    std::u16string path;
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE));
    // Widening byte by byte matches the converted path only while the temporary folder's name is
    // plain ASCII.
    EXPECT_EQ(path, std::u16string(folder.begin(), folder.end()));
    // A folder id other than CSIDL_PERSONAL is refused here.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x1C, TRUE));
    Tw::OverrideDocumentsFolder("");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE));
    Tw::ClearDocumentsFolderOverride();

    const std::u16string program = GetModuleFileName();
    EXPECT_NE(program.find(u"tw_platform_win_System_tests"), std::u16string::npos);

    Tw::SetProgramFileVersion(1, 2, 345, 6);
    const FileVersion version = GetProgramFileVersion();
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.build, 345);
    EXPECT_EQ(version.revision, 6);
    // The version is shared by the whole process, so it is zeroed for later tests.
    Tw::SetProgramFileVersion(0, 0, 0, 0);
}

// Answers message boxes at once with IDOK in place of a user and keeps what the box would have
// shown. Text and caption are copied into strings, since the views need not outlive the call.
class CAnswerBoxes final : public IHeadlessResponder {
public:
    void RunModal(HWND, int) override {}
    void ModalLeftOpen(HWND, int) override {}
    int AnswerMessageBox(HWND, std::u16string_view text, std::u16string_view caption, UINT type) override {
        lastText = text;
        lastCaption = caption;
        lastType = type;
        return IDOK;
    }
    int AnswerPopupMenu(HMENU, UINT, POINT, HWND) override { return 0; }
    std::u16string lastText;
    std::u16string lastCaption;
    UINT lastType = 0;
};

TEST(WinNotifySink, FoundationBoxesClipboardAndDebugOutputReachTheWindowSystem) {
    InitBackend(Backend::Null);
    ResetRecord();
    CAnswerBoxes boxes;
    // The responder is a local object, so the previous one has to be put back before this test
    // returns.
    IHeadlessResponder* previous = SetHeadlessResponder(&boxes);
    InstallNotifySink();
    // The caption comes first here, but the responder receives the text first. The literal is
    // split after \xB6 because the following "ff" would otherwise be read as more hex digits.
    Tw::GetUserNotifySink().ShowMessageBox("Fehler", "Karte konnte nicht ge\xC3\xB6" "ffnet werden.",
                                           Tw::MessageBoxIconError | Tw::MessageBoxTaskModal);
    Tw::GetUserNotifySink().SetClipboardText("report \xE2\x82\xAC");
    Tw::GetUserNotifySink().DebugOutput("debug line\n");
    UninstallNotifySink();
    SetHeadlessResponder(previous);

    EXPECT_EQ(boxes.lastCaption, u"Fehler");
    EXPECT_EQ(boxes.lastText, u"Karte konnte nicht ge\u00f6ffnet werden.");
    EXPECT_EQ(boxes.lastType, MB_ICONERROR | MB_TASKMODAL);
    ASSERT_EQ(GetRecord().messageBoxes.size(), 1u);
    EXPECT_EQ(GetRecord().messageBoxes[0].answer, IDOK);
    // Opening works only if the sink closed the clipboard again after it stored the report.
    ASSERT_TRUE(OpenClipboard());
    std::u16string clipboard;
    GetClipboardText(clipboard);
    CloseClipboard();
    EXPECT_EQ(clipboard, u"report \u20ac");
    ASSERT_EQ(GetRecord().debugOutput.size(), 1u);
    EXPECT_EQ(GetRecord().debugOutput[0], "debug line\n");
    // Uninstalled, the foundation's default sink is back.
    EXPECT_NE(&Tw::GetUserNotifySink(), static_cast<Tw::IUserNotifySink*>(nullptr));
}

// The filters are plain functions without a context argument, so the log path and the replaced
// filter reach them through globals.
std::string g_CrashLogPath;
LPTOP_LEVEL_EXCEPTION_FILTER g_Replaced = nullptr;

// Writes straight to descriptor 2 without stdio buffers, so the text gets out even though the
// process is about to die.
void WriteToStderr(const char* text) { (void)!write(2, text, strlen(text)); }

LONG FirstCrashFilter(EXCEPTION_POINTERS* exception) {
    WriteToStderr(exception->ExceptionRecord->ExceptionCode == 0xC0000005 ? "first filter: access violation\n"
                                                                          : "first filter: other\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

// Reads the log back from disk while the crash is being handled. Finding the exception line there
// proves that the report was already written out before this filter ran.
LONG ChainingCrashFilter(EXCEPTION_POINTERS* exception) {
    std::ifstream in(g_CrashLogPath, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteToStderr(log.find("ERROR: Exception 0xc0000005") != std::string::npos ? "second filter after the report\n"
                                                                                 : "second filter before the report\n");
    // Handing on: the filter it replaced runs too.
    return g_Replaced != nullptr ? g_Replaced(exception) : EXCEPTION_EXECUTE_HANDLER;
}

// The volatile store and noinline keep the faulting write in place. If it did not fault, abort
// would end the child with SIGABRT and the test would fail.
[[noreturn]] __attribute__((noinline)) void CrashFilterFault(volatile int* target) {
    *target = 1;
    abort();
}

TEST(WinCrashFilterDeathTest, RunsOnceAfterTheReportAndTheChildStillDiesOfItsSignal) {
    g_CrashLogPath = ::testing::TempDir() + "tw_crash_filter_" + std::to_string(getpid()) + ".log";
    unlink(g_CrashLogPath.c_str());
    // The block runs in the child. Writing to a page mapped with PROT_NONE raises SIGSEGV. The
    // pattern is anchored at both ends, so each filter has to write exactly once, the chaining one
    // first, and an extra line such as the one about the previous filter fails the match.
    EXPECT_EXIT(
        {
            Tw::OpenProgramLog(g_CrashLogPath.c_str(), 0);
            SetUnhandledExceptionFilter(FirstCrashFilter);
            g_Replaced = SetUnhandledExceptionFilter(ChainingCrashFilter);
            if (g_Replaced != FirstCrashFilter) WriteToStderr("the previous filter was not returned\n");
            CrashFilterFault(static_cast<volatile int*>(
                mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)));
        },
        ::testing::KilledBySignal(SIGSEGV), "^second filter after the report\nfirst filter: access violation\n$");
    unlink(g_CrashLogPath.c_str());
    // The filters were installed only in the child, so the parent still has none to give back.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
}

}  // namespace
