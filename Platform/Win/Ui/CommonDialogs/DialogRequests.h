#pragma once
// What the file, folder and colour dialogs were asked to show and what they
// answered, as the window system records it.  Plain data.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct FileFilter {
    std::u16string name;     // "Bin File"
    std::u16string pattern;  // "*.bin"
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct FileDialogRequest {
    bool open = true;  // an open dialog, else a save dialog
    DWORD flags = 0;   // OFN_*
    std::vector<FileFilter> filters;
    std::u16string defaultExtension;
    std::u16string initialFolder;
    std::u16string fileName;  // the name it starts with
    std::u16string title;
    HWND owner = nullptr;
    std::optional<std::u16string> answer;  // the chosen file (with the default extension), none when cancelled
    bool refused = false;                  // the request was bad and nothing was shown
};

struct FolderDialogRequest {
    std::u16string title;
    std::u16string initialFolder;
    UINT flags = 0;  // BIF_*
    HWND owner = nullptr;
    std::optional<std::u16string> answer;
};

struct ColourDialogRequest {
    COLORREF initial = 0;
    DWORD flags = 0;  // CC_*
    HWND owner = nullptr;
    std::optional<COLORREF> answer;
};

}  // namespace Platform::Win
