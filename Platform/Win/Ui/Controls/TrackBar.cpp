/*
 * Implements the trackbar window class and a simulated drag of its thumb. TrackBarProc keeps
 * range, position and step sizes in the STrackBarState attached to the window, and both it and
 * MoveTrackBar pass range or position changes through ClampTrackBar before telling the backend.
 * Setting the position by message does not notify the parent; MoveTrackBar does.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// Restores minimum <= position <= maximum. The maximum must be raised first, because std::clamp is
// undefined when its bounds are reversed. In a range of 0 to 100, a new minimum of 150 moves both
// maximum and position to 150.
void ClampTrackBar(STrackBarState& state) {
    if (state.maximum < state.minimum) state.maximum = state.minimum;
    state.position = std::clamp(state.position, state.minimum, state.maximum);
}

LRESULT TrackBarProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<STrackBarState*>(window.control.get());
    const int value = static_cast<int>(lParam);
    const auto changed = [&window] { GetBackend().WindowChanged(window.handle, WindowChangeControl); };
    switch (message) {
        case TBM_GETPOS:
            return state->position;
        case TBM_GETRANGEMIN:
            return state->minimum;
        case TBM_GETRANGEMAX:
            return state->maximum;
        case TBM_SETPOS:
            state->position = value;
            ClampTrackBar(*state);
            changed();
            return 0;
        case TBM_SETRANGE:
            // The int16_t casts keep negative limits: a low word of 0xFFF6 becomes -10 and not
            // 65526.
            state->minimum = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
            state->maximum = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
            ClampTrackBar(*state);
            changed();
            return 0;
        case TBM_SETRANGEMIN:
            state->minimum = value;
            ClampTrackBar(*state);
            changed();
            return 0;
        case TBM_SETRANGEMAX:
            state->maximum = value;
            ClampTrackBar(*state);
            changed();
            return 0;
        case TBM_SETTICFREQ:
            state->ticFrequency = static_cast<int>(wParam);
            return 0;
        case TBM_SETPAGESIZE: {
            const int previous = state->pageSize;
            // The old size is the message's result, so it is saved before being overwritten.
            state->pageSize = value;
            return previous;
        }
        case TBM_GETPAGESIZE:
            return state->pageSize;
        case TBM_SETLINESIZE: {
            const int previous = state->lineSize;
            state->lineSize = value;
            return previous;
        }
        case TBM_GETLINESIZE:
            return state->lineSize;
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

const bool g_TrackBarClassRegistered = [] {
    RegisterWindowClass(SWindowClass{TRACKBAR_CLASS, TrackBarProc,
                                     [] { return std::unique_ptr<SControlState>(new STrackBarState); }, nullptr});
    return true;
}();

}  // namespace

void UserInput::MoveTrackBar(HWND trackBar, int position) {
    SWindow* object = FindWindowObject(trackBar);
    // The class name is checked because the static_cast below cannot detect another control's
    // state.
    if (object == nullptr || object->windowClass->name != TRACKBAR_CLASS) return;
    auto* state = static_cast<STrackBarState*>(object->control.get());
    state->position = position;
    ClampTrackBar(*state);
    GetBackend().WindowChanged(trackBar, WindowChangeControl);
    const UINT message = (object->style & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
    // Parent and position are read before sending, since a handler may destroy the trackbar or
    // move its thumb.
    const HWND parent = object->parent;
    // Only 16 bits fit the message: -10 arrives as 0xFFF6. A receiver that needs the full value
    // can ask with TBM_GETPOS.
    const WORD reached = static_cast<WORD>(state->position);
    SendMessage(parent, message, MAKEWPARAM(TB_THUMBPOSITION, reached), reinterpret_cast<LPARAM>(trackBar));
    // The closing message tells the parent that the drag is over; it carries no position.
    SendMessage(parent, message, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackBar));
}

}  // namespace Platform::Win
