#pragma once
// The main frame's small dialogs: About (208) shows the program's version,
// Go to position (192) hands the two typed world coordinates on; and the
// splash screen (220) the start-up shows while it works.

#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"

namespace Editor {

inline constexpr int kAboutDialogId = 208;
inline constexpr int kGotoPositionDialogId = 192;
inline constexpr int kVersionFieldId = 1077;
inline constexpr int kPositionXFieldId = 1077;
inline constexpr int kPositionYFieldId = 1078;
inline constexpr int kSplashDialogId = 220;
inline constexpr int kSplashStatusFieldId = 1133;
inline constexpr int kSplashNoticeFieldId = 1134;
inline constexpr int kSplashNoticeString = 310;

// "%u.%02u.%04u" of the file version's major, minor and build numbers.
std::string FormatAboutVersion(const uint16_t (&version)[4]);

class CGUI_About : public Platform::Win::CDialogImpl<CGUI_About> {
public:
    static constexpr int IDD = kAboutDialogId;

    BEGIN_MSG_MAP(CGUI_About)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnClose)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnClose)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnClose(Platform::Win::WORD, Platform::Win::WORD id, Platform::Win::HWND,
                                   Platform::Win::BOOL&);
};

class CHelper_GotoPosition : public Platform::Win::CDialogImpl<CHelper_GotoPosition> {
public:
    static constexpr int IDD = kGotoPositionDialogId;
    using FocusFunction = std::function<void(int32_t x, int32_t y)>;
    explicit CHelper_GotoPosition(FocusFunction focus) : m_Focus(std::move(focus)) {}

    BEGIN_MSG_MAP(CHelper_GotoPosition)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnOk)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnCancel)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnOk(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCancel(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);
    FocusFunction m_Focus;
};

// The splash screen.  The status text is kept whether the window exists or
// not, and shown when it opens.  The window system has one thread, so the
// splash lives on it (modeless) instead of in a thread of its own: closing
// ends the dialog, there is no thread to wait for.
class CGUI_SplashScreen : public Platform::Win::CDialogImpl<CGUI_SplashScreen> {
public:
    static constexpr int IDD = kSplashDialogId;
    ~CGUI_SplashScreen();

    // Opens the dialog (centred, no owner) and shows it.
    void Start();
    void SetStatusText(std::u16string text);
    const std::u16string& GetStatusText() const { return m_Status; }
    // Ends the dialog (when it is open).
    void Close();

    BEGIN_MSG_MAP(CGUI_SplashScreen)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    std::u16string m_Status;
};

}  // namespace Editor
