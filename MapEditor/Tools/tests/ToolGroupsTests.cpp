// The groups tool on the sample map with the sample group file: the
// selected group's entity types placed at the dialog's density (carried
// over between steps) and its terrain types painted, one undo group a
// stroke; the tree edited and saved after each change, a failed save
// reported, a file that could not be read kept beside before it is written
// over.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Groups/GroupGenerator.h"
#include "MapEditor/Tools/Groups/ToolGroups.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace W = Platform::Win;
constexpr int32_t kGroupsLeft = Tw::kMouseButtonLeft;

uint32_t GroupsTypeOf(uint32_t key, const char* name) { return Tw::GetIDManagerByKey(key)->GetIDByName(name); }

class GroupsTool : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() /
                   ("groups-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Folder);
        m_Path = (m_Folder / "Group_Nordic.xml").string();
        std::filesystem::copy_file(std::string(TW_SOURCE_DIR) + "/Data/base/shr/mapeditor/groups/group_nordic.xml",
                                   m_Path, std::filesystem::copy_options::overwrite_existing);
        m_Brush.SetSize(4);
        m_Tool = std::make_unique<CTool_Groups>(&m_Brush);
        ASSERT_TRUE(Dialog().Load(m_Path));
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        CObjectToolTest::TearDown();
    }
    CTool_GroupsDialog& Dialog() { return m_Tool->GetGroupsDialog(); }
    // The actions of the newest group.
    static size_t NewestGroupActions() {
        size_t count = 0;
        const auto& list = GetUndoHistory().GetUndoList();
        for (auto it = list.rbegin(); it != list.rend() && *it != nullptr; ++it) ++count;
        return count;
    }
    // A stroke of the given number of steps: the press and the moves.
    void Stroke(int steps, float x, float y) {
        Over(x, y);
        EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonDown, kGroupsLeft));
        for (int i = 1; i < steps; ++i) EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseMove, kGroupsLeft));
        EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonUp, kGroupsLeft));
    }
    SGroupNode OnDisk() const {
        std::ifstream file(m_Path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string bytes = text.str();
        Tw::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return ReadGroupFile(stream);
    }

    W::Drive::Session m_Session;
    CSupport_TerrainBrush m_Brush;
    std::unique_ptr<CTool_Groups> m_Tool;
    std::filesystem::path m_Folder;
    std::string m_Path;
};

// The sample tree: "Forest edge" with "Flowers" (D_Flowers, Meadow) and
// "Stones" (D_Rock, Grass), each level sorted by name.
TEST_F(GroupsTool, AGroupGivesTheTypesOfAllItsSubgroupsAndALeafItsOwn) {
    const uint32_t rock = GroupsTypeOf(EGL::kEntityTypesIDManagerKey, "D_Rock");
    const uint32_t flowers = GroupsTypeOf(EGL::kEntityTypesIDManagerKey, "D_Flowers");
    const uint32_t grass = GroupsTypeOf(GGlue::kTerrainTypesIDManagerKey, "Grass");
    const uint32_t meadow = GroupsTypeOf(GGlue::kTerrainTypesIDManagerKey, "Meadow");
    ASSERT_NE(rock * flowers * grass * meadow, 0u);
    EXPECT_TRUE(Dialog().GetSelectedTypes(GroupNodeEntity).empty());  // the root
    Dialog().Select({0});
    EXPECT_EQ(Dialog().GetSelectedTypes(GroupNodeEntity), (std::vector<uint32_t>{flowers, rock}));
    EXPECT_EQ(Dialog().GetSelectedTypes(GroupNodeTerrain), (std::vector<uint32_t>{meadow, grass}));
    Dialog().Select({0, 1, 0});
    EXPECT_EQ(Dialog().GetSelectedTypes(GroupNodeEntity), (std::vector<uint32_t>{rock}));
    EXPECT_TRUE(Dialog().GetSelectedTypes(GroupNodeTerrain).empty());
    Dialog().Select({0, 7});
    EXPECT_TRUE(Dialog().GetSelectedTypes(GroupNodeEntity).empty());
}

TEST_F(GroupsTool, ADensityOfTenPlacesOneEntityEverySecondStep) {
    Dialog().SetApplyingTextures(false);
    Dialog().SetDensity(10);
    Dialog().Select({0, 1});  // Stones
    // B held: no placement check, so that every rock stands.
    EXPECT_TRUE(Key(*m_Tool, Tw::EventKeyDown, CTool_Groups::kPlacementKey));
    EXPECT_FALSE(m_Tool->IsPlacementChecked());
    const UndoMapTest::SSavedMap saved = Save();
    Stroke(1, 1000.0f, 2400.0f);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_EQ(NewestGroupActions(), 0u);
    EXPECT_FLOAT_EQ(m_Tool->GetDensityCarry(), 0.5f);
    Stroke(3, 1000.0f, 2400.0f);
    EXPECT_EQ(NewestGroupActions(), 2u);  // 0.5 carried, then 1.0, 0.5 and 1.0 again
    EXPECT_GT(m_Modified, 0);
    EXPECT_TRUE(Key(*m_Tool, Tw::EventKeyUp, CTool_Groups::kPlacementKey));
    EXPECT_TRUE(m_Tool->IsPlacementChecked());

    Idle();
    UndoActionGroup();
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
}

TEST_F(GroupsTool, TerrainTypesArePaintedOnceAStrokeAndUndoneWithIt) {
    Dialog().SetPlacingEntities(false);
    Dialog().Select({0});
    const uint32_t grass = GroupsTypeOf(GGlue::kTerrainTypesIDManagerKey, "Grass");
    const uint32_t meadow = GroupsTypeOf(GGlue::kTerrainTypesIDManagerKey, "Meadow");
    const UndoMapTest::SSavedMap saved = Save();
    Stroke(4, 1000.0f, 2400.0f);
    EXPECT_EQ(Groups(), 1u);
    const size_t changed = NewestGroupActions();
    EXPECT_GT(changed, 0u);
    // Each cell at most once a stroke.
    std::vector<SBrushCell> cells;
    m_Brush.CollectCellsInCircle(cells);
    EXPECT_LE(changed, cells.size());
    for (const SBrushCell& cell : cells) {
        const uint32_t type = GetTerrainType(cell.X, cell.Y);
        EXPECT_TRUE(type == grass || type == meadow) << cell.X << ", " << cell.Y;
    }
    Idle();
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
}

TEST_F(GroupsTool, ShiftCtrlAndTheWheelSetTheDensityWithinItsRange) {
    EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift | Tw::kKeyDataCtrl, 120));
    EXPECT_EQ(Dialog().GetDensity(), 10);
    EXPECT_FALSE(Mouse(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift, 120));
    for (int i = 0; i < 12; ++i) Mouse(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift | Tw::kKeyDataCtrl, -120);
    EXPECT_EQ(Dialog().GetDensity(), 100);
    for (int i = 0; i < 12; ++i) Mouse(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift | Tw::kKeyDataCtrl, 120);
    EXPECT_EQ(Dialog().GetDensity(), 1);
}

TEST_F(GroupsTool, TheTreeIsSavedAfterEachChangeAndADeletionAsksOnce) {
    SGroupNode group;
    group.Name = u"Bushes";
    Dialog().Select({0, 1, 0});  // a leaf: inserted beside it
    Dialog().Insert(group);
    ASSERT_EQ(Dialog().GetTree().Children[0].Children[1].Children.size(), 3u);
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[1].Children[0].Name, u"Bushes");  // sorted in
    EXPECT_EQ(OnDisk(), Dialog().GetTree());

    // Only groups are renamed.
    Dialog().Select({0, 1, 1});  // D_Rock
    EXPECT_FALSE(Dialog().RenameSelected(u"Boulder"));
    Dialog().Select({0, 1});
    EXPECT_FALSE(Dialog().RenameSelected(u""));
    EXPECT_TRUE(Dialog().RenameSelected(u"Rocks"));
    EXPECT_EQ(OnDisk().Children[0].Children[1].Name, u"Rocks");

    W::Drive::ExpectMessageBox(u"Do you really want to delete this item?", W::IDNO);
    EXPECT_FALSE(Dialog().DeleteSelected());
    EXPECT_EQ(Dialog().GetTree().Children[0].Children.size(), 2u);
    W::Drive::ExpectMessageBox(u"Do you really want to delete this item?", W::IDYES);
    EXPECT_TRUE(Dialog().DeleteSelected());
    ASSERT_EQ(Dialog().GetTree().Children[0].Children.size(), 1u);
    EXPECT_EQ(OnDisk(), Dialog().GetTree());
}

TEST_F(GroupsTool, AFailedSaveIsReportedAndWithoutAFileTheTreeStays) {
    const SGroupNode sample = Dialog().GetTree();
    // No file path (a "Generic" map): the tree stays and nothing is saved.
    EXPECT_TRUE(Dialog().Load(""));
    EXPECT_EQ(Dialog().GetTree(), sample);
    SGroupNode group;
    group.Name = u"Bushes";
    Dialog().Insert(group);
    EXPECT_NE(OnDisk(), Dialog().GetTree());

    // A folder that is not there: an empty tree, and the save fails aloud.
    EXPECT_TRUE(Dialog().Load((m_Folder / "missing" / "Group_Nordic.xml").string()));
    EXPECT_TRUE(Dialog().GetTree().Children.empty());
    W::Drive::ExpectMessageBox(u"The group file could not be saved", W::IDOK);
    Dialog().Insert(group);
    W::Drive::ExpectMessageBox(u"The group file could not be saved", W::IDOK);
    EXPECT_FALSE(Dialog().Save());

    // A broken file reads as an empty tree, the error logged; the first
    // save keeps it beside under a free name before it writes the tree.
    const std::string broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><Type>Village</Type></root>";
    const auto text = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    for (const char* kept : {".unreadable", ".unreadable-2"}) {
        std::ofstream(m_Path, std::ios::binary) << broken;
        EXPECT_FALSE(Dialog().Load(m_Path));
        EXPECT_TRUE(Dialog().GetTree().Children.empty());
        Dialog().Insert(group);
        EXPECT_EQ(text(m_Path + kept), broken) << kept;
        EXPECT_EQ(OnDisk(), Dialog().GetTree());
    }
    // Once written, the file is the tree's: later saves keep nothing more.
    Dialog().Insert(group);
    EXPECT_FALSE(std::filesystem::exists(m_Path + ".unreadable-3"));
    EXPECT_EQ(OnDisk(), Dialog().GetTree());
}

// The dialog as the map maker uses it: a group chosen in the tree paints,
// the check boxes and trackbar set the painting, and the tree is edited
// with its keys, its menu, the group generator and label editing.
TEST_F(GroupsTool, TheDialogsTreeChoosesAndEditsTheGroups) {
    using Dlg = CTool_GroupsDialog;
    using Gen = CTool_Groups_GeneratorDlg;
    const W::HWND owner =
        W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    ASSERT_TRUE(Dialog().CreateWindowFor(owner));
    Dialog().Show(true);
    const W::HWND dialog = Dialog().m_hWnd;
    const W::Drive::Target tree = W::Drive::Control(dialog, Dlg::kTreeControl);
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetCount(), 7u);
    EXPECT_TRUE(Dialog().IsRandomScale() && Dialog().IsPlacingEntities() && Dialog().IsApplyingTextures());
    EXPECT_EQ(Dialog().GetDensity(), 20);

    W::Drive::SelectTreeItem(tree, {u"Forest edge", u"Stones"});
    EXPECT_EQ(Dialog().GetSelected(), (Dlg::SPath{0, 1}));
    EXPECT_EQ(Dialog().GetSelectedTypes(GroupNodeEntity),
              (std::vector<uint32_t>{GroupsTypeOf(EGL::kEntityTypesIDManagerKey, "D_Rock")}));
    W::Drive::Click(W::Drive::Control(dialog, Dlg::kApplyTexturesControl));
    EXPECT_FALSE(Dialog().IsApplyingTextures());
    W::Drive::SetTrackbar(W::Drive::Control(dialog, Dlg::kDensityControl), 60);
    EXPECT_EQ(Dialog().GetDensity(), 60);
    // The wheel's density shows on the trackbar.
    Mouse(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift | Tw::kKeyDataCtrl, 120);
    EXPECT_EQ(W::CTrackBarCtrl(W::Drive::Control(dialog, Dlg::kDensityControl)).GetPos(), 50);

    // Insert on a group: the generator's entity goes into it, sorted, saved.
    W::Drive::OnModal(Gen::IDD, [](W::HWND generator) {
        const W::CListBox entities(W::Drive::Control(generator, Gen::kEntityList));
        EXPECT_GE(entities.FindStringExact(-1, u"D_Flowers"), 0);
        W::Drive::SelectListBox(W::Drive::Control(generator, Gen::kEntityList), u"D_Flowers");
        W::Drive::Click(W::Drive::Control(generator, Gen::kAddEntity));
    });
    W::Drive::TreeKey(tree, 0x2D);  // Insert
    ASSERT_EQ(Dialog().GetTree().Children[0].Children[1].Children.size(), 3u);
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[1].Children[0].Name, u"D_Flowers");
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[1].Children[0].Kind, uint32_t{GroupNodeEntity});
    EXPECT_EQ(OnDisk(), Dialog().GetTree());
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetCount(), 8u);
    // The generator offers the last choice again; cancelled, nothing changes.
    W::Drive::OnModal(Gen::IDD, [](W::HWND generator) {
        const W::CListBox entities(W::Drive::Control(generator, Gen::kEntityList));
        EXPECT_EQ(entities.GetText(entities.GetCurSel()), u"D_Flowers");
        W::Drive::Click(W::Drive::Control(generator, W::IDCANCEL));
    });
    W::Drive::TreeKey(tree, 0x2D);
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[1].Children.size(), 3u);

    // The menu's Insert on a leaf puts a new group beside it.
    W::Drive::OnModal(Gen::IDD, [](W::HWND generator) {
        W::Drive::SetText(W::Drive::Control(generator, Gen::kGroupName), u"Bushes");
        W::Drive::Click(W::Drive::Control(generator, Gen::kAddGroup));
    });
    W::Drive::AnswerPopupMenu(Dlg::kInsertCommand);
    W::Drive::RightClickTreeItem(tree, {u"Forest edge", u"Flowers", u"D_Flowers"});
    ASSERT_EQ(Dialog().GetTree().Children[0].Children[0].Children.size(), 3u);
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[0].Children[0].Name, u"Bushes");

    // F2 renames groups only; the level stays sorted.
    W::Drive::SelectTreeItem(tree, {u"Forest edge", u"Flowers", u"Bushes"});
    W::Drive::TreeKey(tree, 0x71);
    W::Drive::EditTreeLabel(tree, u"Shrubs");
    EXPECT_EQ(Dialog().GetTree().Children[0].Children[0].Children[2].Name, u"Shrubs");
    EXPECT_EQ(OnDisk(), Dialog().GetTree());
    W::Drive::SelectTreeItem(tree, {u"Forest edge", u"Flowers", u"Meadow"});
    W::Drive::TreeKey(tree, 0x71);
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetEditControl(), nullptr);

    // Delete asks, then takes the whole subtree; Unselect All clears.
    W::Drive::SelectTreeItem(tree, {u"Forest edge", u"Stones"});
    W::Drive::ExpectMessageBox(u"Do you really want to delete this item?", W::IDYES);
    W::Drive::TreeKey(tree, 0x2E);
    ASSERT_EQ(Dialog().GetTree().Children[0].Children.size(), 1u);
    EXPECT_EQ(OnDisk(), Dialog().GetTree());
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetCount(), 5u);
    W::Drive::AnswerPopupMenu(Dlg::kUnselectCommand);
    W::Drive::RightClickTreeItem(tree, {u"Forest edge"});
    EXPECT_TRUE(Dialog().GetSelected().empty());
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetSelectedItem(), nullptr);
    W::DestroyWindow(dialog);
    W::DestroyWindow(owner);
}

}  // namespace
