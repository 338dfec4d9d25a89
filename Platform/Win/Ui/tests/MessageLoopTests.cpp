/*
 * Checks how a message loop hands messages to filters, window and idle handlers. A test registers
 * its loop with g_Module, posts messages or presses keys, then lets Drive pump the queue or run
 * the loop's own Run until a condition holds. Results are read from the filters' shared order
 * list, the idle counters and the window's log. The loop must be registered before Drive runs it.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Paint.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

class CRecordingFilter final : public CMessageFilter {
public:
    CRecordingFilter(std::vector<std::string>& order, std::string name, UINT eats)
        : m_Order(order), m_Name(std::move(name)), m_Eats(eats) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        // Messages below WM_USER, such as paints, pass unrecorded, so the order list holds just
        // what the test posted.
        if (msg->message < WM_USER) return FALSE;
        m_Order.push_back(m_Name);
        return msg->message == m_Eats ? TRUE : FALSE;
    }

private:
    // Shared by several filters to show their relative order; the vector must outlive them.
    std::vector<std::string>& m_Order;
    std::string m_Name;
    UINT m_Eats;
};

class CCountingIdle final : public CIdleHandler {
public:
    BOOL OnIdle() override {
        ++count;
        return FALSE;
    }
    int count = 0;
};

// The editor's own loop shape: it polls, offers each message to the
// filters, runs OnIdle once per burst and otherwise an idle callback.
class CPollingLoop final : public CMessageLoop {
public:
    int Run() override {
        // Starting as true gives one OnIdle even if no message ever arrives.
        bool idle = true;
        for (;;) {
            if (PeekMessage(&m_msg, nullptr, 0, 0, PM_REMOVE)) {
                if (m_msg.message == WM_QUIT) return static_cast<int>(m_msg.wParam);
                // Messages that do not count, such as mouse moves, leave the flag as it was
                // instead of clearing it, so a pending idle run is not lost.
                if (IsIdleMessage(&m_msg)) idle = true;
                if (!PreTranslateMessage(&m_msg)) {
                    TranslateMessage(&m_msg);
                    DispatchMessage(&m_msg);
                }
                // The queue is emptied before idling, which is why a burst of messages gets one
                // OnIdle and not one each.
                continue;
            }
            if (idle) {
                OnIdle(0);
                idle = false;
            } else {
                ++idleCallbacks;
            }
        }
    }
    int idleCallbacks = 0;
};

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Window.Create(nullptr, RECT{0, 0, 100, 100}, u"", WS_POPUP | WS_VISIBLE);
        // A new visible window is due for painting; validating it keeps that WM_PAINT out of the
        // counts.
        ValidateRect(m_Window, nullptr);
    }
    Drive::Session m_Session;
    CLoggingWindow m_Window;
};

TEST_F(MessageLoopTest, FiltersRunNewestFirstAndAHandledMessageIsNotDispatched) {
    std::vector<std::string> order;
    CRecordingFilter older(order, "older", WM_USER + 1);
    CRecordingFilter newer(order, "newer", WM_USER + 2);
    CMessageLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&newer);
    // Adding the same filter twice is refused, so it cannot see a message twice.
    EXPECT_FALSE(loop.AddMessageFilter(&newer));
    g_Module.AddMessageLoop(&loop);

    for (UINT m : {WM_USER, WM_USER + 1, WM_USER + 2}) PostMessage(m_Window, m);
    Drive::PumpPending();
    // WM_USER passes both filters and is dispatched. WM_USER + 1 passes newer and is eaten by
    // older. WM_USER + 2 is eaten by newer, so older never sees it.
    EXPECT_EQ(order, (std::vector<std::string>{"newer", "older", "newer", "older", "newer"}));
    EXPECT_EQ(m_Window.Count(WM_USER), 1);
    EXPECT_EQ(m_Window.Count(WM_USER + 1), 0);
    EXPECT_EQ(m_Window.Count(WM_USER + 2), 0);
    EXPECT_TRUE(loop.RemoveMessageFilter(&older));
    EXPECT_FALSE(loop.RemoveMessageFilter(&older));
}

TEST_F(MessageLoopTest, TranslateMessagePostsTheCharacterBeforeLaterInput) {
    CMessageLoop loop;
    g_Module.AddMessageLoop(&loop);
    m_Window.SetFocus();
    m_Window.log.clear();
    // The character is posted by TranslateMessage while the key-down is handled, yet must come
    // before the key-up.
    Drive::Key(m_Window, 'A', 0);
    Drive::Key(m_Window, 'A', Drive::ModShift);
    Drive::Key(m_Window, '7', Drive::ModControl);  // no character
    std::vector<std::string> keys;
    for (const SLogged& entry : m_Window.log) {
        if (entry.message == WM_CHAR) keys.push_back("char " + std::string(1, static_cast<char>(entry.wParam)));
        if (entry.message == WM_KEYDOWN) keys.push_back("down " + std::to_string(entry.wParam));
        if (entry.message == WM_KEYUP) keys.push_back("up " + std::to_string(entry.wParam));
    }
    // Codes 16 and 17 are Shift and Ctrl: a modifier goes down before its key and comes up after
    // it. Shift turns "a" into "A", and Ctrl+7 (55) yields no character.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 65", "char a", "up 65", "down 16", "down 65", "char A", "up 65",
                                              "up 16", "down 17", "down 55", "up 55", "up 17"}));
}

TEST_F(MessageLoopTest, IdleRunsOnceAfterABurstButNotAfterMouseMovesPaintsOrTheSystemTimer) {
    CPollingLoop loop;
    CCountingIdle idle;
    loop.AddIdleHandler(&idle);
    g_Module.AddMessageLoop(&loop);
    // One run of the loop; messages arrive at given passes.
    int passes = 0;
    std::vector<int> idleAt;
    EXPECT_TRUE(Drive::RunLoopUntil([&] {
        ++passes;
        // Samples at passes 19, 39, 59 and 79, just before each new batch, so a batch has had time
        // to settle.
        if (passes % 20 == 19) idleAt.push_back(idle.count);
        if (passes == 20) {
            for (int i = 0; i < 3; ++i) PostMessage(m_Window, WM_USER + static_cast<UINT>(i));
        }
        if (passes == 40) {
            // These four and the paint must all be delivered without setting the idle flag again.
            for (UINT quiet : {WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_SYSTIMER, WM_MOUSEMOVE}) PostMessage(m_Window, quiet);
            InvalidateRect(m_Window, nullptr, FALSE);
        }
        if (passes == 60) PostMessage(m_Window, WM_KEYUP, 'X');
        return passes >= 80;
    }));
    // The loop starts with a burst; then one per burst, none for the quiet ones.
    EXPECT_EQ(idleAt, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(m_Window.Count(WM_USER + 2), 1);
    EXPECT_EQ(m_Window.Count(WM_PAINT), 1);
    EXPECT_EQ(m_Window.Count(WM_SYSTIMER), 1);
    // The few messages and three OnIdle runs take a small part of the 80 passes; the rest reach
    // the idle callback.
    EXPECT_GT(loop.idleCallbacks, 60);
}

TEST_F(MessageLoopTest, RunLoopUntilRunsTheLoopsOwnRunAndItsCapFailsTheTest) {
    CPollingLoop loop;
    g_Module.AddMessageLoop(&loop);
    // The program's quit still ends the loop.
    PostQuitMessage(3);
    // The quit ends Run before the condition holds, giving false. No capture is needed because
    // this is not reported as a failure.
    EXPECT_FALSE(Drive::RunLoopUntil([] { return false; }));

    int checks = 0;
    {
        CFailureCapture failures;
        // The count only grows from 1, so the condition never holds and the cap of 50 passes stops
        // the loop.
        EXPECT_FALSE(Drive::RunLoopUntil([&] { return ++checks < 0; }, 50));
        EXPECT_EQ(failures.Count(), 1);
        EXPECT_NE(failures.All().find("did not hold within 50 passes"), std::string::npos) << failures.All();
    }
    // Slightly under 50, since passes such as the one for OnIdle do not count here.
    EXPECT_GE(loop.idleCallbacks, 45);
    // A loop nobody registered cannot run.
    g_Module.RemoveMessageLoop();
    CFailureCapture failures;
    // The condition would hold at once, so the failure can come only from the missing loop.
    EXPECT_FALSE(Drive::RunLoopUntil([] { return true; }));
    EXPECT_EQ(failures.Count(), 1);
}

TEST_F(MessageLoopTest, TheBaseLoopPollsFiltersAndIdlesOnce) {
    CMessageLoop loop;
    CCountingIdle idle;
    loop.AddIdleHandler(&idle);
    g_Module.AddMessageLoop(&loop);
    PostMessage(m_Window, WM_USER);
    int passes = 0;
    EXPECT_TRUE(Drive::RunLoopUntil([&] { return ++passes > 30; }));
    // The message was posted before the loop started, so the starting burst and this message share
    // a single idle run.
    EXPECT_EQ(idle.count, 1);
    EXPECT_EQ(m_Window.Count(WM_USER), 1);
}

}  // namespace
