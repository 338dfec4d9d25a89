// The resource types of the sample game data make resource doodads.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Core/ClassFactory.h"

namespace {

// Follows each name through the whole chain: ID, logic props, class identifier, factory object. A
// break at one link ends the test there, and the streamed name tells which type failed.
TEST(SampleResourceTypes, ResourceTypesReadTheirPropsAndMakeResourceDoodads) {
    Tw::CFileSystemMgr files;
    // Mounted before anything loads, because the loads below take their files from this folder.
    ASSERT_TRUE(files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
    GGlue::Testing::COtherManagers others;
    others.LoadClimates();
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    for (const char* name : {"R_Fish", "R_IronMine", "R_StoneMine", "T_Pine"}) {
        const uint32_t type = types->GetIDByName(name);
        ASSERT_NE(type, 0u) << name;
        const auto* props = dynamic_cast<const EGL::CResourceDoodadProperties*>(manager.GetLogicProps(type));
        // The cast also fails for props of another class, so this checks which props class the
        // type was read into.
        ASSERT_NE(props, nullptr) << name;
        EXPECT_NE(props->GoodType, 0u) << name;
        EXPECT_GT(props->Capacity, 0u) << name;
        ASSERT_EQ(props->Class, EGL::CResourceDoodad::kClassId) << name;
        // The class comes from the props rather than from a constant, so the factory is asked for
        // exactly what the data names.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(props->Class));
        EXPECT_NE(dynamic_cast<EGL::CResourceDoodad*>(object.get()), nullptr) << name;
    }
}

}  // namespace
