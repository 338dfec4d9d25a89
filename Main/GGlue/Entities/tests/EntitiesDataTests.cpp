// Loads the entity types of the sample game data in Data/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/IDManager/IDGroups.h"

namespace {

class SampleEntitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        m_Others.LoadClimates();
    }

    Tw::CFileSystemMgr m_Files;
    GGlue::Testing::COtherManagers m_Others;
};

TEST_F(SampleEntitiesTest, EveryListedTypeLoads) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());

    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    ASSERT_GE(types->GetNameCount(), 30u);
    EXPECT_EQ(types->GetIDByName("U_Farmer"), 1u);  // the first of Entities.xml
    EXPECT_NE(types->GetIDByName("B_Cistern"), 0u);  // from EntitiesEx.xml
    for (uint32_t id = 1; id < types->GetNumberOfIDs(); ++id) {
        const EGL::CEntityProps* props = manager.GetLogicProps(id);
        const char* name = types->GetName(id).c_str();
        ASSERT_TRUE(manager.HasLogicProps(id)) << name;
        EXPECT_NE(manager.GetDisplayEntitiesProps()->GetProps(id), nullptr) << name;
        EXPECT_GE(props->BlockingRadius, 0.0f) << name;
        // The type's name says its kind and its access category.
        const std::string prefix(name, 2);
        if (prefix == "B_") {
            EXPECT_EQ(props->AccessCategory, EGL::AccessCategoryBuilding) << name;
        }
        if (prefix == "A_") {
            EXPECT_TRUE(props->HasCategory(EGL::GetEntityCategoriesManager()->GetIDByName("Animal")));
        }
        if (prefix == "T_") {
            EXPECT_EQ(props->AccessCategory, EGL::AccessCategorySpeedTree) << name;
        }
        if (prefix == "U_") {
            EXPECT_GT(props->BehaviorCount, 0) << name;
        }
    }

    const EGL::CEntityProps* castle = manager.GetLogicProps(types->GetIDByName("B_Castle"));
    EXPECT_TRUE(castle->HasCategory(6));  // Headquarters
    EXPECT_EQ(castle->PlayerSectorType, EGL::PlayerSectorTypeCivil);
    EXPECT_NEAR(castle->BlockingRadius, 424.26407f, 1e-3f);  // 6 blocked points
    EXPECT_EQ(castle->Cost.GetCount(), 2u);

    const EGL::CEntityProps* leader = manager.GetLogicProps(types->GetIDByName("U_MilitaryLeader"));
    EXPECT_EQ(leader->MilMetaFormationMemberType, EGL::MilMetaFormationMemberTypeMelee);
    EXPECT_EQ(leader->AttackPoints.size(), 2u);
    EXPECT_EQ(leader->BehaviorCount, 3);
    EXPECT_EQ(leader->Behaviors.size(), 2u);

    const EGL::CEntityProps* oak = manager.GetLogicProps(types->GetIDByName("T_Oak"));
    EGL::CStaticClimateZoneID::GetList().ResolveAll();  // as the game logic does once the data is loaded
    EXPECT_TRUE(oak->HasModelsForClimateZone(EGL::CLIMATE_ZONE_GENERIC.GetID()));
    EXPECT_NE(oak->ModelSet.SpeedTree, 0u);

    const ED::CEntityProps* farmer = manager.GetDisplayEntitiesProps()->GetProps(types->GetIDByName("U_Farmer"));
    ASSERT_EQ(farmer->Behaviors.size(), 2u);
    EXPECT_EQ(farmer->Behaviors[0]->BehaviorIndex, 0);

    ASSERT_NE(manager.GetBuildingBannerGroups(), nullptr);
    EXPECT_EQ(manager.GetBuildingBannerGroups()->GetGroupManager().GetNameCount(), 2u);
    EXPECT_GE(manager.GetTaskListIDManager()->GetNameCount(), 10u);
    EXPECT_NE(manager.GetTaskListIDManager()->GetIDByName("TL_FIRE_ALARM"), 0u);
    EXPECT_EQ(manager.GetLogicEntitiesProps()->DefaultWalkSpeed, 240.0f);
}

}  // namespace
