/*
 * Lays a model of typed cells over a list view, which goes on holding the rows, columns and shown
 * texts. AttachGridKit subclasses the window and files its kit in a map by handle; the control's
 * methods find the model through that map, so several CPropertyGridCtrl objects on one handle
 * share the same cells. Each change goes into the model first and is then copied to the list view
 * by ShowCell. Code changes end there or at the backend, while UserInput::EditGridCell also
 * notifies the parent. Rows and columns must be inserted through this class to keep model and list
 * view aligned.
 */
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGridModel.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

// The kit's hold on a list view; it goes with the window.
class CPropertyGridKit final : public CWindowImplRoot {
public:
    SPropertyGridModel model;

    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) override { return FALSE; }

    void OnFinalMessage(HWND window) override;
};

std::map<HWND, std::unique_ptr<CPropertyGridKit>>& GridKits() {
    static std::map<HWND, std::unique_ptr<CPropertyGridKit>> kits;
    return kits;
}

// Erasing the entry destroys this very object, so nothing may touch its members afterwards.
void CPropertyGridKit::OnFinalMessage(HWND window) { GridKits().erase(window); }

int ListWindowCount(HWND list) { return IsWindow(list) ? CListBox(list).GetCount() : 0; }

// Attaching twice is harmless: the second call answers the existing kit and its cells keep their
// values. The kit enters the map only after subclassing succeeded, so a failure leaves no entry
// behind.
CPropertyGridKit* AttachGridKit(HWND host) {
    auto& kits = GridKits();
    if (auto found = kits.find(host); found != kits.end()) return found->second.get();
    auto kit = std::make_unique<CPropertyGridKit>();
    if (!kit->SubclassWindow(host)) return nullptr;
    // Rows the list view has already get read-only cells.
    CListViewCtrl list(host);
    // A list of 3 rows and 2 columns gets 3 vectors of 2 default cells each.
    kit->model.rows.assign(static_cast<size_t>(list.GetItemCount()),
                           std::vector<SGridCell>(static_cast<size_t>(list.GetColumnCount())));
    CPropertyGridKit* attached = kit.get();
    kits[host] = std::move(kit);
    return attached;
}

// The pointer leads into the model's vectors, so inserting a row or column, or clearing the rows,
// can leave it dangling. Look the cell up again after such a call.
SGridCell* CellOf(HWND grid, int row, int column) {
    SPropertyGridModel* model = FindPropertyGrid(grid);
    return model != nullptr ? FindGridCell(*model, row, column) : nullptr;
}

// Shows the cell's value in the list view.
void ShowCell(HWND grid, int row, int column) {
    const SGridCell* cell = CellOf(grid, row, column);
    if (cell == nullptr) return;
    // A list window cell shows no text in the list view, although GridCellText answers its index.
    CListViewCtrl(grid).SetItemText(row, column, cell->kind == PGK_LISTWINDOW ? std::u16string() : GridCellText(*cell));
}

// The grid's own window class: a report list view that is a grid from the
// start.
LRESULT PropertyGridClassProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    const SWindowClass* listView = FindWindowClass(WC_LISTVIEW);
    const LRESULT result = listView->proc(window, message, wParam, lParam);
    // The list view handles WM_CREATE first, because attaching reads its row and column counts.
    if (message == WM_CREATE) AttachGridKit(window.handle);
    return result;
}

// The initialiser registers the class as a side effect. Its state is an SListViewState because the
// messages are passed on to the list view's own procedure.
const bool g_PropertyGridClassRegistered = [] {
    RegisterWindowClass(SWindowClass{PROPERTYGRID_CLASS, PropertyGridClassProc,
                                     [] { return std::unique_ptr<SControlState>(new SListViewState); }, nullptr});
    return true;
}();

}  // namespace

// Null both for a window that was not made a grid and for a handle that is no longer a window; the
// control's methods rely on this to fail quietly.
SPropertyGridModel* FindPropertyGrid(HWND window) {
    auto& kits = GridKits();
    const auto found = kits.find(window);
    return found != kits.end() && IsWindow(window) ? &found->second->model : nullptr;
}

// Rows are checked one by one for their own length, so rows of unequal length are fine.
SGridCell* FindGridCell(SPropertyGridModel& grid, int row, int column) {
    if (row < 0 || row >= static_cast<int>(grid.rows.size())) return nullptr;
    std::vector<SGridCell>& cells = grid.rows[static_cast<size_t>(row)];
    if (column < 0 || column >= static_cast<int>(cells.size())) return nullptr;
    return &cells[static_cast<size_t>(column)];
}

// Answers the value in the form StoreGridValue takes: choice 2 of None, Passive, Normal gives
// "Normal", while entry 4 of a list window gives "4". No choice (-1) gives an empty text.
std::u16string GridCellText(const SGridCell& cell) {
    switch (cell.kind) {
        case PGK_LIST:
            return cell.choice >= 0 && cell.choice < static_cast<int>(cell.choices.size())
                       ? cell.choices[static_cast<size_t>(cell.choice)]
                       : std::u16string();
        case PGK_LISTWINDOW: {
            if (cell.choice < 0) return {};
            const std::string digits = std::to_string(cell.choice);
            return std::u16string(digits.begin(), digits.end());
        }
        default:
            return cell.text;
    }
}

// Checks the value against the kind only; the enabled flag is not looked at here. `why` is written
// only on refusal and must not be null.
bool GridValueFits(const SGridCell& cell, std::u16string_view value, std::string* why) {
    switch (cell.kind) {
        case PGK_READONLY:
            *why = "is read-only";
            return false;
        case PGK_INTEGER:
            if (IsWholeNumberText(value)) return true;
            *why = "takes whole numbers only";
            return false;
        case PGK_LIST:
            if (std::find(cell.choices.begin(), cell.choices.end(), value) != cell.choices.end()) return true;
            *why = "has no such choice";
            return false;
        case PGK_LISTWINDOW:
            // A whole number may carry a sign, an index may not. With five entries "4" fits, while
            // "5" and "-1" are refused.
            if (IsWholeNumberText(value) && value[0] != u'-' && value[0] != u'+') {
                const int64_t index = std::stoll(std::string(value.begin(), value.end()));
                if (index < ListWindowCount(cell.listWindow)) return true;
            }
            *why = "takes the index of one of its list window's " + std::to_string(ListWindowCount(cell.listWindow)) +
                   " entries";
            return false;
        default:
            return true;
    }
}

// Does not check the value itself. For a list window cell the text must be a number, since
// std::stoi throws on anything else; for a list an unknown text ends as -1.
void StoreGridValue(HWND grid, int row, int column, std::u16string_view value) {
    SGridCell* cell = CellOf(grid, row, column);
    if (cell == nullptr) return;
    switch (cell->kind) {
        case PGK_LIST: {
            const auto found = std::find(cell->choices.begin(), cell->choices.end(), value);
            cell->choice = found != cell->choices.end() ? static_cast<int>(found - cell->choices.begin()) : -1;
            break;
        }
        case PGK_LISTWINDOW:
            cell->choice = std::stoi(std::string(value.begin(), value.end()));
            // The list box's own selection follows the cell, so its owner sees the same entry
            // chosen.
            if (IsWindow(cell->listWindow)) CListBox(cell->listWindow).SetCurSel(cell->choice);
            break;
        case PGK_INTEGER:
            cell->text = std::u16string(value);
            // A leading plus is dropped, so "+5" and "5" are stored alike.
            if (!cell->text.empty() && cell->text[0] == u'+') cell->text.erase(0, 1);
            break;
        default:
            cell->text = std::u16string(value);
            break;
    }
    ShowCell(grid, row, column);
}

BOOL CPropertyGridCtrl::SubclassWindow(HWND listView) {
    const std::string className = GetClassName(listView);
    if (className != WC_LISTVIEW && className != PROPERTYGRID_CLASS) return FALSE;
    if (AttachGridKit(listView) == nullptr) return FALSE;
    // Set only once the kit is attached; after a failure the control keeps its former window.
    m_hWnd = listView;
    return TRUE;
}

int CPropertyGridCtrl::InsertColumn(int index, std::u16string_view text, int width, int format) {
    SPropertyGridModel* model = FindPropertyGrid(m_hWnd);
    if (model == nullptr) return -1;
    const int at = CListViewCtrl(m_hWnd).InsertColumn(index, text, format, width);
    if (at < 0) return -1;
    for (std::vector<SGridCell>& cells : model->rows) {
        // Uses the index the list view answered, which may differ from the one asked for. The
        // clamp keeps the iterator within rows that have fewer cells than that.
        cells.insert(cells.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(cells.size())), SGridCell{});
    }
    return at;
}

int CPropertyGridCtrl::GetColumnCount() const { return CListViewCtrl(m_hWnd).GetColumnCount(); }

int CPropertyGridCtrl::InsertItem(int row, LPARAM data) {
    SPropertyGridModel* model = FindPropertyGrid(m_hWnd);
    if (model == nullptr) return -1;
    CListViewCtrl list(m_hWnd);
    const int at = list.InsertItem(row, u"");
    if (at < 0) return -1;
    list.SetItemData(at, data);
    model->rows.insert(model->rows.begin() + at,
                       std::vector<SGridCell>(static_cast<size_t>(std::max(list.GetColumnCount(), 1))));
    return at;
}

BOOL CPropertyGridCtrl::DeleteAllItems() {
    SPropertyGridModel* model = FindPropertyGrid(m_hWnd);
    if (model == nullptr) return FALSE;
    model->rows.clear();
    return CListViewCtrl(m_hWnd).DeleteAllItems();
}

int CPropertyGridCtrl::GetItemCount() const {
    const SPropertyGridModel* model = FindPropertyGrid(m_hWnd);
    return model != nullptr ? static_cast<int>(model->rows.size()) : 0;
}

BOOL CPropertyGridCtrl::SetItemData(int row, LPARAM data) { return CListViewCtrl(m_hWnd).SetItemData(row, data); }

LPARAM CPropertyGridCtrl::GetItemData(int row) const { return CListViewCtrl(m_hWnd).GetItemData(row); }

BOOL CPropertyGridCtrl::SetCell(int row, int column, int kind, std::u16string_view value,
                                const std::vector<std::u16string>& choices) {
    SGridCell* cell = CellOf(m_hWnd, row, column);
    // The upper bound shuts out PGK_LISTWINDOW, which needs a window and is set through
    // SetCellList.
    if (cell == nullptr || kind < PGK_READONLY || kind > PGK_LIST) return FALSE;
    // Kind and choices must be in place before StoreGridValue, which picks its branch by the kind
    // and searches the choices. The key and the enabled flag are left as they were.
    cell->kind = kind;
    cell->choices = choices;
    cell->listWindow = nullptr;
    cell->text.clear();
    cell->choice = -1;
    // A text that is no number becomes "0", so "abc" does not reach an integer cell.
    if (kind == PGK_INTEGER && !IsWholeNumberText(value)) value = u"0";
    StoreGridValue(m_hWnd, row, column, value);
    GetBackend().CellChanged(m_hWnd, row, column, CellChangeKind | CellChangeChoices);
    return TRUE;
}

BOOL CPropertyGridCtrl::SetCellList(int row, int column, HWND listWindow, int selection) {
    SGridCell* cell = CellOf(m_hWnd, row, column);
    if (cell == nullptr || !::Platform::Win::IsWindow(listWindow) || GetClassName(listWindow) != WC_LISTBOX) return FALSE;
    cell->kind = PGK_LISTWINDOW;
    cell->choices.clear();
    cell->text.clear();
    cell->listWindow = listWindow;
    // A selection outside the list's entries becomes -1, and the list box's own selection is then
    // left alone.
    cell->choice = selection >= 0 && selection < ListWindowCount(listWindow) ? selection : -1;
    if (cell->choice >= 0) CListBox(listWindow).SetCurSel(cell->choice);
    ShowCell(m_hWnd, row, column);
    GetBackend().CellChanged(m_hWnd, row, column, CellChangeKind | CellChangeChoices);
    return TRUE;
}

std::u16string CPropertyGridCtrl::GetCellValue(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr ? GridCellText(*cell) : std::u16string();
}

int CPropertyGridCtrl::GetCellKind(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr ? cell->kind : -1;
}

int CPropertyGridCtrl::GetCellChoice(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr && (cell->kind == PGK_LIST || cell->kind == PGK_LISTWINDOW) ? cell->choice : -1;
}

// Answers 0 for a cell without a choice, which can't be told from an entry whose item data is 0;
// GetCellChoice tells the two apart.
uintptr_t CPropertyGridCtrl::GetCellChoiceData(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    if (cell == nullptr || cell->kind != PGK_LISTWINDOW || cell->choice < 0 || !::Platform::Win::IsWindow(cell->listWindow)) {
        return 0;
    }
    return CListBox(cell->listWindow).GetItemData(cell->choice);
}

// Null for the other kinds too, because SetCell resets the window.
HWND CPropertyGridCtrl::GetCellListWindow(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr ? cell->listWindow : nullptr;
}

BOOL CPropertyGridCtrl::SetCellKey(int row, int column, LPARAM key) {
    SGridCell* cell = CellOf(m_hWnd, row, column);
    if (cell == nullptr) return FALSE;
    cell->key = key;
    return TRUE;
}

LPARAM CPropertyGridCtrl::GetCellKey(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr ? cell->key : 0;
}

BOOL CPropertyGridCtrl::EnableCell(int row, int column, BOOL enable) {
    SGridCell* cell = CellOf(m_hWnd, row, column);
    if (cell == nullptr) return FALSE;
    const bool was = cell->enabled;
    cell->enabled = enable != FALSE;
    // The backend hears only of a real change, whereas the grid is redrawn on every call.
    if (was != cell->enabled) GetBackend().CellChanged(m_hWnd, row, column, CellChangeEnabled);
    ::Platform::Win::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CPropertyGridCtrl::IsCellEnabled(int row, int column) const {
    const SGridCell* cell = CellOf(m_hWnd, row, column);
    return cell != nullptr && cell->enabled ? TRUE : FALSE;
}

// Neither checks the value nor whether the cell is enabled; the caller must have done both. The
// order matters: the value is stored before the parent hears of it, so a handler reading
// GetCellValue gets the new one and needs its own copy of the old one to restore it.
void UserInput::EditGridCell(HWND grid, int row, int column, std::u16string_view value) {
    const SGridCell* cell = CellOf(grid, row, column);
    if (cell == nullptr) return;
    // Copied now, so that the notification does not depend on the cell pointer after the store.
    const LPARAM key = cell->key;
    StoreGridValue(grid, row, column, value);
    NMPROPERTYGRID changed;
    changed.hdr.code = PGN_ITEMCHANGED;
    changed.iItem = row;
    changed.iSubItem = column;
    changed.lParam = key;
    NotifyParent(grid, changed.hdr);
}

}  // namespace Platform::Win
