// The scan of the logic's territories on a running logic with the sample
// data's types: what the resources, game and spawn points in a territory
// yield, and where its outposts stand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {
namespace {

// Depends on the goods ID manager already being registered, because the looked-up pointer is used
// unchecked. An unknown name gives 0, which the goods test checks for.
uint32_t GoodNamed(const char* name) { return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name); }

// Runs the territory scan on two neighbouring territories of 40 by 40 squares. The AI's manager is
// process-wide and outlives each test, so it is emptied both before and after a test to keep nodes
// from leaking into the next one.
class AITerritoryScanTest : public CAICoreWorld {
protected:
    void SetUp() override {
        CAICoreWorld::SetUp();
        GetAITerritoryManager().Clear();
        // West: squares 0..39 x 0..39; east: 40..79 x 0..39.
        m_West = MakeTerritory(0, 0, 39, 0, 39);
        // The first argument is the owner: the query test below finds this territory under player
        // 2. A square is 100 world units wide, so column 40 starts at x = 4000.
        m_East = MakeTerritory(2, 40, 79, 0, 39);
    }
    void TearDown() override {
        GetAITerritoryManager().Clear();
        CAICoreWorld::TearDown();
    }
    // The order is written onto the building after it has been made, so it must be in place before
    // the map is built. The null check uses EXPECT with an if because gtest's ASSERT macros need a
    // function returning void.
    uint32_t Outpost(float x, float y, int32_t player, int32_t order) {
        const uint32_t id = Make("B_Outpost_ME", x, y, player);
        auto* outpost = dynamic_cast<EGL::CBuilding*>(Entity(id));
        EXPECT_NE(outpost, nullptr);
        if (outpost != nullptr) outpost->AIBuildingOrder = order;
        return id;
    }
    // An entity that still exists but is flagged as removed counts as gone too, so the answer does
    // not depend on when the logic frees it.
    static bool IsGone(uint32_t id) {
        const EGL::CEntity* entity = Entity(id);
        return entity == nullptr || entity->IsRemoved();
    }

    int32_t m_West = 0;
    int32_t m_East = 0;
};

// Amounts add up per good and per territory. The lone stone mine in the east yields 200, so the
// two in the west must give 400; the deer and the spawn point give 5 carcasses each.
TEST_F(AITerritoryScanTest, GoodsAreWhatTheResourcesGameAndSpawnersOfATerritoryYield) {
    ASSERT_NE(Make("R_StoneMine", 1000.0f, 1000.0f, 0), 0u);
    ASSERT_NE(Make("R_StoneMine", 3000.0f, 1000.0f, 0), 0u);
    ASSERT_NE(Make("R_IronMine", 1000.0f, 3000.0f, 0), 0u);
    ASSERT_NE(Make("A_Deer", 2000.0f, 2000.0f, 0), 0u);            // game: its carcass counts
    ASSERT_NE(Make("R_DeerSpawnPoint", 2500.0f, 3200.0f, 0), 0u);  // what it spawns counts
    ASSERT_NE(Make("R_StoneMine", 5000.0f, 1000.0f, 0), 0u);       // in the east
    const uint32_t stone = GoodNamed("G_Stone");
    const uint32_t iron = GoodNamed("G_Iron");
    const uint32_t carcass = GoodNamed("G_Carcass");
    // One unknown name makes the product 0, so a single check covers all three lookups.
    ASSERT_NE(stone * iron * carcass, 0u);

    GetAITerritoryManager().GetOrCreateTerritory(m_West).GoodsMap[iron] = 999;  // rebuilt from scratch
    GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
    const CTerritory* west = GetAITerritoryManager().GetTerritory(m_West);
    const CTerritory* east = GetAITerritoryManager().GetTerritory(m_East);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(west->GetGoodAmount(stone), 400u);
    EXPECT_EQ(west->GetGoodAmount(iron), 150u);
    EXPECT_EQ(west->GetGoodAmount(carcass), 10u) << "a deer and a deer spawn point, 5 each";
    EXPECT_EQ(east->GetGoodAmount(stone), 200u);
    // One entry means that nothing from the west, such as iron or carcasses, was counted here.
    EXPECT_EQ(east->GoodsMap.size(), 1u);
    // Number 0, the land outside both made territories, has a node of its own, and it holds no
    // goods.
    EXPECT_TRUE(GetAITerritoryManager().GetTerritory(0)->GoodsMap.empty());
}

// The two outposts differ in their building order: 0 in the west and 2 in the east. Both must
// leave a placement in their node, but the one with an order is taken off the map.
TEST_F(AITerritoryScanTest, OutpostsMarkThePlacementsAndThoseForTheAILeaveTheMap) {
    const uint32_t kept = Outpost(2000.0f, 2000.0f, 1, 0);
    const uint32_t forAI = Outpost(6000.0f, 2000.0f, 2, 2);
    ASSERT_NE(kept, 0u);
    ASSERT_NE(forAI, 0u);
    // Both positions are copied before the build, since the outpost with an order may no longer be
    // there to ask afterwards.
    const EGL::C2DVector keptAt = Entity(kept)->Position;
    const EGL::C2DVector forAIAt = Entity(forAI)->Position;

    GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
    Turns(1);
    EXPECT_FALSE(IsGone(kept)) << "no AI building order: the outpost stays";
    EXPECT_TRUE(IsGone(forAI)) << "an AI building order only marks the place";

    EGL::C2DVector at;
    // Starts at -1 so that the 0 expected below proves the call wrote the orientation.
    float orientation = -1.0f;
    const CTerritory* west = GetAITerritoryManager().GetTerritory(m_West);
    // Player 5 has no outpost here, so the call falls back to the default, which came from player
    // 1's outpost.
    ASSERT_TRUE(west->GetOutpostPlacement(5, at, orientation)) << "the default placement serves every player";
    EXPECT_EQ(at, keptAt);
    EXPECT_EQ(orientation, 0.0f);
    EXPECT_EQ(west->DefaultOutpostCreator.PlayerID, 1);
    ASSERT_EQ(west->PlayerOutpostPos.count(1), 1u);
    EXPECT_EQ(west->PlayerOutpostPos.at(1).Pos, keptAt);

    const CTerritory* east = GetAITerritoryManager().GetTerritory(m_East);
    // The flag stays set although the outpost itself has been removed: the node remembers the
    // place, not the entity.
    ASSERT_TRUE(east->HasFoundValidOutpost);
    ASSERT_TRUE(east->GetOutpostPlacement(2, at, orientation));
    EXPECT_EQ(at, forAIAt);
    EXPECT_FALSE(GetAITerritoryManager().GetTerritory(0)->HasFoundValidOutpost);
    EXPECT_FALSE(GetAITerritoryManager().GetTerritory(0)->GetOutpostPlacement(1, at, orientation));
}

// Checks the lookups that go to the running logic at the time of the call: territory by position,
// territories by owner, and the home of a computer player.
TEST_F(AITerritoryScanTest, TheQueriesReadTheLogicsTerritoriesOwnersAndTheComputerPlayersHome) {
    // Spans all 80 columns in rows 40 to 59, directly above west and east, and belongs to player 2
    // like the east.
    const int32_t north = MakeTerritory(2, 0, 79, 40, 59);
    GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
    CTerritoryManager& manager = GetAITerritoryManager();

    // The points probe the borders: 3999 / 100 falls in column 39 and so in the west, while 4000 /
    // 100 is column 40, the first of the east. The negative, huge and NaN coordinates have no
    // square and must give 256.
    const struct {
        EGL::C2DVector At;
        uint32_t Territory;
    } places[] = {
        {{2000.0f, 2000.0f}, uint32_t(m_West)},   {{3999.0f, 3999.0f}, uint32_t(m_West)},
        {{4000.0f, 100.0f}, uint32_t(m_East)},    {{100.0f, 5900.0f}, uint32_t(north)},
        {{-50.0f, 100.0f}, CTerritory::kNoTerritory}, {{1.0e30f, 100.0f}, CTerritory::kNoTerritory},
        {{std::nanf(""), 100.0f}, CTerritory::kNoTerritory},
    };
    for (const auto& place : places) {
        EXPECT_EQ(CTerritoryManager::GetTerritoryAt(place.At), place.Territory) << place.At.X << ", " << place.At.Y;
    }

    EXPECT_EQ(manager.GetTerritoriesOfPlayer(2), (std::vector<int32_t>{m_East, north}));
    EXPECT_TRUE(manager.GetTerritoriesOfPlayer(1).empty());
    // The owner is read live from the logic, without building the map again.
    Logic().GetTerritories()->SetTerritoryPlayerID(static_cast<uint32_t>(north), 1);
    // North moved from player 2 to player 1, so it must appear in one list and vanish from the
    // other.
    EXPECT_EQ(manager.GetTerritoriesOfPlayer(1), (std::vector<int32_t>{north}));
    EXPECT_EQ(manager.GetTerritoriesOfPlayer(2), (std::vector<int32_t>{m_East}));

    // The home territory follows the home entity of the computer player.
    CAIPlayer& ai = ActivePlayer(1);
    // At 100 units per square this is column 50, row 20, which lies in the east.
    const uint32_t home = Make("S_AIHomePosition", 5000.0f, 2000.0f, 1);
    ASSERT_NE(home, 0u);
    ai.AIHomePositionEntityID = static_cast<int32_t>(home);
    EXPECT_EQ(CTerritoryManager::GetHomeTerritory(1), uint32_t(m_East));
    // A missing computer player gives 0, not the 256 that GetTerritoryAt uses for no territory.
    EXPECT_EQ(CTerritoryManager::GetHomeTerritory(3), 0u) << "no computer player";
}

}  // namespace
}  // namespace EAI::Testing
