/*
 * Turns the window messages of the map view into calls on the display and events for the tools.
 * Keys and buttons arrive through OnInput, moves and the wheel through ForwardMouseMessage, and
 * both end in Dispatch. Dispatch asks the display first and translates the message for the input
 * handler only if the display left it. Either pointer may be null, so each is checked before use.
 */
#include "MapEditor/Shell/DisplayView.h"

#include "EDisplay/Services/Display/Display.h"
#include "Platform/Win/Ui/Gdi/DC.h"

namespace Editor {

namespace W = Platform::Win;

W::LRESULT CGUI_DisplayView::OnSize(UINT, WPARAM, LPARAM lParam, W::BOOL&) {
    const uint32_t width = W::LOWORD(static_cast<uintptr_t>(lParam));
    const uint32_t height = W::HIWORD(static_cast<uintptr_t>(lParam));
    // A minimised window reports 0 x 0; the display then keeps its last size.
    if (m_Display != nullptr && width > 0 && height > 0) m_Display->Resize(width, height);
    return 0;
}

W::LRESULT CGUI_DisplayView::OnPaint(UINT, WPARAM, LPARAM, W::BOOL&) {
    // Needed even when the display draws: beginning and ending the paint validates the window, and
    // without that WM_PAINT would keep coming.
    W::CPaintDC dc(m_hWnd);
    if (m_Display != nullptr) {
        m_Display->ShowFrame();
    } else {
        W::RECT client;
        GetClientRect(&client);
        W::CBrush brush;
        brush.CreateSolidBrush(kDisplayViewBackground);
        dc.FillRect(&client, brush);
    }
    return 0;
}

bool CGUI_DisplayView::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // The display's in-view dialogs first: what they take the tools do not see.
    if (m_Display != nullptr && m_Display->HandleGUIMessage(message, wParam, lParam)) return true;
    if (m_Input == nullptr) return false;
    const std::unique_ptr<Tw::CInputEvent> event = TranslateInputMessage(m_hWnd, message, wParam, lParam);
    return event != nullptr && m_Input->HandleInput(*event, nullptr);
}

W::LRESULT CGUI_DisplayView::OnInput(UINT message, WPARAM wParam, LPARAM lParam, W::BOOL&) {
    // Alt+key arrives as a system key: the tools see an ordinary key.
    if (message == W::WM_SYSKEYDOWN) message = W::WM_KEYDOWN;
    if (message == W::WM_SYSKEYUP) message = W::WM_KEYUP;
    // Leaves out the three button-up messages, so only presses and double clicks take the focus.
    if (message >= W::WM_LBUTTONDOWN && message <= W::WM_MBUTTONDBLCLK && message != W::WM_LBUTTONDOWN + 1 &&
        message != W::WM_RBUTTONUP && message != W::WM_LBUTTONDOWN + 7) {
        SetFocus();
    }
    Dispatch(message, wParam, lParam);
    return 0;
}

BOOL CGUI_DisplayView::ForwardMouseMessage(const W::MSG& message, bool wheelAllowed) {
    if (m_hWnd == nullptr) return W::FALSE;
    if (message.message == W::WM_MOUSEMOVE) {
        // Both halves are read as signed, since a point left of or above the window is negative:
        // 0xFFF6 is -10.
        W::POINT point{W::GET_X_LPARAM(message.lParam), static_cast<int16_t>((message.lParam >> 16) & 0xFFFF)};
        if (message.hwnd != nullptr && message.hwnd != m_hWnd) {
            W::ClientToScreen(message.hwnd, &point);
            W::ScreenToClient(m_hWnd, &point);
        }
        W::RECT client;
        GetClientRect(&client);
        m_MouseInside = point.x >= client.left && point.x < client.right && point.y >= client.top &&
                        point.y < client.bottom;
        // The cast to 16 bits keeps a negative x from spilling its sign bits into the y half.
        const LPARAM at = static_cast<LPARAM>(static_cast<uint16_t>(point.x)) |
                          static_cast<LPARAM>(static_cast<uint16_t>(point.y)) << 16;
        Dispatch(W::WM_MOUSEMOVE, message.wParam, at);
        return W::FALSE;  // others may want the move too
    }
    if (message.message == W::WM_MOUSEWHEEL && wheelAllowed) {
        if (m_MainFrame != nullptr && W::GetActiveWindow() != m_MainFrame) return W::FALSE;
        Dispatch(W::WM_MOUSEWHEEL, message.wParam, message.lParam);
        return W::TRUE;
    }
    return W::FALSE;
}

}  // namespace Editor
