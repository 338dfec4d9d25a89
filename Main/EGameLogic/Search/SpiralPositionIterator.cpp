/*
 * Walks grid cells outward from a centre by stepping an index through a shared table of offsets.
 * The table and its ring index are built once, on the first request, and then only read. Each
 * constructor settles the centre and lets Initialise turn radius and start ring into an index
 * range, m_Current to m_End. GetFirstCell delivers the cell at the start of that range and has to
 * come before the first Next, because Next moves the index before it reads a cell.
 */
#include "EGameLogic/Search/SpiralPositionIterator.h"

#include <algorithm>
#include <vector>

#include "EGameLogic/Landscape/CoordConverter.h"

namespace EGL {
namespace {

struct SSpiralTables {
    CSpiralPositionIterator::SOffset Offsets[CSpiralPositionIterator::kOffsetCount];
    CSpiralPositionIterator::SRingRange Rings[CSpiralPositionIterator::kMaxRing + 1];
};

SSpiralTables* BuildSpiralTables() {
    constexpr int32_t maxRing = CSpiralPositionIterator::kMaxRing;
    constexpr int32_t limit = maxRing * maxRing;  // floor(d) <= 63  <=>  d² < 64²
    struct SCandidate {
        int32_t SquaredDistance;
        int32_t Dx;
        int32_t Dy;
    };
    std::vector<SCandidate> candidates;
    for (int32_t dx = -(maxRing - 1); dx <= maxRing - 1; ++dx) {
        for (int32_t dy = -(maxRing - 1); dy <= maxRing - 1; ++dy) {
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 < limit) candidates.push_back(SCandidate{d2, dx, dy});
        }
    }
    // Ordered by squared distance, then dx, then dy: the candidates come in
    // (dx, dy) order, so a stable counting sort by squared distance is all
    // it takes.
    std::vector<int32_t> first(static_cast<size_t>(limit) + 1, 0);
    // Counting one slot higher makes the running sum leave in first[d2] the number of shorter
    // offsets: one offset has d² = 0 and four have d² = 1, so first[2] becomes 5.
    for (const SCandidate& c : candidates) ++first[static_cast<size_t>(c.SquaredDistance) + 1];
    for (size_t d2 = 1; d2 < first.size(); ++d2) first[d2] += first[d2 - 1];
    std::vector<SCandidate> sorted(candidates.size());
    for (const SCandidate& c : candidates) sorted[static_cast<size_t>(first[static_cast<size_t>(c.SquaredDistance)]++)] = c;
    candidates.swap(sorted);
    // The rule gives exactly kOffsetCount offsets.
    const auto count = std::min(candidates.size(), static_cast<size_t>(CSpiralPositionIterator::kOffsetCount));

    auto* tables = new SSpiralTables();
    for (auto& ring : tables->Rings) ring = {0, 0};
    // floor(sqrt(d²)) only grows along the ordered offsets.
    int32_t root = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        const SCandidate& c = candidates[static_cast<size_t>(i)];
        while ((root + 1) * (root + 1) <= c.SquaredDistance) ++root;
        // (2, 2) has d² = 8, so root is 2 and the ring is 3.
        const auto ring = static_cast<uint8_t>(1 + root);
        tables->Offsets[i] = {static_cast<int8_t>(c.Dx), static_cast<int8_t>(c.Dy), ring};
        CSpiralPositionIterator::SRingRange& range = tables->Rings[ring];
        // From ring 2 on the indices are at least 1, so a Last of 0 means the ring has no entry
        // yet. Ring 2 ends up as 1 to 8.
        if (range.Last == 0 && ring >= 2) range.First = static_cast<uint16_t>(i);
        range.Last = static_cast<uint16_t>(i);
    }
    // Ring 1 is the centre alone: (0, 0) like the unused entry 0.
    return tables;
}

const SSpiralTables& GetSpiralTables() {
    static const SSpiralTables* const tables = BuildSpiralTables();
    return *tables;
}

}  // namespace

const CSpiralPositionIterator::SOffset* CSpiralPositionIterator::GetOffsetTable() { return GetSpiralTables().Offsets; }

const CSpiralPositionIterator::SRingRange* CSpiralPositionIterator::GetRingTable() { return GetSpiralTables().Rings; }

CSpiralPositionIterator::CSpiralPositionIterator(const CSquareGridBounds& grid, int32_t centreX, int32_t centreY,
                                                 int32_t radius, int32_t startRing)
    : m_Grid(grid), m_Centre(centreX, centreY) {
    Initialise(radius, startRing);
}

CSpiralPositionIterator::CSpiralPositionIterator(const CSquareGridBounds& grid, const C2DVector& position,
                                                 int32_t radius, int32_t startRing)
    : m_Grid(grid), m_Centre(CCoordConverter::WorldToGridPos(position)) {
    // Keeps the upper bound from falling below 0 for an empty grid, as std::clamp requires.
    const int32_t last = std::max(grid.Side - 1, 0);
    m_Centre.X = std::clamp(m_Centre.X, 0, last);
    m_Centre.Y = std::clamp(m_Centre.Y, 0, last);
    Initialise(radius, startRing);
}

CSpiralPositionIterator::CSpiralPositionIterator(const CSquareGridBounds& grid, const C2DVector& position,
                                                 float radius, float startRing)
    : m_Grid(grid), m_Centre(CCoordConverter::WorldToGridPos(position)) {
    Initialise(CCoordConverter::WorldToGridCoord(radius, WorldToGridNearest),
               CCoordConverter::WorldToGridCoord(startRing, WorldToGridNearest));
}

void CSpiralPositionIterator::Initialise(int32_t radius, int32_t startRing) {
    const int32_t r = std::clamp(radius, 1, kMaxRing);
    // A centre outside the grid gives an empty range, so IsAtEnd is true from the start.
    if (!m_Grid.IsInside(m_Centre)) {
        m_Current = 0;
        m_End = 0;
        return;
    }
    const SRingRange* rings = GetRingTable();
    m_Current = 0;
    // Radius 2 ends after ring 2, at index 9, which covers the cells with d < 2.
    m_End = rings[r].Last + 1;
    // A start ring at or beyond the radius (or below 0) is ignored.
    if (startRing > 0 && startRing < r) {
        m_StartRing = startRing;
        // Start ring 1 puts the index at 1, the first entry of ring 2, which is also the entry
        // GetFirstCellOfRing looks up.
        m_Current = rings[startRing].Last + 1;
    }
}

CGridPosition CSpiralPositionIterator::CellAt(int32_t index) const {
    const SOffset& offset = GetOffsetTable()[index];
    return CGridPosition(m_Centre.X + offset.Dx, m_Centre.Y + offset.Dy);
}

// The argument picks only the cell looked up and does not move m_Current, so it has to be the
// walk's own start ring for the following Next calls to continue from that cell.
CGridPosition CSpiralPositionIterator::GetFirstCellOfRing(int32_t startRing) {
    CGridPosition cell = m_Centre;
    if (startRing > 0) {
        const int32_t ring = std::min(startRing, kMaxRing - 1) + 1;
        cell = CellAt(GetRingTable()[ring].First);
    }
    if (!IsAtEnd() && !m_Grid.IsInside(cell)) cell = Next();
    return cell;
}

CGridPosition CSpiralPositionIterator::Next() {
    while (m_Current < m_End) {
        ++m_Current;
        if (m_Current >= m_End) break;
        const CGridPosition cell = CellAt(m_Current);
        if (m_Grid.IsInside(cell)) return cell;
    }
    return m_Centre;
}

int32_t CSpiralPositionIterator::GetCurrentRing() const {
    // A walk of radius 64 ends at index 12849, one past the table, so ring 65 is returned without
    // a read.
    if (m_Current >= kOffsetCount) return kMaxRing + 1;
    return GetOffsetTable()[m_Current].Ring;
}

}  // namespace EGL
