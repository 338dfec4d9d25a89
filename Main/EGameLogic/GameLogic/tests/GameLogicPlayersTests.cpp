// The game logic with its own players and territories: statuses made by
// the logic's hook, the turn, the scripts the players call, the game setup
// applied to real players, the technology feedback, and the territory
// manager among the logic's parts.

#include <memory>
#include <string>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Events/Event.h"

namespace GameLogicTest {

namespace {

using CGameLogicPlayersTest = CGameLogicTest;

// Records the events posted to the command queue.
class CRecordingQueue final : public Tw::IPostEvent {
public:
    // The cast lets only technology events through; other events leave no line. A recorded line
    // reads event id, player, technology, so id 0x23013 for player 4 and technology 1 becomes
    // "143379:4:1".
    void PostEvent(Tw::CEvent& event) override {
        if (auto* technology = dynamic_cast<EGL::CNetEventTechnology*>(&event)) {
            Lines.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(technology->PlayerID) + ":" +
                            std::to_string(technology->TechnologyType));
        }
    }
    std::vector<std::string> Lines;
};

// The raw pointer is taken before the manager moves into the logic, which owns it from then on, so
// the result must not be used once the logic is destroyed. Players are added only after the
// hand-over, because their statuses have to come from the logic's hook.
EGL::CPlayerManager* MakePlayers(EGL::CGameLogic& logic, std::initializer_list<int32_t> numbers) {
    auto owned = std::make_unique<EGL::CPlayerManager>();
    EGL::CPlayerManager* players = owned.get();
    logic.SetPlayerManager(std::move(owned));
    for (int32_t number : numbers) players->AddPlayer(number);
    return players;
}

// Follows one knight title through two script callbacks that run at different times, and checks
// that the script's morale function is asked during the turn.
TEST_F(CGameLogicPlayersTest, PlayersRunInTheLogicsTurnWithItsScripts) {
    MakeLuaState();
    Create();
    EXPECT_EQ(&EGL::GetPlayerServices().GetLogicProperties(), m_Logic->GetLogicProperties());
    EGL::CPlayerManager* players = MakePlayers(*m_Logic, {1, 3});
    ASSERT_EQ(m_Logic->GetPlayers(), players);
    ASSERT_NE(players->GetPlayerStatus(1), nullptr);  // made by the logic's hook
    // The entities see the players through their own interface. The cast makes both sides the same
    // pointer type, so this compares identity.
    EXPECT_EQ(EGL::GetEntityServices().Players, static_cast<EGL::IPlayersForEntities*>(players));
    EXPECT_EQ(players->GetPlayerStatus(3)->GetDiplomacyData().GetDiplomacyState(1), EGL::DiplomacyStateNeutral);

    // Morale is the player number divided by 4, so players 1 and 3 give 0.25 and 0.75, which
    // floats hold exactly and EXPECT_EQ can compare. Feedback appends to what it holds, so a
    // callback run twice would show as "3131" instead of "31".
    Run("function GameCallback_GetPlayerMorale(p) return p / 4 end "
        "function GameCallback_KnightTitleChanged(p, new, old) Title = p .. ':' .. new .. ':' .. old end "
        "function GameCallback_Feedback_KnightTitleChanged(p, new, old) Feedback = (Feedback or '') .. p .. new end");
    m_Logic->ExecuteTurn();
    EXPECT_EQ(players->GetMorale(1), 0.25f);
    EXPECT_EQ(players->GetMorale(3), 0.75f);

    // At once in the global state, and queued for the end of the turn.
    players->GetPlayerStatus(3)->SetKnightTitle(1);
    EXPECT_EQ(Global("Title"), "3:1:0");
    // The feedback function has not run yet, and an unset global reads as "nil".
    EXPECT_EQ(Global("Feedback"), "nil");
    m_Logic->ExecuteTurn();
    EXPECT_EQ(Global("Feedback"), "31");
}

// Two slots are applied to three players, so player 3 shows what becomes of a player whom the
// setup does not name.
TEST_F(CGameLogicPlayersTest, AGameSetupChangesTheRealPlayers) {
    MakeLuaState();
    Create();
    EGL::CPlayerManager* players = MakePlayers(*m_Logic, {1, 2, 3});
    EGL::CGameSetup setup(2);
    setup.Slots[0].Status = EGL::PlayerSlotHuman;
    setup.Slots[0].ID = 1;
    setup.Slots[0].TeamID = 5;
    setup.Slots[0].Name = "Anna";
    setup.Slots[1].Status = EGL::PlayerSlotComputer;
    setup.Slots[1].ID = 2;
    setup.Slots[1].TeamID = 6;
    m_Logic->ApplyGameSetup(setup);
    const EGL::CPlayerStatus& one = *players->GetPlayerStatus(1);
    EXPECT_TRUE(one.PlayerIsHumanFlag);
    EXPECT_EQ(one.PlayerGameState, EGL::PlayerGameStatePlaying);
    EXPECT_EQ(one.TeamId, 5);
    EXPECT_EQ(one.PlayerName, Tw::CWStr("Anna"));
    // Player 2 sits in Slots[1] and is reported in slot 2, one more than the index.
    EXPECT_EQ(players->GetPlayerSetupSlot(2), 2);
    // Teams 5 and 6 differ, which makes the two players hostile. Both directions are checked,
    // since each status holds its own view of the other player.
    EXPECT_EQ(one.GetDiplomacyData().GetDiplomacyState(2), EGL::DiplomacyStateHostile);
    EXPECT_EQ(players->GetPlayerStatus(2)->GetDiplomacyData().GetDiplomacyState(1), EGL::DiplomacyStateHostile);
    EXPECT_EQ(players->GetPlayerStatus(3)->PlayerGameState, EGL::PlayerGameStateNotPlaying);
}

// No turn runs in this test, so both the script callback and the posted event must come straight
// out of SetState.
TEST_F(CGameLogicPlayersTest, AResearchedTechnologyReachesTheLocalScriptAndTheCommandQueue) {
    MakeLuaState();
    Create();
    CRecordingQueue queue;
    // The services are copied, changed in one field and set again, so the other entries stay as
    // the logic installed them.
    EGL::SEntityServices services = EGL::GetEntityServices();
    services.CommandQueue = &queue;
    EGL::SetEntityServices(services);
    EGL::CPlayerManager* players = MakePlayers(*m_Logic, {4});
    Run("function GameCallback_Feedback_OnTechnologyResearched(p, t) Researched = p .. ':' .. t end");
    EGL::CTechnologyStateMgr& states = players->GetPlayerStatus(4)->GetTechnologyStates();
    // Technology 1 is used below, so the state table needs at least two entries.
    ASSERT_GT(states.GetSize(), 1u) << "the sample data has technologies";
    states.SetState(1, EGL::TechnologyStateResearched);
    EXPECT_EQ(Global("Researched"), "4:1");
    EXPECT_EQ(queue.Lines, std::vector<std::string>{std::to_string(0x23013) + ":4:1"});
    // The removed player's signal no longer reaches the logic.
    players->RemovePlayer(4);
    EXPECT_EQ(players->GetPlayerStatus(4), nullptr);
    // The queue is a local object of this test. The pointer to it is taken out of the services
    // before it goes out of scope.
    services.CommandQueue = nullptr;
    EGL::SetEntityServices(services);
}

TEST_F(CGameLogicPlayersTest, TheDiplomacyStatesAreScriptConstants) {
    MakeLuaState();
    // A null state must be accepted without a crash; the call after it does the real registration.
    EGL::RegisterDiplomacyConstants(nullptr);
    EGL::RegisterDiplomacyConstants(m_Lua);
    // Joining the three constants checks their values and order at once: 1, 2 and 3 give "123".
    Run("Names = Diplomacy.Friendly .. Diplomacy.Neutral .. Diplomacy.Hostile");
    EXPECT_EQ(Global("Names"), "123");
}

TEST_F(CGameLogicPlayersTest, TheTerritoryManagerIsAPartOfTheLogic) {
    EGL::SetGameLogicParts(nullptr);  // the logic's own parts
    Create();
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    ASSERT_NE(territories, nullptr);
    EXPECT_EQ(m_Logic->GetTerritoryManager(), territories);
    EXPECT_EQ(EGL::GetEntityServices().Territory, static_cast<EGL::ITerritoryForEntities*>(territories));
    // Even without a map there is one territory.
    EXPECT_EQ(territories->GetNumberOfTerritories(), 1u);
    Destroy();
    // With the logic gone, the installed services answer with the same properties object as a
    // freshly made default service.
    EXPECT_EQ(&EGL::GetPlayerServices().GetLogicProperties(), &EGL::IPlayerServices().GetLogicProperties());
}

TEST_F(CGameLogicPlayersTest, TheExplorationReadsTheLogicsFogSwitchAndTerritories) {
    MakeLuaState();
    EGL::SetGameLogicParts(nullptr);  // the logic's own territories
    Create();
    ASSERT_NE(m_Logic->GetTerritories(), nullptr);
    EGL::IPlayerServices& services = EGL::GetPlayerServices();
    EXPECT_EQ(services.GetTerritoryManager(), m_Logic->GetTerritories());
    EXPECT_TRUE(services.GetExplorationStatus());
    // The switch takes an integer: 0 turns the fog off and a nonzero value such as -1 turns it on.
    // The service and the logic share one flag, so a direct write to IsFoWActive below is seen
    // through the service too.
    services.SetExplorationStatus(0);
    EXPECT_FALSE(m_Logic->IsFoWActive);
    services.SetExplorationStatus(-1);
    EXPECT_TRUE(m_Logic->IsFoWActive);
    m_Logic->IsFoWActive = false;
    EXPECT_FALSE(services.GetExplorationStatus());

    // The logic's turn runs the exploration after the players: the first
    // update makes the territory entries (territory 0 alone, listed as in
    // view while the fog is off).
    EGL::CPlayerManager* players = MakePlayers(*m_Logic, {2});
    // The update is requested before the turn that is to carry it out; the handler's lists are
    // read only afterwards.
    players->ActivateUpdateOfExplorationForAllPlayers();
    m_Logic->ExecuteTurn();
    const EGL::CPlayerExplorationHandler* handler = players->GetExplorationHandler(2);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetTerritoryVisibilityInfos().size(), 1u);
    EXPECT_EQ(handler->GetVisibleTerrainIDs(), std::vector<uint32_t>{0});
}

}  // namespace

}  // namespace GameLogicTest
