// The water vectors tool on the sample map's lake: a left drag stores a
// flow direction, a right click removes it, each an undo group of its own.

#include <gtest/gtest.h>

#include <memory>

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

    std::unique_ptr<CTool_SetWaterVectors> m_Tool;
};

TEST_F(WaterVectorsTool, ADragStoresADirectionAndARightClickRemovesIt) {
    const size_t stored = Directions();
    const UndoMapTest::SSavedMap before = Save();
    // From the lake's square (120, 50) to 300 east, 100 north of it.
    OverPoint(12000.0f, 5000.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonDown, kLeft));
    EXPECT_TRUE(m_Tool->IsDragging());
    OverPoint(12300.0f, 5100.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseMove, kLeft));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(m_Tool->IsDragging());
    EXPECT_TRUE(HasDirection(120, 50, 300.0f, 100.0f));
    EXPECT_EQ(Directions(), stored + 1);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_EQ(m_Modified, 1);
    const UndoMapTest::SSavedMap added = Save();

    UndoActionGroup();
    EXPECT_EQ(Directions(), stored);
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
    RedoActionGroup();
    EXPECT_TRUE(HasDirection(120, 50, 300.0f, 100.0f));
    EXPECT_EQ(Save(), added) << UndoMapTest::DifferingFiles(Save(), added);

    // A right click on it removes it, one group; where none is stored,
    // nothing is recorded.
    OverPoint(12000.0f, 5000.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kRight));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Directions(), stored);
    const size_t entries = Entries();
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kRight));
    EXPECT_EQ(Entries(), entries);
    UndoActionGroup();
    EXPECT_TRUE(HasDirection(120, 50, 300.0f, 100.0f));
}

TEST_F(WaterVectorsTool, AReleaseWithoutAPressStartsWhereTheLastDidAndDryLandTakesNone) {
    OverPoint(11900.0f, 4900.0f);
    Send(*m_Tool, Tw::EventMouseButtonDown, kLeft);
    OverPoint(11900.0f, 5200.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    ASSERT_TRUE(HasDirection(119, 49, 0.0f, 300.0f));
    // Taken away, then a release without a press: from (119, 49) again.
    OverPoint(11900.0f, 4900.0f);
    Send(*m_Tool, Tw::EventMouseButtonUp, kRight);
    ASSERT_FALSE(HasDirection(119, 49, 0.0f, 300.0f));
    OverPoint(12100.0f, 4900.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_TRUE(HasDirection(119, 49, 200.0f, 0.0f));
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

}  // namespace
