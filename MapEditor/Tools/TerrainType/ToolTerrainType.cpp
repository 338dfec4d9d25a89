/*
 * Paints the terrain type chosen in a dialog's tree onto the low-res cells under the brush, with
 * undo. A left press starts the dirty rectangle at the picked cell, opens an undo group and paints
 * at once; mouse moves paint further and widen the rectangle, and the release rebuilds the
 * blocking round it. Painting and preview both take the type from the dialog's m_Selected, where 0
 * means none. A right press goes the other way, from the cell under the mouse to the tree. The
 * brush may be the process's, so its size is saved on deactivation and put back on activation.
 */
#include "MapEditor/Tools/TerrainType/ToolTerrainType.h"

#include <algorithm>
#include <vector>

#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Display/ScreenRect.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/BrushCells.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/ToolImageList.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Events/InputEvents.h"

namespace W = Platform::Win;

namespace {

constexpr int kTerrainTypeArrowCursor = 1;
// The stored corners round a changed cell change too.
constexpr int32_t kTerrainTypeBlockingMargin = 2;

// The node passed in gets no item of its own; its children hang from parent, so the "root" of the
// built tree does not show.
void TerrainTypeInsertNodes(W::CTreeViewCtrl& tree, const STerrainTreeNode& node, W::HTREEITEM parent) {
    for (const auto& child : node.Children) {
        const int image = child->Leaf ? CTool_TerrainTypeDialog::kTypeImage : CTool_TerrainTypeDialog::kFolderImage;
        const int selected = child->Leaf ? image : CTool_TerrainTypeDialog::kOpenFolderImage;
        // TVI_SORT orders siblings by their text, so the control's order can differ from the
        // insertion order kept in m_Tree.
        const W::HTREEITEM item = tree.InsertItem(child->Name, image, selected, parent, W::TVI_SORT);
        // A folder carries 0, which OnSelectionChanged then stores as "no type".
        tree.SetItemData(item, child->Leaf ? static_cast<W::LPARAM>(child->Type) : 0);
        TerrainTypeInsertNodes(tree, *child, item);
    }
}

// Searches depth first: an item, then its subtree, then its next sibling. A null first item, from
// an empty tree or a childless item, ends the recursion with null.
W::HTREEITEM TerrainTypeFindItem(const W::CTreeViewCtrl& tree, W::HTREEITEM first, uint32_t type) {
    for (W::HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetChildItem(item) == nullptr && static_cast<uint32_t>(tree.GetItemData(item)) == type) return item;
        if (const W::HTREEITEM found = TerrainTypeFindItem(tree, tree.GetChildItem(item), type)) return found;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- dialog

CTool_TerrainTypeDialog::~CTool_TerrainTypeDialog() {
    // A tree view does not destroy the image list set on it, so the dialog has to.
    if (!m_Images.IsNull()) m_Images.Destroy();
}

// Without a window there is no check box to ask, and the preview counts as off.
bool CTool_TerrainTypeDialog::IsPreviewChecked() const {
    return m_hWnd != nullptr && IsDlgButtonChecked(kPreviewControl) == static_cast<W::UINT>(W::BST_CHECKED);
}

void CTool_TerrainTypeDialog::SelectType(uint32_t type) {
    if (type == 0 || m_hWnd == nullptr) return;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    const W::HTREEITEM item = TerrainTypeFindItem(tree, tree.GetRootItem(), type);
    if (item == nullptr) return;
    // Set directly because SelectItem sends no change notification when the item is already
    // selected. Otherwise OnSelectionChanged stores the same value again from the leaf's item
    // data.
    m_Selected = type;
    tree.SelectItem(item);
    tree.EnsureVisible(item);
}

void CTool_TerrainTypeDialog::FillTree() {
    // Built even without a window, so that GetTree follows the map; OnInitDialog fills the control
    // later.
    m_Tree = BuildTerrainTypeTree(CollectTerrainTreeTypes(), GetMapClimateZone(), GetGenericClimateZoneID());
    if (m_hWnd == nullptr) return;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    // The old items must go first, or a second fill would list the types twice.
    tree.DeleteAllItems();
    TerrainTypeInsertNodes(tree, *m_Tree, W::TVI_ROOT);
}

W::LRESULT CTool_TerrainTypeDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    DlgResize_Init(false, false);
    LoadImageListFromBitmap(m_Images, kToolTreeBitmap, kToolTreeImageWidth);
    if (!m_Images.IsNull()) W::CTreeViewCtrl(GetDlgItem(kTreeControl)).SetImageList(m_Images);
    CheckDlgButton(kPreviewControl, W::BST_UNCHECKED);
    FillTree();
    return W::TRUE;
}

W::LRESULT CTool_TerrainTypeDialog::OnSelectionChanged(int, W::NMHDR* header, W::BOOL&) {
    const auto* change = reinterpret_cast<const W::NMTREEVIEW*>(header);
    // A null new item means the selection was cleared.
    m_Selected = change->itemNew.hItem != nullptr ? static_cast<uint32_t>(change->itemNew.lParam) : 0;
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_TerrainType::CTool_TerrainType(CSupport_TerrainBrush* brush)
    : ITool(302, 211, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

// The constructor calls this to initialise m_SavedSize, so m_Brush must stay declared before that
// member.
CSupport_TerrainBrush& CTool_TerrainType::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

// The bounds are inclusive. After a press that changed nothing they hold just the pressed cell.
void CTool_TerrainType::GetDirtyRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
    minX = m_DirtyMinX;
    minY = m_DirtyMinY;
    maxX = m_DirtyMaxX;
    maxY = m_DirtyMaxY;
}

void CTool_TerrainType::Activate() {
    m_Painting = false;
    GetConfigManager().Set(ConfigDrawTerrain, 1);
    Editor::MarkDrawSettingsChanged();
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
    Editor::SetEditorCursor(kPaintCursor);
}

void CTool_TerrainType::Deactivate() {
    const SGridSize size = GetLowResGridSize();
    // Brings the rectangle onto the current grid: with 100 cells across, 103 becomes 99. The inner
    // max keeps the upper limit at 0 or more for an empty grid, since std::clamp needs its limits
    // in order.
    m_DirtyMinX = std::clamp(m_DirtyMinX, 0, std::max(size.X - 1, 0));
    m_DirtyMinY = std::clamp(m_DirtyMinY, 0, std::max(size.Y - 1, 0));
    m_DirtyMaxX = std::clamp(m_DirtyMaxX, 0, std::max(size.X - 1, 0));
    m_DirtyMaxY = std::clamp(m_DirtyMaxY, 0, std::max(size.Y - 1, 0));
    // A stroke cut short by a change of tool gets no release here, so its blocking is rebuilt now.
    RebuildDirtyBlocking();
    m_Painting = false;
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
    Editor::SetEditorCursor(kTerrainTypeArrowCursor);
}

// The listed types depend on the map's climate, so a new map needs a new tree.
void CTool_TerrainType::OnMapChanged() { m_Dialog.FillTree(); }

void CTool_TerrainType::Render() {
    const uint32_t type = GetPreviewType();
    if (type == 0) return;
    // Nothing to show for a type the display has no texture of.
    if (Platform::Kit::Texture* texture = Editor::GetTerrainTypeTexture(type)) {
        Editor::DrawScreenRect(kPreviewLeft, kPreviewTop, kPreviewRight, kPreviewBottom, {255, 255, 255, 255}, texture);
    }
}

void CTool_TerrainType::RebuildDirtyBlocking() {
    // Widens the cell bounds by the margin, then scales them by 4: a rectangle of cell 10 alone
    // gives (10 - 2) * 4 = 32 to (10 + 2) * 4 = 48.
    RebuildBlocking((m_DirtyMinX - kTerrainTypeBlockingMargin) * 4, (m_DirtyMinY - kTerrainTypeBlockingMargin) * 4,
                    (m_DirtyMaxX + kTerrainTypeBlockingMargin) * 4, (m_DirtyMaxY + kTerrainTypeBlockingMargin) * 4);
}

bool CTool_TerrainType::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                // Paint can just widen the rectangle, so each stroke has to restart it at the
                // picked cell.
                m_DirtyMinX = m_DirtyMaxX = SurfacePick.LowResX;
                m_DirtyMinY = m_DirtyMaxY = SurfacePick.LowResY;
                // Opened before the first Paint, so that the cells of the press join the stroke's
                // group.
                BeginUndoGroup();
                m_Painting = true;
                Paint();
                return true;
            }
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                m_Dialog.SelectType(GetTerrainType(SurfacePick.LowResX, SurfacePick.LowResY));
                return true;
            }
            return false;
        case Tw::EventMouseMove:
            if (!m_Painting) return false;
            Paint();
            return true;
        case Tw::EventMouseButtonUp:
            // Releasing another button leaves the stroke running.
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) == 0) return false;
            // A stroke that changed a cell has marked the map already.
            m_Painting = false;
            // Done once per stroke instead of on each mouse move.
            RebuildDirtyBlocking();
            return true;
        default:
            return false;
    }
}

void CTool_TerrainType::Paint() {
    const uint32_t type = m_Dialog.GetSelectedType();
    if (type == 0) return;
    std::vector<SBrushCell> cells;
    CollectPaintCells(Brush(), cells);
    bool changed = false;
    for (const SBrushCell& cell : cells) {
        // Cells that already have the type are skipped, so dragging over them again records no
        // undo step, widens nothing and does not mark the map modified.
        if (GetTerrainType(cell.X, cell.Y) == type) continue;
        m_DirtyMinX = std::min(m_DirtyMinX, cell.X);
        m_DirtyMinY = std::min(m_DirtyMinY, cell.Y);
        m_DirtyMaxX = std::max(m_DirtyMaxX, cell.X);
        m_DirtyMaxY = std::max(m_DirtyMaxY, cell.Y);
        SetTerrainTypeWithUndo(cell.X, cell.Y, type);
        changed = true;
    }
    if (changed) MarkMapModified();
}
