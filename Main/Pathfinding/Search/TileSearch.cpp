/*
 * Finds a route over the tiles of a tiling with an A* whose state lives in one static set of
 * tables indexed by tile id. TileSearch checks its input, lets a best-effort search give up early
 * when it could only end where it began, then expands tiles from an indexed heap until a link
 * leads to the goal tile. The route is read back through the parent table, so the waypoints are
 * written from the goal towards the start. Every call overwrites the tables, so searches must not
 * overlap, and the cost and filter callbacks must not start another one.
 */
#include "Pathfinding/Search/TileSearch.h"

#include <cstdlib>
#include <cstring>

#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Search/AStar64.h"
#include "Pathfinding/Search/IndexedHeap.h"
#include "Pathfinding/Search/Waypoints.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EPath {
namespace {

// Tile ids index the tables directly and so must stay below this; they also fit the uint16_t
// parents and heap items.
constexpr uint32_t kTiles = 32768;
constexpr uint32_t kMaxPathSteps = 32768;

// The process-wide tables of the tile search.
struct STileTables {
    int32_t Costs[kTiles];
    uint16_t Parents[kTiles];
    int32_t HeapSlot[kTiles];  // 0: not in the heap
    // A tile's cost and parent mean something only while its bit is set here; otherwise they are
    // left over from an earlier search.
    uint64_t Seen[kTiles / 64];
    // Set when a tile is taken from the heap and cleared when a cheaper way puts it back. A seen
    // tile that is not closed is in the heap.
    uint64_t Closed[kTiles / 64];
    STileOpenKey HeapKeys[kTiles + 1];
    uint16_t HeapTiles[kTiles + 1];
    uint32_t HeapCount;
    uint32_t Expansions;
};

STileTables& TileTables() {
    static STileTables tables;
    return tables;
}

bool TestTileBit(const uint64_t* bits, uint32_t i) { return (bits[i >> 6] >> (i & 63)) & 1u; }
void SetTileBit(uint64_t* bits, uint32_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
void ClearTileBit(uint64_t* bits, uint32_t i) { bits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

using CTileHeap = TIndexedHeap<uint16_t, int32_t, 0, STileOpenKey>;

// The view holds pointers into the tables and a reference to HeapCount, so a temporary one still
// changes the tables themselves.
CTileHeap Heap(STileTables& t) { return {t.HeapKeys, t.HeapTiles, t.HeapSlot, t.HeapCount}; }

void Push(STileTables& t, int32_t g, int32_t h, uint16_t tile, uint32_t anchor) {
    Heap(t).Push(STileOpenKey{TileHeapKey(g, h), anchor}, tile);
}

void Remove(STileTables& t, uint32_t slot) { Heap(t).Remove(slot); }

void AxisDistances(uint32_t a, uint32_t b, int32_t& small, int32_t& large) {
    const int32_t dx = std::abs(CellX(a) - CellX(b));
    const int32_t dy = std::abs(CellY(a) - CellY(b));
    small = dx < dy ? dx : dy;
    large = dx < dy ? dy : dx;
}

bool AllowedClass(const STile& tile, uint32_t mode) {
    const uint32_t c = tile.GetClass();
    if (c == STile::kClassLand) return true;
    return c == STile::kClassOwnedLand && mode == 2;
}

// The widest box around the goal a best-effort search looks through before
// it explores: beyond it the exploration costs less than the look.
constexpr int32_t kMaxNearerBoxRadius = 32;

// Whether a best-effort search from the start tile can end anywhere but at
// it: the goal's tile or a tile whose anchor is nearer the goal than the
// start's can be entered.  An anchor is a cell of its own tile, and an
// anchor nearer than the start's lies within the box of the radius around
// the goal.
bool MayEndAwayFromStart(uint32_t startTile, int32_t startH, uint32_t goalCell, uint32_t goalTile, int32_t radius,
                         uint32_t mode, const CGrid& grid, const ITiling& tiling, TileFilterFunction filter,
                         void* filterContext) {
    // These are the conditions the main loop puts on a linked tile. Keep the two in step, or the
    // early exit could refuse a search that would have got somewhere.
    const auto enterable = [&](uint32_t id) {
        const STile* tile = tiling.GetTile(id);
        return tile != nullptr && tile->IsInUse() && AllowedClass(*tile, mode) &&
               (filter == nullptr || filter(id, *tile, filterContext));
    };
    if (goalTile != 0 && enterable(goalTile)) return true;
    const int32_t gx = CellX(goalCell);
    const int32_t gy = CellY(goalCell);
    for (int32_t y = gy - radius; y <= gy + radius; ++y) {
        for (int32_t x = gx - radius; x <= gx + radius; ++x) {
            if (!grid.IsInside(x, y)) continue;
            const uint32_t id = tiling.GetTileAt(grid.GetIndex(x, y));
            if (id == 0 || id == startTile) continue;
            const STile* tile = tiling.GetTile(id);
            // The distance is compared before the filter is called, because a tile comes up once
            // for each of its cells in the box.
            if (tile != nullptr && TileHeuristic(tile->Anchor, goalCell) < startH && enterable(id)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int32_t TileHeuristic(uint32_t cellA, uint32_t cellB) {
    int32_t a = 0;
    int32_t b = 0;
    AxisDistances(cellA, cellB, a, b);
    return 6 * b + 2 * a;
}

// With anchors 10 and 4 apart the base cost is 3 * 10 + 4 = 34. It stays 34 from 49 roads up or
// without a road grid, is 68 for 25 to 48 roads and 136 below 25, while TileHeuristic gives 68 for
// the same pair. On good roads the estimate therefore exceeds the real cost, and routes need not
// be optimal.
int32_t DefaultTileCost(const STile& from, const STile& to, void* roadSquares) {
    int32_t a = 0;
    int32_t b = 0;
    AxisDistances(from.Anchor, to.Anchor, a, b);
    int32_t cost = 3 * b + a;
    if (roadSquares != nullptr) {
        // The context is cast unchecked, so whoever uses this cost function must pass a
        // CSquareGrid or null.
        const int32_t roads = static_cast<const CSquareGrid*>(roadSquares)->GetCount(CellX(to.Anchor), CellY(to.Anchor));
        if (roads < 49) cost *= 2;
        if (roads < 25) cost *= 2;
    }
    return cost < 1 ? 1 : cost;
}

uint32_t GetLastTileSearchExpansions() { return TileTables().Expansions; }

int32_t TileSearch(uint32_t startCell, uint32_t goalCell, CWaypoints& result, uint32_t flags, const CGrid& grid,
                   const ITiling& tiling, TileCostFunction cost, void* costContext, TileFilterFunction filter,
                   void* filterContext) {
    result.Reset();
    STileTables& t = TileTables();
    // Cleared before the early returns, so a search that ends without exploring reports 0
    // expansions.
    t.Expansions = 0;
    const int32_t sx = CellX(startCell);
    const int32_t sy = CellY(startCell);
    const int32_t gx = CellX(goalCell);
    const int32_t gy = CellY(goalCell);
    const bool bestEffort = (flags & TileSearchBestEffort) != 0;
    // Indices computed from the grid are used on the tiling's cell map, so both must cover the
    // same number of cells.
    if (!grid.IsInside(sx, sy) || static_cast<int32_t>(tiling.GetCellMap().size()) != grid.GetCellCount()) {
        return TileSearchFailed;
    }
    const uint32_t startTile = tiling.GetTileAt(grid.GetIndex(sx, sy));
    const uint32_t goalTile = grid.IsInside(gx, gy) ? tiling.GetTileAt(grid.GetIndex(gx, gy)) : 0;
    if (startTile == 0 || (goalTile == 0 && !bestEffort)) return TileSearchFailed;
    // This answer comes before the mode, tile class and filter are looked at, so a walk within one
    // tile succeeds whatever they say.
    if (startTile == goalTile) {
        result.SetSingle(goalCell, 0);
        return TileSearchFound;
    }
    if (cost == nullptr) cost = DefaultTileCost;
    const uint32_t mode = (flags & TileSearchModeMask) >> TileSearchModeShift;
    if (mode != 1 && mode != 2) return TileSearchFailed;
    const STile* start = tiling.GetTile(startTile);
    if (start == nullptr || !AllowedClass(*start, mode) ||
        (filter != nullptr && !filter(startTile, *start, filterContext))) {
        return TileSearchFailed;
    }

    // A start already nearest the goal ends a best-effort search where it
    // began, without exploring all that can be reached from it.
    const int32_t startH = TileHeuristic(start->Anchor, goalCell);
    // A nearer anchor needs 6 * larger distance < startH, which bounds the larger distance by
    // (startH - 1) / 6. For startH 62 that is 10, since 11 would already give 66. At startH 0
    // nothing can be nearer, and -1 makes the box empty.
    const int32_t radius = startH > 0 ? (startH - 1) / 6 : -1;
    if (bestEffort && radius <= kMaxNearerBoxRadius &&
        !MayEndAwayFromStart(startTile, startH, goalCell, goalTile, radius, mode, grid, tiling, filter, filterContext)) {
        return TileSearchFailed;
    }

    // Clearing the two bit sets and the heap count is enough; costs, parents and heap slots are
    // written before they are read for each tile.
    std::memset(t.Seen, 0, sizeof(t.Seen));
    std::memset(t.Closed, 0, sizeof(t.Closed));
    t.HeapCount = 0;
    t.Costs[startTile] = 0;
    t.Parents[startTile] = 0;
    SetTileBit(t.Seen, startTile);
    uint32_t closest = startTile;
    int32_t closestH = TileHeuristic(start->Anchor, goalCell);
    Push(t, 0, closestH, static_cast<uint16_t>(startTile), start->Anchor);

    // Id 0 stands for no tile, so it can also mean that the goal has not been reached.
    uint32_t reached = 0;
    while (t.HeapCount > 0 && reached == 0) {
        const uint32_t current = t.HeapTiles[1];
        // The tile is read from slot 1 first, since removing it moves another entry there.
        Remove(t, 1);
        SetTileBit(t.Closed, current);
        ++t.Expansions;
        const STile& from = *tiling.GetTile(current);
        const int32_t g = t.Costs[current];
        for (uint16_t link : tiling.GetLinks(current)) {
            const STile* to = tiling.GetTile(link);
            if (to == nullptr || !to->IsInUse() || !AllowedClass(*to, mode)) continue;
            if (filter != nullptr && !filter(link, *to, filterContext)) continue;
            const int32_t next = g + cost(from, *to, costContext);
            // The search stops at the first link into the goal tile instead of waiting for that
            // tile to be popped, so a cheaper last step from another tile may go unseen.
            if (link == goalTile) {
                t.Costs[link] = next;
                t.Parents[link] = static_cast<uint16_t>(current);
                reached = link;
                break;
            }
            // The estimate can exceed the real cost, so a cheaper way may turn up even to a closed
            // tile. That one has already left the heap and is only reopened; an open one must be
            // taken out by its slot before it is pushed again with its new key.
            if (TestTileBit(t.Seen, link)) {
                if (next >= t.Costs[link]) continue;
                if (TestTileBit(t.Closed, link)) {
                    ClearTileBit(t.Closed, link);
                } else {
                    Remove(t, static_cast<uint32_t>(t.HeapSlot[link]));
                }
            }
            t.Costs[link] = next;
            t.Parents[link] = static_cast<uint16_t>(current);
            SetTileBit(t.Seen, link);
            const int32_t h = TileHeuristic(to->Anchor, goalCell);
            Push(t, next, h, link, to->Anchor);
            // Of other tiles equally near the goal, the one with the smaller
            // anchor.
            const bool nearer = h < closestH || (h == closestH && closest != startTile &&
                                                 to->Anchor < tiling.GetTile(closest)->Anchor);
            // While the start is still the closest, a tile merely as near does not replace it, so
            // a best-effort search moves the unit only for a real gain.
            if (bestEffort && nearer) {
                closest = link;
                closestH = h;
            }
        }
    }

    if (reached == 0) {
        if (!bestEffort || closest == startTile) return TileSearchFailed;
        // A partial result has the anchor of the closest tile as its goal, not the requested cell,
        // and a distance of 0 instead of the path's cost.
        result.SetSingle(tiling.GetTile(closest)->Anchor, 0);
        uint32_t steps = 0;
        for (uint32_t tile = t.Parents[closest]; tile != startTile; tile = t.Parents[tile]) {
            if (++steps > kMaxPathSteps) {
                result.Reset();
                return TileSearchFailed;
            }
            result.Push(tiling.GetTile(tile)->Anchor);
        }
        return TileSearchPartial;
    }

    result.SetSingle(goalCell, t.Costs[reached]);
    const bool thinned = (flags & TileSearchThinned) != 0;
    uint32_t last = goalCell;
    int32_t sum = 0;
    uint32_t steps = 0;
    // Follows the parents to the start, whose own anchor is not written. The step limit ends the
    // walk should the parents ever form a loop.
    for (uint32_t tile = t.Parents[reached];; tile = t.Parents[tile]) {
        if (++steps > kMaxPathSteps) {
            result.Reset();
            return TileSearchFailed;
        }
        const uint32_t anchor = tiling.GetTile(tile)->Anchor;
        if (!thinned) {
            if (tile == startTile) break;
            result.Push(anchor);
            continue;
        }
        int32_t a = 0;
        int32_t b = 0;
        AxisDistances(last, anchor, a, b);
        // Thinning adds up twice the base tile cost since the last waypoint kept. With anchors 4
        // cells apart in a straight line each step adds 24: the first is skipped, the second makes
        // 48, is written and resets the sum.
        sum += 2 * (3 * b + a);
        last = anchor;
        if (tile == startTile) break;
        if (sum > 31) {
            result.Push(anchor);
            sum = 0;
        }
    }
    if (thinned && result.GetCacheCount() > 2) result.DropNearestToStart();
    return TileSearchFound;
}

}  // namespace EPath
