// The terrain type tool: its tree of the terrain types of the map's climate
// (by territory kind, category path, "_generic" and "_no_territory_"), and
// on the sample map the left button painting the chosen type within the
// brush and the right button picking it; the texture preview the view
// shows while its box is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/TerrainType/ToolTerrainType.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace W = Platform::Win;

// Checks the terrain type tool in two layers. The first builds tree paths and nodes from hand-made
// data, with climate numbers of its own and no map or window. The second runs the real dialog on
// the sample map: it selects items in the tree control, sends strokes to the tool and reads back
// the painted cells, the selected type and the preview. There the climate comes from m_Climate
// through a callback, so a test changes the map's climate by setting that field and calling
// OnMapChanged.
constexpr uint32_t kTreeGeneric = 1;
constexpr uint32_t kTreeNordic = 3;

// In these records a clime of 0 belongs to no particular climate and a territory of 0 means none;
// the tree position is the category path, its folders parted by backslashes.
GGlue::CTerrainMapEditorProps TreeEditorData(const char* treePosition, bool show, uint32_t clime, uint32_t territory) {
    GGlue::CTerrainMapEditorProps data;
    data.TreePosition = treePosition;
    data.ShowInTree = show;
    data.Clime = clime;
    data.Territory = territory;
    return data;
}

TEST(TerrainTypeTree, PathsFollowTerritoryCategoryAndClimate) {
    const GGlue::CTerrainMapEditorProps everywhere = TreeEditorData("", true, 0, 0);
    const GGlue::CTerrainMapEditorProps nordicLand = TreeEditorData("Cold\\Soft", true, kTreeNordic, 7);
    const GGlue::CTerrainMapEditorProps hidden = TreeEditorData("", false, 0, 0);
    const struct {
        const char* Name;
        const GGlue::CTerrainMapEditorProps* Data;
        uint32_t Climate;
        // An empty path means that the type is not listed.
        std::u16string Path;
    } cases[] = {
        {"Mud", &everywhere, kTreeNordic, u"_generic\\_no_territory_\\Mud"},
        {"Mud", &everywhere, kTreeGeneric, u"_generic\\_no_territory_\\Mud"},
        {"Snow", &nordicLand, kTreeNordic, u"Land\\Cold\\Soft\\Snow"},
        {"Snow", &nordicLand, kTreeGeneric, u"Land\\Cold\\Soft\\Snow"},  // a Generic map shows every climate's
        {"Snow", &nordicLand, 2, u""},                                // another climate's map does not
        {"Debug", &hidden, kTreeGeneric, u""},
        {"", &everywhere, kTreeGeneric, u""},
    };
    for (const auto& c : cases) {
        STerrainTreeType type;
        type.Name = c.Name;
        // Given to all the cases, yet Mud still lands in "_no_territory_": its territory number of
        // 0 decides, not the name.
        type.TerritoryName = "Land";
        type.Data = c.Data;
        EXPECT_EQ(TerrainTreePath(type, c.Climate, kTreeGeneric), c.Path) << c.Name << " on " << c.Climate;
    }
    // No territory and no category: directly in "_no_territory_".
    STerrainTreeType plain;
    plain.Name = "Sand";
    const GGlue::CTerrainMapEditorProps generic = TreeEditorData("", true, kTreeGeneric, 0);
    plain.Data = &generic;
    // The type's climate is Generic itself, so the "_generic" folder that a clime of 0 brings is
    // absent.
    EXPECT_EQ(TerrainTreePath(plain, kTreeGeneric, kTreeGeneric), u"_no_territory_\\Sand");
}

TEST(TerrainTypeTree, FoldersAreSharedAndEqualNamesGiveTwoLeaves) {
    STerrainTreeNode root;
    InsertTerrainTreePath(root, u"Land\\Soft\\Grass", 3);
    // The same path again: both folders are reused, but a second leaf is added, since the two
    // stand for different types.
    InsertTerrainTreePath(root, u"Land\\Soft\\Grass", 4);
    InsertTerrainTreePath(root, u"Land\\Hard", 5);
    InsertTerrainTreePath(root, u"Water", 6);
    // Asserted before indexing, as a missing child would otherwise be read out of bounds. Children
    // keep the order in which they were inserted.
    ASSERT_EQ(root.Children.size(), 2u);
    const STerrainTreeNode& land = *root.Children[0];
    EXPECT_EQ(land.Name, u"Land");
    EXPECT_FALSE(land.Leaf);
    ASSERT_EQ(land.Children.size(), 2u);
    const STerrainTreeNode& soft = *land.Children[0];
    ASSERT_EQ(soft.Children.size(), 2u);
    EXPECT_TRUE(soft.Children[0]->Leaf);
    EXPECT_EQ(soft.Children[0]->Type, 3u);
    EXPECT_EQ(soft.Children[1]->Type, 4u);
    EXPECT_TRUE(land.Children[1]->Leaf);
    EXPECT_EQ(land.Children[1]->Name, u"Hard");
    EXPECT_TRUE(root.Children[1]->Leaf);
    EXPECT_EQ(root.Children[1]->Type, 6u);
}

class TerrainTypeTool : public SurfaceToolTest::CSurfaceToolWithDialog<CTool_TerrainType> {
protected:
    void SetUp() override {
        // The tree is filled for the map's climate when the dialog is made.
        SetToolTerrainProps(TypeDataProps().GetTerrainPropsMgr());
        // Read anew on each call, so that a later change of m_Climate reaches the tool.
        SetMapClimateSource([this] { return m_Climate; });
        CSurfaceToolWithDialog::SetUp();
        // A failed assertion in the base SetUp returns from that function alone; without this
        // check the code would go on to use a tool that may not exist.
        if (HasFatalFailure()) return;
        m_Climate = GetGenericClimateZoneID();
        // The first fill ran with a climate of 0; this one lists the types for the Generic
        // climate.
        m_Tool->OnMapChanged();
    }
    void TearDown() override {
        // The base class goes first, while the tool can still reach its climate source and its
        // props; the callback captures this and is cleared afterwards.
        CSurfaceToolWithDialog::TearDown();
        SetMapClimateSource(nullptr);
        SetToolTerrainProps(nullptr);
    }
    W::Drive::Target Tree() const { return Control(CTool_TerrainTypeDialog::kTreeControl); }
    static uint32_t TerrainTypeNamed(const char* name) {
        const Tw::CIDManager* types = GGlue::GetTerrainTypeIDManager();
        // 0 doubles as no type, so tests assert on the result before they compare cells with it.
        return types != nullptr ? types->GetIDByName(name) : 0;
    }
    // The leaf names under the top-level folders, as "folder\...\leaf".
    static void Leaves(const W::CTreeViewCtrl& tree, W::HTREEITEM first, const std::u16string& prefix,
                       std::vector<std::u16string>& out) {
        // Walks the siblings and goes down into each one's children; a null first item ends the
        // descent.
        for (W::HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
            const std::u16string path = prefix + tree.GetItemText(item);
            // Leaf here means having no children, so an empty folder would be listed as well.
            if (tree.GetChildItem(item) == nullptr) out.push_back(path);
            Leaves(tree, tree.GetChildItem(item), path + u"\\", out);
        }
    }
    std::vector<std::u16string> ListedLeaves() const {
        std::vector<std::u16string> leaves;
        const W::CTreeViewCtrl tree(Tree().window);
        Leaves(tree, tree.GetRootItem(), u"", leaves);
        return leaves;
    }

    uint32_t m_Climate = 0;
};

TEST_F(TerrainTypeTool, TheTreeListsTheTypesOfTheMapsClimate) {
    // Reads the control afresh at each call, which lets the same check serve before and after the
    // climate changes.
    const auto listed = [this](const std::u16string& leaf) {
        const std::vector<std::u16string> leaves = ListedLeaves();
        return std::find(leaves.begin(), leaves.end(), leaf) != leaves.end();
    };
    // A Generic map: every climate's types but the hidden one.
    EXPECT_TRUE(listed(u"Land\\Generic\\Grass\\Grass"));
    EXPECT_TRUE(listed(u"Mountain\\Nordic\\Snow\\Snow"));
    EXPECT_FALSE(listed(u"Land\\Debug\\Debug"));
    // A Nordic map, once the map changes: the Nordic types only.
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    ASSERT_NE(zones, nullptr);
    // Looked up by name, as the map's data gives the number; the constants above serve the
    // hand-made trees alone.
    m_Climate = zones->GetIDByName("Nordic");
    ASSERT_NE(m_Climate, 0u);
    m_Tool->OnMapChanged();
    EXPECT_TRUE(listed(u"Mountain\\Nordic\\Snow\\Snow"));
    // A Nordic map drops even the Generic types, while a Generic map above lists the Nordic ones
    // too.
    EXPECT_FALSE(listed(u"Land\\Generic\\Grass\\Grass"));
}

TEST_F(TerrainTypeTool, TheChosenTypeIsPaintedAndTheRightButtonPicksIt) {
    const UndoMapTest::SSavedMap before = Save();
    const uint32_t rock = TerrainTypeNamed("Rock");
    ASSERT_NE(rock, 0u);
    // Two cells of four squares across, which covers a cell and its four direct neighbours.
    m_Brush.SetSize(8);
    // A folder chosen: no type, nothing painted.
    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic"});
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), 0u);
    // The single group counted further down shows that this stroke leaves nothing behind, not even
    // a marker.
    Stroke(*m_Tool, kLeft, {{3, 3}});
    EXPECT_EQ(m_Modified, 0);

    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic", u"Rock", u"Rock"});
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), rock);
    Stroke(*m_Tool, kLeft, {{3, 3}});
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 2}, std::pair{3, 4}}) {
        EXPECT_EQ(GetTerrainType(x, y), rock) << x << ", " << y;
    }
    // A diagonal neighbour lies outside the brush.
    EXPECT_NE(GetTerrainType(2, 2), rock);
    EXPECT_EQ(Groups(), 1u);
    // One marker for the group and one entry for each of the five cells.
    EXPECT_EQ(Entries(), 6u);
    EXPECT_GT(m_Modified, 0);
    int32_t minX, minY, maxX, maxY;
    m_Tool->GetDirtyRect(minX, minY, maxX, maxY);
    // The painted cells run from 2 to 4 both ways, so the dirty rectangle is measured in cells.
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxY, 4);

    // The right button picks the type under the mouse in the tree ...
    const uint32_t grass = TerrainTypeNamed("Grass");
    // Another type is selected first, or the pick of Rock would go unnoticed.
    W::Drive::SelectTreeItem(Tree(), {u"Land", u"Generic", u"Grass", u"Grass"});
    OverCell(3, 3);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), rock);
    // ... unless the tree does not list it.
    W::Drive::SelectTreeItem(Tree(), {u"Land", u"Generic", u"Grass", u"Grass"});
    {
        CActionRecordingPause pause;
        // Debug exists as a type but is hidden from the tree, so the pick finds no item to select
        // and Grass stays.
        SetTerrainTypeWithUndo(10, 10, TerrainTypeNamed("Debug"));
    }
    OverCell(10, 10);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), grass);
    {
        CActionRecordingPause pause;
        // That change was not recorded, so undo will not revert it. The neighbour's type is copied
        // back, which suits the comparison below as long as both cells held the same type at the
        // start.
        SetTerrainTypeWithUndo(10, 10, GetTerrainType(9, 10));
    }

    // One undo has to reach the painted stroke, so the picks may not have opened groups of their
    // own.
    UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

TEST_F(TerrainTypeTool, AtTheEdgeTheBrushWrapsOnlyWhenAskedTo) {
    const SGridSize grid = GetLowResGridSize();
    const uint32_t rock = TerrainTypeNamed("Rock");
    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic", u"Rock", u"Rock"});
    m_Brush.SetSize(8);
    Stroke(*m_Tool, kLeft, {{0, 5}});
    EXPECT_EQ(GetTerrainType(0, 5), rock);
    // The brush reaches the cell at x = -1, which is dropped here; with wrapping on it becomes the
    // last cell of the row.
    EXPECT_NE(GetTerrainType(grid.X - 1, 5), rock);
    GetConfigManager().Set(ConfigWrapBrush, 1);
    // The same cell again: those on this side are Rock already, so the far edge is what the second
    // stroke adds.
    Stroke(*m_Tool, kLeft, {{0, 5}});
    EXPECT_EQ(GetTerrainType(grid.X - 1, 5), rock);
}

// The preview starts unchecked; checked, it shows the chosen type (none
// for a folder); unchecked again, nothing.
TEST_F(TerrainTypeTool, ThePreviewShowsTheChosenTypeWhileItsBoxIsChecked) {
    const uint32_t rock = TerrainTypeNamed("Rock");
    ASSERT_NE(rock, 0u);
    const W::Drive::Target preview = Control(CTool_TerrainTypeDialog::kPreviewControl);
    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic", u"Rock", u"Rock"});
    EXPECT_FALSE(m_Tool->GetTypeDialog().IsPreviewChecked());
    // Rock is selected, but an unchecked box gives 0, the same answer as for a folder.
    EXPECT_EQ(m_Tool->GetPreviewType(), 0u);
    W::Drive::Click(preview);
    EXPECT_TRUE(m_Tool->GetTypeDialog().IsPreviewChecked());
    EXPECT_EQ(m_Tool->GetPreviewType(), rock);
    // The box stays checked; the preview empties because a folder has no type.
    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic"});
    EXPECT_EQ(m_Tool->GetPreviewType(), 0u);
    W::Drive::SelectTreeItem(Tree(), {u"Mountain", u"Generic", u"Rock", u"Rock"});
    W::Drive::Click(preview);
    EXPECT_EQ(m_Tool->GetPreviewType(), 0u);
    // Without a display nothing is drawn, and nothing breaks.
    W::Drive::Click(preview);
    m_Tool->Render();
}

}  // namespace
