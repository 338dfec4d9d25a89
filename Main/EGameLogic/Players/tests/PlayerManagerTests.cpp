/*
 * Tests the manager of the player records, with numbers 0 to 8 of which 1 to 8 can be in the game.
 * Adding a player sets up the status, exploration handler and entity index, and removing takes
 * them away again; hooks can step in at both points. ExecuteTurn steps one shared exploration
 * update and asks the script for each present player's morale. The manager also answers the
 * pathfinding pass test, tells wall gates about diplomacy and serves the game setup. The last
 * tests save the records as XML and read them into other managers, including damaged input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"
#include "TwLib/Errors/Exception.h"

namespace {

using EGL::CPlayerManager;
using PlayersTest::CPlayersTest;

class PlayerManagerTest : public CPlayersTest {};

// An exploration update that records the handler tables it is stepped with.
class CRecordingExplorationUpdate final : public EGL::CPlayerExplorationUpdate {
public:
    // Writes one character per slot, the player number or a dash for a null handler. Players 2 and
    // 5 give "--2--5---".
    void ExecuteTurn(const EGL::TExplorationHandlerTable& handlers) override {
        std::string text;
        for (const EGL::CPlayerExplorationHandler* handler : handlers) {
            text += handler != nullptr ? std::to_string(handler->PlayerID) : "-";
        }
        Steps.push_back(text);
    }
    std::vector<std::string> Steps;
};

TEST_F(PlayerManagerTest, AddingAndRemovingPlayers) {
    // Players 1 to 8 can be added; 0 is a valid record number but not a player who can join.
    EXPECT_FALSE(m_Manager->AddPlayer(0));
    EXPECT_FALSE(m_Manager->AddPlayer(9));
    EXPECT_FALSE(m_Manager->AddPlayer(-1));
    EXPECT_FALSE(m_Manager->DoesPlayerExist(0));
    ASSERT_TRUE(m_Manager->AddPlayer(3));
    // Set before the second add, so a record that was wrongly made anew would show up as a lost
    // color.
    Status(3).PlayerColorIndex = 5;
    EXPECT_FALSE(m_Manager->AddPlayer(3));
    EXPECT_EQ(m_Manager->GetPlayerColorIndex(3), 5);  // the second add changed nothing
    EXPECT_EQ(m_Manager->GetPlayerEntry(3).Ability.PlayerID, 3);
    ASSERT_NE(m_Manager->GetExplorationHandler(3), nullptr);
    // A new handler shares with its own player only: bit 3, the value 8.
    EXPECT_EQ(m_Manager->GetExplorationHandler(3)->ShareExplorationWithPlayersMask, 1 << 3);
    ASSERT_NE(m_Manager->GetEntityVectorMap(3), nullptr);

    Status(3).KnightType = 12;
    Status(3).PlayerLogoIndex = 2;
    Status(3).PlayerPatternIndex = 1;
    EXPECT_EQ(m_Manager->GetPlayerKnightType(3), 12u);
    EXPECT_TRUE(m_Manager->RemovePlayer(3));
    EXPECT_FALSE(m_Manager->RemovePlayer(3));
    EXPECT_EQ(m_Manager->GetPlayerStatus(3), nullptr);
    EXPECT_EQ(m_Manager->GetExplorationHandler(3), nullptr);
    EXPECT_EQ(m_Manager->GetEntityVectorMap(3), nullptr);
    // Color, logo and pattern answer -1 for a missing player because 0 is a usable index; the
    // knight type answers 0.
    EXPECT_EQ(m_Manager->GetPlayerColorIndex(3), -1);
    EXPECT_EQ(m_Manager->GetPlayerLogoIndex(3), -1);
    EXPECT_EQ(m_Manager->GetPlayerPatternIndex(3), -1);
    EXPECT_EQ(m_Manager->GetPlayerKnightType(3), 0u);
    // Numbers outside 0 to 8 answer an empty record.
    EXPECT_FALSE(m_Manager->GetPlayerEntry(9).PlayerInGame);
    EXPECT_EQ(m_Manager->GetPlayerEntry(-7).PlayerStatus, nullptr);
    EXPECT_EQ(m_Manager->GetPlayerEntryForWriting(9), nullptr);
}

TEST_F(PlayerManagerTest, TheHooksRunAroundTheRecord) {
    // The lambdas below capture nothing and reach the local log through this static pointer.
    static std::vector<std::string>* s_Log = nullptr;
    std::vector<std::string> log;
    s_Log = &log;
    EGL::SPlayerHooks hooks;
    // Runs when the record is already in the game. It creates the status itself, and the removal
    // hook checks that this status is still there.
    hooks.PlayerAdded = [](CPlayerManager& manager, int32_t player) {
        s_Log->push_back("added " + std::to_string(player) + (manager.DoesPlayerExist(player) ? " in game" : ""));
        manager.CreatePlayerStatus(player);
    };
    hooks.PlayerRemoved = [](CPlayerManager& manager, int32_t player) {
        s_Log->push_back("removed " + std::to_string(player) +
                         (manager.GetPlayerStatus(player) != nullptr ? " with status" : ""));
    };
    EGL::SetPlayerHooks(hooks);
    m_Manager->AddPlayer(2);
    m_Manager->RemovePlayer(2);
    m_Manager->AddPlayer(4);
    // Player 4 is still in the game. The hooks and the log have to outlive the manager, because
    // its destructor calls the removal hook.
    m_Manager.reset();  // the destructor removes the players left
    EXPECT_EQ(log, (std::vector<std::string>{"added 2 in game", "removed 2 with status", "added 4 in game",
                                             "removed 4 with status"}));
    // The log is a local variable, so the static pointer must not keep its address after the test.
    s_Log = nullptr;
}

TEST_F(PlayerManagerTest, TurnsStepTheExplorationOnceAndKeepTheMoraleOfMissingPlayers) {
    auto update = std::make_unique<CRecordingExplorationUpdate>();
    // The manager takes ownership below, so a plain pointer is kept for reading the steps; it is
    // valid as long as the manager keeps this update.
    CRecordingExplorationUpdate* steps = update.get();
    m_Manager->ReplaceExplorationUpdate(std::move(update));
    m_Manager->ExecuteTurn();
    EXPECT_EQ(steps->Steps, std::vector<std::string>{"---------"});  // nine null handlers
    EXPECT_TRUE(m_Services.LogOf("call GameCallback_GetPlayerMorale").empty());

    m_Manager->AddPlayer(2);
    m_Manager->AddPlayer(5);
    m_Services.NumberAnswers["GameCallback_GetPlayerMorale"] = 0.25;
    m_Manager->ExecuteTurn();
    EXPECT_EQ(steps->Steps.back(), "--2--5---");
    EXPECT_EQ(m_Manager->GetMorale(2), 0.25f);
    EXPECT_EQ(m_Services.LogOf("call GameCallback_GetPlayerMorale"),
              (std::vector<std::string>{"call GameCallback_GetPlayerMorale(2)", "call GameCallback_GetPlayerMorale(5)"}));

    // The script's answer changes after player 5 has left, so a morale still updated for that
    // player would read 0.75.
    m_Manager->RemovePlayer(5);
    m_Services.NumberAnswers["GameCallback_GetPlayerMorale"] = 0.75;
    m_Manager->ExecuteTurn();
    EXPECT_EQ(m_Manager->GetMorale(2), 0.75f);
    EXPECT_EQ(m_Manager->GetMorale(5), 0.25f);  // kept while the player is missing
    EXPECT_EQ(m_Manager->GetMorale(7), 1.0f);   // never in the game
    // Three turns make three steps, however many players there are.
    EXPECT_EQ(steps->Steps.size(), 3u);
}

TEST_F(PlayerManagerTest, TheBuiltInExplorationUpdateCyclesThroughItsSteps) {
    EGL::CPlayerExplorationUpdate& update = m_Manager->GetExplorationUpdate();
    EXPECT_EQ(&update, &m_Manager->GetExplorationUpdate());  // made once
    m_Manager->ExecuteTurn();  // the full update
    EXPECT_EQ(update.State, 1);
    // Nine turns lead from state 1 back to state 1.
    for (int32_t turn = 0; turn < 9; ++turn) m_Manager->ExecuteTurn();  // one cycle
    EXPECT_EQ(update.State, 1);
    // Asks for players 1 to 8 and puts the state back to 0, so the next turn is a full update
    // again.
    m_Manager->ActivateUpdateOfExplorationForAllPlayers();
    EXPECT_EQ(m_Manager->GetExplorationUpdateFirstPlayer(), 1);
    EXPECT_EQ(m_Manager->GetExplorationUpdateLastPlayer(), 8);
    EXPECT_EQ(update.State, 0);
}

TEST_F(PlayerManagerTest, SharingExplorationRestartsTheUpdate) {
    m_Manager->AddPlayer(1);
    m_Manager->ExecuteTurn();
    // The state has to have left 0 first, or the restart checked below would prove nothing.
    ASSERT_NE(m_Manager->GetExplorationUpdate().State, 0);
    m_Manager->SetShareExplorationWithPlayer(1, 4, true);
    m_Manager->SetShareExplorationWithPlayer(1, 9, true);  // ignored
    m_Manager->SetShareExplorationWithPlayer(1, 1, false);  // its own bit stays
    // Bits 1 and 4 make 18. Player 9 added no bit, and switching off sharing with oneself left bit
    // 1 set.
    EXPECT_EQ(m_Manager->GetExplorationHandler(1)->ShareExplorationWithPlayersMask, (1 << 1) | (1 << 4));
    EXPECT_EQ(m_Manager->GetExplorationUpdate().State, 0);
    m_Manager->SetShareExplorationWithPlayer(1, 4, false);
    EXPECT_FALSE(m_Manager->GetExplorationHandler(1)->SharesExplorationWithPlayer(4));
}

// The grid of one dividing element of player 3.
class CDividingElements final : public EPath::ISectorDividingElements {
public:
    // Any index other than 0 has no element.
    const EPath::SSectorDividingElement* GetSectorDividingElement(uint32_t index) const override {
        return index == 0 ? &Element : nullptr;
    }
    // The low byte of the state is the owner, 3 in most cases; 0x100 and 0x200 are flags above it.
    EPath::SSectorDividingElement Element;
};

TEST_F(PlayerManagerTest, PassTestOfDividingElements) {
    for (int32_t player : {3, 5, 6}) m_Manager->AddPlayer(player);
    // A manager registers itself as the context of the pass test, which is how the pathfinding
    // call below finds the diplomacy of the players.
    ASSERT_EQ(EPath::GetPlayerSectorPassTestContext(), m_Manager.get());
    // Player 5 is neutral and 6 hostile to the owner. The cases use the two to tell apart what is
    // closed to enemies from what is open to friends only.
    Status(3).GetDiplomacyData().SetDiplomacyState(5, EGL::DiplomacyStateNeutral);
    Status(3).GetDiplomacyData().SetDiplomacyState(6, EGL::DiplomacyStateHostile);
    CDividingElements grid;
    // Goes through the registered pathfinding entry rather than calling the manager, so the
    // registration is tested too.
    const auto pass = [&](uint16_t state, int32_t type, int32_t player) {
        grid.Element.State = state;
        return EPath::IsSectorElementPassable(&grid, type, 0, player);
    };
    struct SCase {
        uint16_t State;
        int32_t Type;
        int32_t Player;
        bool Passable;
    };
    // Example: 0x203 is owner 3 with flag 0x200, so type 1 is closed even to player 3. 0x103 with
    // type 2 lets hostile player 6 through, while plain 3 stops neutral player 5.
    const SCase cases[] = {
        // Type 1: closed with 0x200, else open unless the owner is hostile.
        {3, 1, 5, true}, {3, 1, 6, false}, {3, 1, 3, true}, {0x203, 1, 3, false}, {0x203, 1, 5, false},
        // Types 2 and 3: open with 0x100, to the owner and to its friends.
        {3, 2, 5, false}, {3, 3, 5, false}, {3, 2, 3, true}, {0x103, 2, 6, true}, {0x103, 3, 5, true},
        // Type 4 always, type 0 and others never.
        {3, 4, 6, true}, {3, 0, 3, false}, {3, 5, 3, false},
        // Elements of nobody or of a player not in the game.
        {0, 2, 5, true}, {7, 2, 5, true}, {0x00FF, 2, 5, true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(pass(c.State, c.Type, c.Player), c.Passable)
            << "state 0x" << std::hex << c.State << std::dec << " type " << c.Type << " player " << c.Player;
    }
    // The same state 3 refused player 5 in the table; only the diplomacy of the owner has changed.
    Status(3).GetDiplomacyData().SetDiplomacyState(5, EGL::DiplomacyStateFriendly);
    EXPECT_TRUE(pass(3, 2, 5));
    EXPECT_TRUE(pass(3, 3, 5));
    // Another manager's context, or no grid, is never passable.
    EXPECT_FALSE(CPlayerManager::IsPassableForPlayer(&grid, 4, 0, 5, nullptr));
    // Type 4 passes for any player in the table, so the refusal comes from the missing grid alone.
    EXPECT_FALSE(CPlayerManager::IsPassableForPlayer(nullptr, 4, 0, 5, m_Manager.get()));
    // Destroying the manager has to remove the registered test, or pathfinding would call into a
    // dead object.
    m_Manager.reset();
    EXPECT_EQ(EPath::GetPlayerSectorPassTest(), nullptr);
}

TEST_F(PlayerManagerTest, KnightParameters) {
    m_Manager->AddPlayer(2);
    const EGL::CPlayerAbility& ability = m_Manager->GetPlayerEntry(2).Ability;
    EXPECT_EQ(ability.GetKnightParameter(4), 0.0f);  // no knight yet
    AddEntity(2, 40, 16);
    // Naming the knight is not enough: its entity must have hero behavior before a parameter can
    // be read.
    Status(2).SetPrimaryKnightID(40);
    EXPECT_EQ(ability.GetKnightParameter(4), 0.0f);  // a knight without hero behavior
    m_Services.Entities[40].Hero = true;
    // Kinds count from 1, so kind 3 lies at index 2. Kinds 0 and 9 are out of range and answer 0
    // below.
    m_Services.Entities[40].HeroParameters.Values[2] = 0.5f;  // kind 3, trade
    EXPECT_EQ(ability.GetKnightParameter(3), 0.5f);
    // An unset value comes back as -1, which differs from the 0 given when there is no hero or no
    // such kind.
    EXPECT_EQ(ability.GetKnightParameter(4), -1.0f);  // left unset
    EXPECT_EQ(ability.GetKnightParameter(9), 0.0f);
    EXPECT_EQ(ability.GetKnightParameter(0), 0.0f);
    EXPECT_EQ(m_Manager->GetPlayerEntry(3).Ability.GetKnightParameter(3), 0.0f);  // player 0's ability
}

TEST_F(PlayerManagerTest, WallGatesHearOfDiplomacyWithSectorUpdatesSuspended) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    m_Services.Log.clear();
    Status(1).GetDiplomacyData().SetDiplomacyState(2, EGL::DiplomacyStateHostile);
    EXPECT_TRUE(m_Services.LogOf("event").empty());  // no type carries the category
    EXPECT_TRUE(m_Services.LogOf("sectors").empty());

    // From here on types 30 and 31 count as gates, so entity 202 of type 99 must hear nothing.
    m_Services.TypesOfCategory[CPlayerManager::kCategoryCityWallGate] = {30, 31};
    AddEntity(1, 100, 31);
    AddEntity(2, 200, 30);
    AddEntity(2, 201, 31);
    AddEntity(2, 202, 99);  // no gate
    m_Services.Log.clear();
    Status(2).GetDiplomacyData().SetDiplomacyState(1, EGL::DiplomacyStateHostile);
    // The gates of both players get two events each. The first round runs with sector updates off,
    // and the second follows only once they are on again.
    EXPECT_EQ(m_Services.Log, (std::vector<std::string>{
                                  "diplomacy 2->1 3", "sectors off", "event 100 0x2010C", "event 200 0x2010C",
                                  "event 201 0x2010C", "sectors on", "event 100 0x2010D", "event 200 0x2010D",
                                  "event 201 0x2010D"}));
    // Updates that were off stay off.
    m_Services.SectorUpdates = false;
    // With updates already off, the manager must neither switch them nor turn them on at the end;
    // the gates still get their events.
    m_Services.Log.clear();
    Status(2).GetDiplomacyData().SetDiplomacyState(1, EGL::DiplomacyStateNeutral);
    EXPECT_TRUE(m_Services.LogOf("sectors").empty());
    // Three gates with two events each.
    EXPECT_EQ(m_Services.LogOf("event").size(), 6u);
}

TEST_F(PlayerManagerTest, EntityTypeIterator) {
    m_Manager->AddPlayer(4);
    AddEntity(4, 11, 7);
    AddEntity(4, 12, 5);
    AddEntity(4, 13, 7);
    AddEntity(4, 14, 9);
    // The iterator starts before the first entity, so Next comes before each GetCurrent. It is
    // taken by value, and each walk uses up its own copy.
    const auto walk = [&](EGL::CPlayerEntityTypeIterator iterator) {
        std::vector<uint32_t> ids;
        while (iterator.Next()) ids.push_back(iterator.GetCurrent());
        return ids;
    };
    // A list of types is walked in the order given; type 8 has no entities and is skipped.
    EXPECT_EQ(walk(EGL::CPlayerEntityTypeIterator(*m_Manager, 4, std::vector<uint32_t>{9, 8, 7}, nullptr)),
              (std::vector<uint32_t>{14, 11, 13}));
    // Type 0 stands for every type, walked from the lowest up: 5 gives 12, 7 gives 11 and 13, 9
    // gives 14.
    EXPECT_EQ(walk(EGL::CPlayerEntityTypeIterator(*m_Manager, 4, 0u, nullptr)), (std::vector<uint32_t>{12, 11, 13, 14}));
    EXPECT_EQ(walk(EGL::CPlayerEntityTypeIterator(*m_Manager, 4, 5u, nullptr)), (std::vector<uint32_t>{12}));
    EXPECT_TRUE(walk(EGL::CPlayerEntityTypeIterator(*m_Manager, 6, 0u, nullptr)).empty());
    m_Manager->GetEntityVectorMap(4)->RemoveEntity(7, 11);
    EXPECT_EQ(*m_Manager->GetEntitiesOfType(4, 7), std::vector<uint32_t>{13});
}

TEST_F(PlayerManagerTest, EntityGridsFollowTheMap) {
    m_Manager->AddPlayer(1);
    m_Services.BlockingGridWidth = 64;
    m_Manager->ResetEntityGrids();
    // One cell covers four blocking cells along each side: 64 / 4 = 16.
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(0)->GetSide(), 16);
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(1)->GetSide(), 16);
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(2), nullptr);
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(1)->GetCell(15, 15), 0);
    // Cells run from 0 to 15; column 16 lies outside and reads as 0.
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(1)->GetCell(16, 0), 0);
    // A side that is no multiple of 16 cells is rounded down.
    m_Services.BlockingGridWidth = 127;
    // A quarter of 127 is 31, which goes down to 16, the next multiple of 16.
    m_Manager->ResetEntityGrids();
    EXPECT_EQ(m_Manager->GetMilitaryPresenceGrid(0)->GetSide(), 16);
}

TEST_F(PlayerManagerTest, VictoryConditionCallsTheScriptWithItsNumber) {
    // A negative condition calls no script. Condition 2 is passed on as 3, one higher, as the
    // single log line shows.
    m_Manager->InitVictoryCondition(-1);
    m_Manager->InitVictoryCondition(2);
    EXPECT_EQ(m_Services.LogOf("call"), std::vector<std::string>{"call GameCallback_InitVictoryCondition(3,0)"});
}

TEST_F(PlayerManagerTest, TheGameSetupSideChangesTheStatuses) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    AddEntity(2, 70, 3);
    AddEntity(2, 71, 4);
    EGL::IGameSetupPlayers& players = *m_Manager->GetGameSetupPlayers();
    EXPECT_EQ(players.GetPlayerSetupSlot(1), 0);
    // -1 marks a player who is not in the game, while 0 is a real slot.
    EXPECT_EQ(m_Manager->GetPlayerSetupSlot(5), -1);
    players.SetPlayerSetupSlot(1, 2);
    players.SetPlayerName(1, Tw::CWStr("Anna"));
    players.SetPlayerTeam(1, 4);
    players.SetPlayerHuman(1, true);
    players.SetPlayerColors(1, 3, 4, 5);
    // Set before the game state changes, because the status notes the turn of that change.
    m_Services.Turn = 17;
    players.SetPlayerGameState(1, EGL::PlayerGameStatePlaying);
    players.SetDiplomacyState(1, 2, EGL::DiplomacyStateFriendly);
    // The entities come from player 2's index, which is why 70 and 71 were added above.
    players.DeletePlayerEntities(2);
    EGL::CPlayerStatus& one = Status(1);
    EXPECT_EQ(m_Manager->GetPlayerSetupSlot(1), 2);
    EXPECT_EQ(one.PlayerName, Tw::CWStr("Anna"));
    EXPECT_EQ(one.TeamId, 4);
    EXPECT_TRUE(one.PlayerIsHumanFlag);
    EXPECT_EQ(m_Manager->GetPlayerPatternIndex(1), 5);
    EXPECT_EQ(one.PlayerGameState, EGL::PlayerGameStatePlaying);
    EXPECT_EQ(one.PlayerGameStateChangeGameTurn, 17);
    EXPECT_EQ(one.GetDiplomacyData().GetDiplomacyState(2), EGL::DiplomacyStateFriendly);
    EXPECT_EQ(Status(2).GetDiplomacyData().GetDiplomacyState(1), EGL::DiplomacyStateNeutral);  // one side only
    EXPECT_EQ(m_Services.LogOf("delete"), (std::vector<std::string>{"delete 70", "delete 71"}));
}

// --- saved form --------------------------------------------------------------------------

std::string WritePlayers(CPlayerManager& manager) {
    return PlayersTest::WriteXml("PlayerManagerEx", [&](Tw::ISerializer* s) { manager.Serialize(s); });
}

// Reading and writing share Serialize; the direction comes from the serializer.
void ReadPlayers(CPlayerManager& manager, const std::string& xml) {
    PlayersTest::ReadXml(xml, "PlayerManagerEx", [&](Tw::ISerializer* s) { manager.Serialize(s); });
}

// The text between the first "<Player>" and the matching end of one record.
std::string NthPlayerRecord(const std::string& xml, int n) {
    size_t at = 0;
    // The closing bracket keeps the search from stopping at "<Players>" or "<PlayerInGame>".
    // Counting starts at 0 and all nine records are saved, so record n is player n; it has to
    // exist.
    for (int i = 0; i <= n; ++i) at = xml.find("<Player>", at + (i == 0 ? 0 : 1));
    // 9 is the length of "</Player>", which makes the end tag part of the record.
    return xml.substr(at, xml.find("</Player>", at) + 9 - at);
}

TEST_F(PlayerManagerTest, SavedPlayersReadBackIntoAFreshManager) {
    m_Manager->AddPlayer(2);
    m_Manager->AddPlayer(6);
    m_Manager->SetShareExplorationWithPlayer(2, 6, true);
    m_Manager->ActivateUpdateOfExplorationForAllPlayers();
    // Differs from the starting morale of 1, so the value found after loading must come from the
    // file.
    m_Services.NumberAnswers["GameCallback_GetPlayerMorale"] = 0.5;
    m_Manager->ExecuteTurn();
    Status(6).PrestigePoints = 33;
    const std::string xml = WritePlayers(*m_Manager);

    CPlayerManager loaded;
    // The services have to point at the manager being read, and they are set back before it goes
    // out of scope.
    m_Services.Manager = &loaded;
    ReadPlayers(loaded, xml);
    EXPECT_TRUE(loaded.DoesPlayerExist(2));
    EXPECT_TRUE(loaded.DoesPlayerExist(6));
    EXPECT_FALSE(loaded.DoesPlayerExist(3));
    EXPECT_EQ(loaded.GetMorale(6), 0.5f);
    EXPECT_EQ(loaded.GetPlayerStatus(6)->PrestigePoints, 33u);
    EXPECT_TRUE(loaded.GetExplorationHandler(2)->SharesExplorationWithPlayer(6));
    ASSERT_NE(loaded.FindExplorationUpdate(), nullptr);
    EXPECT_EQ(loaded.GetExplorationUpdateLastPlayer(), 8);
    ASSERT_NE(loaded.GetEntityVectorMap(2), nullptr);  // a new, empty index
    EXPECT_TRUE(loaded.GetEntityVectorMap(2)->GetTypes().empty());
    // Writing the loaded manager gives the same text, which also covers the fields not checked one
    // by one.
    EXPECT_EQ(WritePlayers(loaded), xml);
    m_Services.Manager = m_Manager.get();
}

TEST_F(PlayerManagerTest, BadPlayerCollectionsAreRefusedAndChangeNothing) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    const std::string xml = WritePlayers(*m_Manager);
    const size_t end = xml.find("</Players>");
    const std::string record8 = NthPlayerRecord(xml, 8);
    const std::string record2 = NthPlayerRecord(xml, 2);
    const std::string record1 = NthPlayerRecord(xml, 1);

    CPlayerManager target;
    m_Services.Manager = &target;
    // Player 4 is missing from the saved text, so it shows whether a refused file has touched the
    // target.
    target.AddPlayer(4);
    struct SCase {
        const char* Name;
        std::string Xml;
        const char* Message;
    };
    std::string otherStatus = xml;
    // Player 1's record holding player 2's status.
    const std::string status2 = record2.substr(record2.find("<GameStatus"));
    // Takes player 1's record up to its status and appends the status and ending of player 2's
    // record.
    otherStatus.replace(otherStatus.find(record1), record1.size(),
                        record1.substr(0, record1.find("<GameStatus")) + status2);
    // The first record is that of player 0, so the first flag in the text is the one to turn.
    const std::string player0 =
        PlayersTest::ReplaceFirst(xml, "<PlayerInGame>false</PlayerInGame>", "<PlayerInGame>true</PlayerInGame>");
    // The replacement names a real class that does not fit the place, so the reader has to check
    // the type and not just the name.
    const std::string otherClass = PlayersTest::ReplaceFirst(xml, "EGL::CPlayerExplorationHandler", "EGL::CTradeManager");
    const SCase cases[] = {
        {"ten records", xml.substr(0, end) + record8 + xml.substr(end), "10 player records"},
        {"another player's status", otherStatus, "holds the status of player 2"},
        {"player 0 in the game", player0, "Player 0"},
        {"an object of another class", otherClass, "not of the expected class"},
    };
    for (const SCase& c : cases) {
        try {
            ReadPlayers(target, c.Xml);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const Tw::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
        // Player 1 is valid in most of these texts and still must not appear. The whole collection
        // has to be checked before any record is taken over.
        EXPECT_TRUE(target.DoesPlayerExist(4)) << c.Name;
        EXPECT_FALSE(target.DoesPlayerExist(1)) << c.Name;
    }

    // Fewer records than nine leave the later ones as they were.
    const size_t second = xml.find("<Player>", xml.find("<Player>") + 1);
    // The inner search finds record 2 and the outer one starts on it and returns the same place,
    // so the text keeps records 0 and 1 only.
    const std::string two = xml.substr(0, xml.find("<Player>", xml.find("<Player>", second + 1))) +
                            xml.substr(end);
    // Record 1 brings in player 1, while player 4 lies past the two records and stays.
    ReadPlayers(target, two);
    EXPECT_TRUE(target.DoesPlayerExist(1));
    EXPECT_TRUE(target.DoesPlayerExist(4));
    EXPECT_NE(target.GetPlayerStatus(1), nullptr);
    // The target is about to be destroyed, so the services go back to the fixture's manager.
    m_Services.Manager = m_Manager.get();
}

}  // namespace
