/*
 * Assigns hi-res map squares to the territory selected in a dialog's grid, and edits the
 * territories themselves in that grid. The dialog's m_Rows is a copy: an edit goes to the
 * territory manager first, and Fill then reads everything back. A left press opens an undo group
 * and creates an action, mouse moves paint squares into it, and the release hands it to the undo
 * history, recomputes the territories and refills the list. m_Selected gives the selected row
 * while the dialog has no window; once it has one, the list control's own selection counts.
 */
#include "MapEditor/Tools/Territory/ToolTerritory.h"

#include <cstdio>

#include "EGameLogic/Editing/TerritoryEditing.h"
#include "EGameLogic/Territory/TerritoryRecord.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr int kTerritoryCursorArrow = 1;
constexpr int kTerritoryCursorPaint = 7;
constexpr int32_t kTerritoryNewPlayer = 1;
constexpr uint32_t kTerritoryNewColour = 0xFFFFFFFFu;
// An index into kTerritoryPrices, where 1 is "Normal".
constexpr int32_t kTerritoryNormalPrice = 1;

// The columns: header, width.
struct STerritoryColumn {
    const char16_t* Header;
    int Width;
};
// The order must match EColumn, because OnInitDialog numbers the columns by their place in this
// table.
constexpr STerritoryColumn kTerritoryColumns[] = {{u"ID", 40},    {u"Player ID", 80}, {u"Name", 150},
                                                  {u"Price", 100}, {u"Color", 40},     {u"Size", 80}};
// The position is the price value stored in the territory, from 0 for "Low" to 4 for "Very
// Expensive", so reordering the names would change what stored prices mean.
constexpr const char16_t* kTerritoryPrices[] = {u"Low", u"Normal", u"High", u"Expensive", u"Very Expensive"};

// The highest player number offered; with 0 included the list has nine choices.
constexpr uint32_t kTerritoryMaxPlayer = 8;

std::u16string TerritoryNumber(uint32_t value) { return Tw::Utf8ToUtf16(std::to_string(value)); }

// An ARGB colour in the window system's order.
W::COLORREF TerritoryColourRef(uint32_t argb) {
    // The casts keep the low byte of each shift and drop the alpha: 0xFF112233 gives the bytes
    // 0x11, 0x22 and 0x33, which RGB packs as 0x00332211.
    return W::RGB(static_cast<W::BYTE>(argb >> 16), static_cast<W::BYTE>(argb >> 8), static_cast<W::BYTE>(argb));
}

}  // namespace

// ---------------------------------------------------------------- dialog

void CTool_TerritoryDialog::Fill() {
    // Remembered by identifier, and before the rows are cleared: SelectedRow checks against
    // m_Rows, and a territory's row index can change with the refill.
    const uint32_t selected = GetSelectedTerritory();
    m_Rows.clear();
    m_Selected = -1;
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories != nullptr) {
        // The manager's order; the count bounds a walk that would not end.
        const uint32_t count = territories->GetTerritoryCount();
        uint32_t id = territories->GetFirstTerritoryID();
        // Runs at most count + 1 times: with three territories, four steps at most.
        for (uint32_t step = 0; step <= count && id != territories->GetInvalidTerritoryID(); ++step) {
            // An invalid identifier gets no row but does not end the walk.
            if (territories->IsValidTerritoryID(id)) {
                SRow row;
                row.Territory = id;
                row.Player = territories->GetTerritoryPlayerID(id);
                row.Name = Tw::Utf8ToUtf16(territories->GetTerritory(id).Name.c_str());
                row.Price = territories->GetTerritoryPrice(id);
                row.Colour = static_cast<uint32_t>(territories->GetTerritoryColor(id));
                row.Size = territories->GetTerritorySize(id);
                m_Rows.push_back(row);
            }
            id = territories->GetNextTerritoryID(id);
        }
    }
    // When the territory selected before has no row any more, m_Selected stays -1.
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].Territory == selected) m_Selected = static_cast<int>(i);
    }
    FillWindow();
}

void CTool_TerritoryDialog::FillWindow() {
    // Until OnInitDialog has attached the grid, Fill updates just m_Rows and m_Selected.
    if (m_hWnd == nullptr || m_Grid.m_hWnd == nullptr) return;
    std::vector<std::u16string> players;
    // The choices start at 0, so a choice's index equals the player number; OnCellChanged relies
    // on this.
    for (uint32_t player = 0; player <= kTerritoryMaxPlayer; ++player) players.push_back(TerritoryNumber(player));
    const std::vector<std::u16string> prices(std::begin(kTerritoryPrices), std::end(kTerritoryPrices));
    m_Grid.DeleteAllItems();
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        const SRow& row = m_Rows[i];
        // Items go in at their index in m_Rows. The draw, click and edit handlers use the item
        // index to look up the row, so the list must not be sorted on its own.
        const int item = m_Grid.InsertItem(static_cast<int>(i), static_cast<W::LPARAM>(row.Territory));
        m_Grid.SetCell(item, ColumnID, W::PGK_READONLY, TerritoryNumber(row.Territory));
        m_Grid.SetCell(item, ColumnPlayer, W::PGK_LIST, TerritoryNumber(static_cast<uint32_t>(row.Player)), players);
        m_Grid.SetCell(item, ColumnName, W::PGK_TEXT, row.Name);
        // A price outside 0 to 4 shows as an empty cell, while the row keeps the real value.
        m_Grid.SetCell(item, ColumnPrice, W::PGK_LIST,
                       row.Price >= 0 && row.Price < static_cast<int32_t>(prices.size()) ? prices[row.Price] : u"",
                       prices);
        // The cell has no text; OnCustomDraw shows the colour as its background.
        m_Grid.SetCell(item, ColumnColour, W::PGK_READONLY, u"");
        m_Grid.SetCell(item, ColumnSize, W::PGK_READONLY, TerritoryNumber(row.Size));
        // The neutral land keeps its identity.
        if (row.Territory == 0) {
            m_Grid.EnableCell(item, ColumnID, W::FALSE);
            m_Grid.EnableCell(item, ColumnName, W::FALSE);
        }
    }
    W::CListViewCtrl list(m_Grid.m_hWnd);
    // DeleteAllItems dropped the control's selection, so it is set again here.
    if (m_Selected >= 0) list.SetItemState(m_Selected, W::LVIS_SELECTED, W::LVIS_SELECTED);
}

int CTool_TerritoryDialog::SelectedRow() const {
    int selected = m_Selected;
    // GetNextItem gives -1 when nothing is selected. m_Selected is not updated by the user's
    // clicks, so it is not used while there is a window.
    if (m_hWnd != nullptr) selected = W::CListViewCtrl(GetDlgItem(kListControl)).GetNextItem(-1, W::LVNI_SELECTED);
    // The range check keeps callers from indexing m_Rows with an item that has no row.
    return selected >= 0 && selected < static_cast<int>(m_Rows.size()) ? selected : -1;
}

uint32_t CTool_TerritoryDialog::GetSelectedTerritory() const {
    const int selected = SelectedRow();
    return selected >= 0 ? m_Rows[static_cast<size_t>(selected)].Territory : EGL::kNoTerritory;
}

void CTool_TerritoryDialog::SelectTerritory(uint32_t territory) {
    m_Selected = -1;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].Territory == territory) m_Selected = static_cast<int>(i);
    }
    if (m_hWnd == nullptr) return;
    W::CListViewCtrl list(GetDlgItem(kListControl));
    for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i) {
        // Goes through the rows to clear the old selection as well as set the new one. The mask
        // limits the change to the selected state; with m_Selected at -1 every row is deselected.
        list.SetItemState(i, i == m_Selected ? W::LVIS_SELECTED : 0, W::LVIS_SELECTED);
    }
}

uint32_t CTool_TerritoryDialog::NewTerritory() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories == nullptr) return EGL::kNoTerritory;
    const uint32_t id = territories->CreateTerritory(kTerritoryNewPlayer, "", kTerritoryNewColour);
    territories->SetTerritoryPrice(id, kTerritoryNormalPrice);
    // Fill keeps the earlier selection, so the new territory is listed but not selected.
    Fill();
    return id;
}

bool CTool_TerritoryDialog::DeleteSelected() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const int selected = SelectedRow();
    // The first row (the neutral land) stays.
    if (territories == nullptr || selected <= 0) return false;
    // Once the identifier is no longer valid, Fill finds no row for it and nothing stays selected.
    territories->DeleteTerritory(m_Rows[static_cast<size_t>(selected)].Territory);
    Fill();
    return true;
}

void CTool_TerritoryDialog::StoreRow(int32_t player, const std::u16string& name, int32_t price) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const int selected = SelectedRow();
    if (territories == nullptr || selected < 0) return;
    // Copied out of the row, since Fill below rebuilds m_Rows.
    const uint32_t territory = m_Rows[static_cast<size_t>(selected)].Territory;
    territories->SetTerritoryPlayerID(territory, player);
    territories->SetTerritoryName(territory, Tw::Utf16ToUtf8(name).c_str());
    territories->SetTerritoryPrice(territory, price);
    Fill();
}

bool CTool_TerritoryDialog::SetRowColour(size_t row, uint32_t rgb) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    // Row 0 is refused, as it is in DeleteSelected.
    if (territories == nullptr || row == 0 || row >= m_Rows.size()) return false;
    // Replaces whatever alpha came in: 0x00112233 is stored as 0xFF112233.
    territories->SetTerritoryColor(m_Rows[row].Territory, 0xFF000000u | (rgb & 0xFFFFFFu));
    Fill();
    return true;
}

W::LRESULT CTool_TerritoryDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    DlgResize_Init(true, false);
    // Must come before the columns and Fill, because both work through m_Grid and FillWindow
    // returns early while it has no window.
    m_Grid.SubclassWindow(GetDlgItem(kListControl));
    int column = 0;
    for (const STerritoryColumn& c : kTerritoryColumns) m_Grid.InsertColumn(column++, c.Header, c.Width);
    Fill();
    return W::TRUE;
}

W::LRESULT CTool_TerritoryDialog::OnCustomDraw(int, W::NMHDR* header, W::BOOL&) {
    auto* draw = reinterpret_cast<W::NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
        // The control reports the finer stages just when asked: this reply requests a notice per
        // item, and the next one a notice per cell. Without both, the cell stage below is not
        // reached.
        case W::CDDS_PREPAINT: return W::CDRF_NOTIFYITEMDRAW;
        case W::CDDS_ITEMPREPAINT: return W::CDRF_NOTIFYSUBITEMDRAW;
        case W::CDDS_ITEMPREPAINT | W::CDDS_SUBITEM: {
            const int row = static_cast<int>(draw->nmcd.dwItemSpec);
            // The dialog draws the selection itself, so that the colour
            // cell keeps its colour in the selected row.
            draw->nmcd.uItemState &= ~(W::CDIS_FOCUS | W::CDIS_SELECTED);
            // With the control's own selected state cleared, the highlight colours have to be set
            // here, cell by cell.
            if (row == SelectedRow()) {
                draw->clrTextBk = W::GetSysColor(W::COLOR_HIGHLIGHT);
                draw->clrText = W::GetSysColor(W::COLOR_HIGHLIGHTTEXT);
            }
            // Comes after the highlight so that the territory's colour replaces it in this cell.
            if (draw->iSubItem == ColumnColour && row >= 0 && row < static_cast<int>(m_Rows.size())) {
                draw->clrTextBk = TerritoryColourRef(m_Rows[static_cast<size_t>(row)].Colour);
            }
            return W::CDRF_DODEFAULT;
        }
        default: return W::CDRF_DODEFAULT;
    }
}

W::LRESULT CTool_TerritoryDialog::OnCellChanged(int, W::NMHDR* header, W::BOOL&) {
    const auto* change = reinterpret_cast<const W::NMPROPERTYGRID*>(header);
    // StoreRow writes to the selected row, so a change reported for another row would end up in
    // the wrong territory.
    if (change->iItem < 0 || change->iItem != SelectedRow()) return 0;
    // A negative choice means no entry of the list is chosen; the row's present value is then
    // passed on, as for the price.
    const int player = m_Grid.GetCellChoice(change->iItem, ColumnPlayer);
    const int price = m_Grid.GetCellChoice(change->iItem, ColumnPrice);
    // Not to be read after StoreRow, whose Fill clears m_Rows and leaves this reference dangling.
    const SRow& row = m_Rows[static_cast<size_t>(change->iItem)];
    StoreRow(player >= 0 ? player : row.Player, m_Grid.GetCellValue(change->iItem, ColumnName),
             price >= 0 ? price : row.Price);
    return 0;
}

W::LRESULT CTool_TerritoryDialog::OnClick(int, W::NMHDR* header, W::BOOL&) {
    const auto* click = reinterpret_cast<const W::NMITEMACTIVATE*>(header);
    // The test for 0 or less covers both a click outside the rows, reported as -1, and the neutral
    // land in row 0.
    if (click->iSubItem != ColumnColour || click->iItem <= 0 || click->iItem >= static_cast<int>(m_Rows.size())) {
        return 0;
    }
    const size_t row = static_cast<size_t>(click->iItem);
    W::CColorDialog dialog(TerritoryColourRef(m_Rows[row].Colour), 0, m_hWnd);
    if (dialog.DoModal(m_hWnd) != W::IDOK) return 0;
    const W::COLORREF chosen = dialog.GetColor();
    // Swaps red and blue back from the window system's order: 0x00332211 gives 0x110000, 0x2200
    // and 0x33, together 0x112233.
    SetRowColour(row, ((chosen & 0xFFu) << 16) | (chosen & 0xFF00u) | ((chosen >> 16) & 0xFFu));
    return 0;
}

W::LRESULT CTool_TerritoryDialog::OnRightClick(int, W::NMHDR* header, W::BOOL&) {
    const auto* click = reinterpret_cast<const W::NMITEMACTIVATE*>(header);
    // The clicked item decides whether Delete is offered; DeleteSelected itself works on the
    // selected row.
    const bool deletable = click->iItem > 0 && click->iItem < static_cast<int>(m_Rows.size());
    const std::vector<int> disabled = deletable ? std::vector<int>{} : std::vector<int>{kDeleteCommand};
    switch (RunToolPopupMenu(m_hWnd, kContextMenu, kNewCommand, disabled)) {
        case kNewCommand:
            NewTerritory();
            break;
        case kDeleteCommand:
            DeleteSelected();
            break;
        default:
            break;
    }
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_Territory::CTool_Territory(CSupport_TerrainBrush* brush)
    : ITool(316, 315, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

// Defined here because the header just declares CActionTerritory, and the unique_ptr member needs
// the complete type to delete it.
CTool_Territory::~CTool_Territory() = default;

// Already used while the constructor initialises m_SavedSize, so m_Brush has to be declared before
// it.
CSupport_TerrainBrush& CTool_Territory::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_Territory::Activate() {
    m_Painting = false;
    GetConfigManager().Set(ConfigDrawTerrain, 1);
    // Read before the grid is forced on, or Deactivate would restore the forced value instead of
    // the user's.
    m_SavedGrid = GetConfigManager().Get(ConfigDrawGrid);
    GetConfigManager().Set(ConfigDrawGrid, 1);
    Editor::SetGridMode(Editor::GridModeTerritories);
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
    Editor::SetEditorCursor(kTerritoryCursorPaint);
    m_Dialog.Fill();
}

void CTool_Territory::Deactivate() {
    GetConfigManager().Set(ConfigDrawGrid, m_SavedGrid);
    // The mode is set back to blocking outright; unlike the grid switch, it is not saved by
    // Activate.
    Editor::SetGridMode(Editor::GridModeBlocking);
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
    Editor::SetEditorCursor(kTerritoryCursorArrow);
}

bool CTool_Territory::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const bool left = (mouse->m_KeyData & Tw::kMouseButtonLeft) != 0;
    const bool right = (mouse->m_KeyData & Tw::kMouseButtonRight) != 0;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (left) {
                m_Painting = true;
                BeginUndoGroup();
                // Collects the squares of the whole stroke. The press paints nothing itself; Paint
                // runs on the moves that follow.
                m_Action = std::make_unique<CActionTerritory>();
                return true;
            }
            if (right) {
                EGL::ITerritoryEditing* territories = EditedTerritories();
                if (territories != nullptr) {
                    m_Dialog.SelectTerritory(
                        territories->GetTerritoryAtGridPosition(SurfacePick.HiResX, SurfacePick.HiResY));
                }
                return true;
            }
            return false;
        case Tw::EventMouseMove:
            if (!m_Painting) return false;
            Paint();
            return true;
        case Tw::EventMouseButtonUp: {
            // A release without a stroke under way, or of another button, is left to others.
            if (!left || !m_Painting) return false;
            m_Painting = false;
            MarkMapModified();
            // The stroke is complete before it can be undone.
            if (m_Action != nullptr) {
                if (IsActionRecordingEnabled()) {
                    // Ownership passes to the undo history with the released pointer. With
                    // recording off, the action is destroyed instead.
                    AddUndoAction(m_Action.release());
                } else {
                    m_Action.reset();
                }
            }
            if (EGL::ITerritoryEditing* territories = EditedTerritories()) territories->RecomputeTerritories();
            // Follows the recomputation, so the rows, sizes included, are read from the updated
            // territories.
            m_Dialog.Fill();
            return true;
        }
        default:
            return false;
    }
}

void CTool_Territory::Paint() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const uint32_t territory = m_Dialog.GetSelectedTerritory();
    // With no row selected the identifier is kNoTerritory, and this check also stops a territory
    // that is no longer valid from being painted.
    if (territories == nullptr || !territories->IsValidTerritoryID(territory)) return;
    const bool wrap = GetConfigManager().Get(ConfigWrapBrush) != 0;
    const SGridSize size = GetHiResGridSize();
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    for (const SWeightedSquare& square : squares) {
        int32_t x = square.X;
        int32_t y = square.Y;
        if (wrap && size.X > 0 && size.Y > 0) {
            // The remainder of a negative number is negative in C++, hence the added size: on a
            // grid 100 wide, -3 becomes 97 and 103 becomes 3.
            x = ((x % size.X) + size.X) % size.X;
            y = ((y % size.Y) + size.Y) % size.Y;
        }
        // Squares already in the territory are left out, so passing over them again in a stroke
        // adds nothing to the action.
        if (territories->GetTerritoryAtGridPosition(x, y) != territory) SetTerritoryAt(x, y, territory, m_Action.get());
    }
}
