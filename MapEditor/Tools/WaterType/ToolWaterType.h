#pragma once
// CTool_WaterType: tool 5 ("WaterType"), which paints the water type chosen
// in its dialog onto the low-res cells within the brush's circle; the right
// button picks the type under the mouse when it is released.  Each stroke
// is one undo group of the cells it changed.  The water type also decides
// which cells the water height tool treats as one body.
//
// Its dialog lists the water types by name.

#include <cstdint>

#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Notify.h"

class CSupport_TerrainBrush;

class CTool_WaterTypeDialog final : public CToolDialogWindow,
                                    public Platform::Win::CDialogResize<CTool_WaterTypeDialog> {
public:
    static constexpr int32_t kResource = 326;
    static constexpr int kTreeControl = 1169;
    static constexpr int kWaterTypeImage = 4;

    CTool_WaterTypeDialog() : CToolDialogWindow(kResource) {}
    ~CTool_WaterTypeDialog() override;

    BEGIN_MSG_MAP(CTool_WaterTypeDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_SELCHANGED, OnSelectionChanged)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_WaterTypeDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_WaterTypeDialog)
        DLGRESIZE_CONTROL(kTreeControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    // The type painted (0: none).
    uint32_t GetSelectedType() const { return m_Selected; }
    // Selects the list's entry of the type; for 0 or a type not listed the
    // list's selection is cleared, the painted type stays.
    void SelectType(int32_t type);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSelectionChanged(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);

    Platform::Win::CImageList m_Images;
    uint32_t m_Selected = 0;
};

class CTool_WaterType final : public ITool {
public:
    // The brush is not owned (null: the process's).
    explicit CTool_WaterType(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    CTool_WaterTypeDialog& GetTypeDialog() { return m_Dialog; }
    bool IsPainting() const { return m_Painting; }

private:
    CSupport_TerrainBrush& Brush() const;
    void Paint();

    CTool_WaterTypeDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    bool m_Painting = false;
};
