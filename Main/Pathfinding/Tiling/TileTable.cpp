/*
 * Manages tile records that sit either on a free list or in the doubly linked list of one block,
 * both threaded through the records themselves. Allocate appends to the block's list and Free
 * unlinks, so Free needs the block index the tile was allocated with.
 */
#include "Pathfinding/Tiling/TileTable.h"

#include <algorithm>
#include <cstddef>

namespace EPath {

CTileTable::CTileTable()
    : m_BlockFirst(kBlocksPerSide * kBlocksPerSide), m_BlockLast(kBlocksPerSide * kBlocksPerSide) {
    // The full reservation lets references to records survive Materialize, which Allocate and Free
    // rely on while touching neighbours.
    m_Records.reserve(kTableSize);
    m_FreeHead = kFirstId;
    m_Touched = 0;
}

const std::vector<STile>& CTileTable::FreshRecords() {
    static const std::vector<STile> records = [] {
        std::vector<STile> fresh(kTableSize);
        // The last usable id keeps Next 0, which ends the free list and makes Allocate answer 0.
        for (uint32_t id = kFirstId; id < kLastId; ++id) fresh[id].Next = static_cast<uint16_t>(id + 1);
        return fresh;
    }();
    return records;
}

void CTileTable::Materialize(uint32_t tile) {
    constexpr uint32_t kChunk = 1024;
    // Growth goes by whole chunks: tile 1500 gives (1 + 1) * 1024, so records up to 2047 are made.
    const size_t end = std::min<size_t>(kTableSize, (tile / kChunk + 1) * kChunk);
    if (end <= m_Records.size()) return;
    const std::vector<STile>& fresh = FreshRecords();
    m_Records.insert(m_Records.end(), fresh.begin() + static_cast<ptrdiff_t>(m_Records.size()),
                     fresh.begin() + static_cast<ptrdiff_t>(end));
}

void CTileTable::Clear() {
    // Records past the highest one written since the last clear are as new.
    const size_t end = std::min<size_t>(m_Touched + 1, m_Records.size());
    std::copy_n(FreshRecords().begin(), end, m_Records.begin());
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
    STile& record = (*this)[id];
    // The free-list link must be read before the record is reset. Flags of 0 then mark the tile as
    // in use.
    m_FreeHead = record.Next;
    record = STile{};
    record.Flags = 0;
    record.Previous = m_BlockLast[blockIndex];
    if (record.Previous != 0) {
        (*this)[record.Previous].Next = static_cast<uint16_t>(id);
    } else {
        m_BlockFirst[blockIndex] = static_cast<uint16_t>(id);
    }
    m_BlockLast[blockIndex] = static_cast<uint16_t>(id);
    ++m_Used;
    if (id > m_Highest) m_Highest = id;
    return id;
}

void CTileTable::Free(uint32_t tile, int32_t blockIndex) {
    STile& record = (*this)[tile];
    if (record.Previous != 0) {
        (*this)[record.Previous].Next = record.Next;
    } else {
        m_BlockFirst[blockIndex] = record.Next;
    }
    if (record.Next != 0) {
        (*this)[record.Next].Previous = record.Previous;
    } else {
        m_BlockLast[blockIndex] = record.Previous;
    }
    record = STile{};
    record.Sector = -1;
    record.Next = static_cast<uint16_t>(m_FreeHead);
    // A freed id is the next one handed out, and m_Highest is not lowered, so loops up to it meet
    // free records.
    m_FreeHead = tile;
    --m_Used;
}

}  // namespace EPath
