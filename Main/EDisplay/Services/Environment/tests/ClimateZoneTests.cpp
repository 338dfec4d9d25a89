// Climate zones: reading the zone files, season lookup and following the
// map's zone; the sample data's zones with all their files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDConfigTest::CDataFolder;
using EDConfigTest::kXmlHead;

using EnvironmentTest::SZoneManagers;

// Builds one season record. The close-up view gets only a default set, the same as the standard
// view's, and an empty rain name leaves rain to the fallback.
std::string Season(const char* name, const char* standard, const char* rain = "") {
    return std::string("<Season><Name>") + name + "</Name><Standard><Default>" + standard + "</Default><Rain>" +
           rain + "</Rain></Standard><CloseUp><Default>" + standard + "</Default></CloseUp></Season>";
}

class ClimateZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Data.Write("config/EnvironmentSettings/Sunny.xml", std::string(kXmlHead) + "<root/>");
        m_Data.Write("config/EnvironmentSettings/Cold.xml", std::string(kXmlHead) + "<root/>");
        m_Data.Write("config/EnvironmentSettings/Wet.xml", std::string(kXmlHead) + "<root/>");
        m_Data.Write("config/Climate/Plain_Display.xml",
                     std::string(kXmlHead) +
                         "<root><TreeTexture>Pine</TreeTexture><ClutterColorSet>Grass</ClutterColorSet>"
                         "<RoadTextureSetRoad2><Mask>TrailMask</Mask></RoadTextureSetRoad2><ShortName>pl</ShortName>"
                         "<Seasons>" + Season("Winter", "Cold") + Season("Summer", "Cold", "Wet") +
                         "</Seasons></root>");
        // A zone without seasons, needed for the lookup that has no record to fall back to.
        m_Data.Write("config/Climate/Empty_Display.xml", std::string(kXmlHead) + "<root><ShortName>em</ShortName></root>");
        m_Data.Write("config/Climate/Third_Display.xml", std::string(kXmlHead) + "<root/>");
    }

    CDataFolder m_Data;
    // The order matters: these names get the zone IDs 1, 2 and 3, and the tests select zones by
    // those numbers.
    SZoneManagers m_Managers{"Plain", "Empty", "Third"};
    ED::CEnvironmentSettingsMgr m_Environment{m_Data.Files(), m_Data.Path()};
};

TEST_F(ClimateZoneTest, ReadsEveryZoneWithDefaultsAndLoadsTheSeasonSets) {
    ED::CClimateZoneMgr zones(m_Data.Files(), m_Environment);
    // Three named zones plus zone 0, which has no file and an empty short name.
    ASSERT_EQ(zones.GetZoneCount(), 4u);
    EXPECT_EQ(zones.GetShortNames().size(), 4u);
    EXPECT_STREQ(zones.GetShortNames()[0].c_str(), "");
    EXPECT_STREQ(zones.GetShortNames()[1].c_str(), "pl");
    const ED::CClimateZoneDisplay& plain = zones.GetZone(1);
    // Plain_Display.xml gives none of these three values, so they are the defaults of the zone
    // type.
    EXPECT_FLOAT_EQ(plain.RainTransitionTime, 5.0f);
    EXPECT_FLOAT_EQ(plain.ClutterFarDistance, 10000.0f);
    EXPECT_FLOAT_EQ(plain.ClutterTransitionLength, 3700.5f);
    EXPECT_EQ(plain.TreeTexture, m_Managers.Textures.GetIDByName("Pine"));
    EXPECT_EQ(plain.ClutterColorSet, m_Managers.ColorSets.GetIDByName("Grass"));
    EXPECT_EQ(plain.RoadTextureSetRoad2.Mask, m_Managers.Textures.GetIDByName("TrailMask"));
    ASSERT_EQ(plain.Seasons.size(), 2u);
    // Winter: Default Cold (1), Rain and Snow fall back; CloseUp loads Cold again (2).
    EXPECT_EQ(plain.Seasons[0].Standard.DefaultIndex, 1);
    EXPECT_EQ(plain.Seasons[0].Standard.SnowIndex, 1);
    EXPECT_EQ(plain.Seasons[0].CloseUp.DefaultIndex, 2);
    // Sets are numbered in load order, and a repeated name loads again. Winter takes 1 and 2,
    // Summer's standard default is 3, its rain set Wet is 4 and its close-up 5; with Sunny at 0
    // that makes the six sets counted below.
    EXPECT_EQ(plain.Seasons[1].Standard.RainIndex, 4);
    EXPECT_EQ(m_Environment.GetSettingsCount(), 6u);
}

TEST_F(ClimateZoneTest, SeasonLookupFallsBackToTheFirstRecordOrToSunny) {
    ED::CClimateZoneMgr zones(m_Data.Files(), m_Environment);
    EXPECT_EQ(zones.GetSeasonSettings(3).Standard.DefaultIndex, 0);  // zone 0: Sunny
    zones.SelectZone(1);
    // Zone 1 has records for seasons 1 and 3 only, so season 2 gets the first record, whose Name
    // is 1.
    EXPECT_EQ(zones.GetSeasonSettings(2).Name, 1u);  // Spring: the Winter record
    EXPECT_EQ(zones.GetSeasonSettings(3).Name, 3u);
    zones.SelectZone(2);
    // Zone 2 lists no seasons at all, so the answer is a record whose indices are 0, the Sunny
    // set.
    EXPECT_EQ(zones.GetSeasonSettings(1).Standard.RainIndex, 0);
}

TEST_F(ClimateZoneTest, UpdateFollowsTheMapZoneAndAsksTheTreesOnce) {
    ED::CClimateZoneMgr zones(m_Data.Files(), m_Environment);
    EnvironmentTest::CFakeSeasonsDisplay source;
    int rechecks = 0;
    zones.SetSeasonsDisplay(&source);
    zones.Update(0, 0.0f);  // no zone loaded yet (-1): nothing changes
    EXPECT_EQ(zones.GetCurrentZoneIndex(), 0);
    // Set only after the first update, so the counter sees just the zone changes that follow.
    zones.SetTreeTextureRecheck([&] { ++rechecks; });
    source.ZoneID = 2;
    zones.Update(0, 0.0f);
    EXPECT_EQ(zones.GetCurrentZoneIndex(), 2);
    EXPECT_STREQ(zones.GetShortName().c_str(), "em");
    source.ZoneID = 3;
    zones.Update(1, 0.1f);
    zones.Update(2, 0.2f);
    // One recheck for the move from 0 to 2 and one for 2 to 3. The second update with zone 3 adds
    // none, because the zone did not change.
    EXPECT_EQ(rechecks, 2);
    source.ZoneID = 0;  // no zone: keep the previous one
    zones.Update(3, 0.3f);
    EXPECT_EQ(zones.GetCurrentZoneIndex(), 3);
    source.ZoneID = 9;  // beyond the zones: ignored
    zones.Update(4, 0.4f);
    EXPECT_EQ(zones.GetCurrentZoneIndex(), 3);
    EXPECT_EQ(rechecks, 2);
    // The resource manager reads the same short names.
    zones.SelectZone(1);
    const ED::IClimateZoneMgr& resources = zones;
    EXPECT_STREQ(resources.GetCurrentZoneShortName().c_str(), "pl");
    ASSERT_EQ(resources.GetZoneShortNames().size(), 4u);
    EXPECT_STREQ(resources.GetZoneShortNames()[2].c_str(), "em");
}

TEST_F(ClimateZoneTest, MissingFilesAndUnknownSeasonsNameTheFile) {
    // Replaces the file that SetUp wrote. Monsoon is not a known season name, so reading the
    // record has to throw.
    m_Data.Write("config/Climate/Third_Display.xml",
                 std::string(kXmlHead) + "<root><Seasons>" + Season("Monsoon", "Cold") + "</Seasons></root>");
    try {
        ED::CClimateZoneMgr zones(m_Data.Files(), m_Environment);
        FAIL() << "an unknown season read";
    } catch (const Tw::CException& error) {
        const std::string text = error.what();
        // The text must hold both the file and the cause, or a broken entry could not be traced
        // among many zone files.
        EXPECT_NE(text.find("Third_Display.xml"), std::string::npos) << text;
        EXPECT_NE(text.find("Invalid ID"), std::string::npos) << text;
    }
    m_Managers.Zones.RegisterID("Lost");
    EXPECT_THROW(ED::CClimateZoneMgr(m_Data.Files(), m_Environment), Tw::CException);
}

TEST(SampleClimateZones, EveryZoneSeasonAndColourSetReads) {
    const char* root = std::getenv("TW_DATA_ROOT");
    // An unset and an empty variable both fall back to the Data folder of the source tree.
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    Tw::CFileSystemMgr files;
    ASSERT_TRUE(files.MountDirectory((data + "/base/shr").c_str(), false, {}));
    SZoneManagers managers{"Generic", "Asia", "Nordic"};
    ED::CEnvironmentSettingsMgr environment(files, data);
    ED::CClimateZoneMgr zones(files, environment);
    ED::CColorSetCache colorSets(files, managers.ColorSets, data);
    ASSERT_EQ(zones.GetZoneCount(), 4u);
    // Starts at 1 because zone 0 has no file and therefore no seasons to look at.
    for (size_t z = 1; z < zones.GetZoneCount(); ++z) {
        const ED::CClimateZoneDisplay& zone = zones.GetZone(z);
        ASSERT_EQ(zone.Seasons.size(), 4u) << z;
        for (const ED::CClimateSeason& season : zone.Seasons) {
            for (const ED::CSeasonEnvironmentSettings* view : {&season.Standard, &season.CloseUp}) {
                // A set that fails to load gets index 0, so an index above 0 proves that the named
                // file was found and read.
                EXPECT_GT(view->DefaultIndex, 0) << view->Default.c_str();
                EXPECT_GT(view->RainIndex, 0) << view->Rain.c_str();
                EXPECT_GT(view->SnowIndex, 0) << view->Snow.c_str();
            }
        }
        EXPECT_NE(zone.ClutterColorSet, 0u);
        zones.SelectZone(static_cast<uint32_t>(z));
        // The results are dropped on purpose: the calls are there to load both sets, which the
        // cache queries below then confirm.
        colorSets.GetColorSet(zone.ClutterColorSet);
        colorSets.GetColorSet(zone.FoWColorSet);
        EXPECT_TRUE(colorSets.IsCached(zone.ClutterColorSet));
        EXPECT_TRUE(colorSets.IsCached(zone.FoWColorSet));
    }
    // Every name the zones' sets carry is one Sunny.xml defines.
    const ED::CEnvironmentSettings& sunny = *environment.GetSettings(0);
    for (size_t i = 1; i < environment.GetSettingsCount(); ++i) {
        const ED::CEnvironmentSettings& set = *environment.GetSettings(static_cast<int32_t>(i));
        // Blended sets carry only Sunny's IDs, so a name that Sunny.xml lacks would be lost as
        // soon as two sets are mixed.
        for (const auto& entry : set.Scalars()) EXPECT_TRUE(sunny.HasFloat(entry.first)) << i;
        for (const auto& entry : set.Vectors()) EXPECT_TRUE(sunny.HasVector(entry.first)) << i;
        for (const auto& entry : set.Colors()) EXPECT_TRUE(sunny.HasColor(entry.first)) << i;
    }
}

}  // namespace
