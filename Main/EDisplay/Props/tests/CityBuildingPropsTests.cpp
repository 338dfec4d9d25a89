// The city house and castle display props: read from a type file's
// Display block (the luxury blocks after the members) and the lookups by
// level with their fall-backs.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/CastleBuildingProps.h"
#include "EDisplay/Props/CityBuildingProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Holds the ID managers under the keys by which the props turn names into IDs, so they exist
// before a test body reads its block. A new fixture is made for each test, so no names carry over.
class CityPropsTest : public testing::Test {
protected:
    uint32_t Id(const char* name) const { return m_Models.GetIDByName(name); }

    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Trees{ED::kTreeModelsIDManagerKey};
};

TEST_F(CityPropsTest, ReadsTheMembersAndTheLuxuryBlocks) {
    ED::CCityBuildingProps props;
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>H_Floor1</Model><ConstructionSite>H_Site</ConstructionSite>"
                              "<Yard_1>H_Yard</Yard_1><Roof_1>H_Roof</Roof_1><Roof_Destroyed>H_Ruin</Roof_Destroyed>"
                              "<FireCountFloor_2>3</FireCountFloor_2><FireCountRoof>2</FireCountRoof>"
                              "<Floor_1>H_Floor1</Floor_1><Floor_2>H_Floor2</Floor_2>"
                              "<MaxRoofDarknessFactor>0.25</MaxRoofDarknessFactor>"
                              "<DirtColor><Red>0.1</Red><Green>0.2</Green><Blue>0.3</Blue></DirtColor>"
                              "<Luxury_2><Upgrade_1>H_Lux</Upgrade_1><Animation_3>H_LuxWave</Animation_3></Luxury_2>"
                              "</Display>",
                          "Display");
    // Tags count from 1 but the lookups from 0: Yard_1 is GetYard(0), and Floor_2 is GetFloor(1).
    EXPECT_EQ(props.GetYard(0), Id("H_Yard"));
    EXPECT_EQ(props.GetFloor(1), Id("H_Floor2"));
    EXPECT_EQ(props.GetFireCountFloor(1), 3u);
    EXPECT_EQ(props.FireCountRoof, 2u);
    EXPECT_FLOAT_EQ(props.MaxRoofDarknessFactor, 0.25f);
    EXPECT_FLOAT_EQ(props.MaxFloorDarknessFactor, 0.5f);  // the default
    // The block gives no Alpha, so it keeps its 0 while the three named channels change.
    EXPECT_EQ(props.DirtColor, (ED::CFloatColorRGBA{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(props.RoofColorMultiply, (ED::CFloatColorRGBA{1, 1, 1, 1}));
    // Both luxury indexes are shifted by one as well: Luxury_2 with Upgrade_1 is (1, 0), and
    // Animation_3 in the same block is (1, 2).
    EXPECT_EQ(props.GetLuxuryModel(1, 0), Id("H_Lux"));
    EXPECT_EQ(props.GetLuxuryAnimation(1, 2), m_Animations.GetIDByName("H_LuxWave"));
    EXPECT_EQ(props.GetLuxuryModel(0, 0), 0u);
    std::set<uint32_t> ids;
    props.CollectModelIDs(ids);
    // H_Floor1 is named twice, as Model and as Floor_1, but the set holds it once.
    for (const char* name : {"H_Floor1", "H_Site", "H_Yard", "H_Roof", "H_Ruin", "H_Floor2", "H_Lux"}) {
        EXPECT_EQ(ids.count(Id(name)), 1u) << name;
    }
    // Many members are unset here, and their 0 must not be collected as a model.
    EXPECT_EQ(ids.count(0), 0u);

    // Written back in the same layout.
    ED::CCityBuildingProps copy;
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(props, "Display"), "Display");
    EXPECT_EQ(copy.GetLuxuryModel(1, 0), Id("H_Lux"));
    // Passing true asks for the destroyed roof, so this gives H_Ruin and not H_Roof.
    EXPECT_EQ(copy.GetRoof(0, true), Id("H_Ruin"));
    EXPECT_EQ(copy.DirtColor, props.DirtColor);
}

// Small made-up numbers stand in for model IDs, so each result shows which array slot it came
// from. Yards, roofs, scaffolds and gables fall back to a lower level when their own slot is 0;
// floors and night models give 0 instead. Destroyed roof 2 takes 22 from level 1 and not 21 from
// level 0, so the nearer level wins.
TEST_F(CityPropsTest, LevelLookupsFallBackOnlyWhereTheyMay) {
    ED::CCityBuildingProps p;
    p.Yard[0] = 1, p.Yard[2] = 3;
    p.Roof[0] = 11;
    p.RoofDestroyed[0] = 21, p.RoofDestroyed[1] = 22;
    p.UpgradeSite[1] = 32;
    p.Gable[0] = 41;
    p.Floor[0] = 51, p.Floor[2] = 53;
    p.LightFloor[0] = 61;
    // The indexes 9 and 9 in the table below are clamped to this slot, item 3 and level 2, and so
    // give 71.
    p.LuxuryModel[3][2] = 71;
    const struct {
        const char* what;
        uint32_t got, want;
    } cases[] = {
        {"yard 1 falls back to 0", p.GetYard(1), 1},
        {"yard 2 has its own", p.GetYard(2), 3},
        {"yard above 2 is 2", p.GetYard(7), 3},
        {"destroyed roof 2 falls back to 1", p.GetRoof(2, true), 22},
        {"destroyed roof 1", p.GetRoof(1, true), 22},
        {"destroyed roof 0", p.GetRoof(0, true), 21},
        {"intact roof 2 falls back to 0", p.GetRoof(2, false), 11},
        {"scaffold 0 has none below", p.GetUpgradeSite(0), 0},
        {"scaffold 2 falls back to 1", p.GetUpgradeSite(2), 32},
        {"gable 2 falls back to 0", p.GetGable(2), 41},
        {"floor 1 does not fall back", p.GetFloor(1), 0},
        {"floor 2", p.GetFloor(2), 53},
        {"floor 3 is none", p.GetFloor(3), 0},
        {"night model 1 does not fall back", p.GetNightModel(1), 0},
        {"luxury item and level clamped", p.GetLuxuryModel(9, 9), 71},
        {"site: the first scaffold without a site", p.GetConstructionSiteModel(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Until now the site model was 0 although UpgradeSite[1] held 32: only the first scaffold can
    // stand in for a missing construction site.
    p.UpgradeSite[0] = 31;
    EXPECT_EQ(p.GetConstructionSiteModel(), 31u);
    // A construction site of its own takes precedence over the scaffold, so 30 replaces 31.
    p.ConstructionSite = 30;
    EXPECT_EQ(p.GetConstructionSiteModel(), 30u);
}

// GetModel counts levels from 0, so level 1 is Model2, while GetUpgradeSite(1) is
// UpgradeSiteModel1. A missing scaffold falls back to a lower one: level 3 gives C_Site1 for the
// keep, which has just one, and C_Site2 for the depot. A keep level above 3 gives Model1 again.
TEST_F(CityPropsTest, CastlePartsTakeTheirModelAndScaffoldByLevel) {
    ED::CCastleBuildingProps props;
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>C_Keep1</Model>"
                              "<Keep><Model1>C_Keep1</Model1><Model2>C_Keep2</Model2><Model3>C_Keep3</Model3>"
                              "<Model4>C_Keep4</Model4><UpgradeSiteModel1>C_Site1</UpgradeSiteModel1></Keep>"
                              "<Depot><Model1>C_Depot</Model1><Model2>C_Depot2</Model2>"
                              "<UpgradeSiteModel1>C_Site1</UpgradeSiteModel1>"
                              "<UpgradeSiteModel2>C_Site2</UpgradeSiteModel2></Depot>"
                              "</Display>",
                          "Display");
    // References into props, which therefore has to outlive them.
    const ED::CCastleBuildingPartProps& keep = props.GetPart(ED::CCastleBuildingProps::PartKeep);
    const ED::CCastleBuildingPartProps& depot = props.GetPart(ED::CCastleBuildingProps::PartDepot);
    const struct {
        const char* what;
        uint32_t got, want;
    } cases[] = {
        {"keep 0", keep.GetModel(0), Id("C_Keep1")},
        {"keep 1", keep.GetModel(1), Id("C_Keep2")},
        {"keep 3", keep.GetModel(3), Id("C_Keep4")},
        {"keep above 3", keep.GetModel(4), Id("C_Keep1")},
        // Without Model4 every level shows Model1, even with Model2 set.
        {"depot 2 without Model4", depot.GetModel(2), Id("C_Depot")},
        {"keep scaffold 3 falls back to 1", keep.GetUpgradeSite(3), Id("C_Site1")},
        {"depot scaffold 3 falls back to 2", depot.GetUpgradeSite(3), Id("C_Site2")},
        {"depot scaffold 2", depot.GetUpgradeSite(2), Id("C_Site2")},
        {"depot scaffold 1 is the first", depot.GetUpgradeSite(1), Id("C_Site1")},
        {"treasury has none", props.GetPart(ED::CCastleBuildingProps::PartTreasury).GetModel(2), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    std::set<uint32_t> ids;
    props.CollectModelIDs(ids);
    // C_Keep1 is also the Model, and C_Site1 is used by both parts; the set counts each of them
    // once.
    EXPECT_EQ(ids.size(), 8u);  // four keeps, two depots, two scaffolds
}

}  // namespace
