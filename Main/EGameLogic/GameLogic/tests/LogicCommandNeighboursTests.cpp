// The command neighbour the logic installs for itself: buildings, stocks
// and the landscape's blocking answer for real, everything else is refused.

#include <memory>

#include "EGameLogic/Buildings/Building.h"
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

class CLogicCommandNeighboursTest : public CGameLogicTest {};

TEST_F(CLogicCommandNeighboursTest, TheLogicInstallsItsOwnNeighbourUnlessAnotherServes) {
    Create();
    auto* own = dynamic_cast<EGL::CLogicCommandNeighbours*>(EGL::GetCommandNeighbours());
    ASSERT_NE(own, nullptr);
    Destroy();
    EXPECT_EQ(EGL::GetCommandNeighbours(), nullptr);

    // One installed before stays, and stays after the logic.
    EGL::CLogicCommandNeighbours other(*Create());
    Destroy();
    EGL::SetCommandNeighbours(&other);
    Create();
    EXPECT_EQ(EGL::GetCommandNeighbours(), &other);
    Destroy();
    EXPECT_EQ(EGL::GetCommandNeighbours(), &other);
    EGL::SetCommandNeighbours(nullptr);
}

TEST_F(CLogicCommandNeighboursTest, BuildingsAnswerForThemselves) {
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    EGL::CEntity& unit = *EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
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
    EXPECT_FALSE(neighbours.IsAlarmActive(*building, 1));
    EXPECT_TRUE(neighbours.IsAlarmActive(*building, 2));
    EXPECT_FALSE(neighbours.IsAlarmActive(unit, 2));
    EXPECT_EQ(neighbours.IsConstructionComplete(*building), building->IsConstructionComplete());
    EXPECT_FALSE(neighbours.IsConstructionComplete(unit));
    EGL::SBuildingTypeInfo info;
    EXPECT_FALSE(neighbours.GetBuildingTypeInfo(kOtherType, info));  // no building properties
    // Without a landscape nothing is placed.
    EXPECT_NE(neighbours.GetBuildingPlacementState(kOtherType, 1, {500, 500}, 0.0f, 0), 0);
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

    static EGL::CStockBehaviorProps props;
    props.AddsToGlobalPlayerStock = false;
    auto* stock = new EGL::CStockInOutBehavior();
    store.AddBehavior(stock);
    stock->InitFromProperties(&props);
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(2, 6), true, false, false));
    EGL::IGoodStock* players = neighbours.GetOutStock(store);
    ASSERT_EQ(players, static_cast<EGL::IGoodStock*>(stock));
    EXPECT_TRUE(players->HasAvailableAmount(2, 6));
    EXPECT_FALSE(players->HasAvailableAmount(2, 7));
    EXPECT_TRUE(players->CanStoreAmount(2, 4));
    EXPECT_FALSE(players->CanStoreAmount(2, 5));
    EXPECT_FALSE(players->CanStoreAmount(3, 1));  // a good the stock does not hold
    players->AddAmount(2, 9);                     // fills up to the capacity
    EXPECT_EQ(stock->Amount, 10u);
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
    neighbours.RemoveFromStock(market, false, 2, 3);
    EXPECT_EQ(slot->GetStoredAmount(2), 3u);
    Destroy();
}

TEST_F(CLogicCommandNeighboursTest, BlockingComesFromTheLandscape) {
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    EGL::C2DVector place(-1, -1);
    EXPECT_TRUE(neighbours.IsBlocked({500, 500}, 1));  // no landscape yet
    EXPECT_FALSE(neighbours.FindFreePlace(kOtherType, {500, 500}, 3, place));

    m_Logic->SetLandscape(std::make_unique<EGL::CGameLogicLandscape>(*m_Logic, 32, 32));
    EXPECT_FALSE(neighbours.IsBlocked({520, 480}, 1));
    EXPECT_TRUE(neighbours.IsBlocked({-5000, 500}, 1));
    EXPECT_TRUE(neighbours.IsBlocked({NAN, 500}, 1));
    ASSERT_TRUE(neighbours.FindFreePlace(kOtherType, {520, 480}, 3, place));
    EXPECT_EQ(place, EGL::C2DVector(500, 500));
    // Outside the map nothing within two squares is free.
    EXPECT_FALSE(neighbours.FindFreePlace(kOtherType, {-5000, -5000}, 2, place));
    EXPECT_FALSE(neighbours.FindFreePlace(0x7FFF, {520, 480}, 2, place));  // no such type
    Destroy();
}

}  // namespace

}  // namespace GameLogicTest
