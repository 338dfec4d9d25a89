// The command neighbour the logic installs for itself: buildings, stocks
// and the landscape's blocking answer for real, everything else is refused.
// Player commands sent to a real logic reach the real buildings.

#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/LogicCommandNeighbours.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"

namespace GameLogicTest {

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CLogicCommandNeighboursTest : public CGameLogicTest {};

TEST_F(CLogicCommandNeighboursTest, TheLogicInstallsItsOwnNeighbourUnlessAnotherServes) {
    Create();
    // The cast tells the logic's own neighbour from any other implementation.
    auto* own = dynamic_cast<EGL::CLogicCommandNeighbours*>(EGL::GetCommandNeighbours());
    ASSERT_NE(own, nullptr);
    Destroy();
    EXPECT_EQ(EGL::GetCommandNeighbours(), nullptr);

    // One installed before stays, and stays after the logic.
    EGL::CLogicCommandNeighbours other(*Create());
    Destroy();
    // The logic that other was built on is already gone, so this test compares only its address
    // and asks it nothing.
    EGL::SetCommandNeighbours(&other);
    Create();
    EXPECT_EQ(EGL::GetCommandNeighbours(), &other);
    Destroy();
    EXPECT_EQ(EGL::GetCommandNeighbours(), &other);
    // The installed pointer outlives this test but other is a local, so it has to be taken out
    // before the scope ends.
    EGL::SetCommandNeighbours(nullptr);
}

TEST_F(CLogicCommandNeighboursTest, BuildingsAnswerForThemselves) {
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    EGL::CEntity& unit = *EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    // Made straight from its class, without a creator or a type, so the answers below come from
    // the object itself.
    auto* building = dynamic_cast<EGL::CBuilding*>(EGL::NewEntityOfClass(EGL::CBuilding::kClassId));
    ASSERT_NE(building, nullptr);

    EXPECT_FALSE(neighbours.IsBuilding(unit));
    EXPECT_TRUE(neighbours.IsBuilding(*building));
    EGL::C2DVector door;
    EGL::C2DVector leave;
    EXPECT_FALSE(neighbours.GetDoor(unit, door, leave));
    neighbours.SetBuildingStopped(*building, true);
    EXPECT_TRUE(building->IsBuildingStopped());
    neighbours.SetBuildingStopped(unit, true);  // no building: nothing
    building->RepairAlarmActive = true;
    // Only the repair alarm is on, and it answers to kind 2; kind 1 must not pick it up.
    EXPECT_FALSE(neighbours.IsAlarmActive(*building, 1));
    EXPECT_TRUE(neighbours.IsAlarmActive(*building, 2));
    EXPECT_FALSE(neighbours.IsAlarmActive(unit, 2));
    // Compared with the building's own answer rather than a fixed value, so the check holds
    // whatever state a new building starts in.
    EXPECT_EQ(neighbours.IsConstructionComplete(*building), building->IsConstructionComplete());
    EXPECT_FALSE(neighbours.IsConstructionComplete(unit));
    EGL::SBuildingTypeInfo info;
    // kOtherType is registered with plain entity props, which is why the query fails although the
    // type exists.
    EXPECT_FALSE(neighbours.GetBuildingTypeInfo(kOtherType, info));  // no building properties
    // Without a landscape nothing is placed.
    EXPECT_NE(neighbours.GetBuildingPlacementState(kOtherType, 1, {500, 500}, 0.0f, 0), 0);
    // The test made this building itself, so it also ends it, while the logic still exists.
    building->Delete(false);
    Destroy();
}

TEST_F(CLogicCommandNeighboursTest, StocksAreTheEntitysStockBehaviors) {
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    EGL::CEntity& bare = *EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    EGL::CEntity& store = *EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    EXPECT_EQ(neighbours.GetOutStock(bare), nullptr);
    neighbours.RemoveFromStock(bare, true, 2, 1);  // no stock: nothing

    // Static, so the address given to both behaviors below stays valid for as long as they exist.
    static EGL::CStockBehaviorProps props;
    props.AddsToGlobalPlayerStock = false;
    auto* stock = new EGL::CStockInOutBehavior();
    store.AddBehavior(stock);
    stock->InitFromProperties(&props);
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(2, 6), true, false, false));
    EGL::IGoodStock* players = neighbours.GetOutStock(store);
    // The cast makes both sides the same interface pointer; the interface may sit at another
    // address inside the behavior.
    ASSERT_EQ(players, static_cast<EGL::IGoodStock*>(stock));
    EXPECT_TRUE(players->HasAvailableAmount(2, 6));
    EXPECT_FALSE(players->HasAvailableAmount(2, 7));
    // The stock holds 6 and its capacity is 10: 6 + 4 just fits, 6 + 5 = 11 does not.
    EXPECT_TRUE(players->CanStoreAmount(2, 4));
    EXPECT_FALSE(players->CanStoreAmount(2, 5));
    EXPECT_FALSE(players->CanStoreAmount(3, 1));  // a good the stock does not hold
    // 6 + 9 would be 15, so only 4 are taken in and the amount stops at 10.
    players->AddAmount(2, 9);                     // fills up to the capacity
    EXPECT_EQ(stock->Amount, 10u);
    // 10 - 3 leaves 7, the amount the oversized removal below has to empty without going under
    // zero.
    players->RemoveAmount(2, 3);
    EXPECT_EQ(stock->GetStoredAmount(2), 7u);
    neighbours.RemoveFromStock(store, true, 2, 99);  // the in-out stock serves as in-stock: takes what is there
    EXPECT_EQ(stock->Amount, 0u);

    // A market slot's goods are the merchant's: no out-stock for costs or the removal command.
    EGL::CEntity& market = *EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    auto* slot = new EGL::CMarketslotBehavior();
    market.AddBehavior(slot);
    slot->InitFromProperties(&props);
    ASSERT_TRUE(slot->AddGood(EGL::CGoodAmount(2, 3), true, false, false));
    EXPECT_EQ(neighbours.GetOutStock(market), nullptr);
    // Asks for exactly the 3 goods that are there, so an unchanged amount proves a refusal and not
    // a shortage.
    neighbours.RemoveFromStock(market, false, 2, 3);
    EXPECT_EQ(slot->GetStoredAmount(2), 3u);
    Destroy();
}

TEST_F(CLogicCommandNeighboursTest, BlockingComesFromTheLandscape) {
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    // Starts at a place no search here returns, so the later comparison shows that the successful
    // search wrote it.
    EGL::C2DVector place(-1, -1);
    EXPECT_TRUE(neighbours.IsBlocked({500, 500}, 1));  // no landscape yet
    EXPECT_FALSE(neighbours.FindFreePlace(kOtherType, {500, 500}, 3, place));

    m_Logic->SetLandscape(std::make_unique<EGL::CGameLogicLandscape>(*m_Logic, 32, 32));
    EXPECT_FALSE(neighbours.IsBlocked({520, 480}, 1));
    EXPECT_TRUE(neighbours.IsBlocked({-5000, 500}, 1));
    // Every ordered comparison with NaN is false, so a check written as "below the minimum or
    // above the maximum" would let this position through.
    EXPECT_TRUE(neighbours.IsBlocked({NAN, 500}, 1));
    ASSERT_TRUE(neighbours.FindFreePlace(kOtherType, {520, 480}, 3, place));
    // Both coordinates go to the nearest multiple of 100: 520 down to 500, 480 up to 500. Cutting
    // off instead would turn 480 into 400.
    EXPECT_EQ(place, EGL::C2DVector(500, 500));
    // Outside the map nothing within two squares is free.
    EXPECT_FALSE(neighbours.FindFreePlace(kOtherType, {-5000, -5000}, 2, place));
    EXPECT_FALSE(neighbours.FindFreePlace(0x7FFF, {520, 480}, 2, place));  // no such type
    Destroy();
}

// A real logic with players 1 and 2 and a finished building of each that
// may be knocked down and has no workers.
class CLogicCommandsToBuildingsTest : public CGameLogicTest {
protected:
    // Follows kLoggedType (1) and kOtherType (2) of the base fixture and must differ from both.
    static constexpr uint32_t kBuildingType = 3;

    void SetUp() override {
        // Has to run first: it prepares the ID manager and the m_EntitiesProps that the next steps
        // add to.
        CGameLogicTest::SetUp();
        ASSERT_EQ(Tw::GetIDManagerByKey(0x68D5322Du)->RegisterID("B_Knockable", kBuildingType), kBuildingType);
        m_BuildingProps.Class = EGL::CBuilding::kClassId;
        m_BuildingProps.ForceNoPlayer = false;
        m_BuildingProps.MaxHealth = 100;
        m_BuildingProps.CanBeKnockedDown = true;
        // Hands over the member's address. Tests change m_BuildingProps later and expect existing
        // buildings to follow.
        m_EntitiesProps.SetProps(kBuildingType, &m_BuildingProps);
        Create();
        auto players = std::make_unique<EGL::CPlayerManager>();
        // Players are added before the manager is moved into the logic, as the local pointer is
        // empty afterwards. Player 7 is left out on purpose, for the commands of an unknown
        // player.
        for (int32_t player : {1, 2}) players->AddPlayer(player);
        m_Logic->SetPlayerManager(std::move(players));
        m_Own = Make(1);
        m_Foreign = Make(2);
        ASSERT_NE(m_Own, nullptr);
        ASSERT_NE(m_Foreign, nullptr);
        ASSERT_TRUE(m_Own->IsConstructionComplete());
    }
    void TearDown() override {
        // The base TearDown calls Destroy again, which then finds m_Logic null and does nothing.
        Destroy();
        CGameLogicTest::TearDown();
    }
    EGL::CBuilding* Make(int32_t player) {
        EGL::CEntityCreator creator;
        creator.EntityType = kBuildingType;
        creator.PlayerID = player;
        // Keeps the two buildings apart: player 1's stands at (1000, 1000), player 2's at (2000,
        // 1000).
        creator.Position = EGL::C2DVector(1000.0f * static_cast<float>(player), 1000.0f);
        // Gives null when creation failed or the entity is no CBuilding; SetUp asserts on both
        // results.
        return dynamic_cast<EGL::CBuilding*>(EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true)));
    }
    int32_t Id(const EGL::CBuilding* building) const { return static_cast<int32_t>(building->GetID()); }
    // Taking an rvalue reference lets tests write the event in the call, whole and not cut down to
    // its base. Inside, the named parameter is an lvalue again.
    void Post(EGL::CNetEvent&& command) { m_Logic->PostEvent(command); }

    EGL::CBuildingProps m_BuildingProps;
    EGL::CBuilding* m_Own = nullptr;
    EGL::CBuilding* m_Foreign = nullptr;
};

TEST_F(CLogicCommandsToBuildingsTest, StopAndKnockDownReachTheOwnBuildingOnly) {
    struct SCase {
        int32_t Player;
        // Chooses m_Own or m_Foreign, seen from player 1, and does not say whether Player owns the
        // building: {2, true} is player 2 commanding player 1's building.
        bool Own;
        bool Acts;
    };
    // Three of the cases share m_Own, so each pass must end with the building neither stopped nor
    // waiting for its knock-down.
    for (const SCase& test : {SCase{1, true, true}, SCase{1, false, false}, SCase{2, true, false}, SCase{7, true, false}}) {
        SCOPED_TRACE(testing::Message() << "player " << test.Player << (test.Own ? " own" : " foreign"));
        EGL::CBuilding* building = test.Own ? m_Own : m_Foreign;
        Post(EGL::CNetEventEntityIDAndBool(0x21007, test.Player, Id(building), true));
        EXPECT_EQ(building->IsStopped, test.Acts);
        Post(EGL::CNetEventEntityIDAndBool(0x21007, test.Player, Id(building), false));
        EXPECT_FALSE(building->IsStopped);
        Post(EGL::CNetEventEntityID(0x2100F, test.Player, Id(building)));
        EXPECT_EQ(building->WaitingForKnockDown, test.Acts);
        // IsStopped was cleared just above, so a true answer here can come only from the waiting
        // knock-down.
        EXPECT_EQ(building->IsBuildingStopped(), test.Acts);  // waiting for its knock-down
        // Takes the knock-down back. In the refused cases the flag was never set and simply stays
        // false.
        Post(EGL::CNetEventEntityID(0x21037, test.Player, Id(building)));
        EXPECT_FALSE(building->WaitingForKnockDown);
    }
}

TEST_F(CLogicCommandsToBuildingsTest, KnockDownIsRefusedWhereTheBuildingRefusesIt) {
    // Changed after the building was made, so the refusal shows that the type's props are read
    // when the command arrives.
    m_BuildingProps.CanBeKnockedDown = false;  // the type forbids it
    Post(EGL::CNetEventEntityID(0x2100F, 1, Id(m_Own)));
    EXPECT_FALSE(m_Own->WaitingForKnockDown);
    m_BuildingProps.CanBeKnockedDown = true;
    m_Own->FireSize = 1.0f;  // burning
    Post(EGL::CNetEventEntityID(0x2100F, 1, Id(m_Own)));
    EXPECT_FALSE(m_Own->WaitingForKnockDown);
    m_Own->FireSize = 0.0f;
    // The same command with both obstacles removed: its success shows that nothing else caused the
    // two refusals.
    Post(EGL::CNetEventEntityID(0x2100F, 1, Id(m_Own)));
    EXPECT_TRUE(m_Own->WaitingForKnockDown);
}

TEST_F(CLogicCommandsToBuildingsTest, TheFireAlarmStartsOnlyAtABurningBuilding) {
    Post(EGL::CNetEventEntityIDAndBool(0x21004, 1, Id(m_Own), true));  // not burning
    EXPECT_FALSE(m_Own->FireAlarmActive);
    m_Own->FireSize = 1.0f;
    // The foreign building burns as well, which leaves its owner as the only reason to refuse the
    // alarm.
    m_Foreign->FireSize = 1.0f;
    Post(EGL::CNetEventEntityIDAndBool(0x21004, 1, Id(m_Foreign), true));
    EXPECT_FALSE(m_Foreign->FireAlarmActive);
    Post(EGL::CNetEventEntityIDAndBool(0x21004, 1, Id(m_Own), true));
    EXPECT_TRUE(m_Own->FireAlarmActive);
    // The two alarms have separate commands; switching the repair alarm off must not end the fire
    // alarm.
    Post(EGL::CNetEventEntityIDAndBool(0x21005, 1, Id(m_Own), false));  // the repair alarm is not on
    EXPECT_TRUE(m_Own->FireAlarmActive);
    Post(EGL::CNetEventEntityIDAndBool(0x21004, 1, Id(m_Own), false));
    EXPECT_FALSE(m_Own->FireAlarmActive);
    // Damaged, but the type names nothing to repair with: no repair alarm.
    m_Own->FireSize = 0.0f;
    // 10 of 100 health with the fire out, so neither full health nor burning explains the refusal.
    m_Own->Health = 10;
    Post(EGL::CNetEventEntityIDAndBool(0x21005, 1, Id(m_Own), true));
    EXPECT_FALSE(m_Own->RepairAlarmActive);
}

TEST_F(CLogicCommandsToBuildingsTest, PlainBuildingsRefuseUpgradesAndHaveNoSoldiers) {
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    EGL::CGoodAmounts costs;
    for (int32_t kind : {0, 1, 2}) EXPECT_FALSE(neighbours.GetUpgradeCosts(*m_Own, kind, costs)) << kind;
    // This and the next command must leave the upgrade level at 0, in line with the costs refused
    // above.
    Post(EGL::CNetEventEntityIDAndInteger(0x21010, 1, Id(m_Own), 0));
    Post(EGL::CNetEventEntityID(0x21014, 1, Id(m_Own)));
    EXPECT_EQ(m_Own->GetUpgradeLevel(), 0);
    EXPECT_EQ(neighbours.GetSoldierCount(*m_Own), 0);
    EXPECT_EQ(neighbours.GetSoldierLimit(*m_Own), 0);
    // Nothing to compare afterwards; the check is that the call returns for a building that is no
    // castle.
    neighbours.AddToTreasury(*m_Own, 50);  // no castle: nothing
    // Needs of a building without inhabitants: nothing to set.
    Post(EGL::CNetEventEntityIDAndInteger(0x21028, 1, Id(m_Own), 250));
    Post(EGL::CNetEventEntityIDAnd2Integer(0x21036, 1, Id(m_Own), 1, 0));
    // Confirms the premise of the two commands above: without this aspect they have nothing to
    // change and must still come back normally.
    EXPECT_EQ(m_Own->GetInhabitantAspect(), nullptr);
}

}  // namespace

}  // namespace GameLogicTest
