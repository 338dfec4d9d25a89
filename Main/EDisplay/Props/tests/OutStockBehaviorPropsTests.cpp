// The out-stock pile's props as the type files give them, the stock model
// per climate zone, the numbered variants and the variant a stock shows.

#include <gtest/gtest.h>

#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/OutStockBehaviorProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Sets up models, climate zones and one set of props read from XML for the tests below. North has
// an entry of its own with a first model only; Desert is registered but has no entry, which
// exercises the props' own models.
class OutStockProps : public ::testing::Test {
protected:
    void SetUp() override {
        // The gaps are deliberate: wood has variants 1, 3 and 10, snow 1 and 2, gold only 1. XY is
        // too short to carry a variant number.
        for (const char* name : {"G_Wood_Pile01", "G_Wood_Pile03", "G_Wood_Pile10", "G_Snow_Pile01", "G_Snow_Pile02",
                                 "XY", "G_Gold_Pile01"}) {
            m_Models.RegisterID(name);
        }
        m_Zones.RegisterID("Desert");
        m_Zones.RegisterID("North");
        EDConfigTest::ReadXml(
            m_Props,
            std::string(EDConfigTest::kXmlHead) +
                "<Display><StockModel>G_Wood_Pile01</StockModel>"
                "<StockModel2>G_Gold_Pile01</StockModel2><MaxOutStockDisplayed>12</MaxOutStockDisplayed>"
                "<FloorValue>false</FloorValue><ClimateZones>"
                "<OutStock classname=\"ED::CStockModel\"><ClimateZone>North</ClimateZone>"
                "<StockModel>G_Snow_Pile01</StockModel></OutStock>"
                "</ClimateZones></Display>",
            "Display");
    }
    uint32_t Model(const char* name) const { return m_Models.GetIDByName(name); }

    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_Zones{0x8D9985CDu};
    ED::COutStockBehaviorProps m_Props;
};

TEST_F(OutStockProps, ReadsTheModelsAndTheClimateZoneEntries) {
    EXPECT_EQ(m_Props.StockModel, Model("G_Wood_Pile01"));
    EXPECT_EQ(m_Props.MaxOutStockDisplayed, 12u);
    // The limit stays 12 as read, but no more than 10 variants are shown.
    EXPECT_EQ(m_Props.GetDisplayedVariants(), 10u);
    EXPECT_FALSE(m_Props.FloorValue);
    // Stops the test if the zone entry was not read, as the lookups for North depend on it.
    ASSERT_EQ(m_Props.ClimateZones.size(), 1u);
    const uint32_t north = m_Zones.GetIDByName("North");
    const uint32_t desert = m_Zones.GetIDByName("Desert");
    // selector, zone -> model; the zone's entry without a second model
    // falls back to its first.
    EXPECT_EQ(m_Props.GetStockModel(0, north), Model("G_Snow_Pile01"));
    EXPECT_EQ(m_Props.GetStockModel(1, north), Model("G_Snow_Pile01"));
    // Without an entry for Desert, selector 1 picks StockModel2 and selector 0 StockModel of the
    // props themselves.
    EXPECT_EQ(m_Props.GetStockModel(1, desert), Model("G_Gold_Pile01"));
    EXPECT_EQ(m_Props.GetStockModel(0, desert), Model("G_Wood_Pile01"));
    std::vector<uint32_t> models, animations;
    // The preload zone is static and shared by all these props, so it is set back to 0 after the
    // call to keep it from reaching other tests.
    ED::COutStockBehaviorProps::SetPreloadZone(north);
    m_Props.CollectPreloadHints(models, animations);
    ED::COutStockBehaviorProps::SetPreloadZone(0);
    // Each model is followed by its registered variants, so variant 1 repeats it: wood gives 01,
    // then 01, 03 and 10. Unregistered numbers are skipped.
    EXPECT_EQ(models, (std::vector<uint32_t>{Model("G_Wood_Pile01"), Model("G_Wood_Pile01"), Model("G_Wood_Pile03"),
                                             Model("G_Wood_Pile10"), Model("G_Gold_Pile01"), Model("G_Gold_Pile01"),
                                             Model("G_Snow_Pile01"), Model("G_Snow_Pile01"), Model("G_Snow_Pile02")}));
}

TEST_F(OutStockProps, VariantsReplaceTheLastTwoCharactersOfTheName) {
    EXPECT_STREQ(ED::GetStockVariantName(Model("G_Wood_Pile01"), 3).c_str(), "G_Wood_Pile03");
    EXPECT_EQ(ED::GetStockVariantID(Model("G_Wood_Pile01"), 10), Model("G_Wood_Pile10"));
    // The name G_Wood_Pile04 can be formed, but no such model is registered, so the ID is 0.
    EXPECT_EQ(ED::GetStockVariantID(Model("G_Wood_Pile01"), 4), 0u) << "not registered";
    EXPECT_STREQ(ED::GetStockVariantName(Model("XY"), 1).c_str(), "");
    EXPECT_STREQ(ED::GetStockVariantName(0, 1).c_str(), "");
    EXPECT_STREQ(ED::GetStockVariantName(9999, 1).c_str(), "");
}

// With capacity 20 and 10 variants, an amount of 7 gives 3.5: 3 with the floor flag, 4 without. A
// fraction of 0.55 gives 5.5, floored to 5. In the last case 20 of 20 gives 10 and not 15, because
// the variants are capped at 10.
TEST(OutStockCount, TheFractionOrTheAmountScaledToTheVariants) {
    const struct {
        uint32_t maxDisplayed;
        bool floor;
        ED::SOutStockState state;  // amount, fraction, limit, capacity
        uint32_t count;
    } cases[] = {
        {10, true, {7, 0.0f, 20, 20, 0}, 3},
        {10, false, {7, 0.0f, 20, 20, 0}, 4},
        {10, true, {0, 0.55f, 20, 20, 0}, 5},
        {10, true, {0, 0.0f, 20, 20, 0}, 0},
        {10, true, {4, 0.0f, 5, 20, 0}, 4},   // the limit below the variants: the raw amount
        {10, true, {7, 0.0f, 20, 0, 0}, 0},   // no capacity
        {15, false, {20, 0.0f, 40, 20, 0}, 10},
    };
    for (const auto& c : cases) {
        ED::COutStockBehaviorProps props;
        props.MaxOutStockDisplayed = c.maxDisplayed;
        props.FloorValue = c.floor;
        EXPECT_EQ(ED::GetOutStockCount(props, c.state), c.count)
            << c.state.Amount << " " << c.state.FillFraction << " " << c.floor;
    }
}

}  // namespace
