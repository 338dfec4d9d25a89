// The water height tool on the screen, as a map maker uses it: the editor
// runs as a child process on the X server the test command started (with
// a scripted user who opens a copy of the sample map folder and answers the
// folder choosers); the test saves the map folder from the Internal menu,
// picks the water height tool with Ctrl+9, clicks into the 3D view (which
// floods the ground there with water: "Fill" is on), saves again, undoes
// with Ctrl+Z and saves a third time.  The second saved map's terrain data
// differs from the first, the third's is the first's again.  A picture of
// the screen with the tool's dialog and brush is kept in the build tree
// (artefacts/MapEditorWaterHeight.png).  The copy and paste tool is tried
// the same way (artefacts/MapEditorCopyPaste.png).  This test talks X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "MapEditor/tests/FrameWindows.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;


class CSurfaceUser {
public:
    CSurfaceUser(Display* display, TwX11Test::CProgram& program, Window frame)
        : m_Display(display), m_Program(program), m_Frame(frame) {}

    void Settle(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until && m_Program.Wait(20)) {
        }
    }
    void FocusFrame() {
        XSetInputFocus(m_Display, m_Frame, RevertToParent, CurrentTime);
        XFlush(m_Display);
        Settle(200);
    }
    void ControlKey(KeySym key) {
        const KeyCode ctrl = XKeysymToKeycode(m_Display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(m_Display, key);
        XTestFakeKeyEvent(m_Display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
        XTestFakeKeyEvent(m_Display, ctrl, False, CurrentTime);
        XFlush(m_Display);
        Settle(300);
    }
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_Display, key);
        XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
        XFlush(m_Display);
        Settle(100);
    }
    // The pointer moves to the frame's point in a few steps, as a hand
    // does, and the left button goes down and up there.
    void ClickAt(int atX, int atY) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), atX, atY, &x, &y, &child);
        for (int step = 3; step >= 0; --step) {
            XTestFakeMotionEvent(m_Display, -1, x - 10 * step, y, CurrentTime);
            XFlush(m_Display);
            Settle(100);
        }
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XFlush(m_Display);
        Settle(500);
    }
    // A drag with the left button from one frame point to another.
    void DragFromTo(int fromX, int fromY, int toX, int toY) {
        Window child = 0;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), fromX, fromY, &x, &y, &child);
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), toX, toY, &x2, &y2, &child);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        for (int step = 1; step <= 10; ++step) {
            XTestFakeMotionEvent(m_Display, -1, x + (x2 - x) * step / 10, y + (y2 - y) * step / 10, CurrentTime);
            XFlush(m_Display);
            Settle(60);
        }
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XFlush(m_Display);
        Settle(500);
    }
    // The right button pressed and released at a frame point.
    void RightClickAt(int atX, int atY) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), atX, atY, &x, &y, &child);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(300);
        XTestFakeButtonEvent(m_Display, 3, True, CurrentTime);
        XFlush(m_Display);
        Settle(100);
        XTestFakeButtonEvent(m_Display, 3, False, CurrentTime);
        XFlush(m_Display);
        Settle(800);
    }
    // Opens a menu by its title (frame coordinates), goes down to the item
    // and takes it; false when no menu showed or it stayed.
    bool ChooseFromMenu(std::pair<int, int> title, int downs) {
        const std::set<Window> before = TwX11Test::TopLevels(m_Display);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), title.first, title.second, &x, &y,
                              &child);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XFlush(m_Display);
        const Window menu = TwEditorTest::WaitForNewWindow(
            m_Program, m_Display, before, [](Window, const TwX11Test::SPlace& place) { return place.OverrideRedirect; }, 60);
        if (menu == 0) return false;
        for (int attempt = 0; attempt < 100 && TwX11Test::Shot(m_Display, menu, false).Colours < 3; ++attempt) Settle(50);
        Settle(300);
        for (int step = 0; step < downs; ++step) Key(XK_Down);
        Key(XK_Return);
        return TwEditorTest::WaitUntilGone(m_Program, m_Display, menu, 60);
    }
    // Save Folder (the Internal menu's second item) into the folder the
    // scripted user answers next; false when its map did not appear.
    bool SaveFolder(std::pair<int, int> internalMenu, const fs::path& folder) {
        if (!ChooseFromMenu(internalMenu, 2)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(folder / "MapData.xml") && std::chrono::steady_clock::now() < deadline && m_Program.Wait(100)) {
        }
        Settle(1000);
        return fs::exists(folder / "TerrainData.bin.gz");
    }

private:
    Display* m_Display;
    TwX11Test::CProgram& m_Program;
    Window m_Frame;
};

TEST(EditorSurfaceToolWindow, AClickFloodsTheGroundInTheSavedMapAndUndoBringsTheOriginalBack) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    XSetErrorHandler(TwEditorTest::IgnoreVanishedWindows);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-surface-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    for (const char* folder : {"before", "raised", "undone"}) fs::create_directories(maps / folder);
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    const std::string saves = (maps / "before").string() + ";" + (maps / "raised").string() + ";" +
                              (maps / "undone").string();
    TwEditorTest::SProgramHome run("editor-surface", {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                                      "TW_DIALOG_SAVE=" + saves});
    // A development machine, whose Internal menu saves map folders.
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Output().find("MapEditor dialogs: map") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && program.Wait(100)) {
    }
    ASSERT_NE(program.Output().find("MapEditor dialogs: map"), std::string::npos) << program.Output();
    std::vector<std::pair<int, int>> titles;
    for (int attempt = 0; attempt < 600 && titles.size() != 8; ++attempt) {
        titles = TwEditorTest::MenuTitles(TwX11Test::Shot(display, frame, true));
        if (titles.size() != 8 && !program.Wait(100)) break;
    }
    ASSERT_EQ(titles.size(), 8u) << "the menu bar shows no eight menus\n" << program.Output();
    int viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    const size_t at = program.Output().find("MapEditor view ");
    ASSERT_NE(at, std::string::npos) << program.Output();
    sscanf(program.Output().c_str() + at, "MapEditor view %d %d %d %d", &viewX, &viewY, &viewWidth, &viewHeight);
    CSurfaceUser user(display, program, frame);

    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "before")) << program.Output();
    // The water height tool, its dialog shown; a click low in the middle of
    // the view, on the sample's plain.
    user.FocusFrame();
    user.ControlKey(XK_9);
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TwX11Test::FindNamed(display, DefaultRootWindow(display), "Water height") == 0 &&
           std::chrono::steady_clock::now() < shown && program.Wait(50)) {
    }
    ASSERT_NE(TwX11Test::FindNamed(display, DefaultRootWindow(display), "Water height"), 0u) << program.Output();
    user.ClickAt(viewX + viewWidth / 2, viewY + viewHeight * 3 / 4);
    // The tool's dialog has painted itself where the last one was.
    user.Settle(3000);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), TW_ARTEFACT_DIR,
                                          "MapEditorWaterHeight.png", &message))
        << message;
    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "raised")) << program.Output();
    // A save leaves the history as it was: Undo takes the click back.
    user.FocusFrame();
    user.ControlKey(XK_z);
    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "undone")) << program.Output();
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    const std::string before = TwEditorTest::ReadWholeFile(maps / "before/TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(TwEditorTest::ReadWholeFile(maps / "raised/TerrainData.bin.gz"), before) << "the click changed no water";
    EXPECT_EQ(TwEditorTest::ReadWholeFile(maps / "undone/TerrainData.bin.gz"), before) << "the undo left the water changed";
    // Nothing else changed with the water.
    EXPECT_EQ(TwEditorTest::ReadWholeFile(maps / "raised/MapData.xml"), TwEditorTest::ReadWholeFile(maps / "before/MapData.xml"));
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

// The copy and paste tool on the screen: Ctrl+F5 picks it, a drag of the
// left button over the hill in the middle of the view copies it, and a
// right click on the plain below pastes it there (relative to the plain's
// height, as the dialog starts); the map saved after differs from the one
// saved before in its terrain, and the paste leaves no undo behind.
TEST(EditorSurfaceToolWindow, ADraggedPieceOfTheMapIsPastedWhereTheRightButtonClicks) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    XSetErrorHandler(TwEditorTest::IgnoreVanishedWindows);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-copy-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    for (const char* folder : {"before", "pasted", "undone"}) fs::create_directories(maps / folder);
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    const std::string saves = (maps / "before").string() + ";" + (maps / "pasted").string() + ";" +
                              (maps / "undone").string();
    TwEditorTest::SProgramHome run("editor-copy", {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                                   "TW_DIALOG_SAVE=" + saves});
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Output().find("MapEditor dialogs: map") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && program.Wait(100)) {
    }
    ASSERT_NE(program.Output().find("MapEditor dialogs: map"), std::string::npos) << program.Output();
    std::vector<std::pair<int, int>> titles;
    for (int attempt = 0; attempt < 600 && titles.size() != 8; ++attempt) {
        titles = TwEditorTest::MenuTitles(TwX11Test::Shot(display, frame, true));
        if (titles.size() != 8 && !program.Wait(100)) break;
    }
    ASSERT_EQ(titles.size(), 8u) << "the menu bar shows no eight menus\n" << program.Output();
    int viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    const size_t at = program.Output().find("MapEditor view ");
    ASSERT_NE(at, std::string::npos) << program.Output();
    sscanf(program.Output().c_str() + at, "MapEditor view %d %d %d %d", &viewX, &viewY, &viewWidth, &viewHeight);
    CSurfaceUser user(display, program, frame);

    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "before")) << program.Output();
    user.FocusFrame();
    user.ControlKey(XK_F5);
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TwX11Test::FindNamed(display, DefaultRootWindow(display), "Copy / Paste") == 0 &&
           std::chrono::steady_clock::now() < shown && program.Wait(50)) {
    }
    ASSERT_NE(TwX11Test::FindNamed(display, DefaultRootWindow(display), "Copy / Paste"), 0u) << program.Output();
    const int centreX = viewX + viewWidth / 2;
    const int centreY = viewY + viewHeight / 2;
    user.DragFromTo(centreX - viewWidth / 8, centreY - viewHeight / 8, centreX + viewWidth / 8, centreY + viewHeight / 8);
    user.RightClickAt(centreX, viewY + viewHeight * 7 / 8);
    user.Settle(3000);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), TW_ARTEFACT_DIR,
                                          "MapEditorCopyPaste.png", &message))
        << message;
    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "pasted")) << program.Output();
    // A right-click paste forgets the history: Undo changes nothing.
    user.FocusFrame();
    user.ControlKey(XK_z);
    ASSERT_TRUE(user.SaveFolder(titles.back(), maps / "undone")) << program.Output();
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    const std::string before = TwEditorTest::ReadWholeFile(maps / "before/TerrainData.bin.gz");
    const std::string pasted = TwEditorTest::ReadWholeFile(maps / "pasted/TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(pasted, before) << "the paste changed no terrain";
    EXPECT_EQ(TwEditorTest::ReadWholeFile(maps / "undone/TerrainData.bin.gz"), pasted) << "the paste was undone";
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace
