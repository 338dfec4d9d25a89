#include "SampleMap.h"
#include "SampleTemplates.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "MapEditor/Files/MapFileSink.h"
#include "MapEditor/Files/MapFiles.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/CurrentDir.h"

namespace SampleMap {
namespace {

constexpr int32_t kNodes = 65;  // 64 x 64 squares

const char* const kGlobalScript =
    "-- The sample map's global script.\n"
    "SampleMapLoaded = true\n"
    "SampleMapEvents = \"\"\n"
    "function GameCallback_SetDefaultValues()\n"
    "    SampleMapEvents = SampleMapEvents .. \"defaults;\"\n"
    "end\n"
    "function GameCallback_NewGame()\n"
    "    SampleMapEvents = SampleMapEvents .. \"new game;\"\n"
    "end\n"
    "-- The quests are read after the start of the game.\n"
    "function SampleMap_CountQuests()\n"
    "    return table.getn(Logic.Quest_GetQuestNames())\n"
    "end\n";

const char* const kLocalScript =
    "-- The sample map's local script.\n"
    "SampleMapLocal = \"ready\"\n";

uint32_t SampleType(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    const uint32_t type = types != nullptr ? types->GetIDByName(name) : 0;
    if (type == 0) Tw::ThrowFormattedError("Sample map: the type data has no entity type %s", name);
    return type;
}

void PlaceSampleEntity(EGL::CGameLogic& logic, const char* type, float x, float y, float degrees, int32_t player,
                       const char* name = "") {
    EGL::CEntityCreator creator;
    creator.EntityType = SampleType(type);
    creator.Position = EGL::C2DVector(x, y);
    creator.Orientation = degrees * 3.14159265f / 180.0f;
    creator.PlayerID = player;
    creator.Name = name;
    if (logic.CreateEntity(creator, true) == 0) {
        Tw::ThrowFormattedError("Sample map: an entity of type %s could not be made", type);
    }
}

// The squares the pit's rim (a 24-sided ring of radius 230 around (x, y))
// reaches into become holes in the terrain (node flag 0): the pit and its
// ground seam show there.
void CutPitHole(EGL::CTerrainHiRes& terrain, float x, float y) {
    constexpr int kSides = 24;
    constexpr float kRim = 230.0f;
    std::vector<std::pair<float, float>> rim;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kSides;
        rim.emplace_back(x + kRim * std::cos(a), y + kRim * std::sin(a));
    }
    const auto inside = [&rim](float px, float py) {
        bool in = false;
        for (size_t i = 0, n = rim.size(); i < n; ++i) {
            const auto [ax, ay] = rim[i];
            const auto [bx, by] = rim[(i + 1) % n];
            if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) in = !in;
        }
        return in;
    };
    const auto first = [](float v) { return static_cast<int32_t>(std::floor((v - kRim) / 100.0f)) - 1; };
    for (int32_t ty = first(y); ty <= first(y) + 7; ++ty) {
        for (int32_t tx = first(x); tx <= first(x) + 7; ++tx) {
            bool hole = false;
            for (int j = 0; j < 10 && !hole; ++j) {
                for (int i = 0; i < 10 && !hole; ++i) hole = inside(100.0f * tx + 5.0f + 10.0f * i, 100.0f * ty + 5.0f + 10.0f * j);
            }
            if (hole) terrain.SetFlags(tx, ty, static_cast<uint8_t>(terrain.GetFlags(tx, ty) | EGL::TerrainNodeNoWater));
        }
    }
}

}  // namespace

void MakeSampleMap(EGL::CGameLogic& logic, const std::string& folder) {
    logic.CreateNewMap(EGL::SNewMapSize{kNodes, kNodes});

    // A hill in the middle of a plain.
    EGL::CTerrainHiRes& terrain = *logic.GetMapLandscape()->Get().GetTerrainHiRes();
    for (int32_t y = 0; y < kNodes; ++y) {
        for (int32_t x = 0; x < kNodes; ++x) {
            const double distance = std::sqrt(static_cast<double>((x - 32) * (x - 32) + (y - 32) * (y - 32)));
            const int32_t rise = std::max(0, 600 - static_cast<int32_t>(distance * 40.0));
            terrain.SetHeight(x, y, static_cast<uint16_t>(2000 + rise));
        }
    }
    // North of the hill a round lake, 300 deep in the middle, its water at
    // 1950 over the low-res nodes around it.
    for (int32_t y = 44; y <= 56; ++y) {
        for (int32_t x = 24; x <= 36; ++x) {
            const double r = std::sqrt(static_cast<double>((x - 30) * (x - 30) + (y - 50) * (y - 50))) / 5.0;
            if (r < 1.0) terrain.SetHeight(x, y, static_cast<uint16_t>(2000 - static_cast<int32_t>(300.0 * (1.0 - r * r))));
        }
    }
    const Tw::CIDManager* waterTypes = Tw::GetIDManagerByKey(0xA24F7C94u);
    const uint32_t lake = waterTypes != nullptr ? waterTypes->GetIDByName("Lake") : 0;
    if (lake == 0) Tw::ThrowFormattedError("Sample map: the type data has no water type Lake");
    EGL::CTerrainLowRes& lowRes = *logic.GetMapLandscape()->Get().GetTerrainLowRes();
    for (int32_t y = 11; y <= 13; ++y) {
        for (int32_t x = 6; x <= 8; ++x) {
            lowRes.SetWaterType({x, y}, lake);
            lowRes.SetWaterHeight({x, y}, 1950);
        }
    }
    logic.GetMapLandscape()->Get().RebuildAll();

    // Two players, each with a territory: the west and the east strip.
    logic.GetMapProps()->NumberOfPlayer = 2;
    logic.GetMapProps()->CityLevels.resize(2, -1);
    EGL::CTerritoryManager& territories = *logic.GetTerritories();
    const uint32_t west = territories.CreateTerritory(1, "West", 0xFF3050C0u);
    const uint32_t east = territories.CreateTerritory(2, "East", 0xFFC03030u);
    for (int32_t row = 0; row < 64; ++row) {
        for (int32_t column = 0; column < 20; ++column) territories.SetTerritoryIDAt(west, column, row);
        for (int32_t column = 44; column < 64; ++column) territories.SetTerritoryIDAt(east, column, row);
    }
    territories.Rebuild();

    // Rocks, fences and flowers.
    PlaceSampleEntity(logic, "D_Rock", 3200.0f, 3200.0f, 0.0f, 0, "SampleRock");
    PlaceSampleEntity(logic, "D_Rock", 800.0f, 5200.0f, 45.0f, 1);
    PlaceSampleEntity(logic, "D_Rock", 5600.0f, 900.0f, 300.0f, 2);
    for (int i = 0; i < 3; ++i) {
        PlaceSampleEntity(logic, "D_Fence", 1000.0f + 300.0f * static_cast<float>(i), 1500.0f, 90.0f, 1);
    }
    for (int i = 0; i < 5; ++i) {
        const float offset = 250.0f * static_cast<float>(i);
        PlaceSampleEntity(logic, "D_Flowers", 4700.0f + offset, 4200.0f + offset / 2.0f, 36.0f * static_cast<float>(i),
                          i % 2 == 0 ? 2 : 0);
    }

    // On the hill's southern slope a rock barrier and the resources in a
    // row, in the north-west the AI's home and one of its areas, and in the
    // east a pit cut into the plain.
    PlaceSampleEntity(logic, "D_AS_RockBarrier_Full", 2000.0f, 2200.0f, 20.0f, 0);
    PlaceSampleEntity(logic, "R_StoneMine", 2600.0f, 2200.0f, 0.0f, 0);
    PlaceSampleEntity(logic, "R_IronMine", 3200.0f, 2100.0f, 30.0f, 0);
    PlaceSampleEntity(logic, "R_Herbs", 3800.0f, 2200.0f, 0.0f, 0);
    PlaceSampleEntity(logic, "R_ME_DeadDeer01", 4200.0f, 2400.0f, 70.0f, 0);
    PlaceSampleEntity(logic, "S_AIHomePosition", 2600.0f, 3600.0f, 0.0f, 2, "SampleAIHome");
    PlaceSampleEntity(logic, "S_AIAreaDefinition", 4200.0f, 3700.0f, 0.0f, 2);
    CutPitHole(terrain, 4800.0f, 2200.0f);
    PlaceSampleEntity(logic, "D_Pit", 4800.0f, 2200.0f, 0.0f, 0, "SamplePit");
    // South-west of the iron mine, at the foot of the hill, a campfire,
    // whose flames are its type's decorational particle effect.
    PlaceSampleEntity(logic, "D_Campfire", 3000.0f, 1300.0f, 0.0f, 0, "SampleCampfire");

    // Roads: one in each strip (the west one unowned until the map's load
    // gives it the strip's owner; the east one a trail) and one across the
    // map, which the load splits at the strips' borders.
    if (EGL::CRoadManager* roads = EGL::CRoadManager::Get()) {
        const auto road = [roads](float x1, float y1, float x2, float y2, int32_t player, bool trail) {
            EGL::CRoadCreator creator;
            creator.Start = EGL::C2DVector(x1, y1);
            creator.End = EGL::C2DVector(x2, y2);
            creator.PlayerID = player;
            creator.Trail = trail;
            roads->CreateRoad(creator);
        };
        road(300.0f, 1000.0f, 1800.0f, 1000.0f, 0, false);
        road(4600.0f, 1000.0f, 6000.0f, 2000.0f, 2, true);
        road(1000.0f, 3000.0f, 6000.0f, 3000.0f, 0, false);
    }

    // A short wall of player 1 in the west strip: a gate, and a wall from
    // its east turret to the north.
    if (auto* walls = dynamic_cast<EGL::CWallManager*>(logic.GetWallManager())) {
        EGL::CWallGatePlan gate;
        gate.PlayerId = 1;
        gate.GateType = SampleType("B_WallGate_ME");
        gate.Pivot = EGL::C2DVector(1000.0f, 4200.0f);
        gate.BuildImmediately = true;
        gate.IgnoreGateCost = true;
        if (walls->BuildWallGateFromPlan(gate, nullptr, true) == 0) {
            Tw::ThrowFormattedError("Sample map: the wall gate could not be built");
        }
        EGL::C2DVector first;
        EGL::C2DVector second;
        gate.GetTurretPositions(first, second);
        EGL::CWallPlan wall;
        wall.PlayerId = 1;
        wall.SetSegmentType(SampleType("B_WallSegment_ME"));
        wall.IgnoreCost = true;
        wall.BuildImmediately = true;
        wall.ForceValid = true;
        wall.Points = {second, second + EGL::C2DVector(0.0f, 1600.0f)};
        std::vector<uint32_t> created;
        if (!walls->BuildWallFromPlan(wall, &created)) Tw::ThrowFormattedError("Sample map: the wall could not be built");
    }

    // A quest for player 1.
    EGL::CQuest quest;
    quest.QuestGiver = 2;
    quest.QuestReceiver = 1;
    quest.QuestTime = 600;
    quest.Description = "Find the rock in the middle of the map.";
    quest.StartMessage = "Go east.";
    quest.SuccessMessage = "Found.";
    EGL::CQuestBehavior goal("Goal_EntityFound");
    goal.Parameters = {"SampleRock", "1"};
    EGL::CQuestBehavior reward("Reward_Prestige");
    reward.Parameters = {"10"};
    quest.Behaviors = {goal, reward};
    logic.GetQuestLoader()->InsertQuest("Q_FindTheRock", quest);

    EGL::CMapInfo info;
    info.Name = "Sample";
    info.Desc = "The sample map of the build's data.";
    // The size in nodes, as the map-info wizard stores it.
    info.SizeX = kNodes;
    info.SizeY = kNodes;
    info.MaxPlayers = 2;
    const Tw::CIDManager* climates = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    info.ClimateZone = climates != nullptr ? climates->GetIDByName("Generic") : 0;
    info.PlayerInfos[1].Name = Tw::CWStr("West");
    info.PlayerInfos[2].Name = Tw::CWStr("East");
    // Enemies, as the map-info wizard stores relations (-2 to 2).
    info.PlayerInfos[1].Diplomacy[2] = -2;
    info.PlayerInfos[2].Diplomacy[1] = -2;
    info.StartGoods["G_Gold"] = 500;
    // Start positions in preview coordinates (0 to 1 across the map): the
    // west and the east strip, half-way up.
    info.StartPositions = {EGL::C2DVector(0.125f, 0.5f), EGL::C2DVector(0.875f, 0.5f)};

    // Written as the editor saves a map (the form, a new GUID, the sound
    // points and the water-flow arrows included), with its two scripts.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    SMapScripts scripts;
    scripts.Map = kGlobalScript;
    scripts.LocalMap = kLocalScript;
    CMapFolderSink sink(folder.c_str());
    WriteMapFiles(logic, sink, info, {}, &scripts, nullptr, {});
}

void WriteSampleMap(const std::string& dataRoot, const std::string& folder) {
    if (!Tw::SetCurrentDir(Tw::CStr(dataRoot.c_str()))) {
        Tw::ThrowFormattedError("Sample map: the data root %s cannot be entered", dataRoot.c_str());
    }
    Tw::RegisterArchiveCodecs();
    Tw::SetDataLevel(0);
    const int32_t level = Tw::FindDataFolder({});
    if (level < 0) Tw::ThrowFormattedError("Sample map: no game data in %s", dataRoot.c_str());
    const Tw::SLanguageChoice language = Tw::ChooseLanguage();
    Tw::MountDataFileSystems(language.Language, level,
                             language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
    GGlue::CGluePropsMgr typeData;
    typeData.LoadAll(false);
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    init.TerritoryClaimsOff = 1;
    EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
    try {
        MakeSampleMap(*logic, folder);
        MakeSampleTemplates(*logic, dataRoot + "/" + kSampleTemplatesFolder);
    } catch (...) {
        logic->Destroy();
        throw;
    }
    logic->Destroy();
}

}  // namespace SampleMap
