/*
 * Each link is stored twice, once in either tile's list, so adding and removing must change both
 * sides together.
 */
#include "Pathfinding/Tiling/Links.h"

#include <algorithm>

namespace EPath {

void CLinks::Clear() {
    // Lists are emptied but stay in place, so m_Lists may be longer than m_End afterwards.
    for (uint32_t tile = 0; tile < m_End; ++tile) m_Lists[tile].clear();
    m_End = 0;
}

bool CLinks::Has(uint32_t a, uint32_t b) const {
    const std::vector<uint16_t>& list = Get(a);
    return std::find(list.begin(), list.end(), static_cast<uint16_t>(b)) != list.end();
}

bool CLinks::Add(uint32_t a, uint32_t b) {
    if (a == b || a >= m_TableSize || b >= m_TableSize || Has(a, b)) return false;
    m_End = std::max({m_End, a + 1, b + 1});
    if (m_Lists.size() < m_End) m_Lists.resize(m_End);
    m_Lists[a].push_back(static_cast<uint16_t>(b));
    m_Lists[b].push_back(static_cast<uint16_t>(a));
    return true;
}

void CLinks::RemoveAll(uint32_t tile) {
    if (tile >= m_Lists.size()) return;
    // Add refuses to link a tile to itself, so erasing from back never disturbs the list being
    // walked.
    for (uint16_t other : m_Lists[tile]) {
        std::vector<uint16_t>& back = m_Lists[other];
        back.erase(std::remove(back.begin(), back.end(), static_cast<uint16_t>(tile)), back.end());
    }
    m_Lists[tile].clear();
}

}  // namespace EPath
