#pragma once
// What the window system was asked to show or do that a test cannot see in
// the window model: message boxes with their answers, modal dialogs, popup
// menus, launched programs, cursor changes and debugger output.  Kept by
// every backend; Drive reads it.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Win/System/Process.h"
#include "Platform/Win/Ui/CommonDialogs/DialogRequests.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct ShownBox {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int answer = 0;
};

struct ShownPopupMenu {
    HWND owner = nullptr;
    POINT at;
    int command = 0;  // the chosen command, 0 when dismissed
};

// A call that the window system refused because code misused it.
struct UiError {
    std::string code;  // "win.gdi.delete-selected", ...
    std::string text;
};

struct Record {
    std::vector<ShownBox> messageBoxes;
    std::vector<int> dialogsOpened;  // template numbers of modal and modeless dialogs, in order
    std::vector<ShownPopupMenu> popupMenus;
    std::vector<ProcessSpec> launched;
    // Each cursor that SetCursor made current: its resource number or IDC_*
    // number, 0 for no cursor.
    std::vector<int> cursorKinds;
    // Each ClipCursor call: the rectangle, or none for a released clip.
    std::vector<std::optional<RECT>> cursorClips;
    std::vector<std::string> debugOutput;
    std::vector<UiError> errors;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<FolderDialogRequest> folderDialogs;
    std::vector<ColourDialogRequest> colourDialogs;
};

Record& GetRecord();
void ResetRecord();

}  // namespace Platform::Win
