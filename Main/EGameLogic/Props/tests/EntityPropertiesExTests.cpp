/*
 * Checks that an entity property class reads its inherited members and its own doodad and effect
 * members from XML, then reports those IDs for preloading. Names become IDs through the fixture's
 * managers, so expected values are looked up after reading instead of being written as numbers.
 * The doodad entity is also fetched through a free function that takes any entity props and
 * answers 0 where there is none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EGameLogic/Props/EntityPropertiesEx.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

class EntityPropertiesExTest : public EGL::Testing::CPropsEnvironment {
protected:
    // Gives the entity type names in the XML a manager to resolve through, so it has to exist
    // before any props are read.
    Tw::CIDManager m_Types{EGL::kEntityTypesIDManagerKey};
};

TEST_F(EntityPropertiesExTest, ReadsTheBaseThenItsOwnMembersAndCollectsThemAsResources) {
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(EGL::CEntityProperties::kClassId));
    ASSERT_NE(dynamic_cast<EGL::CEntityProperties*>(made.get()), nullptr);

    EGL::CEntityProperties props;
    ReadXml(props,
            "<MaxHealth>7</MaxHealth>\n<AccessCategory>AccessCategoryStatic</AccessCategory>\n<DoodadEntity>R_Herbs</DoodadEntity>\n"
            "<SummerEffect>FX_Leaves</SummerEffect>\n<WinterEffect>FX_Snow</WinterEffect>\n");
    EXPECT_EQ(props.MaxHealth, 7);
    EXPECT_EQ(props.DoodadEntity, m_Types.GetIDByName("R_Herbs"));
    // Without this, the comparison above would also hold if both sides were 0.
    EXPECT_NE(props.DoodadEntity, 0u);
    EXPECT_EQ(EGL::GetDoodadEntityOfType(&props), props.DoodadEntity);
    EGL::SPreloadResourceIDs lists;
    props.CollectResourceIDs(lists);
    EXPECT_EQ(lists.EntityTypes, std::vector<uint32_t>{props.DoodadEntity});
    // The order is part of the check: summer effect first, then winter.
    EXPECT_EQ(lists.Effects, (std::vector<uint32_t>{m_Effects.GetIDByName("FX_Leaves"), m_Effects.GetIDByName("FX_Snow")}));

    // Only a winter effect: that one effect, no entity type.
    EGL::CEntityProperties winter;
    ReadXml(winter, "<AccessCategory>AccessCategoryStatic</AccessCategory>\n<WinterEffect>FX_Snow</WinterEffect>\n");
    EGL::SPreloadResourceIDs winterLists;
    winter.CollectResourceIDs(winterLists);
    EXPECT_TRUE(winterLists.EntityTypes.empty());
    EXPECT_EQ(winterLists.Effects, std::vector<uint32_t>{m_Effects.GetIDByName("FX_Snow")});

    // Plain entity props have no doodad entity.
    EGL::CEntityProps plain;
    EXPECT_EQ(EGL::GetDoodadEntityOfType(&plain), 0u);
    EXPECT_EQ(EGL::GetDoodadEntityOfType(nullptr), 0u);
}

}  // namespace
