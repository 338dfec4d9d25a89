// The sample map: the build's copy is what the generator makes now, and it
// loads into a game logic over the sample type data with its entities,
// players, territories, quest and scripts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Gen/SampleMap.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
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
    const fs::path fresh = fs::path(::testing::TempDir()) / ("samplemap-fresh-" + std::to_string(::getpid()));
    fs::remove_all(fresh);
    SampleMap::WriteSampleMap(SampleMapDataRoot(), fresh.string());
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
                             "MapScript.lua", "LocalMapScript.lua"}) {
        EXPECT_EQ(made.count(name), 1u) << name;
    }
    fs::remove_all(fresh);
}

TEST_F(SampleMapTest, TheSampleMapLoadsWithItsEntitiesPlayersQuestAndScripts) {
    // The data mounted as the editor mounts it (the generator's run does).
    const fs::path fresh = fs::path(::testing::TempDir()) / ("samplemap-load-" + std::to_string(::getpid()));
    fs::remove_all(fresh);
    SampleMap::WriteSampleMap(SampleMapDataRoot(), fresh.string());
    fs::remove_all(fresh);

    GGlue::CGluePropsMgr typeData;
    typeData.LoadAll(false);
    EScr::CLuaState* lua = EScr::CreateLuaState(nullptr, 0);
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    init.GlobalScriptState = lua;
    init.LocalScriptState = lua;
    EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
    EGL::CMapInfo info;
    EXPECT_TRUE(EGL::ReadMapFolder(*logic, SampleMap::kSampleMapPath, info));
    EXPECT_EQ(info.Name, Tw::CStr("Sample"));
    EXPECT_EQ(info.MaxPlayers, 2);
    // The size in nodes, a GUID in its standard form, start positions in
    // preview coordinates.
    EXPECT_EQ(info.SizeX, 65);
    EXPECT_EQ(info.SizeY, 65);
    EXPECT_EQ(info.Version, 2);
    EXPECT_EQ(WithoutGuid(info.GUID.GUID.c_str()), "GUID");
    ASSERT_EQ(info.StartPositions.size(), 2u);
    for (const EGL::C2DVector& start : info.StartPositions) {
        EXPECT_TRUE(start.X >= 0.0f && start.X <= 1.0f && start.Y >= 0.0f && start.Y <= 1.0f);
    }
    // Twenty placed entities, the wall (a gate, three turrets, a segment)
    // and the four shallow-water resources the load places round the lake.
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 29);
    EXPECT_NE(EGL::GetEntityManager()->GetEntityIDByScriptName("SampleRock"), 0u);
    EXPECT_NE(EGL::GetEntityManager()->GetEntityIDByScriptName("SamplePit"), 0u);
    // The campfire brought its decorational fire effect with it.
    const uint32_t campfire = EGL::GetEntityManager()->GetEntityIDByScriptName("SampleCampfire");
    ASSERT_NE(campfire, 0u);
    EXPECT_NE(EGL::CBehavior::GetEntityIfValid(campfire)->DecorationalEffectID, 0);
    // The pit's squares are holes in the terrain: the square of its middle
    // and those its rim reaches into, not those beyond.
    const EGL::CTerrainHiRes* terrain = logic->GetMapLandscape()->Get().GetTerrainHiRes();
    EXPECT_NE(terrain->GetFlags(48, 22) & EGL::TerrainNodeNoWater, 0);
    EXPECT_NE(terrain->GetFlags(50, 22) & EGL::TerrainNodeNoWater, 0);
    EXPECT_NE(terrain->GetFlags(45, 21) & EGL::TerrainNodeNoWater, 0);
    EXPECT_EQ(terrain->GetFlags(51, 22) & EGL::TerrainNodeNoWater, 0);
    EXPECT_EQ(terrain->GetFlags(48, 25) & EGL::TerrainNodeNoWater, 0);
    // The lake north of the hill: its basin under the Lake water at 1950,
    // the plain beside it above, and no water drawn elsewhere.
    const EGL::CTerrainLowRes* lowRes = logic->GetMapLandscape()->Get().GetTerrainLowRes();
    const Tw::CIDManager* waterTypes = Tw::GetIDManagerByKey(0xA24F7C94u);
    ASSERT_NE(waterTypes, nullptr);
    EXPECT_EQ(lowRes->GetWaterType(7, 12), waterTypes->GetIDByName("Lake"));
    EXPECT_EQ(lowRes->GetWaterHeight(7, 12), 1950u);
    EXPECT_EQ(terrain->GetHeight(30, 50), 1700);
    EXPECT_GT(terrain->GetHeight(30, 56), 1950);
    EXPECT_LT(lowRes->GetWaterHeight(2, 2), terrain->GetHeight(8, 8));
    // The wall reads back as the plans it was written from.
    auto* walls = dynamic_cast<EGL::CWallManager*>(logic->GetWallManager());
    ASSERT_NE(walls, nullptr);
    std::vector<EGL::CWallPlan> wallPlans;
    std::vector<EGL::CWallGatePlan> gatePlans;
    walls->ExportWallPlans(wallPlans, gatePlans);
    ASSERT_EQ(gatePlans.size(), 1u);
    EXPECT_EQ(gatePlans[0].PlayerId, 1);
    EXPECT_EQ(gatePlans[0].Pivot, EGL::C2DVector(1000, 4200));
    ASSERT_EQ(wallPlans.size(), 1u);
    EXPECT_EQ(wallPlans[0].PlayerId, 1);
    EXPECT_EQ(wallPlans[0].Points, (std::vector<EGL::C2DVector>{{1550, 4200}, {1550, 5800}}));
    EXPECT_EQ(walls->GetTurrets().size(), 3u);
    // A built gate is automatic and marks its gateway with its owner.
    const EGL::CWallGate* anyGate = nullptr;
    for (const uint32_t id : walls->GetSegments()) {
        if (auto* g = dynamic_cast<const EGL::CWallGate*>(EGL::GetEntityManager()->LookupEntityByID(id))) anyGate = g;
    }
    ASSERT_NE(anyGate, nullptr);
    EXPECT_EQ(anyGate->GetGateState(), EGL::CWallGate::GateAutomatic);
    const EGL::CLandscapeBase* grid = logic->GetLandscape()->GetLandscapeBase();
    EXPECT_EQ(grid->GetGrid().GetCell(10, 42) & 0xFFu, 1u);
    EXPECT_EQ(logic->GetMapProps()->NumberOfPlayer, 2);
    EXPECT_TRUE(logic->GetPlayers()->DoesPlayerExist(2));
    EXPECT_FALSE(logic->GetPlayers()->DoesPlayerExist(3));
    EGL::CTerritoryManager* territories = logic->GetTerritories();
    EXPECT_EQ(territories->GetNumberOfTerritories(), 3u);
    EXPECT_EQ(territories->GetTerritoryPlayerID(territories->GetTerritoryIDAt(2, 10)), 1);
    EXPECT_EQ(territories->GetTerritoryPlayerID(territories->GetTerritoryIDAt(60, 10)), 2);
    // The roads: the one across the map split at both strip borders.  A
    // piece gets the owner of the territory both its ends lie in; a split
    // point's cell is the far side's, so only the east piece of the long
    // road is owned.
    const std::vector<EGL::CRoad*> roads = EGL::CRoadManager::Get()->GetRoads();
    EXPECT_EQ(roads.size(), 5u);
    int owned = 0;
    for (const EGL::CRoad* road : roads) {
        if (road->GetStartPoint() == EGL::C2DVector(300, 1000)) EXPECT_EQ(road->PlayerID, 1);
        if (road->GetStartPoint() == EGL::C2DVector(4600, 1000)) EXPECT_TRUE(road->IsTrail);
        if (road->GetStartPoint() == EGL::C2DVector(1000, 3000)) EXPECT_EQ(road->GetEndPoint(), EGL::C2DVector(1950, 3000));
        if (road->GetEndPoint() == EGL::C2DVector(6000, 3000)) EXPECT_EQ(road->PlayerID, 2);
        owned += road->PlayerID != 0 ? 1 : 0;
    }
    EXPECT_EQ(owned, 3);
    ASSERT_NE(logic->GetQuestLoader()->FindQuest("Q_FindTheRock"), nullptr);
    EXPECT_EQ(logic->GetQuestLoader()->FindQuest("Q_FindTheRock")->Behaviors.size(), 2u);
    const auto global = [lua](const char* name) {
        lua_getglobal(lua->GetLua(), name);
        const char* text = lua_tostring(lua->GetLua(), -1);
        const std::string value = text != nullptr ? text : "nil";
        lua_pop(lua->GetLua(), 1);
        return value;
    };
    EXPECT_EQ(global("SampleMapEvents"), "defaults;new game;");
    ASSERT_TRUE(lua->RunString("SampleQuests = SampleMap_CountQuests()"));
    EXPECT_EQ(global("SampleQuests"), "1");
    EXPECT_EQ(global("SampleMapLocal"), "ready");
    logic->Destroy();
    EScr::CloseLuaState(lua);
}

// A road built over the sample map: it marks its band, deletes the flowers
// it is laid over (they give way to buildings and block nothing) but not
// the rock, and a road removed where two overlap leaves the other's marks.
TEST_F(SampleMapTest, ARoadOnTheSampleMapMarksTheGridAndClearsItsBand) {
    const fs::path fresh = fs::path(::testing::TempDir()) / ("samplemap-road-" + std::to_string(::getpid()));
    fs::remove_all(fresh);
    SampleMap::WriteSampleMap(SampleMapDataRoot(), fresh.string());
    fs::remove_all(fresh);
    GGlue::CGluePropsMgr typeData;
    typeData.LoadAll(false);
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
    EGL::CMapInfo info;
    EXPECT_TRUE(EGL::ReadMapFolder(*logic, SampleMap::kSampleMapPath, info));
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    ASSERT_NE(roads, nullptr);
    const EGL::CLandscapeBase* grid = logic->GetLandscape()->GetLandscapeBase();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(logic->GetQueuedObjectCount(), 0u);

    // Planned roads for player 1: in the west strip; into the east strip.
    float x = 0;
    float y = 0;
    int32_t code = -1;
    EGL::CRoadRegionArray& regions = roads->GetRegions();
    EXPECT_TRUE(regions.CheckRoadPlacement(1, false, 1600, 2200, x, y, 500, 2200, -1.0f, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(regions.CheckRoadPlacement(1, false, 6000, 2200, x, y, 500, 2200, -1.0f, code));
    EXPECT_EQ(code, 8);
    // The building snapping finds the road of the west strip.
    EGL::C2DVector point;
    ASSERT_NE(EGL::GetPlacementRoads(), nullptr);
    EXPECT_TRUE(EGL::GetPlacementRoads()->FindNearestRoadPoint(EGL::C2DVector(1000, 1100), 200.0f, point));
    EXPECT_EQ(point, EGL::C2DVector(1000, 1000));

    const auto make = [roads](float x1, float y1, float x2, float y2) {
        EGL::CRoadCreator creator;
        creator.Start = EGL::C2DVector(x1, y1);
        creator.End = EGL::C2DVector(x2, y2);
        creator.PlayerID = 1;
        return roads->CreateRoad(creator);
    };
    // Over the five flowers, from (4700, 4200) in steps of (250, 125).
    ASSERT_NE(make(4600, 4150, 5800, 4750), 0u);
    EXPECT_EQ(logic->GetQueuedObjectCount(), 5u);
    // Past the rock in the middle: it stays.
    ASSERT_NE(make(3000, 3100, 3600, 3100), 0u);
    EXPECT_EQ(logic->GetQueuedObjectCount(), 5u);
    EXPECT_NE(EGL::GetEntityManager()->GetEntityIDByScriptName("SampleRock"), 0u);

    const uint32_t along = make(1000, 5600, 3000, 5600);
    const uint32_t across = make(2000, 5600, 2000, 6200);
    ASSERT_NE(along, 0u);
    ASSERT_NE(across, 0u);
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(2000, 5600), true));
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(2000, 6100), true));
    roads->DeleteRoad(across);
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(2000, 5600), true));
    EXPECT_TRUE(grid->HasRoadAt(EGL::C2DVector(1900, 5600), true));
    EXPECT_FALSE(grid->HasRoadAt(EGL::C2DVector(2000, 6100), true));

    // A single road point needs its 400 x 400 area inside the map.
    EXPECT_FALSE(roads->GetRegions().CheckRoadPoint(1, 100, 2500, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(roads->GetRegions().CheckRoadPoint(1, 2500, 2500, code));
    EXPECT_EQ(code, 0);
    logic->Destroy();
}

}  // namespace
