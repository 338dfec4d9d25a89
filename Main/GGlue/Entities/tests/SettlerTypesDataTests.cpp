// The settler, battalion and thief types of the sample game data read into
// their own props and name their entity classes.

#include <gtest/gtest.h>

#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/Thief.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"

namespace {

class SampleSettlerTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here returns from SetUp before the climates load, and GoogleTest then
        // skips the test body.
        ASSERT_TRUE(m_Files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        m_Others.LoadClimates();
    }

    // Declared before m_Others, so it is built first and destroyed last.
    Tw::CFileSystemMgr m_Files;
    GGlue::Testing::COtherManagers m_Others;
};

TEST_F(SampleSettlerTypesTest, SettlersLeadersSoldiersAndThievesGetTheirPropsAndClasses) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    // Goes from name to ID to logic props on each call. The result has the base type, so the
    // checks below cast it when they need members of a derived props class.
    const auto props = [&](const char* name) { return manager.GetLogicProps(types->GetIDByName(name)); };

    const auto* thief = dynamic_cast<const EGL::CThiefProps*>(props("U_Thief"));
    ASSERT_NE(thief, nullptr);
    EXPECT_EQ(thief->Class, EGL::CThief::kClassId);
    EXPECT_NE(thief->HiddenModel, 0u);
    EXPECT_NE(thief->DetectedModel, 0u);
    // Both models being set is not enough: if one value were read into both members, the two
    // checks above would still pass and only this one would fail.
    EXPECT_NE(thief->HiddenModel, thief->DetectedModel);
    EXPECT_EQ(thief->PlayerSectorType, static_cast<uint32_t>(EGL::PlayerSectorTypeThief));
    EXPECT_EQ(thief->HealingSeconds, -1);
    EXPECT_NE(thief->IdleTaskList, 0u);

    EXPECT_EQ(props("U_MilitaryLeader")->Class, EGL::CMilitaryLeader::kClassId);
    for (const char* soldier : {"U_MilitarySword", "U_MilitaryBow"}) {
        // The null check must be fatal, since the next line dereferences the props of the same
        // soldier.
        ASSERT_NE(dynamic_cast<const EGL::CSettlerProps*>(props(soldier)), nullptr) << soldier;
        EXPECT_EQ(props(soldier)->Class, EGL::CMilitarySoldier::kClassId) << soldier;
    }
    const auto* baker = dynamic_cast<const EGL::CSettlerProps*>(props("U_Baker"));
    ASSERT_NE(baker, nullptr);
    // The baker names the plain settler class, while the soldiers above share the settler props
    // class but name CMilitarySoldier.
    EXPECT_EQ(baker->Class, EGL::CSettler::kClassId);
    EXPECT_NE(baker->IdleTaskList, 0u);
}

}  // namespace
