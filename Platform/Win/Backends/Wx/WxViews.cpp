// Trees and list views.  Both show their model through ShowModel and take
// a user's action into the model through UserInput; code's changes, and a
// model changed from inside one of the widget's own events (shown once the
// event is over), send nothing back.

#include <wx/wx.h>

#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "Platform/Win/Backends/Wx/WxControls.h"
#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Backends/Wx/WxInput.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGridModel.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win::Wx {

wxColour ToColour(COLORREF colour) {
    return wxColour(static_cast<unsigned char>(colour & 0xFF), static_cast<unsigned char>((colour >> 8) & 0xFF),
                    static_cast<unsigned char>((colour >> 16) & 0xFF));
}

void CModelShowing::ShowState() {
    if (m_InEvent > 0) {
        // The widget is inside its own event: shown when that is over.
        if (!m_Deferred) {
            m_Deferred = true;
            m_Widget->CallAfter([this] {
                m_Deferred = false;
                ShowState();
            });
        }
        return;
    }
    ++m_Quiet;
    ShowNow();
    --m_Quiet;
}

namespace {

// ------------------------------------------------------------ tree views

class CTreeItemData final : public wxTreeItemData {
public:
    explicit CTreeItemData(HTREEITEM item) : item(item) {}
    HTREEITEM item;
};

class CTreeView final : public wxTreeCtrl, public IModelView, private CModelShowing {
public:
    CTreeView(HWND tree, wxWindow* parent)
        : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE),
          CModelShowing(this),
          m_Tree(tree) {
        Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
            if (Quiet()) return;
            const HTREEITEM item = ItemOf(event.GetItem());
            InEvent([&] {
                UserInput::SelectTreeItem(m_Tree, item);
                ShowState();  // a refused change goes back
            });
        });
        const auto expanded = [this](wxTreeEvent& event) {
            if (Quiet()) return;
            const HTREEITEM item = ItemOf(event.GetItem());
            const UINT code = event.GetEventType() == wxEVT_TREE_ITEM_EXPANDED ? TVE_EXPAND : TVE_COLLAPSE;
            InEvent([&] {
                CTreeViewCtrl(m_Tree).Expand(item, code);
                ShowState();
            });
        };
        Bind(wxEVT_TREE_ITEM_EXPANDED, expanded);
        Bind(wxEVT_TREE_ITEM_COLLAPSED, expanded);
        Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& event) {
            const HTREEITEM item = ItemOf(event.GetItem());
            InEvent([&] { UserInput::ClickTreeItem(m_Tree, item, true); });
        });
        // Clicks on an item's label or image; the tree selects on its own.
        const auto clicked = [this](wxMouseEvent& event) {
            event.Skip();
            int flags = 0;
            const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
            if (!hit.IsOk() || (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)) == 0) return;
            const HTREEITEM item = ItemOf(hit);
            if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
                InEvent([&] { UserInput::DoubleClickTreeItem(m_Tree, item); });
            } else {
                InEvent([&] { UserInput::ClickTreeItem(m_Tree, item, false); });
            }
        };
        Bind(wxEVT_LEFT_UP, clicked);
        Bind(wxEVT_LEFT_DCLICK, clicked);
        // A click anywhere in the tree, on an item or not (an empty tree
        // too), gives it the keyboard.
        const auto focus = [this](wxMouseEvent& event) {
            event.Skip();
            if (!HasFocus()) SetFocus();
        };
        Bind(wxEVT_LEFT_DOWN, focus);
        Bind(wxEVT_RIGHT_DOWN, focus);
        // The tree's keys reach its owner as TVN_KEYDOWN (Insert, Delete,
        // F2 and the like); the widget still walks its items itself.
        Bind(wxEVT_TREE_KEY_DOWN, [this](wxTreeEvent& event) {
            event.Skip();
            const int key = VirtualKeyOf(event.GetKeyCode());
            if (key != 0) InEvent([&] { UserInput::PressTreeKey(m_Tree, key); });
        });
    }

    void ShowModel() override { ShowState(); }

    // Where the item shows (client coordinates, the positions brought up
    // to date first); false when it is folded away.
    bool ShownPlace(HTREEITEM item, bool textOnly, wxRect& rect) {
        const wxTreeItemId id = IdOf(item);
        if (!id.IsOk()) return false;
        for (wxTreeItemId parent = GetItemParent(id); parent.IsOk() && parent != GetRootItem();
             parent = GetItemParent(parent)) {
            if (!IsExpanded(parent)) return false;
        }
        if (m_dirty) CalculatePositions();
        return GetBoundingRect(id, rect, textOnly);
    }

    wxTreeItemId IdOf(HTREEITEM item) const {
        const auto found = m_Ids.find(reinterpret_cast<uintptr_t>(item));
        return found != m_Ids.end() ? found->second : wxTreeItemId();
    }

private:
    // item, parent, text, image, selected image
    using SShownItem = std::tuple<uintptr_t, uintptr_t, std::u16string, int, int>;

    HTREEITEM ItemOf(const wxTreeItemId& id) const {
        const auto* data = id.IsOk() ? dynamic_cast<CTreeItemData*>(GetItemData(id)) : nullptr;
        return data != nullptr ? data->item : nullptr;
    }

    void Collect(STreeState& state, HTREEITEM item, std::vector<SShownItem>& shown) {
        STreeItem* entry = FindTreeItem(state, item);
        if (entry == nullptr) return;
        shown.emplace_back(reinterpret_cast<uintptr_t>(item), reinterpret_cast<uintptr_t>(entry->parent), entry->text,
                           entry->image, entry->selectedImage);
        for (HTREEITEM child : entry->children) Collect(state, child, shown);
    }

    void ShowNow() override {
        STreeState* state = ControlStateOf<STreeState>(m_Tree);
        if (state == nullptr) return;
        std::vector<SShownItem> shown;
        for (HTREEITEM root : state->roots) Collect(*state, root, shown);
        const bool imagesChanged = ShowImages(state->normalImages);
        if (shown != m_Shown || imagesChanged) {
            DeleteAllItems();
            m_Ids.clear();
            const wxTreeItemId root = AddRoot(wxString());
            for (const auto& [item, parent, text, image, selectedImage] : shown) {
                const wxTreeItemId under = parent == 0 ? root : m_Ids[parent];
                const int count = m_ImageCount;
                const auto shownImage = [count](int index) { return index >= 0 && index < count ? index : -1; };
                m_Ids[item] = AppendItem(under, ToWx(text), shownImage(image), shownImage(selectedImage),
                                         new CTreeItemData(reinterpret_cast<HTREEITEM>(item)));
            }
            m_Shown = std::move(shown);
        }
        for (const auto& [item, parent, text, image, selectedImage] : m_Shown) {
            const STreeItem* entry = FindTreeItem(*state, reinterpret_cast<HTREEITEM>(item));
            const wxTreeItemId id = m_Ids[item];
            if (entry == nullptr || !ItemHasChildren(id)) continue;
            if (entry->expanded && !IsExpanded(id)) Expand(id);
            if (!entry->expanded && IsExpanded(id)) Collapse(id);
        }
        const wxTreeItemId selected = IdOf(state->selected);
        if (selected.IsOk()) {
            if (GetSelection() != selected) SelectItem(selected);
        } else if (GetSelection().IsOk()) {
            UnselectAll();
        }
    }

    // The tree's image list as a wx one (the tree owns it); true when it
    // changed, so the items take their images anew.
    bool ShowImages(HIMAGELIST images) {
        const int count = images != nullptr ? ImageList_GetImageCount(images) : 0;
        if (images == m_Images && count == m_ImageCount) return false;
        m_Images = images;
        m_ImageCount = count;
        if (images == nullptr) {
            AssignImageList(nullptr);
            return true;
        }
        int width = 0, height = 0;
        ImageList_GetIconSize(images, &width, &height);
        auto* list = new wxImageList(width, height, true, count);
        for (int index = 0; index < count; ++index) list->Add(m_Pictures.Picture(images, index, width, height));
        AssignImageList(list);
        return true;
    }

    HWND m_Tree;
    std::vector<SShownItem> m_Shown;
    std::map<uintptr_t, wxTreeItemId> m_Ids;
    HIMAGELIST m_Images = nullptr;
    int m_ImageCount = 0;
    CImageListPictures m_Pictures;
};

// ------------------------------------------------------------ list views

// What a property-grid cell's drop-down offers: its choices, or the entries
// of its list window (their texts, or their numbers when they have none).
wxArrayString CellChoices(const SGridCell& cell) {
    wxArrayString labels;
    if (cell.kind == PGK_LIST) {
        for (const std::u16string& choice : cell.choices) labels.Add(ToWx(choice));
    } else if (const auto* entries = ControlStateOf<SListState>(cell.listWindow)) {
        for (size_t i = 0; i < entries->items.size(); ++i) {
            labels.Add(entries->items[i].text.empty() ? wxString::Format("%zu", i) : ToWx(entries->items[i].text));
        }
    }
    return labels;
}

// The rows, texts and colours come from the model as the grid draws them:
// each cell takes the colours that the list's last paint pass (with its
// parent's custom drawing) left for it.
class CListTable final : public wxGridTableBase {
public:
    explicit CListTable(HWND list) : m_List(list) {}

    int GetNumberRows() override {
        const SListViewState* state = State();
        return state != nullptr ? static_cast<int>(state->rows.size()) : 0;
    }
    int GetNumberCols() override {
        const SListViewState* state = State();
        return state != nullptr ? static_cast<int>(state->columns.size()) : 0;
    }
    wxString GetValue(int row, int column) override {
        const SListViewState* state = State();
        if (state == nullptr || row < 0 || row >= static_cast<int>(state->rows.size()) || column < 0) return {};
        const auto& texts = state->rows[static_cast<size_t>(row)].texts;
        return static_cast<size_t>(column) < texts.size() ? ToWx(texts[static_cast<size_t>(column)]) : wxString();
    }
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int column) override {
        const SListViewState* state = State();
        if (state == nullptr || column < 0 || column >= static_cast<int>(state->columns.size())) return {};
        return ToWx(state->columns[static_cast<size_t>(column)].text);
    }
    wxGridCellAttr* GetAttr(int row, int column, wxGridCellAttr::wxAttrKind) override {
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly();
        const SListViewState* state = State();
        if (state != nullptr && column >= 0 && column < static_cast<int>(state->columns.size())) {
            const int format = state->columns[static_cast<size_t>(column)].format & 0x3;
            attr->SetAlignment(format == LVCFMT_RIGHT ? wxALIGN_RIGHT : format == LVCFMT_CENTER ? wxALIGN_CENTRE
                                                                                                 : wxALIGN_LEFT,
                               wxALIGN_CENTRE);
        }
        if (const SListCellDrawn* cell = state != nullptr ? FindDrawnCell(*state, row, column) : nullptr) {
            attr->SetTextColour(ToColour(cell->text));
            attr->SetBackgroundColour(ToColour(cell->back));
        }
        // A property grid's cells take values of their kind.
        SPropertyGridModel* grid = FindPropertyGrid(m_List);
        const SGridCell* cell = grid != nullptr ? FindGridCell(*grid, row, column) : nullptr;
        if (cell != nullptr && cell->enabled && cell->kind != PGK_READONLY) {
            attr->SetReadOnly(false);
            if (cell->kind == PGK_LIST || cell->kind == PGK_LISTWINDOW) {
                attr->SetEditor(new wxGridCellChoiceEditor(CellChoices(*cell)));
            }
        }
        return attr;
    }

private:
    const SListViewState* State() const { return ControlStateOf<SListViewState>(m_List); }
    HWND m_List;
};

class CListView final : public wxGrid, public IModelView, private CModelShowing {
public:
    CListView(HWND list, wxWindow* parent)
        : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN),
          CModelShowing(this),
          m_List(list) {
        SetTable(new CListTable(list), true, wxGridSelectRows);
        m_Rows = GetNumberRows();
        m_Columns = GetNumberCols();
        SetRowLabelSize(0);
        SetColLabelSize(kListHeaderHeight);
        SetDefaultRowSize(kListRowHeight, true);
        EnableEditing(false);
        EnableGridLines(false);
        EnableDragRowSize(false);
        EnableDragColMove(false);
        SetCellHighlightPenWidth(0);
        SetCellHighlightROPenWidth(0);
        // Selected rows in the colours the list's paint pass gives them.
        SetSelectionBackground(ToColour(GetSysColor(COLOR_HIGHLIGHT)));
        SetSelectionForeground(ToColour(GetSysColor(COLOR_HIGHLIGHTTEXT)));
        // Before the grid draws, the list's paint pass runs in the model,
        // asking the parent for its colours.
        GetGridWindow()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            RunPaintPass();
        });
        const auto click = [this](wxGridEvent& event) {
            // Handled here: the grid neither selects nor moves its cursor on
            // its own; the model's selection is shown after.
            const int row = event.GetRow();
            const int column = event.GetCol();
            const wxEventType type = event.GetEventType();
            const bool right = type == wxEVT_GRID_CELL_RIGHT_CLICK || type == wxEVT_GRID_CELL_RIGHT_DCLICK;
            // A property grid's cursor moves, and a click on it edits.
            if (FindPropertyGrid(m_List) != nullptr) event.Skip();
            InEvent([&] {
                if (type == wxEVT_GRID_CELL_LEFT_DCLICK || type == wxEVT_GRID_CELL_RIGHT_DCLICK) {
                    UserInput::DoubleClickListRow(m_List, row, column, right);
                } else {
                    UserInput::ClickListRow(m_List, row, column, false, right);
                }
                ShowState();
            });
        };
        for (const auto type : {wxEVT_GRID_CELL_LEFT_CLICK, wxEVT_GRID_CELL_RIGHT_CLICK, wxEVT_GRID_CELL_LEFT_DCLICK,
                                wxEVT_GRID_CELL_RIGHT_DCLICK}) {
            Bind(type, click);
        }
        Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& event) {
            const int column = event.GetCol();
            if (event.GetRow() < 0 && column >= 0) InEvent([&] { UserInput::ClickListHeader(m_List, column); });
        });
        // Keys do not move a selection of the grid's own (a property grid's
        // cursor moves between its cells).
        Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
            if (!Quiet() && FindPropertyGrid(m_List) == nullptr) event.Veto();
        });
        // A property-grid cell takes a user's value that fits it; the grid
        // keeps none of its own.
        Bind(wxEVT_GRID_CELL_CHANGING, [this](wxGridEvent& event) {
            if (Quiet()) return;
            const int row = event.GetRow();
            const int column = event.GetCol();
            SPropertyGridModel* grid = FindPropertyGrid(m_List);
            const SGridCell* cell = grid != nullptr ? FindGridCell(*grid, row, column) : nullptr;
            if (cell == nullptr || !cell->enabled) {
                event.Veto();
                return;
            }
            std::u16string value = FromWx(event.GetString());
            if (cell->kind == PGK_LISTWINDOW) {
                const int index = CellChoices(*cell).Index(event.GetString());
                const std::string digits = std::to_string(index);
                value.assign(digits.begin(), digits.end());
            }
            std::string why;
            if (!GridValueFits(*cell, value, &why)) {
                event.Veto();
                return;
            }
            InEvent([&] {
                UserInput::EditGridCell(m_List, row, column, value);
                ShowState();
            });
        });
        Bind(wxEVT_GRID_RANGE_SELECTING, [this](wxGridRangeSelectEvent& event) {
            if (!Quiet()) event.Veto();
        });
    }

    void ShowModel() override { ShowState(); }

    // The model's paint pass (custom drawing included), as a paint of the
    // widget runs it.
    void RunPaintPass() {
        if (!IsWindow(m_List)) return;
        InvalidateRect(m_List, nullptr, FALSE);
        InEvent([&] { UpdateWindow(m_List); });
        ClearAttrCache();
    }

private:
    void ShowNow() override {
        const SListViewState* state = ControlStateOf<SListViewState>(m_List);
        if (state == nullptr) return;
        // The grid keeps the last cell's attributes: the model's may differ.
        ClearAttrCache();
        // The grid takes its new size and redraws once per turn of the
        // event loop, however many rows changed in it (filling a list
        // changes it row by row): its batch stays open until then.
        if (!m_RefreshPending) {
            m_RefreshPending = true;
            BeginBatch();
            CallAfter([this] {
                m_RefreshPending = false;
                EndBatch();
            });
        }
        const bool grid = FindPropertyGrid(m_List) != nullptr;
        if (IsEditable() != grid) EnableEditing(grid);
        const int rows = static_cast<int>(state->rows.size());
        const int columns = static_cast<int>(state->columns.size());
        if (columns != m_Columns) {
            wxGridTableMessage message(GetTable(), columns > m_Columns ? wxGRIDTABLE_NOTIFY_COLS_APPENDED
                                                                       : wxGRIDTABLE_NOTIFY_COLS_DELETED,
                                       columns > m_Columns ? columns - m_Columns : columns,
                                       columns > m_Columns ? 0 : m_Columns - columns);
            ProcessTableMessage(message);
            m_Columns = columns;
        }
        if (rows != m_Rows) {
            wxGridTableMessage message(GetTable(), rows > m_Rows ? wxGRIDTABLE_NOTIFY_ROWS_APPENDED
                                                                 : wxGRIDTABLE_NOTIFY_ROWS_DELETED,
                                       rows > m_Rows ? rows - m_Rows : rows, rows > m_Rows ? 0 : m_Rows - rows);
            ProcessTableMessage(message);
            m_Rows = rows;
        }
        for (int column = 0; column < columns; ++column) {
            const int width = state->columns[static_cast<size_t>(column)].width;
            if (width > 0 && GetColSize(column) != width) SetColSize(column, width);
        }
        std::vector<int> selected;
        for (int row = 0; row < rows; ++row) {
            if ((state->rows[static_cast<size_t>(row)].state & LVIS_SELECTED) != 0) selected.push_back(row);
        }
        if (selected != m_Selected) {
            ClearSelection();
            for (int row : selected) SelectRow(row, true);
            m_Selected = std::move(selected);
        }
    }

    HWND m_List;
    bool m_RefreshPending = false;
    int m_Rows = 0;
    int m_Columns = 0;
    std::vector<int> m_Selected;
};

}  // namespace

wxWindow* MakeViewWidget(HWND control, wxWindow* parent) {
    const std::string kind = GetClassName(control);
    if (kind == WC_TREEVIEW) return new CTreeView(control, parent);
    if (kind == WC_LISTVIEW) return new CListView(control, parent);
    return nullptr;
}

wxTreeItemId ShownTreeItem(wxWindow* widget, HTREEITEM item) {
    auto* tree = dynamic_cast<CTreeView*>(widget);
    return tree != nullptr ? tree->IdOf(item) : wxTreeItemId();
}

bool ShownTreeItemPlace(wxWindow* widget, HTREEITEM item, bool textOnly, RECT& rect) {
    auto* tree = dynamic_cast<CTreeView*>(widget);
    wxRect shown;
    if (tree == nullptr || !tree->ShownPlace(item, textOnly, shown)) return false;
    rect = RECT{shown.x, shown.y, shown.x + shown.width, shown.y + shown.height};
    return true;
}

void PaintListWidget(wxWindow* widget) {
    if (auto* list = dynamic_cast<CListView*>(widget)) list->RunPaintPass();
}

}  // namespace Platform::Win::Wx
