#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Territory/tests/TerritoryTestSupport.h"

namespace {

using EGL::C2DVector;
using EGL::CTerritoryManager;
using TerritoryTest::CTerritoryTest;
using TPins = std::vector<C2DVector>;

class TerritoryBorderPinsTest : public CTerritoryTest {
protected:
    void SetUp() override {
        CTerritoryTest::SetUp();
        m_World.Side = 8;
        m_Manager.Reset(8, 8);
    }
    CTerritoryManager m_Manager;
};

// Territory 1 holds the right half of an 8 x 8 map.  Walking territory 0
// row by row, the first cell with a direction whose outward cell lies on
// the map is (3, 1): its neighbours north, west and south are territory 0,
// so it points east, to (4, 1) in territory 1.  Every other cell of the map
// lies within five cells of that pair in both axes except those of row 7,
// whose outward cells all lie south of the map; so this is the only pair.
TEST_F(TerritoryBorderPinsTest, OnePairOnAnEightByEightMapWithTheExclusionWindow) {
    const uint32_t id = m_Manager.CreateTerritory(1, "East", 0);
    Paint(m_Manager, id, 4, 0, 7, 7);
    const uint32_t counter = m_Manager.GetChangeCounter();
    m_Manager.Rebuild();
    EXPECT_EQ(m_Manager.GetBorderPins(0), TPins{C2DVector(300, 100)});
    EXPECT_EQ(m_Manager.GetBorderPins(id), TPins{C2DVector(400, 100)});
    EXPECT_EQ(m_Manager.GetChangeCounter(), counter + 1);
    EXPECT_EQ(m_Manager.GetTerritorySize(id), 32u);
}

// On a 20 x 20 map with the border between columns 3 and 4 the pairs stand
// every sixth row: a pin keeps every other pin more than five cells away in
// one axis, and no further.
TEST_F(TerritoryBorderPinsTest, PinsStandJustOutsideTheExclusionWindowOfEachOther) {
    m_World.Side = 20;
    m_Manager.Reset(20, 20);
    const uint32_t id = m_Manager.CreateTerritory(1, "East", 0);
    Paint(m_Manager, id, 4, 0, 19, 19);
    m_Manager.Rebuild();
    EXPECT_EQ(m_Manager.GetBorderPins(0), (TPins{C2DVector(300, 100), C2DVector(300, 700), C2DVector(300, 1300)}));
    EXPECT_EQ(m_Manager.GetBorderPins(id), (TPins{C2DVector(400, 100), C2DVector(400, 700), C2DVector(400, 1300)}));
}

// With (3, 1) blocked in the landscape, the next cell on the border, (3, 2),
// takes the pair; water or the map's edge refuse cells the same way.
TEST_F(TerritoryBorderPinsTest, PinsOnlyStandOnOpenLand) {
    const uint32_t id = m_Manager.CreateTerritory(1, "East", 0);
    Paint(m_Manager, id, 4, 0, 7, 7);
    m_World.Blocked.insert({3, 1});
    m_Manager.Rebuild();
    EXPECT_EQ(m_Manager.GetBorderPins(0), TPins{C2DVector(300, 200)});
    EXPECT_EQ(m_Manager.GetBorderPins(id), TPins{C2DVector(400, 200)});
    m_World.Water.insert({4, 2});  // the outward cell
    m_Manager.RebuildBorderPins();
    EXPECT_EQ(m_Manager.GetBorderPins(0), TPins{C2DVector(300, 300)});
    m_World.Side = 0;  // no landscape: no pins
    m_Manager.RebuildBorderPins();
    EXPECT_TRUE(m_Manager.GetBorderPins(0).empty());
    EXPECT_TRUE(m_Manager.GetBorderPins(id).empty());
}

// A territory of one cell at the end of row 5.  The cell (7, 4) of
// territory 0 above it has no eastern neighbour: the cell after it in the
// grid, (0, 5), lies in the next row and does not count.  So (7, 4) points
// south-east off the map, and the pair is found at (6, 5), pointing east.
TEST_F(TerritoryBorderPinsTest, EastAndWestNeighboursStayInTheirRow) {
    const uint32_t id = m_Manager.CreateTerritory(1, "Corner", 0);
    m_Manager.SetTerritoryIDAt(id, 7, 5);
    m_Manager.Rebuild();
    EXPECT_EQ(m_Manager.GetBorderPins(0), TPins{C2DVector(600, 500)});
    EXPECT_EQ(m_Manager.GetBorderPins(id), TPins{C2DVector(700, 500)});
}

// A box taken from a file may reach beyond the grid; only its part inside
// the grid is walked.
TEST_F(TerritoryBorderPinsTest, StoredBoxesBeyondTheGridAreCut) {
    const uint32_t id = m_Manager.CreateTerritory(1, "East", 0);
    Paint(m_Manager, id, 4, 0, 7, 7);
    m_Manager.Rebuild();
    auto& record = const_cast<EGL::STerritoryRecord&>(m_Manager.GetTerritory(id));
    record.MaxX = 5000;
    record.MaxY = 0xFFFFFFFFu;
    m_Manager.RebuildBorderPins();  // not dirty: the box is kept
    EXPECT_EQ(m_Manager.GetBorderPins(id), TPins{C2DVector(400, 100)});
}

}  // namespace
