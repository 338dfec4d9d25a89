// The entity types' editor data: the "MapEditor" block of a type file, read
// into the table that grows with the type numbers, and the sample data's
// own blocks through the props manager's hook.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/Entities/GlueEntityProps.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/tests/TypeFileText.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

// Gives each test a fresh table, made in SetUp and dropped in TearDown, so the type numbers one
// test fills are not there for the next. The two ID managers are members and so exist before SetUp
// registers names and until after TearDown has run.
class EntityTypeEditorDataTest : public ::testing::Test {
protected:
    // The tests' own climates and territory kinds, unless the process has
    // the type data's already (which name the same climates).
    void SetUp() override {
        m_Climates.RegisterID("Generic");
        m_Climates.RegisterID("Nordic");
        CreateEntityTypeEditorData();
    }
    // Looks the name up through the key rather than through the members, because the manager that
    // answers for the key may be the type data's, whose numbers can differ from those in
    // m_Climates.
    static uint32_t Named(uint32_t key, const char* name) { return Tw::GetIDManagerByKey(key)->GetIDByName(name); }
    void TearDown() override { DeleteEntityTypeEditorData(); }

    // A type file's root with the given content, read for the type.
    static void Read(uint32_t type, const std::string& content) {
        std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileText(content);
        ReadEntityTypeEditorData(type, reader.get());
        // Closes the root block that OpenTypeFileText left open. If the read throws, as for the
        // unknown climate, this is skipped and the unique_ptr still frees the reader.
        reader->EndOfBlock();
    }

    Tw::CIDManager m_Climates{EGL::kClimateZonesIDManagerKey};
    Tw::CIDManager m_Territories{GGlue::kTerritoryIDManagerKey};
};

TEST_F(EntityTypeEditorDataTest, TheBlockIsReadAndAMissingOneLeavesTheDefaults) {
    // A root with another block but no MapEditor one: the entry must still take its type number,
    // with the other fields left at their defaults.
    Read(3, "<Logic classname=\"EGL::CEntityProps\"/>");
    Read(5,
         "<MapEditor><TreePosition>Walls\\Gates</TreePosition><ShowInTree>false</ShowInTree><Clime>Nordic</Clime>"
         "<Territory>Land</Territory><Scalable>true</Scalable><TemplateResistant>true</TemplateResistant>"
         "</MapEditor>");
    // This reference and the one to type 5 are taken after both reads and not used after the later
    // read of type 6, so the test does not depend on entries staying in place while the table
    // grows.
    const CEntityTypeEditorData& plain = GetEntityTypeEditorData(3);
    EXPECT_EQ(plain.Type, 3u);
    EXPECT_TRUE(plain.ShowInTree);
    EXPECT_EQ(plain.Clime, 0u);
    EXPECT_TRUE(plain.TreePosition.empty());
    EXPECT_FALSE(plain.Scalable || plain.TemplateResistant);
    const CEntityTypeEditorData& edited = GetEntityTypeEditorData(5);
    EXPECT_EQ(edited.TreePosition, Tw::CWStr("Walls\\Gates"));
    EXPECT_FALSE(edited.ShowInTree);
    EXPECT_EQ(edited.Clime, Named(EGL::kClimateZonesIDManagerKey, "Nordic"));
    // Without this check the line above would also pass if the name were unknown, since both sides
    // would then be 0. The territory is checked in the same way.
    EXPECT_NE(edited.Clime, 0u);
    EXPECT_EQ(edited.Territory, Named(GGlue::kTerritoryIDManagerKey, "Land"));
    EXPECT_NE(edited.Territory, 0u);
    EXPECT_TRUE(edited.Scalable && edited.TemplateResistant);
    // An unknown climate is an error of the type file.
    EXPECT_THROW(Read(6, "<MapEditor><Clime>Tropic</Clime></MapEditor>"), Tw::CException);
}

TEST_F(EntityTypeEditorDataTest, TheTableGrowsToTheTypeAndAnswersDefaultsBeyond) {
    // Types 1 to 9 are read one by one and then 40 at once, which leaves 10 to 39 as a gap that no
    // read has filled.
    for (uint32_t type = 1; type < 10; ++type) Read(type, "<MapEditor><Scalable>true</Scalable></MapEditor>");
    Read(40, "<MapEditor><ShowInTree>false</ShowInTree></MapEditor>");
    EXPECT_FALSE(GetEntityTypeEditorData(40).ShowInTree);
    EXPECT_EQ(GetEntityTypeEditorData(40).Type, 40u);
    for (const uint32_t type : {10u, 25u, 39u}) {
        // Type is 0 in an entry that was never read, which tells it from one that was read and
        // merely kept the defaults, such as type 3 in the test above.
        EXPECT_EQ(GetEntityTypeEditorData(type).Type, 0u) << type;
        EXPECT_TRUE(GetEntityTypeEditorData(type).ShowInTree) << type;
        EXPECT_FALSE(GetEntityTypeEditorData(type).Scalable) << type;
    }
    // Type 9 was read before the jump to 40, so this shows that growing keeps the earlier entries.
    EXPECT_TRUE(GetEntityTypeEditorData(9).Scalable);
    const CEntityTypeEditorData& beyond = GetEntityTypeEditorData(41);
    // Comparing addresses shows that every number past the end, here 41 and 5000, is answered by
    // one shared default entry and that asking does not grow the table.
    EXPECT_EQ(&beyond, &GetEntityTypeEditorData(5000));
    EXPECT_TRUE(beyond.ShowInTree);
    EXPECT_EQ(beyond.Type, 0u);
}

TEST_F(EntityTypeEditorDataTest, TheTypeFilesHookReachesTheTableUntilItIsDeleted) {
    // SetUp has created the table by now, and the hook has to be set for as long as the table
    // exists.
    const GGlue::EditorPropsHook hook = GGlue::GetEditorPropsHook();
    ASSERT_NE(hook, nullptr);
    std::unique_ptr<Tw::ISerializationReader> reader =
        OpenTypeFileText("<MapEditor><Scalable>true</Scalable></MapEditor>");
    hook(7, reader.get(), "MapEditorProps", 1);
    reader->EndOfBlock();
    EXPECT_TRUE(GetEntityTypeEditorData(7).Scalable);
    // Deleting must clear the hook as well, so that no type file is read into a table that is
    // gone, and type 7 falls back to the defaults. TearDown deletes once more, so a second delete
    // has to be harmless.
    DeleteEntityTypeEditorData();
    EXPECT_EQ(GGlue::GetEditorPropsHook(), nullptr);
    EXPECT_FALSE(GetEntityTypeEditorData(7).Scalable);
}

}  // namespace

namespace {

// Brings up the sample world, whose type data supplies the real type numbers and climates in place
// of the small managers used above.
class SampleEditorDataTest : public MapWorldTest::CMapWorldTest {};

// The sample data's blocks, read as the start-up reads them.
TEST_F(SampleEditorDataTest, TheSampleTypesCarryTheirEditorData) {
    const Tw::CIDManager* types = TypeDataInit().EntitiesProps->GetEntityTypeIDManager();
    CreateEntityTypeEditorData();
    for (const char* name : {"D_Rock", "B_WallConstructionSite", "R_StoneMine", "D_AS_RockBarrier_Full"}) {
        const uint32_t type = types->GetIDByName(name);
        // An unknown name gives 0, so a type missing from the sample data stops the test here
        // instead of being read into entry 0.
        ASSERT_NE(type, 0u) << name;
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
            *Tw::GetFileSystemMgr(), Tw::CStr((std::string("Config\\Entities\\") + name + ".xml").c_str()), false, false));
        // The reader comes straight from the file, so the root block is entered by hand;
        // ReadEntityTypeEditorData expects to start inside it.
        reader->BeginOfBlock("root", 1, 1, 0);
        ReadEntityTypeEditorData(type, reader.get());
        reader->EndOfBlock();
    }
    const CEntityTypeEditorData& rock = GetEntityTypeEditorData(types->GetIDByName("D_Rock"));
    EXPECT_EQ(rock.Name, Tw::CWStr("D_Rock"));
    EXPECT_EQ(rock.TreePosition, Tw::CWStr("Decoration\\Rocks"));
    EXPECT_EQ(rock.Clime, Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName("Generic"));
    EXPECT_TRUE(rock.Scalable);
    EXPECT_FALSE(GetEntityTypeEditorData(types->GetIDByName("B_WallConstructionSite")).ShowInTree);
    EXPECT_TRUE(GetEntityTypeEditorData(types->GetIDByName("R_StoneMine")).TemplateResistant);
    // A type without a block keeps the defaults.
    const CEntityTypeEditorData& barrier = GetEntityTypeEditorData(types->GetIDByName("D_AS_RockBarrier_Full"));
    EXPECT_TRUE(barrier.ShowInTree);
    EXPECT_TRUE(barrier.TreePosition.empty());
    // This fixture adds no TearDown for the table, so the test drops it itself.
    DeleteEntityTypeEditorData();
}

}  // namespace
