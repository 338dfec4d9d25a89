#pragma once
// EPath::CSectorTable: the sector ids of one tiling, 1 to 32767 (0 means no
// sector).  Allocation searches from a cursor for the first free slot; when
// every id is in use it fails with 0 and logs it.

#include <cstdint>
#include <vector>

namespace EPath {

class CSectorTable {
public:
    static constexpr uint32_t kSlotCount = 32768;

    CSectorTable();

    void Clear();
    // A free id marked used with a cell count of 0; 0 when none is free.
    uint32_t Allocate();
    void Free(uint32_t sector);
    bool IsInUse(uint32_t sector) const { return sector != 0 && sector < kSlotCount && m_InUse[sector] != 0; }
    uint32_t GetUsedCount() const { return m_Used; }

    // The cells of a sector as counted by the last full build (0 for a free
    // or later sector).
    int32_t GetCellCount(uint32_t sector) const;
    void AddCells(uint32_t sector, int32_t cells);

    // Goes up whenever sectors are created, merged or split.
    uint32_t GetChangeCounter() const { return m_ChangeCounter; }
    void NoteChange() { ++m_ChangeCounter; }

private:
    std::vector<uint8_t> m_InUse;
    std::vector<int32_t> m_CellCounts;
    // One past the highest id handed out since the last clear.
    uint32_t m_End = kSlotCount;
    uint32_t m_Cursor = 1;
    uint32_t m_Used = 0;
    uint32_t m_ChangeCounter = 0;
};

}  // namespace EPath
