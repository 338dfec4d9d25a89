#pragma once
// CTool_Territory: tool 16 ("Territory"), which assigns the hi-res squares
// under the brush to the territory chosen in its dialog; the right button
// picks the territory under the mouse.  A stroke is one undo group with one
// action holding every square it changed, added when the stroke ends.
//
// Its dialog lists the territories (identifier, player, name, price,
// colour, size) in a grid of cells edited in place, the selected row
// giving the territory to paint; a click on a colour cell chooses the
// territory's colour, and the list's context menu creates and deletes
// territories.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"

class CActionTerritory;
class CSupport_TerrainBrush;

class CTool_TerritoryDialog final : public CToolDialogWindow,
                                    public Platform::Win::CDialogResize<CTool_TerritoryDialog> {
public:
    static constexpr int32_t kResource = 236;
    static constexpr int kListControl = 1175;
    static constexpr int kContextMenu = 180;
    static constexpr int kNewCommand = 33151;
    static constexpr int kDeleteCommand = 33152;
    enum EColumn { ColumnID, ColumnPlayer, ColumnName, ColumnPrice, ColumnColour, ColumnSize };

    // One row of the list.
    struct SRow {
        uint32_t Territory = 0;
        int32_t Player = 0;
        std::u16string Name;
        int32_t Price = 0;
        uint32_t Colour = 0;  // ARGB
        uint32_t Size = 0;
    };

    CTool_TerritoryDialog() : CToolDialogWindow(kResource) {}

    BEGIN_MSG_MAP(CTool_TerritoryDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kListControl, Platform::Win::NM_CUSTOMDRAW, OnCustomDraw)
        NOTIFY_HANDLER(kListControl, Platform::Win::PGN_ITEMCHANGED, OnCellChanged)
        NOTIFY_HANDLER(kListControl, Platform::Win::NM_CLICK, OnClick)
        NOTIFY_HANDLER(kListControl, Platform::Win::NM_RCLICK, OnRightClick)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_TerritoryDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_TerritoryDialog)
        DLGRESIZE_CONTROL(kListControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    // The rows of the valid territories in the manager's order; the row of
    // the territory selected before stays selected.
    void Fill();
    const std::vector<SRow>& GetRows() const { return m_Rows; }
    // The territory of the selected row; the logic's invalid territory
    // without one.
    uint32_t GetSelectedTerritory() const;
    // Selects the territory's row; none when it has no row.
    void SelectTerritory(uint32_t territory);
    // A territory of player 1 without name, white, of the normal price; the
    // list refilled.  The new territory.
    uint32_t NewTerritory();
    // The selected row's territory, unless it is the first row; false when
    // nothing was deleted.
    bool DeleteSelected();
    // The selected row's player, name and price stored into its territory.
    void StoreRow(int32_t player, const std::u16string& name, int32_t price);
    // The colour of a row other than the first (alpha made 255); false for
    // the first row.
    bool SetRowColour(size_t row, uint32_t rgb);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCustomDraw(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCellChanged(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnClick(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRightClick(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);
    void FillWindow();
    int SelectedRow() const;

    Platform::Win::CPropertyGridCtrl m_Grid;

    std::vector<SRow> m_Rows;
    int m_Selected = -1;
};

class CTool_Territory final : public ITool {
public:
    // The brush is not owned (null: the process's).
    explicit CTool_Territory(CSupport_TerrainBrush* brush = nullptr);
    ~CTool_Territory() override;

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override { m_Dialog.Fill(); }

    CTool_TerritoryDialog& GetTerritoryDialog() { return m_Dialog; }
    bool IsPainting() const { return m_Painting; }

private:
    CSupport_TerrainBrush& Brush() const;
    void Paint();

    CTool_TerritoryDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    uint32_t m_SavedGrid = 0;
    bool m_Painting = false;
    std::unique_ptr<CActionTerritory> m_Action;
};
