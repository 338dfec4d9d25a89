#pragma once
// CTool_WaterHeight: tool 6 ("WaterHeight"), which raises (left button) and
// lowers (right button) the water level of the low-res cell under the mouse
// by 10 a step, on the press and on every move while a button is held.  The
// new level goes to the whole 8-connected body of cells of that cell's water
// type; with the dialog's "Fill" option a raise floods outwards over the
// ground instead, up to and including the first ring of higher cells.  Each
// press is one undo group.  The brush is shown for orientation only.

#include <cstdint>

#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainBrush;

class CTool_WaterHeightDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 171;
    static constexpr int kFillControl = 1140;

    CTool_WaterHeightDialog() : CToolDialogWindow(kResource) {}

    BEGIN_MSG_MAP(CTool_WaterHeightDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    bool IsFillChecked() const;
    void SetFillChecked(bool fill);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    // What the box holds while there is no window.
    bool m_Fill = true;
};

class CTool_WaterHeight final : public ITool {
public:
    static constexpr int32_t kStep = 10;
    static constexpr int32_t kMaxLevel = 0xFFFF;
    enum EMode : int32_t { ModeIdle = 0, ModeRaising = 1, ModeLowering = 2 };

    // The brush is not owned (null: the process's).
    explicit CTool_WaterHeight(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    CTool_WaterHeightDialog& GetHeightDialog() { return m_Dialog; }
    int32_t GetMode() const { return m_Mode; }

    // The low-res cells' fills, each answering how many cells it set.
    // Level fill: the 8-connected cells of the type around the start that
    // are not at the level yet.
    static uint32_t LevelFill(int32_t x, int32_t y, int32_t level, int32_t type);
    // Flood fill: spreads from every cell whose corner lies at or below the
    // level, whatever its water type; the higher cells reached take the
    // level too but stop the spread.
    static uint32_t FloodFill(int32_t x, int32_t y, int32_t level);

private:
    // The level fill, or without regard to types the flood fill.
    static uint32_t Fill(int32_t x, int32_t y, int32_t level, int32_t type, bool flood);
    CSupport_TerrainBrush& Brush() const;
    void Step();

    CTool_WaterHeightDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    int32_t m_Mode = ModeIdle;
};
