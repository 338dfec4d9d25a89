// The water type tool on the sample map: its dialog lists the water types,
// the left button paints the chosen one within the brush, the right
// button's release picks the type under the mouse; at the map's edges the
// brush wraps while WrapBrush is on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/WaterType/ToolWaterType.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

uint32_t WaterTypeNamed(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0xA24F7C94u);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

class WaterTypeTool : public SurfaceToolTest::CSurfaceToolWithDialog<CTool_WaterType> {
protected:
    W::Drive::Target Tree() const { return Control(CTool_WaterTypeDialog::kTreeControl); }
};

TEST_F(WaterTypeTool, TheChosenTypeIsPaintedWithinTheBrushOneGroupAStroke) {
    // The list: every water type of the data, by name.
    std::vector<std::u16string> names;
    const W::CTreeViewCtrl tree(Tree().window);
    for (W::HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        names.push_back(tree.GetItemText(item));
        EXPECT_EQ(tree.GetChildItem(item), nullptr);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* name : {"Lake", "River", "Sea"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), Tw::Utf8ToUtf16(name)), names.end()) << name;
    }

    const UndoMapTest::SSavedMap before = Save();
    m_Brush.SetSize(8);  // the cell under the mouse and its four neighbours
    // Nothing chosen: nothing painted, the map not marked.
    Stroke(*m_Tool, kLeft, {{3, 3}});
    EXPECT_EQ(m_Modified, 0);
    EXPECT_EQ(Entries(), 1u);

    const uint32_t river = WaterTypeNamed("River");
    W::Drive::SelectTreeItem(Tree(), {u"River"});
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), river);
    Stroke(*m_Tool, kLeft, {{3, 3}, {3, 4}});
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 2}, std::pair{3, 4},
                               std::pair{3, 5}, std::pair{2, 4}, std::pair{4, 4}}) {
        EXPECT_EQ(GetWaterType(x, y), static_cast<int32_t>(river)) << x << ", " << y;
    }
    EXPECT_NE(GetWaterType(2, 2), static_cast<int32_t>(river));
    EXPECT_EQ(Entries(), 1u + 8u);  // the empty group's marker serves, a cell each
    EXPECT_EQ(m_Modified, 2);
    // Over cells that have the type already: the marker only.
    m_Modified = 0;
    Stroke(*m_Tool, kLeft, {{3, 3}});
    EXPECT_EQ(Entries(), 10u);
    EXPECT_EQ(m_Modified, 0);

    UndoActionGroup();
    UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

// While current, the grid (when shown) shows the water types.
TEST_F(WaterTypeTool, WhileCurrentTheGridShowsTheWaterTypes) {
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeWaterTypes);
    m_Tool->Deactivate();
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeBlocking);
    m_Tool->Activate();
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeWaterTypes);
}

TEST_F(WaterTypeTool, TheRightButtonsReleasePicksTheTypeUnderTheMouse) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindWaterCell(x, y)) << "the sample map has no water";
    const uint32_t lake = static_cast<uint32_t>(GetWaterType(x, y));
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0xA24F7C94u);
    ASSERT_NE(types, nullptr);
    const W::CTreeViewCtrl tree(Tree().window);
    OverCell(x, y);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), 0u);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), lake);
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), Tw::Utf8ToUtf16(types->GetName(lake).c_str()));

    // Off the map: the list's choice goes, the type painted stays.
    OverCell(-3, 2);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(m_Tool->GetTypeDialog().GetSelectedType(), lake);
    {
        CActionRecordingPause pause;
        SetWaterTypeWithUndo(2, 2, 0);
    }
    m_Brush.SetSize(1);
    Stroke(*m_Tool, kLeft, {{2, 2}});
    EXPECT_EQ(GetWaterType(2, 2), static_cast<int32_t>(lake));
}

// Over an edge or a corner the brush reaches the opposite side only while
// WrapBrush is on.
TEST_F(WaterTypeTool, AtTheEdgesTheBrushWrapsOnlyWhenAskedTo) {
    const SGridSize grid = GetLowResGridSize();
    const int32_t sea = static_cast<int32_t>(WaterTypeNamed("Sea"));
    W::Drive::SelectTreeItem(Tree(), {u"Sea"});
    m_Brush.SetSize(8);  // the cell under the mouse and its four neighbours
    struct SEdge {
        int32_t X, Y;              // the cell under the mouse
        int32_t AcrossX, AcrossY;  // a neighbour of it beyond the edge, wrapped
    };
    const int32_t midX = grid.X / 2, midY = grid.Y / 2;
    const SEdge edges[] = {
        {0, midY, grid.X - 1, midY},           // left
        {midX, 0, midX, grid.Y - 1},           // bottom
        {grid.X - 1, midY + 1, 0, midY + 1},   // right
        {midX + 1, grid.Y - 1, midX + 1, 0},   // top
    };
    for (const uint32_t wrap : {0u, 1u}) {
        GetConfigManager().Set(ConfigWrapBrush, wrap);
        for (const SEdge& edge : edges) {
            {
                CActionRecordingPause pause;
                SetWaterTypeWithUndo(edge.AcrossX, edge.AcrossY, static_cast<uint32_t>(WaterTypeNamed("Lake")));
            }
            Stroke(*m_Tool, kLeft, {{edge.X, edge.Y}});
            EXPECT_EQ(GetWaterType(edge.X, edge.Y), sea) << edge.X << ", " << edge.Y;
            EXPECT_EQ(GetWaterType(edge.AcrossX, edge.AcrossY) == sea, wrap == 1)
                << edge.AcrossX << ", " << edge.AcrossY << " with WrapBrush " << wrap;
        }
    }
}

}  // namespace
