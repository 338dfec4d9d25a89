// Static texts and frames, and scroll bars (size grips).  A static paints
// with what its parent answers to WM_CTLCOLORSTATIC: the text colour set in
// the DC and the brush returned (the button face when it answers nothing).
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// The low five bits of the style hold one kind as a number, not as separate flags, so they are
// masked out and compared as a whole.
constexpr DWORD kStaticKindMask = 0x1F;

void PaintStatic(HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    // Default colours go into the DC before the parent is asked, so whatever it sets in its answer
    // wins.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if (const HWND parent = GetParent(window); parent != nullptr && (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) != 0) {
        brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    }
    // The parent's handler may have destroyed the window.
    if (!IsWindow(window)) return;
    if (brush == nullptr) brush = GetSysColorBrush(COLOR_BTNFACE);
    // The background is filled for every kind. Only left, centred and right-aligned texts go
    // further; other kinds stay a plain filled area.
    FillRect(dc, &client, brush);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
    const DWORD kind = style & kStaticKindMask;
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT) return;
    const std::u16string text = GetWindowText(window);
    if (text.empty()) return;
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT));
    // The DC belongs to the caller, so the font it had is remembered and selected again after
    // drawing.
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, static_cast<HGDIOBJ>(font)) : nullptr;
    const UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    DrawText(dc, text, &client, align | DT_WORDBREAK);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
}

LRESULT StaticProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            // Copied so that EndPaint does not depend on the window object, which the parent's
            // colour handler may have destroyed.
            const HWND handle = window.handle;
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(handle, &paint);
            PaintStatic(handle, dc);
            EndPaint(handle, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintStatic(window.handle, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETTEXT: {
            // The default procedure stores the text first; the repaint requested next then reads
            // the new text through GetWindowText.
            const LRESULT result = DefWindowProcOf(window, message, wParam, lParam);
            InvalidateRect(window.handle, nullptr, TRUE);
            return result;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

// Registers both classes during static initialisation. Neither needs a control state: a static
// reads its text and style from the window, and scroll bars run on the default procedure alone.
const bool g_StaticClassesRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_STATIC, StaticProc, nullptr, nullptr});
    RegisterWindowClass(SWindowClass{WC_SCROLLBAR, DefWindowProcOf, nullptr, nullptr});
    return true;
}();

}  // namespace
}  // namespace Platform::Win
