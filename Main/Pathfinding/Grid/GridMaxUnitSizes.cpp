#include "Pathfinding/Grid/GridMaxUnitSizes.h"

#include <algorithm>
#include <vector>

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

// Cells with none of these bits are neither blocking nor wadeable.
constexpr uint32_t kCellMayLimitUnitSize =
    CellBlocked | CellRemovable | CellDeepWater | CellFullyBlocked | CellShallowWater;

// The own values of a row of cells (most cells are plainly free), and per
// cell 0 where it is not free, else the largest unit size.
void MaxUnitSizeOwnRow(const uint32_t* __restrict words, uint8_t* __restrict own, uint8_t* __restrict blocked,
                       int32_t count) {
    constexpr uint8_t kFree = CGridMaxUnitSizes::kMaxUnitSize;
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t word = words[x];
        own[x] = (word & kCellMayLimitUnitSize) == 0 ? kFree : MaxUnitSizeOwnValue(word);
    }
    for (int32_t x = 0; x < count; ++x) blocked[x] = own[x] != kFree ? 0 : kFree;
}

// Lowers each value to the ring distance through the nearby row's cell:
// the larger of the rows between and that cell's distance along its row.
void LowerToRowDistances(uint8_t* __restrict out, const uint8_t* __restrict nearby, uint8_t rows, int32_t count) {
    for (int32_t x = 0; x < count; ++x) out[x] = std::min(out[x], std::max(rows, nearby[x]));
}

// A cell that is not free keeps its own value.
void TakeOwnValues(uint8_t* __restrict out, const uint8_t* __restrict own, int32_t count) {
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t value = own[x];
        out[x] = value != CGridMaxUnitSizes::kMaxUnitSize ? value : out[x];
    }
}

}  // namespace

void CGridMaxUnitSizes::Create(int32_t side) {
    m_Side = std::max(side, 0);
    m_CellCount = m_Side * m_Side;
    ComputeNeighbourOffsets(m_Side, m_NeighbourOffsets);
    m_Elements.assign(static_cast<size_t>(m_CellCount), kMaxUnitSize);
}

// A ring of distance r is walked from its corner at r times direction 0,
// 2r steps each in directions 3, 5, 7 and 1; cells outside the grid are
// skipped (the ring never wraps into the next row).
template <class F>
void CGridMaxUnitSizes::ForEachRingCell(int32_t x, int32_t y, int32_t distance, F&& visit) const {
    static constexpr int kRingDirections[4] = {3, 5, 7, 1};
    int32_t cx = x + distance * kDirectionDx[0];
    int32_t cy = y + distance * kDirectionDy[0];
    for (int d : kRingDirections) {
        for (int32_t s = 0; s < 2 * distance; ++s) {
            cx += kDirectionDx[d];
            cy += kDirectionDy[d];
            if (static_cast<uint32_t>(cx) < static_cast<uint32_t>(m_Side) &&
                static_cast<uint32_t>(cy) < static_cast<uint32_t>(m_Side)) {
                visit(cx, cy);
            }
        }
    }
}

uint8_t CGridMaxUnitSizes::EdgeDistance(int32_t x, int32_t y) const {
    const int32_t distance = std::min({x + 1, y + 1, m_Side - x, m_Side - y, int32_t{kMaxUnitSize}});
    return static_cast<uint8_t>(std::max(distance, 0));
}

void CGridMaxUnitSizes::LowerRings(int32_t x, int32_t y) {
    for (int32_t r = 1; r < kMaxUnitSize; ++r) {
        ForEachRingCell(x, y, r, [&](int32_t cx, int32_t cy) {
            uint8_t& value = m_Elements[static_cast<size_t>(cx + cy * m_Side)];
            value = std::min(value, static_cast<uint8_t>(r));
        });
    }
}

void CGridMaxUnitSizes::RebuildFrom(const CGrid& grid) {
    if (grid.GetSide() != m_Side) Create(grid.GetSide());
    // A cell that is not free keeps its own value (at most 1, never above
    // its edge distance).  A free cell takes its edge distance or its
    // distance to the nearest cell that is not free, in rings (the larger
    // of the two offsets), whichever is less: the ring distance is the
    // least over nearby rows of the larger of the row offset and the
    // distance along that row, and the distances along the rows are found
    // from the cells not free up to three cells to either side.  The loops
    // work on locals only, so that they run as vector code.
    const int32_t side = m_Side;
    const size_t width = static_cast<size_t>(side);
    const size_t cells = static_cast<size_t>(m_CellCount);
    const uint32_t* const words = grid.GetCells();
    std::vector<uint8_t> ownValues(cells);
    std::vector<uint8_t> alongValues(cells);
    std::vector<uint8_t> blockedValues(width);
    uint8_t* const own = ownValues.data();
    uint8_t* const along = alongValues.data();
    uint8_t* const blocked = blockedValues.data();
    uint8_t* const elements = m_Elements.data();
    for (size_t row = 0; row < cells; row += width) {
        MaxUnitSizeOwnRow(words + row, own + row, blocked, side);
        std::copy(blocked, blocked + width, along + row);
        for (int32_t d = 1; d < kMaxUnitSize; ++d) {
            const uint8_t distance = static_cast<uint8_t>(d);
            LowerToRowDistances(along + row + d, blocked, distance, side - d);
            LowerToRowDistances(along + row, blocked + d, distance, side - d);
        }
    }
    for (int32_t y = 0; y < side; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        uint8_t* const out = elements + row;
        const int32_t rowEdge = std::min({y + 1, side - y, int32_t{kMaxUnitSize}});
        for (int32_t x = 0; x < side; ++x) out[x] = static_cast<uint8_t>(std::min({rowEdge, x + 1, side - x}));
        const int32_t firstRow = std::max(y - (kMaxUnitSize - 1), 0);
        const int32_t lastRow = std::min(y + (kMaxUnitSize - 1), side - 1);
        for (int32_t ry = firstRow; ry <= lastRow; ++ry) {
            const uint8_t rows = static_cast<uint8_t>(ry > y ? ry - y : y - ry);
            LowerToRowDistances(out, along + static_cast<size_t>(ry) * width, rows, side);
        }
        TakeOwnValues(out, own + row, side);
    }
}

uint8_t CGridMaxUnitSizes::Recompute(const CGrid& grid, int32_t x, int32_t y) {
    ++m_UpdateCellVisits;
    const uint8_t limit = std::min(MaxUnitSizeOwnValue(grid.GetCell(x, y)), EdgeDistance(x, y));
    for (int32_t r = 1; r < limit; ++r) {
        bool found = false;
        ForEachRingCell(x, y, r, [&](int32_t cx, int32_t cy) {
            found = found || MaxUnitSizeOwnValue(grid.GetCell(cx, cy)) != kMaxUnitSize;
        });
        m_UpdateCellVisits += static_cast<uint64_t>(8 * r);
        if (found) return static_cast<uint8_t>(r);
    }
    return limit;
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
    uint8_t& own = m_Elements[static_cast<size_t>(x + y * m_Side)];
    own = std::min(own, value);
    LowerRings(x, y);
    m_UpdateCellVisits += 49;
    TellTilings(grid, x, y, before, tilings);
}

void CGridMaxUnitSizes::OnCellBecameFree(const CGrid& grid, int32_t x, int32_t y, ITiling* const tilings[4]) {
    if (grid.GetSide() != m_Side || !grid.IsInside(x, y)) return;
    uint8_t before[49];
    SaveWindow(x, y, before);
    m_Elements[static_cast<size_t>(x + y * m_Side)] = Recompute(grid, x, y);
    // Only cells within distance 3 can have been lowered by this one.
    for (int32_t r = 1; r < kMaxUnitSize; ++r) {
        ForEachRingCell(x, y, r, [&](int32_t cx, int32_t cy) {
            m_Elements[static_cast<size_t>(cx + cy * m_Side)] = Recompute(grid, cx, cy);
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
