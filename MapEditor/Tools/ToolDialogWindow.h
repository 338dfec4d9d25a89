#pragma once
// CToolDialogWindow: the base of a tool's modeless dialog as a window made
// from its dialog resource, owned by the window the tool manager is given.
// Derived dialogs put their own messages first in their map and chain to
// this one, which handles only WM_CLOSE (hiding the current tool's dialog).

#include <vector>

#include "MapEditor/Tools/Tool.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"

class CToolDialogWindow : public IToolDialog, public Platform::Win::CDialogImplBase {
public:
    explicit CToolDialogWindow(int32_t resourceId) : IToolDialog(resourceId), CDialogImplBase(resourceId) {}
    ~CToolDialogWindow() override;

    using BOOL = Platform::Win::BOOL;
    BEGIN_MSG_MAP(CToolDialogWindow)
        MESSAGE_HANDLER(Platform::Win::WM_CLOSE, OnCloseMessage)
    END_MSG_MAP()

    // The owner is a window handle; false when the resource makes none.
    bool CreateWindowFor(void* owner) override;
    void Show(bool show) override;
    bool GetScreenRect(SRect& rect) const override;
    void MoveTo(const SRect& screen, bool repaint) override;
    bool GetOwnerRect(SRect& rect) const override;

private:
    Platform::Win::LRESULT OnCloseMessage(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                          Platform::Win::BOOL&) {
        OnClose();
        return 0;
    }
    Platform::Win::HWND m_Owner = nullptr;
};

// Shows, at the cursor, the pop-up of the menu resource whose first item is
// firstCommand, with the given commands disabled; the command chosen, 0
// when none was (or the menu has no such pop-up).
int RunToolPopupMenu(Platform::Win::HWND owner, int menuResource, int firstCommand,
                     const std::vector<int>& disabled = {});
