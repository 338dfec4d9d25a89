#pragma once
// The on-screen tool tests' editor (header only, X only): the program run
// with a scripted user on a copy of the sample map folder, each Save Folder
// going into the next of the named folders; a user who types shortcuts,
// clicks and drags in the 3D view and in the tools' dialogs with XTest, as
// a hand does.

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "MapEditor/tests/FrameWindows.h"
#include "Platform/TestSupport/X11Program.h"

namespace TwEditorTest {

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
    // The map opened is a copy of the sample map, or of the given folder;
    // `environment` adds to the scripted user's settings.
    CSurfaceSession(Display* display, const std::string& name, const std::vector<std::string>& saves,
                    const fs::path& from = {}, const std::vector<std::string>& environment = {})
        : m_Display(display),
          m_From(from.empty() ? fs::path(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample") : from),
          m_Maps(fs::path(::testing::TempDir()) / (name + "-maps-" + std::to_string(getpid()))),
          m_Home(name, Settings(m_Maps, saves, environment)),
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
        fs::copy(m_From, m_Maps / "sample");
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
    // Waits up to a minute for a line of the scripted user that starts
    // with the text; what follows it on the line, or nothing when none
    // came.
    std::optional<std::string> WaitForLine(const std::string& start) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::string& output = m_Program.Output();
            for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
                if (at != 0 && output[at - 1] != '\n') continue;
                const size_t end = output.find('\n', at);
                if (end != std::string::npos) return output.substr(at + start.size(), end - at - start.size());
            }
            if (std::chrono::steady_clock::now() >= deadline || !m_Program.Wait(50)) return std::nullopt;
        }
    }
    // The place of a dialog's control as the scripted user printed it
    // (relative to the dialog's client area); false when it did not.
    bool ControlPlace(int dialog, const std::string& control, int (&place)[4]) {
        const std::optional<std::string> line =
            WaitForLine("MapEditor dialog " + std::to_string(dialog) + " " + control + " ");
        return line && sscanf(line->c_str(), "%d %d %d %d", &place[0], &place[1], &place[2], &place[3]) == 4;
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
    // Moves a tool's dialog below the frame, off the view, as a hand drags
    // it away.
    void MoveBelowFrame(Window window) {
        const TwX11Test::SPlace frame = TwX11Test::PlaceOf(m_Display, m_Frame);
        XMoveWindow(m_Display, window, frame.X, frame.Y + frame.Height + 8);
        XFlush(m_Display);
        for (int attempt = 0; attempt < 300 && TwX11Test::PlaceOf(m_Display, window).Y <= frame.Y + frame.Height;
             ++attempt) {
            if (!m_Program.Wait(100)) break;
        }
    }
    const fs::path& Maps() const { return m_Maps; }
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
    static std::vector<std::string> Settings(const fs::path& maps, const std::vector<std::string>& saves,
                                             const std::vector<std::string>& environment) {
        std::vector<std::string> settings = {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                             "TW_DIALOG_SAVE=" + SaveList(maps, saves)};
        settings.insert(settings.end(), environment.begin(), environment.end());
        return settings;
    }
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
    fs::path m_From;
    fs::path m_Maps;
    TwEditorTest::SProgramHome m_Home;
    TwX11Test::CProgram m_Program;
    Window m_Frame = 0;
    std::vector<std::pair<int, int>> m_Titles;
    std::unique_ptr<CSurfaceUser> m_User;
};

// A test of the editor on the X server the test command started.
class CToolWindowTest : public ::testing::Test {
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

}  // namespace TwEditorTest
