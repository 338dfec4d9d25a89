#include "EGameLogic/Entities/EntityManager.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "TwLib/Errors/Exception.h"

namespace EGL {
namespace {

CEntityManager* g_EntityManager = nullptr;

// The sorted output of the area queries.
class CEntityAreaSelection {
public:
    CEntityAreaSelection(uint32_t* ids, uint32_t capacity) : m_Ids(ids), m_Capacity(capacity) {
        m_Distances.reserve(capacity < 64 ? capacity : 64);
    }

    // Keeps the array sorted by distance; equal distances in the order met.
    void Offer(uint32_t id, float distance) {
        if (m_Capacity == 0) return;
        const uint32_t count = static_cast<uint32_t>(m_Distances.size());
        if (count == 0) {
            m_Ids[0] = id;
            m_Distances.push_back(distance);
            return;
        }
        if (m_Distances[count - 1] > distance) {
            uint32_t position = count;
            while (position > 0 && m_Distances[position - 1] > distance) --position;
            const uint32_t kept = count < m_Capacity ? count : m_Capacity - 1;
            if (count < m_Capacity) m_Distances.push_back(0.0f);
            for (uint32_t i = kept; i > position; --i) {
                m_Ids[i] = m_Ids[i - 1];
                m_Distances[i] = m_Distances[i - 1];
            }
            m_Ids[position] = id;
            m_Distances[position] = distance;
        } else if (count < m_Capacity) {
            m_Ids[count] = id;
            m_Distances.push_back(distance);
        }
    }
    uint32_t Count() const { return static_cast<uint32_t>(m_Distances.size()); }

private:
    uint32_t* m_Ids;
    uint32_t m_Capacity;
    std::vector<float> m_Distances;
};

bool EntityAreaAccepts(CEntity* entity, const C2DVector& centre, float squaredRadius,
                       const IEntityPredicate* predicate, bool includeUnplaced, float& distance) {
    distance = centre.GetSquaredDistance(entity->GetPosition());
    if (squaredRadius != 0.0f && distance > squaredRadius) return false;
    if (!entity->IsInRegionLists() && !includeUnplaced) return false;
    return predicate == nullptr || predicate->Test(entity);
}

}  // namespace

CEntityManager* CreateEntityManager() {
    if (g_EntityManager != nullptr) return nullptr;
    g_EntityManager = new CEntityManager();
    return g_EntityManager;
}

CEntityManager* GetEntityManager() { return g_EntityManager; }

bool IsValidEntityId(uint32_t id) { return g_EntityManager != nullptr && g_EntityManager->IsUsedID(id); }

CEntityManager::~CEntityManager() {
    if (g_EntityManager == this) g_EntityManager = nullptr;
}

void CEntityManager::RemoveLeader(const CMilitaryLeader* leader) {
    const auto it = std::find(m_Leaders.begin(), m_Leaders.end(), leader);
    if (it == m_Leaders.end()) return;
    *it = m_Leaders.back();
    m_Leaders.pop_back();
}

void CEntityManager::ExecuteTurn() {
    const SEntityServices& services = GetEntityServices();
    const int32_t turn = GetLogicTurn();
    const ILandscapeForEntities* landscape = services.Landscape;
    const auto blocking = [landscape] { return landscape != nullptr ? landscape->GetBlockingChangeCounter() : 0u; };
    const int32_t bound = GetHighestUsedSlot();
    // Entries hold only from one turn to the next.
    if (!m_IdleSkipping || m_PassTurn == INT32_MIN || turn != m_PassTurn + 1) {
        m_IdleSlots.assign(m_IdleSkipping ? static_cast<size_t>(bound) + 1 : 0, SIdleSlot{0, 0, 0});
        m_BlockingCounter = blocking();
    } else if (m_IdleSlots.size() <= static_cast<size_t>(bound)) {
        m_IdleSlots.resize(static_cast<size_t>(bound) + 1, SIdleSlot{0, 0, 0});
    }
    m_PassTurn = turn;
    m_InPass = true;
    m_IdleSkipped = 0;
    // Only a turn that ran (or the time between passes) changes the
    // blocking: it is read again after each, not for every skipped entity.
    if (m_IdleSkipping && blocking() != m_BlockingCounter) WakeAllEntities();
    CEntity* lastSkipped = nullptr;
    for (int32_t i = 1; i <= bound; ++i) {
        const SItemSlot& slot = m_Slots[i];
        m_PassSlot = i;
        if ((slot.ID & kItemSlotNotExecuted) != 0 || slot.Item == nullptr) {
            // Run by someone else, if at all: no entry holds for it.
            if (m_IdleSkipping) m_IdleSlots[static_cast<size_t>(i)].ID = 0;
            continue;
        }
        CEntity* entity = slot.Item;
        const uint32_t id = slot.ID & kItemIDMask;
        if (m_IdleSkipping) {
            SIdleSlot& idle = m_IdleSlots[static_cast<size_t>(i)];
            if (idle.ID == id && idle.Until > turn) {
                ++m_IdleSkipped;
                lastSkipped = entity;
                continue;
            }
            // It runs as its skipped idle turns left it; while it runs, waking
            // it changes nothing.
            if (idle.ID == id) entity->WakeUp();
        }
        lastSkipped = nullptr;
        entity->ExecuteTurn();
        if (m_IdleSkipping) {
            if (m_Slots[i].Item == entity && (m_Slots[i].ID & kItemIDMask) == id) {
                m_IdleSlots[static_cast<size_t>(i)] = SIdleSlot{id, entity->GetIdleUntil(turn), turn};
            }
            if (blocking() != m_BlockingCounter) WakeAllEntities();
        }
    }
    m_InPass = false;
    m_PassSlot = 0;
    // As if the skipped entity had run last.
    if (lastSkipped != nullptr && services.Logic != nullptr) {
        services.Logic->SetCurrentEntity(lastSkipped->GetID(), lastSkipped);
    }
}

int32_t CEntityManager::WakeEntity(uint32_t id, int32_t* lastSkipped) {
    const size_t index = id & kItemSlotMask;
    if (index >= m_IdleSlots.size() || m_IdleSlots[index].ID != id || id == 0) return 0;
    SIdleSlot& idle = m_IdleSlots[index];
    // The last pass that reached the slot (a pass under way has not reached
    // the slots from its own on).
    const int32_t reached = m_InPass && static_cast<int32_t>(index) >= m_PassSlot ? m_PassTurn - 1 : m_PassTurn;
    const int32_t skipped = reached > idle.Ran ? reached - idle.Ran : 0;
    idle.ID = 0;
    if (lastSkipped != nullptr) *lastSkipped = reached;
    return skipped;
}

bool CEntityManager::IsEntityIdle(uint32_t id) const {
    const size_t index = id & kItemSlotMask;
    return m_IdleSkipping && id != 0 && index < m_IdleSlots.size() && m_IdleSlots[index].ID == id &&
           m_IdleSlots[index].Until > m_PassTurn + 1;
}

void CEntityManager::WakeAllEntities() {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    m_BlockingCounter = landscape != nullptr ? landscape->GetBlockingChangeCounter() : 0u;
    for (size_t i = 1; i < m_IdleSlots.size(); ++i) {
        if (m_IdleSlots[i].ID == 0) continue;
        CEntity* entity = LookupEntityByID(m_IdleSlots[i].ID);
        if (entity != nullptr) {
            entity->WakeUp();
        } else {
            m_IdleSlots[i].ID = 0;
        }
    }
}

void CEntityManager::SetIdleSkipping(bool on) {
    if (!on) WakeAllEntities();
    m_IdleSkipping = on;
}

void CEntityManager::InitEntitiesAfterLoad() {
    const int32_t bound = GetHighestUsedSlot();
    for (int32_t i = 1; i <= bound; ++i) {
        if (CEntity* entity = m_Slots[i].Item) entity->InitEntityAfterLoad();
    }
}

void CEntityManager::RegisterScriptName(const Tw::CStr& name, uint32_t id) {
    m_ScriptNames[name] = static_cast<int32_t>(id);
}

void CEntityManager::UnregisterScriptName(const Tw::CStr& name, uint32_t id) {
    auto found = m_ScriptNames.find(name);
    if (found != m_ScriptNames.end() && found->second == static_cast<int32_t>(id)) m_ScriptNames.erase(found);
}

uint32_t CEntityManager::GetEntityIDByScriptName(const char* name) const {
    if (name == nullptr || *name == '\0') return 0;
    auto found = m_ScriptNames.find(Tw::CStr(name));
    return found != m_ScriptNames.end() ? static_cast<uint32_t>(found->second) : 0;
}

uint32_t CEntityManager::GetEntitiesInArea(uint32_t* ids, const C2DVector& centre, float squaredRadius,
                                           uint32_t entityType, uint32_t capacity,
                                           const IEntityPredicate* predicate, bool includeUnplaced) const {
    // A bounded search of the entities in the region lists visits only the
    // regions the circle covers; the answer is the one of the walk over all
    // entities: sorted by distance, equal distances in slot order.
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    if (squaredRadius > 0.0f && !includeUnplaced && grids != nullptr && !grids->GetGlobal().IsEmpty()) {
        struct SFound {
            float Distance;
            uint32_t Slot;
            uint32_t ID;
        };
        std::vector<SFound> found;
        // One unit of slack keeps the rounding of the root from losing an
        // entity on the circle.
        const float reach = std::sqrt(squaredRadius) + 1.0f;
        ForEachEntityInGridArea(centre - C2DVector(reach, reach), centre + C2DVector(reach, reach),
                                [&](CEntity* entity) {
                                    if (entityType != 0 && entity->EntityType != entityType) return;
                                    float distance;
                                    if (EntityAreaAccepts(entity, centre, squaredRadius, predicate, false, distance)) {
                                        found.push_back({distance, entity->GetID() & kItemSlotMask, entity->GetID()});
                                    }
                                });
        std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) {
            return a.Distance != b.Distance ? a.Distance < b.Distance : a.Slot < b.Slot;
        });
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(found.size(), capacity));
        for (uint32_t i = 0; i < count; ++i) ids[i] = found[i].ID;
        return count;
    }

    CEntityAreaSelection selection(ids, capacity);
    const int32_t bound = GetHighestUsedSlot();
    for (int32_t i = 1; i <= bound; ++i) {
        CEntity* entity = m_Slots[i].Item;
        if (entity == nullptr || (entityType != 0 && entity->EntityType != entityType)) continue;
        float distance;
        if (EntityAreaAccepts(entity, centre, squaredRadius, predicate, includeUnplaced, distance)) {
            selection.Offer(entity->GetID(), distance);
        }
    }
    return selection.Count();
}

uint32_t CEntityManager::GetPlayerEntitiesInArea(int32_t player, uint32_t* ids, const C2DVector& centre,
                                                 float squaredRadius, const std::vector<uint32_t>& entityTypes,
                                                 uint32_t capacity, const IEntityPredicate* predicate,
                                                 bool includeUnplaced) const {
    CEntityAreaSelection selection(ids, capacity);
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (players == nullptr) return 0;
    for (uint32_t type : entityTypes) {
        const std::vector<uint32_t>* list = players->GetEntitiesOfType(player, type);
        if (list == nullptr) continue;
        for (uint32_t id : *list) {
            CEntity* entity = LookupEntityByID(id);
            if (entity == nullptr) continue;
            float distance;
            if (EntityAreaAccepts(entity, centre, squaredRadius, predicate, includeUnplaced, distance)) {
                selection.Offer(id, distance);
            }
        }
    }
    return selection.Count();
}

const std::vector<uint32_t>& CEntityManager::GetEntityTypesOfCategory(uint32_t category) const {
    static const std::vector<uint32_t> empty;
    auto found = m_TypesByCategory.find(category);
    return found != m_TypesByCategory.end() ? found->second : empty;
}

void CEntityManager::AddEntityTypeToCategory(uint32_t category, uint32_t entityType) {
    m_TypesByCategory[category].push_back(entityType);
}

void CEntityManager::BuildEntityTypesByCategory(const CEntitiesProps& props) {
    m_TypesByCategory.clear();
    for (uint32_t type = 1; type < props.GetCount(); ++type) {
        const CEntityProps* typeProps = props.GetProps(type);
        if (typeProps == nullptr) continue;
        for (uint32_t category : typeProps->EntityCategories) AddEntityTypeToCategory(category, type);
    }
}

uint32_t CEntityManager::GetPlayerBuildingOfCategory(int32_t player, uint32_t category) const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (players == nullptr || !HasEntityTypesOfCategory(category)) return 0;
    for (uint32_t type : GetEntityTypesOfCategory(category)) {
        const std::vector<uint32_t>* list = players->GetEntitiesOfType(player, type);
        if (list == nullptr || list->empty()) continue;
        CEntity* entity = LookupEntityByID(list->front());
        return entity != nullptr && entity->CastToBuilding() != nullptr ? entity->GetID() : 0;
    }
    return 0;
}

uint32_t CEntityManager::GetPrimaryKnightIDOfPlayer(int32_t player) const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (players == nullptr || player < 1 || player > 8 || !players->PlayerExists(player)) return 0;
    return players->GetPrimaryKnightID(player);
}

void CEntityManager::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock(nullptr, 1, 1, Tw::SerializationFlagBaseClass);
    SerializeTable(serializer);
    serializer->EndOfBlock();
    if (serializer->IsReading()) {
        m_ScriptNames.clear();
        const uint32_t count = serializer->BeginOfCollection("ScriptNames", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            Tw::CStr name;
            int32_t id = 0;
            serializer->BeginOfBlock("ScriptName", 1, 1, 0);
            serializer->SerializeStr(name, "Name", 0);
            serializer->SerializeInt32(id, "EntityID", 0);
            serializer->EndOfBlock();
            m_ScriptNames[name] = id;
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection("ScriptNames", static_cast<uint32_t>(m_ScriptNames.size()), 0);
    for (auto& entry : m_ScriptNames) {
        Tw::CStr name = entry.first;
        int32_t id = entry.second;
        serializer->BeginOfBlock("ScriptName", 1, 1, 0);
        serializer->SerializeStr(name, "Name", 0);
        serializer->SerializeInt32(id, "EntityID", 0);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
