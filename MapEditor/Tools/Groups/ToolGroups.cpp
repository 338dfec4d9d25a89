/*
 * Keeps the editable tree of groups in a dialog and paints a map with the types found under its
 * selected node. The dialog's node tree is the model and the selection is a path of child indexes;
 * an edit changes the model, rebuilds the tree control from it and saves the file. A map change
 * loads the file of the map's climate. Mouse input runs strokes: button down opens an undo group,
 * and it and the moves each perform a step that paints terrain, places entities or both, and
 * button up rebuilds the touched area.
 */
#include "MapEditor/Tools/Groups/ToolGroups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Settings/SettingsDiskFile.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/Groups/GroupGenerator.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

// 16 shifted left by 20 bits is 16,777,216 bytes, the size limit passed on when a group file is
// read.
constexpr uint32_t kGroupsMaxFileSize = 16u << 20;
constexpr float kGroupsRadiansPerDegree = 0.017453293f;
// Masks the modifier bits out of the key data, so that a wheel event can be compared with an exact
// combination.
constexpr int32_t kGroupsWheelModifiers = Tw::kKeyDataShift | Tw::kKeyDataAlt | Tw::kKeyDataCtrl;
constexpr int kGroupsStartDensity = 20;
constexpr int kGroupsImageWidth = 16;
constexpr W::COLORREF kGroupsImageMask = 0xFF00FF;
// These indexes follow the order of the pictures in the tree's bitmap strip; reordering the strip
// means changing them too.
constexpr int kGroupsGroupImage = 0;
constexpr int kGroupsOpenGroupImage = 1;
constexpr int kGroupsEntityImage = 2;
constexpr int kGroupsTerrainImage = 3;
constexpr W::WORD kGroupsKeyInsert = 0x2D;
constexpr W::WORD kGroupsKeyDelete = 0x2E;
constexpr W::WORD kGroupsKeyF2 = 0x71;

// One folder for the whole process. A change takes effect at the next map change, when the file
// path is built again.
std::string& GroupsFolder() {
    static std::string folder;
    return folder;
}

// Compares code units, so case matters: "Zebra" sorts before "apple". Sorting and inserting must
// use this same order.
bool GroupsByName(const SGroupNode& a, const SGroupNode& b) { return a.Name < b.Name; }

// Puts the node among the sorted children, after those of its name; its
// index.
size_t GroupsInsertSorted(SGroupNode& parent, const SGroupNode& node) {
    // The binary search needs sorted children. Inserting B into A, B, B, C gives index 3. The
    // index is taken before the insertion, which may invalidate the iterator.
    const auto at = std::upper_bound(parent.Children.begin(), parent.Children.end(), node, GroupsByName);
    const auto index = static_cast<size_t>(at - parent.Children.begin());
    parent.Children.insert(at, node);
    return index;
}

// Each level by name, as the tree shows it.
void GroupsSort(SGroupNode& node) {
    // The stable sort keeps nodes of equal name in the order the file has them.
    std::stable_sort(node.Children.begin(), node.Children.end(), GroupsByName);
    for (SGroupNode& child : node.Children) GroupsSort(child);
}

// Walks the node and all its descendants. A type that occurs twice is listed twice and so gets two
// chances in the random choice; a name the manager does not know is skipped.
void GroupsCollect(const SGroupNode& node, uint32_t kind, const Tw::CIDManager* names, std::vector<uint32_t>& types) {
    if (node.Kind == kind) {
        const uint32_t type = names != nullptr ? names->GetIDByName(Tw::Utf16ToUtf8(node.Name).c_str()) : 0;
        if (type != 0) types.push_back(type);
    }
    for (const SGroupNode& child : node.Children) GroupsCollect(child, kind, names, types);
}

// The file as the folder holds it: the data's copies may carry their names
// in small letters.
std::string GroupsFindFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted(path);
    // An exact match wins before the folder is searched, so the search only runs when the wanted
    // name is absent.
    if (fs::exists(wanted, error)) return path;
    std::string lower = wanted.filename().string();
    // The lambda takes an unsigned char because tolower is undefined for negative char values,
    // which bytes outside ASCII can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (fs::directory_iterator it(wanted.parent_path(), error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == lower) return it->path().string();
    }
    // With no match, or a folder that cannot be listed, the wanted path itself is returned, and a
    // later save creates the file under that name.
    return path;
}

// Moves the file at the path to a free name beside it ("<name>.unreadable",
// then "<name>.unreadable-2" ...); true when it went there, or when the
// file is no longer there.
bool GroupsKeepAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The status is taken without following links, so a link whose target is gone still counts as
    // present and is moved.
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found) return true;
    for (int number = 1; number <= 100; ++number) {
        const std::string kept = path + ".unreadable" + (number > 1 ? "-" + std::to_string(number) : std::string());
        // Only a name known to be free is used, since a rename would replace a file already there.
        // A status that cannot be determined counts as taken.
        if (fs::symlink_status(kept, error).type() != fs::file_type::not_found) continue;
        fs::rename(path, kept, error);
        if (error) return false;
        Tw::LogPrintf("The unreadable group file %s is kept as %s.\n", path.c_str(), kept.c_str());
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- dialog

CTool_GroupsDialog::~CTool_GroupsDialog() {
    // A tree control does not destroy the image list it was given, so the dialog has to.
    if (!m_Images.IsNull()) m_Images.Destroy();
}

// The member holds the value and the control only mirrors it, so this works without a window.
// Values out of range are clamped, which callers such as the wheel handling rely on.
void CTool_GroupsDialog::SetDensity(int density) {
    m_Density = std::clamp(density, kDensityMin, kDensityMax);
    if (m_hWnd != nullptr) W::CTrackBarCtrl(GetDlgItem(kDensityControl)).SetPos(m_Density);
}

void CTool_GroupsDialog::SetRandomScale(bool on) {
    m_RandomScale = on;
    if (m_hWnd != nullptr) CheckDlgButton(kRandomScaleControl, on ? 1 : 0);
}

void CTool_GroupsDialog::SetPlacingEntities(bool on) {
    m_PlaceEntities = on;
    if (m_hWnd != nullptr) CheckDlgButton(kPlaceEntitiesControl, on ? 1 : 0);
}

void CTool_GroupsDialog::SetApplyingTextures(bool on) {
    m_ApplyTextures = on;
    if (m_hWnd != nullptr) CheckDlgButton(kApplyTexturesControl, on ? 1 : 0);
}

// An empty path keeps the shown tree but turns saving off. A path without a regular file gives an
// empty tree and still returns true; false is returned only when an existing file could not be
// read.
bool CTool_GroupsDialog::Load(const std::string& path) {
    m_Path = path;
    m_Unreadable = false;
    if (path.empty()) return true;
    // The old path of indexes would point at unrelated nodes in the new tree.
    m_Selected.clear();
    std::error_code error;
    bool read = true;
    m_Tree = SGroupNode();
    if (std::filesystem::is_regular_file(path, error)) {
        try {
            Tw::CMemoryStream bytes;
            ReadSettingsDiskFile(path, kGroupsMaxFileSize, bytes);
            m_Tree = ReadGroupFile(bytes);
            // GroupsInsertSorted searches on the assumption of sorted levels, and a file may hold
            // its nodes in any order.
            GroupsSort(m_Tree);
        } catch (const Tw::CException& e) {
            Tw::LogPrintf("The group file %s could not be read: %s\n", path.c_str(), e.GetMessage().c_str());
            m_Tree = SGroupNode();
            read = false;
            // Makes the next Save move the file aside before it writes to this path.
            m_Unreadable = true;
        }
    }
    FillTree();
    return read;
}

bool CTool_GroupsDialog::Save() {
    if (m_Path.empty()) return true;
    try {
        // The groups of a file the editor could not read (a typing error
        // in it, a climate this data lacks) are the map maker's still.
        if (m_Unreadable && !GroupsKeepAside(m_Path)) {
            throw Tw::CException("the unreadable file there could not be kept", __FILE__, __LINE__);
        }
        // Cleared as soon as the old file is out of the way. From then on the path holds only what
        // the editor writes, and later saves may replace it directly.
        m_Unreadable = false;
        // The whole tree is serialized into memory first, so a failing writer leaves the file on
        // disk untouched.
        Tw::CMemoryStream bytes;
        WriteGroupFile(bytes, m_Tree);
        Tw::WriteFileReplacing(m_Path, bytes);
        return true;
    } catch (const Tw::CException& e) {
        // The map maker would lose the tree's changes without knowing.
        Tw::LogPrintf("The group file %s could not be saved: %s\n", m_Path.c_str(), e.GetMessage().c_str());
        Editor::EditorMessageBox(Tw::Utf8ToUtf16("The group file could not be saved:\n" + m_Path), u"Groups",
                                 W::MB_OK | W::MB_ICONSTOP);
        return false;
    }
}

// Follows child indexes down from the root: an empty path is the root itself, and {2, 0} is the
// first child of its third child. An index out of range gives null. The pointer holds only until a
// Children vector on the way changes.
SGroupNode* CTool_GroupsDialog::NodeAt(const SPath& path) {
    SGroupNode* node = &m_Tree;
    for (const size_t index : path) {
        if (index >= node->Children.size()) return nullptr;
        node = &node->Children[index];
    }
    return node;
}

const SGroupNode* CTool_GroupsDialog::NodeAt(const SPath& path) const {
    return const_cast<CTool_GroupsDialog*>(this)->NodeAt(path);
}

void CTool_GroupsDialog::Select(const SPath& path) {
    // A path that leads nowhere becomes the empty one, which means no selection.
    m_Selected = NodeAt(path) != nullptr ? path : SPath();
    if (m_hWnd == nullptr) return;
    // Selecting an item sends a selection notification; the flag keeps OnTreeSelectionChanged from
    // handling it as a choice by the user.
    m_Updating = true;
    W::CTreeViewCtrl(GetDlgItem(kTreeControl)).SelectItem(TreeItemAt(m_Selected));
    m_Updating = false;
}

// A selected group receives the node as its child, a selected leaf gets it as a sibling, and
// without a selection it goes to the top level.
void CTool_GroupsDialog::Insert(const SGroupNode& node) {
    SPath parentPath = m_Selected;
    const SGroupNode* selected = NodeAt(parentPath);
    if (selected == nullptr) {
        parentPath.clear();
        m_Selected.clear();
    } else if (selected->Kind != GroupNodeGroup) {
        parentPath.pop_back();
    }
    // Only a selected leaf has an index at the level that changes. If the leaf {1, 2} is selected
    // and the node goes in at index 1 or 2, the selection becomes {1, 3}; a selected group's own
    // path is unaffected.
    const size_t at = GroupsInsertSorted(*NodeAt(parentPath), node);
    // A selected sibling after the new node moves down by one.
    if (m_Selected.size() > parentPath.size() && m_Selected[parentPath.size()] >= at) ++m_Selected[parentPath.size()];
    FillTree();
    Save();
}

bool CTool_GroupsDialog::InsertFromGenerator() {
    CTool_Groups_GeneratorDlg generator;
    if (generator.DoModal(m_hWnd) != W::IDOK) return false;
    Insert(generator.GetResult());
    // Focus returns to the tree, so that its keys work again right away.
    if (m_hWnd != nullptr) W::SetFocus(GetDlgItem(kTreeControl));
    return true;
}

bool CTool_GroupsDialog::DeleteSelected() {
    // The empty path resolves to the root, so it is tested separately: the root cannot be deleted.
    if (m_Selected.empty() || NodeAt(m_Selected) == nullptr) return false;
    if (Editor::EditorMessageBox(u"Do you really want to delete this item?", u"Delete Item",
                                 W::MB_YESNO | W::MB_ICONQUESTION) != W::IDYES) {
        return false;
    }
    SPath parentPath = m_Selected;
    const size_t index = parentPath.back();
    parentPath.pop_back();
    SGroupNode* parent = NodeAt(parentPath);
    // Erasing the node takes its whole subtree with it.
    parent->Children.erase(parent->Children.begin() + static_cast<std::ptrdiff_t>(index));
    // After the erase the old path would name the next sibling, so the selection is dropped
    // instead of letting a second delete hit that one.
    m_Selected.clear();
    FillTree();
    Save();
    return true;
}

bool CTool_GroupsDialog::RenameSelected(const std::u16string& name) {
    SGroupNode* node = m_Selected.empty() ? nullptr : NodeAt(m_Selected);
    if (node == nullptr || node->Kind != GroupNodeGroup || name.empty()) return false;
    // The level stays sorted; the renamed node stays selected.
    SGroupNode renamed = *node;
    renamed.Name = name;
    SPath parentPath = m_Selected;
    const size_t index = parentPath.back();
    parentPath.pop_back();
    SGroupNode* parent = NodeAt(parentPath);
    // The copy was taken before because this destroys the node. Erasing first also makes the new
    // index right: with A, B, C and A renamed to Bz, the search runs over B, C and returns 1, the
    // node's final place.
    parent->Children.erase(parent->Children.begin() + static_cast<std::ptrdiff_t>(index));
    m_Selected.back() = GroupsInsertSorted(*parent, renamed);
    FillTree();
    Save();
    return true;
}

std::vector<uint32_t> CTool_GroupsDialog::GetSelectedTypes(uint32_t kind) const {
    std::vector<uint32_t> types;
    // No selection yields no types, not those of the whole tree, so a stroke then paints and
    // places nothing.
    const SGroupNode* node = m_Selected.empty() ? nullptr : NodeAt(m_Selected);
    if (node == nullptr) return types;
    // A leaf stores only its type's name, so the ID is looked up in the manager that belongs to
    // its kind.
    const uint32_t key = kind == GroupNodeEntity ? EGL::kEntityTypesIDManagerKey : GGlue::kTerrainTypesIDManagerKey;
    GroupsCollect(*node, kind, Tw::GetIDManagerByKey(key), types);
    return types;
}

// Rebuilds the control from the model, so m_Selected must be right before the call. Without a
// window it does nothing, and OnInitDialog calls it again later.
void CTool_GroupsDialog::FillTree() {
    if (m_hWnd == nullptr) return;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    // Deleting and selecting items sends notifications that would overwrite m_Selected, which is
    // still read below.
    m_Updating = true;
    tree.DeleteAllItems();
    // The root itself is not shown. Its children are the top-level items, so a path means the same
    // in the model and in the control.
    for (const SGroupNode& child : m_Tree.Children) InsertTreeItems(child, W::TVI_ROOT);
    if (W::HTREEITEM selected = TreeItemAt(m_Selected)) {
        tree.SelectItem(selected);
        tree.EnsureVisible(selected);
    }
    m_Updating = false;
}

void CTool_GroupsDialog::InsertTreeItems(const SGroupNode& node, W::HTREEITEM parent) {
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    int image = kGroupsGroupImage, selectedImage = kGroupsOpenGroupImage;
    if (node.Kind == GroupNodeEntity) image = selectedImage = kGroupsEntityImage;
    if (node.Kind == GroupNodeTerrain) image = selectedImage = kGroupsTerrainImage;
    // The model keeps each level sorted, so the items stand in its order.
    const W::HTREEITEM item = tree.InsertItem(node.Name, image, selectedImage, parent, W::TVI_LAST);
    // Going on would hand a null parent to the children, which a tree control treats as its root,
    // and they would appear at the top level.
    if (item == nullptr) return;
    tree.SetItemData(item, static_cast<W::LPARAM>(node.Kind));
    for (const SGroupNode& child : node.Children) InsertTreeItems(child, item);
}

// Finds the item by counting siblings, so it relies on the control mirroring the model's order.
// Null stands for the empty path and for a place the control does not have.
W::HTREEITEM CTool_GroupsDialog::TreeItemAt(const SPath& path) const {
    if (path.empty()) return nullptr;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    W::HTREEITEM item = nullptr;
    for (const size_t index : path) {
        item = item == nullptr ? tree.GetRootItem() : tree.GetChildItem(item);
        for (size_t i = 0; i < index && item != nullptr; ++i) item = tree.GetNextSiblingItem(item);
        if (item == nullptr) return nullptr;
    }
    return item;
}

// The reverse of TreeItemAt: it counts the siblings before the item, then does the same for each
// parent. For the first child of the third top-level item it finds 0, then 2, and putting each in
// front gives {2, 0}. A null item gives the empty path.
CTool_GroupsDialog::SPath CTool_GroupsDialog::PathOf(W::HTREEITEM item) const {
    SPath path;
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    for (; item != nullptr; item = tree.GetParentItem(item)) {
        size_t index = 0;
        for (W::HTREEITEM before = tree.GetPrevSiblingItem(item); before != nullptr;
             before = tree.GetPrevSiblingItem(before)) {
            ++index;
        }
        path.insert(path.begin(), index);
    }
    return path;
}

W::LRESULT CTool_GroupsDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    DlgResize_Init(false, false);
    // A new window starts from these defaults, whatever was set before it existed.
    SetRandomScale(true);
    SetPlacingEntities(true);
    SetApplyingTextures(true);
    // The range comes before the position, because a track bar limits positions to its range.
    W::CTrackBarCtrl(GetDlgItem(kDensityControl)).SetRange(kDensityMin, kDensityMax);
    SetDensity(kGroupsStartDensity);
    // The image list is kept across windows of this dialog, so it is made only when there is none
    // yet.
    if (m_Images.IsNull() && m_Images.Create(kGroupsImageWidth, kGroupsImageWidth, W::ILC_COLOR24 | W::ILC_MASK, 4, 0)) {
        if (W::HBITMAP bitmap = W::LoadBitmap(kTreeImages)) {
            m_Images.Add(bitmap, kGroupsImageMask);
            // The image list holds its own copy of the pictures, so the bitmap can go at once.
            W::DeleteObject(bitmap);
        }
    }
    W::CTreeViewCtrl(GetDlgItem(kTreeControl)).SetImageList(m_Images);
    // The tree may have been loaded before the window existed, when Load could not show it.
    FillTree();
    return W::TRUE;
}

W::LRESULT CTool_GroupsDialog::OnDensityScroll(W::UINT, W::WPARAM, W::LPARAM lParam, W::BOOL& handled) {
    const W::HWND bar = GetDlgItem(kDensityControl);
    if (reinterpret_cast<W::HWND>(lParam) != bar) {
        // Scroll messages of other controls are marked as not handled, so that they go on to
        // further handlers.
        handled = W::FALSE;
        return 0;
    }
    m_Density = std::clamp(W::CTrackBarCtrl(bar).GetPos(), kDensityMin, kDensityMax);
    return 0;
}

W::LRESULT CTool_GroupsDialog::OnCheckBox(W::WORD, W::WORD id, W::HWND, W::BOOL&) {
    const bool on = IsDlgButtonChecked(id) != 0;
    if (id == kRandomScaleControl) m_RandomScale = on;
    if (id == kPlaceEntitiesControl) m_PlaceEntities = on;
    if (id == kApplyTexturesControl) m_ApplyTextures = on;
    return 0;
}

W::LRESULT CTool_GroupsDialog::OnTreeSelectionChanged(int, W::NMHDR* header, W::BOOL&) {
    if (!m_Updating) m_Selected = PathOf(reinterpret_cast<const W::NMTREEVIEW*>(header)->itemNew.hItem);
    return 0;
}

W::LRESULT CTool_GroupsDialog::OnTreeKey(int, W::NMHDR* header, W::BOOL&) {
    const W::HTREEITEM item = W::CTreeViewCtrl(GetDlgItem(kTreeControl)).GetSelectedItem();
    switch (reinterpret_cast<const W::NMTVKEYDOWN*>(header)->wVKey) {
        case kGroupsKeyInsert:
            InsertFromGenerator();
            break;
        case kGroupsKeyDelete:
            DeleteSelected();
            break;
        case kGroupsKeyF2:
            // Starting an edit still passes through OnBeginLabelEdit, which turns leaves down.
            if (item != nullptr) W::CTreeViewCtrl(GetDlgItem(kTreeControl)).EditLabel(item);
            break;
        default:
            break;
    }
    return 0;
}

W::LRESULT CTool_GroupsDialog::OnTreeRightClick(int, W::NMHDR*, W::BOOL&) {
    const W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    W::POINT at{};
    W::GetCursorPos(&at);
    // The hit test expects coordinates of the tree's client area, while the cursor position is in
    // screen coordinates.
    W::ScreenToClient(tree.m_hWnd, &at);
    W::UINT flags = 0;
    RunContextMenu(tree.HitTest(at, &flags));
    return 0;
}

void CTool_GroupsDialog::RunContextMenu(W::HTREEITEM item) {
    W::CTreeViewCtrl tree(GetDlgItem(kTreeControl));
    const int command = RunToolPopupMenu(m_hWnd, kContextMenu, kInsertCommand);
    // The commands work on m_Selected, so the clicked item has to be selected before they run.
    // Dismissing the menu leaves the selection alone. A click beside all items selects nothing, so
    // an insert goes to the top level and a delete does nothing.
    if (command != 0 && command != kUnselectCommand) Select(PathOf(item));
    switch (command) {
        case kInsertCommand:
            InsertFromGenerator();
            break;
        case kDeleteCommand:
            DeleteSelected();
            break;
        case kRenameCommand:
            if (item != nullptr) tree.EditLabel(item);
            break;
        case kUnselectCommand:
            Select({});
            break;
        default:
            break;
    }
}

// The control reads the result as a veto: TRUE cancels the edit and FALSE lets it start.
W::LRESULT CTool_GroupsDialog::OnBeginLabelEdit(int, W::NMHDR* header, W::BOOL&) {
    const auto* edit = reinterpret_cast<const W::NMTVDISPINFO*>(header);
    const SGroupNode* node = NodeAt(PathOf(edit->item.hItem));
    // Only groups are renamed: a leaf is named after its type.
    return node != nullptr && node->Kind == GroupNodeGroup ? W::FALSE : W::TRUE;
}

W::LRESULT CTool_GroupsDialog::OnEndLabelEdit(int, W::NMHDR* header, W::BOOL&) {
    const auto* edit = reinterpret_cast<const W::NMTVDISPINFO*>(header);
    // The text is null when the user cancelled the edit.
    if (edit->item.pszText == nullptr || (edit->item.mask & W::TVIF_TEXT) == 0) return W::FALSE;
    // RenameSelected works on the selection, so the edited item is made the selected one first.
    m_Selected = PathOf(edit->item.hItem);
    return RenameSelected(edit->item.pszText) ? W::TRUE : W::FALSE;
}

// ------------------------------------------------------------------ tool

void CTool_Groups::SetGroupsFolder(const std::string& folder) { GroupsFolder() = folder; }

// Brush() reads m_Brush, so that member must be declared before m_SavedSize: members are
// initialized in the order of their declaration.
CTool_Groups::CTool_Groups(CSupport_TerrainBrush* brush)
    : ITool(313, 312, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

// A null brush passed to the constructor means the shared terrain brush.
CSupport_TerrainBrush& CTool_Groups::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

// The tool puts its own brush size back, as Deactivate stored it, and drops a stroke that was
// still running when it was last left.
void CTool_Groups::Activate() {
    m_Painting = false;
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
}

void CTool_Groups::Deactivate() {
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
}

void CTool_Groups::OnMapChanged() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // Without game logic or a valid climate, the current tree and its file stay in place.
    if (logic == nullptr || zones == nullptr || !zones->IsValidID(logic->GetClimateZone())) return;
    const std::string climate = zones->GetName(logic->GetClimateZone()).c_str();
    const std::string path = GetGroupFilePath(GroupsFolder(), climate);
    // A "Generic" map keeps the tree shown.
    if (!path.empty()) m_Dialog.Load(GroupsFindFile(path));
}

bool CTool_Groups::HandleInput(const Tw::CInputEvent& event) {
    if (const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event)) {
        // Only the low 16 bits identify the key; the higher ones are masked off before the
        // comparison.
        if ((key->m_KeyData & 0xFFFF) != kPlacementKey) return false;
        if (event.GetEventId() == Tw::EventKeyDown) {
            // Entities are created with the placement check off for as long as the key is held;
            // releasing it turns the check on again.
            m_PlacementCheck = false;
            return true;
        }
        if (event.GetEventId() == Tw::EventKeyUp) {
            m_PlacementCheck = true;
            return true;
        }
        return false;
    }
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) == 0) return false;
            // The touched area starts as the single cell under the cursor and grows while
            // PaintTerrain changes cells.
            m_DirtyMinX = m_DirtyMaxX = SurfacePick.LowResX;
            m_DirtyMinY = m_DirtyMaxY = SurfacePick.LowResY;
            m_Painting = true;
            // The undo group and the empty cell list must be ready before the first Step, which
            // records changes and painted cells.
            BeginUndoGroup();
            m_PaintedCells.clear();
            Step();
            return true;
        case Tw::EventMouseMove:
            if (!m_Painting) return false;
            Step();
            return true;
        case Tw::EventMouseButtonUp:
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) == 0 || !m_Painting) return false;
            m_Painting = false;
            if (m_Dialog.IsApplyingTextures() || m_Dialog.IsPlacingEntities()) MarkMapModified();
            // The area is widened by two cells on each side and scaled by four: changed cells 10
            // to 12 give 32 to 56.
            RebuildBlocking((m_DirtyMinX - 2) * 4, (m_DirtyMinY - 2) * 4, (m_DirtyMaxX + 2) * 4, (m_DirtyMaxY + 2) * 4);
            return true;
        case Tw::EventMouseWheel:
            // Exactly Shift and Ctrl must be down; with Alt added, the event is left to others.
            if ((mouse->m_KeyData & kGroupsWheelModifiers) != (Tw::kKeyDataShift | Tw::kKeyDataCtrl)) return false;
            // A delta of 120 lowers the density by 10, and a negative one raises it. SetDensity
            // keeps the result in range.
            m_Dialog.SetDensity(m_Dialog.GetDensity() - mouse->m_Delta / 12);
            return true;
        default:
            return false;
    }
}

void CTool_Groups::Step() {
    // Terrain comes before entities, so with both on, the entities of a step are created on ground
    // already painted.
    if (m_Dialog.IsApplyingTextures()) PaintTerrain();
    if (m_Dialog.IsPlacingEntities()) PlaceEntities();
}

void CTool_Groups::PaintTerrain() {
    const std::vector<uint32_t> types = m_Dialog.GetSelectedTypes(GroupNodeTerrain);
    if (types.empty()) return;
    std::vector<SBrushCell> cells;
    Brush().CollectCellsInCircle(cells);
    const SGridSize grid = GetLowResGridSize();
    bool changed = false;
    for (const SBrushCell& cell : cells) {
        // The brush circle can reach over the map's edge; those cells are skipped.
        if (!grid.Contains(cell.X, cell.Y)) continue;
        const std::pair<int32_t, int32_t> at(cell.X, cell.Y);
        // A cell changed earlier in this stroke keeps its type. Otherwise each mouse move would
        // draw again for the cells under the brush and the mix would flicker.
        if (std::find(m_PaintedCells.begin(), m_PaintedCells.end(), at) != m_PaintedCells.end()) continue;
        const uint32_t type = types[static_cast<size_t>(Editor::RandomInRange(0, static_cast<int32_t>(types.size()) - 1))];
        // A cell that already has the drawn type gets no undo entry and does not widen the touched
        // area.
        if (type == GetTerrainType(cell.X, cell.Y)) continue;
        m_DirtyMinX = std::min(m_DirtyMinX, cell.X);
        m_DirtyMinY = std::min(m_DirtyMinY, cell.Y);
        m_DirtyMaxX = std::max(m_DirtyMaxX, cell.X);
        m_DirtyMaxY = std::max(m_DirtyMaxY, cell.Y);
        SetTerrainTypeWithUndo(cell.X, cell.Y, type);
        m_PaintedCells.push_back(at);
        changed = true;
    }
    if (changed) MarkMapModified();
}

void CTool_Groups::PlaceEntities() {
    const std::vector<uint32_t> types = m_Dialog.GetSelectedTypes(GroupNodeEntity);
    if (types.empty()) return;
    // A density of 100 means five entities a step. The fraction that cannot be placed is carried
    // over: at 50 the amount is 2.5, so one step places two and keeps 0.5, and the next places
    // three.
    const float amount = static_cast<float>(m_Dialog.GetDensity()) / 100.0f * 5.0f + m_DensityCarry;
    const float whole = std::floor(amount);
    m_DensityCarry = amount - whole;
    for (int32_t i = 0; i < static_cast<int32_t>(whole); ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType =
            types[static_cast<size_t>(Editor::RandomInRange(0, static_cast<int32_t>(types.size()) - 1))];
        creator.PlayerID = 0;
        float x = 0.0f, y = 0.0f;
        Brush().GetRandomPoint(x, y);
        creator.Position = EGL::C2DVector(x, y);
        // A random part of a full turn, converted from degrees to radians.
        creator.Orientation = Editor::RandomUnit() * 360.0f * kGroupsRadiansPerDegree;
        float scale = 1.0f;
        // Types not marked as scalable keep the scale 1, even with random scaling on.
        if (m_Dialog.IsRandomScale() && GetEntityTypeEditorData(creator.EntityType).Scalable) {
            // A random 0.5 gives 1.0, the middle of the range; the clamp holds rounding at the
            // ends within 0.8 and 1.2.
            scale = std::clamp(0.8f + Editor::RandomUnit() * 0.4f, 0.8f, 1.2f);
        }
        creator.Scale = scale;
        CreateEntityWithUndo(creator, m_PlacementCheck);
    }
}
