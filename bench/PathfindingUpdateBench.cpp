// The pathfinding system of a 1,024 x 1,024 map kept up to date cell by cell
// against a full rebuild in the same run:
//   BM_CellBlockFreePair  blocking a free cell and freeing it again (the
//                         largest unit sizes and the four tilings follow
//                         each change), 256 pairs at scattered cells, vs
//                         CSystem::Rebuild over the whole map.
// The maps (the argument "map"): 0, the benchmark's map: a few walls, two
// territories and rocks scattered over 5 % of the cells; 1 and 2, the same
// cluttered with rocks on 20 % and 35 % of the cells; 3, rooms in a
// lattice of walls with doors, rocks scattered in them; 4, a maze of
// corridors three cells wide.  Both sides run in every round, in
// alternating order; the counters give the median time of one pair
// (microseconds), of one rebuild (milliseconds), and the median ratio
// rebuild / pair: the goal is at least 1,000 on maps 0 to 3.  In the maze
// most blocked cells cut the corridor's sector in two and the freed ones
// join it again, so each change renames one side of the maze (reported).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/System/System.h"
#include "Pathfinding/Testing/SearchTestMaps.h"

namespace {

constexpr int32_t kSide = 1024;
constexpr size_t kPairs = 256;

struct SPathingBenchWorld {
    EPath::CSystem System;
    std::vector<std::pair<int32_t, int32_t>> Cells;
};

enum EPathingBenchMap : int32_t { MapRocks5, MapRocks20, MapRocks35, MapRooms, MapMaze };

SPathingBenchWorld& PathingBenchWorld(int32_t map) {
    static std::map<int32_t, std::unique_ptr<SPathingBenchWorld>> worlds;
    std::unique_ptr<SPathingBenchWorld>& slot = worlds[map];
    if (slot) return *slot;
    slot = std::make_unique<SPathingBenchWorld>();
    SPathingBenchWorld& world = *slot;
    EPath::CSystem& system = world.System;
    std::mt19937 random(2024);
    EPath::CGrid& grid = system.GetGrid();
    if (map == MapRooms || map == MapMaze) {
        EPathTest::MakeRandomSystem(system, kSide, map == MapRooms ? EPathTest::EMapKind::Rooms : EPathTest::EMapKind::Maze,
                                    4242);
    } else {
        system.Create(kSide);
        system.ResetGrid(true);
        // Scattered rocks, a few walls and two territories.
        const int32_t percent = map == MapRocks5 ? 5 : map == MapRocks20 ? 20 : 35;
        for (int i = 0; i < kSide * kSide / 100 * percent; ++i) {
            grid.SetCellRaw(1 + static_cast<int32_t>(random() % (kSide - 2)),
                            1 + static_cast<int32_t>(random() % (kSide - 2)), EPath::CellBlocked);
        }
        for (int32_t y = 100; y < 900; y += 150) {
            for (int32_t x = 50; x < 700; ++x) grid.SetCellRaw(x, y, EPath::CellBlocked);
        }
        for (int32_t y = 300; y < 500; ++y) {
            for (int32_t x = 300; x < 500; ++x) {
                if (!EPath::IsBlockingCell(grid.GetCell(x, y), false)) grid.SetCellRaw(x, y, 1 + (x >= 400 ? 1 : 0));
            }
        }
        system.Rebuild();
    }
    while (world.Cells.size() < kPairs) {
        const int32_t x = 8 + static_cast<int32_t>(random() % (kSide - 16));
        const int32_t y = 8 + static_cast<int32_t>(random() % (kSide - 16));
        if (!EPath::IsBlockingCell(grid.GetCell(x, y), false)) world.Cells.emplace_back(x, y);
    }
    return world;
}

void BM_CellBlockFreePair(benchmark::State& state) {
    SPathingBenchWorld& world = PathingBenchWorld(static_cast<int32_t>(state.range(0)));
    EPath::CSystem& system = world.System;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 1) {
                system.Rebuild();
                return;
            }
            EPath::CGridManipulator block = system.MakeManipulator(EPath::CellBlocked);
            for (const auto& [x, y] : world.Cells) {
                block.Set(x, y);
                block.Clear(x, y);
            }
        });
        state.SetIterationTime(ours / kPairs);
        benchmark::DoNotOptimize(system.GetTiling(1)->GetSectorAt(world.Cells[0].first + kSide * world.Cells[0].second));
    }
    const double pair = rounds.MedianTime(0) / kPairs;
    const double rebuild = rounds.MedianTime(1);
    state.counters["pair_us"] = pair * 1e6;
    state.counters["rebuild_ms"] = rebuild * 1e3;
    state.counters["rebuild_per_pair"] = rounds.SpeedOver(1) * kPairs;
    TwBench::NameAnchors(state, "rebuild_per_pair: CSystem::Rebuild over the whole map");
}

BENCHMARK(BM_CellBlockFreePair)
    ->DenseRange(MapRocks5, MapMaze)
    ->ArgName("map")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(TwBench::Rounds(7));

}  // namespace
