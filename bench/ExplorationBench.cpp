// The fog of war's full cycle: nine exploration turns (territory states,
// sharing, collecting, drawing and publishing the maps) for 8 players with
// 250 exploring entities each (2,000 in all, ranges of 10 to 30 squares) on
// a map of 512 x 512 squares with 64 territories, against stamping the same
// circles into a plain byte grid of the map's size in the same run (the
// grid cleared first, each disc one memset per row).  The counter
// "over_byte_grid" is the median ratio cycle / baseline (goal: at most 2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

// Times a whole fog-of-war cycle over one generated world against a much simpler job done on the
// same explorer list. Building the world installs its services and the player hook globally,
// creates players, territories and explorers, and runs one turn before any timing. In each round
// one side then advances the world through its turns while the other stamps the circles into a
// grid. After the rounds a single known square is checked, the counters are reported, and the
// globals are cleared while the world they refer to still exists.
constexpr int32_t kExplorationBenchSide = 512;
constexpr int32_t kExplorationBenchPlayers = 8;
constexpr uint32_t kExplorationBenchEntities = 2000;
constexpr int32_t kExplorationBenchTerritorySide = 64;  // squares per territory block

struct SExplorationBenchEntity {
    // World units, 100 to a square, whereas Range below is counted in squares.
    EGL::C2DVector Position;
    float Range = 0.0f;
};

// Answers the game logic's questions straight from its public fields, which SExplorationBenchWorld
// fills in.
class CExplorationBenchServices final : public EGL::IPlayerServices {
public:
    uint32_t GetCurrentTurn() const override { return Turn; }
    EGL::CPlayerManager* GetPlayerManager() const override { return Manager; }
    // IDs count from 1 while the vector counts from 0: ID 1 reads Entities[0] and ID 2000 reads
    // Entities[1999]. For 0 or an ID past the end it returns false and leaves both outputs as they
    // were.
    bool GetExplorer(uint32_t id, EGL::C2DVector& position, float& range) const override {
        if (id == 0 || id > Entities.size()) return false;
        position = Entities[id - 1].Position;
        range = Entities[id - 1].Range;
        return true;
    }
    void GetLandscapeSize(int32_t& sizeX, int32_t& sizeY) const override {
        sizeX = kExplorationBenchSide;
        sizeY = kExplorationBenchSide;
    }
    const EGL::CTerritoryManager* GetTerritoryManager() const override { return &Territories; }

    uint32_t Turn = 1;
    // Not owned; it stays null until the manager's constructor has returned.
    EGL::CPlayerManager* Manager = nullptr;
    std::vector<SExplorationBenchEntity> Entities;
    EGL::CTerritoryManager Territories;
};

// Hooked to PlayerAdded, so that a player has a status by the time the world's constructor fetches
// it with GetPlayerStatus.
void MakeStatusOfBenchPlayer(EGL::CPlayerManager& manager, int32_t player) { manager.CreatePlayerStatus(player); }

struct SExplorationBenchWorld {
    // Declared ahead of Manager so that it is destroyed after it: members go in reverse order.
    CExplorationBenchServices Services;
    std::unique_ptr<EGL::CPlayerManager> Manager;
    // Indexed by player number, so slots 1 to 8 are filled and slot 0 keeps its initial value.
    EGL::TExplorationHandlerTable Handlers{};

    SExplorationBenchWorld() {
        // This hands out the address of a member, so the world must not move while it is
        // installed.
        EGL::SetPlayerServices(&Services);
        EGL::SPlayerHooks hooks;
        hooks.PlayerAdded = &MakeStatusOfBenchPlayer;
        EGL::SetPlayerHooks(hooks);
        Manager = std::make_unique<EGL::CPlayerManager>();
        Services.Manager = Manager.get();

        // 8 x 8 territories of 64 x 64 squares.
        EGL::CTerritoryManager& territories = Services.Territories;
        territories.Reset(kExplorationBenchSide, kExplorationBenchSide);
        const int32_t blocks = kExplorationBenchSide / kExplorationBenchTerritorySide;
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < blocks * blocks; ++i) ids.push_back(territories.CreateTerritory(0, "T", 0xFF000000u));
        for (int32_t row = 0; row < kExplorationBenchSide; ++row) {
            for (int32_t column = 0; column < kExplorationBenchSide; ++column) {
                // Blocks are numbered row by row: row 70, column 130 gives 70 / 64 * 8 + 130 / 64
                // = 8 + 2 = block 10.
                const int32_t block = row / kExplorationBenchTerritorySide * blocks + column / kExplorationBenchTerritorySide;
                territories.SetTerritoryIDAt(ids[static_cast<size_t>(block)], column, row);
            }
        }

        for (int32_t player = 1; player <= kExplorationBenchPlayers; ++player) Manager->AddPlayer(player);
        uint32_t seed = 1234;
        for (uint32_t id = 1; id <= kExplorationBenchEntities; ++id) {
            // Deals the IDs out in turn: 1 goes to player 1, 8 to player 8 and 9 to player 1
            // again, which makes 2000 / 8 = 250 each.
            const int32_t player = static_cast<int32_t>((id - 1) % kExplorationBenchPlayers) + 1;
            SExplorationBenchEntity entity;
            const int32_t column = static_cast<int32_t>(BenchNextRandom(seed) % kExplorationBenchSide);
            const int32_t row = static_cast<int32_t>(BenchNextRandom(seed) % kExplorationBenchSide);
            entity.Position = EGL::C2DVector(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
            // The remainder runs from 0 to 20, so ranges are whole numbers from 10 to 30 and
            // StampCircles loses nothing when it truncates them.
            entity.Range = 10.0f + static_cast<float>(BenchNextRandom(seed) % 21);
            // Appended before the ID is registered below, so GetExplorer can already answer for
            // it; the order of appending is what ties an ID to its entry.
            Services.Entities.push_back(entity);
            Manager->GetPlayerStatus(player)->AddExploringEntity(id);
            territories.AddEntityPresence(player, column, row);
        }
        for (int32_t player = 1; player <= kExplorationBenchPlayers; ++player) {
            Handlers[static_cast<size_t>(player)] = Manager->GetExplorationHandler(player);
        }
        Manager->ActivateUpdateOfExplorationForAllPlayers();
        Turn();  // the full update: every map and territory entry made
    }

    // The number goes up before the update runs, so the update is given the new turn; the
    // constructor's own call is turn 2.
    void Turn() {
        ++Services.Turn;
        Manager->GetExplorationUpdate().ExecuteTurn(Handlers);
    }
};

// The baseline: every circle as one memset per row of a byte grid.
void StampCircles(const std::vector<SExplorationBenchEntity>& entities, std::vector<uint8_t>& grid) {
    std::memset(grid.data(), 0, grid.size());
    for (const SExplorationBenchEntity& entity : entities) {
        const int32_t radius = static_cast<int32_t>(entity.Range);
        // Rounds to the nearest square, which absorbs the inexact 0.01f: 5100 becomes about 51.5
        // and floors to 51.
        const int32_t cx = static_cast<int32_t>(std::floor(entity.Position.X * 0.01f + 0.5f));
        const int32_t cy = static_cast<int32_t>(std::floor(entity.Position.Y * 0.01f + 0.5f));
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            const int32_t row = cy + dy;
            if (row < 0 || row >= kExplorationBenchSide) continue;
            // Half the width of the circle at this row: radius 10 and dy 6 give sqrt(64) = 8, so
            // 17 squares from cx - 8 to cx + 8. At dy = 10 it is 0, a single square.
            const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<float>(radius * radius - dy * dy)));
            const int32_t first = std::max(cx - half, 0);
            const int32_t last = std::min(cx + half, kExplorationBenchSide - 1);
            // A centre on the map always leaves a span here; the test keeps a negative length from
            // becoming a huge size_t.
            if (first <= last) {
                std::memset(grid.data() + static_cast<size_t>(row) * kExplorationBenchSide + first, 1,
                            static_cast<size_t>(last - first + 1));
            }
        }
    }
}

void BM_ExplorationCycle(benchmark::State& state) {
    SExplorationBenchWorld world;
    std::vector<uint8_t> grid(static_cast<size_t>(kExplorationBenchSide) * kExplorationBenchSide);
    TwBench::CPairedRounds rounds(2);
    uint32_t counter = 0;
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            if (side == 0) {
                for (int32_t turn = 0; turn < 9; ++turn) world.Turn();
                counter = world.Handlers[1]->GetUpdateCounter();
            } else {
                StampCircles(world.Services.Entities, grid);
            }
        }));
        benchmark::DoNotOptimize(counter);
        benchmark::DoNotOptimize(grid.data());
    }
    // Player 1's first explorer lies in its own Current map.
    const EGL::C2DVector& first = world.Services.Entities[0].Position;
    // Entity 1 belongs to player 1, and its position is a multiple of 100, so the division gives
    // back its exact square.
    if (world.Handlers[1]->GetExplorationMapCurrent().Get(static_cast<int32_t>(first.X / 100),
                                                          static_cast<int32_t>(first.Y / 100)) != 1) {
        state.SkipWithError("the explorer's square is not in view");
    }
    TwBench::NameAnchors(state, "over_byte_grid: the same circles stamped into a byte grid");
    state.counters["cycle_ms"] = 1000.0 * rounds.MedianTime(0);
    state.counters["byte_grid_ms"] = 1000.0 * rounds.MedianTime(1);
    state.counters["over_byte_grid"] = rounds.TimeOver(1);
    // The services live inside the local world, so the global pointer has to be dropped before
    // this function returns. SkipWithError does not return by itself, so a failed check passes
    // through here too.
    EGL::SetPlayerServices(nullptr);
    EGL::SetPlayerHooks(EGL::SPlayerHooks{});
}

}  // namespace

BENCHMARK(BM_ExplorationCycle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(60));
