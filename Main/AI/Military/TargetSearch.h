#pragma once
// The target searches of a computer player's military section: candidates
// of wanted target classes around a position or inside an area definition,
// ranked for the army goals; what a unit type can attack; and the pairing
// of targets with units (or of siege engines with escorts) by distance.
//
// Candidate lists and pairing tables are temporary: they live in the
// caller's turn and are never kept or stored.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AI/Military/MilitaryUnitManager.h"
#include "EGameLogic/Core/2DVector.h"

namespace EGL {
class CEntity;
class CEntityProps;
}  // namespace EGL

namespace EAI {

// One target a search found.
struct STargetCandidate {
    // 0 the plan's primary target, 1 a target of a preferred class, 2 any
    // other wanted target.
    int32_t Priority = 2;
    uint32_t EntityID = 0;
    // The entity as found; only good within the turn of the search (look it
    // up by EntityID afterwards).
    EGL::CEntity* Entity = nullptr;
    uint32_t EntityType = 0;
    // Straight distance from the search centre.
    float Distance = 0.0f;
    uint32_t TargetClass = 0;  // ClassifyTarget's answer
    EGL::C2DVector Position;
    int32_t Health = 0;
};
using CTargetList = std::vector<STargetCandidate>;

// Candidate order: priority, then health, then distance, each ascending;
// equal candidates keep their order.
void SortTargetCandidates(CTargetList& list);

// What a unit type can attack: the entity categories named by the target
// categories of its fight properties.
class CAttackCapability {
public:
    explicit CAttackCapability(const EGL::CEntityProps& unitType);
    // The entity type belongs to one of the categories.
    bool CanAttack(uint32_t entityType) const;
    const std::vector<uint32_t>& GetCategories() const { return m_Categories; }

private:
    std::vector<uint32_t> m_Categories;
};

// The capability records of unit types, made on first request and kept.
class CAttackCapabilities {
public:
    // None for type 0 or a type without props.
    const CAttackCapability* Get(uint32_t unitType);

private:
    std::map<uint32_t, std::unique_ptr<CAttackCapability>> m_Records;
};

// Access-category masks of the searches (bit n for access category n).
constexpr uint32_t kAccessMaskBuilding = 128;
constexpr uint32_t kAccessMaskBuildingAndSoldier = 130;
constexpr uint32_t kAccessMaskBuildingAndAttackableSettler = 132;
constexpr uint32_t kAccessMaskUnits = 14;  // soldier, attackable settler, settler
constexpr uint32_t kAccessMaskAll = 142;   // the units and buildings

// No search reaches further than this.
constexpr float kMaxTargetSearchRadius = 6400.0f;
// A unit search reaches this far times its factor.
constexpr float kUnitSearchRadius = 2500.0f;

// The live entities within the radius of the centre whose access category
// is in the mask, of any player, in ascending ID order.
std::vector<uint32_t> FindEntitiesAround(const EGL::C2DVector& centre, float radius, uint32_t accessMask);

// The entity belongs to a player the player is hostile to, and the player
// has explored the entity's square (every square counts as explored for
// player 0 and while the logic's exploration is off).
bool IsHostileExploredTarget(int32_t player, EGL::CEntity& entity);

// Makes a candidate of every entity listed that is hostile to the player,
// explored by it and (with a capability) attackable, and of a wanted class
// (every class for the primary target, else preferred | other); appends
// them and sorts the whole list.
void CollectTargetCandidates(const std::vector<uint32_t>& entities, const EGL::C2DVector& centre, int32_t player,
                             const CAttackCapability* capability, uint32_t primaryTarget, uint32_t preferred,
                             uint32_t other, CTargetList& list);

// The units (soldiers and settlers of any player) within factor x 2500
// world units (at most 6400) of the centre.  Nothing when the leader type
// has no capability record.  Answers whether the list is not empty.
bool FindUnitTargets(int32_t player, CAttackCapabilities& capabilities, const EGL::C2DVector& centre, float factor,
                     uint32_t primaryTarget, CTargetList& list, uint32_t preferred, uint32_t other);
// The entities of the access categories within the radius (at most 6400),
// filtered by what the unit type can attack when it is not 0.
bool FindBuildingTargets(int32_t player, CAttackCapabilities& capabilities, CTargetList& list,
                         const EGL::C2DVector& centre, float radius, uint32_t unitType, uint32_t accessMask,
                         uint32_t primaryTarget, uint32_t preferred, uint32_t other);

// A pairing table: side-0 entities are keys, side-1 entities values.  An
// entity enters side 0 as (entity, 0), side 1 as (0, entity); after
// PairEntities it holds (side-0 entity, its partner or 0).
using CPairingTable = std::multimap<uint32_t, uint32_t>;

// Entity 0 is never entered.
void AddToPairing(CPairingTable& table, uint32_t entity, int32_t side);
void AddUnitsToPairing(CPairingTable& table, const CMilitaryUnitManager::CUnitList& units, int32_t side);
// Each side-0 entity in ascending ID order takes a side-1 partner: the
// first free one, or with nearest the free one nearest to it (a building
// measured from its entrance).  With more side-1 entities the side-0 ones
// are served round-robin; with fewer the later ones get 0.  Nothing changes
// when either side is empty.
void PairEntities(CPairingTable& table, bool nearest);

}  // namespace EAI
