/*
 * Keeps the range, page and position of scroll bars and answers the scroll calls from that state,
 * which lives in the window object. The setters find the bar through ScrollBarOf, write their
 * values, bring the result back into range with Clamp and then tell the backend; the getters only
 * look up and read. A user's scroll goes the other way: UserInput::Scroll stores at most a track
 * position and sends a message, and the bar moves only when the window answers with a setter.
 * ScrollWindowEx touches none of this state; it records the move as a drawing call and invalidates
 * what the move uncovers.
 */
#include "Platform/Win/Ui/Gdi/ScrollBars.h"

#include <algorithm>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/Gdi/GdiModel.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

// SB_HORZ and SB_VERT serve directly as indexes 0 and 1. SB_BOTH names no single bar and is
// refused here, so only ShowScrollBar takes it. Each null answer has been reported under the
// caller's name, so callers just return.
SScrollBarInfo* ScrollBarOf(HWND window, int bar, const char* call) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) {
        ReportMisuse("win.scroll.window", std::string(call) + ": the window is absent");
        return nullptr;
    }
    if (bar == SB_HORZ || bar == SB_VERT) return &object->scrollBars[bar];
    // A scroll bar control keeps its state in slot 0 whichever way it runs, and UserInput::Scroll
    // relies on the same slot.
    if (bar == SB_CTL && object->windowClass->name == "ScrollBar") return &object->scrollBars[0];
    ReportMisuse("win.scroll.bar", std::string(call) + ": bar " + std::to_string(bar) + " is not a scroll bar of the " +
                                       object->windowClass->name + " window");
    return nullptr;
}

// The last position still shows a full page: range 0 to 99 with page 10 gives 99 - 9 = 90, while
// page 0 or 1 gives 99.
int MaximumPosition(const SScrollBarInfo& bar) {
    return std::max(bar.minimum, bar.maximum - std::max(bar.page - 1, 0));
}

// The page goes first because MaximumPosition reads it: range 0 to 9 with page 20 and position 5
// becomes page 10, position 0. The minimum must not lie above the maximum, since std::clamp needs
// ordered bounds; the setters refuse such a range beforehand.
void Clamp(SScrollBarInfo& bar) {
    bar.page = std::clamp(bar.page, 0, bar.maximum - bar.minimum + 1);
    bar.position = std::clamp(bar.position, bar.minimum, MaximumPosition(bar));
    bar.trackPosition = std::clamp(bar.trackPosition, bar.minimum, MaximumPosition(bar));
}

void ChangedBar(HWND window) { GetBackend().WindowChanged(window, WindowChangeControl); }

}  // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL /*redraw*/) {
    SScrollBarInfo* state = ScrollBarOf(window, bar, "SetScrollInfo");
    if (state == nullptr) return 0;
    if (info == nullptr || info->cbSize != sizeof(SCROLLINFO)) {
        ReportMisuse("win.scroll.info", "SetScrollInfo: the record is missing or its cbSize is wrong");
        return state->position;
    }
    // Checked before the first write, so a refused range leaves the page and position of the same
    // record unapplied too.
    if ((info->fMask & SIF_RANGE) != 0 && info->nMin > info->nMax) {
        ReportMisuse("win.scroll.range", "SetScrollInfo: the range " + std::to_string(info->nMin) + " to " +
                                             std::to_string(info->nMax) + " runs backwards");
        return state->position;
    }
    if ((info->fMask & SIF_RANGE) != 0) {
        state->minimum = info->nMin;
        state->maximum = info->nMax;
    }
    // nPage is unsigned. Without the cap a huge page would turn negative in the cast and be
    // clamped to 0 instead of the whole range.
    if ((info->fMask & SIF_PAGE) != 0) state->page = static_cast<int>(std::min<UINT>(info->nPage, INT32_MAX));
    if ((info->fMask & SIF_POS) != 0) state->position = info->nPos;
    // Clamping waits until all the fields are in, so a position that fits only the new range
    // survives: from range 0 to 0, setting 0 to 99 and position 50 together gives 50.
    Clamp(*state);
    ChangedBar(window);
    return state->position;
}

// Only the fields named in fMask are written; the others keep what the caller had in them.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    SScrollBarInfo* state = ScrollBarOf(window, bar, "GetScrollInfo");
    if (state == nullptr || info == nullptr) return FALSE;
    if ((info->fMask & SIF_RANGE) != 0) {
        info->nMin = state->minimum;
        info->nMax = state->maximum;
    }
    if ((info->fMask & SIF_PAGE) != 0) info->nPage = static_cast<UINT>(state->page);
    if ((info->fMask & SIF_POS) != 0) info->nPos = state->position;
    if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = state->trackPosition;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL /*redraw*/) {
    SScrollBarInfo* state = ScrollBarOf(window, bar, "SetScrollPos");
    if (state == nullptr) return 0;
    // Taken before the write, because the answer is the old position and not the clamped new one.
    const int previous = state->position;
    state->position = position;
    Clamp(*state);
    ChangedBar(window);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    const SScrollBarInfo* state = ScrollBarOf(window, bar, "GetScrollPos");
    return state != nullptr ? state->position : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL /*redraw*/) {
    SScrollBarInfo* state = ScrollBarOf(window, bar, "SetScrollRange");
    if (state == nullptr) return FALSE;
    if (minimum > maximum) {
        ReportMisuse("win.scroll.range", "SetScrollRange: the range " + std::to_string(minimum) + " to " +
                                             std::to_string(maximum) + " runs backwards");
        return FALSE;
    }
    state->minimum = minimum;
    state->maximum = maximum;
    // A smaller range can pull the position along: page 10 at position 90 in 0 to 99 ends at 40
    // when the range becomes 0 to 49.
    Clamp(*state);
    ChangedBar(window);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    const SScrollBarInfo* state = ScrollBarOf(window, bar, "GetScrollRange");
    if (state == nullptr || minimum == nullptr || maximum == nullptr) return FALSE;
    *minimum = state->minimum;
    *maximum = state->maximum;
    return TRUE;
}

// Changes only the style bits, so a hidden bar keeps its range, page and position. SB_CTL sets no
// bit and answers FALSE.
BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    if (FindWindowObject(window) == nullptr) return FALSE;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    if (bits == 0) return FALSE;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
    SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(show ? (style | bits) : (style & ~bits)));
    return TRUE;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* /*clip*/, void* /*updateRegion*/,
                   RECT* updated, UINT flags) {
    if (FindWindowObject(window) == nullptr) return 0;
    RECT area;
    GetClientRect(window, &area);
    if (scroll != nullptr) area = *scroll;
    RECT strip{};
    // Content moving right uncovers the left edge: dx 30 in a 200 wide area gives the strip 0 to
    // 30. The bound keeps a move longer than the area within it.
    if (dx > 0) strip = RECT{area.left, area.top, std::min(area.left + dx, area.right), area.bottom};
    if (dx < 0) strip = RECT{std::max(area.right + dx, area.left), area.top, area.right, area.bottom};
    if (dy > 0) {
        const RECT rows{area.left, area.top, area.right, std::min(area.top + dy, area.bottom)};
        // A diagonal move uncovers an L shape, which one rectangle cannot hold, so the whole area
        // counts as uncovered.
        strip = dx == 0 ? rows : area;
    }
    if (dy < 0) {
        const RECT rows{area.left, std::max(area.bottom + dy, area.top), area.right, area.bottom};
        strip = dx == 0 ? rows : area;
    }
    // No DC is involved, so the record is filled by hand, with the distance moved in `from`. A
    // move by 0, 0 is recorded as well.
    SDcCall call;
    call.op = "ScrollWindowEx";
    call.window = window;
    call.rect = area;
    call.from = POINT{dx, dy};
    call.flags = flags;
    EmitDcCall(call);
    if (updated != nullptr) *updated = strip;
    // The strip is still empty here, and `updated` has already received it.
    if (dx == 0 && dy == 0) return NULLREGION;
    if ((flags & SW_INVALIDATE) != 0) InvalidateRect(window, &strip, (flags & SW_ERASE) != 0 ? TRUE : FALSE);
    return SIMPLEREGION;
}

void UserInput::Scroll(HWND window, int bar, int code, int position) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return;
    WORD thumb = 0;
    // Only the two thumb codes carry a position; the others send 0 in the high word. The position
    // proper stays as it is until the window sets it.
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        SScrollBarInfo& state = object->scrollBars[bar == SB_VERT ? 1 : 0];
        state.trackPosition = std::clamp(position, state.minimum, MaximumPosition(state));
        // The message has room for 16 bits, so track position 70000 arrives as 4464; GetScrollInfo
        // with SIF_TRACKPOS gives the full value.
        thumb = static_cast<WORD>(state.trackPosition);
    }
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), thumb);
    // A control reports to its parent and names itself in lParam; a window's own bar sends 0
    // there, which lets the receiver tell them apart.
    if (bar == SB_CTL) {
        const bool vertical = (object->style & 0x1) != 0;  // SBS_VERT
        SendMessage(GetParent(window), vertical ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(window));
    } else {
        SendMessage(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, wParam, 0);
    }
}

}  // namespace Platform::Win
