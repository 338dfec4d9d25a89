/*
 * Checks the loading of buffs and of technologies, each with a fixture that writes small XML files
 * and clears the process-wide state afterwards. The buff tests run LoadBuffs over the standard
 * file names and look at the numbers given and at the values stored under them. The technology
 * tests load names, then categories, then the table, because the later steps refer to names by
 * number. Expected IDs are written as plain numbers and follow from the order of the elements in
 * the files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/Technologies.h"
#include "GGlue/Buffs/LoadBuffs.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

// The attributes go in as they are, so a test can leave out the id, make it empty or ask for a
// number.
std::string Buff(const char* attributes, const char* category, const char* duration, const char* reputation) {
    return std::string("<Buff ") + attributes + "><BuffCategory>" + category + "</BuffCategory><DurationInSeconds>" +
           duration + "</DurationInSeconds><CityReputationModifier>" + reputation +
           "</CityReputationModifier></Buff>";
}

class BuffsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table outlives the test, so it is reset before and after; otherwise numbers from
        // another test would shift the ones expected here.
        EGL::GetBuffTable().Reset();
        // Happy becomes category 1 and Sad category 2, which the tests below use as plain numbers.
        m_Data.WriteXml("Config\\BuffCategories.xml",
                        "<root><BuffCategory>Happy</BuffCategory><BuffCategory>Sad</BuffCategory></root>");
    }
    void TearDown() override { EGL::GetBuffTable().Reset(); }

    void Load() {
        LoadBuffs(g_BuffCategoriesFileName, g_BuffsFileName, g_BuffCategoriesExFileName, g_BuffsExFileName);
    }

    CDataFolder m_Data;
    EGL::CBuffTable& m_Table = EGL::GetBuffTable();
};

TEST_F(BuffsTest, RequestedNumberSizesTheListAndDuplicatesOverwrite) {
    // B_Feast asks for number 5 before any other buff is known, which leaves a gap at 1 to 4 for
    // B_Plague to go into.
    m_Data.WriteXml("Config\\Buffs.xml",
                    "<root><Buffs>" + Buff("id=\"B_Feast\" value=\"5\"", "Happy", "60", "0.5") +
                        Buff("id=\"B_Plague\"", "Sad", "30", "-1") + Buff("id=\"\"", "Sad", "99", "9") +
                        Buff("id=\"B_Plague\"", "Happy", "45", "-2") + "</Buffs></root>");
    Load();

    Tw::CIDManager& types = *m_Table.GetBuffTypeIDManager();
    EXPECT_EQ(types.GetIDByName("B_Feast"), 5u);
    // The lowest free number is given out, not the one after the highest: 1 and not 6.
    EXPECT_EQ(types.GetIDByName("B_Plague"), 1u);
    // The count is the highest number, 5, plus one for the unused 0; it is not the number of
    // buffs.
    EXPECT_EQ(types.GetNumberOfIDs(), 6u);  // the empty id took no number
    ASSERT_EQ(m_Table.GetBuffCount(), 6u);

    const EGL::CBuffProperties& feast = m_Table.GetBuffProperties(5);
    EXPECT_EQ(feast.BuffCategory, m_Table.GetBuffCategoryIDManager()->GetIDByName("Happy"));
    EXPECT_FLOAT_EQ(feast.DurationInSeconds, 60.0f);
    EXPECT_FLOAT_EQ(feast.CityReputationModifier, 0.5f);
    // The second B_Plague reused the first's number and replaced its values.
    const EGL::CBuffProperties& plague = m_Table.GetBuffProperties(1);
    EXPECT_EQ(plague.BuffCategory, 1u);
    EXPECT_FLOAT_EQ(plague.DurationInSeconds, 45.0f);
    EXPECT_FLOAT_EQ(plague.CityReputationModifier, -2.0f);
    // Unused numbers inside the list and numbers beyond its end both give default properties.
    for (uint32_t id : {0u, 2u, 3u, 4u, 6u, 1000u}) {
        EXPECT_FLOAT_EQ(m_Table.GetBuffProperties(id).DurationInSeconds, 0.0f) << id;
        EXPECT_EQ(m_Table.GetBuffProperties(id).BuffCategory, 0u) << id;
    }
}

TEST_F(BuffsTest, ExtensionFilesAddCategoriesAndBuffs) {
    m_Data.WriteXml("Config\\Buffs.xml", "<root><Buffs>" + Buff("id=\"B_Feast\"", "Happy", "60", "1") + "</Buffs></root>");
    m_Data.WriteXml("Config\\BuffCategoriesEx.xml", "<root><BuffCategory>Proud</BuffCategory></root>");
    // B_Parade uses a category that is found in the extension list alone, so that list must have
    // been read before this file. B_Feast repeats a base buff with another category.
    m_Data.WriteXml("Config\\BuffsEx.xml", "<root><Buffs>" + Buff("id=\"B_Parade\"", "Proud", "10", "2") +
                                               Buff("id=\"B_Feast\"", "Sad", "1", "1") + "</Buffs></root>");
    Load();
    EXPECT_EQ(m_Table.GetBuffCategoryIDManager()->GetIDByName("Proud"), 3u);
    EXPECT_EQ(m_Table.GetBuffProperties(2).BuffCategory, 3u);
    // B_Feast keeps its number 1 but now has Sad, category 2, from the extension file.
    EXPECT_EQ(m_Table.GetBuffProperties(1).BuffCategory, 2u);
}

TEST_F(BuffsTest, BadBuffFilesAreRefused) {
    struct SCase {
        std::string body;
        const char* message;
    };
    // In order: no collection, a missing member, no id attribute, a requested number that is too
    // large, and one number requested by two names.
    const SCase cases[] = {
        {"<root/>", "Element not found: Buffs"},
        {"<root><Buffs><Buff id=\"B_X\"><BuffCategory>Happy</BuffCategory><DurationInSeconds>1</DurationInSeconds>"
         "</Buff></Buffs></root>",
         "Element not found: CityReputationModifier"},
        {"<root><Buffs>" + Buff("value=\"2\"", "Happy", "1", "1") + "</Buffs></root>", "Attribute not found: id"},
        {"<root><Buffs>" + Buff("id=\"B_Huge\" value=\"100000\"", "Happy", "1", "1") + "</Buffs></root>",
         "out of range"},
        {"<root><Buffs>" + Buff("id=\"B_A\" value=\"3\"", "Happy", "1", "1") +
             Buff("id=\"B_B\" value=\"3\"", "Happy", "1", "1") + "</Buffs></root>",
         "already used"},
    };
    for (const SCase& c : cases) {
        // A load that fails part-way keeps the buffs stored before the error, so each case needs
        // an empty table.
        m_Table.Reset();
        m_Data.WriteXml("Config\\Buffs.xml", c.body);
        const std::string message = MessageOf([&] { Load(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.body << "\n" << message;
        // The largest table comes from the last case, where B_A at number 3 is stored before B_B
        // fails: entries 0 to 3. The refused number 100000 must not have sized the list.
        EXPECT_LE(m_Table.GetBuffCount(), 4u);
    }
}

TEST_F(BuffsTest, NothingIsLoadedWithoutFileNames) {
    // The buffs file is there and well formed, so an empty table can be due only to the empty
    // names.
    m_Data.WriteXml("Config\\Buffs.xml", "<root><Buffs>" + Buff("id=\"B_Feast\"", "Happy", "60", "1") + "</Buffs></root>");
    LoadBuffs("", g_BuffsFileName, "", "");
    LoadBuffs(g_BuffCategoriesFileName, "", "", "");
    EXPECT_EQ(m_Table.GetBuffCount(), 0u);
    // The second call did name a category file, yet Happy has no number, so nothing was read from
    // it.
    EXPECT_EQ(m_Table.GetBuffCategoryIDManager()->GetIDByName("Happy"), 0u);
}

class TechnologiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Data.WriteXml("Config\\Technologies.xml",
                        "<Technologies>"
                        "<Technology id=\"T_Wheel\"><TecCategoryType>Crafts</TecCategoryType>"
                        "<UseForStatisticsFlag>true</UseForStatisticsFlag><ResearchCost>"
                        "<GoodAmount><GoodType>G_Wood</GoodType><Amount>5</Amount></GoodAmount>"
                        "<GoodAmount><GoodType>G_Gold</GoodType><Amount>2</Amount></GoodAmount></ResearchCost>"
                        "</Technology>"
                        "<Technology id=\"T_Fire\"/>"
                        "</Technologies>");
        // T_Steam comes first here, but T_Wheel and T_Fire have their numbers from the base file,
        // so it gets 3 and the other two keep 1 and 2.
        m_Data.WriteXml("Config\\TechnologiesEx1.xml",
                        "<Technologies><Technology id=\"T_Steam\"><UseForStatisticsFlag>true</UseForStatisticsFlag>"
                        "</Technology><Technology id=\"T_Fire\"/><Technology id=\"T_Wheel\"/></Technologies>");
        // Science gives the category name Crafts as its first technology. That shows that both
        // members take their numbers from the same ID manager. The third element is empty to test
        // the defaults.
        m_Data.WriteXml("Config\\TechnologyCategories.xml",
                        "<root><TechnologyCategoryCollection>"
                        "<TechnologyCategory><TechnologyCategoryType>Crafts</TechnologyCategoryType>"
                        "<FirstTechnologyType>T_Wheel</FirstTechnologyType></TechnologyCategory>"
                        "<TechnologyCategory><TechnologyCategoryType>Science</TechnologyCategoryType>"
                        "<FirstTechnologyType>Crafts</FirstTechnologyType></TechnologyCategory>"
                        "<TechnologyCategory/>"
                        "</TechnologyCategoryCollection></root>");
        // Gold is 1 and Wood is 2, the reverse of their order in the research cost, so a number
        // taken from the position would be noticed.
        m_Goods->RegisterID("G_Gold");
        m_Goods->RegisterID("G_Wood");
    }
    // The technology ID manager is not owned by the fixture, so it has to be destroyed by hand or
    // it would stay for the next test.
    void TearDown() override { EGL::DestroyTechnologyIDManager(); }

    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_Goods = MakeIDManager(EGL::kGoodsIDManagerKey);
};

TEST_F(TechnologiesTest, NamesComeFromBothFilesAndPropertiesFromTheBaseFileOnly) {
    EGL::LoadTechnologies();
    Tw::CIDManager* technologies = EGL::GetTechnologyIDManager();
    ASSERT_NE(technologies, nullptr);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(EGL::kTechnologyIDManagerKey)), technologies);
    EXPECT_EQ(technologies->GetIDByName("T_Wheel"), 1u);
    EXPECT_EQ(technologies->GetIDByName("T_Fire"), 2u);
    EXPECT_EQ(technologies->GetIDByName("T_Steam"), 3u);
    EXPECT_FALSE(technologies->IsLocked());

    // The categories are loaded before the table, since TecCategoryType in the technology file
    // names one of them.
    EGL::CTechnologyCategories categories;
    categories.LoadTechnologyCategories();
    EGL::CTechnologyTable table;
    table.LoadTechnologyTable();
    // Entry 0 and the three numbered technologies; T_Steam has its place although the table does
    // not read its properties.
    ASSERT_EQ(table.GetSize(), 4u);

    const EGL::STechnologyEntry& wheel = table.GetEntry(1);
    EXPECT_TRUE(wheel.Defined);
    EXPECT_TRUE(wheel.UseForStatisticsFlag);
    EXPECT_EQ(wheel.TecCategoryType, categories.GetIDManager()->GetIDByName("Crafts"));
    ASSERT_EQ(wheel.ResearchCost.GetCount(), 2u);
    // A pair of good number and amount: 5 of Wood, which is number 2. The list keeps the order of
    // the file.
    EXPECT_EQ(wheel.ResearchCost.GetAt(0), EGL::CGoodAmount(2, 5));
    EXPECT_EQ(wheel.ResearchCost.GetAt(1), EGL::CGoodAmount(1, 2));
    // T_Fire has no members in the file, but being listed in the base file is enough to be
    // defined.
    EXPECT_TRUE(table.GetEntry(2).Defined);
    // Named only by the extension file: a number, a default entry.
    EXPECT_FALSE(table.GetEntry(3).Defined);
    EXPECT_FALSE(table.GetEntry(3).UseForStatisticsFlag);
    EXPECT_FALSE(table.GetEntry(0).Defined);
    EXPECT_FALSE(table.GetEntry(99).Defined);

    // One record per category element, in file order, holding the first
    // technology's number in the category ID manager.
    Tw::CIDManager& names = *categories.GetIDManager();
    ASSERT_EQ(categories.GetCategories().size(), 3u);
    EXPECT_EQ(names.GetIDByName("Crafts"), 1u);
    EXPECT_EQ(names.GetIDByName("T_Wheel"), 2u);
    EXPECT_EQ(names.GetIDByName("Science"), 3u);
    // 2 is the number of T_Wheel among the category names; in the technology ID manager the same
    // name is 1, so the two must not be mixed.
    EXPECT_EQ(categories.GetCategories()[0]->FirstTechnologyType, 2u);
    EXPECT_EQ(categories.GetCategories()[1]->FirstTechnologyType, 1u);
    // An empty element still makes a record, with 0 for no technology.
    EXPECT_EQ(categories.GetCategories()[2]->FirstTechnologyType, 0u);
}

TEST_F(TechnologiesTest, MissingFilesAndElementsAreErrors) {
    m_Data.WriteXml("Config\\Technologies.xml", "<Technologies><Technology/></Technologies>");
    EXPECT_NE(MessageOf([] { EGL::LoadTechnologies(); }).find("Attribute not found: id"), std::string::npos);
    m_Data.WriteXml("Config\\Technologies.xml", "<root/>");
    EXPECT_NE(MessageOf([] { EGL::LoadTechnologies(); }).find("Element not found: Technologies"), std::string::npos);
    // From here the extension file has no content, while the base file written next has its top
    // element again. The error expected below is therefore about the extension.
    m_Data.Write("Config\\TechnologiesEx1.xml", "");
    m_Data.WriteXml("Config\\Technologies.xml", "<Technologies/>");
    EXPECT_NE(MessageOf([] { EGL::LoadTechnologies(); }), "<no exception>");
}

}  // namespace
