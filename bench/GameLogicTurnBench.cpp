// One turn of the game logic over 20,000 idle entities of the sample types
// against the baseline walk of the entity benchmark in the same run: the
// same entities in a plain vector, each updated in turn.  Counters:
//   turn_ms            milliseconds per logic turn (the goal is at most 10,
//                      a tenth of the game's 100 ms turn);
//   ratio_to_plain     logic turn / plain walk.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

constexpr uint32_t kTurnBenchEntityCount = 20000;
constexpr int kTurnBenchTurnsPerIteration = 10;

struct STurnBenchWorld {
    GGlue::CGluePropsMgr* Loader = nullptr;
    EGL::CGameLogic* Logic = nullptr;
    std::vector<EGL::CEntity*> Plain;
    bool Ready = false;
};

STurnBenchWorld& TurnBenchWorld() {
    static STurnBenchWorld world;
    if (world.Ready) return world;
    EGL::SGameLogicInit init{};
    world.Loader = LoadBenchTypeData(init);
    if (world.Loader == nullptr) return world;
    init.TerritoryClaimsOff = 1;
    world.Logic = EGL::CreateGameLogic(init);

    std::vector<uint32_t> types;
    for (uint32_t type = 1; type < init.EntitiesProps->GetCount(); ++type) {
        if (init.EntitiesProps->GetProps(type) != nullptr) types.push_back(type);
    }
    if (types.empty()) return world;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < kTurnBenchEntityCount; ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = types[i % types.size()];
        creator.Position = EGL::C2DVector(static_cast<float>(BenchNextRandom(seed) % 50000u),
                                          static_cast<float>(BenchNextRandom(seed) % 50000u));
        creator.PlayerID = 1 + static_cast<int32_t>(i % 8);
        const uint32_t id = world.Logic->CreateEntity(creator, true);
        if (EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id)) world.Plain.push_back(entity);
    }
    world.Ready = world.Plain.size() == kTurnBenchEntityCount;
    return world;
}

double TurnBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LogicTurn(benchmark::State& state) {
    STurnBenchWorld& world = TurnBenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    double turnSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int turn = 0; turn < kTurnBenchTurnsPerIteration; ++turn) world.Logic->ExecuteTurn();
        turnSeconds += TurnBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        for (int turn = 0; turn < kTurnBenchTurnsPerIteration; ++turn) {
            for (EGL::CEntity* entity : world.Plain) {
                if (!entity->IsDoNotExecute()) entity->ExecuteTurn();
            }
        }
        plainSeconds += TurnBenchSeconds(start);
    }
    const double turns = static_cast<double>(state.iterations()) * kTurnBenchTurnsPerIteration;
    state.counters["turn_ms"] = 1000.0 * turnSeconds / turns;
    state.counters["ratio_to_plain"] = turnSeconds / plainSeconds;
}

}  // namespace

BENCHMARK(BM_LogicTurn)->Unit(benchmark::kMillisecond)->Iterations(10);
