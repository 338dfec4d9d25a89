/*
 * Runs a progress dialog whose window handle is its only open/closed state. Start creates the
 * window, which brings OnInitDialog, where the stored range and caption reach the controls; a
 * range set before Start is therefore not lost. SetPos then moves the bar and paints at once,
 * until Close or the destructor destroys the window.
 */
#include "MapEditor/Shell/ProgressWindow.h"

#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {

namespace W = Platform::Win;

namespace {

// SetCursor changes the pointer now; the class cursor keeps it, since default handling puts the
// class cursor back at the next mouse move.
void SetWindowCursor(HWND window, int cursorId) {
    const W::HCURSOR cursor = W::LoadCursor(cursorId);
    W::SetCursor(cursor);
    if (window != nullptr) W::SetClassLongPtr(window, W::GCLP_HCURSOR, reinterpret_cast<W::LONG_PTR>(cursor));
}

// PBM_SETRANGE takes the minimum in the low word and the maximum in the high one, so 0..100 packs
// to 0x00640000. Both must fit in 16 bits.
LPARAM PackRange(int minimum, int maximum) {
    return static_cast<LPARAM>(static_cast<uint16_t>(minimum)) | static_cast<LPARAM>(static_cast<uint16_t>(maximum)) << 16;
}

}  // namespace

CGUI_ProgressBar::~CGUI_ProgressBar() {
    if (m_hWnd != nullptr) DestroyWindow();
}

void CGUI_ProgressBar::Start() {
    if (m_hWnd != nullptr) return;
    if (Create(W::GetActiveWindow()) == nullptr) return;
    ShowWindow(W::SW_SHOW);
    UpdateWindow();
}

LRESULT CGUI_ProgressBar::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    W::SendMessage(GetDlgItem(kProgressControl), W::PBM_SETRANGE, 0, PackRange(m_Minimum, m_Maximum));
    W::SendMessage(GetDlgItem(kProgressControl), W::PBM_SETPOS, 0, 0);
    SetWindowText(m_Caption);
    CenterWindow(W::GetParent(m_hWnd));
    SetWindowCursor(m_hWnd, W::IDC_WAIT);
    return 1;
}

void CGUI_ProgressBar::SetRange(int minimum, int maximum) {
    m_Minimum = minimum;
    m_Maximum = maximum;
    if (m_hWnd != nullptr) W::SendMessage(GetDlgItem(kProgressControl), W::PBM_SETRANGE, 0, PackRange(minimum, maximum));
}

void CGUI_ProgressBar::SetPos(int position) {
    if (m_hWnd == nullptr) return;
    W::SendMessage(GetDlgItem(kProgressControl), W::PBM_SETPOS, static_cast<WPARAM>(position), 0);
    UpdateWindow();
}

void CGUI_ProgressBar::Close() {
    // Done before the window test, so the arrow also returns when Start could not create a window.
    SetWindowCursor(m_hWnd, W::IDC_ARROW);
    if (m_hWnd == nullptr) return;
    DestroyWindow();
}

}  // namespace Editor
