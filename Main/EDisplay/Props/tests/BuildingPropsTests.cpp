/*
 * Reads a building's display props from an XML Display block and checks the members, the derived
 * LOD model and the set of model IDs. The props are then written and read into a second object to
 * show that both directions share one layout. A last read without a LOD distance covers the case
 * with no LOD model.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/BuildingProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

TEST(BuildingProps, ReadsTheEntityPropsFirstAndAddsItsModels) {
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager trees{ED::kTreeModelsIDManagerKey};
    ED::CBuildingProps props;
    EDConfigTest::ReadXml(props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>B_Mill</Model><LodDistance>100</LodDistance>"
                              "<ConstructionSite>B_Site</ConstructionSite><Decal>B_Decal</Decal>"
                              "<FireNodeCount>3</FireNodeCount><DecalUseRoadTexture>true</DecalUseRoadTexture>"
                              "</Display>",
                          "Display");
    EXPECT_EQ(props.Model, models.GetIDByName("B_Mill"));
    // The block never names this model: it comes from Model's name with "_lo" added, because
    // LodDistance is given.
    EXPECT_EQ(props.LodModel, models.GetIDByName("B_Mill_lo"));
    EXPECT_EQ(props.GetConstructionSiteModel(), models.GetIDByName("B_Site"));
    EXPECT_EQ(props.FireNodeCount, 3u);
    EXPECT_TRUE(props.DecalUseRoadTexture);
    std::set<uint32_t> ids;
    props.CollectModelIDs(ids);
    // Comparing whole sets also rules out extra IDs, such as a 0 for an unset model.
    EXPECT_EQ(ids, (std::set<uint32_t>{props.Model, props.LodModel, props.ConstructionSite, props.Decal}));

    // Written back in the same layout.
    ED::CBuildingProps copy;
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(props, "Display"), "Display");
    EXPECT_EQ(copy.Model, props.Model);
    EXPECT_EQ(copy.Decal, props.Decal);

    // No LOD distance: no LOD model.
    ED::CBuildingProps plain;
    EDConfigTest::ReadXml(plain, std::string(EDConfigTest::kXmlHead) + "<Display><Model>B_Mill</Model></Display>",
                          "Display");
    EXPECT_EQ(plain.LodModel, 0u);
}

}  // namespace
