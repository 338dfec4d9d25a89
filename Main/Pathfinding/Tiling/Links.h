#pragma once
// EPath::CLinks: the symmetric links between tiles whose cells touch: when
// tile a lists b, b lists a.

#include <cstdint>
#include <vector>

namespace EPath {

class CLinks {
public:
    // Tiles are numbered below tableSize.  The lists are made up to the
    // highest tile linked, in room kept for all of them, so a list handed out
    // never moves.
    explicit CLinks(uint32_t tableSize) : m_TableSize(tableSize) { m_Lists.reserve(tableSize); }

    // Empties the lists of the tiles linked since the last clear.
    void Clear();
    // Links a and b both ways; false when they were linked already (or one
    // is no tile number).
    bool Add(uint32_t a, uint32_t b);
    bool Has(uint32_t a, uint32_t b) const;
    // Removes every link of the tile (on both sides).
    void RemoveAll(uint32_t tile);
    const std::vector<uint16_t>& Get(uint32_t tile) const { return tile < m_Lists.size() ? m_Lists[tile] : m_Empty; }

private:
    uint32_t m_TableSize;
    std::vector<std::vector<uint16_t>> m_Lists;
    std::vector<uint16_t> m_Empty;
    // One past the highest tile linked since the last clear.
    uint32_t m_End = 0;
};

}  // namespace EPath
