// Keys and the mouse on the 3D view come through PeekMessage as queued
// messages with Win32 virtual keys, one WM_CHAR a typed character, and
// mouse moves that do not re-arm the idle notification.  The X server gets
// real input (XTest through wx's simulator); the tests wait for the
// messages, never for a time.

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Backends/Wx/WxInput.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;

TEST(WxKeys, WxKeyCodesBecomeWin32VirtualKeys) {
    struct SCase {
        int wx;
        int vk;
    };
    const SCase cases[] = {
        {WXK_F1, 112},           {WXK_F5, 116},           {WXK_F12, 123},   {WXK_LEFT, 37},     {WXK_UP, 38},
        {WXK_RIGHT, 39},         {WXK_DOWN, 40},          {WXK_INSERT, 45}, {WXK_DELETE, 46},   {WXK_NUMPAD_ADD, 107},
        {WXK_NUMPAD_SUBTRACT, 109}, {'`', 192},           {'a', 'A'},       {'Z', 'Z'},         {'7', '7'},
        {WXK_NUMPAD7, 103},      {WXK_RETURN, 13},        {WXK_ESCAPE, 27}, {WXK_SHIFT, 16},    {WXK_CONTROL, 17},
        {WXK_ALT, 18},           {'-', 189},              {'.', 190},       {WXK_MENU, 0},
    };
    for (const SCase& c : cases) EXPECT_EQ(Wx::VirtualKeyOf(c.wx), c.vk) << "wx key " << c.wx;
}

class CInputView : public CWindowImpl<CInputView> {
public:
    std::vector<MSG> input;
    BEGIN_MSG_MAP(CInputView)
        MESSAGE_RANGE_HANDLER(WM_KEYFIRST, WM_KEYLAST, OnInput)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnInput)
    END_MSG_MAP()
    LRESULT OnInput(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
        MSG msg{};
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        input.push_back(msg);
        return 0;
    }
    int Count(UINT message) const {
        int n = 0;
        for (const MSG& m : input) n += m.message == message ? 1 : 0;
        return n;
    }
};

class CInputFrame : public CWindowImpl<CInputFrame> {
public:
    int closes = 0;
    std::vector<std::pair<WORD, WORD>> commands;
    BEGIN_MSG_MAP(CInputFrame)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
        ++closes;
        handled = FALSE;
        return 0;
    }
};

// A loop written as the editor's: the idle notification runs once after
// input, then the loop waits; paint, mouse moves and timer messages do not
// re-arm it.
struct SLoop {
    std::function<bool(MSG*)> filter;  // the loop's PreTranslateMessage
    int idles = 0;
    bool idle = true;  // the loop's idle flag, kept across its runs
    std::vector<UINT> taken;

    bool RunUntil(const std::function<bool()>& done, int rounds = 200000) {
        for (int i = 0; i < rounds; ++i) {
            MSG msg;
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (idle) {
                    ++idles;
                    idle = false;
                    continue;
                }
                if (done()) return true;
                GetBackend().WaitForNativeEvent();
                continue;
            }
            if (CMessageLoop::IsIdleMessage(&msg)) idle = true;
            taken.push_back(msg.message);
            if (filter && filter(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return done();
    }
};

class WxInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CurrentBackend(), Backend::Wx);
        ASSERT_NE(m_Frame.Create(nullptr, RECT{100, 100, 500, 400}, u"Input", WS_OVERLAPPEDWINDOW), nullptr);
        ASSERT_NE(m_View.Create(m_Frame, RECT{0, 0, 200, 150}, u"", WS_CHILD | WS_VISIBLE), nullptr);
        m_Frame.ShowWindow(SW_SHOW);
        m_View.SetFocus();
        wxWindow* widget = Wx::MirrorWidget(m_View);
        ASSERT_NE(widget, nullptr);
        // The toplevel gets the X focus and the view the keyboard.
        ASSERT_TRUE(m_Loop.RunUntil([widget] { return widget->IsShownOnScreen() && wxWindow::FindFocus() == widget; }));
        m_View.input.clear();
    }
    void TearDown() override {
        if (m_Frame.IsWindow()) m_Frame.DestroyWindow();
    }

    CInputFrame m_Frame;
    CInputView m_View;
    SLoop m_Loop;
};

TEST_F(WxInput, KeysArriveThroughPeekMessageWithVirtualKeysAndOneCharacterEach) {
    wxUIActionSimulator input;
    for (const int key : {WXK_F5, WXK_LEFT, WXK_INSERT, WXK_DELETE, WXK_NUMPAD_ADD, WXK_NUMPAD_SUBTRACT}) {
        input.Char(key);
    }
    input.Text("ab");
    ASSERT_TRUE(m_Loop.RunUntil([this] { return m_View.Count(WM_KEYUP) >= 8; }));
    std::vector<WPARAM> downs;
    std::u16string typed;
    for (const MSG& m : m_View.input) {
        if (m.message == WM_KEYDOWN) downs.push_back(m.wParam);
        if (m.message == WM_CHAR) typed += static_cast<char16_t>(m.wParam);
    }
    EXPECT_EQ(downs, (std::vector<WPARAM>{116, 37, 45, 46, 107, 109, 'A', 'B'}));
    // The layout's characters, once each (numpad + and - type too).
    EXPECT_EQ(typed, u"+-ab");
}

// A key-up that another window took (a native chooser, another program)
// is made up for when the frame is active again: the key state follows the
// keyboard, and the focus hears the key-up, so a plain key typed next is
// no shortcut.
TEST_F(WxInput, ModifiersFollowTheKeyboardWhenTheFrameIsActiveAgain) {
    for (const int key : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
        MSG down{};
        down.hwnd = m_View;
        down.message = key == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN;
        down.wParam = static_cast<WPARAM>(key);
        TakeInputStateOf(down);
        ASSERT_LT(GetKeyState(key), 0) << key;
    }
    wxWindow* frame = Wx::MirrorWidget(m_Frame);
    ASSERT_NE(frame, nullptr);
    wxActivateEvent activated(wxEVT_ACTIVATE, true, frame->GetId());
    activated.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(activated);
    for (const int key : {VK_CONTROL, VK_SHIFT, VK_MENU}) ASSERT_GE(GetKeyState(key), 0) << key;
    ASSERT_TRUE(m_Loop.RunUntil([this] { return m_View.Count(WM_KEYUP) + m_View.Count(WM_SYSKEYUP) >= 3; }));
    std::vector<WPARAM> ups;
    for (const MSG& m : m_View.input) {
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) ups.push_back(m.wParam);
    }
    EXPECT_EQ(ups, (std::vector<WPARAM>{VK_SHIFT, VK_CONTROL, VK_MENU}));
}

TEST_F(WxInput, ABurstOfMouseMovesDoesNotRearmTheIdleNotification) {
    const int idlesBefore = m_Loop.idles;
    m_Loop.taken.clear();
    wxUIActionSimulator input;
    wxWindow* widget = Wx::MirrorWidget(m_View);
    const wxPoint screen = widget->ClientToScreen(wxPoint(0, 0));
    for (int i = 0; i < 20; ++i) input.MouseMove(screen.x + 10 + i * 3, screen.y + 20 + i);
    ASSERT_TRUE(m_Loop.RunUntil([this] { return m_View.Count(WM_MOUSEMOVE) >= 1 && !HasPendingMessages(); }));
    EXPECT_GE(m_View.Count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(m_Loop.idles, idlesBefore) << "taken: " << ::testing::PrintToString(m_Loop.taken);
    // A click is input again.
    input.MouseClick();
    ASSERT_TRUE(m_Loop.RunUntil([this] { return m_View.Count(WM_LBUTTONUP) >= 1; }));
    EXPECT_EQ(m_View.Count(WM_LBUTTONDOWN), 1);
    ASSERT_TRUE(m_Loop.RunUntil([] { return !HasPendingMessages(); }));
    EXPECT_GE(m_Loop.idles, idlesBefore + 1);
}

// The toolkit may drop the moves before a click on a busy loop; a button
// message still follows a move to its own point, and a second button
// message at the same point comes alone.
TEST_F(WxInput, AButtonMessageFollowsAMoveToItsPoint) {
    wxWindow* widget = Wx::MirrorWidget(m_View);
    const auto send = [widget](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(widget);
        widget->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_MOTION, 10, 12);
    send(wxEVT_LEFT_DOWN, 40, 30);
    send(wxEVT_LEFT_UP, 40, 30);
    send(wxEVT_RIGHT_DOWN, 41, 30);
    ASSERT_TRUE(m_Loop.RunUntil([this] { return m_View.Count(WM_RBUTTONDOWN) >= 1; }));
    std::vector<std::tuple<UINT, int, int>> got;
    for (const MSG& m : m_View.input) {
        if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) {
            got.emplace_back(m.message, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
        }
    }
    const std::vector<std::tuple<UINT, int, int>> expected = {
        {WM_MOUSEMOVE, 10, 12}, {WM_MOUSEMOVE, 40, 30},  {WM_LBUTTONDOWN, 40, 30},
        {WM_LBUTTONUP, 40, 30}, {WM_MOUSEMOVE, 41, 30}, {WM_RBUTTONDOWN, 41, 30}};
    EXPECT_EQ(got, expected);
}

// The frame's accelerator table 128 (the editor's resources) in the loop's
// filter: Ctrl+Z typed on the focused view becomes WM_COMMAND(32814, 1) on
// the frame, once, and the view gets no key-down of Z.
TEST_F(WxInput, AShortcutReachesTheFramesFilterOnceAndNotTheFocusedChild) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    const HACCEL table = LoadAccelerators(128);
    ASSERT_NE(table, nullptr);
    const HWND frame = m_Frame;
    m_Loop.filter = [frame, table](MSG* msg) { return TranslateAccelerator(frame, table, msg) != 0; };
    wxUIActionSimulator input;
    input.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(m_Loop.RunUntil([this] { return !m_Frame.commands.empty() && m_View.Count(WM_KEYUP) >= 2; }));
    EXPECT_EQ(m_Frame.commands, (std::vector<std::pair<WORD, WORD>>{{32814, 1}}));
    for (const MSG& m : m_View.input) {
        EXPECT_FALSE(m.message == WM_KEYDOWN && m.wParam == 'Z') << "the view got the key-down of Z";
        EXPECT_NE(m.message, WM_CHAR) << "the view got a character";
    }
    SetResourceLanguage(0);
}

// A modeless dialog of the editor's resources (192) that logs its commands.
class CModelessDialog : public CDialogImplBase {
public:
    CModelessDialog() : CDialogImplBase(192) {}
    std::vector<std::pair<WORD, WORD>> commands;
    BEGIN_MSG_MAP(CModelessDialog)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    int Count(WORD id, WORD code) const {
        int n = 0;
        for (const auto& c : commands) n += c.first == id && c.second == code ? 1 : 0;
        return n;
    }
};

// A loop registered as the program's: its filter takes F5.
class CFilterLoop : public CMessageLoop {
public:
    int taken = 0;
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == 116) {
            ++taken;
            return TRUE;
        }
        return CMessageLoop::PreTranslateMessage(msg);
    }
};

// Typing into a native edit of a modeless dialog: the loop's filters see
// each key first, what they leave the edit types, and each character gives
// one EN_CHANGE with the model's text following.
TEST_F(WxInput, TypingIntoANativeEditOfAModelessDialogReachesTheModelOneChangeACharacter) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    CFilterLoop loop;
    ASSERT_TRUE(g_Module.AddMessageLoop(&loop));
    CModelessDialog dialog;
    ASSERT_NE(dialog.Create(m_Frame), nullptr);
    dialog.ShowWindow(SW_SHOW);
    const HWND edit = dialog.GetDlgItem(1077);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    wxWindow* field = Wx::MirrorWidget(edit);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(m_Loop.RunUntil([field] { return field->IsShownOnScreen() && wxWindow::FindFocus() == field; }));
    dialog.commands.clear();

    wxUIActionSimulator input;
    input.Text("ab");
    input.Char(WXK_F5);
    ASSERT_TRUE(m_Loop.RunUntil([&] { return GetWindowText(edit) == u"ab" && loop.taken == 1; }));
    EXPECT_EQ(dialog.Count(1077, EN_CHANGE), 2);
    EXPECT_EQ(loop.taken, 1);
    // The key state followed the keys the field typed.
    EXPECT_GE(GetKeyState('A'), 0);
    dialog.DestroyWindow();
    g_Module.RemoveMessageLoop();
    SetResourceLanguage(0);
}

}  // namespace
