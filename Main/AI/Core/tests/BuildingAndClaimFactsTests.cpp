// The facts the AI core feeds with its notifications and the claimable
// territories, on a running logic with the sample data's types: player 1
// owns the squares 0..39 x 0..39 with its home marker near the eastern
// border; east of it lie a free territory (40..59) and, behind that,
// another free one (60..79); player 2 owns the squares 0..39 x 50..89.

#include <gtest/gtest.h>

#include <vector>

#include "AI/Core/Core.h"
#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/ClaimableTerritories.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {
namespace {

using FS::MakeFactCode;

// The logic's built-in category of special buildings.
constexpr uint32_t kCategorySpecialBuilding = 24;

// Goods are named by string and resolved through the ID manager, so the cases don't depend on
// numeric IDs. Give compares two results of this to pick a stock.
uint32_t GoodID(const char* name) {
    return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name);
}

// Base fixture of the file. Positions are in world units with 100 to a square: the home marker at
// x 3900 stands on square 39, the last column of the player's land, and x 4400 is square 44 of the
// near territory.
class ClaimableTerritoriesTest : public CAICoreWorld {
protected:
    // The order matters: the AI's territory map is built from the logic's territories, so those
    // must be made first, and FactOf goes through m_AI, so the player is fetched before the fact.
    void SetUp() override {
        CAICoreWorld::SetUp();
        m_Own = MakeTerritory(1, 0, 39, 0, 39);
        m_Near = MakeTerritory(0, 40, 59, 0, 39);
        m_Far = MakeTerritory(0, 60, 79, 0, 39);
        m_Foreign = MakeTerritory(2, 0, 39, 50, 89);
        const uint32_t home = Make("S_AIHomePosition", 3900.0f, 2000.0f, 1);
        ASSERT_NE(home, 0u);
        m_AI = &ActivePlayer(1);
        m_AI->AIHomePositionEntityID = static_cast<int32_t>(home);
        // The AI's territory manager is reached through a global accessor and outlives a single
        // test, so nodes left in it are dropped before the map is built for this world.
        GetAITerritoryManager().Clear();
        GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
        m_Fact = FactOf<CFactListOfClaimableTerritories>("CTER");
        ASSERT_NE(m_Fact, nullptr);
    }
    void TearDown() override {
        // Cleared while the world still exists, so the next test doesn't start with this one's
        // nodes, goods and outpost positions.
        GetAITerritoryManager().Clear();
        CAICoreWorld::TearDown();
    }
    // A fact of the player's AI (null, and the test fails, when missing).
    template <class T>
    T* FactOf(const char (&code)[5]) const {
        auto* fact = m_AI->GetFactAs<T>(MakeFactCode(code));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function
        // that returns a value. The test goes on after a failure here, so callers that dereference
        // the result check it themselves.
        EXPECT_NE(fact, nullptr) << code;
        return fact;
    }
    // The AI's node of a territory, with an outpost found at the position.
    CTerritory& Claimable(int32_t territory, const EGL::C2DVector& at, std::vector<const char*> goods = {}) {
        // The reference is to the manager's own node, so a test can go on changing it and the fact
        // sees the change. Goods are added to what the node already has: a second call with
        // another list leaves the earlier goods in place.
        CTerritory& node = GetAITerritoryManager().GetOrCreateTerritory(territory);
        node.HasFoundValidOutpost = true;
        node.DefaultOutpostCreator.Pos = at;
        for (const char* good : goods) node.GoodsMap[GoodID(good)] = 10;
        return node;
    }

    int32_t m_Own = 0;
    int32_t m_Near = 0;
    int32_t m_Far = 0;
    int32_t m_Foreign = 0;
    CAIPlayer* m_AI = nullptr;
    CFactListOfClaimableTerritories* m_Fact = nullptr;
};

TEST_F(ClaimableTerritoriesTest, RanksByGoodsAndWalkFromHome) {
    struct SCase {
        const char* Name;
        const int32_t* Territory;
        EGL::C2DVector At;
        std::vector<const char*> Goods;
        float Rank;
    };
    // Home is at (3900, 2000) and the near cases share its y, so the walk is the difference in x:
    // 4900 - 3900 = 1000. The two written-out sums come to 0.425 and 0.25. The last three cases
    // have stone and a found outpost, so their zero must come from the missing border or the
    // owner, not from poor land.
    const SCase cases[] = {
        {"stone and iron a short walk away: limited", &m_Near, {4000, 2000},
         {"G_Stone", "G_Iron"}, 1.0f},
        {"no goods 500 away", &m_Near, {4400, 2000}, {}, 0.3f},
        {"wood and herbs 1000 away", &m_Near, {4900, 2000}, {"G_Wood", "G_Herb"},
         0.025f + 0.2f + 0.1f + 0.1f},
        {"fish 2000 away", &m_Near, {5900, 2000}, {"G_RawFish"}, 0.1f + 0.05f + 0.1f},
        {"not next to own land", &m_Far, {6500, 2000}, {"G_Stone"}, 0.0f},
        {"owned by another player", &m_Foreign, {2000, 5500}, {"G_Stone"}, 0.0f},
        {"owned by the player", &m_Own, {2000, 2000}, {"G_Stone"}, 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Five cases share the near territory and Claimable just adds goods. Without this the fish
        // case would still hold the stone and iron of the first one and rank too high.
        GetAITerritoryManager().GetOrCreateTerritory(*c.Territory).GoodsMap.clear();
        const CTerritory& node = Claimable(*c.Territory, c.At, c.Goods);
        EXPECT_NEAR(m_Fact->RankTerritory(node), c.Rank, 0.01f);
    }
    // Without a claim position for the player nothing ranks.
    CTerritory& near = Claimable(m_Near, {4000, 2000}, {"G_Stone"});
    // The node is otherwise attractive: free, next to own land, 100 from home and with stone.
    // Clearing the flag alone must bring the rank to exactly zero.
    near.HasFoundValidOutpost = false;
    EXPECT_EQ(m_Fact->RankTerritory(near), 0.0f);
}

TEST_F(ClaimableTerritoriesTest, ListIsKeptUntilItAgesOrAnOwnerChanges) {
    // Bare land 500 from home, worth 0.3 as in the ranking test. The far territory is given stone
    // and an outpost as well, yet ranks 0 because it doesn't touch own land, so it must stay out
    // of the list.
    Claimable(m_Near, {4400, 2000});
    Claimable(m_Far, {6500, 2000}, {"G_Stone"});
    int32_t first = 0;
    // The first read evaluates.
    ASSERT_TRUE(m_Fact->GetFirstClaimable(first, false));
    EXPECT_EQ(first, m_Near);
    EXPECT_TRUE(m_Fact->HasClaimable(m_Near));
    EXPECT_FALSE(m_Fact->HasClaimable(m_Far));
    ASSERT_EQ(m_Fact->ClaimableTerritories.size(), 1u);
    // The list is keyed by rank, so with a single entry the first key is the near territory's
    // rank.
    EXPECT_NEAR(m_Fact->ClaimableTerritories.begin()->first, 0.3f, 0.01f);

    // Richer land is not seen before the value expires or an owner changes.
    Claimable(m_Near, {4400, 2000}, {"G_Iron"});
    // Ages count from the turn of the last evaluation. At kMaxAge - 1 turns the old 0.3 must still
    // be served although the node has iron by now; at exactly kMaxAge the value has expired and
    // the iron lifts it to 0.6.
    const int32_t turn = m_Fact->LastEvalTurn;
    m_AI->UpdateFacts(turn + CFactListOfClaimableTerritories::kMaxAge - 1);
    EXPECT_TRUE(m_Fact->HasClaimable(m_Near));
    EXPECT_NEAR(m_Fact->ClaimableTerritories.begin()->first, 0.3f, 0.01f);
    m_AI->UpdateFacts(turn + CFactListOfClaimableTerritories::kMaxAge);
    EXPECT_TRUE(m_Fact->HasClaimable(m_Near));
    EXPECT_NEAR(m_Fact->ClaimableTerritories.begin()->first, 0.6f, 0.01f);

    // The near land taken by another player: the list empties at once.
    Logic().GetTerritories()->SetTerritoryOwnerAndAcquirer(static_cast<uint32_t>(m_Near), 2, 0);
    // The owner is changed in the logic before the core is told, so an evaluation that follows
    // finds player 2 there. No UpdateFacts comes in between: the notification itself has to end
    // the list's life, well before its age would.
    Core().OnTerritoryOwnershipChanged(m_Near, 2);
    EXPECT_FALSE(m_Fact->GetFirstClaimable(first, false));
    EXPECT_FALSE(m_Fact->HasClaimable(m_Near));
}

// The second argument of GetFirstClaimable asks for land the player's primary knight can get to.
// With false the near territory is found without a knight; with true the same list yields nothing.
TEST_F(ClaimableTerritoriesTest, WithoutAKnightNothingIsReachable) {
    Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    int32_t first = 0;
    ASSERT_TRUE(m_Fact->GetFirstClaimable(first, false));
    EXPECT_EQ(first, m_Near);
    // A value that is no territory's ID, to show that a failed call leaves the output argument as
    // it was.
    first = -1;
    EXPECT_FALSE(m_Fact->GetFirstClaimable(first, true));
    EXPECT_EQ(first, -1);
    // ID 0 stands for no territory in particular: it asks whether there is a reachable one in the
    // list. A named territory is looked up in the list without regard to the knight, as the end of
    // the next test shows.
    EXPECT_FALSE(m_Fact->HasClaimable(0));
    EXPECT_FALSE(m_Fact->IsReachable(m_Near));
}

TEST_F(ClaimableTerritoriesTest, TheKnightsWayMustNotCrossEnemyLand) {
    Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    // Deep in player 2's land: the way to the claim crosses it.
    const uint32_t knight = Make("H_Knight_Wisdom", 2000, 8500, 1);
    ASSERT_NE(knight, 0u);
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    // The reachability check starts from the player's primary knight, so the new entity is entered
    // as such in the player's status; the line after confirms it is what the manager reports.
    players->GetPlayerStatus(1)->SetPrimaryKnightID(static_cast<int32_t>(knight));
    ASSERT_EQ(players->GetPrimaryKnightID(1), knight);
    int32_t first = 0;
    // Player 2 isn't hostile yet, so crossing its land is allowed and the claim counts as
    // reachable. This makes the refusal below a result of diplomacy alone, as neither the knight
    // nor the claim moves.
    ASSERT_TRUE(m_Fact->GetFirstClaimable(first, true));
    EXPECT_EQ(first, m_Near);
    EXPECT_TRUE(m_Fact->HasClaimable(0));

    // Hostility is set in both directions, so the result doesn't depend on whose view of the
    // relation the path check reads.
    players->SetDiplomacyState(1, 2, EGL::DiplomacyStateHostile);
    players->SetDiplomacyState(2, 1, EGL::DiplomacyStateHostile);
    // No update or Invalidate call stands between the diplomacy change and this read: reachability
    // has to follow the present state even while the ranked list is kept.
    EXPECT_FALSE(m_Fact->IsReachable(m_Near));
    EXPECT_FALSE(m_Fact->GetFirstClaimable(first, true));
    EXPECT_FALSE(m_Fact->HasClaimable(0));
    // The list itself is unchanged.
    EXPECT_TRUE(m_Fact->HasClaimable(m_Near));
}

// The notifications reach the fact lists of the owner's active AI player.
class CoreFeedsBuildingFactsTest : public ClaimableTerritoriesTest {
protected:
    // A wall gate of player 1 built at once; its ID.
    static uint32_t Gate(float x, float y) {
        // The gate goes through the wall manager like any planned one, but finished at once and
        // without cost, so the test needs neither settlers nor stocks. The type is looked up by
        // name. A failed build returns 0, which callers check again because the EXPECT here
        // doesn't stop them.
        EGL::CWallGatePlan plan;
        plan.PlayerId = 1;
        plan.GateType = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName("B_WallGate_ME");
        plan.SetPivot(EGL::C2DVector(x, y), 0.0f);
        plan.BuildImmediately = true;
        plan.IgnoreGateCost = true;
        const uint32_t gate = EGL::GetWallManager()->BuildWallGateFromPlan(plan, nullptr, false);
        EXPECT_NE(gate, 0u);
        return gate;
    }
};

TEST_F(CoreFeedsBuildingFactsTest, DamageFireAndCollapseFillTheLists) {
    CAIPlayer& ai = *m_AI;
    const uint32_t castle = Make("B_Castle", 3000, 3000, 1);
    ASSERT_NE(castle, 0u);
    auto* building = dynamic_cast<EGL::CBuilding*>(Entity(castle));
    ASSERT_NE(building, nullptr);
    auto* damaged = FactOf<CFactListOfOwnDamagedSpecialStructures>("DMSS");
    auto* burning = FactOf<CFactListOfOwnBurningBuildings>("BRNB");
    auto* rebuild = FactOf<CFactListOfOwnDestroyedBuildings>("DEBL");
    ASSERT_TRUE(damaged != nullptr && burning != nullptr && rebuild != nullptr);

    // The notifications called below don't alter the building, so health and fire size are set by
    // hand to match what is reported. The facts read them from the entity when they work out the
    // rank.
    building->Health = building->GetMaxHealth() / 2;
    Core().OnEntityHurt(castle, 10);
    building->FireSize = 1.0f;
    Core().OnBuildingBurning(castle);
    Core().OnUpgradeLevelCollapsed(castle);
    // Whether a castle counts as special is decided by the loaded data, so the expected list is
    // derived from the same category: the castle's ID if it belongs to it, an empty list if not.
    const bool special = building->IsInCategory(kCategorySpecialBuilding);
    EXPECT_EQ(damaged->Pending, special ? std::vector<int32_t>{int32_t(castle)} : std::vector<int32_t>{});
    EXPECT_EQ(burning->Pending, std::vector<int32_t>{int32_t(castle)});
    // Notifications put IDs into Pending; the update turns them into ranked entries and orders.
    // Pending is therefore checked before this call and the results after it.
    ai.UpdateFacts(1);
    ASSERT_EQ(burning->GetEntries().size(), 1u);
    // With health at half the maximum the quotient is about 2 and the rank about 3. It is computed
    // from the live values because halving an odd maximum may round.
    EXPECT_FLOAT_EQ(burning->GetEntries()[0].Rank,
                    1.0f + static_cast<float>(building->GetMaxHealth()) / static_cast<float>(building->Health));
    ASSERT_FALSE(rebuild->IsEmpty());
    // The destroyed-buildings fact holds orders of different kinds behind one base type. The cast
    // proves that a collapsed level asks for an upgrade of the standing castle, not for a new
    // building.
    auto* upgrade = dynamic_cast<CBuildOrderUpgrade*>(rebuild->PeekOrder(0));
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(upgrade->UpgradedBuildingID, int32_t(castle));
    EXPECT_EQ(upgrade->BuildPhase, 0u);
}

TEST_F(CoreFeedsBuildingFactsTest, ADestroyedGateQueuesAFreeRebuildAndABuildingNeedsTheScript) {
    CAIPlayer& ai = *m_AI;
    // Three facts of one class, told apart by their code: DEBL for buildings, DEWL for walls and
    // DEWG for gates. The checks below make sure the gate lands in its own list and in neither of
    // the others.
    auto* buildings = FactOf<CFactListOfOwnDestroyedBuildings>("DEBL");
    auto* walls = FactOf<CFactListOfOwnDestroyedBuildings>("DEWL");
    auto* gates = FactOf<CFactListOfOwnDestroyedBuildings>("DEWG");
    ASSERT_TRUE(buildings != nullptr && walls != nullptr && gates != nullptr);

    const uint32_t gate = Gate(3000, 2200);
    ASSERT_NE(gate, 0u);
    const uint32_t castle = Make("B_Castle", 6000, 6000, 1);
    ASSERT_NE(castle, 0u);

    // The notification is called directly and leaves the entity in the world, which is why its
    // type can still be read at the end of the test to compare with the order's plan.
    Core().OnEntityDestroyed(gate);
    // Without a script nobody asks for the castle again.
    Core().OnEntityDestroyed(castle);
    ai.UpdateFacts(1);
    EXPECT_TRUE(walls->IsEmpty());
    EXPECT_TRUE(buildings->IsEmpty());
    ASSERT_FALSE(gates->IsEmpty());
    auto* order = dynamic_cast<CBuildOrderWallGate*>(gates->PeekOrder(0));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->BuildPhase, 0u);
    EXPECT_EQ(order->m_Plan.GateType, Entity(gate)->EntityType);
}

TEST_F(CoreFeedsBuildingFactsTest, BuildingsTornDownByAClaimAreNoThreatAndNothingToRebuild) {
    CAIPlayer& ai = *m_AI;
    auto* gates = FactOf<CFactListOfOwnDestroyedBuildings>("DEWG");
    auto* buildings = FactOf<CFactListOfOwnDestroyedBuildings>("DEBL");
    auto* damaged = FactOf<CFactListOfOwnDamagedSpecialStructures>("DMSS");
    auto* threat = ai.GetFactAs<CFactDecisionFactor>(MakeFactCode("DFTL"));
    ASSERT_TRUE(gates != nullptr && buildings != nullptr && damaged != nullptr && threat != nullptr);
    // Two gates meet the same end below and differ in the knock-down flag alone: the torn one is
    // flagged, the lost one is not.
    const uint32_t torn = Gate(3000, 2200);
    const uint32_t lost = Gate(1500, 800);
    const uint32_t castle = Make("B_Castle", 6000, 6000, 1);
    ASSERT_NE(torn, 0u);
    ASSERT_NE(lost, 0u);
    ASSERT_NE(castle, 0u);
    auto* castleBuilding = dynamic_cast<EGL::CBuilding*>(Entity(castle));
    ASSERT_NE(castleBuilding, nullptr);

    // As a claim leaves them: flagged, then hurt by the logic.
    castleBuilding->SetWaitingForKnockDown(true);
    dynamic_cast<EGL::CBuilding*>(Entity(torn))->SetWaitingForKnockDown(true);
    // The quiet value is recorded first. It must not be 10 already, or the final check for 10
    // would pass without the last hit having had an effect.
    const int32_t calm = threat->GetValue();
    ASSERT_NE(calm, 10);
    // Half the health leaves the castle standing. The hits here and on the gates go through the
    // entity's own Hurt, so the path from the logic to the core's notifications is tested too; the
    // collapse alone is reported by hand.
    castleBuilding->Hurt(castleBuilding->Health / 2);
    Core().OnUpgradeLevelCollapsed(castle);
    Entity(torn)->Hurt(Entity(torn)->Health);
    Entity(lost)->Hurt(Entity(lost)->Health);
    ai.UpdateFacts(1);
    EXPECT_EQ(threat->GetValue(), calm);
    EXPECT_TRUE(damaged->Pending.empty());
    EXPECT_TRUE(buildings->IsEmpty()) << "no upgrade order for a building being torn down";
    // Two gates were destroyed but one order may exist: index 0 is filled, and index 1 gives null
    // because PeekOrder returns null past the end.
    ASSERT_NE(gates->PeekOrder(0), nullptr) << "the gate lost in battle is rebuilt";
    EXPECT_EQ(gates->PeekOrder(1), nullptr) << "the torn-down gate is not";

    // The same damage to a building standing is a threat.
    castleBuilding->SetWaitingForKnockDown(false);
    castleBuilding->Hurt(10);
    ai.UpdateFacts(2);
    EXPECT_EQ(threat->GetValue(), 10);
}

// The Director's claim queue: the castle keeps the player's gold, the
// storehouse the other goods; an outpost costs 10 wood and 5 stone besides
// the price of the land it claims.
class DirectorClaimTest : public ClaimableTerritoriesTest {
protected:
    // Runs after the base SetUp because it needs the territories. Price categories are set before
    // the prices are read, and the strict comparison at the end is a precondition: the claim tests
    // need land whose price tells the two apart, and m_NearPrice - m_OwnPrice is unsigned and
    // would wrap if the order were reversed.
    void SetUp() override {
        ClaimableTerritoriesTest::SetUp();
        m_Castle = Make("B_Castle", 1500, 1500, 1);
        ASSERT_NE(m_Castle, 0u);
        m_Keep = Make("B_StoreHouse", 1500, 3000, 1);
        ASSERT_NE(m_Keep, 0u);
        ASSERT_NE(GetClimateZoneOutpostType(), 0u);
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        territories.SetTerritoryPriceCategory(static_cast<uint32_t>(m_Own), 0);
        territories.SetTerritoryPriceCategory(static_cast<uint32_t>(m_Near), 4);
        m_OwnPrice = territories.GetTerritoryPrice(static_cast<uint32_t>(m_Own));
        m_NearPrice = territories.GetTerritoryPrice(static_cast<uint32_t>(m_Near));
        ASSERT_LT(m_OwnPrice, m_NearPrice);
    }
    // Gold goes to the castle's out stock and other goods to the storehouse's. Amounts add up over
    // calls. A failed ASSERT leaves this helper but not the calling test.
    void Give(const char* good, uint32_t amount) {
        const uint32_t id = GoodID(good);
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(id == GoodID("G_Gold") ? m_Castle : m_Keep));
        ASSERT_NE(stock, nullptr);
        ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(id, amount), true, true, false));
    }
    // Fills in the territory and leaves the rest at its defaults, as a script's claim does: the
    // outpost position is then the origin, which lies in the player's own land.
    static SClaimData ClaimOf(int32_t territory) {
        SClaimData claim;
        claim.TerritoryID = territory;
        return claim;
    }

    uint32_t m_Castle = 0;
    uint32_t m_Keep = 0;
    uint32_t m_OwnPrice = 0;
    uint32_t m_NearPrice = 0;
};

TEST_F(DirectorClaimTest, CanClaimNeedsAListedTerritoryAndThePriceOfTheLandTheOutpostClaims) {
    CTerritory& near = Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    // Placements are kept per player ID. The one for player 2 is a decoy that must not be used for
    // player 1, not even after player 1's own entry is erased further down.
    near.PlayerOutpostPos[1] = COutpostInformation{{4500, 2100}, 1.5f, 1};
    near.PlayerOutpostPos[2] = COutpostInformation{{5000, 3000}, 0.5f, 2};
    CDirector& director = m_AI->Director;

    SClaimData claim = ClaimOf(m_Near);
    EXPECT_FALSE(director.CanClaim(*m_AI, claim)) << "nothing to pay with";
    // Exactly the cost of one outpost, plus gold for the cheap land. Gold for the dear land is
    // then the one thing missing, so the next refusal can't have another cause.
    Give("G_Wood", 10);
    Give("G_Stone", 5);
    Give("G_Gold", m_OwnPrice);
    // The claim made by a script stands at the origin, in the player's
    // cheap land; the outpost is going to stand in the dear one.
    EXPECT_FALSE(director.CanClaim(*m_AI, claim)) << "the price of the claimed land is missing";
    // A refused claim is handed back unchanged, although the placement had to be looked up to find
    // the price.
    EXPECT_EQ(claim.OutpostPosition, EGL::C2DVector());
    // Tops the gold up to exactly m_NearPrice: having just the price is enough. On success
    // CanClaim writes position and orientation into the claim it was given.
    Give("G_Gold", m_NearPrice - m_OwnPrice);
    ASSERT_TRUE(director.CanClaim(*m_AI, claim));
    EXPECT_EQ(claim.TerritoryID, m_Near);
    EXPECT_EQ(claim.OutpostPosition, EGL::C2DVector(4500, 2100)) << "the player's own placement first";
    EXPECT_FLOAT_EQ(claim.OutpostOrientation, 1.5f);

    // Without a placement of its own the player gets the territory's; with
    // none found at all the claim keeps what it has and still succeeds.
    near.PlayerOutpostPos.erase(1);
    claim = ClaimOf(m_Near);
    ASSERT_TRUE(director.CanClaim(*m_AI, claim));
    EXPECT_EQ(claim.OutpostPosition, EGL::C2DVector(4400, 2000));
    // With this flag off the territory would rank 0 in a new evaluation. The claim still passes
    // because the list was evaluated earlier and no turn or owner change has ended it.
    near.HasFoundValidOutpost = false;
    claim = ClaimOf(m_Near);
    claim.OutpostPosition = {4300, 1000};
    claim.OutpostOrientation = 0.25f;
    EXPECT_TRUE(director.CanClaim(*m_AI, claim));
    EXPECT_EQ(claim.OutpostPosition, EGL::C2DVector(4300, 1000));
    EXPECT_FLOAT_EQ(claim.OutpostOrientation, 0.25f);

    // Free land out of reach of the border, foreign land, own land and an ID no territory was made
    // for here: all are refused for not being in the list.
    for (const int32_t unlisted : {m_Far, m_Foreign, m_Own, 300}) {
        claim = ClaimOf(unlisted);
        EXPECT_FALSE(director.CanClaim(*m_AI, claim)) << unlisted;
    }
}

TEST_F(DirectorClaimTest, TerritoryZeroTakesTheFirstReachableOne) {
    Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    Give("G_Wood", 10);
    Give("G_Stone", 5);
    Give("G_Gold", m_NearPrice);
    CDirector& director = m_AI->Director;
    int32_t territory = 0;
    // The ID goes in and out by reference: 0 is replaced with the territory found, and stays 0 on
    // failure. Picking one this way requires a knight, while the claims for a named territory in
    // the test before passed without one.
    EXPECT_FALSE(director.IsClaimable(*m_AI, territory)) << "no knight to reach it";
    EXPECT_EQ(territory, 0);
    const uint32_t knight = Make("H_Knight_Wisdom", 3500, 2000, 1);
    ASSERT_NE(knight, 0u);
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    players->GetPlayerStatus(1)->SetPrimaryKnightID(static_cast<int32_t>(knight));
    ASSERT_TRUE(director.IsClaimable(*m_AI, territory));
    EXPECT_EQ(territory, m_Near);
    // Claim resolves the 0 before it queues the request, so both the caller's copy and the queued
    // one carry the real territory and its outpost position.
    SClaimData claim = ClaimOf(0);
    ASSERT_TRUE(director.Claim(*m_AI, claim));
    EXPECT_EQ(claim.TerritoryID, m_Near);
    ASSERT_EQ(director.GetClaims().size(), 1u);
    EXPECT_EQ(director.GetClaims().front().TerritoryID, m_Near);
    EXPECT_EQ(director.GetClaims().front().OutpostPosition, EGL::C2DVector(4400, 2000));
}

TEST_F(DirectorClaimTest, AFailedClaimTellsTheScriptAndTheQueueSkipsLandNoLongerClaimable) {
    EScr::CLuaState* lua = EScr::CreateLuaState(nullptr, 0);
    // The callback appends player and territory to one string, so the test sees how often it was
    // called and in which order, not just the last call.
    ASSERT_TRUE(lua->RunString("Failed = '' function GameCallback_AIOnClaimFailed(p, t) "
                               "Failed = Failed .. p .. ':' .. t .. ' ' end"));
    Core().SetLuaState(lua);
    // The text is copied before the pop, since Lua guarantees the pointer only while the value is
    // on the stack. The pop leaves the stack as it was, so the helper can be called repeatedly.
    const auto failed = [lua] {
        lua_State* L = lua->GetLua();
        lua_getglobal(L, "Failed");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    };
    // A second free territory north of the first, also next to the
    // player's land.
    const int32_t north = MakeTerritory(0, 30, 59, 40, 49);
    GetAITerritoryManager().Clear();
    GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
    Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    Claimable(north, {4400, 4300}, {"G_Stone"});
    m_Fact->Invalidate();
    ASSERT_TRUE(m_Fact->HasClaimable(north));
    CDirector& director = m_AI->Director;

    SClaimData claim = ClaimOf(m_Near);
    EXPECT_FALSE(director.Claim(*m_AI, claim)) << "nothing to pay with";
    claim = ClaimOf(m_Far);
    EXPECT_FALSE(director.Claim(*m_AI, claim));
    EXPECT_EQ(failed(), "1:" + std::to_string(m_Near) + " 1:" + std::to_string(m_Far) + " ");
    EXPECT_TRUE(director.GetClaims().empty());

    // More than three outposts need (30 wood and 15 stone), so no claim below fails for lack of
    // goods.
    Give("G_Wood", 100);
    Give("G_Stone", 50);
    Give("G_Gold", 10000);
    for (const int32_t territory : {m_Near, north, m_Near}) {
        claim = ClaimOf(territory);
        ASSERT_TRUE(director.Claim(*m_AI, claim)) << territory;
    }
    EXPECT_EQ(failed(), "1:" + std::to_string(m_Near) + " 1:" + std::to_string(m_Far) + " ");

    // The first territory goes to player 2: both its claims are dropped as
    // the queue reaches them.
    Logic().GetTerritories()->SetTerritoryOwnerAndAcquirer(static_cast<uint32_t>(m_Near), 2, 0);
    Core().OnTerritoryOwnershipChanged(m_Near, 2);
    SClaimData next;
    // The queue holds near, north, near. This call drops the first, hands out north and stops
    // there, which leaves one claim; the next call drops that one too and finds nothing to return.
    ASSERT_TRUE(director.PopNextClaim(*m_AI, next));
    EXPECT_EQ(next.TerritoryID, north);
    EXPECT_EQ(next.OutpostPosition, EGL::C2DVector(4400, 4300));
    EXPECT_EQ(director.GetClaims().size(), 1u);
    next = SClaimData{};
    EXPECT_FALSE(director.PopNextClaim(*m_AI, next));
    EXPECT_EQ(next.TerritoryID, 0) << "nothing handed out";
    EXPECT_TRUE(director.GetClaims().empty());
    // The core is detached before the state is closed, so it doesn't keep a pointer to a closed
    // Lua state.
    Core().SetLuaState(nullptr);
    EScr::CloseLuaState(lua);
}

TEST_F(DirectorClaimTest, TheQueueIsSavedInOrder) {
    CDirector& director = m_AI->Director;
    Claimable(m_Near, {4400, 2000}, {"G_Stone"});
    Give("G_Wood", 100);
    Give("G_Stone", 50);
    Give("G_Gold", 10000);
    SClaimData first = ClaimOf(m_Near);
    // The two claims differ in their flags alone, so swapped entries would show. The second value
    // uses the highest and the lowest bit, so a narrowed or sign-damaged field would show as well.
    first.Flags = 0x2;
    ASSERT_TRUE(director.Claim(*m_AI, first));
    SClaimData second = ClaimOf(m_Near);
    second.Flags = 0x80000001u;
    // The same territory twice is two requests.
    ASSERT_TRUE(director.Claim(*m_AI, second));
    // One Director reads every form: each read replaces what it held.
    CDirector read;
    for (const uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = WritePart(mode, [&](Tw::ISerializer& s) { director.Serialize(&s, 2); });
        ReadPart(*stream, [&](Tw::ISerializer& s) { read.Serialize(&s, 2); });
        ASSERT_EQ(read.GetClaims().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const SClaimData& a = director.GetClaims()[i];
            const SClaimData& b = read.GetClaims()[i];
            EXPECT_EQ(b.TerritoryID, a.TerritoryID);
            EXPECT_EQ(b.Flags, a.Flags);
            EXPECT_EQ(b.OutpostPosition, a.OutpostPosition);
            EXPECT_FLOAT_EQ(b.OutpostOrientation, a.OutpostOrientation);
        }
    }
}

}  // namespace
}  // namespace EAI::Testing
