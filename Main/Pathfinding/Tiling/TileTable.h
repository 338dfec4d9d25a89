#pragma once
// EPath::CTileTable: the tile records of one tiling with their free list and
// the per-block lists.  Ids 2 to 32765 are handed out; 0, 1, 32766 and 32767
// stay reserved.  A map side is at most 1024 cells, so 64 x 64 blocks.

#include <cstdint>
#include <vector>

#include "Pathfinding/Tiling/Tiling.h"

namespace EPath {

class CTileTable {
public:
    static constexpr uint32_t kTableSize = 32768;
    static constexpr uint32_t kFirstId = 2;
    static constexpr uint32_t kLastId = 32765;
    static constexpr int32_t kBlocksPerSide = 64;

    CTileTable();
    CTileTable(const CTileTable&) = delete;
    CTileTable& operator=(const CTileTable&) = delete;

    // Every record free, every block list empty.  Only the records written
    // since the last clear are reset: the others are still as it left them.
    void Clear();
    // A new tile in the block's list (flags 0, no sector); 0 when the
    // table is full.
    uint32_t Allocate(int32_t blockIndex);
    // Takes the tile out of its block's list and onto the free list.
    void Free(uint32_t tile, int32_t blockIndex);

    STile& operator[](uint32_t tile) {
        if (tile > m_Touched) m_Touched = tile;
        if (tile >= m_Records.size()) Materialize(tile);
        return m_Records[tile];
    }
    const STile& operator[](uint32_t tile) const {
        return tile < m_Records.size() ? m_Records[tile] : FreshRecords()[tile];
    }
    const STile* Find(uint32_t tile) const { return tile < kTableSize ? &(*this)[tile] : nullptr; }
    bool IsInUse(uint32_t tile) const { return tile < kTableSize && (*this)[tile].IsInUse(); }

    uint32_t GetFirstOfBlock(int32_t blockIndex) const {
        return blockIndex >= 0 && blockIndex < kBlocksPerSide * kBlocksPerSide ? m_BlockFirst[blockIndex] : 0;
    }
    uint32_t GetUsedCount() const { return m_Used; }
    uint32_t GetHighestId() const { return m_Highest; }

private:
    // The records of a new table: free, in a free list of ascending ids.
    static const std::vector<STile>& FreshRecords();
    // Makes the records up to the tile's (and a few past it) as a new
    // table has them.
    void Materialize(uint32_t tile);

    // The records made so far, in room kept for all of them so that a
    // record never moves; the ids past them are as a new table has them
    // (a new table touches no memory for its records).
    std::vector<STile> m_Records;
    std::vector<uint16_t> m_BlockFirst;
    std::vector<uint16_t> m_BlockLast;
    uint32_t m_FreeHead = 0;
    uint32_t m_Used = 0;
    uint32_t m_Highest = 0;
    // The highest record written since the last clear.
    uint32_t m_Touched = 0;
};

}  // namespace EPath
