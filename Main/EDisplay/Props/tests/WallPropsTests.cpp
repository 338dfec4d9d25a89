/*
 * Checks the wall props, which hold a model, a construction site and a width for each length
 * class. The tests read small XML blocks and compare the lookups by class, including the step down
 * to a lower class where one has no entry, and the choice of a class from a full length. They also
 * cover the construction site variant, which overrides these lookups with one model and one width
 * for all classes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/WallProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

class WallPropsTest : public ::testing::Test {
protected:
    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Trees{ED::kTreeModelsIDManagerKey};
};

TEST_F(WallPropsTest, ReadsItsMembersAfterTheBuildingPropsAndFallsBackToLowerClasses) {
    ED::CWallProps props;
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>W_400</Model><Model3>W_1200</Model3>"
                              "<ConstructionSite>W_Site</ConstructionSite><DoorModel>W_Door</DoorModel>"
                              "<Model6>W_2400</Model6><Model2Width>900</Model2Width><TurretRadius>150</TurretRadius>"
                              "<ShowDoorsForLengthGreaterThan>1500</ShowDoorsForLengthGreaterThan>"
                              "<ConstructionSite4>W_Site4</ConstructionSite4></Display>",
                          "Display");
    const uint32_t w400 = m_Models.GetIDByName("W_400"), w1200 = m_Models.GetIDByName("W_1200"),
                   w2400 = m_Models.GetIDByName("W_2400"), site = m_Models.GetIDByName("W_Site"),
                   site4 = m_Models.GetIDByName("W_Site4");
    // Without this, unregistered names would compare as 0 against 0 and the checks below would
    // pass on nothing.
    ASSERT_NE(w400, 0u);
    // Class: model, construction site, width (900 read, the rest default).
    const struct {
        // Class 1 has no model and takes class 0's, while classes 3 and 4 take class 2's. Widths
        // do not step down: each class has its own default of 400 times class + 1, so only class 1
        // differs, with 900 in place of 800. Class 7 is past the end and gives 0 throughout.
        uint32_t Class, Model, Site;
        float Width;
    } cases[] = {{0, w400, site, 400},     {1, w400, site, 900},     {2, w1200, site, 1200},
                 {3, w1200, site4, 1600},  {4, w1200, site4, 2000},  {5, w2400, site4, 2400},
                 {6, w2400, site4, 2800},  {7, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(props.GetClassModel(c.Class), c.Model) << c.Class;
        EXPECT_EQ(props.GetClassConstructionSite(c.Class), c.Site) << c.Class;
        EXPECT_EQ(props.GetClassWidth(c.Class), c.Width) << c.Class;
    }
    EXPECT_EQ(props.DoorModel, m_Models.GetIDByName("W_Door"));
    EXPECT_EQ(props.TurretRadius, 150.0f);
    EXPECT_EQ(props.ShowDoorsForLengthGreaterThan, 1500);
    std::set<uint32_t> ids;
    props.CollectModelIDs(ids);
    // The exact set shows that the door model belongs to it and that classes without an entry add
    // no 0.
    EXPECT_EQ(ids, (std::set<uint32_t>{w400, w1200, w2400, site, site4, props.DoorModel}));

    // Written back in the same layout.
    ED::CWallProps copy;
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(props, "Display"), "Display");
    EXPECT_EQ(copy.GetClassModel(6), w2400);
    EXPECT_EQ(copy.GetClassWidth(1), 900.0f);
    EXPECT_EQ(copy.GetClassConstructionSite(3), site4);
}

TEST_F(WallPropsTest, ChoosesTheClassNearestTheLengthAndTheFirstOfEqualDistances) {
    ED::CWallProps props;
    const struct {
        // With the default widths, 600 is 200 away from both 400 and 800, so class 0 wins; 601 is
        // nearer to 800 and gives class 1. In the same way 1400 stays with 1200, and 1401 moves on
        // to 1600. A length beyond the last width ends in class 6.
        float FullLength;
        uint32_t Class;
    } cases[] = {{0, 0}, {400, 0}, {599, 0}, {600, 0}, {601, 1}, {1400, 2}, {1401, 3}, {2800, 6}, {90000, 6}};
    for (const auto& c : cases) EXPECT_EQ(props.ChooseClass(c.FullLength), c.Class) << c.FullLength;
}

TEST_F(WallPropsTest, AConstructionSiteShowsItsModelForEveryClass) {
    ED::CWallConstructionSiteProps props;
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>W_Site</Model><Model3>W_1200</Model3></Display>",
                          "Display");
    const uint32_t site = m_Models.GetIDByName("W_Site");
    for (uint32_t c = 0; c < ED::CWallProps::kClassCount; ++c) {
        // Model3 is read but must not show: class 2 gives W_Site like the others.
        EXPECT_EQ(props.GetClassModel(c), site) << c;
        EXPECT_EQ(props.GetClassWidth(c), 1.0f) << c;
    }
    // All widths are 1, so every class is 1399 away from 1400 and the first one is chosen.
    EXPECT_EQ(props.ChooseClass(1400.0f), 0u);
}

}  // namespace
