// The AI core on a real logic over the sample data: its turn, the pause,
// the area-definition registry, the routing of notifications to the AI
// players and the save file.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/Core/Core.h"
#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/TrapBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EAI::CAIPlayer;
using EAI::CCore;
using EAI::FS::MakeFactCode;

// The tests drive the AI core over a running logic and read the results back from its player
// handler, the players' facts, the territory manager and the General's forces. A player passes
// through two stages: CreateAIPlayer only makes it, and much of what the core does for a player
// waits until it is active. Values set on facts show only once turns have run, so most tests act,
// run turns and then compare. Save tests write the AI into memory under one file name and read it
// from a memory file system. The territory manager is reached apart from the core, so tests that
// fill it clear it again.
class AICoreTest : public EAI::Testing::CAICoreWorld {};

TEST_F(AICoreTest, EachLogicGetsAFreshCoreThatHearsTheLogic) {
    // The logic reaches the AI through this service pointer, so it has to be the very core the
    // test works on.
    EXPECT_EQ(EGL::GetEntityServices().AI, static_cast<EGL::IAIInterface*>(&Core()));
    EXPECT_EQ(Core().GetFlags(), static_cast<uint32_t>(CCore::FlagFresh));
    // This uses up number 30 in the old core. Getting 30 again after the core is destroyed then
    // proves that the counter belongs to the core and starts over with it.
    Core().CreateAreaDefinition();
    EAI::DestroyAICore();
    EAI::DestroyAICore();  // nothing when there is none
    // Asking for the core after it was destroyed makes a new one.
    EXPECT_EQ(EAI::GetAICore()->CreateAreaDefinition(), 30u) << "a new core numbers from 30 again";
    EXPECT_EQ(EAI::GetAICore()->GetFacts().GetSize(), 0u) << "the table defines no global facts";
}

TEST_F(AICoreTest, ATurnEmptiesTheRegistryAndClearsTheFreshBitUnlessPaused) {
    EXPECT_EQ(Core().CreateAreaDefinition(), 30u);
    EXPECT_EQ(Core().CreateAreaDefinition(), 31u);
    Core().TogglePause();
    Turns(3);
    EXPECT_EQ(Core().GetFlags(), static_cast<uint32_t>(CCore::FlagFresh | CCore::FlagPaused));
    // A running turn empties the registry. Both definitions are still counted after three turns,
    // so a paused turn does not reach that step.
    EXPECT_EQ(Core().GetAreaDefinitionCount(), 2u) << "registered definitions survive paused turns";
    Core().TogglePause();
    Turns(1);
    // Both bits are gone for different reasons: the second toggle took away the paused bit, the
    // one running turn the fresh bit.
    EXPECT_EQ(Core().GetFlags(), 0u);
    EXPECT_EQ(Core().GetAreaDefinitionCount(), 0u);
    // Emptying the registry does not reset the counter. After 30 and 31 the next number is 32, so
    // a number kept from an earlier turn cannot match a later definition.
    EXPECT_EQ(Core().CreateAreaDefinition(), 32u) << "numbers are never reused";
    Core().AddTerritoryToAreaDefinition(32, 4);
    Core().AddTerritoryToAreaDefinition(31, 4);  // gone: nothing
    Core().AddEntityToAreaDefinition(32, 7, 10.0f);
    const EAI::CAreaDefinition taken = Core().TakeAreaDefinition(32);
    // The two spots are territory 4 and entity 7. The territory added to 31 went nowhere, because
    // that definition was dropped by the turn.
    EXPECT_EQ(taken.GetSpots().size(), 2u);
    EXPECT_FALSE(Core().HasAreaDefinition(32));
    // Taking moves the definition out of the registry. A second take of the same number gives an
    // empty definition instead of failing, so a caller has to test for IsEmpty.
    EXPECT_TRUE(Core().TakeAreaDefinition(32).IsEmpty());
}

TEST_F(AICoreTest, APausedTurnLeavesThePlayersFactsAlone) {
    CAIPlayer& ai = ActivePlayer(1);
    // A player without a standing home is removed at its turn, which would leave the references
    // held here pointing at nothing.
    ai.AIHomePositionEntityID = static_cast<int32_t>(Make("B_Castle", 2000.0f, 2000.0f, 1));
    auto* limit = ai.GetFactAs<EAI::CFactSimpleNumericInt>(MakeFactCode("BPMX"));
    ASSERT_NE(limit, nullptr);
    limit->GetValue();
    // SetValue only queues the new value. The fact goes on giving 0 until a running turn has
    // applied it, and this is what makes the pause visible below.
    limit->SetValue(5);
    Core().TogglePause();
    Turns(2);
    EXPECT_EQ(limit->GetValue(), 0);
    EXPECT_EQ(ai.ExecuteTurnCounter, 0);
    Core().TogglePause();
    // Two turns in a row hold exactly one turn of the player, whichever of the two groups it is
    // in, so the counter is exactly 1.
    Turns(2);
    EXPECT_EQ(limit->GetValue(), 5);
    EXPECT_EQ(ai.ExecuteTurnCounter, 1) << "a player runs every second turn";
}

TEST_F(AICoreTest, PlayerNumbersOutsideOneToEightMeanNoAI) {
    EAI::CAIPlayerHandler& handler = Core().GetPlayerHandler();
    // 0 and 9 are the nearest numbers outside the range. Removing a player that was never created
    // must do nothing as well.
    for (int32_t player : {-1, 0, 9, 100}) {
        Core().CreateAIPlayer(player);
        EXPECT_EQ(handler.GetAIPlayer(player, false), nullptr) << player;
        EXPECT_FALSE(handler.IsAIPlayerAlive(player));
        Core().RemoveAIPlayer(player);
    }
    Core().CreateAIPlayer(8);
    ASSERT_NE(handler.GetAIPlayer(8, false), nullptr);
    // The second argument asks for an active player only. With false the handler also gives
    // players that are merely created.
    EXPECT_EQ(handler.GetAIPlayer(8, true), nullptr) << "created, not active";
    EXPECT_FALSE(handler.GetAIPlayer(8, false)->IsSuspended());
    // Some facts exist from creation on and others are added at activation, so code that handles a
    // created player has to expect null for the second group.
    EXPECT_NE(handler.GetAIPlayer(8, false)->GetFact(MakeFactCode("AIPL")), nullptr);
    EXPECT_EQ(handler.GetAIPlayer(8, false)->GetFact(MakeFactCode("FEAR")), nullptr) << "group 2 waits for activation";
}

TEST_F(AICoreTest, PlayersAreSpreadOverOddAndEvenTurnsAndRemovedWithTheirHome) {
    const uint32_t castle2 = Make("B_Castle", 3000.0f, 3000.0f, 2);
    ASSERT_NE(castle2, 0u);
    // A storehouse serves as a home as well as a castle does: player 5 counts as alive with
    // nothing else on the map.
    const uint32_t home5 = Make("B_StoreHouse", 6000.0f, 2000.0f, 5);
    ASSERT_NE(home5, 0u);
    ActivePlayer(2);
    ActivePlayer(5);
    Core().CreateAIPlayer(7);
    EAI::CAIPlayerHandler& handler = Core().GetPlayerHandler();
    // The groups follow the order of creation, not whether the number is odd: 2 comes first and
    // goes to the odd group, 5 to the even group, and 7 to the odd group again.
    EXPECT_EQ(handler.GetOddGroup(), (std::vector<int32_t>{2, 7}));
    EXPECT_EQ(handler.GetEvenGroup(), (std::vector<int32_t>{5}));
    // The test never sets this field. The player's home was looked up from the entities on the
    // map, which is why the castle has to be made first.
    EXPECT_EQ(handler.GetAIPlayer(2, false)->AIHomePositionEntityID, static_cast<int32_t>(castle2));
    EXPECT_TRUE(handler.IsAIPlayerAlive(5));
    EXPECT_FALSE(handler.IsAIPlayerAlive(7)) << "no home entity";

    Entity(home5)->Delete(false);
    // Delete leaves the entity in a queue. Working the queue off here makes sure the home is gone
    // before the players have their turns.
    Logic().DeleteQueuedObjects();
    // Players 5 and 7 are in different groups, so it takes two turns for each to reach the turn at
    // which it is removed.
    Turns(2);
    EXPECT_EQ(handler.GetAIPlayer(5, false), nullptr) << "removed at its turn";
    EXPECT_EQ(handler.GetAIPlayer(7, false), nullptr);
    EXPECT_NE(handler.GetAIPlayer(2, false), nullptr);
}

TEST_F(AICoreTest, NotificationsStopWithoutAnAIPlayerAndReachAnActiveOne) {
    const uint32_t soldier = Make("U_MilitarySword", 2500.0f, 2500.0f, 3);
    // The castle is the target of the calls below and also the home that keeps player 3 alive
    // through the turns.
    const uint32_t castle = Make("B_Castle", 4000.0f, 4000.0f, 3);
    ASSERT_NE(soldier, 0u);
    ASSERT_NE(castle, 0u);
    // No AI player: every notification ends at its test.
    Core().OnEntityHurt(soldier, 5);
    Core().OnEntityDestroyed(castle);
    Core().OnTerritoryOwnershipChanged(1, 3);
    EXPECT_FALSE(Core().OnEntityAttacked(soldier, castle));

    Core().CreateAIPlayer(3);
    CAIPlayer* created = Core().GetPlayerHandler().GetAIPlayer(3, false);
    Core().OnEntityHurt(soldier, 5);  // not active: nothing
    // The threat level fact does not exist before activation, so a hurt reported for a created
    // player has nothing to raise.
    EXPECT_EQ(created->GetFact(MakeFactCode("DFTL")), nullptr);

    CAIPlayer& ai = ActivePlayer(3);
    auto* threat = ai.GetFactAs<EAI::CFactDecisionFactor>(MakeFactCode("DFTL"));
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(threat->GetValue(), 0);
    Core().OnEntityHurt(soldier + 1000, 5);  // no such entity
    // A turn passes before the value is read. Otherwise a change still waiting to be applied would
    // go unnoticed and the check would prove nothing.
    Turns(1);
    EXPECT_EQ(threat->GetValue(), 0);
    // This hurt goes through the entity, not straight to the core, so it also shows that the logic
    // passes the notification on.
    Entity(soldier)->Hurt(1);
    Turns(1);
    EXPECT_EQ(threat->GetValue(), 10) << "a hurt settler raises the threat level";
}

TEST_F(AICoreTest, AnOwnershipChangeReachesTheScriptOnlyWithAnActiveAIPlayer) {
    EScr::CLuaState* lua = EScr::CreateLuaState(nullptr, 0);
    ASSERT_TRUE(lua->RunString("Calls = '' function GameCallback_AIOnTerritoryOwnershipChanged(p, t) "
                               "Calls = Calls .. p .. ':' .. t .. ' ' end"));
    Core().SetLuaState(lua);
    const auto calls = [lua] {
        lua_State* L = lua->GetLua();
        lua_getglobal(L, "Calls");
        // The characters belong to Lua. They are copied into the string before the value is
        // popped, after which the pointer must not be used.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    };
    Core().OnTerritoryOwnershipChanged(4, 2);
    Core().CreateAIPlayer(2);
    Core().OnTerritoryOwnershipChanged(4, 2);
    EXPECT_EQ(calls(), "") << "no active AI player";
    // Player 3 is neither the old nor the new owner. One active AI player anywhere is enough for
    // the script to hear of a change that concerns player 2.
    ActivePlayer(3);
    Core().OnTerritoryOwnershipChanged(4, 2);
    // The core is called with the territory first and the player second, while the script gets the
    // player first: (4, 2) arrives as 2:4.
    EXPECT_EQ(calls(), "2:4 ");
    // The core keeps the pointer it was given, so it has to let go of the state before the state
    // is closed.
    Core().SetLuaState(nullptr);
    EScr::CloseLuaState(lua);
}

// --- the save file ----------------------------------------------------------------------------

class AICoreSaveTest : public AICoreTest {
protected:
    // The state covers the cases a save has to tell apart: an active player with a home and values
    // still waiting in its facts, a player that is only created, a territory node with its own
    // data and a pair of neighbours.
    void SetUp() override {
        AICoreTest::SetUp();
        m_Home = Make("B_Castle", 2000.0f, 2000.0f, 4);
        CAIPlayer& ai = ActivePlayer(4);
        ai.FindHomeEntity();
        ai.ExecuteTurnCounter = 2;
        ai.GetFactAs<EAI::CFactSimpleNumericInt>(MakeFactCode("FMCA"))->SetValue(4);
        ai.GetFactAs<EAI::CFactSimpleNumericFloat>(MakeFactCode("FEAR"))->SetValue(1.2f);
        ai.GetFactAs<EAI::CFactDecisionFactor>(MakeFactCode("DFMI"))->ForceValue(6);
        Core().CreateAIPlayer(6);
        EAI::CTerritory& node = EAI::GetAITerritoryManager().GetOrCreateTerritory(2);
        node.HasFoundValidOutpost = true;
        node.DefaultOutpostCreator.PlayerID = 4;
        EAI::GetAITerritoryManager().SetNeighbor(2, 3, 1);
    }
    void TearDown() override {
        // Nodes left in the manager would be found by whatever test runs next in the same process.
        EAI::GetAITerritoryManager().Clear();
        AICoreTest::TearDown();
    }
    // Both forms go under the same file name, so only the content tells them apart. If the file is
    // missing, the expectation fails and an empty string is returned, so that Get is not asked for
    // a file that is not there.
    std::string Save(bool binary) {
        EAI::Testing::CMemoryAISave container;
        Core().SaveAI(container, binary);
        EXPECT_TRUE(container.Files.Has("GlobalAI.bin"));
        return container.Files.Has("GlobalAI.bin") ? container.Files.Get("GlobalAI.bin") : std::string();
    }
    // The core with its players and territories gone reads the file.
    void LoadIntoEmptiedCore(const std::string& file) {
        // Emptying both places first means that whatever is found after the load came from the
        // file.
        Core().RemoveAllAIPlayers();
        EAI::GetAITerritoryManager().Clear();
        EGL::Testing::CMemoryFileSystem files;
        files.Set("GlobalAI.bin", file);
        Core().LoadAIFrom(files);
    }

    uint32_t m_Home = 0;
};

TEST_F(AICoreSaveTest, BothFormsReadBackToAnEqualState) {
    const std::string binary = Save(true);
    const std::string xml = Save(false);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the whole file.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << "the XML form";
    EXPECT_NE(binary.rfind("<?xml", 0), 0u) << "the binary form";
    const size_t factCount = Core().GetPlayerHandler().GetAIPlayer(4, false)->Facts.GetSize();
    ASSERT_GT(factCount, 40u);
    for (const std::string* file : {&binary, &xml}) {
        LoadIntoEmptiedCore(*file);
        EAI::CAIPlayerHandler& handler = EAI::GetAICore()->GetPlayerHandler();
        // The player is fetched anew in each round, because emptying the core destroyed the one
        // from before.
        CAIPlayer* ai = handler.GetAIPlayer(4, true);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->ControllerID, 4u);
        EXPECT_EQ(ai->ExecuteTurnCounter, 2);
        EXPECT_EQ(ai->AIHomePositionEntityID, static_cast<int32_t>(m_Home));
        // Waiting updates are saved as they stand and not applied on the way. SetValue(4) was
        // queued behind the 0, giving the list 0, 4.
        EXPECT_EQ(ai->GetFactAs<EAI::CFactSimpleNumericInt>(MakeFactCode("FMCA"))->PendingUpdates,
                  (std::vector<int32_t>{0, 4}));
        // A forced value waits in NextValue with its sign turned: ForceValue(6) is kept as -6. The
        // sign has to survive the file.
        EXPECT_EQ(ai->GetFactAs<EAI::CFactDecisionFactor>(MakeFactCode("DFMI"))->NextValue, -6);
        // An equal count shows that the facts read from the file replace those a player is made
        // with, and do not come on top of them.
        EXPECT_EQ(ai->Facts.GetSize(), factCount);
        ASSERT_NE(handler.GetAIPlayer(6, false), nullptr);
        EXPECT_FALSE(handler.GetAIPlayer(6, false)->IsActive());
        for (int32_t empty : {1, 2, 3, 5, 7, 8}) EXPECT_EQ(handler.GetAIPlayer(empty, false), nullptr) << empty;
        EXPECT_TRUE(EAI::GetAITerritoryManager().IsNeighbor(2, 3));
        ASSERT_NE(EAI::GetAITerritoryManager().GetTerritory(2), nullptr);
        EXPECT_EQ(EAI::GetAITerritoryManager().GetTerritory(2)->DefaultOutpostCreator.PlayerID, 4);
        // The same state writes the same file.
        EXPECT_EQ(Save(file == &binary), *file);
    }
}

TEST_F(AICoreSaveTest, TheXmlFileHoldsTheCoreBlockWithNineSlots) {
    const std::string xml = Save(false);
    // The tags are part of the file format and are searched for exactly as written,
    // TerrityNeighborMatrix included. Renaming one changes what the reader has to accept.
    for (const char* part : {"<Core", "<Facts", "<AiPlayerHandler", "<AIPlayers", "<TerritoryNodes", "<TerritoryNode",
                             "<TerrityNeighborMatrix", "<CEO", "<Director", "<General", "<DecisionFactors"}) {
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    }
    size_t slots = 0;
    // The character after the name keeps the enclosing AIPlayers tag from being counted. A slot
    // can open with attributes, without them or as a closed empty tag, and each opening matches
    // just one of the three loops.
    for (size_t at = xml.find("<AIPlayer "); at != std::string::npos; at = xml.find("<AIPlayer ", at + 1)) ++slots;
    for (size_t at = xml.find("<AIPlayer>"); at != std::string::npos; at = xml.find("<AIPlayer>", at + 1)) ++slots;
    for (size_t at = xml.find("<AIPlayer/>"); at != std::string::npos; at = xml.find("<AIPlayer/>", at + 1)) ++slots;
    // There are nine slots for eight players, since the slots are indexed by player number and
    // slot 0 stays empty.
    EXPECT_EQ(slots, 9u) << xml.substr(0, 2000);
}

// A hand-written XML save: one created and one active player, a
// territory node naming a good, two neighbours; the slot list holds ten
// entries, of which the tenth is dropped.
std::string HandWrittenSave() {
    std::string matrix;
    // The matrix has 256 rows of 256 cells, with a row starting at territory times 256.
    // Territories 2 and 3 are neighbours in cells 515 (2 * 256 + 3) and 770 (3 * 256 + 2). Both
    // are set, because each direction has its own cell.
    for (int32_t cell = 0; cell < 65536; ++cell) {
        if (cell != 0) matrix += ' ';
        matrix += (cell == 2 * 256 + 3 || cell == 3 * 256 + 2) ? "01" : "00";
    }
    // An empty slot still has to be written, with an empty class name, so that the entries after
    // it keep their index.
    const std::string empty = "   <AIPlayer classname=\"\">   </AIPlayer>\n";
    const std::string player =
        "   <AIPlayer classname=\"EAI::CAIPlayer\">\n"
        "    <ControllerID>%P</ControllerID><Flags>%F</Flags><ExecuteTurnCounter>1</ExecuteTurnCounter>\n"
        "    <AIHomePositionEntityID>0</AIHomePositionEntityID>\n"
        "    <CEO><Tasks><Tasks></Tasks></Tasks></CEO>\n"
        "    <Director><Tasks><Tasks></Tasks></Tasks><ClaimDataFiFo></ClaimDataFiFo></Director>\n"
        "    <General><Tasks><Tasks></Tasks></Tasks>\n"
        "     <MilitaryUnitManager><UnitIDToUnitInfoMap></UnitIDToUnitInfoMap></MilitaryUnitManager>\n"
        "     <SpawnedMilitaryQueue></SpawnedMilitaryQueue><AttackPlanStack></AttackPlanStack>\n"
        "     <ArmyDataArray></ArmyDataArray></General>\n"
        "    <Facts><Facts>\n"
        "     <Fact><XFactID>BPMX</XFactID>\n"
        "      <Object classname=\"EAI::CFactSimpleNumericInt\">\n"
        "       <FactFlags>1</FactFlags><LastEvalTurn>7</LastEvalTurn><PlayerID>%P</PlayerID>\n"
        "       <MaxValueAge>2147483647</MaxValueAge><FactID>BPMX</FactID>\n"
        "       <CurrentValue>12</CurrentValue><PendingUpdates><Pending>12</Pending></PendingUpdates>\n"
        "      </Object></Fact>\n"
        "    </Facts></Facts>\n"
        "    <DecisionFactors><Facts>\n"
        "     <Fact><XFactID>DFMI</XFactID>\n"
        "      <Object classname=\"EAI::CFactDecisionFactor\">\n"
        "       <FactFlags>1</FactFlags><LastEvalTurn>7</LastEvalTurn><PlayerID>-1</PlayerID>\n"
        "       <MaxValueAge>2147483647</MaxValueAge><FactID>DFMI</FactID>\n"
        "       <NextValue>-3</NextValue><CurrentValue>3</CurrentValue>\n"
        "      </Object></Fact>\n"
        "    </Facts></DecisionFactors>\n"
        "   </AIPlayer>\n";
    const auto make = [&player](const char* number, const char* flags) {
        std::string text = player;
        // Each search starts at the front again. This ends because the number put in never
        // contains the mark itself.
        for (size_t at = text.find("%P"); at != std::string::npos; at = text.find("%P")) text.replace(at, 2, number);
        // The flags mark stands in the text exactly once. Were it missing, the position would be
        // npos and replace would throw.
        text.replace(text.find("%F"), 2, flags);
        return text;
    };
    std::string slots;
    for (int32_t slot = 0; slot < 10; ++slot) {
        // Slot 1 gets flags 0 and is read as created only, slot 6 gets flags 2 and is read as
        // active. Slot 9 holds a complete active player, so that its absence later shows the entry
        // was dropped and not merely empty.
        slots += slot == 1 ? make("1", "0") : slot == 6 ? make("6", "2") : slot == 9 ? make("9", "2") : empty;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Core>\n <Facts><Facts></Facts></Facts>\n"
           " <AiPlayerHandler>\n  <AIPlayers>\n" +
           slots +
           "  </AIPlayers>\n </AiPlayerHandler>\n"
           " <TerritoryNodes>\n  <TerritoryNode><ID>2</ID><Data>\n"
           "   <TerritoryID>2</TerritoryID><HasFoundValidOutpost>false</HasFoundValidOutpost>\n"
           "   <DefaultOutpostCreator><Pos><X>0.</X><Y>0.</Y></Pos><Ori>0.</Ori><PlayerID>0</PlayerID>"
           "</DefaultOutpostCreator>\n"
           "   <GoodsMap><Element><Good>G_Stone</Good><Amount>300</Amount></Element></GoodsMap>\n"
           "   <PlayerOutpostPos></PlayerOutpostPos>\n"
           "  </Data></TerritoryNode>\n </TerritoryNodes>\n"
           " <TerrityNeighborMatrix>" +
           matrix + "</TerrityNeighborMatrix>\n</Core>\n";
}

TEST_F(AICoreTest, AHandWrittenXmlSaveReadsWithItsSlotsClamped) {
    EGL::Testing::CMemoryFileSystem files;
    files.Set("GlobalAI.bin", HandWrittenSave());
    // The exception is caught so that the test reports its message, which says more about a
    // rejected file than an uncaught exception would.
    try {
        Core().LoadAIFrom(files);
    } catch (const Tw::CException& e) {
        FAIL() << e.GetMessage().c_str();
    }
    EAI::CAIPlayerHandler& handler = Core().GetPlayerHandler();
    ASSERT_NE(handler.GetAIPlayer(1, false), nullptr);
    EXPECT_EQ(handler.GetAIPlayer(1, true), nullptr);
    CAIPlayer* active = handler.GetAIPlayer(6, true);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->ExecuteTurnCounter, 1);
    EXPECT_EQ(active->GetFactAs<EAI::CFactSimpleNumericInt>(MakeFactCode("BPMX"))->GetValue(), 12);
    EXPECT_EQ(active->GetFactAs<EAI::CFactDecisionFactor>(MakeFactCode("DFMI"))->GetValue(), 3);
    // Number 9 is the tenth entry of the list, and 0 is the slot that belongs to no player.
    for (int32_t none : {0, 2, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(handler.GetAIPlayer(none, false), nullptr) << none;
    const EAI::CTerritory* node = EAI::GetAITerritoryManager().GetTerritory(2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetGoodAmount(Core().GetSharedIDs().Get("G_Stone")), 300u) << "the good by its name";
    // If the name had not been resolved, the lookup above would have run with 0 as its key, so a
    // matching amount alone would not prove much.
    EXPECT_NE(Core().GetSharedIDs().Get("G_Stone"), 0u) << "names resolved after the load";
    EXPECT_TRUE(EAI::GetAITerritoryManager().IsNeighbor(2, 3));
    EXPECT_TRUE(EAI::GetAITerritoryManager().IsNeighbor(3, 2));
    // The cell of a territory with itself was written as 00 and must stay unset.
    EXPECT_FALSE(EAI::GetAITerritoryManager().IsNeighbor(2, 2));
    // This fixture has no TearDown that clears the manager, unlike the one for the save tests.
    EAI::GetAITerritoryManager().Clear();
}

TEST_F(AICoreSaveTest, AMissingFileChangesNothingAndABadOneLeavesTheAIAsItWas) {
    EGL::Testing::CMemoryFileSystem none;
    // A missing file is no error: the load returns without throwing and the players stay.
    Core().LoadAIFrom(none);
    ASSERT_NE(Core().GetPlayerHandler().GetAIPlayer(4, true), nullptr);

    std::string xml = Save(false);
    const size_t matrix = xml.find("</TerrityNeighborMatrix>");
    ASSERT_NE(matrix, std::string::npos);
    // Taking 12 characters off the end of the matrix leaves it with too few cells while every tag
    // stays in place. The load therefore fails on the content of the file, not on its XML.
    xml.erase(matrix - 12, 12);
    EGL::Testing::CMemoryFileSystem files;
    files.Set("GlobalAI.bin", xml);
    EXPECT_THROW(Core().LoadAIFrom(files), Tw::CException);
    // The players, the neighbours and the nodes are all still there after the throw. A load must
    // not give up the running state before the whole file has proved readable, or else it has to
    // put that state back.
    EXPECT_NE(Core().GetPlayerHandler().GetAIPlayer(4, true), nullptr);
    EXPECT_TRUE(EAI::GetAITerritoryManager().IsNeighbor(2, 3));
    EXPECT_NE(EAI::GetAITerritoryManager().GetTerritory(2), nullptr);
}

// Tasks and goals find their players through the AI's host: a load, good
// or bad, leaves the core that read it as the host.
TEST_F(AICoreSaveTest, TheCoreStaysTheHostThroughALoad) {
    const std::string good = Save(true);
    // The good load comes first, so the cut one fails on a core that has already been through a
    // load.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        EGL::Testing::CMemoryFileSystem files;
        // Half of a binary save ends in the middle of its data, which makes the load throw.
        files.Set("GlobalAI.bin", cut ? good.substr(0, good.size() / 2) : good);
        bool failed = false;
        try {
            Core().LoadAIFrom(files);
        } catch (const Tw::CException&) {
            failed = true;
        }
        EXPECT_EQ(failed, cut);
        ASSERT_EQ(EAI::GetAIHost(), &Core());
        EXPECT_EQ(EAI::GetAIHost()->FindAIPlayer(4), Core().GetPlayerHandler().GetAIPlayer(4, false));
        // The comparison above would also hold if both sides were null, so the player is required
        // to exist as well.
        EXPECT_NE(EAI::GetAIHost()->FindAIPlayer(4), nullptr);
    }
}

}  // namespace

// --- the General's military bookkeeping -------------------------------------------------------

namespace {

// Without a manager for entity types the result is 0, the same value the tests use for no entity.
uint32_t TypeID(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

class AIGeneralTest : public AICoreTest {
protected:
    // Player 3 has a home, so that its AI player lives through its turns.
    void SetUp() override {
        AICoreTest::SetUp();
        ASSERT_NE(Make("B_Castle", 6000.0f, 6000.0f, 3), 0u);
    }
    // The ID returned is that of the battalion's leader. The General keeps its records under
    // leader IDs, so this is the number to look units up with.
    uint32_t Battalion(const char* soldier, float x, float y, int32_t player) {
        const uint32_t id = Logic().CreateBattalion(TypeID(soldier), EGL::C2DVector(x, y), 0.0f, player, 6, false);
        EXPECT_NE(Entity(id), nullptr) << soldier;
        return id;
    }
    static EAI::CMilitaryUnitManager& Units(CAIPlayer& ai) { return ai.General.GetForces().GetUnitManager(); }
};

}  // namespace

TEST_F(AIGeneralTest, TheGeneralKeepsARecordOfEachUnitOfItsPlayerFromSetUpToRemoval) {
    // This battalion stands before the AI player exists, so no notification can have told the
    // General of it. Its record has to come from the search at set-up.
    const uint32_t before = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    const uint32_t foreign = Battalion("U_MilitarySword", 3500.0f, 2500.0f, 4);
    Core().CreateAIPlayer(3);  // created, not active: it tracks its units all the same
    CAIPlayer& ai = *Core().GetPlayerHandler().GetAIPlayer(3, false);
    ASSERT_NE(Units(ai).GetUnit(static_cast<int32_t>(before)), nullptr) << "set-up registers existing units";
    EXPECT_EQ(Units(ai).GetUnit(static_cast<int32_t>(before))->GetUnitType(), EAI::UNIT_KIND_MELEE);
    EXPECT_EQ(Units(ai).GetUnit(static_cast<int32_t>(foreign)), nullptr);

    const uint32_t after = Battalion("U_MilitaryBow", 3000.0f, 3000.0f, 3);
    Turns(6);  // the General has had its turn: a queued leader is registered by then
    ASSERT_NE(Units(ai).GetUnit(static_cast<int32_t>(after)), nullptr);
    EXPECT_EQ(Units(ai).GetUnit(static_cast<int32_t>(after))->GetUnitType(), EAI::UNIT_KIND_RANGED);
    // New units wait in this queue until the General's turn. An empty queue together with the
    // record shows that the unit was moved on, not copied.
    EXPECT_TRUE(ai.General.GetForces().GetSpawnedQueue().empty());

    Entity(before)->Delete(false);
    Turns(1);
    EXPECT_EQ(Units(ai).GetUnit(static_cast<int32_t>(before)), nullptr) << "a removed unit's record goes";
    EXPECT_NE(Units(ai).GetUnit(static_cast<int32_t>(after)), nullptr);
}

TEST_F(AIGeneralTest, ADeletedLeaderIsALossOfItsArmyOnce) {
    const uint32_t sword = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    const uint32_t bow = Battalion("U_MilitaryBow", 3500.0f, 2500.0f, 3);
    CAIPlayer& ai = ActivePlayer(3);
    EAI::CMilitaryForces& forces = ai.General.GetForces();
    const int32_t army = forces.GetFreeArmyIndex();
    ASSERT_TRUE(forces.MarkArmy(army, true));
    // Losses are charged to the army a unit belongs to, so both leaders have to be in the army
    // before either is lost.
    for (uint32_t id : {sword, bow}) ASSERT_TRUE(Units(ai).SetArmy(static_cast<int32_t>(id), army));

    Entity(sword)->Delete(false);
    // No turn runs between the deletion and this check: the loss is entered and the record dropped
    // while Delete is still being carried out. The amount is the weight of the unit's kind, not a
    // count of units.
    EXPECT_FLOAT_EQ(forces.GetArmyData(army)->Losses, EAI::GetUnitWeight(EAI::UNIT_KIND_MELEE));
    EXPECT_EQ(Units(ai).GetUnit(static_cast<int32_t>(sword)), nullptr);
    // A leader killed first is counted when it dies, not again when the
    // logic deletes it.
    EGL::CEntity* bowLeader = Entity(bow);
    // Damage equal to the full health kills the leader but leaves the entity in the logic for some
    // turns. Thirty turns are enough for it to be deleted, which the next check confirms.
    bowLeader->Hurt(bowLeader->Health);
    Turns(30);
    EXPECT_EQ(Entity(bow), nullptr);
    EXPECT_FLOAT_EQ(forces.GetArmyData(army)->Losses,
                    EAI::GetUnitWeight(EAI::UNIT_KIND_MELEE) + EAI::GetUnitWeight(EAI::UNIT_KIND_RANGED));
}

TEST_F(AIGeneralTest, TheGeneralsTurnResetsTheThreatLevelAndDisbandsUnusedArmies) {
    const uint32_t leader = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    CAIPlayer& ai = ActivePlayer(3);
    EAI::CMilitaryForces& forces = ai.General.GetForces();
    const int32_t army = forces.GetFreeArmyIndex();
    // Free armies are handed out from index 4 upwards. Lower ones have fixed uses, such as army 1
    // for stationary units.
    ASSERT_GE(army, 4);
    ASSERT_TRUE(forces.MarkArmy(army, true));
    // Asking again gives another index only because the first army has been marked in the
    // meantime, so the order of these calls matters.
    const int32_t kept = forces.GetFreeArmyIndex();
    ASSERT_NE(kept, army);
    ASSERT_TRUE(forces.MarkArmy(kept, true));
    ASSERT_TRUE(forces.GetUnitManager().SetArmy(static_cast<int32_t>(leader), army));
    ASSERT_TRUE(forces.MarkArmy(army, false));  // touched, no longer in use

    // Eight turns hold at least one run of the General at whatever point of its six-turn round the
    // test starts.
    Turns(8);  // the General runs once in six turns
    auto* threat = ai.GetFactAs<EAI::CFactDecisionFactor>(MakeFactCode("DFTL"));
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(threat->GetValue(), 6) << "no threat analysis task: the threat level is reset";
    // Army 0 means that the unit belongs to no army. Its record stays, only the membership ends.
    EXPECT_EQ(forces.GetUnitManager().GetUnit(static_cast<int32_t>(leader))->GetArmyID(), 0)
        << "the unused army was disbanded";
    EXPECT_EQ(forces.GetArmyData(army)->Flags & EAI::CArmyData::kFlagTouched, 0u);
    EXPECT_NE(forces.GetArmyData(kept)->Flags & EAI::CArmyData::kFlagInUse, 0u) << "an army in use stays";
    // The touched mark is cleared on the army that stays too, so it lasts no longer than until the
    // General's next run.
    EXPECT_EQ(forces.GetArmyData(kept)->Flags & EAI::CArmyData::kFlagTouched, 0u);
}

TEST_F(AIGeneralTest, UnitRecordsAndArmiesSurviveTheSaveFile) {
    const uint32_t leader = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    CAIPlayer& ai = ActivePlayer(3);
    EAI::CMilitaryForces& forces = ai.General.GetForces();
    const int32_t army = forces.GetFreeArmyIndex();
    ASSERT_TRUE(forces.MarkArmy(army, true));
    ASSERT_TRUE(forces.GetUnitManager().SetArmy(static_cast<int32_t>(leader), army));
    for (const bool binary : {true, false}) {
        EAI::Testing::CMemoryAISave container;
        Core().SaveAI(container, binary);
        const std::string file = container.Files.Get("GlobalAI.bin");
        // From here on ai and forces refer to a destroyed player. Only the plain numbers army and
        // leader may be used, and the second round saves what the first one loaded.
        Core().RemoveAllAIPlayers();
        EGL::Testing::CMemoryFileSystem files;
        files.Set("GlobalAI.bin", file);
        Core().LoadAIFrom(files);
        CAIPlayer* loaded = Core().GetPlayerHandler().GetAIPlayer(3, true);
        ASSERT_NE(loaded, nullptr) << binary;
        EAI::CMilitaryUnitInfo* record = loaded->General.GetForces().GetUnitManager().GetUnit(static_cast<int32_t>(leader));
        ASSERT_NE(record, nullptr) << binary;
        EXPECT_EQ(record->GetArmyID(), army) << binary;
        EXPECT_NE(loaded->General.GetForces().GetArmyData(army)->Flags & EAI::CArmyData::kFlagInUse, 0u) << binary;
        // The forces keep a player number of their own, which has to be right after a load as
        // well.
        EXPECT_EQ(loaded->General.GetForces().GetPlayerID(), 3) << binary;
    }
}

TEST_F(AIGeneralTest, ABattalionThatCannotHitBackStepsAwayFromItsAttacker) {
    const uint32_t leader = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    const uint32_t attacker = Battalion("U_MilitaryBow", 4500.0f, 2500.0f, 4);
    std::vector<uint32_t> soldiers;
    Entity(leader)->GetBehavior<EGL::CLeaderFightBehavior>()->GetSoldierIDs(soldiers);
    ASSERT_FALSE(soldiers.empty());
    const uint32_t soldier = soldiers.front();
    // Without an active AI player, or for a struck leader, nothing happens.
    EXPECT_FALSE(Core().OnEntityAttacked(soldier, attacker));
    CAIPlayer& ai = ActivePlayer(3);
    // The struck entity has to be a soldier. The record and the goal are then those of its leader,
    // which moves the whole battalion.
    EXPECT_FALSE(Core().OnEntityAttacked(leader, attacker)) << "only a soldier is moved";

    EAI::CMilitaryUnitInfo* record = ai.General.GetForces().GetUnitManager().GetUnit(static_cast<int32_t>(leader));
    ASSERT_NE(record, nullptr);
    EGL::CStationaryFightBehavior* fight = record->GetFightBehavior();
    ASSERT_NE(fight, nullptr);
    const int32_t test = fight->TestAttackFeasibility(*Entity(attacker), EGL::CStationaryFightBehavior::kKindAutomatic);
    // The attack is possible when the result is not 0 and its three lowest bits are clear: 8 would
    // pass, while 0 and 9 would not.
    const bool canHitBack = test != 0 && (test & 0x7) == 0;
    // Whether the swords can reach the bows depends on the sample data, so the test works out the
    // answer itself and accepts either outcome, as long as the core agrees.
    EXPECT_EQ(Core().OnEntityAttacked(soldier, attacker), !canHitBack);
    if (canHitBack) {
        EXPECT_EQ(record->GetGoal(), nullptr);
        return;
    }
    auto* move = dynamic_cast<EAI::CGoalUnitMoveTo*>(record->GetGoal());
    ASSERT_NE(move, nullptr);
    const EGL::C2DVector victim = Entity(soldier)->Position;
    // The target lies a quarter of the distance beyond the victim, straight away from the
    // attacker. With the victim near X 2500 and the attacker at 4500 this gives about 2500 - 2000
    // * 0.25 = 2000.
    const EGL::C2DVector expected = victim - (Entity(attacker)->Position - victim) * 0.25f;
    EXPECT_NEAR(move->GetTargetPosition().X, expected.X, 0.01f);
    EXPECT_NEAR(move->GetTargetPosition().Y, expected.Y, 0.01f);
    // The unit goal now in place does not give way to a second strike.
    EXPECT_FALSE(Core().OnEntityAttacked(soldier, attacker));
}

TEST_F(AIGeneralTest, AnActivePlayersTrapIsArmedAndStationaryUnitsJoinArmyOne) {
    Core().CreateAIPlayer(3);  // not active yet
    const uint32_t idle = Make("U_MilitaryTrap", 3000.0f, 3000.0f, 3);
    ASSERT_NE(idle, 0u);
    auto* idleTrap = Entity(idle)->GetBehavior<EGL::CTrapBehavior>();
    ASSERT_NE(idleTrap, nullptr);
    // The sample trap arms itself; made to wait, only the AI arms it.
    auto* props = const_cast<EGL::CTrapBehaviorProps*>(idleTrap->GetTrapProps());
    ASSERT_NE(props, nullptr);
    const bool automatic = props->DefaultModeIsAutomatic;
    props->DefaultModeIsAutomatic = false;
    // This trap is made while player 3 is only created, the next one once it is active. Nothing
    // else differs, so activation alone decides which is armed.
    const uint32_t waiting = Make("U_MilitaryTrap", 3200.0f, 3000.0f, 3);
    CAIPlayer& ai = ActivePlayer(3);
    const uint32_t armed = Make("U_MilitaryTrap", 3500.0f, 3000.0f, 3);
    // The shared value is put back before the checks that can leave the test early, so a failure
    // does not change the traps of later tests.
    props->DefaultModeIsAutomatic = automatic;
    ASSERT_NE(waiting, 0u);
    ASSERT_NE(armed, 0u);
    EXPECT_FALSE(Entity(waiting)->GetBehavior<EGL::CTrapBehavior>()->IsArmed()) << "not armed for a created player";
    EXPECT_TRUE(Entity(armed)->GetBehavior<EGL::CTrapBehavior>()->IsArmed());
    EAI::CMilitaryUnitInfo* record = ai.General.GetForces().GetUnitManager().GetUnit(static_cast<int32_t>(armed));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetArmyID(), 1);
}

TEST_F(AIGeneralTest, ReplacedUnitsAndGuardsJoinTheArmyTheyServe) {
    const uint32_t oldUnit = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 3);
    const uint32_t newUnit = Battalion("U_MilitarySword", 2600.0f, 2500.0f, 3);
    const uint32_t towerUnit = Battalion("U_MilitaryBow", 2700.0f, 2500.0f, 3);
    const uint32_t guarded = Battalion("U_MilitaryBow", 3000.0f, 3000.0f, 3);
    CAIPlayer& ai = ActivePlayer(3);
    EAI::CMilitaryForces& forces = ai.General.GetForces();
    EAI::CMilitaryUnitManager& units = forces.GetUnitManager();
    const int32_t army = forces.GetFreeArmyIndex();
    ASSERT_TRUE(forces.MarkArmy(army, true));
    ASSERT_TRUE(units.SetArmy(static_cast<int32_t>(oldUnit), army));

    // The new unit takes over the army of the old one, whose record still has to be there at this
    // moment.
    Core().OnUnitReplaced(oldUnit, newUnit);
    EXPECT_EQ(units.GetUnit(static_cast<int32_t>(newUnit))->GetArmyID(), army);
    EXPECT_TRUE(units.GetUnit(static_cast<int32_t>(newUnit))->IsVisible());
    Core().OnUnitLeftSiegeTower(oldUnit, towerUnit);
    EXPECT_EQ(units.GetUnit(static_cast<int32_t>(towerUnit))->GetArmyID(), army);
    EXPECT_FALSE(units.GetUnit(static_cast<int32_t>(towerUnit))->IsVisible()) << "hidden until it enters the city";

    // The guarded unit comes second and the guard third. The guard's army is the one it took over
    // from the replaced unit above, so this step builds on the first.
    Core().OnGuardStarted(0, guarded, newUnit);
    EAI::CMilitaryUnitInfo* guard = units.GetUnit(static_cast<int32_t>(newUnit));
    ASSERT_TRUE(guard->HasGoalOfClass(EAI::CGoalUnitGuardEntity::kClassId));
    const EAI::CGoal* goal = guard->GetGoal();
    EXPECT_EQ(units.GetUnit(static_cast<int32_t>(guarded))->GetArmyID(), army) << "the guarded unit joins the guard's army";
    Core().OnGuardStarted(0, guarded, newUnit);
    // The same object has to be in place. A goal of the same class made anew would lose whatever
    // progress the old one had.
    EXPECT_EQ(guard->GetGoal(), goal) << "a guard already guarding keeps its goal";
    // This number belongs to no unit of the General, and the call has to end without touching a
    // record.
    Core().OnGuardStarted(0, guarded, guarded + 100000);  // no record: nothing
}
