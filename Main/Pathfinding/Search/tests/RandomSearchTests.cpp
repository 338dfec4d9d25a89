// Every search against a plain reference search written here, on seeded
// random maps (open fields, rooms, mazes): the same reachability, and costs
// that the reference optimum bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "Pathfinding/Search/AStar64.h"
#include "Pathfinding/Search/TileSearch.h"
#include "Pathfinding/Search/Waypoints.h"
#include "Pathfinding/Testing/SearchTestMaps.h"

namespace {

using namespace EPath;
using EPathTest::EMapKind;

// Twice the width of the 64-cell search window, so the window's position matters and not just the
// route inside it.
constexpr int32_t kSide = 128;

struct SWindow {
    int32_t X0, Y0;
};

// Centres a 64 x 64 window between start and goal: for x from 10 to 70 the origin is 10 + 30 - 32
// = 8, covering 8 to 71. The origin is held at 0 at the low edge but not pulled back at the high
// one, so users must check the map's side themselves.
SWindow WindowOf(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
    const int32_t dx = std::abs(gx - sx);
    const int32_t dy = std::abs(gy - sy);
    return {std::max(0, std::min(sx, gx) + dx / 2 - 32), std::max(0, std::min(sy, gy) + dy / 2 - 32)};
}

// Dijkstra over the window's cells (10 straight, 14 diagonal, no turns);
// the goal is entered without the unit-size test.  -1 when unreachable.
int32_t ReferenceWindowCost(const CSystem& system, int32_t sx, int32_t sy, int32_t gx, int32_t gy, int32_t size) {
    const SWindow w = WindowOf(sx, sy, gx, gy);
    const int32_t side = system.GetGrid().GetSide();
    std::vector<int32_t> cost(64 * 64, INT32_MAX);
    using SItem = std::pair<int32_t, int32_t>;
    std::priority_queue<SItem, std::vector<SItem>, std::greater<SItem>> open;
    cost[static_cast<size_t>((sx - w.X0) + 64 * (sy - w.Y0))] = 0;
    open.emplace(0, (sx - w.X0) + 64 * (sy - w.Y0));
    while (!open.empty()) {
        const auto [c, p] = open.top();
        open.pop();
        // Cheaper costs are pushed again without removing the old entry; an entry that no longer
        // matches the table is outdated and skipped.
        if (c != cost[static_cast<size_t>(p)]) continue;
        const int32_t x = w.X0 + p % 64;
        const int32_t y = w.Y0 + p / 64;
        // Dijkstra pops cells in order of cost, so the cost is final when the goal is popped.
        // Returning when the goal is first seen could give too high a reference.
        if (x == gx && y == gy) return c;
        for (int32_t d = 0; d < 8; ++d) {
            const int32_t nx = x + kDirectionDx[d];
            const int32_t ny = y + kDirectionDy[d];
            // The window origin is never negative, so its lower bounds also keep the cell on the
            // map.
            if (nx < w.X0 || ny < w.Y0 || nx >= w.X0 + 64 || ny >= w.Y0 + 64 || nx >= side || ny >= side) continue;
            const bool goal = nx == gx && ny == gy;
            if (!goal && system.GetMaxUnitSizes().Get(nx, ny) < size) continue;
            const int32_t n = (nx - w.X0) + 64 * (ny - w.Y0);
            // Odd directions are the straight ones and even ones the diagonals; the step count in
            // the window test relies on the same numbering.
            const int32_t next = c + ((d & 1) != 0 ? 10 : 14);
            if (next < cost[static_cast<size_t>(n)]) {
                cost[static_cast<size_t>(n)] = next;
                open.emplace(next, n);
            }
        }
    }
    return -1;
}

// Dijkstra over the tiles and links with the default tile cost (land only).
int32_t ReferenceTileCost(const CSystem& system, uint32_t startTile, uint32_t goalTile) {
    const ITiling& tiling = *system.GetTiling(1);
    // One entry per possible tile id, the same number as in the search's own tables.
    std::vector<int32_t> cost(32768, INT32_MAX);
    using SItem = std::pair<int32_t, uint32_t>;
    std::priority_queue<SItem, std::vector<SItem>, std::greater<SItem>> open;
    cost[startTile] = 0;
    open.emplace(0, startTile);
    while (!open.empty()) {
        const auto [c, t] = open.top();
        open.pop();
        if (c != cost[t]) continue;
        if (t == goalTile) return c;
        for (uint16_t link : tiling.GetLinks(t)) {
            const STile* to = tiling.GetTile(link);
            if (to->GetClass() != STile::kClassLand) continue;
            // The cost function takes its context as a plain void pointer, hence the const_cast;
            // DefaultTileCost only reads the grid.
            const int32_t next =
                c + DefaultTileCost(*tiling.GetTile(t), *to, const_cast<CSquareGrid*>(&system.GetRoadSquares()));
            if (next < cost[link]) {
                cost[link] = next;
                open.emplace(next, link);
            }
        }
    }
    return -1;
}

// The parameter is the kind of map, so every test of this suite runs once for each kind listed at
// the end of the file.
class CRandomSearches : public ::testing::TestWithParam<EMapKind> {};

// Compares reachability with the reference for every pair, then replays the moves to check turns,
// unit size, end cell and cost. The seeds are fixed, so a failure can be repeated.
TEST_P(CRandomSearches, WindowSearchMatchesTheReference) {
    CSystem system;
    EPathTest::MakeRandomSystem(system, kSide, GetParam(), 17 + static_cast<uint32_t>(GetParam()));
    std::mt19937 random(99);
    CAStar64Normal search;
    SAStar64Path path;
    int32_t found = 0;
    int32_t unreachable = 0;
    for (int32_t i = 0; i < 240; ++i) {
        // Every third pair is searched for a unit of size 2, the others for size 1.
        const int32_t size = 1 + (i % 3 == 2);
        const int32_t sx = 1 + static_cast<int32_t>(random() % (kSide - 2));
        const int32_t sy = 1 + static_cast<int32_t>(random() % (kSide - 2));
        // The reference does not test the start cell, so pairs whose unit does not fit at its
        // start are left out.
        if (system.GetMaxUnitSizes().Get(sx, sy) < size) continue;
        // Offsets run from -60 to 60 on each axis, which keeps start and goal inside one 64-cell
        // window, and the clamp keeps the goal off the outermost cells.
        const int32_t gx = std::clamp(sx + static_cast<int32_t>(random() % 121) - 60, 1, kSide - 2);
        const int32_t gy = std::clamp(sy + static_cast<int32_t>(random() % 121) - 60, 1, kSide - 2);
        const int32_t reference = ReferenceWindowCost(system, sx, sy, gx, gy, size);
        const bool ok = search.Search(PackCell(sx, sy), PackCell(gx, gy), path, system.GetGrid(),
                                      system.GetMaxUnitSizes(), static_cast<int32_t>(random() % 8), size, 0);
        ASSERT_EQ(ok, reference >= 0) << sx << "," << sy << " -> " << gx << "," << gy << " size " << size;
        if (!ok) {
            ++unreachable;
            continue;
        }
        ++found;
        int32_t x = sx;
        int32_t y = sy;
        int32_t steps = 0;
        for (uint32_t m = 0; m < path.Count; ++m) {
            const uint8_t d = path.GetMove(m);
            if (m > 0) {
                // The mask takes the difference round the circle of eight directions: from 7 to 1
                // it is 2, a right angle, and from 0 to 7 it is 7, an eighth turn the other way.
                // Values 3 to 5 are the sharper turns that must not occur.
                const int32_t turn = (d - path.GetMove(m - 1)) & 7;
                ASSERT_TRUE(turn <= 2 || turn >= 6) << "turn above 90 degrees";
            }
            x += kDirectionDx[d];
            y += kDirectionDy[d];
            steps += (d & 1) != 0 ? 10 : 14;
            // The goal is exempt from the size test, as it is in the reference.
            if (x != gx || y != gy) ASSERT_GE(system.GetMaxUnitSizes().Get(x, y), size) << x << "," << y;
        }
        // Only paths of fewer than 32 moves must end on the goal and keep the cost bounds; for the
        // others just the single moves are checked.
        if (path.Count < 32) {
            EXPECT_EQ(x, gx);
            EXPECT_EQ(y, gy);
            // Not optimal by design, but never below the optimum and not far
            // above it.
            EXPECT_GE(steps, reference);
            // A reference of 200 allows up to 200 * 3 / 2 + 60 = 360. The fixed part leaves room
            // on short routes, where one detour weighs heavily.
            EXPECT_LE(steps, reference * 3 / 2 + 60) << sx << "," << sy << " -> " << gx << "," << gy;
        }
    }
    // Without these minimum counts the test could pass on a map where nearly every pair was
    // skipped or unreachable.
    EXPECT_GT(found, GetParam() == EMapKind::Maze ? 20 : 40);
    if (GetParam() != EMapKind::Open) EXPECT_GT(unreachable, 0);
}

// Compares the tile search with the reference on random pairs: found exactly when both cells share
// a sector, a cost close to the optimum, and waypoints that lead from tile to linked tile.
TEST_P(CRandomSearches, TileSearchMatchesTheReference) {
    CSystem system;
    EPathTest::MakeRandomSystem(system, kSide, GetParam(), 31 + static_cast<uint32_t>(GetParam()));
    const ITiling& tiling = *system.GetTiling(1);
    const CGrid& grid = system.GetGrid();
    std::mt19937 random(7);
    CWaypoints w;
    int32_t found = 0;
    int32_t exact = 0;
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t sx = 1 + static_cast<int32_t>(random() % (kSide - 2));
        const int32_t sy = 1 + static_cast<int32_t>(random() % (kSide - 2));
        const int32_t gx = 1 + static_cast<int32_t>(random() % (kSide - 2));
        const int32_t gy = 1 + static_cast<int32_t>(random() % (kSide - 2));
        const uint32_t startTile = tiling.GetTileAt(grid.GetIndex(sx, sy));
        const uint32_t goalTile = tiling.GetTileAt(grid.GetIndex(gx, gy));
        // Cells without a tile are skipped, because the search refuses them before it explores
        // anything.
        if (startTile == 0 || goalTile == 0) continue;
        const int32_t result = TileSearch(PackCell(sx, sy), PackCell(gx, gy), w, TileSearchLandOnly, grid, tiling,
                                          nullptr, &system.GetRoadSquares(), nullptr, nullptr);
        const bool sameSector = tiling.GetSectorAt(grid.GetIndex(sx, sy)) == tiling.GetSectorAt(grid.GetIndex(gx, gy));
        ASSERT_EQ(result == TileSearchFound, sameSector);
        if (!sameSector) continue;
        ++found;
        // The goal tile is taken when first reached and the estimate aims at
        // the goal cell, not its anchor: the route is near the optimum, not
        // always on it.
        const int32_t reference = startTile == goalTile ? 0 : ReferenceTileCost(system, startTile, goalTile);
        EXPECT_GE(w.GetGoalDistance(), reference);
        // A reference of 400 allows up to 400 * 5 / 4 + 64 = 564.
        EXPECT_LE(w.GetGoalDistance(), reference * 5 / 4 + 64) << reference;
        exact += w.GetGoalDistance() == reference ? 1 : 0;
        // Consecutive waypoints lie in linked tiles (routes that fit the
        // cache).
        if (!w.IsGoalCached()) continue;
        uint32_t previous = startTile;
        for (int32_t k = 0; k < w.GetCacheCount(); ++k) {
            const uint32_t cell = w.GetWaypoint(k);
            const uint32_t tile = tiling.GetTileAt(grid.GetIndex(CellX(cell), CellY(cell)));
            // A waypoint may lie in the same tile as the one before: when start and goal share a
            // tile, the only waypoint is the goal cell in the start tile.
            if (tile != previous) EXPECT_TRUE(tiling.AreTilesLinked(previous, tile));
            previous = tile;
        }
        EXPECT_EQ(previous, goalTile);
    }
    EXPECT_GT(found, 20);
    // More than half of the routes must cost exactly the optimum, so a search that merely stays
    // within the loose upper bound does not pass.
    EXPECT_GT(exact * 2, found);
}

TEST(LongRoutes, CostsBeyond16BitsKeepTheirOrder) {
    // Walls every 64 columns with gaps alternating at the ends: the route
    // winds across the whole 1,024 x 1,024 map, far beyond a cost of 65535.
    const int32_t side = 1024;
    std::vector<std::string> rows(static_cast<size_t>(side), std::string(static_cast<size_t>(side), '.'));
    // Puts 15 walls at x = 64 to 960. Those at even multiples of 64 are open at y 1 to 8, the odd
    // ones at y 1015 to 1022, so each crossing runs nearly the full height of the map.
    for (int32_t x = 64; x < side - 1; x += 64) {
        const bool gapLow = (x / 64) % 2 == 0;
        for (int32_t y = 1; y < side - 1; ++y) {
            if (gapLow ? y > 8 : y < side - 9) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    }
    CSystem system;
    EPathTest::MakeAsciiSystem(system, side, rows);
    const CGrid& grid = system.GetGrid();
    const ITiling& tiling = *system.GetTiling(1);
    CWaypoints w;
    ASSERT_EQ(TileSearch(PackCell(10, 500), PackCell(1010, 500), w, TileSearchLandOnly, grid, tiling, nullptr,
                         &system.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    const int32_t reference = ReferenceTileCost(system, tiling.GetTileAt(grid.GetIndex(10, 500)),
                                                tiling.GetTileAt(grid.GetIndex(1010, 500)));
    // Makes sure the map really forces costs beyond 16 bits; a shorter route would leave the case
    // untested.
    EXPECT_GT(reference, 65535);
    EXPECT_GE(w.GetGoalDistance(), reference);
    EXPECT_LE(w.GetGoalDistance(), reference * 5 / 4);
    // This is the total number of waypoints written, which goes on counting after the ring of 32
    // is full.
    EXPECT_GT(w.GetWaypointsCount(), 800);
    // Keys order by the sum, then by the smaller g, beyond 16 bits too.
    EXPECT_LT(TileHeapKey(65000, 500), TileHeapKey(65000, 600));
    // The pair above has sums 65500 and 65600, on either side of 65535; cut to 16 bits the second
    // would become 64 and sort first. Here the sums are 70100 and 70200, and the smaller sum wins
    // although its cost so far is the larger.
    EXPECT_LT(TileHeapKey(70000, 100), TileHeapKey(69000, 1200));
    // Sums 70000 and 70100, this time with the smaller cost so far on the side of the smaller sum.
    EXPECT_LT(TileHeapKey(60000, 10000), TileHeapKey(70000, 100));
}

INSTANTIATE_TEST_SUITE_P(Maps, CRandomSearches, ::testing::Values(EMapKind::Open, EMapKind::Rooms, EMapKind::Maze));

}  // namespace
