// The game logic object: construction and destruction in their fixed
// orders, the process-wide pointers, the parts made with a map, entities
// and the deletion queue.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicCommandNeighbours.h"

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"
#include "EGameLogic/Services/LogicServiceObjects.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/GameLogic/LogicOccupationView.h"
#include "EGameLogic/GameLogic/LogicLandscapeForEntities.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Effects/EffectRegionArray.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Services/LogicSeasonsDisplay.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/System/Registry.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

const char* const g_GameLogicCheckpointSource = "Main/EGameLogic/Src/EGL_GameLogicImpl";

namespace {

CGameLogic* g_GameLogic = nullptr;
CGameLogic* g_CreatedGameLogic = nullptr;  // the creation function's own pointer
SLogicPointers g_LogicPointers;
// Answered by GetGameLogicParts while no other parts are installed.
CGameLogicParts g_DefaultGameLogicParts;
// Where the logic's feedback to the player's interface goes.
CNetEventPoster g_NetEventPoster;
CGameLogicParts* g_GameLogicParts = nullptr;
// The logic whose entities are being deleted as it tears down.
const CGameLogic* g_TearingDownLogic = nullptr;

// Keys of the ID managers the logic makes and looks up.
constexpr uint32_t kLogicNeedsKey = 0x2EC2AC65u;
constexpr uint32_t kLogicAnimSetsKey = 0x56AF6ECDu;
constexpr uint32_t kLogicTaskListsKey = 0x044356DDu;
constexpr uint32_t kLogicHeroAbilitiesKey = 0xC8B72CBDu;

// Called once a construction step is done, so the last number recorded names the last step that
// finished, not the one in progress.
void GameLogicCheckpoint(int32_t step) { Tw::InitCheckpoint(g_GameLogicCheckpointSource, step, 0); }

Tw::CIDManager* GameLogicIDManager(uint32_t key) { return Tw::GetIDManagerByKey(key); }

// The constructor installs this as the random getter, so that code without a logic pointer still
// draws from the logic's own source and its draws are traced with the caller's text.
Tw::CRandom16& GameLogicRandom16(const char* caller) {
    if (g_GameLogic != nullptr) return g_GameLogic->GetRandom16(caller);
    static Tw::CRandom16 s_Stray;  // never reached while the getter is installed
    return s_Stray;
}

// The game-specific part of an entity: its extension handle.
class CEntityGameSpecifics {
public:
    explicit CEntityGameSpecifics(uint32_t entityId) : EntityID(entityId) {}
    uint32_t EntityID;
};

// The handle is the object's address cast to an integer. The object must be freed through
// DestroyEntityGameSpecifics, which casts it back to the same type; any other way of releasing the
// handle would leak it.
uintptr_t CreateEntityGameSpecifics(CEntity& entity) {
    return reinterpret_cast<uintptr_t>(new CEntityGameSpecifics(entity.GetID()));
}

void DestroyEntityGameSpecifics(uintptr_t handle) { delete reinterpret_cast<CEntityGameSpecifics*>(handle); }

// A player's own region grid, kept by the player manager.
CEntityRegionArray* LogicPlayerRegionGrid(int32_t player) {
    // Null when there is no logic, when no player manager is set yet, or when the player's region
    // lists are not a CEntityRegionArray. The grid is looked up anew on each call because the
    // player manager can be replaced with a map.
    const CGameLogic* logic = CGameLogic::Get();
    CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    return players != nullptr ? Tw::Downcast<CEntityRegionArray>(players->GetRegionEntityLists(player)) : nullptr;
}

void InstallEntityGameHooks() {
    SEntityHooks hooks;
    hooks.Create = &CreateEntityGameSpecifics;
    hooks.Destruction = &DestroyEntityGameSpecifics;
    SetEntityHooks(hooks);
}

}  // namespace

// The record lives as long as the process, but its fields do not: ClearPublished resets them when
// a logic goes. Read a field when it is needed instead of keeping a copy across logics.
const SLogicPointers& GetLogicPointers() { return g_LogicPointers; }
SLogicPointers& GetMutableLogicPointers() { return g_LogicPointers; }

// Answers the previous parts so that a caller can put them back; null returns to the default
// parts. A logic binds the parts in force when it is constructed, so a swap affects the logics
// made after it, not a living one. The parts are not owned here.
CGameLogicParts* SetGameLogicParts(CGameLogicParts* parts) {
    CGameLogicParts* previous = g_GameLogicParts;
    g_GameLogicParts = parts;
    return previous;
}

CGameLogicParts& GetGameLogicParts() {
    return g_GameLogicParts != nullptr ? *g_GameLogicParts : g_DefaultGameLogicParts;
}

CGameLogic* CGameLogic::Get() { return g_GameLogic; }

// The init record is ignored when a logic exists already. When the constructor throws, the
// exception passes through to the caller and the next call can try again, since TearDown has
// cleared the process-wide pointer by then.
CGameLogic* CreateGameLogic(const SGameLogicInit& init) {
    if (g_GameLogic == nullptr) {
        // A logic reads its task lists and tables from the data, which
        // nothing changes meanwhile: each folder on the way is checked once.
        Tw::CFileLookupBurst burst;
        g_CreatedGameLogic = new CGameLogic(init);
        // Installed after the constructor has returned, so entities made from here on get their
        // game-specific handle.
        InstallEntityGameHooks();
    }
    return g_GameLogic;
}

// --- construction ---------------------------------------------------------------

CGameLogic::CGameLogic(const SGameLogicInit& init) : m_Init(init), m_Parts(GetGameLogicParts()) {
    SLogicPointers& published = g_LogicPointers;
    try {
        // 1. Initial values; the embedded seasons handler.
        m_SeasonsHandler = m_Parts.CreateSeasonsHandler();
        // The display object keeps to the concrete calendar, so it is made just when the parts
        // supplied a CSeasonsHandler. Its member is declared after the handler's, which means that
        // it is destroyed first.
        if (const CSeasonsHandler* seasons = GetSeasonsHandler()) {
            m_SeasonsDisplay = std::make_unique<CSeasonsDisplay>(*seasons);
        }
        Tw::SetFpuSinglePrecision();
        m_TerritoryClaimsOff = init.TerritoryClaimsOff != 0;
        m_ExtraNumber = init.ExtraNumber;
        m_ScriptCommandsAllowed = Tw::IsDevelopmentMachine();
        ResetScriptFunctionState();
        GameLogicCheckpoint(1);

        // 2. The needs.
        m_NeedIDs = std::make_unique<Tw::CIDManager>(kLogicNeedsKey);
        published.Needs = m_NeedIDs.get();
        CStaticNeedID::GetList().ResolveAll();
        GameLogicCheckpoint(2);

        // 3. Tracer, profiling, logic properties.
        Tw::GetMessageTracer()->Start();
        m_Profiling = std::make_unique<CExecuteTurnProfiling>();
        m_LogicProperties.reset(LoadLogicProperties());
        // Copied out of the properties once, so the flag can be asked for without going back to
        // them.
        m_ReservationPrioritiesOff = m_LogicProperties->GetDisableReservationPriorities();
        published.LogicProperties = m_LogicProperties.get();
        GameLogicCheckpoint(3);

        // 4. The logic itself and the type data's ID managers.
        published.Reserved = init.Reserved;
        published.GameLogic = this;
        // From here on CGameLogic::Get() answers this object although it is still being built.
        // Parts made in the later steps may reach the logic through it, but they must not count on
        // members that a later step fills.
        g_GameLogic = this;
        // Comes after g_GameLogic is set, since GameLogicRandom16 falls back to its stray source
        // while that pointer is null.
        SetRandom16Getter(&GameLogicRandom16);
        published.WaterProps = init.WaterProps;
        // The ID managers belong to the type data. Without the type data the pointers stay null,
        // and the rest of the construction has to cope with that.
        published.EntityTypes = init.EntitiesProps != nullptr ? init.EntitiesProps->GetEntityTypeIDManager() : nullptr;
        published.EntityCategories =
            init.EntitiesProps != nullptr ? init.EntitiesProps->GetEntityCategoryIDManager() : nullptr;
        published.AnimSets = init.AnimSetIDManager;
        published.Models = init.ModelIDManager;
        published.Icons = init.IconIDManager;
        published.EffectTypes = init.EffectsProps != nullptr ? init.EffectsProps->GetEffectTypeIDManager() : nullptr;
        published.FestivalsProps = init.FestivalsProps;
        GameLogicCheckpoint(4);

        // 5. Managers.
        m_EntityManager = CreateEntityManager();
        // The manager is held by a raw pointer and null means that another one is alive. The
        // exception goes to the catch block below, whose TearDown then skips the sweep of the
        // entities because the pointer is null.
        if (m_EntityManager == nullptr) {
            throw Tw::CException("The game logic cannot be made while another entity manager exists.", __FILE__,
                                 __LINE__);
        }
        published.EntityManager = m_EntityManager;
        m_RegionGrids = std::make_unique<CEntityRegionGrids>();
        m_OccupationGrid = std::make_unique<COccupationGrid>();
        // The landscape is asked for through a function at the time of use, because none exists
        // yet and SetLandscape replaces it later. A pointer taken here would be null now and stale
        // after a map change.
        m_OccupationView = std::make_unique<CLogicOccupationView>([this]() -> const CLandscapeBase* {
            return m_Landscape != nullptr ? m_Landscape->GetLandscapeBase() : nullptr;
        });
        m_OccupationGrid->SetLandscapeView(m_OccupationView.get());
        m_LandscapeForEntities = std::make_unique<CLogicLandscapeForEntities>(
            [this]() -> CLandscape* { return m_Landscape != nullptr ? m_Landscape->GetTerrainLandscape() : nullptr; },
            init.EntitiesProps);
        // The players come later, through SetPlayerManager, so the grids get a function that finds
        // a player's grid on demand instead of the grids themselves.
        m_RegionGrids->SetPlayerGridSource(&LogicPlayerRegionGrid);
        SetEntityRegionGrids(m_RegionGrids.get());
        SetRegionEntityListsFactory(&CreatePlayerEntityRegionArray);
        m_RoadManager = m_Parts.CreateRoadManager();
        published.RoadManager = m_RoadManager.get();
        m_EffectRegions = std::make_unique<CEffectRegionArray>();
        // The region index is in place before the effect manager is made, so an effect can be
        // entered in it from the first one on. TearDown keeps the reverse order and removes the
        // effects before the index.
        SetEffectRegionIndex(m_EffectRegions.get());
        m_EffectManager = m_Parts.CreateEffectManager();
        published.EffectManager = m_EffectManager.get();
        // Parts may supply another kind of effect manager; that kind gets neither the turn source
        // nor the effect properties from here.
        if (auto* effects = dynamic_cast<CEffectManager*>(m_EffectManager.get())) {
            effects->SetTurnSource(this);
            effects->SetEffectsProps(init.EffectsProps);
        }
        m_MetaFormationManager = m_Parts.CreateMetaFormationManager();
        published.MetaFormationManager = m_MetaFormationManager.get();
        m_WallManager = m_Parts.CreateWallManager();
        // Needs both the entity manager and the type data; without type data the entity types are
        // not sorted by category.
        if (init.EntitiesProps != nullptr) m_EntityManager->BuildEntityTypesByCategory(*init.EntitiesProps);
        GameLogicCheckpoint(5);

        // 6. Territories and the turn clock.
        m_TerritoryManager = m_Parts.CreateTerritoryManager();
        m_TurnClock = std::make_unique<CTurnClock>();
        GameLogicCheckpoint(6);

        // 7. The rest of the init record, the area cache, task lists, scripts.
        PublishTypeData();
        published.OutsideListener = init.OutsideListener;
        m_AreaCache = std::make_unique<CRectangleAreaDefinitionCache>(*this);
        SetRectangleAreaDefinitionCache(m_AreaCache.get());
        m_AnimationSets = m_Parts.CreateAnimationSets();
        published.AnimationSets = m_AnimationSets.get();
        m_TaskListManager = m_Parts.CreateTaskListManager();
        published.TaskListManager = m_TaskListManager.get();
        published.GlobalScriptState = init.GlobalScriptState;
        published.LocalScriptState = init.LocalScriptState;
        // A wrapper is made for each state the init record carries, so the matching getter answers
        // null for an absent one. The trigger system needs at least one of the two states and is
        // handed null for the other.
        if (init.GlobalScriptState != nullptr) m_GlobalScript = std::make_unique<CLuaScriptState>(init.GlobalScriptState);
        if (init.LocalScriptState != nullptr) m_LocalScript = std::make_unique<CLuaScriptState>(init.LocalScriptState);
        published.Sound = init.Sound;
        if (init.LocalScriptState != nullptr || init.GlobalScriptState != nullptr) {
            m_ScriptTriggerSystem = m_Parts.CreateScriptTriggerSystem(init.LocalScriptState, init.GlobalScriptState);
            published.ScriptTriggerSystem = m_ScriptTriggerSystem.get();
        }
        // The current services are copied, changed and stored as a whole, so fields not named here
        // keep their values. This stands after the parts have been made because it takes plain
        // pointers to them. The players are still missing and are added by SetPlayerManager.
        SEntityServices services = GetEntityServices();
        services.Logic = this;
        services.RegionLists = m_RegionGrids.get();
        services.OccupationGrid = m_OccupationGrid.get();
        services.Landscape = m_LandscapeForEntities.get();
        // Null when the parts made a territory manager of another kind.
        services.Territory = GetTerritories();
        services.GlobalScript = m_GlobalScript.get();
        services.ScriptTriggers = m_ScriptTriggerSystem.get();
        services.CommandQueue = &g_NetEventPoster;
        services.TaskLists = m_TaskListManager.get();
        services.EntitiesProps = init.EntitiesProps;
        services.TaskCategories = init.TaskCategoriesProps;
        services.GoodsCarts = &GetGoodsCartDispatch();
        // The AI core of the init record hears the entities' notifications too.
        if (init.OutsideListener != nullptr) services.AI = init.OutsideListener;
        SetEntityServices(services);
        IBuildingDisplay::SetEffectRangeSearch(&CollectBuildingWorkTargetPositions);
        InstallPlayerServices();
        GameLogicCheckpoint(7);

        // 8. Static IDs of the type data.
        if (init.SkipStaticIDs == 0) {
            CStaticEntityTypeID::SetIDManager(published.EntityTypes);
            CStaticEntityTypeID::GetList().ResolveAll();
            CStaticEffectTypeID::SetIDManager(published.EffectTypes);
            CStaticEffectTypeID::GetList().ResolveAll();
            CStaticTaskListID::SetIDManager(GameLogicIDManager(kLogicTaskListsKey));
            CStaticTaskListID::GetList().ResolveAll();
            CStaticEntityCategoryID::GetList().ResolveAll();
        }
        GameLogicCheckpoint(8);

        // 9. Goods.
        CStaticGoodCategoryID::SetIDManager(GameLogicIDManager(kGoodCategoriesIDManagerKey));
        CStaticGoodCategoryID::GetList().ResolveAll();
        // Good types come from the goods properties when the init record has them, else from the
        // manager registered under the goods key.
        CStaticGoodTypeID::SetIDManager(init.GoodsProps != nullptr ? init.GoodsProps->GetGoodTypeIDManager()
                                                                   : GameLogicIDManager(kGoodsIDManagerKey));
        CStaticGoodTypeID::GetList().ResolveAll();
        GameLogicCheckpoint(9);

        // 10. The fixed ID managers; hero abilities, climate zones, seasons,
        // animation categories.
        CreateFixedIDManagers();
        published.HeroAbilities = GameLogicIDManager(kLogicHeroAbilitiesKey);
        CStaticClimateZoneID::GetList().ResolveAll();
        CStaticSeasonID::GetList().ResolveAll();
        CStaticAnimationCategoryID::GetList().ResolveAll();
        GameLogicCheckpoint(10);

        // 11. Technologies.
        m_TechnologyCategories = std::make_unique<CTechnologyCategories>();
        m_TechnologyCategories->LoadTechnologyCategories();
        m_Technologies = std::make_unique<CTechnologyTable>();
        m_Technologies->LoadTechnologyTable();
        // Read after both the categories and the table have been loaded. The categories are loaded
        // first, and TearDown frees the two in reverse.
        published.Technologies = GetTechnologyIDManager();
        published.TechnologyCategories = m_TechnologyCategories->GetIDManager();
        GameLogicCheckpoint(11);

        // 12. Weather and the clutter regions.
        m_WeatherHandler = m_Parts.CreateWeatherHandler();
        m_ClutterRegions = m_Parts.CreateClutterRegionArray();
        GlobalInvulnerability = false;
        GameLogicCheckpoint(12);

        // 13. Command handlers.
        RegisterHandlers();
        GameLogicCheckpoint(13);

        // 14. The scripting object.
        m_Scripting = m_Parts.CreateScripting(init.LocalScriptState, init.GlobalScriptState);
        GameLogicCheckpoint(14);

        // 15. The first add-on's constants.
        if (m_ExtraNumber == 1) CreateLogicConstantsEx1()->InitLogicConstants();
        GameLogicCheckpoint(15);

        // 16. Every task list, once, so that no file is read during turns.
        if (auto* lists = dynamic_cast<CTaskListMgr*>(m_TaskListManager.get())) lists->LoadAllTaskLists();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws. Members held by
        // unique_ptr would still be freed, but the entity manager, the installed hooks and
        // services and the process-wide pointers would be left behind, so they are undone here
        // before the exception goes on.
        TearDown();
        throw;
    }
}

// Reads the logic's own copy of the init record. WaterProps and FestivalsProps were already
// published in step 4 and receive the same values again. The logic does not own these objects:
// TearDown drops the pointers and deletes nothing behind them.
void CGameLogic::PublishTypeData() {
    SLogicPointers& published = g_LogicPointers;
    published.TerrainProps = m_Init.TerrainProps;
    published.SeasonsProps = m_Init.SeasonsProps;
    published.EntitiesProps = m_Init.EntitiesProps;
    published.EffectsProps = m_Init.EffectsProps;
    published.AnimsProps = m_Init.AnimsProps;
    published.WaterProps = m_Init.WaterProps;
    published.GoodsProps = m_Init.GoodsProps;
    published.TaskCategoriesProps = m_Init.TaskCategoriesProps;
    published.DamageClassesProps = m_Init.DamageClassesProps;
    published.FestivalsProps = m_Init.FestivalsProps;
}

void CGameLogic::CreateFixedIDManagers() {
    SLogicPointers& published = g_LogicPointers;
    struct SFixedManager {
        uint32_t Key;
        // Names the field of the published record that receives the manager, which lets one loop
        // fill seven different fields.
        Tw::CIDManager* SLogicPointers::*Pointer;
        CStaticListEx& (*List)();
    };
    const SFixedManager managers[] = {
        {CStaticAttachmentTypeID::kIDManagerKey, &SLogicPointers::AttachmentTypes, &CStaticAttachmentTypeID::GetList},
        {CStaticPlacementStateID::kIDManagerKey, &SLogicPointers::PlacementStates, &CStaticPlacementStateID::GetList},
        {CStaticHistoryTaskTypeID::kIDManagerKey, &SLogicPointers::HistoryTaskTypes,
         &CStaticHistoryTaskTypeID::GetList},
        {CStaticHistoryTaskFailureID::kIDManagerKey, &SLogicPointers::HistoryTaskFailures,
         &CStaticHistoryTaskFailureID::GetList},
        {CStaticHistoryFleeReasonID::kIDManagerKey, &SLogicPointers::HistoryFleeReasons,
         &CStaticHistoryFleeReasonID::GetList},
        {CStaticHistoryIdleReasonID::kIDManagerKey, &SLogicPointers::HistoryIdleReasons,
         &CStaticHistoryIdleReasonID::GetList},
        {CStaticLoggerTaskID::kIDManagerKey, &SLogicPointers::LoggerTasks, &CStaticLoggerTaskID::GetList},
    };
    // Each pass makes a manager, publishes it and then resolves its list. The first entry, for
    // example, registers a manager under the attachment type key, stores it in AttachmentTypes and
    // resolves the names of CStaticAttachmentTypeID.
    for (const SFixedManager& entry : managers) {
        m_FixedIDManagers.push_back(std::make_unique<Tw::CIDManager>(entry.Key));
        // The published pointer stays valid when the vector grows, because growing moves the
        // owning pointers and not the managers.
        published.*entry.Pointer = m_FixedIDManagers.back().get();
        entry.List().ResolveAll();
    }
}

// --- destruction ------------------------------------------------------------------

CGameLogic::~CGameLogic() { TearDown(); }

// Runs from the destructor and from a constructor that failed half-way, so a part may be null here
// and is tested before it is used. Effects go first, then the entities while the landscape, the
// players and the territories still exist, then the parts, and the process-wide pointers last.
// Moving a part above the sweep of the entities would take it away from entities that may still
// use it as they leave.
void CGameLogic::TearDown() {
    // Removes the neighbours if they are this logic's own; ones that somebody else installed stay.
    if (m_CommandNeighbours != nullptr && GetCommandNeighbours() == m_CommandNeighbours.get()) {
        SetCommandNeighbours(nullptr);
    }
    if (m_ExtraNumber == 1) DestroyLogicConstantsEx1();
    Tw::GetMessageTracer()->Stop();
    // The effects are removed while the region index is still installed. Afterwards the manager is
    // null, so an entity that leaves below and asks for an effect gets 0, and its requests to move
    // or remove one do nothing.
    if (m_EffectManager != nullptr) m_EffectManager->RemoveAll();
    m_EffectManager.reset();
    if (GetEffectRegionIndex() == m_EffectRegions.get()) SetEffectRegionIndex(nullptr);
    m_EffectRegions.reset();
    if (m_EntityManager != nullptr) {
        // While this is set, CreateEntity answers 0 for this logic. It is cleared again only after
        // the entity manager is gone.
        g_TearingDownLogic = this;
        // The map goes as a whole: the entities leaving it clear their cells
        // of the pathfinding grid without mending its tilings cell by cell.
        if (CLandscapeBase* landscape = m_Landscape != nullptr ? m_Landscape->GetLandscapeBase() : nullptr) {
            landscape->BeginPathfindingUpdate(false);
        }
        // Slots are numbered from 1, and one without an entity has a null Item. The highest used
        // slot is read again before each pass, so a change of it during the sweep is noticed.
        for (int32_t i = 1; i <= m_EntityManager->GetHighestUsedSlot(); ++i) {
            if (CEntity* entity = m_EntityManager->GetSlot(i).Item) entity->Delete(false);
        }
        // Objects that were queued while the entities left are deleted now, as the entity manager
        // they may refer to is freed in the next line.
        DeleteQueuedObjects();
        delete m_EntityManager;
        // GetOwnedEntity tests this pointer and finds nothing from here on, instead of using freed
        // memory.
        m_EntityManager = nullptr;
        g_TearingDownLogic = nullptr;
    }
    m_TerritoryManager.reset();
    m_WallManager.reset();
    m_WeatherHandler.reset();
    m_Scripting.reset();
    m_Technologies.reset();
    m_TechnologyCategories.reset();
    m_FixedIDManagers.clear();
    m_NeedIDs.reset();
    // Default hooks replace the installed ones before the player manager is destroyed, so its
    // destruction no longer runs through hooks set for this logic.
    SetPlayerHooks(SPlayerHooks());
    m_PlayerManager.reset();
    m_LogicProperties.reset();
    m_Profiling.reset();
    m_RoadManager.reset();
    if (m_MetaFormationManager != nullptr) m_MetaFormationManager->RemoveAll();
    m_MetaFormationManager.reset();
    m_TaskListManager.reset();
    m_AnimationSets.reset();
    m_TurnClock.reset();
    m_QuestLoader.reset();
    m_ClutterRegions.reset();
    m_Landscape.reset();
    m_MapProps.reset();
    if (GetRectangleAreaDefinitionCache() == m_AreaCache.get()) SetRectangleAreaDefinitionCache(nullptr);
    m_AreaCache.reset();
    // The services hold plain pointers to the region grids, the trigger system and the global
    // script, all freed below, so they are emptied first.
    SetEntityServices(SEntityServices());
    DestroyNetEventSignal();
    // The factory is removed together with the grids, and only if the installed grids are this
    // logic's own.
    if (::EGL::GetEntityRegionGrids() == m_RegionGrids.get()) {
        SetEntityRegionGrids(nullptr);
        SetRegionEntityListsFactory(nullptr);
    }
    m_RegionGrids.reset();
    m_ScriptTriggerSystem.reset();
    m_GlobalScript.reset();
    m_LocalScript.reset();
    RemovePlayerServices();
    ClearPublished();
}

// The last step of TearDown: until then the parts being destroyed can still find the logic and the
// published pointers.
void CGameLogic::ClearPublished() {
    if (g_GameLogic == this) {
        g_GameLogic = nullptr;
        SetRandom16Getter(nullptr);
    }
    if (g_CreatedGameLogic == this) g_CreatedGameLogic = nullptr;
    // The static ID classes keep the manager they were given, and most of those belong to type
    // data that may be freed after the logic. The loop works because the five setters share one
    // signature; a setter with another one needs its own call.
    for (auto setter : {&CStaticEntityTypeID::SetIDManager, &CStaticEffectTypeID::SetIDManager,
                        &CStaticTaskListID::SetIDManager, &CStaticGoodCategoryID::SetIDManager,
                        &CStaticGoodTypeID::SetIDManager}) {
        setter(nullptr);
    }
    g_LogicPointers = SLogicPointers();
}

// --- parts made with a map ------------------------------------------------------------

void CGameLogic::SetLandscape(std::unique_ptr<ILogicLandscape> landscape) {
    // The landscape is stored before the grids are rebuilt, since the rebuild tests m_Landscape.
    // The dimensions come from GetLandscapeSize() and not from the new object, so they must be up
    // to date before this is called. A null landscape empties the grids.
    m_Landscape = std::move(landscape);
    RebuildRegionGrids();
}

void CGameLogic::SetMapProps(std::unique_ptr<CMapProps> props) { m_MapProps = std::move(props); }

void CGameLogic::RebuildRegionGrids() {
    const SLandscapeSize& size = GetLandscapeSize();
    if (m_Landscape != nullptr && size.HiResX > 0 && size.HiResY > 0) {
        m_RegionGrids->Rebuild(size.HiResX, size.HiResY);
        m_EffectRegions->Rebuild(size.HiResX, size.HiResY);
        // The occupation grid has a single side, so the longer one is used: a size of 300 by 200
        // gives region grids of 300 by 200 and an occupation grid of side 300.
        if (m_OccupationGrid != nullptr) m_OccupationGrid->SetSize(std::max(size.HiResX, size.HiResY));
    } else {
        // Also taken when a size is known but there is no landscape, so that no grid keeps the
        // extent of an earlier map.
        m_RegionGrids->Rebuild(0, 0);
        m_EffectRegions->Rebuild(0, 0);
        if (m_OccupationGrid != nullptr) m_OccupationGrid->SetSize(0);
    }
}

CRegionInfo& CGameLogic::GetRegionInfo() const { return m_RegionGrids->GetRegionInfo(); }

// The old loader is destroyed here, so references from an earlier call or from GetQuestLoader must
// not be used afterwards.
CQuestLoader& CGameLogic::ReplaceQuestLoader() {
    m_QuestLoader = std::make_unique<CQuestLoader>();
    return *m_QuestLoader;
}

// The entity services are switched before the old manager is destroyed by the assignment, so they
// do not point into it at any time. Null takes the players away from the entities.
void CGameLogic::SetPlayerManager(std::unique_ptr<IPlayerManager> players) {
    SEntityServices services = GetEntityServices();
    services.Players = players != nullptr ? players->GetPlayersForEntities() : nullptr;
    SetEntityServices(services);
    m_PlayerManager = std::move(players);
}

CSeasonsHandler* CGameLogic::GetSeasonsHandler() const {
    // The parts may have made another kind of handler, in which case this is null; callers have to
    // test it.
    return Tw::Downcast<CSeasonsHandler>(m_SeasonsHandler.get());
}

bool CGameLogic::IsGoodTypeGrowing(uint32_t good) const {
    const CSeasonsHandler* seasons = GetSeasonsHandler();
    // Without a calendar nothing limits growth, so the answer is true for any good.
    return seasons == nullptr || seasons->IsGoodTypeGrowing(good);
}

const CWeather* CGameLogic::GetActiveWeather() const {
    const CSeasonsHandler* seasons = GetSeasonsHandler();
    return seasons != nullptr ? &seasons->ActiveWeather() : nullptr;
}

void CGameLogic::ReplaceWeatherHandler(std::unique_ptr<IWeatherHandler> weather) {
    m_WeatherHandler = std::move(weather);
}

// --- entities ---------------------------------------------------------------------------

uint32_t CGameLogic::CreateEntity(const CEntityCreator& creator, bool initFromProperties) {
    // An entity at no number would answer every area query.  An entity
    // leaving a logic that tears down may ask for another (a building that
    // loses its worker sends for a new one): none is made, since the sweep
    // of the entities could pass its slot and leave it behind.
    if (!creator.HasFinitePlacement() || g_TearingDownLogic == this) return 0;
    // Type 0, a type without properties and a logic without type data all end in 0 before an
    // entity is made or the checksum is touched.
    const CEntitiesProps* all = m_Init.EntitiesProps;
    const CEntityProps* props = all != nullptr && creator.EntityType != 0 ? all->GetProps(creator.EntityType) : nullptr;
    if (props == nullptr) return 0;
    // The class named in the type's properties decides which C++ class is made. Null, when no slot
    // is free for example, also leaves the checksum as it was.
    CEntity* entity = NewEntityOfClass(props->Class);
    if (entity == nullptr) return 0;
    const uint32_t id = entity->GetID();
    // Both making an entity and queueing one for deletion mix its ID into this checksum, so it
    // depends on the order of these events as well as on the IDs.
    MixIntoEntityLifeTimeCRC(id);
    Tw::CMessageTracer* tracer = Tw::GetMessageTracer();
    tracer->AddTraceRecord("Created Entity %d of type ", id);
    const Tw::CIDManager* types = all->GetEntityTypeIDManager();
    tracer->AddTraceText(types != nullptr && types->IsValidID(creator.EntityType) ? types->GetName(creator.EntityType).c_str()
                                                                                  : "");
    tracer->AddTraceRecord("\n");
    // The creator's values go in before the type's properties. With initFromProperties false the
    // second step is left to the caller.
    entity->InitFromCreator(creator);
    if (initFromProperties) entity->InitEntityFromProperties();
    return id;
}

uint32_t CGameLogic::CreateMetaFormation() {
    return m_MetaFormationManager != nullptr ? m_MetaFormationManager->CreateMetaFormation() : 0;
}

CEntity* CGameLogic::GetOwnedEntity(uint32_t entityId, int32_t playerId) const {
    CEntity* entity = m_EntityManager != nullptr ? m_EntityManager->LookupEntityByID(entityId) : nullptr;
    // An ID not in use and an entity of another player give the same answer, so a single null test
    // covers both.
    return entity != nullptr && entity->PlayerID == playerId ? entity : nullptr;
}

void CGameLogic::QueueObjectForDeletion(Tw::IObject* object) {
    // The set's insert fails for an object that is queued already, which keeps it from being
    // deleted twice. The order of deletion comes from the vector, because the set is sorted by
    // address and addresses differ from one run to the next.
    if (object == nullptr || !m_Queued.insert(object).second) return;
    m_DeletionQueue.push_back(object);
}

void CGameLogic::QueueEntityForDeletion(CEntity* entity) {
    if (entity == nullptr) return;
    // Mixed in when the entity is queued, not when it is deleted at the end of the turn, and
    // before the queue turns away an entity it already holds.
    MixIntoEntityLifeTimeCRC(entity->GetID());
    QueueObjectForDeletion(entity);
}

void CGameLogic::MixIntoEntityLifeTimeCRC(uint32_t id) {
    // The ID is split by shifts, lowest byte first, so the checksum does not depend on the
    // machine's byte order: 0x00010203 goes in as 03, 02, 01, 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                              static_cast<uint8_t>(id >> 24)};
    // Continues from the previous value, which starts at 0xFFFFFFFF, so the same IDs in another
    // order give another result.
    m_EntityLifeTimeCRC = Tw::UpdateCrc32Msb(m_EntityLifeTimeCRC, bytes, sizeof bytes);
}

// Keeps the ID alone, so nothing is left dangling when the entity is deleted; the pointer is not
// used.
void CGameLogic::SetCurrentEntity(uint32_t id, CEntity* /*entity*/) { m_CurrentEntityID = id; }

uint32_t CGameLogic::CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) {
    // 0 also while the logic tears down, since the effect manager goes before the entities do.
    return m_EffectManager != nullptr ? m_EffectManager->CreateEffect(effectType, position, playerId) : 0;
}

uint32_t CGameLogic::CreateEffectFromCreator(const CEffectCreator& creator) {
    return m_EffectManager != nullptr ? m_EffectManager->CreateEffectFromCreator(creator) : 0;
}

void CGameLogic::SetEffectPlacement(uint32_t effectId, const C2DVector& position, float height) {
    if (m_EffectManager != nullptr) m_EffectManager->SetEffectPlacement(effectId, position, height);
}

void CGameLogic::RemoveEffect(uint32_t effectId) {
    if (m_EffectManager != nullptr) m_EffectManager->RemoveEffect(effectId);
}

// The resource behaviors that carry the water flag come with the nature
// behaviors; until then no entity has one.
int32_t CGameLogic::GetResourceWaterFlag(const CEntity& /*entity*/) const { return -1; }

}  // namespace EGL
