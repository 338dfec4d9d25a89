#pragma once
// Menus: loaded from the resources or built in code, their items' states,
// and popup menus.  A popup menu is answered by the backend (the headless
// one from the test's script); it sends WM_INITMENUPOPUP first, returns the
// chosen command with TPM_RETURNCMD and otherwise posts it as WM_COMMAND.
// Operations by command (MF_BYCOMMAND) search the sub-menus too.

#include <string>
#include <string_view>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

HMENU LoadMenu(int id);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// With MF_POPUP, idOrMenu is the sub-menu's handle.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrMenu, std::u16string_view text = {});
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, std::u16string_view text = {});
// Takes the item out; a sub-menu is kept (DeleteMenu destroys it).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// -1 for a sub-menu or a position beyond the items.
UINT GetMenuItemID(HMENU menu, int position);
// The item's MF_* state bits; -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::u16string GetMenuString(HMENU menu, UINT item, UINT flags);
// Answer the previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, or
// MF_CHECKED/MF_UNCHECKED), -1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect = nullptr);

// The pop-up (and position in it) that holds the command, searching the
// whole menu tree; false when no item has it.
bool FindMenuCommand(HMENU menu, UINT command, HMENU* popup, int* position);

}  // namespace Platform::Win
