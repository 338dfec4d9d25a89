#pragma once
// EPath::CGridMaxUnitSizes: per cell, the largest unit size (1 to 4) that
// may stand on it: 0 on a blocking cell, at most 1 on a wadeable cell, and
// otherwise the Chebyshev distance to the nearest blocking or wadeable cell
// or to the nearest cell outside the grid, capped at 4.  A unit of size s
// may stand where the value is at least s.
//
// The values are rebuilt in full from the blocking grid, or kept up to date
// cell by cell: a change of one cell touches only its 9 x 9 neighbourhood,
// and every cell of its 7 x 7 window whose value crosses a unit size is
// reported to the tiling of that unit size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EPath {

class CGrid;
class ITiling;

class CGridMaxUnitSizes {
public:
    static constexpr uint8_t kMaxUnitSize = 4;

    // Side as the grid's (a multiple of 16); every value 4.
    void Create(int32_t side);

    int32_t GetSide() const { return m_Side; }
    int32_t GetCellCount() const { return m_CellCount; }
    const int32_t* GetNeighbourOffsets() const { return m_NeighbourOffsets; }
    // Callers pass cells inside the grid.
    uint8_t Get(int32_t x, int32_t y) const { return m_Elements[static_cast<size_t>(x + y * m_Side)]; }
    uint8_t* GetElements() { return m_Elements.data(); }
    const uint8_t* GetElements() const { return m_Elements.data(); }

    // The full rebuild: every value its distance to outside the grid (at
    // most 4); each blocking cell 0 and each wadeable cell at most 1, and
    // the cells on the square rings at distance 1 to 3 around such a cell
    // lowered to at most that distance.
    void RebuildFrom(const CGrid& grid);

    // The cell became blocking (value 0) or wadeable (value 1).
    void OnCellBecameBlocked(const CGrid& grid, int32_t x, int32_t y, uint8_t value, ITiling* const tilings[4]);
    // The cell is neither blocking nor wadeable any more, or went from
    // blocking to wadeable.
    void OnCellBecameFree(const CGrid& grid, int32_t x, int32_t y, ITiling* const tilings[4]);

    // Cells whose value was computed or lowered by the updates (the full
    // rebuild does not count).
    uint64_t GetUpdateCellVisits() const { return m_UpdateCellVisits; }

private:
    // The cells of the square ring at the distance that lie inside the grid.
    template <class F>
    void ForEachRingCell(int32_t x, int32_t y, int32_t distance, F&& visit) const;
    // The value of a cell from the grid: its own state, then the first ring
    // (1 to 3) holding a blocking or wadeable cell, then the grid's edge.
    uint8_t Recompute(const CGrid& grid, int32_t x, int32_t y);
    void LowerRings(int32_t x, int32_t y);
    uint8_t EdgeDistance(int32_t x, int32_t y) const;
    void SaveWindow(int32_t x, int32_t y, uint8_t window[49]) const;
    // Tells the tiling of every unit size that a cell of the 7 x 7 window
    // around (x, y) crossed (down: blocked, up: freed).
    void TellTilings(const CGrid& grid, int32_t x, int32_t y, const uint8_t before[49], ITiling* const tilings[4]) const;

    int32_t m_Side = 0;
    int32_t m_CellCount = 0;
    int32_t m_NeighbourOffsets[8] = {};
    std::vector<uint8_t> m_Elements;
    uint64_t m_UpdateCellVisits = 0;
};

}  // namespace EPath
