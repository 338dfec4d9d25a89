// The water vectors tool on the sample map's water: a left drag stores a
// flow direction, a right click removes it, each an undo group of its own;
// the arrows it draws over the visible regions.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"

namespace {


class WaterVectorsTool : public SurfaceToolTest::CSurfaceToolTest {
protected:
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        m_Tool = std::make_unique<CTool_SetWaterVectors>();
        m_Tool->Activate();
        // A square inside a body of water, and one on dry land.
        int32_t x = 0, y = 0;
        ASSERT_TRUE(FindWaterCell(x, y)) << "the sample map has no water";
        m_X = x * 4 + 2;
        m_Y = y * 4 + 2;
        ASSERT_TRUE(FindWaterCell(x, y, true)) << "the sample map has no dry land";
        m_DryX = x * 4 + 2;
        m_DryY = y * 4 + 2;
    }
    // The mouse over the square's corner, plus world units.
    static void OverSquare(int32_t x, int32_t y, float plusX = 0.0f, float plusY = 0.0f) {
        OverPoint(static_cast<float>(x) * 100.0f + plusX, static_cast<float>(y) * 100.0f + plusY);
    }
    void TearDown() override {
        m_Tool.reset();
        CSurfaceToolTest::TearDown();
    }
    // How many directions the map stores.
    size_t Directions() {
        size_t count = 0;
        for (const auto& region : Landscape().GetWaterFlowCalculator()->GetRegions()) count += region.Directions.size();
        return count;
    }
    bool HasDirection(int32_t x, int32_t y, float dx, float dy) {
        for (const auto& region : Landscape().GetWaterFlowCalculator()->GetRegions()) {
            for (const auto& d : region.Directions) {
                if (d.PosX == x && d.PosY == y && d.DirX == dx && d.DirY == dy) return true;
            }
        }
        return false;
    }

    // The colours of the arrows at the square that are no flow, each along
    // (300, 100).
    static std::vector<uint32_t> StoredArrowColors(const std::vector<Editor::SFlowArrow>& arrows, int32_t x, int32_t y) {
        std::vector<uint32_t> colors;
        for (const Editor::SFlowArrow& arrow : arrows) {
            if (arrow.X != x || arrow.Y != y || arrow.Color == CTool_SetWaterVectors::kFlowColor) continue;
            EXPECT_EQ(arrow.VectorX, 300.0f);
            EXPECT_EQ(arrow.VectorY, 100.0f);
            colors.push_back(arrow.Color);
        }
        return colors;
    }

    std::unique_ptr<CTool_SetWaterVectors> m_Tool;
    int32_t m_X = 0, m_Y = 0;
    int32_t m_DryX = 0, m_DryY = 0;
};

TEST_F(WaterVectorsTool, ADragStoresADirectionAndARightClickRemovesIt) {
    const size_t stored = Directions();
    const UndoMapTest::SSavedMap before = Save();
    // From the water's square to 300 east, 100 north of it.
    OverSquare(m_X, m_Y);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonDown, kLeft));
    EXPECT_TRUE(m_Tool->IsDragging());
    OverSquare(m_X, m_Y, 300.0f, 100.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseMove, kLeft));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(m_Tool->IsDragging());
    EXPECT_TRUE(HasDirection(m_X, m_Y, 300.0f, 100.0f));
    EXPECT_EQ(Directions(), stored + 1);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_EQ(m_Modified, 1);
    const UndoMapTest::SSavedMap added = Save();

    UndoActionGroup();
    EXPECT_EQ(Directions(), stored);
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
    RedoActionGroup();
    EXPECT_TRUE(HasDirection(m_X, m_Y, 300.0f, 100.0f));
    EXPECT_EQ(Save(), added) << UndoMapTest::DifferingFiles(Save(), added);

    // A right click on it removes it, one group; where none is stored,
    // nothing is recorded.
    OverSquare(m_X, m_Y);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Directions(), stored);
    const size_t entries = Entries();
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Entries(), entries);
    UndoActionGroup();
    EXPECT_TRUE(HasDirection(m_X, m_Y, 300.0f, 100.0f));
}

TEST_F(WaterVectorsTool, AReleaseWithoutAPressStartsWhereTheLastDidAndDryLandTakesNone) {
    const int32_t x = m_X - 1, y = m_Y - 1;
    OverSquare(x, y);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverSquare(x, y, 0.0f, 300.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    ASSERT_TRUE(HasDirection(x, y, 0.0f, 300.0f));
    // Taken away, then a release without a press: from the same square.
    OverSquare(x, y);
    Send(*m_Tool, Tw::EventMouseButtonUp, kRight);
    ASSERT_FALSE(HasDirection(x, y, 0.0f, 300.0f));
    OverSquare(x, y, 200.0f, 0.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_TRUE(HasDirection(x, y, 200.0f, 0.0f));
    const size_t entries = Entries();
    // Dry land takes no direction.
    m_Modified = 0;
    OverSquare(m_DryX, m_DryY);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverSquare(m_DryX, m_DryY, 500.0f, 0.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(m_Modified, 0);
}

// The computed flow of the visible regions' squares in white, the arrow
// being dragged in green, each stored direction in green or, under the
// mouse, red; the flow of regions out of view is not drawn.
TEST_F(WaterVectorsTool, ItDrawsTheVisibleFlowTheDragAndTheStoredDirections) {
    const int32_t side = CTool_SetWaterVectors::kRegionSquares;
    const std::vector<std::pair<int32_t, int32_t>> water = {{m_X / side, m_Y / side}}, none;
    OverSquare(m_X, m_Y);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverSquare(m_X, m_Y, 300.0f, 100.0f);
    std::vector<Editor::SFlowArrow> arrows;
    m_Tool->CollectArrows(none, arrows);
    const size_t stored = Directions();
    ASSERT_EQ(arrows.size(), stored + 1);
    EXPECT_EQ(arrows.front(), (Editor::SFlowArrow{CTool_SetWaterVectors::kDirectionColor, m_X, m_Y, 300.0f, 100.0f}));
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);

    // Over the stored direction: it is red, and no longer a drag.
    OverSquare(m_X, m_Y);
    arrows.clear();
    m_Tool->CollectArrows(water, arrows);
    size_t flow = 0;
    bool atStart = false;
    for (const Editor::SFlowArrow& arrow : arrows) {
        if (arrow.Color != CTool_SetWaterVectors::kFlowColor) continue;
        ++flow;
        EXPECT_TRUE(arrow.X / side == m_X / side && arrow.Y / side == m_Y / side) << arrow.X << ", " << arrow.Y;
        // The flow is one square long.
        EXPECT_NEAR(std::hypot(arrow.VectorX, arrow.VectorY), 100.0f, 0.1f);
        atStart = atStart || (arrow.X == m_X && arrow.Y == m_Y);
    }
    EXPECT_GT(flow, 1u);
    EXPECT_TRUE(atStart);
    ASSERT_EQ(arrows.size(), flow + stored + 1);
    EXPECT_EQ(StoredArrowColors(arrows, m_X, m_Y), std::vector<uint32_t>{CTool_SetWaterVectors::kHoveredColor});
    OverSquare(m_DryX, m_DryY);
    arrows.clear();
    m_Tool->CollectArrows(none, arrows);
    ASSERT_EQ(arrows.size(), stored + 1);
    EXPECT_EQ(StoredArrowColors(arrows, m_X, m_Y), std::vector<uint32_t>{CTool_SetWaterVectors::kDirectionColor});
}

}  // namespace
