/*
 * Fills and reads back the property grids of three wizard pages that edit one shared map record
 * through the pointer each page holds. Each page's OnInitDialog takes over the list view of its
 * dialog and builds columns and rows from the record. The player page collects its cells in
 * ApplyGrid when Next or Back is pressed, while the diplomacy and resources pages store a value as
 * soon as its cell changes. The category and AI tables at the top turn a stored number into a text
 * by position, so their order must match the stored values.
 */
#include "MapEditor/Dialogs/MapInfo/MapInfoPlayerPages.h"

#include <algorithm>
#include <iterator>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/StaticTypeLists.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

constexpr UINT kMapInfoPageTitle = 233;

// The order matters beyond looks: the front of the combined list is what the player page shows for
// a head it does not find. With an add-on that is H_Knight_Vuzadu, without one H_Knight_Chivalry.
const char16_t* const kAddOnHeads[] = {u"H_Knight_Vuzadu",    u"H_Knight_Praphat",  u"H_Knight_Khana",
                                       u"H_NPC_Castellan_AS", u"H_NPC_Mercenary_AS", u"H_NPC_Monk_Old_AS",
                                       u"H_NPC_Monk_AS",      u"H_NPC_Monk_Khana",  u"H_NPC_Villager_AS"};
const char16_t* const kBaseHeads[] = {
    u"H_Knight_Chivalry",   u"H_Knight_Healing",    u"H_Knight_Plunder",    u"H_Knight_Song",
    u"H_Knight_Trading",    u"H_Knight_Wisdom",     u"H_Knight_Sabatt",     u"H_Knight_RedPrince",
    u"H_NPC_Amma",          u"H_NPC_Generic_Trader", u"H_NPC_Castellan_ME",  u"H_NPC_Castellan_NA",
    u"H_NPC_Castellan_NE",  u"H_NPC_Castellan_SE",  u"H_NPC_Mercenary_ME",  u"H_NPC_Mercenary_NA",
    u"H_NPC_Mercenary_NE",  u"H_NPC_Mercenary_SE",  u"H_NPC_Monk_ME",       u"H_NPC_Monk_NA",
    u"H_NPC_Monk_NE",       u"H_NPC_Monk_SE",       u"H_NPC_Villager01_ME", u"H_NPC_Villager01_NA",
    u"H_NPC_Villager01_NE", u"H_NPC_Villager01_SE"};

// The category labels by category (string-table numbers).
constexpr UINT kCategoryLabels[] = {141, 142, 149, 143, 150};
// The AI settings in stored order: None, Passive, Normal, Aggressive.
constexpr UINT kAISettingLabels[] = {144, 146, 145, 147};

// One relation with its colour, legend control and picker text. The colour doubles as the key that
// leads back from a picked entry to the relation, so no two rows may share one. A row's position
// is also its entry number in each picker and its index in m_Legend, which has room for five.
struct SDiplomacyColor {
    int32_t Relation;
    COLORREF Color;
    int LegendId;
    const char16_t* Name;
};
// Ordered by relation.
constexpr SDiplomacyColor kDiplomacyColors[] = {
    {-2, 0x000000FFu, 1188, u"Enemy"},       {-1, 0x00FFFFFFu, 1189, u"Undecided"},
    {0, 0x00FFC0C0u, 1190, u"Established"},  {1, 0x00C0FFC0u, 1191, u"Trade Contact"},
    {2, 0x0000FF00u, 1193, u"Allied"},
};

constexpr int kIDColumnWidth = 28;
// Runs parallel to kPlayerColumnTitles, in the order of EMapInfoPlayerColumn. The insert loop
// counts the titles, so a column added there needs a width here too.
constexpr int kPlayerColumnWidths[] = {kIDColumnWidth, 50, 115, 115, 75};
constexpr UINT kPlayerColumnTitles[] = {345, 111, 346, 113, 114};
constexpr int kDiplomacyColumnWidth = 44;

// Grid rows count from 0 and players from 1, so row 0 is player 1 and row 7 is player 8.
// PlayerInfos is indexed by the player number itself, which is why these pages leave its element 0
// alone.
int32_t PlayerOfRow(int row) { return row + 1; }

}  // namespace

// Any add-on number above 0 gives the same extra heads; the base heads follow in either case, so
// the list is never empty and front() may be called on it.
std::vector<std::u16string> MapInfoHeads(uint32_t addOn) {
    std::vector<std::u16string> heads;
    if (addOn > 0) heads.assign(std::begin(kAddOnHeads), std::end(kAddOnHeads));
    heads.insert(heads.end(), std::begin(kBaseHeads), std::end(kBaseHeads));
    return heads;
}

// Without a script state the answer is 0, the city category, which leaves the AI cells of players
// 2 to 8 editable.
int32_t PlayerCategoryOf(EScr::CLuaState* state, int32_t player) {
    if (state == nullptr) return 0;
    return state->CallGlobalFuncIntPassingInt("MapEditorCallback_GetPlayerCategoryType", player);
}

std::u16string PlayerCategoryLabel(int32_t category) {
    // The range is checked before the table is indexed, as the number comes from a script.
    // Category 2 loads string 149, while category 5 lies past the end and is shown as "5".
    if (category >= 0 && category < static_cast<int32_t>(std::size(kCategoryLabels))) {
        return LoadResourceString(kCategoryLabels[category]);
    }
    return FormatDecimal(category);
}

COLORREF DiplomacyColorOf(int32_t relation) {
    for (const SDiplomacyColor& entry : kDiplomacyColors) {
        if (entry.Relation == relation) return entry.Color;
    }
    // CLR_INVALID is no paintable colour; OnCustomDraw takes it as the sign to keep the cell's
    // default background.
    return CLR_INVALID;
}

// The reverse of DiplomacyColorOf, by exact match: 0x00C0FFC0 gives 1. A colour outside the table
// counts as undecided, the same value that Relation gives for a missing entry.
int32_t DiplomacyRelationOf(COLORREF colour) {
    for (const SDiplomacyColor& entry : kDiplomacyColors) {
        if (entry.Color == colour) return entry.Relation;
    }
    return -1;
}

// ------------------------------------------------------------- players

CGUI_MapInfoPlayer::CGUI_MapInfoPlayer(EGL::CMapInfo* info, const SMapInfoContext& context)
    : m_Info(info), m_Script(context.Script), m_Heads(MapInfoHeads(context.AddOn)) {
    SetTitle(kMapInfoPageTitle);
    SetHeaderTitle(LoadResourceString(279));
    SetHeaderSubTitle(LoadResourceString(278));
    // The position in m_AISettings is the stored AI value, so OnInitDialog can index it with
    // entry.AI and ApplyGrid can store the chosen position unchanged.
    for (UINT label : kAISettingLabels) m_AISettings.push_back(LoadResourceString(label));
}

// Builds one row per player from the record. The categories are asked of the script here, once per
// player, and are not written to the record.
LRESULT CGUI_MapInfoPlayer::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    m_Grid.SubclassWindow(GetDlgItem(kMapInfoPlayerGridId));
    for (int column = 0; column < static_cast<int>(std::size(kPlayerColumnTitles)); ++column) {
        m_Grid.InsertColumn(column, LoadResourceString(kPlayerColumnTitles[column]), kPlayerColumnWidths[column]);
    }
    for (int row = 0; row < kMapInfoPlayerCount; ++row) {
        const int32_t player = PlayerOfRow(row);
        const EGL::CMapInfoPlayer& entry = m_Info->PlayerInfos[static_cast<size_t>(player)];
        const int32_t category = PlayerCategoryOf(m_Script, player);
        m_Grid.InsertItem(row, player);
        m_Grid.SetCell(row, PlayerColumnID, PGK_READONLY, FormatDecimal(player));
        m_Grid.SetCell(row, PlayerColumnType, PGK_READONLY, PlayerCategoryLabel(category));
        m_Grid.SetCell(row, PlayerColumnName, PGK_TEXT, std::u16string(entry.Name));
        const std::u16string head(entry.Head);
        const bool listed = std::find(m_Heads.begin(), m_Heads.end(), head) != m_Heads.end();
        // The cell must hold one of the offered heads, so an unlisted one is replaced by the first
        // for display. ApplyGrid later stores whichever entry the grid reports as chosen.
        m_Grid.SetCell(row, PlayerColumnHead, PGK_LIST, listed ? head : m_Heads.front(), m_Heads);
        const bool knownAI = entry.AI >= 0 && entry.AI < static_cast<int32_t>(m_AISettings.size());
        // The bounds check protects the index into the labels. A value outside 0 to 3 shows as an
        // empty text, which matches no entry of the list.
        m_Grid.SetCell(row, PlayerColumnAI, PGK_LIST, knownAI ? m_AISettings[size_t(entry.AI)] : std::u16string(),
                       m_AISettings);
        // Disabling the cell does not blank it: the stored setting of player 1 or of a village is
        // still displayed.
        m_Grid.EnableCell(row, PlayerColumnAI, player != 1 && category == 0);
    }
    return TRUE;
}

// The buttons belong to the sheet and not to the page, so they are set anew whenever the page
// comes to the front.
int CGUI_MapInfoPlayer::OnSetActive() {
    GetPropertySheet().SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return 0;
}

int CGUI_MapInfoPlayer::OnWizardNext() {
    ApplyGrid();
    return 0;
}

// Going back stores the edits as well, so they are in the record whichever way the page is left.
int CGUI_MapInfoPlayer::OnWizardBack() {
    ApplyGrid();
    return 0;
}

void CGUI_MapInfoPlayer::ApplyGrid() {
    // The grid has a window only after OnInitDialog has subclassed it. Before that there are no
    // cells to read, and the record must stay as it is.
    if (m_Grid.m_hWnd == nullptr) return;
    for (int row = 0; row < m_Grid.GetItemCount() && row < kMapInfoPlayerCount; ++row) {
        EGL::CMapInfoPlayer& entry = m_Info->PlayerInfos[static_cast<size_t>(PlayerOfRow(row))];
        entry.Name = Tw::CWStr(m_Grid.GetCellValue(row, PlayerColumnName));
        const int head = m_Grid.GetCellChoice(row, PlayerColumnHead);
        // The choice is a position in m_Heads, the same list the cell was filled with. Without a
        // valid choice the stored head is kept.
        if (head >= 0 && head < static_cast<int>(m_Heads.size())) {
            entry.Head = Tw::CWStr(m_Heads[static_cast<size_t>(head)]);
        }
        // An AI setting the list does not offer stays as it was.
        const int ai = m_Grid.GetCellChoice(row, PlayerColumnAI);
        if (ai >= 0) entry.AI = ai;
    }
}

// ----------------------------------------------------------- diplomacy

CGUI_MapInfoDiplomacy::CGUI_MapInfoDiplomacy(EGL::CMapInfo* info) : m_Info(info) {
    SetTitle(kMapInfoPageTitle);
    SetHeaderTitle(LoadResourceString(273));
    SetHeaderSubTitle(LoadResourceString(272));
}

// Rows may be shorter than the number of players; a missing entry reads as -1, undecided. With
// three entries stored, asking towards player 5 gives -1. The player itself must be a valid index,
// as it is not checked here.
int32_t CGUI_MapInfoDiplomacy::Relation(int32_t player, int32_t towards) const {
    const std::vector<int32_t>& row = m_Info->PlayerInfos[static_cast<size_t>(player)].Diplomacy;
    return static_cast<size_t>(towards) < row.size() ? row[static_cast<size_t>(towards)] : -1;
}

void CGUI_MapInfoDiplomacy::SetRelation(int32_t player, int32_t towards, int32_t relation) {
    std::vector<int32_t>& row = m_Info->PlayerInfos[static_cast<size_t>(player)].Diplomacy;
    // Grows the row just far enough and fills the gap with undecided. Storing towards player 3 in
    // an empty row makes four entries, of which 0 to 2 are -1.
    if (row.size() <= static_cast<size_t>(towards)) row.resize(static_cast<size_t>(towards) + 1, -1);
    row[static_cast<size_t>(towards)] = relation;
}

// Brings one cell in line with the record. The position in kDiplomacyColors serves as the list
// selection because OnInitDialog fills each picker in table order: relation 1 selects entry 3. A
// relation outside the table selects nothing.
void CGUI_MapInfoDiplomacy::ShowRelation(int32_t player, int32_t towards) {
    const HWND picker = m_Grid.GetCellListWindow(player - 1, towards);
    int selection = -1;
    for (int i = 0; i < static_cast<int>(std::size(kDiplomacyColors)); ++i) {
        if (kDiplomacyColors[i].Relation == Relation(player, towards)) selection = i;
    }
    m_Grid.SetCellList(player - 1, towards, picker, selection);
}

LRESULT CGUI_MapInfoDiplomacy::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    for (size_t i = 0; i < std::size(kDiplomacyColors); ++i) {
        m_Legend[i].SubclassWindow(GetDlgItem(kDiplomacyColors[i].LegendId));
        m_Legend[i].SetBackColor(kDiplomacyColors[i].Color);
    }
    m_Grid.SubclassWindow(GetDlgItem(kMapInfoDiplomacyGridId));
    // Column 0 holds the row's player number, so the columns after it can be numbered by the other
    // player directly, with no offset.
    m_Grid.InsertColumn(0, LoadResourceString(345), kIDColumnWidth, LVCFMT_CENTER);
    for (int32_t towards = 1; towards <= kMapInfoPlayerCount; ++towards) {
        m_Grid.InsertColumn(towards, FormatDecimal(towards), kDiplomacyColumnWidth);
    }
    for (int32_t player = 1; player <= kMapInfoPlayerCount; ++player) {
        const int row = player - 1;
        m_Grid.InsertItem(row, player);
        m_Grid.SetCell(row, 0, PGK_READONLY, FormatDecimal(player));
        for (int32_t towards = 1; towards <= kMapInfoPlayerCount; ++towards) {
            if (towards == player) {
                // A player has no relation to itself. The read-only kind also makes OnCustomDraw
                // paint this diagonal in the button colour.
                m_Grid.SetCell(row, towards, PGK_READONLY, u"");
                continue;
            }
            auto picker = std::make_unique<CColorPickerListCtrl>();
            if (picker->Create(m_hWnd) == nullptr) continue;
            for (const SDiplomacyColor& entry : kDiplomacyColors) picker->AddColor(entry.Color, entry.Name);
            // The picker has to be attached before ShowRelation runs, as that fetches the list
            // window back from the cell.
            m_Grid.SetCellList(row, towards, *picker, -1);
            // Packs both players into the cell's key, the column player in the high part: row 2,
            // column 3 gives 3 * 65536 + 2 = 196610. OnCellChanged takes it apart the same way, so
            // the two must change together.
            m_Grid.SetCellKey(row, towards, static_cast<LPARAM>(towards) * 65536 + player);
            // The page keeps the picker alive for as long as its window is in use. Holding it by
            // pointer means the object stays at its address when the vector grows.
            m_Pickers.push_back(std::move(picker));
            ShowRelation(player, towards);
        }
    }
    return TRUE;
}

int CGUI_MapInfoDiplomacy::OnSetActive() {
    GetPropertySheet().SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return 0;
}

// Takes the two players from the cell's key and the relation from the colour of the chosen entry,
// then updates the record and the opposite cell.
LRESULT CGUI_MapInfoDiplomacy::OnCellChanged(int, NMHDR* header, BOOL&) {
    const auto* change = reinterpret_cast<const NMPROPERTYGRID*>(header);
    const int32_t towards = static_cast<int32_t>(change->lParam >> 16);
    const int32_t player = static_cast<int32_t>(change->lParam & 0xFFFF);
    // Both numbers index PlayerInfos below, so a key outside 1 to 8 in either half ends here.
    if (player < 1 || player > kMapInfoPlayerCount || towards < 1 || towards > kMapInfoPlayerCount) return 0;
    const int32_t relation =
        DiplomacyRelationOf(static_cast<COLORREF>(m_Grid.GetCellChoiceData(change->iItem, change->iSubItem)));
    // Both directions, and the mirrored cell shows it.
    SetRelation(player, towards, relation);
    SetRelation(towards, player, relation);
    // The edited cell already shows the new choice, so the opposite one is left to refresh. Making
    // player 2 allied towards 3 stores 2 in both rows and updates row 3, column 2.
    ShowRelation(towards, player);
    return 0;
}

// The list view asks in stages: the first two answers request a call per item and then per cell,
// and without them the cell stage that sets the colours would not be reached.
LRESULT CGUI_MapInfoDiplomacy::OnCustomDraw(int, NMHDR* header, BOOL&) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            // The cells show their colours whether the row is chosen or not.
            draw->nmcd.uItemState &= ~(CDIS_FOCUS | CDIS_SELECTED);
            const int row = static_cast<int>(draw->nmcd.dwItemSpec);
            const int column = draw->iSubItem;
            if (m_Grid.GetCellKind(row, column) == PGK_READONLY) {
                draw->clrTextBk = GetSysColor(COLOR_BTNFACE);
            } else {
                // The colour comes from the record and not from the picker, so a cell is painted
                // by what is stored. The column number is the other player.
                const COLORREF colour = DiplomacyColorOf(Relation(PlayerOfRow(row), column));
                if (colour != CLR_INVALID) draw->clrTextBk = colour;
            }
            // Column 0 asks for a further call after painting, in which the raised edge is drawn
            // over the finished number so that it looks like a row header.
            return column == 0 ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
        }
        case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: {
            RECT edge = draw->nmcd.rc;
            DrawEdge(draw->nmcd.hdc, &edge, EDGE_RAISED, BF_RECT);
            return CDRF_DODEFAULT;
        }
        default: return CDRF_DODEFAULT;
    }
}

// ----------------------------------------------------------- resources

CGUI_MapInfoResources::CGUI_MapInfoResources(EGL::CMapInfo* info, const SMapInfoContext& context)
    : m_Info(info), m_LookupText(context.LookupText) {
    SetTitle(kMapInfoPageTitle);
    SetHeaderTitle(LoadResourceString(269));
    SetHeaderSubTitle(LoadResourceString(268));
    // Goods the game does not know leave the sheet's copy at once.
    if (const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)) {
        for (auto it = m_Info->StartGoods.begin(); it != m_Info->StartGoods.end();) {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns. ID
            // 0 stands for an unknown name; without an ID manager the goods are left untouched.
            it = goods->GetIDByName(it->first) == 0 ? m_Info->StartGoods.erase(it) : std::next(it);
        }
    }
}

LRESULT CGUI_MapInfoResources::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    m_Grid.SubclassWindow(GetDlgItem(kMapInfoResourcesGridId));
    m_Grid.InsertColumn(0, LoadResourceString(111), 150);
    m_Grid.InsertColumn(1, LoadResourceString(112), 100);
    const std::vector<std::u16string>& goods = StartGoodNames();
    for (int row = 0; row < static_cast<int>(goods.size()); ++row) {
        const std::string good = Tw::Utf16ToUtf8(goods[static_cast<size_t>(row)]);
        // Calling an empty std::function would throw, so the lookup is tested first.
        std::u16string label = m_LookupText ? m_LookupText("UI_ObjectNames/" + good) : std::u16string();
        // Without a localised text the good's own name.
        if (label.empty()) label = goods[static_cast<size_t>(row)];
        // The item data is the good's position in StartGoodNames, from which OnCellChanged finds
        // the good again.
        m_Grid.InsertItem(row, row);
        m_Grid.SetCell(row, 0, PGK_READONLY, label);
        // Indexing the map adds a good the record lacks, with amount 0, so showing the page
        // completes the sheet's copy.
        m_Grid.SetCell(row, 1, PGK_INTEGER, FormatDecimal(m_Info->StartGoods[Tw::CStr(good.c_str())]));
    }
    return TRUE;
}

int CGUI_MapInfoResources::OnSetActive() {
    GetPropertySheet().SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return 0;
}

LRESULT CGUI_MapInfoResources::OnCellChanged(int, NMHDR* header, BOOL&) {
    const auto* change = reinterpret_cast<const NMPROPERTYGRID*>(header);
    const std::vector<std::u16string>& goods = StartGoodNames();
    const auto position = static_cast<size_t>(m_Grid.GetItemData(change->iItem));
    // The first column holds just the label, so a change elsewhere than in the amount column is
    // ignored, as is a position past the list.
    if (position >= goods.size() || change->iSubItem != 1) return 0;
    int32_t& stored = m_Info->StartGoods[Tw::CStr(Tw::Utf16ToUtf8(goods[position]).c_str())];
    const int32_t amount = LeadingInteger(m_Grid.GetCellValue(change->iItem, 1));
    if (amount < 0) {
        // Puts the last accepted amount back into the cell: entering -5 over 20 shows 20 again and
        // leaves the record unchanged.
        m_Grid.SetCell(change->iItem, 1, PGK_INTEGER, FormatDecimal(stored));
        return 0;
    }
    stored = amount;
    return 0;
}

}  // namespace Editor
