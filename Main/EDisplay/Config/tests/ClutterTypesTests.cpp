// The clutter types: the two files read into one table by the clutter
// types' ID manager.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Wraps the given elements in the layout Load expects, so each test spells out just the Clutter
// elements it is about.
std::string ClutterFile(const std::string& elements) {
    return std::string(EDConfigTest::kXmlHead) + "<root><ClutterVector>" + elements + "</ClutterVector></root>\n";
}

// Gives each test an empty data folder and a fresh ID manager, so IDs such as 1 and 2 can be
// predicted.
class ClutterTypesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Data.IsMounted()); }
    EDConfigTest::CDataFolder m_Data;
    Tw::CIDManager m_Names{ED::kClutterTypesIDManagerKey};
};

TEST_F(ClutterTypesTest, AnElementWithOnlyItsColourKeepsTheOtherDefaultsAndAMissingAlphaIsOpaque) {
    m_Data.Write("Config/Clutter.xml",
                 ClutterFile("<Clutter id=\"ME_Grass\" value=\"1\"><Color><R>255</R><G>51</G><B>0</B></Color></Clutter>"
                             "<Clutter id=\"ME_Fern\"><MinWidth>20</MinWidth><UMin>0.25</UMin>"
                             "<SeasonVisibility>3</SeasonVisibility></Clutter>"));
    ED::CClutterTypes types(&m_Names);
    types.Load(m_Data.Files());
    // Two types make three slots, because the IDs start at 1 and slot 0 is counted too.
    ASSERT_EQ(types.GetCount(), 3u);
    const ED::SClutterType* grass = types.Find(m_Names.GetIDByName("ME_Grass"));
    ASSERT_NE(grass, nullptr);
    EXPECT_FLOAT_EQ(grass->Color[0], 1.0f);
    // Colour bytes are scaled by 255: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(grass->Color[1], 0.2f);
    EXPECT_FLOAT_EQ(grass->Color[2], 0.0f);
    EXPECT_FLOAT_EQ(grass->Color[3], 1.0f);
    const ED::SClutterType defaults;
    EXPECT_EQ(grass->MinWidth, defaults.MinWidth);
    EXPECT_EQ(grass->MaxHeight, defaults.MaxHeight);
    EXPECT_EQ(grass->UMax, defaults.UMax);
    EXPECT_EQ(grass->SeasonVisibility, 15u);
    // The second element asks for no number and gets 2, the next one after the requested 1.
    const ED::SClutterType* fern = types.Find(2);
    ASSERT_NE(fern, nullptr);
    EXPECT_EQ(fern->MinWidth, 20.0f);
    EXPECT_EQ(fern->UMin, 0.25f);
    EXPECT_EQ(fern->SeasonVisibility, 3u);
    EXPECT_FLOAT_EQ(fern->Color[0], 1.0f);  // no colour block: the default
    // The table has slots 0 to 2, so 3 lies just past its end.
    EXPECT_EQ(types.Find(3), nullptr);
    EXPECT_EQ(types.Find(0), nullptr);  // a map's clutter of a name no file knows
}

TEST_F(ClutterTypesTest, TheAddOnFileReplacesATypeByNameAndAHighNumberGrowsTheTable) {
    m_Data.Write("Config/Clutter.xml", ClutterFile("<Clutter id=\"A\" value=\"1\"><MaxWidth>10</MaxWidth></Clutter>"
                                                   "<Clutter id=\"B\" value=\"2\"/>"));
    m_Data.Write("Config/ClutterEx.xml", ClutterFile("<Clutter id=\"A\" value=\"1\"><MinHeight>5</MinHeight></Clutter>"
                                                     "<Clutter id=\"\" value=\"3\"/>"
                                                     "<Clutter id=\"E\" value=\"5\"><VMax>0.5</VMax></Clutter>"));
    ED::CClutterTypes types(&m_Names);
    types.Load(m_Data.Files());
    // The highest number is 5, so the table has slots 0 to 5.
    ASSERT_EQ(types.GetCount(), 6u);
    // Replaced as a whole: the first file's width is gone.
    EXPECT_EQ(types.Find(1)->MaxWidth, 100.0f);
    EXPECT_EQ(types.Find(1)->MinHeight, 5.0f);
    EXPECT_EQ(types.Find(5)->VMax, 0.5f);
    // The gap below number 5 is filled with default records, so Find answers a usable type here
    // and not null.
    for (uint32_t id : {3u, 4u}) {
        EXPECT_EQ(types.Find(id)->MinWidth, 70.0f) << id;
        EXPECT_EQ(types.Find(id)->VMax, 1.0f) << id;
    }
    EXPECT_TRUE(m_Names.GetName(3).IsEmpty());  // the empty id was dropped, not registered
}

// Each case pairs a faulty file with a piece of text that the error must contain, so a failure for
// some other reason does not pass.
TEST_F(ClutterTypesTest, BrokenFilesThrowWithTheirReason) {
    struct SCase {
        const char* name;
        std::string text;
        const char* message;
    };
    const SCase cases[] = {
        {"number beyond the table", ClutterFile("<Clutter id=\"Far\" value=\"70000\"/>"), "at most 65535"},
        {"number taken by another name", ClutterFile("<Clutter id=\"A\" value=\"1\"/><Clutter id=\"B\" value=\"1\"/>"),
         "already used"},
        {"unknown season mask", ClutterFile("<Clutter id=\"A\"><SeasonVisibility>Never</SeasonVisibility></Clutter>"),
         "Never"},
        {"no root", std::string(EDConfigTest::kXmlHead) + "<other/>\n", "root"},
    };
    for (const SCase& c : cases) {
        // Every case has its own folder and manager. Names registered before one case throws would
        // otherwise still hold their numbers in the next.
        EDConfigTest::CDataFolder data;
        Tw::CIDManager names;
        data.Write("Config/Clutter.xml", c.text);
        ED::CClutterTypes types(&names);
        try {
            types.Load(data.Files());
            // Reached just when Load did not throw. It records the failure without ending the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Tw::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

// An absent file and a root without the collection both count as no types. The table then lacks
// even slot 0, unlike the count of 3 for two types above.
TEST_F(ClutterTypesTest, WithoutFilesOrCollectionTheTableStaysEmpty) {
    ED::CClutterTypes types(&m_Names);
    types.Load(m_Data.Files());
    EXPECT_EQ(types.GetCount(), 0u);
    m_Data.Write("Config/Clutter.xml", std::string(EDConfigTest::kXmlHead) + "<root/>\n");
    types.Load(m_Data.Files());
    EXPECT_EQ(types.GetCount(), 0u);
}

TEST(SampleClutterTypes, EveryTypeOfTheSampleDataReads) {
    const char* root = std::getenv("TW_DATA_ROOT");
    // An empty TW_DATA_ROOT is treated like an unset one, and the Data folder of the source tree
    // is used instead.
    const std::string data = (root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data") + "/base/shr";
    Tw::CFileSystemMgr files;
    ASSERT_TRUE(files.MountDirectory(data.c_str(), false, {}));
    Tw::CIDManager names;
    ED::CClutterTypes types(&names);
    types.Load(files);
    const uint32_t grass = names.GetIDByName("ME_Grass");
    ASSERT_NE(grass, 0u);
    // The table is as large as the manager's ID count, so the sample's numbers leave no slots
    // beyond the registered IDs.
    EXPECT_EQ(types.GetCount(), names.GetNumberOfIDs());
    EXPECT_EQ(types.Find(grass)->MinHeight, 50.0f);
    // The green byte is 140, about 0.549 after scaling, hence the tolerance in place of an exact
    // comparison.
    EXPECT_NEAR(types.Find(grass)->Color[1], 140.0f / 255.0f, 1e-6f);
}

}  // namespace
