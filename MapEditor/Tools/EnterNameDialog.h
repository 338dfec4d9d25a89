#pragma once
// CHelper_EnterNameDlg: the small modal dialog "Enter name" (183) in which
// the group and quest tools ask for a name.  It centres itself, takes the
// given title and puts the focus into its edit field; OK keeps the text (at
// most 1024 characters) and ends with 1, Cancel ends with 0.

#include <string>

#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"

namespace Editor {

// The message map names the window system's BOOL unqualified.
using Platform::Win::BOOL;

inline constexpr int kEnterNameDialogId = 183;
inline constexpr int kEnterNameFieldId = 1067;
inline constexpr size_t kMaxEnteredNameChars = 1024;

class CHelper_EnterNameDlg : public Platform::Win::CDialogImpl<CHelper_EnterNameDlg> {
public:
    static constexpr int IDD = kEnterNameDialogId;
    explicit CHelper_EnterNameDlg(std::u16string title) : m_Title(std::move(title)) {}

    // The name entered (after OK).
    const std::u16string& GetName() const { return m_Name; }

    BEGIN_MSG_MAP(CHelper_EnterNameDlg)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnOk)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnCancel)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnOk(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCancel(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);

    std::u16string m_Title;
    std::u16string m_Name;
};

}  // namespace Editor
