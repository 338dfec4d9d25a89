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
// failed save is reported); a "Generic" map has no group file.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/Groups/GroupFile.h"
#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainBrush;

class CTool_GroupsDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 222;
    static constexpr int kDensityMin = 1;
    static constexpr int kDensityMax = 100;

    // A node of the tree by the child indices from the root; empty: the
    // root (no selection).
    using SPath = std::vector<size_t>;

    CTool_GroupsDialog() : CToolDialogWindow(kResource) {}

    bool IsRandomScale() const { return m_RandomScale; }
    bool IsPlacingEntities() const { return m_PlaceEntities; }
    bool IsApplyingTextures() const { return m_ApplyTextures; }
    void SetRandomScale(bool on) { m_RandomScale = on; }
    void SetPlacingEntities(bool on) { m_PlaceEntities = on; }
    void SetApplyingTextures(bool on) { m_ApplyTextures = on; }
    int GetDensity() const { return m_Density; }
    // Held within 1..100.
    void SetDensity(int density);

    // The group file: the path (empty: none, the tree stays as it is) and
    // its tree, a missing file giving an empty tree; false (and the error
    // logged) when the file cannot be read.
    bool Load(const std::string& path);
    // The tree written to the path; false, reported to the map maker,
    // when it cannot be written.  Nothing without a path.
    bool Save();
    const SGroupNode& GetTree() const { return m_Tree; }
    const std::string& GetPath() const { return m_Path; }

    void Select(const SPath& path) { m_Selected = path; }
    const SPath& GetSelected() const { return m_Selected; }
    // Under the selected group (or its parent for a leaf, the root without
    // a selection), kept sorted by name; the tree saved.
    void Insert(const SGroupNode& node);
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

    bool m_RandomScale = true;
    bool m_PlaceEntities = true;
    bool m_ApplyTextures = true;
    int m_Density = 20;
    SGroupNode m_Tree;
    std::string m_Path;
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
