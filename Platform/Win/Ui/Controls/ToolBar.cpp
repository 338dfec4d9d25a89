/*
 * Implements the toolbar window class and a simulated button click. ToolBarProc keeps the buttons,
 * button size, image list and notification target in the SToolBarState attached to the window.
 * Messages name a button either by command, which FindToolButton resolves, or by its index in the
 * list. Commands go to the notification target, which starts as the parent and can be redirected
 * by TB_SETPARENT.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"

namespace Platform::Win {
namespace {

// Room around a button's image.
constexpr int kToolButtonPadding = 7;

// Separators are skipped because their command value does not identify a button; without the test
// a separator with the same number could be returned. The first match wins when a command occurs
// twice. The pointer goes into the vector, so adding buttons can invalidate it.
SToolBarButton* FindToolButton(SToolBarState& state, WPARAM command) {
    for (SToolBarButton& button : state.buttons) {
        if (button.style != BTNS_SEP && button.command == static_cast<int>(command)) return &button;
    }
    return nullptr;
}

// Sets or clears one bit and leaves the others alone: state 0x04 with bit 0x01 becomes 0x05 when
// on, and 0x04 again when off. An unknown command gives FALSE and no report to the backend.
LRESULT SetToolButtonState(SWindow& window, WPARAM command, BYTE bit, bool on) {
    auto* state = static_cast<SToolBarState*>(window.control.get());
    SToolBarButton* button = FindToolButton(*state, command);
    if (button == nullptr) return FALSE;
    button->state = static_cast<BYTE>(on ? button->state | bit : button->state & ~bit);
    GetBackend().WindowChanged(window.handle, WindowChangeControl);
    return TRUE;
}

// Fits the window to its shown buttons: their sizes add up along the bar, and the other direction
// is one button plus 4. Two 23 by 22 buttons in a horizontal bar give 46 by 26, plus
// kToolBarSeparatorWidth for each shown separator. Hidden entries take no room, and the position
// is kept.
void AutoSizeToolBar(SWindow& window) {
    auto* state = static_cast<SToolBarState*>(window.control.get());
    if ((window.style & CCS_NORESIZE) != 0) return;
    const bool vertical = (window.style & CCS_VERT) != 0;
    int length = 0;
    for (const SToolBarButton& button : state->buttons) {
        if ((button.state & TBSTATE_HIDDEN) != 0) continue;
        length += button.style == BTNS_SEP ? kToolBarSeparatorWidth : (vertical ? state->buttonSize.cy : state->buttonSize.cx);
    }
    const int width = vertical ? state->buttonSize.cx + 4 : length;
    const int height = vertical ? length : state->buttonSize.cy + 4;
    SetWindowPos(window.handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT ToolBarProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SToolBarState*>(window.control.get());
    switch (message) {
        case WM_CREATE:
            // Sets the default receiver; a later TB_SETPARENT replaces it without moving the
            // window.
            state->notify = window.parent;
            return 0;
        case WM_COMMAND:
        case WM_NOTIFY:
            // The windows placed on a toolbar talk to its owner.
            return SendMessage(state->notify != nullptr ? state->notify : window.parent, message, wParam, lParam);
        case TB_BUTTONSTRUCTSIZE:
            return 0;
        case TB_ADDBUTTONS: {
            const TBBUTTON* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
            if (buttons == nullptr) return FALSE;
            for (WPARAM i = 0; i < wParam; ++i) {
                // The two structures order their fields differently: command comes before image
                // here, while TB_GETBUTTON fills a TBBUTTON with the image first. lParam must
                // point to at least wParam entries.
                state->buttons.push_back(
                    SToolBarButton{buttons[i].idCommand, buttons[i].iBitmap, buttons[i].fsState, buttons[i].fsStyle});
            }
            GetBackend().WindowChanged(window.handle, WindowChangeControl);
            return TRUE;
        }
        case TB_CHECKBUTTON:
            // Only the low word of lParam is the flag, so bits above it do not switch the button
            // on.
            return SetToolButtonState(window, wParam, TBSTATE_CHECKED, LOWORD(static_cast<uintptr_t>(lParam)) != 0);
        case TB_ENABLEBUTTON:
            return SetToolButtonState(window, wParam, TBSTATE_ENABLED, LOWORD(static_cast<uintptr_t>(lParam)) != 0);
        case TB_HIDEBUTTON:
            return SetToolButtonState(window, wParam, TBSTATE_HIDDEN, LOWORD(static_cast<uintptr_t>(lParam)) != 0);
        case TB_ISBUTTONCHECKED:
        case TB_ISBUTTONENABLED:
        case TB_ISBUTTONHIDDEN: {
            const SToolBarButton* button = FindToolButton(*state, wParam);
            // An unknown command answers 0, the same as a button whose bit is clear.
            if (button == nullptr) return 0;
            const BYTE bit = message == TB_ISBUTTONCHECKED   ? TBSTATE_CHECKED
                             : message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                                                             : TBSTATE_HIDDEN;
            return (button->state & bit) != 0 ? TRUE : FALSE;
        }
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(state->buttons.size());
        case TB_GETBUTTON: {
            auto* button = reinterpret_cast<TBBUTTON*>(lParam);
            // wParam is an index here, not a command, and separators count.
            if (button == nullptr || wParam >= state->buttons.size()) return FALSE;
            const SToolBarButton& entry = state->buttons[wParam];
            *button = TBBUTTON{entry.image, entry.command, entry.state, entry.style, 0, 0};
            return TRUE;
        }
        case TB_COMMANDTOINDEX:
            // The caller needs the position and not the entry, hence a separate loop with the same
            // rule about separators. Since 0 is a valid index, failure is -1.
            for (size_t i = 0; i < state->buttons.size(); ++i) {
                if (state->buttons[i].style != BTNS_SEP && state->buttons[i].command == static_cast<int>(wParam)) {
                    return static_cast<LRESULT>(i);
                }
            }
            return -1;
        case TB_SETIMAGELIST: {
            const HIMAGELIST previous = state->images;
            state->images = reinterpret_cast<HIMAGELIST>(lParam);
            int cx = 0;
            int cy = 0;
            // A list of 16 by 15 images makes buttons of 23 by 22. If the size cannot be read, the
            // earlier button size stays.
            if (ImageList_GetIconSize(state->images, &cx, &cy)) {
                state->buttonSize = SIZE{cx + kToolButtonPadding, cy + kToolButtonPadding};
            }
            GetBackend().WindowChanged(window.handle, WindowChangeControl);
            // The former list is handed back to the caller and is not destroyed here.
            return reinterpret_cast<LRESULT>(previous);
        }
        case TB_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(state->images);
        case TB_SETBUTTONSIZE:
            // The low word is the width and the high word the height.
            state->buttonSize = SIZE{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))};
            GetBackend().WindowChanged(window.handle, WindowChangeControl);
            return TRUE;
        case TB_AUTOSIZE:
            AutoSizeToolBar(window);
            return 0;
        case TB_SETPARENT: {
            const HWND previous = state->notify;
            state->notify = reinterpret_cast<HWND>(wParam);
            return reinterpret_cast<LRESULT>(previous);
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

// Registration happens as a side effect of initialising this constant; the factory gives each
// toolbar a state of its own.
const bool g_ToolBarClassRegistered = [] {
    RegisterWindowClass(SWindowClass{TOOLBARCLASSNAME, ToolBarProc,
                                     [] { return std::unique_ptr<SControlState>(new SToolBarState); }, nullptr});
    return true;
}();

}  // namespace

// Acts as a user's click: a check button flips first, so the owner that receives WM_COMMAND
// already reads the new state. An unknown command or a window without toolbar state sends nothing.
void UserInput::ClickToolBarButton(HWND toolBar, int command) {
    auto* state = ControlStateOf<SToolBarState>(toolBar);
    if (state == nullptr) return;
    SToolBarButton* button = FindToolButton(*state, static_cast<WPARAM>(command));
    if (button == nullptr) return;
    if (button->style == BTNS_CHECK) button->state ^= TBSTATE_CHECKED;
    GetBackend().WindowChanged(toolBar, WindowChangeControl);
    const HWND target = state->notify != nullptr ? state->notify : GetParent(toolBar);
    // The command travels in the low word of wParam, so only its low 16 bits arrive.
    SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED), reinterpret_cast<LPARAM>(toolBar));
}

}  // namespace Platform::Win
