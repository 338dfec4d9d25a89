// The searches of the pathfinding against a plain textbook A* over the
// grid's cells (eight directions, costs 10 and 14, the octile estimate, a
// binary heap, its tables made once and reused) in the same run:
//   BM_WindowSearch  the window search between cells up to 60 apart, a
//                    search over cells as the textbook's: "speedup" is the
//                    median of textbook time / our time;
//   BM_CoarseSearch  the tile search between cells far apart in one sector:
//                    a search over tiles, not cells, so its counter
//                    "speedup_over_cells" answers another question, what
//                    the tiles buy over searching cells (the goal on
//                    1,024 x 1,024 maps: at least 10);
// on open fields, rooms and mazes of 256 to 1,024 cells a side (made here
// with a fixed seed).  Both sides run in every round, in alternating order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "Pathfinding/Search/AStar64.h"
#include "Pathfinding/Search/TileSearch.h"
#include "Pathfinding/Search/Waypoints.h"
#include "Pathfinding/Testing/SearchTestMaps.h"

namespace {

using EPathTest::EMapKind;

constexpr size_t kPairs = 24;

// The textbook A* over the grid's cells: answers the path cost, -1 when
// unreachable.  Its tables are made once per map side and reused: a cell's
// cost counts only when it was written in the current search, so no search
// pays for clearing the whole map.
class CTextbookAStar {
public:
    int32_t Search(const EPath::CSystem& system, int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
        const EPath::CGridMaxUnitSizes& sizes = system.GetMaxUnitSizes();
        const int32_t side = sizes.GetSide();
        const size_t cells = static_cast<size_t>(side) * static_cast<size_t>(side);
        if (m_Cost.size() != cells) {
            m_Cost.assign(cells, 0);
            m_Stamp.assign(cells, 0);
            m_Search = 0;
        }
        // A stamp of 2n + 1: opened in search n; 2n + 2: closed in it.
        m_Search += 2;
        const uint32_t opened = m_Search - 1;
        const uint32_t closed = m_Search;
        auto estimate = [&](int32_t x, int32_t y) {
            const int32_t dx = std::abs(x - gx);
            const int32_t dy = std::abs(y - gy);
            return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
        };
        m_Open.clear();
        const auto push = [&](int32_t priority, int32_t cell) {
            m_Open.emplace_back(priority, cell);
            std::push_heap(m_Open.begin(), m_Open.end(), std::greater<SItem>());
        };
        const size_t start = static_cast<size_t>(sx + sy * side);
        m_Cost[start] = 0;
        m_Stamp[start] = opened;
        push(estimate(sx, sy), sx + sy * side);
        while (!m_Open.empty()) {
            std::pop_heap(m_Open.begin(), m_Open.end(), std::greater<SItem>());
            const int32_t p = m_Open.back().second;
            m_Open.pop_back();
            const size_t here = static_cast<size_t>(p);
            if (m_Stamp[here] == closed) continue;
            m_Stamp[here] = closed;
            const int32_t x = p % side;
            const int32_t y = p / side;
            if (x == gx && y == gy) return m_Cost[here];
            for (int32_t d = 0; d < 8; ++d) {
                const int32_t nx = x + EPath::kDirectionDx[d];
                const int32_t ny = y + EPath::kDirectionDy[d];
                if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
                if (sizes.Get(nx, ny) < 1 && !(nx == gx && ny == gy)) continue;
                const size_t n = static_cast<size_t>(nx + ny * side);
                if (m_Stamp[n] == closed) continue;
                const int32_t next = m_Cost[here] + ((d & 1) != 0 ? 10 : 14);
                if (m_Stamp[n] != opened || next < m_Cost[n]) {
                    m_Cost[n] = next;
                    m_Stamp[n] = opened;
                    push(next + estimate(nx, ny), static_cast<int32_t>(n));
                }
            }
        }
        return -1;
    }

private:
    using SItem = std::pair<int32_t, int32_t>;
    std::vector<int32_t> m_Cost;
    std::vector<uint32_t> m_Stamp;
    std::vector<SItem> m_Open;
    uint32_t m_Search = 0;
};

CTextbookAStar& TextbookAStar() {
    static CTextbookAStar search;
    return search;
}

struct SBenchMap {
    EPath::CSystem System;
    std::vector<std::pair<uint32_t, uint32_t>> NearPairs;
    std::vector<std::pair<uint32_t, uint32_t>> FarPairs;
};

SBenchMap& BenchMap(EMapKind kind, int32_t side) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<SBenchMap>> maps;
    auto& slot = maps[{static_cast<int32_t>(kind), side}];
    if (slot) return *slot;
    slot = std::make_unique<SBenchMap>();
    EPath::CSystem& system = slot->System;
    EPathTest::MakeRandomSystem(system, side, kind, 4242);
    const EPath::ITiling& tiling = *system.GetTiling(1);
    const EPath::CGrid& grid = system.GetGrid();
    std::mt19937 random(77);
    auto freeCell = [&] {
        for (;;) {
            const int32_t x = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(side - 2));
            const int32_t y = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(side - 2));
            if (tiling.GetTileAt(grid.GetIndex(x, y)) != 0) return std::make_pair(x, y);
        }
    };
    auto sector = [&](std::pair<int32_t, int32_t> c) { return tiling.GetSectorAt(grid.GetIndex(c.first, c.second)); };
    while (slot->NearPairs.size() < kPairs) {
        const auto a = freeCell();
        const int32_t bx = std::clamp(a.first + static_cast<int32_t>(random() % 121) - 60, 1, side - 2);
        const int32_t by = std::clamp(a.second + static_cast<int32_t>(random() % 121) - 60, 1, side - 2);
        if (tiling.GetTileAt(grid.GetIndex(bx, by)) == 0 || sector({bx, by}) != sector(a)) continue;
        slot->NearPairs.emplace_back(EPath::PackCell(a.first, a.second), EPath::PackCell(bx, by));
    }
    while (slot->FarPairs.size() < kPairs) {
        const auto a = freeCell();
        const auto b = freeCell();
        if (sector(a) != sector(b) || std::abs(a.first - b.first) + std::abs(a.second - b.second) < side / 2) continue;
        slot->FarPairs.emplace_back(EPath::PackCell(a.first, a.second), EPath::PackCell(b.first, b.second));
    }
    return *slot;
}

void RunTextbook(const SBenchMap& map, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    for (const auto& [from, to] : pairs) {
        benchmark::DoNotOptimize(TextbookAStar().Search(map.System, EPath::CellX(from), EPath::CellY(from),
                                                        EPath::CellX(to), EPath::CellY(to)));
    }
}

// The pairs are drawn inside one sector, so the textbook A* must reach every
// one of them; a pair it cannot reach means the map is not what the
// benchmark claims to measure.
bool TextbookReachesAll(const SBenchMap& map, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    for (const auto& [from, to] : pairs) {
        if (TextbookAStar().Search(map.System, EPath::CellX(from), EPath::CellY(from), EPath::CellX(to),
                                   EPath::CellY(to)) < 0) {
            return false;
        }
    }
    return true;
}

void BM_WindowSearch(benchmark::State& state) {
    SBenchMap& map = BenchMap(static_cast<EMapKind>(state.range(0)), static_cast<int32_t>(state.range(1)));
    EPath::CAStar64Normal search;
    EPath::SAStar64Path path;
    if (!TextbookReachesAll(map, map.NearPairs)) return state.SkipWithError("a near pair cannot be reached");
    size_t found = 0;
    for (const auto& [from, to] : map.NearPairs)
        found += search.Search(from, to, path, map.System.GetGrid(), map.System.GetMaxUnitSizes(), 3, 1, 0) ? 1 : 0;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 1) return RunTextbook(map, map.NearPairs);
            for (const auto& [from, to] : map.NearPairs) {
                benchmark::DoNotOptimize(
                    search.Search(from, to, path, map.System.GetGrid(), map.System.GetMaxUnitSizes(), 3, 1, 0));
            }
        });
        state.SetIterationTime(ours / kPairs);
    }
    state.counters["search_us"] = rounds.MedianTime(0) / kPairs * 1e6;
    state.counters["textbook_us"] = rounds.MedianTime(1) / kPairs * 1e6;
    state.counters["speedup"] = rounds.SpeedOver(1);
    TwBench::NameAnchors(state, "speedup: textbook A* over the same cells (binary heap, tables reused)");
    // Pairs whose way leaves the window are not found by the window search.
    state.counters["window_found"] = static_cast<double>(found) / kPairs;
}

void BM_CoarseSearch(benchmark::State& state) {
    SBenchMap& map = BenchMap(static_cast<EMapKind>(state.range(0)), static_cast<int32_t>(state.range(1)));
    EPath::CWaypoints waypoints;
    if (!TextbookReachesAll(map, map.FarPairs)) return state.SkipWithError("a far pair cannot be reached");
    for (const auto& [from, to] : map.FarPairs) {
        if (EPath::TileSearch(from, to, waypoints, EPath::TileSearchLandOnly, map.System.GetGrid(),
                              *map.System.GetTiling(1), nullptr, &map.System.GetRoadSquares(), nullptr,
                              nullptr) != EPath::TileSearchFound)
            return state.SkipWithError("the coarse search missed a pair the textbook A* reaches");
    }
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 1) return RunTextbook(map, map.FarPairs);
            for (const auto& [from, to] : map.FarPairs) {
                benchmark::DoNotOptimize(EPath::TileSearch(from, to, waypoints, EPath::TileSearchLandOnly,
                                                           map.System.GetGrid(), *map.System.GetTiling(1), nullptr,
                                                           &map.System.GetRoadSquares(), nullptr, nullptr));
            }
        });
        state.SetIterationTime(ours / kPairs);
    }
    state.counters["search_us"] = rounds.MedianTime(0) / kPairs * 1e6;
    state.counters["cell_astar_us"] = rounds.MedianTime(1) / kPairs * 1e6;
    state.counters["speedup_over_cells"] = rounds.SpeedOver(1);
    TwBench::NameAnchors(state, "speedup_over_cells: a textbook A* over the cells (binary heap, tables reused), "
                                "a different search: what searching tiles instead of cells buys");
}

void MapArguments(benchmark::internal::Benchmark* b) {
    for (EMapKind kind : {EMapKind::Open, EMapKind::Rooms, EMapKind::Maze}) {
        for (int64_t side : {256, 512, 1024}) b->Args({static_cast<int64_t>(kind), side});
    }
    b->ArgNames({"map", "side"});
}

BENCHMARK(BM_WindowSearch)->Apply(MapArguments)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(TwBench::Rounds(5));
BENCHMARK(BM_CoarseSearch)->Apply(MapArguments)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(TwBench::Rounds(5));

}  // namespace
