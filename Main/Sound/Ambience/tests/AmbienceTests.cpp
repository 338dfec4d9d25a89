// The map's ambience: its sound points with their tags, forest and
// freezable switching, the climate zone's atmosphere sets and their mix.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Sound/Ambience/MapSoundPoints.h"
#include "Sound/Testing/SoundTestFixture.h"
#include "SoundLibrary/Handlers/SndFXElement.h"

namespace {

using ESndTest::SoundFixture;

// Builds map folders on disk under the fixture's own folder and makes them visible through the
// program's file system, so the tests read real files by the same path form the game uses.
class Ambience : public SoundFixture {
protected:
    // A map folder "maps\<name>" with the given sound points.
    std::string MapFolder(const std::string& name, const std::string& points) {
        const std::string disk = folder + "/data/maps/" + name;
        std::filesystem::create_directories(disk);
        std::ofstream(disk + "/SoundPoints.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n "
                                                 << "<SoundPoints>\r\n" << points << " </SoundPoints>\r\n</root>\r\n";
        // The data directory is mounted at the first call. Folders made later in the same test
        // land inside it and need no second mount; the flag starts false again for each test, as
        // each gets a new fixture object.
        if (!mounted) {
            EXPECT_TRUE(Tw::GetFileSystemMgr()->MountDirectory((folder + "/data").c_str(), false, {}));
            mounted = true;
        }
        return "maps\\" + name;
    }
    // The height is fixed at 20, which the position check in the first test relies on. Coordinates
    // are written with six decimals, so 1000 becomes 1000.000000.
    static std::string Point(const std::string& name, const std::string& tag, float x, float y) {
        return "  <SoundPoint><Name>" + name + "</Name><Tag>" + tag + "</Tag><X>" + std::to_string(x) + "</X><Y>" +
               std::to_string(y) + "</Y><Z>20</Z></SoundPoint>\r\n";
    }
    bool mounted = false;
};

TEST_F(Ambience, TheMapsSoundPointsAreAddedWithTheirTags) {
    Start();
    // The tag "freezable" is in lower case on purpose: it must still reach the freezable list.
    // "Nothing" has no sound resource, yet it must keep its place, so the list has four handles in
    // file order.
    const std::string map = MapFolder("tagged", Point("Birds", "Forest", 1000, 1200) + Point("Waterfall", "freezable", 900, 1000) +
                                                    Point("Church_Bell", "", 1100, 1000) + Point("Nothing", "", 0, 0));
    sound->LoadAtmoSet(map, EGL::CMapInfo());
    ASSERT_EQ(sound->GetMapSoundPoints().size(), 4u);
    // A point without a resource keeps handle 0.
    EXPECT_EQ(sound->GetMapSoundPoints()[3], 0u);
    ASSERT_EQ(sound->GetForestSoundPoints().size(), 1u);
    ASSERT_EQ(sound->GetFreezableSoundPoints().size(), 1u);
    const CSndFXElementBase* forest = System().soundPoint.GetElement(sound->GetForestSoundPoints()[0]);
    // The tag was written as "Forest"; the library holds owners in upper case.
    EXPECT_EQ(forest->owner, "FOREST");
    // (x, height, y) in the library.
    EXPECT_FLOAT_EQ(forest->position.y, 20);
    EXPECT_FLOAT_EQ(forest->position.z, 1200);
    // The climate zone's atmosphere sets replaced the generic ones.
    EXPECT_NE(System().atmoSetManager.FindRes("ATMOSETCITY"), nullptr);

    // Throne rooms keep the points and sets they find; the test is
    // case-sensitive.
    const std::vector<uint32_t> before = sound->GetMapSoundPoints();
    // The lower-case folder counts as a throne room and leaves the earlier handles alone.
    // ThroneRoom_b below does not, so its single untagged point replaces all four and the forest
    // list becomes empty.
    sound->LoadAtmoSet(MapFolder("throneroom_a", Point("Birds", "", 0, 0)), EGL::CMapInfo());
    EXPECT_TRUE(sound->IsThroneRoom());
    EXPECT_EQ(sound->GetMapSoundPoints(), before);
    sound->LoadAtmoSet(MapFolder("ThroneRoom_b", Point("Birds", "", 0, 0)), EGL::CMapInfo());
    EXPECT_FALSE(sound->IsThroneRoom());
    EXPECT_EQ(sound->GetMapSoundPoints().size(), 1u);
    EXPECT_TRUE(sound->GetForestSoundPoints().empty());
    // State 0 shows that the replaced elements are gone from the library. Handle 0 is skipped
    // because no element was made for it.
    for (uint32_t handle : before) {
        if (handle != 0) EXPECT_EQ(System().soundPoint.GetElementState(handle), 0u) << handle;
    }
    // A folder without the file: no points.
    sound->LoadAtmoSet("maps\\none", EGL::CMapInfo());
    EXPECT_TRUE(sound->GetMapSoundPoints().empty());
}

// Each forest point is examined every 50th turn (once per turn), switched
// on where trees stand; freezable points follow the ice every turn.
TEST_F(Ambience, ForestPointsAreSpreadOverFiftyTurns) {
    Start();
    std::string points;
    // Point i stands at x = 1000 + i, so an index in the forest list can be turned into a place:
    // point 57 is at 1057.
    for (int i = 0; i < 120; ++i) points += Point("Birds", "Forest", 1000.0f + float(i), 1000);
    points += Point("Waterfall", "Freezable", 1000, 1000);
    sound->LoadAtmoSet(MapFolder("woods", points), EGL::CMapInfo());
    const std::vector<uint32_t>& forest = sound->GetForestSoundPoints();
    ASSERT_EQ(forest.size(), 120u);
    // Trees stand below x = 1100, which covers points 0 to 99 and leaves 100 to 119 bare.
    logic.woods = [](float x, float) { return x < 1100.0f; };
    display.ice = true;
    sound->Update(7, 0.0f);
    // Turn 7 takes the indices that leave 7 when divided by 50: 7, 57 and 107. The next would be
    // 157, past the 120 points.
    EXPECT_EQ(sound->GetForestExamined(), (std::vector<uint32_t>{forest[7], forest[57], forest[107]}));
    ASSERT_EQ(logic.woodAsked.size(), 3u);
    EXPECT_FLOAT_EQ(logic.woodAsked[0][3], 5.0f);
    auto switched = [](uint32_t handle) {
        return static_cast<const CSndFXElementFXSoundPoint*>(System().soundPoint.GetElement(handle))->switchedOn;
    };
    // Points 7 and 57 lie at x = 1007 and 1057, among the trees; point 107 at x = 1107 is outside
    // them and goes off. The freezable point is off because there is ice.
    EXPECT_NE(switched(forest[7]), 0u);
    EXPECT_NE(switched(forest[57]), 0u);
    EXPECT_EQ(switched(forest[107]), 0u);
    EXPECT_EQ(switched(sound->GetFreezableSoundPoints()[0]), 0u);
    // The same turn again: no work.
    sound->Update(7, 0.0f);
    EXPECT_EQ(logic.woodAsked.size(), 3u);
    display.ice = false;
    // The turn must move on to 8, since a repeated turn does no work and would leave the thawed
    // point off.
    sound->Update(8, 0.0f);
    EXPECT_NE(switched(sound->GetFreezableSoundPoints()[0]), 0u);
}

TEST(AmbientMix, VolumesOfTheSixSets) {
    struct SCase {
        float density;
        bool city;
        float rain, wind;
        bool winter;
        float expected[ESnd::ATMO_COUNT];
    };
    // The first two rows differ in winter alone, which moves 0.0587 from the fifth set to the
    // sixth. In the third, the second set's 0.34 damps the fifth to 0.85 * (1 - 0.6 * 0.34) =
    // 0.6766. The last two go past the ends: density 100 and wind 5 stop at 0.85, and negative
    // values count as silence.
    const SCase cases[] = {
        {3, true, 0.2f, 0.6f, false, {0.51f, 0, 0.2f, 0.425f, 0.0587f, 0}},
        {3, true, 0.2f, 0.6f, true, {0.51f, 0, 0.2f, 0.425f, 0, 0.0587f}},
        {1, false, 0, 0.1f, false, {0, 0.34f, 0, 0, 0.85f * (1 - 0.6f * 0.34f), 0}},
        {100, false, 0, 5, false, {0, 0.85f, 0, 0.85f, 0, 0}},
        {-4, true, 0, -1, false, {0, 0, 0, 0, 0.85f, 0}},
    };
    for (const SCase& c : cases) {
        const ESnd::SAmbientMix mix = ESnd::ComputeAmbientMix(c.density, c.city, c.rain, c.wind, c.winter);
        for (uint32_t set = 0; set < ESnd::ATMO_COUNT; ++set)
            EXPECT_NEAR(mix.Volumes[set], c.expected[set], 1e-4) << c.density << " " << c.wind << " set " << set;
    }
}

TEST_F(Ambience, ASetComesWithItsVolumeAndGoesAtZero) {
    Start();
    sound->LoadAtmoSet("maps\\none", EGL::CMapInfo());
    // These are the inputs of the first row in the mix test, so the same volumes are expected
    // here: 0.2 for rain and 0.51 for the city.
    logic.density = 3;
    logic.isCity = true;
    display.rain = 0.2f;
    display.wind = 0.6f;
    sound->Update(1, 0.0f);
    ASSERT_EQ(logic.densityAsked.size(), 1u);
    EXPECT_FLOAT_EQ(logic.densityAsked[0][2], 4800.0f);
    // The checks after the later updates read through this reference and so see the handles as
    // they are then.
    const auto& handles = sound->GetAtmosphereHandles();
    EXPECT_EQ(handles[ESnd::ATMO_VILLAGE], 0u);
    ASSERT_NE(handles[ESnd::ATMO_RAIN], 0u);
    EXPECT_FLOAT_EQ(System().atmo.GetElement(handles[ESnd::ATMO_RAIN])->volume, 0.2f);
    EXPECT_NEAR(System().atmo.GetElement(handles[ESnd::ATMO_CITY])->volume, 0.51f, 1e-5);
    // Copied, because the slot itself goes to 0 when the set ends and the old element's state is
    // still to be asked.
    const uint32_t rain = handles[ESnd::ATMO_RAIN];
    display.rain = 0.0f;
    sound->Update(2, 0.0f);
    EXPECT_EQ(handles[ESnd::ATMO_RAIN], 0u);
    EXPECT_EQ(System().atmo.GetElementState(rain), 0u);
    display.rain = 0.5f;
    sound->Update(3, 0.0f);
    EXPECT_NE(handles[ESnd::ATMO_RAIN], 0u);
    // Only when the turn changes.
    display.rain = 0.0f;
    // Rain is now 0 but the turn is still 3, so the set started above must stay.
    sound->Update(3, 0.0f);
    EXPECT_NE(handles[ESnd::ATMO_RAIN], 0u);
}

// A file that is no sound-point file, or holds a coordinate that is no
// number, gives no points (the map's other sound still plays).
TEST_F(Ambience, BadSoundPointFilesGiveNoPoints) {
    // The first text is cut after 40 characters, inside the closing Tag. 1e39 is beyond the
    // largest float, about 3.4e38. In the last, a foreign element precedes a good point, and the
    // good one must be lost with it.
    const std::string cases[] = {
        Point("Birds", "", 1000, 1000).substr(0, 40),
        "  <SoundPoint><Name>Birds</Name><Tag/><X>nan</X><Y>1</Y><Z>1</Z></SoundPoint>\r\n",
        "  <SoundPoint><Name>Birds</Name><Tag/><X>1e39</X><Y>1</Y><Z>1</Z></SoundPoint>\r\n",
        "  <Other/>\r\n" + Point("Birds", "", 1000, 1000),
    };
    int i = 0;
    for (const std::string& text : cases) {
        const std::string map = MapFolder("bad" + std::to_string(i++), text);
        EXPECT_TRUE(ESnd::ReadMapSoundPointFile(map + "\\SoundPoints.xml").empty()) << text;
    }
    // The control case: a sound file by the same route gives its point, so the empty results above
    // come from the contents and not from the path or the mount.
    EXPECT_EQ(ESnd::ReadMapSoundPointFile(MapFolder("good", Point("Birds", "", 1, 2)) + "\\SoundPoints.xml").size(), 1u);
}

}  // namespace
