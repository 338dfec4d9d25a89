#pragma once
// EGL::CEntityManager: the slot table of all entities, the map from script
// names to entities, the entity types by category and the area queries.
// One exists per process, created by the game logic and reached through
// GetEntityManager().

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/ItemManager.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CEntity;
class CEntitiesProps;
class CMilitaryLeader;
class IEntityPredicate;

class CEntityManager : public TGLEItemManager<CEntity, 65535> {
public:
    static constexpr uint32_t kCategoryHeadquarters = 6;
    static constexpr uint32_t kCategoryStorehouse = 8;
    static constexpr uint32_t kCategoryMarketplace = 2;
    static constexpr uint32_t kCategoryCathedrals = 1;

    ~CEntityManager() override;

    // Every live entity's update, in slot order up to the highest slot used
    // when the pass began; entities of DoNotExecute types are skipped, and so
    // is an entity while its turns are idle (CEntity::GetIdleUntil): waiting
    // entities cost no update.  Turns that do not follow on, and any change
    // of the blocking, wake every entity.
    void ExecuteTurn() override;
    // Ends an entity's idle stretch: it runs on its next pass.  Answers the
    // passes over it skipped since its last update; the last of them is
    // stored in lastSkipped when given.
    int32_t WakeEntity(uint32_t id, int32_t* lastSkipped = nullptr);
    // Skipping idle entities on (the default) or off.
    void SetIdleSkipping(bool on);
    // The entities skipped in the last pass.
    uint32_t GetIdleSkipped() const { return m_IdleSkipped; }
    // The entity's next pass skips it unless something wakes it first.
    bool IsEntityIdle(uint32_t id) const;

    // The military leaders in this table, in no particular order: searches
    // for leaders visit these instead of every entity.  A leader enters on
    // taking its slot and leaves when destroyed, so the list lives and dies
    // with this manager and never holds another logic's leaders.
    const std::vector<CMilitaryLeader*>& GetLeaders() const { return m_Leaders; }
    void AddLeader(CMilitaryLeader* leader) { m_Leaders.push_back(leader); }
    void RemoveLeader(const CMilitaryLeader* leader);

    // Calls InitEntityAfterLoad of every entity once the state is read.
    void InitEntitiesAfterLoad();

    // An existing entry is overwritten: the latest entity given a name wins.
    void RegisterScriptName(const Tw::CStr& name, uint32_t id);
    // Erases the entry only when it maps to this identifier.
    void UnregisterScriptName(const Tw::CStr& name, uint32_t id);
    // 0 for a null, empty or unknown name.
    uint32_t GetEntityIDByScriptName(const char* name) const;
    const std::map<Tw::CStr, int32_t>& GetScriptNames() const { return m_ScriptNames; }

    // The entities nearest to a centre, sorted by squared distance (equal
    // distances in slot order), at most capacity of them; squared radius 0
    // accepts any distance; type 0 accepts every type.
    uint32_t GetEntitiesInArea(uint32_t* ids, const C2DVector& centre, float squaredRadius, uint32_t entityType,
                               uint32_t capacity, const IEntityPredicate* predicate, bool includeUnplaced) const;
    // The same over a player's entities of the given types.
    uint32_t GetPlayerEntitiesInArea(int32_t player, uint32_t* ids, const C2DVector& centre, float squaredRadius,
                                     const std::vector<uint32_t>& entityTypes, uint32_t capacity,
                                     const IEntityPredicate* predicate, bool includeUnplaced) const;

    bool HasEntityTypesOfCategory(uint32_t category) const { return m_TypesByCategory.count(category) != 0; }
    // Callers test HasEntityTypesOfCategory first; an unknown category
    // answers an empty list.
    const std::vector<uint32_t>& GetEntityTypesOfCategory(uint32_t category) const;
    void AddEntityTypeToCategory(uint32_t category, uint32_t entityType);
    void BuildEntityTypesByCategory(const CEntitiesProps& props);

    // The first building of the player whose type carries the category, or
    // 0 (identifiers of entities that are not buildings count as 0).
    uint32_t GetHeadquartersID(int32_t player) const { return GetPlayerBuildingOfCategory(player, kCategoryHeadquarters); }
    uint32_t GetStoreHouseID(int32_t player) const { return GetPlayerBuildingOfCategory(player, kCategoryStorehouse); }
    uint32_t GetMarketplaceID(int32_t player) const { return GetPlayerBuildingOfCategory(player, kCategoryMarketplace); }
    uint32_t GetCathedralID(int32_t player) const { return GetPlayerBuildingOfCategory(player, kCategoryCathedrals); }
    uint32_t GetPrimaryKnightIDOfPlayer(int32_t player) const;

    // The script names after the table (an unnamed base-class block).
    void Serialize(Tw::ISerializer* serializer);

private:
    friend CEntityManager* CreateEntityManager();
    CEntityManager() = default;

    uint32_t GetPlayerBuildingOfCategory(int32_t player, uint32_t category) const;
    void WakeAllEntities();

    // Per slot: the entity that ran in it last, until when it is idle and
    // the turn it last ran.
    struct SIdleSlot {
        uint32_t ID;
        int32_t Until;
        int32_t Ran;
    };
    std::vector<SIdleSlot> m_IdleSlots;
    bool m_IdleSkipping = true;
    bool m_InPass = false;
    int32_t m_PassTurn = INT32_MIN;
    int32_t m_PassSlot = 0;
    uint32_t m_BlockingCounter = 0;
    uint32_t m_IdleSkipped = 0;

    std::map<Tw::CStr, int32_t> m_ScriptNames;
    std::map<uint32_t, std::vector<uint32_t>> m_TypesByCategory;
    std::vector<CMilitaryLeader*> m_Leaders;
};

// Creates the process-wide manager; null when one exists.
CEntityManager* CreateEntityManager();
CEntityManager* GetEntityManager();
// The identifier is in use; false while no manager exists.
bool IsValidEntityId(uint32_t id);

}  // namespace EGL
