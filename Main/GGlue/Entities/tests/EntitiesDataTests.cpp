// Loads the entity types of the sample game data in Data/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Military/MilitaryBarracksBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDGroups.h"

namespace {

// Mounts the sample data and loads the climates before each test body. The entities manager reads
// the entity categories in its constructor, so the mount has to be done before a test creates one.
// The tests keep that manager as a local, which is destroyed before the fixture's members.
class SampleEntitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed mount leaves SetUp at once, and GoogleTest then skips the test body, so a
        // missing data folder shows up as one clear failure.
        ASSERT_TRUE(m_Files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        m_Others.LoadClimates();
    }

    Tw::CFileSystemMgr m_Files;
    GGlue::Testing::COtherManagers m_Others;
};

TEST_F(SampleEntitiesTest, EveryListedTypeLoads) {
    GGlue::CEntitiesPropsMgr manager;
    // The lists must be read before the types, because LoadEntityTypes goes through the registered
    // names in ID order. Passing false locks the entity names once both entity lists are read.
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());

    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    ASSERT_GE(types->GetNameCount(), 100u);
    EXPECT_EQ(types->GetIDByName("U_AmmunitionCart"), 1u);  // the first of Entities.xml
    // LoadIDLists reads the extension list after the base list, so its names get the higher IDs.
    EXPECT_GT(types->GetIDByName("B_Cistern"), types->GetIDByName("XS_Ambient"));  // from EntitiesEx.xml
    // IDs start at 1, as 0 stands for no entry. GetNumberOfIDs is used as the exclusive end, one
    // past the last ID.
    for (uint32_t id = 1; id < types->GetNumberOfIDs(); ++id) {
        const char* name = types->GetName(id).c_str();
        // This has to be asked separately: GetLogicProps never returns null but answers a shared
        // default object, so the radius check below could not tell a missing type from a loaded
        // one.
        ASSERT_TRUE(manager.HasLogicProps(id)) << name;
        EXPECT_NE(manager.GetDisplayEntitiesProps()->GetProps(id), nullptr) << name;
        EXPECT_GE(manager.GetLogicProps(id)->BlockingRadius, 0.0f) << name;
    }

    // Buildings read their building props.
    const auto* post = dynamic_cast<const EGL::CBuildingProps*>(manager.GetLogicProps(types->GetIDByName("B_TradePost")));
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->ConstructionInfo.Time, 60);
    EXPECT_EQ(post->ApproachPos, EGL::C2DVector(0, -375));
    // Reads as an implication: if the building flattens the ground it must also lock its height,
    // and if it does not flatten, either setting passes.
    EXPECT_TRUE(post->IsHeightLocking || !post->FlattenOnBuild);

    // Types whose logic part is the entity props themselves.
    const EGL::CEntityProps* rock = manager.GetLogicProps(types->GetIDByName("D_Rock"));
    EXPECT_TRUE(rock->HasBlocking());
    EXPECT_EQ(rock->AccessCategory, EGL::AccessCategoryStatic);
    const EGL::CEntityProps* barrier = manager.GetLogicProps(types->GetIDByName("D_AS_RockBarrier_Full"));
    // Floats of this size lie about 0.00003 apart, so the computed radius is compared with a
    // tolerance instead of exactly.
    EXPECT_NEAR(barrier->BlockingRadius, 282.84271f, 1e-3f);  // 4 blocked points
    const EGL::CEntityProps* fence = manager.GetLogicProps(types->GetIDByName("D_Fence"));
    // The category manager is process-wide but is deleted with the entities manager, so this
    // lookup works only while the manager lives.
    EXPECT_TRUE(fence->HasCategory(EGL::GetEntityCategoriesManager()->GetIDByName("Fence")));
    EXPECT_EQ(manager.GetLogicProps(types->GetIDByName("XT_Herbivore"))->AccessCategory,
              EGL::AccessCategoryAnimalTerritory);
    EXPECT_NE(manager.GetLogicProps(types->GetIDByName("XS_Ambient"))->SoundLoopID, 0u);

    // Display behaviors in file order where they have no priority yet.
    const ED::CEntityProps* baker = manager.GetDisplayEntitiesProps()->GetProps(types->GetIDByName("U_Baker"));
    // The carried goods' display sits at the processor's entry, whose logic
    // offers them.
    ASSERT_EQ(baker->Behaviors.size(), 3u);
    // The size is asserted first because indexing a shorter vector would be undefined. There are
    // three display behaviors against five logic ones, since a behavior pair may lack either half.
    EXPECT_EQ(baker->Behaviors[0]->BehaviorIndex, 0);
    EXPECT_EQ(baker->Behaviors[1]->BehaviorIndex, 1);
    EXPECT_EQ(baker->Behaviors[2]->BehaviorIndex, 2);
    // Movement, animation, processor, worker needs and nutrition.
    EXPECT_EQ(manager.GetLogicProps(types->GetIDByName("U_Baker"))->BehaviorCount, 5);

    // The pointer starts as null and the groups are read by LoadEntityTypes, so this shows that
    // the banner step ran.
    ASSERT_NE(manager.GetBuildingBannerGroups(), nullptr);
    EXPECT_EQ(manager.GetBuildingBannerGroups()->GetGroupManager().GetNameCount(), 2u);
    EXPECT_GE(manager.GetTaskListIDManager()->GetNameCount(), 40u);
    EXPECT_NE(manager.GetTaskListIDManager()->GetIDByName("TL_FIRE_ALARM"), 0u);
    // The entities-wide props are read last, after the type files. Exact comparison works because
    // 240 has an exact float value.
    EXPECT_EQ(manager.GetLogicEntitiesProps()->DefaultWalkSpeed, 240.0f);
}

// Buildings name the stock kind they use; the factory makes it.
TEST_F(SampleEntitiesTest, AnimalsReadTheirAnimalProps) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    const auto* deer = dynamic_cast<const EGL::CAnimalProps*>(manager.GetLogicProps(types->GetIDByName("A_Deer")));
    const auto* wolf = dynamic_cast<const EGL::CAnimalProps*>(manager.GetLogicProps(types->GetIDByName("A_Wolf")));
    // Both casts give null for props of another class, so they are asserted before the fields are
    // read.
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(wolf, nullptr);
    // The prey hides in winter and flees; the predator keeps to a larger
    // territory all year.
    EXPECT_EQ(deer->InactiveSeasons, std::vector<uint32_t>{1u});
    EXPECT_EQ(deer->ShyRange, 600.0f);
    EXPECT_NE(deer->DefaultTaskList, 0u);
    EXPECT_NE(deer->FleeTaskList, 0u);
    EXPECT_EQ(wolf->AccessCategory, 6u);
    EXPECT_TRUE(wolf->InactiveSeasons.empty());
    // Only the order of the two radii is checked, so either value may change in the data as long
    // as the wolf's stays larger.
    EXPECT_GT(wolf->TerritoryRadius, deer->TerritoryRadius);
}

TEST_F(SampleEntitiesTest, BuildingsNameTheStockKindTheyUse) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    // Returns the type's first stock behavior props, or null if it has none. The result points
    // into props the manager owns and must not outlive it.
    const auto stockOf = [&](const char* name) -> const EGL::CStockBehaviorProps* {
        const EGL::CEntityProps* props = manager.GetLogicProps(types->GetIDByName(name));
        if (props == nullptr) return nullptr;
        for (const EGL::CBehaviorProps* behavior : props->Behaviors) {
            if (const auto* stock = dynamic_cast<const EGL::CStockBehaviorProps*>(behavior)) return stock;
        }
        return nullptr;
    };
    const struct {
        const char* Type;
        uint32_t Class;
        uint32_t Maximum;
    } cases[] = {
        {"B_Blacksmith", EGL::CStockOutBehavior::kClassId, 9},
        {"B_Castle", EGL::CStockOutBehavior::kClassId, 200},
        {"B_StoreHouse", EGL::CStockInOutBehavior::kClassId, 300},
        {"B_Marketslot", EGL::CMarketslotBehavior::kClassId, 20},
    };
    // Each case goes from the type's data to a running class: the props must name the expected
    // class ID and maximum, and the factory must then make a stock behavior from that ID.
    for (const auto& c : cases) {
        const EGL::CStockBehaviorProps* stock = stockOf(c.Type);
        ASSERT_NE(stock, nullptr) << c.Type;
        EXPECT_EQ(stock->Class, c.Class) << c.Type;
        EXPECT_EQ(stock->MaxAmountOnStock, c.Maximum) << c.Type;
        // The factory's object belongs to the caller, hence the unique_ptr. If nothing was made,
        // the cast of null gives null and the check fails.
        std::unique_ptr<Tw::IObject> behavior(Tw::GetClassFactory()->CreateObject(stock->Class));
        EXPECT_NE(dynamic_cast<EGL::CStockBehavior*>(behavior.get()), nullptr) << c.Type;
    }
}

// The soldier types tell a new leader its slot count: six, the barracks'
// battalion size.
TEST_F(SampleEntitiesTest, SoldiersLimitTheirLeadersSoldiers) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    for (const char* name : {"U_MilitarySword", "U_MilitaryBow", "U_MilitarySword_RedPrince", "U_MilitaryBow_RedPrince"}) {
        // Adds the type name to each failure in this round of the loop, including those of the
        // assertions that end the test.
        SCOPED_TRACE(name);
        const EGL::CEntityProps* props = manager.GetLogicProps(types->GetIDByName(name));
        ASSERT_NE(props, nullptr);
        const EGL::CLimitedAttachmentBehaviorProps* limited = nullptr;
        for (const EGL::CBehaviorProps* behavior : props->Behaviors) {
            // Keeps the first match; later entries are not cast any more.
            if (limited == nullptr) limited = dynamic_cast<const EGL::CLimitedAttachmentBehaviorProps*>(behavior);
        }
        ASSERT_NE(limited, nullptr);
        // Class holds the ID of the behavior that is created at run time, not that of the props
        // object holding it.
        EXPECT_EQ(limited->Class, EGL::CLimitedAttachmentBehavior::kClassId);
        ASSERT_EQ(limited->Attachments.size(), 1u);
        // Compares the text; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(limited->Attachments[0].Type.c_str(), "ATTACHMENT_LEADER_SOLDIER");
        EXPECT_EQ(limited->Attachments[0].Limit, 6);
        EXPECT_TRUE(limited->Attachments[0].IsActive);
    }
}

// Each barracks recruits battalions of its soldier type for gold and its
// own stock good, which the soldier type's costs name.
TEST_F(SampleEntitiesTest, BarracksRecruitTheirSoldiersForGoldAndTheirStockGood) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    // The goods' ID manager is not one of those the entities manager owns, so it is fetched from
    // the global table by its key and checked before use.
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    ASSERT_NE(goods, nullptr);
    const struct {
        const char* Barracks;
        const char* Unit;
        const char* Good;
    } cases[] = {{"B_Barracks", "U_MilitarySword", "G_Sword"}, {"B_BarracksArchers", "U_MilitaryBow", "G_Bow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Barracks);
        const auto* props =
            dynamic_cast<const EGL::CBarracksBuildingProps*>(manager.GetLogicProps(types->GetIDByName(c.Barracks)));
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->Class, EGL::CBarracksBuilding::kClassId);
        // Comparing whole vectors demands exactly one produced type, so an additional unit in the
        // list would fail as well.
        EXPECT_EQ(props->ProducedUnitTypeList, (std::vector<uint32_t>{types->GetIDByName(c.Unit)}));
        EXPECT_TRUE(props->ProduceBattalion);
        EXPECT_EQ(props->BattalionSize, 6);
        EXPECT_LT(props->DefaultRallyPoint.Y, -500.0f);  // in front of the door
        const EGL::CStockBehaviorProps* stock = nullptr;
        const EGL::CMilitaryBarracksBehaviorProps* behavior = nullptr;
        for (const EGL::CBehaviorProps* entry : props->Behaviors) {
            // One pass finds both behaviors, whatever their order in the file, and keeps the first
            // of each.
            if (stock == nullptr) stock = dynamic_cast<const EGL::CStockBehaviorProps*>(entry);
            if (behavior == nullptr) behavior = dynamic_cast<const EGL::CMilitaryBarracksBehaviorProps*>(entry);
        }
        ASSERT_NE(stock, nullptr);
        ASSERT_NE(behavior, nullptr);
        EXPECT_EQ(behavior->Class, EGL::CMilitaryBarracksBehavior::kClassId);
        EXPECT_EQ(stock->GoodTypes, (std::vector<uint32_t>{goods->GetIDByName(c.Good)}));
        EXPECT_TRUE(behavior->EnableAutoProductionWhenFull);
        // The second half follows the unit to its own type file, since the price is stored with
        // the soldier and not with the barracks.
        const EGL::CEntityProps* soldier = manager.GetLogicProps(types->GetIDByName(c.Unit));
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->Class, EGL::CMilitarySoldier::kClassId);
        uint32_t gold = 0;
        uint32_t good = 0;
        for (const EGL::CGoodAmount& entry : soldier->Cost.Amounts) {
            // The conditional is evaluated before the addition, so an entry of another good adds
            // 0. With entries of 30 gold and 5 swords, for example, gold ends at 30 and good at 5,
            // in whichever order they are listed.
            gold += entry.GoodType == goods->GetIDByName("G_Gold") ? entry.Amount : 0;
            good += entry.GoodType == goods->GetIDByName(c.Good) ? entry.Amount : 0;
        }
        EXPECT_GT(gold, 0u);
        EXPECT_GT(good, 0u);
    }
}

}  // namespace
