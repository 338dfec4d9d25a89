/*
 * Checks how an upgradable building gains, loses and finishes levels, and what its type, its
 * display parts and the GUI answer meanwhile. The fixture makes real entities in the mini world,
 * and a test moves time itself by calling ExecuteTurn or Turns, so nothing progresses between two
 * expectations on its own. NumberOfUpgrades already counts a running upgrade while GetUpgradeLevel
 * does not, and an UpgradeProgress of 1 means that none is running. Script callbacks are recorded
 * in m_Calls, which tests clear just before the step whose calls they count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {
namespace {

// Adds the rules and the storehouse that the upgrade tests lean on. The storehouse must exist
// before an upgrade is requested: without it CanStartUpgradeNow is false and RequestUpgrade
// changes nothing.
class UpgradableBuildingTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        // The 50 is a percentage: the knock-down tests get back half of each good, 10 wood as 5
        // and 20 stone as 10.
        LoadRules({{"CompensationOnBuildingSale", "50"},
                   {"ConstructionSiteHealth", "0"},
                   {"SettlerLimits", "<SettlerLimit>10</SettlerLimit>"}});
        m_Store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
        ASSERT_NE(m_Store, nullptr);
        ASSERT_EQ(m_Manager->GetStoreHouseID(1), m_Store->GetID());
    }
    // A finished workshop at full health, ready for an upgrade.
    CUpgradableBuilding* Workshop(bool withStock = false) {
        // The checks below are EXPECT and not ASSERT because the fatal gtest macros can stand only
        // in functions that return void.
        auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(5000, 5000), withStock);
        EXPECT_TRUE(workshop->WasEverFullyConstructed());
        EXPECT_EQ(workshop->Health, 100);
        return workshop;
    }
    // The leading "player,id" arguments of many recorded callbacks; a test appends the rest, such
    // as ",1)" for the level.
    std::string Ids(const CEntity& building) const {
        return std::to_string(building.PlayerID) + "," + std::to_string(building.GetID());
    }
    CStoreHouse* m_Store = nullptr;
};

// Add raises an amount in place when the good is already listed, and appends it otherwise. After
// the three single adds the list holds {2, 7}, {5, 1}; adding the other list gives {2, 7}, {5,
// 11}, {9, 2}. Adding the list to itself must double each entry once, without growing the list it
// is reading, hence 14, 22 and 4 with a total of 40.
TEST(GoodAmountsTest, AddMergesByGoodAndKeepsTheOrder) {
    EGL::CGoodAmounts list;
    list.Add({2, 3});
    list.Add({5, 1});
    list.Add({2, 4});
    EGL::CGoodAmounts more;
    more.Add({5, 10});
    more.Add({9, 2});
    list.AddAll(more);
    list.AddAll(list);
    EXPECT_EQ(list.Amounts, (std::vector<EGL::CGoodAmount>{{2, 14}, {5, 22}, {9, 4}}));
    EXPECT_EQ(list.GetAmount(5), 22u);
    EXPECT_EQ(list.GetAmount(7), 0u);
    EXPECT_EQ(list.GetTotal(), 40u);
}

// A level list is indexed by the level, and a level outside it gets the last entry. The workshop
// has two costs, so level 7 and even level -1 answer the 20 stone of entry 1.
TEST_F(UpgradableBuildingTest, PropsAnswerPerLevelClampedToTheLastEntry) {
    const auto& workshop = static_cast<const CUpgradableBuildingProps&>(*m_Props[TypeWorkshop]);
    EXPECT_EQ(workshop.GetUpgradeCost(0).GetAmount(GoodWood), 10u);
    EXPECT_EQ(workshop.GetUpgradeCost(1).GetAmount(GoodStone), 20u);
    EXPECT_EQ(workshop.GetUpgradeCost(7).GetAmount(GoodStone), 20u);
    EXPECT_EQ(workshop.GetUpgradeCost(-1).GetAmount(GoodStone), 20u);
    EXPECT_EQ(workshop.GetOutStockCapacity(0), 5u);
    EXPECT_EQ(workshop.GetOutStockCapacity(5), 8u);
    const auto& well = static_cast<const CUpgradableBuildingProps&>(*m_Props[TypeWell]);
    // The well's type names no upgrade costs, which reads as an empty list of goods and not as an
    // error.
    EXPECT_TRUE(well.GetUpgradeCost(0).IsEmpty());
    EXPECT_EQ(well.GetOutStockCapacity(0), 3u);

    const auto& tower = static_cast<const CSpecialUpgradableBuildingProps&>(*m_Props[TypeTower]);
    EXPECT_EQ(tower.GetSecondsToUpgrade(3), 10.0f);
    EXPECT_EQ(tower.GetMaxSettlersForUpgrade(0), 1);
    // Prestige is not clamped like the other lists: its first entry belongs to level 1. Level 2
    // therefore reads the second entry, 12, while level 0 and level 3, which have no entry, give
    // 0.
    EXPECT_EQ(tower.GetPrestigeOfLevel(0), 0u);
    EXPECT_EQ(tower.GetPrestigeOfLevel(2), 12u);
    EXPECT_EQ(tower.GetPrestigeOfLevel(3), 0u);

    const auto& keep = static_cast<const CCastleProps&>(*m_Props[TypeKeep]);
    // The type asks for way point 7 but lists only two, so the index ends at 1.
    EXPECT_EQ(keep.TreasuryWaypointForTaxCollectorSpawn, 1u);  // lowered to the last way point
    EXPECT_EQ(keep.GetDepotCapacity(3), 400u);
    EXPECT_EQ(keep.GetTreasuryCapacity(1), 1000u);
    EXPECT_EQ(keep.GetSoldierLimitForLevel(0), 25u);
    EXPECT_EQ(static_cast<const CCastleProps&>(*m_Props[TypeKeep]).KeepWayPoints.size(), 0u);
}

// Reading the type must throw for 4097 entries rather than build the list, so a broken definition
// stops at loading.
TEST_F(UpgradableBuildingTest, AnOverlongLevelListIsRefused) {
    std::string xml = "<OutStockCapacities>";
    for (int i = 0; i < 4097; ++i) xml += "<OutStockCapacity>1</OutStockCapacity>";
    xml += "</OutStockCapacities>";
    EXPECT_THROW(EGL::Testing::ReadTypePropsFromXml<CUpgradableBuildingProps>(TypeWell, "B_Well", xml), Tw::CException);
}

// Each level adds the type's MaxHealth of 100, so level 2 has 300. The top level falls once health
// is down to what the level below can hold: 201 still stands, 200 collapses. The collapse itself
// waits for the next ExecuteTurn; SetHealth only makes the condition true.
TEST_F(UpgradableBuildingTest, HealthGrowsWithTheLevelAndTheTopLevelCollapses) {
    CUpgradableBuilding* workshop = Workshop(true);
    EXPECT_EQ(StockOf(workshop)->Depot, 5u);
    // SetUpgradeLevel also fills the health and sets the out-stock's capacity. Level 2 lies past
    // the two capacities 5 and 8, so it takes the last one.
    workshop->SetUpgradeLevel(2);
    EXPECT_EQ(workshop->GetMaxHealth(), 300);
    EXPECT_EQ(workshop->Health, 300);
    EXPECT_EQ(StockOf(workshop)->Depot, 8u);
    EXPECT_FALSE(workshop->IsUpgradable(true));  // at the type's maximum

    workshop->SetHealth(201);
    EXPECT_FALSE(workshop->ShouldCollapseUpgradeLevel());
    workshop->SetHealth(200);
    ASSERT_TRUE(workshop->ShouldCollapseUpgradeLevel());
    m_Calls.Callbacks.clear();
    workshop->ExecuteTurn();
    EXPECT_EQ(workshop->NumberOfUpgrades, 1);
    EXPECT_EQ(workshop->NrOfFloorsDestroyed, 1u);
    EXPECT_TRUE(workshop->HandlingUpgradedFloorCollapse);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnUpgradeLevelCollapsed(" + Ids(*workshop) + ",1)"), 1);
    EXPECT_EQ(StockOf(workshop)->Depot, 8u);  // the last entry again for level 1
    // The floor falls for CollapseTime (2 s), then the building stands again.
    Turns(*workshop, 40);
    EXPECT_FALSE(workshop->HandlingUpgradedFloorCollapse);
    EXPECT_EQ(workshop->ConstructionProgress, 1.0f);
    EXPECT_TRUE(m_Manager->LookupEntityByID(workshop->GetID()) == workshop);
}

// The display's fire ratio counts one floor fire size a level.
TEST_F(UpgradableBuildingTest, TheDisplaysFireRatioGrowsWithTheFloors) {
    // Fire of 30 against 20 for the single floor would be 1.5 and is capped at 1; with a second
    // floor it is 30 / 40 = 0.75.
    static_cast<CUpgradableBuildingProps&>(*m_Props[TypeWorkshop]).MaxFloorFireSize = 20.0f;
    CUpgradableBuilding* workshop = Workshop();
    auto* part = static_cast<IBuildingDisplay*>(workshop->QueryDisplayPart(IBuildingDisplay::kPartId));
    ASSERT_NE(part, nullptr);
    workshop->FireSize = 30.0f;
    EXPECT_EQ(part->GetFireRatio(), 1.0f);
    workshop->SetUpgradeLevel(1);
    EXPECT_EQ(part->GetFireRatio(), 0.75f);
}

// The upgradable part answers the upgrade state; the building's part the
// type's shape and reach.
TEST_F(UpgradableBuildingTest, TheDisplayPartsAnswerTheUpgradeStateShapeAndReach) {
    CUpgradableBuilding* workshop = Workshop();
    auto* part =
        static_cast<IUpgradableBuildingDisplay*>(workshop->QueryDisplayPart(IUpgradableBuildingDisplay::kPartId));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetClassIdentifier(), IUpgradableBuildingDisplay::kPartId);
    EXPECT_EQ(&part->GetBuilding(), workshop);
    // The count goes to 1 with the request, before any work is done, and the cancel below brings
    // it back to 0.
    workshop->RequestUpgrade();
    EXPECT_TRUE(part->IsUpgrading());
    EXPECT_EQ(part->GetNumberOfUpgrades(), 1);
    workshop->CancelUpgradeIfPossible();  // the builder is still on his way: taken back at once
    EXPECT_TRUE(part->IsCancellingUpgradeDisplay());
    EXPECT_FALSE(part->IsUpgrading());
    EXPECT_EQ(part->GetNumberOfUpgrades(), 0);
    // Both fields are set by hand, without a real collapse, to show that the part reads the
    // building's current state.
    workshop->NrOfFloorsDestroyed = 2;
    workshop->HandlingUpgradedFloorCollapse = true;
    EXPECT_EQ(part->GetNrOfFloorsDestroyed(), 2u);
    EXPECT_TRUE(part->IsHandlingUpgradedFloorCollapse());
    // Lit without a good for the lights; with one, while the inhabitants have it.
    EXPECT_TRUE(part->AreLightsOn());
    LoadRules({{"WealthGoodUsedForBuildingLights", "G_Wood"}});
    // Makes sure that the rule's good name was resolved to GoodWood; otherwise the lights check
    // below would prove nothing about wood.
    ASSERT_EQ(GetLogicPropertiesOrDefaults().GetWealthGoodUsedForBuildingLights(), static_cast<uint32_t>(GoodWood));
    EXPECT_FALSE(part->AreLightsOn());
    workshop->GetInhabitantAspect()->WealthGoodStates[GoodWood] = 0.5f;
    EXPECT_TRUE(part->AreLightsOn());

    auto* base = static_cast<IBuildingDisplay*>(workshop->QueryDisplayPart(IBuildingDisplay::kPartId));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetClassIdentifier(), IBuildingDisplay::kPartId);
    std::vector<C2DVector> corners;
    base->GetBlockingCorners(corners);
    EXPECT_EQ(corners, (std::vector<C2DVector>{C2DVector(300, 300), C2DVector(-300, -300)}));
    EXPECT_EQ(base->GetMaxEffectRange(), 0.0f);
    // The range comes from the gatherer's props: the workshop, whose props are not of that kind,
    // answered 0 above. The reference stays valid because the world holds the props by pointer.
    auto& hunters = AddTyped<CGathererBuildingProperties>(TypeLastBuilding, "B_Hunters", kHouseXml);
    hunters.Class = CUpgradableBuilding::kClassId;
    hunters.MaxEffectRange = 2500.0f;
    auto* lodge = Make<CUpgradableBuilding>(TypeLastBuilding, C2DVector(8000, 8000));
    ASSERT_NE(lodge, nullptr);
    auto* lodgePart = static_cast<IBuildingDisplay*>(lodge->QueryDisplayPart(IBuildingDisplay::kPartId));
    EXPECT_EQ(lodgePart->GetMaxEffectRange(), 2500.0f);
    // The positions come from the search in force, asked for the building.
    std::vector<C2DVector> positions;
    // This call runs with the search that was in force before the test installs its own. The
    // comparison at the end allows only the two points of the test's search.
    lodgePart->GetEffectRangePositions(positions);
    // The test's search packs the type and the player into the first point and the building's
    // position into the second, so one comparison shows all the arguments it was given.
    const IBuildingDisplay::EffectRangeSearch previous = IBuildingDisplay::SetEffectRangeSearch(
        [](uint32_t type, int32_t player, const C2DVector& at, std::vector<C2DVector>& out) {
            out.push_back(C2DVector(static_cast<float>(type), static_cast<float>(player)));
            out.push_back(at);
        });
    lodgePart->GetEffectRangePositions(positions);
    // The search is static and outlives this test, so the previous one goes back before the
    // expectation is checked.
    IBuildingDisplay::SetEffectRangeSearch(previous);
    EXPECT_EQ(positions, (std::vector<C2DVector>{C2DVector(static_cast<float>(TypeLastBuilding), 1), lodge->Position}));
}

// A knock-down ends the inhabitants' mourning: the player no longer counts
// the building's dead workers.
TEST_F(UpgradableBuildingTest, AKnockDownEndsTheMourning) {
    CUpgradableBuilding* workshop = Workshop();
    CBuildingInhabitantAspect* aspect = workshop->GetInhabitantAspect();
    ASSERT_NE(aspect, nullptr);
    // A minute is far longer than the one turn run below, so the mourning can end only through the
    // knock-down and not by running out.
    aspect->WorkerMourningDurationMS = 60000;
    aspect->SetWorkersInMourning(2);
    ASSERT_EQ(Status().BuildingWithDeceasedWorkers, 2u);
    workshop->SetWaitingForKnockDown(true);
    workshop->ExecuteTurn();
    EXPECT_EQ(aspect->WorkersInMourning, 0u);
    EXPECT_EQ(Status().BuildingWithDeceasedWorkers, 0u);
}

// A turn is a tenth of a second, so one worker adds 0.1 / 10 = 0.01 a turn and two add 0.02. After
// 49 turns the progress is 0.98. The test then runs two turns rather than one, since a sum of
// rounded floats may lie just below 1 after the fiftieth.
TEST_F(UpgradableBuildingTest, TwoWorkersBuildAnUpgradeOfTenSecondsInFiftyTurns) {
    CUpgradableBuilding* workshop = Workshop();
    ASSERT_TRUE(workshop->IsUpgradable());
    workshop->RequestUpgrade();
    EXPECT_TRUE(workshop->IsBeingUpgraded());
    EXPECT_EQ(workshop->GetNumberOfUpgrades(), 1);
    EXPECT_EQ(workshop->GetUpgradeLevel(), 0);
    EXPECT_EQ(workshop->ConstructionProgress, 0.0f);
    EXPECT_FALSE(workshop->CanBeKnockedDown(false));
    // The costs already name the upgrade after the running one.
    CGoodAmounts costs;
    workshop->GetUpgradeCosts(costs);
    EXPECT_EQ(costs.GetAmount(GoodStone), 20u);

    CEntity* first = LinkedSettler(*workshop, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    CEntity* second = LinkedSettler(*workshop, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    m_Calls.Callbacks.clear();
    Turns(*workshop, 49);
    EXPECT_NEAR(workshop->UpgradeProgress, 0.98f, 1e-4f);
    EXPECT_LT(workshop->UpgradeProgress, 1.0f);
    Turns(*workshop, 2);
    EXPECT_EQ(workshop->UpgradeProgress, 1.0f);
    EXPECT_EQ(workshop->GetUpgradeLevel(), 1);
    EXPECT_EQ(workshop->Health, 200);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*workshop) + ",1)"), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_OnBuildingUpgradeFinished(" + Ids(*workshop) + ",1)"), 1);
    // Finishing must let go of the workers: each loses its link to the site and gets event 0x13003
    // exactly once. A link left behind would tie the settler to a site with no work.
    for (CEntity* worker : {first, second}) {
        EXPECT_EQ(worker->ObservedEntities.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE), 0u);
        EXPECT_EQ(std::count(EventsOf(worker).begin(), EventsOf(worker).end(), 0x13003u), 1);
    }
}

// IsUpgradable and CanStartUpgradeNow answer different questions. One missing health point leaves
// the building upgradable in principle but stops a start now, and any fire or a missing storehouse
// stops it as well.
TEST_F(UpgradableBuildingTest, AnUpgradeWaitsForTheStorehouseFullHealthAndNoFire) {
    CUpgradableBuilding* workshop = Workshop();
    workshop->SetHealth(99);
    EXPECT_FALSE(workshop->CanStartUpgradeNow());
    EXPECT_TRUE(workshop->IsUpgradable(true));
    workshop->SetHealth(100);
    workshop->FireSize = 1.0f;
    EXPECT_FALSE(workshop->CanStartUpgradeNow());
    workshop->FireSize = 0.0f;
    EXPECT_TRUE(workshop->CanStartUpgradeNow());
    m_Store->Delete(false);
    EXPECT_FALSE(workshop->CanStartUpgradeNow());
    workshop->RequestUpgrade();
    EXPECT_EQ(workshop->NumberOfUpgrades, 0);
}

// The well's type gives no SecondsToUpgrade, so the duration is 0. Such an upgrade must jump
// straight to 1 on its first turn instead of dividing by the duration, and it needs no settler at
// the site.
TEST_F(UpgradableBuildingTest, AWorkerLessUpgradeOfNoSecondsFinishesOnTheFirstTick) {
    auto* well = Make<CWorkerLessUpgradableBuilding>(TypeWell);
    ASSERT_NE(well, nullptr);
    EXPECT_FALSE(well->HasWorkers());
    well->RequestUpgrade();
    ASSERT_TRUE(well->IsBeingUpgraded());
    well->ExecuteTurn();
    EXPECT_EQ(well->UpgradeProgress, 1.0f);
    EXPECT_EQ(well->GetUpgradeLevel(), 1);
    EXPECT_EQ(well->Health, 200);
}

TEST_F(UpgradableBuildingTest, CancellingRunsTheUpgradeBackAndTakesTheLevelAway) {
    // Nobody works on the well's upgrade: only the display hears of it.
    auto* well = Make<CWorkerLessUpgradableBuilding>(TypeWell, C2DVector(8000, 8000));
    // The longer duration is set after the well was made and still applies, because the building
    // reads it from its type when needed.
    static_cast<CUpgradableBuildingProps&>(*m_Props[TypeWell]).SecondsToUpgrade = 10.0f;
    well->RequestUpgrade();
    well->CancelUpgradeIfPossible();
    EXPECT_TRUE(well->IsCancellingUpgradeDisplay);
    EXPECT_FALSE(well->IsCancellingUpgrade);
    EXPECT_EQ(well->NumberOfUpgrades, 1);

    // The storehouse's builder is still on its way: the upgrade goes at once.
    CUpgradableBuilding* workshop = Workshop();
    workshop->RequestUpgrade();
    // The request itself linked this builder to the workshop, so the test finds it among the
    // observers and does not create it.
    CEntity* approaching =
        m_Manager->LookupEntityByID(workshop->ObserverEntities.GetLast(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE));
    ASSERT_NE(approaching, nullptr);
    m_Calls.Callbacks.clear();
    workshop->CancelUpgradeIfPossible();
    EXPECT_EQ(workshop->NumberOfUpgrades, 0);
    EXPECT_EQ(workshop->UpgradeProgress, 1.0f);
    EXPECT_EQ(approaching->ObservedEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(m_Calls.Count("GameCallback_Feedback_BuildingDowngraded(" + std::to_string(workshop->GetID()) + ",0)"), 1);

    // A builder at work takes the upgrade down again, turn by turn.
    workshop->RequestUpgrade();
    // This settler is linked as already at work, beside the builder that the new request has sent
    // on its way. Cancelling now has progress to undo, so it cannot finish at once as above.
    CEntity* builder = LinkedSettler(*workshop, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    Turns(*workshop, 5);  // 0.05: only the builder at work counts
    const float reached = workshop->UpgradeProgress;
    EXPECT_GT(reached, 0.0f);
    workshop->CancelUpgradeIfPossible();
    EXPECT_TRUE(workshop->IsCancellingUpgrade);
    EXPECT_FALSE(workshop->IsBeingUpgraded());
    workshop->ExecuteTurn();
    EXPECT_LT(workshop->UpgradeProgress, reached);
    // The first cancel recorded the same downgrade text, so without this the count below would be
    // 2.
    m_Calls.Callbacks.clear();
    Turns(*workshop, 20);
    // Having run down to nothing, the progress is set to 1 again, the value for no running
    // upgrade, and only then is the level gone.
    EXPECT_EQ(workshop->UpgradeProgress, 1.0f);
    EXPECT_EQ(workshop->NumberOfUpgrades, 0);
    EXPECT_FALSE(workshop->IsCancellingUpgrade);
    EXPECT_LE(workshop->Health, 100);
    EXPECT_EQ(m_Calls.Count("GameCallback_Feedback_BuildingDowngraded(" + std::to_string(workshop->GetID()) + ",0)"), 1);
    // One builder was sent away: the approaching one first.
    EXPECT_EQ(workshop->ObserverEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(std::count(EventsOf(builder).begin(), EventsOf(builder).end(), 0x13002u), 0);
}

// Such a building refuses the player's upgrade and starts its own during ExecuteTurn. Only the
// gold of the cost counts: 99 is short of 100, while 130 starts the upgrade and leaves 30. The 10
// wood of the same cost does not hold it back.
TEST_F(UpgradableBuildingTest, AnAutomaticBuildingUpgradesWhenItsGoldCoversTheCost) {
    static_cast<CUpgradableBuildingProps&>(*m_Props[TypeWorkshop]).IsAutomaticallyUpgradable = true;
    CUpgradableBuilding* workshop = Workshop();
    EXPECT_FALSE(workshop->IsUpgradable(true));
    workshop->EarnedGold = 99;
    workshop->ExecuteTurn();
    EXPECT_EQ(workshop->NumberOfUpgrades, 0);
    workshop->EarnedGold = 130;
    m_Calls.Callbacks.clear();
    workshop->ExecuteTurn();
    EXPECT_EQ(workshop->NumberOfUpgrades, 1);
    EXPECT_EQ(workshop->EarnedGold, 30u);
    LinkedSettler(*workshop, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    Turns(*workshop, 101);  // 0.01 a turn, summed in single precision
    // An automatic upgrade reports its end through its own callback, and the one for a requested
    // upgrade must stay silent.
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_BuildingAutomaticallyUpgraded(" + Ids(*workshop) + ",1)"), 1);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*workshop) + ",1)"), 0);
}

// The worker who was linked first keeps the job. The other two are detached and get event 0x13002
// once each, and the count of destroyed floors returns to 0.
TEST_F(UpgradableBuildingTest, AfterARepairALevelZeroBuildingKeepsOneWorker) {
    CUpgradableBuilding* workshop = Workshop();
    std::vector<CEntity*> workers;
    for (int i = 0; i < 3; ++i) workers.push_back(LinkedSettler(*workshop, ATTACHMENT_WORKER_WORKPLACE));
    workshop->NrOfFloorsDestroyed = 2;
    workshop->OnRepairComplete();
    EXPECT_EQ(workshop->NrOfFloorsDestroyed, 0u);
    EXPECT_EQ(workshop->ObserverEntities.Count(ATTACHMENT_WORKER_WORKPLACE), 1u);
    EXPECT_EQ(workers[0]->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), workshop->GetID());
    for (CEntity* sent : {workers[1], workers[2]}) {
        EXPECT_EQ(std::count(EventsOf(sent).begin(), EventsOf(sent).end(), 0x13002u), 1);
    }
}

// The sum runs over the levels already built: level 2 stands for cost entries 0 and 1. The rule
// from SetUp then halves each amount.
TEST_F(UpgradableBuildingTest, KnockDownCompensationAddsEveryLevelsCostsWithoutGold) {
    CUpgradableBuilding* workshop = Workshop();
    workshop->SetUpgradeLevel(2);
    CGoodAmounts compensation;
    workshop->GetKnockDownCompensation(compensation);
    // The house costs nothing; level 0 wood 10 (gold left out), level 1 stone 20.
    EXPECT_EQ(compensation.Amounts, (std::vector<CGoodAmount>{{GoodWood, 5}, {GoodStone, 10}}));
}

TEST_F(UpgradableBuildingTest, ACountAboveTheTypesLevelsIsCappedToTheRealLevels) {
    // A saved state may name any count; the knock-down must not walk them all.
    CUpgradableBuilding* workshop = Workshop();
    // The field is written directly, past SetUpgradeLevel, as loading a state would do. The
    // compensation has to bound its own loop, because it may run before InitEntityAfterLoad has
    // lowered the count to 2.
    workshop->NumberOfUpgrades = INT32_MAX;
    CGoodAmounts compensation;
    workshop->GetKnockDownCompensation(compensation);
    EXPECT_EQ(compensation.Amounts, (std::vector<CGoodAmount>{{GoodWood, 5}, {GoodStone, 10}}));
    workshop->InitEntityAfterLoad();
    EXPECT_EQ(workshop->NumberOfUpgrades, 2);
    workshop->SetUpgradeLevel(INT32_MAX);
    EXPECT_EQ(workshop->GetUpgradeLevel(), 2);
    // The health is computed from the capped level, 100 * (2 + 1), so the huge count cannot
    // overflow it.
    EXPECT_EQ(workshop->Health, 300);
}

// Writes a building as text, spoils one value and reads it into a fresh entity. The block name and
// version must be the same on both sides.
TEST_F(UpgradableBuildingTest, StoredStateAndPropsChecks) {
    CUpgradableBuilding* workshop = Workshop();
    workshop->RequestUpgrade();
    workshop->NrOfFloorsDestroyed = 3;
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        workshop->Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    for (const char* member : {"NumberOfUpgrades", "UpgradeProgress", "NrOfFloorsDestroyed", "CanStartUpgrade"}) {
        EXPECT_NE(text.find(member), std::string::npos) << member;
    }
    // A progress that is no number reads as none running.
    const size_t at = text.find("<UpgradeProgress>");
    // Replaces everything from the opening tag up to the closing tag, which stays, so the text is
    // still well formed.
    text.replace(at, text.find("</UpgradeProgress>") - at, "<UpgradeProgress>nan");
    // This entity is never initialised from a creator, so the test deletes it by hand at the end.
    auto* copy = dynamic_cast<CUpgradableBuilding*>(NewEntityOfClass(CUpgradableBuilding::kClassId));
    auto input = std::make_unique<Tw::CMemoryStream>();
    input->Write(text.data(), static_cast<uint32_t>(text.size()));
    input->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(input.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    copy->Serialize(reader.get(), 1);
    reader->EndOfBlock();
    EXPECT_EQ(copy->NumberOfUpgrades, 1);
    EXPECT_EQ(copy->NrOfFloorsDestroyed, 3u);
    // The bad progress must not spoil the rest: the other two members keep their saved values.
    EXPECT_EQ(copy->UpgradeProgress, 1.0f);
    delete copy;

    // Building props that are not upgradable: the building deletes itself.
    auto* plain = Make<CUpgradableBuilding>(TypeHouse);
    // Any of the three outcomes counts as gone. The null test has to come first, since the others
    // use the pointer.
    EXPECT_TRUE(plain == nullptr || plain->IsRemoved() || m_Manager->LookupEntityByID(plain->GetID()) != plain);
}

TEST_F(UpgradableBuildingTest, TheUpgradeManagersReachTheUpgradeAndTheCastAnswers) {
    CUpgradableBuilding* workshop = Workshop();
    // The GUI's test: an upgradable building, never the headquarters.
    CGUIInterface gui;
    EXPECT_TRUE(gui.CanUpgradeBuilding(workshop->GetID()));
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000));
    ASSERT_TRUE(keep->IsUpgradable());
    // The keep passes IsUpgradable just before, so the refusal comes from its Headquarters
    // category and not from its state.
    EXPECT_FALSE(gui.CanUpgradeBuilding(keep->GetID()));
    EXPECT_FALSE(gui.CanUpgradeBuilding(Build(TypeHouse, C2DVector(2000, 2000))->GetID()));
    IUpgradableBuilding* upgradable = workshop;
    EXPECT_TRUE(upgradable->CanStartUpgrade(0, false));
    upgradable->StartUpgrade(0);
    EXPECT_EQ(workshop->NumberOfUpgrades, 1);
    // While an upgrade runs, the flag decides: with false the running upgrade blocks another
    // start, with true it does not.
    EXPECT_FALSE(upgradable->CanStartUpgrade(0, false));
    EXPECT_TRUE(upgradable->CanStartUpgrade(0, true));
    EXPECT_EQ(CastEntityToUpgradableBuilding(workshop), workshop);
    EXPECT_EQ(CastEntityToUpgradableBuilding(Build(TypeHouse)), nullptr);
    EXPECT_EQ(CastEntityToUpgradableBuilding(nullptr), nullptr);
}

}  // namespace
}  // namespace BuildingTest
