/*
 * Fills and closes three small windows of the map editor. About formats the program's file version
 * while it opens, and the position dialog turns its two fields into numbers, passes them to a
 * callback and then ends with the button's id. The splash is driven from outside by Start,
 * SetStatusText and Close, which may come in any order because each checks m_hWnd before touching
 * the window.
 */
#include "MapEditor/Frame/SmallDialogs.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Paint.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// A field's text as a decimal number (at most 127 characters are read; no
// number reads as 0).
int32_t FieldNumber(HWND field) {
    std::string text = Platform::Utf16ToUtf8(GetWindowText(field));
    if (text.size() > 127) text.resize(127);
    // strtol stops at the first character that does not belong to the number, so "12abc" gives 12.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::string FormatAboutVersion(const uint16_t (&version)[4]) {
    char text[32];
    // {1, 2, 34, 5} gives "1.02.0034"; the fourth number is left out.
    snprintf(text, sizeof text, "%u.%02u.%04u", static_cast<unsigned>(version[0]), static_cast<unsigned>(version[1]),
             static_cast<unsigned>(version[2]));
    return text;
}

LRESULT CGUI_About::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    uint16_t version[4] = {};
    Tw::GetProgramFileVersion(version);
    SetDlgItemText(kVersionFieldId, Tw::Utf8ToUtf16(FormatAboutVersion(version)));
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CGUI_About::OnClose(WORD, WORD id, HWND, BOOL&) {
    EndDialog(id);
    return 0;
}

LRESULT CHelper_GotoPosition::OnOk(WORD, WORD, HWND, BOOL&) {
    const int32_t x = FieldNumber(GetDlgItem(kPositionXFieldId));
    const int32_t y = FieldNumber(GetDlgItem(kPositionYFieldId));
    // The callback runs before the dialog ends; an empty one is skipped.
    if (m_Focus) m_Focus(x, y);
    EndDialog(IDOK);
    return 0;
}

LRESULT CHelper_GotoPosition::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(IDCANCEL);
    return 0;
}

CGUI_SplashScreen::~CGUI_SplashScreen() { Close(); }

void CGUI_SplashScreen::Start() {
    if (m_hWnd != nullptr) return;
    if (Create(nullptr) == nullptr) return;
    ShowWindow(SW_SHOWNORMAL);
    // The start-up runs no message loop: the splash is drawn now.
    ::Platform::Win::ShowOnScreenNow(m_hWnd);
}

LRESULT CGUI_SplashScreen::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    SetDlgItemText(kSplashStatusFieldId, m_Status);
    SetWindowText(u"Kelmarsh Map Editor - Loading ...");
    char16_t notice[512] = {};
    LoadString(kSplashNoticeString, notice, 512);
    SetDlgItemText(kSplashNoticeFieldId, notice);
    CenterWindow();
    return TRUE;
}

void CGUI_SplashScreen::SetStatusText(std::u16string text) {
    m_Status = std::move(text);
    if (m_hWnd != nullptr && ::Platform::Win::IsWindow(m_hWnd)) {
        SetDlgItemText(kSplashStatusFieldId, m_Status);
        ::Platform::Win::ShowOnScreenNow(m_hWnd);
    }
}

void CGUI_SplashScreen::Close() {
    // IsWindow guards against a handle whose window is already gone; clearing it lets Start open a
    // new splash.
    if (m_hWnd != nullptr && ::Platform::Win::IsWindow(m_hWnd)) DestroyWindow();
    m_hWnd = nullptr;
}

}  // namespace Editor
