/*
 * Draws a list with a header row, keeps its columns, rows and selection, and reports clicks made
 * through UserInput to the parent window. The state is one SListViewState per window; the window
 * procedure, the CListViewCtrl methods and the UserInput functions fetch it from the handle
 * through ListState. ListViewCellRect gives the geometry for painting, rectangles and clicks, and
 * SubItemHitTest walks the same widths the other way. Changes to what is shown go through
 * ChangedList. A notification runs the parent's code before it returns and may change or destroy
 * the list, so the state is fetched again before it is next used.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/UserInput.h"

namespace Platform::Win {
namespace {

// Width for a column inserted with a negative width, and for a cell past the last column, so that
// a list without columns still has a label cell to draw.
constexpr int kListDefaultColumnWidth = 80;

// Callers take null to mean that there is no list to work on and leave with their failure value.
// The pointer must not be kept over a call that can run other code, because the window may be gone
// afterwards.
SListViewState* ListState(HWND list) { return ControlStateOf<SListViewState>(list); }

// Rejects -1 as well as the row count itself, so a row that passes can index the vector directly.
bool InRows(const SListViewState& list, int row) { return row >= 0 && row < static_cast<int>(list.rows.size()); }

// A change is shown at the next paint.
void ChangedList(HWND list) {
    GetBackend().WindowChanged(list, WindowChangeControl);
    InvalidateRect(list, nullptr, TRUE);
}

// The comparisons are strict because right and bottom lie outside a rectangle: cells spanning 0 to
// 80 and 80 to 130 share an edge but do not intersect, so the neighbour of a repainted cell is not
// drawn again.
bool Intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// CLR_DEFAULT means that the parent chose no colour, in which case the system colour is looked up
// at paint time and follows the current scheme.
COLORREF Resolved(COLORREF colour, int sysColour) { return colour == CLR_DEFAULT ? GetSysColor(sysColour) : colour; }

// The caller's structure is passed by reference, so colours and item state that the parent writes
// into it are still there when the answer comes back. Code and stage are set on each call, which
// lets one structure serve for both the pre-paint and the post-paint message.
LRESULT SendCustomDraw(HWND list, NMLVCUSTOMDRAW& draw, DWORD stage) {
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = stage;
    return NotifyParent(list, draw.nmcd.hdr);
}

// One paint pass: the parent is asked through NM_CUSTOMDRAW before the
// list, per row when it asks for item notifications, and per cell when an
// item answer asks for sub-item notifications; the colours it leaves are
// those the cell is drawn with, and are kept for the pass.
void PaintListView(HWND handle, HDC dc, const RECT& area) {
    SListViewState* list = ListState(handle);
    if (list == nullptr) return;
    // Emptied before the parent is asked, so a pass that the parent takes over completely leaves
    // no cells from an earlier one behind.
    list->drawn.clear();
    RECT client;
    GetClientRect(handle, &client);
    const bool focused = GetFocus() == handle;
    // Without focus the selection is drawn in ordinary colours, unless the style asks for it to
    // stay visible.
    const bool showSelection = focused || (GetWindowLongPtr(handle, GWL_STYLE) & LVS_SHOWSELALWAYS) != 0;

    NMLVCUSTOMDRAW whole;
    whole.nmcd.hdc = dc;
    whole.nmcd.rc = client;
    const LRESULT answer = SendCustomDraw(handle, whole, CDDS_PREPAINT);
    // The parent has drawn the whole list itself: no header, no rows and no post-paint message
    // follow.
    if ((answer & CDRF_SKIPDEFAULT) != 0) return;
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(handle, WM_GETFONT));
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, static_cast<HGDIOBJ>(font)) : nullptr;

    // The header.
    list = ListState(handle);
    // The messages sent above can run code that destroys the list, so the earlier pointer is not
    // used any further.
    if (list == nullptr) return;
    for (int column = 0; column < static_cast<int>(list->columns.size()); ++column) {
        // Row -1 stands for the header in ListViewCellRect.
        RECT cell = ListViewCellRect(*list, -1, column);
        if (!Intersects(cell, area)) continue;
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        DrawText(dc, list->columns[static_cast<size_t>(column)].text, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    // The count is fixed here, so rows added by a handler during the pass wait for the next paint.
    // Rows removed meanwhile are caught by the size check at the top of the loop.
    const size_t rowCount = list->rows.size();
    for (size_t row = 0; row < rowCount; ++row) {
        list = ListState(handle);
        if (list == nullptr || row >= list->rows.size()) break;
        // Column 0 supplies the top and bottom; the sides are then stretched over the client
        // width, because the item notification covers the whole row and not just its label.
        RECT rowRect = ListViewCellRect(*list, static_cast<int>(row), 0);
        rowRect.left = 0;
        rowRect.right = client.right;
        // Rows run downwards in index order, so once one starts at or below the client's bottom
        // edge the later ones are out of sight too. A row merely outside the area to repaint is
        // skipped, since a later one may still lie in it.
        if (rowRect.top >= client.bottom) break;
        if (!Intersects(rowRect, area)) continue;
        // This reference holds only until the item notification below, whose handler may
        // reallocate or erase rows. What is needed from it is copied into the structure first, and
        // later reads index the rows anew.
        const SListRow& model = list->rows[row];
        NMLVCUSTOMDRAW item;
        item.nmcd.hdc = dc;
        item.nmcd.rc = rowRect;
        item.nmcd.dwItemSpec = row;
        item.nmcd.lItemlParam = model.data;
        item.nmcd.uItemState = ((model.state & LVIS_SELECTED) != 0 ? CDIS_SELECTED : 0) |
                               ((model.state & LVIS_FOCUSED) != 0 && focused ? CDIS_FOCUS : 0);
        // Marks both colours as not chosen; Resolved replaces whatever the parent leaves at this
        // value.
        item.clrText = CLR_DEFAULT;
        item.clrTextBk = CLR_DEFAULT;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if ((answer & CDRF_NOTIFYITEMDRAW) != 0) itemAnswer = SendCustomDraw(handle, item, CDDS_ITEMPREPAINT);
        list = ListState(handle);
        if (list == nullptr || row >= list->rows.size()) break;
        // With no columns one cell is still drawn, at the default width, so the row's label shows.
        const int columns = std::max<int>(1, static_cast<int>(list->columns.size()));
        for (int column = 0; column < columns && (itemAnswer & CDRF_SKIPDEFAULT) == 0; ++column) {
            // Each cell starts from a copy of the item's structure. Colours set in the item answer
            // thus reach every cell of the row, while a change made for one cell does not leak
            // into the next.
            NMLVCUSTOMDRAW cell = item;
            cell.iSubItem = column;
            cell.nmcd.rc = ListViewCellRect(*list, static_cast<int>(row), column);
            LRESULT cellAnswer = CDRF_DODEFAULT;
            if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) != 0) {
                cellAnswer = SendCustomDraw(handle, cell, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                list = ListState(handle);
                if (list == nullptr || row >= list->rows.size()) return;
            }
            // A selected row keeps the selection colours unless the parent
            // took its selected state away.
            const bool selected = (cell.nmcd.uItemState & CDIS_SELECTED) != 0 && showSelection;
            SListCellDrawn drawn;
            drawn.row = static_cast<int>(row);
            drawn.column = column;
            drawn.text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Resolved(cell.clrText, COLOR_WINDOWTEXT);
            drawn.back = selected ? GetSysColor(COLOR_HIGHLIGHT) : Resolved(cell.clrTextBk, COLOR_WINDOW);
            drawn.itemState = cell.nmcd.uItemState;
            // A cell that the parent drew itself is recorded all the same, with this flag false,
            // so FindDrawnCell can tell it from a cell that was not reached.
            drawn.drawnByList = (cellAnswer & CDRF_SKIPDEFAULT) == 0;
            if (drawn.drawnByList) {
                const RECT box = cell.nmcd.rc;
                SetTextColor(dc, drawn.text);
                SetBkColor(dc, drawn.back);
                const std::vector<std::u16string>& texts = list->rows[row].texts;
                // ETO_OPAQUE fills the box with the background colour before the text and
                // ETO_CLIPPED keeps long text out of the next column. A row with fewer texts than
                // columns draws an empty string, which still paints the background.
                ExtTextOut(dc, box.left + 2, box.top + 1, ETO_OPAQUE | ETO_CLIPPED, &box,
                           static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : u"");
            }
            list->drawn.push_back(drawn);
            if ((cellAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
                SendCustomDraw(handle, cell, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
                list = ListState(handle);
                if (list == nullptr || row >= list->rows.size()) return;
            }
        }
        // Sent also when the item answer skipped the default drawing, provided that answer asked
        // for it as well.
        if ((itemAnswer & CDRF_NOTIFYPOSTPAINT) != 0) SendCustomDraw(handle, item, CDDS_ITEMPOSTPAINT);
    }
    if (oldFont != nullptr && FindWindowObject(handle) != nullptr) SelectObject(dc, oldFont);
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) SendCustomDraw(handle, whole, CDDS_POSTPAINT);
}

// Sets a row's selection and focus as a user's click does, telling the
// parent of each row whose state changed.
void ClickSelectRow(HWND window, int row) {
    SListViewState* list = ListState(window);
    if (list == nullptr) return;
    for (int i = 0; i < static_cast<int>(list->rows.size()); ++i) {
        const UINT old = list->rows[static_cast<size_t>(i)].state;
        // Only the selected and focused bits are touched; other state bits of the row are carried
        // over. A row of -1 matches no index and so clears both bits everywhere.
        const UINT wanted = i == row ? (old | LVIS_SELECTED | LVIS_FOCUSED) : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
        if (old == wanted) continue;
        // The new state is stored before the parent is told, so a handler that queries the list
        // sees it. With row 2 selected and a click on row 4, the parent hears first of row 2
        // losing its state and then of row 4 gaining it, as the loop goes by index.
        list->rows[static_cast<size_t>(i)].state = wanted;
        NMLISTVIEW change;
        change.hdr.code = LVN_ITEMCHANGED;
        change.iItem = i;
        change.uNewState = wanted;
        change.uOldState = old;
        change.uChanged = LVIF_STATE;
        change.lParam = list->rows[static_cast<size_t>(i)].data;
        NotifyParent(window, change.hdr);
        list = ListState(window);
        if (list == nullptr) return;
    }
    ChangedList(window);
}

// Handles painting and key presses and leaves the rest to the default procedure. Mouse messages
// are not handled here, as clicks arrive through the UserInput functions.
LRESULT ListViewProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The handle is copied because the parent's custom draw code may destroy the window, and
        // with it the object behind the reference, before EndPaint is reached.
        const HWND handle = window.handle;
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(handle, &paint);
        PaintListView(handle, dc, paint.rcPaint);
        EndPaint(handle, &paint);
        return 0;
    }
    if (message == WM_PRINTCLIENT) {
        RECT client;
        GetClientRect(window.handle, &client);
        // The caller supplies the DC in wParam and wants the complete picture, so the area is the
        // whole client rectangle and BeginPaint is not involved.
        PaintListView(window.handle, reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    if (message == WM_KEYDOWN) {
        NMLVKEYDOWN key;
        key.hdr.code = LVN_KEYDOWN;
        key.wVKey = static_cast<WORD>(wParam);
        // The key is reported and nothing more: neither selection nor focus moves unless the
        // parent does it in response.
        NotifyParent(window.handle, key.hdr);
        return 0;
    }
    return DefWindowProcOf(window, message, wParam, lParam);
}

// The value itself does not matter; initialising it runs the registration during static
// initialisation, before a window of this class is created. The inner lambda makes a fresh
// SListViewState, owned by the window it is made for.
const bool g_ListViewClassRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_LISTVIEW, ListViewProc,
                                     [] { return std::unique_ptr<SControlState>(new SListViewState); }, nullptr});
    return true;
}();

}  // namespace

// Searches the record of the last paint pass. Null means that the cell was not reached in that
// pass, for instance because it lay outside the repainted area. The pointer is good until the next
// pass clears the record.
const SListCellDrawn* FindDrawnCell(const SListViewState& list, int row, int column) {
    for (const SListCellDrawn& cell : list.drawn) {
        if (cell.row == row && cell.column == column) return &cell;
    }
    return nullptr;
}

// Adds up the widths left of the column. With widths 80 and 50, column 1 spans 80 to 130, and
// column 2, which does not exist, spans 130 to 210 at the default width. A negative row gives the
// header at the top, and rows follow below it at a fixed height. There is no scroll offset, so a
// row's place depends on its index alone.
RECT ListViewCellRect(const SListViewState& list, int row, int column) {
    int left = 0;
    for (int i = 0; i < column && i < static_cast<int>(list.columns.size()); ++i) {
        left += list.columns[static_cast<size_t>(i)].width;
    }
    const int width = column < static_cast<int>(list.columns.size()) ? list.columns[static_cast<size_t>(column)].width
                                                                      : kListDefaultColumnWidth;
    const int top = row < 0 ? 0 : kListHeaderHeight + row * kListRowHeight;
    return RECT{left, top, left + width, top + (row < 0 ? kListHeaderHeight : kListRowHeight)};
}

DWORD CListViewCtrl::SetExtendedListViewStyle(DWORD style, DWORD mask) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr) return 0;
    const DWORD previous = list->extendedStyle;
    // A mask of 0 means that all bits are replaced. Otherwise bits outside the mask survive:
    // previous 0x21 with style 0x04 and mask 0x05 gives 0x24.
    const DWORD bits = mask != 0 ? mask : 0xFFFFFFFF;
    list->extendedStyle = (previous & ~bits) | (style & bits);
    ChangedList(m_hWnd);
    return previous;
}

DWORD CListViewCtrl::GetExtendedListViewStyle() const {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr ? list->extendedStyle : 0;
}

// Returns the position really used, or -1. An index beyond the end appends, so a caller should go
// by the result and not by the index it passed.
int CListViewCtrl::InsertColumn(int index, std::u16string_view text, int format, int width, int /*subItem*/) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || index < 0) return -1;
    const size_t at = std::min(static_cast<size_t>(index), list->columns.size());
    list->columns.insert(list->columns.begin() + static_cast<ptrdiff_t>(at),
                         SListColumn{std::u16string(text), width < 0 ? kListDefaultColumnWidth : width, format});
    // Rows keep their first text as the label; later columns shift.
    for (SListRow& row : list->rows) {
        // Inserting at 1 turns the texts {a, b} into {a, empty, b}, which keeps b under its old
        // column. Rows too short to reach the position are left alone, since a missing text reads
        // as empty.
        if (at > 0 && at <= row.texts.size()) row.texts.insert(row.texts.begin() + static_cast<ptrdiff_t>(at), u"");
    }
    ChangedList(m_hWnd);
    return static_cast<int>(at);
}

int CListViewCtrl::GetColumnCount() const {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr ? static_cast<int>(list->columns.size()) : 0;
}

int CListViewCtrl::GetColumnWidth(int column) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || column < 0 || column >= static_cast<int>(list->columns.size())) return 0;
    return list->columns[static_cast<size_t>(column)].width;
}

BOOL CListViewCtrl::SetColumnWidth(int column, int width) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || column < 0 || column >= static_cast<int>(list->columns.size())) return FALSE;
    list->columns[static_cast<size_t>(column)].width = width;
    ChangedList(m_hWnd);
    return TRUE;
}

// Returns the row's final index, which in a sorted list can differ from the one asked for.
// Existing rows from that index on move down by one, so indices held by the caller may need
// adjusting.
int CListViewCtrl::InsertItem(int index, std::u16string_view text, int image) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || index < 0) return -1;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(GWL_STYLE));
    size_t at = std::min(static_cast<size_t>(index), list->rows.size());
    // With a sort style the index no longer counts and a linear search finds the place by label,
    // ignoring case. It stops at the first row that must come after the new one, so equal labels
    // keep insertion order: b added to a, b, c lands at 2. This relies on the rows already being
    // in order.
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) != 0) {
        const bool descending = (style & LVS_SORTDESCENDING) != 0;
        at = 0;
        while (at < list->rows.size()) {
            const int order = CompareTextNoCase(list->rows[at].texts.front(), text);
            if (descending ? order < 0 : order > 0) break;
            ++at;
        }
    }
    SListRow row;
    // A row has at least one text even when there are no columns yet. The sorting search above
    // calls front() on each row's texts and depends on that.
    row.texts.assign(std::max<size_t>(1, list->columns.size()), std::u16string());
    row.texts.front() = std::u16string(text);
    row.image = image;
    list->rows.insert(list->rows.begin() + static_cast<ptrdiff_t>(at), std::move(row));
    ChangedList(m_hWnd);
    return static_cast<int>(at);
}

BOOL CListViewCtrl::DeleteItem(int index) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || !InRows(*list, index)) return FALSE;
    list->rows.erase(list->rows.begin() + index);
    ChangedList(m_hWnd);
    return TRUE;
}

BOOL CListViewCtrl::DeleteAllItems() {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr) return FALSE;
    list->rows.clear();
    ChangedList(m_hWnd);
    return TRUE;
}

int CListViewCtrl::GetItemCount() const {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr ? static_cast<int>(list->rows.size()) : 0;
}

// Column 0 is the row's label. Changing it does not move the row, even under a sort style, because
// only InsertItem looks at the order.
BOOL CListViewCtrl::SetItemText(int item, int subItem, std::u16string_view text) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || !InRows(*list, item) || subItem < 0) return FALSE;
    std::vector<std::u16string>& texts = list->rows[static_cast<size_t>(item)].texts;
    // The texts grow on demand and independently of the columns: setting column 3 on a row with
    // one text makes four, with 1 and 2 empty.
    if (static_cast<size_t>(subItem) >= texts.size()) texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = std::u16string(text);
    ChangedList(m_hWnd);
    return TRUE;
}

// A text never set and a row that does not exist both read as an empty string.
std::u16string CListViewCtrl::GetItemText(int item, int subItem) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || !InRows(*list, item) || subItem < 0) return {};
    const std::vector<std::u16string>& texts = list->rows[static_cast<size_t>(item)].texts;
    return static_cast<size_t>(subItem) < texts.size() ? texts[static_cast<size_t>(subItem)] : std::u16string();
}

// The value is opaque to the list. It is handed back in notifications and is what SortItems passes
// to the comparison, so it should be set before sorting. No repaint is requested.
BOOL CListViewCtrl::SetItemData(int item, LPARAM data) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || !InRows(*list, item)) return FALSE;
    list->rows[static_cast<size_t>(item)].data = data;
    return TRUE;
}

// Answers 0 for a row that does not exist, which looks the same as a stored 0.
LPARAM CListViewCtrl::GetItemData(int item) const {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr && InRows(*list, item) ? list->rows[static_cast<size_t>(item)].data : 0;
}

// An item of -1 applies the change to all rows and succeeds even on an empty list. Bits outside
// the mask keep their value, so selecting with LVIS_SELECTED as both state and mask leaves the
// focus as it was.
BOOL CListViewCtrl::SetItemState(int item, UINT state, UINT mask) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || (item != -1 && !InRows(*list, item))) return FALSE;
    for (int i = 0; i < static_cast<int>(list->rows.size()); ++i) {
        if (item != -1 && i != item) continue;
        UINT& rowState = list->rows[static_cast<size_t>(i)].state;
        rowState = (rowState & ~mask) | (state & mask);
    }
    ChangedList(m_hWnd);
    return TRUE;
}

UINT CListViewCtrl::GetItemState(int item, UINT mask) const {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr && InRows(*list, item) ? list->rows[static_cast<size_t>(item)].state & mask : 0;
}

int CListViewCtrl::GetSelectedCount() const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr) return 0;
    return static_cast<int>(std::count_if(list->rows.begin(), list->rows.end(),
                                          [](const SListRow& row) { return (row.state & LVIS_SELECTED) != 0; }));
}

// The search begins after start, so passing -1 begins at row 0 and passing the last result
// continues from there. When both flags are given a row must have both states; with neither,
// wanted is 0 and the next row matches whatever its state.
int CListViewCtrl::GetNextItem(int start, UINT flags) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr) return -1;
    const UINT wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (int i = std::max(start + 1, 0); i < static_cast<int>(list->rows.size()); ++i) {
        if ((list->rows[static_cast<size_t>(i)].state & wanted) == wanted) return i;
    }
    return -1;
}

BOOL CListViewCtrl::SortItems(PFNLVCOMPARE compare, LPARAM sort) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || compare == nullptr) return FALSE;
    // The comparison is the caller's code and may call back into this list, so a copy is sorted
    // while the list's own rows stay intact. The state is then fetched again before the copy
    // replaces them.
    std::vector<SListRow> rows = list->rows;
    // Rows are compared by their data values and not by their texts. Being stable, the sort leaves
    // rows that compare equal in their former order. The comparison must be a consistent strict
    // order, as std::stable_sort requires.
    std::stable_sort(rows.begin(), rows.end(),
                     [compare, sort](const SListRow& a, const SListRow& b) { return compare(a.data, b.data, sort) < 0; });
    list = ListState(m_hWnd);
    if (list == nullptr) return FALSE;
    list->rows = std::move(rows);
    ChangedList(m_hWnd);
    return TRUE;
}

int CListViewCtrl::HitTest(POINT point, UINT* flags) const {
    LVHITTESTINFO info;
    info.pt = point;
    const int row = SubItemHitTest(&info);
    if (flags != nullptr) *flags = info.flags;
    return row;
}

// Fills in the result for a miss first, so each early exit leaves the structure valid. The header
// counts as a miss, as does the space below the last row.
int CListViewCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || info == nullptr) return -1;
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = LVHT_NOWHERE;
    if (info->pt.y < kListHeaderHeight || info->pt.x < 0) return -1;
    const int row = (info->pt.y - kListHeaderHeight) / kListRowHeight;
    if (!InRows(*list, row)) return -1;
    int left = 0;
    for (int column = 0; column < static_cast<int>(list->columns.size()); ++column) {
        const int width = list->columns[static_cast<size_t>(column)].width;
        // left is the start of the current column. With widths 80 and 50, x = 100 fails 100 < 80,
        // left becomes 80, and 100 < 130 then gives column 1.
        if (info->pt.x < left + width) {
            info->iItem = row;
            info->iSubItem = column;
            info->flags = LVHT_ONITEMLABEL;
            return row;
        }
        left += width;
    }
    // Right of the columns: on the row with full-row selection only.
    if ((list->extendedStyle & LVS_EX_FULLROWSELECT) != 0) {
        info->iItem = row;
        info->flags = LVHT_ONITEMLABEL;
        return row;
    }
    return -1;
}

// Covers the full client width, unlike GetSubItemRect, which stays within one column.
BOOL CListViewCtrl::GetItemRect(int item, RECT* rect, UINT /*code*/) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || rect == nullptr || !InRows(*list, item)) return FALSE;
    RECT client;
    GetClientRect(&client);
    *rect = ListViewCellRect(*list, item, 0);
    rect->left = 0;
    rect->right = client.right;
    return TRUE;
}

BOOL CListViewCtrl::GetSubItemRect(int item, int subItem, UINT /*code*/, RECT* rect) const {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr || rect == nullptr || !InRows(*list, item) || subItem < 0) return FALSE;
    *rect = ListViewCellRect(*list, item, subItem);
    return TRUE;
}

// Nothing is scrolled, as rows have fixed places; the answer just tells whether the row exists.
BOOL CListViewCtrl::EnsureVisible(int item, BOOL /*partialOk*/) {
    SListViewState* list = ListState(m_hWnd);
    return list != nullptr && InRows(*list, item) ? TRUE : FALSE;
}

// Swaps the handle and gives the former one back. Neither list is destroyed here, so both remain
// the caller's to manage. Kind 0 picks the normal images and any other value the small ones.
HIMAGELIST CListViewCtrl::SetImageList(HIMAGELIST images, int kind) {
    SListViewState* list = ListState(m_hWnd);
    if (list == nullptr) return nullptr;
    HIMAGELIST& slot = kind == 0 ? list->images : list->smallImages;
    const HIMAGELIST previous = slot;
    slot = images;
    return previous;
}

// Plays a click in the order the parent would see it: focus, cursor position, selection changes,
// then the click notification, and the double click last.
void UserInput::ClickListRow(HWND list, int row, int column, bool doubleClick, bool right) {
    SListViewState* state = ListState(list);
    if (state == nullptr) return;
    // Any row out of range counts as a click on empty space, reported as item -1.
    if (!InRows(*state, row)) row = -1;
    SetFocus(list);
    state = ListState(list);
    if (state == nullptr) return;
    // For empty space the place just below the last row is used, because passing -1 on would yield
    // the header's rectangle.
    const RECT cell = ListViewCellRect(*state, row < 0 ? static_cast<int>(state->rows.size()) : row, column);
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    POINT screen = at;
    ClientToScreen(list, &screen);
    SetCursorPos(screen.x, screen.y);
    ClickSelectRow(list, row);
    state = ListState(list);
    if (state == nullptr) return;
    NMITEMACTIVATE click;
    click.hdr.code = right ? NM_RCLICK : NM_CLICK;
    click.iItem = row;
    click.iSubItem = row < 0 ? 0 : column;
    click.ptAction = at;
    click.lParam = row < 0 ? 0 : state->rows[static_cast<size_t>(row)].data;
    NotifyParent(list, click.hdr);
    // The click handler may have destroyed the list, hence the check. DoubleClickListRow tests the
    // row again, since the handler may also have removed it.
    if (doubleClick && IsWindow(list)) DoubleClickListRow(list, row, column, right);
}

// Sends only the double-click notification; focus, cursor and selection are left to ClickListRow,
// which comes first when the two are used together.
void UserInput::DoubleClickListRow(HWND list, int row, int column, bool right) {
    SListViewState* state = ListState(list);
    if (state == nullptr) return;
    if (!InRows(*state, row)) row = -1;
    const RECT cell = ListViewCellRect(*state, row < 0 ? static_cast<int>(state->rows.size()) : row, column);
    NMITEMACTIVATE click;
    click.hdr.code = right ? NM_RDBLCLK : NM_DBLCLK;
    click.iItem = row;
    click.iSubItem = row < 0 ? 0 : column;
    click.ptAction = POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    click.lParam = row < 0 ? 0 : state->rows[static_cast<size_t>(row)].data;
    NotifyParent(list, click.hdr);
}

// Reports the column and changes nothing itself: any reordering is up to the parent, for instance
// through SortItems. The item is -1 because no row is involved.
void UserInput::ClickListHeader(HWND list, int column) {
    SListViewState* state = ListState(list);
    if (state == nullptr || column < 0 || column >= static_cast<int>(state->columns.size())) return;
    NMLISTVIEW click;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    NotifyParent(list, click.hdr);
}

}  // namespace Platform::Win
