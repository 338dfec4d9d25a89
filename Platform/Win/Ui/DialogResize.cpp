/*
 * Lays out a dialog's controls again whenever its size changes. InitResize takes a snapshot of the
 * client size and of each listed control's rectangle, and UpdateResizeLayout derives every later
 * position from that snapshot. InitResize therefore has to run once the controls exist and stand
 * at their template positions; until then ProcessResizeMessage ignores all messages.
 */
#include "Platform/Win/Ui/DialogResize.h"

#include <algorithm>

#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

constexpr int kSizeGripSize = 16;
constexpr DWORD SBS_SIZEGRIP = 0x0010;

RECT ControlRectInDialog(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
    // parent's client coordinates.
    MapWindowPoints(nullptr, dialog, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace

void CDialogResizeBase::InitResize(HWND dialog, std::span<const DialogResizeEntry> map, bool gripper,
                                   bool useMinTrackSize, DWORD style) {
    m_hDialog = dialog;
    // A resizable frame, so the window takes its size from the user.
    SetWindowLongPtr(dialog, GWL_STYLE, GetWindowLongPtr(dialog, GWL_STYLE) | WS_THICKFRAME | static_cast<LONG_PTR>(style));
    RECT client;
    GetClientRect(dialog, &client);
    m_initialClient = SIZE{client.right, client.bottom};
    RECT window;
    GetWindowRect(dialog, &window);
    // A zero size stands for "no minimum"; the message handlers test for a width above 0.
    m_minTrackSize = useMinTrackSize ? SIZE{window.Width(), window.Height()} : SIZE{};
    if (SWindow* object = FindWindowObject(dialog); object != nullptr && object->dialog) {
        // Copied into the dialog's state so that the dialog class can answer WM_GETMINMAXINFO by
        // itself when no map does.
        object->dialog->minTrackSize = m_minTrackSize;
    }
    m_controls.clear();
    for (const DialogResizeEntry& entry : map) {
        const HWND control = GetDlgItem(dialog, entry.id);
        if (control == nullptr) continue;
        m_controls.push_back(SControl{entry.id, entry.flags, ControlRectInDialog(dialog, control)});
    }
    if (gripper && m_hGripper == nullptr) {
        m_hGripper = CreateWindowEx(0, WC_SCROLLBAR, {}, WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP,
                                    client.right - kSizeGripSize, client.bottom - kSizeGripSize, kSizeGripSize,
                                    kSizeGripSize, dialog, kSizeGripId);
        if (m_hGripper != nullptr) {
            // Moving in both directions keeps the grip in the bottom right corner.
            m_controls.push_back(SControl{kSizeGripId, DLSZ_MOVE_X | DLSZ_MOVE_Y, ControlRectInDialog(dialog, m_hGripper)});
        }
    }
}

void CDialogResizeBase::UpdateResizeLayout(int clientWidth, int clientHeight) {
    // Measured from the initial size, not the previous one, so repeated resizing adds up no error.
    // If the client grows from 300 to 340, dx is 40: a control spanning 10 to 100 becomes 10 to
    // 140 with DLSZ_SIZE_X, or 50 to 140 with DLSZ_MOVE_X.
    const int dx = clientWidth - m_initialClient.cx;
    const int dy = clientHeight - m_initialClient.cy;
    for (const SControl& control : m_controls) {
        const HWND window = GetDlgItem(m_hDialog, control.id);
        if (window == nullptr) continue;
        RECT rect = control.rect;
        // Moving wins when an entry has both the move and the size flag for a direction.
        if ((control.flags & DLSZ_MOVE_X) != 0) {
            rect.left += dx;
            rect.right += dx;
        } else if ((control.flags & DLSZ_SIZE_X) != 0) {
            rect.right += dx;
        }
        if ((control.flags & DLSZ_MOVE_Y) != 0) {
            rect.top += dy;
            rect.bottom += dy;
        } else if ((control.flags & DLSZ_SIZE_Y) != 0) {
            rect.bottom += dy;
        }
        const UINT redraw = (control.flags & DLSZ_REPAINT) != 0 ? 0 : SWP_NOREDRAW;
        // A dialog smaller than its initial size can push a growing control's extent below zero,
        // so it is held at 0.
        SetWindowPos(window, nullptr, rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()),
                     SWP_NOZORDER | SWP_NOACTIVATE | redraw);
    }
}

BOOL CDialogResizeBase::ProcessResizeMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam,
                                             LRESULT& result) {
    if (m_hDialog == nullptr) return FALSE;
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        UpdateResizeLayout(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        result = 0;
        // Answers FALSE although the layout is done, so the dialog's other handlers still get
        // WM_SIZE.
        return FALSE;
    }
    if (message == WM_GETMINMAXINFO && m_minTrackSize.cx > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{m_minTrackSize.cx, m_minTrackSize.cy};
        result = 0;
        return TRUE;
    }
    return FALSE;
}

}  // namespace Platform::Win
