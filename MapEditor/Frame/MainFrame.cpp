/*
 * Builds and runs the editor's main window. OnCreate trims the menu, makes the bars, status bar
 * and 3D view, and registers the frame with the message loop, which from then on offers it
 * messages first and calls it when idle. Each idle pass pulls the cursor and view state from the
 * host and the check marks from the configuration, so those displays need no notification of
 * changes. The host may be null, and each use of it is guarded. Both ways of closing ask about
 * unsaved work, but they write the settings at different moments.
 */
#include "MapEditor/Frame/MainFrame.h"

#include "MapEditor/Frame/ResourcesDialog.h"
#include "MapEditor/Frame/FormatText.h"
#include "MapEditor/Frame/SmallDialogs.h"

#include <algorithm>
#include <cstdio>

#include "Camera/Cutscene/CutsceneManager.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/EditorRunSettings.h"
#include "MapEditor/Settings/EditorSettingsFile.h"

#include "MapEditor/Shell/GameLoop.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/System/Registry.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// A toolbar image list from a bitmap of 24-pixel images, magenta masked.
void SetToolBarImages(HWND toolBar, CImageList& images, int bitmapId) {
    const HBITMAP bitmap = LoadBitmap(bitmapId);
    // Without the bitmap the toolbar stays as it was, with no image list and its former button
    // size.
    if (bitmap == nullptr) return;
    SIZE size{};
    GetBitmapSize(bitmap, &size);
    // The images lie side by side, so the width gives their number: a bitmap 480 pixels wide holds
    // 480 / 24 = 20. The height is taken from the bitmap.
    images.Create(24, size.cy, ILC_COLOR24 | ILC_MASK, size.cx / 24, 0);
    images.Add(bitmap, RGB(255, 0, 255));
    // The image list keeps its own copy of the pixels, so the bitmap can go at once.
    DeleteObject(bitmap);
    CToolBarCtrl bar(toolBar);
    bar.SetImageList(images);
    bar.SetButtonSize(24, static_cast<int>(size.cy));
}

// The frame the cutscenes' end closes.
HWND g_MainFrameAfterCutscenes = nullptr;

// The window may be gone by the time the cutscenes end, hence the IsWindow test. The message is
// posted, not sent, so the cutscene manager's call returns before the close and its save question
// begin.
void MainFrameCloseAfterCutscenes(int) {
    if (g_MainFrameAfterCutscenes != nullptr && IsWindow(g_MainFrameAfterCutscenes)) {
        PostMessage(g_MainFrameAfterCutscenes, Platform::Win::WM_CLOSE, 0, 0);
    }
}

}  // namespace

void CloseFrameAfterCutscenes(HWND frame) {
    g_MainFrameAfterCutscenes = frame;
    ECam::GetCutsceneManager()->SetExitFunction(&MainFrameCloseAfterCutscenes);
}

// Panes 0 to 2 start as a single blank, which wipes old coordinates once the cursor leaves the
// map.
std::array<std::string, 4> FormatStatusPanes(const SStatusCursor& cursor, bool hasView, float framesPerSecond) {
    std::array<std::string, 4> panes = {" ", " ", " ", ""};
    if (cursor.OverMap) {
        // The cast cuts off the fraction, but the offset in brackets uses the full values. With
        // the cursor at x 1200.0 and the selected entity at 1210.5, pane 0 reads "x:    1200 (
        // 10.5)".
        const int x = static_cast<int>(cursor.X);
        const int y = static_cast<int>(cursor.Y);
        if (cursor.OneSelected) {
            panes[0] = FormatText("x: %7i (%5.1f)", x, static_cast<double>(cursor.SelectedX - cursor.X));
            panes[1] = FormatText("y: %7i (%5.1f)", y, static_cast<double>(cursor.SelectedY - cursor.Y));
        } else {
            panes[0] = FormatText("x: %7i", x);
            panes[1] = FormatText("y: %7i", y);
        }
        panes[2] = FormatText("z: %5i / %5i", cursor.TerrainHeight, cursor.WaterHeight);
    }
    if (hasView) panes[3] = FormatText("fps: %3.1f", static_cast<double>(framesPerSecond));
    return panes;
}

// Any value other than 0 counts as checked. The last entry depends on no setting. The array's size
// is fixed in the declaration too, so a new command means changing both.
std::array<std::pair<int, bool>, 15> ViewChecks(const ConfigManager& config) {
    auto on = [&config](uint32_t setting) { return config.Get(setting) != 0; };
    return {{{CmdDrawTerrain, on(ConfigDrawTerrain)},
             {CmdDrawWater, on(ConfigDrawWater)},
             {CmdDrawEffects, on(ConfigDrawEffects)},
             {CmdDrawShadows, on(ConfigDrawShadows)},
             {CmdDrawClutter, on(ConfigDrawClutter)},
             {CmdDrawRoads, on(ConfigDrawRoads)},
             {CmdDrawFogOfWar, on(ConfigDrawFogOfWar)},
             {CmdDrawEntities, on(ConfigDrawEntities)},
             {CmdDrawScriptEntities, on(ConfigDrawScriptEntities)},
             {CmdToolDialog, on(ConfigToolDialog)},
             {CmdBalloonTips, on(ConfigBalloonTips)},
             {CmdDrawGrid, on(ConfigDrawGrid)},
             {CmdAlignToGrid, on(ConfigAlignToGrid)},
             {CmdWrapBrush, on(ConfigWrapBrush)},
             {CmdAlwaysChecked, true}}};
}

CMainFrame::CMainFrame(IMainFrameHost* host) : m_Host(host) {}

CMainFrame::~CMainFrame() = default;

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    if (HMENU menu = GetMenu()) {
        // The menu must be edited before CreateBars, which hands it to the command bar and takes
        // it off the window; GetMenu would find nothing afterwards.
        if (!Tw::IsDevelopmentMachine()) {
            RemoveMenu(menu, kInternalPopupPosition, MF_BYPOSITION);
        } else {
            EnableMenuItem(menu, CmdFileSave, MF_BYCOMMAND | MF_GRAYED);
        }
    }
    CreateBars();
    UIAddToolBar(m_CommandBar.m_hWnd != nullptr ? m_CommandBar.m_hWnd : m_MainToolBar);
    UISetCheck(CmdCameraEditor, 1);
    UISetCheck(CmdCameraSpring, 1);
    EnableNeighbourCommands();
    CreateSimpleStatusBar(u"");
    CStatusBarCtrl(m_hWndStatusBar).SetParts(kStatusPaneCount, kStatusPaneEdges.data());
    RECT client{};
    GetClientRect(&client);
    m_View.Create(m_hWnd, client, u"", kDisplayViewStyle, WS_EX_CLIENTEDGE, kViewWindowId);
    m_View.SetMainFrame(m_hWnd);
    // The base class sizes the window named here to the space the bars leave, so the view follows
    // the frame from now on.
    m_hWndClient = m_View;
    if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
        // The loop keeps pointers to this frame; OnDestroy takes both registrations back.
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }
    return 0;
}

void CMainFrame::CreateBars() {
    if (m_CommandBar.Create(m_hWnd) != nullptr) {
        m_CommandBar.AttachMenu(GetMenu());
        // The command bar draws the menu now; left on the window, it would show twice.
        SetMenu(nullptr);
    }
    // Flat, with tooltips, no divider, no parent alignment; sized to its buttons.
    constexpr DWORD kToolBarStyle = ATL_SIMPLE_TOOLBAR_STYLE | CCS_NODIVIDER | CCS_NOPARENTALIGN | TBSTYLE_FLAT;
    m_MainToolBar = CreateSimpleToolBarCtrl(m_hWnd, 128, FALSE, kToolBarStyle);
    if (m_MainToolBar != nullptr) {
        SetToolBarImages(m_MainToolBar, m_MainImages, 190);
        CToolBarCtrl(m_MainToolBar).AutoSize();
    }
    // This vertical toolbar gets no band in the rebar. UpdateLayout places it at the left edge by
    // hand.
    m_ToolsToolBar =
        CreateSimpleToolBarCtrl(m_hWnd, 343, FALSE, kToolBarStyle | CCS_VERT | TBSTYLE_WRAPABLE);
    if (m_ToolsToolBar != nullptr) SetToolBarImages(m_ToolsToolBar, m_ToolImages, 330);
    CreateSimpleReBar(ATL_SIMPLE_REBAR_NOBORDER_STYLE);
    if (m_CommandBar.m_hWnd != nullptr) {
        AddSimpleReBarBand(m_CommandBar);
        if (m_MainToolBar != nullptr) m_CommandBar.AddToolBar(m_MainToolBar);
        if (m_ToolsToolBar != nullptr) m_CommandBar.AddToolBar(m_ToolsToolBar);
    }
    if (m_MainToolBar != nullptr) {
        AddSimpleReBarBand(m_MainToolBar, nullptr, TRUE);
        m_PlayerBox.Create(m_MainToolBar, RECT{655, 5, 725, 100}, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                           0, kPlayerBoxId);
        m_PlayerBox.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        for (int player = 1; player <= 8; ++player) {
            // The list index counts from 0 but players from 1, so the player's number is stored
            // with the item: index 0 carries player 1.
            const int index = m_PlayerBox.AddString(Tw::Utf8ToUtf16("Player " + std::to_string(player)));
            m_PlayerBox.SetItemData(index, static_cast<uintptr_t>(player));
        }
        m_PlayerBox.SetCurSel(0);
    }
    UpdateLayout();
}

LRESULT CMainFrame::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
    // The settings are written before the save question, so Cancel keeps them.
    if (m_Host != nullptr) m_Host->SaveSettings(GetWindowRectangle());
    SelectToolCommand(CmdToolSelect);
    if (QuerySaveMap()) DestroyWindow();
    // Reporting the message as handled keeps the default procedure from destroying the window
    // after a Cancel.
    return 0;
}

// Here the question comes first, so a Cancel leaves the settings file untouched, unlike OnClose.
// The window is destroyed directly, since going through WM_CLOSE would ask a second time.
LRESULT CMainFrame::OnExit(WORD, WORD, HWND, BOOL&) {
    if (!QuerySaveMap()) return 0;
    if (m_Host != nullptr) m_Host->SaveSettings(GetWindowRectangle());
    DestroyWindow();
    return 0;
}

LRESULT CMainFrame::OnAbout(WORD, WORD, HWND, BOOL&) {
    CGUI_About about;
    about.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnGotoPosition(WORD, WORD, HWND, BOOL&) {
    // The dialog is modal and ends before this method returns, so capturing the frame by pointer
    // is sound.
    CHelper_GotoPosition dialog([this](int32_t x, int32_t y) {
        if (m_Host != nullptr) m_Host->FocusCamera(x, y);
    });
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnResources(WORD, WORD, HWND, BOOL&) {
    // The test is repeated here because removing the popup only takes away the menu entry, not the
    // command itself.
    if (!Tw::IsDevelopmentMachine() || m_Host == nullptr) return 0;
    IResourceMap* map = m_Host->GetResourceMap();
    if (map == nullptr) return 0;
    if (m_Resources == nullptr) m_Resources = std::make_unique<CHelper_Resources>(*map);
    m_Resources->Open(GetActiveWindow());
    return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    PostQuitMessage(0);
    // Marked as not handled so that the base class gets its turn at WM_DESTROY too.
    handled = FALSE;
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* message) {
    // The view is asked before the accelerators and is told whether the frame is the active
    // window. TRUE ends the message's way here; without an accelerator table the message goes on
    // as usual.
    if (m_View.m_hWnd != nullptr && m_View.ForwardMouseMessage(*message, GetActiveWindow() == m_hWnd)) return TRUE;
    return m_hAccel != nullptr && TranslateAccelerator(m_hWnd, m_hAccel, message);
}

void CMainFrame::UpdateLayout(BOOL resizeBars) {
    // The base class goes first because it sets the rebar and status bar, whose heights are
    // measured below.
    CFrameWindowImpl<CMainFrame>::UpdateLayout(resizeBars);
    if (m_ToolsToolBar == nullptr || IsIconic()) return;
    RECT client{};
    GetClientRect(&client);
    RECT rebar{};
    RECT status{};
    if (m_hWndToolBar != nullptr) ::Platform::Win::GetWindowRect(m_hWndToolBar, &rebar);
    if (m_hWndStatusBar != nullptr) ::Platform::Win::GetWindowRect(m_hWndStatusBar, &status);
    // The rectangles are in screen coordinates, but only differences are used. With a client
    // height of 768, a rebar of 60 and a status bar of 20, the toolbar starts at 60 and is 688
    // high; a very small frame gives 0, not a negative height.
    const int top = rebar.bottom - rebar.top;
    const int height = std::max(0, static_cast<int>(client.bottom) - top - static_cast<int>(status.bottom - status.top));
    ::Platform::Win::SetWindowPos(m_ToolsToolBar, nullptr, 0, top, kToolsToolBarWidth, height, SWP_SHOWWINDOW);
}

BOOL CMainFrame::OnIdle() {
    UpdateStatusAndChecks();
    return FALSE;
}

void CMainFrame::SetStatusText(int pane, const std::string& text) {
    if (m_hWndStatusBar == nullptr) return;
    CStatusBarCtrl bar(m_hWndStatusBar);
    const std::u16string wide = Tw::Utf8ToUtf16(text);
    // This runs on every idle pass, so a pane is set only when its text differs, which spares
    // needless repainting.
    if (bar.GetText(pane) != wide) bar.SetText(pane, wide);
}

void CMainFrame::UpdateStatusAndChecks() {
    const SStatusCursor cursor = m_Host != nullptr ? m_Host->GetStatusCursor() : SStatusCursor{};
    const bool hasView = m_Host != nullptr && m_Host->HasView();
    const std::array<std::string, 4> panes = FormatStatusPanes(cursor, hasView, GetFramesPerSecond());
    for (int pane = 0; pane < 3; ++pane) SetStatusText(pane, panes[pane]);
    // Without a view the pane keeps its last text, because the formatted one would be empty.
    if (hasView) SetStatusText(3, panes[3]);
    // The tip stays at the view's bottom-right corner when the frame is
    // resized or moved.
    if (m_BalloonTip.GetWindow() != nullptr && m_View.m_hWnd != nullptr) {
        RECT view{};
        ::Platform::Win::GetWindowRect(m_View, &view);
        m_BalloonTip.MoveAnchor(POINT{view.right, view.bottom});
    }
    UIUpdateToolBar();
    for (const auto& [command, checked] : ViewChecks(GetConfigManager())) UISetCheck(command, checked ? 1 : 0);
}

void CMainFrame::EnableNeighbourCommands() {
    // These three commands depend on the same wizard object, so they are enabled or greyed
    // together.
    const bool wizard = m_Host != nullptr && m_Host->GetMapInfoWizard() != nullptr;
    for (int command : {CmdFileNew, CmdMapScriptWizard, CmdMapInfo}) UIEnable(command, wizard ? TRUE : FALSE);
    UIEnable(CmdQuests, m_Host != nullptr && m_Host->GetQuestEditor() != nullptr ? TRUE : FALSE);
    // Simplifying deletes with the tools' undo, which the editor has not yet.
    UIEnable(CmdSimplifyMap, FALSE);
}

// The idle pass does not cover this mark or these commands, so this has to be called whenever the
// expert setting changes.
void CMainFrame::UpdateExpertModeUI() {
    const bool expert = GetConfigManager().Get(ConfigExpertMode) != 0;
    UISetCheck(CmdExpertMode, expert ? 1 : 0);
    for (int command : {33141, 33144, 33145, 33142, 32913}) UIEnable(command, expert ? TRUE : FALSE);
}

HMENU CMainFrame::GetFrameMenu() const {
    // Once the command bar exists the window itself has no menu, so asking the window would give
    // null.
    return m_CommandBar.m_hWnd != nullptr ? m_CommandBar.GetMenu() : ::Platform::Win::GetMenu(m_hWnd);
}

SWindowRect CMainFrame::GetWindowRectangle() const {
    RECT rect{};
    ::Platform::Win::GetWindowRect(m_hWnd, &rect);
    return SWindowRect{rect.left, rect.top, rect.right, rect.bottom};
}

void CMainFrame::ApplyWindowRectangle(const SWindowRect& stored) {
    // On the screen there is: a damaged rectangle never makes a frame (nor
    // a stored rectangle) larger than it.
    const SWindowRect rect = FitMainWindowRectToScreen(CorrectMainWindowRect(stored), GetSystemMetrics(SM_CXSCREEN),
                                                       GetSystemMetrics(SM_CYSCREEN));
    // MoveWindow wants a size, not the far corner: edges 100, 50, 1124, 818 become 1024 x 768 at
    // (100, 50).
    MoveWindow(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, TRUE);
}

}  // namespace Editor
