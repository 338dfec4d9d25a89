#pragma once
// What a user does to controls, as one operation each: the model changes
// first, then the control sends exactly the notifications a user's action
// sends.  Drive calls these (after checking that the control can be
// touched); a windowed backend calls them for the native events.

#include <string_view>

#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win::UserInput {

// Push button: BN_CLICKED.  Check box: toggles, then BN_CLICKED.  Radio
// button: checks it and clears the others of its group, then BN_CLICKED.
void ClickButton(HWND button);
// Replaces the edit's text as typing would (digits only in a number field,
// cut to the limit): EN_CHANGE, then EN_KILLFOCUS when the focus leaves.
void TypeText(HWND edit, std::u16string_view text, bool thenLeave);
// CBN_SELCHANGE for a combo box, LBN_SELCHANGE for a notifying list box.
void SelectListItem(HWND list, int index);
// Clamps, moves, then WM_HSCROLL (WM_VSCROLL when vertical) with
// TB_THUMBPOSITION and TB_ENDTRACK.
void MoveTrackBar(HWND trackBar, int position);
// TVN_SELCHANGING (which may refuse), then TVN_SELCHANGED.
void SelectTreeItem(HWND tree, HTREEITEM item);
// NM_CLICK or NM_RCLICK with the cursor over the item.
void ClickTreeItem(HWND tree, HTREEITEM item, bool right);
// The second click of a double click on an item: NM_DBLCLK.
void DoubleClickTreeItem(HWND tree, HTREEITEM item);
// A key pressed in a native tree, which walks its items itself: only
// TVN_KEYDOWN with the virtual key.
void PressTreeKey(HWND tree, int virtualKey);
// Ends a label edit (starting one on the item first when none runs):
// TVN_ENDLABELEDIT with the text, or with none for an empty text (cancelled).
// Answers whether the new label was taken.
bool EditTreeLabel(HWND tree, HTREEITEM item, std::u16string_view text);
// Row -1 clicks below the rows.  Selects the row (LVN_ITEMCHANGED), then
// NM_CLICK / NM_RCLICK and for a double click NM_DBLCLK / NM_RDBLCLK.
void ClickListRow(HWND list, int row, int column, bool doubleClick, bool right);
// The second click of a double click (a windowed backend has sent the
// first one already): NM_DBLCLK / NM_RDBLCLK.
void DoubleClickListRow(HWND list, int row, int column, bool right);
void ClickListHeader(HWND list, int column);
// A check button toggles first; WM_COMMAND(command, BN_CLICKED).
void ClickToolBarButton(HWND toolBar, int command);
// A property-list item takes a value that fits it: "may change"
// (PIN_ITEMCHANGING), which the owner may refuse; then the value is stored
// and shown, and "changed" (PIN_ITEMCHANGED) follows.  Answers whether the
// value was taken.
bool EditProperty(HWND list, HPROPERTY item, std::u16string_view value);
// A property-grid cell takes a value that fits it: PGN_ITEMCHANGED.
void EditGridCell(HWND grid, int row, int column, std::u16string_view value);
// A scroll bar action on the window's bar (SB_HORZ, SB_VERT) or on a
// scroll-bar control (SB_CTL): a thumb code first moves the tracked position
// (clamped), then WM_HSCROLL or WM_VSCROLL goes to the window (to the
// control's parent for SB_CTL).
void Scroll(HWND window, int bar, int code, int position);

}  // namespace Platform::Win::UserInput
