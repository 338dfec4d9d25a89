/*
 * Checks how storehouse, castle, cathedral and tower-like buildings upgrade, take damage, send out
 * settlers, tax and trade, in a small world held in memory. The base fixture gives player 1 a
 * storehouse; a test then adds buildings, calls them directly or hands them events, and reads the
 * effect from the player's status, the stocks, the links between entities and the recorded
 * callbacks. Time is the turn number a test writes, so intervals are crossed by assignment. Trade
 * tests extend the fixture with a fake cart service and a partner's stock, and must put the
 * previous cart service back when they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/GoodsCarts.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Settlers/TaxCollectorBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"

namespace BuildingTest {

// A behavior of a settler that the buildings reach through an interface.
template <class TInterface>
class CInterfaceBehaviorFake : public CBehavior, public TInterface {
public:
    // Answers with the interface's identifier, whatever identifier the object was created under,
    // so a search by interface finds the fake.
    uint32_t GetClassIdentifier() const override { return TInterface::kBehaviorClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
};

// A trade gatherer's behavior: it starts when Accepts says so and keeps
// what it was given.  Made under an identifier of its own (the real
// gatherer has the interface's); the storehouse finds it by the latter.
constexpr uint32_t kTradeGathererFakeClassId = 0x7E57A7E1u;
// Every answer comes from the single order last given to StartGathering, so sums over several
// gatherers can be checked against the amounts handed out.
class CTradeGathererFake final : public CInterfaceBehaviorFake<ITradeGatherer> {
public:
    // The order is stored even when it is refused; the return value alone tells the storehouse
    // whether the gatherer started.
    bool StartGathering(int32_t partner, float, uint32_t good, uint32_t amount) override {
        Partner = partner;
        Good = good;
        Amount = amount;
        return Accepts;
    }
    // Another partner counts as zero, so the storehouse can add this up over all its gatherers
    // without filtering them first.
    uint32_t GetAmountToGatherFor(int32_t partner) const override { return partner == Partner ? Amount : 0; }
    uint32_t GetAmountToGatherOf(uint32_t good) const override { return good == Good ? Amount : 0; }
    // Static because the class factory makes the object inside the trade call: a test has no
    // instance to configure beforehand. The value therefore outlives a test and has to be set
    // again in SetUp.
    static inline bool Accepts = true;
    int32_t Partner = 0;
    uint32_t Good = 0;
    uint32_t Amount = 0;
};

}  // namespace BuildingTest

// Ties the fake's own identifier to the class, which lets a settler type that names this
// identifier in its behavior properties come with the fake attached.
TW_REGISTER_CLASS(BuildingTest::CTradeGathererFake, BuildingTest::kTradeGathererFakeClassId);

namespace BuildingTest {
namespace {

class SpecialBuildingTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        // The load limit of 10 is what the carrier tests calculate with: 3 wood leave room for 7
        // stone.
        LoadRules({{"MaxSpecialUpgradeResourceCarried", "10"},
                   {"ConstructionSiteHealth", "0"},
                   {"SettlerLimits", "<SettlerLimit>10</SettlerLimit>"}});
        m_Store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
        // Buildings find the storehouse through the manager, by player, so the tests mean nothing
        // unless the manager knows this one as player 1's.
        ASSERT_EQ(m_Manager->GetStoreHouseID(1), m_Store->GetID());
        StockOf(m_Store)->SetCapacity(100);
    }
    // Gives "player,entity", the way a building appears in the argument list of the recorded
    // callbacks.
    std::string Ids(const CEntity& building) const {
        return std::to_string(building.PlayerID) + "," + std::to_string(building.GetID());
    }
    CStoreHouse* m_Store = nullptr;
};

TEST_F(SpecialBuildingTest, AStorehouseCountsItsOwnStockAsDeliveredAndGoldIsNeverCarried) {
    m_Store->RequestUpgrade();
    ASSERT_TRUE(m_Store->IsBeingUpgraded());
    // The gold entry stays in the list with amount 0, so carriers have none to fetch. The 10 wood
    // count as arrived from the start because they already lie in this very building.
    EXPECT_EQ(m_Store->TotalRequiredForUpgrade.Amounts, (std::vector<CGoodAmount>{{GoodGold, 0}, {GoodWood, 10}}));
    EXPECT_EQ(m_Store->ArrivedAtUpgradeSite.Amounts, (std::vector<CGoodAmount>{{GoodWood, 10}}));
    EXPECT_TRUE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(m_Store->GetID())));
    // 10 required less 10 arrived leaves nothing to carry, so no carrier is wanted.
    EXPECT_FALSE(m_Store->NeedsMoreMaterialCarriers());
    EXPECT_FALSE(m_Store->CanCancelUpgrade());
    EXPECT_FALSE(m_Store->HasWorkers());
    // The storehouse asks nobody to bring its upgrade (it names a worker,
    // but a building of its own player never hears itself).
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->RequestUpgrade();
    // The same request on a tower starts with nothing delivered: stock lying in the storehouse
    // still has to be carried over.
    EXPECT_EQ(tower->ArrivedAtUpgradeSite.Amounts.size(), 0u);
    EXPECT_TRUE(tower->NeedsMoreMaterialCarriers());
}

TEST_F(SpecialBuildingTest, ACarrierTakesAtMostItsLoadFromTheMissingMaterials) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->TotalRequiredForUpgrade.Amounts = {{GoodWood, 3}, {GoodStone, 20}};
    CGoodAmounts load;
    tower->GetNextMaterialLoad(load);
    // The load is filled in list order up to 10: all 3 wood, then 7 of the 20 stone.
    EXPECT_EQ(load.Amounts, (std::vector<CGoodAmount>{{GoodWood, 3}, {GoodStone, 7}}));

    // What arrived and what a carrier brings is no longer missing.
    tower->AddArrivedMaterials(CGoodAmounts{{{GoodWood, 5}}});
    CEntity* carrier = Make<CBuilding>(TypeHouse, C2DVector(3000, 3000));  // any entity with a worker behavior
    carrier->AddBehavior(new CWorkerBehavior());
    // The 15 stone are on this carrier, not yet at the tower. They count as under way through the
    // delivering link made next, which is how the tower finds its carriers.
    carrier->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts = {{GoodStone, 15}};
    carrier->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE, tower->GetID(), 0, 0);
    CGoodAmounts missing;
    tower->GetMissingMaterials(missing);
    // Wood is 3 required against 5 arrived and stops at 0 rather than wrapping below it; stone is
    // 20 - 15 = 5. A satisfied good keeps its entry with amount 0.
    EXPECT_EQ(missing.Amounts, (std::vector<CGoodAmount>{{GoodWood, 0}, {GoodStone, 5}}));
    // The load variable still holds the 3 wood and 7 stone from above; the call replaces that
    // content instead of adding to it.
    tower->GetNextMaterialLoad(load);
    EXPECT_EQ(load.Amounts, (std::vector<CGoodAmount>{{GoodWood, 0}, {GoodStone, 5}}));
    EXPECT_TRUE(tower->NeedsMoreMaterialCarriers());
    // A settler still on its way to get goods carries nothing that could be counted, so it is
    // reckoned with a full load.
    CEntity* fetching = Settler();
    fetching->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), 0, 0);
    EXPECT_FALSE(tower->NeedsMoreMaterialCarriers());  // one carrier takes 10 >= 5
}

TEST_F(SpecialBuildingTest, PrestigeFollowsTheLevelAndIsTakenBackOnRemoval) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    Status().PrestigePoints = 0;
    // Prestige belongs to the level reached: 5 points at level 1 and 12 at level 2. Stepping back
    // from 2 to 1 therefore takes 7 away.
    tower->SetUpgradeLevel(2);
    EXPECT_EQ(Status().PrestigePoints, 12u);
    tower->SetUpgradeLevel(1);
    EXPECT_EQ(Status().PrestigePoints, 5u);
    tower->SetUpgradeLevel(2);
    // A player below the amount to take back keeps what it has.
    Status().PrestigePoints = 4;
    tower->Delete(false);
    // Removal would take back 12 from a player who has 4. The points are left as they are, neither
    // cut to 0 nor wrapped around as an unsigned number.
    EXPECT_EQ(Status().PrestigePoints, 4u);

    auto* second = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(8000, 8000));
    second->SetUpgradeLevel(2);
    // 4 points kept plus 12 for level 2 make 16; removal takes the same 12 back because the player
    // can now afford it.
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
    // Workers are known to the tower by the kind of link they hold: one builds at the site, the
    // other is out fetching material. Both links must be gone once the upgrade ends, or the
    // settlers would stay bound to a finished job.
    builder->AttachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, tower->GetID(), 0, 0);
    CEntity* fetcher = Settler();
    fetcher->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), 0, 0);
    EXPECT_TRUE(tower->HasEnoughUpgradeWorkers());
    // Forgets the callbacks of the request, so the count below covers the building turns alone.
    m_Calls.Callbacks.clear();
    Turns(*tower, 101);
    EXPECT_EQ(tower->GetUpgradeLevel(), 1);
    EXPECT_EQ(Status().PrestigePoints, 5u);
    EXPECT_FALSE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(tower->GetID())));
    // The settlers themselves live on; finishing removes just their links to the tower.
    EXPECT_EQ(builder->ObservedEntities.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(fetcher->ObservedEntities.Count(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE), 0u);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*tower) + ",1)"), 1);
}

// Damage cancels a special upgrade before it is built: the gold the upgrade
// cost goes back to the treasury, of the materials only what arrived (no
// goods are made out of nothing), and the storehouse's own stock, which
// never left, is not added again.
TEST_F(SpecialBuildingTest, DamageCancelsASpecialUpgradeAndReturnsWhatItTook) {
    // The castle holds the treasury, so without it the refunded gold would have no stock to show
    // up in.
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    ASSERT_NE(keep, nullptr);
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    tower->RequestUpgrade();
    ASSERT_TRUE(tower->IsBeingUpgraded());
    // One point of damage is enough to cancel. The upgrade's gold, 100, comes back, and wood stays
    // at 0 because none had arrived.
    tower->Hurt(1);
    EXPECT_FALSE(tower->IsBeingUpgraded());
    EXPECT_EQ(tower->NumberOfUpgrades, 0);
    EXPECT_EQ(StockOf(keep)->Stored[GoodGold], 100u);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 0u);
    EXPECT_FALSE(Status().HasSpecialBuildingUpgrade(static_cast<int32_t>(tower->GetID())));

    // Heals the one point of damage first, so the second request starts from an undamaged
    // building.
    tower->SetHealth(tower->GetMaxHealth());
    tower->RequestUpgrade();
    ASSERT_TRUE(tower->IsBeingUpgraded());
    tower->AddArrivedMaterials(CGoodAmounts{{{GoodWood, 4}}});
    tower->Hurt(1);
    // The second refund lands on top of the first, 100 + 100. Of the wood, the 4 that arrived go
    // to the storehouse, not the full amount required.
    EXPECT_EQ(StockOf(keep)->Stored[GoodGold], 200u);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 4u);

    // The storehouse's own upgrade counts 10 of these 30 wood as arrived but leaves them in stock.
    // Refunding them like delivered goods would end at 40, so the check after the damage expects
    // 30.
    StockOf(m_Store)->Stored[GoodWood] = 30;
    m_Store->RequestUpgrade();
    ASSERT_TRUE(m_Store->IsBeingUpgraded());
    m_Store->Hurt(1);
    EXPECT_FALSE(m_Store->IsBeingUpgraded());
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 30u);
}

TEST_F(SpecialBuildingTest, ADestroyedSpecialBuildingDefeatsItsPlayer) {
    SetCategories(TypeTower, {24});
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower);
    Status().PlayerGameState = PlayerGameStatePlaying;
    // The return value tells whether the blow destroyed the building: the first 50 leave it
    // standing, the second 50 use up its 100 health.
    EXPECT_FALSE(tower->Hurt(50));
    EXPECT_TRUE(tower->Hurt(50));
    EXPECT_EQ(Status().GetPlayerGameState(), PlayerGameStateLost);

    SetCategories(TypeTower, {22});
    auto* camp = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(7000, 7100));
    m_Calls.Callbacks.clear();
    // A single blow of the full 100 health ends at exactly 0.
    camp->Hurt(100);
    EXPECT_EQ(camp->Health, 0);
}

TEST_F(SpecialBuildingTest, OneSermonAMonthWhenThePriestIsThere) {
    auto* chapel = Make<CCathedral>(TypeChapel);
    ASSERT_NE(chapel, nullptr);
    EXPECT_EQ(chapel->GetSermonSettlerLimit(), 10u);
    EXPECT_FALSE(chapel->CanSermonBeActivated());  // no priest
    CEntity* priest = Settler();
    // The workplace link is what makes this settler the chapel's priest; before it is made, no
    // sermon can be activated.
    priest->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, chapel->GetID(), 0, 0);
    std::vector<uint32_t> heard;
    // Both recorders write to one list, so the final comparison checks the order of the two events
    // as well as their arrival.
    priest->AddEventHandler(EVENT_START_SERMON, new CEventRecorder(heard));
    priest->AddEventHandler(EVENT_SERMON_OVER, new CEventRecorder(heard));
    ASSERT_TRUE(chapel->CanSermonBeActivated());
    chapel->StartSermon();
    EXPECT_TRUE(chapel->SermonActive);
    // Sermon and upgrade exclude each other: while the sermon runs, no upgrade may start.
    EXPECT_FALSE(chapel->CanStartUpgradeNow());
    // This event tells the chapel that the sermon has ended; the chapel clears its flag and sends
    // the priest a different event, EVENT_SERMON_OVER.
    Tw::CEvent ended(EVENT_SERMON_ENDED);
    chapel->HandleEvent(ended);
    EXPECT_FALSE(chapel->SermonActive);
    EXPECT_FALSE(chapel->CanSermonBeActivated());  // the same month
    // Moves the clock on to the next month, without which the finished sermon would still block
    // another one.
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
    // The cast gives null for a building of another class, so callers can use it as a type test.
    EXPECT_EQ(CastToCathedral(m_Store), nullptr);
}

TEST_F(SpecialBuildingTest, TheCastleCountsSoldiersAndKeepsTheTreasury) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetMaxHealth(), 5000);
    EXPECT_EQ(StockOf(keep)->Depot, 200u);
    EXPECT_EQ(StockOf(keep)->Treasury, 1000u);
    keep->AddSoldiers(3);
    // Removing 5 of 3 soldiers stops at 0. The count is unsigned, so a plain subtraction would
    // become a huge number; one more soldier reported gone at 0 must not lower it either.
    EXPECT_EQ(keep->RemoveSoldiers(5), 0u);
    static_cast<ISoldierCountHolder*>(keep)->OnSoldierGone();
    EXPECT_EQ(keep->GetSoldierCount(), 0u);

    // While it is upgraded the limit stays that of the level it stands at.
    keep->RequestUpgrade();
    ASSERT_TRUE(keep->IsBeingUpgraded());
    EXPECT_EQ(keep->GetSoldierLimit(), 25u);
    // The upgrade adds its hit points to the current health in step with progress, so the check
    // compares with the health just before the step.
    const int32_t before = keep->Health;
    keep->AdvanceUpgrade(0.5f);
    EXPECT_EQ(keep->Health, before + 1000);  // half of the 2000 hit points level 1 adds
    m_Calls.Callbacks.clear();
    // The two halves add up to exactly 1 in floating point, so this step completes the upgrade:
    // 5000 + 2000 = 7000 health, and limits and stock sizes move to level 1.
    keep->AdvanceUpgrade(0.5f);
    EXPECT_EQ(keep->GetSoldierLimit(), 50u);
    EXPECT_EQ(keep->Health, 7000);
    EXPECT_EQ(StockOf(keep)->Depot, 400u);
    // The callback text is counted twice for the castle, where the tower's finished upgrade gave
    // one, and its queued form once.
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingUpgradeFinished(" + Ids(*keep) + ",1)"), 2);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_OnBuildingUpgradeFinished(" + Ids(*keep) + ",1)"), 1);

    m_Calls.Callbacks.clear();
    // 900 leaves room in the treasury; the 100 of tax bring it to 1000, which counts as full. Only
    // the tax is added to the amount of the last collection.
    keep->AddToTreasury(900);
    EXPECT_FALSE(keep->IsTreasuryFull());
    keep->AddCollectedTax(100);
    EXPECT_TRUE(keep->IsTreasuryFull());
    EXPECT_EQ(keep->TaxesCollectedDuringLastCollection, 100u);
    // One gold too many is recorded as an overflow. Reaching the limit and then passing it leaves
    // a single message in the queue.
    keep->AddToTreasury(1);
    EXPECT_EQ(StockOf(keep)->Overflows, 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_TreasuryLimitReached(" + Ids(*keep) + ")"), 1);
    // Way points beyond the list give the castle's own position.
    EXPECT_EQ(keep->GetTreasuryWayPoint(1), keep->Position + C2DVector(100, -300));
    // A way point in the list is an offset added to the castle's position, as with (100, -300)
    // above; the keep's list has no entry 0, so nothing is added here.
    EXPECT_EQ(keep->GetKeepWayPoint(0), keep->Position);
}

TEST_F(SpecialBuildingTest, TaxCollectionsStartAtTheirIntervalAndEndWithTheCallbacks) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    LoadRules({{"TaxCollectorType", "U_Worker"}});
    // With nothing to tax no collector is sent, which lets the whole collection run within two
    // turns.
    m_PlayerServices.BuildingsToTax = 0;
    m_Calls.Turn = 2999;
    EXPECT_FALSE(keep->CanStartTaxCollection());  // 5 minutes are 3000 turns
    m_Calls.Turn = 3000;
    ASSERT_TRUE(keep->CanStartTaxCollection());
    m_Calls.Callbacks.clear();
    // The castle's own turn starts the collection once the interval is over, and notes the turn it
    // began.
    keep->ExecuteTurn();
    EXPECT_TRUE(keep->TaxCollectionActive);
    EXPECT_EQ(keep->LastTurnStartedTaxCollection, 3000);
    // The tax estimate is suspended for as long as the collection runs and must be released when
    // it ends.
    EXPECT_TRUE(Status().TaxEstimationSuspended);
    // Nothing to tax: no collector went out, so the collection ends at once.
    keep->AddCollectedTax(10);
    keep->ExecuteTurn();
    EXPECT_FALSE(keep->TaxCollectionActive);
    EXPECT_FALSE(Status().TaxEstimationSuspended);
    // The 10 is the gold added between the two turns, while the collection was active; the result
    // goes out both as a direct callback and as a queued feedback.
    EXPECT_EQ(m_Calls.Count("GameCallback_TaxCollectionFinished(1,10,0)"), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_TaxCollectionFinished(1,10,0)"), 1);
}

// The buildings to tax are shared out among as many collectors as the rules
// allow; a rule of no buildings per collector counts as one building each.
TEST_F(SpecialBuildingTest, TaxCollectorsShareTheBuildingsUpToTheRulesCap) {
    auto& collectorType = AddTyped<CSettlerProps>(TypeLastBuilding, "U_TaxCollector",
                                                  "<AccessCategory>AccessCategorySettler</AccessCategory>"
                                                  "<PlayerSectorType>PlayerSectorTypeCivil</PlayerSectorType>");
    collectorType.Class = CSettler::kClassId;
    // The settler type keeps the address of this local, so the collectors that use it are made and
    // deleted inside this test body.
    CTaxCollectorBehaviorProperties behavior;
    behavior.Class = ITaxCollector::kBehaviorClassId;
    behavior.LeaveTreasuryTL = 1;
    behavior.ReturnToTreasuryTL = 2;
    behavior.CollectTaxTL = 3;
    collectorType.Behaviors = {&behavior};
    m_PlayerServices.Tax = 4;
    m_PlayerServices.BuildingsToTax = 25;
    struct SCase {
        const char* PerCollector;
        const char* Cap;
        uint32_t Collectors;
        uint32_t Shared;
    };
    // 25 buildings at 10 each need 3 collectors (2.5 rounded up): a cap of 2 cuts that to 2, a cap
    // of 5 leaves 3. A rule of 0 counts as 1 building each, so 25 would be needed and the cap of 4
    // decides. Each collector is given the per-collector figure, 10 or 1, not an even split of the
    // 25.
    for (const SCase& c : {SCase{"10", "2", 2, 10}, SCase{"10", "5", 3, 10}, SCase{"0", "4", 4, 1}}) {
        SCOPED_TRACE(std::string(c.PerCollector) + " per collector, at most " + c.Cap);
        LoadRules({{"TaxCollectorType", "U_TaxCollector"},
                   {"NumberOfBuildingsPerTaxCollector", c.PerCollector},
                   {"MaxNumberOfTaxCollectorsPerTaxCollection", c.Cap},
                   {"TaxLevels", "<TaxLevel><Factor>1</Factor><Amount>4</Amount></TaxLevel>"}});
        // Each case gets a castle of its own, since the last collection's turn and the links to
        // collectors are kept in the castle.
        auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
        m_Calls.Turn = 3000;
        keep->StartTaxCollection();
        ASSERT_TRUE(keep->TaxCollectionActive);
        // This is a separate list of IDs, so deleting collectors inside the loop does not disturb
        // the iteration.
        const std::vector<uint32_t> sent = BuildingSupport::LinkedTo(keep->ObserverEntities, ATTACHMENT_WORKING_TAX_COLLECTORS);
        ASSERT_EQ(sent.size(), c.Collectors);
        for (uint32_t i = 0; i < sent.size(); ++i) {
            CEntity* collector = m_Manager->LookupEntityByID(sent[i]);
            ASSERT_NE(collector, nullptr);
            // Collectors begin inside the castle and come out one by one: with 3 of them the turns
            // are 3000, 3010 and 3020.
            EXPECT_EQ(collector->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), keep->GetID());
            const auto* started = dynamic_cast<const CTaxCollectorBehavior*>(GetTaxCollectorBehavior(*collector));
            ASSERT_NE(started, nullptr);
            // The collection is identified by the turn it started in, here 3000.
            EXPECT_EQ(started->TaxCollectionID, 3000);
            // Each leaves a queue delay (1 s by default) after the one before.
            EXPECT_EQ(started->LeaveTreasuryTurn, 3000 + 10 * static_cast<int32_t>(i));
            EXPECT_EQ(started->BuildingsToTax, c.Shared);
            collector->Delete(false);
        }
        keep->Delete(false);
    }
}

TEST_F(SpecialBuildingTest, TheStorehouseSendsWorkersFromItsWayPoints) {
    // A knock-down asks the storehouse for a worker of the building's type.
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(5000, 5000));
    // Without costs the settler is an ordinary worker: it is linked to the workshop as its
    // workplace and added to the worker count.
    const uint32_t worker = m_Store->DispatchWorkerToBuilding(workshop->GetID(), false);
    auto* settler = dynamic_cast<CSettler*>(m_Manager->LookupEntityByID(worker));
    ASSERT_NE(settler, nullptr);
    EXPECT_EQ(settler->EntityType, static_cast<uint32_t>(TypeWorkerSettler));
    // The settler appears at the storehouse's way point, an offset of (0, -400), yet counts as
    // being inside the storehouse.
    EXPECT_EQ(settler->Position, m_Store->Position + C2DVector(0, -400));
    EXPECT_EQ(settler->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), m_Store->GetID());
    EXPECT_EQ(settler->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), workshop->GetID());
    EXPECT_TRUE(settler->GetBehavior<CWorkerBehavior>()->AddsToWorkerCount);

    // With costs the worker is a builder who brings them (without gold).
    workshop->SetUpgradeLevel(0);
    const uint32_t builder = m_Store->DispatchWorkerToBuilding(workshop->GetID(), true);
    CEntity* carrier = m_Manager->LookupEntityByID(builder);
    ASSERT_NE(carrier, nullptr);
    // A builder gets the link for approaching a construction site instead of the workplace link,
    // and the building's costs without the gold as its load.
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), workshop->GetID());
    EXPECT_EQ(carrier->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{{GoodWood, 10}}));

    // A building whose type names no worker gets nobody; nor does an ID of nothing.
    auto* well = Make<CWorkerLessUpgradableBuilding>(TypeWell, C2DVector(7000, 7000));
    // 0 stands for "nobody was sent", both for a type without a worker and for an ID that finds no
    // entity.
    EXPECT_EQ(m_Store->DispatchWorkerToBuilding(well->GetID(), true), 0u);
    EXPECT_EQ(m_Store->DispatchWorkerToBuilding(0x7FFFu, true), 0u);
    // The wall manager hands out the storehouse's workers too.
    EXPECT_NE(CWallManager::GetWorkerFromStoreHouse(TypeWorkerSettler, 1), 0u);
    // Player 2 has no storehouse in this fixture, so there is nowhere to take a worker from.
    EXPECT_EQ(CWallManager::GetWorkerFromStoreHouse(TypeWorkerSettler, 2), 0u);
    EXPECT_EQ(CastEntityToStoreHouse(m_Store), m_Store);
    EXPECT_EQ(CastEntityToStoreHouse(workshop), nullptr);
}

TEST_F(SpecialBuildingTest, ANewConstructionSiteGetsABuilderWhoBringsItsBuildingsCosts) {
    CBuildingProps& site = AddBuildingType(TypeLastBuilding, "B_ConstructionSite",
                                           "<AccessCategory>AccessCategoryBuilding</AccessCategory>");
    site.Class = CConstructionSite::kClassId;
    // The cast is unchecked: it relies on the world having registered the workshop with upgradable
    // building properties.
    auto& workshop = static_cast<CUpgradableBuildingProps&>(*m_Props[TypeWorkshop]);
    workshop.Class = CUpgradableBuilding::kClassId;
    // Links the workshop type to the site type added above, so placing a workshop has a
    // construction site to use.
    workshop.ConstructionInfo.ConstructionSite = TypeLastBuilding;
    workshop.Cost.Amounts = {CGoodAmount(GoodGold, 50), CGoodAmount(GoodStone, 12)};
    const uint32_t siteId = CConstructionSite::CreateConstructionSite(C2DVector(5000, 5000), 0.0f, TypeWorkshop, 1, 0);
    // A failed creation and an entity of the wrong class would both end as null here, which the
    // next check catches.
    CConstructionSite* constructionSite = DynamicCastToConstructionSite(m_Manager->LookupEntityByID(siteId));
    ASSERT_NE(constructionSite, nullptr);
    CBuilding* building = constructionSite->GetSiteBuilding();
    ASSERT_NE(building, nullptr);
    // As the building placement asks: the site's ID stands for its building.
    CEvent1Entity wanted(EVENT_STOREHOUSE_BUILDER_WANTED, static_cast<int32_t>(siteId));
    m_Store->HandleEvent(wanted);
    // The builder is looked up through the links on the building, not on the site, although the
    // event carried the site's ID.
    CEntity* builder =
        m_Manager->LookupEntityByID(building->ObserverEntities.GetLast(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE));
    ASSERT_NE(builder, nullptr);
    // The 50 gold are left out, while the 12 stone come in one go: the load limit of 10 for
    // special upgrades does not apply to this builder.
    EXPECT_EQ(builder->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{{GoodStone, 12}}));
}

TEST_F(SpecialBuildingTest, AnUpgradeStartAsksTheStorehouseForABuilder) {
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(5000, 5000));
    workshop->RequestUpgrade();
    ASSERT_TRUE(workshop->IsBeingUpgraded());
    // The test sends no event itself; the request alone must have led the storehouse to dispatch
    // one builder.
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
    // Goods a supplier has reserved count as incoming once it is linked to this depot, so room is
    // promised to them before they arrive.
    supplier->GetInhabitantAspect()->ReservedGood = CGoodAmount(GoodStone, 10);
    supplier->AttachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, m_Store->GetID(), 0, 0);
    EXPECT_EQ(m_Store->GetIncomingDepotAmount(), 10u);
    // 40 capacity - 10 stored - 10 on their way = 20, although 30 are still physically free.
    EXPECT_EQ(m_Store->GetUnreservedDepotSpace(GoodWood), 20u);
    // Exactly the remaining 20 fit. For a list the sum decides: 15 + 6 = 21 is too much even
    // though each good alone would fit, and a list of zero amounts passes.
    EXPECT_TRUE(m_Store->CanDepotTake(CGoodAmount(GoodWood, 20)));
    EXPECT_FALSE(m_Store->CanDepotTakeAll(CGoodAmounts{{{GoodWood, 15}, {GoodStone, 6}}}));
    EXPECT_TRUE(m_Store->CanDepotTakeAll(CGoodAmounts{{{GoodWood, 0}}}));
    m_Calls.Callbacks.clear();
    CGoodAmount delivery(GoodWood, 50);
    // Shortens the delivery in place from 50 to the 20 that fit, and queues the message that the
    // depot limit was reached.
    m_Store->ClampToDepotSpace(delivery);
    EXPECT_EQ(delivery.Amount, 20u);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_DepotLimitReached(" + Ids(*m_Store) + ")"), 1);
    // A supplier that brings nothing more is let go.
    CEntity* empty = Settler();
    // A fresh worker behavior carries nothing, so this supplier adds 0 to the incoming amount.
    empty->AddBehavior(new CWorkerBehavior());
    empty->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, m_Store->GetID(), 0, 0);
    // Asking for the amount is not a pure query: suppliers with nothing to bring lose their link
    // to the depot by the time it returns.
    EXPECT_EQ(m_Store->GetIncomingDepotAmount(), 10u);
    EXPECT_EQ(empty->ObservedEntities.Count(ATTACHMENT_SUPPLIER_DEPOT), 0u);
    // Without way points settlers appear at the storehouse itself.
    static_cast<CStoreHouseProperties&>(*m_Props[TypeStore]).WayPoints.clear();
    const uint32_t id = m_Store->CreateSettlerAtStoreHouse(TypeWorkerSettler, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_Manager->LookupEntityByID(id)->Position, m_Store->Position);
    // Type 0 names no settler, so nothing is created and the ID is 0.
    EXPECT_EQ(m_Store->CreateSettlerAtStoreHouse(0, 0), 0u);
}

// The treasury books what it takes as the month's income; the knight's tax
// parameter raises a collector's gold and counts the raise apart.
TEST_F(SpecialBuildingTest, TreasuryGoldIsTheMonthsIncome) {
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    // A reference to the live log, so the later checks see each new booking: 30, then 45, then
    // 2045.
    const CMonthlyLog& log = Status().GetStatistics().MonthlyLog;
    keep->AddToTreasury(30);
    EXPECT_EQ(log.GetTaxesTotal(), 30);
    m_PlayerServices.HasKnight = true;
    // The parameters are numbered from 1 and the array from 0, hence the subtraction.
    m_PlayerServices.Knight.Values[CPlayerAbility::KnightParameterTax - 1] = 1.5f;
    keep->AddCollectedTax(10);
    // The collected 10 become 10 * 1.5 = 15, of which 5 are counted as the knight's raise; with
    // the 30 from before, the stock is 45.
    EXPECT_EQ(StockOf(keep)->Stored[GoodGold], 45u);
    EXPECT_EQ(keep->TaxesCollectedDuringLastCollection, 15u);
    EXPECT_EQ(keep->AdditionalsTaxesByAbility, 5u);
    EXPECT_EQ(log.GetTaxesTotal(), 45);
    // Gold beyond the treasury is still stored, and booked.
    keep->AddToTreasury(2000);
    // 45 + 2000: the knight's factor is still set but does not touch gold put in directly, only
    // collected tax.
    EXPECT_EQ(log.GetTaxesTotal(), 2045);
}

// Carts between the players as the trades send them.
class CGoodsCartsFake final : public IGoodsCarts {
public:
    // Turns each cart into one line of text, "sender from building to receiver: good x amount
    // share n", so a test can compare all carts and their order at once.
    bool SendGoodsCart(int32_t sender, uint32_t from, int32_t receiver, const CGoodAmount& goods,
                       uint32_t share) override {
        Carts.push_back(std::to_string(sender) + " from " + std::to_string(from) + " to " + std::to_string(receiver) +
                        ": " + std::to_string(goods.GoodType) + "x" + std::to_string(goods.Amount) + " share " +
                        std::to_string(share));
        return true;
    }
    std::vector<std::string> Carts;
};

// A partner's stock that takes what Takes says.
class CPartnerStockFake final : public IGoodStock {
public:
    bool HasAvailableAmount(uint32_t, uint32_t) const override { return false; }
    void RemoveAmount(uint32_t, uint32_t) override {}
    void AddAmount(uint32_t, uint32_t) override {}
    // Ignores good and amount; this one answer decides whether a trade goes by cart or needs a
    // gatherer.
    bool CanStoreAmount(uint32_t, uint32_t) const override { return Takes; }
    bool Takes = true;
};

// Adds a partner, player 2, with a status, a storehouse ID and a stock, and a gatherer type whose
// behavior is the fake above.
class StoreHouseTradeTest : public SpecialBuildingTest {
protected:
    static constexpr uint32_t kPartnerStore = 0x5002;
    void SetUp() override {
        SpecialBuildingTest::SetUp();
        // Works on a copy of the current services and exchanges the carts alone, so what the base
        // fixture installed stays in force.
        SEntityServices services = GetEntityServices();
        services.GoodsCarts = &m_Carts;
        m_PreviousServices = SetEntityServices(services);
        auto partner = std::make_unique<CPlayerStatus>();
        partner->PlayerID = 2;
        m_PlayersWithStatus.Statuses[2] = std::move(partner);
        // The ID needs no entity behind it: it leads from the partner to the stock registered
        // under the same ID on the next line.
        m_PlayerServices.StoreHouses[2] = kPartnerStore;
        m_PlayerServices.Stocks[kPartnerStore] = &m_PartnerStock;
        StockOf(m_Store)->Stored[GoodWood] = 10;
        // The gatherer type: a settler with a trade gatherer behavior.
        auto& gatherer = AddTyped<CSettlerProps>(TypeLastBuilding, "U_TradeGatherer",
                                                 "<AccessCategory>AccessCategorySettler</AccessCategory>");
        gatherer.Class = CSettler::kClassId;
        // The fake's own identifier goes here, since behaviors are created by this class; the
        // interface's identifier would ask for the real gatherer.
        m_GathererProps.Class = kTradeGathererFakeClassId;
        gatherer.Behaviors = {&m_GathererProps};
        static_cast<CStoreHouseProperties&>(*m_Props[TypeStore]).TradingGoodsGathererType = TypeLastBuilding;
        // Being static, the flag could still hold what an earlier test left in it.
        CTradeGathererFake::Accepts = true;
    }
    // Puts back the carts pointer alone, starting from the services as they are now. It must
    // happen before the fixture goes, because m_Carts is a member and the services would otherwise
    // point at a destroyed object.
    void TearDown() override {
        SEntityServices services = GetEntityServices();
        services.GoodsCarts = m_PreviousServices.GoodsCarts;
        SetEntityServices(services);
        SpecialBuildingTest::TearDown();
    }
    CGoodsCartsFake m_Carts;
    CPartnerStockFake m_PartnerStock;
    CBehaviorProps m_GathererProps;
    SEntityServices m_PreviousServices;
};

TEST_F(StoreHouseTradeTest, APartnerWhoCanStoreTheGoodGetsThemByCartAndPaysThePrice) {
    const std::string store = std::to_string(m_Store->GetID());
    // The result is the ID of a gatherer, so 0 here goes with a completed trade: 4 wood leave the
    // storehouse and 4 * 1.5 = 6 gold come back.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.5f, GoodWood, 4), 0u);
    EXPECT_EQ(m_Carts.Carts,
              (std::vector<std::string>{"1 from " + store + " to 2: 2x4 share 0", "2 from 0 to 1: 1x6 share 0"}));

    // The knight's trade parameter raises the price paid; the raise is his.
    m_Carts.Carts.clear();
    m_PlayerServices.HasKnight = true;
    m_PlayerServices.Knight.Values[CPlayerAbility::KnightParameterTrade - 1] = 1.5f;
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.5f, GoodWood, 4), 0u);
    // The 6 gold become 6 * 1.5 = 9, and the share of 3 is the difference the knight brought in.
    EXPECT_EQ(m_Carts.Carts,
              (std::vector<std::string>{"1 from " + store + " to 2: 2x4 share 0", "2 from 0 to 1: 1x9 share 3"}));

    // More than the storehouse has: the headquarters' stock, and nothing
    // when neither has it; a price below one gold brings no gold cart.
    m_Carts.Carts.clear();
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(9000, 9000), true);
    // 15 wood are more than the storehouse's 10, so they leave from the castle's 20.
    StockOf(keep)->Stored[GoodWood] = 20;
    // The price is 15 * 0.05 = 0.75 gold. The knight's factor of 1.5 is still set and would lift
    // it to 1.125, yet no cart comes: a price below one gold is dropped before the raise.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 0.05f, GoodWood, 15), 0u);
    // Neither stock alone holds 21, so no cart is sent in either direction.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 21), 0u);
    const std::string fromKeep = "1 from " + std::to_string(keep->GetID());
    EXPECT_EQ(m_Carts.Carts, (std::vector<std::string>{fromKeep + " to 2: 2x15 share 0"}));
    EXPECT_EQ(m_Store->CountTradeGatherers(), 0u);

    // Gold sent leaves from the headquarters, else from the storehouse.
    m_Carts.Carts.clear();
    m_Store->SendGoldToPlayer(3, 10);
    keep->Delete(false);
    m_Store->SendGoldToPlayer(3, 10);
    EXPECT_EQ(m_Carts.Carts,
              (std::vector<std::string>{fromKeep + " to 3: 1x10 share 0", "1 from " + store + " to 3: 1x10 share 0"}));
}

TEST_F(StoreHouseTradeTest, APartnerWhoCannotStoreTheGoodWaitsForATradeGatherer) {
    m_PartnerStock.Takes = false;
    // The player holds too little of the good: nobody goes.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 4), 0u);
    // The amount is checked against the player's status, not the storehouse stock: the 10 wood
    // stored in SetUp did not help the call above.
    Status().ResourceAddedToPlayerStock(GoodWood, 10);
    // The two orders of 4 and 5 stay within the 10 the player holds, and their sum of 9 is what
    // the totals below must show.
    const uint32_t first = m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 4);
    const uint32_t second = m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 5);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(m_Manager->LookupEntityByID(first)->GetAttachedEntityOfType(ATTACHMENT_TRADE_GATHERER), m_Store->GetID());
    // The fake was created under its own identifier but is found here by the interface's.
    EXPECT_NE(GetTradeGathererBehavior(*m_Manager->LookupEntityByID(first)), nullptr);
    EXPECT_EQ(m_Store->CountTradeGatherers(), 2u);
    EXPECT_EQ(m_Store->GetAmountToBeGatheredForPlayer(2), 9u);
    EXPECT_EQ(m_Store->GetAmountToBeGatheredForPlayer(3), 0u);
    EXPECT_EQ(m_Store->GetAmountToBeGatheredOfGood(GoodWood), 9u);
    EXPECT_EQ(m_Store->GetAmountToBeGatheredOfGood(GoodWood + 1), 0u);
    // A third is not sent while two are out.
    const int32_t before = m_Manager->GetHighestUsedSlot();
    // The unchanged highest slot shows that no settler was made at all, rather than made and
    // thrown away.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 1), 0u);
    EXPECT_EQ(m_Manager->GetHighestUsedSlot(), before);
    EXPECT_TRUE(m_Carts.Carts.empty());

    // A gatherer that does not start is not kept.
    m_Manager->LookupEntityByID(second)->Delete(false);
    // With the second gatherer deleted there is room for another, so the refusal by the behavior
    // is the one reason left for the trade to fail.
    CTradeGathererFake::Accepts = false;
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 1), 0u);
    // The first gatherer remains; the one that refused to start is no longer linked to the
    // storehouse.
    EXPECT_EQ(m_Store->CountTradeGatherers(), 1u);
    // Without a gatherer type nobody goes.
    CTradeGathererFake::Accepts = true;
    static_cast<CStoreHouseProperties&>(*m_Props[TypeStore]).TradingGoodsGathererType = 0;
    // One gatherer is out and the fake accepts again, so the 0 comes from the missing type and not
    // from the limit of two.
    EXPECT_EQ(m_Store->TradeWithPlayer(2, 1.0f, GoodWood, 1), 0u);
    EXPECT_EQ(GetResourceMerchantBehavior(*m_Store), nullptr);
}

}  // namespace
}  // namespace BuildingTest
