/*
 * Answers yes-or-no questions about a cell word, a single grid cell or a square block of cells.
 * The word tests look at bits alone; the grid tests check the bounds first and count everything
 * outside as a hit.
 */
#include "Pathfinding/Grid/CellTests.h"

#include "Pathfinding/Grid/Grid.h"

namespace EPath {

bool IsWadeableCell(uint32_t w) {
    if (!(w & CellShallowWater) || (w & CellFrozen)) return false;
    // A bridge decides before the blocks are looked at: 0x800000 with 0x200 and 0x100 is still
    // wadeable.
    if (w & CellBridge) return true;
    if (w & (CellBlocked | CellRemovable | CellFullyBlocked | CellDeepWater)) return false;
    return !(w & CellAttributeB);
}

// Only bridge cells can pass, since IsWadeableCell turns 0x2000000 away on cells without 0x200.
bool IsWadeableWithAttributeB(uint32_t w) { return IsWadeableCell(w) && (w & CellAttributeB); }

bool IsFrozenWalkableCell(uint32_t w) {
    if (w & (CellBlocked | CellBridge)) return false;
    return (w & CellFrozen) != 0;
}

bool IsBlockingWaterCell(uint32_t w) {
    if (w & (CellBlocked | CellBridge | CellFrozen)) return false;
    if (w & CellDeepWater) return true;
    return (w & CellShallowWater) && (w & CellAttributeB);
}

bool IsAnyWaterCell(uint32_t w) { return (w & (CellDeepWater | CellShallowWater)) != 0; }

bool CellHasMask(const CGrid& grid, int32_t x, int32_t y, uint32_t mask) {
    return !grid.IsInside(x, y) || (grid.GetCell(x, y) & mask) != 0;
}

namespace {

template <class F>
bool CellTestsAnyInBlock(const CGrid& grid, int32_t x, int32_t y, int32_t halfSize, F&& hit) {
    // A halfSize of 1 tests the cell alone and 3 tests 5 x 5 cells; with 0 the loops do not run
    // and the answer is false.
    const int32_t r = halfSize - 1;
    for (int32_t cy = y - r; cy <= y + r; ++cy) {
        for (int32_t cx = x - r; cx <= x + r; ++cx) {
            // The bounds check must come first, because GetCell does not check its index.
            if (!grid.IsInside(cx, cy) || hit(grid.GetCell(cx, cy))) return true;
        }
    }
    return false;
}

}  // namespace

bool IsSquareBlockBlocked(const CGrid& grid, int32_t x, int32_t y, int32_t halfSize) {
    return CellTestsAnyInBlock(grid, x, y, halfSize, [](uint32_t w) { return IsBlockingCell(w, false); });
}

bool SquareBlockHasMask(const CGrid& grid, int32_t x, int32_t y, int32_t halfSize, uint32_t mask) {
    return CellTestsAnyInBlock(grid, x, y, halfSize, [mask](uint32_t w) { return (w & mask) != 0; });
}

}  // namespace EPath
