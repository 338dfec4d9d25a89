#include "Pathfinding/Tiling/Links.h"

#include <algorithm>

namespace EPath {

void CLinks::Clear() {
    for (auto& list : m_Lists) list.clear();
}

bool CLinks::Has(uint32_t a, uint32_t b) const {
    const std::vector<uint16_t>& list = Get(a);
    return std::find(list.begin(), list.end(), static_cast<uint16_t>(b)) != list.end();
}

bool CLinks::Add(uint32_t a, uint32_t b) {
    if (a == b || Has(a, b)) return false;
    m_Lists[a].push_back(static_cast<uint16_t>(b));
    m_Lists[b].push_back(static_cast<uint16_t>(a));
    return true;
}

void CLinks::RemoveAll(uint32_t tile) {
    for (uint16_t other : m_Lists[tile]) {
        std::vector<uint16_t>& back = m_Lists[other];
        back.erase(std::remove(back.begin(), back.end(), static_cast<uint16_t>(tile)), back.end());
    }
    m_Lists[tile].clear();
}

}  // namespace EPath
