// Season colour sets, their cache and the season visibility factor.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDConfigTest::CDataFolder;
using EDConfigTest::kXmlHead;

// Season colour sets are read from XML through a cache that blends them by the weather's season,
// rain and snow, and that also edits and saves them. The fixture writes its files first, then
// builds a fake-driven weather world and hands its weather to the cache, so a test changes the
// fake's months and turns and calls UpdateWeather before asking for a colour. Further tests cover
// the season visibility masks, whose on/off switch is shared state and is therefore reset around
// use, the script functions for both, and the season entity props created by class ID.
std::string Rgba(const char* block, int r, int g, int b, int a) {
    return std::string("<") + block + "><R>" + std::to_string(r) + "</R><G>" + std::to_string(g) + "</G><B>" +
           std::to_string(b) + "</B><A>" + std::to_string(a) + "</A></" + block + ">";
}

class ColorSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The weather's shared state outlives a single test, so it is reset before the new world
        // is built.
        ED::ResetWeatherForTests();
        // Summer and Fall differ only in red, 100 against 200, so a blend between them can be read
        // from that one channel.
        m_Data.Write("config/EnvironmentSettings/ColorSets/Leaves.xml",
                     std::string(kXmlHead) + "<root><WetFactor>0.5</WetFactor>" + Rgba("SpringColor", 0, 255, 0, 0) +
                         Rgba("SummerColor", 100, 0, 0, 0) + Rgba("FallColor", 200, 0, 0, 0) +
                         Rgba("WinterColor", 255, 255, 255, 255) + "</root>");
        // The text ends inside an open element, so the file exists but does not parse.
        m_Data.Write("config/EnvironmentSettings/ColorSets/Broken.xml", std::string(kXmlHead) + "<root><WetFactor>");
        m_World = std::make_unique<EnvironmentTest::SWeatherWorld>(m_Data);
        m_Cache.SetWeather(&m_World->Weather);
    }

    // m_Cache is initialised from m_Data and m_Names, so both have to be declared before it.
    CDataFolder m_Data;
    Tw::CIDManager m_Names{0, "ColorSets"};
    ED::CColorSetCache m_Cache{m_Data.Files(), m_Names, m_Data.Path()};
    std::unique_ptr<EnvironmentTest::SWeatherWorld> m_World;
};

TEST_F(ColorSetTest, CurrentColourFollowsTheSeasonTransitionAndRain) {
    // ID 0 names no set and gives the default grey of 0.5 with alpha 0.
    const ED::SColor4 none = m_Cache.GetCurrentColor(0);
    EXPECT_FLOAT_EQ(none.R, 0.5f);
    EXPECT_FLOAT_EQ(none.B, 0.5f);
    EXPECT_FLOAT_EQ(none.A, 0.0f);
    const uint32_t leaves = m_Cache.AddColorSet(Tw::CStr("Leaves"));
    ASSERT_TRUE(m_Cache.IsCached(leaves));
    // Summer to Fall over 10 s, half way; rain on for 5 of its 10 s fade.
    EnvironmentTest::SWeatherWorld& world = *m_World;
    world.Props.WetTransitionTime = 10.0f;
    world.Seasons.Month = 8;
    world.Seasons.NextMonth = 9;
    // Turn 100 is 10 s, so the update at 5 s stands half way through both the season change and
    // the 10 s rain fade. Months 8 and 9 are Summer and Fall in the fake's table.
    world.Seasons.TransitionEnd = 100;
    world.Seasons.RainStart = 0;
    world.Weather.UpdateWeather(5.0f);
    const ED::SColor4 half = m_Cache.GetCurrentColor(leaves);
    // The red values are about 0.392 and 0.784, so half way gives about 0.588.
    EXPECT_FLOAT_EQ(half.R, (100.0f / 255.0f + 200.0f / 255.0f) / 2.0f);
    EXPECT_FLOAT_EQ(half.A, 0.25f);  // wet factor 0.5 x rain 0.5
    // Winter without a transition: Fall's colour without snow, Winter's in full snow.
    world.Seasons.Month = world.Seasons.NextMonth = 1;
    world.Seasons.TransitionEnd = 0;
    world.Seasons.RainStart = EnvironmentTest::CFakeSeasonsDisplay::kNever;
    world.Weather.UpdateWeather(40.0f);
    // The month is already Winter, yet the snow-driven colour stays at Fall's until snow lies.
    EXPECT_FLOAT_EQ(m_Cache.GetCurrentColorSnowDriven(leaves).R, 200.0f / 255.0f);
    world.Seasons.SnowStart = 0;
    world.Weather.UpdateWeather(40.0f);
    // Full snow is asserted first because the Winter colour expected below depends on it.
    ASSERT_FLOAT_EQ(world.Weather.GetSnowStrength(), 1.0f);
    EXPECT_FLOAT_EQ(m_Cache.GetCurrentColorSnowDriven(leaves).G, 1.0f);
    EXPECT_FLOAT_EQ(m_Cache.GetCurrentColor(leaves).G, 1.0f);  // plain Winter colour
}

TEST_F(ColorSetTest, UnreadableSetsGiveTheDefaultAndAreReadAgain) {
    const uint32_t broken = m_Cache.AddColorSet(Tw::CStr("Broken"));
    ASSERT_NE(broken, 0u);
    // The addresses are compared: an unreadable set is answered with the shared default object
    // itself, not with a copy.
    EXPECT_EQ(&m_Cache.GetColorSet(broken), &ED::CColorSetCache::DefaultSet());
    // A failed read is not remembered, so the repaired file below is picked up by the next
    // GetColorSet without a reload call.
    EXPECT_FALSE(m_Cache.IsCached(broken));
    m_Data.Write("config/EnvironmentSettings/ColorSets/Broken.xml",
                 std::string(kXmlHead) + "<root><WetFactor>0.25</WetFactor></root>");
    EXPECT_FLOAT_EQ(m_Cache.GetColorSet(broken).WetFactor, 0.25f);
    EXPECT_TRUE(m_Cache.IsCached(broken));
    // A name that would lead out of the ColorSets folder is refused before it is registered, so
    // the manager does not know it afterwards.
    EXPECT_EQ(m_Cache.AddColorSet(Tw::CStr("..\\Leaves")), 0u);
    EXPECT_EQ(m_Names.GetIDByName("..\\Leaves"), 0u);
}

// A file that does not open gives an empty string, so a missing save shows up as a failed search
// in the caller.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A set without a file is edited as a set of its own and saved with
// rounded, clamped bytes; the default set of other IDs keeps its values.
TEST_F(ColorSetTest, AnEditedNewSetIsItsOwnAndSavesRoundedClampedBytes) {
    // The save folder as the data spells it.
    std::filesystem::create_directories(m_Data.Path() + "/base/shr/config/environmentsettings/colorsets");
    const uint32_t id = m_Cache.AddColorSet(Tw::CStr("Fresh"));
    ED::CSeasonColorSet* set = m_Cache.GetEditableColorSet(id);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, &ED::CColorSetCache::DefaultSet());
    // These three channels cover rounding and both clamps: 0.5 becomes 127.5 and is saved as 128,
    // 7 becomes 255, -2 becomes 0.
    set->SpringColor = {0.5f, 7.0f, -2.0f, 0.0f};
    set->WetFactor = 0.75f;
    // The cache hands out the object being edited, so changes show before anything is saved.
    EXPECT_EQ(&m_Cache.GetColorSet(id), set);
    // Had the edit gone into the shared default, green would read 7 here and the wet factor of
    // "Other" 0.75.
    EXPECT_FLOAT_EQ(m_Cache.GetColorSet(0).SpringColor.G, 0.5f);
    EXPECT_FLOAT_EQ(m_Cache.GetColorSet(m_Names.RegisterID("Other")).WetFactor, 0.0f);
    EXPECT_EQ(m_Cache.GetEditableColorSet(0), nullptr);
    ASSERT_TRUE(m_Cache.SaveColorSet(id));
    const std::string text = ReadText(m_Data.Path() + "/base/shr/config/environmentsettings/colorsets/Fresh.xml");
    EXPECT_NE(text.find("<R>128</R>"), std::string::npos) << text;
    EXPECT_NE(text.find("<G>255</G>"), std::string::npos);
    EXPECT_NE(text.find("<B>0</B>"), std::string::npos);
    EXPECT_FALSE(m_Cache.SaveColorSet(0));
    // A named set never edited or read saves the defaults.
    const uint32_t plain = m_Names.RegisterID("Plain");
    // "Plain" was registered with the ID manager only, so the cache first meets it in this save.
    // Its grey of 0.5 is written as 128.
    ASSERT_TRUE(m_Cache.SaveColorSet(plain));
    EXPECT_NE(ReadText(m_Data.Path() + "/base/shr/config/environmentsettings/colorsets/Plain.xml").find("<R>128</R>"),
              std::string::npos);
}

// A set whose file exists but does not read is never replaced by the
// defaults: not to edit, not to save over the file.
TEST_F(ColorSetTest, ASetThatDidNotReadIsNeverSavedOverItsFile) {
    const std::string folder = m_Data.Path() + "/base/shr/config/EnvironmentSettings/ColorSets/";
    // Neither "mine" nor "old" is XML, and the different texts show that each file kept its own
    // content.
    m_Data.Write("base/shr/config/EnvironmentSettings/ColorSets/Broken.xml", "mine");
    m_Data.Write("base/shr/config/EnvironmentSettings/ColorSets/Keep.xml", "old");
    for (const char* name : {"Broken", "Keep"}) {
        const uint32_t id = m_Cache.AddColorSet(Tw::CStr(name));
        ASSERT_NE(id, 0u);
        EXPECT_EQ(m_Cache.GetEditableColorSet(id), nullptr) << name;
        EXPECT_FALSE(m_Cache.SaveColorSet(id)) << name;
    }
    // The refusals alone would not show that a file was left untouched, for instance not emptied
    // on opening, so the contents are compared as well.
    EXPECT_EQ(ReadText(folder + "Broken.xml"), "mine");
    EXPECT_EQ(ReadText(folder + "Keep.xml"), "old");
}

// Without a data root nothing is saved (not below the working folder).
TEST_F(ColorSetTest, SavesNeedADataRoot) {
    const EnvironmentTest::CStrayFile stray("base/shr/config/EnvironmentSettings/ColorSets/Rootless.xml");
    // This cache shares the fixture's files and names and differs only in its root, so the refused
    // save can be put down to the root.
    ED::CColorSetCache cache(m_Data.Files(), m_Names, "");
    const uint32_t id = cache.AddColorSet(Tw::CStr("Rootless"));
    // Editing still works without a root; only the save is refused.
    ASSERT_NE(cache.GetEditableColorSet(id), nullptr);
    EXPECT_FALSE(cache.SaveColorSet(id));
    EXPECT_FALSE(stray.Exists());
}

TEST(SeasonColorSet, DefaultsAndTheColourOfEachSeason) {
    ED::CSeasonColorSet set;
    EXPECT_FLOAT_EQ(set.WetFactor, 0.0f);
    EXPECT_FLOAT_EQ(set.FallColor.G, 0.5f);
    EXPECT_FLOAT_EQ(set.FallColor.A, 0.0f);
    // Each season gets a channel of its own, so two seasons mixed up in the lookup would fail at
    // once.
    set.WinterColor = {1, 0, 0, 0};
    set.SpringColor = {0, 1, 0, 0};
    set.SummerColor = {0, 0, 1, 0};
    set.FallColor = {0, 0, 0, 0.5f};
    EXPECT_FLOAT_EQ(set.GetSeasonColor(1).R, 1.0f);  // winter
    EXPECT_FLOAT_EQ(set.GetSeasonColor(2).G, 1.0f);  // spring
    EXPECT_FLOAT_EQ(set.GetSeasonColor(3).B, 1.0f);  // summer
    EXPECT_FLOAT_EQ(set.GetSeasonColor(4).A, 0.5f);  // fall
    // Numbers outside 1 to 4 give opaque black, not the grey with alpha 0 of an unset colour.
    for (const int32_t other : {0, 5, -1}) {
        const ED::SColor4 black = set.GetSeasonColor(other);
        EXPECT_FLOAT_EQ(black.R + black.G + black.B, 0.0f) << other;
        EXPECT_FLOAT_EQ(black.A, 1.0f) << other;
    }
}

TEST(SeasonVisibility, ManagerMasksAndFactor) {
    ED::ResetSeasonVisibilityForTests();
    Tw::CIDManager masks{0, "SeasonVisibility"};
    // A mask is a sum of Winter 8, Spring 4, Summer 2 and Fall 1, and the names are registered so
    // that the ID is the mask: WinterFall is 8 + 1 = 9.
    ED::FillSeasonVisibilityIDs(masks);
    EXPECT_EQ(masks.GetNumberOfIDs(), 16u);  // 15 names and ID 0
    EXPECT_EQ(masks.GetIDByName("SpringSummer"), 6u);
    EXPECT_EQ(masks.GetIDByName("WinterSpringSummerFall"), 15u);
    EXPECT_EQ(masks.GetIDByName("WinterFall"), 9u);
    const ED::SSeasonState change{ED::kSeasonSummer, ED::kSeasonFall, true, 0.25f};
    // Mask 6 holds Summer but not Fall, so a quarter of the way into Fall it has faded to 1 -
    // 0.25.
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(6, change), 0.75f);
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(0, change), 0.0f);
    // The progress of 0.7 has to be ignored because no transition is running.
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(8, {ED::kSeasonWinter, ED::kSeasonWinter, false, 0.7f}), 1.0f);
    // Winter to spring a quarter of the way: winter things fade out, spring
    // things in, things of every season stay; outside a change a set without
    // the season is hidden.
    const ED::SSeasonState thaw{ED::kSeasonWinter, ED::kSeasonSpring, true, 0.25f};
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(8, thaw), 0.75f);
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(4, thaw), 0.25f);
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(12, thaw), 1.0f);
    for (const int32_t season : {ED::kSeasonWinter, ED::kSeasonSpring, ED::kSeasonSummer, ED::kSeasonFall}) {
        // season % 4 + 1 is the following season, with Fall (4) wrapping to Winter (1).
        EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(15, {season, season % 4 + 1, true, 0.6f}), 1.0f) << season;
    }
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(7, {ED::kSeasonWinter, ED::kSeasonWinter, false, 0.0f}), 0.0f);
    // With the switch off everything is fully visible, even mask 0.
    ED::ToggleSeasonVisibility();
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(6, change), 1.0f);
    EXPECT_FLOAT_EQ(ED::SeasonVisibilityFactor(0, change), 1.0f);
    ED::ResetSeasonVisibilityForTests();
}

class ColorSetScriptTest : public EDTest::CDisplayScriptTest {};

TEST_F(ColorSetScriptTest, AddColorSetAndToggle) {
    ED::ResetSeasonVisibilityForTests();
    CDataFolder data;
    data.Write("config/EnvironmentSettings/ColorSets/Grass.xml",
               std::string(kXmlHead) + "<root><WetFactor>0.75</WetFactor></root>");
    Tw::CIDManager names{0, "ColorSets"};
    ED::CColorSetCache cache(data.Files(), names, data.Path());
    m_Globals.ColorSets = &cache;
    // The empty name must add nothing: the count of 2 below is ID 0 and "Grass".
    Run("Display.AddColorSet('Grass') Display.AddColorSet('')");
    const uint32_t id = names.GetIDByName("Grass");
    ASSERT_NE(id, 0u);
    // The set is cached right after the script call, so adding a name also reads its file.
    EXPECT_TRUE(cache.IsCached(id));
    EXPECT_EQ(names.GetNumberOfIDs(), 2u);
    Run("Display.ToggleSeasonVisibility()");
    EXPECT_FALSE(ED::IsSeasonVisibilityOn());
    Run("Display.ToggleSeasonVisibility()");
    EXPECT_TRUE(ED::IsSeasonVisibilityOn());
}

}  // namespace

#include "EDisplay/Props/SeasonEntityProps.h"
#include "TwLib/Core/ClassFactory.h"

namespace {

TEST(SeasonEntityProps, MadeByClassIDWithDefaultsAndReadsItsMembers) {
    ED::CSeasonEntityProps direct;
    // The number is spelled out so that a change to the class ID fails here, even though the
    // factory call below would still agree with the constant.
    EXPECT_EQ(direct.GetClassIdentifier(), 0x78252E41u);
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(ED::CSeasonEntityProps::kClassId));
    // The cast gives null both when the factory makes nothing and when it makes another class, so
    // one check covers both.
    auto* props = dynamic_cast<ED::CSeasonEntityProps*>(made.get());
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->FromMonth, 1u);
    EXPECT_EQ(props->ToMonth, 12u);
    EXPECT_EQ(props->FadeTimeSec, 10u);
    EXPECT_FALSE(props->MonsoonDependent);
    EXPECT_TRUE(props->CastShadow);  // the entity props' own defaults stay
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager trees{ED::kTreeModelsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    // ToMonth is left out of the XML to show that a missing member keeps its default of 12, while
    // the members given all differ from their defaults.
    EDConfigTest::ReadXml(*props,
                          std::string(kXmlHead) +
                              "<Props><CastShadow>false</CastShadow><FromMonth>3</FromMonth>"
                              "<MonsoonDependent>true</MonsoonDependent></Props>",
                          "Props");
    EXPECT_FALSE(props->CastShadow);
    EXPECT_EQ(props->FromMonth, 3u);
    EXPECT_EQ(props->ToMonth, 12u);
    EXPECT_TRUE(props->MonsoonDependent);
}

}  // namespace
