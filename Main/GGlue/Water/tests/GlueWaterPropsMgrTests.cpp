/*
 * Runs the water loader on small XML files and checks the tables it fills. Each test writes
 * Config\Water.xml, and where needed the add-on file, into the fixture's data folder before it
 * calls LoadWater, then reads the results back through the manager's getters. Together the tests
 * cover the defaults, the merging of both files by water type ID, the derived display values and
 * the failure on an add-on file of the wrong shape.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

// Key for the ID manager in which the texture name bump_big is looked up below.
constexpr uint32_t kTerrainTexturesKey = 0x39987C54u;

// Each test gets a new fixture, so it starts with its own folder and managers. Members are built
// in the order declared and destroyed in reverse, so the texture ID manager exists before the
// water manager and outlives it.
class GlueWaterPropsMgrTest : public ::testing::Test {
protected:
    // The checked at() makes an ID beyond the table fail the test instead of reading past the end.
    const ED::CWaterTypeProps& Display(uint32_t id) { return m_Manager->GetDisplayWaterProps()->GetWaterTypes().at(id); }

    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_Textures = MakeIDManager(kTerrainTexturesKey);
    std::unique_ptr<IGlueWaterPropsMgr> m_Manager{CreateGlueWaterPropsMgr()};
};

TEST_F(GlueWaterPropsMgrTest, AFileWithoutWaterTypesGivesOneDefaultEntry) {
    // No add-on file is written here, so this also covers a load that has to go on without one.
    m_Data.WriteXml("Config\\Water.xml", "<root><WaterTypes/></root>");
    m_Manager->LoadWater(g_WaterFileName);
    // No type was read, yet both tables hold entry 0. The ASSERTs end the test before an empty
    // table could be indexed.
    ASSERT_EQ(m_Manager->GetLogicWaterProps()->GetWaterTypes().size(), 1u);
    ASSERT_EQ(m_Manager->GetDisplayWaterProps()->GetWaterTypes().size(), 1u);
    EXPECT_TRUE(m_Manager->GetLogicWaterProps()->GetWaterTypes()[0].Freezes);
    const ED::CWaterTypeProps& props = Display(0);
    EXPECT_EQ(props.Color.Red, 0xFF);
    EXPECT_EQ(props.Color.Alpha, 0);  // derived: alpha cleared
    EXPECT_FLOAT_EQ(props.BumpFactor, 0.4f);
    EXPECT_FLOAT_EQ(props.TransparencyFactor255, 0.01f * 255.0f);
    EXPECT_EQ(props.TransparencyMin255, 63);
    EXPECT_EQ(props.TransparencyMax255, 191);
    EXPECT_EQ(GetWaterTypeIDManager(), m_Manager->GetWaterTypeIDManager());
}

TEST_F(GlueWaterPropsMgrTest, TypesAndAddOnTypesAreReadWithTheirDerivedValues) {
    m_Data.WriteXml("Config\\Water.xml",
                    "<root><Display><SkyTexName>sky</SkyTexName><ReflectionRasterSize>256</ReflectionRasterSize>"
                    "</Display><WaterTypes>"
                    "<WaterType id=\"Sea\"><Logic><Freezes>false</Freezes></Logic><Display>"
                    "<Color><Blue>10</Blue><Green>20</Green><Red>30</Red><Alpha>200</Alpha></Color>"
                    "<TransparencyFactor>0.5</TransparencyFactor><TransparencyOffset>-0.5</TransparencyOffset>"
                    "<TransparencyMin>-0.2</TransparencyMin><TransparencyMax>1.5</TransparencyMax>"
                    "<ShoreWaveType>Surf</ShoreWaveType><WaterNormalLayer2>bump_big</WaterNormalLayer2>"
                    "<EffectName>Water_Sea</EffectName></Display></WaterType>"
                    "<WaterType id=\"Lake\"/>"
                    "</WaterTypes></root>");
    // Swamp brings its own ID, 5. Lake appears a second time with only Freezes, which must land in
    // the record that the first file gave ID 2.
    m_Data.WriteXml("Config\\WaterTypesEx1.xml",
                    "<WaterTypes><WaterType id=\"Swamp\" value=\"5\"><Display><TransparencyMin>0.999</TransparencyMin>"
                    "<TransparencyMax>0.5</TransparencyMax></Display></WaterType>"
                    "<WaterType id=\"Lake\"><Logic><Freezes>false</Freezes></Logic></WaterType></WaterTypes>");
    m_Manager->LoadWater(g_WaterFileName);

    Tw::CIDManager& ids = *m_Manager->GetWaterTypeIDManager();
    EXPECT_EQ(ids.GetIDByName("Sea"), 1u);
    EXPECT_EQ(ids.GetIDByName("Lake"), 2u);
    EXPECT_EQ(ids.GetIDByName("Swamp"), 5u);
    // The highest ID is 5, so the tables run from 0 to 5; 3 and 4 belong to no type.
    ASSERT_EQ(m_Manager->GetLogicWaterProps()->GetWaterTypes().size(), 6u);
    ASSERT_EQ(m_Manager->GetDisplayWaterProps()->GetWaterTypes().size(), 6u);
    EXPECT_FALSE(m_Manager->GetLogicWaterProps()->GetWaterTypeProps(1).Freezes);
    EXPECT_FALSE(m_Manager->GetLogicWaterProps()->GetWaterTypeProps(2).Freezes);
    EXPECT_TRUE(m_Manager->GetLogicWaterProps()->GetWaterTypeProps(3).Freezes);  // a gap keeps defaults
    EXPECT_TRUE(m_Manager->GetLogicWaterProps()->GetWaterTypeProps(5).Freezes);

    const ED::CWaterTypeProps& sea = Display(1);
    EXPECT_EQ(sea.Color.Blue, 10);
    EXPECT_EQ(sea.Color.Red, 30);
    EXPECT_EQ(sea.Color.Alpha, 0);
    // Each value is the file's times 255: 0.5 gives 127.5, kept as a float; -0.5 gives -127.5, cut
    // to -127; -0.2 gives -51, raised to 0; 1.5 gives 382.5, lowered to 255.
    EXPECT_FLOAT_EQ(sea.TransparencyFactor255, 127.5f);
    EXPECT_EQ(sea.TransparencyOffset255, -127);  // truncated toward zero, not clamped
    EXPECT_EQ(sea.TransparencyMin255, 0);        // clamped up
    EXPECT_EQ(sea.TransparencyMax255, 255);      // clamped down
    // Names in the file become IDs, so the expected values are looked up by name and do not depend
    // on how the numbers were handed out.
    EXPECT_EQ(sea.ShoreWaveType, m_Manager->GetDisplayWaterProps()->GetShoreWaveIDManager()->GetIDByName("Surf"));
    EXPECT_EQ(sea.WaterNormalLayer2, m_Textures->GetIDByName("bump_big"));
    EXPECT_EQ(sea.EffectName, "Water_Sea");
    // 0.999 * 255 = 254.745 and 0.5 * 255 = 127.5 are cut, not rounded. The minimum stays above
    // the maximum: each is limited on its own and the pair is not put in order.
    EXPECT_EQ(Display(5).TransparencyMin255, 254);
    EXPECT_EQ(Display(5).TransparencyMax255, 127);
    EXPECT_EQ(Display(3).TransparencyMin255, 63);
    EXPECT_EQ(Display(3).Color.Alpha, 0);
    EXPECT_EQ(m_Manager->GetDisplayWaterProps()->SkyTexName, "sky");
    EXPECT_EQ(m_Manager->GetDisplayWaterProps()->ReflectionRasterSize, 256u);
}

TEST_F(GlueWaterPropsMgrTest, AddOnFileMustHaveWaterTypesAsItsTopElement) {
    m_Data.WriteXml("Config\\Water.xml", "<root><WaterTypes><WaterType id=\"Sea\"/></WaterTypes></root>");
    m_Data.WriteXml("Config\\WaterTypesEx1.xml",
                    "<root><WaterTypes><WaterType id=\"Swamp\"/></WaterTypes></root>");
    const std::string message = MessageOf([&] { m_Manager->LoadWater(g_WaterFileName); });
    EXPECT_NE(message.find("WaterTypesEx1.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("Element not found: WaterTypes"), std::string::npos) << message;
    // The lookup gives 0 for a name without an ID, so the nested Swamp was never registered.
    EXPECT_EQ(m_Manager->GetWaterTypeIDManager()->GetIDByName("Swamp"), 0u);
}

}  // namespace
