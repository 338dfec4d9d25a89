// The water height tool on the sample map: presses and drags raise and
// lower a body of water by its type, or flood a valley over the ground with
// "Fill", one undo group a press.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/WaterHeight/ToolWaterHeight.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "TwLib/IDManager/IDManager.h"

namespace {


class WaterHeightTool : public SurfaceToolTest::CSurfaceToolTest {
protected:
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        m_Lake = WaterTypeID("Lake");
        m_River = WaterTypeID("River");
        ASSERT_NE(m_Lake, 0u);
        ASSERT_NE(m_River, 0u);
        m_Tool = std::make_unique<CTool_WaterHeight>(&m_Brush);
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        CSurfaceToolTest::TearDown();
    }
    static uint32_t WaterTypeID(const char* name) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(0xA24F7C94u);
        return types != nullptr ? types->GetIDByName(name) : 0;
    }
    // High ground over the cells 0..8 with a valley at 300 over 3..5, all
    // dry (no water, type 0).
    static void Valley() {
        Ground(0, 0, 8, 8, 3000);
        Ground(3, 3, 5, 5, 300);
        Water(0, 0, 8, 8, 0, 0);
    }
    // Each cell of the rectangle holds the height.
    static void ExpectWater(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t height) {
        for (int32_t y = minY; y <= maxY; ++y) {
            for (int32_t x = minX; x <= maxX; ++x) EXPECT_EQ(GetWaterHeight(x, y), height) << x << ", " << y;
        }
    }

    CSupport_TerrainBrush m_Brush;
    std::unique_ptr<CTool_WaterHeight> m_Tool;
    uint32_t m_Lake = 0;
    uint32_t m_River = 0;
};

TEST_F(WaterHeightTool, RaisingTheSampleLakeIsOneGroupThatUndoes) {
    const UndoMapTest::SSavedMap before = Save();
    m_Tool->GetHeightDialog().SetFillChecked(false);
    // The lake's cells at 2020 about the cell (32, 14), the river's north
    // of it: a press and a move raise the whole lake twice, the river and
    // the dry land (whose water lies under the ground) not.
    const SGridSize grid = GetLowResGridSize();
    std::vector<std::pair<int32_t, int32_t>> lake, river;
    for (int32_t y = 0; y < grid.Y; ++y) {
        for (int32_t x = 0; x < grid.X; ++x) {
            if (GetWaterType(x, y) == static_cast<int32_t>(m_Lake) && GetWaterHeight(x, y) == 2020) lake.emplace_back(x, y);
            if (GetWaterType(x, y) == static_cast<int32_t>(m_River)) river.emplace_back(x, y);
        }
    }
    ASSERT_GT(lake.size(), 100u);
    ASSERT_FALSE(river.empty());
    const auto expectLake = [&](int32_t height) {
        for (const auto& [x, y] : lake) EXPECT_EQ(GetWaterHeight(x, y), height) << x << ", " << y;
    };
    const int32_t riverLevel = GetWaterHeight(river.back().first, river.back().second);
    const int32_t dryLevel = GetWaterHeight(24, 14);  // the meadow west of the lake
    Stroke(*m_Tool, kLeft, {{32, 14}, {33, 14}});
    expectLake(2040);
    EXPECT_EQ(GetWaterHeight(river.back().first, river.back().second), riverLevel);
    EXPECT_EQ(GetWaterHeight(24, 14), dryLevel);
    EXPECT_LT(dryLevel, 2020);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_EQ(m_Tool->GetMode(), CTool_WaterHeight::ModeIdle);
    EXPECT_GT(m_Modified, 0);
    UndoActionGroup();
    expectLake(2020);
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
    RedoActionGroup();
    expectLake(2040);
}

TEST_F(WaterHeightTool, FillFloodsTheValleyAndOneRimRing) {
    Valley();
    ASSERT_TRUE(m_Tool->GetHeightDialog().IsFillChecked());  // the dialog's start
    // Dry land at 300 under water at 0: the level is the ground's, not 10.
    Stroke(*m_Tool, kLeft, {{4, 4}});
    ExpectWater(2, 2, 6, 6, 300);
    for (int32_t i = 1; i <= 7; ++i) {
        for (const auto& [x, y] : {std::pair{1, i}, std::pair{7, i}, std::pair{i, 1}, std::pair{i, 7}}) {
            EXPECT_EQ(GetWaterHeight(x, y), 0) << x << ", " << y;
        }
    }
    // Again: 10 higher, still held by the rim.
    Stroke(*m_Tool, kLeft, {{4, 4}});
    ExpectWater(2, 2, 6, 6, 310);
    EXPECT_EQ(GetWaterHeight(1, 4), 0);
    EXPECT_EQ(Groups(), 2u);
}

TEST_F(WaterHeightTool, WithoutFillOnlyTheClickedTypesBodyMoves) {
    Valley();
    Water(3, 3, 4, 5, 500, m_Lake);
    Water(5, 3, 5, 5, 500, m_River);
    m_Tool->GetHeightDialog().SetFillChecked(false);
    Stroke(*m_Tool, kLeft, {{3, 4}});
    ExpectWater(3, 3, 4, 5, 510);
    ExpectWater(5, 3, 5, 5, 500);
    EXPECT_EQ(GetWaterHeight(2, 4), 0);

    // Lowering takes no notice of "Fill": 5 goes to 0, and 0 stays 0 (the
    // map is still marked as changed).
    m_Tool->GetHeightDialog().SetFillChecked(true);
    Water(3, 3, 4, 5, 5, m_Lake);
    Stroke(*m_Tool, kRight, {{4, 4}});
    ExpectWater(3, 3, 4, 5, 0);
    ExpectWater(5, 3, 5, 5, 500);
    m_Modified = 0;
    const size_t entries = Entries();
    Stroke(*m_Tool, kRight, {{4, 4}});
    ExpectWater(3, 3, 4, 5, 0);
    EXPECT_EQ(Entries(), entries + 1);  // the group's marker only
    EXPECT_EQ(m_Modified, 1);
}

TEST_F(WaterHeightTool, TheLevelStopsAtTheTopOfTheRange) {
    Valley();
    Water(3, 3, 4, 5, 65530, m_Lake);
    m_Tool->GetHeightDialog().SetFillChecked(false);
    Stroke(*m_Tool, kLeft, {{3, 3}});
    ExpectWater(3, 3, 4, 5, 65535);
    Stroke(*m_Tool, kLeft, {{3, 3}});
    ExpectWater(3, 3, 4, 5, 65535);
    ExpectWater(5, 3, 5, 5, 0);
}

TEST_F(WaterHeightTool, ClicksOffTheMapAndOtherButtonsChangeNothing) {
    const UndoMapTest::SSavedMap before = Save();
    const SGridSize grid = GetLowResGridSize();
    for (const auto& [x, y] : {std::pair{-1, 3}, std::pair{3, -1}, std::pair{grid.X, 3}, std::pair{3, grid.Y}}) {
        Stroke(*m_Tool, kLeft, {{x, y}});
        Stroke(*m_Tool, kRight, {{x, y}});
    }
    EXPECT_EQ(m_Modified, 0);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle));
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseMove, 0));
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift, 120));  // the brush's
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

TEST_F(WaterHeightTool, ItKeepsItsBrushSizeAndShowsTheWater) {
    EXPECT_NE(m_Brush.IsVisible(), 0u);
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeWaterTypes);
    m_Brush.SetSize(23);
    m_Tool->Deactivate();
    EXPECT_EQ(m_Brush.IsVisible(), 0u);
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeBlocking);
    m_Brush.SetSize(4);
    GetConfigManager().Set(ConfigDrawWater, 0);
    m_Tool->Activate();
    EXPECT_EQ(m_Brush.GetSize(), 23u);
    EXPECT_EQ(GetConfigManager().Get(ConfigDrawWater), 1u);
}

}  // namespace
