// 5,000 flocking animals for 600 turns on a map of 51,200 world units a
// side, in 250 herds of 20.
//
// BM_Flocking: every animal walks one step a turn along its facing and
//   re-plans every fifth turn (staggered), as a flocking animal re-plans once
//   it has walked its update distance: it looks for the animals within its
//   perception range (500), steers towards their centre, away from those
//   within its separation distance (150) and along its own cruising
//   direction, with the flocking step's turn limit and length clamp.  The
//   neighbours come from the entity search over the region grid.  Its
//   anchor, in the same round: the same steering with the neighbours found
//   by testing every animal.  Both runs start from the same herds and must
//   end with every animal in the same place (the neighbours are taken in ID
//   order on both sides).  Counters: flock_ms, scan_ms, ratio_to_scan
//   (flock / scan, median of the rounds' ratios; below 1 the grid is
//   faster), neighbours (the mean count a re-plan saw).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchEntityWorld.h"
#include "BenchSampleData.h"
#include "EGameLogic/Animals/FlockingSteering.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

namespace FS = EGL::FlockingSteering;

constexpr uint32_t kFlockBenchHerds = 250;
constexpr uint32_t kFlockBenchHerdSize = 20;
constexpr int32_t kFlockBenchNodes = 513;
constexpr int32_t kFlockBenchTurns = 600;
constexpr int32_t kFlockBenchReplanTurns = 5;
constexpr uint32_t kFlockBenchAccess = 5;  // herbivores
constexpr float kFlockBenchPerception = 500.0f;
constexpr float kFlockBenchSeparation = 150.0f;
constexpr float kFlockBenchMaxStep = 400.0f;
constexpr float kFlockBenchTurnRadius = 1.5f;
constexpr float kFlockBenchCruising = 200.0f;
constexpr float kFlockBenchCenterWeight = 0.5f;
constexpr float kFlockBenchWalkPerTurn = 30.0f;
constexpr float kFlockBenchMargin = 100.0f;

struct SFlockBenchWorld {
    EGL::CEntitiesProps Types;
    std::unique_ptr<EGL::CEntityProps> Props;
    EGL::CEntityRegionGrids Grids;
    std::vector<EGL::CEntity*> Animals;  // in ID order
    std::vector<EGL::C2DVector> Starts;
    std::vector<float> StartFacings;
    std::vector<EGL::C2DVector> Cruising;
    float Side = 0.0f;
    bool Ready = false;
};

SFlockBenchWorld& FlockBenchWorld() {
    static SFlockBenchWorld world;
    if (world.Ready) return world;
    world.Props = std::make_unique<EGL::CEntityProps>();
    world.Props->AccessCategory = kFlockBenchAccess;
    world.Props->ForceNoPlayer = false;
    world.Types.SetProps(1, world.Props.get());
    InstallBenchEntityWorld(world.Grids, world.Types, kFlockBenchNodes);
    world.Side = world.Grids.GetGlobal().GetWorldSize().X;
    uint32_t seed = 1723;
    const auto unit = [&seed] { return static_cast<float>(BenchNextRandom(seed) % 10000u) / 10000.0f; };
    for (uint32_t herd = 0; herd < kFlockBenchHerds; ++herd) {
        const EGL::C2DVector centre(2000.0f + unit() * (world.Side - 4000.0f), 2000.0f + unit() * (world.Side - 4000.0f));
        const float heading = unit() * 6.2831853f;
        for (uint32_t i = 0; i < kFlockBenchHerdSize; ++i) {
            EGL::CEntity* entity = EGL::NewEntityOfClass(0);
            EGL::CEntityCreator creator;
            creator.EntityType = 1;
            creator.Position = centre + EGL::C2DVector(unit() * 600.0f, 0.0f).GetRotated(unit() * 6.2831853f);
            creator.PlayerID = 0;
            entity->InitFromCreator(creator);
            entity->InitEntityFromProperties();
            world.Animals.push_back(entity);
            world.Starts.push_back(creator.Position);
            world.StartFacings.push_back(heading + (unit() - 0.5f));
            world.Cruising.push_back(EGL::C2DVector(kFlockBenchCruising, 0.0f).GetRotated(heading));
        }
    }
    std::sort(world.Animals.begin(), world.Animals.end(),
              [](const EGL::CEntity* a, const EGL::CEntity* b) { return a->GetID() < b->GetID(); });
    world.Ready = true;
    return world;
}

// The IDs of the animals within the perception range (the animal itself
// included) among those the entity search offers.
class CFlockBenchCollector : public EGL::IEntitySearchPredicate {
public:
    CFlockBenchCollector(const EGL::C2DVector& centre, std::vector<uint32_t>& ids) : m_Centre(centre), m_Ids(ids) {}
    bool Consider(EGL::CEntity* entity) override {
        if (entity->GetPosition().GetSquaredDistance(m_Centre) > kFlockBenchPerception * kFlockBenchPerception) {
            return false;
        }
        m_Ids.push_back(entity->GetID());
        Count(entity);
        return true;
    }

private:
    EGL::C2DVector m_Centre;
    std::vector<uint32_t>& m_Ids;
};

struct SFlockBenchResult {
    std::vector<EGL::C2DVector> Ends;
    double Neighbours = 0.0;
};

// One run of the flock from its start; `find` fills the IDs within the
// perception range of a point.
template <class TFind>
SFlockBenchResult RunFlockBench(SFlockBenchWorld& world, int32_t turns, TFind&& find) {
    const size_t count = world.Animals.size();
    std::vector<float> facings = world.StartFacings;
    for (size_t i = 0; i < count; ++i) world.Animals[i]->SetPosition(world.Starts[i]);
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    std::vector<uint32_t> ids;
    std::vector<EGL::C2DVector> apart;
    uint64_t seen = 0;
    uint64_t replans = 0;
    const float low = kFlockBenchMargin;
    const float high = world.Side - kFlockBenchMargin;
    const float separationSquared = kFlockBenchSeparation * kFlockBenchSeparation;
    for (int32_t turn = 0; turn < turns; ++turn) {
        for (size_t i = 0; i < count; ++i) {
            EGL::CEntity* animal = world.Animals[i];
            const EGL::C2DVector position = animal->GetPosition();
            if ((static_cast<size_t>(turn) + i) % kFlockBenchReplanTurns == 0) {
                ids.clear();
                find(position, ids);
                std::sort(ids.begin(), ids.end());
                EGL::C2DVector sum;
                apart.clear();
                int32_t others = 0;
                for (const uint32_t id : ids) {
                    if (id == animal->GetID()) continue;
                    const EGL::C2DVector p = manager->LookupEntityByID(id)->GetPosition();
                    sum += p;
                    ++others;
                    if (p.GetSquaredDistance(position) < separationSquared) apart.push_back(p);
                }
                seen += static_cast<uint64_t>(others);
                ++replans;
                const EGL::C2DVector cohesion =
                    others > 0 ? (sum / static_cast<float>(others) - position) * kFlockBenchCenterWeight
                               : EGL::C2DVector();
                const EGL::C2DVector separation =
                    FS::AccumulateRepulsion(position, facings[i], kFlockBenchSeparation, apart);
                EGL::C2DVector v = cohesion + separation;
                if (FS::IsZero(separation)) v += world.Cruising[i];
                v = FS::ClampStepLength(FS::LimitTurn(v, facings[i], kFlockBenchTurnRadius), kFlockBenchMaxStep);
                if (!FS::IsZero(v)) facings[i] = v.GetAngle();
            }
            EGL::C2DVector next = position + EGL::C2DVector(kFlockBenchWalkPerTurn, 0.0f).GetRotated(facings[i]);
            if (next.X < low || next.X > high || next.Y < low || next.Y > high) {
                // Turned back at the edge of the map.
                facings[i] += 3.14159265f;
                next = EGL::C2DVector(std::clamp(next.X, low, high), std::clamp(next.Y, low, high));
            }
            animal->SetPosition(next);
        }
    }
    SFlockBenchResult result;
    for (const EGL::CEntity* animal : world.Animals) result.Ends.push_back(animal->GetPosition());
    result.Neighbours = replans > 0 ? static_cast<double>(seen) / static_cast<double>(replans) : 0.0;
    return result;
}

void BM_Flocking(benchmark::State& state) {
    SFlockBenchWorld& world = FlockBenchWorld();
    const int32_t turns = TwBench::SmokeRun() ? kFlockBenchTurns / 30 : kFlockBenchTurns;
    const uint32_t mask = 1u << kFlockBenchAccess;
    const float perceptionSquared = kFlockBenchPerception * kFlockBenchPerception;
    const auto viaGrid = [&](const EGL::C2DVector& at, std::vector<uint32_t>& ids) {
        CFlockBenchCollector collector(at, ids);
        EGL::FindEntitiesInRange(collector, at, kFlockBenchPerception, mask);
    };
    const auto byScan = [&](const EGL::C2DVector& at, std::vector<uint32_t>& ids) {
        for (const EGL::CEntity* animal : world.Animals) {
            if (animal->GetPosition().GetSquaredDistance(at) <= perceptionSquared) ids.push_back(animal->GetID());
        }
    };
    TwBench::CPairedRounds rounds(2);
    SFlockBenchResult flock;
    SFlockBenchResult scan;
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                flock = RunFlockBench(world, turns, viaGrid);
            } else {
                scan = RunFlockBench(world, turns, byScan);
            }
        });
        state.SetIterationTime(ours);
        if (flock.Ends != scan.Ends) {
            state.SkipWithError("the flock ended elsewhere with the grid than with the scan");
            return;
        }
        if (!(flock.Neighbours > 1.0)) {
            state.SkipWithError("the herds saw no neighbours: nothing flocked");
            return;
        }
    }
    state.counters["flock_ms"] = 1e3 * rounds.MedianTime(0);
    state.counters["scan_ms"] = 1e3 * rounds.MedianTime(1);
    state.counters["ratio_to_scan"] = rounds.TimeOver(1);
    state.counters["neighbours"] = flock.Neighbours;
    TwBench::NameAnchors(state, "ratio_to_scan: the same steering finding neighbours by testing every animal");
}

BENCHMARK(BM_Flocking)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(3));

}  // namespace
