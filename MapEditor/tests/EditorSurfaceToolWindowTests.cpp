// The water height tool on the screen, as a map maker uses it: the editor
// runs as a child process on the X server the test command started (with
// a scripted user who opens a copy of the sample map folder and answers the
// folder choosers); the test saves the map folder from the Internal menu,
// picks the water height tool with Ctrl+9, clicks into the 3D view (which
// floods the ground there with water: "Fill" is on), undoes with Ctrl+Z and
// saves again, then clicks there once more and saves a third time (a save
// of a map this large draws the border, which clears the undo history).
// The second saved map's terrain data is the first's, the third's differs.  A picture of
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

// The editor on a copy of the sample map, as the scripted user opens it,
// with three folders (first, second, third) that its saves go into in turn;
// the frame, its menu titles and the 3D view's place once it has started.
class CSampleMapRun {
public:
    CSampleMapRun(Display* display, const std::string& name)
        : Maps(fs::path(::testing::TempDir()) / (name + "-maps-" + std::to_string(getpid()))),
          Home(name, PrepareMaps(Maps)),
          Program(display),
          m_Display(display) {}
    ~CSampleMapRun() {
        std::error_code ignored;
        fs::remove_all(Maps, ignored);
    }
    // Fails the test (fatally) when the editor does not come up with the map.
    void Start() {
        Home.MakeDevelopmentMachine();
        ASSERT_TRUE(Program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, Home.Environment.data()));
        Frame = Program.WaitForWindow(DefaultRootWindow(m_Display), "Kelmarsh Map Editor", 120);
        ASSERT_NE(Frame, 0u) << "the editor showed no window:\n" << Program.Output();
        const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Program.Output().find("MapEditor dialogs: map") == std::string::npos &&
               std::chrono::steady_clock::now() < opened && Program.Wait(100)) {
        }
        ASSERT_NE(Program.Output().find("MapEditor dialogs: map"), std::string::npos) << Program.Output();
        for (int attempt = 0; attempt < 600 && Titles.size() != 8; ++attempt) {
            Titles = TwEditorTest::MenuTitles(TwX11Test::Shot(m_Display, Frame, true));
            if (Titles.size() != 8 && !Program.Wait(100)) break;
        }
        ASSERT_EQ(Titles.size(), 8u) << "the menu bar shows no eight menus\n" << Program.Output();
        const size_t at = Program.Output().find("MapEditor view ");
        ASSERT_NE(at, std::string::npos) << Program.Output();
        sscanf(Program.Output().c_str() + at, "MapEditor view %d %d %d %d", &ViewX, &ViewY, &ViewWidth, &ViewHeight);
    }
    // Waits for the tool dialog of that caption; false when none showed.
    bool WaitForDialog(const char* caption) {
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (TwX11Test::FindNamed(m_Display, DefaultRootWindow(m_Display), caption) == 0 &&
               std::chrono::steady_clock::now() < shown && Program.Wait(50)) {
        }
        return TwX11Test::FindNamed(m_Display, DefaultRootWindow(m_Display), caption) != 0;
    }
    // Closes the editor; fails the test when it did not end well.
    void Finish() {
        TwX11Test::CloseLikeWindowManager(m_Display, Frame);
        const int status = Program.Finish(180);
        const std::string& output = Program.Output();
        ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    }
    std::string Saved(const char* folder, const char* file) const { return TwEditorTest::ReadWholeFile(Maps / folder / file); }

    fs::path Maps;
    TwEditorTest::SProgramHome Home;
    TwX11Test::CProgram Program;
    Window Frame = 0;
    std::vector<std::pair<int, int>> Titles;
    int ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;

private:
    // The map copied and the save folders made; the scripted user's
    // variables naming them.
    static std::vector<std::string> PrepareMaps(const fs::path& maps) {
        fs::remove_all(maps);
        for (const char* folder : {"first", "second", "third"}) fs::create_directories(maps / folder);
        fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
        return {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                "TW_DIALOG_SAVE=" + (maps / "first").string() + ";" + (maps / "second").string() + ";" +
                    (maps / "third").string()};
    }
    Display* m_Display;
};

TEST(EditorSurfaceToolWindow, AClickFloodsTheGroundInTheSavedMapAndUndoBringsTheOriginalBack) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    XSetErrorHandler(TwEditorTest::IgnoreVanishedWindows);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    CSampleMapRun run(display, "editor-surface");
    run.Start();
    if (HasFatalFailure()) return;
    CSurfaceUser user(display, run.Program, run.Frame);

    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "first")) << run.Program.Output();
    // The water height tool, its dialog shown; a click low in the middle of
    // the view, on the sample's plain.
    user.FocusFrame();
    user.ControlKey(XK_9);
    ASSERT_TRUE(run.WaitForDialog("Water height")) << run.Program.Output();
    user.ClickAt(run.ViewX + run.ViewWidth / 2, run.ViewY + run.ViewHeight * 3 / 4);
    user.Settle(1000);
    // Undo takes the click back.  The save after it clears the history (the
    // border of a map this large is drawn at every save, which cannot be
    // undone), so the same click comes again for the raised map.
    user.FocusFrame();
    user.ControlKey(XK_z);
    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "second")) << run.Program.Output();
    user.ClickAt(run.ViewX + run.ViewWidth / 2, run.ViewY + run.ViewHeight * 3 / 4);
    // The tool's dialog has painted itself where the last one was.
    user.Settle(3000);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), TW_ARTEFACT_DIR,
                                          "MapEditorWaterHeight.png", &message))
        << message;
    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "third")) << run.Program.Output();
    run.Finish();

    const std::string before = run.Saved("first", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(run.Saved("third", "TerrainData.bin.gz"), before) << "the click changed no water";
    EXPECT_EQ(run.Saved("second", "TerrainData.bin.gz"), before) << "the undo left the water changed";
    // Nothing else changed with the water.
    EXPECT_EQ(run.Saved("third", "MapData.xml"), run.Saved("first", "MapData.xml"));
    XCloseDisplay(display);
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
    CSampleMapRun run(display, "editor-copy");
    run.Start();
    if (HasFatalFailure()) return;
    CSurfaceUser user(display, run.Program, run.Frame);

    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "first")) << run.Program.Output();
    user.FocusFrame();
    user.ControlKey(XK_F5);
    ASSERT_TRUE(run.WaitForDialog("Copy / Paste")) << run.Program.Output();
    const int centreX = run.ViewX + run.ViewWidth / 2;
    const int centreY = run.ViewY + run.ViewHeight / 2;
    user.DragFromTo(centreX - run.ViewWidth / 8, centreY - run.ViewHeight / 8, centreX + run.ViewWidth / 8,
                    centreY + run.ViewHeight / 8);
    user.RightClickAt(centreX, run.ViewY + run.ViewHeight * 7 / 8);
    user.Settle(3000);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), TW_ARTEFACT_DIR,
                                          "MapEditorCopyPaste.png", &message))
        << message;
    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "second")) << run.Program.Output();
    // A right-click paste forgets the history: Undo changes nothing.
    user.FocusFrame();
    user.ControlKey(XK_z);
    ASSERT_TRUE(user.SaveFolder(run.Titles.back(), run.Maps / "third")) << run.Program.Output();
    run.Finish();

    const std::string before = run.Saved("first", "TerrainData.bin.gz");
    const std::string pasted = run.Saved("second", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(pasted, before) << "the paste changed no terrain";
    EXPECT_EQ(run.Saved("third", "TerrainData.bin.gz"), pasted) << "the paste was undone";
    XCloseDisplay(display);
}

}  // namespace
