/*
 * Arranges child windows as bands in rows, sizes the rebar to hold them, and tells the parent when
 * that size changes. ReBarProc keeps the band list in SReBarState; inserting, deleting and showing
 * bands go through BandsChanged, which runs LayOutReBar and then informs the backend. A WM_SIZE
 * runs the layout too. Moving windows can itself cause WM_SIZE, so a shared flag keeps the layout
 * from entering itself.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"

namespace Platform::Win {
namespace {


// Set while a layout is moving windows. It is shared by all rebars, so a layout asked for in the
// meantime returns at once and reports no movement. Every exit after it is set must clear it.
bool g_ReBarInLayout = false;

// Bands keep the height their window already has; a window that cannot be measured counts as 0.
int ChildHeight(HWND child) {
    RECT rect;
    if (!GetWindowRect(child, &rect)) return 0;
    return rect.Height();
}

// Puts the bands in rows, the rebar at the top of its parent, and tells the
// parent when the rebar's size changed.  Answers whether a band's window
// moved or took another size.
bool LayOutReBar(HWND rebar) {
    SWindow* window = FindWindowObject(rebar);
    if (window == nullptr || g_ReBarInLayout) return false;
    bool moved = false;
    g_ReBarInLayout = true;
    auto* state = static_cast<SReBarState*>(window->control.get());
    // An aligned rebar takes its parent's client width and sits at the parent's origin. Otherwise
    // it keeps its own width and place, and only its height follows the bands.
    const bool aligned = (window->style & CCS_NOPARENTALIGN) == 0 && window->parent != nullptr;
    int width = window->rect.Width();
    if (aligned) {
        RECT client;
        GetClientRect(window->parent, &client);
        width = client.right;
    }
    // Rows of visible bands.
    std::vector<std::vector<size_t>> rows;
    for (size_t i = 0; i < state->bands.size(); ++i) {
        const SReBarBand& band = state->bands[i];
        if (!band.visible) continue;
        // The first visible band opens a row whatever its flag says. Hidden bands are passed over
        // together with their flag, so a hidden band does not break a row.
        if (rows.empty() || band.newRow) rows.emplace_back();
        rows.back().push_back(i);
    }
    int top = 0;
    for (const auto& row : rows) {
        int rowHeight = 0;
        for (size_t i : row) rowHeight = std::max(rowHeight, ChildHeight(state->bands[i].child));
        int x = 0;
        for (size_t n = 0; n < row.size(); ++n) {
            const SReBarBand& band = state->bands[row[n]];
            const bool last = n + 1 == row.size();
            RECT childRect;
            GetWindowRect(band.child, &childRect);
            int cx = band.cx > 0 ? band.cx : childRect.Width();
            // The last band of a row takes what is left. With width 400 and a border of 4, a first
            // band of 100 moves x to 104 and the last gets 400 - 104 - 4 = 292. The floor of 0
            // guards against a negative width when the row is already full.
            if (band.fullWidth || last) cx = std::max(0, width - x - kReBarBandBorder);
            const RECT before = childRect;
            SetWindowPos(band.child, nullptr, x + kReBarBandBorder / 2, top + kReBarBandBorder / 2, cx,
                         ChildHeight(band.child), SWP_NOZORDER | SWP_NOACTIVATE);
            // Measured again instead of trusting the requested values, since the child may adjust
            // its own size. Comparing both rectangles catches a move as well as a resize.
            GetWindowRect(band.child, &childRect);
            moved = moved || !(childRect == before);
            x += cx + kReBarBandBorder;
        }
        top += rowHeight + kReBarBandBorder;
    }
    // Moving the children can run their code, so the rebar is looked up again before its rectangle
    // is read.
    window = FindWindowObject(rebar);
    if (window == nullptr) {
        g_ReBarInLayout = false;
        return moved;
    }
    const RECT before = window->rect;
    if (aligned) {
        SetWindowPos(rebar, nullptr, 0, 0, width, top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(rebar, nullptr, 0, 0, width, top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Cleared only after the rebar has been resized, so the WM_SIZE from that resize does not
    // start another layout.
    g_ReBarInLayout = false;
    window = FindWindowObject(rebar);
    // With an unchanged rectangle the parent hears nothing, which ends the exchange when a parent
    // responds to these notifications by resizing.
    if (window == nullptr || window->rect == before) return moved;
    if (window->rect.Height() != before.Height()) {
        NMHDR header;
        header.code = RBN_HEIGHTCHANGE;
        NotifyParent(rebar, header);
    }
    window = FindWindowObject(rebar);
    if (window != nullptr && (window->style & RBS_AUTOSIZE) != 0) {
        NMRBAUTOSIZE size;
        size.hdr.code = RBN_AUTOSIZE;
        size.fChanged = TRUE;
        size.rcTarget = window->rect;
        size.rcActual = window->rect;
        NotifyParent(rebar, size.hdr);
    }
    return moved;
}

// The bands changed: they are laid out again, then the backend hears of it
// (so that it sees the bands where they now are).
void BandsChanged(HWND rebar) {
    LayOutReBar(rebar);
    // The layout notifies the parent, which may have destroyed the rebar by now.
    if (IsWindow(rebar)) GetBackend().WindowChanged(rebar, WindowChangeControl);
}

LRESULT ReBarProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SReBarState*>(window.control.get());
    const HWND rebar = window.handle;
    switch (message) {
        case WM_SIZE:
            // The backend is informed only if a band window really moved, so a size change without
            // effect on the bands stays quiet.
            if (LayOutReBar(rebar) && IsWindow(rebar)) GetBackend().WindowChanged(rebar, WindowChangeControl);
            return 0;
        case WM_COMMAND:
        case WM_NOTIFY:
            // Controls inside the bands address their parent, the rebar. Passing the messages on
            // lets the rebar's own parent handle them and give the answer.
            return SendMessage(window.parent, message, wParam, lParam);
        case RB_INSERTBAND: {
            const auto* band = reinterpret_cast<const REBARBAND*>(lParam);
            if (band == nullptr || !IsWindow(band->child)) return FALSE;
            SReBarBand entry{band->child, band->text != nullptr ? std::u16string(band->text) : std::u16string(),
                             band->newRow, band->cx, band->fullWidth, true};
            // A negative index, such as the customary -1, appends; one past the end is cut back to
            // the end.
            const size_t at = static_cast<intptr_t>(wParam) < 0 ? state->bands.size()
                                                                 : std::min<size_t>(wParam, state->bands.size());
            state->bands.insert(state->bands.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
            // The child must belong to the rebar before the layout, whose coordinates are relative
            // to the rebar.
            SetParent(band->child, rebar);
            BandsChanged(rebar);
            return TRUE;
        }
        case RB_DELETEBAND:
            if (wParam >= state->bands.size()) return FALSE;
            // Only the band entry goes; the child window is neither destroyed nor hidden here.
            state->bands.erase(state->bands.begin() + static_cast<ptrdiff_t>(wParam));
            BandsChanged(rebar);
            return TRUE;
        case RB_GETBANDCOUNT:
            return static_cast<LRESULT>(state->bands.size());
        case RB_SHOWBAND: {
            if (wParam >= state->bands.size()) return FALSE;
            SReBarBand& band = state->bands[wParam];
            // The flag is set before the layout, which leaves hidden bands out and lets the others
            // close the gap.
            band.visible = lParam != 0;
            ShowWindow(band.child, band.visible ? SW_SHOWNA : SW_HIDE);
            BandsChanged(rebar);
            return TRUE;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

const bool g_ReBarClassRegistered = [] {
    RegisterWindowClass(SWindowClass{REBARCLASSNAME, ReBarProc,
                                     [] { return std::unique_ptr<SControlState>(new SReBarState); }, nullptr});
    return true;
}();

}  // namespace
}  // namespace Platform::Win
