// The tools on the screen, as a map maker picks them: the editor runs as a
// child process on the X server the test command started, and the test
// types the tools' shortcuts into its main frame with XTest.  The current
// tool's dialog follows (Select entities at start, then Clutter for Ctrl+7,
// Place entities for Ctrl+2, none for the water vectors' Ctrl+0), and the
// settings file written on closing keeps the places of the seventeen tools'
// dialogs.  A picture of the screen with a tool dialog is kept in the build
// tree (artefacts/MapEditorToolDialog.png).  This test talks X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;

// A key typed as a user types it, with Ctrl held when asked.
void TypeKey(Display* display, KeySym key, bool control) {
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    if (control) XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    XFlush(display);
}

// Gives the frame the keyboard as a click on it would: the pointer moves to
// the middle of its 3D view and clicks there.
void ClickInto(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                          &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}

// Waits up to a minute until the named window is shown (or hidden).
bool WaitShown(TwX11Test::CProgram& program, Display* display, const std::string& name, bool shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if ((TwX11Test::FindNamed(display, DefaultRootWindow(display), name) != 0) == shown) return true;
        if (!program.Wait(50)) return false;
    }
    return false;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(EditorToolWindow, TheShortcutsPickTheToolsAndTheirDialogsFollow) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    TwEditorTest::SProgramHome run("editor-tools");
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MAPEDITOR, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor - maps\\sample (", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();

    // Tool 1 is current at start, its dialog shown.
    ASSERT_TRUE(WaitShown(program, display, "Select entities", true)) << program.Output();
    ClickInto(display, frame);
    struct SStep {
        KeySym Key;
        const char* Shows;
        const char* Hides;
    };
    const SStep steps[] = {{XK_7, "Clutter", "Select entities"}, {XK_2, "Place entities", "Clutter"}};
    for (const SStep& step : steps) {
        TypeKey(display, step.Key, true);
        EXPECT_TRUE(WaitShown(program, display, step.Shows, true)) << step.Shows << " did not show";
        EXPECT_TRUE(WaitShown(program, display, step.Hides, false)) << step.Hides << " stayed";
    }
    // The picture: the frame with the entity placer's dialog over it, once
    // the dialog has painted its text (half a minute at most).
    const Window placer = TwX11Test::FindNamed(display, DefaultRootWindow(display), "Place entities");
    const auto paintDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TwX11Test::Shot(display, placer, false).Colours < 8 && std::chrono::steady_clock::now() < paintDeadline &&
           program.Wait(100)) {
    }
    EXPECT_GE(TwX11Test::Shot(display, placer, false).Colours, 8u) << "the dialog shows nothing";
    const TwX11Test::SShot shot = TwX11Test::Shot(display, DefaultRootWindow(display), true);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, "MapEditorToolDialog.png", &message)) << message;

    // The water vectors tool has no dialog: the last one goes and none comes.
    TypeKey(display, XK_0, true);
    EXPECT_TRUE(WaitShown(program, display, "Place entities", false)) << "Place entities stayed";
    for (const char* dialog : {"Select entities", "Clutter", "Water vectors"}) {
        EXPECT_EQ(TwX11Test::FindNamed(display, DefaultRootWindow(display), dialog), 0u) << dialog;
    }

    TwX11Test::CloseLikeWindowManager(display, frame);
    const int status = program.Finish(120);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    std::ifstream file(run.Home / "Documents/Kelmarsh/MapEditor/MapEditorSettings.xml");
    std::stringstream settings;
    settings << file.rdbuf();
    EXPECT_EQ(Occurrences(settings.str(), "<ToolDialog>"), 17u) << settings.str();
    EXPECT_EQ(Occurrences(settings.str(), "<Position>"), 14u) << settings.str();
    XCloseDisplay(display);
}

}  // namespace
