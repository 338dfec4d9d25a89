#pragma once
// The headless backend: the window model is all there is.  What a person
// would answer comes from the installed responder (Drive installs one for a
// test); without one, modal dialogs end with IDCANCEL, boxes get their
// default answer and popup menus are dismissed, each with a line on
// standard error; so are the file, folder and colour dialogs (cancelled).

#include <string>
#include <string_view>

#include "Platform/Win/Backends/Backend.h"

namespace Platform::Win {

class IHeadlessResponder {
public:
    virtual ~IHeadlessResponder() = default;
    virtual void RunModal(HWND dialog, int resourceId) = 0;
    virtual void ModalLeftOpen(HWND dialog, int resourceId) = 0;
    virtual int AnswerMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) = 0;
    virtual int AnswerPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner) = 0;
    // The common dialogs; by default cancelled.
    virtual std::optional<std::u16string> AnswerFileDialog(const FileDialogRequest& request);
    virtual std::optional<std::u16string> AnswerFolderDialog(const FolderDialogRequest& request);
    virtual std::optional<COLORREF> AnswerColourDialog(const ColourDialogRequest& request);
    // A refused misuse (ReportMisuse); by default a line on standard error.
    virtual void Misuse(std::string_view code, const std::string& text);
};

// Installs the responder (null removes it); answers the previous one.
IHeadlessResponder* SetHeadlessResponder(IHeadlessResponder* responder);
IHeadlessResponder* GetHeadlessResponder();

IBackend& GetNullBackend();

}  // namespace Platform::Win
