// One turn of the game logic over 1,000 to 50,000 idle entities of the
// sample types (the benchmark's argument) against the baseline walk of the
// entity benchmark, in paired rounds of ten turns each: the same entities in
// a plain vector, each updated in turn.  Counters:
//   turn_ms            milliseconds per logic turn, median of the rounds (the
//                      goal is at most 10 with 20,000 entities, a tenth of
//                      the game's 100 ms turn);
//   ratio_to_plain     logic turn / plain walk, median of the rounds' ratios.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "PairedRounds.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr int kTurnBenchTurnsPerIteration = 10;

struct STurnBenchWorld {
    GGlue::CGluePropsMgr* Loader = nullptr;
    EGL::SGameLogicInit Init{};
    Tw::CMemoryStream IDs;  // the type data's identifiers, restored for every fresh logic
    EGL::CGameLogic* Logic = nullptr;
    std::vector<uint32_t> EntityIDs;
    std::vector<EGL::CEntity*> Plain;
    uint32_t Count = 0;
    bool Ready = false;

    // The plain vector holds the entities still alive (a few of the
    // sample's types leave the map during their first turns).
    void KeepLiving() {
        Plain.clear();
        for (const uint32_t id : EntityIDs) {
            if (EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id)) Plain.push_back(entity);
        }
    }
};

// The logic with `count` idle entities (made afresh when the count changes).
STurnBenchWorld& TurnBenchWorld(uint32_t count) {
    static STurnBenchWorld world;
    if (world.Loader == nullptr) {
        world.Loader = LoadBenchTypeData(world.Init);
        if (world.Loader == nullptr) return world;
        world.Init.TerritoryClaimsOff = 1;
        Tw::SaveAllIDManagers(world.IDs, true);
    }
    if (world.Count == count) return world;
    if (world.Logic != nullptr) {
        world.Logic->Destroy();
        world.IDs.SetPosition(0);
        Tw::LoadAllIDManagers(world.IDs);
    }
    world.EntityIDs.clear();
    world.Count = count;
    world.Ready = false;
    world.Logic = EGL::CreateGameLogic(world.Init);

    std::vector<uint32_t> types;
    for (uint32_t type = 1; type < world.Init.EntitiesProps->GetCount(); ++type) {
        if (world.Init.EntitiesProps->GetProps(type) != nullptr) types.push_back(type);
    }
    if (types.empty()) return world;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < count; ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = types[i % types.size()];
        creator.Position = EGL::C2DVector(static_cast<float>(BenchNextRandom(seed) % 50000u),
                                          static_cast<float>(BenchNextRandom(seed) % 50000u));
        creator.PlayerID = 1 + static_cast<int32_t>(i % 8);
        const uint32_t id = world.Logic->CreateEntity(creator, true);
        if (EGL::GetEntityManager()->LookupEntityByID(id) != nullptr) world.EntityIDs.push_back(id);
    }
    world.Ready = world.EntityIDs.size() == count;
    world.KeepLiving();
    return world;
}

void BM_LogicTurn(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    STurnBenchWorld& world = TurnBenchWorld(count);
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    const auto timeSide = [&](size_t side) {
        if (side == 0) {
            const double seconds = TwBench::TimeOnce([&] {
                for (int turn = 0; turn < kTurnBenchTurnsPerIteration; ++turn) world.Logic->ExecuteTurn();
            });
            world.KeepLiving();
            return seconds;
        }
        return TwBench::TimeOnce([&] {
            for (int turn = 0; turn < kTurnBenchTurnsPerIteration; ++turn) {
                for (EGL::CEntity* entity : world.Plain) {
                    if (!entity->IsDoNotExecute()) entity->ExecuteTurn();
                }
            }
        });
    };
    timeSide(0);
    timeSide(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound(timeSide));
    state.counters["entities"] = static_cast<double>(world.Plain.size());
    state.counters["turn_ms"] = 1000.0 * rounds.MedianTime(0) / kTurnBenchTurnsPerIteration;
    state.counters["ratio_to_plain"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio_to_plain: the same entities' updates from a plain vector");
}

}  // namespace

// The entity count is the argument.
BENCHMARK(BM_LogicTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Arg(50000)->ArgName("entities")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
