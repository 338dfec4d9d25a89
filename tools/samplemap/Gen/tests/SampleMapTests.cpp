// The sample map: the build's copy is what the generator makes now, and it
// loads into a game logic over the sample type data with its land, towns,
// nature, players, territories, quest, scripts and cutscene.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/CellTests.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Buildings/BridgeEntity.h"
#include "EGameLogic/Civil/ShallowWater.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Gen/SampleLand.h"
#include "Gen/SampleMap.h"
#include "Gen/SampleTemplates.h"
#include "Gen/SampleWorld.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "MapEditor/Files/MapFiles.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string SampleMapDataRoot() {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
}

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = Tw::Testing::ReadFileBytes(entry.path().string());
    }
    return files;
}

// The text with every GUID in its standard form ("8-4-4-4-12" hex digits)
// replaced by "GUID".
std::string WithoutGuid(const std::string& text) {
    static const std::regex guid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return std::regex_replace(text, guid, "GUID");
}

struct SQuietNotify : Tw::IUserNotifySink {
    void ShowMessageBox(const char*, const char*, uint32_t) override {}
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

class SampleMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousNotify = Tw::SetUserNotifySink(&m_Notify);
        m_PreviousFolder = Tw::GetCurrentDir();
    }
    void TearDown() override {
        Tw::SetCurrentDir(m_PreviousFolder);
        Tw::SetUserNotifySink(m_PreviousNotify);
    }

    SQuietNotify m_Notify;
    Tw::IUserNotifySink* m_PreviousNotify = nullptr;
    Tw::CStr m_PreviousFolder;
};

TEST_F(SampleMapTest, TheBuildsCopyIsWhatTheGeneratorMakes) {
    const fs::path copy = fs::path(SampleMapDataRoot()) / SampleMap::kSampleMapFolder;
    ASSERT_TRUE(fs::exists(copy / "Info.xml")) << copy;
    // Written apart from the build's data, which other tests read meanwhile.
    const Tw::Testing::CTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path fresh = folder / "map", templates = folder / "templates";
    SampleMap::WriteSampleMap(SampleMapDataRoot(), fresh.string(), templates.string());
    const std::map<std::string, std::string> made = FilesOf(fresh);
    const std::map<std::string, std::string> kept = FilesOf(copy);
    ASSERT_EQ(made.size(), kept.size());
    for (const auto& [name, bytes] : made) {
        ASSERT_EQ(kept.count(name), 1u) << name;
        // Every save gives the map a new GUID.
        EXPECT_TRUE(WithoutGuid(kept.at(name)) == WithoutGuid(bytes)) << name << " differs";
    }
    for (const char* name : {"Info.xml", "MapData.xml", "Territory.bin.gz", "TerrainData.bin.gz", "WaterFlow.bin.gz",
                             "Clutter.bin.gz", "WaterFlowCalculator.xml", "Quests.xml", "SoundPoints.xml",
                             "MapScript.lua", "LocalMapScript.lua", "SampleFlight.cs"}) {
        EXPECT_EQ(made.count(name), 1u) << name;
    }
    // The templates, each with its ID mapping, as the build's data holds them.
    const std::map<std::string, std::string> madeTemplates = FilesOf(templates);
    EXPECT_EQ(madeTemplates.size(), 2 * std::size(SampleMap::kSampleTemplateFiles));
    const fs::path keptTemplates = fs::path(SampleMapDataRoot()) / SampleMap::kSampleTemplatesFolder;
    for (const auto& [name, bytes] : madeTemplates) {
        EXPECT_TRUE(Tw::Testing::CTempFolder::ReadDiskFile((keptTemplates / name).string()) == bytes)
            << name << " differs";
    }
}

// The counts of the map's entities by type name.
std::map<std::string, int> EntityCountsByType() {
    std::map<std::string, int> counts;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved()) ++counts[types->GetName(entity->EntityType).c_str()];
    }
    return counts;
}

// A logic over the sample type data with the build's sample map read.
class SampleMapLoadTest : public SampleMapTest {
protected:
    void SetUp() override {
        SampleMapTest::SetUp();
        SampleMap::MountSampleData(SampleMapDataRoot());
        m_TypeData.LoadAll(false);
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        EGL::SGameLogicInit init{};
        m_TypeData.FillLogicInitRecord(init);
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        ASSERT_TRUE(EGL::ReadMapFolder(*m_Logic, SampleMap::kSampleMapPath, m_Info));
    }
    void TearDown() override {
        if (m_Logic != nullptr) m_Logic->Destroy();
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        SampleMapTest::TearDown();
    }
    std::string Global(const char* name) {
        lua_getglobal(m_Lua->GetLua(), name);
        const char* text = lua_tostring(m_Lua->GetLua(), -1);
        const std::string value = text != nullptr ? text : "nil";
        lua_pop(m_Lua->GetLua(), 1);
        return value;
    }

    // The logic's map written with the editor's writer into a folder of its
    // own, the logic made anew and the map read back from that folder.
    void SaveAndReadBack(const std::string& tag) {
        const fs::path saved = fs::path(::testing::TempDir()) / ("samplemap-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(saved);
        fs::create_directories(saved);
        EGL::CMapInfo info = m_Info;
        Tw::CStr path(saved.string().c_str());
        WriteMap(*m_Logic, path, 0, false, info, {}, SMapScripts{}, nullptr, {});
        m_Logic->Destroy();
        m_Logic = nullptr;
        EGL::SGameLogicInit init{};
        m_TypeData.FillLogicInitRecord(init);
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        EGL::CMapInfo read;
        SMapScripts scripts;
        const EMapReadResult result = ReadMap(*m_Logic, path, 0, {}, read, scripts);
        fs::remove_all(saved);
        ASSERT_EQ(result, EMapReadResult::Read);
    }

    GGlue::CGluePropsMgr m_TypeData;
    EScr::CLuaState* m_Lua = nullptr;
    EGL::CGameLogic* m_Logic = nullptr;
    EGL::CMapInfo m_Info;
};

// The land: its size, water where the river and the lake are (with the
// river flowing down to the lake), snow on the mountain, sand by the lake,
// the cliff's terrain along the highland's edge.
TEST_F(SampleMapLoadTest, TheLandHasItsValleyRiverLakeMountainAndCliff) {
    EXPECT_EQ(m_Info.SizeX, SampleMap::kNodes);
    EXPECT_EQ(m_Info.SizeY, SampleMap::kNodes);
    EXPECT_EQ(m_Info.Version, 2);
    EXPECT_EQ(WithoutGuid(m_Info.GUID.GUID.c_str()), "GUID");
    ASSERT_EQ(m_Info.StartPositions.size(), 2u);
    for (const EGL::C2DVector& start : m_Info.StartPositions) {
        EXPECT_TRUE(start.X >= 0.0f && start.X <= 1.0f && start.Y >= 0.0f && start.Y <= 1.0f);
    }
    EGL::CLandscape& land = m_Logic->GetMapLandscape()->Get();
    const EGL::CTerrainLowRes& cells = *land.GetTerrainLowRes();
    const auto cellOf = [](float world) { return static_cast<int32_t>(world / (100.0f * SampleMap::kCellSquares)); };
    const auto terrainAt = [&](float x, float y) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(GGlue::kTerrainTypesIDManagerKey);
        return std::string(types->GetName(cells.GetTerrainType(cellOf(x), cellOf(y))).c_str());
    };
    const auto waterAt = [&](float x, float y) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(GGlue::kWaterTypesIDManagerKey);
        const uint32_t type = cells.GetWaterType(cellOf(x), cellOf(y));
        return type == 0 ? std::string() : std::string(types->GetName(type).c_str());
    };
    using SampleMap::kLakeCentre;
    EXPECT_EQ(waterAt(kLakeCentre.X, kLakeCentre.Y), "Lake");
    EXPECT_TRUE(land.IsWaterAt(EGL::CGridPosition(static_cast<int32_t>(kLakeCentre.X / 100.0f),
                                                  static_cast<int32_t>(kLakeCentre.Y / 100.0f))));
    const SampleMap::SPoint riverMiddle = SampleMap::RiverPoint(3);
    EXPECT_EQ(waterAt(riverMiddle.X, riverMiddle.Y), "River");
    EXPECT_TRUE(land.IsWaterAt(EGL::CGridPosition(static_cast<int32_t>(riverMiddle.X / 100.0f),
                                                  static_cast<int32_t>(riverMiddle.Y / 100.0f))));
    EXPECT_FALSE(land.IsWaterAt(EGL::CGridPosition(static_cast<int32_t>(SampleMap::kWestHome.X / 100.0f),
                                                   static_cast<int32_t>(SampleMap::kWestHome.Y / 100.0f))));
    EXPECT_NE(waterAt(SampleMap::kWestHome.X, SampleMap::kWestHome.Y), "River");
    EXPECT_NE(waterAt(SampleMap::kWestHome.X, SampleMap::kWestHome.Y), "Lake");
    // Downstream is south: the flow in the river points that way.
    const EGL::CTerrainWaterFlow::SFlow* flow =
        land.GetWaterFlowAt(static_cast<int32_t>(riverMiddle.X / 100.0f), static_cast<int32_t>(riverMiddle.Y / 100.0f));
    ASSERT_NE(flow, nullptr);
    EXPECT_LT(flow->Y, -0.5f);
    // The river falls in a few pools (the display draws each water level
    // in a pass of its own; a level for each of its cells made the editor's
    // view of it crawl).
    std::set<uint32_t> riverLevels;
    for (int32_t y = 0; y < cells.GetSizeY(); ++y) {
        for (int32_t x = 0; x < cells.GetSizeX(); ++x) {
            if (waterAt(100.0f * SampleMap::kCellSquares * (x + 0.5f), 100.0f * SampleMap::kCellSquares * (y + 0.5f)) == "River")
                riverLevels.insert(cells.GetWaterHeight(x, y));
        }
    }
    EXPECT_GE(riverLevels.size(), 3u);
    EXPECT_LE(riverLevels.size(), 8u);
    EXPECT_EQ(terrainAt(SampleMap::kMountainTop.X, SampleMap::kMountainTop.Y), "Snow");
    EXPECT_EQ(terrainAt(kLakeCentre.X - SampleMap::kLakeRadius - 500.0f, kLakeCentre.Y), "Sand");
    EXPECT_EQ(terrainAt(3000.0f, SampleMap::kHighlandSouth), "Cliff");
    EXPECT_GT(land.GetHeightAtPosition(EGL::C2DVector(3000.0f, SampleMap::kHighlandSouth + 400.0f)),
              land.GetHeightAtPosition(EGL::C2DVector(3000.0f, SampleMap::kHighlandSouth - 400.0f)) + 800);
    EXPECT_GT(land.GetHeightAtPosition(EGL::C2DVector(SampleMap::kMountainTop.X, SampleMap::kMountainTop.Y)),
              static_cast<int32_t>(SampleMap::kSnowLine));
    std::set<std::string> kinds;
    for (int32_t y = 0; y < SampleMap::kCells; ++y) {
        for (int32_t x = 0; x < SampleMap::kCells; ++x) kinds.insert(terrainAt(400.0f * x + 200.0f, 400.0f * y + 200.0f));
    }
    // The corners are the editor's border.
    EXPECT_EQ(kinds, (std::set<std::string>{Editor::kBorderTerrainType, "Cliff", "Grass", "Meadow", "Mud", "Rock",
                                            "Sand", "Snow"}));
    EXPECT_EQ(terrainAt(200.0f, 200.0f), Editor::kBorderTerrainType);
}

// The two towns with their buildings and streets, the bridge, the east's
// wall and gate, the woods, deposits and herds, the players, territories
// and animal territories.
TEST_F(SampleMapLoadTest, TheTownsNatureAndTerritoriesStandWhereTheyShould) {
    const std::map<std::string, int> counts = EntityCountsByType();
    const auto count = [&counts](const char* type) {
        const auto found = counts.find(type);
        return found != counts.end() ? found->second : 0;
    };
    for (const auto& [type, wanted] : std::map<std::string, int>{
             {"B_Castle", 2}, {"B_StoreHouse", 2}, {"B_Baths", 2}, {"B_Bakery", 2}, {"B_Tavern", 2}, {"B_Weaver", 2},
             {"B_Bridge", 1}, {"B_WallGate_ME", 1}, {"B_Woodcutter", 2}, {"B_BroomMaker", 2}, {"B_Marketplace", 2}, {"B_Soapmaker", 1}, {"B_WaterReservoir", 1}, {"B_Cistern", 1}, {"B_Outpost_ME", 3}, {"B_WatchTower_ME", 1}, {"U_TowerBallista", 1}, {"B_RockfallTrap_ME", 1}, {"U_MilitaryTrap", 1}, {"R_StoneMine", 3}, {"R_IronMine", 3},
             {"R_Herbs", 4}, {"R_ME_DeadDeer01", 1}, {"D_Pit", 1}, {"D_Flag", 1}, {"D_Waterfall", 1}, {"D_ShallowWater", 1}, {"S_AIHomePosition", 1},
             {"S_AIAreaDefinition", 1}, {"XS_Ambient", 4}, {"XS_ForestBirds", 2}, {"XS_Stream", 1}, {"XS_MusicTavern", 1}, {"A_Deer", 6}, {"R_DeerSpawnPoint", 1}, {"A_Wolf", 3}, {"R_WolfSpawnPoint", 1}, {"A_X_Sheep01", 2}, {"B_SheepPasture", 1},
             {"A_X_Sheep02", 1}, {"A_X_Cow01", 2}, {"U_Dairyman", 2}, {"U_Blacksmith", 2}, {"H_Knight_Wisdom", 2}, {"T_Beech", 4}, {"D_WolfDen", 1}, {"U_Thief", 1},
             {"B_GrainFarm", 1}, {"B_GrainField_ME", SampleMap::kWestGrainFields}, {"B_Beekeeper", 1}, {"B_Beehive", 1},
             {"B_TradePost", 1}, {"U_GoodMerchantCart", 1}}) {
        EXPECT_EQ(count(type.c_str()), wanted) << type;
    }
    EXPECT_GE(count("B_WallTurret_ME"), 4);
    EXPECT_EQ(count("B_WallSegment_ME"), 3);
    // The three shoals the map holds, and those the logic puts into the
    // shallow water when the map is loaded.
    EXPECT_GE(count("R_Fish"), 3);
    EXPECT_GT(count("T_Oak"), 150);
    EXPECT_GT(count("T_Pine"), 150);
    EXPECT_GE(count("D_Rock"), 15);
    EXPECT_GE(count("D_Fence"), 20);
    EXPECT_GE(count("D_AS_RockBarrier_Full"), 4);
    for (const char* name : {SampleMap::kCliffRockName, SampleMap::kPitName, SampleMap::kAIHomeName,
                             SampleMap::kSampleFlagName, SampleMap::kSampleWaterfallName, SampleMap::kSampleThiefName,
                             SampleMap::kSampleShallowWaterName}) {
        EXPECT_NE(EGL::GetEntityManager()->GetEntityIDByScriptName(name), 0u) << name;
    }
    // Each town's broom maker and marketplace are its player's.
    for (const auto& [name, player] : std::vector<std::pair<const char*, int32_t>>{
             {SampleMap::kWestBroomMakerName, 1}, {SampleMap::kEastBroomMakerName, 2},
             {SampleMap::kWestMarketplaceName, 1}, {SampleMap::kEastMarketplaceName, 2},
             {SampleMap::kSampleThiefName, 2}, {SampleMap::kWestGrainFarmName, 1}, {SampleMap::kWestBeekeeperName, 1},
             {SampleMap::kWestBeeHiveName, 1}, {SampleMap::kEastTradePostName, 2}, {SampleMap::kSampleGoodMerchantName, 1}}) {
        const EGL::CEntity* building =
            EGL::CBehavior::GetEntityIfValid(EGL::GetEntityManager()->GetEntityIDByScriptName(name));
        ASSERT_NE(building, nullptr) << name;
        EXPECT_EQ(building->PlayerID, player) << name;
    }
    // The west's outpost has places for a battalion.
    EGL::CEntity* outpost = EGL::CBehavior::GetEntityIfValid(
        EGL::GetEntityManager()->GetEntityIDByScriptName(SampleMap::kWestOutpostName));
    ASSERT_NE(outpost, nullptr);
    EXPECT_EQ(outpost->PlayerID, 1);
    const EGL::CMountableBehavior* mountable = outpost->GetBehavior<EGL::CMountableBehavior>();
    ASSERT_NE(mountable, nullptr);
    EXPECT_EQ(mountable->GetFreeSlotCount(), 6);
    // The east's watchtower carries its ballista, the trap building its trap.
    for (const char* name : {SampleMap::kEastWatchTowerName, SampleMap::kEastRockfallTrapName}) {
        EGL::CEntity* building =
            EGL::CBehavior::GetEntityIfValid(EGL::GetEntityManager()->GetEntityIDByScriptName(name));
        ASSERT_NE(building, nullptr) << name;
        const EGL::IWeaponSlotBehavior* slots = building->GetBehavior<EGL::IWeaponSlotBehavior>();
        ASSERT_NE(slots, nullptr) << name;
        EXPECT_EQ(building->PlayerID, 2) << name;
        EXPECT_NE(EGL::CBehavior::GetEntityIfValid(slots->GetWeapon(0)), nullptr) << name;
    }
    // The campfire brought its decorational fire effect with it.
    const uint32_t campfire = EGL::GetEntityManager()->GetEntityIDByScriptName(SampleMap::kCampfireName);
    ASSERT_NE(campfire, 0u);
    EXPECT_NE(EGL::CBehavior::GetEntityIfValid(campfire)->DecorationalEffectID, 0);
    // The pit's squares are holes in the terrain: the square of its middle
    // and those its rim reaches into, not those beyond.
    const EGL::CTerrainHiRes* terrain = m_Logic->GetMapLandscape()->Get().GetTerrainHiRes();
    for (const auto& [x, y, hole] : std::vector<std::tuple<int32_t, int32_t, bool>>{
             {84, 52, true}, {86, 52, true}, {81, 51, true}, {87, 52, false}, {84, 55, false}}) {
        EXPECT_EQ((terrain->GetFlags(x, y) & EGL::TerrainNodeNoWater) != 0, hole) << x << "," << y;
    }
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (const int32_t player : {1, 2}) {
        EXPECT_NE(entities->GetHeadquartersID(player), 0u) << player;
        EXPECT_NE(entities->GetStoreHouseID(player), 0u) << player;
        EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(player));
    }
    EXPECT_FALSE(m_Logic->GetPlayers()->DoesPlayerExist(3));
    EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 2);

    // The wall reads back as the plans it was written from: a gate, and
    // from its turrets the wall west with its corner and the one piece
    // east.
    auto* walls = dynamic_cast<EGL::CWallManager*>(m_Logic->GetWallManager());
    ASSERT_NE(walls, nullptr);
    std::vector<EGL::CWallPlan> wallPlans;
    std::vector<EGL::CWallGatePlan> gatePlans;
    walls->ExportWallPlans(wallPlans, gatePlans);
    ASSERT_EQ(gatePlans.size(), 1u);
    EXPECT_EQ(gatePlans[0].PlayerId, 2);
    EXPECT_EQ(wallPlans.size(), 3u);
    const EGL::CWallGate* gate = nullptr;
    for (const uint32_t id : walls->GetSegments()) {
        if (auto* g = dynamic_cast<const EGL::CWallGate*>(entities->LookupEntityByID(id))) gate = g;
    }
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetGateState(), EGL::CWallGate::GateAutomatic);

    // Each home in its player's territory, the river in the valley's, the
    // highland of nobody, each meadow held by its town's outpost site.
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    EXPECT_EQ(territories->GetNumberOfTerritories(), 7u);
    const auto ownerAt = [territories](float x, float y) {
        return territories->GetTerritoryPlayerID(
            territories->GetTerritoryIDAt(static_cast<int32_t>(x / 100.0f), static_cast<int32_t>(y / 100.0f)));
    };
    const auto nameAt = [territories](float x, float y) {
        return std::string(territories
                               ->GetTerritory(territories->GetTerritoryIDAt(static_cast<int32_t>(x / 100.0f),
                                                                           static_cast<int32_t>(y / 100.0f)))
                               .Name.c_str());
    };
    EXPECT_EQ(ownerAt(SampleMap::kWestHome.X, SampleMap::kWestHome.Y), 1);
    EXPECT_EQ(ownerAt(SampleMap::kEastHome.X, SampleMap::kEastHome.Y), 2);
    EXPECT_EQ(nameAt(SampleMap::RiverPoint(2).X, SampleMap::RiverPoint(2).Y), "Valley");
    EXPECT_EQ(ownerAt(SampleMap::RiverPoint(2).X, SampleMap::RiverPoint(2).Y), 0);
    EXPECT_EQ(nameAt(6000.0f, 19000.0f), "Highland");
    EXPECT_EQ(ownerAt(6000.0f, 19000.0f), 0);
    // The border's circle ends the territories: the highland's corner is
    // no territory.
    EXPECT_EQ(territories->GetTerritoryIDAt(20, 240), 0u);
    EXPECT_EQ(nameAt(SampleMap::kWestOutpostSite.X, SampleMap::kWestOutpostSite.Y), "WestMeadow");
    EXPECT_EQ(ownerAt(SampleMap::kWestOutpostSite.X, SampleMap::kWestOutpostSite.Y), 1);
    EXPECT_EQ(nameAt(SampleMap::kEastOutpostSite.X, SampleMap::kEastOutpostSite.Y), "EastMeadow");
    EXPECT_EQ(ownerAt(SampleMap::kEastOutpostSite.X, SampleMap::kEastOutpostSite.Y), 2);
    EXPECT_EQ(territories->GetHerbivoreTerritories().size(), 1u);
    EXPECT_EQ(territories->GetCarnivoreTerritories().size(), 1u);

    // The streets of both towns and the road over the bridge: the streets
    // belong to their towns, the roads between to nobody.
    const std::vector<EGL::CRoad*> roads = EGL::CRoadManager::Get()->GetRoads();
    std::map<int32_t, int> byOwner;
    for (const EGL::CRoad* road : roads) ++byOwner[road->PlayerID];
    EXPECT_GE(byOwner[1], 1);
    EXPECT_GE(byOwner[2], 2);
    EXPECT_GE(byOwner[0], 2);
}

// The shallow water stands on the river's bank facing the water: a water
// place of its own class, no building, whose approach position lies on the
// dry bank, farther from the river than the place itself, where a settler
// of either town may stand.
TEST_F(SampleMapLoadTest, TheShallowWaterStandsOnTheRiversBank) {
    auto* water = dynamic_cast<EGL::CShallowWater*>(EGL::CBehavior::GetEntityIfValid(
        EGL::GetEntityManager()->GetEntityIDByScriptName(SampleMap::kSampleShallowWaterName)));
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->GetShallowWaterProps(), nullptr);
    EXPECT_FALSE(EGL::CIsBuilding().Test(water));
    const EGL::C2DVector bank = water->GetWorldApproachPosition();
    EXPECT_TRUE(SampleMap::IsOpenGround(bank.X, bank.Y));
    EXPECT_GT(SampleMap::RiverDistance(bank.X, bank.Y, nullptr),
              SampleMap::RiverDistance(water->Position.X, water->Position.Y, nullptr) + 100.0f);
    for (int32_t player : {1, 2}) {
        const EGL::C2DVector place = water->GetApproachPositionForPlayer(player, 1, 1);
        EXPECT_LT(place.GetDistance(bank), 150.0f) << player;
    }
}

TEST_F(SampleMapLoadTest, TheScriptsQuestAndCutsceneAreThere) {
    EXPECT_EQ(m_Info.Name, Tw::CStr("Sample"));
    EXPECT_EQ(m_Info.MaxPlayers, 2);
    ASSERT_NE(m_Logic->GetQuestLoader()->FindQuest("Q_FindTheRock"), nullptr);
    EXPECT_EQ(m_Logic->GetQuestLoader()->FindQuest("Q_FindTheRock")->Behaviors.size(), 2u);
    EXPECT_EQ(Global("SampleMapEvents"), "defaults;new game;");
    ASSERT_TRUE(m_Lua->RunString("SampleQuests = SampleMap_CountQuests()"));
    EXPECT_EQ(Global("SampleQuests"), "1");
    EXPECT_EQ(Global("SampleMapLocal"), "ready");
    ECam::CCutsceneManager cutscenes;
    cutscenes.LoadCutscenes((fs::path(SampleMapDataRoot()) / SampleMap::kSampleMapFolder).string().c_str());
    const ECam::CCutscene* flight = cutscenes.FindCutscene(SampleMap::kSampleCutsceneName);
    ASSERT_NE(flight, nullptr);
    int cameras = 0, texts = 0;
    for (uint32_t i = 0; i < flight->GetEventCount(); ++i) {
        cameras += flight->GetEvent(i)->GetKind() == ECam::EventKindCamera ? 1 : 0;
        texts += flight->GetEvent(i)->GetKind() == ECam::EventKindText ? 1 : 0;
    }
    EXPECT_EQ(cameras, 4);
    EXPECT_EQ(texts, 1);
    EXPECT_GT(flight->GetLastTurn(), 200);
}

// The towns' bakeries and taverns and the woodcutters stand at the levels
// their command lines set, at full health, and keep them when the map is
// saved and read again.
TEST_F(SampleMapLoadTest, TheHousesKeepTheirUpgradeLevelsThroughASaveAndReload) {
    const auto levels = [] {
        std::map<std::string, std::vector<int32_t>> found;
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            auto* building = EGL::CastEntityToUpgradableBuilding(entities->GetSlot(slot).Item);
            if (building == nullptr || building->IsRemoved()) continue;
            const std::string type = types->GetName(building->EntityType).c_str();
            if (type != "B_Bakery" && type != "B_Tavern" && type != "B_Weaver" && type != "B_Woodcutter") continue;
            EXPECT_EQ(building->Health, building->GetMaxHealth()) << type;
            found[type].push_back(building->GetUpgradeLevel());
        }
        return found;
    };
    const std::map<std::string, std::vector<int32_t>> wanted{
        {"B_Bakery", {SampleMap::kSampleBakeryLevel, SampleMap::kSampleBakeryLevel}},
        {"B_Tavern", {SampleMap::kSampleTavernLevel, SampleMap::kSampleTavernLevel}},
        {"B_Weaver", {0, 0}},
        {"B_Woodcutter", {SampleMap::kSampleWestWoodcutterLevel, SampleMap::kSampleEastWoodcutterLevel}}};
    ASSERT_EQ(levels(), wanted);

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("levels"));
    EXPECT_EQ(levels(), wanted);
}

// Each meadow stays its town's, held by the town's outpost site, through
// two saves and loads (a load works the claims out again, under the
// entities' new numbers).
TEST_F(SampleMapLoadTest, EachMeadowStaysHeldByItsSiteThroughSavesAndLoads) {
    const auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (const auto& [site, name, player] :
             {std::tuple{SampleMap::kWestOutpostSite, SampleMap::kWestOutpostSiteName, 1},
              std::tuple{SampleMap::kEastOutpostSite, SampleMap::kEastOutpostSiteName, 2}}) {
            const uint32_t meadow = territories->GetTerritoryIDAt(static_cast<int32_t>(site.X / 100.0f),
                                                                  static_cast<int32_t>(site.Y / 100.0f));
            EXPECT_EQ(territories->GetTerritoryPlayerID(meadow), player) << name;
            const uint32_t id = entities->GetEntityIDByScriptName(name);
            ASSERT_NE(id, 0u) << name;
            EXPECT_EQ(territories->GetTerritoryAcquiringBuildingID(meadow), static_cast<int32_t>(id)) << name;
            EXPECT_EQ(territories->GetTerritoryAcquiringBuildingID(0), 0) << name;
        }
    };
    check("as generated");
    for (const char* round : {"first", "second"}) {
        ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(std::string("meadows-") + round));
        check(round);
    }
}

// January in the map's climate: the first weather update freezes the
// lake, while the river keeps flowing (the view the editor opens on is the
// river, which a map maker watches move).
TEST_F(SampleMapLoadTest, JanuaryFreezesTheLakeButNotTheRiver) {
    EGL::CSeasonsHandler* seasons = m_Logic->GetSeasonsHandler();
    ASSERT_NE(seasons, nullptr);
    seasons->LoadClimateZone(static_cast<uint32_t>(m_Info.ClimateZone));
    for (int32_t turn = 0; turn <= 10 * 10 + 1; ++turn) m_Logic->ExecuteTurn();
    ASSERT_TRUE(seasons->IsWaterFrozen());
    const EGL::CLandscape& land = m_Logic->GetMapLandscape()->Get();
    EXPECT_TRUE(land.IsWaterFrozenAt(EGL::C2DVector(SampleMap::kLakeCentre.X, SampleMap::kLakeCentre.Y)));
    const SampleMap::SPoint riverMiddle = SampleMap::RiverPoint(3);
    EXPECT_FALSE(land.IsWaterFrozenAt(EGL::C2DVector(riverMiddle.X, riverMiddle.Y)));
}

// The clutter: grass along the lower woods' edges and in the meadows, all
// of it on dry land (no item stands on the river's or the lake's water).
TEST_F(SampleMapLoadTest, GrassAndFlowersGrowOnDryLandOnly) {
    EGL::IClutterRegionArray* array = m_Logic->GetClutterRegionArray();
    ASSERT_NE(array, nullptr);
    const EGL::CClutterRegionArray* regions = array->GetRegions();
    ASSERT_NE(regions, nullptr);
    std::map<uint32_t, size_t> byType;
    size_t onWater = 0;
    for (uint32_t i = 0; i < regions->GetRegionCount(); ++i) {
        const EGL::CClutterRegion* region = regions->GetRegion(i);
        for (const auto& [type, items] : region->GetInfoMap()) {
            for (const EGL::SClutterItem& item : items) {
                ++byType[type];
                const float x = region->GetMinCorner().X + item.X, y = region->GetMinCorner().Y + item.Y;
                const char* water = nullptr;
                float level = 0.0f;
                onWater += SampleMap::CellWater(static_cast<int32_t>(x / 400.0f), static_cast<int32_t>(y / 400.0f), &water,
                                                &level)
                               ? 1
                               : 0;
            }
        }
    }
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
    ASSERT_NE(names, nullptr);
    EXPECT_GT(byType[names->GetIDByName("ME_Grass")], 5000u);
    EXPECT_GT(byType[names->GetIDByName("ME_Flowers")], 100u);
    EXPECT_EQ(byType.size(), 2u);
    EXPECT_EQ(onWater, 0u);
}

// A road built over the sample map: it marks its band, deletes the flowers
// it is laid over (they give way to buildings and block nothing) but not
// the rock, and a road removed where two overlap leaves the other's marks.
TEST_F(SampleMapLoadTest, ARoadOnTheSampleMapMarksTheGridAndClearsItsBand) {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    ASSERT_NE(roads, nullptr);
    const EGL::CLandscapeBase* grid = m_Logic->GetLandscape()->GetLandscapeBase();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 0u);
    using SampleMap::kWestHome;
    const float street = kWestHome.Y - 750.0f;

    // Planned roads for player 1: in the west's territory; into the east's.
    float x = 0;
    float y = 0;
    int32_t code = -1;
    EGL::CRoadRegionArray& regions = roads->GetRegions();
    EXPECT_TRUE(regions.CheckRoadPlacement(1, false, kWestHome.X - 3000.0f, street - 2400.0f, x, y,
                                           kWestHome.X - 1000.0f, street - 2400.0f, -1.0f, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(regions.CheckRoadPlacement(1, false, SampleMap::kEastHome.X, street - 2400.0f, x, y,
                                            SampleMap::kEastHome.X - 1000.0f, street - 2400.0f, -1.0f, code));
    EXPECT_EQ(code, 8);
    // The building snapping finds the west's street.
    EGL::C2DVector point;
    ASSERT_NE(EGL::GetPlacementRoads(), nullptr);
    EXPECT_TRUE(EGL::GetPlacementRoads()->FindNearestRoadPoint(EGL::C2DVector(kWestHome.X - 2000.0f, street + 100.0f),
                                                               200.0f, point));
    EXPECT_EQ(point, EGL::C2DVector(kWestHome.X - 2000.0f, street));

    const auto make = [roads](float x1, float y1, float x2, float y2) {
        EGL::CRoadCreator creator;
        creator.Start = EGL::C2DVector(x1, y1);
        creator.End = EGL::C2DVector(x2, y2);
        creator.PlayerID = 1;
        return roads->CreateRoad(creator);
    };
    // Over one of the flowers: it goes.
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    const EGL::CEntity* flowers = nullptr;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot() && flowers == nullptr; ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && entity->EntityType == types->GetIDByName("D_Flowers")) flowers = entity;
    }
    ASSERT_NE(flowers, nullptr);
    ASSERT_NE(make(flowers->Position.X - 300.0f, flowers->Position.Y, flowers->Position.X + 300.0f, flowers->Position.Y), 0u);
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 1u);
    // Past the rock under the cliff: it stays.
    const uint32_t rock = entities->GetEntityIDByScriptName(SampleMap::kCliffRockName);
    const EGL::C2DVector rockAt = entities->LookupEntityByID(rock)->Position;
    ASSERT_NE(make(rockAt.X - 300.0f, rockAt.Y + 100.0f, rockAt.X + 300.0f, rockAt.Y + 100.0f), 0u);
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 1u);
    EXPECT_NE(entities->GetEntityIDByScriptName(SampleMap::kCliffRockName), 0u);

    const float farY = street - 2400.0f;
    const float farX = kWestHome.X - 3000.0f;
    const uint32_t along = make(farX, farY, farX + 2000.0f, farY);
    const uint32_t across = make(farX + 1000.0f, farY, farX + 1000.0f, farY - 600.0f);
    ASSERT_NE(along, 0u);
    ASSERT_NE(across, 0u);
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(farX + 1000.0f, farY), true));
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(farX + 1000.0f, farY - 500.0f), true));
    roads->DeleteRoad(across);
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(farX + 1000.0f, farY), true));
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(farX + 900.0f, farY), true));
    EXPECT_FALSE(grid->HasRoadAt(EGL::C2DVector(farX + 1000.0f, farY - 500.0f), true));

    // A single road point needs its 400 x 400 area inside the map.
    EXPECT_FALSE(roads->GetRegions().CheckRoadPoint(1, 100, kWestHome.Y, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(roads->GetRegions().CheckRoadPoint(1, kWestHome.X - 2000.0f, farY, code));
    EXPECT_EQ(code, 0);
}

}  // namespace

// The bridge makes the river under it walkable, from the load on: a
// battalion's leader sent from one end of the bridge to the other walks
// over its squares of deep water and arrives.
// Each town's knight walks where his player sends him, as soldiers do.
TEST_F(SampleMapLoadTest, EachTownsKnightWalksWhereHeIsSent) {
    const uint32_t knightType = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName("H_Knight_Wisdom");
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    std::vector<std::pair<uint32_t, EGL::C2DVector>> sent;
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->IsRemoved() || entity->EntityType != knightType) continue;
        const EGL::C2DVector target(entity->Position.X, entity->Position.Y - 600.0f);
        EGL::CQueuedEventMove move(EGL::QUEUED_EVENT_MOVE, 0, target, 0.0f, false, true);
        entity->HandleEvent(move);
        sent.emplace_back(entity->GetID(), target);
    }
    ASSERT_EQ(sent.size(), 2u);
    for (int32_t turn = 0; turn < 300; ++turn) m_Logic->ExecuteTurn();
    for (const auto& [id, target] : sent) {
        const EGL::CEntity* knight = entities->LookupEntityByID(id);
        ASSERT_NE(knight, nullptr);
        EXPECT_LT(knight->Position.GetDistance(target), 100.0f) << "knight " << id;
    }
}

TEST_F(SampleMapLoadTest, ALeaderCrossesTheRiverOverTheBridge) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EGL::CEntity* bridge = nullptr;
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->IsRemoved()) continue;
        const std::string type = types->GetName(entity->EntityType).c_str();
        if (type == "B_Bridge") bridge = entity;
    }
    ASSERT_NE(bridge, nullptr);
    const auto* props = dynamic_cast<const EGL::CBridgeProperties*>(bridge->GetTypeProps());
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->BridgeAreas.size(), 1u);
    const EPath::CGrid& grid = m_Logic->GetMapLandscape()->Get().GetGrid();
    const EGL::CBlockingRect& area = props->BridgeAreas.front();
    const auto square = [](float world) { return static_cast<int32_t>(world / 100.0f); };
    // The squares that lie within the area by half a square or more.
    const int32_t x0 = square(bridge->Position.X + std::min(area.Blocked1.X, area.Blocked2.X) + 50.0f);
    const int32_t x1 = square(bridge->Position.X + std::max(area.Blocked1.X, area.Blocked2.X) - 50.0f);
    const int32_t y0 = square(bridge->Position.Y + std::min(area.Blocked1.Y, area.Blocked2.Y) + 50.0f);
    const int32_t y1 = square(bridge->Position.Y + std::max(area.Blocked1.Y, area.Blocked2.Y) - 50.0f);
    std::set<std::pair<int32_t, int32_t>> overWater;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const uint32_t word = grid.GetCell(x, y);
            EXPECT_NE(word & EPath::CellBridge, 0u) << x << "," << y;
            EXPECT_FALSE(EPath::IsBlockingCell(word, false)) << x << "," << y;
            if ((word & EPath::CellDeepWater) != 0) overWater.emplace(x, y);
        }
    }
    // The river runs under the middle of the bridge.
    EXPECT_GE(overWater.size(), 4u);

    // The west's leader of swordsmen (without soldiers), at the bridge's
    // west end, ordered to its east end beyond the water.
    const EGL::C2DVector westEnd(bridge->Position.X - 1100.0f, bridge->Position.Y);
    const EGL::C2DVector eastEnd(bridge->Position.X + 500.0f, bridge->Position.Y);
    const uint32_t leader = m_Logic->CreateBattalion(types->GetIDByName("U_MilitarySword"), westEnd, 0.0f, 1, 0, false);
    ASSERT_NE(entities->LookupEntityByID(leader), nullptr);
    EGL::CQueuedEventMove move(EGL::QUEUED_EVENT_MOVE, 0, eastEnd, 0.0f, false, true);
    entities->LookupEntityByID(leader)->HandleEvent(move);
    bool crossed = false;
    for (int32_t turn = 0; turn < 1500; ++turn) {
        m_Logic->ExecuteTurn();
        const EGL::CEntity* walker = entities->LookupEntityByID(leader);
        ASSERT_NE(walker, nullptr) << "turn " << turn;
        const int32_t x = square(walker->Position.X);
        const int32_t y = square(walker->Position.Y);
        crossed = crossed || overWater.count({x, y}) != 0;
        if (walker->Position.GetDistance(eastEnd) < 50.0f) break;
    }
    const EGL::CEntity* walker = entities->LookupEntityByID(leader);
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(crossed);
    EXPECT_LT(walker->Position.GetDistance(eastEnd), 50.0f);
    EXPECT_EQ(walker->Health, walker->GetMaxHealth());
}
