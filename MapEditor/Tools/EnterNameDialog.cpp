/*
 * Handlers of the modal name prompt; Cancel leaves m_Name untouched, so GetName yields an entered
 * name only after the dialog ended with 1.
 */
#include "MapEditor/Tools/EnterNameDialog.h"

#include "Platform/Win/Ui/Window.h"

namespace Editor {

using namespace Platform::Win;

LRESULT CHelper_EnterNameDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow();
    SetWindowText(m_Title);
    // Returning FALSE below stops the dialog manager from giving the focus to its default control.
    Platform::Win::SetFocus(GetDlgItem(kEnterNameFieldId));
    // The focus is set here.
    return FALSE;
}

LRESULT CHelper_EnterNameDlg::OnOk(WORD, WORD, HWND, BOOL&) {
    m_Name = Platform::Win::GetWindowText(GetDlgItem(kEnterNameFieldId));
    if (m_Name.size() > kMaxEnteredNameChars) m_Name.resize(kMaxEnteredNameChars);
    EndDialog(1);
    return 0;
}

LRESULT CHelper_EnterNameDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(0);
    return 0;
}

}  // namespace Editor
