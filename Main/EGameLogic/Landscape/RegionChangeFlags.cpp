/*
 * Collects terrain changes as one byte per map region and one overall byte; marks add up until
 * Clear resets them together.
 */
#include "EGameLogic/Landscape/RegionChangeFlags.h"

#include <cstring>

namespace EGL {

void CRegionChangeFlags::Clear() {
    m_AnyChange = 0;
    std::memset(m_Regions, 0, sizeof(m_Regions));
}

void CRegionChangeFlags::MarkRegion(int32_t row, int32_t column) {
    // MarkNode relies on this check, since the neighbour before row or column 0 has index -1.
    if (row < 0 || row >= kSide || column < 0 || column >= kSide) return;
    m_Regions[row * kSide + column] = 1;
}

void CRegionChangeFlags::MarkNode(int32_t x, int32_t y) {
    m_AnyChange = 1;
    // The 64 shifts the border into range: x = -1 gives 63 >> 5 = 1, while x = 32 gives column 3
    // and, being on an edge, also marks column 2.
    const int32_t column = (x + 64) >> 5;
    const int32_t row = (y + 64) >> 5;
    MarkRegion(row, column);
    const bool xOnEdge = (x & 31) == 0;
    const bool yOnEdge = (y & 31) == 0;
    if (xOnEdge) MarkRegion(row, column - 1);
    if (yOnEdge) MarkRegion(row - 1, column);
    if (xOnEdge && yOnEdge) MarkRegion(row - 1, column - 1);
}

bool CRegionChangeFlags::IsRegionChanged(int32_t row, int32_t column) const {
    if (row < 0 || row >= kSide || column < 0 || column >= kSide) return false;
    return m_Regions[row * kSide + column] != 0;
}

int32_t CRegionChangeFlags::CountChangedRegions() const {
    int32_t count = 0;
    for (uint8_t b : m_Regions) count += b != 0 ? 1 : 0;
    return count;
}

}  // namespace EGL
