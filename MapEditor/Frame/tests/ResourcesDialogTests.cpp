// The resources dialog driven headless through the window model over a
// small map: its caption and rows, the sorting, replacing and deleting with
// their errors, the jump to the first grid point, and the frame's command.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Frame/ResourcesDialog.h"
#include "MapEditor/Frame/tests/SmallResourceMap.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Strings/Utf.h"

namespace {

using namespace Platform::Win;
using namespace Editor;
using EditorTest::CSmallMap;

// Opens the dialog directly over the small map, without a main frame. The map is declared before
// the dialog, which is constructed over it, and so outlives it.
class ResourcesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        g_Module.Init();
        g_Module.AddMessageLoop(&m_Loop);
        m_Dialog.Open(nullptr);
        ASSERT_NE(m_Dialog.m_hWnd, nullptr);
    }
    void TearDown() override {
        // The window is destroyed directly because closing the dialog only hides it.
        if (m_Dialog.m_hWnd != nullptr && IsWindow(m_Dialog.m_hWnd)) m_Dialog.DestroyWindow();
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {}
        g_Module.RemoveMessageLoop();
        SetResourceLanguage(0);
    }
    // The control is looked up again on each call, so no handle is kept between steps.
    CListViewCtrl List() { return CListViewCtrl(GetDlgItem(m_Dialog, kResourcesListId)); }
    Drive::Target ListTarget() { return Drive::Control(m_Dialog, kResourcesListId); }
    // Reads a column from top to bottom as displayed, so the result also shows the sort order.
    std::vector<std::u16string> Column(int column) {
        std::vector<std::u16string> texts;
        for (int row = 0; row < List().GetItemCount(); ++row) texts.push_back(List().GetItemText(row, column));
        return texts;
    }
    // Finds a row by its name column, or gives -1 if there is none. Tests look the row up just
    // before using it, since sorting and refreshing move rows.
    int RowOf(std::u16string_view name) {
        for (int row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, 1) == name) return row;
        }
        return -1;
    }
    std::u16string Field(int id) { return GetWindowText(GetDlgItem(m_Dialog, id)); }

    Drive::Session m_Session;
    CMessageLoop m_Loop;
    CSmallMap m_Map;
    CHelper_Resources m_Dialog{m_Map};
};

// Before any sorting, rows stand in the order in which a walk over the grid, row by row, first
// meets them: Grass and Sea at (0, 0), rock at (2, 0), Lake at (0, 2), the water level at (3, 2),
// then the entities.
TEST_F(ResourcesDialogTest, ShowsCaptionRowsAndFields) {
    EXPECT_EQ(GetWindowText(m_Dialog), u"Resources (MapSize x: 4, y: 3)");
    ASSERT_EQ(List().GetColumnCount(), 4);
    EXPECT_EQ(List().GetColumnWidth(1), 200);
    EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"Terrain", u"Water", u"Terrain", u"Water", u"WaterLevel",
                                                      u"Entity", u"Entity"}));
    EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"Grass", u"Sea", u"rock", u"Lake", u"height 20", u"PU_Serf",
                                                      u"XD_Tree"}));
    // Counts are grid points or entities: Grass and rock cover 2 x 3 points each, Sea two rows of
    // four, Lake one. The water height 5, which lies below the terrain's 10, has no row.
    EXPECT_EQ(Column(2), (std::vector<std::u16string>{u"6", u"8", u"6", u"4", u"1", u"3", u"1"}));
    EXPECT_EQ(Column(3), (std::vector<std::u16string>{u"Quads 3", u" ", u"Quads 6", u" ", u" ", u"Execs Turn",
                                                      u"Ornamental"}));
    EXPECT_EQ(Field(kResourcesQuad1FieldId), u"2 / 2");
    EXPECT_EQ(Field(kResourcesWaterLevelsFieldId), u"1");
    EXPECT_EQ(Field(kResourcesEntitiesFieldId), u"3 / 4");
    // The player's share comes first, then the total, in units of 1024: 1536 gives 1.5k and 2048
    // gives 2.0k.
    EXPECT_EQ(Field(kResourcesVerticesFieldId), u"1.5k / 2.0k");
    EXPECT_EQ(Field(kResourcesEntityTexturesFieldId), u"0.00mb / 0.00mb");
    EXPECT_EQ(Field(kResourcesTerrainTexturesFieldId), u"1.50 mb");
}

// Direction 2 is ascending and 1 descending. A click flips the direction before sorting, so the
// first click on a fresh dialog sorts downwards.
TEST_F(ResourcesDialogTest, HeaderClicksFlipTheSortDirection) {
    EXPECT_EQ(m_Dialog.GetSortDirection(), 2);
    Drive::ClickListHeader(ListTarget(), 2);
    EXPECT_EQ(m_Dialog.GetSortDirection(), 1);
    EXPECT_EQ(Column(2), (std::vector<std::u16string>{u"8", u"6", u"6", u"4", u"3", u"1", u"1"}));
    Drive::ClickListHeader(ListTarget(), 2);
    EXPECT_EQ(m_Dialog.GetSortDirection(), 2);
    EXPECT_EQ(Column(2).front(), u"1");
    EXPECT_EQ(Column(2).back(), u"8");
    // Names compare without regard to case.
    Drive::ClickListHeader(ListTarget(), 1);
    EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"XD_Tree", u"Sea", u"rock", u"PU_Serf", u"Lake", u"height 20",
                                                      u"Grass"}));
}

TEST_F(ResourcesDialogTest, ReplaceErrorsChangeNothing) {
    // Three ways to fail: a terrain name against a water name, an unknown second name, and an
    // empty first name.
    const struct {
        const char16_t* replace;
        const char16_t* with;
        const char16_t* error;
    } cases[] = {
        {u"Grass", u"Lake", u"items dont have the same type"},
        {u"Grass", u"Mud", u"Cant find items"},
        {u"", u"rock", u"Cant find items"},
    };
    for (const auto& c : cases) {
        Drive::SetText(Drive::Control(m_Dialog, kResourcesReplaceFieldId), c.replace);
        Drive::SetText(Drive::Control(m_Dialog, kResourcesWithFieldId), c.with);
        // The expected box is announced before the click, because the click does not return until
        // the box is answered.
        Drive::ExpectMessageBox(c.error, IDOK);
        Drive::Click(Drive::Control(m_Dialog, kResourcesReplaceButtonId));
    }
    // No undo group may be opened for a refused replacement, or the user would get an empty undo
    // step.
    EXPECT_EQ(m_Map.UndoGroups, 0);
    EXPECT_EQ(m_Map.Terrain[0][0], 1);
    ASSERT_FALSE(Drive::Recorded().messageBoxes.empty());
    EXPECT_EQ(Drive::Recorded().messageBoxes.back().caption, u"Error");
}

TEST_F(ResourcesDialogTest, ReplaceChangesEveryPointAndRefreshes) {
    Drive::SetText(Drive::Control(m_Dialog, kResourcesReplaceFieldId), u"Grass");
    Drive::SetText(Drive::Control(m_Dialog, kResourcesWithFieldId), u"rock");
    Drive::Click(Drive::Control(m_Dialog, kResourcesReplaceButtonId));
    EXPECT_EQ(m_Map.UndoGroups, 1);
    EXPECT_EQ(RowOf(u"Grass"), -1);
    // The 6 points of Grass join the 6 of rock. The button refreshes the list by itself.
    EXPECT_EQ(List().GetItemText(RowOf(u"rock"), 2), u"12");
    // Called directly, the replacement is followed by an explicit Refresh before the rows are
    // read. Three entities join the one XD_Tree, which gives 4.
    m_Dialog.ReplaceItems("PU_Serf", "XD_Tree");
    m_Dialog.Refresh();
    EXPECT_EQ(RowOf(u"PU_Serf"), -1);
    EXPECT_EQ(List().GetItemText(RowOf(u"XD_Tree"), 2), u"4");
}

TEST_F(ResourcesDialogTest, PopupFillsTheFieldsAndDeletesEntitiesOnly) {
    // The menu choice is queued first, since the right click opens the popup and waits for its
    // answer.
    Drive::AnswerPopupMenu(kResourcesReplace1Command);
    Drive::ClickListRow(ListTarget(), RowOf(u"Sea"), 0, false, true);
    EXPECT_EQ(Field(kResourcesReplaceFieldId), u"Sea");
    Drive::AnswerPopupMenu(kResourcesReplace2Command);
    Drive::ClickListRow(ListTarget(), RowOf(u"Lake"), 0, false, true);
    EXPECT_EQ(Field(kResourcesWithFieldId), u"Lake");
    Drive::AnswerPopupMenu(kResourcesDeleteCommand);
    // Water cannot be deleted: the box appears and the four entities stay.
    Drive::ExpectMessageBox(u"Unsupported delete type", IDOK);
    Drive::ClickListRow(ListTarget(), RowOf(u"Lake"), 0, false, true);
    EXPECT_EQ(m_Map.Entities.size(), 4u);
    Drive::AnswerPopupMenu(kResourcesDeleteCommand);
    Drive::ClickListRow(ListTarget(), RowOf(u"PU_Serf"), 0, false, true);
    EXPECT_EQ(m_Map.Entities, (std::vector<int32_t>{101}));
    EXPECT_EQ(RowOf(u"PU_Serf"), -1);
    // Reopening keeps the fields and refreshes.
    m_Map.Entities.push_back(100);
    m_Dialog.Open(nullptr);
    EXPECT_EQ(Field(kResourcesReplaceFieldId), u"Sea");
    EXPECT_NE(RowOf(u"PU_Serf"), -1);
}

// One grid step is 100 units: rock is first met at (2, 0) and gives 200, 0, while the water level
// at (3, 2) gives 300, 200. The entity row has no grid point, so four double clicks leave three
// jumps.
TEST_F(ResourcesDialogTest, DoubleClickJumpsToTheFirstGridPoint) {
    Drive::ClickListRow(ListTarget(), RowOf(u"rock"), 0, true);
    Drive::ClickListRow(ListTarget(), RowOf(u"Lake"), 0, true);
    Drive::ClickListRow(ListTarget(), RowOf(u"height 20"), 0, true);
    Drive::ClickListRow(ListTarget(), RowOf(u"PU_Serf"), 0, true);
    EXPECT_EQ(m_Map.Focused, (std::vector<std::pair<int32_t, int32_t>>{{200, 0}, {0, 200}, {300, 200}}));
}

}  // namespace
