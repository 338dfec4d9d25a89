#include "MapEditor/Tools/Territory/ToolTerritory.h"

#include <cstdio>

#include "EGameLogic/Editing/TerritoryEditing.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr int kTerritoryCursorArrow = 1;
constexpr int kTerritoryCursorPaint = 7;
constexpr int32_t kTerritoryNewPlayer = 1;
constexpr uint32_t kTerritoryNewColour = 0xFFFFFFFFu;
constexpr int32_t kTerritoryNormalPrice = 1;

// The columns: header, width.
struct STerritoryColumn {
    const char16_t* Header;
    int Width;
};
constexpr STerritoryColumn kTerritoryColumns[] = {{u"ID", 40},    {u"Player ID", 80}, {u"Name", 150},
                                                  {u"Price", 100}, {u"Color", 40},     {u"Size", 80}};
constexpr const char16_t* kTerritoryPrices[] = {u"Low", u"Normal", u"High", u"Expensive", u"Very Expensive"};

std::u16string TerritoryNumber(uint32_t value) { return Tw::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

// ---------------------------------------------------------------- dialog

void CTool_TerritoryDialog::Fill() {
    const uint32_t selected = GetSelectedTerritory();
    m_Rows.clear();
    m_Selected = -1;
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories != nullptr) {
        // The manager's order; the count bounds a walk that would not end.
        const uint32_t count = territories->GetTerritoryCount();
        uint32_t id = territories->GetFirstTerritoryID();
        for (uint32_t step = 0; step <= count && id != territories->GetInvalidTerritoryID(); ++step) {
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
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].Territory == selected) m_Selected = static_cast<int>(i);
    }
    FillWindow();
}

void CTool_TerritoryDialog::FillWindow() {
    if (m_hWnd == nullptr) return;
    W::CListViewCtrl list(GetDlgItem(kListControl));
    list.DeleteAllItems();
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        const SRow& row = m_Rows[i];
        const int item = list.InsertItem(static_cast<int>(i), TerritoryNumber(row.Territory));
        list.SetItemText(item, 1, TerritoryNumber(static_cast<uint32_t>(row.Player)));
        list.SetItemText(item, 2, row.Name);
        list.SetItemText(item, 3, row.Price >= 0 && row.Price <= 4 ? kTerritoryPrices[row.Price] : u"");
        list.SetItemText(item, 5, TerritoryNumber(row.Size));
    }
    if (m_Selected >= 0) list.SetItemState(m_Selected, W::LVIS_SELECTED, W::LVIS_SELECTED);
}

uint32_t CTool_TerritoryDialog::GetSelectedTerritory() const {
    int selected = m_Selected;
    if (m_hWnd != nullptr) selected = W::CListViewCtrl(GetDlgItem(kListControl)).GetNextItem(-1, W::LVNI_SELECTED);
    return selected >= 0 && selected < static_cast<int>(m_Rows.size()) ? m_Rows[selected].Territory : 0;
}

void CTool_TerritoryDialog::SelectTerritory(uint32_t territory) {
    m_Selected = -1;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (m_Rows[i].Territory == territory) m_Selected = static_cast<int>(i);
    }
    if (m_hWnd == nullptr) return;
    W::CListViewCtrl list(GetDlgItem(kListControl));
    for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i) {
        list.SetItemState(i, i == m_Selected ? W::LVIS_SELECTED : 0, W::LVIS_SELECTED);
    }
}

uint32_t CTool_TerritoryDialog::NewTerritory() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories == nullptr) return 0;
    const uint32_t id = territories->CreateTerritory(kTerritoryNewPlayer, "", kTerritoryNewColour);
    territories->SetTerritoryPrice(id, kTerritoryNormalPrice);
    Fill();
    return id;
}

bool CTool_TerritoryDialog::DeleteSelected() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const uint32_t selected = GetSelectedTerritory();
    // The first row (the neutral land) stays.
    if (territories == nullptr || selected == 0 || m_Rows.empty() || m_Rows.front().Territory == selected) return false;
    territories->DeleteTerritory(selected);
    Fill();
    return true;
}

void CTool_TerritoryDialog::StoreRow(int32_t player, const std::u16string& name, int32_t price) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const uint32_t selected = GetSelectedTerritory();
    if (territories == nullptr || selected == 0) return;
    territories->SetTerritoryPlayerID(selected, player);
    territories->SetTerritoryName(selected, Tw::Utf16ToUtf8(name).c_str());
    territories->SetTerritoryPrice(selected, price);
    Fill();
}

bool CTool_TerritoryDialog::SetRowColour(size_t row, uint32_t rgb) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories == nullptr || row == 0 || row >= m_Rows.size()) return false;
    territories->SetTerritoryColor(m_Rows[row].Territory, 0xFF000000u | (rgb & 0xFFFFFFu));
    Fill();
    return true;
}

W::LRESULT CTool_TerritoryDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    W::CListViewCtrl list(GetDlgItem(kListControl));
    int column = 0;
    for (const STerritoryColumn& c : kTerritoryColumns) {
        list.InsertColumn(column, c.Header, W::LVCFMT_LEFT, c.Width, column);
        ++column;
    }
    Fill();
    return W::TRUE;
}

// ------------------------------------------------------------------ tool

CTool_Territory::CTool_Territory(CSupport_TerrainBrush* brush)
    : ITool(316, 315, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

CTool_Territory::~CTool_Territory() = default;

CSupport_TerrainBrush& CTool_Territory::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_Territory::Activate() {
    m_Painting = false;
    GetConfigManager().Set(ConfigDrawTerrain, 1);
    m_SavedGrid = GetConfigManager().Get(ConfigDrawGrid);
    GetConfigManager().Set(ConfigDrawGrid, 1);
    Editor::MarkDrawSettingsChanged();
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
    Editor::SetEditorCursor(kTerritoryCursorPaint);
    m_Dialog.Fill();
}

void CTool_Territory::Deactivate() {
    GetConfigManager().Set(ConfigDrawGrid, m_SavedGrid);
    Editor::MarkDrawSettingsChanged();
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
            if (!left || !m_Painting) return false;
            m_Painting = false;
            MarkMapModified();
            // The stroke is complete before it can be undone.
            if (m_Action != nullptr) {
                if (IsActionRecordingEnabled()) {
                    AddUndoAction(m_Action.release());
                } else {
                    m_Action.reset();
                }
            }
            if (EGL::ITerritoryEditing* territories = EditedTerritories()) territories->RecomputeTerritories();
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
    if (territories == nullptr || territory == 0 || !territories->IsValidTerritoryID(territory)) return;
    const bool wrap = GetConfigManager().Get(ConfigWrapBrush) != 0;
    const SGridSize size = GetHiResGridSize();
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    for (const SWeightedSquare& square : squares) {
        int32_t x = square.X;
        int32_t y = square.Y;
        if (wrap && size.X > 0 && size.Y > 0) {
            x = ((x % size.X) + size.X) % size.X;
            y = ((y % size.Y) + size.Y) % size.Y;
        }
        if (territories->GetTerritoryAtGridPosition(x, y) != territory) SetTerritoryAt(x, y, territory, m_Action.get());
    }
}
