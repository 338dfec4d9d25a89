// The landscape over the real tilings: sector lookups and the ring search
// of the behaviors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EGameLogic/Landscape/LandscapeRingSearch.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "Pathfinding/Tiling/MapTiling.h"

namespace {

using EGL::C2DVector;
using EGLTest::CLandscapeTest;

// Uses real tilings over a map that a wall splits into a west and an east part, so that sector
// numbers and connections come from actual pathfinding data.
class CLandscapeSectors : public CLandscapeTest {
protected:
    void SetUp() override {
        CLandscapeTest::SetUp();
        // The fixture records tiling calls; these tests want the real ones.
        EPath::SetTilingFactory([] { return std::make_unique<EPath::CTiling>(); });
        // The landscape made by the base SetUp already holds recording tilings, so it is made anew
        // once the factory is replaced.
        MakeLandscape(64);
        // A wall from top to bottom at x = 30.
        std::vector<std::string> wall(62, "#");
        // 62 rows from y = 1 reach the border at both ends, which is blocked already, so no path
        // leads round the wall.
        Paint(30, 1, wall);
        // Paint renews only the grid and the unit sizes; the sectors need the tilings to be
        // rebuilt too.
        m_Landscape->GetPathfindingSystem().Rebuild();
    }
};

TEST_F(CLandscapeSectors, LookupsAnswerRealSectors) {
    const C2DVector west(1500.0f, 3000.0f);
    const C2DVector east(4500.0f, 3000.0f);
    for (int32_t size = 1; size <= 4; ++size) {
        const uint32_t a = m_Landscape->GetSectorAtPositionForSize(west, size);
        const uint32_t b = m_Landscape->GetSectorAtPositionForSize(east, size);
        EXPECT_NE(a, 0u) << size;
        EXPECT_NE(b, 0u) << size;
        EXPECT_NE(a, b) << size;
        EXPECT_EQ(m_Landscape->GetPlayerSectorAt(2, 1, 15, 30, size), m_Landscape->GetPlayerSector(2, 1, a, size));
    }
    EXPECT_EQ(m_Landscape->GetSectorAtPositionForSize(C2DVector(3000.0f, 3000.0f), 1), 0u);  // the wall
    EXPECT_FALSE(m_Landscape->ArePositionsConnected(1, 1, west, east, 1));
    EXPECT_TRUE(m_Landscape->ArePositionsConnected(1, 1, west, C2DVector(500.0f, 500.0f), 1));

    // A gap in the wall joins both sides.
    EPath::CGridManipulator block = m_Landscape->GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
    // No rebuild follows: clearing through the manipulator has to bring the tilings up to date.
    // The gap is one square wide, so it joins the sectors for size 1 and not for size 2.
    block.Clear(30, 20);
    EXPECT_EQ(m_Landscape->GetSectorAtPositionForSize(west, 1), m_Landscape->GetSectorAtPositionForSize(east, 1));
    EXPECT_TRUE(m_Landscape->ArePositionsConnected(1, 1, west, east, 1));
    EXPECT_NE(m_Landscape->GetSectorAtPositionForSize(west, 2), m_Landscape->GetSectorAtPositionForSize(east, 2));
}

TEST_F(CLandscapeSectors, RingSearchFindsFreeGroundAroundTheWall) {
    const EGL::CLandscapeRingSearch ring(*m_Landscape);
    const C2DVector onWall(3000.0f, 3000.0f);
    EXPECT_TRUE(ring.IsPositionBlocked(onWall));
    EXPECT_FALSE(ring.IsPositionInWorld(C2DVector(-1.0f, 5.0f)));
    for (int i = 0; i < 10; ++i) {
        const C2DVector p = EGL::EntityUtility::GetRandomTorusPositionFullCircle(ring, onWall, 200.0f, 400.0f, 8);
        // The origin is taken as the answer of a search that found nothing; ten draws are tried
        // because the positions are random.
        ASSERT_NE(p, C2DVector(0.0f, 0.0f));
        EXPECT_FALSE(m_Landscape->IsPositionBlocked(p));
        EXPECT_LT(std::hypot(p.X - onWall.X, p.Y - onWall.Y), 700.0f);
    }
}

}  // namespace
