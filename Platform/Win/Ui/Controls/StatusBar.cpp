/*
 * Implements the status bar window class and the wrapper methods that talk to it. Pane texts,
 * right edges and the simple flag live in the SStatusBarState attached to the window; the
 * CStatusBarCtrl methods reach them through SendMessage, and StatusBarProc answers. A handler that
 * changes this state also reports the change to the backend. Create depends on the static
 * initialiser having registered the class.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

// SB_SETTEXT for this pane number writes slot 0, so the simple text and the first pane share
// storage.
constexpr size_t kStatusSimplePane = 255;
constexpr int kStatusMaxParts = 256;

// Grows the list on demand, so a text can be set before SB_SETPARTS has declared its pane. The
// reference holds only until texts is next resized.
std::u16string& StatusPaneText(SStatusBarState& state, size_t pane) {
    if (pane >= state.texts.size()) state.texts.resize(pane + 1);
    return state.texts[pane];
}

// A status bar sits at the bottom of its parent, across its width.
void PlaceStatusBar(SWindow& window) {
    if ((window.style & CCS_NOPARENTALIGN) != 0 || window.parent == nullptr) return;
    RECT client;
    GetClientRect(window.parent, &client);
    const RECT wanted{0, client.bottom - kStatusBarHeight, client.right, client.bottom};
    // Moving the bar can bring another WM_SIZE back into this function; the comparison ends that
    // round trip once the bar is in place.
    if (window.rect == wanted) return;
    SetWindowPos(window.handle, nullptr, wanted.left, wanted.top, wanted.Width(), wanted.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT StatusBarProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SStatusBarState*>(window.control.get());
    const auto changed = [&window] { GetBackend().WindowChanged(window.handle, WindowChangeControl); };
    switch (message) {
        case WM_SIZE:
            PlaceStatusBar(window);
            return 0;
        case SB_SETPARTS: {
            const int count = static_cast<int>(wParam);
            const int* edges = reinterpret_cast<const int*>(lParam);
            if (count < 1 || count > kStatusMaxParts || edges == nullptr) return FALSE;
            state->rightEdges.assign(edges, edges + count);
            // Going from 4 parts to 2 drops the last two texts; growing adds empty ones.
            state->texts.resize(static_cast<size_t>(count));
            changed();
            return TRUE;
        }
        case SB_GETPARTS: {
            int* edges = reinterpret_cast<int*>(lParam);
            // With three edges stored and wParam 2, two are copied and 3 is returned. With no
            // edges stored nothing is copied and the answer is 1.
            const size_t n = std::min(static_cast<size_t>(wParam), state->rightEdges.size());
            if (edges != nullptr) std::copy_n(state->rightEdges.begin(), n, edges);
            return static_cast<LRESULT>(std::max<size_t>(state->rightEdges.size(), 1));
        }
        case SB_SETTEXT: {
            const size_t pane = wParam & 0xFF;
            const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
            StatusPaneText(*state, pane == kStatusSimplePane ? 0 : pane) = text != nullptr ? text : u"";
            changed();
            return TRUE;
        }
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH: {
            const size_t pane = wParam & 0xFF;
            // Reading an unknown pane gives empty text and does not grow the list. For SB_GETTEXT
            // the caller's buffer must hold the text plus a terminator.
            const std::u16string text = pane < state->texts.size() ? state->texts[pane] : std::u16string();
            if (message == SB_GETTEXT) {
                if (char16_t* buffer = reinterpret_cast<char16_t*>(lParam)) {
                    text.copy(buffer, text.size());
                    buffer[text.size()] = 0;
                }
            }
            return static_cast<LRESULT>(text.size());
        }
        case SB_SIMPLE:
            state->simple = wParam != 0;
            changed();
            return 0;
        case WM_SETTEXT:
            // The window text doubles as the text of pane 0; the default procedure still gets the
            // message afterwards.
            StatusPaneText(*state, 0) = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
            changed();
            return DefWindowProcOf(window, message, wParam, lParam);
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

// The bool only gives the lambda a reason to run during static initialisation.
const bool g_StatusBarClassRegistered = [] {
    RegisterWindowClass(SWindowClass{STATUSCLASSNAME, StatusBarProc,
                                     [] { return std::unique_ptr<SControlState>(new SStatusBarState); }, nullptr});
    return true;
}();

}  // namespace

HWND CStatusBarCtrl::Create(HWND parent, std::u16string_view text, DWORD style, int id) {
    m_hWnd = CreateWindowEx(0, STATUSCLASSNAME, text, style | WS_CHILD, 0, 0, 0, kStatusBarHeight, parent, id);
    if (m_hWnd != nullptr && !text.empty()) SetText(0, text);
    return m_hWnd;
}

BOOL CStatusBarCtrl::SetText(int pane, std::u16string_view text, int type) {
    // A string_view need not end in a zero, but the message passes a bare pointer. The copy
    // supplies the terminator and lives until SendMessage returns.
    const std::u16string copy(text);
    // Pane 2 with type 0x0100 packs to 0x0102; StatusBarProc reads back only the low byte.
    return static_cast<BOOL>(SendMessage(SB_SETTEXT, static_cast<WPARAM>((pane & 0xFF) | (type & 0xFF00)),
                                         reinterpret_cast<LPARAM>(copy.c_str())));
}

std::u16string CStatusBarCtrl::GetText(int pane) const {
    const LRESULT length = SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(pane));
    // The extra unit takes the terminator that SB_GETTEXT writes, and the resize below cuts it off
    // again.
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    SendMessage(SB_GETTEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
    return text;
}

}  // namespace Platform::Win
