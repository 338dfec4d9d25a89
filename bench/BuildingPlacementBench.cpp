// The building placement check as the placer tool calls it on every mouse
// move: the sample building types (those that stand on their own ground)
// at 2,000 seeded positions in drags of 50 (one type, one orientation in the
// placer's steps of 15 degrees, per drag), over a flat 512 x 512 map
// with 2,000 buildings already standing, with the unit, military and road
// checks on.  The baseline, run in the same rounds, walks the same
// footprint squares (the type's blocking and build-blocking areas placed at
// the position) and reads each square's word.  The counter ratio_to_walk
// is the median of check time / walk time (goal: at most 3);
// unlevelled_ratio_to_walk is the same for the check without its levelling
// test, which builds the flattening record over the building's ground and
// its smoothing border.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

constexpr int32_t kPlacementBenchNodes = 513;
constexpr int kPlacementBenchProbes = 2000;
constexpr int kPlacementBenchBuildings = 2000;
// The placer turns a building in steps of 15 degrees.
constexpr float kPlacementBenchTurn = 0.2617994f;
constexpr int kPlacementBenchDrag = 50;

// The landscape's view of the logic: the sample types, no entities to
// re-block, no roads.
class CPlacementBenchHost final : public EGL::ILandscapeHost, public EGL::ITurnSource {
public:
    explicit CPlacementBenchHost(const EGL::SGameLogicInit& init) : m_Init(init) {}
    const EGL::CTerrainProps* GetTerrainProps() const override { return m_Init.TerrainProps; }
    const EGL::CWaterProps* GetWaterProps() const override { return m_Init.WaterProps; }
    const EGL::CLogicProperties* GetLogicProperties() const override { return nullptr; }
    const EGL::CEntityProps* GetEntityProps(uint32_t type) const override {
        return m_Init.EntitiesProps != nullptr ? m_Init.EntitiesProps->GetProps(type) : nullptr;
    }
    void OnTerrainRegionChanged(int32_t, int32_t) override {}
    void ForEachEntity(const EntityVisitor&) override {}
    void ForEachEntityInRegion(int32_t, int32_t, uint32_t, const EntityVisitor&) override {}
    void ForEachEntityNear(const EGL::C2DVector&, float, uint32_t, const EntityVisitor&) override {}
    void ForEachRoadInRegions(const EGL::C2DVector&, const EGL::C2DVector&,
                              const std::function<void(const EGL::SRoadArea&)>&) override {}
    uint32_t GetCurrentTurn() const override { return 0; }

private:
    const EGL::SGameLogicInit& m_Init;
};

struct SProbe {
    uint32_t Type;
    EGL::C2DVector Position;
    float Orientation;
};

struct SPlacementBenchWorld {
    std::unique_ptr<GGlue::CGluePropsMgr> TypeData;  // (the last to go)
    EGL::SGameLogicInit Init{};
    std::unique_ptr<CPlacementBenchHost> Host;
    std::unique_ptr<EGL::CRectangleAreaDefinitionCache> Cache;
    std::unique_ptr<EGL::CLandscape> Landscape;
    EGL::CEntityRegionGrids Grids;
    std::vector<uint32_t> Types;
    std::vector<SProbe> Probes;
    bool Ready = false;
    bool Failed = false;
};

SPlacementBenchWorld& PlacementBenchWorld() {
    static SPlacementBenchWorld world;
    if (world.Ready || world.Failed) return world;
    world.TypeData = LoadBenchTypeData(world.Init);
    if (world.TypeData == nullptr || world.Init.EntitiesProps == nullptr) {
        world.Failed = true;
        return world;
    }
    world.Host = std::make_unique<CPlacementBenchHost>(world.Init);
    world.Cache = std::make_unique<EGL::CRectangleAreaDefinitionCache>(*world.Host);
    EGL::SetRectangleAreaDefinitionCache(world.Cache.get());
    world.Landscape = std::make_unique<EGL::CLandscape>(world.Host.get(), kPlacementBenchNodes, kPlacementBenchNodes);
    world.Landscape->RecomputeAllTerrainBlocking();
    world.Landscape->FinishPathfindingUpdate();
    world.Grids.Rebuild(kPlacementBenchNodes, kPlacementBenchNodes);
    EGL::SetEntityRegionGrids(&world.Grids);
    EGL::SEntityServices services;
    services.RegionLists = &world.Grids;
    services.EntitiesProps = world.Init.EntitiesProps;
    EGL::SetEntityServices(services);
    EGL::CreateEntityManager();
    EGL::GetEntityManager()->BuildEntityTypesByCategory(*world.Init.EntitiesProps);

    const EGL::CEntitiesProps& props = *world.Init.EntitiesProps;
    for (uint32_t type = 1; type < 65536; ++type) {
        const auto* building = dynamic_cast<const EGL::CBuildingProps*>(props.GetProps(type));
        if (building != nullptr && building->BuildOns.empty() && !building->GetBuildBlockingAreas().empty()) {
            world.Types.push_back(type);
        }
    }
    if (world.Types.empty()) {
        world.Failed = true;
        return world;
    }
    const float span = world.Landscape->GetWorldSize().X;
    uint32_t seed = 1234;
    auto coordinate = [&] { return 1000.0f + static_cast<float>(BenchNextRandom(seed) % 10000u) * (span - 2000.0f) / 10000.0f; };
    for (int i = 0; i < kPlacementBenchBuildings; ++i) {
        EGL::CEntity* entity = EGL::NewEntityOfClass(0);
        EGL::CEntityCreator creator;
        creator.EntityType = world.Types[BenchNextRandom(seed) % world.Types.size()];
        creator.Position = EGL::C2DVector(coordinate(), coordinate());
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        // A type that refuses this bare world deletes itself; with no logic
        // to free it at the turn's end, it goes here.
        if (entity->IsRemoved()) delete entity;
    }
    // Drags of the placer: one type at one orientation over a run of
    // positions each.
    uint32_t type = 0;
    float orientation = 0.0f;
    for (int i = 0; i < kPlacementBenchProbes; ++i) {
        if (i % kPlacementBenchDrag == 0) {
            type = world.Types[BenchNextRandom(seed) % world.Types.size()];
            orientation = static_cast<float>(BenchNextRandom(seed) % 24u) * kPlacementBenchTurn;
        }
        world.Probes.push_back({type, EGL::C2DVector(coordinate(), coordinate()), orientation});
    }
    world.Ready = true;
    return world;
}

void BM_PlacementCheck(benchmark::State& state) {
    SPlacementBenchWorld& world = PlacementBenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample building types could not be loaded");
        return;
    }
    EGL::SPlacementContext context;
    context.Landscape = world.Landscape.get();
    const uint32_t flags = EGL::PlacementCheckFlags::Roads | EGL::PlacementCheckFlags::Units |
                           EGL::PlacementCheckFlags::MilitaryUnits;
    const EGL::CEntitiesProps& props = *world.Init.EntitiesProps;
    const EPath::CGrid& grid = world.Landscape->GetGrid();
    // Side 0: the whole check; side 1: the walk; side 2: the check without
    // its levelling step (the flattening record of types that level their
    // ground), to show what that step costs.
    TwBench::CPairedRounds rounds(3);
    int64_t accepted = 0;
    for (auto _ : state) {
        const double seconds = rounds.Round([&](size_t side) {
            uint64_t sum = 0;
            for (const SProbe& probe : world.Probes) {
                if (side == 0) {
                    sum += static_cast<uint64_t>(EGL::GetBuildingPlacementState(context, probe.Type, 1, probe.Position,
                                                                                 probe.Orientation, flags));
                    continue;
                }
                if (side == 2) {
                    int32_t result = EGL::CheckBuildingPlacement(context, probe.Type, 1, probe.Position,
                                                                 probe.Orientation, 0, flags, false);
                    if (result == 0) {
                        result = EGL::CheckTypeTerrainHeight(context, probe.Type, 1, probe.Position, probe.Orientation);
                    }
                    sum += static_cast<uint64_t>(result);
                    continue;
                }
                const auto* building = static_cast<const EGL::CBuildingProps*>(props.GetProps(probe.Type));
                auto read = [&](int32_t x, int32_t y) {
                    if (grid.IsInside(x, y)) sum += grid.GetCell(x, y);
                };
                EGL::CLandscapeBase::ForEachAreaSquare(probe.Position, building->GetBuildBlockingAreas(),
                                                       probe.Orientation, read);
                EGL::CLandscapeBase::ForEachAreaSquare(probe.Position, building->GetBlockingAreas(),
                                                       probe.Orientation, read);
            }
            benchmark::DoNotOptimize(sum);
            if (side == 0) accepted = static_cast<int64_t>(sum);
        });
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_walk"] = rounds.TimeOver(1);
    state.counters["unlevelled_ratio_to_walk"] = rounds.MedianTime(2) / rounds.MedianTime(1);
    TwBench::NameAnchors(state, "ratio_to_walk, unlevelled_ratio_to_walk: walking the same footprint squares and reading each word");
    state.counters["types"] = static_cast<double>(world.Types.size());
    state.counters["state_sum"] = static_cast<double>(accepted);
}

BENCHMARK(BM_PlacementCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));

}  // namespace

