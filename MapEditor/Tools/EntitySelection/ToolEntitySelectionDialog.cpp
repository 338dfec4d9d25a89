/*
 * Fills and serves the entity selection tool's dialog: a list view mirrors the shared selection
 * mark, and two combo boxes and an edit feed its commands. Each row carries its entity identifier
 * as item data, and sorting, double clicks and the context menu read that back instead of trusting
 * row positions. The texts are copies made from a freshly filled creator, so handlers that change
 * entities or the selection rebuild the list afterwards. Selecting everything, setting the player
 * and showing an entity go to the tool, while the filter and the context menu work on the
 * selection mark and the editing functions directly.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

// Orientations are held in radians and listed in degrees: 1.5708 shows as 90.0.
constexpr float kSelectionListDegreesPerRadian = 57.29578f;
constexpr size_t kSelectionIDChars = 256;
constexpr int32_t kSelectionPlayers = 8;

// A column's title, as a resource string number, and its starting width.
struct SSelectionColumn {
    uint32_t String;
    int Width;
};
// The order is shared with SelectionRowTexts and the cases of SelectionCompareRows: a column added
// or moved here has to be changed in both, or texts and sorting land under the wrong title.
constexpr SSelectionColumn kSelectionColumns[] = {{230, 100}, {231, 200}, {232, 80}, {237, 80},
                                                  {234, 80},  {235, 80},  {236, 80}, {148, 80}};

// Formats one number; the result is cut to 63 characters, and "%5.1f" pads short values on the
// left, so 12.34 becomes " 12.3".
std::u16string SelectionFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Tw::Utf8ToUtf16(text);
}

std::u16string SelectionNumber(int64_t value) { return Tw::Utf8ToUtf16(std::to_string(value)); }

// Looks the type's name up through the game logic's entity properties; the name is empty when a
// link of that chain is missing or the type is not a valid identifier.
std::string SelectionTypeName(uint32_t type) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CEntitiesProps* props = logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    const Tw::CIDManager* ids = props != nullptr ? props->GetEntityTypeIDManager() : nullptr;
    return ids != nullptr && ids->IsValidID(type) ? std::string(ids->GetName(type).c_str()) : std::string();
}

// The column texts of an entity's row.
std::vector<std::u16string> SelectionRowTexts(const EGL::CEntityCreator& creator, uint32_t id) {
    // One text per entry of kSelectionColumns, in the same order.
    return {SelectionNumber(creator.PlayerID),
            Tw::Utf8ToUtf16(SelectionTypeName(creator.EntityType)),
            SelectionNumber(id),
            Tw::Utf8ToUtf16(creator.Name.c_str()),
            SelectionFormat("%5.1f", creator.Position.X),
            SelectionFormat("%5.1f", creator.Position.Y),
            SelectionFormat("%5.1f", creator.Orientation * kSelectionListDegreesPerRadian),
            SelectionNumber(creator.AIBuildingOrder)};
}

// Negative, zero or positive like strcmp, but without regard to case. When one string begins the
// other, the shorter comes first: "Ab" against "abc" gives -1.
int SelectionCaseless(const std::string& a, const std::string& b) {
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i) {
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // it is undefined.
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Handed to the comparison as a pointer inside an LPARAM, so it must live until SortItems returns.
struct SSelectionSort {
    int Column;
    bool Descending;
};

// Rows by the column: numbers as numbers, names without case, places and
// orientation by their difference cut to a whole number.
int SelectionCompareRows(W::LPARAM first, W::LPARAM second, W::LPARAM sort) {
    // The list view passes the item data of two rows, which are entity identifiers and not row
    // numbers, so both entities are described anew for each comparison.
    const auto& order = *reinterpret_cast<const SSelectionSort*>(sort);
    EGL::CEntityCreator a, b;
    FillCreatorFromEntity(a, static_cast<uint32_t>(first));
    FillCreatorFromEntity(b, static_cast<uint32_t>(second));
    int result = 0;
    switch (order.Column) {
        case 0: result = a.PlayerID - b.PlayerID; break;
        case 1: result = SelectionCaseless(SelectionTypeName(a.EntityType), SelectionTypeName(b.EntityType)); break;
        case 2: result = first < second ? -1 : (first > second ? 1 : 0); break;
        case 3: result = SelectionCaseless(a.Name.c_str(), b.Name.c_str()); break;
        case 4: result = static_cast<int>(a.Position.X - b.Position.X); break;
        case 5: result = static_cast<int>(a.Position.Y - b.Position.Y); break;
        case 6: result = static_cast<int>(a.Orientation - b.Orientation); break;
        default: result = a.AIBuildingOrder - b.AIBuildingOrder; break;
    }
    // Turning the sign reverses the order and leaves equal rows equal.
    return order.Descending ? -result : result;
}

}  // namespace

// The first entry is the one set when the dialog opens; its mask contains the bits of all the
// others.
const CTool_EntitySelectionDialog::SFilter CTool_EntitySelectionDialog::kFilters[8] = {
    {238, 0xBFFFE}, {239, 0x80}, {140, 0x6000}, {242, 0x10}, {139, 0x40}, {241, 0x8120}, {240, 0x800}, {244, 0x10000}};

uint32_t CTool_EntitySelectionDialog::ReadEntityID(const std::u16string& text) {
    const std::u16string head = text.substr(0, kSelectionIDChars);
    size_t at = 0;
    while (at < head.size() && (head[at] == u' ' || head[at] == u'\t')) ++at;
    uint64_t value = 0;
    bool digits = false;
    for (; at < head.size() && head[at] >= u'0' && head[at] <= u'9'; ++at) {
        digits = true;
        // Clamping after each digit keeps the product far inside 64 bits however long the number
        // is: 4294967296 ends as 4294967295 instead of wrapping to 0.
        value = std::min<uint64_t>(value * 10 + (head[at] - u'0'), UINT32_MAX);
    }
    return digits ? static_cast<uint32_t>(value) : 0;
}

// Rebuilds from nothing, and a column sort made earlier is not applied again. Each row goes in at
// the top, so identifiers copied as 5, 9 are listed as 9 above 5.
void CTool_EntitySelectionDialog::RefreshList() {
    // The selection can change while the dialog is closed; OnInitDialog calls this again once
    // there is a window.
    if (m_hWnd == nullptr) return;
    W::CListViewCtrl list(GetDlgItem(kListControl));
    list.DeleteAllItems();
    std::vector<uint32_t> ids;
    GetSelectionMark().CopySelectionTo(ids);
    for (const uint32_t id : ids) {
        EGL::CEntityCreator creator;
        if (!IsValidEntity(id) || !FillCreatorFromEntity(creator, id)) continue;
        const int row = list.InsertItem(0, u"");
        if (row < 0) continue;
        // This ties the row to its entity; the texts are for display and are not read back by the
        // handlers.
        list.SetItemData(row, static_cast<W::LPARAM>(id));
        const std::vector<std::u16string> texts = SelectionRowTexts(creator, id);
        for (size_t column = 0; column < texts.size(); ++column) {
            list.SetItemText(row, static_cast<int>(column), texts[column]);
        }
    }
}

// With a window the order is that of the rows, including a sort by the user; without one it is the
// order in which the selection is copied.
std::vector<uint32_t> CTool_EntitySelectionDialog::GetListedEntities() const {
    std::vector<uint32_t> ids;
    if (m_hWnd == nullptr) {
        std::vector<uint32_t> selected;
        GetSelectionMark().CopySelectionTo(selected);
        for (const uint32_t id : selected) {
            if (IsValidEntity(id)) ids.push_back(id);
        }
        return ids;
    }
    W::CListViewCtrl list(GetDlgItem(kListControl));
    for (int row = 0; row < list.GetItemCount(); ++row) ids.push_back(static_cast<uint32_t>(list.GetItemData(row)));
    return ids;
}

std::u16string CTool_EntitySelectionDialog::GetCellText(int row, int column) const {
    if (m_hWnd == nullptr) return {};
    return W::CListViewCtrl(GetDlgItem(kListControl)).GetItemText(row, column);
}

W::LRESULT CTool_EntitySelectionDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    // No minimum size: the settings' rectangles apply as they were saved.
    DlgResize_Init(true, false);
    W::CListViewCtrl list(GetDlgItem(kListControl));
    // Value and mask are the same, so just these three style bits are changed.
    list.SetExtendedListViewStyle(W::LVS_EX_FULLROWSELECT | W::LVS_EX_GRIDLINES | W::LVS_EX_HEADERDRAGDROP,
                                  W::LVS_EX_FULLROWSELECT | W::LVS_EX_GRIDLINES | W::LVS_EX_HEADERDRAGDROP);
    for (size_t column = 0; column < std::size(kSelectionColumns); ++column) {
        list.InsertColumn(static_cast<int>(column), Editor::LoadResourceString(kSelectionColumns[column].String),
                          W::LVCFMT_LEFT, kSelectionColumns[column].Width, static_cast<int>(column));
    }
    W::CComboBox filter(GetDlgItem(kFilterControl));
    for (const SFilter& entry : kFilters) {
        const int item = filter.AddString(Editor::LoadResourceString(entry.String));
        // The mask travels with the entry, so OnFilterChanged needs no lookup in kFilters.
        if (item >= 0) filter.SetItemData(item, entry.Mask);
    }
    filter.SetCurSel(0);
    // Setting the current entry from code sends no CBN_SELCHANGE, so the filter has to be given to
    // the selection mark here as well.
    GetSelectionMark().SetCategoryFilter(kFilters[0].Mask);
    W::CComboBox players(GetDlgItem(kPlayerControl));
    for (int32_t player = 1; player <= kSelectionPlayers; ++player) {
        const int item = players.AddString(SelectionNumber(player));
        if (item >= 0) players.SetItemData(item, static_cast<uintptr_t>(player));
    }
    players.SetCurSel(0);
    // The dialog object outlives its window, so the flag from an earlier opening must be cleared.
    m_Sorted = false;
    RefreshList();
    return W::TRUE;
}

W::LRESULT CTool_EntitySelectionDialog::OnSelectAll(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    m_Tool.SelectAll();
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnSetPlayer(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    W::CComboBox players(GetDlgItem(kPlayerControl));
    const int item = players.GetCurSel();
    // The index is negative when no entry is chosen; the item data is the player number itself,
    // from 1 to 8.
    if (item >= 0) m_Tool.SetPlayerOfSelection(static_cast<int32_t>(players.GetItemData(item)));
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnShow(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    m_Tool.ShowEntity(ReadEntityID(GetDlgItemText(kEntityIDControl)));
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnFilterChanged(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    W::CComboBox filter(GetDlgItem(kFilterControl));
    const int item = filter.GetCurSel();
    if (item >= 0) GetSelectionMark().SetCategoryFilter(static_cast<uint32_t>(filter.GetItemData(item)));
    RefreshList();
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnColumnClick(int, W::NMHDR* header, W::BOOL&) {
    const auto* click = reinterpret_cast<const W::NMLISTVIEW*>(header);
    // The first click after opening sorts descending, each further one
    // turns the order round.
    m_SortDescending = m_Sorted ? !m_SortDescending : true;
    m_Sorted = true;
    // All columns share one direction: a first click on column 2 sorts descending, and a following
    // click on column 4 sorts that one ascending.
    m_SortColumn = click->iSubItem;
    SSelectionSort sort{m_SortColumn, m_SortDescending};
    W::CListViewCtrl(GetDlgItem(kListControl)).SortItems(SelectionCompareRows, reinterpret_cast<W::LPARAM>(&sort));
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnRowDoubleClick(int, W::NMHDR* header, W::BOOL&) {
    const auto* click = reinterpret_cast<const W::NMITEMACTIVATE*>(header);
    W::CListViewCtrl list(GetDlgItem(kListControl));
    // A double click on the empty part of the list reports the row as -1.
    if (click->iItem < 0 || click->iItem >= list.GetItemCount()) return 0;
    EntityToolOpenProperties({static_cast<uint32_t>(list.GetItemData(click->iItem))});
    RefreshList();
    return 0;
}

W::LRESULT CTool_EntitySelectionDialog::OnRightClick(int, W::NMHDR* header, W::BOOL&) {
    const auto* click = reinterpret_cast<const W::NMITEMACTIVATE*>(header);
    W::CListViewCtrl list(GetDlgItem(kListControl));
    // The menu runs to its end before the rows are split, and the split is done before any command
    // changes the list.
    const int command = RunToolPopupMenu(m_hWnd, kContextMenu, kJumpCommand);
    std::vector<uint32_t> selectedRows, otherRows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const uint32_t id = static_cast<uint32_t>(list.GetItemData(row));
        (list.GetItemState(row, W::LVIS_SELECTED) != 0 ? selectedRows : otherRows).push_back(id);
    }
    switch (command) {
        case kJumpCommand: {
            EGL::CEntityCreator creator;
            // Jumping goes to the row under the pointer, while the other commands work by which
            // rows are highlighted.
            if (click->iItem >= 0 && click->iItem < list.GetItemCount() &&
                FillCreatorFromEntity(creator, static_cast<uint32_t>(list.GetItemData(click->iItem)))) {
                EntityToolShowOnCamera(creator.Position.X, creator.Position.Y);
            }
            break;
        }
        case kEditCommand:
            EntityToolOpenProperties(selectedRows);
            RefreshList();
            break;
        case kDeleteCommand:
            // One group is opened before the loop, so the deletions are undone together.
            BeginUndoGroup();
            for (const uint32_t id : selectedRows) DeleteEntityWithUndo(id);
            if (!selectedRows.empty()) MarkMapModified();
            RefreshList();
            break;
        case kRemoveCommand:
            // The entities stay on the map; the selection is built again from the rows not
            // highlighted. With 4, 7 and 9 listed and 7 highlighted, 4 and 9 remain.
            GetSelectionMark().Clear();
            for (const uint32_t id : otherRows) GetSelectionMark().Add(id);
            RefreshList();
            break;
        case kInvertCommand:
            for (int row = 0; row < list.GetItemCount(); ++row) {
                // Flips the highlighting of each row and leaves the tool's selection as it is; the
                // last argument confines the change to that one state bit.
                list.SetItemState(row, list.GetItemState(row, W::LVIS_SELECTED) ^ W::LVIS_SELECTED, W::LVIS_SELECTED);
            }
            break;
        default:
            break;
    }
    return 0;
}
