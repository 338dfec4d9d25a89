/*
 * Paints a water type onto the cells under the brush and lets the user pick that type from a tree
 * or from the map. The dialog's tree holds one root item per valid type with the ID as item data,
 * and its selection notification is what sets m_Selected. Paint reads this value on the left press
 * and on each move until the left button is released. A right release goes the other way: it takes
 * the type from the map and selects it in the tree, which sets the type through the same
 * notification.
 */
#include "MapEditor/Tools/WaterType/ToolWaterType.h"

#include <vector>

#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/BrushCells.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/ToolImageList.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {
constexpr uint32_t kWaterTypesKey = 0xA24F7C94u;
}  // namespace

// ---------------------------------------------------------------- dialog

CTool_WaterTypeDialog::~CTool_WaterTypeDialog() {
    // A tree view does not destroy the image list set on it, so the dialog has to.
    if (!m_Images.IsNull()) m_Images.Destroy();
}

// Does not write m_Selected itself: selecting an item makes the tree send TVN_SELCHANGED, and
// OnSelectionChanged stores the type. Without a window nothing changes.
void CTool_WaterTypeDialog::SelectType(int32_t type) {
    if (m_hWnd == nullptr) return;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    // Walking the root's siblings reaches every type, as OnInitDialog inserts them all at the
    // root.
    for (W::HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (type != 0 && tree.GetItemData(item) == type) {
            tree.SelectItem(item);
            return;
        }
    }
    // Clearing also notifies, but with a null item, which OnSelectionChanged ignores.
    tree.SelectItem(nullptr);
}

W::LRESULT CTool_WaterTypeDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    DlgResize_Init(false, false);
    LoadImageListFromBitmap(m_Images, kToolTreeBitmap, kToolTreeImageWidth);
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    if (!m_Images.IsNull()) tree.SetImageList(m_Images);
    if (const Tw::CIDManager* types = Tw::GetIDManagerByKey(kWaterTypesKey)) {
        for (uint32_t id = 1; id <= types->GetNumberOfIDs(); ++id) {
            // The IDs can have gaps, so each is checked before its name is used.
            if (!types->IsValidID(id)) continue;
            const W::HTREEITEM item = tree.InsertItem(Tw::Utf8ToUtf16(types->GetName(id).c_str()), kWaterTypeImage,
                                                      kWaterTypeImage, W::TVI_ROOT, W::TVI_SORT);
            // The items are sorted by name, so their position says nothing about the type; the ID
            // stored here comes back as lParam in OnSelectionChanged and through GetItemData in
            // SelectType.
            tree.SetItemData(item, static_cast<W::LPARAM>(id));
        }
    }
    return W::TRUE;
}

W::LRESULT CTool_WaterTypeDialog::OnSelectionChanged(int, W::NMHDR* header, W::BOOL&) {
    const auto* change = reinterpret_cast<const W::NMTREEVIEW*>(header);
    // A cleared selection keeps the type painted.
    if (change->itemNew.hItem != nullptr) m_Selected = static_cast<uint32_t>(change->itemNew.lParam);
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_WaterType::CTool_WaterType(CSupport_TerrainBrush* brush)
    : ITool(301, 213, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

// The constructor calls this to initialise m_SavedSize, which therefore has to stay declared after
// m_Brush.
CSupport_TerrainBrush& CTool_WaterType::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_WaterType::Activate() {
    m_Painting = false;
    GetConfigManager().Set(ConfigDrawWater, 1);
    Editor::MarkDrawSettingsChanged();
    // The grid, when shown, shows the water types.
    Editor::SetGridMode(Editor::GridModeWaterTypes);
    // Other tools can have resized the shared brush in the meantime; this tool's size from its
    // last use is put back.
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
}

void CTool_WaterType::Deactivate() {
    Editor::SetGridMode(Editor::GridModeBlocking);
    // Ends a stroke that is still open, so that moves after the next activation do not paint.
    m_Painting = false;
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
}

bool CTool_WaterType::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    // Every case below reads the button data or follows from a press that did, so other events are
    // left to others at once.
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) == 0) return false;
            // Only the press opens a group, so all the cells painted until the release are undone
            // in one go.
            BeginUndoGroup();
            m_Painting = true;
            Paint();
            return true;
        case Tw::EventMouseMove:
            if (!m_Painting) return false;
            Paint();
            return true;
        case Tw::EventMouseButtonUp:
            // On a release the data names the button let go. A left release is taken even if no
            // stroke was running.
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                m_Painting = false;
                return true;
            }
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                // This leaves m_Painting alone: a right click during a left drag picks a new type,
                // and the stroke goes on with it.
                m_Dialog.SelectType(GetWaterType(SurfacePick.LowResX, SurfacePick.LowResY));
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CTool_WaterType::Paint() {
    const uint32_t type = m_Dialog.GetSelectedType();
    // Until a type has been chosen a stroke runs without changing a cell.
    if (type == 0) return;
    std::vector<SBrushCell> cells;
    CollectPaintCells(Brush(), cells);
    bool changed = false;
    for (const SBrushCell& cell : cells) {
        // Successive moves cover mostly the same cells. Skipping those that have the type already
        // keeps them out of the undo group and leaves the map unmarked when nothing changed.
        if (GetWaterType(cell.X, cell.Y) == static_cast<int32_t>(type)) continue;
        SetWaterTypeWithUndo(cell.X, cell.Y, type);
        changed = true;
    }
    if (changed) MarkMapModified();
}
