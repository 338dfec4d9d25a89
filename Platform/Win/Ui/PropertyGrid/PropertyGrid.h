#pragma once
// The property grid kit: a report list view turned into a grid of editable
// cells (SubclassWindow), or a window of its own class ("TwPropertyGrid").
// Columns have widths, rows carry data, and each cell is read-only text,
// text, an integer, a drop-down of choices, or a drop-down that is a list
// window of the page's own (such as an owner-drawn colour list), with an
// enabled flag and a key of its own.  The cells are the list view's, so its
// custom drawing (NM_CUSTOMDRAW per row and cell) goes on as for any list.
//
// SetCell from code notifies no one.  A user's change (Drive::SetGridCell)
// is stored, then the parent gets PGN_ITEMCHANGED with the row, column and
// key; a parent that refuses the value writes the old one back with SetCell.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

constexpr int PGK_READONLY = 0;
constexpr int PGK_TEXT = 1;
constexpr int PGK_INTEGER = 2;
constexpr int PGK_LIST = 3;        // choices given as texts; the value is the chosen text
constexpr int PGK_LISTWINDOW = 4;  // a list box of the caller's; the value is the chosen entry's index

constexpr int PGN_FIRST = -3100;
constexpr int PGN_ITEMCHANGED = PGN_FIRST - 1;

inline constexpr const char* PROPERTYGRID_CLASS = "TwPropertyGrid";

struct NMPROPERTYGRID {
    NMHDR hdr;
    int iItem = -1;     // the row
    int iSubItem = -1;  // the column
    LPARAM lParam = 0;  // the cell's key
};

class CPropertyGridCtrl : public CWindow {
public:
    CPropertyGridCtrl(HWND window = nullptr) : CWindow(window) {}
    CPropertyGridCtrl& operator=(HWND window) {
        m_hWnd = window;
        return *this;
    }

    // Takes over a report list view; FALSE for another window.
    BOOL SubclassWindow(HWND listView);

    int InsertColumn(int index, std::u16string_view text, int width, int format = 0);
    int GetColumnCount() const;
    // A row of read-only empty cells; answers its index.
    int InsertItem(int row, LPARAM data = 0);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int row, LPARAM data);
    LPARAM GetItemData(int row) const;

    // Makes the cell of that kind with that value (for a list, the chosen
    // text; unknown texts choose nothing).
    BOOL SetCell(int row, int column, int kind, std::u16string_view value,
                 const std::vector<std::u16string>& choices = {});
    // A drop-down that is the given list window, with the entry chosen.
    BOOL SetCellList(int row, int column, HWND listWindow, int selection);
    std::u16string GetCellValue(int row, int column) const;
    int GetCellKind(int row, int column) const;
    // A list's chosen entry (-1 for none); for a list window, its item data.
    int GetCellChoice(int row, int column) const;
    uintptr_t GetCellChoiceData(int row, int column) const;
    HWND GetCellListWindow(int row, int column) const;
    BOOL SetCellKey(int row, int column, LPARAM key);
    LPARAM GetCellKey(int row, int column) const;
    BOOL EnableCell(int row, int column, BOOL enable);
    BOOL IsCellEnabled(int row, int column) const;
};

}  // namespace Platform::Win
