/*
 * Each DoModal here runs the same path: the dialog's current fields are copied into a request, the
 * backend is asked for an answer, the request with that answer is appended to the record, and only
 * then do the dialog's own result fields change. An absent answer means cancel and leaves those
 * fields as they were. The file dialog does more on the way: its filter text must parse before the
 * backend is asked, and the chosen name is completed with the default extension before it is
 * recorded.
 */
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"

#include "Platform/Common/Utf16.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

std::u16string TextOrEmpty(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The part after the last separator.
std::u16string_view LastPart(std::u16string_view path) {
    // The colon counts as a separator, so "C:notes" gives "notes". A path that ends in a separator
    // gives an empty part.
    const size_t cut = path.find_last_of(u"\\/:");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

std::u16string WithDefaultExtension(std::u16string name, std::u16string_view extension) {
    while (!extension.empty() && extension.front() == u'.') extension.remove_prefix(1);
    // Only the last part is searched for a dot, so "C:\my.maps\script" still gets its extension. A
    // name that ends in a dot counts as having one.
    if (extension.empty() || LastPart(name).find(u'.') != std::u16string_view::npos) return name;
    name += u'.';
    name += extension;
    return name;
}

}  // namespace

bool ParseFileFilter(std::u16string_view text, std::vector<FileFilter>* filters) {
    std::vector<FileFilter> parsed;
    size_t at = 0;
    while (true) {
        const size_t nameEnd = text.find(u'\0', at);
        // A search that starts at the end of the text finds nothing, so a list that stops right
        // after a pattern's zero is refused here. For "A\0*.a\0\0" the zeros are found at 1 and 5,
        // and the one at 6 ends the list.
        if (nameEnd == std::u16string_view::npos) return false;
        if (nameEnd == at) break;  // the closing zero
        const size_t patternEnd = text.find(u'\0', nameEnd + 1);
        if (patternEnd == std::u16string_view::npos) return false;
        parsed.push_back(FileFilter{std::u16string(text.substr(at, nameEnd - at)),
                                    std::u16string(text.substr(nameEnd + 1, patternEnd - nameEnd - 1))});
        at = patternEnd + 1;
    }
    // Written only on success, so a refused text leaves the caller's vector as it was. A null
    // pointer makes the call a mere check.
    if (filters != nullptr) *filters = std::move(parsed);
    return true;
}

// The extension pointer and the filter's view are kept, not their characters, so both texts must
// outlive the last DoModal. The file name is copied.
CFileDialog::CFileDialog(bool openFileDialog, const char16_t* defaultExtension, const char16_t* fileName, DWORD flags,
                         FileFilterText filter, HWND parent)
    : m_bOpenFileDialog(openFileDialog), m_filter(filter) {
    m_ofn.hwndOwner = parent;
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defaultExtension;
    m_szFileName = TextOrEmpty(fileName);
}

INT_PTR CFileDialog::DoModal(HWND parent) {
    if (parent != nullptr) m_ofn.hwndOwner = parent;
    FileDialogRequest request;
    request.open = m_bOpenFileDialog;
    request.flags = m_ofn.Flags;
    request.defaultExtension = TextOrEmpty(m_ofn.lpstrDefExt);
    request.initialFolder = TextOrEmpty(m_ofn.lpstrInitialDir);
    request.fileName = m_szFileName;
    request.title = TextOrEmpty(m_ofn.lpstrTitle);
    request.owner = m_ofn.hwndOwner;
    if (!m_filter.Empty() && !ParseFileFilter(m_filter.Text(), &request.filters)) {
        request.refused = true;
        GetRecord().fileDialogs.push_back(request);
        ReportMisuse("win.dialog.filter", "CFileDialog: the filter \"" + Platform::Utf16ToUtf8(m_filter.Text()) +
                                              "\" lacks its closing zero; the dialog is not shown");
        return IDCANCEL;
    }
    const std::optional<std::u16string> chosen = GetBackend().ShowFileDialog(request);
    // Completed before the request is recorded, so the record and m_szFileName hold the same path.
    if (chosen) request.answer = WithDefaultExtension(*chosen, request.defaultExtension);
    GetRecord().fileDialogs.push_back(request);
    if (!request.answer) return IDCANCEL;
    m_szFileName = *request.answer;
    m_szFileTitle = std::u16string(LastPart(m_szFileName));
    return IDOK;
}

CFolderDialog::CFolderDialog(HWND parent, const char16_t* title, UINT flags)
    : m_hWndOwner(parent), m_title(TextOrEmpty(title)), m_flags(flags) {}

INT_PTR CFolderDialog::DoModal(HWND parent) {
    if (parent != nullptr) m_hWndOwner = parent;
    FolderDialogRequest request;
    request.title = m_title;
    request.initialFolder = m_initialFolder;
    request.flags = m_flags;
    request.owner = m_hWndOwner;
    request.answer = GetBackend().ShowFolderDialog(request);
    GetRecord().folderDialogs.push_back(request);
    if (!request.answer) return IDCANCEL;
    m_szFolderPath = *request.answer;
    return IDOK;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, HWND parent) {
    m_cc.rgbResult = initial;
    m_cc.Flags = flags | CC_RGBINIT;
    m_cc.hwndOwner = parent;
}

INT_PTR CColorDialog::DoModal(HWND parent) {
    if (parent != nullptr) m_cc.hwndOwner = parent;
    ColourDialogRequest request;
    request.initial = m_cc.rgbResult;
    request.flags = m_cc.Flags;
    request.owner = m_cc.hwndOwner;
    request.answer = GetBackend().ShowColourDialog(request);
    GetRecord().colourDialogs.push_back(request);
    if (!request.answer) return IDCANCEL;
    // Keeps the three colour bytes: 0x01FF8000 becomes 0x00FF8000. The record holds the answer
    // unmasked, and the stored colour is the initial one of the next DoModal.
    m_cc.rgbResult = *request.answer & 0x00FFFFFF;
    return IDOK;
}

}  // namespace Platform::Win
