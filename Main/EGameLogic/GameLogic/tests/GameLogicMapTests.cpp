// Loading a map into the game logic, making a new map, and the map's
// preload hints.

#include <filesystem>
#include <fstream>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/GameLogicSignals.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapTest {
namespace {

namespace fs = std::filesystem;
using Tw::Testing::MessageOf;

// Receives the map-size signal while it lives.
class CMapSizeReceiver {
public:
    // The connection is tied to this object's address. That is why copying is ruled out and the
    // destructor disconnects by the same address.
    CMapSizeReceiver() { Tw::Connect(EGL::GetMapSizeSignal(), this, &CMapSizeReceiver::OnMapSize); }
    CMapSizeReceiver(const CMapSizeReceiver&) = delete;
    CMapSizeReceiver& operator=(const CMapSizeReceiver&) = delete;
    ~CMapSizeReceiver() { Tw::DisconnectSlotsOf(EGL::GetMapSizeSignal(), this); }
    void OnMapSize(const EGL::SMapSquareSize& size) {
        // Kept as text, such as "64x64", so that a failed comparison prints readable sizes.
        Sizes.push_back(std::to_string(size.X) + "x" + std::to_string(size.Y));
    }
    std::vector<std::string> Sizes;
};

class CMapLoadTest : public CMapTest {
protected:
    // A map folder "fixture" below the test's folder, mounted.
    std::string MountedFixture(const std::string& entities = "", const std::vector<std::string>& leaveOut = {}) {
        // The root is mounted, not the map folder itself, so the map's path is "fixture".
        // TestFolder empties the root on each call; a test that loads several maps calls
        // MountSampleData in between to drop the older mount.
        const std::string root = TestFolder();
        WriteMapFolder(root + "/fixture", entities, leaveOut);
        MountFolder(root);
        return root;
    }
};

TEST_F(CMapLoadTest, AMapFolderLoadsIntoTheLogic) {
    // The first rock carries a Lua chunk that leaves a global behind, the second a script name to
    // look it up by.
    MountedFixture("<E T=\"D_Rock\" Pl=\"1\" SC=\"RockScript = 'ran'\" O=\"90\"><P X=\"1000\" Y=\"1500\"/></E>"
                   "<E T=\"D_Rock\" N=\"Rock2\" O=\"0\"><P X=\"5000\" Y=\"5000\"/></E>");
    Create();
    CMapSizeReceiver sizes;
    // Throws away the log of the creation, so the checks at the end see only lines from the load
    // on.
    TakeLog();

    // The name is given with a capital while the folder is in lower case; the log and the clutter
    // folder below show "fixture".
    EXPECT_TRUE(m_Logic->LoadMap("Fixture", MapInfo()));

    // The landscape of 65 x 65 nodes with the terrain of the file.
    ASSERT_NE(m_Logic->GetMapLandscape(), nullptr);
    EGL::CLandscape& landscape = m_Logic->GetMapLandscape()->Get();
    EXPECT_EQ(landscape.GetSizeX(), 65);
    // The fixture's height formula gives 2000 + 3 * 10 + 2 = 2032 here; swapped coordinates would
    // give 2023.
    EXPECT_EQ(landscape.GetHiResHeightAtCell(EGL::CGridPosition(3, 2)), 2032);
    // Three ways to count the same map: 65 nodes a side, 64 cells between them, and a signal that
    // reports the 64 squares.
    EXPECT_EQ(landscape.GetGrid().GetSide(), 64);
    EXPECT_EQ(sizes.Sizes, std::vector<std::string>{"64x64"});
    EXPECT_EQ(EGL::GetLandscapeSize().HiResX, 65);

    // The occupancy grid is sized with the map and its searches see the
    // landscape's blocking and sectors.
    EGL::COccupationGrid& occupation = m_Logic->GetOccupationGrid();
    // The occupancy grid has one more row and column than the landscape's cells, so the loops
    // below stop at 64 and not at its side.
    ASSERT_EQ(occupation.GetSide(), 65);
    // Blocking is compared for every cell, but the sector search runs only once, at the first free
    // cell that has a sector. The flag is checked after the loops, since without such a cell the
    // search would go untested unnoticed.
    bool sectorChecked = false;
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const bool blocked = EPath::IsBlockingCell(landscape.GetGrid().GetCell(x, y), false);
            ASSERT_EQ(occupation.IsBlockedCell(x, y), blocked) << x << "," << y;
            const uint32_t sector = landscape.GetSectorAtCell(x, y, 1);
            if (blocked || sector == 0 || sectorChecked) continue;
            EGL::CGridPosition out;
            // A cell is 100 world units wide. Starting on a free cell of the wanted sector, the
            // search must return that very cell.
            ASSERT_TRUE(occupation.FindFreeCellInSector(EGL::C2DVector(x * 100.0f, y * 100.0f), 0, out, 1, sector, nullptr));
            EXPECT_EQ(out, EGL::CGridPosition(x, y));
            sectorChecked = true;
        }
    }
    EXPECT_TRUE(sectorChecked);

    // The map properties name two players; the territories their owners.
    ASSERT_NE(m_Logic->GetMapProps(), nullptr);
    EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 2);
    EGL::CPlayerManager* players = m_Logic->GetPlayers();
    ASSERT_NE(players, nullptr);
    EXPECT_TRUE(players->DoesPlayerExist(1));
    EXPECT_TRUE(players->DoesPlayerExist(2));
    EXPECT_FALSE(players->DoesPlayerExist(3));
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    ASSERT_NE(territories, nullptr);
    EXPECT_EQ(territories->GetGridX(), 64u);
    // Cell (5, 5) lies in the west half of player 1, cell (40, 40) in the north-east quarter of
    // player 2.
    EXPECT_EQ(territories->GetTerritoryPlayerID(territories->GetTerritoryIDAt(5, 5)), 1);
    EXPECT_EQ(territories->GetTerritoryPlayerID(territories->GetTerritoryIDAt(40, 40)), 2);

    // Entities, their command lines, the clutter of the data folder.
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EXPECT_EQ(entities->GetNumberOfItems(), 2);
    const EGL::CEntity* rock = entities->LookupEntityByID(entities->GetEntityIDByScriptName("Rock2"));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetPosition(), EGL::C2DVector(5000.0f, 5000.0f));
    EXPECT_EQ(Global("RockScript"), "ran");
    ASSERT_NE(Clutter(), nullptr);
    EXPECT_EQ(Clutter()->Folder, "fixture");

    // Scripts: global, local, then the defaults before the new game.
    EXPECT_EQ(Global("Order"), "global,local,defaults,new game,");
    // The whole load posts exactly one event.
    EXPECT_EQ(m_Queue.Posted, std::vector<uint32_t>{0x23002u});

    // Quests.
    ASSERT_NE(m_Logic->GetQuestLoader(), nullptr);
    const EGL::CQuest* quest = m_Logic->GetQuestLoader()->FindQuest("Q_Fixture");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->QuestGiver, 2);

    // The log, line by line; the flags of the load are cleared.
    const std::string log = TakeLog();
    const size_t loading = log.find("Loading map fixture.\r\n");
    const size_t finished = log.find("Finished loading map fixture.\r\n");
    const size_t took = log.find("LoadMap() took ");
    // The three positions must be checked before they are compared: npos is the largest value, so
    // a missing "Finished" line would still count as coming after "Loading".
    ASSERT_NE(loading, std::string::npos) << log;
    ASSERT_NE(finished, std::string::npos) << log;
    ASSERT_NE(took, std::string::npos) << log;
    EXPECT_LT(loading, finished);
    EXPECT_LT(finished, took);
    // Searched from the start of the "took" line on, so the unit and line end of an earlier line
    // cannot satisfy it.
    EXPECT_NE(log.find("s.\r\n", took), std::string::npos);
    EXPECT_FALSE(m_Logic->IsMapLoading());
    EXPECT_TRUE(m_Logic->IsBetweenTurns());
}

// The territories' terrain blocking reaches the logic's landscape as one
// batch: the grid and the tilings' sectors follow it.
TEST_F(CMapLoadTest, ABatchOfTerritoryBlockingReachesTheGridAndTheSectors) {
    MountedFixture();
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("Fixture", MapInfo()));
    EGL::CLandscape& landscape = m_Logic->GetMapLandscape()->Get();
    // A walkable band of the west territory, and a cell beside it.
    std::vector<std::pair<int32_t, int32_t>> band;
    // Column 20, rows 1 to 62. Rows 0 and 63 are left out, and the two sides still end up in
    // different sectors, so the edge rows offer no way round.
    for (int32_t y = 1; y < 63; ++y) band.emplace_back(20, y);
    band.emplace_back(-1, 5);  // outside the grid: left alone
    ASSERT_FALSE(EPath::IsBlockingCell(landscape.GetGrid().GetCell(20, 10), false));
    // Both sides of the column must share a sector now; otherwise the difference found at the end
    // would prove nothing about the batch.
    const uint32_t before = landscape.GetSectorAtCell(10, 10, 1);
    ASSERT_NE(before, 0u);
    ASSERT_EQ(landscape.GetSectorAtCell(25, 10, 1), before);

    EGL::GetTerritoryWorld().BlockTerrainCells(band);

    for (int32_t y = 1; y < 63; ++y) {
        ASSERT_TRUE(EPath::IsBlockingCell(landscape.GetGrid().GetCell(20, y), false)) << y;
        // A blocked cell belongs to no sector, which reads as 0.
        ASSERT_EQ(landscape.GetSectorAtCell(20, y, 1), 0u) << y;
    }
    // The band cuts the west in two: its sides are sectors of their own.
    EXPECT_NE(landscape.GetSectorAtCell(10, 10, 1), 0u);
    EXPECT_NE(landscape.GetSectorAtCell(25, 10, 1), 0u);
    EXPECT_NE(landscape.GetSectorAtCell(10, 10, 1), landscape.GetSectorAtCell(25, 10, 1));
}

TEST_F(CMapLoadTest, VersionOneIsRefusedBeforeAnythingChanges) {
    MountedFixture();
    Create();
    TakeLog();
    // MessageOf runs the call and gives the text of the exception it threw, or "<no exception>" if
    // there was none.
    EXPECT_EQ(MessageOf([&] { m_Logic->LoadMap("fixture", MapInfo(1)); }), "Invalid map format!");
    // The version is checked before any part is made: landscape, players and quest loader are
    // still null, no script has set "Order", and the log has no loading line.
    EXPECT_EQ(m_Logic->GetLandscape(), nullptr);
    EXPECT_EQ(m_Logic->GetPlayerManager(), nullptr);
    EXPECT_EQ(m_Logic->GetQuestLoader(), nullptr);
    EXPECT_FALSE(m_Logic->IsMapLoading());
    EXPECT_EQ(Global("Order"), "nil");
    EXPECT_EQ(TakeLog().find("Loading map"), std::string::npos);
}

TEST_F(CMapLoadTest, MissingWaterFlowQuestsAndScriptsAreSkipped) {
    // The fixture writes no water flow file at all, so only quests and scripts have to be left out
    // here.
    MountedFixture("", {"Quests.xml", "MapScript.lua", "LocalMapScript.lua"});
    Create();
    EXPECT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    // Without a quest file there is still a quest loader, only with an empty list.
    ASSERT_NE(m_Logic->GetQuestLoader(), nullptr);
    EXPECT_TRUE(m_Logic->GetQuestLoader()->GetQuests().empty());
    EXPECT_EQ(Global("Order"), "nil");
}

TEST_F(CMapLoadTest, MissingOrBadRequiredFilesAreClearErrors) {
    const struct {
        const char* leftOut;
        const char* message;
    } cases[] = {
        {"MapData.xml", "fixture\\MapData.xml"},
        {"Territory.bin.gz", "fixture\\Territory.bin.gz"},
        {"TerrainData.bin.gz", "fixture\\TerrainData.bin.gz"},
    };
    // Each case leaves out one file and expects its path in the error text, built from the map
    // path, a backslash and the file's name in mixed case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftOut);
        MountedFixture("", {c.leftOut});
        Create();
        const std::string message = MessageOf([&] { m_Logic->LoadMap("fixture", MapInfo()); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The loading flag must be cleared even when the load ends with an exception.
        EXPECT_FALSE(m_Logic->IsMapLoading());
        // The logic goes before the next one is created, as Create overwrites the pointer.
        // Remounting then drops this case's fixture.
        Destroy();
        MountSampleData();
    }

    // A broken MapData.xml and an unknown type.
    const std::string root = MountedFixture();
    // Overwrites the file inside the folder that is already mounted, under its lower-case disk
    // name. The temporary stream closes at the end of the statement, so the text is on disk before
    // the load.
    std::ofstream(root + "/fixture/mapdata.xml") << "<?xml version=\"1.0\"?><root><MapProps";
    Create();
    EXPECT_NE(MessageOf([&] { m_Logic->LoadMap("fixture", MapInfo()); }), "<no exception>");
    Destroy();
    // This file is well-formed; only the type name is unknown. It throws, unlike an object that
    // cannot be built, which merely makes the result false.
    std::ofstream(root + "/fixture/mapdata.xml") << MapDataXml("<E T=\"D_Unknown\" O=\"0\"><P X=\"1\" Y=\"1\"/></E>");
    Create();
    EXPECT_NE(MessageOf([&] { m_Logic->LoadMap("fixture", MapInfo()); }), "<no exception>");
}

TEST_F(CMapLoadTest, AnObjectThatCannotBeBuiltMakesTheResultFalse) {
    MountedFixture("<E T=\"D_Broken\" O=\"0\"><P X=\"1200\" Y=\"800\"/></E><E T=\"D_Rock\" O=\"0\"><P X=\"1\" Y=\"1\"/></E>");
    Create();
    TakeLog();
    EXPECT_FALSE(m_Logic->LoadMap("fixture", MapInfo()));
    // The failed object does not stop the load: the rock after it is built, and it alone is
    // counted.
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 1);
    EXPECT_NE(TakeLog().find("Couldn't build entity (D_Broken) at position (1200.00, 800.00)"), std::string::npos);

    // Placements that are no finite number are refused like any bad creator.
    for (const char* bad : {"<E T=\"D_Rock\" O=\"0\"><P X=\"nan\" Y=\"800\"/></E>",
                            "<E T=\"D_Rock\" O=\"0\"><P X=\"100\" Y=\"1e300\"/></E>",
                            "<E T=\"D_Rock\" O=\"0\"><P X=\"-inf\" Y=\"100\"/></E>",
                            "<E T=\"D_Rock\" O=\"0\" S=\"inf\"><P X=\"100\" Y=\"100\"/></E>"}) {
        SCOPED_TRACE(bad);
        Destroy();
        MountSampleData();
        // A good rock follows each bad one, so a count of 1 shows that only the bad one was
        // dropped. The value 1e300 is finite as a double but far beyond the range of a float, so
        // it becomes no finite coordinate either.
        MountedFixture(std::string(bad) + "<E T=\"D_Rock\" O=\"0\"><P X=\"1\" Y=\"1\"/></E>");
        Create();
        EXPECT_FALSE(m_Logic->LoadMap("fixture", MapInfo()));
        EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 1);
    }

    // Walls are not built without a wall manager.
    Destroy();
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    // Written by hand because MapDataXml leaves the walls empty and always states a number of
    // players. With no entities in the file, the gate is the only thing that can make the result
    // false.
    std::ofstream(root + "/fixture/mapdata.xml")
        << "<?xml version=\"1.0\"?><root><MapProps classname=\"EGL::CMapProps\"/><Entities><EntityCollection/>"
           "</Entities><Roads><RoadsCollection/></Roads><Walls><WallGateCollection>"
           "<WallGate PlayerId=\"1\" GateType=\"D_Rock\" Orientation=\"90\" BuildImmediately=\"false\">"
           "<Pivot X=\"100\" Y=\"200\"/></WallGate></WallGateCollection><WallCollection/></Walls></root>";
    MountSampleData();
    MountFolder(root);
    Create();
    EXPECT_FALSE(m_Logic->LoadMap("fixture", MapInfo()));
    // No properties in the file: the default ones with eight players.
    EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 8);
    EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(8));
}

TEST_F(CMapLoadTest, TerrainAndClutterComeFromTheMapFolderEvenWhenItsNameHasADot) {
    // A folder named "My.Map" holds its own terrain; the folder around it
    // has other terrain that must not be read.
    const std::string root = TestFolder();
    WriteMapFolder(root + "/my.map");
    // A decoy: if the dot were taken for a file extension, the terrain would be looked for beside
    // the folder, and this text would be read as terrain.
    std::ofstream(root + "/terraindata.bin.gz") << "not terrain";
    MountFolder(root);
    Create();
    EXPECT_TRUE(m_Logic->LoadMap("My.Map", MapInfo()));
    EXPECT_EQ(Clutter()->Folder, "my.map");
    EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetSizeX(), 65);
}

TEST_F(CMapLoadTest, AMapPathNamingAFileReadsTerrainAndClutterBesideIt) {
    // The map's own files in "packed\map.s5x\", terrain and clutter in
    // "packed\" beside the file "packed\map.s5x" of a second source.
    const std::string root = TestFolder();
    // The first source holds a complete set of files in "packed", from which terrain and clutter
    // are to come. The second has a folder with the same path as the file written below, without
    // those two files.
    WriteMapFolder(root + "/data/packed", "", {});
    WriteMapFolder(root + "/files/packed/map.s5x", "", {"TerrainData.bin.gz", "Clutter.bin.gz"});
    // The content does not matter, only that a file exists at the map's path.
    std::ofstream(root + "/data/packed/map.s5x") << "archive";
    MountFolder(root + "/data");
    MountFolder(root + "/files");
    Create();
    // The path also uses a forward slash and capitals, while the clutter folder comes out as plain
    // "packed".
    EXPECT_TRUE(m_Logic->LoadMap("Packed/Map.s5x", MapInfo()));
    EXPECT_EQ(Clutter()->Folder, "packed");
}

TEST_F(CMapLoadTest, AMapArchiveLoadsLikeAFolder) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture", "<E T=\"D_Rock\" O=\"0\"><P X=\"700\" Y=\"700\"/></E>");
    const std::string archive = root + "/fixture.s5x";
    {
        // The inner scope ends the creator's life before the finished archive is mounted.
        Tw::CTwArchiveCreatorV4 creator;
        creator.CreateDefault(archive.c_str());
        for (const auto& entry : fs::directory_iterator(root + "/fixture")) {
            Tw::CMemoryStream bytes;
            const std::string content = Tw::Testing::ReadFileBytes(entry.path().string());
            bytes.Write(content.data(), static_cast<uint32_t>(content.size()));
            // The entries get the path of the map inside the archive, so it can be loaded as
            // "maps\externalmap".
            const std::string name = "maps\\externalmap\\" + entry.path().filename().string();
            ASSERT_TRUE(creator.AddMemory(name.c_str(), bytes)) << name;
        }
        ASSERT_TRUE(creator.Finish());
    }
    // Only the archive is mounted and not the test's folder, so the map's files cannot come from
    // the loose copies on disk.
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountArchive(archive.c_str(), true, 0));
    Create();
    EXPECT_TRUE(m_Logic->LoadMap("maps\\externalmap", MapInfo()));
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 1);
    EXPECT_EQ(Global("Order"), "global,local,defaults,new game,");
    EXPECT_EQ(Clutter()->Folder, "maps\\externalmap");
    EXPECT_NE(m_Logic->GetQuestLoader()->FindQuest("Q_Fixture"), nullptr);
}

TEST_F(CMapLoadTest, ANewMapHasEightPlayersATerritoryGridAndAnEmptyQuestList) {
    Create();
    CMapSizeReceiver sizes;
    // The size counts nodes: 129 a side give 128 cells, 128 territory columns and a signal of
    // "128x128".
    m_Logic->CreateNewMap(EGL::SNewMapSize{129, 129});
    for (int32_t player = 1; player <= 8; ++player) EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(player));
    EXPECT_FALSE(m_Logic->GetPlayerManager()->PlayerExists(9));
    EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetGrid().GetSide(), 128);
    EXPECT_EQ(m_Logic->GetTerritories()->GetGridX(), 128u);
    EXPECT_EQ(m_Logic->GetTerritories()->GetGridY(), 128u);
    // The last cell of the grid has territory 0, that is none: a new map starts without
    // territories.
    EXPECT_EQ(m_Logic->GetTerritories()->GetTerritoryIDAt(127, 127), 0u);
    EXPECT_EQ(sizes.Sizes, std::vector<std::string>{"128x128"});
    ASSERT_NE(m_Logic->GetQuestLoader(), nullptr);
    EXPECT_TRUE(m_Logic->GetQuestLoader()->GetQuests().empty());
    // A new map has no data folder to read, so the clutter is reset once instead.
    EXPECT_EQ(Clutter()->Resets, 1);
    EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 8);

    // An unsupported size changes nothing.
    EXPECT_NE(MessageOf([&] { m_Logic->CreateNewMap(EGL::SNewMapSize{2000, 2000}); }), "<no exception>");
    // Still the 129 nodes from before, so the size is refused before the old landscape is given
    // up.
    EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetSizeX(), 129);
}

TEST_F(CMapLoadTest, BuildingsLoadAsFinishedBuildings) {
    // The tower as a building type of the entity class of buildings.
    auto tower = std::make_unique<EGL::CBuildingProps>();
    tower->Class = EGL::CBuilding::kClassId;
    tower->AccessCategory = 7;
    tower->MaxHealth = 400;
    tower->ForceNoPlayer = false;
    // The assignment frees the old properties while the table still points to them, so SetProps
    // must follow before anything looks up the type.
    m_Props[kTowerType] = std::move(tower);
    m_EntitiesProps.SetProps(kTowerType, m_Props[kTowerType].get());
    MountedFixture("<E T=\"B_Tower\" Pl=\"1\" O=\"90\"><P X=\"2000\" Y=\"2000\"/></E>");
    Create();
    EXPECT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    ASSERT_EQ(entities->GetNumberOfItems(), 1);
    // Slots are numbered from 1, so the only entity of the map sits in slot 1.
    EGL::CBuilding* building = EGL::CEntity::CastEntityToBuilding(entities->GetSlot(1).Item);
    ASSERT_NE(building, nullptr);
    ASSERT_NE(building->GetBuildingProps(), nullptr);
    EXPECT_TRUE(building->IsFullyConstructed());
    // The creator names no health, yet the building starts with its full health, as a finished one
    // does.
    EXPECT_EQ(building->Health, building->GetMaxHealth());
}

TEST_F(CMapLoadTest, ShallowWaterGetsItsResourcesForTheOwnerOfTheTerritory) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    // Player 3 owns columns 40 to 63. The other cells have no territory, so a resource there
    // belongs to player 0.
    const uint32_t east = territories->CreateTerritory(3, "East", 0);
    for (int32_t row = 0; row < 64; ++row) {
        for (int32_t column = 40; column < 64; ++column) territories->SetTerritoryIDAt(east, column, row);
    }
    // Shallow water on three squares: two of them 3 apart (300 world units),
    // one far away; a fish already stands near a fourth.
    EGL::CLandscape& landscape = m_Logic->GetMapLandscape()->Get();
    EPath::CGridManipulator shallow = landscape.GetPathfindingSystem().MakeManipulator(EPath::CellShallowWater);
    for (auto [column, row] : {std::pair{10, 10}, std::pair{13, 10}, std::pair{50, 20}, std::pair{30, 30}}) {
        shallow.Set(column, row);
    }
    EGL::CEntityCreator fish;
    fish.EntityType = kFishType;
    // One square east of (30, 30), which lies at (3000, 3000) in world units.
    fish.Position = EGL::C2DVector(3100.0f, 3000.0f);
    const uint32_t existing = m_Logic->CreateEntity(fish, true);
    ASSERT_NE(existing, 0u);

    m_Logic->PlaceShallowWaterResources();

    std::vector<std::string> placed;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    // The upper bound is inclusive as slots start at 1, and slots in between may be empty. The
    // fish placed by hand is skipped, so only new ones are listed.
    for (int32_t i = 1; i <= entities->GetHighestUsedSlot(); ++i) {
        const EGL::CEntity* entity = entities->GetSlot(i).Item;
        if (entity == nullptr || entity->GetID() == existing) continue;
        EXPECT_EQ(entity->EntityType, kFishType);
        placed.push_back(std::to_string(static_cast<int>(entity->GetPosition().X)) + "," +
                         std::to_string(static_cast<int>(entity->GetPosition().Y)) + " player " +
                         std::to_string(entity->PlayerID));
    }
    // Square (10, 10) gets a fish; (13, 10), only 300 units from it, gets none. Square (50, 20)
    // lies in the east and its fish belongs to player 3. Square (30, 30) stays empty since a fish
    // stands 100 units away.
    EXPECT_EQ(placed, (std::vector<std::string>{"1000,1000 player 0", "5000,2000 player 3"}));
}

TEST_F(CMapLoadTest, PreloadHintsHoldTheTypesOfTheMap) {
    MountedFixture("<E T=\"D_Rock\" O=\"0\"><P X=\"700\" Y=\"700\"/></E><E T=\"D_Rock\" O=\"0\"><P X=\"900\" Y=\"700\"/></E>");
    // The repeated 7 and the wrong order are on purpose: the hints must come out sorted and
    // without duplicates, as 3 and 7, although the map holds two such rocks.
    m_Props[kRockType]->ModelSet.Models = {7, 3, 7};
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    EGL::SPreloadHints hints;
    m_Logic->CollectPreloadHints(hints);
    // Only looked for, not compared as a whole list, so other types may be among the hints too.
    EXPECT_NE(std::find(hints.EntityTypes.begin(), hints.EntityTypes.end(), kRockType), hints.EntityTypes.end());
    EXPECT_EQ(hints.Resources.Models, (std::vector<uint32_t>{3, 7}));
}

// Types and animations a type's props name are preloaded with it, and the
// named types bring their own resources.
TEST_F(CMapLoadTest, PreloadHintsFollowWhatTheTypesName) {
    auto gate = std::make_unique<EGL::CWallGateProps>();
    gate->Class = EGL::CBuilding::kClassId;
    gate->AccessCategory = 7;
    gate->MaxHealth = 400;
    gate->ForceNoPlayer = false;
    gate->OpenGateAnimID = 5;
    // This link is all that leads to the fish type, as the map itself holds only the gate.
    gate->SecondTurretType = kFishType;
    m_Props[kTowerType] = std::move(gate);
    m_EntitiesProps.SetProps(kTowerType, m_Props[kTowerType].get());
    m_Props[kFishType]->ModelSet.Models = {9};
    MountedFixture("<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"2000\" Y=\"2000\"/></E>");
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    EGL::SPreloadHints hints;
    m_Logic->CollectPreloadHints(hints);
    // The fish type and its model 9 are collected through the gate's properties, so the search
    // follows named types and does not stop at those placed on the map.
    EXPECT_NE(std::find(hints.EntityTypes.begin(), hints.EntityTypes.end(), kFishType), hints.EntityTypes.end());
    EXPECT_EQ(hints.Animations, (std::vector<uint32_t>{5}));
    EXPECT_EQ(hints.Resources.Models, (std::vector<uint32_t>{9}));
    // Followed types are listed in the hints' own EntityTypes; the list inside Resources stays
    // empty.
    EXPECT_TRUE(hints.Resources.EntityTypes.empty());
}

}  // namespace
}  // namespace MapTest
