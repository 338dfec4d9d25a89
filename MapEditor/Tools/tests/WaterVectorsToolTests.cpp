// The water vectors tool on the sample map's lake: a left drag stores a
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
    // the direction the first test stores.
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
};

TEST_F(WaterVectorsTool, ADragStoresADirectionAndARightClickRemovesIt) {
    const size_t stored = Directions();
    const UndoMapTest::SSavedMap before = Save();
    // From the lake's square (30, 50) to 300 east, 100 north of it.
    OverPoint(3000.0f, 5000.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonDown, kLeft));
    EXPECT_TRUE(m_Tool->IsDragging());
    OverPoint(3300.0f, 5100.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseMove, kLeft));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(m_Tool->IsDragging());
    EXPECT_TRUE(HasDirection(30, 50, 300.0f, 100.0f));
    EXPECT_EQ(Directions(), stored + 1);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_EQ(m_Modified, 1);
    const UndoMapTest::SSavedMap added = Save();

    UndoActionGroup();
    EXPECT_EQ(Directions(), stored);
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
    RedoActionGroup();
    EXPECT_TRUE(HasDirection(30, 50, 300.0f, 100.0f));
    EXPECT_EQ(Save(), added) << UndoMapTest::DifferingFiles(Save(), added);

    // A right click on it removes it, one group; where none is stored,
    // nothing is recorded.
    OverPoint(3000.0f, 5000.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Directions(), stored);
    const size_t entries = Entries();
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Entries(), entries);
    UndoActionGroup();
    EXPECT_TRUE(HasDirection(30, 50, 300.0f, 100.0f));
}

TEST_F(WaterVectorsTool, AReleaseWithoutAPressStartsWhereTheLastDidAndDryLandTakesNone) {
    OverPoint(2900.0f, 4900.0f);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverPoint(2900.0f, 5200.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    ASSERT_TRUE(HasDirection(29, 49, 0.0f, 300.0f));
    // Taken away, then a release without a press: from (29, 49) again.
    OverPoint(2900.0f, 4900.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kRight);
    ASSERT_FALSE(HasDirection(29, 49, 0.0f, 300.0f));
    OverPoint(3100.0f, 4900.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_TRUE(HasDirection(29, 49, 200.0f, 0.0f));
    const size_t entries = Entries();
    // Dry land takes no direction.
    m_Modified = 0;
    OverPoint(1000.0f, 1000.0f);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverPoint(1500.0f, 1000.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(m_Modified, 0);
}

// The computed flow of the visible regions' squares in white, the arrow
// being dragged in green, each stored direction in green or, under the
// mouse, red; the flow of regions out of view is not drawn.
TEST_F(WaterVectorsTool, ItDrawsTheVisibleFlowTheDragAndTheStoredDirections) {
    // The lake's square (30, 50) lies in the region (0, 1).
    const std::vector<std::pair<int32_t, int32_t>> lake = {{0, 1}}, elsewhere = {{5, 5}};
    OverPoint(3000.0f, 5000.0f);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverPoint(3300.0f, 5100.0f);
    std::vector<Editor::SFlowArrow> arrows;
    m_Tool->CollectArrows(elsewhere, arrows);
    const size_t stored = Directions();
    ASSERT_EQ(arrows.size(), stored + 1);
    EXPECT_EQ(arrows.front(), (Editor::SFlowArrow{CTool_SetWaterVectors::kDirectionColor, 30, 50, 300.0f, 100.0f}));
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);

    // Over the stored direction: it is red, and no longer a drag.
    OverPoint(3000.0f, 5000.0f);
    arrows.clear();
    m_Tool->CollectArrows(lake, arrows);
    size_t flow = 0;
    bool atStart = false;
    for (const Editor::SFlowArrow& arrow : arrows) {
        if (arrow.Color != CTool_SetWaterVectors::kFlowColor) continue;
        ++flow;
        EXPECT_TRUE(arrow.X >= 0 && arrow.X < 32 && arrow.Y >= 32 && arrow.Y < 64) << arrow.X << ", " << arrow.Y;
        // The flow is one square long, the start's along the direction.
        EXPECT_NEAR(std::hypot(arrow.VectorX, arrow.VectorY), 100.0f, 0.1f);
        if (arrow.X == 30 && arrow.Y == 50) {
            atStart = true;
            EXPECT_NEAR(arrow.VectorX * 100.0f - arrow.VectorY * 300.0f, 0.0f, 1.0f);
        }
    }
    EXPECT_GT(flow, 1u);
    EXPECT_TRUE(atStart);
    ASSERT_EQ(arrows.size(), flow + stored + 1);
    EXPECT_EQ(StoredArrowColors(arrows, 30, 50), std::vector<uint32_t>{CTool_SetWaterVectors::kHoveredColor});
    OverPoint(1000.0f, 1000.0f);
    arrows.clear();
    m_Tool->CollectArrows(elsewhere, arrows);
    ASSERT_EQ(arrows.size(), stored + 1);
    EXPECT_EQ(StoredArrowColors(arrows, 30, 50), std::vector<uint32_t>{CTool_SetWaterVectors::kDirectionColor});
}

}  // namespace
