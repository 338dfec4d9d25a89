/*
 * Runs the terrain manager on small XML files and checks the numbering, the three tables and the
 * errors. The fixture registers the climate and territory names that the MapEditor parts refer to,
 * which has to happen before LoadTerrain. Most checks look a type up by name and then read its
 * record through the type's number. One test leaves the manager out and sends the logic props
 * alone through a writer and a reader, to show that fertility survives as a word.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/TerrainTypeProps.h"
#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

std::string TerrainType(const char* id, const std::string& body) {
    return std::string("<TerrainType id=\"") + id + "\">" + body + "</TerrainType>";
}

// The members text goes directly under root, beside the type list, which is where the manager-wide
// Logic and Display blocks are read.
std::string TerrainFile(const std::string& types, const std::string& members = "") {
    return "<root>" + members + "<TerrainTypes>" + types + "</TerrainTypes></root>";
}

class TerrainPropsMgrTest : public ::testing::Test {
protected:
    // Climates are complete and locked before the load, as a terrain type may only refer to a
    // known one. Territories stay open with Land as number 1, so that a test can watch a new name
    // being added as number 2.
    void SetUp() override {
        m_Climates->RegisterID("Generic");
        m_Climates->RegisterID("Asia");
        m_Climates->Lock();
        m_Territories->RegisterID("Land");
    }

    // An unknown name gives 0, so Logic() would then return the record for number 0 rather than
    // fail. Tests that depend on a name being known check its number as well.
    uint32_t TypeID(const char* name) { return m_Manager->GetTerrainTypeIDManager()->GetIDByName(name); }
    const EGL::CTerrainTypeProps& Logic(const char* name) {
        return m_Manager->GetLogicTerrainProps()->GetTerrainTypeProps(TypeID(name));
    }

    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_Climates = MakeIDManager(kClimateIDManagerKey);
    std::unique_ptr<Tw::CIDManager> m_Territories = MakeIDManager(kTerritoryIDManagerKey);
    // Declared last, so it is made after the climate and territory ID managers and destroyed
    // before them.
    std::unique_ptr<ITerrainPropsMgr> m_Manager{CreateTerrainPropsMgr()};
};

TEST_F(TerrainPropsMgrTest, TypesFillTheLogicDisplayAndEditorTables) {
    m_Data.WriteXml(
        "Config\\Terrain.xml",
        TerrainFile(TerrainType("Grass",
                                "<Logic><WalkModifier>0.8</WalkModifier><Fertility>SemiFertile</Fertility>"
                                "<BuildBlocked>true</BuildBlocked></Logic>"
                                "<Display><Priority>3</Priority><BaseTexture>grass01</BaseTexture>"
                                "<Color><R>1</R><G>2</G><B>3</B><A>4</A></Color></Display>"
                                "<MapEditor><TreePosition>Meadow\\Grass</TreePosition><Clime>Asia</Clime>"
                                "<Territory>Coast</Territory></MapEditor>") +
                        TerrainType("Rock", "<Logic><Blocked>true</Blocked><Fertility>Barren</Fertility></Logic>"),
                    "<Display><TransitionTexture>trans</TransitionTexture></Display>"));
    // The extension adds Snow, which continues the numbering at 3, and names Rock again. The
    // repeated Rock keeps number 2 from the base file, so a type's number depends on where it is
    // first named.
    m_Data.WriteXml("Config\\TerrainEx.xml",
                    TerrainFile(TerrainType("Snow", "<MapEditor><ShowInTree>false</ShowInTree>"
                                                    "<Clime>Generic</Clime><Territory>Land</Territory></MapEditor>") +
                                TerrainType("Rock", "<Logic><LandBlocked>true</LandBlocked></Logic>")));
    m_Manager->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);

    EXPECT_EQ(TypeID("Grass"), 1u);
    EXPECT_EQ(TypeID("Rock"), 2u);
    EXPECT_EQ(TypeID("Snow"), 3u);
    EXPECT_EQ(GetTerrainTypeIDManager(), m_Manager->GetTerrainTypeIDManager());
    // Three types and the entry for number 0 make four, and all three tables must have the same
    // size because one type number indexes them all.
    ASSERT_EQ(m_Manager->GetLogicTerrainProps()->GetTerrainTypes().size(), 4u);
    ASSERT_EQ(m_Manager->GetDisplayTerrainProps()->GetTerrainTypes().size(), 4u);
    ASSERT_EQ(m_Manager->GetMapEditorProps().size(), 4u);

    EXPECT_FLOAT_EQ(Logic("Grass").WalkModifier, 0.8f);
    EXPECT_EQ(Logic("Grass").Fertility, 1);
    EXPECT_TRUE(Logic("Grass").BuildBlocked);
    // The extension's Rock replaced the whole record.
    EXPECT_FALSE(Logic("Rock").Blocked);
    EXPECT_TRUE(Logic("Rock").LandBlocked);
    EXPECT_EQ(Logic("Rock").Fertility, 2);
    // Snow has no Logic part, so this is the default of a new record.
    EXPECT_FLOAT_EQ(Logic("Snow").WalkModifier, 1.0f);

    const ED::CTerrainTypeProps& grass = m_Manager->GetDisplayTerrainProps()->GetTerrainTypes()[1];
    EXPECT_EQ(grass.Priority, 3);
    // The texture is stored as a number, so the expected value comes from looking the name up in
    // the texture ID manager filled by the same load.
    EXPECT_EQ(grass.BaseTexture, m_Manager->GetTerrainTextureIDManager()->GetIDByName("grass01"));
    EXPECT_EQ(grass.Color.B, 3);
    EXPECT_EQ(grass.Color.A, 4);
    EXPECT_EQ(m_Manager->GetDisplayTerrainProps()->GetTerrainTypes()[0].Color.A, 0xFF);  // a new record's colour
    EXPECT_EQ(m_Manager->GetDisplayTerrainProps()->TransitionTexture, "trans");

    const CTerrainMapEditorProps& editorGrass = m_Manager->GetMapEditorProps()[1];
    EXPECT_EQ(editorGrass.TreePosition, "Meadow\\Grass");
    EXPECT_TRUE(editorGrass.ShowInTree);
    EXPECT_EQ(editorGrass.Clime, m_Climates->GetIDByName("Asia"));
    // A territory kind that no one named before gets a new number.
    EXPECT_EQ(editorGrass.Territory, 2u);
    EXPECT_EQ(m_Territories->GetIDByName("Coast"), 2u);
    EXPECT_FALSE(m_Manager->GetMapEditorProps()[3].ShowInTree);
    EXPECT_EQ(m_Manager->GetMapEditorProps()[3].Territory, 1u);
    EXPECT_NE(m_Manager->GetClutterTerrainIDManager(), nullptr);
}

TEST_F(TerrainPropsMgrTest, FertilityWordsMatchExactly) {
    struct SCase {
        const char* word;
        int32_t expected;
    };
    // The record starts as Fertile (2); a word that does not match exactly
    // leaves the value unchanged.
    const SCase cases[] = {{"Barren", 0}, {"SemiFertile", 1}, {"Fertile", 2}, {"fertile", 2},
                           {"BARREN", 2}, {" Barren", 2},     {"", 2},        {"Semi", 2}};
    // Each word gets a type of its own, T0 to T7, so a single load covers all the cases and the
    // second loop finds each one by its name.
    std::string types;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "T" + std::to_string(i);
        types += TerrainType(name.c_str(), std::string("<Logic><Fertility>") + cases[i].word + "</Fertility></Logic>");
    }
    // A Logic part with no Fertility element must end at the same 2 as a word that does not match.
    types += TerrainType("NoWord", "<Logic/>");
    m_Data.WriteXml("Config\\Terrain.xml", TerrainFile(types));
    m_Manager->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "T" + std::to_string(i);
        EXPECT_EQ(Logic(name.c_str()).Fertility, cases[i].expected) << "\"" << cases[i].word << "\"";
    }
    EXPECT_EQ(Logic("NoWord").Fertility, 2);
}

TEST(TerrainTypePropsTest, FertilityIsWrittenAsItsWordAndReadBack) {
    CDataFolder data;
    for (int32_t fertility : {0, 1, 2, 5}) {
        EGL::CTerrainTypeProps written;
        written.Fertility = fertility;
        written.WalkModifier = 0.5f;
        SaveXmlFile(data.DiskPath("terrain.xml").c_str(), [&](Tw::ISerializer& writer) {
            writer.BeginOfBlock("root", 1, 1, 0);
            written.Serialize(&writer, 1);
            writer.EndOfBlock();
        });
        const std::string text = data.Folder().Read("terrain.xml");
        EXPECT_NE(text.find(std::string("<Fertility>") + EGL::GetFertilityWord(fertility)), std::string::npos)
            << text;

        EGL::CTerrainTypeProps read;
        // Starts at 1 rather than the default 2, so that reading Fertile back has to change the
        // value. For 5, which has no word that can be read, the 1 must still be there afterwards.
        read.Fertility = 1;
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReaderFromFile(*Tw::GetFileSystemMgr(), "terrain.xml", false, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        read.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        EXPECT_EQ(read.Fertility, fertility <= 2 ? fertility : 1) << fertility;  // no word: unchanged
        EXPECT_FLOAT_EQ(read.WalkModifier, 0.5f);
    }
}

TEST_F(TerrainPropsMgrTest, ClimeMustNameAKnownClimate) {
    struct SCase {
        const char* mapEditor;
        const char* message;
    };
    const SCase cases[] = {
        {"<MapEditor><TreePosition>x</TreePosition></MapEditor>", "Element not found: Clime"},
        {"<MapEditor><Clime>Arctic</Clime></MapEditor>", "Invalid ID \"Arctic\""},
    };
    for (const SCase& c : cases) {
        m_Data.WriteXml("Config\\Terrain.xml", TerrainFile(TerrainType("Ice", c.mapEditor)));
        // The same manager is used after a load that failed. This works because LoadTerrain begins
        // by replacing the ID managers and clearing the tables and the records left from the last
        // attempt.
        const std::string message = MessageOf([&] { m_Manager->LoadTerrain(g_TerrainFileName, g_TerrainExFileName); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // The refused name must not have been registered on the way: 0 is the answer for an unknown
    // name.
    EXPECT_EQ(m_Climates->GetIDByName("Arctic"), 0u);
}

TEST_F(TerrainPropsMgrTest, LoadingAgainStartsTheNumbersAtOne) {
    m_Data.WriteXml("Config\\Terrain.xml", TerrainFile(TerrainType("A", "") + TerrainType("B", "")));
    m_Manager->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    EXPECT_EQ(TypeID("B"), 2u);
    Tw::CIDManager* first = m_Manager->GetTerrainTypeIDManager();
    ASSERT_NE(first, nullptr);

    // B moves from number 2 to 1 because it now comes first in the file, C takes 2, and A is no
    // longer known and gives 0. The tables shrink or grow with the new file, here to entries 0 to
    // 2.
    m_Data.WriteXml("Config\\Terrain.xml", TerrainFile(TerrainType("B", "") + TerrainType("C", "")));
    m_Manager->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    EXPECT_EQ(TypeID("A"), 0u);
    EXPECT_EQ(TypeID("B"), 1u);
    EXPECT_EQ(TypeID("C"), 2u);
    EXPECT_EQ(m_Manager->GetLogicTerrainProps()->GetTerrainTypes().size(), 3u);
    // The new managers are the ones registered under the keys.
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kTerrainTypesIDManagerKey)),
              m_Manager->GetTerrainTypeIDManager());
}

}  // namespace
