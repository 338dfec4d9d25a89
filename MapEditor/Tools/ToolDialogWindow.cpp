/*
 * Implements the dialog operations of IToolDialog on a real window and runs the tools' pop-up
 * menus. CreateWindowFor stores the owner and makes the window; the other operations work on that
 * handle and do nothing or answer false while there is none.
 */
#include "MapEditor/Tools/ToolDialogWindow.h"

#include <cstdint>

#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace W = Platform::Win;

namespace {
bool ScreenRectOf(W::HWND window, IToolDialog::SRect& rect) {
    W::RECT r{};
    // IsWindow catches a handle whose window is already destroyed; rect is left untouched on
    // failure.
    if (window == nullptr || !W::IsWindow(window) || !W::GetWindowRect(window, &r)) return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}
}  // namespace

CToolDialogWindow::~CToolDialogWindow() {
    // Windows destroys owned windows along with their owner, so the handle may be stale by now.
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) W::DestroyWindow(m_hWnd);
}

bool CToolDialogWindow::CreateWindowFor(void* owner) {
    m_Owner = static_cast<W::HWND>(owner);
    return Create(m_Owner) != nullptr;
}

void CToolDialogWindow::Show(bool show) {
    if (m_hWnd != nullptr) ShowWindow(show ? W::SW_SHOWNORMAL : W::SW_HIDE);
}

bool CToolDialogWindow::GetScreenRect(SRect& rect) const { return ScreenRectOf(m_hWnd, rect); }

void CToolDialogWindow::MoveTo(const SRect& screen, bool repaint) {
    if (m_hWnd == nullptr) return;
    // In 64 bits: a rectangle across the whole coordinate range has a size
    // beyond it, held at the largest.
    const auto extent = [](int32_t low, int32_t high) {
        // From -2000000000 to 2000000000 the size is 4000000000, which is held at 2147483647.
        const int64_t size = int64_t{high} - low;
        return static_cast<int>(size > INT32_MAX ? INT32_MAX : size);
    };
    W::MoveWindow(m_hWnd, screen.Left, screen.Top, extent(screen.Left, screen.Right), extent(screen.Top, screen.Bottom),
                  repaint ? W::TRUE : W::FALSE);
}

bool CToolDialogWindow::GetOwnerRect(SRect& rect) const { return ScreenRectOf(m_Owner, rect); }

int RunToolPopupMenu(W::HWND owner, int menuResource, int firstCommand, const std::vector<int>& disabled) {
    const W::HMENU menu = W::LoadMenu(menuResource);
    if (menu == nullptr) return 0;
    W::HMENU popup = nullptr;
    // The pop-up is recognised by the ID of its first item, so its position in the menu resource
    // does not matter.
    for (int position = 0; position < W::GetMenuItemCount(menu) && popup == nullptr; ++position) {
        W::HMENU sub = W::GetSubMenu(menu, position);
        if (sub != nullptr && W::GetMenuItemID(sub, 0) == static_cast<W::UINT>(firstCommand)) popup = sub;
    }
    int command = 0;
    if (popup != nullptr) {
        for (const int item : disabled) {
            W::EnableMenuItem(popup, static_cast<W::UINT>(item), W::MF_BYCOMMAND | W::MF_GRAYED);
        }
        W::POINT cursor{};
        W::GetCursorPos(&cursor);
        // TPM_RETURNCMD makes the call return the chosen ID, or 0 when the menu is dismissed,
        // instead of sending WM_COMMAND to the owner.
        command = static_cast<int>(
            W::TrackPopupMenu(popup, W::TPM_LEFTALIGN | W::TPM_RETURNCMD, cursor.x, cursor.y, 0, owner));
    }
    // This also destroys the sub-menus, popup among them, so it has to wait until tracking has
    // ended.
    W::DestroyMenu(menu);
    return command;
}
