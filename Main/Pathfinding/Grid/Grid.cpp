/*
 * Sizes the grid and fills its cells, either with the new-cell value or with zeros inside a
 * blocked border. Both ways raise the change counter.
 */
#include "Pathfinding/Grid/Grid.h"

namespace EPath {

// The mask drops the low four bits: 100 gives 96, and 15 gives 0, an empty grid.
int32_t RoundGridSide(int32_t requestedSide) { return requestedSide > 0 ? (requestedSide & 0x7FFFFFF0) : 0; }

void ComputeNeighbourOffsets(int32_t side, int32_t offsets[8]) {
    for (int d = 0; d < 8; ++d) offsets[d] = kDirectionDy[d] * side + kDirectionDx[d];
}

void CGrid::Create(int32_t requestedSide) {
    m_Side = RoundGridSide(requestedSide);
    m_CellCount = m_Side * m_Side;
    ComputeNeighbourOffsets(m_Side, m_NeighbourOffsets);
    m_Cells.assign(static_cast<size_t>(m_CellCount), kNewCellValue);
    ++m_ChangeCounter;
}

void CGrid::ClearWithBorder() {
    m_Cells.assign(static_cast<size_t>(m_CellCount), 0u);
    if (m_Side > 0) {
        const int32_t last = m_Side - 1;
        for (int32_t i = 0; i < m_Side; ++i) {
            // Corners are visited more than once, which OR makes harmless.
            m_Cells[static_cast<size_t>(GetIndex(i, 0))] |= 0x100;
            m_Cells[static_cast<size_t>(GetIndex(i, last))] |= 0x100;
            m_Cells[static_cast<size_t>(GetIndex(0, i))] |= 0x100;
            m_Cells[static_cast<size_t>(GetIndex(last, i))] |= 0x100;
        }
    }
    ++m_ChangeCounter;
}

}  // namespace EPath
