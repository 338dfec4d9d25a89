// The game logic's side of the players and the territories: the services
// through which they reach the logic, the player hooks (a new player's
// status and the logic's slot on its technology signal), and the world of
// the territory manager.
//
// What other subsystems will answer is neutral until they exist: there are
// no stocks, no settlers, no upgradable buildings and no
// road map yet; the knights' factors come from their types' hero props.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Settlers/TaxCollectorBehavior.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/HeroBehaviorProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {
namespace {

// Connects the players and the territories to the game logic. Two adapter classes answer their
// questions by passing them to the logic, the entity manager, the landscape and the scripts, with
// neutral answers where one of these is absent. InstallPlayerServices creates the adapters,
// registers them globally and sets the hooks that connect each new player's technology signal to
// the logic. When a technology is researched, the signal reaches OnTechnologyResearched, which
// informs the local script and posts a feedback event. RemovePlayerServices must run while the
// logic still owns the adapters.
constexpr uint32_t kFeedbackTechnologyResearched = 0x23013;

class CLogicPlayerServices final : public IPlayerServices {
public:
    explicit CLogicPlayerServices(CGameLogic& logic) : m_Logic(logic) {}

    uint32_t GetCurrentTurn() const override { return m_Logic.GetCurrentTurn(); }
    // Returns a reference, so it cannot report missing rules with null; the interface's own
    // default is used until the logic has some.
    const CLogicProperties& GetLogicProperties() const override {
        const CLogicProperties* rules = m_Logic.GetLogicProperties();
        return rules != nullptr ? *rules : IPlayerServices::GetLogicProperties();
    }
    CPlayerManager* GetPlayerManager() const override { return m_Logic.GetPlayers(); }
    const CEntitiesProps* GetEntitiesProps() const override { return m_Logic.GetInitRecord().EntitiesProps; }
    const CGoodsProps* GetGoodsProps() const override { return m_Logic.GetInitRecord().GoodsProps; }

    // Without a global script the answer is 0.0, which a caller cannot tell from a script that
    // returned 0.
    double CallGlobalScriptForNumber(const char* name, int32_t argument) override {
        IScriptState* global = m_Logic.GetGlobalScript();
        return global != nullptr ? global->CallGlobalFuncDoublePassingInt(name, argument) : 0.0;
    }
    int32_t CallGlobalScriptForInteger(const char* name, int32_t a, int32_t b) override {
        IScriptState* global = m_Logic.GetGlobalScript();
        const int32_t answer = global != nullptr ? global->CallGlobalFuncIntPassingIntInt(name, a, b) : 0;
        // Sets the floating-point unit back to single precision after the script has run, so that
        // the logic's following calculations do not depend on what the script left behind.
        Tw::SetFpuSinglePrecision();
        return answer;
    }
    void CallGlobalScript(const char* name, std::span<const int32_t> arguments) override {
        IScriptState* global = m_Logic.GetGlobalScript();
        if (global == nullptr) return;
        // The script interface has a separate call for each argument count, so the length of the
        // span picks one. An empty span reaches the default and calls by name only.
        switch (arguments.size()) {
            case 1: global->CallGlobalFuncPassingInt(name, arguments[0]); break;
            case 2: global->CallGlobalFuncPassingIntInt(name, arguments[0], arguments[1]); break;
            case 3: global->CallGlobalFuncPassingIntIntInt(name, arguments[0], arguments[1], arguments[2]); break;
            default: global->CallGlobalFunc(name); break;
        }
    }
    void QueueScriptCall(const char* name, std::span<const int32_t> arguments) override {
        // The queue takes exactly eight integers, so shorter lists are filled with zeros: {5, 7}
        // is queued as 5, 7, 0, 0, 0, 0, 0, 0.
        int32_t values[8] = {};
        for (size_t i = 0; i < arguments.size() && i < 8; ++i) values[i] = arguments[i];
        m_Logic.QueueScriptCall(name, values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                values[7]);
    }
    void PostScriptTriggerEvent(Tw::CEvent& event) override {
        // The event is dropped when no script triggers are registered.
        if (Tw::IPostEvent* triggers = GetEntityServices().ScriptTriggers) triggers->PostEvent(event);
    }

    bool IsLiveEntity(uint32_t entityId) const override { return Lookup(entityId) != nullptr; }
    // On false the position is left untouched, so callers must test the result before using it.
    bool GetEntityPosition(uint32_t entityId, C2DVector& position) const override {
        const CEntity* entity = Lookup(entityId);
        if (entity == nullptr) return false;
        position = entity->Position;
        return true;
    }
    uint32_t GetEntityType(uint32_t entityId) const override {
        const CEntity* entity = Lookup(entityId);
        return entity != nullptr ? entity->EntityType : 0;
    }
    void SendEntityEvent(uint32_t entityId, uint32_t eventId) override {
        // Does nothing for an id without an entity, so callers may pass ids that have gone stale.
        if (CEntity* entity = Lookup(entityId)) {
            Tw::CEvent event(eventId);
            entity->HandleEvent(event);
        }
    }
    void DeleteEntity(uint32_t entityId) override {
        if (CEntity* entity = Lookup(entityId)) entity->Delete(false);
    }
    uint32_t GetPrimaryKnightIDOfPlayer(int32_t player) const override {
        const CEntityManager* entities = GetEntityManager();
        return entities != nullptr ? entities->GetPrimaryKnightIDOfPlayer(player) : 0;
    }
    // The factors of the knight's type (its hero behavior's props).
    bool GetHeroParameters(uint32_t entityId, SHeroParameters& parameters) const override {
        const CEntity* entity = Lookup(entityId);
        const CHeroBehaviorProps* hero =
            entity != nullptr ? CHeroBehaviorProps::Find(entity->GetTypeProps()) : nullptr;
        if (hero == nullptr) return false;
        // Kinds count from 1 and the array from 0, so kind 1 lands in Values[0]. The array must
        // hold at least kKinds entries.
        for (int32_t kind = 1; kind <= CHeroBehaviorProps::kKinds; ++kind) {
            parameters.Values[kind - 1] = hero->GetParameter(kind);
        }
        return true;
    }
    bool GetExplorer(uint32_t entityId, C2DVector& position, float& range) const override {
        const CEntity* entity = Lookup(entityId);
        // An invisible entity explores nothing, and neither output is written then.
        if (entity == nullptr || !entity->IsVisible()) return false;
        position = entity->Position;
        range = entity->GetExplorationRange();
        return true;
    }
    // Null means that the category has no type list. Otherwise the pointer leads into the entity
    // manager's own data, so it is to be read and not kept.
    const std::vector<uint32_t>* GetEntityTypesOfCategory(uint32_t category) const override {
        const CEntityManager* entities = GetEntityManager();
        if (entities == nullptr || !entities->HasEntityTypesOfCategory(category)) return nullptr;
        return &entities->GetEntityTypesOfCategory(category);
    }
    // This and the next three differ only in the entity manager query they pass to Buildings,
    // which returns 0 without a manager.
    uint32_t GetHeadquartersID(int32_t player) const override { return Buildings(player, &CEntityManager::GetHeadquartersID); }
    uint32_t GetStoreHouseID(int32_t player) const override { return Buildings(player, &CEntityManager::GetStoreHouseID); }
    uint32_t GetMarketplaceID(int32_t player) const override { return Buildings(player, &CEntityManager::GetMarketplaceID); }
    uint32_t GetCathedralID(int32_t player) const override { return Buildings(player, &CEntityManager::GetCathedralID); }
    IGoodStock* GetOutStock(uint32_t buildingId) const override {
        CEntity* building = Lookup(buildingId);
        ICommandNeighbours* neighbours = GetCommandNeighbours();
        return building != nullptr && neighbours != nullptr ? neighbours->GetOutStock(*building) : nullptr;
    }
    uint32_t GetGoldGoodType() const override {
        const CGoodsProps* goods = GetGoodsProps();
        return goods != nullptr ? goods->GetGoldGoodType() : 0;
    }

    // The tax collectors' building search over the player's buildings.
    void EstimateTaxes(int32_t player, uint32_t levelCount, std::vector<uint32_t>& estimates,
                       uint32_t& buildingsToTax) override {
        EstimateTaxesOfPlayer(player, estimates, buildingsToTax);
        // Callers get exactly levelCount entries: three estimates for five levels get two zeros at
        // the end, and extra ones are cut off.
        estimates.resize(levelCount, 0);
    }

    bool ArePlayerSectorUpdatesEnabled() const override {
        const CLandscapeBase* landscape = Landscape();
        return landscape != nullptr && landscape->ArePlayerSectorUpdatesEnabled();
    }
    void SetPlayerSectorUpdatesEnabled(bool enabled) override {
        if (CLandscapeBase* landscape = Landscape()) landscape->SetPlayerSectorUpdatesEnabled(enabled);
    }
    int32_t GetBlockingGridWidth() const override {
        const CLandscapeBase* landscape = Landscape();
        return landscape != nullptr ? landscape->GetGrid().GetSide() : 0;
    }
    // Writes both sizes in every case; without a terrain they are 0, so callers need no separate
    // test.
    void GetLandscapeSize(int32_t& sizeX, int32_t& sizeY) const override {
        ILogicLandscape* logicLandscape = m_Logic.GetLandscape();
        const CLandscape* landscape = logicLandscape != nullptr ? logicLandscape->GetTerrainLandscape() : nullptr;
        sizeX = landscape != nullptr ? landscape->GetSizeX() : 0;
        sizeY = landscape != nullptr ? landscape->GetSizeY() : 0;
    }
    int32_t GetCalendarMonth() const override {
        const CSeasonsHandler* seasons = m_Logic.GetSeasonsHandler();
        // Without a seasons handler the calendar stands at month 1 while the elapsed months below
        // stand at 0.
        return seasons != nullptr ? seasons->GetMonth(false) : 1;
    }
    int32_t GetElapsedMonths() const override {
        const CSeasonsHandler* seasons = m_Logic.GetSeasonsHandler();
        return seasons != nullptr ? seasons->GetMonth(true) : 0;
    }
    const CTerritoryManager* GetTerritoryManager() const override { return m_Logic.GetTerritories(); }
    // The exploration status has no copy of its own: it is the logic's IsFoWActive, which
    // SerializePersistentMembers also handles.
    bool GetExplorationStatus() const override { return m_Logic.IsFoWActive; }
    void StoreExplorationStatus(bool on) override { m_Logic.IsFoWActive = on; }

private:
    static CEntity* Lookup(uint32_t entityId) {
        const CEntityManager* entities = GetEntityManager();
        return entities != nullptr ? entities->LookupEntityByID(entityId) : nullptr;
    }
    // Takes the query as a member pointer, so the null test for the entity manager is written only
    // once.
    static uint32_t Buildings(int32_t player, uint32_t (CEntityManager::*query)(int32_t) const) {
        const CEntityManager* entities = GetEntityManager();
        return entities != nullptr ? (entities->*query)(player) : 0;
    }
    // Either step may fail: the logic can be without a landscape, or the landscape without its
    // base. Both give null, which the callers test.
    CLandscapeBase* Landscape() const {
        ILogicLandscape* landscape = m_Logic.GetLandscape();
        return landscape != nullptr ? landscape->GetLandscapeBase() : nullptr;
    }

    CGameLogic& m_Logic;
};

// The landscape side of the territories; the entity side comes with the
// region lists, the buildings and the animals.
class CLogicTerritoryWorld final : public ITerritoryWorld {
public:
    explicit CLogicTerritoryWorld(CGameLogic& logic) : m_Logic(logic) {}

    bool IsInsideBlockingGrid(int32_t column, int32_t row) const override {
        const CLandscapeBase* landscape = Landscape();
        return landscape != nullptr && landscape->IsInsideSquareGrid(column, row);
    }
    bool IsBlockingCell(int32_t column, int32_t row) const override {
        const CLandscapeBase* landscape = Landscape();
        // Cells outside the grid count as blocking, and so does the whole map while there is no
        // landscape.
        if (landscape == nullptr || !landscape->IsInsideSquareGrid(column, row)) return true;
        return EPath::IsBlockingCell(landscape->GetGrid().GetCell(column, row), false);
    }
    bool IsPositionOutsideLandscape(const C2DVector& position) const override {
        const CLandscapeBase* landscape = Landscape();
        // Written as !(X >= 0) so that NaN counts as outside too. The sign must be tested before
        // the cast, because -50 / 100 is cut to 0 and would look like the first column.
        return landscape == nullptr || !(position.X >= 0.0f) || !(position.Y >= 0.0f) ||
               !landscape->IsInsideSquareGrid(static_cast<int32_t>(position.X / 100.0f),
                                              static_cast<int32_t>(position.Y / 100.0f));
    }
    bool IsWaterAt(const C2DVector& position) const override {
        const CLandscapeBase* landscape = Landscape();
        // Outside the landscape there is no water. This test also keeps the casts and the cell
        // access below inside the grid.
        if (landscape == nullptr || IsPositionOutsideLandscape(position)) return false;
        const int32_t column = static_cast<int32_t>(position.X / 100.0f);
        const int32_t row = static_cast<int32_t>(position.Y / 100.0f);
        return EPath::IsAnyWaterCell(landscape->GetGrid().GetCell(column, row));
    }
    void BlockTerrainCell(int32_t column, int32_t row) override {
        CLandscapeBase* landscape = Landscape();
        // Cells outside the grid are skipped silently, so callers may pass cells beyond the edge.
        if (landscape != nullptr && landscape->IsInsideSquareGrid(column, row)) {
            landscape->SetKind3BlockingAt(column, row);
        }
    }
    // The pathfinding rebuilt once for the batch, not cell by cell.
    void BlockTerrainCells(std::span<const std::pair<int32_t, int32_t>> cells) override {
        CLandscapeBase* landscape = Landscape();
        // An empty batch returns before the update begins, so it does not cause a rebuild.
        if (landscape == nullptr || cells.empty()) return;
        // Every begin needs its finish, so do not add a return between the two calls.
        landscape->BeginPathfindingUpdate(false);
        // The qualified name runs the interface's version. A plain call would reach this override
        // again and never end.
        ITerritoryWorld::BlockTerrainCells(cells);
        landscape->FinishPathfindingUpdate();
    }
    bool IsLiveEntity(uint32_t entityId) const override {
        const CEntityManager* entities = GetEntityManager();
        return entities != nullptr && entities->LookupEntityByID(entityId) != nullptr;
    }
    // The entities of the regions that cover the territory whose square
    // lies in it, region by region in row order.
    void CollectEntitiesInTerritory(const CTerritoryManager& manager, uint32_t territory, uint32_t accessMask,
                                    std::vector<uint32_t>& entities) const override {
        // The region cover is fetched only for a territory that the manager has.
        if (!manager.HasTerritory(territory)) return;
        const STerritoryRegionCover& cover = manager.GetRegionCover(territory);
        // Both ends of the cover are inclusive, so a cover with equal minimum and maximum still
        // visits one region.
        for (int32_t row = cover.MinRow; row <= cover.MaxRow; ++row) {
            for (int32_t column = cover.MinColumn; column <= cover.MaxColumn; ++column) {
                CRegionEntityIterator region(-1, column, row, accessMask);
                while (region.Next()) {
                    const CEntity* entity = region.GetCurrent();
                    // A region can reach over the territory's border, so each entity is tested by
                    // the square it stands on. The ids are appended, and what the list already
                    // held is kept.
                    if (SquareTerritory(manager, entity->Position) == territory) entities.push_back(entity->GetID());
                }
            }
        }
    }

private:
    // Maps a world position to its territory: (250, 1230) is square (2, 12). Negative and NaN
    // coordinates give kNoTerritory.
    static uint32_t SquareTerritory(const CTerritoryManager& manager, const C2DVector& position) {
        if (!(position.X >= 0.0f) || !(position.Y >= 0.0f)) return kNoTerritory;
        const float column = position.X / 100.0f;
        const float row = position.Y / 100.0f;
        // Keeps the casts below within the range of an int, since casting a larger float or
        // infinity is undefined.
        if (!(column < 1.0e6f) || !(row < 1.0e6f)) return kNoTerritory;
        return manager.GetTerritoryIDAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
    }
    CLandscapeBase* Landscape() const {
        ILogicLandscape* landscape = m_Logic.GetLandscape();
        return landscape != nullptr ? landscape->GetLandscapeBase() : nullptr;
    }

    CGameLogic& m_Logic;
};

void LogicPlayerAdded(CPlayerManager& manager, int32_t player) {
    // The status must be created first, because the signal to connect belongs to it.
    manager.CreatePlayerStatus(player);
    CGameLogic* logic = CGameLogic::Get();
    CPlayerStatus* status = manager.GetPlayerStatus(player);
    if (logic != nullptr && status != nullptr) logic->ConnectTechnologySignal(*status);
}

void LogicPlayerRemoved(CPlayerManager& manager, int32_t player) {
    CGameLogic* logic = CGameLogic::Get();
    if (CPlayerStatus* status = manager.GetPlayerStatus(player); status != nullptr && logic != nullptr) {
        // Undoes ConnectTechnologySignal through the status, so the status must still exist when
        // this hook runs.
        Tw::DisconnectSlotsOf(status->GetTechnologyStates().GetResearchedSignal(), logic);
    }
}

}  // namespace

CPlayerManager* CGameLogic::GetPlayers() const { return Tw::Downcast<CPlayerManager>(m_PlayerManager.get()); }

// As in GetPlayers, the member is held by its base type and cast here. The logic keeps the
// ownership, so callers must not delete the result.
CTerritoryManager* CGameLogic::GetTerritories() const {
    return Tw::Downcast<CTerritoryManager>(m_TerritoryManager.get());
}

// Each call adds a connection, so it belongs once to each new status; LogicPlayerAdded makes that
// call right after creating it.
void CGameLogic::ConnectTechnologySignal(CPlayerStatus& status) {
    Tw::Connect(status.GetTechnologyStates().GetResearchedSignal(), this, &CGameLogic::OnTechnologyResearched);
}

void CGameLogic::OnTechnologyResearched(const CNetEventTechnology& event) {
    // The local script is optional; the feedback event below is posted with or without it.
    if (IScriptState* local = GetLocalScript()) {
        local->CallGlobalFuncPassingIntInt("GameCallback_Feedback_OnTechnologyResearched", event.PlayerID,
                                           static_cast<int32_t>(event.TechnologyType));
    }
    // The script call above may have changed the floating-point mode, so it is set again before
    // the logic goes on.
    Tw::SetFpuSinglePrecision();
    CNetEventTechnology feedback(kFeedbackTechnologyResearched, event.PlayerID, event.TechnologyType);
    // The feedback carries the same player and technology under its own event id, and is dropped
    // when no command queue is registered.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) queue->PostEvent(feedback);
}

// The logic owns both adapters, while the global registrations hold only plain pointers to them.
// Each adapter keeps a reference to this logic, so neither may outlive it.
void CGameLogic::InstallPlayerServices() {
    m_PlayerServices = std::make_unique<CLogicPlayerServices>(*this);
    m_TerritoryWorld = std::make_unique<CLogicTerritoryWorld>(*this);
    SetPlayerServices(m_PlayerServices.get());
    SetTerritoryWorld(m_TerritoryWorld.get());
    SPlayerHooks hooks;
    hooks.PlayerAdded = &LogicPlayerAdded;
    hooks.PlayerRemoved = &LogicPlayerRemoved;
    SetPlayerHooks(hooks);
}

void CGameLogic::RemovePlayerServices() {
    // Empty hooks are set first, so no player change can call into the logic while the services
    // are taken down.
    SetPlayerHooks(SPlayerHooks());
    // Unregisters only if this logic's adapter is still the registered one, so services installed
    // later by someone else stay in place.
    if (&GetPlayerServices() == m_PlayerServices.get()) SetPlayerServices(nullptr);
    if (&GetTerritoryWorld() == m_TerritoryWorld.get()) SetTerritoryWorld(nullptr);
    // Freed last, after the global pointers have been cleared, or these would point to deleted
    // objects for a moment.
    m_PlayerServices.reset();
    m_TerritoryWorld.reset();
}

}  // namespace EGL
