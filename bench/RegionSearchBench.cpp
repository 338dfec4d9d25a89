// The entity region grid over 20,000 entities on a map of 51,200 world
// units a side, against a scan over all entities in the same run:
//   BM_NearbyIterator  the entities of every category within 3,000 world
//                      units of 1,000 centres, through the nearby iterator
//                      vs testing every entity;
//   BM_AreaQuery       the 16 nearest entities within 3,000 world units of
//                      1,000 centres, through the entity manager's query
//                      with the grid vs the same query walking all slots;
//   BM_AreaIterator    the entities in 1,000 boxes of 6,000 world units,
//                      through the area iterator with the grid vs walking
//                      all slots;
//   BM_EntitySearch     the nearest soldier and the nearest entity of any
//                      category within 2,000 world units of 1,000 centres,
//                      through the entity search vs choosing by testing
//                      every entity (the goal: the search at least 20 times
//                      faster, a ratio of 0.05 or less).
// Each benchmark times both in every iteration, checks that both found the
// same number of entities and reports the ratio grid / scan as a counter
// (below 1: the grid is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "BenchEntityWorld.h"
#include "BenchSampleData.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/RegionEntityIterator.h"

namespace {

// Times four kinds of entity lookup through the region grid against walking the entity manager's
// slots. The first benchmark to run builds one shared world of entities, props, grids and search
// centres; the others reuse it. In each iteration a benchmark takes all centres through the grid
// side, then through the scan side, adds the seconds of each to its own total and compares the two
// results. The ratio comes from those totals after the loop. The entities and the installed grids
// are global state, so a benchmark that changes them has to restore them before the next one runs.
constexpr uint32_t kRegionBenchEntities = 20000;
// 513 nodes enclose 512 squares; at 100 world units a square that is the 51,200 units used for the
// random draws below.
constexpr int32_t kRegionBenchNodes = 513;
// Serves as a circle's radius and as half the side of a box. With 20,000 entities spread evenly
// over 51,200 x 51,200 units, a circle wholly inside the map holds about 216 of them.
constexpr float kRegionBenchRadius = 3000.0f;

// Props owns the property objects while Types is handed raw pointers to them, so both live
// together in one world.
struct SRegionBenchWorld {
    EGL::CEntitiesProps Types;
    std::vector<std::unique_ptr<EGL::CEntityProps>> Props;
    EGL::CEntityRegionGrids Grids;
    std::vector<EGL::C2DVector> Centres;
    bool Ready = false;
};

// Builds the world on the first call and returns the same object afterwards. The reference stays
// valid for the whole run, which matters because the address of Grids is installed globally.
SRegionBenchWorld& RegionBenchWorld() {
    static SRegionBenchWorld world;
    if (world.Ready) return world;
    // Soldiers, settlers, buildings, trees, ornaments.
    const uint32_t access[] = {1, 3, 7, 13, 10};
    // Types count from 1, so index 0 stays empty and five types need six places.
    world.Props.resize(6);
    for (uint32_t type = 1; type <= 5; ++type) {
        world.Props[type] = std::make_unique<EGL::CEntityProps>();
        world.Props[type]->AccessCategory = access[type - 1];
        world.Props[type]->ForceNoPlayer = false;
        world.Types.SetProps(type, world.Props[type].get());
    }
    // Has to come before the entities: the span that scales their positions is read from these
    // grids.
    InstallBenchEntityWorld(world.Grids, world.Types, kRegionBenchNodes);
    const float span = world.Grids.GetGlobal().GetWorldSize().X;
    uint32_t seed = 4711;
    // The type repeats every 5 entities and the player every 9, so all 45 pairings occur and each
    // type gets 4,000 entities.
    for (uint32_t i = 0; i < kRegionBenchEntities; ++i) {
        EGL::CEntity* entity = EGL::NewEntityOfClass(0);
        EGL::CEntityCreator creator;
        creator.EntityType = 1 + i % 5;
        // Scales a draw from 0 to 51,199 to the grid's real width: with a span of 51,200 a draw of
        // 25,600 stays 25,600, with half that span it becomes 12,800.
        creator.Position = EGL::C2DVector(static_cast<float>(BenchNextRandom(seed) % 51200u) * span / 51200.0f,
                                          static_cast<float>(BenchNextRandom(seed) % 51200u) * span / 51200.0f);
        creator.PlayerID = static_cast<int32_t>(i % 9);
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
    }
    // Centres may lie close to the map's edge, so some circles and boxes reach beyond it.
    for (int i = 0; i < 1000; ++i) {
        world.Centres.emplace_back(static_cast<float>(BenchNextRandom(seed) % 51200u),
                                   static_cast<float>(BenchNextRandom(seed) % 51200u));
    }
    // Set last; a second pass through the code above would add another 20,000 entities to the same
    // manager.
    world.Ready = true;
    return world;
}

double RegionBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NearbyIterator(benchmark::State& state) {
    SRegionBenchWorld& world = RegionBenchWorld();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const float squared = kRegionBenchRadius * kRegionBenchRadius;
    double gridSeconds = 0;
    double scanSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t viaGrid = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            // The mask has all 32 bits set, so no category is filtered out.
            EGL::CNearbyEntityIteratorWithoutPredicate it(centre, kRegionBenchRadius, 0xFFFFFFFFu);
            while (it.Next()) ++viaGrid;
        }
        // Keeps the compiler from dropping the counting loop, and stands before the clock is read
        // so that the work falls inside the timed stretch.
        benchmark::DoNotOptimize(viaGrid);
        gridSeconds += RegionBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        uint64_t byScan = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
                EGL::CEntity* entity = manager->GetSlot(slot).Item;
                // Freed slots hold null. The other two tests leave out entities that are not in
                // the region lists or have no access category, so that the scan counts the same
                // set as the iterator.
                if (entity == nullptr || !entity->IsInRegionLists() || entity->GetAccessCategory() == 0) continue;
                // Compares squares, 9,000,000 for the radius of 3,000, which saves a square root
                // per entity; an entity exactly on the circle counts.
                if (centre.GetSquaredDistance(entity->GetPosition()) <= squared) ++byScan;
            }
        }
        benchmark::DoNotOptimize(byScan);
        scanSeconds += RegionBenchSeconds(start);
        if (viaGrid != byScan) state.SkipWithError("the grid and the scan found different entities");
    }
    state.counters["ratio_to_scan"] = gridSeconds / scanSeconds;
    TwBench::NameAnchors(state, "ratio_to_scan: testing every entity");
}

void BM_AreaQuery(benchmark::State& state) {
    SRegionBenchWorld& world = RegionBenchWorld();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    constexpr uint32_t kCapacity = 16;
    const float squared = kRegionBenchRadius * kRegionBenchRadius;
    uint32_t out[kCapacity];
    double gridSeconds = 0;
    double scanSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t viaGrid = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            // Takes the squared radius, unlike the nearby iterator. The out array is overwritten
            // for each centre; only the returned counts are summed and compared.
            viaGrid += manager->GetEntitiesInArea(out, centre, squared, 0, kCapacity, nullptr, false);
        }
        benchmark::DoNotOptimize(viaGrid);
        gridSeconds += RegionBenchSeconds(start);
        // Swapped between the two timed stretches, so neither side pays for it.
        EGL::SetEntityRegionGrids(nullptr);  // the query then walks every slot
        start = std::chrono::steady_clock::now();
        uint64_t byScan = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            byScan += manager->GetEntitiesInArea(out, centre, squared, 0, kCapacity, nullptr, false);
        }
        benchmark::DoNotOptimize(byScan);
        scanSeconds += RegionBenchSeconds(start);
        // Must be put back before the next iteration, whose first half needs the grid, and for the
        // benchmarks that run later.
        EGL::SetEntityRegionGrids(&world.Grids);
        if (viaGrid != byScan) state.SkipWithError("the grid and the scan found different entities");
    }
    state.counters["ratio_to_scan"] = gridSeconds / scanSeconds;
    TwBench::NameAnchors(state, "ratio_to_scan: walking all slots");
}

void BM_AreaIterator(benchmark::State& state) {
    SRegionBenchWorld& world = RegionBenchWorld();
    // Centre minus and plus this vector gives opposite corners: a centre at (10,000, 10,000)
    // yields the box from (7,000, 7,000) to (13,000, 13,000).
    const EGL::C2DVector half(kRegionBenchRadius, kRegionBenchRadius);
    double gridSeconds = 0;
    double scanSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t viaGrid = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            EGL::CEntityAreaIterator it(centre - half, centre + half);
            while (it.Next()) ++viaGrid;
        }
        benchmark::DoNotOptimize(viaGrid);
        gridSeconds += RegionBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        uint64_t byScan = 0;
        for (const EGL::C2DVector& centre : world.Centres) {
            // The iterator receives a pointer to this predicate, so the box is declared first and
            // outlives it.
            EGL::CEntityPredicateArea box(centre - half, centre + half);
            EGL::CEntityIterator it(&box);
            while (it.Next()) ++byScan;
        }
        benchmark::DoNotOptimize(byScan);
        scanSeconds += RegionBenchSeconds(start);
        if (viaGrid != byScan) state.SkipWithError("the grid and the scan found different entities");
    }
    state.counters["ratio_to_scan"] = gridSeconds / scanSeconds;
    TwBench::NameAnchors(state, "ratio_to_scan: walking all slots");
}

void BM_EntitySearch(benchmark::State& state) {
    SRegionBenchWorld& world = RegionBenchWorld();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    constexpr float kRadius = 2000.0f;
    // The first mask asks for soldiers, the second sets bits 0 to 19 for any category; each side
    // thus answers 2,000 searches per iteration.
    const uint32_t masks[] = {0x2u, 0xFFFFFu};
    double searchSeconds = 0;
    double scanSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The sums of the nearest distances (ties may pick different
        // entities at the same distance).
        double viaSearch = 0;
        for (const uint32_t mask : masks) {
            for (const EGL::C2DVector& centre : world.Centres) {
                // A new chooser for each centre, so that no best entity carries over from the
                // previous search.
                EGL::CLineOfSightDistanceLess nearest(centre);
                // A result of 0 means nothing was in range, and the centre then adds nothing to
                // the sum.
                if (EGL::FindEntitiesInRange(nearest, centre, kRadius, mask) != 0) viaSearch += nearest.GetBestDistance();
            }
        }
        benchmark::DoNotOptimize(viaSearch);
        searchSeconds += RegionBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        double byScan = 0;
        for (const uint32_t mask : masks) {
            for (const EGL::C2DVector& centre : world.Centres) {
                EGL::CLineOfSightDistanceLess nearest(centre);
                // Here the loop does the search's part by hand: reset the chooser, offer it each
                // entity that passes the mask and the radius, then read the best.
                nearest.Reset();
                for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
                    EGL::CEntity* entity = manager->GetSlot(slot).Item;
                    if (entity == nullptr || (mask & entity->GetAccessCategoryMask()) == 0) continue;
                    if (centre.GetSquaredDistance(entity->GetPosition()) <= kRadius * kRadius) nearest.Consider(entity);
                }
                if (nearest.GetBest() != nullptr) byScan += nearest.GetBestDistance();
            }
        }
        benchmark::DoNotOptimize(byScan);
        scanSeconds += RegionBenchSeconds(start);
        // Exact comparison of doubles works because both sides add their distances in the same
        // order, mask by mask and centre by centre. Keep the two loop nests alike, or rounding
        // alone could make the sums differ.
        if (viaSearch != byScan) state.SkipWithError("the search and the scan chose different entities");
    }
    state.counters["ratio_to_scan"] = searchSeconds / scanSeconds;
    TwBench::NameAnchors(state, "ratio_to_scan: choosing by testing every entity");
}

}  // namespace

// The time reported per iteration covers both sides together; only the ratio counter sets them
// apart. The world is fetched ahead of the timed loop, so building it is not part of that time.
BENCHMARK(BM_EntitySearch)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));
BENCHMARK(BM_NearbyIterator)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));
BENCHMARK(BM_AreaQuery)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));
BENCHMARK(BM_AreaIterator)->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));
