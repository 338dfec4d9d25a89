// The "Logic" functions over players' identity and game state, the
// destruction of a losing player's entities and the player-wide questions,
// on a running logic over the sample data.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Calls the player functions as script text and checks the returned text, the player's status
// record and the entities left in the world. Status() bypasses the script, both to set a starting
// game state and to read what a setter stored. Callbacks defined through Run() append to script
// globals, which Eval() reads afterwards, so the text proves which callbacks ran and in what
// order. They must be defined before the calls that trigger them.
class PlayerScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Dereferences the manager's pointer unchecked, so the player must have a status record; the
    // tests pass only 1. The reference is writable on purpose of the game state test.
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }
};

TEST_F(PlayerScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The entries with false are the setters and DestroyAllPlayerEntities, which change the game;
    // the queries and WriteStatisticsToLogFile carry true.
    ExpectStates({{"GetMaximumNumberOfPlayer", true},
                  {"GetSlotPlayerID", true},
                  {"IsPlayerInGame", true},
                  {"GetPlayerName", true},
                  {"SetPlayerName", false},
                  {"GetPlayerIDByName", true},
                  {"GetPlayerTeamId", true},
                  {"GetPlayerMultiplayerSlot", true},
                  {"PlayerSetIsHumanFlag", false},
                  {"PlayerGetIsHumanFlag", true},
                  {"PlayerSetPlayerColor", false},
                  {"PlayerSetGameStateToPlaying", false},
                  {"PlayerSetGameStateToWon", false},
                  {"PlayerSetGameStateToLost", false},
                  {"PlayerSetGameStateToLeft", false},
                  {"PlayerGetGameState", true},
                  {"PlayerGetGameStateChangedTime", true},
                  {"DestroyAllPlayerEntities", false},
                  {"GetPlayerMorale", true},
                  {"GetNumberOfPlayerEntitiesInCategory", true},
                  {"GetPlayerEntitiesInCategory", true},
                  {"IsRoadAtPosition", true},
                  {"IsTrailAtPosition", true},
                  {"WriteStatisticsToLogFile", true}});
}

TEST_F(PlayerScriptTest, NamesFlagsAndColoursBelongToExistingPlayers) {
    // Expected values built from Status(), GetMorale() or Eval() are computed before the first
    // case runs, so they suit only values the cases leave alone. Name lookup ignores case but
    // needs the whole name: 'Anselm' gives -1. The human flag is no plain truth test, as 2 clears
    // what 1 has set. Slots 0 and 1 must give the same player.
    ExpectCases({
        {"Logic.GetMaximumNumberOfPlayer()", "8"},
        {"Logic.IsPlayerInGame(1)", "true"},
        {"Logic.IsPlayerInGame(9)", "false", true},
        {"Logic.SetPlayerName(1, 'Anselm of Kelm')", ""},
        {"Logic.GetPlayerName(1)", "'Anselm of Kelm'"},
        {"Logic.GetPlayerIDByName('ANSELM OF kelm')", "1"},
        {"Logic.GetPlayerIDByName('Anselm')", "-1"},
        {"Logic.GetPlayerIDByName('')", "-1"},
        {"Logic.GetPlayerIDByName({})", "-1"},
        {"Logic.GetPlayerName(0)", "''", true},
        {"Logic.SetPlayerName(1, {})", "", true},
        {"Logic.SetPlayerName(9, 'x')", "", true},
        {"Logic.PlayerSetIsHumanFlag(1, 1)", ""},
        {"Logic.PlayerGetIsHumanFlag(1)", "true"},
        {"Logic.PlayerSetIsHumanFlag(1, 2)", ""},
        {"Logic.PlayerGetIsHumanFlag(1)", "false"},
        {"Logic.PlayerGetIsHumanFlag(-1)", "false", true},
        {"Logic.PlayerSetPlayerColor(1, 3, 4, 5)", ""},
        {"Logic.GetPlayerTeamId(1)", Number(Status(1).TeamId)},
        {"Logic.GetPlayerTeamId(9)", "0", true},
        {"Logic.GetPlayerMultiplayerSlot(1)", "0"},
        {"Logic.GetPlayerMorale(1)", Number(Logic().GetPlayers()->GetMorale(1))},
        {"Logic.GetPlayerMorale(9)", "0", true},
        {"Logic.GetPlayerMorale(-2147483648)", "0", true},
        {"Logic.GetSlotPlayerID(0)", Eval("Logic.GetSlotPlayerID(1)")},
        {"Logic.GetSlotPlayerID(1000)", "0", true},
        {"Logic.WriteStatisticsToLogFile(1)", ""},
        {"Logic.WriteStatisticsToLogFile(9)", "", true},
    });
    // Three different numbers were passed, so swapped arguments would show up here.
    EXPECT_EQ(Status(1).PlayerColorIndex, 3);
    EXPECT_EQ(Status(1).PlayerLogoIndex, 4);
    EXPECT_EQ(Status(1).PlayerPatternIndex, 5);
}

TEST_F(PlayerScriptTest, GameStatesChangeOnlyAlongTheirWays) {
    Run("Changes = '' function GameCallback_Feedback_PlayerStateChanged(p, s) Changes = Changes .. p .. ':' .. s "
        ".. ' ' end");
    // Set directly, to start from state 0. From there won is ignored; only after playing (1) does
    // it lead to 2, and then neither left nor lost is accepted. These ignored changes are not
    // logged, unlike a bad player index.
    Status(1).PlayerGameState = EGL::PlayerGameStateNotPlaying;
    ExpectCases({
        {"Logic.PlayerSetGameStateToWon(1)", ""},
        {"Logic.PlayerGetGameState(1)", "0"},
        {"Logic.PlayerSetGameStateToPlaying(1)", ""},
        {"Logic.PlayerGetGameState(1)", "1"},
        {"Logic.PlayerSetGameStateToWon(1)", ""},
        {"Logic.PlayerGetGameState(1)", "2"},
        {"Logic.PlayerSetGameStateToLeft(1)", ""},
        {"Logic.PlayerSetGameStateToLost(1)", ""},
        {"Logic.PlayerGetGameState(1)", "2"},
        {"Logic.PlayerGetGameStateChangedTime(1)", Number(Status(1).PlayerGameStateChangeGameTurn)},
        {"Logic.PlayerSetGameStateToWon(9)", "", true},
        {"Logic.PlayerGetGameState(9)", "0", true},
    });
    Turns(1);
    // Two changes were accepted, 0 to 1 and 1 to 2, yet the callback leaves a single entry, for
    // the final state.
    EXPECT_EQ(Eval("Changes"), "'1:2 '");
}

TEST_F(PlayerScriptTest, ALosingPlayersEntitiesGoKeyBuildingsLast) {
    // The key buildings are made before the woodcutter, so destruction in order of creation would
    // fail the check of Order below.
    const uint32_t castle = Make("B_Castle", 3000, 3000, 2);
    const uint32_t storehouse = Make("B_StoreHouse", 6000, 3000, 2);
    const uint32_t woodcutter = Make("B_Woodcutter", 6000, 6000, 2);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000, 2);
    const uint32_t other = Make("U_Woodcutter", 2500, 2000, 1);
    // The callbacks record the destroyed buildings; one tries to destroy
    // player 1 while player 2's destruction runs, the loss callback again.
    Run("Order = '' Lost = '' "
        "function GameCallback_BuildingDestroyed(id, p) Order = Order .. id .. ' ' "
        "Logic.DestroyAllPlayerEntities(1) end "
        "function GameCallback_PlayerLost(p) Lost = Lost .. p .. ' ' "
        "if p == 2 then Logic.DestroyAllPlayerEntities(3) end end");
    // Each nested call is refused (and logged).
    ExpectCases({{"Logic.DestroyAllPlayerEntities(2)", "", true}});
    EXPECT_EQ(Entity(settler), nullptr);
    EXPECT_NE(Entity(other), nullptr);  // player 1's entities stayed
    // A destroyed building may still exist as an entity for a while, so zero health counts as
    // destroyed too.
    for (const uint32_t id : {castle, storehouse, woodcutter}) {
        const EGL::CEntity* building = Entity(id);
        EXPECT_TRUE(building == nullptr || building->Health == 0) << id;
    }
    // The loss callback ran after the destruction ended, so the one it
    // started ran too.
    EXPECT_EQ(Eval("Lost"), "'2 3 '");
    // Each building is reported once, the castle last. Player 3's later destruction adds no
    // building to the list.
    EXPECT_EQ(Eval("Order"), "'" + Id(woodcutter) + " " + Id(storehouse) + " " + Id(castle) + " '");
    ExpectCases({{"Logic.DestroyAllPlayerEntities(9)", "", true}});
}

TEST_F(PlayerScriptTest, EntitiesAreCountedByCategory) {
    const uint32_t castle = Make("B_Castle", 3000, 3000, 1);
    // A valid category without entities gives "0", whereas category 0 and 1e9 are refused and
    // return nothing. 0/0 is NaN, for which each ordered comparison is false, so a range check
    // that only looks for values too small or too large would let it through.
    ExpectCases({
        {"Logic.GetNumberOfPlayerEntitiesInCategory(1, EntityCategories.Headquarters)", "1"},
        {"Logic.GetPlayerEntitiesInCategory(1, EntityCategories.Headquarters)", Id(castle)},
        {"Logic.GetNumberOfPlayerEntitiesInCategory(2, EntityCategories.Headquarters)", "0"},
        {"Logic.GetNumberOfPlayerEntitiesInCategory(1, 0)", "", true},
        {"Logic.GetNumberOfPlayerEntitiesInCategory(1, 1e9)", "", true},
        {"Logic.GetPlayerEntitiesInCategory(9, EntityCategories.Headquarters)", "", true},
        {"Logic.IsRoadAtPosition(3000, 3000)", "false"},
        {"Logic.IsTrailAtPosition(3000, 3000)", "false"},
        {"Logic.IsRoadAtPosition(-1, 3000)", "false", true},
        {"Logic.IsTrailAtPosition(0/0, 0)", "false", true},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
