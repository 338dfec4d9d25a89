// The surface tools on the screen, as a map maker uses them: the editor
// runs as a child process on the X server the test command started (with
// a scripted user who opens a copy of the sample map folder and answers the
// folder choosers); the tests save the map folder from the Internal menu.
// A save of a map this large draws the border, which clears the undo
// history: so each tool's change is made, undone with Ctrl+Z and saved,
// then made again and saved.
// - Water height: picked with Ctrl+9, a click into the 3D view floods the
//   ground there ("Fill" is on): the terrain data of the undone map is the
//   first save's, the changed map's differs.
// - Water vectors: the ground flooded so, the tool picked with Ctrl+0, a
//   drag across the water: the saved flow directions gain one, and the
//   undone map has none more.
// - Terrain texture: a right click picks the type under the mouse, and
//   "Draw Texture Preview" shows its texture in the view's corner.
// - Terrain texture, water texture and clutter, one after the other: each
//   click changes its part of the saved map, and undone it is as before.
// - Copy and paste: picked with Ctrl+F5, a drag copies a piece of the view
//   and a right click pastes it: the terrain changes, and Undo after the
//   paste changes nothing (a right-click paste forgets the history).
// Pictures of the screen with the tools' drawing are kept in the build
// tree (artefacts/MapEditor*.png).  These tests talk X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
    // A click of the button at the frame's point.
    void ClickAt(int atX, int atY, unsigned button = 1) { DragFromTo(atX, atY, atX, atY, button); }
    // A click at a point of another window (a tool's dialog), which then
    // has the keyboard.
    void ClickIn(Window window, int atX, int atY) {
        const auto [x, y] = OnRoot(window, atX, atY);
        Press(x, y, x, y, 1);
        XSetInputFocus(m_Display, window, RevertToParent, CurrentTime);
        XFlush(m_Display);
        Settle(200);
    }
    // The pointer goes to the first point of the frame, the button down
    // there, the pointer in a few steps to the second point and the button
    // up there.
    void DragFromTo(int fromX, int fromY, int toX, int toY, unsigned button = 1) {
        const auto [x, y] = OnRoot(m_Frame, fromX, fromY);
        const auto [endX, endY] = OnRoot(m_Frame, toX, toY);
        Press(x, y, endX, endY, button);
    }
    // The pointer alone to the frame's point.
    void MoveTo(int atX, int atY) {
        const auto [x, y] = OnRoot(m_Frame, atX, atY);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(300);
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
    std::pair<int, int> OnRoot(Window window, int atX, int atY) const {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, window, DefaultRootWindow(m_Display), atX, atY, &x, &y, &child);
        return {x, y};
    }
    // Screen points: as a hand does, the pointer comes from the left to
    // the first point, the button goes down, the pointer moves on to the
    // second point and the button goes up.
    void Press(int x, int y, int endX, int endY, unsigned button) {
        for (int step = 3; step >= 0; --step) {
            XTestFakeMotionEvent(m_Display, -1, x - 10 * step, y, CurrentTime);
            XFlush(m_Display);
            Settle(100);
        }
        XTestFakeButtonEvent(m_Display, button, True, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        for (int step = 1; step <= 4 && (endX != x || endY != y); ++step) {
            XTestFakeMotionEvent(m_Display, -1, x + (endX - x) * step / 4, y + (endY - y) * step / 4, CurrentTime);
            XFlush(m_Display);
            Settle(100);
        }
        XTestFakeButtonEvent(m_Display, button, False, CurrentTime);
        XFlush(m_Display);
        Settle(500);
    }

    Display* m_Display;
    TwX11Test::CProgram& m_Program;
    Window m_Frame;
};

// The editor running on a copy of the sample map, on a development
// machine, each later Save Folder going into the next of the named folders
// (made under a fresh folder); the frame shown with its eight menus.
class CSurfaceSession {
public:
    CSurfaceSession(Display* display, const std::string& name, const std::vector<std::string>& saves)
        : m_Display(display),
          m_Maps(fs::path(::testing::TempDir()) / (name + "-maps-" + std::to_string(getpid()))),
          m_Home(name, {"TW_DIALOG_MAP=" + (m_Maps / "sample").string(), "TW_DIALOG_SAVE=" + SaveList(m_Maps, saves)}),
          m_Program(display) {}
    ~CSurfaceSession() {
        std::error_code ignored;
        fs::remove_all(m_Maps, ignored);
    }

    // Starts the editor and waits for its map and menus; a fatal failure
    // when it does not show them.
    void Start() {
        XSetErrorHandler(TwEditorTest::IgnoreVanishedWindows);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_Display, &event, &error, &major, &minor)) << "the X server has no XTest";
        m_Home.MakeDevelopmentMachine();
        fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", m_Maps / "sample");
        ASSERT_TRUE(m_Program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, m_Home.Environment.data()));
        m_Frame = m_Program.WaitForWindow(DefaultRootWindow(m_Display), "Kelmarsh Map Editor", 120);
        ASSERT_NE(m_Frame, 0u) << "the editor showed no window:\n" << m_Program.Output();
        const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_Program.Output().find("MapEditor dialogs: map") == std::string::npos &&
               std::chrono::steady_clock::now() < opened && m_Program.Wait(100)) {
        }
        ASSERT_NE(m_Program.Output().find("MapEditor dialogs: map"), std::string::npos) << m_Program.Output();
        for (int attempt = 0; attempt < 600 && m_Titles.size() != 8; ++attempt) {
            m_Titles = TwEditorTest::MenuTitles(TwX11Test::Shot(m_Display, m_Frame, true));
            if (m_Titles.size() != 8 && !m_Program.Wait(100)) break;
        }
        ASSERT_EQ(m_Titles.size(), 8u) << "the menu bar shows no eight menus\n" << m_Program.Output();
        const size_t at = m_Program.Output().find("MapEditor view ");
        ASSERT_NE(at, std::string::npos) << m_Program.Output();
        sscanf(m_Program.Output().c_str() + at, "MapEditor view %d %d %d %d", &ViewX, &ViewY, &ViewWidth, &ViewHeight);
        m_User = std::make_unique<CSurfaceUser>(m_Display, m_Program, m_Frame);
    }
    CSurfaceUser& User() { return *m_User; }
    TwX11Test::CProgram& Program() { return m_Program; }
    // Save Folder into the next folder; false when its map did not appear.
    bool Save(const std::string& folder) { return m_User->SaveFolder(m_Titles.back(), m_Maps / folder); }
    std::string Read(const std::string& folder, const std::string& file) const {
        return TwEditorTest::ReadWholeFile(m_Maps / folder / file);
    }
    // The tool picked with Ctrl+key, the frame given the keyboard first; a
    // fatal failure when its dialog (when named) does not show.
    void PickTool(KeySym key, const char* dialog) {
        m_User->FocusFrame();
        m_User->ControlKey(key);
        if (dialog == nullptr) return;
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FindWindow(dialog) == 0 && std::chrono::steady_clock::now() < shown && m_Program.Wait(50)) {
        }
        ASSERT_NE(FindWindow(dialog), 0u) << m_Program.Output();
    }
    // Moves a window of its own (a tool's dialog) to a point of the frame.
    void MoveToFramePoint(Window window, int atX, int atY) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Frame, DefaultRootWindow(m_Display), atX, atY, &x, &y, &child);
        XMoveWindow(m_Display, window, x, y);
        XFlush(m_Display);
        m_User->Settle(1000);
    }
    Window FindWindow(const char* name) const { return TwX11Test::FindNamed(m_Display, DefaultRootWindow(m_Display), name); }
    TwX11Test::SShot ShotOfFrame() const { return TwX11Test::Shot(m_Display, m_Frame, true); }
    void Undo() {
        m_User->FocusFrame();
        m_User->ControlKey(XK_z);
    }
    void KeepScreen(const char* name) {
        std::string message;
        EXPECT_TRUE(TwEditorTest::KeepPicture(TwX11Test::Shot(m_Display, DefaultRootWindow(m_Display), true),
                                              TW_ARTEFACT_DIR, name, &message))
            << message;
    }
    // Closes the editor as a window manager does; it must end well.
    void Finish() {
        TwX11Test::CloseLikeWindowManager(m_Display, m_Frame);
        const int status = m_Program.Finish(180);
        const std::string& output = m_Program.Output();
        ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    }

    int ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;

private:
    static std::string SaveList(const fs::path& maps, const std::vector<std::string>& saves) {
        fs::remove_all(maps);
        fs::create_directories(maps);
        std::string list;
        for (const std::string& folder : saves) {
            fs::create_directories(maps / folder);
            list += (list.empty() ? "" : ";") + (maps / folder).string();
        }
        return list;
    }

    Display* m_Display;
    fs::path m_Maps;
    TwEditorTest::SProgramHome m_Home;
    TwX11Test::CProgram m_Program;
    Window m_Frame = 0;
    std::vector<std::pair<int, int>> m_Titles;
    std::unique_ptr<CSurfaceUser> m_User;
};

class EditorSurfaceToolWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_Display = XOpenDisplay(nullptr);
        ASSERT_NE(m_Display, nullptr) << "no X server (the test command starts one)";
    }
    void TearDown() override {
        if (m_Display != nullptr) XCloseDisplay(m_Display);
    }

    Display* m_Display = nullptr;
};

TEST_F(EditorSurfaceToolWindow, AClickFloodsTheGroundInTheSavedMapAndUndoBringsTheOriginalBack) {
    CSurfaceSession session(m_Display, "editor-surface", {"before", "undone", "raised"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    // The water height tool, its dialog shown; a click low in the middle of
    // the view.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_9, "Water height"));
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    session.User().ClickAt(x, y);
    session.User().Settle(1000);
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.User().ClickAt(x, y);
    // The tool's dialog has painted itself where the last one was.
    session.User().Settle(3000);
    session.KeepScreen("MapEditorWaterHeight.png");
    ASSERT_TRUE(session.Save("raised")) << session.Program().Output();
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string before = session.Read("before", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(session.Read("raised", "TerrainData.bin.gz"), before) << "the click changed no water";
    EXPECT_EQ(session.Read("undone", "TerrainData.bin.gz"), before) << "the undo left the water changed";
    // Nothing else changed with the water.
    EXPECT_EQ(session.Read("raised", "MapData.xml"), session.Read("before", "MapData.xml"));
}

// How many flow directions a saved "WaterFlowCalculator.xml" holds.
size_t SavedDirections(const std::string& file) {
    size_t count = 0;
    for (size_t at = file.find("<Direction"); at != std::string::npos; at = file.find("<Direction", at + 1)) {
        if (file.compare(at, 11, "<Directions") != 0) ++count;
    }
    return count;
}

TEST_F(EditorSurfaceToolWindow, ADragAcrossTheWaterStoresAFlowDirectionAndUndoTakesItBack) {
    CSurfaceSession session(m_Display, "editor-vectors", {"flooded", "undone", "directed"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    // Water where the drag starts, whatever the map: the ground flooded
    // there and raised a few steps over it.
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_9, "Water height"));
    for (int click = 0; click < 4; ++click) session.User().ClickAt(x, y);
    // The water vectors tool has no dialog.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_0, nullptr));
    session.User().Settle(1000);
    ASSERT_TRUE(session.Save("flooded")) << session.Program().Output();
    const int toX = x + session.ViewWidth / 8, toY = y - session.ViewHeight / 8;
    session.User().DragFromTo(x, y, toX, toY);
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.User().DragFromTo(x, y, toX, toY);
    // The flow's arrows over the water; the pointer back over the drag's
    // start shows the new direction red.
    session.User().MoveTo(x, y);
    session.User().Settle(2000);
    session.KeepScreen("MapEditorWaterVectors.png");
    ASSERT_TRUE(session.Save("directed")) << session.Program().Output();
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string flooded = session.Read("flooded", "WaterFlowCalculator.xml");
    ASSERT_FALSE(flooded.empty());
    EXPECT_EQ(SavedDirections(session.Read("directed", "WaterFlowCalculator.xml")), SavedDirections(flooded) + 1)
        << session.Read("directed", "WaterFlowCalculator.xml");
    EXPECT_EQ(session.Read("undone", "WaterFlowCalculator.xml"), flooded) << "the undo left the direction stored";
    // The drag changed no water.
    EXPECT_EQ(session.Read("directed", "TerrainData.bin.gz"), session.Read("flooded", "TerrainData.bin.gz"));
}

// The share of the pixels of a square of the frame's picture that differ
// between two pictures of it.
double ChangedShare(const TwX11Test::SShot& a, const TwX11Test::SShot& b, int left, int top, int side) {
    if (a.Width != b.Width || a.Height != b.Height) return 1.0;
    size_t changed = 0, all = 0;
    for (int y = top; y < top + side && y < static_cast<int>(a.Height); ++y) {
        for (int x = left; x < left + side && x < static_cast<int>(a.Width); ++x) {
            const size_t at = (static_cast<size_t>(y) * a.Width + static_cast<size_t>(x)) * 4;
            ++all;
            changed += std::memcmp(&a.Rgba[at], &b.Rgba[at], 3) != 0 ? 1 : 0;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(all);
}

// The terrain texture tool: a right click in the view picks the type under
// the mouse, and checking "Draw Texture Preview" shows its texture in the
// view's top left corner (pixels 61 to 189).
TEST_F(EditorSurfaceToolWindow, ThePreviewBoxShowsThePickedTerrainTypesTexture) {
    CSurfaceSession session(m_Display, "editor-texture", {});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_3, "Terrain texture"));
    // The dialog moved off the view's corner, as a hand drags it away.
    const Window dialog = session.FindWindow("Terrain texture");
    ASSERT_NE(dialog, 0u);
    session.MoveToFramePoint(dialog, session.ViewX + session.ViewWidth / 2, session.ViewY + 20);
    session.User().ClickAt(session.ViewX + session.ViewWidth / 2, session.ViewY + session.ViewHeight * 3 / 4, 3);
    session.User().Settle(1500);
    const TwX11Test::SShot unchecked = session.ShotOfFrame();
    // The check box heads the dialog.
    session.User().ClickIn(dialog, 20, 14);
    session.User().Settle(2000);
    const TwX11Test::SShot checked = session.ShotOfFrame();
    session.KeepScreen("MapEditorTerrainTexture.png");
    // Inside the preview's square the view changed, all but everywhere.
    EXPECT_GT(ChangedShare(unchecked, checked, session.ViewX + 70, session.ViewY + 70, 110), 0.9);
    ASSERT_NO_FATAL_FAILURE(session.Finish());
}

// The painting tools of the surface, one after the other in one run: the
// terrain texture tool (the last type of its tree, chosen with the keys),
// the water texture tool (the first water type of its list) and the clutter
// tool (the first clutter type, chosen when it opens) each click into the
// view, Undo, a save, the click again and a save: each click changes its
// part of the map, and undone the map is as the last save left it.
TEST_F(EditorSurfaceToolWindow, TexturesAndClutterArePaintedIntoTheSavedMapAndUndoneAgain) {
    CSurfaceSession session(m_Display, "editor-paint",
                            {"before", "terrain-undone", "terrain", "water-undone", "water", "clutter-undone", "clutter"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    const auto clickUndoClick = [&](const std::string& folder, const char* picture, int x, int y) {
        session.User().ClickAt(x, y);
        session.User().Settle(1000);
        session.Undo();
        ASSERT_TRUE(session.Save(folder + "-undone")) << session.Program().Output();
        session.User().ClickAt(x, y);
        session.User().Settle(1500);
        session.KeepScreen(picture);
        ASSERT_TRUE(session.Save(folder)) << session.Program().Output();
    };

    // The tree's first row, then the last top folder opened all the way
    // down and its last leaf.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_3, "Terrain texture"));
    session.User().ClickIn(session.FindWindow("Terrain texture"), 90, 43);
    for (const KeySym key : {XK_End, XK_KP_Multiply, XK_End}) session.User().Key(key);
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("terrain", "MapEditorTerrainTexturePainted.png", x, y));

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_8, "Water texture"));
    session.User().ClickIn(session.FindWindow("Water texture"), 60, 22);
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("water", "MapEditorWaterTexture.png", x, y));

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_7, "Clutter"));
    // Clutter grows on dry land only: the meadow right of the river.
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("clutter", "MapEditorClutter.png", session.ViewX + session.ViewWidth * 3 / 4,
                                           session.ViewY + session.ViewHeight / 2));
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string terrainData = "TerrainData.bin.gz";
    ASSERT_FALSE(session.Read("before", terrainData).empty());
    const struct {
        const char *Before, *Tool, *File;
    } steps[] = {{"before", "terrain", "TerrainData.bin.gz"},
                 {"terrain", "water", "TerrainData.bin.gz"},
                 {"water", "clutter", "Clutter.bin.gz"}};
    for (const auto& step : steps) {
        const std::string undone = std::string(step.Tool) + "-undone";
        EXPECT_EQ(session.Read(undone, step.File), session.Read(step.Before, step.File)) << step.Tool << ": the undo left it";
        EXPECT_NE(session.Read(step.Tool, step.File), session.Read(step.Before, step.File)) << step.Tool << " changed nothing";
    }
    EXPECT_EQ(session.Read("clutter", terrainData), session.Read("water", terrainData));
    EXPECT_EQ(session.Read("clutter", "MapData.xml"), session.Read("before", "MapData.xml"));
}

// The copy and paste tool on the screen: a drag of the left button over the
// middle of the view copies that piece, and a right click on the plain
// below pastes it there (relative to the plain's height, as the dialog
// starts); the map saved after differs from the one saved before in its
// terrain, and the paste leaves no undo behind.
TEST_F(EditorSurfaceToolWindow, ADraggedPieceOfTheMapIsPastedWhereTheRightButtonClicks) {
    CSurfaceSession session(m_Display, "editor-copy", {"before", "pasted", "undone"});
    session.Start();
    if (HasFatalFailure()) return;
    CSurfaceUser& user = session.User();
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    session.PickTool(XK_F5, "Copy / Paste");
    if (HasFatalFailure()) return;
    const int centreX = session.ViewX + session.ViewWidth / 2;
    const int centreY = session.ViewY + session.ViewHeight / 2;
    user.DragFromTo(centreX - session.ViewWidth / 8, centreY - session.ViewHeight / 8, centreX + session.ViewWidth / 8,
                    centreY + session.ViewHeight / 8);
    user.ClickAt(centreX, session.ViewY + session.ViewHeight * 7 / 8, 3);
    user.Settle(3000);
    session.KeepScreen("MapEditorCopyPaste.png");
    ASSERT_TRUE(session.Save("pasted")) << session.Program().Output();
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.Finish();

    const std::string before = session.Read("before", "TerrainData.bin.gz");
    const std::string pasted = session.Read("pasted", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(pasted, before) << "the paste changed no terrain";
    EXPECT_EQ(session.Read("undone", "TerrainData.bin.gz"), pasted) << "the paste was undone";
}

}  // namespace
