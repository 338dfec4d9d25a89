/*
 * Hands out and takes back sector ids through a table of used flags, with a cell count beside each
 * id. Creating, freeing and clearing raise the change counter, so a caller can compare it before
 * and after an operation.
 */
#include "Pathfinding/Tiling/SectorTable.h"

#include <algorithm>

#include "TwLib/Log/LogWriter.h"

namespace EPath {

CSectorTable::CSectorTable() : m_InUse(kSlotCount), m_CellCounts(kSlotCount) { Clear(); }

void CSectorTable::Clear() {
    // Ids past the highest one handed out are still as the last clear left them.
    std::fill_n(m_InUse.begin(), m_End, 0);
    // On the constructor's call m_End still covers the whole table, so each count starts at -1,
    // the mark of a free id.
    std::fill_n(m_CellCounts.begin(), m_End, -1);
    m_End = 1;
    m_InUse[0] = 1;  // 0 is "no sector"
    m_Cursor = 1;
    m_Used = 0;
    ++m_ChangeCounter;
}

uint32_t CSectorTable::Allocate() {
    // Slot 0 is permanently taken but not counted in m_Used, hence the +1; this check also
    // guarantees that the search below ends.
    if (m_Used + 1 >= kSlotCount) {
        Tw::LogPrintf("Pathfinding: all %u sector ids are in use; the new area gets no sector\n", kSlotCount - 1);
        return 0;
    }
    while (m_InUse[m_Cursor] != 0) m_Cursor = (m_Cursor + 1) % kSlotCount;
    const uint32_t sector = m_Cursor;
    m_End = std::max(m_End, sector + 1);
    m_InUse[sector] = 1;
    m_CellCounts[sector] = 0;
    ++m_Used;
    ++m_ChangeCounter;
    return sector;
}

void CSectorTable::Free(uint32_t sector) {
    if (!IsInUse(sector)) return;
    m_InUse[sector] = 0;
    m_CellCounts[sector] = -1;
    --m_Used;
    ++m_ChangeCounter;
}

int32_t CSectorTable::GetCellCount(uint32_t sector) const {
    return IsInUse(sector) ? std::max(m_CellCounts[sector], 0) : 0;
}

void CSectorTable::AddCells(uint32_t sector, int32_t cells) {
    if (IsInUse(sector)) m_CellCounts[sector] += cells;
}

}  // namespace EPath
