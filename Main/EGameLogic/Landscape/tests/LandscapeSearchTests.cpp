/*
 * Checks the searches that walk outward from a start square in rings and answer the first square
 * that fits. The fixture empties the whole grid, including the blocked border of the base
 * fixture's map, so painted squares and added entities are the only obstacles inside the map.
 * Expected results are exact positions and therefore fix the ring order as well: ring r starts at
 * (x - r, y + r), runs along increasing x first and then along decreasing y. A failed search
 * answers the start, the origin or -1, depending on the method.
 */
#include <gtest/gtest.h>

#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"

namespace EGLTest {
namespace {

using EGL::C2DVector;

class LandscapeSearch : public CLandscapeTest {
protected:
    void SetUp() override {
        CLandscapeTest::SetUp();
        auto& grid = m_Landscape->GetPathfindingSystem().GetGrid();
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) grid.SetCellRaw(x, y, 0);
        }
        // The unit sizes are derived from the grid, so they have to be rebuilt after the raw
        // writes above.
        m_Landscape->GetPathfindingSystem().GetMaxUnitSizes().RebuildFrom(grid);
    }
};

TEST_F(LandscapeSearch, FreePositionsKeepAFreeStartAndAvoidUnitsHeadingThere) {
    C2DVector out;
    const C2DVector start(1234.0f, 1567.0f);  // square (12, 16)
    m_Landscape->FindFreePositionNear(out, start, 0, 100.0f);
    EXPECT_EQ(out, start);

    // A unit on its way to the start square takes it; one standing there
    // counts only with the flag; the ignored unit and buildings never.
    CRecordingEntity& walker = m_Host.AddEntity(7, C2DVector(3000, 3000), 0.0f, true);
    walker.m_Target = C2DVector(1200, 1600);
    walker.m_HasTarget = true;
    // About 75 from the start and so within the radius of 100; the start is free again once unit 7
    // is ignored, which shows that the building does not count.
    m_Host.AddEntity(8, C2DVector(1200, 1500), 0.0f, false);  // a building
    m_Landscape->FindFreePositionNear(out, start, 0, 100.0f);
    EXPECT_EQ(out, C2DVector(1100, 1700));  // ring 1 begins at (x - 1, y + 1)
    m_Landscape->FindFreePositionNear(out, start, 7, 100.0f);
    EXPECT_EQ(out, start);
    walker.m_Target = C2DVector(3000, 3000);  // standing on the square, heading away
    walker.m_Position = C2DVector(1200, 1600);
    m_Landscape->FindFreePositionNearEx(out, false, start, 0, 100.0f);
    EXPECT_EQ(out, start);
    m_Landscape->FindFreePositionNearEx(out, true, start, 0, 100.0f);
    EXPECT_EQ(out, C2DVector(1100, 1700));

    // Repelling and blocked squares are passed over.
    walker.m_Position = C2DVector(3000, 3000);
    // Start blocked; ring 1 from (11, 17): blocked, blocked, blocked, then
    // (13, 16) repelling.
    Paint(11, 15, {"RR#", "R#R", "###"});
    // All of ring 1 is blocked or repelling here, so the search goes on to ring 2, which begins at
    // (10, 18).
    m_Landscape->FindNonRepellingPositionNear(out, start, 0, 100.0f);
    EXPECT_EQ(out, C2DVector(1000, 1800));
    m_Landscape->FindFreePositionNear(out, start, 0, 100.0f);
    EXPECT_EQ(out, C2DVector(1300, 1600));
}

TEST_F(LandscapeSearch, UnblockedAndTorusSearchesKeepThePositionWhenNothingFits) {
    C2DVector out;
    Paint(19, 19, {"###", "###", "###"});
    const C2DVector start(2000, 2000);
    m_Landscape->FindNearestUnblockedPosition(out, start, 300.0f, 0, 100.0f, 0);
    EXPECT_EQ(out, C2DVector(1800, 2200));  // ring 2's first square
    m_Landscape->FindNearestUnblockedPosition(out, start, 100.0f, 0, 300.0f, 0);  // min beyond max
    EXPECT_EQ(out, start);
    m_Landscape->FindNearestUnblockedPosition(out, C2DVector(-500, 2000), 300.0f, 0, 0.0f, 0);  // outside
    EXPECT_EQ(out, C2DVector(-500, 2000));

    // Torus 250 .. 300 around (4000, 4000) searched from its centre.
    m_Landscape->FindPositionInTorus(out, C2DVector(4000, 4000), C2DVector(4000, 4000), nullptr, 300.0f, 250.0f);
    // (37, 43) is 424 away, (38, 43) 361 and (39, 43) 316, all beyond 300; (40, 43) is exactly 300
    // away, and the outer radius is inclusive.
    EXPECT_EQ(out, C2DVector(4000, 4300));  // ring 3 from (37, 43): the first at 300
    EGL::CNonRepelling notRepelling;
    Paint(40, 43, {"R"});
    m_Landscape->FindPositionInTorus(out, C2DVector(4000, 4000), C2DVector(4000, 4000), &notRepelling, 300.0f, 250.0f);
    EXPECT_EQ(out, C2DVector(4300, 4000));
    m_Landscape->FindPositionInTorus(out, C2DVector(4000, 4000), C2DVector(4000, 4000), nullptr, 200.0f, 250.0f);
    EXPECT_EQ(out, C2DVector(4000, 4000));
    // Ring 1 is painted; on ring 2 (18, 22) and (19, 22) are 283 and 224 away, so (20, 22) is the
    // first within 200.
    m_Landscape->FindUnblockedPositionForSizeInTorus(out, C2DVector(2000, 2000), C2DVector(2000, 2000), 1, 200.0f,
                                                     100.0f);
    EXPECT_EQ(out, C2DVector(2000, 2200));
}

TEST_F(LandscapeSearch, NonRepellingSquaresAnswerTheOriginOnFailure) {
    C2DVector out(5, 5);
    Paint(30, 30, {".R.", "R.R", ".R."});
    // Every 3 x 3 block whose centre is at most one square away holds a repelling square, so
    // nothing fits and the (5, 5) in out is overwritten.
    m_Landscape->FindNonRepellingSquareNear(out, C2DVector(3100, 3100), 200.0f, 100.0f);  // 3 x 3 blocks
    EXPECT_EQ(out, C2DVector(0, 0));
    m_Landscape->FindNonRepellingSquareNear(out, C2DVector(3100, 3100), 100.0f, 100.0f);  // single squares
    EXPECT_EQ(out, C2DVector(3100, 3100));
    m_Landscape->FindNonRepellingSquareNear(out, C2DVector(3100, 3100), 200.0f, 300.0f);
    EXPECT_NE(out, C2DVector(0, 0));
    m_Landscape->FindNonRepellingSquareNear(out, C2DVector(0, 3000), 200.0f, 0.0f);  // the block reaches outside
    EXPECT_EQ(out, C2DVector(0, 0));
}

TEST_F(LandscapeSearch, CornerSquaresAreTriedInTheirOrder) {
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_TRUE(m_Landscape->FindUnblockedCornerSquare(C2DVector(1050, 1090), 1, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    Paint(10, 10, {"#", "#"});
    // (10, 10) and (10, 11) are painted now. (11, 10) is still free, so the answer shows that (11,
    // 11) is tried before it.
    EXPECT_TRUE(m_Landscape->FindUnblockedCornerSquare(C2DVector(1050, 1090), 1, x, y));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 11);
    EXPECT_FALSE(m_Landscape->FindUnblockedCornerSquare(C2DVector(-50, 1090), 1, x, y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EGL::CNonRepelling notRepelling;
    EXPECT_TRUE(m_Landscape->FindCornerSquare(C2DVector(6350, 6350), notRepelling, x, y));  // last square only
    EXPECT_EQ(x, 63);

    C2DVector out(1, 1);
    EGL::CNonRepelling any;
    EXPECT_TRUE(m_Landscape->FindNearestPositionWithPredicate(C2DVector(1049, 1049), 50.0f, any, out));
    EXPECT_EQ(out, C2DVector(1000, 1000));
}

}  // namespace
}  // namespace EGLTest
