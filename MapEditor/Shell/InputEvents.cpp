/*
 * Builds at most one engine event from one window message and keeps no state between calls.
 * TranslateInputMessage sorts the message into keyboard or mouse, and the helpers collect the
 * modifiers and the changed button. Key code or button flags go into the low part of m_KeyData and
 * the modifier bits are ORed in above them, so a receiver can split the two with a mask. Typed
 * characters carry no modifiers.
 */
#include "MapEditor/Shell/InputEvents.h"

#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {
namespace {

namespace W = Platform::Win;

// GetKeyState reports "held" in the top bit and the toggle state in the lowest one, so only 0x8000
// is tested; a nonzero test would also react to a toggled key.
bool KeyIsDown(int key) { return (W::GetKeyState(key) & 0x8000) != 0; }

uint32_t KeyModifiers() {
    uint32_t bits = 0;
    if (KeyIsDown(W::VK_SHIFT)) bits |= static_cast<uint32_t>(Tw::kKeyDataShift);
    if (KeyIsDown(W::VK_MENU)) bits |= static_cast<uint32_t>(Tw::kKeyDataAlt);
    if (KeyIsDown(W::VK_CONTROL)) bits |= static_cast<uint32_t>(Tw::kKeyDataCtrl);
    return bits;
}

// Mouse messages bring Shift and Ctrl in wParam but have no flag for Alt, which is therefore read
// from the keyboard state.
uint32_t MouseModifiers(WPARAM wParam) {
    uint32_t bits = 0;
    if ((wParam & W::MK_SHIFT) != 0) bits |= static_cast<uint32_t>(Tw::kKeyDataShift);
    if ((wParam & W::MK_CONTROL) != 0) bits |= static_cast<uint32_t>(Tw::kKeyDataCtrl);
    if (KeyIsDown(W::VK_MENU)) bits |= static_cast<uint32_t>(Tw::kKeyDataAlt);
    return bits;
}

// The button of a press, release or double click; 0 for others.
uint32_t ChangedButton(UINT message) {
    // The nine button messages are numbered in threes (down, up, double click) for left, right and
    // middle, so WM_LBUTTONDOWN + 7 is the middle button's release.
    switch (message) {
        case W::WM_LBUTTONDOWN: case W::WM_LBUTTONDOWN + 1: case W::WM_LBUTTONDOWN + 2: return static_cast<uint32_t>(Tw::kMouseButtonLeft);
        case W::WM_LBUTTONDOWN + 3: case W::WM_LBUTTONDOWN + 4: case W::WM_LBUTTONDOWN + 5: return static_cast<uint32_t>(Tw::kMouseButtonRight);
        case W::WM_LBUTTONDOWN + 6: case W::WM_LBUTTONDOWN + 7: case W::WM_LBUTTONDOWN + 8: return static_cast<uint32_t>(Tw::kMouseButtonMiddle);
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<Tw::CInputEvent> TranslateInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case W::WM_KEYDOWN:
        case W::WM_KEYDOWN + 1:  // WM_KEYUP
            // The key code is cut to 16 bits so that it cannot run into the modifiers: Alt+B gives
            // 0x42 | 0x20000 = 0x20042.
            return std::make_unique<Tw::CKeyEvent>(message == W::WM_KEYDOWN ? Tw::EventKeyDown : Tw::EventKeyUp,
                                                   static_cast<int32_t>((wParam & 0xFFFF) | KeyModifiers()));
        case W::WM_CHAR:
            return std::make_unique<Tw::CKeyPressEvent>(Tw::EventCharTyped, static_cast<int32_t>(wParam));
        default:
            break;
    }
    // Both bounds matter: the offset below is unsigned and would wrap for a smaller message, and a
    // larger one would be taken for a button.
    if (message < W::WM_MOUSEMOVE || message > W::WM_MOUSEWHEEL) return nullptr;

    const uint32_t offset = message - W::WM_MOUSEMOVE;  // 0 move, 1..9 buttons, 10 wheel
    std::unique_ptr<Tw::CMouseEvent> event;
    if (message == W::WM_MOUSEMOVE) {
        event = std::make_unique<Tw::CMouseEvent>();
        // The left and right flags of wParam have the engine's own values and pass through a mask;
        // the middle one differs (0x10 against 4) and is mapped by itself.
        uint32_t buttons = static_cast<uint32_t>(wParam) & (static_cast<uint32_t>(Tw::kMouseButtonLeft) | static_cast<uint32_t>(Tw::kMouseButtonRight));
        if ((wParam & W::MK_MBUTTON) != 0) buttons |= static_cast<uint32_t>(Tw::kMouseButtonMiddle);
        event->SetEventId(Tw::EventMouseMove);
        event->m_KeyData = static_cast<int32_t>(buttons);
    } else if (message == W::WM_MOUSEWHEEL) {
        event = std::make_unique<Tw::CMouseEvent>();
        event->SetEventId(Tw::EventMouseWheel);
        event->m_Delta = W::GET_WHEEL_DELTA_WPARAM(wParam);
    } else {
        // Taking 1 off skips the move message: a left double click has offset 3, and (3 - 1) % 3 =
        // 2.
        const uint32_t kind = (offset - 1) % 3;  // 0 down, 1 up, 2 double click
        event = std::make_unique<Tw::CMouseEvent>();
        event->SetEventId(kind == 1 ? Tw::EventMouseButtonUp : Tw::EventMouseButtonDown);
        event->m_KeyData = static_cast<int32_t>(ChangedButton(message));
        event->m_Clicks = kind == 2 ? 2 : 1;
    }
    // The cast to int16_t keeps the sign, as positions left of or above the window are negative:
    // 0xFFB0 becomes -80.
    event->m_X = static_cast<int16_t>(lParam & 0xFFFF);
    event->m_Y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    // Wheel messages give screen coordinates, unlike the other mouse messages. Without a window or
    // its rectangle they stay screen coordinates.
    if (message == W::WM_MOUSEWHEEL) {
        RECT rect;
        if (window != nullptr && W::GetWindowRect(window, &rect)) {
            event->m_X -= rect.left;
            event->m_Y -= rect.top;
        }
    }
    event->m_KeyData = static_cast<int32_t>(static_cast<uint32_t>(event->m_KeyData) | MouseModifiers(wParam));
    return event;
}

}  // namespace Editor
