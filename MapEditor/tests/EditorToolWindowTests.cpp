// The tools and the in-view dialogs on the screen, as a map maker picks
// them.  The tools: the editor runs as a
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

#include <algorithm>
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
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    TwEditorTest::SProgramHome run("editor-tools");
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MAPEDITOR, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor - maps\\sample (", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();

    // Tool 1 is current at start, its dialog shown.
    ASSERT_TRUE(WaitShown(program, display, "Select entities", true)) << program.Output();
    ClickInto(display, frame);
    // Tab, typed in the view after a click into it, hides the tool's dialog
    // and shows it again.
    program.Wait(300);
    TypeKey(display, XK_Tab, false);
    EXPECT_TRUE(WaitShown(program, display, "Select entities", false)) << "Tab left the dialog shown";
    TypeKey(display, XK_Tab, false);
    EXPECT_TRUE(WaitShown(program, display, "Select entities", true)) << "Tab did not show the dialog again";
    struct SStep {
        KeySym Key;
        const char* Shows;
        const char* Hides;
    };
    const SStep steps[] = {{XK_7, "Clutter", "Select entities"}, {XK_2, "Place entities", "Clutter"}};
    for (const SStep& step : steps) {
        // A dialog with controls takes the keyboard when it shows: the
        // frame's shortcuts reach the frame from there too.
        program.Wait(300);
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
    XSetInputFocus(display, frame, RevertToParent, CurrentTime);
    XFlush(display);
    program.Wait(300);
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

namespace {

// Ctrl+Shift and a key.
void TypeShortcut(Display* display, KeySym key) {
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L), shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    XFlush(display);
}

// The in-view dialogs' slider thumbs: blocks of 8 x 20 pixels of the one
// grey they are drawn in; their top-left corners.
bool IsThumbGrey(const TwX11Test::SShot& shot, uint32_t x, uint32_t y) {
    if (x >= shot.Width || y >= shot.Height) return false;
    const uint8_t* p = &shot.Rgba[(static_cast<size_t>(y) * shot.Width + x) * 4];
    return p[0] == 216 && p[1] == 216 && p[2] == 216;
}

struct SThumb {
    uint32_t X, Y;
};

std::vector<SThumb> FindThumbs(const TwX11Test::SShot& shot) {
    std::vector<SThumb> thumbs;
    for (uint32_t y = 1; y + 20 <= shot.Height; ++y) {
        for (uint32_t x = 1; x + 8 <= shot.Width; ++x) {
            if (!IsThumbGrey(shot, x, y) || IsThumbGrey(shot, x - 1, y) || IsThumbGrey(shot, x, y - 1)) continue;
            bool block = true;
            for (uint32_t dy = 0; dy < 20 && block; ++dy)
                for (uint32_t dx = 0; dx < 8 && block; ++dx) block = IsThumbGrey(shot, x + dx, y + dy);
            if (block) thumbs.push_back({x, y});
        }
    }
    return thumbs;
}

// On a development machine the script menu (Ctrl+Shift+F1) opens the
// scattering dialog over the 3D view; a click on its "Particle Haze:"
// track moves the thumb there.  A picture of the frame with the dialog is
// kept in the build tree (artefacts/MapEditorScatteringDialog.png).
TEST(EditorInViewDialog, TheScriptMenuOpensTheScatteringDialogWhoseSliderFollowsTheMouse) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    TwEditorTest::SProgramHome run("editor-inview");
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MAPEDITOR, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor - maps\\sample (", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    ASSERT_TRUE(WaitShown(program, display, "Select entities", true)) << program.Output();
    // The tool's dialog floats over the view's top-left part, where the
    // in-view dialog shows: dragged aside, below the frame, as a user would.
    const TwX11Test::SPlace framePlace = TwX11Test::PlaceOf(display, frame);
    const Window toolDialog = TwX11Test::FindNamed(display, DefaultRootWindow(display), "Select entities");
    XMoveWindow(display, toolDialog, framePlace.X, framePlace.Y + framePlace.Height + 8);
    XFlush(display);
    for (int attempt = 0; attempt < 300 && TwX11Test::PlaceOf(display, toolDialog).Y <= framePlace.Y + framePlace.Height;
         ++attempt) {
        if (!program.Wait(100)) break;
    }
    EXPECT_TRUE(FindThumbs(TwX11Test::Shot(display, frame, true)).empty());

    // The script menu at the pointer; its first entry opens the dialog.
    ClickInto(display, frame);
    program.Wait(300);
    TypeShortcut(display, XK_F1);
    program.Wait(800);
    TypeKey(display, XK_Down, false);
    TypeKey(display, XK_Return, false);
    // Fourteen thumbs show (half a minute at most).
    TwX11Test::SShot shot = TwX11Test::Shot(display, frame, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FindThumbs(shot).size() < 14 && std::chrono::steady_clock::now() < deadline && program.Wait(100)) {
        shot = TwX11Test::Shot(display, frame, true);
    }
    const std::vector<SThumb> thumbs = FindThumbs(shot);
    ASSERT_EQ(thumbs.size(), 14u) << "no dialog in the view:\n" << program.Output();
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, "MapEditorScatteringDialog.png", &message)) << message;

    // The view's corner: the first slider's thumb lies 32 below it; the
    // sliders at their minimum (rain, snow) put theirs 96 right of it.
    uint32_t originX = shot.Width, originY = shot.Height;
    for (const SThumb& thumb : thumbs) originX = std::min(originX, thumb.X - 96), originY = std::min(originY, thumb.Y - 32);
    // "Particle Haze:" (the third): its track at (100, 90), 200 x 24; a
    // click three quarters along moves its thumb there.
    const auto thirdThumb = [&](const std::vector<SThumb>& all) {
        for (const SThumb& thumb : all)
            if (thumb.Y == originY + 92) return static_cast<int>(thumb.X);
        return -1;
    };
    EXPECT_LT(thirdThumb(thumbs), static_cast<int>(originX + 130));
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, frame, DefaultRootWindow(display), static_cast<int>(originX + 250),
                          static_cast<int>(originY + 102), &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const auto moved = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int column = -1;
    while (std::chrono::steady_clock::now() < moved && program.Wait(100)) {
        column = thirdThumb(FindThumbs(TwX11Test::Shot(display, frame, true)));
        if (std::abs(column - static_cast<int>(originX + 246)) <= 2) break;
    }
    EXPECT_NEAR(column, static_cast<int>(originX + 246), 2) << "the thumb did not follow the click";

    TwX11Test::CloseLikeWindowManager(display, frame);
    const int status = program.Finish(120);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    XCloseDisplay(display);
}

}  // namespace
