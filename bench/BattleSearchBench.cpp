// The battle's target search, its hot path.
//
// BM_BattleSearch: 2,000 mercenaries of player 1 against 2,000 of player 2
//   (hostile) on a new 513 x 513-node map, in two blocks 1,600 world units
//   apart, each side sent against the other with attack-moves; the battle
//   runs for 300 turns in rounds of 10.  At the start of every round, on the
//   same units in the same state, two sides are timed:
//     the search   every living unit's automatic target search
//                  (FindBestTarget) from where it stands within its
//                  DefendRange, through the entity region grid;
//     the scan     the same choice for every unit by a brute-force scan:
//                  every unit of the battle is tried with the same radius,
//                  range test, attack feasibility and ranking.
//   Both must choose, for every unit, a target at the same distance (or
//   none); the round's 10 turns then run untimed by the ratio.  Counters:
//   ratio_to_scan (search / scan, median of the rounds: below 1 the grid is
//   faster), turn_ms (a turn of the battle, median), targets (the units
//   that found one in the last round), alive (the units left).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

constexpr int32_t kBattleBenchNodes = 513;
constexpr int32_t kBattleBenchSide = 2000;  // units of each player (200 in a smoke run)
constexpr int32_t kBattleBenchColumns = 40;
constexpr float kBattleBenchSpacing = 200.0f;
constexpr float kBattleBenchGap = 1600.0f;
constexpr int kBattleBenchTurnsPerRound = 10;
constexpr int kBattleBenchRounds = 30;  // 300 turns

struct SBattleBench : SBenchLogic {
    std::vector<uint32_t> Units;
    std::string Error;
};

// The two armies, made once and sent against each other.
SBattleBench& BattleBench() {
    static SBattleBench bench;
    if (bench.Loader != nullptr || !bench.Error.empty()) return bench;
    bench.Loader = LoadBenchTypeData(bench.Init, TW_DATA_DIR);
    if (bench.Loader == nullptr) {
        bench.Error = "the sample types could not be loaded";
        return bench;
    }
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    const uint32_t mercenary = types != nullptr ? types->GetIDByName("U_MilitaryMercenary") : 0;
    if (mercenary == 0) {
        bench.Error = "the sample types have no U_MilitaryMercenary";
        return bench;
    }
    bench.Logic = EGL::CreateGameLogic(bench.Init);
    bench.Logic->CreateNewMap(EGL::SNewMapSize{kBattleBenchNodes, kBattleBenchNodes});
    auto* players = dynamic_cast<EGL::CPlayerManager*>(bench.Logic->GetPlayerManager());
    if (players == nullptr) {
        bench.Error = "the logic has no player manager";
        return bench;
    }
    players->SetDiplomacyState(1, 2, EGL::DiplomacyStateHostile);
    players->SetDiplomacyState(2, 1, EGL::DiplomacyStateHostile);
    const int32_t side = TwBench::SmokeRun() ? kBattleBenchSide / 10 : kBattleBenchSide;
    const float width = kBattleBenchSpacing * static_cast<float>(kBattleBenchColumns);
    const float west = 8000.0f;
    const float east = west + width + kBattleBenchGap;
    for (int32_t player = 1; player <= 2; ++player) {
        const float left = player == 1 ? west : east;
        for (int32_t i = 0; i < side; ++i) {
            EGL::CEntityCreator creator;
            creator.EntityType = mercenary;
            creator.Position = EGL::C2DVector(left + kBattleBenchSpacing * static_cast<float>(i % kBattleBenchColumns),
                                              8000.0f + kBattleBenchSpacing * static_cast<float>(i / kBattleBenchColumns));
            creator.PlayerID = player;
            creator.Scale = 1.0f;
            const uint32_t id = bench.Logic->CreateEntity(creator, true);
            if (EGL::GetEntityManager()->LookupEntityByID(id) != nullptr) bench.Units.push_back(id);
        }
    }
    if (bench.Units.size() != 2u * static_cast<size_t>(side)) {
        bench.Error = "only " + std::to_string(bench.Units.size()) + " of the units could be made";
        return bench;
    }
    bench.Logic->ExecuteTurn();
    for (uint32_t id : bench.Units) {
        EGL::CEntity* unit = EGL::GetEntityManager()->LookupEntityByID(id);
        if (unit == nullptr) continue;
        const float x = unit->PlayerID == 1 ? east + width : west - kBattleBenchSpacing;
        EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderAttackMove, 0, EGL::C2DVector(x, unit->Position.Y),
                                    0.0f, false, true);
        unit->HandleEvent(order);
    }
    return bench;
}

// A living unit with its fight behavior.
struct SFighter {
    EGL::CEntity* Unit = nullptr;
    EGL::CStationaryFightBehavior* Fight = nullptr;
    float Radius = 0.0f;  // its DefendRange
};

std::vector<SFighter> LivingFighters(const std::vector<uint32_t>& ids) {
    std::vector<SFighter> fighters;
    for (uint32_t id : ids) {
        EGL::CEntity* unit = EGL::GetEntityManager()->LookupEntityByID(id);
        if (unit == nullptr || unit->Health <= 0) continue;
        auto* fight = unit->GetBehavior<EGL::CFightBehavior>();
        const EGL::CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
        if (props != nullptr) fighters.push_back(SFighter{unit, fight, props->DefendRange});
    }
    return fighters;
}

// The squared distance from the unit to its chosen target; -1 for none.
float TargetDistance(const SFighter& fighter, uint32_t target) {
    const EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(target);
    if (target == 0 || entity == nullptr) return -1.0f;
    const float dx = entity->Position.X - fighter.Unit->Position.X;
    const float dy = entity->Position.Y - fighter.Unit->Position.Y;
    return dx * dx + dy * dy;
}

// The target of the automatic search, found by trying every unit of the
// battle with the search's own radius, tests and ranking.
uint32_t ScanForTarget(const SFighter& fighter, const std::vector<SFighter>& all) {
    EGL::CStationaryFightBehavior& fight = *fighter.Fight;
    EGL::CEntity& self = *fighter.Unit;
    EGL::SAttackChoice choice;
    if (!fight.HasEnoughWarMachineCrew() || fight.IsConstructionDelayRunning()) return 0;
    const float largest = EGL::GetMaxEntitySearchRange();
    const float own = self.GetBlockRadius();
    const float checkRange =
        std::min(largest, own + fighter.Radius + EGL::CStationaryFightBehavior::kCheckRangeMargin);
    const float searchRange =
        std::min(largest, own + fighter.Radius + EGL::GetLogicPropertiesOrDefaults().GetFindBuildingDelta() +
                              EGL::CStationaryFightBehavior::kSearchRangeMargin);
    const EGL::C2DVector position = self.Position;
    // The radius the search walks for it.
    const EGL::CEntityDistancePredicate within(
        position, EGL::PlanNearSearch(searchRange, EGL::CStationaryFightBehavior::kTargetAccessMask).Radius);
    EGL::CEntity* best = nullptr;
    EGL::SAttackChoice bestChoice;
    float bestDistance = 0.0f;
    int32_t bestRank = INT_MAX;
    for (const SFighter& other : all) {
        EGL::CEntity& candidate = *other.Unit;
        if (&candidate == &self || candidate.PlayerID == self.PlayerID) continue;
        if (!within.Test(&candidate)) continue;
        if (fight.TestRange(position, candidate, 0.0f, checkRange) != EGL::CBaseFightBehavior::kRangeInRange) continue;
        fight.TestAttackFeasibility(candidate, EGL::CStationaryFightBehavior::kKindAutomatic, &choice);
        if (!choice.IsValid()) continue;
        EGL::CEntity* attacked = choice.TargetID != 0 ? EGL::GetEntityManager()->LookupEntityByID(choice.TargetID)
                                                      : &candidate;
        if (attacked == nullptr) attacked = &candidate;
        const bool blocking = candidate.GetBlockedWallSegmentID() != 0 ||
                              candidate.GetBlockedMountableBuildingID() != 0 || candidate.GetBlockedSiegeTowerID() != 0;
        const int32_t rank = blocking ? -1 : choice.TargetCategory;
        const float dx = attacked->Position.X - position.X;
        const float dy = attacked->Position.Y - position.Y;
        const float distance = dx * dx + dy * dy;
        if (rank < bestRank || (rank == bestRank && distance < bestDistance)) {
            best = attacked;
            bestChoice = choice;
            bestDistance = distance;
            bestRank = choice.TargetCategory;
        }
    }
    if (best == nullptr) return 0;
    return fight.RedirectLeaderTarget(*best, bestChoice, position);
}

enum EBattleBenchSide : size_t { SideSearch, SideScan, BattleBenchSides };

void BM_BattleSearch(benchmark::State& state) {
    SBattleBench& bench = BattleBench();
    if (!bench.Error.empty()) {
        state.SkipWithError(bench.Error.c_str());
        return;
    }
    TwBench::CPairedRounds rounds(BattleBenchSides);
    std::vector<double> turns;
    size_t targets = 0;
    std::vector<SFighter> fighters;
    for (auto _ : state) {
        fighters = LivingFighters(bench.Units);
        std::vector<uint32_t> searched(fighters.size());
        std::vector<uint32_t> scanned(fighters.size());
        const double ours = rounds.TimedRound([&](size_t side) {
            return TwBench::TimeOnce([&] {
                for (size_t i = 0; i < fighters.size(); ++i) {
                    if (side == SideSearch) {
                        EGL::SAttackChoice choice;
                        searched[i] = fighters[i].Fight->FindBestTarget(fighters[i].Unit->Position,
                                                                        fighters[i].Radius, choice);
                    } else {
                        scanned[i] = ScanForTarget(fighters[i], fighters);
                    }
                }
            });
        });
        targets = 0;
        for (size_t i = 0; i < fighters.size(); ++i) {
            if (TargetDistance(fighters[i], searched[i]) != TargetDistance(fighters[i], scanned[i])) {
                state.SkipWithError(("unit " + std::to_string(fighters[i].Unit->GetID()) +
                                     ": the search and the scan chose targets at different distances")
                                        .c_str());
                return;
            }
            targets += searched[i] != 0 ? 1u : 0u;
        }
        state.SetIterationTime(ours);
        turns.push_back(TwBench::TimeOnce([&] {
            for (int turn = 0; turn < kBattleBenchTurnsPerRound; ++turn) bench.Logic->ExecuteTurn();
        }));
    }
    state.counters["ratio_to_scan"] = rounds.TimeOver(SideScan);
    state.counters["turn_ms"] = 1e3 * TwBench::Median(turns) / kBattleBenchTurnsPerRound;
    state.counters["targets"] = static_cast<double>(targets);
    state.counters["alive"] = static_cast<double>(LivingFighters(bench.Units).size());
    TwBench::NameAnchors(state, "ratio_to_scan: every unit's target chosen by trying every unit of the battle");
}

BENCHMARK(BM_BattleSearch)->Iterations(TwBench::Rounds(kBattleBenchRounds))
    ->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
