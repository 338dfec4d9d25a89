#include "Pathfinding/Grid/GridMaxUnitSizes.h"

#include <algorithm>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EPath {
namespace {

// 0 for a blocking cell, 1 for a wadeable one, else 4.
uint8_t MaxUnitSizeOwnValue(uint32_t word) {
    if (IsBlockingCell(word, false)) return 0;
    if (IsWadeableCell(word)) return 1;
    return CGridMaxUnitSizes::kMaxUnitSize;
}

}  // namespace

void CGridMaxUnitSizes::Create(int32_t side) {
    m_Side = std::max(side, 0);
    m_CellCount = m_Side * m_Side;
    ComputeNeighbourOffsets(m_Side, m_NeighbourOffsets);
    m_Elements.assign(static_cast<size_t>(m_CellCount), kMaxUnitSize);
}

// A ring of distance r is walked from its corner at r times direction 0,
// 2r steps each in directions 3, 5, 7 and 1; indices outside the cell array
// are passed on as they are (callers decide).
template <class F>
void CGridMaxUnitSizes::ForEachRingIndex(int32_t centre, int32_t distance, F&& visit) const {
    static constexpr int kRingDirections[4] = {3, 5, 7, 1};
    int32_t index = centre + distance * m_NeighbourOffsets[0];
    for (int d : kRingDirections) {
        for (int32_t s = 0; s < 2 * distance; ++s) {
            index += m_NeighbourOffsets[d];
            visit(index);
        }
    }
}

void CGridMaxUnitSizes::LowerRings(int32_t index) {
    for (int32_t r = 1; r < kMaxUnitSize; ++r) {
        ForEachRingIndex(index, r, [&](int32_t j) {
            if (j < 0 || j >= m_CellCount) return;
            uint8_t& value = m_Elements[static_cast<size_t>(j)];
            value = std::min(value, static_cast<uint8_t>(r));
        });
    }
}

void CGridMaxUnitSizes::RebuildFrom(const CGrid& grid) {
    if (grid.GetSide() != m_Side) Create(grid.GetSide());
    std::fill(m_Elements.begin(), m_Elements.end(), kMaxUnitSize);
    for (int32_t i = 0; i < m_CellCount; ++i) {
        const uint8_t own = MaxUnitSizeOwnValue(grid.GetCellAt(i));
        if (own == kMaxUnitSize) continue;
        uint8_t& value = m_Elements[static_cast<size_t>(i)];
        value = std::min(value, own);
        LowerRings(i);
    }
}

uint8_t CGridMaxUnitSizes::Recompute(const CGrid& grid, int32_t index) const {
    const uint8_t own = MaxUnitSizeOwnValue(grid.GetCellAt(index));
    if (own == 0) return 0;
    for (int32_t r = 1; r < kMaxUnitSize && r < own; ++r) {
        bool found = false;
        ForEachRingIndex(index, r, [&](int32_t j) {
            found = found || j < 0 || j >= m_CellCount || MaxUnitSizeOwnValue(grid.GetCellAt(j)) != kMaxUnitSize;
        });
        if (found) return static_cast<uint8_t>(r);
    }
    return own;
}

void CGridMaxUnitSizes::SaveWindow(int32_t x, int32_t y, uint8_t window[49]) const {
    for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
            const int32_t cx = x + dx;
            const int32_t cy = y + dy;
            const bool inside = static_cast<uint32_t>(cx) < static_cast<uint32_t>(m_Side) &&
                                static_cast<uint32_t>(cy) < static_cast<uint32_t>(m_Side);
            window[(dy + 3) * 7 + dx + 3] = inside ? Get(cx, cy) : 0;
        }
    }
}

void CGridMaxUnitSizes::OnCellBecameBlocked(const CGrid& grid, int32_t x, int32_t y, uint8_t value,
                                            ITiling* const tilings[4]) {
    if (grid.GetSide() != m_Side || !grid.IsInside(x, y)) return;
    uint8_t before[49];
    SaveWindow(x, y, before);
    const int32_t index = x + y * m_Side;
    uint8_t& own = m_Elements[static_cast<size_t>(index)];
    own = std::min(own, value);
    LowerRings(index);
    TellTilings(grid, x, y, before, tilings);
}

void CGridMaxUnitSizes::OnCellBecameFree(const CGrid& grid, int32_t x, int32_t y, ITiling* const tilings[4]) {
    if (grid.GetSide() != m_Side || !grid.IsInside(x, y)) return;
    uint8_t before[49];
    SaveWindow(x, y, before);
    const int32_t index = x + y * m_Side;
    m_Elements[static_cast<size_t>(index)] = Recompute(grid, index);
    for (int32_t r = 1; r <= kMaxUnitSize; ++r) {
        ForEachRingIndex(index, r, [&](int32_t j) {
            if (j >= 0 && j < m_CellCount) m_Elements[static_cast<size_t>(j)] = Recompute(grid, j);
        });
    }
    TellTilings(grid, x, y, before, tilings);
}

void CGridMaxUnitSizes::TellTilings(const CGrid& grid, int32_t x, int32_t y, const uint8_t before[49],
                                    ITiling* const tilings[4]) const {
    for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
            const int32_t cx = x + dx;
            const int32_t cy = y + dy;
            if (!grid.IsInside(cx, cy)) continue;
            const int32_t old = before[(dy + 3) * 7 + dx + 3];
            const int32_t now = Get(cx, cy);
            // Unit size i + 1 fits where the value exceeds i.
            for (int32_t i = now; i < old; ++i) {
                if (tilings[i] != nullptr) tilings[i]->OnCellBlocked(cx, cy);
            }
            for (int32_t i = old; i < now; ++i) {
                if (tilings[i] != nullptr) tilings[i]->OnCellFreed(cx, cy);
            }
        }
    }
}

}  // namespace EPath
