#pragma once
// CTool_TerrainType: tool 3 ("TerrainType"), which paints the terrain type
// chosen in its dialog's tree onto the low-res cells within the brush's
// circle; the right button picks the type under the mouse.  Each stroke is
// one undo group of the cells it changed, and the landscape's blocking is
// rebuilt round the changed cells when the stroke ends.
//
// The dialog's tree lists the terrain types of the map's climate (see
// TerrainTypeTree.h).  With "Draw Texture Preview" checked, the view shows
// the chosen type's texture in its top left corner.

#include <cstdint>
#include <memory>

#include "MapEditor/Tools/TerrainType/TerrainTypeTree.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Notify.h"

class CSupport_TerrainBrush;

class CTool_TerrainTypeDialog final : public CToolDialogWindow,
                                      public Platform::Win::CDialogResize<CTool_TerrainTypeDialog> {
public:
    static constexpr int32_t kResource = 196;
    static constexpr int kPreviewControl = 1090;
    static constexpr int kTreeControl = 1167;
    static constexpr int kFolderImage = 0;
    static constexpr int kOpenFolderImage = 1;
    static constexpr int kTypeImage = 2;

    CTool_TerrainTypeDialog() : CToolDialogWindow(kResource) {}
    ~CTool_TerrainTypeDialog() override;

    BEGIN_MSG_MAP(CTool_TerrainTypeDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_SELCHANGED, OnSelectionChanged)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_TerrainTypeDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_TerrainTypeDialog)
        DLGRESIZE_CONTROL(kTreeControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    // The type painted (0: none, as when a folder is chosen).
    uint32_t GetSelectedType() const { return m_Selected; }
    bool IsPreviewChecked() const;
    // Finds the type's leaf anywhere in the tree, makes it the type painted,
    // selects it and scrolls it into view; 0 or a type not listed changes
    // nothing.
    void SelectType(uint32_t type);
    // The tree anew for the map's climate.
    void FillTree();
    // The tree last filled (null before).
    const STerrainTreeNode* GetTree() const { return m_Tree.get(); }

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSelectionChanged(int, Platform::Win::NMHDR* header, Platform::Win::BOOL&);

    Platform::Win::CImageList m_Images;
    std::unique_ptr<STerrainTreeNode> m_Tree;
    uint32_t m_Selected = 0;
};

class CTool_TerrainType final : public ITool {
public:
    static constexpr int kPaintCursor = 7;

    // The brush is not owned (null: the process's).
    explicit CTool_TerrainType(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override;
    // The chosen type's texture in the view's corner, 128 pixels square.
    void Render() override;

    static constexpr float kPreviewLeft = 61.0f, kPreviewTop = 61.0f, kPreviewRight = 189.0f, kPreviewBottom = 189.0f;
    // The type whose texture the view shows (0: none, while the preview is
    // not checked or no type is chosen).
    uint32_t GetPreviewType() const { return m_Dialog.IsPreviewChecked() ? m_Dialog.GetSelectedType() : 0; }

    CTool_TerrainTypeDialog& GetTypeDialog() { return m_Dialog; }
    bool IsPainting() const { return m_Painting; }
    // The low-res cells changed since the last press.
    void GetDirtyRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;

private:
    CSupport_TerrainBrush& Brush() const;
    void Paint();
    void RebuildDirtyBlocking();

    CTool_TerrainTypeDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    bool m_Painting = false;
    int32_t m_DirtyMinX = 0, m_DirtyMinY = 0, m_DirtyMaxX = 0, m_DirtyMaxY = 0;
};
