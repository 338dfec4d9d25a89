#pragma once
// EGL::CGameLogic: the single game-logic object of the process.  It holds
// the synchronized state (turn clock, random source, entities and the parts
// other subsystems build), runs the turns of 100 ms, dispatches events and
// player commands to its handlers, queues the deferred script calls and
// deletes the objects queued for deletion at the end of each turn.
//
// Made by CreateGameLogic from the init record after the type data is
// loaded, deleted through Destroy.  The constructor fills the process-wide
// pointers (LogicPointers.h) and the entity services; the destructor clears
// them again.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/TurnClock.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/DeferredScriptCalls.h"
#include "EGameLogic/GameLogic/ExecuteTurnProfiling.h"
#include "EGameLogic/GameSetup/GameSetupApplication.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/System/Random16.h"

namespace Tw {
class CIDManager;
class CMemoryStream;
class IObject;
class ISerializer;
}  // namespace Tw

namespace EGL {

class CEntity;
class CEditingInterfaces;
class COccupationGrid;
class CLogicOccupationView;
class CLogicLandscapeForEntities;
class CEntityCreator;
class CGoodAmounts;
class CEntityManager;
class CEffectRegionArray;
class CEntityRegionGrids;
class CGameLogic;
class CGameLogicLandscape;
class CMapInfo;
class CMapProps;
class CGameLogicCommands;
class ICommandNeighbours;
class CLogicProperties;
class CLogicConstantsEx1;
class CNetEventTechnology;
class CPlayerManager;
class CPlayerStatus;
class CQuestLoader;
class CRectangleAreaDefinitionCache;
class CRegionInfo;
class CLogicServiceObjects;
class IEffectsDisplay;
class IEntitiesDisplay;
class IEntitiesSound;
class IGUIInterface;
class IOPEInterface;
class ISoundInterface;
class CSeasonsHandler;
class ISeasonsDisplay;
class CTechnologyCategories;
class CTechnologyTable;
class CTerritoryManager;
class IEditingInterfaces;
class IEntitiesEditing;
class IPlayerServices;
class IScriptState;
class ITerritoryWorld;

using IEventHandler = IHandler<Tw::CEvent>;

// Source identifier of the constructor's start-up checkpoints; the line
// argument is the construction step (1 to 15).
extern const char* const g_GameLogicCheckpointSource;  // "Main/EGameLogic/Src/EGL_GameLogicImpl"

// Where a saved logic state goes: a store of named byte streams (the editor
// passes a data-archive creator).
class ISaveSink {
public:
    virtual ~ISaveSink() = default;
    // Keeps the stream's bytes under the name; false when that failed.
    virtual bool Store(const char* name, Tw::CMemoryStream& stream) = 0;
};

// The size of a new map in squares.
struct SNewMapSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// What the display should load before it shows a map: the entity and effect
// types the map needs and the resources of their types.
struct SPreloadHints {
    std::vector<uint32_t> EntityTypes;
    std::vector<uint32_t> EffectTypes;
    SPreloadResourceIDs Resources;
    // What the task lists name besides effects and sounds.
    std::vector<uint32_t> Animations;
    std::vector<uint32_t> Goods;
};

// The logic as the display, the sound, the AI and the editor see it.
class IGameLogic : public Tw::IPostEvent {
public:
    virtual void Destroy() = 0;

    // Null until a map is loaded or made.
    virtual ILogicLandscape* GetLandscape() const = 0;
    virtual IPlayerManager* GetPlayerManager() const = 0;
    virtual ILogicPart* GetTerritoryManager() const = 0;
    virtual IWeatherHandler* GetWeatherHandler() const = 0;
    virtual CAnimsProps* GetAnimsProps() const = 0;

    virtual void ExecuteTurn() = 0;
    virtual void WriteProfilingReport(char* buffer, uint32_t size) const = 0;
    virtual void ResetProfiling() = 0;
    // 0 when there is no turn clock.
    virtual uint32_t GetCurrentTurn() const = 0;
    virtual CGameLogic* GetGameLogic() = 0;
    virtual void DumpMessageTracer() const = 0;
    virtual void DeleteQueuedObjects() = 0;
    virtual uint32_t GetExtraNumber() const = 0;
};

class CGameLogic final : public IGameLogic, public ILogicForEntities {
public:
    CGameLogic(const CGameLogic&) = delete;
    CGameLogic& operator=(const CGameLogic&) = delete;
    ~CGameLogic() override;

    // --- IGameLogic ----------------------------------------------------------
    void Destroy() override { delete this; }
    ILogicLandscape* GetLandscape() const override { return m_Landscape.get(); }
    IPlayerManager* GetPlayerManager() const override { return m_PlayerManager.get(); }
    ILogicPart* GetTerritoryManager() const override { return m_TerritoryManager.get(); }
    IWeatherHandler* GetWeatherHandler() const override { return m_WeatherHandler.get(); }
    CAnimsProps* GetAnimsProps() const override { return m_Init.AnimsProps; }
    void ExecuteTurn() override;
    void WriteProfilingReport(char* buffer, uint32_t size) const override;
    void ResetProfiling() override;
    uint32_t GetCurrentTurn() const override { return m_TurnClock != nullptr ? m_TurnClock->CurrentTurn : 0; }
    CGameLogic* GetGameLogic() override { return this; }
    void DumpMessageTracer() const override;
    void DeleteQueuedObjects() override;
    uint32_t GetExtraNumber() const override { return m_ExtraNumber; }

    // --- events ----------------------------------------------------------------
    // Adds to the logic's handler table (the table owns the handler).
    void AddHandler(uint32_t eventId, IEventHandler* handler);
    // Runs every handler of the event's id, collected before the first is
    // called.  A net event whose sender slot is negative, or positive and
    // not the setup slot of its player, is dropped.  The caller keeps the
    // event.
    void PostEvent(Tw::CEvent& event) override;
    const THandlerTable<IEventHandler>& GetHandlers() const { return m_Handlers; }

    // --- time and random ---------------------------------------------------------
    CTurnClock* GetTurnClock() const { return m_TurnClock.get(); }
    // The game time in seconds and milliseconds.
    double GetTime() const;
    int32_t GetTimeMs() const;
    // The random source of every synchronized draw; traces the draw with
    // the caller's text (a text that lives as long as the process).
    Tw::CRandom16& GetRandom16(const char* caller);
    const Tw::CRandom16& GetRNG() const { return m_RNG; }
    bool IsBetweenTurns() const { return m_BetweenTurns; }
    const CExecuteTurnProfiling& GetProfiling() const { return *m_Profiling; }

    // --- entities ------------------------------------------------------------------
    // A new meta-formation of the meta-formation manager: its ID, 0 when the
    // logic has no such manager (or it is full).
    uint32_t CreateMetaFormation();
    // An entity of the creator's type made through the class factory and set
    // up from the creator (and, when asked, from its type's properties);
    // its identifier, 0 when the type has no properties or no slot is free.
    uint32_t CreateEntity(const CEntityCreator& creator, bool initFromProperties);
    // The entity when the identifier is in use and it belongs to the player.
    CEntity* GetOwnedEntity(uint32_t entityId, int32_t playerId) const;

    // --- hurting, capturing and changing owners (GameLogicHurt.cpp) -------
    // The attacker (null: none) hurts the victim: the AI, the victim, both
    // players and the scripts are told, and kills are counted.
    void HurtEntity(CEntity* attacker, CEntity& victim, int32_t damage);
    void DealDamage(CEntity* attacker, CEntity& target, int32_t points) override { HurtEntity(attacker, target, points); }
    // The new entity's ID; 0 when the captured entity refuses.
    uint32_t CaptureEntity(CEntity& captor, CEntity& captured) override;
    // 0 for an ID not in use; the ID itself when the player does not exist
    // or owns the entity already; else the ID of the re-created entity.
    uint32_t ReassignEntityToPlayer(uint32_t entityId, int32_t player) override;
    uint32_t RecreateLeaderForPlayer(CEntity& leader, int32_t player);
    // The ID unchanged for a missing player; 0 for ID 0 or no entity.
    uint32_t ChangeSettlerPlayerID(uint32_t entityId, int32_t player);
    // The entity made anew for the player with its state kept; 0 when none
    // could be made.
    uint32_t RecreateEntity(CEntity& entity, int32_t player);

    // --- converting a unit to another type (GameLogicConvert.cpp) ---------
    bool CanConvertEntity(uint32_t entityId, int32_t player, uint32_t newType, bool useTypeQuery, bool force);
    // The new entity's ID, 0 when the entity may not be converted.
    uint32_t ConvertEntityType(uint32_t entityId, int32_t player, uint32_t newType, bool force);
    // The player's idle unit (unless the query is skipped) of a type the
    // siege cart's behavior lists as its source.
    bool CanConvertToSiegeType(uint32_t entityId, int32_t player, uint32_t newType, bool skipQuery);
    uint32_t ConvertToSiegeType(uint32_t entityId, int32_t player, uint32_t newType, bool skipQuery);

    // --- placing buildings and buying units (GameLogicPlacement.cpp) -------
    // The result codes of PlaceBuilding.
    enum EPlaceResult : int32_t {
        PLACE_OK = 0,
        PLACE_NO_PLAYER = 1,
        PLACE_CANNOT_AFFORD = 2,
        PLACE_BAD_PLACE = 3,
        PLACE_WORKER_LIMIT = 4,
        PLACE_NO_FERTILE_SOIL = 5,
        PLACE_SECOND_CATHEDRAL = 6,
        PLACE_NO_RESULT = 8,
    };
    // Appends the territory price at the position in gold.
    void AddTerritoryPrice(CGoodAmounts& costs, const C2DVector& position) const;
    bool CanAffordEntityType(uint32_t type, int32_t player, const C2DVector& position, uint32_t building) const;
    void PayForEntityType(uint32_t type, int32_t player, const C2DVector& position, uint32_t building) const;
    uint32_t PlaceBuilding(int32_t player, uint32_t otherEntity, uint32_t type, const C2DVector& position,
                           float orientation, int32_t& result, uint32_t placementFlags, bool ignoreCosts,
                           bool ignorePlacement, bool ignoreWorkerLimit);
    uint32_t CreateEntityAtBuilding(uint32_t type, uint32_t building);
    uint32_t BuyEntityAtPosition(uint32_t type, int32_t player, const C2DVector& position);
    uint32_t ReplaceBuilding(int32_t player, CEntity& building);

    // --- battalions (GameLogicBattalion.cpp) ----------------------------------
    // A "U_MilitaryLeader" with soldiers of the type at the position: the
    // leader's ID, 0 when none was made.
    uint32_t CreateBattalion(uint32_t soldierType, const C2DVector& position, float orientation, int32_t player,
                             int32_t soldierCount, bool testPlacement) override;
    // A "U_MilitaryLeader" for the entity's soldiers in use (the entity
    // gives them up); its ID, 0 when no place or no leader was found.
    uint32_t FormBattalion(CEntity& entity, const std::vector<uint32_t>& soldiers);
    // Takes the object: it is deleted at the end of the turn.  Objects are
    // deleted in the order they were queued, each once.
    void QueueObjectForDeletion(Tw::IObject* object);
    uint32_t GetQueuedObjectCount() const { return static_cast<uint32_t>(m_DeletionQueue.size()); }
    uint32_t GetEntityLifeTimeCRC() const { return m_EntityLifeTimeCRC; }
    uint32_t GetCurrentEntityID() const { return m_CurrentEntityID; }
    // The spatial index of the entities (the global grid and the players'),
    // and the counters of the changes the display batches per region.
    CEntityRegionGrids& GetEntityRegionGrids() const { return *m_RegionGrids; }
    CRegionInfo& GetRegionInfo() const;
    // Sizes every region grid for the current landscape (empty without
    // one), and takes every live effect into the effect regions; made
    // before the entities of a new or loaded map enter them.
    void RebuildRegionGrids();
    // The effects by region (installed as the effects' region index).
    CEffectRegionArray& GetEffectRegionArray() const { return *m_EffectRegions; }
    // The moving entities by square, sized with the region grids.
    COccupationGrid& GetOccupationGrid() const { return *m_OccupationGrid; }

    // --- ILogicForEntities -----------------------------------------------------------
    uint32_t GetClimateZone() const override { return m_ClimateZone; }
    void QueueEntityForDeletion(CEntity* entity) override;
    void SetCurrentEntity(uint32_t id, CEntity* entity) override;
    uint32_t CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) override;
    uint32_t CreateEffectFromCreator(const CEffectCreator& creator) override;
    void SetEffectPlacement(uint32_t effectId, const C2DVector& position, float height) override;
    void RemoveEffect(uint32_t effectId) override;
    int32_t GetResourceWaterFlag(const CEntity& entity) const override;
    void CallScriptCallback(const char* name, int32_t count, int32_t a, int32_t b, int32_t c, bool deferred) override;
    void CallScriptCallback4(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, bool deferred) override;
    void CallScriptCallback5(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                             bool deferred) override;
    uint32_t SplitOffSoldiers(CEntity& leader, const std::vector<uint32_t>& soldiers) override {
        return FormBattalion(leader, soldiers);
    }
    const CWeather* GetActiveWeather() const override;
    bool IsGoodTypeGrowing(uint32_t good) const override;
    bool AreTerrainChangesAllowed() const override { return !m_TerrainChangesOff; }
    // Off while the entities of a loaded map are set up: they stand on the
    // ground the map was saved with.
    void SetTerrainChangesAllowed(bool allowed) { m_TerrainChangesOff = !allowed; }

    // --- script calls ------------------------------------------------------------------
    // The two script states (the same one in the editor); null when absent.
    IScriptState* GetGlobalScript() const { return m_GlobalScript.get(); }
    IScriptState* GetLocalScript() const { return m_LocalScript.get(); }
    // The scripting object (null when the parts made none).
    IScripting* GetScripting() const { return m_Scripting.get(); }
    // Deferred calls, run in the local state at the end of the turn.
    void QueueScriptCall(const char* name, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0, int32_t i4 = 0,
                         int32_t i5 = 0, int32_t i6 = 0, int32_t i7 = 0, int32_t i8 = 0);
    void QueueScriptCallWithText(const char* name, const char* text, int32_t i1, int32_t i2, int32_t i3);
    void QueueScriptCallWithFloats(const char* name, int32_t i1, int32_t i2, int32_t i3, float f1,
                                   float f2) override;
    void QueueScriptCallSixWithFloats(const char* name, const int32_t (&integers)[6], float f1, float f2);
    void QueueScriptText(const char* text);
    void FlushScriptCalls();
    const CDeferredScriptCalls& GetDeferredScriptCalls() const { return m_ScriptCalls; }

    // --- parts made with a map ------------------------------------------------------------
    void SetLandscape(std::unique_ptr<ILogicLandscape> landscape);
    // The players also become the entities' players.
    void SetPlayerManager(std::unique_ptr<IPlayerManager> players);
    void ReplaceWeatherHandler(std::unique_ptr<IWeatherHandler> weather);
    // The calendar and the monthly weather (null when the parts made
    // another kind), and what the display reads of them (null likewise).
    CSeasonsHandler* GetSeasonsHandler() const;
    ISeasonsDisplay* GetSeasonsDisplay() const { return m_SeasonsDisplay.get(); }
    void SetClimateZone(uint32_t zone) { m_ClimateZone = zone; }
    // The wall manager (null while the logic has none).
    ILogicPart* GetWallManager() const { return m_WallManager.get(); }
    // The map's properties, as a map file carries them (null until a map
    // is made or loaded).
    CMapProps* GetMapProps() const { return m_MapProps.get(); }
    void SetMapProps(std::unique_ptr<CMapProps> props);
    bool IsMapLoading() const { return m_MapLoading; }
    void SetMapLoading(bool loading) { m_MapLoading = loading; }
    // While a loaded map's entities take their types' properties: what
    // they would make of their own then waits for their set-up to complete.
    bool IsSettingUpMapEntities() const { return m_SettingUpMapEntities; }
    void SetSettingUpMapEntities(bool settingUp) { m_SettingUpMapEntities = settingUp; }
    // The map's quests; null until a map is loaded or made.
    CQuestLoader* GetQuestLoader() const { return m_QuestLoader.get(); }
    // A new, empty quest loader in place of the old one.
    CQuestLoader& ReplaceQuestLoader();

    // --- maps (GameLogicMap.cpp) -----------------------------------------------------------
    // Loads the logic's part of a map: the map data, the territories, the
    // terrain, the clutter, the water flow, the quests and the two map
    // scripts, all through the map file system (Tw::GetLogicMapFileSystem).
    // The path names the map folder; when it names a file (a map archive),
    // the terrain and the clutter are read from the folder the file is in.
    // A Version below 2 throws Tw::CException "Invalid map format!" before
    // anything changes; a missing "MapData.xml", territory or terrain file
    // and bad files throw the readers' exceptions.  Missing water flow,
    // quests and scripts are skipped.  Answers whether every object of the
    // map data could be built.
    bool LoadMap(const Tw::CStr& path, const CMapInfo& info);
    // "MapScript.lua" (global) or "LocalMapScript.lua" (local) of the map
    // folder, run through the scripting object; a missing or empty file is
    // skipped.
    void LoadMapScript(IScripting& scripting, const Tw::CStr& path, bool global);
    // An empty world of the size: landscape, map properties, players 1 to 8,
    // territory grid, quests.  An unsupported size throws Tw::CException
    // before anything changes.
    void CreateNewMap(const SNewMapSize& size);
    // Every square of shallow water without the logic properties'
    // ShallowWaterResourceType within 400 world units (600 in the first
    // add-on's Asian climate) gets one at its centre, of the owner of the
    // square's territory.
    void PlaceShallowWaterResources();
    // Adds the types the map needs and their resources to the hints.
    void CollectPreloadHints(SPreloadHints& hints);
    CGameLogicLandscape* GetMapLandscape() const;
    // The editing facades, made on the first call (GameLogicEditing.cpp);
    // the Ex form answers the entity facade.
    IEditingInterfaces* GetEditingInterfaces();
    IEntitiesEditing* GetEditingInterfacesEx();
    // Null when the parts made none.
    IClutterRegionArray* GetClutterRegionArray() const { return m_ClutterRegions.get(); }

    // --- saved state (GameLogicSave.cpp) -------------------------------------------------------
    // Writes the synchronized state as its sixteen files into the sink: the
    // logic's files in the lean binary form when form is set, else in XML;
    // binaryOption is handed to their writers.  False, writing nothing,
    // inside a turn; false when a file could not be written or the sink did
    // not take it.
    bool Save(ISaveSink& sink, bool form, bool binaryOption);
    // Reads the files of a saved state through the saved-game file system
    // (Tw::GetLogicSaveGameFileSystem) into this logic, which must be fresh
    // (no map, no entities).  False when a file is missing or ends early
    // (what was read stays: the caller discards the logic); other reading
    // errors throw.  The path is not read.
    bool Load(const Tw::CStr& path, bool readerOption);
    // The CRC of the synchronized state into the accumulator; answers it.
    uint32_t* ComputeStateChecksum(uint32_t* accumulator) const;

    // --- stored values (GameLogicPersistence.cpp) ------------------------------------------
    // The logic's own members at the start of its saved block, in this
    // order and each optional when read: GlobalInvulnerability, IsFoWActive,
    // the random source ("RNG") and the effect regions
    // ("EffectRegionArray").
    void SerializePersistentMembers(Tw::ISerializer* serializer);

    // --- flags ----------------------------------------------------------------------------
    bool GlobalInvulnerability = false;
    bool IsFoWActive = true;
    bool GetReservationPrioritiesOff() const { return m_ReservationPrioritiesOff; }
    bool GetTerritoryClaimsOff() const { return m_TerritoryClaimsOff; }
    bool AreScriptCommandsAllowed() const { return m_ScriptCommandsAllowed; }
    void SetScriptCommandsAllowed(bool allowed) { m_ScriptCommandsAllowed = allowed; }
    // The game setup's network flag.
    bool IsNetworkGame() const { return m_IsNetworkGame; }
    void SetNetworkGame(bool network) { m_IsNetworkGame = network; }

    // --- game setup (GameLogicSetup.cpp) ---------------------------------------------------
    // Copies the setup into the logic and applies it to the random source, the
    // players and the scripts (see GameSetupApplication.h); throws
    // Tw::CException, changing nothing, for a setup that cannot be applied.
    void ApplyGameSetup(const CGameSetup& setup);
    // The logic's copy: one closed slot until a setup is applied, then the
    // applied one with the drawn player numbers.
    const CGameSetup& GetGameSetup() const { return m_GameSetup.Get(); }
    const CLogicProperties* GetLogicProperties() const { return m_LogicProperties.get(); }
    const CTechnologyTable* GetTechnologyTable() const { return m_Technologies.get(); }
    const SGameLogicInit& GetInitRecord() const { return m_Init; }

    // --- players and territories (GameLogicPlayers.cpp) ----------------------------------
    // The player manager and the territory manager as what they are; null
    // while the logic holds none (or another kind).
    CPlayerManager* GetPlayers() const;
    CTerritoryManager* GetTerritories() const;
    // The logic's slot on the status's technology signal: a researched
    // technology calls "GameCallback_Feedback_OnTechnologyResearched" in the
    // local state and posts the feedback event 0x23013.
    void ConnectTechnologySignal(CPlayerStatus& status);

    // --- service objects (Services/LogicServiceObjects.cpp) ---------------------------------
    // What the editor, the display, the sound and the task-list tooling
    // read of the logic; made on the first call, they live as long as the
    // logic.
    CLogicServiceObjects& GetServiceObjects();
    IGUIInterface* GetGUIInterface();
    IOPEInterface* GetOPEInterface();
    IEntitiesDisplay* GetEntitiesDisplay();
    IEffectsDisplay* GetEffectsDisplay();
    IEntitiesSound* GetEntitiesSound();
    ISoundInterface* GetSoundInterface();

    // The process-wide one (null while none exists).
    static CGameLogic* Get();

private:
    friend CGameLogic* CreateGameLogic(const SGameLogicInit& init);
    explicit CGameLogic(const SGameLogicInit& init);

    void RegisterHandlers();
    void MixIntoEntityLifeTimeCRC(uint32_t id);
    // The steps both conversions share: a new entity of the type in the
    // old one's place with its goods, share of health and leader; the new
    // one receives 0x200FF with the value, the leader the order.
    uint32_t ReplaceByType(uint32_t entityId, int32_t player, uint32_t newType, int32_t convertedValue,
                           uint32_t leaderOrder);
    // The map parts of LoadMap and CreateNewMap (GameLogicMap.cpp).
    void InstallLandscape(std::unique_ptr<CGameLogicLandscape> landscape);
    void CreatePlayersOfMap();
    // The map-size signal with the blocking grid's side.
    void AnnounceMapSize();
    void OnLandscapeBlockingRemoved(const C2DVector& position, float radius);
    // The saved state's parts (GameLogicSave.cpp).
    void SerializeLogicBlock(Tw::ISerializer* serializer);
    void TearDown();
    void PublishTypeData();
    void CreateFixedIDManagers();
    void ClearPublished();
    void InstallPlayerServices();
    void RemovePlayerServices();
    void OnTechnologyResearched(const CNetEventTechnology& event);

    SGameLogicInit m_Init;
    CGameLogicParts& m_Parts;

    // Owned parts, in the order of the construction.
    std::unique_ptr<ISeasonsHandler> m_SeasonsHandler;
    std::unique_ptr<ISeasonsDisplay> m_SeasonsDisplay;
    std::unique_ptr<Tw::CIDManager> m_NeedIDs;
    std::unique_ptr<CExecuteTurnProfiling> m_Profiling;
    std::unique_ptr<CLogicProperties> m_LogicProperties;
    CEntityManager* m_EntityManager = nullptr;
    std::unique_ptr<CEntityRegionGrids> m_RegionGrids;
    std::unique_ptr<ILogicPart> m_RoadManager;
    std::unique_ptr<IEffectManager> m_EffectManager;
    std::unique_ptr<CEffectRegionArray> m_EffectRegions;
    std::unique_ptr<CLogicOccupationView> m_OccupationView;  // before the grid, which points to it
    std::unique_ptr<CLogicLandscapeForEntities> m_LandscapeForEntities;  // the entities' landscape
    std::unique_ptr<COccupationGrid> m_OccupationGrid;
    std::unique_ptr<IMetaFormationManager> m_MetaFormationManager;
    std::unique_ptr<ILogicPart> m_WallManager;
    std::unique_ptr<ILogicPart> m_TerritoryManager;
    std::unique_ptr<CTurnClock> m_TurnClock;
    std::unique_ptr<CRectangleAreaDefinitionCache> m_AreaCache;
    std::unique_ptr<ILogicPart> m_AnimationSets;
    std::unique_ptr<ITaskListSource> m_TaskListManager;
    std::unique_ptr<IScriptState> m_GlobalScript;
    std::unique_ptr<IScriptState> m_LocalScript;
    std::unique_ptr<Tw::IPostEvent> m_ScriptTriggerSystem;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_FixedIDManagers;  // attachment types ... logger tasks
    std::unique_ptr<CTechnologyCategories> m_TechnologyCategories;
    std::unique_ptr<CTechnologyTable> m_Technologies;
    std::unique_ptr<IWeatherHandler> m_WeatherHandler;
    std::unique_ptr<CGameLogicCommands> m_Commands;
    std::unique_ptr<ICommandNeighbours> m_CommandNeighbours;  // installed while no other is
    std::unique_ptr<IScripting> m_Scripting;
    // Made with a map.
    std::unique_ptr<ILogicLandscape> m_Landscape;
    std::unique_ptr<IPlayerManager> m_PlayerManager;
    std::unique_ptr<CMapProps> m_MapProps;
    std::unique_ptr<CQuestLoader> m_QuestLoader;
    std::unique_ptr<IClutterRegionArray> m_ClutterRegions;

    THandlerTable<IEventHandler> m_Handlers;
    Tw::CRandom16 m_RNG;
    std::vector<Tw::IObject*> m_DeletionQueue;
    std::set<Tw::IObject*> m_Queued;  // what m_DeletionQueue holds
    CDeferredScriptCalls m_ScriptCalls;

    uint32_t m_EntityLifeTimeCRC = 0xFFFFFFFFu;
    uint32_t m_CurrentEntityID = 0;
    uint32_t m_ClimateZone = 0;
    uint32_t m_ExtraNumber = 0;
    bool m_ReservationPrioritiesOff = false;
    bool m_MapLoading = false;
    bool m_SettingUpMapEntities = false;
    bool m_BetweenTurns = true;
    bool m_TerritoryClaimsOff = false;
    bool m_TerrainChangesOff = false;
    bool m_ScriptCommandsAllowed = false;
    bool m_IsNetworkGame = false;
    CGameLogicSetup m_GameSetup;
    // What the players and the territories reach the logic through.
    std::unique_ptr<IPlayerServices> m_PlayerServices;
    std::unique_ptr<ITerritoryWorld> m_TerritoryWorld;
    std::unique_ptr<CEditingInterfaces> m_EditingInterfaces;
    std::unique_ptr<CLogicServiceObjects> m_ServiceObjects;
};

// Makes the logic when none exists; answers the process-wide one in every
// case.
CGameLogic* CreateGameLogic(const SGameLogicInit& init);
inline CGameLogic* GetGameLogic() { return CGameLogic::Get(); }

}  // namespace EGL
