/*
 * Sizes one counter per 16 x 16 block and turns cells into the indices that the inline accessors
 * use unchecked.
 */
#include "Pathfinding/Grid/SquareGrid.h"

#include <algorithm>

namespace EPath {

void CSquareGrid::Create(int32_t gridSide) {
    m_Side16 = std::max(gridSide, 0) / kBlockEdge;
    m_BlockCount = m_Side16 * m_Side16;
    // At least one block, so that block 0 always exists.
    m_Counts.assign(static_cast<size_t>(std::max(m_BlockCount, 1)), 0);
}

int32_t CSquareGrid::GetBlockIndex(int32_t x, int32_t y) const {
    const int32_t side = m_Side16 * kBlockEdge;
    // The unsigned casts turn a negative coordinate into a huge one, so one comparison refuses
    // both ends.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(side) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(side)) {
        return 0;
    }
    return (x / kBlockEdge) * m_Side16 + y / kBlockEdge;
}

}  // namespace EPath
