#pragma once
// EPath::CSquareGrid: the number of road markings per block of 16 x 16
// cells.  The block of cell (x, y) is (x / 16) * side16 + y / 16 (column-major
// over blocks); a cell outside the grid maps to block 0.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EPath {

class CSquareGrid {
public:
    static constexpr int32_t kBlockEdge = 16;
    static constexpr int32_t kBlockArea = 256;

    // For a grid side (a multiple of 16).
    void Create(int32_t gridSide);

    int32_t GetSide16() const { return m_Side16; }
    int32_t GetBlockCount() const { return m_BlockCount; }
    int32_t GetBlockIndex(int32_t x, int32_t y) const;
    int32_t GetCount(int32_t x, int32_t y) const { return m_Counts[static_cast<size_t>(GetBlockIndex(x, y))]; }
    void Add(int32_t x, int32_t y, int32_t delta) { m_Counts[static_cast<size_t>(GetBlockIndex(x, y))] += delta; }
    int32_t* GetCounts() { return m_Counts.data(); }
    const int32_t* GetCounts() const { return m_Counts.data(); }

private:
    int32_t m_Side16 = 0;
    int32_t m_BlockCount = 0;
    std::vector<int32_t> m_Counts = std::vector<int32_t>(1, 0);
};

}  // namespace EPath
