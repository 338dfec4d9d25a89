/*
 * Keeps a tree of entity types in a dialog and places entities of the chosen type on the map. The
 * selected type flows from the dialog to the tool: SyncPreview notices a change, Update turns the
 * type and the mouse hit into a fitted preview, and Place builds an entity from the position and
 * angle which that update left behind. Update therefore has to run before Place for the click to
 * land where the preview stood. The dialog works with and without a window: its fields hold the
 * state while there is none, and the controls are read or written once one exists. A single flag,
 * m_Updating, separates changes the code makes to the controls from those of the user.
 */
#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntityToolOutlines.h"
#include "MapEditor/Tools/EntityPreviewDisplay.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr int32_t kPlacerKeyB = 66;
constexpr int32_t kPlacerKeyEscape = 27;
constexpr float kPlacerStep = 5.0f;
constexpr float kPlacerGridStep = 30.0f;
// Pi / 180: the tool counts its rotation in degrees and hands out angles in radians.
constexpr float kPlacerRadiansPerDegree = 0.017453292f;
constexpr float kPlacerScaleLow = 0.8f;
constexpr float kPlacerScaleHigh = 1.2f;
constexpr int kPlacerImageWidth = 16;
// Bitmap pixels of this colour become transparent in the tree's image list.
constexpr W::COLORREF kPlacerImageMask = 0xFF00FF;
// The three image numbers are the positions of the 16 pixel wide pictures in the bitmap, from the
// left.
constexpr int kPlacerFolderImage = 0;
constexpr int kPlacerOpenFolderImage = 1;
constexpr int kPlacerTypeImage = 2;

// The edit's number as the C library reads an unsigned one; -1 for a text
// that starts with no digit.
int32_t PlacerHeightOf(const std::u16string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    // A sign is no digit, so "-5" gives -1 just as "Terrain" and an empty text do.
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return -1;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is:
        // "3000000000" gives 2147483647. Text behind the digits is ignored, so "250 x" gives 250.
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- dialog

CTool_EntityPlacerDialog::~CTool_EntityPlacerDialog() {
    // A tree view does not free an image list it was given, so the dialog has to destroy it.
    if (!m_Images.IsNull()) m_Images.Destroy();
}

// The check box is the truth while the window exists; the field answers for it otherwise. The same
// holds for IsRandomScale.
bool CTool_EntityPlacerDialog::IsRandomRotation() const {
    return m_hWnd != nullptr ? IsDlgButtonChecked(kRandomRotationControl) != 0 : m_RandomRotation;
}

bool CTool_EntityPlacerDialog::IsRandomScale() const {
    return m_hWnd != nullptr ? IsDlgButtonChecked(kRandomScaleControl) != 0 : m_RandomScale;
}

// Writes both places, so the answer stays the same whether or not there is a window.
void CTool_EntityPlacerDialog::SetRandomRotation(bool on) {
    m_RandomRotation = on;
    if (m_hWnd != nullptr) CheckDlgButton(kRandomRotationControl, on ? 1 : 0);
}

void CTool_EntityPlacerDialog::SetRandomScale(bool on) {
    m_RandomScale = on;
    if (m_hWnd != nullptr) CheckDlgButton(kRandomScaleControl, on ? 1 : 0);
}

void CTool_EntityPlacerDialog::RefreshHeightEdit() {
    m_HeightText = HasPlacementHeightOverride() ? Tw::Utf8ToUtf16(std::to_string(GetPlacementHeightOverride()))
                                                : std::u16string(u"Terrain");
    if (m_hWnd == nullptr) return;
    // SetDlgItemText makes the edit send EN_CHANGE before it returns. The flag keeps that from
    // being taken as typing, which would set the height override again from the text just shown.
    m_Updating = true;
    SetDlgItemText(kHeightControl, m_HeightText);
    m_Updating = false;
}

std::u16string CTool_EntityPlacerDialog::GetHeightText() const {
    return m_hWnd != nullptr ? GetDlgItemText(kHeightControl) : m_HeightText;
}

void CTool_EntityPlacerDialog::OnHeightEdited(const std::u16string& text) {
    m_HeightText = text;
    // The override changes with every keystroke, but the text is left as typed; it is put into its
    // standard form when the edit loses the focus.
    if (!m_Updating) SetPlacementHeightOverride(PlacerHeightOf(text));
}

// Clearing is handled first because folder items carry 0 as their data: a search for type 0 would
// stop at the first folder.
void CTool_EntityPlacerDialog::SelectType(uint32_t type) {
    if (type == 0) {
        m_SelectedType = 0;
        if (m_hWnd != nullptr) W::CTreeViewCtrl(GetDlgItem(kTreeControl)).SelectItem(nullptr);
        return;
    }
    if (m_hWnd == nullptr) {
        if (m_Tree.Find(type) != nullptr) m_SelectedType = type;
        return;
    }
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    const W::HTREEITEM item = FindItem(tree.GetRootItem(), type);
    // A type that is not in the tree leaves the present selection as it is, with or without a
    // window.
    if (item == nullptr) return;
    m_SelectedType = type;
    // Selecting the item sends TVN_SELCHANGED, so OnTreeSelectionChanged runs here too and
    // switches on the drawing of this kind of entity, as it does for a click in the tree.
    tree.SelectItem(item);
    tree.EnsureVisible(item);
}

// Walks the item and the siblings after it, and searches the children of each before going on to
// the next. A null item, as from an empty tree or a leaf's children, ends the walk with null.
W::HTREEITEM CTool_EntityPlacerDialog::FindItem(W::HTREEITEM item, uint32_t type) const {
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (static_cast<uint32_t>(tree.GetItemData(item)) == type) return item;
        if (W::HTREEITEM found = FindItem(tree.GetChildItem(item), type)) return found;
    }
    return nullptr;
}

void CTool_EntityPlacerDialog::BuildTree() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    // Without a game logic the climate falls back to 0.
    const uint32_t climate = logic != nullptr ? logic->GetClimateZone() : 0;
    m_Tree = BuildEntityTypeTree(m_Source != nullptr ? *m_Source : GetLogicEntityTypeTreeSource(), climate,
                                 GetGenericClimateZoneID(), [](const std::string& name) {
                                     Editor::EditorMessageBox(
                                         Tw::Utf8ToUtf16("EntityType " + name + " has no property file"), u"Error",
                                         W::MB_OK);
                                 });
    // Without a window the selection survives a rebuild as long as the new tree still holds the
    // type. With one it is dropped further down, because the items are all new and none is
    // selected.
    if (m_SelectedType != 0 && m_Tree.Find(m_SelectedType) == nullptr) m_SelectedType = 0;
    if (m_hWnd == nullptr) return;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    // Deleting the items can move the selection and send TVN_SELCHANGED; the flag makes the
    // handler ignore that while the tree is being emptied.
    m_Updating = true;
    tree.DeleteAllItems();
    m_Updating = false;
    m_SelectedType = 0;
    // The root node itself is not shown; its children become the top level of the control.
    for (const SEntityTypeTreeNode& child : m_Tree.Children) InsertTreeNodes(child, W::TVI_ROOT);
    tree.Invalidate();
}

// Adds the node, then its children below the new item. A node counts as a folder when it has
// children. TVI_SORT orders the items by name within their parent, so the control's order can
// differ from that of m_Tree.
void CTool_EntityPlacerDialog::InsertTreeNodes(const SEntityTypeTreeNode& node, W::HTREEITEM parent) {
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    const bool folder = !node.Children.empty();
    const W::HTREEITEM item = tree.InsertItem(node.Name, folder ? kPlacerFolderImage : kPlacerTypeImage,
                                              folder ? kPlacerOpenFolderImage : kPlacerTypeImage, parent, W::TVI_SORT);
    // Without the item there is no parent for the children, so the whole branch is left out.
    if (item == nullptr) return;
    tree.SetItemData(item, folder ? 0 : static_cast<W::LPARAM>(node.Type));
    for (const SEntityTypeTreeNode& child : node.Children) InsertTreeNodes(child, item);
}

W::LRESULT CTool_EntityPlacerDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    // No minimum size: the settings' rectangles apply as they were saved.
    DlgResize_Init(false, false);
    // The list is made once and kept if the dialog's window is created again.
    if (m_Images.IsNull() && m_Images.Create(kPlacerImageWidth, kPlacerImageWidth, W::ILC_COLOR24 | W::ILC_MASK, 3, 0)) {
        if (W::HBITMAP bitmap = W::LoadBitmap(kTreeImages)) {
            m_Images.Add(bitmap, kPlacerImageMask);
            // The image list holds its own copy of the pixels, so the loaded bitmap can go.
            W::DeleteObject(bitmap);
        }
    }
    W::CTreeViewCtrl(GetDlgItem(kTreeControl)).SetImageList(m_Images);
    CheckDlgButton(kRandomRotationControl, 0);
    CheckDlgButton(kRandomScaleControl, 0);
    // A new window starts with both boxes clear, so values set earlier through SetRandomRotation
    // or SetRandomScale do not carry over into it.
    m_RandomRotation = m_RandomScale = false;
    RefreshHeightEdit();
    BuildTree();
    return W::TRUE;
}

W::LRESULT CTool_EntityPlacerDialog::OnTreeSelectionChanged(int, W::NMHDR* header, W::BOOL&) {
    if (m_Updating) return 0;
    const auto* change = reinterpret_cast<const W::NMTREEVIEW*>(header);
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    const W::HTREEITEM item = change->itemNew.hItem;
    // A folder's data is 0, so choosing a folder clears the type just as having no item does.
    m_SelectedType = item != nullptr ? static_cast<uint32_t>(tree.GetItemData(item)) : 0;
    if (const EGL::CEntityProps* props = EntityTypeProps(m_SelectedType)) {
        // Entities of the kind chosen become visible.
        GetConfigManager().Set(props->Visible ? ConfigDrawEntities : ConfigDrawScriptEntities, 1);
        Editor::MarkDrawSettingsChanged();
    }
    return 0;
}

W::LRESULT CTool_EntityPlacerDialog::OnHeightChanged(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    if (!m_Updating) OnHeightEdited(GetDlgItemText(kHeightControl));
    return 0;
}

W::LRESULT CTool_EntityPlacerDialog::OnHeightLostFocus(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    RefreshHeightEdit();
    return 0;
}

W::LRESULT CTool_EntityPlacerDialog::OnCheckBox(W::WORD, W::WORD id, W::HWND, W::BOOL&) {
    const bool on = IsDlgButtonChecked(id) != 0;
    (id == kRandomRotationControl ? m_RandomRotation : m_RandomScale) = on;
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_EntityPlacer::CTool_EntityPlacer(const IEntityTypeTreeSource* source)
    : ITool(299, 209, &m_Dialog), m_Dialog(source) {}

void CTool_EntityPlacer::Activate() {
    m_Placement = true;
    m_Previews.clear();
    ClearEntityPreviewsInDisplay();
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
    // With a window OnInitDialog has already filled the tree; without one it is built on the first
    // activation, and again here only while it is empty.
    if (m_Dialog.m_hWnd == nullptr && m_Dialog.GetTree().Children.empty()) m_Dialog.BuildTree();
    // Forgetting the type makes SyncPreview see a selected type as new, so the rotation starts
    // from 0 after each activation.
    m_PreviewType = 0;
    SyncPreview();
}

void CTool_EntityPlacer::Deactivate() {
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
    m_Previews.clear();
    ClearEntityPreviewsInDisplay();
}

// Compares the dialog's type with the one last previewed and resets the turn when they differ.
// Rotation thus lasts from one placement to the next as long as the type stays the same.
void CTool_EntityPlacer::SyncPreview() {
    const uint32_t selected = m_Dialog.GetSelectedType();
    if (selected == m_PreviewType) return;
    m_Rotation = 0.0f;
    m_Angle = 0.0f;
    m_Previews.clear();
    m_PreviewType = selected;
}

void CTool_EntityPlacer::Update(float) {
    SyncPreview();
    m_Previews.clear();
    // Without a hit m_Position and m_Angle keep the values of the last update that had one, and
    // the preview list stays empty.
    if (m_PreviewType != 0 && SurfacePick.Hit) {
        m_Position = EGL::C2DVector(SurfacePick.X, SurfacePick.Y);
        m_Angle = m_Rotation * kPlacerRadiansPerDegree;
        SEntityToolPreview preview;
        preview.Type = m_PreviewType;
        preview.Model = EntityTypePreviewModel(m_PreviewType);
        // Position and angle are read again after the fit, so whatever it changes in them reaches
        // the preview, the height lookup and Place alike.
        preview.Valid = FitEntityPlacement(m_PreviewType, EntityToolCurrentPlayer(), m_Position, m_Angle, m_Placement);
        preview.X = m_Position.X;
        preview.Y = m_Position.Y;
        preview.Z = static_cast<float>(GetPlacementHeight(m_PreviewType, m_Position));
        preview.Angle = m_Angle;
        FillEntityToolOutlines(preview);
        m_Previews.push_back(preview);
    }
    // The display shows the preview where it can (the model tinted, the
    // build aid on the ground); Render draws it otherwise.
    m_ShownInDisplay = ShowEntityPreviewsInDisplay(m_Previews);
}

void CTool_EntityPlacer::Render() {
    if (!m_ShownInDisplay) RenderEntityToolPreviews(m_Previews);
}

// Takes m_Position and m_Angle from the last Update instead of asking the mouse again. The random
// choices are made for each entity placed, so the preview does not show them.
uint32_t CTool_EntityPlacer::Place() {
    const uint32_t type = m_Dialog.GetSelectedType();
    if (type == 0) return 0;
    // Opened only once a type is certain, so a click with nothing selected leaves the undo history
    // alone.
    BeginUndoGroup();
    EGL::CEntityCreator creator;
    creator.EntityType = type;
    creator.PlayerID = EntityToolCurrentPlayer();
    creator.Position = m_Position;
    creator.Orientation =
        m_Dialog.IsRandomRotation() ? Editor::RandomUnit() * 360.0f * kPlacerRadiansPerDegree : m_Angle;
    creator.Scale = 1.0f;
    if (m_Dialog.IsRandomScale() && GetEntityTypeEditorData(type).Scalable) {
        // Spreads the random value over 0.8 to 1.2: a value of 0.25 gives 0.8 + 0.25 * 0.4 = 0.9.
        // Types not marked Scalable keep 1.
        creator.Scale = kPlacerScaleLow + Editor::RandomUnit() * (kPlacerScaleHigh - kPlacerScaleLow);
    }
    EntityToolAlignsToGrid();
    const uint32_t id = CreateEntityWithUndo(creator, m_Placement);
    if (id != 0) MarkMapModified();
    return id;
}

bool CTool_EntityPlacer::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
    switch (event.GetEventId()) {
        case Tw::EventMouseWheel: {
            // The wheel without Shift is handed back as not handled.
            if (mouse == nullptr || (mouse->m_KeyData & Tw::kKeyDataShift) == 0) return false;
            const float step = EntityToolAlignsToGrid() ? kPlacerGridStep : kPlacerStep;
            // The remainder keeps the sign: turning down from 0 goes negative.
            m_Rotation = std::fmod(m_Rotation + (mouse->m_Delta < 1 ? -step : step), 360.0f);
            return true;
        }
        case Tw::EventKeyDown:
        case Tw::EventKeyUp: {
            if (key == nullptr) return false;
            const int32_t code = key->m_KeyData & 0xFFFF;
            const bool down = event.GetEventId() == Tw::EventKeyDown;
            if (code == kPlacerKeyB) {
                // The flag is off only while B is held. Update passes it to the fit and Place to
                // the creation, so both follow the key.
                m_Placement = !down;
                return true;
            }
            if (code == kPlacerKeyEscape && !down) {
                m_Dialog.SelectType(0);
                return true;
            }
            return false;
        }
        case Tw::EventMouseButtonUp: {
            if (mouse == nullptr) return false;
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                Place();
                return true;
            }
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) == 0) return false;
            const uint32_t picked = PickEntityUnderMouse();
            EGL::CEntityCreator creator;
            const bool described = picked != 0 && FillCreatorFromEntity(creator, picked);
            if ((mouse->m_KeyData & Tw::kKeyDataCtrl) == 0) {
                // A right click on nothing, or on an entity that cannot be described, clears the
                // selection.
                m_Dialog.SelectType(described ? creator.EntityType : 0);
            } else {
                // -1 means no override, so Ctrl + right click on anything but an embedded type
                // returns the edit to "Terrain".
                int32_t height = -1;
                if (described && IsEmbeddedEntityType(creator.EntityType)) {
                    // The height is that of the terrain at the grid point nearest to the entity,
                    // not a value stored with the entity.
                    const SGridPoint square = WorldToGridRounded(creator.Position, 0);
                    height = GetTerrainHeight(square.X, square.Y);
                }
                SetPlacementHeightOverride(height);
                m_Dialog.RefreshHeightEdit();
            }
            return true;
        }
        default:
            return false;
    }
}
