/*
 * Walks square rings outwards from a start square and answers with the first square a test
 * accepts. One template does the walking and writes the outputs; the two public functions only
 * supply the test, either a caller's predicate object or the check for a free 1 x 1 block.
 */
#include "Pathfinding/Search/GridPositionSearch.h"

#include <algorithm>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"

namespace EPath {
namespace {

template <class F>
bool GridRingSearch(const CGrid& grid, int32_t column, int32_t row, int32_t& outColumn, int32_t& outRow,
                    int32_t firstRing, int32_t lastRing, F&& accept) {
    outColumn = -1;
    outRow = -1;
    if (firstRing < 2 && grid.IsInside(column, row) && accept(column, row)) {
        outColumn = column;
        outRow = row;
        return true;
    }
    static constexpr int32_t kRingStepX[4] = {1, 0, -1, 0};
    static constexpr int32_t kRingStepY[4] = {0, -1, 0, 1};
    // Ring 1 around (5, 5) starts at (4, 6) and goes (5, 6), (6, 6), (6, 5), (6, 4), (5, 4), (4,
    // 4), (4, 5): each side leaves its end corner to the next side, so no square is tested twice.
    for (int32_t i = std::max(firstRing, 1); i <= lastRing; ++i) {
        int32_t x = column - i;
        int32_t y = row + i;
        for (int side = 0; side < 4; ++side) {
            for (int32_t s = 0; s < 2 * i; ++s) {
                if (grid.IsInside(x, y) && accept(x, y)) {
                    outColumn = x;
                    outRow = y;
                    return true;
                }
                x += kRingStepX[side];
                y += kRingStepY[side];
            }
        }
    }
    return false;
}

}  // namespace

bool FindGridPositionNear(const CGrid& grid, int32_t column, int32_t row, int32_t& outColumn, int32_t& outRow,
                          int32_t firstRing, int32_t lastRing, IGridPositionPredicate& predicate) {
    // Test receives only coordinates, so the grid has to be set before the walk.
    predicate.SetGrid(&grid);
    return GridRingSearch(grid, column, row, outColumn, outRow, firstRing, lastRing,
                          [&](int32_t x, int32_t y) { return predicate.Test(x, y); });
}

// The ring bounds come last before first, the reverse of FindGridPositionNear; both are int32_t,
// so swapped arguments still compile.
bool FindUnblockedGridPositionNear(const CGrid& grid, int32_t column, int32_t row, int32_t& outColumn,
                                   int32_t& outRow, int32_t lastRing, int32_t firstRing) {
    return GridRingSearch(grid, column, row, outColumn, outRow, firstRing, lastRing,
                          [&](int32_t x, int32_t y) { return !IsSquareBlockBlocked(grid, x, y, 1); });
}

}  // namespace EPath
