/*
 * Tests how a wall construction site creates its pieces, gets a worker from a storehouse, and ends
 * or is cancelled. Plan describes a straight wall, Site creates the site from it, and Pieces turns
 * the site's ids into buildings. The pieces come as the two turrets and then the segment, and
 * several tests index them in that order. Progress is read mostly from the worker's links, which
 * change from approaching a piece to building it or knocking it down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Walls/WallConstructionSites.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"
#include "TwLib/Core/ClassFactory.h"

namespace WallTest {
namespace {

// A storehouse that hands out settlers of any type at its position, each
// with a worker behaviour.
class CStoreHouseFake final : public CBuilding, public IStoreHouseSettlers {
public:
    static constexpr uint32_t kClassId = 0x7E575708u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Returns 0 and leaves Handed alone when no settler could be created, so the counter shows the
    // settlers that really went out.
    uint32_t CreateSettlerAtStoreHouse(uint32_t type, int32_t /*flag*/) override {
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = Position;
        creator.PlayerID = PlayerID;
        CEntity* settler = BuildingSupport::LookupEntity(BuildingSupport::CreateEntity(creator));
        if (settler == nullptr) return 0;
        auto* worker = new CWorkerBehavior();
        settler->AddBehavior(worker);
        ++Handed;
        return settler->GetID();
    }
    int32_t Handed = 0;
};

}  // namespace
}  // namespace WallTest

// Create is given this class id for the store type, so the class must be registered before a test
// places a storehouse.
TW_REGISTER_CLASS(WallTest::CStoreHouseFake, WallTest::CStoreHouseFake::kClassId);

namespace WallTest {
namespace {

class WallSiteTest : public CWallWorld {
protected:
    void SetUp() override {
        CWallWorld::SetUp();
        // Economy and stone come before the store and worker types, and all of it needs the base
        // world.
        InstallEconomy();
        Stone() = 1000;
        AddStoreAndWorkerTypes(CStoreHouseFake::kClassId);
        // The stored form of an entity names its models and sounds.
        for (uint32_t key : {kModelsIDManagerKey, kLogicSoundsIDManagerKey, kOnScreenIconsIDManagerKey,
                             kClimateZonesIDManagerKey, kTreeModelsIDManagerKey}) {
            // A manager that already exists under a key is left in place; just the missing ones
            // are added.
            if (Tw::GetIDManagerByKey(key) == nullptr) {
                m_SiteIDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "WallSiteTest"));
            }
        }
    }
    // Owns the added managers, so they live as long as the fixture.
    std::vector<std::unique_ptr<Tw::CIDManager>> m_SiteIDManagers;

    CStoreHouseFake* PlaceStore(C2DVector position) {
        auto* store = dynamic_cast<CStoreHouseFake*>(Create(kStoreType, position, 1, 0, CStoreHouseFake::kClassId));
        // The wall manager must report this store as player 1's, because a site's worker comes
        // from there. A store that could not be made is expected to leave the id at 0.
        EXPECT_EQ(m_Manager->GetStoreHouseID(1), store != nullptr ? store->GetID() : 0u);
        return store;
    }

    // A wall between two points for player 1. ForceValid skips the placement check, which fails
    // without a landscape, and IgnoreCost keeps the player's goods out of the test.
    static CWallPlan Plan(C2DVector from, C2DVector to) {
        CWallPlan plan;
        plan.PlayerId = 1;
        plan.SetSegmentType(TypeSegment);
        plan.Points = {from, to};
        plan.ForceValid = true;
        plan.IgnoreCost = true;
        return plan;
    }

    // Null when no site was made or the id leads to an entity of another class, so tests assert
    // the result first.
    CWallConstructionSite* Site(const CWallPlan& plan) {
        return dynamic_cast<CWallConstructionSite*>(
            BuildingSupport::LookupEntity(CWallConstructionSite::CreateWallConstructionSite(plan)));
    }

    // An id that leads to no building gives a null entry and is not dropped, so positions match
    // CreatedEntities.
    static std::vector<CBuilding*> Pieces(const CWallConstructionSiteBase& site) {
        std::vector<CBuilding*> pieces;
        for (const uint32_t id : site.CreatedEntities) {
            pieces.push_back(CEntity::CastEntityToBuilding(BuildingSupport::LookupEntity(id)));
        }
        return pieces;
    }
};

TEST_F(WallSiteTest, APlanThatBuildsNothingEndsTheSiteAtOnce) {
    CWallPlan plan = Plan(C2DVector(1000, 7000), C2DVector(3000, 7000));
    plan.ForceValid = false;  // the placement check fails without a landscape
    const uint32_t id = CWallConstructionSite::CreateWallConstructionSite(plan);
    ASSERT_NE(id, 0u);
    auto* site = dynamic_cast<CWallConstructionSite*>(BuildingSupport::LookupEntity(id));
    // Either outcome will do: the site may be gone altogether or just be marked as removed.
    EXPECT_TRUE(site == nullptr || site->IsRemoved());
    EXPECT_EQ(CountEntitiesOfType(TypeSegment), 0u);
    // A segment type that names no site type makes no site.
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = 0;
    // The id 0 reports that no site was made.
    EXPECT_EQ(CWallConstructionSite::CreateWallConstructionSite(plan), 0u);
}

TEST_F(WallSiteTest, ABuildImmediatelyPlanNeedsNoWorker) {
    // A storehouse is at hand, so the missing worker below comes from the plan and not from the
    // lack of a store.
    CStoreHouseFake* store = PlaceStore(C2DVector(500, 7000));
    ASSERT_NE(store, nullptr);
    CWallPlan plan = Plan(C2DVector(1000, 7000), C2DVector(3000, 7000));
    plan.BuildImmediately = true;
    CWallConstructionSite* site = Site(plan);
    ASSERT_NE(site, nullptr);
    ASSERT_FALSE(site->CreatedEntities.empty());
    EXPECT_EQ(site->ConstructionWorkerID, 0);
    EXPECT_EQ(store->Handed, 0);
    for (CBuilding* piece : Pieces(*site)) {
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(piece->IsConstructionComplete());
    }
    // It goes when a piece is removed.
    Pieces(*site).front()->Delete(false);
    // Removing one piece is enough, though the others still stand.
    EXPECT_TRUE(site->IsRemoved());
}

// The worker comes from the storehouse with the plan's costs, walks to the
// turret nearest the storehouse, starts there, and leaves with the last
// finished piece, which ends the site.
TEST_F(WallSiteTest, TheWorkerBuildsFromTheTurretNearestTheStorehouse) {
    // At X 0 the store is 1000 from the first turret and 3000 from the second, so the nearest one
    // is known.
    CStoreHouseFake* store = PlaceStore(C2DVector(0, 7000));
    ASSERT_NE(store, nullptr);
    CWallPlan plan = Plan(C2DVector(1000, 7000), C2DVector(3000, 7000));
    CWallConstructionSite* site = Site(plan);
    ASSERT_NE(site, nullptr);
    EXPECT_NE(site->QueryDisplayPart(IWallConstructionSiteDisplay::kPartId), nullptr);
    const std::vector<CBuilding*> pieces = Pieces(*site);
    ASSERT_EQ(pieces.size(), 3u);  // two turrets and the segment
    EXPECT_EQ(site->WallComponentsInConstruction, 3);
    EXPECT_EQ(store->Handed, 1);
    CEntity* worker = BuildingSupport::LookupEntity(static_cast<uint32_t>(site->ConstructionWorkerID));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->EntityType, static_cast<uint32_t>(kWorkerType));

    const CWallTurret* near = CWallManager::GetWallTurretByID(site->CreatedEntities[0]);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->Position, C2DVector(1000, 7000));
    // One piece is the worker's target, while all three count as approached in the next check.
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE), near->GetID());
    EXPECT_EQ(worker->ObservedEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 3u);
    EXPECT_EQ(site->RepellingAreasList.size(), 3u);
    CGoodAmounts costs;
    site->GetCosts(costs);
    CGoodAmounts planCost;
    CWallManager::GetPlanCost(planCost, plan);
    EXPECT_EQ(costs.Amounts, planCost.Amounts);
    // The worker carries the cost of the whole plan, not that of the first piece.
    EXPECT_EQ(worker->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts, planCost.Amounts);

    // Called directly in place of the worker's arrival; the next test goes through the tasks.
    site->StartConstruction(worker->GetID());
    EXPECT_TRUE(site->IsActive);
    EXPECT_TRUE(pieces[0]->ConstructionStarted);
    EXPECT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, near->GetID()));

    // Finishing the pieces by hand takes the count from 3 to 2, 1 and 0. The site must still be
    // there before each step and go with the last.
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FALSE(site->IsRemoved()) << i;
        pieces[i]->SetConstructionProgress(1.0f);
        EXPECT_EQ(site->WallComponentsInConstruction, static_cast<int32_t>(pieces.size() - i - 1));
    }
    EXPECT_TRUE(site->IsRemoved());
    EXPECT_EQ(site->ConstructionWorkerID, 0);
    // The finished wall outlives its site.
    for (CBuilding* piece : pieces) EXPECT_FALSE(piece->IsRemoved());
}

// The worker's own tasks: it walks to the nearest turret, becomes the
// builder there, and its work builds every piece of the wall. Pieces of
// equal time grow together; when the segment takes longer than the turrets,
// the finished turrets send the worker on to it.
TEST_F(WallSiteTest, TheSentWorkerBuildsTheWholeWallThroughItsTasks) {
    struct SCase {
        int32_t TurretTime;
        int32_t SegmentTime;
        bool SentToSegment;
    };
    // With equal times the worker is not sent on; with 9 against 3 the turrets finish first and
    // the segment still needs work.
    for (const SCase& c : {SCase{3, 3, false}, SCase{3, 9, true}}) {
        SCOPED_TRACE(c.SegmentTime);
        // The times are set on the shared types, so they must be in place before the site is
        // created.
        static_cast<CBuildingProps&>(*m_Props[TypeTurretA]).ConstructionInfo.Time = c.TurretTime;
        SegmentProps(TypeSegment).ConstructionInfo.Time = c.SegmentTime;
        // The store from the first round serves the second as well.
        if (m_Manager->GetStoreHouseID(1) == 0) ASSERT_NE(PlaceStore(C2DVector(0, 7000)), nullptr);
        // The second wall lies 2000 away from the finished first one. Its turret at X 1000 is
        // still the nearest to the store, about 2236 against 3606.
        const float y = 7000.0f + (c.SentToSegment ? 2000.0f : 0.0f);
        CWallConstructionSite* site = Site(Plan(C2DVector(1000, y), C2DVector(3000, y)));
        ASSERT_NE(site, nullptr);
        const std::vector<CBuilding*> pieces = Pieces(*site);
        ASSERT_EQ(pieces.size(), 3u);
        const uint32_t segmentId = site->CreatedEntities[2];
        CEntity* worker = BuildingSupport::LookupEntity(static_cast<uint32_t>(site->ConstructionWorkerID));
        ASSERT_NE(worker, nullptr);
        worker->GetBehavior<CWorkerBehavior>()->AttachToEntity(worker->GetID());
        // Runs the two tasks in the order the worker needs them: reach the piece, then change from
        // approaching it to building it.
        auto arrive = [worker] {
            for (const uint32_t task : {TASK_GO_TO_CONSTRUCTION_SITE, TASK_CHANGE_ATTACHMENT_TO_CONSTRUCTION_SITE}) {
                CTaskArgs step(task, false);
                worker->HandleTask(step);
            }
        };
        arrive();
        EXPECT_TRUE(site->IsActive);
        EXPECT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, site->CreatedEntities[0]));
        const uint32_t siteId = site->GetID();
        std::vector<uint32_t> approached;
        // The limit of 5000 turns makes a wall that does not get finished fail the test and not
        // hang it.
        for (int32_t turn = 0; turn < 5000 && BuildingSupport::LookupEntity(siteId) == site && !site->IsRemoved();
             ++turn) {
            site->ExecuteTurn();
            const uint32_t next =
                worker->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE);
            // True between two pieces: the worker has a new target but builds nothing. Arriving is
            // then played again, and the target is noted for the comparison below.
            if (next != 0 && !worker->ObservesEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE)) {
                approached.push_back(next);
                arrive();
                EXPECT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, next));
            }
        }
        EXPECT_TRUE(site->IsRemoved());
        for (CBuilding* piece : pieces) EXPECT_TRUE(piece->WasEverFullyConstructed());
        // Both turrets finish together; a slower segment is built after them.
        EXPECT_EQ(approached, c.SentToSegment ? std::vector<uint32_t>{segmentId} : std::vector<uint32_t>{});
    }
}

TEST_F(WallSiteTest, WithoutAStorehouseNobodyIsSent) {
    CWallConstructionSite* site = Site(Plan(C2DVector(1000, 7000), C2DVector(3000, 7000)));
    ASSERT_NE(site, nullptr);
    // The pieces are created even though nobody can build them.
    ASSERT_EQ(site->CreatedEntities.size(), 3u);
    EXPECT_EQ(site->ConstructionWorkerID, 0);
    for (CBuilding* piece : Pieces(*site)) {
        EXPECT_EQ(piece->ObserverEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
    }
    // This settler does not come from the fake store, which adds a worker behaviour to those it
    // hands out.
    CEntity* settler = Create(kWorkerType, C2DVector(500, 500), 1, 0, CSettler::kClassId);
    site->AttachBuilderToApproach(settler->GetID());
    // Handing the settler to the site by hand gives it no building to approach.
    EXPECT_EQ(settler->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE), 0u);
    // Cancelled without a worker the pieces wait for their knock-down.
    site->CancelConstruction();
    EXPECT_TRUE(site->IsAbortingConstruction);
    for (CBuilding* piece : Pieces(*site)) EXPECT_TRUE(piece->WaitingForKnockDown);
}

TEST_F(WallSiteTest, CancellingHandsEveryPieceToTheWorker) {
    ASSERT_NE(PlaceStore(C2DVector(0, 7000)), nullptr);
    CWallConstructionSite* site = Site(Plan(C2DVector(1000, 7000), C2DVector(3000, 7000)));
    ASSERT_NE(site, nullptr);
    CEntity* worker = BuildingSupport::LookupEntity(static_cast<uint32_t>(site->ConstructionWorkerID));
    ASSERT_NE(worker, nullptr);
    // The worker is already building at one turret when the cancel comes.
    site->StartConstruction(worker->GetID());
    EXPECT_EQ(site->CancelConstruction(), 1);
    for (CBuilding* piece : Pieces(*site)) {
        EXPECT_TRUE(piece->WaitingForKnockDown);
        // One worker holds a knock-down link to each of the three pieces at once.
        EXPECT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, piece->GetID()));
    }
    // The worker gives back half (the rules' 50 %) of the site's 14 stone
    // (20 m of wall, 2 stone per 3 m, rounded up), all of it the segment's:
    // the turrets' type costs nothing, and no piece gives back the whole
    // site's costs.
    ASSERT_EQ(Pieces(*site).size(), 3u);
    // Looked up by name, so the check does not depend on the number the good was given.
    const uint32_t stone = Tw::GetIDManagerByKey(kGoodsIDManagerKey)->GetIDByName("G_Stone");
    EXPECT_EQ(worker->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{CGoodAmount(stone, 7)}));
    // The pieces stay for the worker when the site goes.
    site->DeleteSelf();
    for (CBuilding* piece : Pieces(*site)) EXPECT_FALSE(piece->IsRemoved());
}

// Sent on from a finished turret, the worker builds the segment: a cancel
// still finds it and hands it every piece.
TEST_F(WallSiteTest, CancellingFindsAWorkerSentOnToAnotherPiece) {
    ASSERT_NE(PlaceStore(C2DVector(0, 7000)), nullptr);
    CWallConstructionSite* site = Site(Plan(C2DVector(1000, 7000), C2DVector(3000, 7000)));
    ASSERT_NE(site, nullptr);
    CEntity* worker = BuildingSupport::LookupEntity(static_cast<uint32_t>(site->ConstructionWorkerID));
    ASSERT_NE(worker, nullptr);
    const std::vector<CBuilding*> pieces = Pieces(*site);
    ASSERT_EQ(pieces.size(), 3u);
    // Takes away the first target, so that the segment is the one piece the worker approaches.
    for (const uint32_t id :
         BuildingSupport::LinkedTo(worker->ObservedEntities, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE)) {
        worker->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, id, false);
    }
    worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, pieces[2]->GetID(), 0, 0);
    // The start follows the worker's approach link, so building begins at the segment and not at
    // the first turret.
    site->StartConstruction(worker->GetID());
    ASSERT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, pieces[2]->GetID()));
    // Shows that the worker is no longer at the first turret, so the cancel cannot find it there.
    ASSERT_FALSE(worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, pieces[0]->GetID()));
    EXPECT_EQ(site->CancelConstruction(), 1);
    for (CBuilding* piece : pieces) {
        EXPECT_TRUE(piece->WaitingForKnockDown);
        EXPECT_TRUE(worker->ObservesEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, piece->GetID()));
    }
}

TEST_F(WallSiteTest, SaveAndLoadKeepThePiecesAndThePlan) {
    // Made directly by class and deleted at the end of the test. The ids stored below are plain
    // numbers that are saved and read back.
    auto* site = dynamic_cast<CWallConstructionSite*>(NewEntityOfClass(CWallConstructionSite::kClassId));
    ASSERT_NE(site, nullptr);
    site->CreatedEntities = {11, 12, 13};
    site->WallComponentsInConstruction = 2;
    site->ConstructionWorkerID = 9;
    site->IsAbortingConstruction = true;
    site->WallPlan = Plan(C2DVector(1000, 7000), C2DVector(3000, 7000));
    const std::string text = WriteXml(*site);
    // Some names are searched without their closing bracket, so attributes in the tag do not
    // matter.
    for (const char* name : {"<WallComponentsInConstruction>2", "<ConstructionWorkerID>9", "<IsAbortingConstruction>",
                             "<CreatedEntities", "<ID>12", "<WallPlan"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    auto* copy = dynamic_cast<CWallConstructionSite*>(NewEntityOfClass(CWallConstructionSite::kClassId));
    ASSERT_NE(copy, nullptr);
    ReadXml(*copy, text);
    EXPECT_EQ(copy->CreatedEntities, site->CreatedEntities);
    EXPECT_EQ(copy->WallComponentsInConstruction, 2);
    EXPECT_EQ(copy->ConstructionWorkerID, 9);
    EXPECT_TRUE(copy->IsAbortingConstruction);
    EXPECT_TRUE(copy->WallPlan.HasSameStoredValues(site->WallPlan));
    // Writing the copy again must give the same text, which also covers members not compared one
    // by one above.
    EXPECT_EQ(WriteXml(*copy), text);
    delete copy;
    delete site;
}

}  // namespace
}  // namespace WallTest
