// The 3D view: its size to the display, its paint, and its keys and mouse
// buttons to the input handler, through the running loop as a user gives
// them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MapEditor/Shell/DisplayView.h"
#include "MapEditor/Shell/tests/RecordingDisplay.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;
using namespace Platform::Win;

// A flat copy of what the tests compare, taken during the call because the handler gets the event
// only by reference.
struct SSeen {
    uint32_t Id = 0;
    uint32_t Value = 0;  // key value, or mouse flags
    int32_t Clicks = 0;
    int32_t X = 0, Y = 0;
};

// Stands in for the tools' input handler: it records each event in order and reports it as
// handled. The casts pick the fields by the event's real type, so Value holds the key data of a
// key or of a mouse event, and other events leave just their id.
class CRecordingInput final : public EToolsManager::IInputHandler {
public:
    bool AddInputDriven(Tw::IObject*) override { return false; }
    bool RemoveInputDriven(Tw::IObject*) override { return false; }
    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject*) override {
        SSeen seen;
        seen.Id = event.GetEventId();
        if (const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event)) seen.Value = static_cast<uint32_t>(key->m_KeyData);
        if (const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event)) {
            seen.Value = static_cast<uint32_t>(mouse->m_KeyData), seen.Clicks = mouse->m_Clicks, seen.X = mouse->m_X,
            seen.Y = mouse->m_Y;
        }
        Events.push_back(seen);
        return true;
    }
    std::vector<SSeen> Events;
};

// Lays out an 800x600 frame with two children: the view at (100, 50), 400x300 in size, and a panel
// over the left 100 pixels. The coordinate tests rely on these offsets. The recording display is
// not attached here; tests that need it call SetDisplay.
class DisplayViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Frame = W::CreateWindowEx(0, "TwWindow", u"frame", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
        ASSERT_NE(m_Frame, nullptr);
        m_View.SetInputHandler(&m_Input);
        ASSERT_NE(m_View.Create(m_Frame, W::RECT{100, 50, 500, 350}, u"", Editor::kDisplayViewStyle), nullptr);
        m_Other = W::CreateWindowEx(0, "TwWindow", u"panel", W::WS_CHILD | W::WS_VISIBLE, 0, 0, 100, 600, m_Frame);
    }
    // Destroying the frame takes its child windows, the view and the panel, with it.
    void TearDown() override { W::DestroyWindow(m_Frame); }

    // Declared first so that it is built before, and destroyed after, the members that use
    // windows.
    W::Drive::Session m_Session;
    HWND m_Frame = nullptr;
    HWND m_Other = nullptr;
    EditorTest::CRecordingDisplay m_Display;
    CRecordingInput m_Input;
    Editor::CGUI_DisplayView m_View;
};

TEST_F(DisplayViewTest, AltKeysArriveAsKeyDownsWithTheAltBit) {
    W::Drive::Key(m_View, 'B', W::Drive::ModAlt);
    std::vector<SSeen> downs;
    // Filters for B going down, so events of the Alt key itself or of releases do not disturb the
    // count.
    for (const SSeen& seen : m_Input.Events) {
        if (seen.Id == Tw::EventKeyDown && (seen.Value & 0xFFFF) == 'B') downs.push_back(seen);
    }
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].Value, 'B' | 0x20000u);
}

TEST_F(DisplayViewTest, ButtonsFocusTheViewAndCarryTheirButtonAndCount) {
    // The focus starts on the panel, so the check after the press proves that the press moved it.
    W::SetFocus(m_Other);
    W::Drive::Mouse(m_View, W::WM_LBUTTONDOWN + 6, 30, 40);  // middle down
    EXPECT_EQ(W::GetFocus(), m_View.m_hWnd);
    W::Drive::Mouse(m_View, W::WM_LBUTTONDOWN + 2, 5, 6);  // left double click
    ASSERT_EQ(m_Input.Events.size(), 2u);
    EXPECT_EQ(m_Input.Events[0].Id, Tw::EventMouseButtonDown);
    // The low word holds the changed button: 4 is the middle one here, 1 the left one below. The
    // mask leaves out modifier bits.
    EXPECT_EQ(m_Input.Events[0].Value & 0xFFFF, 4u);
    EXPECT_EQ(m_Input.Events[0].X, 30);
    EXPECT_EQ(m_Input.Events[0].Y, 40);
    EXPECT_EQ(m_Input.Events[1].Clicks, 2);
    EXPECT_EQ(m_Input.Events[1].Value & 0xFFFF, 1u);
}

TEST_F(DisplayViewTest, MovesOverOtherWindowsArriveInTheViewsCoordinates) {
    W::MSG move;
    move.hwnd = m_Other;
    move.message = W::WM_MOUSEMOVE;
    // The y position sits in the high word and x in the low one.
    move.lParam = (70 << 16) | 20;  // (20, 70) in the panel: left of the view
    // The move is reported as not taken, although the handler sees it.
    EXPECT_FALSE(m_View.ForwardMouseMessage(move));
    ASSERT_EQ(m_Input.Events.size(), 1u);
    EXPECT_EQ(m_Input.Events[0].Id, Tw::EventMouseMove);
    // The panel starts at the frame's origin and the view at (100, 50), so (20, 70) becomes (-80,
    // 20); the negative x is what puts the mouse outside.
    EXPECT_EQ(m_Input.Events[0].X, 20 - 100);
    EXPECT_EQ(m_Input.Events[0].Y, 70 - 50);
    EXPECT_FALSE(m_View.IsMouseInside());
    // The same path with the view as target: (10, 10) lies within its 400x300 area, so the inside
    // state has to flip.
    move.hwnd = m_View;
    move.lParam = (10 << 16) | 10;
    m_View.ForwardMouseMessage(move);
    EXPECT_TRUE(m_View.IsMouseInside());
}

// The wheel turns the camera only while the main frame is the active
// window and its filter allows it; otherwise it goes on to whoever else
// wants it.
TEST_F(DisplayViewTest, TheWheelReachesTheViewOnlyWhileTheFrameIsActive) {
    m_View.SetMainFrame(m_Frame);
    // A second top-level window, placed right of the frame, that can take the activation away from
    // it.
    const W::HWND elsewhere = W::CreateWindowEx(0, "TwWindow", u"other", W::WS_POPUP | W::WS_VISIBLE, 900, 0, 200, 200,
                                                nullptr);
    ASSERT_NE(elsewhere, nullptr);
    struct SCase {
        const char* name;
        W::HWND active;
        bool allowed;
        bool taken;
    };
    // Only the first case meets both conditions; each of the others breaks exactly one, so a
    // failure shows which check is gone.
    for (const SCase& c : {SCase{"frame active", m_Frame, true, true},
                           SCase{"frame active, not allowed", m_Frame, false, false},
                           SCase{"another window active", elsewhere, true, false}}) {
        W::SetActiveWindow(c.active);
        // Cleared in each round so that the count below belongs to this case alone.
        m_Input.Events.clear();
        W::MSG wheel{};
        wheel.hwnd = m_View;
        wheel.message = W::WM_MOUSEWHEEL;
        // The wheel distance is in the high word, 120 being one notch; the zero low word means no
        // buttons or modifiers.
        wheel.wParam = static_cast<W::WPARAM>(120) << 16;
        EXPECT_EQ(m_View.ForwardMouseMessage(wheel, c.allowed) != W::FALSE, c.taken) << c.name;
        EXPECT_EQ(m_Input.Events.size(), c.taken ? 1u : 0u) << c.name;
    }
    W::DestroyWindow(elsewhere);
}

// The display's in-view dialogs see the view's mouse and keys first; what
// they take does not reach the tools.
TEST_F(DisplayViewTest, TheDisplaysInViewDialogsTakeMessagesFirst) {
    m_View.SetDisplay(&m_Display);
    m_Display.TakesGUIMessages = true;
    // The press comes through the driven input and the move through ForwardMouseMessage, so both
    // ways into the view have to ask the display first.
    W::Drive::Mouse(m_View, W::WM_LBUTTONDOWN, 30, 40);
    W::MSG move;
    move.hwnd = m_View;
    move.message = W::WM_MOUSEMOVE;
    move.lParam = (45 << 16) | 35;
    m_View.ForwardMouseMessage(move);
    EXPECT_TRUE(m_Input.Events.empty());
    // Searched for instead of compared as a whole list, because the display may be offered other
    // messages too.
    EXPECT_NE(std::find(m_Display.GUIMessages.begin(), m_Display.GUIMessages.end(), W::WM_LBUTTONDOWN),
              m_Display.GUIMessages.end());
    EXPECT_NE(std::find(m_Display.GUIMessages.begin(), m_Display.GUIMessages.end(), W::WM_MOUSEMOVE),
              m_Display.GUIMessages.end());
    // The same press with the display declining: it now reaches the handler, which shows that the
    // display's answer was what held it back.
    m_Display.TakesGUIMessages = false;
    W::Drive::Mouse(m_View, W::WM_LBUTTONDOWN, 30, 40);
    ASSERT_FALSE(m_Input.Events.empty());
    EXPECT_EQ(m_Input.Events.back().Id, Tw::EventMouseButtonDown);
}

TEST_F(DisplayViewTest, SizesGoToTheDisplay) {
    W::Drive::Resize(m_View, 300, 200);  // no display yet: nothing to tell
    // Attaching the display does not replay the earlier 300x200 size; the exact list below would
    // show it.
    m_View.SetDisplay(&m_Display);
    W::Drive::Resize(m_View, 320, 240);
    // The resized view is painted again: through the display.
    EXPECT_EQ(m_Display.Calls, (std::vector<std::string>{"Resize 320x240", "ShowFrame"}));
}

}  // namespace
