// The display props of the replace-upgrade and the outer-rim buildings:
// their members and collections as the type files give them, and the
// lookups by level with and without falling back.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/OuterRimBuildingProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// No model or animation names are registered up front; reading the XML registers them. ModelID and
// AnimationID are therefore of use only after the props under test have been read.
class UpgradePropsTest : public ::testing::Test {
protected:
    uint32_t ModelID(const char* name) const { return m_Models.GetIDByName(name); }
    uint32_t AnimationID(const char* name) const { return m_Animations.GetIDByName(name); }

    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Trees{ED::kTreeModelsIDManagerKey};
    // Resolves the KnightEntity names such as H_Red, which are entity types and not models.
    Tw::CIDManager m_Types{0x68D5322Du};
};

// The rows have gaps that the lookups must report: there is no Upgrade_2, only one ruin, and night
// models for levels 0 and 4 alone. The second banner has just a strong wind animation, and H_Red
// is mapped twice. Each collection element carries a classname that tells the reader which class
// to create.
const char* const kReplaceXml =
    "<Display><Model>B_Post</Model><Upgrade_1>B_Post1</Upgrade_1><Upgrade_3>B_Post3</Upgrade_3>"
    "<Upgrade_4>B_Post4</Upgrade_4><UpgradeSite>B_Site0</UpgradeSite><UpgradeSite_2>B_Site2</UpgradeSite_2>"
    "<Destroyed_1>B_Ruin1</Destroyed_1><LightModel>B_Light0</LightModel><LightModel_4>B_Light4</LightModel_4>"
    "<ShowDestroyedModelAt>0.25</ShowDestroyedModelAt><ExplodeOnDestroyedModel>false</ExplodeOnDestroyedModel>"
    "<BannersPerUpgrade>"
    "<Banner classname=\"ED::CBannerProps\"><Model>Flag0</Model><AnimationNoWind>Calm</AnimationNoWind>"
    "<AnimationNormalWind>Wave</AnimationNormalWind><AnimationStrongWind>Storm</AnimationStrongWind></Banner>"
    "<Banner classname=\"ED::CBannerProps\"><Model>Flag1</Model><AnimationStrongWind>Storm</AnimationStrongWind>"
    "</Banner>"
    "</BannersPerUpgrade>"
    "<KnightModels>"
    "<Mapping classname=\"ED::CKnightModelProps\"><Model>B_PostRed</Model><KnightEntity>H_Red</KnightEntity></Mapping>"
    "<Mapping classname=\"ED::CKnightModelProps\"><Model>B_PostBlue</Model><KnightEntity>H_Blue</KnightEntity>"
    "</Mapping>"
    "<Mapping classname=\"ED::CKnightModelProps\"><Model>B_PostRed2</Model><KnightEntity>H_Red</KnightEntity>"
    "</Mapping>"
    "</KnightModels></Display>";

TEST_F(UpgradePropsTest, ReplaceUpgradePropsLookUpEachLevelInItsOwnRow) {
    ED::CReplaceUpgradeBuildingProps props;
    EDConfigTest::ReadXml(props, std::string(EDConfigTest::kXmlHead) + kReplaceXml, "Display");
    // Level: main, scaffold, destroyed and night model; no falling back,
    // and levels from 5 on are level 0.
    const struct {
        // A nullptr stands for a model the XML leaves out, which the lookup must report as 0.
        // Level 2, for example, has no main model although levels 1 and 3 do, and must not borrow
        // either of them.
        uint32_t Level;
        const char *Main, *Site, *Ruin, *Light;
    } cases[] = {
        {0, "B_Post", "B_Site0", nullptr, "B_Light0"}, {1, "B_Post1", nullptr, "B_Ruin1", nullptr},
        {2, nullptr, "B_Site2", nullptr, nullptr},     {3, "B_Post3", nullptr, nullptr, nullptr},
        {4, "B_Post4", nullptr, nullptr, "B_Light4"},  {5, "B_Post", "B_Site0", nullptr, "B_Light0"},
        {77, "B_Post", "B_Site0", nullptr, "B_Light0"},
    };
    // Turns a table entry into the expected ID, with nullptr becoming 0.
    const auto id = [this](const char* name) { return name != nullptr ? ModelID(name) : 0u; };
    for (const auto& c : cases) {
        EXPECT_EQ(props.GetMainModel(c.Level), id(c.Main)) << c.Level;
        EXPECT_EQ(props.GetScaffold(c.Level), id(c.Site)) << c.Level;
        EXPECT_EQ(props.GetDestroyedModel(c.Level), id(c.Ruin)) << c.Level;
        EXPECT_EQ(props.GetNightModel(c.Level), id(c.Light)) << c.Level;
    }
    // An exact comparison works because 0.25 has an exact binary form.
    EXPECT_EQ(props.ShowDestroyedModelAt, 0.25f);
    EXPECT_FALSE(props.ExplodeOnDestroyedModel);
    // Neither the darkness factor nor the dirt colour is in the XML, so both are this class's own
    // defaults; the outer-rim props have different ones.
    EXPECT_EQ(props.MaxDarknessFactor, 0.5f);
    EXPECT_EQ(props.DirtColor, (ED::CFloatColorRGBA{0.4f, 0.7f, 0.2f, 0.0f}));

    // The banner of a level and its animation by the wind.
    EXPECT_EQ(props.GetBannerModel(0), ModelID("Flag0"));
    EXPECT_EQ(props.GetBannerModel(1), ModelID("Flag1"));
    EXPECT_EQ(props.GetBannerModel(2), 0u);
    const struct {
        // The wind picks one of three animations: below 0.2 no wind, from 0.2 to below 0.7 normal,
        // from 0.7 strong. At level 0, 0.19 gives Calm, 0.2 gives Wave and 0.7 gives Storm, so
        // each limit belongs to the stronger side. Level 1 at 0.5 gives 0, because a missing
        // animation is not replaced by another of the same banner.
        uint32_t Level;
        float Wind;
        const char* Animation;
    } winds[] = {{0, 0.0f, "Calm"},  {0, 0.19f, "Calm"}, {0, 0.2f, "Wave"},   {0, 0.69f, "Wave"},
                 {0, 0.7f, "Storm"}, {1, 0.5f, nullptr}, {1, 0.9f, "Storm"}, {2, 0.9f, nullptr}};
    for (const auto& w : winds) {
        EXPECT_EQ(props.GetBannerAnimation(w.Level, w.Wind), w.Animation != nullptr ? AnimationID(w.Animation) : 0u)
            << w.Level << " " << w.Wind;
    }
    // The first mapping of the knight's type; none without a knight.
    EXPECT_EQ(props.GetKnightModel(m_Types.GetIDByName("H_Red")), ModelID("B_PostRed"));
    EXPECT_EQ(props.GetKnightModel(m_Types.GetIDByName("H_Blue")), ModelID("B_PostBlue"));
    // H_Green gets a real ID at this point but has no mapping, which is a different case from the
    // ID 0 below.
    EXPECT_EQ(props.GetKnightModel(m_Types.RegisterID("H_Green")), 0u);
    EXPECT_EQ(props.GetKnightModel(0), 0u);

    // Preloading: every model member, the banners' models and animations.
    std::vector<uint32_t> models, animations;
    props.CollectPreloadHints(models, animations);
    for (const char* name : {"B_Post", "B_Post1", "B_Post3", "B_Post4", "B_Site0", "B_Site2", "B_Ruin1", "B_Light0",
                             "B_Light4", "Flag0", "Flag1"}) {
        // Only presence is checked, so the order of the hints, repeated IDs and further entries
        // are left open.
        EXPECT_NE(std::find(models.begin(), models.end(), ModelID(name)), models.end()) << name;
    }
    // Both banners use Storm, so its ID may be listed twice; the set removes such repeats. It
    // would still show a 0 coming from the animations the second banner leaves out.
    EXPECT_EQ(std::set<uint32_t>(animations.begin(), animations.end()),
              (std::set<uint32_t>{AnimationID("Calm"), AnimationID("Wave"), AnimationID("Storm")}));

    // Written back in the same layout.
    ED::CReplaceUpgradeBuildingProps copy;
    // One value from each part is compared after the round trip: a level model, a banner animation
    // and a knight mapping. Names are resolved by the same managers, so the IDs must be equal.
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(props, "Display"), "Display");
    EXPECT_EQ(copy.GetMainModel(3), ModelID("B_Post3"));
    EXPECT_EQ(copy.GetBannerAnimation(0, 0.5f), AnimationID("Wave"));
    EXPECT_EQ(copy.GetKnightModel(m_Types.GetIDByName("H_Blue")), ModelID("B_PostBlue"));
    EXPECT_EQ(copy.Banners.size(), 2u);
}

TEST_F(UpgradePropsTest, ABannerOfAnotherClassIsRefused) {
    ED::CReplaceUpgradeBuildingProps props;
    // CKnightModelProps is a class the reader knows, as the KnightModels collection uses it. The
    // refusal is thus about the wrong kind of object in the banner list and not about an unknown
    // name.
    const std::string xml = std::string(EDConfigTest::kXmlHead) +
                            "<Display><BannersPerUpgrade><Banner classname=\"ED::CKnightModelProps\">"
                            "<Model>Flag0</Model></Banner></BannersPerUpgrade></Display>";
    EXPECT_THROW(EDConfigTest::ReadXml(props, xml, "Display"), Tw::CException);
}

TEST_F(UpgradePropsTest, OuterRimPropsFallBackFromUpgradeTwoToUpgradeOne) {
    ED::COuterRimBuildingProps props;
    // Left out here are the site of upgrade 2, the lights and fire count of upgrade 1, and the
    // construction site.
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>B_Hut</Model><Upgrade1>B_Hut1</Upgrade1><Upgrade2>B_Hut2</Upgrade2>"
                              "<Upgrade1_Site>B_Site1</Upgrade1_Site><Upgrade1_Destroyed>B_Rubble1</Upgrade1_Destroyed>"
                              "<Upgrade2_Destroyed>B_Rubble2</Upgrade2_Destroyed><Main_Lights>B_Lit0</Main_Lights>"
                              "<Upgrade2_Lights>B_Lit2</Upgrade2_Lights><FireCountMain>3</FireCountMain>"
                              "<FireCountUpgrade2>2</FireCountUpgrade2></Display>",
                          "Display");
    EXPECT_EQ(props.GetUpgradeSite(1), ModelID("B_Site1"));
    EXPECT_EQ(props.GetUpgradeSite(2), ModelID("B_Site1"));  // no scaffold of its own
    EXPECT_EQ(props.GetUpgradeRubble(1), ModelID("B_Rubble1"));
    // Upgrade 2 has rubble of its own, so it is used; the step down to upgrade 1 applies only
    // where the member is missing.
    EXPECT_EQ(props.GetUpgradeRubble(2), ModelID("B_Rubble2"));
    // The construction site without one of its own is upgrade 1's scaffold.
    EXPECT_EQ(props.GetConstructionSiteModel(), ModelID("B_Site1"));
    const struct {
        // Lights and fires do not fall back the way the sites do: level 1 has neither and gives 0,
        // not the values of level 0. Level 3 is past the last upgrade and is treated as level 0,
        // giving B_Lit0 and 3 fires.
        uint32_t Level;
        const char* Light;
        int32_t Fires;
    } levels[] = {{0, "B_Lit0", 3}, {1, nullptr, 0}, {2, "B_Lit2", 2}, {3, "B_Lit0", 3}};
    for (const auto& l : levels) {
        EXPECT_EQ(props.GetNightModel(l.Level), l.Light != nullptr ? ModelID(l.Light) : 0u) << l.Level;
        EXPECT_EQ(props.GetFireCount(l.Level), l.Fires) << l.Level;
    }
    // Defaults again, as the XML sets neither value.
    EXPECT_EQ(props.MaxDarknessFactor, 0.6f);
    EXPECT_EQ(props.DirtColor, (ED::CFloatColorRGBA{0.4f, 0.5f, 0.3f, 0.0f}));
    std::set<uint32_t> ids;
    props.CollectModelIDs(ids);
    for (const char* name : {"B_Hut", "B_Hut1", "B_Hut2", "B_Site1", "B_Rubble1", "B_Rubble2", "B_Lit0", "B_Lit2"}) {
        EXPECT_EQ(ids.count(ModelID(name)), 1u) << name;
    }
    // Eight names are in the XML and eight IDs are collected, so members left out must not add a 0
    // to the set.
    EXPECT_EQ(ids.size(), 8u);

    // With both a construction site and the scaffold of upgrade 1 present, the building's own site
    // comes first.
    ED::COuterRimBuildingProps site;
    EDConfigTest::ReadXml(site,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><ConstructionSite>B_Own</ConstructionSite>"
                              "<Upgrade1_Site>B_Site1</Upgrade1_Site></Display>",
                          "Display");
    EXPECT_EQ(site.GetConstructionSiteModel(), ModelID("B_Own"));
}

}  // namespace
