#pragma once
// CGUI_ProgressBar: the small window that shows how far a save has got
// (dialog 225, progress control 1141).  The main thread is busy while a map
// is written and pumps no messages, so the window is repainted at each
// position it is given.  It lives on the main thread (the window system
// allows windows on no other), so there is no dialog thread to wait for or
// to end: Close always finds the window made by Start and destroys it.

#include <string>

#include "MapEditor/Shell/InputEvents.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"

namespace Editor {

class CGUI_ProgressBar : public Platform::Win::CDialogImpl<CGUI_ProgressBar> {
public:
    enum { IDD = 225 };
    static constexpr int kProgressControl = 1141;

    explicit CGUI_ProgressBar(std::u16string caption) : m_Caption(std::move(caption)) {}
    ~CGUI_ProgressBar();

    // Shows the window (wait cursor) over the active window.
    void Start();
    // Kept, and sent to the bar while the window exists.
    void SetRange(int minimum, int maximum);
    // Lost while there is no window.
    void SetPos(int position);
    // Arrow cursor again; the window goes.
    void Close();
    bool IsOpen() const { return m_hWnd != nullptr; }

    BEGIN_MSG_MAP(CGUI_ProgressBar)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);

    std::u16string m_Caption;
    int m_Minimum = 0;
    int m_Maximum = 100;
};

}  // namespace Editor
