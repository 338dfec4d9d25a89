// The props of the entities that replace themselves, read from a type
// file's text: the replaceable behavior's, and the seconds of the blocking
// respawner (a least time alone is also the most).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"
#include "EGameLogic/Resources/ReplaceableEntityBehavior.h"
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Reads props from XML text, with an ID manager for entity type names at hand.
class ReplacementPropsTest : public EGL::Testing::CPropsEnvironment {
protected:
    // The key is the one for entity types, so the tests can compare a type read from XML with the
    // ID of its name.
    Tw::CIDManager m_Types{EGL::kEntityTypesIDManagerKey};
};

TEST_F(ReplacementPropsTest, TheReplaceablePropsNameTheirTypeAndSwitches) {
    EGL::CReplaceableEntityBehaviorProperties props;
    ReadXml(props,
            "<Class>EGL::CReplaceableEntityBehavior</Class><EntityType>T_Sapling</EntityType>"
            "<CopyModel>true</CopyModel><UseOriginalModelForCurrent>true</UseOriginalModelForCurrent>");
    EXPECT_EQ(props.EntityType, m_Types.GetIDByName("T_Sapling"));
    // Without this check the comparison above would also pass if both sides were 0.
    EXPECT_NE(props.EntityType, 0u);
    EXPECT_TRUE(props.CopyModel);
    // The XML leaves this switch out, so it shows the default.
    EXPECT_FALSE(props.ReplaceByOriginal);
    EXPECT_TRUE(props.UseOriginalModelForCurrent);
    EGL::SPreloadResourceIDs lists;
    props.CollectResourceIDs(lists);
    // The whole list is compared, so the type has to appear exactly once.
    EXPECT_EQ(lists.EntityTypes, std::vector<uint32_t>{props.EntityType});

    // Replaced by the original type only: no type to load.
    EGL::CReplaceableEntityBehaviorProperties original;
    ReadXml(original, "<Class>EGL::CReplaceableEntityBehavior</Class><ReplaceByOriginal>true</ReplaceByOriginal>");
    EXPECT_EQ(original.EntityType, 0u);
    EXPECT_TRUE(original.ReplaceByOriginal);
    EGL::SPreloadResourceIDs none;
    original.CollectResourceIDs(none);
    // A type of 0 must not be put on the list as if it were an entity type to load.
    EXPECT_TRUE(none.EntityTypes.empty());
}

TEST_F(ReplacementPropsTest, ALeastTimeAloneIsAlsoTheMostTime) {
    struct SCase {
        const char* Body;
        int32_t Min;
        int32_t Max;
    };
    // The first case copies the least time to the most, the second keeps both as given, and the
    // third shows that -1 stays in both when neither is given.
    const SCase cases[] = {
        {"<MinSeconds>30</MinSeconds>", 30, 30},
        {"<MinSeconds>30</MinSeconds><MaxSeconds>90</MaxSeconds>", 30, 90},
        {"", -1, -1},
    };
    // Each case reads into new props, so no value carries over from the case before.
    for (const SCase& c : cases) {
        EGL::CRespawnResourceBlockingEntityBehaviorProps props;
        ReadXml(props, std::string("<Class>EGL::CRespawnResourceBlockingEntityBehavior</Class>") + c.Body);
        EXPECT_EQ(props.MinSeconds, c.Min) << c.Body;
        EXPECT_EQ(props.MaxSeconds, c.Max) << c.Body;
    }
}

}  // namespace
