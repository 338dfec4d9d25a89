// The display behaviours' own props as the type files give them: names
// turned into IDs, defaults for what a file leaves out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/AnimationSlaveProps.h"
#include "EDisplay/Props/CartBehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Props/SettlerWithSlaveProps.h"
#include "EDisplay/Props/SmallBehaviorProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDConfigTest::kXmlHead;

// Each test gets a fresh fixture, so IDs registered in one test are gone in the next. The managers
// are members and therefore exist before any props are read, since the names in the XML are turned
// into IDs through the manager standing under the matching key.
class SmallBehaviorProps : public ::testing::Test {
protected:
    // Registers every name the tests look up later. An ID expected through GetIDByName is
    // therefore one the manager held before the read, not one the read itself created.
    void SetUp() override {
        for (const char* name : {"Bush", "U_Carrier", "U_Cart", "U_Pusher"}) m_Models.RegisterID(name);
        for (const char* name : {"Walk", "Cart_Roll", "Horse_Walk", "Idle"}) m_Animations.RegisterID(name);
        m_Banners.RegisterID("Banner_Small");
        m_Actors.RegisterID("Knight");
    }

    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_TreeModels{ED::kTreeModelsIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Banners{ED::kBuildingBannerGroupsIDManagerKey};
    Tw::CIDManager m_Actors{ED::kFacialActorsIDManagerKey};
};

TEST_F(SmallBehaviorProps, BannerCamouflageCarryAndFaceReadTheirMembers) {
    ED::CLimitedAttachmentBannerBehaviorProps banner;
    // Banner goes in as a name and comes out as an ID, while Node is a plain number and passes
    // through unchanged.
    EDConfigTest::ReadXml(banner, std::string(kXmlHead) + "<Display><Banner>Banner_Small</Banner><Node>12</Node></Display>",
                          "Display");
    EXPECT_EQ(banner.Banner, m_Banners.GetIDByName("Banner_Small"));
    EXPECT_EQ(banner.Node, 12);

    ED::CCamouflageBehaviorProps camouflage;
    EDConfigTest::ReadXml(camouflage,
                          std::string(kXmlHead) +
                              "<Display><CamouflageModelID>Bush</CamouflageModelID><CamouflageAlpha>90</CamouflageAlpha>"
                              "</Display>",
                          "Display");
    EXPECT_EQ(camouflage.CamouflageModelID, m_Models.GetIDByName("Bush"));
    EXPECT_EQ(camouflage.CamouflageAlpha, 90u);

    ED::CCarryBehaviorProps carry;
    EDConfigTest::ReadXml(carry, std::string(kXmlHead) + "<Display><WithOneSlaveUse>1</WithOneSlaveUse></Display>",
                          "Display");
    // Only the first of the two members is in the XML, so the pair shows a value read next to one
    // that the read left alone.
    EXPECT_EQ(carry.WithOneSlaveUse, 1u);
    EXPECT_EQ(carry.WithTwoSlavesUse, 2u);  // left out: the default

    ED::CFaceFXSlaveAnimBehaviorProps face;
    // Idle is also a registered animation, yet DefaultAnimGroup must stay text; only Actor is
    // resolved to an ID.
    EDConfigTest::ReadXml(face,
                          std::string(kXmlHead) +
                              "<Display><Actor>Knight</Actor><DefaultAnimGroup>Idle</DefaultAnimGroup></Display>",
                          "Display");
    EXPECT_EQ(face.Actor, m_Actors.GetIDByName("Knight"));
    EXPECT_STREQ(face.DefaultAnimGroup.c_str(), "Idle");
}

// The first mapping gives both slaves and the second names a master alone, so one table covers a
// full row, an empty row and a lookup without any row.
TEST_F(SmallBehaviorProps, TheSlaveMappingGivesEachSlavesAnimationAndPreloadsThemAll) {
    ED::CAnimationBehaviorSlaveProps props;
    EDConfigTest::ReadXml(props,
                          std::string(kXmlHead) +
                              "<Display><SlaveAnimation>"
                              "<Mapping><Master>Walk</Master><Slave>Cart_Roll</Slave><Slave2>Horse_Walk</Slave2></Mapping>"
                              "<Mapping><Master>Idle</Master></Mapping>"
                              "</SlaveAnimation></Display>",
                          "Display");
    const uint32_t walk = m_Animations.GetIDByName("Walk");
    // The second argument picks the slave and counts from 1: 1 reads Slave, 2 reads Slave2.
    EXPECT_EQ(props.GetSlaveAnimation(walk, 1), m_Animations.GetIDByName("Cart_Roll"));
    EXPECT_EQ(props.GetSlaveAnimation(walk, 2), m_Animations.GetIDByName("Horse_Walk"));
    // Idle has a mapping but no Slave element, which gives 0, the same answer as having no mapping
    // at all.
    EXPECT_EQ(props.GetSlaveAnimation(m_Animations.GetIDByName("Idle"), 1), 0u);
    // Cart_Roll occurs in the table only as a slave, so this also shows that rows are found by
    // their master.
    EXPECT_EQ(props.GetSlaveAnimation(m_Animations.GetIDByName("Cart_Roll"), 1), 0u);  // no mapping: the pose stays
    std::vector<uint32_t> models, animations;
    props.CollectPreloadHints(models, animations);
    EXPECT_TRUE(models.empty());
    // The exact order counts: row by row, and within a row master, Slave, Slave2. The Idle row
    // adds one entry only, so slaves left out must not put a 0 into the list.
    EXPECT_EQ(animations, (std::vector<uint32_t>{walk, m_Animations.GetIDByName("Cart_Roll"),
                                                 m_Animations.GetIDByName("Horse_Walk"), m_Animations.GetIDByName("Idle")}));
}

TEST_F(SmallBehaviorProps, TheCartSetsAreKeptByMasterModel) {
    ED::CMovementBehaviorSlaveCartProps props;
    // The set gives AngleLock alone; the other values checked below must come from the defaults of
    // a set that was read.
    EDConfigTest::ReadXml(props,
                          std::string(kXmlHead) +
                              "<Display><MovementToRotationSets>"
                              "<Set><MasterModel>U_Carrier</MasterModel><AngleLock>45</AngleLock></Set>"
                              "</MovementToRotationSets></Display>",
                          "Display");
    const ED::SCartRotationSet& set = props.GetSet(m_Models.GetIDByName("U_Carrier"));
    EXPECT_FLOAT_EQ(set.AngleLock, 45.0f);
    EXPECT_FLOAT_EQ(set.LowRotationAngle, 10.0f);
    EXPECT_FLOAT_EQ(set.MovementToRotationFactor, 0.2f);
    // U_Cart has no set, so GetSet answers with a fallback whose factor is 0.1. A set that is
    // present but leaves the factor out has 0.2, so the two defaults must not be merged.
    EXPECT_FLOAT_EQ(props.GetSet(m_Models.GetIDByName("U_Cart")).MovementToRotationFactor, 0.1f);
}

}  // namespace

// Although it stands after the unnamed namespace, this test can still use the fixture, because
// names from an unnamed namespace are visible in the rest of the same source file.
TEST_F(SmallBehaviorProps, SettlersWithSlavesReadTheirMembersAfterTheEntityProps) {
    ED::CDisplaySettlerWithSlaveProps props;
    EDConfigTest::ReadXml(props,
                          std::string(kXmlHead) +
                              "<Display><Model>U_Pusher</Model><Model2>U_Cart</Model2>"
                              "<SlaveAlwaysVisible>true</SlaveAlwaysVisible>"
                              "<DisableCarryResources><Model>U_Carrier</Model></DisableCarryResources></Display>",
                          "Display");
    EXPECT_EQ(props.Model, m_Models.GetIDByName("U_Pusher"));
    // U_Pusher and U_Cart are different models, so a mix-up of Model and Model2 would show here.
    EXPECT_EQ(props.Model2, m_Models.GetIDByName("U_Cart"));
    EXPECT_TRUE(props.SlaveAlwaysVisible);
    EXPECT_FALSE(props.StaticSlave);
    // Carrying is barred by model ID: U_Carrier is on the list, while U_Pusher, the props' own
    // model, is not and stays allowed.
    EXPECT_FALSE(props.IsCarryAllowed(m_Models.GetIDByName("U_Carrier")));
    EXPECT_TRUE(props.IsCarryAllowed(props.Model));
    EXPECT_TRUE(ED::CDisplaySettlerWithSlaveProps{}.IsCarryAllowed(props.Model));  // an empty list bars nothing
}
