/*
 * Keeps, for each square of a square map, a count of the units whose blocks cover it and a list of
 * the entities linked there, and answers searches for free squares near a position. Counts and
 * links are separate: a unit's footprint can raise the count of squares in whose list it does not
 * stand. Searches walk a spiral outward from the position and test each square against the counts,
 * the blocking grid and, where asked, the sector view. The queries that take an occupant lift its
 * footprint out of the counts while they run. The iterator at the end walks the same kind of
 * spiral but yields linked entities and ignores the counts.
 */
#include "EGameLogic/MovingEntities/OccupationGrid.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

namespace {

// The square of a world coordinate as entities count it (the nearest,
// halves up); far values stay far outside the grid instead of overflowing.
int32_t SquareOf(float world) {
    // With 100 units to a square, 149 gives 1, 150 gives 2, -50 gives 0 and -51 gives -1. Floor
    // keeps the rounding the same on both sides of zero, where a plain cast would pull negative
    // values towards it.
    const double square = std::floor(static_cast<double>(world) / 100.0 + 0.5);
    // The negated comparison also catches NaN, which fails every comparison, so it too ends far
    // outside the grid and never reaches the cast.
    if (!(square > -1e8)) return -100000000;
    if (!(square < 1e8)) return 100000000;
    return static_cast<int32_t>(square);
}

// Converts a world length to whole rings, rounding halves up: 250 gives 3 and 40 gives 0. Negative
// lengths and NaN give 0, and the cap of 1000 keeps the cast in range.
int32_t WorldToRings(float world) {
    const float rings = std::round(world * 0.01f);
    if (!(rings > 0.0f)) return 0;
    return static_cast<int32_t>(std::min(rings, 1000.0f));
}

// Takes an occupant's footprint out of the grid while it lives.
class COccupantOut {
public:
    // A null occupant makes the guard do nothing. The pointer is kept, not a copy, so the occupant
    // must outlive the guard and stay unchanged; otherwise the destructor would add the footprint
    // back on other squares than it was taken from.
    COccupantOut(COccupationGrid& grid, const COccupationGrid::SOccupant* occupant)
        : m_Grid(grid), m_Occupant(occupant) {
        if (m_Occupant != nullptr) m_Grid.RemoveFootprint(m_Occupant->Cell.X, m_Occupant->Cell.Y, m_Occupant->BlockSize);
    }
    ~COccupantOut() {
        if (m_Occupant != nullptr) m_Grid.AddFootprint(m_Occupant->Cell.X, m_Occupant->Cell.Y, m_Occupant->BlockSize);
    }
    COccupantOut(const COccupantOut&) = delete;
    COccupantOut& operator=(const COccupantOut&) = delete;

private:
    COccupationGrid& m_Grid;
    const COccupationGrid::SOccupant* m_Occupant;
};

// Calls visit for each cell the spiral yields. The end is tested before the first visit too, so a
// walk that is over at once visits nothing.
template <class Visit>
void ForEachSpiralCell(const CSquareGridBounds& bounds, int32_t x, int32_t y, int32_t radius, int32_t startRing,
                       Visit&& visit) {
    if (bounds.Side <= 0) return;
    CSpiralPositionIterator it(bounds, x, y, radius, startRing);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) visit(cell);
}

}  // namespace

// Size 0 unlinks the entities and frees the cells without allocating new ones.
COccupationGrid::~COccupationGrid() { SetSize(0); }

// Drops all counts and links even when the size stays the same; nothing here links the entities
// again. A negative side is taken as 0, which leaves the grid without cells.
void COccupationGrid::SetSize(int32_t side) {
    if (m_Cells != nullptr) {
        const int64_t count = static_cast<int64_t>(m_Bounds.Side) * m_Bounds.Side;
        // Entities keep a pointer to their cell's list head, so they must be unlinked before the
        // array goes. The inner loop ends only because each unlinking takes the entity off the
        // front of the list.
        for (int64_t i = 0; i < count; ++i) {
            while (m_Cells[i].First != nullptr) m_Cells[i].First->UnlinkFromOccupationCell();
        }
        delete[] m_Cells;
        m_Cells = nullptr;
    }
    m_Bounds = CSquareGridBounds(std::max(side, 0));
    // The trailing parentheses start each cell with a zero count and an empty list. The cast comes
    // first so that the product is not computed in 32 bits.
    if (m_Bounds.Side > 0) m_Cells = new SCell[static_cast<size_t>(m_Bounds.Side) * m_Bounds.Side]();
}

// Cells lie row by row: with side 10, square (3, 2) is index 23. Outside squares give null, so
// callers may pass unchecked coordinates.
COccupationGrid::SCell* COccupationGrid::GetCell(int32_t x, int32_t y) {
    if (m_Cells == nullptr || !m_Bounds.IsInside(x, y)) return nullptr;
    return &m_Cells[static_cast<size_t>(y) * m_Bounds.Side + x];
}

CMovingEntity* COccupationGrid::GetFirstEntity(int32_t x, int32_t y) {
    SCell* cell = GetCell(x, y);
    return cell != nullptr ? cell->First : nullptr;
}

uint8_t COccupationGrid::GetCount(int32_t x, int32_t y) const {
    if (m_Cells == nullptr || !m_Bounds.IsInside(x, y)) return 0;
    return m_Cells[static_cast<size_t>(y) * m_Bounds.Side + x].Count;
}

// The count stops at 255, since wrapping to 0 would make a crowded square look free. Squares
// outside the grid are ignored.
void COccupationGrid::AddCount(int32_t x, int32_t y) {
    if (SCell* cell = GetCell(x, y); cell != nullptr && cell->Count < UINT8_MAX) ++cell->Count;
}

// Stops at 0, because wrapping to 255 would make an empty square look crowded.
void COccupationGrid::RemoveCount(int32_t x, int32_t y) {
    if (SCell* cell = GetCell(x, y); cell != nullptr && cell->Count > 0) --cell->Count;
}

// The block size serves as the spiral's radius. Removal must use the same square and size, or
// counts stay behind on some squares.
void COccupationGrid::AddFootprint(int32_t x, int32_t y, int32_t blockSize) {
    ForEachSpiralCell(m_Bounds, x, y, blockSize, 0, [&](const CGridPosition& c) { AddCount(c.X, c.Y); });
}

void COccupationGrid::RemoveFootprint(int32_t x, int32_t y, int32_t blockSize) {
    ForEachSpiralCell(m_Bounds, x, y, blockSize, 0, [&](const CGridPosition& c) { RemoveCount(c.X, c.Y); });
}

uint32_t COccupationGrid::SumCounts(int32_t x, int32_t y, int32_t radius, int32_t startRing) const {
    uint32_t sum = 0;
    ForEachSpiralCell(m_Bounds, x, y, radius, startRing, [&](const CGridPosition& c) { sum += GetCount(c.X, c.Y); });
    return sum;
}

// Outside either grid counts as blocked, which keeps searches on the map. With no blocking grid
// set, every square inside the bounds is open.
bool COccupationGrid::IsBlockedCell(int32_t x, int32_t y) const {
    if (!m_Bounds.IsInside(x, y)) return true;
    const EPath::CGrid* blocking = GetBlocking();
    if (blocking == nullptr) return false;
    return !blocking->IsInside(x, y) || EPath::IsBlockingCell(blocking->GetCell(x, y), false);
}

bool COccupationGrid::IsBlockedAt(const C2DVector& position) const {
    return IsBlockedCell(SquareOf(position.X), SquareOf(position.Y));
}

// GetCount answers 0 outside the grid, so it is the blocking test that rejects those squares.
bool COccupationGrid::IsFreeCell(int32_t x, int32_t y) const { return GetCount(x, y) == 0 && !IsBlockedCell(x, y); }

// True for an uncovered square, or one covered once with the entity at the head of its list. A
// single count from another unit's block does not pass for the entity, because that unit is not
// the one linked here.
bool COccupationGrid::IsOnlyEntityIn(int32_t x, int32_t y, const CMovingEntity* entity) const {
    if (m_Cells == nullptr || !m_Bounds.IsInside(x, y)) return false;
    const SCell& cell = m_Cells[static_cast<size_t>(y) * m_Bounds.Side + x];
    return cell.Count == 0 || (cell.Count == 1 && cell.First == entity);
}

// Without a view the answer is 0, so a search for sector 0 then accepts any free square.
uint32_t COccupationGrid::SectorAt(int32_t x, int32_t y, int32_t unitSize) const {
    return m_View != nullptr ? m_View->GetSectorAtCell(x, y, unitSize) : 0;
}

uint32_t COccupationGrid::PlayerSectorAt(uint32_t player, uint32_t type, int32_t x, int32_t y,
                                         int32_t unitSize) const {
    return m_View != nullptr ? m_View->GetPlayerSectorAt(player, type, x, y, unitSize) : 0;
}

// The predicate gets the current blocking grid before its test. The occupant's own footprint does
// not make the position count as taken.
bool COccupationGrid::IsPositionFree(const C2DVector& position, const SOccupant* occupant,
                                     EPath::IGridPositionPredicate* predicate) {
    COccupantOut out(*this, occupant);
    if (predicate != nullptr) predicate->SetGrid(GetBlocking());
    const int32_t x = SquareOf(position.X);
    const int32_t y = SquareOf(position.Y);
    if (!IsFreeCell(x, y)) return false;
    return predicate == nullptr || predicate->Test(x, y);
}

// Without a target the first accepted square in spiral order wins and the walk stops. With one,
// the whole radius is walked and the accepted square closest to the target is kept. On failure out
// is (0, 0), itself a valid square, so callers must go by the return value.
template <class Accept>
bool COccupationGrid::Search(const C2DVector& position, int32_t radius, CGridPosition& out, const C2DVector* target,
                             Accept&& accept) const {
    out = CGridPosition(0, 0);
    if (m_Bounds.Side <= 0) return false;
    int64_t aimX = 0;
    int64_t aimY = 0;
    if (target != nullptr) {
        aimX = SquareOf(target->X);
        aimY = SquareOf(target->Y);
    }
    // 64 bits are needed: a far target is clamped to 100000000 squares, and the square of that
    // does not fit in 32.
    int64_t best = INT64_MAX;
    bool found = false;
    CSpiralPositionIterator it(m_Bounds, position, radius, 0);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
        if (!accept(cell.X, cell.Y)) continue;
        if (target == nullptr) {
            out = cell;
            return true;
        }
        const int64_t dx = cell.X - aimX;
        const int64_t dy = cell.Y - aimY;
        // For a target at (10, 4), square (7, 0) scores 9 + 16 = 25. The strict comparison keeps
        // the earlier square in the spiral on a tie.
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
    // Must stand before the search so that the squares under the occupant can be found too; the
    // footprint returns on leaving the function.
    COccupantOut taken(*this, occupant);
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

// Looks only at blocking, so squares where units stand are accepted as well.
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

// Accepts any player sector but 0, unlike the search above, which wants one particular sector.
bool COccupationGrid::FindUnblockedCellWithPlayerSector(const C2DVector& position, int32_t radius,
                                                        CGridPosition& out, uint32_t player, uint32_t sectorType,
                                                        int32_t unitSize) const {
    return Search(position, radius, out, nullptr, [&](int32_t x, int32_t y) {
        return !IsBlockedCell(x, y) && PlayerSectorAt(player, sectorType, x, y, unitSize) != 0;
    });
}

// The radius is measured around position, while target only ranks the squares found, so the target
// may lie outside the radius or the grid.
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

// Allows for the entity's own presence through the list head instead of lifting its footprint, so
// the counts stay untouched and the method can be const.
bool COccupationGrid::IsFreeInSector(int32_t x, int32_t y, int32_t unitSize, uint32_t sector,
                                     const CMovingEntity* entity) const {
    return IsOnlyEntityIn(x, y, entity) && !IsBlockedCell(x, y) && SectorAt(x, y, unitSize) == sector;
}

bool COccupationGrid::IsFreeInPlayerSector(int32_t x, int32_t y, int32_t unitSize, uint32_t player,
                                           uint32_t sectorType, uint32_t playerSector,
                                           const CMovingEntity* entity) const {
    return IsOnlyEntityIn(x, y, entity) && !IsBlockedCell(x, y) &&
           PlayerSectorAt(player, sectorType, x, y, unitSize) == playerSector;
}

// The iterator stands on the first entity found, if there is one, as soon as it is built.
NearbyCellIterator::NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, int32_t radius,
                                       int32_t startRing)
    : m_Grid(grid),
      m_Spiral(grid.GetBounds(), SquareOf(position.X), SquareOf(position.Y), radius, startRing) {
    NearbyCellIteratorFirst();
}

NearbyCellIterator::NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, float radius,
                                       float startRing)
    : NearbyCellIterator(grid, position, WorldToRings(radius), WorldToRings(startRing)) {}

void NearbyCellIterator::NearbyCellIteratorFirst() {
    m_Current = nullptr;
    if (IsExhausted()) return;
    m_Position = m_Spiral.GetFirstCell();
    if (IsExhausted()) return;
    m_Cell = m_Grid.GetSide() * m_Position.Y + m_Position.X;
    m_Current = m_Grid.GetFirstEntity(m_Position.X, m_Position.Y);
    // Returns at once when the first cell holds an entity; otherwise moves on to the next occupied
    // one.
    SkipEmptyCells();
}

// Moves to the first entity of the next occupied cell, unless one is already current. When no cell
// is left, the current entity stays null.
void NearbyCellIterator::SkipEmptyCells() {
    if (m_Current != nullptr) return;
    // The spiral's walk over the cells inside the grid, with the cells looked
    // at in place: most of them are empty.
    const CSpiralPositionIterator::SOffset* offsets = CSpiralPositionIterator::GetOffsetTable();
    const CGridPosition centre = m_Spiral.GetCentre();
    const CSquareGridBounds& bounds = m_Grid.GetBounds();
    const int32_t end = m_Spiral.GetEndIndex();
    // Starts one past the current index, as the current cell was empty or its list has been walked
    // to the end.
    for (int32_t index = m_Spiral.GetCurrentIndex() + 1; index < end; ++index) {
        const int32_t x = centre.X + offsets[index].Dx;
        const int32_t y = centre.Y + offsets[index].Dy;
        // Part of the spiral can hang over the map's edge; those offsets are passed over without
        // ending the walk.
        if (!bounds.IsInside(x, y)) continue;
        CMovingEntity* first = m_Grid.GetFirstEntity(x, y);
        if (first == nullptr) continue;
        m_Spiral.SkipTo(index);
        m_Position = CGridPosition(x, y);
        m_Cell = m_Grid.GetSide() * y + x;
        m_Current = first;
        return;
    }
    // Exhausted, as the spiral's Next leaves it.
    m_Spiral.SkipTo(end);
    m_Position = centre;
    m_Cell = 0;
}

// Follows the list within the cell first and goes on along the spiral when it ends. The link is
// read from the current entity, so that entity must still exist and be linked in its cell at this
// call.
void NearbyCellIterator::NearbyCellIteratorNext() {
    if (IsExhausted()) return;
    m_Current = m_Current != nullptr ? m_Current->GetNextInOccupationCell() : nullptr;
    SkipEmptyCells();
}

}  // namespace EGL
