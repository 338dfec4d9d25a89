/*
 * Checks the predicates that decide whether a grid square is acceptable, and the search that asks
 * them square by square around a start. Predicates that read square words are given their grid
 * through SetGrid before Test; those that hold other predicates pass the grid on to them. Most
 * tests start from a grid of zero words and set just the flags they are about. The last one uses a
 * logic world instead, since its predicate marks squares from the entities found there.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"

namespace {

using namespace EGL;

// A free 64 x 64 grid.
EPath::CGrid FreeGrid() {
    EPath::CGrid grid(64);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) grid.SetCellRaw(x, y, 0);
    }
    return grid;
}

// Records the squares it is asked about and answers a fixed verdict.
class CRecording : public EPath::IGridPositionPredicate {
public:
    explicit CRecording(bool verdict) : m_Verdict(verdict) {}
    // The square is noted before the verdict is given, so Asked shows the order of the questions,
    // and an empty list proves that the predicate was not consulted.
    bool Test(int32_t column, int32_t row) override {
        Asked.emplace_back(column, row);
        return m_Verdict;
    }
    std::vector<std::pair<int32_t, int32_t>> Asked;

private:
    bool m_Verdict;
};

// Refusing every square forces the search to walk its whole range: the start square, then the
// eight around it. Larger rows count as the top, so the ring begins at (9, 11), runs along row 11,
// down column 11, back along row 9 and ends at (9, 10).
TEST(GridPredicates, RingOneIsWalkedFromItsTopLeftCornerClockwise) {
    EPath::CGrid grid = FreeGrid();
    CRecording none(false);
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_FALSE(EPath::FindGridPositionNear(grid, 10, 10, x, y, 1, 1, none));
    const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 10}, {9, 11}, {10, 11}, {11, 11}, {11, 10},
                                                               {11, 9},   {10, 9}, {9, 9},   {9, 10}};
    EXPECT_EQ(none.Asked, expected);
}

TEST(GridPredicates, ConjunctionTorusAndMarks) {
    EPath::CGrid grid = FreeGrid();
    // With no parts there is nothing to refuse, so every square passes, even one off the map and
    // with no grid set.
    CGridPredicateConjunction empty;
    EXPECT_TRUE(empty.Test(3, 4));
    EXPECT_TRUE(empty.Test(-5, 400));

    CRecording no(false);
    CRecording yes(true);
    CGridPredicateConjunction both;
    // The order of adding is the order of asking: the refusing part goes first so that the other
    // one must stay unasked. The parts are local objects, so the conjunction only borrows them and
    // they have to outlive its use.
    both.Add(&no);
    both.Add(&yes);
    both.SetGrid(&grid);
    EXPECT_EQ(yes.GetGrid(), &grid);
    EXPECT_FALSE(both.Test(1, 1));
    EXPECT_TRUE(yes.Asked.empty());  // stops at the first refusal
    both.Clear();
    EXPECT_TRUE(both.Test(1, 1));

    // Torus 200 .. 300 around (1000, 1000): edges included.
    CInTorus ring(C2DVector(1000, 1000), 200.0f, 300.0f, nullptr);
    // Squares are measured at their world positions: (12, 10) lies at (1200, 1000), 200 from the
    // centre and so on the inner edge, and (13, 10) lies on the outer edge at 300. Squares 11 and
    // 14 are at 100 and 400.
    EXPECT_TRUE(ring.Test(12, 10));
    EXPECT_TRUE(ring.Test(13, 10));
    EXPECT_FALSE(ring.Test(11, 10));
    EXPECT_FALSE(ring.Test(14, 10));
    CRecording inner(false);
    CInTorus guarded(C2DVector(1000, 1000), 200.0f, 300.0f, &inner);
    guarded.SetGrid(&grid);
    EXPECT_EQ(inner.GetGrid(), &grid);
    EXPECT_FALSE(guarded.Test(12, 10));
    EXPECT_FALSE(guarded.Test(11, 10));
    // The distance is tested first: (11, 10) is refused by it, so the inner predicate was asked
    // about (12, 10) alone.
    EXPECT_EQ(inner.Asked.size(), 1u);

    grid.SetCellRaw(5, 5, EPath::CellRepelling);
    // A bridge makes deep water count as dry, so this square must pass the water test below, while
    // square 8, deep water without a bridge, fails it.
    grid.SetCellRaw(6, 5, EPath::CellDeepWater | EPath::CellBridge);
    grid.SetCellRaw(7, 5, EPath::CellShallowWater);
    grid.SetCellRaw(8, 5, EPath::CellDeepWater);
    CNonRepelling repelling;
    repelling.SetGrid(&grid);
    EXPECT_FALSE(repelling.Test(5, 5));
    EXPECT_TRUE(repelling.Test(6, 5));
    EXPECT_FALSE(repelling.Test(64, 5));  // outside
    CNonWater water;
    water.SetGrid(&grid);
    EXPECT_TRUE(water.Test(6, 5));
    EXPECT_FALSE(water.Test(7, 5));
    EXPECT_FALSE(water.Test(8, 5));
    EXPECT_TRUE(water.Test(9, 5));
    EXPECT_FALSE(water.Test(-1, 5));
}

TEST(GridPredicates, BuildingAreaAcceptanceFollowsTheSquareWords) {
    const CBlockingRect area{C2DVector(-150, -150), C2DVector(150, 150)};
    const CAreaList areas(&area, 1);
    // Each row gives a square word and the verdict of both predicates. They part ways in two rows:
    // blocked together with build-blocked stops only the first predicate, and build-blocked alone
    // stops only the second. Adding the repelling flag to build-blocked lets the second pass
    // again.
    const struct {
        uint32_t Word;
        bool AllowRemovable;
        bool Unblocked;
        bool BuildingFree;
    } cases[] = {
        {0, false, true, true},
        {EPath::CellBlocked | EPath::CellBuildBlocked, false, false, true},  // under another building
        {EPath::CellBuildBlocked, false, true, false},
        {EPath::CellBuildBlocked | EPath::CellRepelling, false, true, true},
        {EPath::CellRemovable, false, false, false},
        {EPath::CellRemovable, true, true, true},
        {EPath::CellBlocked, false, false, false},
        {EPath::CellRepelling, false, true, true},
    };
    for (const auto& c : cases) {
        EPath::CGrid grid = FreeGrid();
        // The filled field reaches from square 10 to 30, well beyond the 150 units the area
        // extends around square 20, so every square the area touches there carries the same word.
        for (int32_t y = 10; y <= 30; ++y) {
            for (int32_t x = 10; x <= 30; ++x) grid.SetCellRaw(x, y, c.Word);
        }
        CUnblockedAreasPredicate unblocked(areas, 0.0f, c.AllowRemovable);
        CPredicateBuildingAreaFree building(areas, 0.0f, c.AllowRemovable);
        unblocked.SetGrid(&grid);
        building.SetGrid(&grid);
        EXPECT_EQ(unblocked.Test(20, 20), c.Unblocked) << c.Word;
        EXPECT_EQ(building.Test(20, 20), c.BuildingFree) << c.Word;
        // At the corner the area reaches outside: refused by one, ignored by
        // the other.
        EXPECT_FALSE(unblocked.Test(0, 0));
        EXPECT_TRUE(building.Test(0, 0));
    }
    // An area hanging over an edge still sees the blocking squares inside.
    EPath::CGrid edges = FreeGrid();
    // Only two opposite corners are blocked. The other two corners have the same overhang but free
    // squares inside, so their acceptance shows that the overhang alone does not refuse.
    const int32_t last = edges.GetSide() - 1;
    edges.SetCellRaw(0, 0, EPath::CellBlocked);
    edges.SetCellRaw(last, last, EPath::CellBlocked);
    CPredicateBuildingAreaFree building(areas, 0.0f, false);
    building.SetGrid(&edges);
    EXPECT_FALSE(building.Test(0, 0));
    EXPECT_FALSE(building.Test(last, last));
    EXPECT_TRUE(building.Test(0, last));
    EXPECT_TRUE(building.Test(last, 0));
    // An empty list of areas leaves nothing to check, so even a position off the map is accepted.
    CUnblockedAreasPredicate none(CAreaList(), 0.0f, false);
    EPath::CGrid grid = FreeGrid();
    none.SetGrid(&grid);
    EXPECT_TRUE(none.Test(-3, -3));
}

TEST(GridPredicates, ProximityOfRadiusOneIsExactlyTheAreasSquares) {
    EPath::CGrid grid = FreeGrid();
    const C2DVector centre(3000, 3000);
    const C2DVector a(-250, -120);
    const C2DVector b(300, 180);
    std::set<std::pair<int32_t, int32_t>> expected;
    // The expected squares come from walking the rotated area directly, which gives the predicate
    // an independent set to match.
    ForEachCellOfAreaWalk(centre, a, b, 0.5f, [&](int32_t x, int32_t y) { expected.emplace(x, y); });
    ASSERT_FALSE(expected.empty());

    // The angle is one full turn more than in the walk above and must select the same squares.
    CWithinProximity near(centre, 0.5f + 2.0f * 3.14159265f, 1);
    near.SetGrid(&grid);
    EXPECT_FALSE(near.Test(30, 30));  // no area: nothing
    near.AddArea(a, b);
    near.AddArea(a, b);  // twice: nothing more
    near.AddArea(C2DVector(5, 5), C2DVector(5, 5));  // empty
    std::set<std::pair<int32_t, int32_t>> accepted;
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            if (near.Test(x, y)) accepted.emplace(x, y);
        }
    }
    // Comparing the sets over the whole grid catches squares accepted wrongly as well as squares
    // missed.
    EXPECT_EQ(accepted, expected);

    CWithinProximity wider(centre, 0.5f, 2);
    wider.SetGrid(&grid);
    wider.AddArea(a, b);
    // The set is ordered by column first, so its first entry has the smallest column and the
    // square to its left is outside the area. Only the larger radius can accept it.
    const auto [x0, y0] = *expected.begin();
    EXPECT_TRUE(wider.Test(x0 - 1, y0));
    // A radius of 64 is refused altogether: even a square of the area itself fails.
    CWithinProximity tooWide(centre, 0.5f, 64);
    tooWide.SetGrid(&grid);
    tooWide.AddArea(a, b);
    EXPECT_FALSE(tooWide.Test(x0, y0));
}

class FreePosition : public LogicTest::CLogicWorld {};

TEST_F(FreePosition, MovingEntitiesMarkTheirSquaresAndTargetsInsideTheWindow) {
    // The class id makes these two moving entities, which the cast below relies on to reach
    // TargetPos.
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(5000, 5000), 1, 0, CMovingEntity::kClassId);
    CEntity* settler = Create(LogicTest::TypeSettler, C2DVector(5600, 5000), 1, 0, CMovingEntity::kClassId);
    // A plain entity of a moving category has no target to mark.
    Create(LogicTest::TypeSettler, C2DVector(5000, 5900));
    Create(LogicTest::TypeBuilding, C2DVector(4000, 5000));  // not a moving category
    static_cast<CMovingEntity*>(settler)->TargetPos = C2DVector(5600, 5800);

    // With a radius of 1 an entity marks just its own square: (50, 50) is taken and (51, 50) is
    // free.
    CFreePosition free(C2DVector(5000, 5000), 10, 1, 2);
    EXPECT_FALSE(free.Test(50, 50));
    EXPECT_TRUE(free.Test(51, 50));
    // The building stands on this square, but its category is not a moving one, so it leaves no
    // mark.
    EXPECT_TRUE(free.Test(40, 50));
    EXPECT_FALSE(free.Test(56, 50));
    EXPECT_FALSE(free.Test(56, 58));  // the settler's target
    EXPECT_TRUE(free.Test(50, 51));    // the soldier stands still
    EXPECT_FALSE(free.Test(50, 59));
    EXPECT_FALSE(free.Test(128, 50));  // outside the 128 x 128 window from (0, 0)
    // A window of 128 centred on square 50 would begin at 50 - 64 = -14. It begins at 0 instead,
    // so -14 is refused and 127 is still inside.
    EXPECT_FALSE(free.Test(-14, 50));
    EXPECT_TRUE(free.Test(127, 50));
    free.AddOccupiedCircle(C2DVector(4000, 4000), 2);
    EXPECT_FALSE(free.Test(41, 40));

    CFreePosition wide(C2DVector(5000, 5000), 10, 2, soldier, 2);  // the soldier is skipped
    EXPECT_TRUE(wide.Test(50, 50));
    EXPECT_FALSE(wide.Test(55, 50));  // within 2 of the settler
    // The reach is exclusive: square 55 is 1 away from the settler on 56 and taken, while 54 is
    // exactly 2 away and free.
    EXPECT_TRUE(wide.Test(54, 50));
}

}  // namespace
