/*
 * Checks the grid search on small square grids: exact routes where the result is known, refusals,
 * the cost limit, and random grids compared with an independent breadth-first search. Each test
 * sets the side first, then blocks cells and searches, and one search object serves several
 * queries in a row.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "EGameLogic/Paths/GridAStar.h"

namespace {

using EGL::CGridAStar;
using EGL::SGridPosition;
using Path = std::vector<SGridPosition>;

TEST(GridAStar, SmallGridCases) {
    CGridAStar search;
    search.SetSide(3);
    Path path;
    // Start and goal are both listed even when they are the same cell, so a route that was found
    // has at least two waypoints.
    ASSERT_TRUE(search.FindPath({0, 0}, {0, 0}));
    search.GetWaypoints(path);
    EXPECT_EQ(path, (Path{{0, 0}, {0, 0}}));
    ASSERT_TRUE(search.FindPath({0, 0}, {0, 1}));
    search.GetWaypoints(path);
    EXPECT_EQ(path, (Path{{0, 0}, {0, 1}}));
    ASSERT_TRUE(search.FindPath({0, 0}, {0, 2}));
    search.GetWaypoints(path);
    EXPECT_EQ(path, (Path{{0, 0}, {0, 1}, {0, 2}}));

    // Blocking the whole of row 1 cuts row 0 off from row 2, and the query that succeeded just
    // above must now fail.
    for (int32_t x = 0; x < 3; ++x) search.Block(x, 1);
    EXPECT_FALSE(search.FindPath({0, 0}, {0, 2}));
    // The path still holds three waypoints from the last success; a failed search has to empty it.
    search.GetWaypoints(path);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(search.FindPath({0, 0}, {3, 0}));  // outside
    search.Block(-1, 5);                            // ignored
}

TEST(GridAStar, OpenGridGoesAlongTheDiagonal) {
    CGridAStar search;
    search.SetSide(20);
    ASSERT_TRUE(search.FindPath({0, 0}, {19, 19}));
    Path path;
    search.GetWaypoints(path);
    // Nineteen diagonal steps visit 20 cells, and any other route would need more steps.
    ASSERT_EQ(path.size(), 20u);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(path[static_cast<size_t>(i)], (SGridPosition{i, i}));
}

// A node pushed into the overflow list while the heap is full, at a cost
// below the heap's largest, flushes the heap: it is taken next.  On this
// small grid that keeps the route straight along y = 4 past the block at
// (4, 3); without the flush the heap's dearer nodes lead it round above.
TEST(GridAStar, ACheaperNodeInTheOverflowFlushesTheHeap) {
    CGridAStar search;
    search.SetSide(6);
    search.Block(4, 3);
    ASSERT_TRUE(search.FindPath({5, 3}, {0, 4}));
    Path path;
    search.GetWaypoints(path);
    // Five columns have to be crossed, so six waypoints are the fewest possible.
    EXPECT_EQ(path, (Path{{5, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}}));
}

// Breadth-first reachability over the eight neighbours.
bool Reachable(const std::vector<char>& blocked, int32_t side, SGridPosition from, SGridPosition to) {
    // Cells are marked when queued, so each enters the queue once. Diagonal steps are allowed even
    // between two blocked cells, and the search must follow the same rule for the results to
    // agree.
    std::vector<char> seen(blocked.size(), 0);
    std::deque<SGridPosition> open = {from};
    seen[static_cast<size_t>(from.X + from.Y * side)] = 1;
    while (!open.empty()) {
        const SGridPosition p = open.front();
        open.pop_front();
        if (p == to) return true;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t x = p.X + dx;
                const int32_t y = p.Y + dy;
                if (x < 0 || y < 0 || x >= side || y >= side) continue;
                const size_t i = static_cast<size_t>(x + y * side);
                if (seen[i] || blocked[i]) continue;
                seen[i] = 1;
                open.push_back({x, y});
            }
        }
    }
    return false;
}

TEST(GridAStar, RandomGridsMatchBreadthFirstReachability) {
    // The fixed seed gives the same maps and queries on every run.
    std::mt19937 random(5);
    for (int32_t map = 0; map < 6; ++map) {
        const int32_t side = 40 + map * 7;
        CGridAStar search;
        search.SetSide(side);
        std::vector<char> blocked(static_cast<size_t>(side * side), 0);
        // The draws rise from 2/12 to 7/12 of the cells, 266 of 1600 on the first map. A cell may
        // be drawn twice, so the blocked share can be lower.
        for (int32_t i = 0; i < side * side * (map + 2) / 12; ++i) {
            const int32_t x = static_cast<int32_t>(random() % side);
            const int32_t y = static_cast<int32_t>(random() % side);
            blocked[static_cast<size_t>(x + y * side)] = 1;
            search.Block(x, y);
        }
        for (int32_t i = 0; i < 30; ++i) {
            SGridPosition from{static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side)};
            SGridPosition to{static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side)};
            // Reachable does not check its start, so blocked starts are skipped. Blocked goals
            // stay in, and both searches must refuse them.
            if (blocked[static_cast<size_t>(from.X + from.Y * side)]) continue;
            const bool found = search.FindPath(from, to);
            ASSERT_EQ(found, Reachable(blocked, side, from, to)) << map << " " << i;
            if (!found) continue;
            Path path;
            search.GetWaypoints(path);
            ASSERT_GE(path.size(), 2u);
            EXPECT_EQ(path.front(), from);
            EXPECT_EQ(path.back(), to);
            for (size_t k = 1; k < path.size(); ++k) {
                EXPECT_LE(std::abs(path[k].X - path[k - 1].X), 1);
                EXPECT_LE(std::abs(path[k].Y - path[k - 1].Y), 1);
                EXPECT_FALSE(blocked[static_cast<size_t>(path[k].X + path[k].Y * side)]);
            }
        }
    }
}

TEST(GridAStar, CostLimitStopsTheSpread) {
    CGridAStar search;
    search.SetSide(30);
    search.SetCostLimit(5);
    // With a limit of 5, a goal five straight steps away is still found but one twenty away is
    // not. A negative limit removes the bound.
    EXPECT_FALSE(search.FindPath({0, 0}, {20, 0}));
    EXPECT_TRUE(search.FindPath({0, 0}, {5, 0}));
    search.SetCostLimit(-1);
    EXPECT_TRUE(search.FindPath({0, 0}, {20, 0}));
    // Reaching the goal leaves nodes that were pushed but never expanded.
    EXPECT_GT(search.GetPushes(), search.GetExpansions());
}

}  // namespace
