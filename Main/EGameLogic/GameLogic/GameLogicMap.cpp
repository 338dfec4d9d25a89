// The game logic's maps: loading the logic's part of a map, its scripts,
// making a new map, and the preload hints of a map.

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Roads/LogicRoads.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/GameLogic/GameLogicSignals.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Streams/Stream.h"
#include "TwLib/System/Clock.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/System/InitCheckpoint.h"

namespace EGL {
namespace {

// Events posted to the net event queue when a map or a saved game is in place.
constexpr uint32_t kEventMapLoaded = 0x23002;
// The radius around a doubly marked square whose blocking is refreshed.
constexpr float kBlockingRefreshRadius = 3000.0f;
// Shallow-water resources keep this far apart (further in the Asian
// climate of the first add-on).
constexpr float kShallowWaterResourceSpacing = 400.0f;
constexpr float kShallowWaterResourceSpacingAsia = 600.0f;
// A map script larger than this is refused.
constexpr uint32_t kMaxMapScriptBytes = 64u << 20;
constexpr int32_t kCheckpointEvery = 50;

void MapLoadCheckpoint(int32_t step) { Tw::InitCheckpoint(g_GameLogicCheckpointSource, step, 0); }

Tw::IFileSystem& MapFileSystem() {
    Tw::IFileSystem* files = Tw::GetLogicMapFileSystem();
    return files != nullptr ? *files : *Tw::GetFileSystemMgr();
}

Tw::CStr MapFilePath(const Tw::CStr& folder, const char* name) {
    Tw::CStr path(folder);
    path += "\\";
    path += name;
    return path;
}

// Terrain and clutter come from the folder of a map archive, and from the
// map folder itself otherwise (a folder whose name has a dot included).
Tw::CStr MapDataFolder(Tw::IFileSystem& files, const Tw::CStr& path) {
    const Tw::SFileInfo info = files.GetFileInfo(path, 0, nullptr);
    if (!info.Exists || info.IsDirectory) return path;
    Tw::CStr folder = Tw::GetPathDirectory(path);
    while (folder.GetLength() > 0 && Tw::IsPathSeparator(folder[folder.GetLength() - 1])) {
        folder.SetLength(folder.GetLength() - 1);
    }
    return folder;
}

// Clears the map-loading flag however the load ends.
template <void (CGameLogic::*Set)(bool)>
class CLogicLoadFlag {
public:
    explicit CLogicLoadFlag(CGameLogic& logic) : m_Logic(logic) { (m_Logic.*Set)(true); }
    CLogicLoadFlag(const CLogicLoadFlag&) = delete;
    CLogicLoadFlag& operator=(const CLogicLoadFlag&) = delete;
    ~CLogicLoadFlag() { (m_Logic.*Set)(false); }

private:
    CGameLogic& m_Logic;
};
using CMapLoadingFlag = CLogicLoadFlag<&CGameLogic::SetMapLoading>;
using CMapEntitySetUpFlag = CLogicLoadFlag<&CGameLogic::SetSettingUpMapEntities>;

// Keeps the ground as the map holds it while its entities are set up: its
// buildings were levelled when they were placed, and levelling them again
// would bend the ground that later neighbours levelled around them, so the
// map would change at every load.
class CKeptGround {
public:
    explicit CKeptGround(CGameLogic& logic) : m_Logic(logic), m_Allowed(logic.AreTerrainChangesAllowed()) {
        m_Logic.SetTerrainChangesAllowed(false);
    }
    CKeptGround(const CKeptGround&) = delete;
    CKeptGround& operator=(const CKeptGround&) = delete;
    ~CKeptGround() { m_Logic.SetTerrainChangesAllowed(m_Allowed); }

private:
    CGameLogic& m_Logic;
    bool m_Allowed;
};

// Every entity of the slot table, slot by slot up to the highest used one
// when the step begins, with a checkpoint every 50 slots.  An entity that
// another makes meanwhile is not visited: its maker has set it up (a
// second set-up would enter it into the world twice).
template <class F>
void ForEachMapEntity(int32_t checkpoint, F&& visit) {
    CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    const int32_t highest = manager->GetHighestUsedSlot();
    for (int32_t i = 0; i <= highest; ++i) {
        if (CEntity* entity = manager->GetSlot(i).Item) visit(*entity);
        if (i % kCheckpointEvery == kCheckpointEvery - 1) MapLoadCheckpoint(checkpoint);
    }
}

// Blocks the type's area with the terrain blocking (kind 3): its outline
// when the type has one, else a square of its block size.
void BlockEntityTerrainArea(CLandscape& landscape, const CEntity& entity) {
    const CEntityProps* props = entity.GetTypeProps();
    if (props == nullptr || !props->UseTerrainBlocking) return;
    const std::vector<CBlockingRect>& areas = props->GetBlockingAreas();
    if (!areas.empty()) {
        landscape.BlockAreas(entity.GetPosition(), CAreaList(areas.data(), areas.size()), entity.Orientation,
                             CLandscapeBase::BlockingKindFull);
    } else if (props->BlockSize >= 1) {
        landscape.BlockSquare(entity.GetPosition(), props->BlockSize, CLandscapeBase::BlockingKindFull);
    }
}

}  // namespace

CGameLogicLandscape* CGameLogic::GetMapLandscape() const {
    // Asked for every square an editing tool reads or writes: the map's
    // own landscape class (final) is told by its type alone, which a
    // dynamic cast through the bases takes far longer to learn.
    ILogicLandscape* landscape = m_Landscape.get();
    if (landscape != nullptr && typeid(*landscape) == typeid(CGameLogicLandscape)) {
        return static_cast<CGameLogicLandscape*>(landscape);
    }
    return dynamic_cast<CGameLogicLandscape*>(landscape);
}

void CGameLogic::InstallLandscape(std::unique_ptr<CGameLogicLandscape> landscape) {
    // The old landscape and its signal go first.
    m_Landscape.reset();
    Tw::Connect(landscape->Get().GetBlockingRemovedSignal(), this, &CGameLogic::OnLandscapeBlockingRemoved);
    m_Landscape = std::move(landscape);
}

void CGameLogic::OnLandscapeBlockingRemoved(const C2DVector& position, float radius) {
    if (CGameLogicLandscape* landscape = GetMapLandscape()) {
        landscape->Get().UpdateAroundPosition(position, radius, kBlockingRefreshRadius);
    }
}

void CGameLogic::AnnounceMapSize() {
    const CLandscapeBase* landscape = m_Landscape != nullptr ? m_Landscape->GetLandscapeBase() : nullptr;
    const int32_t side = landscape != nullptr ? landscape->GetGrid().GetSide() : 0;
    EmitMapSize(side, side);
}

void CGameLogic::CreatePlayersOfMap() {
    if (m_MapProps == nullptr) m_MapProps = std::make_unique<CMapProps>();
    auto players = std::make_unique<CPlayerManager>();
    CPlayerManager* manager = players.get();
    SetPlayerManager(std::move(players));
    const int32_t count = std::clamp(m_MapProps->NumberOfPlayer, 0, CMapProps::kMaxPlayers);
    for (int32_t player = 1; player <= count; ++player) manager->AddPlayer(player);
}

void CGameLogic::PlaceShallowWaterResources() {
    CGameLogicLandscape* map = GetMapLandscape();
    const uint32_t type = m_LogicProperties != nullptr ? m_LogicProperties->GetShallowWaterResourceType() : 0;
    const CEntitiesProps* all = m_Init.EntitiesProps;
    const CEntityProps* props = all != nullptr && type != 0 ? all->GetProps(type) : nullptr;
    if (map == nullptr || props == nullptr) return;
    const CLogicConstantsEx1* ex1 = GetLogicConstantsEx1();
    const bool asia = ex1 != nullptr && ex1->ClimateZone != 0 && m_ClimateZone == ex1->ClimateZone;
    const float spacing = asia ? kShallowWaterResourceSpacingAsia : kShallowWaterResourceSpacing;
    const uint32_t mask = props->AccessCategory < 32 ? 1u << props->AccessCategory : 0u;
    const CTerritoryManager* territories = GetTerritories();
    const EPath::CGrid& grid = map->Get().GetGrid();
    for (int32_t row = 0; row < grid.GetSide(); ++row) {
        for (int32_t column = 0; column < grid.GetSide(); ++column) {
            if ((grid.GetCell(column, row) & EPath::CellShallowWater) == 0) continue;
            const C2DVector centre(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
            bool near = false;
            CNearbyEntityIteratorWithoutPredicate entities(centre, spacing, mask);
            while (!near && entities.Next()) near = entities.GetCurrent()->EntityType == type;
            if (near) continue;
            CEntityCreator creator;
            creator.EntityType = type;
            creator.Position = centre;
            const uint32_t territory =
                territories != nullptr ? territories->GetTerritoryIDAt(column, row) : kNoTerritory;
            creator.PlayerID = territories != nullptr ? territories->GetTerritoryPlayerID(territory) : 0;
            CreateEntity(creator, true);
        }
    }
}

bool CGameLogic::LoadMap(const Tw::CStr& path, const CMapInfo& info) {
    // 1. Old maps are refused before anything changes.
    Tw::SStopwatch watch;
    Tw::StartStopwatch(watch);
    if (info.Version < 2) throw Tw::CException("Invalid map format!", __FILE__, __LINE__);
    Tw::IFileSystem& files = MapFileSystem();

    // 2. Climate, path, flag, log.
    m_ClimateZone = info.ClimateZone;
    Tw::CStr mapPath(path);
    Tw::NormalizePath(mapPath);
    CMapLoadingFlag loading(*this);
    Tw::LogPrintf("Loading map %s.\n", mapPath.c_str());
    MapLoadCheckpoint(1);

    // 3. The data folder of terrain and clutter.
    const Tw::CStr dataFolder = MapDataFolder(files, mapPath);

    // 4. A new, empty landscape.
    Tw::SetFpuSinglePrecision();
    InstallLandscape(std::make_unique<CGameLogicLandscape>(*this));
    CLandscape& landscape = GetMapLandscape()->Get();
    MapLoadCheckpoint(2);

    // 5. The map data: entities are made while it is read.
    CLoader loader(info.Version);
    {
        const Tw::CStr mapDataPath = MapFilePath(mapPath, kMapDataFileName);
        std::unique_ptr<Tw::IStream> stream = files.OpenFile(mapDataPath, Tw::kOpenFlagsReadExisting);
        if (stream == nullptr) Tw::ThrowFormattedError("File not found: %s", mapDataPath.c_str());
        ReadMapData(loader, *stream, mapDataPath.c_str());
    }
    MapLoadCheckpoint(3);

    // 6. Territories.
    CTerritoryManager* territories = GetTerritories();
    if (territories != nullptr) ReadTerritoryFile(*territories, files, mapPath);
    MapLoadCheckpoint(4);

    // 7., 8. The terrain grids of the data folder.
    {
        const Tw::CStr terrainPath = MapFilePath(dataFolder, kTerrainDataFileName);
        std::unique_ptr<Tw::IStream> stream = files.OpenFile(terrainPath, Tw::kOpenFlagsReadExisting);
        if (stream == nullptr) Tw::ThrowFormattedError("File not found: %s", terrainPath.c_str());
        STerrainData terrain = ReadTerrainDataFile(*stream);
        landscape.SetTerrain(std::move(terrain.HiRes), std::move(terrain.LowRes));
    }
    MapLoadCheckpoint(5);

    // 9. - 11. Map size, clutter, water flow.
    AnnounceMapSize();
    if (m_ClutterRegions != nullptr) m_ClutterRegions->LoadFromDataFolder(files, dataFolder);
    ResetLogicRoadsForMap();
    if (CTerrainWaterFlow* flow = landscape.GetWaterFlow()) LoadMapWaterFlow(files, mapPath, *flow);
    MapLoadCheckpoint(6);

    // 12. Map properties and players.
    m_MapProps = loader.TakeReadMapProps();
    CreatePlayersOfMap();
    MapLoadCheckpoint(7);

    // 13. Claims, terrain blocking, region lists, the players' grids.
    const bool hasTerritoryGrid = territories != nullptr && territories->GetGridX() > 0 && territories->GetGridY() > 0;
    if (hasTerritoryGrid) territories->ResetClaims();
    landscape.RecomputeAllTerrainBlocking();
    RebuildRegionGrids();
    if (CPlayerManager* players = GetPlayers()) players->ResetEntityGrids();
    MapLoadCheckpoint(8);

    // 14. Every entity takes its type's properties and runs its command line,
    // on the ground as the map holds it.
    {
        CKeptGround kept(*this);
        CMapEntitySetUpFlag settingUp(*this);
        ForEachMapEntity(9, [](CEntity& entity) {
            entity.InitEntityFromProperties();
            if (entity.IsRegistered()) entity.RunScriptCommandLine();
        });
    }

    // 15. Pathfinding, ownership, shallow-water resources, terrain blocking
    // of the entities.
    landscape.FinishPathfindingUpdate();
    if (hasTerritoryGrid) territories->UpdateAfterMapLoad();
    PlaceShallowWaterResources();
    landscape.BeginPathfindingUpdate(false);
    ForEachMapEntity(10, [&landscape](CEntity& entity) { BlockEntityTerrainArea(landscape, entity); });
    landscape.FinishPathfindingUpdate();

    // 16. Set-up completed (a building's completion weapons come now).
    ForEachMapEntity(11, [](CEntity& entity) { entity.OnSetUpCompleted(); });

    // 17. The whole map refreshed.
    landscape.BeginPathfindingUpdate(false);
    landscape.RebuildBlockingInRect(CGridPosition(0, 0), CGridPosition(landscape.GetSizeX() - 1, landscape.GetSizeY() - 1));
    landscape.FinishPathfindingUpdate();
    MapLoadCheckpoint(12);

    // 18. A map without territories gets a grid of territory 0.
    if (territories != nullptr && !hasTerritoryGrid) {
        const uint32_t side = static_cast<uint32_t>(landscape.GetGrid().GetSide());
        territories->Reset(side, side);
    }

    // 19. Walls and roads.
    loader.BuildWalls();
    if (loader.HasRoadCreators()) loader.BuildRoads();
    MapLoadCheckpoint(13);

    // 20. The map's scripts and the start-of-game callbacks.
    if (m_Scripting != nullptr) {
        LoadMapScript(*m_Scripting, mapPath, true);
        LoadMapScript(*m_Scripting, mapPath, false);
        m_Scripting->CallSetDefaultValues();
        m_Scripting->CallNewGame();
    }
    MapLoadCheckpoint(14);

    // 21., 22. The map is in place.
    Tw::SetFpuSinglePrecision();
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        Tw::CEvent loaded(kEventMapLoaded);
        queue->PostEvent(loaded);
    }
    EmitMapLoaded();
    Tw::LogPrintf("Finished loading map %s.\n", mapPath.c_str());

    // 24. Quests.
    ReplaceQuestLoader().LoadMapQuests(files, mapPath);
    MapLoadCheckpoint(15);

    // 25.
    m_BetweenTurns = true;
    Tw::StopStopwatch(watch);
    Tw::LogPrintf("LoadMap() took %.3fs.\n", Tw::GetStopwatchSeconds(watch));
    return loader.GetEntitiesSucceeded() && loader.GetWallsSucceeded();
}

void CGameLogic::LoadMapScript(IScripting& scripting, const Tw::CStr& path, bool global) {
    Tw::IFileSystem& files = MapFileSystem();
    const Tw::CStr file = MapFilePath(path, global ? "MapScript.lua" : "LocalMapScript.lua");
    const auto refuseSize = [&file](uint64_t size) {
        if (size <= kMaxMapScriptBytes) return;
        Tw::ThrowFormattedError("The map script %s is too large (%llu bytes, at most %u)", file.c_str(),
                                static_cast<unsigned long long>(size), kMaxMapScriptBytes);
    };
    // The size the file system tells is checked before the file is opened
    // (an archive entry is unpacked when it is opened).
    const Tw::SFileInfo info = files.GetFileInfo(file, 0, nullptr);
    if (info.Exists) refuseSize(info.Size);
    std::unique_ptr<Tw::IStream> stream = files.OpenFile(file, Tw::kOpenFlagsReadQuiet);
    if (stream == nullptr) return;
    const uint64_t size = stream->GetSize();
    if (size == 0) return;
    refuseSize(size);
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    stream->Read(text.data(), static_cast<uint32_t>(size), 0);
    if (text[0] == '\0') return;
    if (global) {
        scripting.SetGlobalMapScript(text.data());
    } else {
        scripting.SetLocalMapScript(text.data());
    }
}

void CGameLogic::CreateNewMap(const SNewMapSize& size) {
    // 1. The landscape (an unsupported size throws before anything changes).
    Tw::SetFpuSinglePrecision();
    auto made = std::make_unique<CGameLogicLandscape>(*this, size.Width, size.Height);
    InstallLandscape(std::move(made));
    CLandscape& landscape = GetMapLandscape()->Get();

    // 2. Map properties and players.
    m_MapProps = std::make_unique<CMapProps>();
    CreatePlayersOfMap();

    // 3. Region lists, clutter, players' grids, the script's new game,
    // blocking.
    RebuildRegionGrids();
    if (m_ClutterRegions != nullptr) m_ClutterRegions->Reset();
    ResetLogicRoadsForMap();
    if (CPlayerManager* players = GetPlayers()) players->ResetEntityGrids();
    if (m_Scripting != nullptr) m_Scripting->CallNewGame();
    Tw::SetFpuSinglePrecision();
    landscape.RecomputeAllTerrainBlocking();
    landscape.FinishPathfindingUpdate();

    // 4. Territory 0 over the whole map; shallow-water resources.
    if (CTerritoryManager* territories = GetTerritories()) {
        const uint32_t side = static_cast<uint32_t>(landscape.GetGrid().GetSide());
        territories->Reset(side, side);
    }
    PlaceShallowWaterResources();

    // 5., 6.
    AnnounceMapSize();
    ReplaceQuestLoader();
}

void CGameLogic::CollectPreloadHints(SPreloadHints& hints) {
    const CEntitiesProps* entities = m_Init.EntitiesProps;
    const CEffectsProps* effects = m_Init.EffectsProps;
    hints.Resources.ClimateZone = m_ClimateZone;

    // 1., 2. The rules' types and every entity's type.
    if (m_LogicProperties != nullptr) {
        const std::vector<uint32_t>& preload = m_LogicProperties->GetEntityTypesToPreload();
        hints.EntityTypes.insert(hints.EntityTypes.end(), preload.begin(), preload.end());
    }
    if (const CEntityManager* manager = GetEntityManager()) {
        for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
            const CEntity* entity = manager->GetSlot(i).Item;
            if (entity != nullptr && (entity->GetAccessCategoryMask() & CLandscape::kBlockingEntitiesMask) != 0) {
                hints.EntityTypes.push_back(entity->EntityType);
            }
        }
    }

    // What the task lists use (their effects then join the closure).
    if (m_TaskListManager != nullptr) m_TaskListManager->CollectPreloadHints(hints);

    // 3. The closure: types add what they need until nothing grows.
    std::vector<bool> visitedEntities;
    std::vector<bool> visitedEffects;
    size_t entityCount = 0;
    size_t effectCount = 0;
    do {
        entityCount = hints.EntityTypes.size();
        effectCount = hints.EffectTypes.size();
        for (size_t i = 0; i < hints.EntityTypes.size(); ++i) {
            const uint32_t type = hints.EntityTypes[i];
            const Tw::CIDManager* ids = entities != nullptr ? entities->GetEntityTypeIDManager() : nullptr;
            CEntityProps* props = ids != nullptr && ids->IsValidID(type) ? entities->GetProps(type) : nullptr;
            if (props == nullptr) continue;
            if (type >= visitedEntities.size()) visitedEntities.resize(type + 1u, false);
            if (visitedEntities[type]) continue;
            visitedEntities[type] = true;
            const size_t before = hints.Resources.Effects.size();
            props->CollectResourceIDs(hints.Resources);
            hints.EffectTypes.insert(hints.EffectTypes.end(), hints.Resources.Effects.begin() + static_cast<std::ptrdiff_t>(before),
                                     hints.Resources.Effects.end());
            // Types named by the props join the closure, animations the hints.
            for (auto [from, to] : {std::pair{&hints.Resources.EntityTypes, &hints.EntityTypes},
                                    std::pair{&hints.Resources.Animations, &hints.Animations}}) {
                to->insert(to->end(), from->begin(), from->end());
                from->clear();
            }
        }
        for (size_t i = 0; i < hints.EffectTypes.size(); ++i) {
            const uint32_t type = hints.EffectTypes[i];
            const Tw::CIDManager* ids = effects != nullptr ? effects->GetEffectTypeIDManager() : nullptr;
            CEffectProps* props = ids != nullptr && ids->IsValidID(type) && type < effects->GetEffects().size()
                                      ? effects->GetEffects()[type]
                                      : nullptr;
            if (props == nullptr) continue;
            if (type >= visitedEffects.size()) visitedEffects.resize(type + 1u, false);
            if (visitedEffects[type]) continue;
            visitedEffects[type] = true;
            props->CollectResourceIDs(hints.Resources);
        }
    } while (hints.EntityTypes.size() != entityCount || hints.EffectTypes.size() != effectCount);

    // 4. The resource lists sorted without repeats.
    for (std::vector<uint32_t>* list :
         {&hints.Resources.Models, &hints.Resources.Sounds, &hints.Resources.Effects, &hints.EffectTypes}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

}  // namespace EGL
