// The logic's turn with eight computer players against the same turn
// without them, in paired rounds of ten turns each.
//
// BM_AITurn: a 193 x 193-node map over the sample types with eight players,
//   each at home in a castle inside a territory of its own, with two
//   battalions of swordsmen and one of archers; players 1 and 2, 3 and 4, 5
//   and 6, 7 and 8 are hostile to each other.  All eight are made computer
//   players of the AI core (the logic's outside listener) and activated as a
//   map script activates them, so that their sections run their tasks; the
//   logic then runs 200 turns to warm up.
//     ours         the logic turn with the eight active computer players;
//     the anchor   the same logic turn, same world and same core, with the
//                  computer players taken out of the core's handler (the
//                  core's own turn still runs, with no player to serve).
//   Counters: ai_turn_us and plain_turn_us (microseconds per turn, medians of
//   the rounds), ratio_to_turn_without_ai (ours / anchor, median of the
//   rounds' ratios) and tasks_run (the players' tasks that ran in the
//   timed rounds).  The run fails when a player is not
//   active any more or one of its sections ran no task in the timed rounds.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "AI/Core/Core.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "BenchSampleData.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

constexpr int kAITurnsPerRound = 10;
constexpr int kAIWarmUpTurns = 200;
constexpr int32_t kAIMapNodes = 193;
constexpr int32_t kAIPlayers = 8;
// Each home: 40 x 40 squares; four columns of pairs, the two players of a
// pair facing each other across 40 free squares.
constexpr int32_t kAIHomeSquares = 40;
constexpr int32_t kAIColumnSquares = 48;
constexpr int32_t kAIRowSquares = 80;
constexpr float kAISquare = 100.0f;

// The world of the benchmark: the types and the logic with the core as its
// listener, one Lua state for the logic's scripts and the AI.
struct SAITurnWorld {
    // The logic goes first, then the AI it told, then the Lua state both used.
    ~SAITurnWorld() {
        if (Bench.Logic != nullptr) Bench.Logic->Destroy();
        Bench.Logic = nullptr;
        EAI::GetAITerritoryManager().Clear();
        EAI::DestroyAICore();
        if (Lua != nullptr) EScr::CloseLuaState(Lua);
    }

    SBenchLogic Bench;
    EScr::CLuaState* Lua = nullptr;
    std::string Error;
};

uint32_t AITurnTypeID(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

// The corner square of the player's home.
int32_t HomeX(int32_t player) { return kAIColumnSquares * ((player - 1) / 2); }
int32_t HomeY(int32_t player) { return kAIRowSquares * ((player - 1) % 2); }

// The players' homes, armies and diplomacy; an error text, empty on success.
std::string PopulateAITurnWorld(EGL::CGameLogic& logic) {
    auto* players = dynamic_cast<EGL::CPlayerManager*>(logic.GetPlayerManager());
    if (players == nullptr) return "the logic has no player manager";
    for (int32_t player = 1; player <= kAIPlayers; ++player) {
        if (!players->PlayerExists(player)) players->AddPlayer(player);
    }
    EGL::CTerritoryManager& territories = *logic.GetTerritories();
    const uint32_t castle = AITurnTypeID("B_Castle");
    const uint32_t sword = AITurnTypeID("U_MilitarySword");
    const uint32_t bow = AITurnTypeID("U_MilitaryBow");
    if (castle == 0 || sword == 0 || bow == 0) return "the sample types lack the castle or the soldiers";
    for (int32_t player = 1; player <= kAIPlayers; ++player) {
        const uint32_t land = territories.CreateTerritory(player, "Land", 0xFF00FF00u);
        for (int32_t y = HomeY(player); y < HomeY(player) + kAIHomeSquares; ++y) {
            for (int32_t x = HomeX(player); x < HomeX(player) + kAIHomeSquares; ++x) territories.SetTerritoryIDAt(land, x, y);
        }
        territories.RecomputeTerritory(land, true);
        const float x = kAISquare * static_cast<float>(HomeX(player) + kAIHomeSquares / 2);
        const float y = kAISquare * static_cast<float>(HomeY(player) + kAIHomeSquares / 2);
        EGL::CEntityCreator creator;
        creator.EntityType = castle;
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = player;
        creator.Scale = 1.0f;
        if (logic.CreateEntity(creator, true) == 0) return "no castle for player " + std::to_string(player);
        // The battalions stand between the castle and the foe.
        const float front = y + (player % 2 != 0 ? 1000.0f : -1000.0f);
        for (int32_t i = 0; i < 3; ++i) {
            const uint32_t soldier = i < 2 ? sword : bow;
            const EGL::C2DVector at(x - 600.0f + 600.0f * static_cast<float>(i), front);
            if (logic.CreateBattalion(soldier, at, 0.0f, player, 6, false) == 0) {
                return "no battalion for player " + std::to_string(player);
            }
        }
        const int32_t foe = player % 2 != 0 ? player + 1 : player - 1;
        players->SetDiplomacyState(player, foe, EGL::DiplomacyStateHostile);
    }
    EAI::GetAITerritoryManager().Clear();
    EAI::GetAITerritoryManager().BuildTerritoryMap(territories);
    EAI::CAIPlayerHandler& handler = EAI::GetAICore()->GetPlayerHandler();
    for (int32_t player = 1; player <= kAIPlayers; ++player) {
        EAI::GetAICore()->CreateAIPlayer(player);
        if (!handler.ActivateAIPlayer(player)) return "player " + std::to_string(player) + " could not be activated";
    }
    return {};
}

// Made once; destroyed by an exit handler registered once it is made, so
// that it goes before the AI's process-wide tables (fact definitions,
// territory map) that it uses and that were made with it.
SAITurnWorld* g_AITurnWorld = nullptr;

void MakeAITurnWorld(SAITurnWorld& world) {
    world.Bench.Loader = LoadBenchTypeData(world.Bench.Init, TW_DATA_DIR);
    if (world.Bench.Loader == nullptr) {
        world.Error = "the sample types could not be loaded";
        return;
    }
    try {
        EAI::DestroyAICore();
        world.Bench.Init.OutsideListener = EAI::GetAIInterface();
        world.Lua = EScr::CreateLuaState(nullptr, 0);
        world.Bench.Init.GlobalScriptState = world.Lua;
        world.Bench.Init.LocalScriptState = world.Lua;
        world.Bench.Logic = EGL::CreateGameLogic(world.Bench.Init);
        if (world.Bench.Logic == nullptr) {
            world.Error = "no logic could be made";
            return;
        }
        EAI::GetAICore()->SetLuaState(world.Lua);
        world.Bench.Logic->CreateNewMap(EGL::SNewMapSize{kAIMapNodes, kAIMapNodes});
        world.Error = PopulateAITurnWorld(*world.Bench.Logic);
        if (world.Error.empty()) {
            for (int turn = 0; turn < kAIWarmUpTurns; ++turn) world.Bench.Logic->ExecuteTurn();
        }
    } catch (const Tw::CException& e) {
        world.Error = "the world could not be made: " + std::string(e.GetMessage().c_str());
    }
}

SAITurnWorld& AITurnWorld() {
    if (g_AITurnWorld == nullptr) {
        g_AITurnWorld = new SAITurnWorld;
        MakeAITurnWorld(*g_AITurnWorld);
        std::atexit([] {
            delete g_AITurnWorld;
            g_AITurnWorld = nullptr;
        });
    }
    return *g_AITurnWorld;
}

enum EAITurnSide : size_t { SideWithAI, SideWithoutAI, AITurnSides };

// The turns the sections' tasks last ran in, per player and section.
using SSectionTurns = std::array<std::array<int32_t, 3>, kAIPlayers + 1>;

// The last turn any task of the section ran in (-1 without tasks), and the
// number of its tasks that ran since `since`.
int32_t LastTaskTurn(EAI::TS::CTaskPool& tasks, int32_t since, uint64_t& ran) {
    int32_t last = -1;
    for (uint32_t i = 0; i < tasks.GetCount(); ++i) {
        const int32_t turn = tasks.GetTaskAt(i)->GetCurrentTurn();
        last = std::max(last, turn);
        if (turn >= since) ++ran;
    }
    return last;
}

// Fills the sections' last task turns; an error text when a player is no
// longer active.
std::string SectionTurns(SSectionTurns& turns, int32_t since, uint64_t& ran) {
    EAI::CAIPlayerHandler& handler = EAI::GetAICore()->GetPlayerHandler();
    for (int32_t player = 1; player <= kAIPlayers; ++player) {
        EAI::CAIPlayer* ai = handler.GetAIPlayer(player, true);
        if (ai == nullptr) return "computer player " + std::to_string(player) + " is not active";
        turns[size_t(player)] = {LastTaskTurn(ai->CEO.GetTasks(), since, ran),
                                 LastTaskTurn(ai->Director.GetTasks(), since, ran),
                                 LastTaskTurn(ai->General.GetTasks(), since, ran)};
    }
    return {};
}

void BM_AITurn(benchmark::State& state) {
    SAITurnWorld& world = AITurnWorld();
    if (!world.Error.empty()) {
        state.SkipWithError(world.Error.c_str());
        return;
    }
    EGL::CGameLogic& logic = *world.Bench.Logic;
    // The computer players wait here while the anchor runs.
    EAI::CAIPlayerHandler parked;
    const auto timeSide = [&](size_t side) {
        EAI::CAIPlayerHandler& handler = EAI::GetAICore()->GetPlayerHandler();
        if (side == SideWithoutAI) handler.Swap(parked);
        const double seconds = TwBench::TimeOnce([&] {
            for (int turn = 0; turn < kAITurnsPerRound; ++turn) logic.ExecuteTurn();
        });
        if (side == SideWithoutAI) handler.Swap(parked);
        return seconds;
    };
    // A task that ran in the timed turns carries a turn past the last
    // warm-up turn.
    const auto firstTimed = static_cast<int32_t>(logic.GetCurrentTurn()) + 1;
    TwBench::CPairedRounds rounds(AITurnSides);
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound(timeSide));

    SSectionTurns turns{};
    uint64_t ran = 0;
    const std::string inactive = SectionTurns(turns, firstTimed, ran);
    if (!inactive.empty()) {
        state.SkipWithError(inactive.c_str());
        return;
    }
    static const char* const kSections[] = {"CEO", "Director", "General"};
    for (int32_t player = 1; player <= kAIPlayers; ++player) {
        for (size_t section = 0; section < 3; ++section) {
            if (turns[size_t(player)][section] < firstTimed) {
                const std::string error = "the " + std::string(kSections[section]) + " of computer player " +
                                          std::to_string(player) + " ran no task in the timed turns";
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    state.counters["ai_turn_us"] = 1e6 * rounds.MedianTime(SideWithAI) / kAITurnsPerRound;
    state.counters["plain_turn_us"] = 1e6 * rounds.MedianTime(SideWithoutAI) / kAITurnsPerRound;
    state.counters["tasks_run"] = static_cast<double>(ran);
    state.counters["ratio_to_turn_without_ai"] = rounds.TimeOver(SideWithoutAI);
    TwBench::NameAnchors(state, "ratio_to_turn_without_ai: the same logic turn with the computer players taken out");
}

BENCHMARK(BM_AITurn)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

}  // namespace
