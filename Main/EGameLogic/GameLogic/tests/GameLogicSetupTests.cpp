// The game logic's game setup: its copy, the random source, the network
// flag, the scripts and the players it reaches, and the sender slots that
// net events of the players are then checked against.

#include <map>
#include <memory>
#include <string>

#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/GameSetup/GameSetupApplication.h"
#include "TwLib/Testing/TestSupport.h"

namespace GameLogicTest {

namespace {

// Players 1 and 2 of a map, as the player manager and as the setup sees them.
class CSetupPlayers final : public EGL::IPlayerManager, public EGL::IGameSetupPlayers {
public:
    void ExecuteTurn() override {}
    bool PlayerExists(int32_t player) const override { return player == 1 || player == 2; }
    int32_t GetPlayerSetupSlot(int32_t player) const override {
        const auto found = Slots.find(player);
        return found != Slots.end() ? found->second : (PlayerExists(player) ? 0 : -1);
    }
    EGL::IGameSetupPlayers* GetGameSetupPlayers() override { return this; }

    bool HasPlayer(int32_t player) const override { return PlayerExists(player); }
    void SetPlayerHuman(int32_t, bool) override {}
    int32_t GetPlayerGameState(int32_t player) const override { return States.count(player) ? States.at(player) : 0; }
    void SetPlayerGameState(int32_t player, int32_t state) override { States[player] = state; }
    void SetPlayerSetupSlot(int32_t player, int32_t slot) override { Slots[player] = slot; }
    void SetPlayerName(int32_t, const Tw::CWStr&) override {}
    void SetPlayerTeam(int32_t, int32_t) override {}
    void SetPlayerColors(int32_t, int32_t, int32_t, int32_t) override {}
    void DeletePlayerEntities(int32_t) override {}
    void SetDiplomacyState(int32_t player, int32_t other, int32_t state) override { Diplomacy[{player, other}] = state; }

    std::map<int32_t, int32_t> Slots;
    std::map<int32_t, int32_t> States;
    std::map<std::pair<int32_t, int32_t>, int32_t> Diplomacy;
};

using CGameLogicSetupTest = CGameLogicTest;

TEST_F(CGameLogicSetupTest, TheLogicAppliesItsSetupAndKeepsACopy) {
    MakeLuaState();
    Create();
    // A new logic holds one closed slot.
    EXPECT_EQ(m_Logic->GetGameSetup().Slots.size(), 1u);
    EXPECT_EQ(m_Logic->GetGameSetup().GetSlotStatus(1), EGL::PlayerSlotClosed);

    Run("function GameCallback_InitVictoryCondition(a, b) Victory = a .. ',' .. b end "
        "function GameCallback_InitMPResources(a, p) Resources = (Resources or '') .. a .. ':' .. p .. ';' end "
        "function GameCallback_SetTraitorType(t) Traitor = t end");
    auto owned = std::make_unique<CSetupPlayers>();
    CSetupPlayers* players = owned.get();
    m_Logic->SetPlayerManager(std::move(owned));

    EGL::CGameSetup setup(2);
    setup.RandomSeed = 99;
    setup.VictoryConditionIndex = 2;
    setup.ResourceModificatorIndex = 0;
    setup.IsNetworkGame = true;
    setup.Slots[0].Status = EGL::PlayerSlotHuman;
    setup.Slots[0].ID = 0;
    setup.Slots[0].TraitorTypeName = "PU_Other";
    setup.Slots[1].Status = EGL::PlayerSlotComputer;
    setup.Slots[1].ID = 0;
    m_Logic->ApplyGameSetup(setup);

    // The random source is seeded and stepped once; seed 99 draws player 2 for slot 1.
    EXPECT_EQ(m_Logic->GetRNG().Seed, 3337232912u);
    EXPECT_EQ(m_Logic->GetGameSetup().GetSlotID(1), 2);
    EXPECT_EQ(m_Logic->GetGameSetup().GetSlotID(2), 1);
    EXPECT_TRUE(m_Logic->IsNetworkGame());
    EXPECT_EQ(Global("Victory"), "3,0");
    EXPECT_EQ(Global("Resources"), "1:2;1:1;");
    EXPECT_EQ(Global("Traitor"), std::to_string(kOtherType));
    EXPECT_EQ(players->Slots, (std::map<int32_t, int32_t>{{1, 2}, {2, 1}}));
    EXPECT_EQ(players->Diplomacy.at({1, 2}), 1);  // both in team -1

    // Net events of player 2 are taken with its slot's stamp only.
    Run("function GameCallback_GoodsSendDuringQuest(v) Goods = (Goods or '') .. v .. ';' end");
    EGL::CNetEventInteger fromSlot(0x21066, 2, 10);
    fromSlot.SenderSlot = 1;
    EGL::CNetEventInteger fromOtherSlot(0x21066, 2, 20);
    fromOtherSlot.SenderSlot = 2;
    m_Logic->PostEvent(fromSlot);
    m_Logic->PostEvent(fromOtherSlot);
    EXPECT_EQ(Global("Goods"), "10;");

    // A setup that cannot be applied changes nothing.
    EGL::CGameSetup broken(1);
    broken.Slotcount = 2;
    EXPECT_NE(Tw::Testing::MessageOf([&] { m_Logic->ApplyGameSetup(broken); }), "<no exception>");
    EXPECT_TRUE(m_Logic->IsNetworkGame());
    EXPECT_EQ(m_Logic->GetGameSetup().Slots.size(), 2u);
}

TEST_F(CGameLogicSetupTest, WithoutPlayersOnlyTheGameWideValuesApply) {
    MakeLuaState();
    Create();
    Run("function GameCallback_InitMPResources(a, p) Resources = p end "
        "function GameCallback_SetTraitorType(t) Traitor = t end");
    EGL::CGameSetup setup(1);
    setup.ResourceModificatorIndex = 0;
    setup.Slots[0].Status = EGL::PlayerSlotHuman;
    setup.Slots[0].ID = 1;
    setup.Slots[0].TraitorTypeName = "PU_Other";
    m_Logic->ApplyGameSetup(setup);
    EXPECT_EQ(Global("Resources"), "nil");
    EXPECT_EQ(Global("Traitor"), std::to_string(kOtherType));
    EXPECT_FALSE(m_Logic->IsNetworkGame());
}

}  // namespace

}  // namespace GameLogicTest
