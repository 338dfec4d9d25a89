// The landscape's square searches: rings of squares around a start square,
// each tested by a grid-position predicate, nearest ring first.

#include <algorithm>
#include <cmath>

#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

namespace {

// Bits 1, 2 and 3 of the host's access categories are set, so entities of category 0 and of 4
// upwards are not visited.
constexpr uint32_t kSearchMovingMask = 0xE;  // soldiers, attackable settlers, settlers
// Bounds the entity query, not the clearance. The host is asked for entities within this distance
// of the square, so one heading for the square from farther away is not considered.
constexpr float kSearchMovingRange = 4000.0f;
// Last ring of the free-position searches. The radius given to those searches is the clearance to
// moving entities and does not widen the search.
constexpr int32_t kSearchFreeRings = 50;

// Converts a world length to squares with the caller's rounding. FindCornerSquare also uses it for
// single coordinates, so the result is not clamped here; callers that need at least one ring raise
// it to 1 themselves.
int32_t RingsOf(float radius, int32_t mode) { return CCoordConverter::WorldToGridCoord(radius, mode); }

// Unblocked (removable blocking counts), free of moving entities and, when
// asked, not repelling.
class CFreeSquarePredicate final : public EPath::IGridPositionPredicate {
public:
    CFreeSquarePredicate(const CLandscape& landscape, uint32_t ignore, float radius, bool current, bool repelling)
        : m_Landscape(landscape), m_Ignore(ignore), m_Radius(radius), m_Current(current), m_Repelling(repelling) {}
    // The tests run from cheap to costly: the bounds check has to come before GetCell, and the
    // entity check goes last because it queries the host for each square that gets that far.
    bool Test(int32_t column, int32_t row) override {
        const EPath::CGrid& grid = m_Landscape.GetGrid();
        if (!grid.IsInside(column, row)) return false;
        const uint32_t w = grid.GetCell(column, row);
        if (EPath::IsBlockingCell(w, false)) return false;
        if (m_Repelling && (w & EPath::CellRepelling) != 0) return false;
        return m_Landscape.IsSquareFreeOfMovingEntities(column, row, m_Ignore, m_Radius, m_Current);
    }

private:
    const CLandscape& m_Landscape;
    uint32_t m_Ignore;
    float m_Radius;
    bool m_Current;
    bool m_Repelling;
};

// Every square of the (2n - 1) x (2n - 1) block around the square lies
// inside, is unblocked and is not repelling.
class CNonRepellingSquarePredicate final : public EPath::IGridPositionPredicate {
public:
    // The sign of the half size does not matter. With 2 the loops in Test run from -1 to +1, a 3 x
    // 3 block; with 1 they cover the square alone; with 0 they do not run, so any square passes
    // once a grid is set.
    explicit CNonRepellingSquarePredicate(int32_t halfSize) : m_HalfSize(std::abs(halfSize)) {}
    bool Test(int32_t column, int32_t row) override {
        // The grid comes from SetGrid of the base class; until it is set, no square passes.
        if (m_Grid == nullptr) return false;
        for (int32_t y = row - m_HalfSize + 1; y <= row + m_HalfSize - 1; ++y) {
            for (int32_t x = column - m_HalfSize + 1; x <= column + m_HalfSize - 1; ++x) {
                if (!m_Grid->IsInside(x, y)) return false;
                const uint32_t w = m_Grid->GetCell(x, y);
                if (EPath::IsBlockingCell(w, false) || (w & EPath::CellRepelling) != 0) return false;
            }
        }
        return true;
    }

private:
    int32_t m_HalfSize;
};

}  // namespace

// Tests the clearance around one square. Targets count because a unit under way will soon stand
// there; current positions count only on request. Without a host there are no entities to ask
// about, so the square is free. The comparison is strict: with radius 100 an entity exactly 100
// units away does not block, and with radius 0 nothing does.
bool CLandscape::IsSquareFreeOfMovingEntities(int32_t column, int32_t row, uint32_t entityToIgnore, float radius,
                                              bool checkCurrentPositions) const {
    ILandscapeHost* host = GetHost();
    if (host == nullptr) return true;
    const C2DVector square = GridToWorldPos(CGridPosition(column, row));
    const float squared = radius * radius;
    bool free = true;
    host->ForEachEntityNear(square, kSearchMovingRange, kSearchMovingMask, [&](ILandscapeEntity& e) {
        // The visitor cannot stop the host's walk, so once a blocker is found the remaining
        // entities are skipped here.
        if (!free || !e.IsMovingEntity() || e.GetEntityID() == entityToIgnore) return;
        if (e.GetLandscapeTargetPosition().GetSquaredDistance(square) < squared ||
            (checkCurrentPositions && e.GetLandscapePosition().GetSquaredDistance(square) < squared)) {
            free = false;
        }
    });
    return free;
}

// The search begins at ring 0, so the start square can be the answer, and it too is returned as
// its square position rather than the exact one given. On failure out is left untouched, so
// callers must look at the result.
bool CLandscape::FindNearestPositionWithPredicate(const C2DVector& position, float radius,
                                                  EPath::IGridPositionPredicate& predicate, C2DVector& out) const {
    if (GetGrid().GetCellCount() == 0) return false;
    const CGridPosition start = WorldToGridPos(position);
    int32_t x = 0;
    int32_t y = 0;
    // A radius of 0 still lets the search reach ring 1.
    const int32_t last = std::max(RingsOf(radius, WorldToGridCeiling), 1);
    if (!EPath::FindGridPositionNear(GetGrid(), start.X, start.Y, x, y, 0, last, predicate)) return false;
    out = GridToWorldPos(CGridPosition(x, y));
    return true;
}

// Falls back to the given position when the start lies outside the grid, the ring range is empty
// or nothing is found. There is no return value, so the caller cannot tell these cases apart.
void CLandscape::FindNearestUnblockedPosition(C2DVector& out, const C2DVector& position, float maxRadius,
                                              int32_t maxRounding, float minRadius, int32_t minRounding) const {
    out = position;
    const CGridPosition start = WorldToGridPos(position);
    if (!GetGrid().IsInside(start.X, start.Y)) return;
    const int32_t first = std::max(RingsOf(minRadius, minRounding), 1);
    const int32_t last = std::max(RingsOf(maxRadius, maxRounding), 1);
    if (first > last) return;
    int32_t x = 0;
    int32_t y = 0;
    // The ring limits go in as last, first here, while FindGridPositionNear takes first, last.
    if (EPath::FindUnblockedGridPositionNear(GetGrid(), start.X, start.Y, x, y, last, first)) {
        out = GridToWorldPos(CGridPosition(x, y));
    }
}

// The rings run around position, but the torus lies around torusCentre, and CInTorus applies that
// limit together with the caller's predicate. The two points may differ; the ring range still
// comes from the radii alone. Without a hit, out keeps the given position.
void CLandscape::FindPositionInTorus(C2DVector& out, const C2DVector& position, const C2DVector& torusCentre,
                                     EPath::IGridPositionPredicate* predicate, float outerRadius,
                                     float innerRadius) const {
    out = position;
    const CGridPosition start = WorldToGridPos(position);
    if (!GetGrid().IsInside(start.X, start.Y)) return;
    const int32_t first = std::max(RingsOf(innerRadius, WorldToGridCeiling), 1);
    const int32_t last = std::max(RingsOf(outerRadius, WorldToGridFloor), 1);
    // Inner rounds up and outer rounds down, so a thin torus can leave no ring: radii worth 2.3
    // and 2.8 squares give first 3 and last 2, and nothing is searched.
    if (first > last) return;
    CInTorus torus(torusCentre, innerRadius, outerRadius, predicate);
    int32_t x = 0;
    int32_t y = 0;
    if (EPath::FindGridPositionNear(GetGrid(), start.X, start.Y, x, y, first, last, torus)) {
        out = GridToWorldPos(CGridPosition(x, y));
    }
}

void CLandscape::FindUnblockedPositionForSizeInTorus(C2DVector& out, const C2DVector& position,
                                                     const C2DVector& torusCentre, int32_t unitSize,
                                                     float outerRadius, float innerRadius) const {
    CUnblockedWithSize size(*this, unitSize);
    FindPositionInTorus(out, position, torusCentre, &size, outerRadius, innerRadius);
}

void CLandscape::FindNonRepellingSquareNear(C2DVector& out, const C2DVector& position, float blockSize,
                                            float radius) const {
    // Unlike the other searches, failure gives (0, 0) here and not the given position.
    out = C2DVector(0.0f, 0.0f);
    const CGridPosition start = WorldToGridPos(position);
    if (!GetGrid().IsInside(start.X, start.Y)) return;
    CNonRepellingSquarePredicate predicate(RingsOf(blockSize, WorldToGridCeiling));
    int32_t x = 0;
    int32_t y = 0;
    // The last ring is not raised to 1, so a radius of 0 ends the search at ring 0.
    if (EPath::FindGridPositionNear(GetGrid(), start.X, start.Y, x, y, 0, RingsOf(radius, WorldToGridCeiling),
                                    predicate)) {
        out = GridToWorldPos(CGridPosition(x, y));
    }
}

void CLandscape::FindFreePositionNear(C2DVector& out, const C2DVector& position, uint32_t entityToIgnore,
                                      float radius) const {
    // Passes false for the current positions, so an entity counts by where it is heading.
    FindFreePositionNearEx(out, false, position, entityToIgnore, radius);
}

namespace {

// The free-position searches: the start square itself keeps the exact
// position; another found square gives its square position.
void FindFreeSquare(const CLandscape& landscape, C2DVector& out, const C2DVector& position,
                    EPath::IGridPositionPredicate& predicate) {
    // The default also stands when no square is found, so an unchanged position means either that
    // the start is free or that the search failed.
    out = position;
    const EPath::CGrid& grid = landscape.GetGrid();
    if (grid.GetCellCount() == 0) return;
    const CGridPosition start = CCoordConverter::WorldToGridPos(position);
    int32_t x = 0;
    int32_t y = 0;
    if (!EPath::FindGridPositionNear(grid, start.X, start.Y, x, y, 0, kSearchFreeRings, predicate)) return;
    // Converting the start square back would shift a unit that already stands well, so just a
    // different square replaces the position.
    if ((x != start.X || y != start.Y) && grid.IsInside(x, y)) out = CCoordConverter::GridToWorldPos(CGridPosition(x, y));
}

}  // namespace

void CLandscape::FindFreePositionNearEx(C2DVector& out, bool checkCurrentPositions, const C2DVector& position,
                                        uint32_t entityToIgnore, float radius) const {
    // The radius is squared later, so -100 would act like 100. Clamped to 0, it turns the
    // clearance test off instead.
    CFreeSquarePredicate predicate(*this, entityToIgnore, std::max(radius, 0.0f), checkCurrentPositions, false);
    FindFreeSquare(*this, out, position, predicate);
}

void CLandscape::FindNonRepellingPositionNear(C2DVector& out, const C2DVector& position, uint32_t entityToIgnore,
                                              float radius) const {
    CFreeSquarePredicate predicate(*this, entityToIgnore, std::max(radius, 0.0f), false, true);
    FindFreeSquare(*this, out, position, predicate);
}

// Tries the four grid points around the position in a fixed order and takes the first that passes,
// which need not be the nearest. For a position at 5.9, 7.2 squares the order is (5, 7), (5, 8),
// (6, 8), (6, 7). On failure both outputs are -1.
bool CLandscape::FindCornerSquare(const C2DVector& position, EPath::IGridPositionPredicate& predicate,
                                  int32_t& outColumn, int32_t& outRow) const {
    outColumn = -1;
    outRow = -1;
    const int32_t x = RingsOf(position.X, WorldToGridFloor);
    const int32_t y = RingsOf(position.Y, WorldToGridFloor);
    const EPath::CGrid& grid = GetGrid();
    if (!grid.IsInside(x, y)) return false;
    // The predicate is called directly here and not through a grid search, so it must be given its
    // grid first.
    predicate.SetGrid(&grid);
    const int32_t corners[4][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
    for (const auto& c : corners) {
        // Only the first corner is known to be inside; at the upper edges the + 1 corners can fall
        // outside the grid.
        if (grid.IsInside(c[0], c[1]) && predicate.Test(c[0], c[1])) {
            outColumn = c[0];
            outRow = c[1];
            return true;
        }
    }
    return false;
}

bool CLandscape::FindUnblockedCornerSquare(const C2DVector& position, int32_t unitSize, int32_t& outColumn,
                                           int32_t& outRow) const {
    CUnblockedWithSize size(*this, unitSize);
    return FindCornerSquare(position, size, outColumn, outRow);
}

}  // namespace EGL
