#include "Pathfinding/Tiling/TileTable.h"

#include <algorithm>

namespace EPath {

CTileTable::CTileTable()
    : m_Records(kTableSize),
      m_BlockFirst(kBlocksPerSide * kBlocksPerSide),
      m_BlockLast(kBlocksPerSide * kBlocksPerSide) {
    // New records are free: only the free list is missing.
    for (uint32_t id = kFirstId; id < kLastId; ++id) m_Records[id].Next = static_cast<uint16_t>(id + 1);
    m_FreeHead = kFirstId;
    m_Touched = 0;
}

void CTileTable::Clear() {
    const uint32_t end = m_Touched + 1;
    for (uint32_t id = 0; id < end; ++id) m_Records[id] = STile{};
    // The free list runs through Next in ascending order, so a fresh table
    // hands out ids from 2 upwards.
    for (uint32_t id = kFirstId; id < std::min(end, kLastId); ++id) m_Records[id].Next = static_cast<uint16_t>(id + 1);
    if (end > kLastId) m_Records[kLastId].Next = 0;
    m_FreeHead = kFirstId;
    std::fill(m_BlockFirst.begin(), m_BlockFirst.end(), 0);
    std::fill(m_BlockLast.begin(), m_BlockLast.end(), 0);
    m_Used = 0;
    m_Highest = 0;
    m_Touched = 0;
}

uint32_t CTileTable::Allocate(int32_t blockIndex) {
    if (m_FreeHead == 0) return 0;
    const uint32_t id = m_FreeHead;
    if (id > m_Touched) m_Touched = id;
    STile& record = m_Records[id];
    m_FreeHead = record.Next;
    record = STile{};
    record.Flags = 0;
    record.Previous = m_BlockLast[blockIndex];
    if (record.Previous != 0) {
        m_Records[record.Previous].Next = static_cast<uint16_t>(id);
    } else {
        m_BlockFirst[blockIndex] = static_cast<uint16_t>(id);
    }
    m_BlockLast[blockIndex] = static_cast<uint16_t>(id);
    ++m_Used;
    if (id > m_Highest) m_Highest = id;
    return id;
}

void CTileTable::Free(uint32_t tile, int32_t blockIndex) {
    STile& record = m_Records[tile];
    m_Touched = std::max({m_Touched, tile, uint32_t{record.Previous}, uint32_t{record.Next}});
    if (record.Previous != 0) {
        m_Records[record.Previous].Next = record.Next;
    } else {
        m_BlockFirst[blockIndex] = record.Next;
    }
    if (record.Next != 0) {
        m_Records[record.Next].Previous = record.Previous;
    } else {
        m_BlockLast[blockIndex] = record.Previous;
    }
    record = STile{};
    record.Sector = -1;
    record.Next = static_cast<uint16_t>(m_FreeHead);
    m_FreeHead = tile;
    --m_Used;
}

}  // namespace EPath
