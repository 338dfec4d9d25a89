/*
 * Builds the sample map inside a game logic and writes it to disk. WriteSampleMap drives a whole
 * run: it mounts the data, loads the type data, makes one logic from it, has first the map and
 * then the templates made in that logic, and destroys it at the end. MakeSampleMap fills the logic
 * step by step, land before territories and entities, and writes files only once the logic is
 * complete. The land and territory steps take their shapes from the functions of SampleLand.h, so
 * they agree with each other without reading back what was written. Failures travel as exceptions
 * up through WriteSampleMap.
 */
#include "SampleMap.h"
#include "SampleClutter.h"
#include "SampleTemplates.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Camera/Cutscene/CutsceneEvent.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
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
#include "SampleLand.h"
#include "SampleWorld.h"

namespace SampleMap {
namespace {

// The literals join into one Lua text, so each line needs its own \n: without it a -- comment
// would swallow the line after it. GameCallback_NewGame has to fill SampleMap_ClaimTerritories
// before SampleMap_StartComputerPlayers reads it by player number. The first result of
// GetPlayerEntities is not an entity, hence the ignored first value for the knight and the loop
// over the outposts that starts at 2. The attack waits until both players have an entry in
// SampleMap_MeadowOutposts; 3 - attacker then picks the opponent: 1 gives 2, and 2 gives 1.
const char* const kGlobalScript =
    "-- The sample map's global script.\n"
    "SampleMapLoaded = true\n"
    "SampleMapEvents = \"\"\n"
    "function GameCallback_SetDefaultValues()\n"
    "    SampleMapEvents = SampleMapEvents .. \"defaults;\"\n"
    "end\n"
    "function GameCallback_NewGame()\n"
    "    SampleMapEvents = SampleMapEvents .. \"new game;\"\n"
    "    -- The territories of the computer players' outpost sites, found\n"
    "    -- before the computer players take the sites off the map.\n"
    "    SampleMap_ClaimTerritories = {}\n"
    "    for player, site in ipairs({ \"WestOutpostSite\", \"EastOutpostSite\" }) do\n"
    "        local x, y = Logic.GetEntityPosition(Logic.GetEntityIDByName(site))\n"
    "        SampleMap_ClaimTerritories[player] = Logic.GetTerritoryAtPosition(x, y)\n"
    "    end\n"
    "end\n"
    "-- The quests are read after the start of the game.\n"
    "function SampleMap_CountQuests()\n"
    "    return table.getn(Logic.Quest_GetQuestNames())\n"
    "end\n"
    "-- Computer players.  The buildings placed for them become what they\n"
    "-- build.\n"
    "function GameCallback_AIShouldRebuild(player, type, x, y)\n"
    "    return true\n"
    "end\n"
    "-- A host that lets the computer play both towns calls this once the map\n"
    "-- has started (the computer players have taken the outpost sites off\n"
    "-- the map): the towns become enemies, each knight leads its town, each\n"
    "-- town gets the material and gold of an outpost and two troops of\n"
    "-- swordsmen before its castle, then its computer player, which first\n"
    "-- claims its meadow and builds nothing else.\n"
    "function SampleMap_StartComputerPlayers()\n"
    "    Logic.SetDiplomacyState(1, 2, 3)\n"
    "    for player = 1, 2 do\n"
    "        local _, knight = Logic.GetPlayerEntities(player, Entities.H_Knight_Wisdom, 1)\n"
    "        Logic.SetPrimaryKnightID(player, knight)\n"
    "        local store = Logic.GetStoreHouse(player)\n"
    "        Logic.AddGoodToStock(store, Goods.G_Wood, 10, false, true)\n"
    "        Logic.AddGoodToStock(store, Goods.G_Stone, 5, false, true)\n"
    "        Logic.AddGoodToStock(Logic.GetHeadquarters(player), Goods.G_Gold, 500, false, true)\n"
    "        local x, y = Logic.GetEntityPosition(Logic.GetHeadquarters(player))\n"
    "        Logic.CreateBattalionOnUnblockedLand(player, x, y - 1200, 270, Entities.U_MilitarySword)\n"
    "        Logic.CreateBattalionOnUnblockedLand(player, x + 400, y - 1200, 270, Entities.U_MilitarySword)\n"
    "    end\n"
    "    for player = 1, 2 do\n"
    "        AICore.CreateAIPlayer(player)\n"
    "        AICore.SetNumericalFact(player, \"BPMX\", 0)\n"
    "        AICore.Claim(player, SampleMap_ClaimTerritories[player])\n"
    "    end\n"
    "end\n"
    "-- Once a computer player holds its meadow, it gets the material to build\n"
    "-- again what it took off the map; once both hold theirs, each sends its\n"
    "-- free swordsmen against the other's new outpost.\n"
    "SampleMap_MeadowOutposts = {}\n"
    "function GameCallback_AIOnClaimCompleted(player, territory)\n"
    "    local store = Logic.GetStoreHouse(player)\n"
    "    Logic.AddGoodToStock(store, Goods.G_Wood, 10, false, true)\n"
    "    Logic.AddGoodToStock(store, Goods.G_Stone, 10, false, true)\n"
    "    AICore.SetNumericalFact(player, \"BPMX\", 9)\n"
    "    local outposts = { Logic.GetPlayerEntities(player, Entities.B_Outpost_ME, 8) }\n"
    "    for i = 2, table.getn(outposts) do\n"
    "        local x, y = Logic.GetEntityPosition(outposts[i])\n"
    "        if Logic.GetTerritoryAtPosition(x, y) == territory then SampleMap_MeadowOutposts[player] = outposts[i] end\n"
    "    end\n"
    "    if SampleMap_MeadowOutposts[1] and SampleMap_MeadowOutposts[2] then\n"
    "        for attacker = 1, 2 do\n"
    "            local army = AICore.CreateArmy(attacker)\n"
    "            if army >= 0 and AICore.AddSwordsmenToArmy(attacker, army, 1, 2, 0) then\n"
    "                AICore.StartAttackWithPlanDestroyOutpost(attacker, army, SampleMap_MeadowOutposts[3 - attacker])\n"
    "            end\n"
    "        end\n"
    "    end\n"
    "end\n";

// Ends its lines with \n for the same reason as the global script; SampleMapLocal holds "ready"
// once this script has run.
const char* const kLocalScript =
    "-- The sample map's local script.\n"
    "SampleMapLocal = \"ready\"\n";

// An ID of 0 stands for "no such type", whether the manager itself is missing or only the name is
// unknown to it. Both cases throw with the name in the message, so a caller never writes 0 into
// the map as a type.
uint32_t SampleIDOf(uint32_t managerKey, const char* name) {
    const Tw::CIDManager* ids = Tw::GetIDManagerByKey(managerKey);
    const uint32_t id = ids != nullptr ? ids->GetIDByName(name) : 0;
    if (id == 0) Tw::ThrowFormattedError("Sample map: the type data has no type %s", name);
    return id;
}

// Heights of every node (the border included), terrain types, water types
// and levels of every cell, then the blocking and the river's flow.
void ShapeSampleLand(EGL::CGameLogic& logic) {
    // Terrain and water share one editing interface, but its calls count differently: SetType
    // takes cells, SetHeight takes nodes.
    EGL::IEditingInterfaces* editing = logic.GetEditingInterfaces();
    EGL::ISurfaceEditing& terrain = *editing->GetTerrainEditing();
    EGL::ISurfaceEditing& water = *editing->GetWaterEditing();
    // Runs one node past the map on each side, -1 to 257, to fill the border ring too. The clamp
    // gives a border node the height of the nearest edge node: x = -1 is computed at 0, x = 257 at
    // 25600, so the land goes on level beyond the edge.
    for (int32_t y = -1; y <= kNodes; ++y) {
        for (int32_t x = -1; x <= kNodes; ++x) {
            const float height = GroundHeight(100.0f * static_cast<float>(std::clamp(x, 0, kNodes - 1)),
                                              100.0f * static_cast<float>(std::clamp(y, 0, kNodes - 1)));
            // Heights are stored as whole unsigned 16-bit numbers, so GroundHeight has to stay
            // within 0 to 65535 here; rounding rather than cutting off keeps the error within half
            // a unit.
            terrain.SetHeight(x, y, static_cast<uint16_t>(std::lround(height)));
        }
    }
    for (int32_t y = 0; y < kCells; ++y) {
        for (int32_t x = 0; x < kCells; ++x) {
            // Uses MapCellTerrain rather than CellTerrain, so that cells outside the border get
            // the border's own type, as they would after an editor's save.
            terrain.SetType(x, y, SampleIDOf(GGlue::kTerrainTypesIDManagerKey, MapCellTerrain(x, y)));
            const char* type = nullptr;
            float level = 0.0f;
            // A dry cell gets neither a water type nor a level; type and level count only when
            // CellWater returns true.
            if (!CellWater(x, y, &type, &level)) continue;
            water.SetType(x, y, SampleIDOf(GGlue::kWaterTypesIDManagerKey, type));
            // The level goes in at the cell's first node, hence the factor of 4: cell (10, 3) is
            // written at node (40, 12).
            water.SetHeight(x * kCellSquares, y * kCellSquares, static_cast<uint16_t>(std::lround(level)));
        }
    }
    EGL::CLandscape& landscape = logic.GetMapLandscape()->Get();
    // Comes after all heights, types and levels are in, so that what is derived from them covers
    // the finished land, and before the arrows, which have to find water.
    landscape.RebuildAll();

    // The river flows down its middle line, the lake turns slowly.
    EGL::CWaterFlowCalculator* flow = landscape.GetWaterFlowCalculator();
    if (flow == nullptr) Tw::ThrowFormattedError("Sample map: the landscape has no water flow");
    int32_t arrows = 0;
    // Six points make five stretches, each handled from its upper point to its lower one, so the
    // arrows point downstream. Neighbouring points must differ, because the direction is divided
    // by the length between them.
    for (int32_t i = 0; i + 1 < kRiverPoints; ++i) {
        const SPoint a = RiverPoint(i), b = RiverPoint(i + 1);
        const float length = std::hypot(b.X - a.X, b.Y - a.Y);
        const EGL::C2DVector direction((b.X - a.X) / length, (b.Y - a.Y) / length);
        // Arrows stand 300 units into a stretch and then every 1500: a stretch 2000 long gets two,
        // at 300 and 1800. One of 300 or less gets none.
        for (float along = 300.0f; along < length; along += 1500.0f) {
            const float x = a.X + direction.X * along, y = a.Y + direction.Y * along;
            // The river's line runs on into the lake; arrows there would work against the turning
            // ones set below.
            if (LakeDistance(x, y) < kLakeRadius) continue;
            // World units become squares by dividing by 100 and dropping the rest, so 12850 falls
            // in square 128. Only arrows that AddDirection accepts are counted.
            arrows += flow->AddDirection(static_cast<int32_t>(x / 100.0f), static_cast<int32_t>(y / 100.0f), direction)
                          ? 1
                          : 0;
        }
    }
    // Four arrows a quarter turn apart, 1400 from the lake's centre and so well within its radius
    // of 2600. Each points at a right angle to its radius, which makes the water turn
    // anticlockwise: for i = 0 the arrow stands at (14200, 5600), square (142, 56), and points
    // along (0, 1).
    for (int32_t i = 0; i < 4; ++i) {
        const float angle = 1.5707963f * static_cast<float>(i);
        const float x = kLakeCentre.X + 1400.0f * std::cos(angle), y = kLakeCentre.Y + 1400.0f * std::sin(angle);
        arrows += flow->AddDirection(static_cast<int32_t>(x / 100.0f), static_cast<int32_t>(y / 100.0f),
                                     EGL::C2DVector(-std::sin(angle), std::cos(angle)))
                      ? 1
                      : 0;
    }
    // The lake gives four arrows at most, so reaching eight takes at least four on the river. Too
    // few means that the river's line and the water cells no longer match, for instance after a
    // change to the land.
    if (arrows < 8) Tw::ThrowFormattedError("Sample map: only %d water-flow arrows found water", arrows);
    // Needed once, after the last arrow, so that the flow is worked out from the full set.
    flow->RecomputeAll();
}

// Each player's land around its home, the valley and the highland as
// territories of nobody, a meadow beside each town (north of the west's, south
// of the east's) that the town's outpost site holds, the rest of the map
// territory 0, as is everything outside the border's circle.
void MakeSampleTerritories(EGL::CGameLogic& logic) {
    // The player count and the two city levels belong together: a change in the number of players
    // needs both. The resize fills only newly added entries with -1.
    logic.GetMapProps()->NumberOfPlayer = 2;
    logic.GetMapProps()->CityLevels.resize(2, -1);
    EGL::CTerritoryManager& territories = *logic.GetTerritories();
    // The first argument is the owner, with 0 for nobody. The returned IDs are what the loop below
    // paints into the grid.
    const uint32_t west = territories.CreateTerritory(1, "West", 0xFF3050C0u);
    const uint32_t east = territories.CreateTerritory(2, "East", 0xFFC03030u);
    const uint32_t valley = territories.CreateTerritory(0, "Valley", 0xFF40A0A0u);
    const uint32_t highland = territories.CreateTerritory(0, "Highland", 0xFF807060u);
    const uint32_t westMeadow = territories.CreateTerritory(0, "WestMeadow", 0xFF60A040u);
    const uint32_t eastMeadow = territories.CreateTerritory(0, "EastMeadow", 0xFFA0A040u);
    for (int32_t row = 0; row < kNodes - 1; ++row) {
        for (int32_t column = 0; column < kNodes - 1; ++column) {
            // The editor's border ends every territory at its circle.
            if (!HoldsTerritory(column, row)) continue;
            // The middle of the square decides where it belongs: column 56 is tested at x = 5650.
            const float x = 100.0f * static_cast<float>(column) + 50.0f, y = 100.0f * static_cast<float>(row) + 50.0f;
            uint32_t id = 0;
            // The first matching test wins, so the order settles overlaps and the homes come
            // first. The square at column 156, row 80 has its middle at (15650, 8050): that is
            // about 3760 from the lake's centre, within the valley's 4100, but also about 4430
            // from the east home, so it goes to the east. The meadows come last and take only what
            // the others leave.
            if (std::hypot(x - kWestHome.X, y - kWestHome.Y) < kHomeRadius) {
                id = west;
            } else if (std::hypot(x - kEastHome.X, y - kEastHome.Y) < kHomeRadius) {
                id = east;
            } else if (x < kHighlandEast && y > kHighlandSouth) {
                id = highland;
            } else if (RiverDistance(x, y, nullptr) < 3000.0f || LakeDistance(x, y) < kLakeRadius + 1500.0f) {
                id = valley;
            } else if (x > kWestMeadowWest && x < kHighlandEast && y > kWestMeadowSouth) {
                id = westMeadow;
            } else if (x > kEastMeadowWest && y < kEastMeadowNorth) {
                id = eastMeadow;
            }
            // Squares that match no test are not written and stay with territory 0.
            if (id != 0) territories.SetTerritoryIDAt(id, column, row);
        }
    }
    // Has to follow the painting, since it works on the finished grid.
    territories.Rebuild();
}

// A quest for the west: find the rock at the foot of the cliff.
void MakeSampleQuest(EGL::CGameLogic& logic) {
    // Giver and receiver are player numbers: the east gives the quest, the west gets it. Behaviour
    // parameters are texts matched by position, numbers included. The goal names the rock through
    // the shared constant kCliffRockName, so that the quest and the placed rock cannot drift apart
    // in spelling.
    EGL::CQuest quest;
    quest.QuestGiver = 2;
    quest.QuestReceiver = 1;
    quest.QuestTime = 600;
    quest.Description = "Find the rock at the foot of the cliff in the north.";
    quest.StartMessage = "Go north, to the highland's cliff.";
    quest.SuccessMessage = "Found.";
    EGL::CQuestBehavior goal("Goal_EntityFound");
    goal.Parameters = {kCliffRockName, "1"};
    EGL::CQuestBehavior reward("Reward_Prestige");
    reward.Parameters = {"10"};
    quest.Behaviors = {goal, reward};
    logic.GetQuestLoader()->InsertQuest("Q_FindTheRock", quest);
}

// A flight from the west's town over the river to the east's, with a line
// of text on the way.
void WriteSampleCutscene(const std::string& folder) {
    // Works with a manager of its own that starts out empty, so the file holds this one flight.
    // The folder must exist already; MakeSampleMap creates it first.
    ECam::CCutsceneManager cutscenes;
    cutscenes.CreateCutscene(kSampleCutsceneName);
    ECam::CCutscene* flight = cutscenes.FindCutscene(kSampleCutsceneName);
    if (flight == nullptr) Tw::ThrowFormattedError("Sample map: the cutscene could not be made");
    struct SKey {
        int32_t Turn;
        SPoint Eye;
        float EyeHeight;
        SPoint Target;
    };
    // The keys lie 80 turns apart. EyeHeight is passed on as the absolute height, not added to the
    // ground, so raising the land under the flight calls for a look at these numbers too.
    const SKey keys[] = {
        {0, {kWestHome.X - 2500.0f, kWestHome.Y - 3500.0f}, 5200.0f, kWestHome},
        {80, {9500.0f, 7000.0f}, 4800.0f, {12180.0f, 9300.0f}},
        {160, {14500.0f, 6500.0f}, 4600.0f, kLakeCentre},
        {240, {kEastHome.X - 1500.0f, kEastHome.Y - 4000.0f}, 5000.0f, kEastHome},
    };
    for (const SKey& key : keys) {
        auto* camera = new ECam::CCutsceneEventCamera();
        camera->SetTurn(key.Turn);
        camera->SetPosition({key.Eye.X, key.Eye.Y, key.EyeHeight});
        // The target's height is taken from the land, so the camera aims at the ground there even
        // when the land's shape changes.
        camera->SetLookAt({key.Target.X, key.Target.Y, GroundHeight(key.Target.X, key.Target.Y)});
        flight->AddEvent(camera);
    }
    auto* text = new ECam::CCutsceneEventText();
    // Turn 100 falls between the second key (80) and the third (160).
    text->SetTurn(100);
    text->Text = "The river runs between the two towns.";
    flight->AddEvent(text);
    if (!cutscenes.SaveCutscenes(Tw::CStr(folder.c_str()))) {
        Tw::ThrowFormattedError("Sample map: the cutscene could not be written into %s", folder.c_str());
    }
}

}  // namespace

void MakeSampleMap(EGL::CGameLogic& logic, const std::string& folder) {
    // Starts from an empty map of the full size; whatever the logic held before is replaced, so
    // this has to come before every other step.
    logic.CreateNewMap(EGL::SNewMapSize{kNodes, kNodes});
    ShapeSampleLand(logic);
    MakeSampleTerritories(logic);
    PlaceSampleWorld(logic);
    PlaceSampleClutter(logic);
    MakeSampleQuest(logic);

    EGL::CMapInfo info;
    info.Name = "Sample";
    info.Desc = "The sample map of the build's data: two towns on either side of a river valley.";
    // The size in nodes, as the map-info wizard stores it.
    info.SizeX = kNodes;
    // Nodes, not squares: 257, one more than the 256 squares.
    info.SizeY = kNodes;
    info.MaxPlayers = 2;
    const Tw::CIDManager* climates = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // Without a climate manager the zone is 0; unlike a missing terrain type, this does not end
    // the run.
    info.ClimateZone = climates != nullptr ? climates->GetIDByName("Generic") : 0;
    info.PlayerInfos[1].Name = Tw::CWStr("West");
    // The index is the player number, so slot 0 is left alone.
    info.PlayerInfos[2].Name = Tw::CWStr("East");
    // Enemies, as the map-info wizard stores relations (-2 to 2).
    info.PlayerInfos[1].Diplomacy[2] = -2;
    // A relation is stored once for each side, so both entries have to be set for the enmity to be
    // mutual.
    info.PlayerInfos[2].Diplomacy[1] = -2;
    info.StartGoods["G_Gold"] = 500;
    // Start positions in preview coordinates (0 to 1 across the map): the
    // two homes.
    info.StartPositions = {EGL::C2DVector(kWestHome.X / kWorldSize, kWestHome.Y / kWorldSize),
                           EGL::C2DVector(kEastHome.X / kWorldSize, kEastHome.Y / kWorldSize)};

    // Written as the editor saves a map (the form, a new GUID, the sound
    // points and the water-flow arrows included), with its two scripts and
    // its cutscene.
    std::error_code error;
    // Makes missing parent folders as well; a folder that is already there is no failure, so a run
    // can write over an earlier map.
    std::filesystem::create_directories(folder, error);
    SMapScripts scripts;
    scripts.Map = kGlobalScript;
    scripts.LocalMap = kLocalScript;
    CMapFolderSink sink(folder.c_str());
    WriteMapFiles(logic, sink, info, {}, &scripts, nullptr, {});
    // Separate from WriteMapFiles, as the cutscene lives in its own manager and not in the logic.
    WriteSampleCutscene(folder);
}

// Entering the root comes first, because the data folders are then searched from there. The change
// lasts beyond this call: a relative folder that is created later counts from the data root, not
// from where the program was started.
void MountSampleData(const std::string& dataRoot) {
    if (!Tw::SetCurrentDir(Tw::CStr(dataRoot.c_str()))) {
        Tw::ThrowFormattedError("Sample map: the data root %s cannot be entered", dataRoot.c_str());
    }
    Tw::RegisterArchiveCodecs();
    Tw::SetDataLevel(0);
    const int32_t level = Tw::FindDataFolder({});
    // A negative level means that no data folder was found; a valid one is handed on to the mount
    // below.
    if (level < 0) Tw::ThrowFormattedError("Sample map: no game data in %s", dataRoot.c_str());
    const Tw::SLanguageChoice language = Tw::ChooseLanguage();
    Tw::MountDataFileSystems(language.Language, level,
                             language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
}

void WriteSampleMap(const std::string& dataRoot, const std::string& mapFolder, const std::string& templatesFolder) {
    MountSampleData(dataRoot);
    // Declared before the logic is made, so it outlives it; the logic's init record is filled from
    // this object.
    GGlue::CGluePropsMgr typeData;
    typeData.LoadAll(false);
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    // Set after the record is filled, so that filling cannot overwrite it.
    init.TerritoryClaimsOff = 1;
    EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
    try {
        // The map must be written before the templates are made: MakeSampleTemplates calls
        // CreateNewMap on the same logic and so discards the map.
        MakeSampleMap(*logic, mapFolder);
        MakeSampleTemplates(*logic, templatesFolder);
    } catch (...) {
        // The logic is held by a plain pointer, so it is destroyed here by hand on a failure and
        // the same exception then goes on to the caller.
        logic->Destroy();
        throw;
    }
    logic->Destroy();
}

}  // namespace SampleMap
