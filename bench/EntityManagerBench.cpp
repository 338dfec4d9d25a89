// The entity manager over 20,000 entities of the sample types against a
// plain vector of the same objects, in the same run:
//   BM_LookupByID     1,000,000 lookups of live identifiers vs indexing the
//                     vector at the same positions (counter ratio_to_plain;
//                     the target is at most 2);
//   BM_AreaQuery      the 16 nearest entities within 3,000 world units of
//                     1,000 centres vs walking the vector and sorting;
//   BM_TurnWalk       one per-turn pass over every entity vs walking the
//                     vector and updating each.
// Each benchmark times both in every iteration and reports the ratio
// manager / plain as a counter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "BenchSampleData.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Animals/HerbivoreTerritoryBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

// Three benchmarks share one world, built on first use, which keeps every entity both as a pointer
// in a plain vector and as an identifier. Each benchmark stops with an error if that world isn't
// ready, prepares its inputs outside the timing, then runs the manager's side and the plain side
// one after the other in every iteration. The seconds of each side are summed over all iterations,
// and the counter divides the two sums.
constexpr uint32_t kBenchEntityCount = 20000;
constexpr float kBenchWorldSize = 50000.0f;

struct SEntityBenchWorld {
    // The entities go before the types they were made from.
    ~SEntityBenchWorld() {
        // The vector owns the entities. A destructor's body runs before the members are destroyed,
        // so Loader still holds the type data while they are deleted.
        for (EGL::CEntity* entity : Plain) delete entity;
    }

    std::unique_ptr<GGlue::CGluePropsMgr> Loader;
    std::vector<EGL::CEntity*> Plain;  // the baseline: the same objects in a vector
    // Ids[i] is the identifier of Plain[i]; BM_LookupByID relies on the two vectors keeping the
    // same order.
    std::vector<uint32_t> Ids;
    // Set as the last step of the build, so it stays false when the type data doesn't load or no
    // type is usable.
    bool Ready = false;
};

// The static world is built by the first call that succeeds and lives until the program exits.
// After a failed build the world comes back with Ready false, and the next call tries again, so
// callers must check Ready before using it.
SEntityBenchWorld& BenchWorld() {
    static SEntityBenchWorld world;
    if (world.Ready) return world;
    EGL::SGameLogicInit init{};
    world.Loader = LoadBenchTypeData(init);
    if (world.Loader == nullptr) return world;
    EGL::SEntityServices services;
    services.EntitiesProps = init.EntitiesProps;
    EGL::SetEntityServices(services);

    // Herds and packs check their place on the landscape every turn, and
    // this world has none: their spawn points are left out.
    const auto needsLandscape = [](const EGL::CEntityProps& props) {
        for (const EGL::CBehaviorProps* behavior : props.Behaviors) {
            // A dynamic_cast of a pointer gives null for other behaviour classes and for a null
            // entry, so both are passed over.
            if (dynamic_cast<const EGL::CCarnivoreTerritoryBehaviorProps*>(behavior) != nullptr ||
                dynamic_cast<const EGL::CHerbivoreTerritoryBehaviorProps*>(behavior) != nullptr) {
                return true;
            }
        }
        return false;
    };
    std::vector<uint32_t> types;
    // Starts at 1, so type 0 is never placed; identifiers without properties are skipped.
    for (uint32_t type = 1; type < init.EntitiesProps->GetCount(); ++type) {
        const EGL::CEntityProps* props = init.EntitiesProps->GetProps(type);
        if (props != nullptr && !needsLandscape(*props)) types.push_back(type);
    }
    // With no types left, the remainder by types.size() below would divide by zero.
    if (types.empty()) return world;
    EGL::CreateEntityManager();
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < kBenchEntityCount; ++i) {
        EGL::CEntity* entity = EGL::NewEntityOfClass(0);
        EGL::CEntityCreator creator;
        // The types take turns: with three types, entities 0, 3 and 6 get the first one.
        creator.EntityType = types[i % types.size()];
        creator.Position = EGL::C2DVector(static_cast<float>(BenchNextRandom(seed) % 50000u),
                                          static_cast<float>(BenchNextRandom(seed) % 50000u));
        // Players run from 1 to 8: entity 0 goes to player 1, entity 7 to player 8 and entity 8 to
        // player 1 again.
        creator.PlayerID = 1 + static_cast<int32_t>(i % 8);
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        world.Plain.push_back(entity);
        world.Ids.push_back(entity->GetID());
    }
    world.Ready = true;
    return world;
}

double BenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LookupByID(benchmark::State& state) {
    SEntityBenchWorld& world = BenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    std::vector<uint32_t> order(1000000);
    uint32_t seed = 7;
    // The remainder keeps every position below 20,000, so it is a valid index into both Ids and
    // Plain.
    for (uint32_t& index : order) index = BenchNextRandom(seed) % kBenchEntityCount;
    std::vector<uint32_t> ids(order.size());
    // Resolved before the timing, so the manager's loop pays for the lookup alone; ids[i] and
    // order[i] name the same entity.
    for (size_t i = 0; i < order.size(); ++i) ids[i] = world.Ids[order[i]];
    double managerSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Adding up the pointers as integers uses every result, and DoNotOptimize keeps the sum,
        // so the compiler can't drop the loop.
        uintptr_t sum = 0;
        for (uint32_t id : ids) sum += reinterpret_cast<uintptr_t>(manager->LookupEntityByID(id));
        benchmark::DoNotOptimize(sum);
        managerSeconds += BenchSeconds(start);
        start = std::chrono::steady_clock::now();
        uintptr_t plainSum = 0;
        for (uint32_t index : order) plainSum += reinterpret_cast<uintptr_t>(world.Plain[index]);
        benchmark::DoNotOptimize(plainSum);
        plainSeconds += BenchSeconds(start);
    }
    // Only the manager's time counts here: 20 iterations of 1,000,000 lookups in 0.5 s in total
    // give 40,000,000 per second.
    state.counters["lookups_per_s"] =
        benchmark::Counter(static_cast<double>(ids.size()) * static_cast<double>(state.iterations()) / managerSeconds);
    state.counters["ratio_to_plain"] = managerSeconds / plainSeconds;
    TwBench::NameAnchors(state, "ratio_to_plain: indexing a plain vector");
}

void BM_AreaQuery(benchmark::State& state) {
    SEntityBenchWorld& world = BenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    constexpr uint32_t kCapacity = 16;
    // Squared, so distances are compared without a square root.
    constexpr float kSquaredRadius = 3000.0f * 3000.0f;
    std::vector<EGL::C2DVector> centres;
    uint32_t seed = 99;
    for (int i = 0; i < 1000; ++i) {
        centres.emplace_back(static_cast<float>(BenchNextRandom(seed) % 50000u), static_cast<float>(BenchNextRandom(seed) % 50000u));
    }
    double managerSeconds = 0;
    double plainSeconds = 0;
    uint32_t out[kCapacity];
    std::vector<std::pair<float, uint32_t>> candidates;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint32_t found = 0;
        for (const EGL::C2DVector& centre : centres) {
            found += manager->GetEntitiesInArea(out, centre, kSquaredRadius, 0, kCapacity, nullptr, true);
        }
        benchmark::DoNotOptimize(found);
        managerSeconds += BenchSeconds(start);
        start = std::chrono::steady_clock::now();
        uint32_t plainFound = 0;
        for (const EGL::C2DVector& centre : centres) {
            // Clearing keeps the vector's capacity, so later centres seldom pay for an allocation.
            candidates.clear();
            for (EGL::CEntity* entity : world.Plain) {
                const float d = centre.GetSquaredDistance(entity->GetPosition());
                // The distance comes first in the pair, so sorting puts the nearest first and
                // settles equal distances by identifier.
                if (d <= kSquaredRadius) candidates.emplace_back(d, entity->GetID());
            }
            // Bounds the sort to what was found: 40 candidates keep 16, 5 keep 5, and none leaves
            // an empty range.
            const size_t kept = std::min<size_t>(kCapacity, candidates.size());
            std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                              candidates.end());
            plainFound += static_cast<uint32_t>(kept);
        }
        benchmark::DoNotOptimize(plainFound);
        plainSeconds += BenchSeconds(start);
    }
    state.counters["ratio_to_plain"] = managerSeconds / plainSeconds;
    TwBench::NameAnchors(state, "ratio_to_plain: walking a plain vector and sorting");
}

// Both sides update the same entities, so each ten turns start from the state the previous ten
// left behind.
void BM_TurnWalk(benchmark::State& state) {
    SEntityBenchWorld& world = BenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    double managerSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int turn = 0; turn < 10; ++turn) manager->ExecuteTurn();
        managerSeconds += BenchSeconds(start);
        start = std::chrono::steady_clock::now();
        for (int turn = 0; turn < 10; ++turn) {
            for (EGL::CEntity* entity : world.Plain) {
                // Entities flagged as not executing are passed over, at the cost of one check
                // each.
                if (!entity->IsDoNotExecute()) entity->ExecuteTurn();
            }
        }
        plainSeconds += BenchSeconds(start);
    }
    state.counters["ratio_to_plain"] = managerSeconds / plainSeconds;
    TwBench::NameAnchors(state, "ratio_to_plain: walking a plain vector, updating each");
}

}  // namespace

// A fixed iteration count replaces the library's own choice. Benchmarks run in registration order
// by default, so the turn walk, which updates the shared entities, follows the lookups and
// queries.
BENCHMARK(BM_LookupByID)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(20));
BENCHMARK(BM_AreaQuery)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(3));
BENCHMARK(BM_TurnWalk)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(10));
