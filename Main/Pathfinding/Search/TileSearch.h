#pragma once
// The coarse search: an A* over the tiles of a tiling, from the start
// cell's tile to the goal cell's tile over links, writing one anchor cell
// per tile passed (or fewer, thinned) into a waypoint cache.

#include <compare>
#include <cstdint>

namespace EPath {

class CGrid;
class CSquareGrid;
class ITiling;
class CWaypoints;
struct STile;

enum ETileSearchFlags : uint32_t {
    TileSearchBestEffort = 0x40,  // an unreachable goal ends at the tile closest to it
    TileSearchThinned = 0x80,     // waypoints about 32 cost units apart
    TileSearchModeShift = 8,
    TileSearchModeMask = 0x700,
    TileSearchLandOnly = 1u << 8,          // land tiles only
    TileSearchLandAndOwnedLand = 2u << 8,  // land and owned-land tiles
};

// The cost of walking from one tile onto a linked one (at least 1).
using TileCostFunction = int32_t (*)(const STile& from, const STile& to, void* context);
// Whether a tile may be walked over.
using TileFilterFunction = bool (*)(uint32_t tile, const STile& record, void* context);

// Between two cells: 6 * the larger plus 2 * the smaller axis distance.
int32_t TileHeuristic(uint32_t cellA, uint32_t cellB);
// 3 * the larger plus the smaller axis distance between the anchors,
// doubled when the road-square grid (the context) counts fewer than 49
// roads in the block of the second anchor and doubled again below 25.
int32_t DefaultTileCost(const STile& from, const STile& to, void* roadSquares);

// The open list's key: the sum g + h above, g below, so that equal sums
// pop the smaller g first; 64 bits, so that costs beyond 16 bits (long
// routes on large maps) keep their order.
constexpr uint64_t TileHeapKey(int32_t g, int32_t h) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(g + h)) << 32) | static_cast<uint32_t>(g);
}

// The open list orders tiles of equal keys by their anchor cells, which no
// two tiles share: the route does not depend on the tiles' ids or on the
// order of their links, which differ between a tiling kept up to date and
// one built afresh (after a load).
struct STileOpenKey {
    uint64_t Key = 0;
    uint32_t Anchor = 0;
    auto operator<=>(const STileOpenKey&) const = default;
};

enum ETileSearchResult : int32_t {
    TileSearchFailed = 0,
    TileSearchFound = 1,
    TileSearchPartial = -1,  // best effort: a path to the tile closest to the goal
};

// Cells packed as x + (y << 16).  A null cost function is the default tile
// cost with the cost context as its road-square grid; a null filter accepts
// every tile.  Water tiles are never walked over, owned land only in mode
// 2.  The search tables are process-wide (one search at a time).
int32_t TileSearch(uint32_t startCell, uint32_t goalCell, CWaypoints& result, uint32_t flags, const CGrid& grid,
                   const ITiling& tiling, TileCostFunction cost, void* costContext, TileFilterFunction filter,
                   void* filterContext);

// Tiles closed by the last tile search (for the benchmark and tests).
uint32_t GetLastTileSearchExpansions();

}  // namespace EPath
