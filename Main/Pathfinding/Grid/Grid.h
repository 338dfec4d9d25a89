#pragma once
// EPath::CGrid: the blocking grid, one 32-bit word per map square (a cell),
// row-major (index = x + y * side).  The side is a multiple of 16: a
// requested side is rounded down.  The change counter goes up whenever a
// manipulator changes a word, when the grid is cleared and when cells are
// loaded.
//
// EPath::CGridCells: the words' layout and neighbour offsets shared with the
// largest-unit-size grid.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EPath {

// The direction order of every grid search: 0 (-1, +1), 1 (0, +1),
// 2 (+1, +1), 3 (+1, 0), 4 (+1, -1), 5 (0, -1), 6 (-1, -1), 7 (-1, 0).  The
// opposite of d is (d + 4) mod 8.
constexpr int32_t kDirectionDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDirectionDy[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// A cell packed (waypoints, tile anchors, search ends) as x + (y << 16).
constexpr uint32_t PackCell(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) + (static_cast<uint32_t>(y) << 16);
}
constexpr int32_t CellX(uint32_t cell) { return static_cast<int32_t>(cell & 0xFFFFu); }
constexpr int32_t CellY(uint32_t cell) { return static_cast<int32_t>(cell >> 16); }

// The largest map side in cells (the tilings keep 64 x 64 blocks of 16).
constexpr int32_t kMaxGridSide = 1024;

// A requested side rounded down to a multiple of 16 (negative gives 0).
int32_t RoundGridSide(int32_t requestedSide);

class CGrid {
public:
    static constexpr uint32_t kNewCellValue = 0x4000000;

    CGrid() = default;
    // Side rounded down to a multiple of 16; every cell kNewCellValue.
    explicit CGrid(int32_t requestedSide) { Create(requestedSide); }
    void Create(int32_t requestedSide);

    int32_t GetSide() const { return m_Side; }
    int32_t GetCellCount() const { return m_CellCount; }
    // dy * side + dx for the eight directions.
    const int32_t* GetNeighbourOffsets() const { return m_NeighbourOffsets; }

    bool IsInside(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(m_Side) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(m_Side);
    }
    int32_t GetIndex(int32_t x, int32_t y) const { return x + y * m_Side; }
    // Callers pass cells inside the grid.
    uint32_t GetCell(int32_t x, int32_t y) const { return m_Cells[static_cast<size_t>(GetIndex(x, y))]; }
    uint32_t GetCellAt(int32_t index) const { return m_Cells[static_cast<size_t>(index)]; }
    uint32_t* GetCells() { return m_Cells.data(); }
    const uint32_t* GetCells() const { return m_Cells.data(); }
    // Writes a word directly (no counting, no updates): grid set-up only.
    void SetCellRaw(int32_t x, int32_t y, uint32_t word) { m_Cells[static_cast<size_t>(GetIndex(x, y))] = word; }

    // Every word 0, then bit 0x100 on the outermost ring of cells.
    void ClearWithBorder();

    uint32_t GetChangeCounter() const { return m_ChangeCounter; }
    void IncreaseChangeCounter() { ++m_ChangeCounter; }

private:
    int32_t m_Side = 0;
    int32_t m_CellCount = 0;
    int32_t m_NeighbourOffsets[8] = {};
    std::vector<uint32_t> m_Cells;
    uint32_t m_ChangeCounter = 0;
};

// Fills the eight neighbour offsets for a side.
void ComputeNeighbourOffsets(int32_t side, int32_t offsets[8]);

}  // namespace EPath
