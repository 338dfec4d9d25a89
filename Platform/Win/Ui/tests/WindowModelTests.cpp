/*
 * Takes windows through creation, messaging, painting, placement, focus, subclassing and
 * destruction, and checks what each step sends, returns and leaves behind. Tests that watch
 * messages use a logging window, which records a message and then asks the test's answer lambda:
 * true ends the message with the given result, false lets default handling go on. Sent messages
 * can be checked right after the call, while posted ones and paints must first be taken from the
 * queue. Logs are cleared before a step so that setup messages do not count towards it.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include <set>

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

constexpr DWORD kTopStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

// GoogleTest builds a new fixture for each test, so the session starts before the test body and
// outlives the windows declared in it. Checks such as the empty AllWindows list or the untouched
// Shift state rely on that fresh start.
class WindowModelTest : public ::testing::Test {
protected:
    Drive::Session m_Session;
};

TEST_F(WindowModelTest, CreateSendsCreateFirstAndDestroyGoesParentChildrenFinal) {
    std::vector<std::string> events;
    CLoggingWindow parent;
    parent.events = &events;
    parent.name = "parent";
    HWND seenInCreate = nullptr;
    parent.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_CREATE) {
            // The handle is copied during WM_CREATE to show that m_hWnd is already set then,
            // before Create has returned.
            seenInCreate = parent.m_hWnd;
            // The rectangle passed to Create holds edges, the CREATESTRUCT a size: 310 - 10 = 300.
            EXPECT_EQ(reinterpret_cast<CREATESTRUCT*>(lParam)->cx, 300);
        }
        return false;
    };
    ASSERT_NE(parent.Create(nullptr, RECT{10, 20, 310, 220}, u"Parent", kTopStyle), nullptr);
    EXPECT_EQ(seenInCreate, parent.m_hWnd);
    EXPECT_EQ(events.front(), "parent:" + std::to_string(WM_CREATE));
    CLoggingWindow first;
    CLoggingWindow second;
    first.events = second.events = &events;
    first.name = "first";
    second.name = "second";
    first.Create(parent, RECT{0, 0, 50, 50}, u"", kChildStyle, 0, 11);
    second.Create(parent, RECT{0, 0, 50, 50}, u"", kChildStyle, 0, 12);
    events.clear();

    // Destruction clears m_hWnd in the window objects, so the handle is kept here for the checks
    // on the dead window.
    const HWND parentHandle = parent.m_hWnd;
    EXPECT_TRUE(parent.DestroyWindow());
    std::vector<std::string> order;
    for (const std::string& e : events) {
        if (e.find(":" + std::to_string(WM_DESTROY)) != std::string::npos || e.find(":final") != std::string::npos) {
            order.push_back(e);
        }
    }
    const std::string destroy = ":" + std::to_string(WM_DESTROY);
    // WM_DESTROY travels from the parent down, while the final messages come from the children up.
    // A parent's OnFinalMessage can therefore count on its children being finished.
    EXPECT_EQ(order, (std::vector<std::string>{"parent" + destroy, "first" + destroy, "second" + destroy, "first:final",
                                               "second:final", "parent:final"}));
    EXPECT_FALSE(IsWindow(parentHandle));
    EXPECT_EQ(first.m_hWnd, nullptr);
    // Sending to a destroyed handle is harmless and gives 0.
    EXPECT_EQ(SendMessage(parentHandle, WM_USER), 0);
}

TEST_F(WindowModelTest, CreateAnsweringMinusOneGivesNoWindow) {
    CLoggingWindow window;
    window.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        // The result is set for each message but counts just for WM_CREATE, because the logging
        // window ignores it when the lambda returns false.
        result = -1;
        return message == WM_CREATE;
    };
    EXPECT_EQ(window.Create(nullptr, RECT{0, 0, 10, 10}, u"", kTopStyle), nullptr);
    EXPECT_EQ(window.m_hWnd, nullptr);
    // The refused window still gets its WM_DESTROY, so cleanup written there also runs when
    // creation fails.
    EXPECT_EQ(window.Count(WM_DESTROY), 1);
    EXPECT_TRUE(AllWindows().empty());
}

TEST_F(WindowModelTest, HandlesAreNeverReused) {
    std::set<HWND> seen;
    for (int i = 0; i < 20; ++i) {
        // Each window is destroyed before the next is made, which gives the handle every chance to
        // come back; the set's insert would then report a duplicate.
        const HWND window = CreateWindowEx(0, "TwWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(seen.insert(window).second);
        // Graphics know a live window by its native handle, a gone one not.
        const Platform::NativeWindow native = ToNativeWindow(window);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(FromNativeWindow(native), window);
        DestroyWindow(window);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(ToNativeWindow(window), nullptr);
        EXPECT_EQ(FromNativeWindow(native), nullptr);
    }
    EXPECT_EQ(FromNativeWindow(nullptr), nullptr);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr), nullptr);
    // WS_CHILD without a parent is refused, just like an unknown class name.
    EXPECT_EQ(CreateWindowEx(0, "TwWindow", u"", WS_CHILD, 0, 0, 1, 1, nullptr), nullptr);
}

TEST_F(WindowModelTest, SendsAreSynchronousAndReentrantPostsKeepTheirOrder) {
    CLoggingWindow window;
    window.answer = [&window](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == WM_USER) {
            // A send from inside a send comes back at once.
            result = 10 + SendMessage(window, WM_USER + 1, wParam + 1);
            return true;
        }
        if (message == WM_USER + 1) {
            result = static_cast<LRESULT>(wParam) * 2;
            return true;
        }
        return false;
    };
    window.Create(nullptr, RECT{0, 0, 100, 100}, u"", WS_POPUP);
    // The 4 goes on as 5 to the inner send, which doubles it to 10; the outer handler adds 10 and
    // returns 20.
    EXPECT_EQ(SendMessage(window, WM_USER, 4), 20);

    window.log.clear();
    for (WPARAM i = 0; i < 5; ++i) PostMessage(window, WM_APP + static_cast<UINT>(i), i);
    // Posting only queues: the window sees nothing until the queue is pumped.
    EXPECT_TRUE(window.log.empty());
    Drive::PumpPending();
    ASSERT_EQ(window.log.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(window.log[i].message, WM_APP + i);
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t{999999}), WM_USER));
}

TEST_F(WindowModelTest, PaintComesOnlyWhenTheQueueIsEmptyAndBeginPaintValidates) {
    CLoggingWindow window;
    int erased = 0;
    window.answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message == WM_ERASEBKGND) {
            ++erased;
            result = 1;
            return true;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            EXPECT_NE(BeginPaint(window, &paint), nullptr);
            // Both paints in this test invalidate the same rectangle, so this check holds for the
            // dispatched paint and for the one from UpdateWindow.
            EXPECT_EQ(paint.rcPaint, (RECT{5, 5, 20, 20}));
            EndPaint(window, &paint);
            return true;
        }
        return false;
    };
    window.Create(nullptr, RECT{0, 0, 100, 100}, u"", WS_POPUP | WS_VISIBLE);
    // Clears whatever the first showing left to paint; otherwise it could merge with the dirty
    // rectangle and rcPaint would be larger than expected.
    ValidateRect(window, nullptr);
    const RECT dirty{5, 5, 20, 20};
    // The area is invalidated before the message is posted, so WM_USER arriving first shows that
    // paint waits for the queue and not for its turn.
    InvalidateRect(window, &dirty, TRUE);
    PostMessage(window, WM_USER);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    // Painting is pending until the window validates itself.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    // Dispatching runs the lambda, where BeginPaint sends WM_ERASEBKGND because the area was
    // invalidated with TRUE, and validates it, so the next peek finds nothing.
    DispatchMessage(&msg);
    EXPECT_EQ(erased, 1);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // UpdateWindow paints at once; a valid or hidden window is not painted.
    window.log.clear();
    // With FALSE no erase is asked for, which is why the erase count stays at 1.
    InvalidateRect(window, &dirty, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(window.Count(WM_PAINT), 1);
    UpdateWindow(window);
    EXPECT_EQ(window.Count(WM_PAINT), 1);
    EXPECT_EQ(erased, 1);
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowModelTest, PlacementSizesCoordinatesAndStyles) {
    CLoggingWindow frame;
    frame.Create(nullptr, RECT{100, 50, 500, 350}, u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The client area lies inside the frame and caption.
    RECT client;
    frame.GetClientRect(&client);
    // The frame takes 4 on the left, right and bottom and 24 at the top: 400 - 8 = 392 wide and
    // 300 - 28 = 272 high.
    EXPECT_EQ(client, (RECT{0, 0, 400 - 8, 300 - 24 - 4}));
    CLoggingWindow child;
    child.Create(frame, RECT{10, 20, 110, 70}, u"", kChildStyle | WS_BORDER, WS_EX_CLIENTEDGE, 5);
    POINT point{0, 0};
    child.ClientToScreen(&point);
    // Adds up the frame's origin, its frame or caption, the child's position and the child's own
    // 3-wide edge: x is 117, y is 97.
    EXPECT_EQ(point, (POINT{100 + 4 + 10 + 3, 50 + 24 + 20 + 3}));
    child.ScreenToClient(&point);
    EXPECT_EQ(point, (POINT{0, 0}));
    RECT rect;
    child.GetWindowRect(&rect);
    // The window rectangle includes the child's edge, so it starts 3 before the client origin, at
    // 114, 94.
    EXPECT_EQ(rect, (RECT{114, 94, 214, 144}));
    EXPECT_EQ(GetDlgItem(frame, 5), child.m_hWnd);
    EXPECT_EQ(child.GetParent(), frame.m_hWnd);

    // A size change sends WM_SIZE with the client size; a move alone does not.
    child.log.clear();
    // The size repeats the 100 x 50 from creation, so this is purely a move.
    child.MoveWindow(30, 40, 100, 50);
    EXPECT_EQ(child.Count(WM_SIZE), 0);
    EXPECT_EQ(child.Count(WM_MOVE), 1);
    child.MoveWindow(30, 40, 120, 60);
    ASSERT_EQ(child.Count(WM_SIZE), 1);
    // Another message may follow WM_SIZE, so it is looked for in the last two entries.
    const SLogged& size = child.log.back().message == WM_SIZE ? child.log.back() : child.log[child.log.size() - 2];
    EXPECT_EQ(size.wParam, SIZE_RESTORED);
    // The edge of 3 on each side comes off the new size, giving 114 x 54.
    EXPECT_EQ(size.lParam, MAKELPARAM(120 - 6, 60 - 6));

    // Positions and sizes from stored settings can be anything: they are
    // held within 2^29 so no edge overflows.
    child.SetWindowPos(nullptr, INT32_MAX - 640, INT32_MIN, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The position from the call before stays in force, so adding this width to it unlimited would
    // pass the 32-bit range.
    child.SetWindowPos(nullptr, 0, 0, INT32_MAX, INT32_MAX, SWP_NOMOVE | SWP_NOZORDER);
    RECT far{};
    child.GetWindowRect(&far);
    // Widened to 64 bits before subtracting, so that the check itself cannot overflow.
    EXPECT_LE(static_cast<int64_t>(far.right) - far.left, int64_t{1} << 29);
    EXPECT_GE(far.right, far.left);
    EXPECT_GE(far.bottom, far.top);
    child.MoveWindow(30, 40, 120, 60);

    // Replaces the whole style, so leaving out WS_VISIBLE hides the child.
    child.SetWindowLongPtr(GWL_STYLE, WS_CHILD);
    EXPECT_EQ(child.GetStyle(), WS_CHILD);
    EXPECT_FALSE(child.IsWindowVisible());
    EXPECT_TRUE(child.ModifyStyle(0, WS_VISIBLE));
    EXPECT_TRUE(child.IsWindowVisible());

    // Minimised, the client area is empty and WM_SIZE says so.
    frame.log.clear();
    frame.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(frame.IsIconic());
    EXPECT_EQ(frame.log.back().wParam, SIZE_MINIMIZED);
    frame.GetClientRect(&client);
    EXPECT_EQ(client, RECT{});
    frame.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(frame.IsIconic());
}

TEST_F(WindowModelTest, FocusCaptureActivationAndKeyStateHoldState) {
    CLoggingWindow frame;
    frame.Create(nullptr, RECT{0, 0, 300, 300}, u"", kTopStyle);
    EXPECT_EQ(GetActiveWindow(), frame.m_hWnd);
    CLoggingWindow a;
    CLoggingWindow b;
    a.Create(frame, RECT{0, 0, 10, 10}, u"", kChildStyle, 0, 1);
    b.Create(frame, RECT{0, 0, 10, 10}, u"", kChildStyle, 0, 2);
    a.SetFocus();
    EXPECT_EQ(GetFocus(), a.m_hWnd);
    // SetFocus returns the window that had the focus before; SetCapture below does the same for
    // the capture.
    EXPECT_EQ(b.SetFocus(), a.m_hWnd);
    EXPECT_EQ(a.log.back().message, WM_KILLFOCUS);
    // WM_KILLFOCUS names the window that gains the focus in wParam.
    EXPECT_EQ(reinterpret_cast<HWND>(a.log.back().wParam), b.m_hWnd);
    EXPECT_EQ(b.log.back().message, WM_SETFOCUS);
    // Disabling the focus window takes the focus away.
    b.EnableWindow(FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(b.IsWindowEnabled());

    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(b.SetCapture(), a.m_hWnd);
    EXPECT_EQ(a.log.back().message, WM_CAPTURECHANGED);
    EXPECT_EQ(GetCapture(), b.m_hWnd);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(b.log.back().message, WM_CAPTURECHANGED);

    // The keyboard state follows the keys as the loop takes them.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    Drive::KeyDown(a, VK_SHIFT);
    // The top bit of the 16-bit state means the key is down, which makes the value negative. The
    // lowest bit flips with each press, so it stays 1 after the release.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1);
    Drive::KeyUp(a, VK_SHIFT);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 1);
    Drive::Key(a, 'A', Drive::ModControl);
    // The mask looks at the down bit alone, since the press may have flipped Control's toggle bit.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetKeyState('A') & 1, 1);
}

// Handles just WM_USER and lets other messages through to the maps below it. The events pointer
// must be set before attaching, as both handlers use it unchecked.
class CSubclassWindow : public CWindowImpl<CSubclassWindow> {
public:
    std::vector<std::string>* events = nullptr;
    BEGIN_MSG_MAP(CSubclassWindow)
        MESSAGE_HANDLER(WM_USER, OnUser)
    END_MSG_MAP()
    LRESULT OnUser(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        events->push_back("subclass");
        // The older maps still see what this one passes on.
        return wParam != 0 ? DefWindowProc(WM_USER, wParam, lParam) + 100 : 1;
    }
    void OnFinalMessage(HWND) override { events->push_back("subclass:final"); }
};

TEST_F(WindowModelTest, SubclassesRunNewestFirstAndChainToOlderMaps) {
    std::vector<std::string> events;
    CLoggingWindow window;
    window.events = &events;
    window.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 7;
        return message == WM_USER;
    };
    window.Create(nullptr, RECT{0, 0, 10, 10}, u"", WS_POPUP);
    CSubclassWindow subclass;
    subclass.events = &events;
    ASSERT_TRUE(subclass.SubclassWindow(window));
    events.clear();
    EXPECT_EQ(SendMessage(window, WM_USER, 0), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"subclass"}));
    events.clear();
    // A nonzero wParam is passed down: the window's own map answers 7 and the subclass adds 100.
    EXPECT_EQ(SendMessage(window, WM_USER, 1), 107);
    EXPECT_EQ(events, (std::vector<std::string>{"subclass", "window:" + std::to_string(WM_USER)}));
    EXPECT_EQ(subclass.UnsubclassWindow(), window.m_hWnd);
    // Once detached, the subclass is out of the chain and the window's 7 comes back unchanged.
    EXPECT_EQ(SendMessage(window, WM_USER, 0), 7);

    subclass.SubclassWindow(window);
    events.clear();
    window.DestroyWindow();
    EXPECT_EQ(events.back(), "window:final");
    // As window:final is the last entry, finding this one anywhere means the subclass was told
    // first.
    EXPECT_NE(std::find(events.begin(), events.end(), "subclass:final"), events.end());
}

TEST_F(WindowModelTest, AWindowObjectThatGoesFirstLeavesItsWindowSafe) {
    HWND window = nullptr;
    {
        CLoggingWindow object;
        // The handle is kept outside the block because the window outlives its C++ object;
        // messages sent to it afterwards must no longer reach that object.
        window = object.Create(nullptr, RECT{0, 0, 10, 10}, u"", WS_POPUP);
    }
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(SetWindowText(window, u"still here"));
    EXPECT_EQ(GetWindowText(window), u"still here");
    EXPECT_TRUE(DestroyWindow(window));
}

}  // namespace
