// Turns of the game logic, in paired rounds of ten turns each.
//
// BM_LogicTurn: a 1025 x 1025-node map with 1,000 to 50,000 entities of the
//   sample types placed at random (the benchmark's argument; the ones that
//   stay on the map, and the workers their buildings call, are "entities"),
//   left alone for 100 turns so that every entity has settled into what it
//   does idle.  Its anchors, over the same live entities in the same rounds:
//     the timer walk    every entity visited from a plain vector through one
//                       virtual call that reads one of its members: what a
//                       waiting entity should cost (a check of its timer);
//     the update walk   every entity's own update (ExecuteTurn) called once
//                       from a plain vector.
//   Counters: turn_ms (milliseconds per turn, median of the rounds),
//   ns_per_entity, idle_skipped (the entities a turn skips as idle, mean of
//   the timed turns), ratio_to_update_walk (turn / update walk, median of
//   the rounds' ratios; the goal is at most 2 with 20,000 entities) and
//   ratio_to_timer_walk (turn / timer walk: how far the turn is from every
//   entity only checking a timer; the animals that walk between pasture
//   and home, the traps and the workers looking for work keep it above).
// BM_SampleMapTurn: the sample map's working settlement (its buildings,
//   workers and animals), from the build's data, against the update walk
//   over its entities.  Reported beside the idle turn: turn_us, entities,
//   ratio_to_update_walk.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr int kTurnBenchTurnsPerRound = 10;
constexpr int kTurnBenchSettlingTurns = 100;
constexpr int32_t kTurnBenchNodes = 1025;

// The type data, loaded once, and the one logic of the program made over it.
struct STurnBenchTypes {
    // The logic goes before the types it was made from.
    ~STurnBenchTypes() {
        if (Logic != nullptr) Logic->Destroy();
    }

    std::unique_ptr<GGlue::CGluePropsMgr> Loader;
    EGL::SGameLogicInit Init{};
    Tw::CMemoryStream IDs;  // the type data's identifiers, restored for every fresh logic
    EGL::CGameLogic* Logic = nullptr;
    uint32_t Generation = 0;  // raised with every fresh logic
};

STurnBenchTypes& TurnBenchTypes() {
    static STurnBenchTypes types;
    if (types.Loader == nullptr) {
        types.Loader = LoadBenchTypeData(types.Init, TW_DATA_DIR);
        if (types.Loader != nullptr) {
            types.Init.TerritoryClaimsOff = 1;
            Tw::SaveAllIDManagers(types.IDs, true);
        }
    }
    return types;
}

// A fresh logic over the type data (the previous one destroyed).
EGL::CGameLogic* FreshLogic() {
    STurnBenchTypes& types = TurnBenchTypes();
    if (types.Logic != nullptr) {
        types.Logic->Destroy();
        types.IDs.SetPosition(0);
        Tw::LoadAllIDManagers(types.IDs);
    }
    ++types.Generation;
    types.Logic = EGL::CreateGameLogic(types.Init);
    return types.Logic;
}

// The live entities of the logic, in slot order.
std::vector<EGL::CEntity*> LiveEntities() {
    std::vector<EGL::CEntity*> entities;
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
        if (EGL::CEntity* entity = manager->GetSlot(slot).Item) entities.push_back(entity);
    }
    return entities;
}

struct STurnBenchWorld {
    EGL::CGameLogic* Logic = nullptr;
    uint32_t Generation = 0;  // of the logic it was made in
    std::vector<EGL::CEntity*> Plain;  // the live entities, the anchors' vector
    uint32_t Count = 0;
    std::string Error;
};

// The logic with `count` idle entities (made afresh when the count changes).
STurnBenchWorld& TurnBenchWorld(uint32_t count) {
    static STurnBenchWorld world;
    STurnBenchTypes& types = TurnBenchTypes();
    if (world.Count == count && world.Generation == types.Generation) return world;
    world = STurnBenchWorld{};
    world.Count = count;
    if (types.Loader == nullptr) {
        world.Error = "the sample types could not be loaded";
        return world;
    }
    world.Logic = FreshLogic();
    world.Generation = types.Generation;
    world.Logic->CreateNewMap(EGL::SNewMapSize{kTurnBenchNodes, kTurnBenchNodes});
    std::vector<uint32_t> typeIDs;
    for (uint32_t type = 1; type < types.Init.EntitiesProps->GetCount(); ++type) {
        if (types.Init.EntitiesProps->GetProps(type) != nullptr) typeIDs.push_back(type);
    }
    uint32_t seed = 12345;
    uint32_t made = 0;
    const float side = 100.0f * static_cast<float>(kTurnBenchNodes - 1) - 400.0f;
    for (uint32_t i = 0; i < count && !typeIDs.empty(); ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = typeIDs[i % typeIDs.size()];
        creator.Position = EGL::C2DVector(200.0f + static_cast<float>(BenchNextRandom(seed) % 1000u) * side / 1000.0f,
                                          200.0f + static_cast<float>(BenchNextRandom(seed) % 1000u) * side / 1000.0f);
        creator.PlayerID = 1 + static_cast<int32_t>(i % 8);
        if (world.Logic->CreateEntity(creator, true) != 0) ++made;
    }
    // A few of the sample's types leave the map again at once (a type that
    // needs a building or a settlement to stand in): what counts is that
    // entities are made and stay.
    if (made < count * 3 / 4) {
        world.Error = "only " + std::to_string(made) + " of " + std::to_string(count) + " entities could be made";
        return world;
    }
    for (int turn = 0; turn < kTurnBenchSettlingTurns; ++turn) world.Logic->ExecuteTurn();
    world.Plain = LiveEntities();
    if (world.Plain.size() < count / 2) {
        world.Error = "only " + std::to_string(world.Plain.size()) + " of " + std::to_string(count) +
                      " entities stayed on the map";
    }
    return world;
}

// The anchors' sides.
enum ETurnBenchSide : size_t { SideLogicTurns, SideUpdateWalk, SideTimerWalk, TurnBenchSides };

// The turns timed and the entities they skipped as idle.
struct STurnBenchSkips {
    uint64_t Turns = 0;
    uint64_t Skipped = 0;
};
STurnBenchSkips g_TurnBenchSkips;

double TimeTurnBenchSide(size_t side, EGL::CGameLogic& logic, std::vector<EGL::CEntity*>& plain) {
    if (side == SideLogicTurns) {
        const double seconds = TwBench::TimeOnce([&] {
            for (int turn = 0; turn < kTurnBenchTurnsPerRound; ++turn) {
                logic.ExecuteTurn();
                g_TurnBenchSkips.Skipped += EGL::GetEntityManager()->GetIdleSkipped();
            }
        });
        g_TurnBenchSkips.Turns += kTurnBenchTurnsPerRound;
        // The walks follow the entities that are still there.
        plain = LiveEntities();
        return seconds;
    }
    if (side == SideUpdateWalk) {
        return TwBench::TimeOnce([&] {
            for (int turn = 0; turn < kTurnBenchTurnsPerRound; ++turn) {
                for (EGL::CEntity* entity : plain) {
                    if (!entity->IsDoNotExecute()) entity->ExecuteTurn();
                }
            }
        });
    }
    return TwBench::TimeOnce([&] {
        const float now = static_cast<float>(logic.GetCurrentTurn());
        uint32_t due = 0;
        for (int turn = 0; turn < kTurnBenchTurnsPerRound; ++turn) {
            for (EGL::CEntity* entity : plain) due += entity->GetExplorationRange() < now ? 1u : 0u;
        }
        benchmark::DoNotOptimize(due);
    });
}

void BM_LogicTurn(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    STurnBenchWorld& world = TurnBenchWorld(count);
    if (!world.Error.empty()) {
        state.SkipWithError(world.Error.c_str());
        return;
    }
    const auto timeSide = [&](size_t side) { return TimeTurnBenchSide(side, *world.Logic, world.Plain); };
    for (size_t side = 0; side < TurnBenchSides; ++side) timeSide(side);
    g_TurnBenchSkips = STurnBenchSkips{};
    TwBench::CPairedRounds rounds(TurnBenchSides);
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound(timeSide));
    const double turn = rounds.MedianTime(SideLogicTurns) / kTurnBenchTurnsPerRound;
    state.counters["entities"] = static_cast<double>(world.Plain.size());
    state.counters["turn_ms"] = 1e3 * turn;
    state.counters["idle_skipped"] =
        static_cast<double>(g_TurnBenchSkips.Skipped) / static_cast<double>(std::max<uint64_t>(g_TurnBenchSkips.Turns, 1));
    state.counters["ns_per_entity"] = 1e9 * turn / static_cast<double>(std::max<size_t>(world.Plain.size(), 1));
    state.counters["ratio_to_timer_walk"] = rounds.TimeOver(SideTimerWalk);
    state.counters["ratio_to_update_walk"] = rounds.TimeOver(SideUpdateWalk);
    TwBench::NameAnchors(state, "ratio_to_update_walk: each entity's own update from a plain vector (goal at most 2 "
                                "with 20,000), ratio_to_timer_walk: one virtual call reading a member of each entity");
}

// The entity count is the argument; a smoke run checks the smallest and
// the one of the goal.
void TurnBenchCounts(benchmark::internal::Benchmark* bench) {
    for (const int count : {1000, 5000, 20000, 50000}) {
        if (!TwBench::SmokeRun() || count == 1000 || count == 20000) bench->Arg(count);
    }
}
BENCHMARK(BM_LogicTurn)->Apply(TurnBenchCounts)->ArgName("entities")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(0.5));

void BM_SampleMapTurn(benchmark::State& state) {
    STurnBenchTypes& types = TurnBenchTypes();
    const std::filesystem::path maps = std::filesystem::path(BenchDataRoot(TW_DATA_DIR)) / "base" / "shr" / "maps";
    if (types.Loader == nullptr || !std::filesystem::is_directory(maps / "sample")) {
        state.SkipWithError("no sample types or no sample map (is the data built?)");
        return;
    }
    EGL::CGameLogic* logic = nullptr;
    try {
        logic = FreshLogic();
        if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(maps.string().c_str()), false, {})) {
            state.SkipWithError("the sample map's folder could not be mounted");
            return;
        }
        EGL::CMapInfo info;
        if (!EGL::ReadMapFolder(*logic, Tw::CStr("sample"), info)) {
            state.SkipWithError("the sample map did not load");
            return;
        }
    } catch (const Tw::CException& e) {
        state.SkipWithError(("the sample map did not load: " + std::string(e.GetMessage().c_str())).c_str());
        return;
    }
    std::vector<EGL::CEntity*> plain = LiveEntities();
    if (plain.empty()) {
        state.SkipWithError("the sample map has no entities");
        return;
    }
    const auto timeSide = [&](size_t side) { return TimeTurnBenchSide(side, *logic, plain); };
    timeSide(SideLogicTurns);
    timeSide(SideUpdateWalk);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound(timeSide));
    state.counters["entities"] = static_cast<double>(plain.size());
    state.counters["turn_us"] = 1e6 * rounds.MedianTime(SideLogicTurns) / kTurnBenchTurnsPerRound;
    state.counters["ratio_to_update_walk"] = rounds.TimeOver(SideUpdateWalk);
    TwBench::NameAnchors(state, "ratio_to_update_walk: each entity's own update from a plain vector");
}

BENCHMARK(BM_SampleMapTurn)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(TwBench::MinTime(0.5));

}  // namespace
