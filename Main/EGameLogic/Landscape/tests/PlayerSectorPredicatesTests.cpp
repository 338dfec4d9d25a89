/*
 * Checks the predicates that decide whether a map square lies in a wanted player sector and takes
 * a unit of a given size. A 64 x 64 character map becomes the pathfinding data of a landscape,
 * which is then asked for the sector ids outside and inside the room. Those ids go into the
 * predicates, whose answers are compared for squares in the open, in the room, on the wall and off
 * the grid. The shield test also swaps a global wall test function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "Pathfinding/Testing/SearchTestMaps.h"

namespace {

using namespace EGL;

// A closed room (walls at 20 and 40) on open land: two player sectors.
class PlayerSectorPredicates : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> rows(64, std::string(64, '.'));
        // Both ends are included, so the four walls meet at the corners and leave no gap; the free
        // squares of the room run from 21 to 39.
        for (size_t i = 20; i <= 40; ++i) rows[20][i] = rows[40][i] = rows[i][20] = rows[i][40] = '#';
        EPathTest::MakeAsciiSystem(m_Landscape.GetPathfindingSystem(), 64, rows);
        m_Outside = m_Landscape.GetPlayerSectorAt(1, 0, 5, 5, 1);
        m_Room = m_Landscape.GetPlayerSectorAt(1, 0, 30, 30, 1);
        ASSERT_NE(m_Outside, 0u);
        ASSERT_NE(m_Room, 0u);
        ASSERT_NE(m_Outside, m_Room);
        ASSERT_EQ(m_Landscape.GetPlayerSectorAt(1, 0, 20, 30, 1), 0u);  // the wall
    }

    CLandscapeBase m_Landscape;
    uint32_t m_Outside = 0;
    uint32_t m_Room = 0;
};

TEST_F(PlayerSectorPredicates, OneOrTwoSectors) {
    CUnblockedInPlayerSectorWithSizePredicate outside(1, 0, m_Outside, 1, &m_Landscape);
    EXPECT_TRUE(outside.Test(5, 5));
    EXPECT_FALSE(outside.Test(30, 30));
    EXPECT_FALSE(outside.Test(20, 30));
    EXPECT_FALSE(outside.Test(-1, 5));    // outside the grid
    EXPECT_FALSE(outside.Test(64, 64));
    // The wall square (20, 30) has sector 0 as well, so a bare comparison of ids would accept it
    // here.
    CUnblockedInPlayerSectorWithSizePredicate none(1, 0, 0, 1, &m_Landscape);
    EXPECT_FALSE(none.Test(5, 5));
    EXPECT_FALSE(none.Test(20, 30));      // sector 0 never matches

    CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate either(1, 0, m_Outside, m_Room, 1, &m_Landscape);
    EXPECT_TRUE(either.Test(5, 5));
    EXPECT_TRUE(either.Test(30, 30));
    EXPECT_FALSE(either.Test(20, 30));
    CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate secondOnly(1, 0, 0, m_Room, 1, &m_Landscape);
    EXPECT_FALSE(secondOnly.Test(5, 5));
    EXPECT_TRUE(secondOnly.Test(30, 30));
    EXPECT_FALSE(secondOnly.Test(20, 30));
}

TEST_F(PlayerSectorPredicates, OneSectorAsksTheUnitSizeFirst) {
    // A square beside the wall takes smaller units than one in the open.
    const int32_t open = m_Landscape.GetMaxUnitSizeAt(10, 10);
    const int32_t beside = m_Landscape.GetMaxUnitSizeAt(19, 30);
    ASSERT_GT(open, beside);
    CUnblockedInOnePlayerSectorWithSizePredicate sized(1, 0, m_Room, m_Outside, open, &m_Landscape);
    EXPECT_TRUE(sized.Test(10, 10));
    EXPECT_FALSE(sized.Test(19, 30));
    CUnblockedInOnePlayerSectorWithSizePredicate small(1, 0, m_Room, m_Outside, beside, &m_Landscape);
    // The expected answer is taken from the landscape, so the check holds whether or not this
    // square has the outside sector for that size.
    EXPECT_EQ(small.Test(19, 30), m_Landscape.GetPlayerSectorAt(1, 0, 19, 30, beside) == m_Outside);
    CUnblockedInOnePlayerSectorWithSizePredicate neither(1, 0, 0, 0, 1, &m_Landscape);
    EXPECT_FALSE(neither.Test(10, 10));
    EXPECT_FALSE(neither.Test(30, 30));
    EXPECT_FALSE(sized.Test(-3, 10));
}

// Returns true when the line misses the wall. With the target at x = 500, a point at x = 1500
// gives true == false, so segment 7 is hit.
bool MissesLeftOfTen(uint32_t segment, const C2DVector& target, const C2DVector& point) {
    // Segment 7 stands at x = 1000 between the target and everything east.
    return segment != 7 || (target.X < 1000.0f) == (point.X < 1000.0f);
}

TEST_F(PlayerSectorPredicates, AnySectorOfTheTypeAndTheWallsShield) {
    CUnblockedInPlayerSectorTypeWithSizePredicate any(1, 0, 1, &m_Landscape);
    EXPECT_TRUE(any.Test(5, 5));
    EXPECT_TRUE(any.Test(30, 30));
    EXPECT_FALSE(any.Test(20, 30));
    EXPECT_FALSE(any.Test(70, 5));
    any.SetParameters(9, 0, 1);  // no such player
    EXPECT_FALSE(any.Test(5, 5));

    CInPlayerSectorTypeNotShieldedByWall shielded(1, 0, 1, 7, C2DVector(500, 500), &m_Landscape);
    EXPECT_TRUE(shielded.Test(15, 5));  // no wall manager: nothing shields
    // The function set here outlives the test, so the previous one is kept and put back at the
    // end.
    const WallLineMissTest previous = SetWallLineMissTest(&MissesLeftOfTen);
    EXPECT_TRUE(shielded.Test(5, 5));
    EXPECT_FALSE(shielded.Test(15, 5));
    CInPlayerSectorTypeNotShieldedByWall other(1, 0, 1, 8, C2DVector(500, 500), &m_Landscape);
    EXPECT_TRUE(other.Test(15, 5));
    EXPECT_TRUE(other.Test(30, 30));
    EXPECT_FALSE(other.Test(20, 30));  // a blocked square has no sector
    SetWallLineMissTest(previous);
}

TEST(PlayerSectorPredicatesWithoutLandscape, RefuseEverything) {
    // The ids are nonzero, so these refusals cannot come from the rule for sector 0.
    CUnblockedInPlayerSectorWithSizePredicate one(1, 0, 5, 1);
    CUnblockedInOnePlayerSectorWithSizePredicate sized(1, 0, 5, 6, 1);
    CUnblockedInPlayerSectorTypeWithSizePredicate any(1, 0, 1);
    EXPECT_FALSE(one.Test(1, 1));
    EXPECT_FALSE(sized.Test(1, 1));
    EXPECT_FALSE(any.Test(1, 1));
}

}  // namespace
