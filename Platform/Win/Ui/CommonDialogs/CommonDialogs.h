#pragma once
// The file, folder and colour dialogs, in the toolkit's shapes.  Each
// records what it was asked (GetRecord(): open or save, flags, the filter
// pairs, default extension, initial folder, owner; the folder browser's
// title, folder and flags; the colour dialog's first colour) and asks the
// backend for the user's choice; the headless backend takes it from the
// test's script and cancels (failing the test) when there is none.
//
// A file dialog's filter is a list of "name\0pattern\0" pairs closed by a
// second "\0", as the system takes it.  It is passed with its length (a
// string literal as it stands, or a view that holds the closing zeros); a
// filter without its closing zero is refused (reported), and nothing is read
// past its end.  A chosen name without an extension gets the default one.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/CommonDialogs/DialogRequests.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;

constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_ANYCOLOR = 0x0100;

// A filter text with its length.
class FileFilterText {
public:
    FileFilterText() = default;
    // A literal keeps its own closing zero: u"Bin File\0*.bin\0" is complete.
    template <size_t N>
    FileFilterText(const char16_t (&literal)[N]) : m_Text(literal, N) {}
    explicit FileFilterText(std::u16string_view text) : m_Text(text) {}
    std::u16string_view Text() const { return m_Text; }
    bool Empty() const { return m_Text.empty(); }

private:
    std::u16string_view m_Text;
};

// The pairs of a filter; false for one without its closing zero.
bool ParseFileFilter(std::u16string_view text, std::vector<FileFilter>* filters);

struct OPENFILENAME {
    HWND hwndOwner = nullptr;
    DWORD Flags = 0;
    const char16_t* lpstrInitialDir = nullptr;
    const char16_t* lpstrTitle = nullptr;
    const char16_t* lpstrDefExt = nullptr;
    DWORD nFilterIndex = 1;
};

class CFileDialog {
public:
    OPENFILENAME m_ofn;
    bool m_bOpenFileDialog;
    std::u16string m_szFileName;   // the chosen path
    std::u16string m_szFileTitle;  // its last part

    CFileDialog(bool openFileDialog, const char16_t* defaultExtension = nullptr, const char16_t* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FileFilterText filter = {},
                HWND parent = nullptr);
    // IDOK with the chosen name, or IDCANCEL.
    INT_PTR DoModal(HWND parent = nullptr);

private:
    FileFilterText m_filter;
};

class CFolderDialog {
public:
    HWND m_hWndOwner = nullptr;
    std::u16string m_title;
    UINT m_flags = 0;
    std::u16string m_initialFolder;
    std::u16string m_szFolderPath;

    explicit CFolderDialog(HWND parent = nullptr, const char16_t* title = nullptr, UINT flags = BIF_RETURNONLYFSDIRS);
    void SetInitialFolder(std::u16string_view folder) { m_initialFolder.assign(folder); }
    INT_PTR DoModal(HWND parent = nullptr);
    const std::u16string& GetFolderPath() const { return m_szFolderPath; }
};

struct CHOOSECOLOR {
    HWND hwndOwner = nullptr;
    COLORREF rgbResult = 0;
    DWORD Flags = 0;
};

class CColorDialog {
public:
    CHOOSECOLOR m_cc;

    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, HWND parent = nullptr);
    INT_PTR DoModal(HWND parent = nullptr);
    // The chosen colour after IDOK; the first one otherwise.
    COLORREF GetColor() const { return m_cc.rgbResult; }
};

}  // namespace Platform::Win
