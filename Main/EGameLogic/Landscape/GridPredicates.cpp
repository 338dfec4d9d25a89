/*
 * Answers yes-or-no questions about single squares of the blocking grid for the square searches:
 * ring distance, unit size, repelling mark, water, building areas, room among units and nearness
 * to areas. The area predicates turn their shapes into row runs once, at construction, and Test
 * then just shifts them to the square asked about. CFreePosition and CWithinProximity instead fill
 * a fixed window around their centre at the first Test after a change and answer from it. A
 * predicate without a grid falls back to the logic landscape, and what happens when that is absent
 * too differs from one to the next.
 */
#include "EGameLogic/Landscape/GridPredicates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

namespace {

constexpr uint32_t kMovingCategories = 0x7E;

C2DVector SquarePosition(int32_t column, int32_t row) {
    return C2DVector(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
}

CGridPosition NearestSquare(const C2DVector& position) {
    CGridPosition cell;
    cell.SetGridPositionFromWorld(position);
    return cell;
}

// The grid given, else the logic landscape's blocking grid.
const EPath::CGrid* GridOrLandscape(const EPath::CGrid* grid) {
    // Null comes back when there is neither a grid nor a logic landscape, so callers must check
    // the result before using it.
    if (grid != nullptr) return grid;
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr ? &landscape->GetGrid() : nullptr;
}

// The disk of radius r around (i, j) of a window of the side: the centre,
// then the squares nearer than r, nearest first, those inside the window.
template <class Visit>
bool ForEachDiskSquare(int32_t side, int32_t i, int32_t j, int32_t r, Visit&& visit) {
    // A false from visit ends the walk and is passed on, so callers can tell a disk walked to its
    // end from one cut short.
    CSpiralPositionIterator it(CSquareGridBounds(side), i, j, r, 0);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
        if (!visit(cell.X, cell.Y)) return false;
    }
    return true;
}

// Marks every moving entity of the search around a free-position
// predicate's centre; counts nothing.
class COccupiedPositionsMarker : public IEntitySearchPredicate {
public:
    COccupiedPositionsMarker(CFreePosition& window, const CEntity* skip) : m_Window(window), m_Skip(skip) {}
    bool Consider(CEntity* entity) override {
        // The skipped entity is known by its address; usually it is the one the place is sought
        // for, which must not block itself.
        if (entity == m_Skip) return true;
        const int32_t radius = entity->GetBlockSize();
        const C2DVector position = entity->GetPosition();
        m_Window.MarkPosition(position, radius);
        // A unit on its way also holds the square it walks to.
        const CMovingEntity* unit = entity->AsMovingEntity();
        if (unit == nullptr) return true;
        const C2DVector target = unit->TargetPos;
        // The tolerance is far below the spacing of floats at map scale, so in practice this asks
        // whether the target differs at all. For a unit standing on its target a second disk would
        // repeat the first.
        if (std::fabs(target.X - position.X) > 1e-10f || std::fabs(target.Y - position.Y) > 1e-10f) {
            m_Window.MarkPosition(target, radius);
        }
        return true;
    }

private:
    CFreePosition& m_Window;
    const CEntity* m_Skip;
};

}  // namespace

// ---- conjunction, torus, marks --------------------------------------------------

bool CGridPredicateConjunction::Test(int32_t column, int32_t row) {
    // Stops at the first refusal, so later members are not asked. Adding cheap members first
    // spares the costly ones, such as a CFreePosition that has yet to collect its marks.
    for (EPath::IGridPositionPredicate* member : m_Members) {
        if (!member->Test(column, row)) return false;
    }
    return true;
}

void CGridPredicateConjunction::SetGrid(const EPath::CGrid* grid) {
    for (EPath::IGridPositionPredicate* member : m_Members) member->SetGrid(grid);
}

// Compares squared distances, so no root is taken, and both limits belong to the ring. With centre
// (0, 0) and outer 500 the square (3, 4) lies at (300, 400): 250000 is not above 250000, so it
// passes. The inner predicate is asked after the ring test has passed.
bool CInTorus::Test(int32_t column, int32_t row) {
    const float d = m_Centre.GetSquaredDistance(SquarePosition(column, row));
    if (d < m_Inner2 || d > m_Outer2) return false;
    return m_Predicate == nullptr || m_Predicate->Test(column, row);
}

// Keeps the grid for itself and hands it on, so the inner predicate judges the same grid.
void CInTorus::SetGrid(const EPath::CGrid* grid) {
    IGridPositionPredicate::SetGrid(grid);
    if (m_Predicate != nullptr) m_Predicate->SetGrid(grid);
}

// The logic landscape is looked up here and not again; if there is none at this moment, Test
// refuses each square.
CUnblockedWithSize::CUnblockedWithSize(int32_t unitSize) : m_Landscape(GetLogicLandscape()), m_UnitSize(unitSize) {}

bool CUnblockedWithSize::Test(int32_t column, int32_t row) {
    // The bounds check must come before the size lookup, which takes the square as given.
    if (m_Landscape == nullptr || !m_Landscape->GetGrid().IsInside(column, row)) return false;
    return static_cast<int32_t>(m_Landscape->GetMaxUnitSizeAt(column, row)) >= m_UnitSize;
}

bool CNonRepelling::Test(int32_t column, int32_t row) {
    // The fallback grid is stored, so later calls keep using the grid found at the first Test.
    if (m_Grid == nullptr) SetGrid(GridOrLandscape(nullptr));
    if (m_Grid == nullptr || !m_Grid->IsInside(column, row)) return false;
    return (m_Grid->GetCell(column, row) & EPath::CellRepelling) == 0;
}

bool CNonWater::Test(int32_t column, int32_t row) {
    if (m_Grid == nullptr) SetGrid(GridOrLandscape(nullptr));
    if (m_Grid == nullptr || !m_Grid->IsInside(column, row)) return false;
    const uint32_t w = m_Grid->GetCell(column, row);
    // The bridge is tested before the water bits, so a bridged square passes even when it also
    // carries water.
    if (w & EPath::CellBridge) return true;
    return (w & (EPath::CellShallowWater | EPath::CellDeepWater)) == 0;
}

// ---- areas -----------------------------------------------------------------------

CUnblockedAreasPredicate::CUnblockedAreasPredicate(CAreaList areas, float orientation, bool allowRemovable)
    : m_AllowRemovable(allowRemovable) {
    // The orientation is worked into the runs here, so Test need not turn anything. Runs are
    // copied out of the shape handle and stay valid after it is gone. Squares shared by two areas
    // appear twice, which does not alter an all-must-pass test.
    for (const CBlockingRect& area : areas) {
        const CRectangleAreaDefinitionCache::CHandle shape =
            LookupRectangleAreaDefinition(area.Blocked1, area.Blocked2, orientation);
        for (const SCellRun& run : shape.GetRuns()) m_Runs.push_back({run.Y, run.X, run.Count});
    }
}

template <class Visit>
bool CUnblockedAreasPredicate::ForEachSquare(int32_t column, int32_t row, Visit&& visit) const {
    // A run with column offset -1 and count 3 placed at column 10 visits columns 9, 10 and 11; a
    // count of zero or less visits none.
    for (const SRun& run : m_Runs) {
        for (int32_t step = 0; step < run.Count; ++step) {
            if (!visit(column + run.ColumnOffset + step, row + run.RowOffset)) return false;
        }
    }
    return true;
}

bool CUnblockedAreasPredicate::Test(int32_t column, int32_t row) {
    const EPath::CGrid* grid = GridOrLandscape(m_Grid);
    // With no grid at all, only a predicate without runs accepts.
    if (grid == nullptr) return m_Runs.empty();
    return ForEachSquare(column, row, [&](int32_t x, int32_t y) {
        return grid->IsInside(x, y) && !EPath::IsBlockingCell(grid->GetCell(x, y), m_AllowRemovable);
    });
}

// Unlike the base class test, squares outside the grid do not refuse, and neither does a missing
// grid.
bool CPredicateBuildingAreaFree::Test(int32_t column, int32_t row) {
    const EPath::CGrid* grid = GridOrLandscape(m_Grid);
    if (grid == nullptr) return true;
    // Squares outside the grid pass, so each run is clipped to it.
    const int32_t side = grid->GetSide();
    const uint32_t* cells = grid->GetCells();
    for (const SRun& run : m_Runs) {
        const int32_t y = row + run.RowOffset;
        if (y < 0 || y >= side || run.Count <= 0) continue;
        const int32_t first = column + run.ColumnOffset;
        // Clips the run to the columns of the grid: a first column of -2 with count 5 leaves
        // columns 0 to 2. A run wholly outside gives x0 >= x1, and both loops below do nothing.
        const int32_t x0 = std::max(first, 0);
        const int32_t x1 = std::min(first + run.Count, side);
        const uint32_t* words = cells + grid->GetIndex(0, y);
        // Squares with none of these bits pass whatever else they carry.
        constexpr uint32_t kMayRefuse = EPath::CellBlocked | EPath::CellRemovable | EPath::CellFullyBlocked |
                                        EPath::CellDeepWater | EPath::CellShallowWater | EPath::CellBuildBlocked;
        // Joins the bits of the whole run so that a clear stretch is passed without judging each
        // square. A bit that can make the second loop refuse must also be in kMayRefuse, or this
        // shortcut would let it through.
        uint32_t any = 0;
        for (int32_t x = x0; x < x1; ++x) any |= words[x];
        if ((any & kMayRefuse) == 0) continue;
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t w = words[x];
            const bool buildBlocked = (w & EPath::CellBuildBlocked) != 0;
            // Build-blocked and blocking together mean another building stands here, which passes;
            // this check uses false whatever m_AllowRemovable says.
            if (buildBlocked && EPath::IsBlockingCell(w, false)) continue;
            if (buildBlocked ? (w & EPath::CellRepelling) == 0 : EPath::IsBlockingCell(w, m_AllowRemovable)) {
                return false;
            }
        }
    }
    return true;
}

// ---- free position -----------------------------------------------------------------

CFreePosition::CFreePosition(const C2DVector& centre, int32_t searchRadius, int32_t markRadius, const CEntity* skip,
                             int32_t margin)
    : m_Centre(centre),
      m_CollectRadius(std::max(searchRadius, markRadius) + margin),
      m_Skip(skip),
      m_MarkRadius(std::max(markRadius, 1)) {
    // The window begins half its side before the centre but not below 0. A centre square of (10,
    // 200) gives the origin (0, 136), so the window spans columns 0 to 127 and rows 136 to 263.
    const CGridPosition centreSquare = NearestSquare(centre);
    m_Origin = CGridPosition(std::max(centreSquare.X - kWindow / 2, 0), std::max(centreSquare.Y - kWindow / 2, 0));
}

// Nothing is marked yet; the flag makes the next Test rebuild with this circle included.
void CFreePosition::AddOccupiedCircle(const C2DVector& position, int32_t radius) {
    m_Circles.push_back({position, radius});
    m_Dirty = true;
}

void CFreePosition::MarkPosition(const C2DVector& position, int32_t radius) {
    const CGridPosition square = NearestSquare(position);
    // The position is shifted into window coordinates and disk squares beyond the window are
    // dropped. Square (5, 1) has bit number 1 * 128 + 5 = 133, which is bit 5 of word 2; IsMarked
    // must use the same numbering.
    ForEachDiskSquare(kWindow, square.X - m_Origin.X, square.Y - m_Origin.Y, radius, [&](int32_t i, int32_t j) {
        m_Bits[static_cast<size_t>(j * kWindow + i) / 64] |= uint64_t{1} << ((j * kWindow + i) % 64);
        return true;
    });
}

void CFreePosition::Rebuild() {
    // The marker belongs to this rebuild alone, so a search started from
    // inside another rebuild cannot disturb its window.
    COccupiedPositionsMarker marker(*this, m_Skip);
    // Turns squares into world units and caps the result at the largest range an entity search
    // allows.
    const float radius = std::min(static_cast<float>(m_CollectRadius) * 100.0f, GetMaxEntitySearchRange());
    FindEntitiesInRange(marker, m_Centre, radius, kMovingCategories, nullptr);
    for (const SCircle& circle : m_Circles) MarkPosition(circle.Position, circle.Radius);
}

bool CFreePosition::Test(int32_t column, int32_t row) {
    if (m_Dirty) {
        // Cleared before the rebuild, so a Test reached from within it would not start another
        // one.
        m_Dirty = false;
        Rebuild();
    }
    const int32_t i = column - m_Origin.X;
    const int32_t j = row - m_Origin.Y;
    if (!CSquareGridBounds(kWindow).IsInside(i, j)) return false;
    // Passes when no square of the mark disk is taken; the part of the disk beyond the window is
    // not looked at.
    return ForEachDiskSquare(kWindow, i, j, m_MarkRadius, [&](int32_t x, int32_t y) { return !IsMarked(x, y); });
}

// ---- proximity ------------------------------------------------------------------------

CWithinProximity::CWithinProximity(const C2DVector& centre, float orientation, int32_t proximityRadius)
    : m_Radius(proximityRadius), m_Centre(centre) {
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    float o = std::fmod(orientation, kTurn);
    // fmod keeps the sign of its first argument, so a negative angle is lifted by one turn: -90
    // degrees becomes 270. The second fmod catches a tiny negative angle whose sum rounds to a
    // full turn and makes it 0.
    if (o < 0.0f) o = std::fmod(o + kTurn, kTurn);
    m_Orientation = o;
    const CGridPosition centreSquare = NearestSquare(centre);
    m_Origin = CGridPosition(std::max(centreSquare.X - kWindow / 2, 0), std::max(centreSquare.Y - kWindow / 2, 0));
}

void CWithinProximity::AddArea(const C2DVector& a, const C2DVector& b) {
    // Both coordinates must agree for the area to count as empty; a mere line is kept.
    if (std::fabs(a.X - b.X) <= 1e-10f && std::fabs(a.Y - b.Y) <= 1e-10f) return;
    for (const auto& area : m_Areas) {
        // Corners are compared exactly and in order, so the same area with its corners swapped is
        // added again. That raises the counts but not the answer, as Test asks just for a nonzero
        // count.
        if (area.first.X == a.X && area.first.Y == a.Y && area.second.X == b.X && area.second.Y == b.Y) return;
    }
    m_Areas.emplace_back(a, b);
    m_Dirty = true;
}

void CWithinProximity::Rebuild() {
    const EPath::CGrid* grid = GridOrLandscape(m_Grid);
    const CGridPosition centreSquare = NearestSquare(m_Centre);
    // Leaving early keeps the counts at zero, so nothing passes; the same holds for a radius
    // outside 1 to 63.
    if (grid == nullptr || !grid->IsInside(centreSquare.X, centreSquare.Y) || m_Areas.empty()) return;
    if (m_Radius <= 0 || m_Radius >= 64) return;
    for (const auto& area : m_Areas) {
        ForEachCellOfAreaWalk(m_Centre, area.first, area.second, m_Orientation, [&](int32_t x, int32_t y) {
            if (!grid->IsInside(x, y)) return;
            const int32_t i = x - m_Origin.X;
            const int32_t j = y - m_Origin.Y;
            // An area square outside the window is dropped with its whole disk, even where that
            // disk would reach back inside.
            if (!CSquareGridBounds(kWindow).IsInside(i, j)) return;
            ForEachDiskSquare(kWindow, i, j, m_Radius, [&](int32_t u, int32_t v) {
                ++m_Counts[v * kWindow + u];
                return true;
            });
        });
    }
}

bool CWithinProximity::Test(int32_t column, int32_t row) {
    if (m_Dirty) {
        m_Dirty = false;
        Rebuild();
    }
    const int32_t i = column - m_Origin.X;
    const int32_t j = row - m_Origin.Y;
    return CSquareGridBounds(kWindow).IsInside(i, j) && m_Counts[j * kWindow + i] != 0;
}

}  // namespace EGL
