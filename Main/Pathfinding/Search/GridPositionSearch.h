#pragma once
// Ring searches over the blocking grid: the squares around a start square,
// ring by ring, each tested by a grid-position predicate; the first
// accepted square is the answer.

#include <cstdint>

namespace EPath {

class CGrid;

class IGridPositionPredicate {
public:
    virtual ~IGridPositionPredicate() = default;
    virtual bool Test(int32_t column, int32_t row) = 0;
    virtual void SetGrid(const CGrid* grid) { m_Grid = grid; }
    const CGrid* GetGrid() const { return m_Grid; }

protected:
    const CGrid* m_Grid = nullptr;
};

// Gives the predicate the grid; tests the start square first when the first
// ring is below 2 (and the square lies inside the grid); then walks rings
// max(first ring, 1) to the last ring, ring i from its corner (column - i,
// row + i): 2i squares toward +column, 2i toward -row, 2i toward -column, 2i
// toward +row, testing every square inside the grid.  Writes the first
// accepted square, or (-1, -1), and answers whether one was found.
bool FindGridPositionNear(const CGrid& grid, int32_t column, int32_t row, int32_t& outColumn, int32_t& outRow,
                          int32_t firstRing, int32_t lastRing, IGridPositionPredicate& predicate);

// The same walk, accepting a square whose 1 x 1 block lies inside the grid
// and is not blocking (soft blocks count).
bool FindUnblockedGridPositionNear(const CGrid& grid, int32_t column, int32_t row, int32_t& outColumn,
                                   int32_t& outRow, int32_t lastRing, int32_t firstRing);

}  // namespace EPath
