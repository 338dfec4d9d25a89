/*
 * Builds the fixture for goal tests that need a computer player. The fixture is the sample logic
 * world and the AI host in one, so SetUp installs the fixture itself and player lookups come back
 * to its own member. Facts go into that player's collection; tests change them by code, then run
 * the age check with the logic's current turn. The base world is set up before all this and torn
 * down after it, because territories, castle and handlers live in its logic.
 */
#pragma once
// The running logic over the sample data with a computer player 1 that the
// goals find through the AI host: its facts of the building and troop goals
// (FDEF, the rebuild lists DEBL DEWL DEWG, BRNB), its castle (the
// treasury) and the commands the logic's handlers receive.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Goals/tests/LogicCommandRecorder.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace EAI::Testing {

inline EGL::CStaticGoodTypeID g_GoalTestGold("G_Gold");
inline EGL::CStaticGoodTypeID g_GoalTestWood("G_Wood");
inline EGL::CStaticGoodTypeID g_GoalTestStone("G_Stone");
inline EGL::CStaticGoodTypeID g_GoalTestSword("G_Sword");

class CPlayerGoalWorld : public GGlue::SampleData::CSampleLogicWorld, public IAIHost {
public:
    static constexpr int32_t kPlayer = 1;
    static constexpr uint32_t kFDEF = FS::MakeFactCode("FDEF");
    static constexpr uint32_t kDEBL = FS::MakeFactCode("DEBL");
    static constexpr uint32_t kDEWL = FS::MakeFactCode("DEWL");
    static constexpr uint32_t kDEWG = FS::MakeFactCode("DEWG");
    static constexpr uint32_t kBRNB = FS::MakeFactCode("BRNB");

    // Just kPlayer has an AI player: a lookup for player 2, who owns land here, gives null.
    CAIPlayer* FindAIPlayer(int32_t player) override { return player == kPlayer ? &m_Player : nullptr; }
    EScr::CLuaState* GetScriptState() override { return nullptr; }

protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        SetAIHost(this);
        AddFact(new CFactSimpleNumericInt(), kFDEF);
        for (uint32_t code : {kDEBL, kDEWL, kDEWG}) AddFact(new CFactListOfOwnDestroyedBuildings(), code);
        AddFact(new CFactListOfOwnBurningBuildings(), kBRNB);
        // Player 1 owns the squares 0..39 x 0..39, player 2 those east of it.
        MakeTerritory(1, 0, 39);
        MakeTerritory(2, 50, 89);
        m_Castle = Make("B_Castle", 1500, 1500, kPlayer);
        ASSERT_NE(m_Castle, 0u);
        // Cleared last, so a test's record starts empty whatever the setup above has sent.
        LogicCommands().clear();
    }
    void TearDown() override {
        // The host is this fixture, which gtest destroys after each test, so the global pointer
        // has to go first.
        SetAIHost(nullptr);
        m_Player.Facts.Clear();
        CSampleLogicWorld::TearDown();
    }
    void AddFact(FS::CFact* fact, uint32_t code) {
        // Code and player are filled in before the insert, so the collection never receives a fact
        // without them.
        fact->FactID = code;
        fact->PlayerID = kPlayer;
        m_Player.Facts.Insert(fact);
    }
    template <class T>
    T& Fact(uint32_t code) {
        T* fact = m_Player.GetFactAs<T>(code);
        EXPECT_NE(fact, nullptr);
        return *fact;
    }
    // The age check of the AI turn: changes reach the facts' readers.
    void CheckFactAges() { m_Player.Facts.CheckAges(static_cast<int32_t>(Logic().GetCurrentTurn())); }
    void SetWallDefence(int32_t value) {
        // Value and age check belong together: a test can evaluate a goal right after this call.
        Fact<CFactSimpleNumericInt>(kFDEF).SetValue(value);
        CheckFactAges();
    }
    void MakeTerritory(int32_t player, int32_t x0, int32_t x1, int32_t y0 = 0, int32_t y1 = 39) {
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(player, "Land", 0xFF00FF00u);
        // Both bounds are inclusive: 0 to 39 in each direction gives 40 x 40 = 1600 squares.
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        // Runs once, after the last square carries the ID, so it sees the whole area.
        territories.RecomputeTerritory(id, true);
    }
    void RecordCommands(std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) Logic().AddHandler(id, new CLogicCommandRecorder());
    }
    static EGL::CStockBehavior& StockOf(uint32_t entity) { return *EGL::GetOutStockBehavior(*Entity(entity)); }
    static void Give(uint32_t entity, uint32_t good, uint32_t amount) {
        // A failed ASSERT leaves just this helper; the calling test goes on with its next line.
        ASSERT_TRUE(StockOf(entity).AddGood(EGL::CGoodAmount(good, amount), true, true, false)) << good;
    }
    static uint32_t Has(uint32_t entity, uint32_t good) { return StockOf(entity).GetAvailableAmount(good); }

    CAIPlayer m_Player;
    uint32_t m_Castle = 0;
};

}  // namespace EAI::Testing
