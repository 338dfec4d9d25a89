#pragma once
// CTool_Groups: tool 9 ("GroupPlacer"), which scatters groups of things
// with the brush: random entity types of the selected group at random
// points under the brush, at the dialog's density, turned at random and
// optionally scaled, and random terrain types of the group onto the cells
// under the brush.  One undo group a stroke; B held passes the placement
// check off.
//
// Its dialog holds the group tree of the map's climate, kept in that
// climate's group file, which is saved after every change of the tree (a
// failed save is reported); a "Generic" map has no group file.  In the
// window the tree is edited with its keys (Insert, Delete, F2), its context
// menu and label editing; new nodes come from the group generator.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/Groups/GroupFile.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"

class CSupport_TerrainBrush;

class CTool_GroupsDialog final : public CToolDialogWindow,
                                 public Platform::Win::CDialogResize<CTool_GroupsDialog> {
public:
    static constexpr int32_t kResource = 222;
    static constexpr int kDensityMin = 1;
    static constexpr int kDensityMax = 100;
    static constexpr int kRandomScaleControl = 1024;
    static constexpr int kPlaceEntitiesControl = 1087;
    static constexpr int kDensityControl = 1137;
    static constexpr int kApplyTexturesControl = 1088;
    static constexpr int kTreeControl = 1168;
    static constexpr int kTreeImages = 207;
    static constexpr int kContextMenu = 180;
    static constexpr int kInsertCommand = 32971;
    static constexpr int kDeleteCommand = 32972;
    static constexpr int kRenameCommand = 32973;
    static constexpr int kUnselectCommand = 32974;

    // A node of the tree by the child indices from the root; empty: the
    // root (no selection).
    using SPath = std::vector<size_t>;

    CTool_GroupsDialog() : CToolDialogWindow(kResource) {}
    ~CTool_GroupsDialog() override;

    BEGIN_MSG_MAP(CTool_GroupsDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(Platform::Win::WM_HSCROLL, OnDensityScroll)
        COMMAND_HANDLER(kRandomScaleControl, Platform::Win::BN_CLICKED, OnCheckBox)
        COMMAND_HANDLER(kPlaceEntitiesControl, Platform::Win::BN_CLICKED, OnCheckBox)
        COMMAND_HANDLER(kApplyTexturesControl, Platform::Win::BN_CLICKED, OnCheckBox)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_SELCHANGED, OnTreeSelectionChanged)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_KEYDOWN, OnTreeKey)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::NM_RCLICK, OnTreeRightClick)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_BEGINLABELEDIT, OnBeginLabelEdit)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_ENDLABELEDIT, OnEndLabelEdit)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_GroupsDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_GroupsDialog)
        DLGRESIZE_CONTROL(kTreeControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    bool IsRandomScale() const { return m_RandomScale; }
    bool IsPlacingEntities() const { return m_PlaceEntities; }
    bool IsApplyingTextures() const { return m_ApplyTextures; }
    void SetRandomScale(bool on);
    void SetPlacingEntities(bool on);
    void SetApplyingTextures(bool on);
    int GetDensity() const { return m_Density; }
    // Held within 1..100; the trackbar follows.
    void SetDensity(int density);

    // The group file: the path (empty: none, the tree stays as it is) and
    // its tree, a missing file giving an empty tree; false (and the error
    // logged) when the file cannot be read.
    bool Load(const std::string& path);
    // The tree written to the path; false, reported to the map maker,
    // when it cannot be written.  Nothing without a path.  A file that
    // could not be read is not written over: it is first kept beside, as
    // "<name>.unreadable" (numbered when that is taken), and when it cannot
    // be kept nothing is written.
    bool Save();
    const SGroupNode& GetTree() const { return m_Tree; }
    const std::string& GetPath() const { return m_Path; }

    // The node selected, in the window's tree too.
    void Select(const SPath& path);
    const SPath& GetSelected() const { return m_Selected; }
    // Under the selected group (or its parent for a leaf, the root without
    // a selection), kept sorted by name; the tree saved.
    void Insert(const SGroupNode& node);
    // Runs the group generator and inserts its node; false when it was
    // cancelled.
    bool InsertFromGenerator();
    // The selected node with its children, after the map maker's yes; the
    // tree saved.  False when nothing was deleted.
    bool DeleteSelected();
    // Only groups; an empty text keeps the name.  The tree saved.
    bool RenameSelected(const std::u16string& name);

    // The entity (terrain) type IDs of the selected node: a leaf's own, a
    // group's leaves at any depth; none for the root.
    std::vector<uint32_t> GetSelectedTypes(uint32_t kind) const;

private:
    SGroupNode* NodeAt(const SPath& path);
    const SGroupNode* NodeAt(const SPath& path) const;
    // The window's tree made again from the model, the selection kept.
    void FillTree();
    void InsertTreeItems(const SGroupNode& node, Platform::Win::HTREEITEM parent);
    Platform::Win::HTREEITEM TreeItemAt(const SPath& path) const;
    SPath PathOf(Platform::Win::HTREEITEM item) const;
    void RunContextMenu(Platform::Win::HTREEITEM item);

    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnDensityScroll(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                           Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCheckBox(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                      Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTreeSelectionChanged(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTreeKey(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTreeRightClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnBeginLabelEdit(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnEndLabelEdit(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);

    Platform::Win::CImageList m_Images;
    bool m_Updating = false;

    bool m_RandomScale = true;
    bool m_PlaceEntities = true;
    bool m_ApplyTextures = true;
    int m_Density = 20;
    SGroupNode m_Tree;
    std::string m_Path;
    bool m_Unreadable = false;
    SPath m_Selected;
};

class CTool_Groups final : public ITool {
public:
    static constexpr int32_t kPlacementKey = 66;  // B

    // The brush is not owned (null: the process's).
    explicit CTool_Groups(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    // The group file of the map's climate.
    void OnMapChanged() override;

    CTool_GroupsDialog& GetGroupsDialog() { return m_Dialog; }
    float GetDensityCarry() const { return m_DensityCarry; }
    bool IsPlacementChecked() const { return m_PlacementCheck; }

    // The folder of the group files (the editor's groups folder).
    static void SetGroupsFolder(const std::string& folder);

private:
    CSupport_TerrainBrush& Brush() const;
    void Step();
    void PaintTerrain();
    void PlaceEntities();

    CTool_GroupsDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    bool m_Painting = false;
    float m_DensityCarry = 0.0f;
    bool m_PlacementCheck = true;
    int32_t m_DirtyMinX = 0, m_DirtyMinY = 0, m_DirtyMaxX = 0, m_DirtyMaxY = 0;
    std::vector<std::pair<int32_t, int32_t>> m_PaintedCells;
};
