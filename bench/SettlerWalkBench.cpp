// Settlers walking far on a 513 x 513-node flat map (512 squares a side).
//
// BM_SettlerWalks: 2,000 settlers of a sample type that walks with the
//   settler movement and has no behavior of its own that sends it
//   elsewhere, each placed at a random point and sent to another random
//   point at least 20,000 world units away; the logic runs 600 turns.  Its
//   anchor, in the same round: the same 2,000 trips planned by the coarse
//   path search alone (one tile search per trip, as a settler's movement
//   plans it before it walks).  Counters: walk_ms (the 600 turns), coarse_ms
//   (the trips' coarse searches), ratio_to_coarse (walk / coarse, median of
//   the rounds' ratios), walked_m (the mean way a settler made towards its
//   goal, in metres of 100 world units), moving (settlers that made way).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

constexpr int32_t kWalkBenchNodes = 513;
constexpr uint32_t kWalkBenchSettlers = 2000;
constexpr int kWalkBenchTurns = 600;
constexpr float kWalkBenchMinTrip = 20000.0f;
constexpr uint32_t kWalkBenchEventWalkTo = 0x20003;

struct SWalkBenchTrip {
    EGL::C2DVector From;
    EGL::C2DVector To;
};

struct SWalkBenchWorld : SBenchLogic {
    std::vector<uint32_t> Settlers;
    uint32_t Seed = 777;
    std::string Error;
};

// A settler type that walks with the settler movement and has no civil
// behavior to send it on its own errands; 0 when the data has none.
uint32_t FindWalkerType(EGL::CGameLogic& logic, const EGL::SGameLogicInit& init) {
    for (uint32_t type = 1; type < init.EntitiesProps->GetCount(); ++type) {
        if (init.EntitiesProps->GetProps(type) == nullptr) continue;
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = EGL::C2DVector(1000.0f, 1000.0f);
        creator.PlayerID = 1;
        const uint32_t id = logic.CreateEntity(creator, true);
        EGL::CEntity* entity = id != 0 ? EGL::GetEntityManager()->LookupEntityByID(id) : nullptr;
        const bool walker = entity != nullptr && entity->AsMovingEntity() != nullptr &&
                            entity->GetBehavior<EGL::CSettlerMovement>() != nullptr &&
                            entity->GetBehavior<EGL::CCivilUnitBehavior>() == nullptr;
        if (entity != nullptr) entity->Delete(false);
        logic.ExecuteTurn();
        if (walker) return type;
    }
    return 0;
}

SWalkBenchWorld& WalkBenchWorld() {
    static SWalkBenchWorld world;
    if (world.Logic != nullptr || !world.Error.empty()) return world;
    world.Loader = LoadBenchTypeData(world.Init, TW_DATA_DIR);
    if (world.Loader == nullptr) {
        world.Error = "the sample types could not be loaded";
        return world;
    }
    world.Init.TerritoryClaimsOff = 1;
    world.Logic = EGL::CreateGameLogic(world.Init);
    world.Logic->CreateNewMap(EGL::SNewMapSize{kWalkBenchNodes, kWalkBenchNodes});
    const uint32_t type = FindWalkerType(*world.Logic, world.Init);
    if (type == 0) {
        world.Error = "the sample data has no settler type that only walks";
        return world;
    }
    for (uint32_t i = 0; i < kWalkBenchSettlers; ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = EGL::C2DVector(500.0f + static_cast<float>(i % 50) * 200.0f,
                                          500.0f + static_cast<float>(i / 50) * 200.0f);
        creator.PlayerID = 1;
        const uint32_t id = world.Logic->CreateEntity(creator, true);
        if (id != 0) world.Settlers.push_back(id);
    }
    if (world.Settlers.size() < kWalkBenchSettlers * 9 / 10) {
        world.Error = "only " + std::to_string(world.Settlers.size()) + " settlers could be made";
    }
    return world;
}

EGL::C2DVector WalkBenchPoint(uint32_t& seed) {
    const float side = 100.0f * static_cast<float>(kWalkBenchNodes - 1) - 1000.0f;
    return EGL::C2DVector(500.0f + static_cast<float>(BenchNextRandom(seed) % 10000u) * side / 10000.0f,
                          500.0f + static_cast<float>(BenchNextRandom(seed) % 10000u) * side / 10000.0f);
}

// New far trips for every settler, each placed at its start.
std::vector<SWalkBenchTrip> NewTrips(SWalkBenchWorld& world) {
    std::vector<SWalkBenchTrip> trips;
    for (uint32_t id : world.Settlers) {
        SWalkBenchTrip trip;
        do {
            trip.From = WalkBenchPoint(world.Seed);
            trip.To = WalkBenchPoint(world.Seed);
        } while ((trip.To - trip.From).GetLength() < kWalkBenchMinTrip);
        if (EGL::CEntity* settler = EGL::GetEntityManager()->LookupEntityByID(id)) settler->SetPosition(trip.From);
        trips.push_back(trip);
    }
    return trips;
}

void BM_SettlerWalks(benchmark::State& state) {
    SWalkBenchWorld& world = WalkBenchWorld();
    if (!world.Error.empty()) {
        state.SkipWithError(world.Error.c_str());
        return;
    }
    const EGL::CLandscapeBase* landscape = world.Logic->GetLandscape() != nullptr
                                               ? world.Logic->GetLandscape()->GetTerrainLandscape()
                                               : nullptr;
    if (landscape == nullptr) {
        state.SkipWithError("the map has no landscape");
        return;
    }
    std::vector<SWalkBenchTrip> trips;
    uint32_t moving = 0;
    double walked = 0.0;
    const auto walk = [&] {
        for (size_t i = 0; i < world.Settlers.size(); ++i) {
            // The walk a task list asks for: the movement's task state.
            EGL::CEntity* settler = EGL::GetEntityManager()->LookupEntityByID(world.Settlers[i]);
            EGL::CEventPosition go(kWalkBenchEventWalkTo, trips[i].To);
            if (settler != nullptr) settler->HandleEvent(go);
        }
        // A smoke run walks a tenth of the way.
        const int turns = TwBench::SmokeRun() ? kWalkBenchTurns / 10 : kWalkBenchTurns;
        for (int turn = 0; turn < turns; ++turn) world.Logic->ExecuteTurn();
    };
    const EGL::CEntity* first = EGL::GetEntityManager()->LookupEntityByID(world.Settlers.front());
    if (first == nullptr) {
        state.SkipWithError("the settlers left the map");
        return;
    }
    const int32_t sectorType = first->GetPlayerSectorType();
    const auto coarse = [&] {
        for (const SWalkBenchTrip& trip : trips) {
            EGL::CCoarsePath path(*landscape);
            path.SetPlayer(1, sectorType);
            benchmark::DoNotOptimize(path.Calculate(trip.From, trip.To, true, 1));
        }
    };
    std::vector<double> walkTimes;
    std::vector<double> coarseTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        trips = NewTrips(world);
        // The anchor first: the settlers start from where the trips begin.
        const double coarseSeconds = TwBench::TimeOnce(coarse);
        const double walkSeconds = TwBench::TimeOnce(walk);
        moving = 0;
        walked = 0.0;
        for (size_t i = 0; i < world.Settlers.size(); ++i) {
            const EGL::CEntity* settler = EGL::GetEntityManager()->LookupEntityByID(world.Settlers[i]);
            if (settler == nullptr) continue;
            const float way = (trips[i].To - trips[i].From).GetLength() - (trips[i].To - settler->Position).GetLength();
            walked += way / 100.0f;
            moving += way > 100.0f ? 1u : 0u;
        }
        walked /= static_cast<double>(std::max<size_t>(world.Settlers.size(), 1));
        walkTimes.push_back(walkSeconds);
        coarseTimes.push_back(coarseSeconds);
        ratios.push_back(coarseSeconds > 0.0 ? walkSeconds / coarseSeconds : 0.0);
        state.SetIterationTime(walkSeconds + coarseSeconds);
    }
    state.counters["walk_ms"] = 1e3 * TwBench::Median(walkTimes);
    state.counters["coarse_ms"] = 1e3 * TwBench::Median(coarseTimes);
    state.counters["ratio_to_coarse"] = TwBench::Median(ratios);
    state.counters["walked_m"] = walked;
    state.counters["moving"] = moving;
    TwBench::NameAnchors(state, "ratio_to_coarse: the same trips planned by the coarse path search alone");
}

BENCHMARK(BM_SettlerWalks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(3));

}  // namespace
