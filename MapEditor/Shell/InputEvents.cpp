#include "MapEditor/Shell/InputEvents.h"

#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {
namespace {

namespace W = Platform::Win;

bool KeyIsDown(int key) { return (W::GetKeyState(key) & 0x8000) != 0; }

uint32_t KeyModifiers() {
    uint32_t bits = 0;
    if (KeyIsDown(W::VK_SHIFT)) bits |= InputShift;
    if (KeyIsDown(W::VK_MENU)) bits |= InputAlt;
    if (KeyIsDown(W::VK_CONTROL)) bits |= InputControl;
    return bits;
}

uint32_t MouseModifiers(WPARAM wParam) {
    uint32_t bits = 0;
    if ((wParam & W::MK_SHIFT) != 0) bits |= InputShift;
    if ((wParam & W::MK_CONTROL) != 0) bits |= InputControl;
    if (KeyIsDown(W::VK_MENU)) bits |= InputAlt;
    return bits;
}

// The button of a press, release or double click; 0 for others.
uint32_t ChangedButton(UINT message) {
    switch (message) {
        case W::WM_LBUTTONDOWN: case W::WM_LBUTTONDOWN + 1: case W::WM_LBUTTONDOWN + 2: return InputButtonLeft;
        case W::WM_LBUTTONDOWN + 3: case W::WM_LBUTTONDOWN + 4: case W::WM_LBUTTONDOWN + 5: return InputButtonRight;
        case W::WM_LBUTTONDOWN + 6: case W::WM_LBUTTONDOWN + 7: case W::WM_LBUTTONDOWN + 8: return InputButtonMiddle;
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<CInputEvent> TranslateInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case W::WM_KEYDOWN:
        case W::WM_KEYDOWN + 1:  // WM_KEYUP
            return std::make_unique<CKeyEvent>(message == W::WM_KEYDOWN ? InputKeyDown : InputKeyUp,
                                               static_cast<uint32_t>(wParam & 0xFFFF) | KeyModifiers());
        case W::WM_CHAR:
            return std::make_unique<CKeyPressEvent>(static_cast<uint32_t>(wParam));
        default:
            break;
    }
    if (message < W::WM_MOUSEMOVE || message > W::WM_MOUSEWHEEL) return nullptr;

    const uint32_t offset = message - W::WM_MOUSEMOVE;  // 0 move, 1..9 buttons, 10 wheel
    std::unique_ptr<CMouseEvent> event;
    if (message == W::WM_MOUSEMOVE) {
        event = std::make_unique<CMouseEvent>(InputMouseMove);
        uint32_t buttons = static_cast<uint32_t>(wParam) & (InputButtonLeft | InputButtonRight);
        if ((wParam & W::MK_MBUTTON) != 0) buttons |= InputButtonMiddle;
        event->Flags = buttons;
    } else if (message == W::WM_MOUSEWHEEL) {
        event = std::make_unique<CMouseEvent>(InputMouseWheel);
        event->WheelDelta = W::GET_WHEEL_DELTA_WPARAM(wParam);
    } else {
        const uint32_t kind = (offset - 1) % 3;  // 0 down, 1 up, 2 double click
        event = std::make_unique<CMouseEvent>(kind == 1 ? InputMouseUp : InputMouseDown);
        event->Flags = ChangedButton(message);
        event->ClickCount = kind == 2 ? 2 : 1;
    }
    event->X = static_cast<int16_t>(lParam & 0xFFFF);
    event->Y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    if (message == W::WM_MOUSEWHEEL) {
        RECT rect;
        if (window != nullptr && W::GetWindowRect(window, &rect)) {
            event->X -= rect.left;
            event->Y -= rect.top;
        }
    }
    event->Flags |= MouseModifiers(wParam);
    return event;
}

}  // namespace Editor
