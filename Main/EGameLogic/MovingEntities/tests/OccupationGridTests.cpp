/*
 * Checks the occupation grid's counts, square tests and spiral searches on a 64 x 64 map. The
 * fixture joins a blocking grid that the tests paint, a fake landscape view that computes sectors
 * from coordinates, and the occupation grid that reads both through the view. Tests add footprints
 * or paint blocking first, then search and compare the square found. The fixed cases pin down
 * single rules, and a randomized case compares two of the searches with a plain walk over the
 * spiral's offset table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace {

using namespace EGL;

// Draws rows of a blocking grid from the top row (highest y) down: '#'
// blocked, 'r' removable blocking, anything else free.
void Paint(EPath::CGrid& grid, int32_t x0, int32_t y0, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        // The last row lands on y0 and the first on top: with y0 = 40 and three rows, row 0 is
        // drawn at y = 42.
        const int32_t y = y0 + static_cast<int32_t>(rows.size() - 1 - r);
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            const uint32_t word = ch == '#' ? EPath::CellBlocked : ch == 'r' ? EPath::CellRemovable : 0u;
            grid.SetCellRaw(x0 + static_cast<int32_t>(c), y0 + y - y0, word);
        }
    }
}

C2DVector At(int32_t x, int32_t y) { return C2DVector(static_cast<float>(x * 100), static_cast<float>(y * 100)); }

// Sector: the column's tens; player sector: player * 100 + the row's tens.
class CViewFake : public COccupationGrid::ILandscapeView {
public:
    explicit CViewFake(const EPath::CGrid& grid) : m_Grid(grid) {}
    const EPath::CGrid* GetBlockingGrid() const override { return &m_Grid; }
    uint32_t GetSectorAtCell(int32_t column, int32_t, int32_t unitSize) const override {
        // Sectors count from 1, so column 12 is in sector 2 and column 9 in sector 1. Unit sizes
        // above 2 get 0 everywhere.
        return static_cast<uint32_t>(column / 10 + 1) * (unitSize > 2 ? 0u : 1u);
    }
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t, int32_t, int32_t row, int32_t) const override {
        // Player 3 at row 12 gives 301. Player 0 gets 0 for rows 0 to 9, which stands for no
        // sector in the search for any player sector.
        return player * 100 + static_cast<uint32_t>(row / 10);
    }

private:
    const EPath::CGrid& m_Grid;
};

class OccupationGrid : public ::testing::Test {
protected:
    void SetUp() override {
        m_Blocking.Create(64);
        // Each cell is written as free so that the tests start from known blocking and see only
        // what they paint.
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) m_Blocking.SetCellRaw(x, y, 0);
        }
        m_Grid.SetSize(64);
        m_Grid.SetLandscapeView(&m_View);
    }
    // The square tests only compare the first entity's address: a stand-in
    // that is taken out again before the grid would unlink it.
    void SetFirst(int32_t x, int32_t y, uintptr_t tag) {
        m_Grid.GetCell(x, y)->First = reinterpret_cast<CMovingEntity*>(tag);
        m_Tagged.push_back(CGridPosition(x, y));
    }
    static const CMovingEntity* Tag(uintptr_t tag) { return reinterpret_cast<const CMovingEntity*>(tag); }
    // Runs before the fixture's members are destroyed, so the grid's destructor finds no made-up
    // address to follow.
    void TearDown() override {
        for (const CGridPosition& c : m_Tagged) m_Grid.GetCell(c.X, c.Y)->First = nullptr;
    }

    // The order of these members matters: the view binds a reference to the blocking grid, and the
    // grid points to the view, so each is built before and destroyed after its user.
    EPath::CGrid m_Blocking;
    CViewFake m_View{m_Blocking};
    COccupationGrid m_Grid;
    std::vector<CGridPosition> m_Tagged;
};

TEST_F(OccupationGrid, FootprintsCoverTheirSpiral) {
    m_Grid.AddFootprint(10, 10, 1);
    EXPECT_EQ(m_Grid.SumCounts(10, 10, 3, 0), 1u);
    m_Grid.AddFootprint(20, 20, 2);
    // The summed radius is wider than the block, so a count written outside the 3 x 3 squares
    // would raise the sum above 9.
    EXPECT_EQ(m_Grid.SumCounts(20, 20, 5, 0), 9u);
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) EXPECT_EQ(m_Grid.GetCount(20 + dx, 20 + dy), 1u);
    }
    m_Grid.AddFootprint(0, 0, 2);  // a corner: only the four squares inside
    EXPECT_EQ(m_Grid.SumCounts(0, 0, 3, 0), 4u);
    m_Grid.RemoveFootprint(20, 20, 2);
    m_Grid.RemoveFootprint(20, 20, 2);  // never below 0
    EXPECT_EQ(m_Grid.SumCounts(20, 20, 5, 0), 0u);
    EXPECT_EQ(m_Grid.SumCounts(10, 10, 3, 1), 0u);  // start ring 1 leaves the centre out
}

TEST_F(OccupationGrid, SquareTestsCountTheIgnoredEntityOnce) {
    m_Grid.AddFootprint(12, 12, 1);
    SetFirst(12, 12, 0x50);
    // Column 12 is in sector 2, and the count of 1 is forgiven because the tagged entity stands
    // first in the square.
    EXPECT_TRUE(m_Grid.IsFreeInSector(12, 12, 1, 2, Tag(0x50)));
    EXPECT_FALSE(m_Grid.IsFreeInSector(12, 12, 1, 2, Tag(0x60)));
    EXPECT_FALSE(m_Grid.IsFreeInSector(12, 12, 1, 1, Tag(0x50)));  // other sector
    EXPECT_TRUE(m_Grid.IsFreeInPlayerSector(12, 12, 1, 3, 0, 301, Tag(0x50)));
    // A second cover brings the count to 2, so some other unit is there too and being first in the
    // square no longer helps.
    m_Grid.AddFootprint(12, 12, 1);
    EXPECT_FALSE(m_Grid.IsFreeInSector(12, 12, 1, 2, Tag(0x50)));
    EXPECT_FALSE(m_Grid.IsFreeInPlayerSector(12, 12, 1, 3, 0, 301, Tag(0x50)));
    Paint(m_Blocking, 14, 12, {"#"});
    // Column 14 is also in sector 2 and its count is 0, so the painted blocking alone makes this
    // fail.
    EXPECT_FALSE(m_Grid.IsFreeInSector(14, 12, 1, 2, nullptr));
    EXPECT_FALSE(m_Grid.IsFreeInSector(-1, 12, 1, 0, nullptr));
}

TEST_F(OccupationGrid, SearchesTakeTheSearcherOutAndClampOutsidePositions) {
    COccupationGrid::SOccupant me{CGridPosition(30, 30), 2};
    m_Grid.AddFootprint(30, 30, 2);
    CGridPosition out;
    // The searcher's own block of nine squares would hide its position; with the footprint taken
    // out, the centre itself is free.
    ASSERT_TRUE(m_Grid.FindFreeCellNear(At(30, 30), 5, out, &me, nullptr));
    EXPECT_EQ(out, CGridPosition(30, 30));
    EXPECT_EQ(m_Grid.SumCounts(30, 30, 3, 0), 9u);  // put back
    ASSERT_TRUE(m_Grid.FindFreeCellNear(At(30, 30), 5, out, nullptr, nullptr));
    EXPECT_EQ(out, CGridPosition(28, 30));  // the first free square of the spiral: (-2, 0) before (0, -2)
    EXPECT_TRUE(m_Grid.IsPositionFree(At(30, 30), &me, nullptr));
    EXPECT_FALSE(m_Grid.IsPositionFree(At(30, 30), nullptr, nullptr));

    // Outside: the searches start at the nearest border square, the test
    // refuses.
    ASSERT_TRUE(m_Grid.FindUnblockedCellNear(C2DVector(-900, 2000), 1, out));
    EXPECT_EQ(out, CGridPosition(0, 20));
    EXPECT_FALSE(m_Grid.IsPositionFree(C2DVector(-900, 2000), nullptr, nullptr));
    EXPECT_TRUE(m_Grid.IsBlockedAt(C2DVector(-900, 2000)));

    // Nothing qualifies: not found, (0, 0).
    Paint(m_Blocking, 40, 40, {"###", "#r#", "###"});
    // A value other than (0, 0) goes in, so the check below proves that a failed search writes its
    // output. Radius 2 takes in just the nine painted squares, and the removable one in the middle
    // counts as blocked.
    out = CGridPosition(7, 7);
    EXPECT_FALSE(m_Grid.FindUnblockedCellNear(At(41, 41), 2, out));
    EXPECT_EQ(out, CGridPosition(0, 0));
    // Column 41 is in sector 5, the one asked for, so it is the blocking that leaves nothing to
    // find.
    EXPECT_FALSE(m_Grid.FindFreeCellInSector(At(41, 41), 2, out, 1, 5, nullptr));

    // A predicate gets the blocking grid and has the last word.
    struct COddColumns : EPath::IGridPositionPredicate {
        bool Test(int32_t column, int32_t) override { return GetGrid() != nullptr && column % 2 == 1; }
    } odd;
    ASSERT_TRUE(m_Grid.FindFreeCellNear(At(20, 20), 3, out, nullptr, &odd));
    EXPECT_EQ(out, CGridPosition(19, 20));
}

// The spiral searches against a brute-force pass over the spiral's offset
// table on random layouts; the nearest-to searches keep the first of equals.
TEST_F(OccupationGrid, SearchesMatchABruteForcePassOverTheSpiral) {
    // A small linear congruential generator with a fixed seed, relying on unsigned wraparound. The
    // low eight bits are dropped because they repeat after short periods.
    uint32_t seed = 17;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t r = next(10);
            // Of ten values three give blocked and one gives removable, so about 60 percent of the
            // squares stay free.
            m_Blocking.SetCellRaw(x, y, r < 3 ? EPath::CellBlocked : r == 3 ? EPath::CellRemovable : 0u);
        }
    }
    for (int i = 0; i < 300; ++i) m_Grid.AddFootprint(static_cast<int32_t>(next(64)), static_cast<int32_t>(next(64)), 1 + static_cast<int32_t>(next(2)));

    const CSpiralPositionIterator::SOffset* table = CSpiralPositionIterator::GetOffsetTable();
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t cx = static_cast<int32_t>(next(64));
        const int32_t cy = static_cast<int32_t>(next(64));
        const int32_t radius = 1 + static_cast<int32_t>(next(8));
        const int32_t tx = static_cast<int32_t>(next(64));
        const int32_t ty = static_cast<int32_t>(next(64));
        bool firstFound = false;
        CGridPosition first;
        CGridPosition nearest;
        // Larger than any squared distance on the map, which is at most 2 * 63 * 63 = 7938, so the
        // first qualifying square is always taken.
        int64_t best = 0x7FFFFFFF;
        // Stopping at the first larger ring is right only because the table is sorted by ring.
        for (int32_t i = 0; i < CSpiralPositionIterator::kOffsetCount && table[i].Ring <= radius; ++i) {
            const int32_t x = cx + table[i].Dx;
            const int32_t y = cy + table[i].Dy;
            if (x < 0 || y < 0 || x >= 64 || y >= 64) continue;
            if (m_Grid.GetCount(x, y) != 0 || EPath::IsBlockingCell(m_Blocking.GetCell(x, y), false)) continue;
            if (!firstFound) first = CGridPosition(x, y);
            firstFound = true;
            const int64_t d = int64_t(x - tx) * (x - tx) + int64_t(y - ty) * (y - ty);
            // The strict comparison leaves an earlier square in place when a later one is equally
            // near.
            if (d < best) best = d, nearest = CGridPosition(x, y);
        }
        CGridPosition out;
        // The found flag must agree before the squares are compared; with nothing found, first and
        // nearest hold no result.
        ASSERT_EQ(m_Grid.FindFreeCellNear(At(cx, cy), radius, out, nullptr, nullptr), firstFound);
        if (firstFound) EXPECT_EQ(out, first) << trial;
        ASSERT_EQ(m_Grid.FindFreeCellNearestTo(At(cx, cy), radius, out, At(tx, ty), nullptr, nullptr), firstFound);
        if (firstFound) EXPECT_EQ(out, nearest) << trial;
    }
}

TEST_F(OccupationGrid, PlayerSectorSearches) {
    CGridPosition out;
    // For player 2, row 19 is in sector 201 and rows 20 to 29 are in 202, so the start square does
    // not qualify and the search has to move up.
    ASSERT_TRUE(m_Grid.FindUnblockedCellInPlayerSector(At(15, 19), 3, out, 2, 0, 202, 1));
    EXPECT_EQ(out.Y, 20);
    ASSERT_TRUE(m_Grid.FindUnblockedCellInPlayerSectorNearestTo(At(15, 19), 3, out, At(15, 30), 2, 0, 202, 1));
    // Row 21 is the farthest row that radius 3 reaches from row 19, and so the nearest to the
    // target at row 30.
    EXPECT_EQ(out, CGridPosition(15, 21));
    EXPECT_FALSE(m_Grid.FindUnblockedCellWithPlayerSector(At(5, 5), 3, out, 0, 0, 1));  // rows below 10: sector 0
    // From row 8 the same radius reaches row 10, where player 0's sector becomes 1; from row 5 it
    // ended at row 7.
    ASSERT_TRUE(m_Grid.FindUnblockedCellWithPlayerSector(At(5, 8), 3, out, 0, 0, 1));
    EXPECT_EQ(out, CGridPosition(5, 10));
    // Column 9 is in sector 1 and column 10 in sector 2, so the answer is one step to the right.
    ASSERT_TRUE(m_Grid.FindFreeCellInSector(At(9, 5), 3, out, 1, 2, nullptr));
    EXPECT_EQ(out, CGridPosition(10, 5));
}

}  // namespace
