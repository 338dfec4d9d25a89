// The main frame driven headless through the window model: its menu on
// development machines and others, the status bar's texts, the check
// marks of the idle pass, the stored rectangle and the closing.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Camera/Cutscene/CutsceneManager.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Shell/EditHistory.h"
#include "MapEditor/Frame/ResourcesDialog.h"
#include "MapEditor/Frame/SmallDialogs.h"
#include "MapEditor/Frame/tests/DevelopmentRegistry.h"
#include "MapEditor/Frame/tests/SmallResourceMap.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/System/Registry.h"

namespace {

using namespace Platform::Win;
using Editor::CMainFrame;
using Editor::SStatusCursor;

using EditorTest::CDevelopmentRegistry;

// The host behind the frame under test. Tests set Cursor and View as input, and read back what the
// frame reported through SaveSettings and FocusCamera.
class CFrameHost final : public Editor::IMainFrameHost {
public:
    SStatusCursor Cursor;
    bool View = true;
    int SettingsWritten = 0;
    // Holds the rectangle of the latest save, so it means something only once SettingsWritten is
    // above zero.
    SWindowRect Written;
    SStatusCursor GetStatusCursor() override { return Cursor; }
    bool HasView() override { return View; }
    void SaveSettings(const SWindowRect& rect) override {
        ++SettingsWritten;
        Written = rect;
    }
    void FocusCamera(int32_t x, int32_t y) override { Focused.push_back({x, y}); }
    Editor::IResourceMap* GetResourceMap() override { return &Map; }
    std::vector<std::pair<int32_t, int32_t>> Focused;
    // GetResourceMap hands out a pointer to this member, so a test can change the map between two
    // commands and see whether the dialog follows.
    EditorTest::CSmallMap Map;
};

// Each test gets a fresh frame object but no window yet: a test calls Create with the kind of
// machine it needs. The language, message loop, registry store and development flag reach beyond
// the fixture, so TearDown puts them back.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        g_Module.Init();
        g_Module.AddMessageLoop(&m_Loop);
        Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
    }
    // The window goes first, while the message loop and the registry store of the test are still
    // in place. The store is swapped back before the fixture's own registry object is destroyed,
    // so no pointer to a dead store remains.
    void TearDown() override {
        if (m_Frame.m_hWnd != nullptr && IsWindow(m_Frame.m_hWnd)) m_Frame.DestroyWindow();
        MSG message;
        // Messages are removed without being dispatched, so that nothing posted while the window
        // was closing reaches the next test.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {}
        g_Module.RemoveMessageLoop();
        Tw::SetRegistryStore(m_PreviousRegistry);
        Tw::InitDevelopmentMachineFlag();
        SetResourceLanguage(0);
    }
    // The order matters: the store is swapped, the development flag is then worked out from it,
    // and the frame is created last because its menu depends on that flag. A failed ASSERT_NE
    // returns from Create alone, not from the calling test.
    void Create(bool development) {
        m_Registry = std::make_unique<CDevelopmentRegistry>(development);
        m_PreviousRegistry = Tw::SetRegistryStore(m_Registry.get());
        Tw::InitDevelopmentMachineFlag();
        ASSERT_NE(m_Frame.CreateEx(), nullptr);
    }
    HMENU Menu() {
        HMENU menu = m_Frame.GetFrameMenu();
        return menu != nullptr ? menu : nullptr;
    }
    std::u16string Pane(int pane) { return CStatusBarCtrl(m_Frame.GetStatusBar()).GetText(pane); }

    // Members are destroyed in reverse order, so the session outlives the frame. The host is
    // declared before the frame because the frame is given its address and must not outlive it.
    Drive::Session m_Session;
    CMessageLoop m_Loop;
    CFrameHost m_Host;
    CMainFrame m_Frame{&m_Host};
    std::unique_ptr<CDevelopmentRegistry> m_Registry;
    Tw::IRegistryStore* m_PreviousRegistry = nullptr;
};

// Tests the formatting function alone, without a window. The number fields have a fixed width: x
// and y take eight characters and the two heights six each.
TEST(MainFrameStatus, PanesFollowTheCursorAndTheSelection) {
    struct SCase {
        const char* name;
        SStatusCursor cursor;
        bool view;
        std::array<std::string, 4> panes;
    };
    // A default cursor is not over the map, which blanks the three position panes.
    SStatusCursor off;
    SStatusCursor plain;
    plain.OverMap = true;
    plain.X = 1234.9f;
    plain.Y = -56.7f;  // truncated toward zero
    plain.TerrainHeight = 250;
    plain.WaterHeight = -1;
    SStatusCursor selected = plain;
    selected.OneSelected = true;
    // With one object selected, its offset from the cursor is added in brackets: 1244.9 - 1234.9
    // gives 10.0, and -60.2 - (-56.7) gives -3.5. The offset keeps one decimal although the
    // position itself is cut to whole units.
    selected.SelectedX = 1244.9f;
    selected.SelectedY = -60.2f;
    // A blank position pane is a single space, not an empty string. The frame rate pane is the
    // exception: it becomes empty when there is no view.
    const SCase cases[] = {
        {"off the map", off, true, {" ", " ", " ", "fps: 0.0"}},
        {"no view", off, false, {" ", " ", " ", ""}},
        {"plain", plain, true, {"x:    1234", "y:     -56", "z:   250 /    -1", "fps: 0.0"}},
        {"one selected", selected, true, {"x:    1234 ( 10.0)", "y:     -56 ( -3.5)", "z:   250 /    -1", "fps: 0.0"}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Editor::FormatStatusPanes(c.cursor, c.view, 0.0f), c.panes) << c.name;
    }
    // The rate is rounded to one decimal, not cut: 59.96 shows as 60.0.
    EXPECT_EQ(Editor::FormatStatusPanes(off, true, 59.96f)[3], "fps: 60.0");
}

TEST_F(MainFrameTest, OtherMachinesLoseTheInternalMenu) {
    Create(false);
    HMENU menu = m_Frame.GetFrameMenu();
    ASSERT_NE(menu, nullptr);  // held by the command bar
    // Seven top-level entries here against eight on a development machine; the difference is the
    // internal menu.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    EXPECT_EQ(GetMenuState(menu, Editor::CmdFileSave, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(MainFrameTest, DevelopmentMachinesKeepItAndGreySave) {
    Create(true);
    HMENU menu = m_Frame.GetFrameMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 8);
    EXPECT_NE(GetMenuState(menu, Editor::CmdFileSave, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// The idle pass pulls its state: it reads the config and the host's cursor when it runs, so a
// change shows up after the next OnIdle call.
TEST_F(MainFrameTest, IdlePassWritesStatusAndChecksFromTheConfig) {
    Create(false);
    ConfigManager& config = GetConfigManager();
    // The config manager is shared by the whole process, so the value found here is put back after
    // the loop.
    const uint32_t water = config.Get(ConfigDrawWater);
    // Going through both values shows that the check mark is cleared as well as set, while the
    // always checked command keeps its mark in both rounds.
    for (uint32_t value : {0u, 1u}) {
        config.Set(ConfigDrawWater, value);
        m_Frame.OnIdle();
        EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdDrawWater), value != 0 ? 1 : 0);
        EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdAlwaysChecked), 1);
    }
    config.Set(ConfigDrawWater, water);
    EXPECT_EQ(Pane(0), u" ");
    EXPECT_EQ(Pane(2), u" ");
    // Just the label is compared, so the test does not depend on the rate measured.
    EXPECT_EQ(Pane(3).substr(0, 5), u"fps: ");
    m_Host.Cursor.OverMap = true;
    m_Host.Cursor.X = 300.0f;
    m_Frame.OnIdle();
    EXPECT_EQ(Pane(0), u"x:     300");
}

// A new frame's toolbar shows the editor camera and the spring season
// checked, the other cameras and seasons not, from its first idle pass.
TEST_F(MainFrameTest, TheToolbarStartsWithTheEditorCameraAndSpringChecked) {
    Create(false);
    m_Frame.OnIdle();
    CToolBarCtrl bar(m_Frame.GetMainToolBar());
    ASSERT_NE(bar.m_hWnd, nullptr);
    const std::pair<int, bool> buttons[] = {{Editor::CmdCameraEditor, true}, {33096, false}, {33097, false},
                                            {Editor::CmdCameraSpring, true}, {33099, false}, {33100, false},
                                            {33101, false}};
    // The frame's own record and the real toolbar button are compared separately, so a state that
    // is recorded but never passed on to the toolbar fails.
    for (const auto& [command, checked] : buttons) {
        EXPECT_EQ(m_Frame.UIGetCheck(command), checked ? 1 : 0) << command;
        EXPECT_EQ(bar.IsButtonChecked(command) != FALSE, checked) << command;
    }
}

TEST_F(MainFrameTest, StoredRectangleGetsTheMinimumSizeAndStaysOnTheScreen) {
    Create(false);
    // The rectangle is left, top, right, bottom. The one given is 400 by 300; keeping the corner
    // at 100, 100 and growing to 640 by 480 gives 740 and 580.
    m_Frame.ApplyWindowRectangle(SWindowRect{100, 100, 500, 400});
    EXPECT_EQ(m_Frame.GetWindowRectangle(), (SWindowRect{100, 100, 740, 580}));
    // A damaged one: the screen at most, and that is what closing stores.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The left edge of -5 moves to 0, and the size of 100005 by 90000 is cut to the screen's.
    m_Frame.ApplyWindowRectangle(SWindowRect{-5, 0, 100000, 90000});
    EXPECT_EQ(m_Frame.GetWindowRectangle(), (SWindowRect{0, 0, width, height}));
    m_Frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(m_Host.Written, (SWindowRect{0, 0, width, height}));
}

// A single WM_CLOSE must save exactly once and also destroy the window.
TEST_F(MainFrameTest, ClosingWritesTheSettings) {
    Create(false);
    m_Frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(m_Host.SettingsWritten, 1);
    EXPECT_FALSE(IsWindow(m_Frame.m_hWnd));
}

// A map script's "play every cutscene and exit" ends in the frame's own
// closing (settings written, the save question asked), not in the process
// ending under the map maker's unsaved work.
TEST_F(MainFrameTest, CutscenesPlayedToTheEndCloseTheFrameAsTheUserDoes) {
    Create(false);
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    // The manager is shared too, so scenes left by earlier tests are removed before the frame's
    // handle is registered.
    cutscenes.Clear();
    Editor::CloseFrameAfterCutscenes(m_Frame.m_hWnd);
    // Plays one scene to its end and then lets the messages run. It is used twice, with the frame
    // alive and with the frame gone.
    const auto playAll = [&] {
        ASSERT_TRUE(cutscenes.CreateCutscene("Intro"));
        cutscenes.StartAllCutscenes();
        ASSERT_TRUE(cutscenes.GetExitAfterPlaying());
        // Time advances by 0.1 a turn. The limit of 100 turns makes a queue that never empties
        // fail the check below instead of hanging the test.
        for (int32_t turn = 1; turn < 100 && !cutscenes.GetQueue().empty(); ++turn) cutscenes.Update(0.1f * turn, turn, 0.1f);
        EXPECT_TRUE(cutscenes.GetQueue().empty());
        EXPECT_FALSE(cutscenes.GetExitAfterPlaying());
        // Here the messages are dispatched, unlike in TearDown, so that a posted close has taken
        // effect before the caller looks at the frame.
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    };
    playAll();
    EXPECT_EQ(m_Host.SettingsWritten, 1);
    EXPECT_FALSE(IsWindow(m_Frame.m_hWnd));
    // With the frame gone the request does nothing.
    cutscenes.Clear();
    // The destroyed window's handle is still registered in this second run, and the count must
    // stay at one.
    playAll();
    EXPECT_EQ(m_Host.SettingsWritten, 1);
    // Replaces the dead window's handle, so that cutscenes played after this test do not work with
    // it.
    Editor::CloseFrameAfterCutscenes(nullptr);
    cutscenes.Clear();
}

TEST_F(MainFrameTest, GotoPositionHandsTheTypedPositionOnAndCancelDoesNot) {
    Create(false);
    // The answer has to be set up before the command is sent, because SendMessage does not return
    // until the modal dialog has ended.
    Drive::OnModal(Editor::kGotoPositionDialogId, [](HWND dialog) {
        Drive::SetText(Drive::Control(dialog, Editor::kPositionXFieldId), u"1500");
        Drive::SetText(Drive::Control(dialog, Editor::kPositionYFieldId), u"2500");
        Drive::Click(Drive::Control(dialog, IDOK));
    });
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdGotoPosition);
    Drive::OnModal(Editor::kGotoPositionDialogId, [](HWND dialog) {
        Drive::SetText(Drive::Control(dialog, Editor::kPositionXFieldId), u"7");
        Drive::Click(Drive::Control(dialog, IDCANCEL));
    });
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdGotoPosition);
    // Had the cancelled dialog passed its 7 on, there would be two entries. The assertion also
    // guards the index in the next check.
    ASSERT_EQ(m_Host.Focused.size(), 1u);
    EXPECT_EQ(m_Host.Focused[0], (std::pair<int32_t, int32_t>{1500, 2500}));
}

TEST_F(MainFrameTest, AboutShowsTheProgramVersion) {
    // The second part is padded to two digits, the third to four, and the fourth is left out: 1,
    // 5, 37, 0 gives 1.05.0037.
    const uint16_t version[4] = {1, 5, 37, 0};
    EXPECT_EQ(Editor::FormatAboutVersion(version), "1.05.0037");
    Create(false);
    std::u16string shown;
    // Capturing by reference works because the dialog runs and closes within the SendMessage call
    // below, while the string is still alive.
    Drive::OnModal(Editor::kAboutDialogId, [&shown](HWND dialog) {
        shown = GetWindowText(GetDlgItem(dialog, Editor::kVersionFieldId));
        Drive::Click(Drive::Control(dialog, IDOK));
    });
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdAppAbout);
    // The expected text is built from the running program's own version, so a new version number
    // does not break the test.
    uint16_t program[4] = {};
    Tw::GetProgramFileVersion(program);
    EXPECT_EQ(shown, Tw::Utf8ToUtf16(Editor::FormatAboutVersion(program)));
}

TEST_F(MainFrameTest, TheSplashShowsAStatusSetBeforeItOpened) {
    Editor::CGUI_SplashScreen splash;
    // No window exists yet, so the splash has to keep the text itself and put it into the field
    // when it opens.
    splash.SetStatusText(u"Loading...");
    splash.Start();
    ASSERT_NE(splash.m_hWnd, nullptr);
    EXPECT_EQ(GetWindowText(GetDlgItem(splash, Editor::kSplashStatusFieldId)), u"Loading...");
    EXPECT_EQ(GetWindowText(splash), u"Kelmarsh Map Editor - Loading ...");
    EXPECT_FALSE(GetWindowText(GetDlgItem(splash, Editor::kSplashNoticeFieldId)).empty());
    splash.SetStatusText(u"Init Engine...");
    EXPECT_EQ(GetWindowText(GetDlgItem(splash, Editor::kSplashStatusFieldId)), u"Init Engine...");
    // The handle is copied before Close, so that the check does not depend on what the object
    // holds afterwards.
    const HWND window = splash.m_hWnd;
    splash.Close();
    EXPECT_FALSE(IsWindow(window));
    splash.SetStatusText(u"kept");
    EXPECT_EQ(splash.GetStatusText(), u"kept");
}

TEST_F(MainFrameTest, ResourcesDoesNothingOnOtherMachines) {
    Create(false);
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdResources);
    EXPECT_EQ(m_Frame.GetResourcesDialog(), nullptr);
}

// The dialog object and its window live on after closing: hiding and showing must keep the same
// handle.
TEST_F(MainFrameTest, ResourcesOpensOneDialogThatClosingHides) {
    Create(true);
    Drive::Command(Editor::CmdResources);
    Editor::CHelper_Resources* dialog = m_Frame.GetResourcesDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND window = dialog->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowText(window), u"Resources (MapSize x: 4, y: 3)");
    // Closing only hides it; the command shows the same window again, refreshed.
    Drive::Close(window);
    EXPECT_FALSE(IsWindowVisible(window));
    // Without entities the seven rows shrink to five: two terrain types, two water types and one
    // water level. The count therefore proves that showing the window again also refreshed it.
    m_Host.Map.Entities.clear();
    Drive::Command(Editor::CmdResources);
    EXPECT_EQ(m_Frame.GetResourcesDialog()->m_hWnd, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(CListViewCtrl(GetDlgItem(window, Editor::kResourcesListId)).GetItemCount(), 5);
}

}  // namespace

namespace {

// Both queries answer true, so a missing call cannot be blamed on an empty history.
class CCountingHistory final : public Editor::IEditHistory {
public:
    bool CanUndo() const override { return true; }
    bool CanRedo() const override { return true; }
    void Undo() override { ++Undos; }
    void Redo() override { ++Redos; }
    int Undos = 0;
    int Redos = 0;
};

}  // namespace

TEST_F(MainFrameTest, EditUndoAndRedoReachTheRegisteredHistory) {
    Create(false);
    // None registered: nothing happens.
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdUndo);
    CCountingHistory history;
    // The history is a local object, so the previous one is registered again before this one goes
    // out of scope. The undo sent before this line must not be counted, which leaves two.
    Editor::IEditHistory* previous = Editor::SetEditHistory(&history);
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdUndo);
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdUndo);
    m_Frame.SendMessage(WM_COMMAND, Editor::CmdRedo);
    Editor::SetEditHistory(previous);
    EXPECT_EQ(history.Undos, 2);
    EXPECT_EQ(history.Redos, 1);
}
