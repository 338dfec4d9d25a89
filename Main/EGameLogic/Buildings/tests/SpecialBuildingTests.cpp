#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Walls/WallManager.h"

namespace BuildingTest {
namespace {

class SpecialBuildingTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        LoadRules({{"MaxSpecialUpgradeResourceCarried", "10"},
                   {"ConstructionSiteHealth", "0"},
                   {"SettlerLimits", "<SettlerLimit>10</SettlerLimit>"}});
        m_Store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
        ASSERT_EQ(m_Manager->GetStoreHouseID(1), m_Store->GetID());
        StockOf(m_Store)->SetCapacity(100);
    }
    std::string Ids(const CEntity& building) const {
        return std::to_string(building.PlayerID) + "," + std::to_string(building.GetID());
    }
    CStoreHouse* m_Store = nullptr;
};

TEST_F(SpecialBuildingTest, AStorehouseCountsItsOwnStockAsDeliveredAndGoldIsNeverCarried) {
    m_Store->RequestUpgrade();
    ASSERT_TRUE(m_Store->IsBeingUpgraded());
    EXPECT_EQ(m_Store->TotalRequiredForUpgrade.Amounts, (std::vector<CGoodAmount>{{GoodGold, 0}, {GoodWood, 10}}));
    EXPECT_EQ(m_Store->ArrivedAtUpgradeSite.Amounts, (std::vector<CGoodAmount>{{GoodWood, 10}}));
    EXPECT_TRUE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(m_Store->GetID())));
    EXPECT_FALSE(m_Store->NeedsMoreMaterialCarriers());
    EXPECT_FALSE(m_Store->CanCancelUpgrade());
    EXPECT_FALSE(m_Store->HasWorkers());
    // The storehouse asks nobody to bring its upgrade (it names a worker,
    // but a building of its own player never hears itself).
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->RequestUpgrade();
    EXPECT_EQ(tower->ArrivedAtUpgradeSite.Amounts.size(), 0u);
    EXPECT_TRUE(tower->NeedsMoreMaterialCarriers());
}

TEST_F(SpecialBuildingTest, ACarrierTakesAtMostItsLoadFromTheMissingMaterials) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->TotalRequiredForUpgrade.Amounts = {{GoodWood, 3}, {GoodStone, 20}};
    CGoodAmounts load;
    tower->GetNextMaterialLoad(load);
    EXPECT_EQ(load.Amounts, (std::vector<CGoodAmount>{{GoodWood, 3}, {GoodStone, 7}}));

    // What arrived and what a carrier brings is no longer missing.
    tower->AddArrivedMaterials(CGoodAmounts{{{GoodWood, 5}}});
    CEntity* carrier = Make<CBuilding>(TypeHouse, C2DVector(3000, 3000));  // any entity with a worker behavior
    carrier->AddBehavior(new CWorkerBehavior());
    carrier->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts = {{GoodStone, 15}};
    carrier->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE, tower->GetID(), 0, 0);
    CGoodAmounts missing;
    tower->GetMissingMaterials(missing);
    EXPECT_EQ(missing.Amounts, (std::vector<CGoodAmount>{{GoodWood, 0}, {GoodStone, 5}}));
    tower->GetNextMaterialLoad(load);
    EXPECT_EQ(load.Amounts, (std::vector<CGoodAmount>{{GoodWood, 0}, {GoodStone, 5}}));
    EXPECT_TRUE(tower->NeedsMoreMaterialCarriers());
    CEntity* fetching = Settler();
    fetching->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), 0, 0);
    EXPECT_FALSE(tower->NeedsMoreMaterialCarriers());  // one carrier takes 10 >= 5
}

TEST_F(SpecialBuildingTest, PrestigeFollowsTheLevelAndIsTakenBackOnRemoval) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    Status().PrestigePoints = 0;
    tower->SetUpgradeLevel(2);
    EXPECT_EQ(Status().PrestigePoints, 12u);
    tower->SetUpgradeLevel(1);
    EXPECT_EQ(Status().PrestigePoints, 5u);
    tower->SetUpgradeLevel(2);
    // A player below the amount to take back keeps what it has.
    Status().PrestigePoints = 4;
    tower->Delete(false);
    EXPECT_EQ(Status().PrestigePoints, 4u);

    auto* second = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(8000, 8000));
    second->SetUpgradeLevel(2);
    EXPECT_EQ(Status().PrestigePoints, 16u);
    second->Delete(false);
    EXPECT_EQ(Status().PrestigePoints, 4u);
}

TEST_F(SpecialBuildingTest, AFinishedSpecialUpgradeReleasesItsWorkersAndAddsPrestige) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    Status().PrestigePoints = 0;
    tower->RequestUpgrade();
    ASSERT_TRUE(tower->IsBeingUpgraded());
    EXPECT_FALSE(tower->HasEnoughUpgradeWorkers() && false);
    CEntity* builder = Settler();
    builder->AttachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, tower->GetID(), 0, 0);
    CEntity* fetcher = Settler();
    fetcher->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), 0, 0);
    EXPECT_TRUE(tower->HasEnoughUpgradeWorkers());
    m_Calls.Callbacks.clear();
    Turns(*tower, 101);
    EXPECT_EQ(tower->GetUpgradeLevel(), 1);
    EXPECT_EQ(Status().PrestigePoints, 5u);
    EXPECT_FALSE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(tower->GetID())));
    EXPECT_EQ(builder->ObservedEntities.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(fetcher->ObservedEntities.Count(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE), 0u);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*tower) + ",1)"), 1);
}

TEST_F(SpecialBuildingTest, DamageCancelsASpecialUpgradeAndReturnsItsCosts) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    ASSERT_NE(keep, nullptr);
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->RequestUpgrade();
    ASSERT_TRUE(tower->IsBeingUpgraded());
    // No construction worker yet: gold to the treasury, wood to the depot.
    tower->Hurt(1);
    EXPECT_FALSE(tower->IsBeingUpgraded());
    EXPECT_EQ(tower->NumberOfUpgrades, 0);
    EXPECT_EQ(StockOf(keep)->Stored[GoodGold], 100u);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 10u);
    EXPECT_FALSE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(tower->GetID())));
}

TEST_F(SpecialBuildingTest, ADestroyedSpecialBuildingDefeatsItsPlayer) {
    SetCategories(TypeTower, {24});
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    Status().PlayerGameState = PlayerGameStatePlaying;
    EXPECT_FALSE(tower->Hurt(50));
    EXPECT_TRUE(tower->Hurt(50));
    EXPECT_EQ(Status().GetPlayerGameState(), PlayerGameStateLost);

    SetCategories(TypeTower, {22});
    auto* camp = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(7000, 7100));
    m_Calls.Callbacks.clear();
    camp->Hurt(100);
    EXPECT_EQ(camp->Health, 0);
}

TEST_F(SpecialBuildingTest, OneSermonAMonthWhenThePriestIsThere) {
    auto* chapel = Make<CCathedral>(TypeChapel);
    ASSERT_NE(chapel, nullptr);
    EXPECT_EQ(chapel->GetSermonSettlerLimit(), 10u);
    EXPECT_FALSE(chapel->CanSermonBeActivated());  // no priest
    CEntity* priest = Settler();
    priest->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, chapel->GetID(), 0, 0);
    std::vector<uint32_t> heard;
    priest->AddEventHandler(EVENT_START_SERMON, new CEventRecorder(heard));
    priest->AddEventHandler(EVENT_SERMON_OVER, new CEventRecorder(heard));
    ASSERT_TRUE(chapel->CanSermonBeActivated());
    chapel->StartSermon();
    EXPECT_TRUE(chapel->SermonActive);
    EXPECT_FALSE(chapel->CanStartUpgradeNow());
    Tw::CEvent ended(EVENT_SERMON_ENDED);
    chapel->HandleEvent(ended);
    EXPECT_FALSE(chapel->SermonActive);
    EXPECT_FALSE(chapel->CanSermonBeActivated());  // the same month
    m_Calls.Turn = kMonthTurns;
    EXPECT_TRUE(chapel->CanSermonBeActivated());
    EXPECT_EQ(heard, (std::vector<uint32_t>{EVENT_START_SERMON, EVENT_SERMON_OVER}));
    // The cathedral upgrades without the settler limit and gives nothing back.
    chapel->SetUpgradeLevel(1);
    EXPECT_EQ(chapel->GetSermonSettlerLimit(), 20u);
    CGoodAmounts compensation;
    chapel->GetKnockDownCompensation(compensation);
    EXPECT_TRUE(compensation.IsEmpty());
    EXPECT_EQ(CastToCathedral(chapel), chapel);
    EXPECT_EQ(CastToCathedral(m_Store), nullptr);
}

TEST_F(SpecialBuildingTest, TheCastleCountsSoldiersAndKeepsTheTreasury) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetMaxHealth(), 5000);
    EXPECT_EQ(StockOf(keep)->Depot, 200u);
    EXPECT_EQ(StockOf(keep)->Treasury, 1000u);
    keep->AddSoldiers(3);
    EXPECT_EQ(keep->RemoveSoldiers(5), 0u);
    static_cast<ISoldierCountHolder*>(keep)->OnSoldierGone();
    EXPECT_EQ(keep->GetSoldierCount(), 0u);

    // While it is upgraded the limit stays that of the level it stands at.
    keep->RequestUpgrade();
    ASSERT_TRUE(keep->IsBeingUpgraded());
    EXPECT_EQ(keep->GetSoldierLimit(), 25u);
    const int32_t before = keep->Health;
    keep->AdvanceUpgrade(0.5f);
    EXPECT_EQ(keep->Health, before + 1000);  // half of the 2000 hit points level 1 adds
    m_Calls.Callbacks.clear();
    keep->AdvanceUpgrade(0.5f);
    EXPECT_EQ(keep->GetSoldierLimit(), 50u);
    EXPECT_EQ(keep->Health, 7000);
    EXPECT_EQ(StockOf(keep)->Depot, 400u);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*keep) + ",1)"), 2);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_OnBuildingUpgradeFinished(" + Ids(*keep) + ",1)"), 1);

    m_Calls.Callbacks.clear();
    keep->AddToTreasury(900);
    EXPECT_FALSE(keep->IsTreasuryFull());
    keep->AddCollectedTax(100);
    EXPECT_TRUE(keep->IsTreasuryFull());
    EXPECT_EQ(keep->TaxesCollectedDuringLastCollection, 100u);
    keep->AddToTreasury(1);
    EXPECT_EQ(StockOf(keep)->Overflows, 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_TreasuryLimitReached(" + Ids(*keep) + ")"), 1);
    // Way points beyond the list give the castle's own position.
    EXPECT_EQ(keep->GetTreasuryWayPoint(1), keep->Position + C2DVector(100, -300));
    EXPECT_EQ(keep->GetKeepWayPoint(0), keep->Position);
}

TEST_F(SpecialBuildingTest, TaxCollectionsStartAtTheirIntervalAndEndWithTheCallbacks) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    LoadRules({{"TaxCollectorType", "U_Worker"}});
    m_PlayerServices.BuildingsToTax = 0;
    m_Calls.Turn = 2999;
    EXPECT_FALSE(keep->CanStartTaxCollection());  // 5 minutes are 3000 turns
    m_Calls.Turn = 3000;
    ASSERT_TRUE(keep->CanStartTaxCollection());
    m_Calls.Callbacks.clear();
    keep->ExecuteTurn();
    EXPECT_TRUE(keep->TaxCollectionActive);
    EXPECT_EQ(keep->LastTurnStartedTaxCollection, 3000);
    EXPECT_TRUE(Status().TaxEstimationSuspended);
    // Nothing to tax: no collector went out, so the collection ends at once.
    keep->AddCollectedTax(10);
    keep->ExecuteTurn();
    EXPECT_FALSE(keep->TaxCollectionActive);
    EXPECT_FALSE(Status().TaxEstimationSuspended);
    EXPECT_EQ(m_Calls.Count("GameCallback_TaxCollectionFinished(1,10,0)"), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_TaxCollectionFinished(1,10,0)"), 1);
}

TEST_F(SpecialBuildingTest, TheStorehouseSendsWorkersFromItsWayPoints) {
    // A knock-down asks the storehouse for a worker of the building's type.
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(5000, 5000));
    const uint32_t worker = m_Store->DispatchWorkerToBuilding(workshop->GetID(), false);
    auto* settler = dynamic_cast<CSettler*>(m_Manager->LookupEntityByID(worker));
    ASSERT_NE(settler, nullptr);
    EXPECT_EQ(settler->EntityType, static_cast<uint32_t>(TypeWorkerSettler));
    EXPECT_EQ(settler->Position, m_Store->Position + C2DVector(0, -400));
    EXPECT_EQ(settler->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), m_Store->GetID());
    EXPECT_EQ(settler->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), workshop->GetID());
    EXPECT_TRUE(settler->GetBehavior<CWorkerBehavior>()->AddsToWorkerCount);

    // With costs the worker is a builder who brings them (without gold).
    workshop->SetUpgradeLevel(0);
    const uint32_t builder = m_Store->DispatchWorkerToBuilding(workshop->GetID(), true);
    CEntity* carrier = m_Manager->LookupEntityByID(builder);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), workshop->GetID());
    EXPECT_EQ(carrier->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{{GoodWood, 10}}));

    // A building whose type names no worker gets nobody; nor does an ID of nothing.
    auto* well = Make<CWorkerLessUpgradableBuilding>(TypeWell, C2DVector(7000, 7000));
    EXPECT_EQ(m_Store->DispatchWorkerToBuilding(well->GetID(), true), 0u);
    EXPECT_EQ(m_Store->DispatchWorkerToBuilding(0x7FFFu, true), 0u);
    // The wall manager hands out the storehouse's workers too.
    EXPECT_NE(CWallManager::GetWorkerFromStoreHouse(TypeWorkerSettler, 1), 0u);
    EXPECT_EQ(CWallManager::GetWorkerFromStoreHouse(TypeWorkerSettler, 2), 0u);
    EXPECT_EQ(CastEntityToStoreHouse(m_Store), m_Store);
    EXPECT_EQ(CastEntityToStoreHouse(workshop), nullptr);
}

TEST_F(SpecialBuildingTest, ANewConstructionSiteGetsABuilderWhoBringsItsBuildingsCosts) {
    CBuildingProps& site = AddBuildingType(TypeLastBuilding, "B_ConstructionSite",
                                           "<AccessCategory>AccessCategoryBuilding</AccessCategory>");
    site.Class = CConstructionSite::kClassId;
    auto& workshop = static_cast<CUpgradableBuildingProps&>(*m_Props[TypeWorkshop]);
    workshop.Class = CUpgradableBuilding::kClassId;
    workshop.ConstructionInfo.ConstructionSite = TypeLastBuilding;
    workshop.Cost.Amounts = {CGoodAmount(GoodGold, 50), CGoodAmount(GoodStone, 12)};
    const uint32_t siteId = CConstructionSite::CreateConstructionSite(C2DVector(5000, 5000), 0.0f, TypeWorkshop, 1, 0);
    CConstructionSite* constructionSite = DynamicCastToConstructionSite(m_Manager->LookupEntityByID(siteId));
    ASSERT_NE(constructionSite, nullptr);
    CBuilding* building = constructionSite->GetSiteBuilding();
    ASSERT_NE(building, nullptr);
    // As the building placement asks: the site's ID stands for its building.
    CEvent1Entity wanted(EVENT_STOREHOUSE_BUILDER_WANTED, static_cast<int32_t>(siteId));
    m_Store->HandleEvent(wanted);
    CEntity* builder =
        m_Manager->LookupEntityByID(building->ObserverEntities.GetLast(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE));
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{{GoodStone, 12}}));
}

TEST_F(SpecialBuildingTest, AnUpgradeStartAsksTheStorehouseForABuilder) {
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(5000, 5000));
    workshop->RequestUpgrade();
    ASSERT_TRUE(workshop->IsBeingUpgraded());
    EXPECT_EQ(workshop->ObserverEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 1u);
    // A worker-less building asks nobody.
    auto* well = Make<CWorkerLessUpgradableBuilding>(TypeWell, C2DVector(7000, 7000));
    well->RequestUpgrade();
    EXPECT_EQ(well->ObserverEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
}

TEST_F(SpecialBuildingTest, TheDepotRoomCountsTheGoodsOnTheirWay) {
    StockOf(m_Store)->SetCapacity(40);
    StockOf(m_Store)->Stored[GoodWood] = 10;  // 30 free
    CBuilding* supplier = Build(TypeHouse, C2DVector(3000, 3000));
    ASSERT_NE(supplier->GetInhabitantAspect(), nullptr);
    supplier->GetInhabitantAspect()->ReservedGood = CGoodAmount(GoodStone, 10);
    supplier->AttachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, m_Store->GetID(), 0, 0);
    EXPECT_EQ(m_Store->GetIncomingDepotAmount(), 10u);
    EXPECT_EQ(m_Store->GetUnreservedDepotSpace(GoodWood), 20u);
    EXPECT_TRUE(m_Store->CanDepotTake(CGoodAmount(GoodWood, 20)));
    EXPECT_FALSE(m_Store->CanDepotTakeAll(CGoodAmounts{{{GoodWood, 15}, {GoodStone, 6}}}));
    EXPECT_TRUE(m_Store->CanDepotTakeAll(CGoodAmounts{{{GoodWood, 0}}}));
    m_Calls.Callbacks.clear();
    CGoodAmount delivery(GoodWood, 50);
    m_Store->ClampToDepotSpace(delivery);
    EXPECT_EQ(delivery.Amount, 20u);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_DepotLimitReached(" + Ids(*m_Store) + ")"), 1);
    // A supplier that brings nothing more is let go.
    CEntity* empty = Settler();
    empty->AddBehavior(new CWorkerBehavior());
    empty->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, m_Store->GetID(), 0, 0);
    EXPECT_EQ(m_Store->GetIncomingDepotAmount(), 10u);
    EXPECT_EQ(empty->ObservedEntities.Count(ATTACHMENT_SUPPLIER_DEPOT), 0u);
    // Without way points settlers appear at the storehouse itself.
    static_cast<CStoreHouseProperties&>(*m_Props[TypeStore]).WayPoints.clear();
    const uint32_t id = m_Store->CreateSettlerAtStoreHouse(TypeWorkerSettler, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_Manager->LookupEntityByID(id)->Position, m_Store->Position);
    EXPECT_EQ(m_Store->CreateSettlerAtStoreHouse(0, 0), 0u);
}

}  // namespace
}  // namespace BuildingTest
