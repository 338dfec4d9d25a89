/*
 * Checks how the display settings and the building effect lists are loaded, written back and used.
 * Most tests write a small XML file into a temporary data folder, call Load, and compare members
 * with literal values or with IDs looked up in the fixture's managers. Others serialize an object
 * to text and read it into a fresh one to show that nothing is lost on the way. The shadow tests
 * follow one derived value, the packed colour, which has to be kept in step with the strength it
 * is made from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EDConfigTest::kXmlHead;

// The managers are created with the keys of their kinds, and the names are registered before any
// file is read. Loaded references can then be compared with GetIDByName. Each test gets new
// managers and a new folder.
class DisplayConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Data.IsMounted());
        for (const char* name : {"Sel_Ring", "Build_Area"}) m_Textures.RegisterID(name);
        for (const char* name : {"M_Pin", "M_Edge", "M_Ack"}) m_Models.RegisterID(name);
        for (const char* name : {"FX_Smoke", "FX_Fire", "FX_Dust", "FX_Spark"}) m_Effects.RegisterID(name);
    }

    EDConfigTest::CDataFolder m_Data;
    Tw::CIDManager m_Textures{ED::kEffectTexturesIDManagerKey};
    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    Tw::CIDManager m_Effects{ED::kEffectTypesIDManagerKey};
};

// The same object is loaded twice, first with no file and then with an empty root. Neither load
// may throw or disturb a default.
TEST_F(DisplayConfig, MissingFileOrMembersKeepTheDefaults) {
    ED::CDisplayProps props;
    props.Load(m_Data.Files());  // no file
    EXPECT_EQ(props.ShadowRasterSize, 64u);
    EXPECT_EQ(props.GetShadowColor(), 0xBFBFBFBFu);

    m_Data.Write("Config/Display.xml", std::string(kXmlHead) + "<root/>\n");
    props.Load(m_Data.Files());
    const ED::CDisplayProps defaults;
    EXPECT_EQ(props.ShadowBlur, false);
    EXPECT_EQ(props.FogOfWarNeverSeenLuminance, 32);
    EXPECT_EQ(props.FogOfWarSeenLuminance, 128);
    EXPECT_EQ(props.BorderPinModel, 0u);
    EXPECT_EQ(props.ShadowStrength, 0.75f);
    EXPECT_EQ(props.LodDefaultDistance, 4000.0f);
    EXPECT_EQ(props.SnowTransitionTime, 26.0f);
    EXPECT_EQ(props.InvalidPositionColorEmissive.R, 127);
    EXPECT_EQ(props.NeutralBorderPinColor.G, 64);
    EXPECT_EQ(props.ClearColor.A, 0);
    EXPECT_EQ(props.MonsunDeepWaterColor.A, 255);
    EXPECT_TRUE(props.MiniMapColors.empty());
    EXPECT_TRUE(props.PreLoadModels.empty());
    EXPECT_EQ(props.GetShadowColor(), 0xBFBFBFBFu);

    // The building effects have a file of their own, which does not exist in this folder either,
    // so the default thresholds must survive Load.
    ED::CBuildingEffectsProps effects;
    effects.Load(m_Data.Files());
    EXPECT_EQ(effects.HealthNoDamageEffects, 0.5f);
    EXPECT_EQ(effects.HealthAllDamageEffects, 0.1f);
}

// The clamp has to apply on the reading path too, not just in the setter. A strength of 1.7 is
// stored as 1.0 and one of -0.2 as 0.0, and the colour is packed from the clamped value.
TEST_F(DisplayConfig, ShadowStrengthIsClampedIntoTheShadowColour) {
    struct SCase {
        const char* Text;
        float Strength;
        uint32_t Color;
    };
    for (const SCase& c : {SCase{"0.75", 0.75f, 0xBFBFBFBFu}, SCase{"1.7", 1.0f, 0xFFFFFFFFu},
                           SCase{"-0.2", 0.0f, 0u}}) {
        ED::CDisplayProps props;
        EDConfigTest::ReadXml(props, std::string(kXmlHead) + "<root><ShadowStrength>" + c.Text +
                                         "</ShadowStrength></root>",
                              "root");
        EXPECT_EQ(props.ShadowStrength, c.Strength) << c.Text;
        EXPECT_EQ(props.GetShadowColor(), c.Color) << c.Text;
    }
}

// The packed colour repeats one byte four times, and that byte is the strength times 255 with the
// fraction cut off. The default 0.75 gives 191.25, so 191 or 0xBF.
TEST(DisplayPropsShadow, SetShadowStrengthClampsAndPacksTheColour) {
    const ED::CDisplayProps made;
    EXPECT_EQ(made.ShadowStrength, 0.75f);
    EXPECT_EQ(made.GetShadowColor(), 0xBFBFBFBFu);
    struct SCase {
        float In, Stored;
        uint32_t Color;
    };
    // The last two cases pin the truncation: 0.5 gives 127.5 and becomes 0x7F, and 0.1 gives 25.5
    // and becomes 0x19. Rounding to nearest would turn the first into 0x80.
    for (const SCase& c : {SCase{1.5f, 1.0f, 0xFFFFFFFFu}, SCase{-0.2f, 0.0f, 0u}, SCase{0.5f, 0.5f, 0x7F7F7F7Fu},
                           SCase{0.1f, 0.1f, 0x19191919u}}) {
        ED::CDisplayProps props;
        props.SetShadowStrength(c.In);
        EXPECT_EQ(props.ShadowStrength, c.Stored) << c.In;
        EXPECT_EQ(props.GetShadowColor(), c.Color) << c.In;
    }
    // A strength changed in place is packed again only when reapplied.
    ED::CDisplayProps props;
    // Writing the public member bypasses both the clamp and the packing, so the old colour stays
    // until ReapplyShadowStrength runs.
    props.ShadowStrength = 2.0f;
    EXPECT_EQ(props.GetShadowColor(), 0xBFBFBFBFu);
    props.ReapplyShadowStrength();
    EXPECT_EQ(props.ShadowStrength, 1.0f);
    EXPECT_EQ(props.GetShadowColor(), 0xFFFFFFFFu);
}

TEST_F(DisplayConfig, ReadsMembersAndListsInFileOrderAndWritesTheSameLayout) {
    m_Data.Write("Config/Display.xml",
                 std::string(kXmlHead) +
                     "<root><ShadowBlur>true</ShadowBlur><ShadowRasterSize>128</ShadowRasterSize>"
                     "<ShadowRasterSize>512</ShadowRasterSize>"
                     "<ApproachPointTexture>Sel_Ring</ApproachPointTexture><BorderPinModel>M_Pin</BorderPinModel>"
                     "<AuraRadius>150</AuraRadius><AuraTexture>aura</AuraTexture>"
                     "<InvalidPositionColorModulate><R>1</R><G>2</G><B>3</B><A>4</A></InvalidPositionColorModulate>"
                     "<MiniMapColors><MiniMapColor><R>9</R><G>0</G><B>0</B><A>255</A></MiniMapColor>"
                     "<MiniMapColor><R>1</R><G>2</G><B>3</B><A>4</A></MiniMapColor></MiniMapColors>"
                     "<PreLoadModels><Folder>Buildings\\</Folder><Folder>Banners</Folder></PreLoadModels>"
                     "</root>\n");
    ED::CDisplayProps props;
    props.Load(m_Data.Files());
    EXPECT_TRUE(props.ShadowBlur);
    EXPECT_EQ(props.ShadowRasterSize, 128u);  // the first element of the name
    // Texture and model names are stored as IDs from the fixture's managers, while AuraTexture
    // below stays plain text and needs no registration.
    EXPECT_EQ(props.ApproachPointTexture, m_Textures.GetIDByName("Sel_Ring"));
    EXPECT_EQ(props.BorderPinModel, m_Models.GetIDByName("M_Pin"));
    EXPECT_EQ(props.AuraRadius, 150.0f);
    EXPECT_STREQ(props.AuraTexture.c_str(), "aura");
    EXPECT_EQ(props.InvalidPositionColorModulate.B, 3);
    ASSERT_EQ(props.MiniMapColors.size(), 2u);
    EXPECT_EQ(props.MiniMapColors[0].R, 9);
    EXPECT_EQ(props.MiniMapColors[0].A, 255);
    EXPECT_EQ(props.MiniMapColors[1].A, 4);
    ASSERT_EQ(props.PreLoadModels.size(), 2u);
    // Folder names are kept as written, with or without the trailing backslash.
    EXPECT_STREQ(props.PreLoadModels[0].c_str(), "Buildings\\");
    EXPECT_STREQ(props.PreLoadModels[1].c_str(), "Banners");

    const std::string written = EDConfigTest::WriteXml(props, "root");
    // One ShadowRasterSize, the lists after the members, in order.
    EXPECT_EQ(written.find("<ShadowRasterSize>"), written.rfind("<ShadowRasterSize>"));
    EXPECT_LT(written.find("<MonsunDeepWaterColor>"), written.find("<MiniMapColors>"));
    EXPECT_LT(written.find("<MiniMapColors>"), written.find("<PreLoadModels>"));
    EXPECT_LT(written.find("<ShadowBlur>"), written.find("<ShadowRasterSize>"));
    // Text that is equal after a second trip shows that each member the writer puts out is also
    // read back. Comparing the texts covers members that have no check of their own here.
    ED::CDisplayProps back;
    EDConfigTest::ReadXml(back, written, "root");
    EXPECT_EQ(EDConfigTest::WriteXml(back, "root"), written);
    EXPECT_EQ(back.BorderPinModel, props.BorderPinModel);
    EXPECT_EQ(back.MiniMapColors.size(), 2u);
    // The colour is derived from the strength, so the fresh object must have packed it again while
    // reading.
    EXPECT_EQ(back.GetShadowColor(), props.GetShadowColor());
}

TEST_F(DisplayConfig, MalformedFileRaisesTheFoundationsErrorNamingTheFile) {
    m_Data.Write("Config/Display.xml", std::string(kXmlHead) + "<root><ShadowBlur>true</Shadow\n");
    ED::CDisplayProps props;
    const std::string message = Tw::Testing::MessageOf([&] { props.Load(m_Data.Files()); });
    EXPECT_NE(message, "<no exception>");
    EXPECT_NE(message.find("Display.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
}

TEST_F(DisplayConfig, BuildingEffectsReadTheirListsAndPickFromThem) {
    m_Data.Write("Config/BuildingEffects.xml",
                 std::string(kXmlHead) +
                     "<BuildingEffects><HealthNoDamageEffects>0.7</HealthNoDamageEffects>"
                     "<HealthAllDamageEffects>0.2</HealthAllDamageEffects>"
                     "<DamageEffects><Effect>FX_Smoke</Effect><Effect>FX_Fire</Effect><Effect>FX_Dust</Effect>"
                     "</DamageEffects><FireEffects><Effect>FX_Fire</Effect></FireEffects>"
                     "</BuildingEffects>\n");
    ED::CBuildingEffectsProps props;
    props.Load(m_Data.Files());
    EXPECT_EQ(props.HealthNoDamageEffects, 0.7f);
    EXPECT_EQ(props.HealthAllDamageEffects, 0.2f);
    ASSERT_EQ(props.DamageEffects.size(), 3u);
    EXPECT_EQ(props.FireEffects.size(), 1u);
    EXPECT_TRUE(props.ConstructionEffects.empty());

    // Seeds 1 and 1812433254: indices 0 and 1.
    EXPECT_EQ(props.GetRandomDamageEffect(), m_Effects.GetIDByName("FX_Smoke"));
    EXPECT_EQ(props.m_Seed, 1u);
    EXPECT_EQ(props.GetRandomDamageEffect(), m_Effects.GetIDByName("FX_Fire"));
    EXPECT_EQ(props.m_Seed, 1812433254u);
    // An empty list: no effect, no crash.
    EXPECT_EQ(props.GetRandomConstructionEffect(), 0u);

    const std::string written = EDConfigTest::WriteXml(props, "BuildingEffects");
    ED::CBuildingEffectsProps back;
    EDConfigTest::ReadXml(back, written, "BuildingEffects");
    EXPECT_EQ(back.DamageEffects, props.DamageEffects);
    EXPECT_EQ(back.FireEffects, props.FireEffects);
    // The seed is not part of the written data: props had advanced to 1812433254, yet the copy
    // starts at 0 and would draw the same sequence from its beginning.
    EXPECT_EQ(back.m_Seed, 0u);

    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(ED::CBuildingEffectsProps::kClassId));
    ASSERT_NE(made, nullptr);
    // The literal guards the class identifier itself. Comparing with kClassId would still pass if
    // the constant were changed.
    EXPECT_EQ(made->GetClassIdentifier(), 0xFC5B7F67u);
}

}  // namespace
