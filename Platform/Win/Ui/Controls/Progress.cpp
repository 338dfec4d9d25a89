/*
 * Keeps a progress bar's range, position and step, and answers the PBM_ messages that read or
 * change them. ProgressProc decodes the message and the two setters keep the position inside the
 * range. Messages that alter range or position end at the shared backend notification, while pure
 * queries and a new step return before it.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

struct PBRANGE {
    int iLow;
    int iHigh;
};

// Returns the old limits packed as two 16-bit halves, minimum in the low one. A position outside
// the new range is pulled in: 80 becomes 50 when the range shrinks to 0 to 50. The limits may come
// in either order.
LRESULT SetProgressRange(SProgressState& state, int minimum, int maximum) {
    const LRESULT previous = MAKELPARAM(static_cast<WORD>(state.minimum), static_cast<WORD>(state.maximum));
    state.minimum = minimum;
    state.maximum = maximum;
    state.position = std::clamp(state.position, std::min(minimum, maximum), std::max(minimum, maximum));
    return previous;
}

LRESULT SetProgressPosition(SProgressState& state, int position) {
    const int previous = state.position;
    state.position = std::clamp(position, std::min(state.minimum, state.maximum), std::max(state.minimum, state.maximum));
    return previous;
}

LRESULT ProgressProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SProgressState*>(window.control.get());
    LRESULT result = 0;
    switch (message) {
        case PBM_SETRANGE:
            // The halves are unsigned, so this message covers limits from 0 to 65535;
            // PBM_SETRANGE32 takes full integers.
            result = SetProgressRange(*state, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            break;
        case PBM_SETRANGE32:
            result = SetProgressRange(*state, static_cast<int>(wParam), static_cast<int>(lParam));
            break;
        case PBM_GETRANGE:
            // The structure is optional. The return value is one limit, the minimum when wParam is
            // not zero.
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = PBRANGE{state->minimum, state->maximum};
            return wParam != 0 ? state->minimum : state->maximum;
        case PBM_SETPOS:
            result = SetProgressPosition(*state, static_cast<int>(wParam));
            break;
        case PBM_DELTAPOS:
            result = SetProgressPosition(*state, state->position + static_cast<int>(wParam));
            break;
        case PBM_GETPOS:
            return state->position;
        case PBM_SETSTEP: {
            const int previous = state->step;
            state->step = static_cast<int>(wParam);
            return previous;
        }
        case PBM_STEPIT: {
            // Past the end the bar starts again at the bottom.
            const int previous = state->position;
            int next = previous + state->step;
            // With range 0 to 100, position 90 and step 30, next is 120 and wraps to 20. Landing
            // exactly on 100 stays there. The clamp below catches a step larger than the range.
            if (next > state->maximum) next = state->minimum + (next - state->maximum);
            state->position = std::clamp(next, state->minimum, state->maximum);
            result = previous;
            break;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
    GetBackend().WindowChanged(window.handle, WindowChangeControl);
    return result;
}

const bool g_ProgressClassRegistered = [] {
    RegisterWindowClass(SWindowClass{PROGRESS_CLASS, ProgressProc,
                                     [] { return std::unique_ptr<SControlState>(new SProgressState); }, nullptr});
    return true;
}();

}  // namespace
}  // namespace Platform::Win
