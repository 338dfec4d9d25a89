/*
 * Tracks how many footprints cover each cell of a square grid, and finds cells that are
 * unoccupied, unblocked or in a wanted sector. Init sizes the counts and first-entity ids and
 * clears both, so footprints have to be added after it. AddFootprint and RemoveFootprint change
 * the counts and must be paired with the same cell and size. The Find methods differ in the test
 * they hand to Search, which walks a spiral outwards from a position. Blocking comes from a
 * separate grid and sectors from a view, and the code copes with either being absent.
 */
#include "EGameLogic/Landscape/OccupationGrid.h"

#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

namespace {

// Takes an occupant's footprint out of the grid while it lives.
class COccupantOut {
public:
    // Lets an occupant search without standing in its own way. Its footprint must already be in
    // the grid: removing from a count of 0 leaves 0, but putting it back would make 1. The pointer
    // is kept, so the occupant's cell and size must not change until the destructor runs.
    COccupantOut(COccupationGrid& grid, const COccupationGrid::SOccupant* occupant)
        : m_Grid(grid), m_Occupant(occupant) {
        if (m_Occupant != nullptr) m_Grid.RemoveFootprint(m_Occupant->Cell.X, m_Occupant->Cell.Y, m_Occupant->BlockSize);
    }
    ~COccupantOut() {
        if (m_Occupant != nullptr) m_Grid.AddFootprint(m_Occupant->Cell.X, m_Occupant->Cell.Y, m_Occupant->BlockSize);
    }
    // A copy would put the same footprint back twice.
    COccupantOut(const COccupantOut&) = delete;
    COccupantOut& operator=(const COccupantOut&) = delete;

private:
    COccupationGrid& m_Grid;
    const COccupationGrid::SOccupant* m_Occupant;
};

// Adding, removing and summing share this walk, so equal arguments visit equal cells and a removal
// undoes its addition. The end is tested before each visit, the first cell included.
template <class Visit>
void ForEachSpiralCell(const CSquareGridBounds& bounds, int32_t x, int32_t y, int32_t radius, int32_t startRing,
                       Visit&& visit) {
    if (bounds.Side <= 0) return;
    CSpiralPositionIterator it(bounds, x, y, radius, startRing);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) visit(cell);
}

}  // namespace

void COccupationGrid::Init(int32_t side) {
    // Rounds the side down to a multiple of 16: 100 becomes 96, and anything below 16 gives an
    // empty grid.
    m_Bounds = CSquareGridBounds(side > 0 ? side - side % 16 : 0);
    const size_t count = static_cast<size_t>(m_Bounds.Side) * static_cast<size_t>(m_Bounds.Side);
    m_FirstEntities.assign(count, 0);
    m_Counts.assign(count, 0);
}

uint32_t COccupationGrid::GetFirstEntity(int32_t index) const {
    // An index outside the grid reads as 0, like an empty cell, so the -1 of GetCellIndexAt can be
    // passed on unchecked.
    return index >= 0 && index < GetCellCount() ? m_FirstEntities[static_cast<size_t>(index)] : 0;
}

uint32_t COccupationGrid::GetCount(int32_t index) const {
    return index >= 0 && index < GetCellCount() ? m_Counts[static_cast<size_t>(index)] : 0;
}

void COccupationGrid::SetFirstEntity(int32_t index, uint32_t entityID) {
    if (index >= 0 && index < GetCellCount()) m_FirstEntities[static_cast<size_t>(index)] = entityID;
}

bool COccupationGrid::GetCellAt(const C2DVector& position, int32_t& x, int32_t& y) const {
    CGridPosition cell;
    cell.SetGridPositionFromWorld(position);
    x = cell.X;
    y = cell.Y;
    return m_Bounds.IsInside(x, y);
}

int32_t COccupationGrid::GetCellIndexAt(const C2DVector& position) const {
    int32_t x = 0;
    int32_t y = 0;
    // Cells are stored row by row; the same formula is used wherever a cell is turned into an
    // index.
    return GetCellAt(position, x, y) ? m_Bounds.Side * y + x : -1;
}

void COccupationGrid::IncrementCount(int32_t index) {
    // The count stays at 255 instead of growing further.
    if (index >= 0 && index < GetCellCount() && m_Counts[static_cast<size_t>(index)] < 0xFF) {
        ++m_Counts[static_cast<size_t>(index)];
    }
}

void COccupationGrid::DecrementCount(int32_t index) {
    // The count stops at 0, so a removal without a matching addition does not wrap round to a huge
    // value.
    if (index >= 0 && index < GetCellCount() && m_Counts[static_cast<size_t>(index)] > 0) {
        --m_Counts[static_cast<size_t>(index)];
    }
}

// The block size serves as the spiral's radius, from ring 0. Only counts change; the first-entity
// id of a cell is set separately through SetFirstEntity.
void COccupationGrid::AddFootprint(int32_t x, int32_t y, int32_t blockSize) {
    ForEachSpiralCell(m_Bounds, x, y, blockSize, 0,
                      [&](const CGridPosition& c) { IncrementCount(m_Bounds.Side * c.Y + c.X); });
}

void COccupationGrid::RemoveFootprint(int32_t x, int32_t y, int32_t blockSize) {
    ForEachSpiralCell(m_Bounds, x, y, blockSize, 0,
                      [&](const CGridPosition& c) { DecrementCount(m_Bounds.Side * c.Y + c.X); });
}

// Adds up coverings, not entities: one footprint lying on four of the visited cells contributes 4.
uint32_t COccupationGrid::SumCounts(int32_t x, int32_t y, int32_t radius, int32_t startRing) const {
    uint32_t sum = 0;
    ForEachSpiralCell(m_Bounds, x, y, radius, startRing,
                      [&](const CGridPosition& c) { sum += GetCount(m_Bounds.Side * c.Y + c.X); });
    return sum;
}

bool COccupationGrid::IsBlockedCell(int32_t x, int32_t y) const {
    const EPath::CGrid* blocking = GetBlocking();
    // Without a blocking grid, only cells outside the occupation grid are blocked. With one, its
    // own bounds decide.
    if (blocking == nullptr) return !m_Bounds.IsInside(x, y);
    return !blocking->IsInside(x, y) || EPath::IsBlockingCell(blocking->GetCell(x, y), false);
}

bool COccupationGrid::IsBlockedAt(const C2DVector& position) const {
    int32_t x = 0;
    int32_t y = 0;
    return !GetCellAt(position, x, y) || IsBlockedCell(x, y);
}

// Expects a cell inside the bounds, since the count is read by flat index: with side 96, (96, 0)
// would read the count of (0, 1). IsPositionFree checks this first, and Search takes its cells
// from an iterator built on the same bounds.
bool COccupationGrid::IsFreeCell(int32_t x, int32_t y) const {
    return GetCount(m_Bounds.Side * y + x) == 0 && !IsBlockedCell(x, y);
}

uint32_t COccupationGrid::SectorAt(int32_t x, int32_t y, int32_t unitSize) const {
    // Without a view each cell reports sector 0, so a search for sector 0 then accepts any free
    // cell.
    return m_View != nullptr ? m_View->GetSectorAtCell(x, y, unitSize) : 0;
}

uint32_t COccupationGrid::PlayerSectorAt(uint32_t player, uint32_t type, int32_t x, int32_t y,
                                         int32_t unitSize) const {
    return m_View != nullptr ? m_View->GetPlayerSectorAt(player, type, x, y, unitSize) : 0;
}

bool COccupationGrid::IsPositionFree(const C2DVector& position, const SOccupant* occupant,
                                     EPath::IGridPositionPredicate* predicate) {
    // Must come before the count is read. The destructor puts the footprint back on each return
    // path, after the result has been worked out.
    COccupantOut out(*this, occupant);
    if (predicate != nullptr) predicate->SetGrid(GetBlocking());
    int32_t x = 0;
    int32_t y = 0;
    if (!GetCellAt(position, x, y) || !IsFreeCell(x, y)) return false;
    return predicate == nullptr || predicate->Test(x, y);
}

// Without a target the first accepted cell of the spiral wins and the walk stops. With a target
// the whole spiral is walked, and the accepted cell with the smallest squared distance to the
// target, in cells, wins. On failure out is (0, 0), which is also a real cell, so callers must go
// by the result.
template <class Accept>
bool COccupationGrid::Search(const C2DVector& position, int32_t radius, CGridPosition& out, const C2DVector* target,
                             Accept&& accept) const {
    out = CGridPosition(0, 0);
    if (m_Bounds.Side <= 0) return false;
    CGridPosition aim;
    // The target is not checked against the bounds; it may lie outside the grid, as it only serves
    // to measure distances.
    if (target != nullptr) aim.SetGridPositionFromWorld(*target);
    // The start value is also a limit: a cell 46341 or more cells from the target along one axis
    // squares to more than this and is not taken.
    int64_t best = 0x7FFFFFFF;
    bool found = false;
    CSpiralPositionIterator it(m_Bounds, position, radius, 0);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
        if (!accept(cell.X, cell.Y)) continue;
        if (target == nullptr) {
            out = cell;
            return true;
        }
        const int64_t dx = cell.X - aim.X;
        const int64_t dy = cell.Y - aim.Y;
        // Strictly less, so on a tie the cell met earlier in the spiral stays: for a target at
        // (10, 10), (7, 10) and (10, 7) both give 9.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            out = cell;
            found = true;
        }
    }
    return found;
}

bool COccupationGrid::FindFreeCellNear(const C2DVector& position, int32_t radius, CGridPosition& out,
                                       const SOccupant* occupant, EPath::IGridPositionPredicate* predicate) {
    COccupantOut taken(*this, occupant);
    // The predicate reads the blocking grid, so it is set before Search runs the first test.
    if (predicate != nullptr) predicate->SetGrid(GetBlocking());
    return Search(position, radius, out, nullptr, [&](int32_t x, int32_t y) {
        return IsFreeCell(x, y) && (predicate == nullptr || predicate->Test(x, y));
    });
}

bool COccupationGrid::FindFreeCellInSector(const C2DVector& position, int32_t radius, CGridPosition& out,
                                           int32_t unitSize, uint32_t sector, const SOccupant* occupant) {
    COccupantOut taken(*this, occupant);
    return Search(position, radius, out, nullptr,
                  [&](int32_t x, int32_t y) { return IsFreeCell(x, y) && SectorAt(x, y, unitSize) == sector; });
}

// Looks at blocking alone, so a cell covered by footprints can be returned; no occupant has to be
// taken out, which keeps the method const.
bool COccupationGrid::FindUnblockedCellNear(const C2DVector& position, int32_t radius, CGridPosition& out) const {
    return Search(position, radius, out, nullptr, [&](int32_t x, int32_t y) { return !IsBlockedCell(x, y); });
}

bool COccupationGrid::FindUnblockedCellInPlayerSector(const C2DVector& position, int32_t radius, CGridPosition& out,
                                                      uint32_t player, uint32_t sectorType, uint32_t playerSector,
                                                      int32_t unitSize) const {
    return Search(position, radius, out, nullptr, [&](int32_t x, int32_t y) {
        return !IsBlockedCell(x, y) && PlayerSectorAt(player, sectorType, x, y, unitSize) == playerSector;
    });
}

bool COccupationGrid::FindUnblockedCellWithPlayerSector(const C2DVector& position, int32_t radius,
                                                        CGridPosition& out, uint32_t player, uint32_t sectorType,
                                                        int32_t unitSize) const {
    return Search(position, radius, out, nullptr, [&](int32_t x, int32_t y) {
        // Accepts any player sector except 0, the value PlayerSectorAt also gives without a view,
        // so in that case nothing is found.
        return !IsBlockedCell(x, y) && PlayerSectorAt(player, sectorType, x, y, unitSize) != 0;
    });
}

// The radius limits the walk around position, while the choice among the accepted cells goes by
// distance to the target.
bool COccupationGrid::FindFreeCellNearestTo(const C2DVector& position, int32_t radius, CGridPosition& out,
                                            const C2DVector& target, const SOccupant* occupant,
                                            EPath::IGridPositionPredicate* predicate) {
    COccupantOut taken(*this, occupant);
    if (predicate != nullptr) predicate->SetGrid(GetBlocking());
    return Search(position, radius, out, &target, [&](int32_t x, int32_t y) {
        return IsFreeCell(x, y) && (predicate == nullptr || predicate->Test(x, y));
    });
}

bool COccupationGrid::FindUnblockedCellInPlayerSectorNearestTo(const C2DVector& position, int32_t radius,
                                                               CGridPosition& out, const C2DVector& target,
                                                               uint32_t player, uint32_t sectorType,
                                                               uint32_t playerSector, int32_t unitSize) const {
    return Search(position, radius, out, &target, [&](int32_t x, int32_t y) {
        return !IsBlockedCell(x, y) && PlayerSectorAt(player, sectorType, x, y, unitSize) == playerSector;
    });
}

// Unlike IsFreeCell, this checks the bounds and tolerates the entity's own footprint without
// lifting it. A count of 0 passes, a count of 1 passes if the cell's first entity is entityID, and
// 2 or more fails even when the entity is one of them. It therefore relies on the first-entity ids
// being kept in step with the counts.
bool COccupationGrid::IsFreeInSector(int32_t x, int32_t y, int32_t unitSize, uint32_t sector,
                                     uint32_t entityID) const {
    if (!m_Bounds.IsInside(x, y)) return false;
    const int32_t index = m_Bounds.Side * y + x;
    const uint32_t count = GetCount(index);
    if (count > 1 || (count == 1 && GetFirstEntity(index) != entityID)) return false;
    return !IsBlockedCell(x, y) && SectorAt(x, y, unitSize) == sector;
}

bool COccupationGrid::IsFreeInPlayerSector(int32_t x, int32_t y, int32_t unitSize, uint32_t player,
                                           uint32_t sectorType, uint32_t playerSector, uint32_t entityID) const {
    if (!m_Bounds.IsInside(x, y)) return false;
    const int32_t index = m_Bounds.Side * y + x;
    const uint32_t count = GetCount(index);
    // Same occupancy rule as in IsFreeInSector; the two must be changed together.
    if (count > 1 || (count == 1 && GetFirstEntity(index) != entityID)) return false;
    return !IsBlockedCell(x, y) && PlayerSectorAt(player, sectorType, x, y, unitSize) == playerSector;
}

}  // namespace EGL
