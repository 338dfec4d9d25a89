/*
 * Builds a complete frame window and checks its resources, layout, command routing, accelerators,
 * update-UI state and shutdown. The fixture registers a message loop first, because the frame adds
 * itself to that loop as message filter and idle handler while it is being created. Input from the
 * driver then passes the frame's filter before it reaches the view, and toolbar state is brought
 * up to date when the loop is idle. Frame and view both log their messages, and the tests read and
 * empty those logs step by step. Closing the frame takes it out of the loop and posts the quit.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/BalloonTip.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/Frame.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/UpdateUI.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// A frame shaped like the editor's: a command bar (optional), two toolbars
// in and beside a rebar, a status bar, a view, accelerators through its
// message filter and the update-UI state.
class CTestFrame : public CFrameWindowImpl<CTestFrame>,
                   public CUpdateUI<CTestFrame>,
                   public CMessageFilter,
                   public CIdleHandler,
                   public CMessageLog {
public:
    // Read in OnCreate, so it has to be set before the frame is created.
    bool useCommandBar = false;
    HWND toolBar = nullptr;
    HWND toolsBar = nullptr;
    CCommandBarCtrl commandBar;
    CImageList images;
    CLoggingWindow view;

    // Says where each command's state is shown. Popup entries are refreshed when their menu opens,
    // toolbar entries by UIUpdateToolBar; 32814 appears in both places.
    BEGIN_UPDATE_UI_MAP(CTestFrame)
        UPDATE_ELEMENT(33127, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(40001, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33095, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33096, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(32814, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CTestFrame)
        MESSAGE_RANGE_HANDLER(0, 0xFFFF, OnAnyMessage)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CUpdateUI<CTestFrame>)
        CHAIN_MSG_MAP(CFrameWindowImpl<CTestFrame>)
    END_MSG_MAP()

    LRESULT OnAnyMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
        Add(message, wParam, lParam);
        handled = FALSE;
        return 0;
    }
    // Builds the frame's parts in dependency order: the toolbars before the rebar that takes one
    // of them, and the view before it is named as the client window.
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        if (useCommandBar) {
            commandBar.Create(m_hWnd);
            // The menu must be handed over before SetMenu(nullptr), since GetMenu returns null
            // afterwards.
            commandBar.AttachMenu(GetMenu());
            SetMenu(nullptr);
        }
        toolBar = CreateSimpleToolBarCtrl(m_hWnd, 128, FALSE, ATL_SIMPLE_TOOLBAR_PANE_STYLE);
        const HBITMAP bitmap = LoadBitmap(190);
        SIZE size;
        GetBitmapSize(bitmap, &size);
        // Each image is 24 pixels wide, so the count comes from the bitmap: a strip 120 wide holds
        // 120 / 24 = 5. Magenta marks the transparent pixels.
        images.Create(24, size.cy, ILC_COLOR24 | ILC_MASK, size.cx / 24, 0);
        images.Add(bitmap, RGB(255, 0, 255));
        // The image list keeps its own copy of the pixels, so the bitmap can be deleted here.
        DeleteObject(bitmap);
        CToolBarCtrl(toolBar).SetImageList(images);
        // This second toolbar is vertical and is not given to the rebar.
        toolsBar = CreateSimpleToolBarCtrl(m_hWnd, 343, FALSE, ATL_SIMPLE_TOOLBAR_PANE_STYLE | CCS_VERT);
        CreateSimpleReBar(ATL_SIMPLE_REBAR_NOBORDER_STYLE);
        if (useCommandBar) {
            AddSimpleReBarBand(commandBar);
            commandBar.AddToolBar(toolBar);
        }
        // TRUE starts a new row, which puts the toolbar under the command bar when there is one.
        AddSimpleReBarBand(toolBar, nullptr, TRUE);
        CreateSimpleStatusBar(u"");
        // The 10 x 10 size is only a start; being m_hWndClient, the view is later fitted into the
        // space between the bars.
        view.Create(m_hWnd, RECT{0, 0, 10, 10}, u"", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 0xE900);
        m_hWndClient = view;
        // With a command bar, its handle is registered in place of the toolbar's; the toolbar was
        // attached to it by AddToolBar above.
        UIAddToolBar(useCommandBar ? commandBar.m_hWnd : toolBar);
        if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
            loop->AddMessageFilter(this);
            loop->AddIdleHandler(this);
        }
        return 0;
    }
    // Undoes the registrations made in OnCreate, so the loop doesn't keep pointers to a frame that
    // is gone, then posts the quit that ends the loop. Clearing handled lets the chained maps see
    // WM_DESTROY as well.
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
        if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
            loop->RemoveMessageFilter(this);
            loop->RemoveIdleHandler(this);
        }
        PostQuitMessage(0);
        handled = FALSE;
        return 0;
    }
    // A nonzero result means the key was used up as an accelerator, and the loop then doesn't
    // dispatch it to the view.
    BOOL PreTranslateMessage(MSG* msg) override { return TranslateAccelerator(m_hWnd, m_hAccel, msg); }
    // Toolbar state set through the update-UI calls becomes visible here, not at the time of the
    // call.
    BOOL OnIdle() override {
        UIUpdateToolBar();
        return FALSE;
    }
};

// The frame is declared after the loop and so is destroyed before it; the loop must outlive the
// frame registered with it.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        g_Module.Init();
        g_Module.AddMessageLoop(&m_Loop);
    }
    // Kept apart from SetUp because each test chooses whether it wants a command bar. The logs are
    // emptied last, so messages from creation, showing and focusing don't count in the tests.
    void Create(bool commandBar) {
        m_Frame.useCommandBar = commandBar;
        ASSERT_NE(m_Frame.CreateEx(), nullptr);
        m_Frame.ShowWindow(SW_SHOWNORMAL);
        m_Frame.view.SetFocus();
        m_Frame.log.clear();
        m_Frame.view.log.clear();
    }
    void TearDown() override { SetResourceLanguage(0); }
    // Returns the commands since the last call and empties the whole frame log, other messages
    // included.
    std::vector<std::string> FrameCommands() {
        std::vector<std::string> commands = m_Frame.Commands();
        m_Frame.log.clear();
        return commands;
    }
    // Lists key-downs and characters as text and empties the view's log. Key-ups are left out, so
    // they never appear in the expected lists.
    std::vector<std::string> ViewKeys() {
        std::vector<std::string> keys;
        for (const SLogged& entry : m_Frame.view.log) {
            if (entry.message == WM_KEYDOWN || entry.message == WM_SYSKEYDOWN) keys.push_back("down " + std::to_string(entry.wParam));
            if (entry.message == WM_CHAR) keys.push_back("char " + std::to_string(entry.wParam));
        }
        m_Frame.view.log.clear();
        return keys;
    }

    Drive::Session m_Session;
    CMessageLoop m_Loop;
    CTestFrame m_Frame;
};

// Gives a window's rectangle in the client coordinates of any chosen window, not necessarily its
// direct parent, so that bars nested in the rebar can be compared with the frame's other parts.
RECT RectIn(HWND window, HWND parent) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(nullptr, parent, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

TEST_F(FrameTest, LoadsMenuAcceleratorsIconAndTitleFromItsResourceNumber) {
    Create(false);
    EXPECT_EQ(m_Frame.GetWindowText(), u"Fixture Frame");
    ASSERT_NE(m_Frame.GetMenu(), nullptr);
    EXPECT_EQ(GetMenuItemCount(m_Frame.GetMenu()), 3);
    EXPECT_EQ(GetAcceleratorEntries(m_Frame.m_hAccel).size(), 7u);
    EXPECT_EQ(GetIconId(m_Frame.m_hIcon), 128);
    EXPECT_EQ(FindWindowObject(m_Frame)->iconBig, m_Frame.m_hIcon);
    EXPECT_EQ(Drive::MainFrame(), m_Frame.m_hWnd);
    // The image list holds as many images as the bitmap is 24 pixels wide.
    EXPECT_EQ(m_Frame.images.GetImageCount(), 5);
    CToolBarCtrl toolBar(m_Frame.toolBar);
    EXPECT_EQ(toolBar.GetButtonCount(), 6);
    TBBUTTON button;
    ASSERT_TRUE(toolBar.GetButton(3, &button));
    EXPECT_EQ(button.idCommand, 32814);
    // Position and picture are separate numbers: the entry at index 3 shows image 2.
    EXPECT_EQ(button.iBitmap, 2);
}

TEST_F(FrameTest, LayoutPutsTheRebarOnTopAndTheStatusBarBelowExceptWhileMinimised) {
    Create(true);
    RECT client;
    m_Frame.GetClientRect(&client);
    const RECT rebar = RectIn(m_Frame.m_hWndToolBar, m_Frame);
    const RECT status = RectIn(m_Frame.m_hWndStatusBar, m_Frame);
    const RECT view = RectIn(m_Frame.view, m_Frame);
    EXPECT_EQ(rebar.top, 0);
    EXPECT_EQ(rebar.Width(), client.right);
    EXPECT_GT(rebar.Height(), 0);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.Width(), client.right);
    // The view fills exactly what is left between the rebar's lower edge and the status bar's
    // upper edge.
    EXPECT_EQ(view, (RECT{0, rebar.bottom, client.right, status.top}));
    // The bands sit in two rows: the command bar, then the toolbar.
    EXPECT_EQ(GetParent(m_Frame.commandBar), m_Frame.m_hWndToolBar);
    EXPECT_LT(RectIn(m_Frame.commandBar, m_Frame).top, RectIn(m_Frame.toolBar, m_Frame).top);

    m_Frame.ShowWindow(SW_MINIMIZE);
    // Resizing and an explicit layout request must both leave the view alone while the frame is
    // minimised; restoring it then brings the parts in line again.
    m_Frame.SetWindowPos(nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    m_Frame.UpdateLayout();
    EXPECT_EQ(RectIn(m_Frame.view, m_Frame), view);
    m_Frame.ShowWindow(SW_RESTORE);
    m_Frame.GetClientRect(&client);
    EXPECT_EQ(RectIn(m_Frame.m_hWndStatusBar, m_Frame).bottom, client.bottom);
    EXPECT_EQ(RectIn(m_Frame.view, m_Frame).right, client.right);
    // Hiding the toolbar's band shrinks the rebar, and the parent hears of it.
    m_Frame.log.clear();
    // Band indexes start at 0 in the order of adding, so 1 is the toolbar after the command bar.
    CReBarCtrl(m_Frame.m_hWndToolBar).ShowBand(1, FALSE);
    EXPECT_LT(RectIn(m_Frame.m_hWndToolBar, m_Frame).Height(), rebar.Height());
    EXPECT_EQ(m_Frame.NotifyCodes(), (std::vector<int>{RBN_HEIGHTCHANGE, RBN_AUTOSIZE}));
}

TEST_F(FrameTest, ToolbarButtonsAndTheirChildrenTalkToTheFrame) {
    Create(false);
    Drive::ClickToolBarButton(m_Frame.toolBar, 130);
    EXPECT_EQ(FrameCommands(), std::vector<std::string>{"130/0"});
    // A combo box placed on the toolbar reaches the frame too.
    CComboBox players;
    // The combo box is a child of the toolbar, so its notifications go there first and have to be
    // passed on to the frame.
    players.Create(m_Frame.toolBar, RECT{655, 5, 725, 100}, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 7);
    for (int i = 1; i <= 8; ++i) players.SetItemData(players.AddString(u"Player " + std::u16string(1, u'0' + i)), i);
    Drive::SelectCombo(players.m_hWnd, 2);
    // Control id 7 with code 1, which is CBN_SELCHANGE.
    EXPECT_EQ(FrameCommands(), std::vector<std::string>{"7/1"});
    // Index 2 is the third string, and item data was numbered from 1, hence 3.
    EXPECT_EQ(players.GetItemData(players.GetCurSel()), 3u);
    CFailureCapture failures;
    Drive::ClickToolBarButton(m_Frame.toolBar, 999);
    EXPECT_NE(failures.All().find("button 999 of"), std::string::npos);
}

TEST_F(FrameTest, AcceleratorsFireOnKeyDownWithExactModifiersBeforeDispatch) {
    Create(false);
    const HWND view = m_Frame.view;
    Drive::Key(view, 'Z', Drive::ModControl);
    // The second number tells the source: 1 for an accelerator, 0 for a menu item or button.
    EXPECT_EQ(FrameCommands(), std::vector<std::string>{"32814/1"});
    // Key 17 is Ctrl itself, which is not an accelerator and gets through.
    EXPECT_EQ(ViewKeys(), (std::vector<std::string>{"down 17"}));  // no Z reached the view

    Drive::Key(view, 'Z');
    EXPECT_TRUE(FrameCommands().empty());
    // Without Ctrl the key is ordinary typing: key code 90 is Z, and character 122 is a small z.
    EXPECT_EQ(ViewKeys(), (std::vector<std::string>{"down 90", "char 122"}));

    Drive::Key(view, 'Z', Drive::ModControl | Drive::ModShift);
    EXPECT_TRUE(FrameCommands().empty());
    // The extra Shift (16) means no accelerator matches, so the view gets the key and character
    // 26, which is what Ctrl with the 26th letter produces.
    EXPECT_EQ(ViewKeys(), (std::vector<std::string>{"down 17", "down 16", "down 90", "char 26"}));

    Drive::Key(view, 'G', Drive::ModControl | Drive::ModShift);
    Drive::Key(view, VK_OEM_2, Drive::ModAlt);
    Drive::Key(view, VK_OEM_2, Drive::ModAlt | Drive::ModShift);
    Drive::Key(view, VK_TAB);
    EXPECT_EQ(FrameCommands(), (std::vector<std::string>{"33127/1", "104/1", "104/1", "33132/1"}));

    // Key-ups and characters never fire one.
    ViewKeys();
    Drive::KeyDown(view, VK_CONTROL);
    // Ctrl is down at this point, so only the kind of message, a key-up, keeps the accelerator
    // from firing.
    Drive::KeyUp(view, 'Z');
    Drive::Char(view, 26);
    Drive::KeyUp(view, VK_CONTROL);
    EXPECT_TRUE(FrameCommands().empty());
    EXPECT_EQ(ViewKeys(), (std::vector<std::string>{"down 17", "char 26"}));

    // A command whose menu item is greyed takes the key and does nothing.
    Drive::Key(view, VK_F1 + 6, Drive::ModControl);
    EXPECT_TRUE(FrameCommands().empty());
    EXPECT_EQ(ViewKeys(), (std::vector<std::string>{"down 17"}));
}

TEST_F(FrameTest, UpdateUiMarksMenuItemsWhenTheirPopupOpensAndToolbarsOnUpdate) {
    Create(true);
    EXPECT_EQ(m_Frame.GetMenu(), nullptr);
    const HMENU menu = GetFrameMenu(m_Frame);
    ASSERT_NE(menu, nullptr);
    // This only stores the new state. The menu item keeps its check mark until Drive::Command
    // opens the popup and WM_INITMENUPOPUP applies it.
    m_Frame.UISetCheck(33127, 0);
    EXPECT_EQ(GetMenuState(menu, 33127, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    Drive::Command(33127);
    EXPECT_EQ(GetMenuState(menu, 33127, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(FrameCommands(), std::vector<std::string>{"33127/0"});

    m_Frame.UIEnable(40001, FALSE);
    {
        CFailureCapture failures;
        Drive::Command(40001);
        EXPECT_NE(failures.All().find("Drive::Command(40001): the menu item is disabled"), std::string::npos)
            << failures.All();
    }
    // FrameCommands emptied the log above, so both openings belong to the refused command: the
    // popups open before the item is found to be disabled.
    EXPECT_EQ(m_Frame.Count(WM_INITMENUPOPUP), 2);  // "Tools", then "More"
    m_Frame.UIEnable(40001, TRUE);
    m_Frame.log.clear();
    Drive::Command(40001);
    EXPECT_EQ(FrameCommands().back(), "40001/0");

    // Toolbar buttons take their state when the frame updates them.
    CToolBarCtrl toolBar(m_Frame.toolBar);
    // Applies anything still pending, so the changes seen later come from the next two calls
    // alone.
    m_Frame.UIUpdateToolBar();
    m_Frame.UIEnable(33095, FALSE);
    m_Frame.UISetCheck(33096, 1);
    EXPECT_TRUE(toolBar.IsButtonEnabled(33095));
    EXPECT_FALSE(toolBar.IsButtonChecked(33096));
    int passes = 0;
    // The condition turns true at its sixth test (6 > 5), which gives the loop time to go idle and
    // run OnIdle.
    Drive::RunLoopUntil([&] { return ++passes > 5; });
    EXPECT_FALSE(toolBar.IsButtonEnabled(33095));
    EXPECT_TRUE(toolBar.IsButtonChecked(33096));
    {
        CFailureCapture failures;
        // This command is mapped to the toolbar only, so the report speaks of a button and not of
        // a menu item.
        Drive::Command(33095);
        EXPECT_NE(failures.All().find("button 33095 of"), std::string::npos);
        EXPECT_NE(failures.All().find("is disabled"), std::string::npos);
    }
    m_Frame.log.clear();
    Drive::Command(33096);
    EXPECT_EQ(FrameCommands(), std::vector<std::string>{"33096/0"});
    CFailureCapture failures;
    Drive::Command(55555);
    EXPECT_NE(failures.All().find("no menu item or toolbar button"), std::string::npos);
}

TEST_F(FrameTest, BalloonTipKeepsTitleTextAndAnchorAndClosingEndsTheLoop) {
    Create(true);
    CBalloonTip tip;
    RECT view;
    m_Frame.view.GetWindowRect(&view);
    // The anchor is in screen coordinates, as GetWindowRect returned it.
    ASSERT_TRUE(tip.Create(m_Frame, u"Select entities", u"L-MB\t\tSelect Entities", POINT{view.right, view.bottom}));
    std::u16string title;
    std::u16string text;
    POINT anchor;
    ASSERT_EQ(FindBalloonTips(m_Frame).size(), 1u);
    ASSERT_TRUE(GetBalloonTip(tip.GetWindow(), &title, &text, &anchor));
    EXPECT_EQ(title, u"Select entities");
    EXPECT_EQ(text, u"L-MB\t\tSelect Entities");
    EXPECT_EQ(anchor, (POINT{view.right, view.bottom}));
    EXPECT_TRUE(IsWindowVisible(tip.GetWindow()));
    tip.MoveAnchor(POINT{5, 6});
    GetBalloonTip(tip.GetWindow(), nullptr, nullptr, &anchor);
    EXPECT_EQ(anchor, (POINT{5, 6}));
    tip.Destroy();
    EXPECT_TRUE(FindBalloonTips(m_Frame).empty());

    // The handle is copied so that it can still be tested once the frame is destroyed.
    const HWND frame = m_Frame;
    Drive::Close(frame);
    EXPECT_FALSE(IsWindow(frame));
    // The condition can never be met, so the loop ends through the quit posted in OnDestroy, and
    // the result is false.
    EXPECT_FALSE(Drive::RunLoopUntil([] { return false; }, 100));  // the quit ends the loop, no cap
}

}  // namespace
