#pragma once
// CTool_TerrainHeight: tool 4 ("TerrainHeight"), which shapes the terrain
// with the brush: the left button raises, the right lowers, Shift + left
// smooths, Ctrl + left roughens with noise, Alt + left flattens to the
// dialog's plateau height and Alt + right picks that height from the
// ground.  Every changed square is recorded for undo, one group a stroke,
// and the landscape's blocking is rebuilt over the changed squares when
// the stroke ends.
//
// Its dialog holds the strength (1..100, a hundredth each), the brush
// shapes by name and the plateau height.

#include <cstdint>
#include <vector>

namespace EGL {
class CTerrainHiRes;
}

#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainBrush;

class CTool_TerrainHeightDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 189;
    static constexpr int kStrengthControl = 1086;
    static constexpr int kBrushTypeControl = 1164;
    static constexpr int kPlateauControl = 1176;

    // The brush is not owned (null: the process's).
    explicit CTool_TerrainHeightDialog(CSupport_TerrainBrush* brush = nullptr)
        : CToolDialogWindow(kResource), m_Brush(brush) {}

    BEGIN_MSG_MAP(CTool_TerrainHeightDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kBrushTypeControl, Platform::Win::CBN_SELCHANGE, OnBrushTypeChanged)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    // Position / 100.
    float GetStrength() const;
    // (int)(value x 100), held within 1..100.
    void SetStrength(float strength);
    // -1 for a text below 1 or one too long to be a number.
    int32_t GetPlateauHeight() const;
    void SetPlateauHeight(int32_t height);
    // The first time: the brush shapes by their file titles, the default
    // shape selected.
    void OnToolActivated() override;

private:
    CSupport_TerrainBrush& Brush() const;
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnBrushTypeChanged(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                              Platform::Win::BOOL&);

    CSupport_TerrainBrush* m_Brush;
    bool m_ListFilled = false;
    // What the controls hold while there is no window.
    int m_StrengthPosition = 20;
    std::u16string m_PlateauText = u"2000";
};

class CTool_TerrainHeight final : public ITool {
public:
    static constexpr int32_t kRaiseScale = 30;

    explicit CTool_TerrainHeight(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    CTool_TerrainHeightDialog& GetHeightDialog() { return m_Dialog; }
    bool IsApplying() const { return m_Applying; }
    // The squares changed since the last button down.
    void GetDirtyRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;

private:
    CSupport_TerrainBrush& Brush() const;
    // One step of the stroke by the buttons and modifier bits.
    void ApplyStep(int32_t keyData);
    // Each answers how many squares it set.
    uint32_t RaiseOrLower(int32_t sign);
    uint32_t Flatten();
    uint32_t Noise();
    uint32_t Smooth();
    // The wrapped (WrapBrush) position's height, -1 outside the map.
    int32_t ReadHeight(int32_t x, int32_t y) const;
    // Writes with undo; true when the position lies in the map.
    bool WriteHeight(int32_t x, int32_t y, int32_t height);
    void RebuildDirtyBlocking();

    CTool_TerrainHeightDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    uint32_t m_SavedShape = 0;
    std::vector<int32_t> m_SmoothingBuffer;
    bool m_Applying = false;
    int32_t m_PickedHeight = -1;
    bool m_PickedInside = false;
    int32_t m_DirtyMinX = 0, m_DirtyMinY = 0, m_DirtyMaxX = 0, m_DirtyMaxY = 0;
    // WrapBrush and the map's size, read once a step.
    bool m_StepWrap = false;
    SGridSize m_StepGrid;
    // The map's heights as the step found them, read directly (a square
    // at a time through the editing facade costs more than the idle pass).
    const EGL::CTerrainHiRes* m_StepHeights = nullptr;
};
