/*
 * Drives construction sites through creation, building, completion, cancelling, deletion, and
 * saving and loading, checking each site together with the unbuilt building it creates. The
 * fixture registers one site type and points two building types at it, one with blocking areas and
 * one without. Ground changes are observed through m_Recorder, so tests that count them clear its
 * calls just before the step of interest. Building properties are changed before a site is
 * created, because creation derives the repelling areas from them. The save test goes through two
 * helpers that write a site to text and read it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/Entities/ConstructionSiteCreator.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {
namespace {

// The two added types need distinct ids, as each is registered separately in SetUp.
constexpr uint32_t TypeSite = TypeLastBuilding;
constexpr uint32_t TypeBare = TypeLastBuilding + 1;  // a building without blocking areas

class ConstructionSiteTest : public CBuildingWorld {
protected:
    void SetUp() override {
        // The base set-up has to come first: the lines below edit TypeHouse, which is not added
        // here.
        CBuildingWorld::SetUp();
        // The site type has areas of its own, as the sample data's has.
        AddBuildingType(TypeSite, "B_ConstructionSite", R"(
<AccessCategory>AccessCategoryBuilding</AccessCategory>
<BlockingAreas><BlockingArea><Blocked1><X>-100</X><Y>-100</Y></Blocked1><Blocked2><X>100</X><Y>100</Y></Blocked2>
</BlockingArea></BlockingAreas>
<BuildBlockingAreas><BuildBlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1>
<Blocked2><X>200</X><Y>200</Y></Blocked2></BuildBlockingArea></BuildBlockingAreas>)")
            .Class = CConstructionSite::kClassId;
        Props(TypeHouse).Class = CBuilding::kClassId;
        Props(TypeHouse).ConstructionInfo.ConstructionSite = TypeSite;
        Props(TypeHouse).Cost.Amounts = {CGoodAmount(7, 12)};
        AddBuildingType(TypeBare, "B_Bare", "<AccessCategory>AccessCategoryBuilding</AccessCategory>").Class =
            CBuilding::kClassId;
        // Creation needs a site type on the building, so the bare building gets one too; what sets
        // it apart is its lack of areas.
        Props(TypeBare).ConstructionInfo.ConstructionSite = TypeSite;
    }

    // Creation hands back an id, with 0 for failure, so the entity is looked up afterwards.
    // Callers assert the result is not null before using it. A test that needs a second site
    // passes another position, keeping it clear of the default one.
    CConstructionSite* Site(uint32_t buildingType, C2DVector position = C2DVector(5000, 5000)) {
        const uint32_t id = CConstructionSite::CreateConstructionSite(position, 0.0f, buildingType, 1, 0);
        return DynamicCastToConstructionSite(m_Manager->LookupEntityByID(id));
    }
};

TEST_F(ConstructionSiteTest, SiteMakesItsUnbuiltBuildingAndRepelsAroundIt) {
    // With no site type configured, creation must return id 0. The property is restored straight
    // after, since the rest of the test needs a working site.
    Props(TypeHouse).ConstructionInfo.ConstructionSite = 0;
    EXPECT_EQ(CConstructionSite::CreateConstructionSite(C2DVector(5000, 5000), 0.0f, TypeHouse, 1, 0), 0u);
    Props(TypeHouse).ConstructionInfo.ConstructionSite = TypeSite;

    m_Recorder.Calls.clear();
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    // The site type has blocking areas of its own, yet creating the site must not block them.
    EXPECT_EQ(m_Recorder.Count("block " + std::to_string(TypeSite)), 0);
    EXPECT_EQ(site->BuildingType, static_cast<uint32_t>(TypeHouse));
    EXPECT_FALSE(site->IsActive);
    EXPECT_FALSE(site->IsOwnedAndFlagged());
    CBuilding* house = site->GetSiteBuilding();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->EntityType, static_cast<uint32_t>(TypeHouse));
    // The link runs both ways: the site finds its building and the building finds its site.
    EXPECT_EQ(house->GetConstructionSite(), site);
    EXPECT_FALSE(house->ConstructionStarted);
    EXPECT_EQ(house->GetConstructionProgress(), 0.0f);
    // An unbuilt building starts with the health set for construction sites in the logic
    // properties.
    EXPECT_EQ(house->Health, static_cast<int32_t>(GetLogicPropertiesOrDefaults().GetConstructionSiteHealth()));
    EXPECT_EQ(house->PlayerID, 1);

    // The 400 x 400 blocking area repels 150 further on every side.
    ASSERT_EQ(site->RepellingAreasList.size(), 1u);
    EXPECT_EQ(m_Recorder.Count("repel"), 1);
    ASSERT_EQ(m_Recorder.Repelled.size(), 1u);
    // Corners are relative to the pivot, not world coordinates: -200 - 150 = -350 and 200 + 150 =
    // 350.
    EXPECT_EQ(m_Recorder.Repelled[0].Blocked1, C2DVector(-350, -350));
    EXPECT_EQ(m_Recorder.Repelled[0].Blocked2, C2DVector(350, 350));
    EXPECT_EQ(m_Recorder.RepelledPivot, C2DVector(5000, 5000));
    // The radius reaches from the pivot to the farthest corner (350, 350), about 495.
    EXPECT_FLOAT_EQ(site->GetBlockingAreaRadius(), std::sqrt(2.0f) * 350.0f);

    // The site answers for the building: costs, builder slots.
    CGoodAmounts costs;
    house->GetCosts(costs);
    ASSERT_EQ(costs.Amounts.size(), 1u);
    EXPECT_EQ(costs.Amounts[0], CGoodAmount(7, 12));
    EXPECT_EQ(site->GetBuilderSlotCount(), 2);
    EXPECT_EQ(site->GetBuilderSlotPosition(1), house->GetBuilderSlotPosition(1));

    // A building without blocking areas leaves no repelling entry.
    CConstructionSite* bare = Site(TypeBare, C2DVector(9000, 9000));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->GetSiteBuilding(), nullptr);
    EXPECT_TRUE(bare->RepellingAreasList.empty());
}

// An off-centre rectangle shows that growth adds a fixed margin per side. Scaling around the pivot
// would move the centre.
TEST_F(ConstructionSiteTest, RepellingRectangleGrowsAroundTheSameCentre) {
    Props(TypeHouse).BlockingAreas[0].Blocked1 = C2DVector(-100, 0);
    Props(TypeHouse).BlockingAreas[0].Blocked2 = C2DVector(200, 200);  // 300 x 200
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->RepellingAreasList.size(), 1u);
    const CBlockingRect& grown = site->RepellingAreasList[0].Areas.at(0);
    // X runs from -100 - 150 = -250 to 200 + 150 = 350, so 600 wide. Y runs from -150 to 350, so
    // 500 high. The centre stays at (50, 100).
    EXPECT_EQ(grown.Blocked2.X - grown.Blocked1.X, 600.0f);
    EXPECT_EQ(grown.Blocked2.Y - grown.Blocked1.Y, 500.0f);
    EXPECT_EQ((grown.Blocked1 + grown.Blocked2) * 0.5f, C2DVector(50, 100));
}

TEST_F(ConstructionSiteTest, BuildersAdvanceTheBuildingUntilItCompletes) {
    Props(TypeHouse).ConstructionInfo.Time = 20;
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    CBuilding* house = site->GetSiteBuilding();
    ASSERT_NE(house, nullptr);

    // Inactive, the site adds nothing.
    site->ExecuteTurn();
    EXPECT_EQ(house->GetConstructionProgress(), 0.0f);

    CEntity* first = Settler();
    CEntity* second = Settler();
    // The approach attachment names the building, not the site, and it has to be gone again once
    // the building completes.
    house->AssignBuilderToApproach(first->GetID());
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE),
              house->GetID());
    house->AddApproachingBuilder(first->GetID());
    m_Recorder.Calls.clear();
    // The first builder's start activates the site, marks the building as started, lifts the
    // repelling ground and attaches the builder as a construction worker.
    site->StartConstruction(first->GetID());
    EXPECT_TRUE(site->IsActive);
    EXPECT_TRUE(house->ConstructionStarted);
    EXPECT_EQ(m_Recorder.Count("unrepel"), 1);
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE), house->GetID());

    // With Time at 20 one builder adds 0.005 in a turn. Two add 0.01, so the next turn ends at
    // 0.005 + 0.01 = 0.015.
    site->ExecuteTurn();
    EXPECT_NEAR(house->GetConstructionProgress(), 0.005f, 1e-6);
    // The second builder joins through the building alone; the site is already active and is not
    // started again.
    house->OnBuilderArrived(second->GetID());
    site->ExecuteTurn();
    EXPECT_NEAR(house->GetConstructionProgress(), 0.015f, 1e-6);

    // A building waiting for its knock-down does not grow.
    house->WaitingForKnockDown = true;
    site->ExecuteTurn();
    EXPECT_NEAR(house->GetConstructionProgress(), 0.015f, 1e-6);
    house->WaitingForKnockDown = false;

    // Completion: the builders become the house's workers and the site goes.
    house->SetConstructionProgress(1.0f);
    EXPECT_TRUE(house->WasEverFullyConstructed());
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(second->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE), 0u);
    // Removal marks the site but does not free it at once, so the pointer can still be asked here.
    EXPECT_TRUE(site->IsRemoved());
    EXPECT_EQ(house->GetConstructionSite(), nullptr);
    EXPECT_FALSE(house->IsRemoved());
}

TEST_F(ConstructionSiteTest, SiteGoesWithItsBuildingAndLiftsItsGround) {
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    // Creating the site already recorded its own calls; dropping them leaves what the deletion
    // causes.
    m_Recorder.Calls.clear();
    site->GetSiteBuilding()->Delete(false);
    EXPECT_TRUE(site->IsRemoved());
    EXPECT_EQ(m_Recorder.Count("unrepel"), 1);
    // The site blocked no ground of its own, so it lifts none from under
    // its building.
    const std::string siteType = std::to_string(TypeSite);
    EXPECT_EQ(m_Recorder.Count("unblock " + siteType), 0);
    EXPECT_EQ(m_Recorder.Count("build-unblock " + siteType), 0);

    // Removed as part of a bigger removal, the ground is left to the caller.
    CConstructionSite* quiet = Site(TypeHouse, C2DVector(9000, 9000));
    ASSERT_NE(quiet, nullptr);
    m_Recorder.Calls.clear();
    quiet->RemoveFromWorld(true);
    EXPECT_EQ(m_Recorder.Count("unrepel"), 0);
    // The flag must stay clear too, so the entity does not claim its ground was lifted.
    EXPECT_EQ(quiet->EntityFlags & CEntity::kFlagBlockingRemoved, 0u);
    delete quiet;
}

TEST_F(ConstructionSiteTest, CancellingKnocksTheBuildingDown) {
    // Without a builder at work the building is destroyed.
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    CBuilding* house = site->GetSiteBuilding();
    // The result is 1 when there was a building to cancel and 0 when there was none, as the end of
    // this test shows.
    EXPECT_EQ(site->CancelConstruction(), 1);
    EXPECT_TRUE(house->WaitingForKnockDown);
    EXPECT_EQ(house->Health, 0);

    // A builder with a worker behaviour takes the compensation and the
    // knock-down over.
    Props(TypeHouse).Cost.Amounts = {CGoodAmount(7, 10)};
    CConstructionSite* other = Site(TypeHouse, C2DVector(9000, 9000));
    ASSERT_NE(other, nullptr);
    CBuilding* building = other->GetSiteBuilding();
    CEntity* builder = Settler();
    auto* worker = new CWorkerBehavior();
    builder->AddBehavior(worker);
    worker->AttachToEntity(builder->GetID());
    // The arrival puts the builder to work on the building, which makes cancelling choose the
    // builder's path over immediate destruction.
    building->OnBuilderArrived(builder->GetID());
    // This starting material differs from the compensation, so the comparison below proves that
    // cancelling replaces the old content rather than adding to it.
    worker->BuildingConstructionMaterial.Amounts = {CGoodAmount(9, 1)};
    EXPECT_EQ(other->CancelConstruction(), 1);
    EXPECT_TRUE(building->WaitingForKnockDown);
    // Health stays above 0 because the builder still has to do the knock-down; without one it
    // dropped to 0 at once.
    EXPECT_GT(building->Health, 0);
    EXPECT_TRUE(builder->ObservesEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, building->GetID()));
    CGoodAmounts compensation;
    building->GetKnockDownCompensation(compensation);
    EXPECT_EQ(worker->BuildingConstructionMaterial.Amounts, compensation.Amounts);

    // A site without a building has nothing to cancel.
    auto* empty = dynamic_cast<CConstructionSite*>(NewEntityOfClass(CConstructionSite::kClassId));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->CancelConstruction(), 0);
    // A turn without a building must simply return.
    empty->ExecuteTurn();
    EXPECT_EQ(empty->GetBuilderSlotCount(), 0);
    delete empty;
}

std::string WriteSite(CConstructionSite& site) {
    Tw::CMemoryStream stream;
    {
        // The writer works on a local stream, which it must not delete. The inner scope destroys
        // the writer before the text is taken, so anything it still writes on the way out is
        // included.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        site.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void ReadSite(CConstructionSite& site, const std::string& text) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the position at the end; without the rewind the reader would find nothing to
    // read.
    stream->SetPosition(0);
    // The stream is released to the reader, so this function no longer frees it. The block name
    // and version below must match those used in WriteSite.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    site.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

TEST_F(ConstructionSiteTest, SaveAndLoadKeepTheBuildingTypeAndTheRepellingGround) {
    CConstructionSite* site = Site(TypeHouse);
    ASSERT_NE(site, nullptr);
    // The site was created with orientation 0, so a non-zero value shows that it is really loaded.
    // As 0.5 is exact in a float, it can be compared for equality.
    site->RepellingAreasList[0].Orientation = 0.5f;
    const std::string text = WriteSite(*site);
    // The building type is stored by its name, not by its number.
    for (const char* name : {"<BuildingType>B_House", "<RepellingAreasList", "<RepellingAreas", "<Pivot", "<Areas",
                             "<Area>"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }

    auto* copy = dynamic_cast<CConstructionSite*>(NewEntityOfClass(CConstructionSite::kClassId));
    ASSERT_NE(copy, nullptr);
    ReadSite(*copy, text);
    EXPECT_EQ(copy->BuildingType, static_cast<uint32_t>(TypeHouse));
    ASSERT_EQ(copy->RepellingAreasList.size(), 1u);
    EXPECT_EQ(copy->RepellingAreasList[0].Pivot, C2DVector(5000, 5000));
    EXPECT_EQ(copy->RepellingAreasList[0].Orientation, 0.5f);
    // Writing the loaded copy again must give identical text, which also covers stored fields not
    // compared above.
    EXPECT_EQ(WriteSite(*copy), text);

    // A stored list beyond the limit is refused.
    copy->RepellingAreasList.resize(CConstructionSite::kMaxStoredEntries + 1);
    const std::string tooMany = WriteSite(*copy);
    EXPECT_THROW(ReadSite(*copy, tooMany), Tw::CException);
    delete copy;
}

}  // namespace
}  // namespace BuildingTest
