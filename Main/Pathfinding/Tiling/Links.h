#pragma once
// EPath::CLinks: the symmetric links between tiles whose cells touch: when
// tile a lists b, b lists a.

#include <cstdint>
#include <vector>

namespace EPath {

class CLinks {
public:
    explicit CLinks(uint32_t tableSize) : m_Lists(tableSize) {}

    void Clear();
    // Links a and b both ways; false when they were linked already.
    bool Add(uint32_t a, uint32_t b);
    bool Has(uint32_t a, uint32_t b) const;
    // Removes every link of the tile (on both sides).
    void RemoveAll(uint32_t tile);
    const std::vector<uint16_t>& Get(uint32_t tile) const { return tile < m_Lists.size() ? m_Lists[tile] : m_Empty; }

private:
    std::vector<std::vector<uint16_t>> m_Lists;
    std::vector<uint16_t> m_Empty;
};

}  // namespace EPath
