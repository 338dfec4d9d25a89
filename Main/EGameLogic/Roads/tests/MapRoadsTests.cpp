// Roads through the map file: the loader's road section read into the road
// manager, built, split at territory borders and given owners, and written
// back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Roads/tests/RoadTestSupport.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EGL::C2DVector;

// The fixture is itself the world handed to the loader, which therefore builds its roads straight
// into the fixture's Manager; the other parts of the interface are inert stubs.
class MapRoadsTest : public RoadTest::CRoadTest, public EGL::IMapLoaderWorld {
protected:
    uint32_t CreateEntity(const EGL::CEntityCreator&) override { return 0; }
    const EGL::CEntitiesProps* GetEntitiesProps() const override { return nullptr; }
    bool IsFoWActive() const override { return false; }
    void SetFoWActive(bool) override {}
    EGL::IMapWallBuilder* GetWallBuilder() override { return nullptr; }
    EGL::IMapRoadBuilder* GetRoadBuilder() override { return Manager.get(); }
    void SerializeTerritories(Tw::ISerializer*) override {}

    // Wraps the road elements in a minimal map document, reads it and then builds the roads
    // collected. Manager is not reset in between, so a second call adds to the roads of the first.
    void Load(const std::string& roads, int32_t version = 2) {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root><MapProps classname=\"EGL::CMapProps\"/>"
            "<Entities><EntityCollection/></Entities><Roads><RoadsCollection>" +
            roads + "</RoadsCollection></Roads></root>";
        EGL::CLoader loader(version, this);
        auto stream = Tw::Testing::StreamWith(xml);
        EGL::ReadMapData(loader, *stream, "MapData.xml");
        if (loader.HasRoadCreators()) loader.BuildRoads();
    }
    std::string Write() {
        EGL::CLoader loader(2, this);
        EGL::CMapProps props;
        loader.SetMapProps(&props);
        Tw::CMemoryStream stream;
        EGL::WriteMapData(loader, stream);
        return Tw::Testing::StreamText(stream);
    }
    // Keeps the order of ExportRoads, which the tests rely on when they index the result.
    std::vector<EGL::CRoadCreator> Creators() {
        std::vector<EGL::SMapRoad> roads;
        Manager->ExportRoads(roads);
        std::vector<EGL::CRoadCreator> creators;
        for (const EGL::SMapRoad& road : roads) creators.push_back(road.Creator);
        return creators;
    }
};

TEST_F(MapRoadsTest, ShortAndLongElementsLoadSplitAtBordersAndTakeOwners) {
    // A straight border between columns 12 and 13.
    World.Territory = [](int32_t column, int32_t) -> uint32_t { return column < 13 ? 1u : 2u; };
    World.Owners = {{1, 3}, {2, 4}};
    // The second element starts and ends at the same point and yields no road. The third, loaded
    // below, is cut in two, so three elements still give three roads.
    Load("<R P=\"1\" T=\"true\"><S X=\"100\" Y=\"500\"/><E X=\"900\" Y=\"500\"/></R>"
         "<R><S X=\"2000\" Y=\"2000\"/><E X=\"2000\" Y=\"2000\"/></R>");
    // The oldest form: long names.
    Load("<RoadCreator PlayerID=\"2\" Trail=\"false\"><Start X=\"1000\" Y=\"900\"/>"
         "<End X=\"1600\" Y=\"900\"/></RoadCreator>",
         0);
    const std::vector<EGL::CRoadCreator> roads = Creators();
    ASSERT_EQ(roads.size(), 3u);
    EXPECT_EQ(roads[0].Start, C2DVector(100, 500));
    EXPECT_TRUE(roads[0].Trail);
    EXPECT_EQ(roads[0].PlayerID, 3);  // both ends in territory 1
    // With squares of 100 units the cut falls at x = 1250, halfway between columns 12 and 13. This
    // piece starts in territory 1 and ends in 2, so it keeps the player of the file.
    EXPECT_EQ(roads[1].End, C2DVector(1250, 900));
    EXPECT_EQ(roads[1].PlayerID, 2);  // its end's cell is across the border
    EXPECT_EQ(roads[2].Start, C2DVector(1250, 900));
    // From 1250 to 1600 both ends lie in territory 2, so its owner 4 replaces the file's player 2.
    EXPECT_EQ(roads[2].PlayerID, 4);
    EXPECT_FALSE(roads[2].Trail);
}

TEST_F(MapRoadsTest, WrittenRoadsReloadEqualAndFixedRoadsStayOut) {
    MakeRoad(100, 500, 900, 500, 1, true);
    MakeRoad(3000, 3000, 8000, 6000, 2, false);
    const uint32_t fixed = MakeRoad(4000, 100, 4000, 900, 1, false);
    Road(fixed)->CanBeSplit = false;
    const std::string xml = Write();
    EXPECT_NE(xml.find("<R "), std::string::npos) << xml;
    EXPECT_EQ(xml.find("RoadCreator"), std::string::npos);

    std::vector<EGL::CRoadCreator> before = Creators();
    // Creators also lists the fixed road, which was made third and so sits at index 2; it is taken
    // out because the written text lacks it.
    before.erase(before.begin() + 2);
    // Without emptying the manager the reloaded roads would join those already there and the
    // counts below would differ.
    Manager->Reset(512, 512);
    EGL::CLoader loader(2, this);
    // The text is already a whole document, so it is read directly rather than through Load, which
    // would wrap it again.
    auto stream = Tw::Testing::StreamWith(xml);
    EGL::ReadMapData(loader, *stream, "MapData.xml");
    ASSERT_TRUE(loader.HasRoadCreators());
    loader.BuildRoads();
    const std::vector<EGL::CRoadCreator> after = Creators();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << i;
}

// A road reaching beyond the map is not made (its band would be marked and
// cleared over squares that do not exist): the load says so and goes on.
TEST_F(MapRoadsTest, RoadsBeyondTheMapAreLeftOutWithALogLine) {
    // The process ID in the name keeps test processes running side by side from sharing a log
    // file.
    const std::string log = ::testing::TempDir() + "maproads-" + std::to_string(::getpid()) + ".log";
    ASSERT_TRUE(Tw::OpenLogFile(log.c_str(), 0));
    // A map of 512 squares ends at 51200, so the second road starts inside it and ends outside;
    // one end beyond the map is enough to refuse a road.
    Load("<R><S X=\"1e30\" Y=\"5\"/><E X=\"-1e30\" Y=\"7\"/></R>"
         "<R><S X=\"50000\" Y=\"100\"/><E X=\"52000\" Y=\"100\"/></R>"
         "<R><S X=\"100\" Y=\"500\"/><E X=\"900\" Y=\"500\"/></R>");
    Tw::CloseLog();
    const std::string text = Tw::Testing::ReadFileBytes(log);
    // Removed before the assertions, so that a failing one does not leave the file behind.
    std::remove(log.c_str());
    const std::vector<EGL::CRoadCreator> roads = Creators();
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].Start, C2DVector(100, 500));
    // The single mark and the single clearing belong to the valid road: the refused ones changed
    // nothing in the world.
    EXPECT_EQ(World.Marks.size(), 1u);
    EXPECT_EQ(World.Cleared.size(), 1u);
    EXPECT_NE(text.find("Couldn't build road from (50000.00, 100.00) to (52000.00, 100.00)"), std::string::npos)
        << text;
    size_t lines = 0;
    const std::string line = "Couldn't build road";
    // Each search resumes one character after the last match, so every occurrence counts once: one
    // for each of the two refused roads.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

}  // namespace
