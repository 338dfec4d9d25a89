/*
 * Finds and ranks what an AI player may attack, and matches two groups of entities with each
 * other. A search gathers entity IDs around a point or in a territory, and CollectTargetCandidates
 * drops those that are gone, not hostile, unexplored or of no wanted class, then appends the rest
 * and sorts the list. The searches built on it clear the list first and return whether anything
 * was found. Pairing is separate: the Add functions fill a table with two sides, which
 * PairEntities then rewrites into pairs.
 */
#include "AI/Military/TargetSearch.h"

#include <algorithm>
#include <cmath>

#include "AI/Military/AreaDefinition.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/TargetClassification.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EAI {

namespace {

constexpr float kTargetSearchSquareSize = 100.0f;

EGL::CStaticEntityTypeID g_SearchLeaderType("U_MilitaryLeader");

// Takes every entity the search offers.
class CTakeAllTargets final : public EGL::IEntitySearchPredicate {
public:
    bool Consider(EGL::CEntity* entity) override {
        Count(entity);
        return true;
    }
};

int32_t TargetSquareOf(float world) {
    // Converting a float beyond the range of int32_t is undefined, so such values and NaN stop
    // here; 1.0e8 / 100 is 1,000,000 and fits. Positions from -100 to just below 0 also give -1.
    if (!std::isfinite(world) || std::fabs(world) > 1.0e8f) return -1;
    return static_cast<int32_t>(std::floor(world / kTargetSearchSquareSize));
}

bool IsHostileTarget(const EGL::IPlayersForEntities& players, int32_t player, int32_t other) {
    return players.GetDiplomacyState(player, other) == EGL::DiplomacyStateHostile;
}

// Without the logic's exploration switch, or for player 0, every target
// counts as explored.
bool IsExploredTarget(const EGL::IPlayersForEntities& players, int32_t player, const EGL::C2DVector& position) {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (logic == nullptr || !logic->IsFoWActive || player == 0) return true;
    return players.HasExploredSquare(player, TargetSquareOf(position.X), TargetSquareOf(position.Y));
}

float TargetDistance(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

EGL::C2DVector PairingAnchor(EGL::CEntity& entity) {
    // For a building the distance runs to its entrance, so its centre does not decide which unit
    // is nearest.
    if (EGL::CBuilding* building = entity.CastToBuilding()) return building->GetEntrancePosition();
    return entity.GetPosition();
}

// Every live entity whose access category is in the mask and that stands
// in the territory, in ascending ID order.
std::vector<uint32_t> TargetsInTerritory(uint32_t territory, uint32_t accessMask) {
    std::vector<uint32_t> found;
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    // Without this test, a square reported with kNoTerritoryID would compare equal and bring in
    // its entities.
    if (land == nullptr || territory == EGL::ITerritoryForEntities::kNoTerritoryID) return found;
    EGL::CEntityIterator it;
    while (it.Next()) {
        EGL::CEntity* entity = it.GetCurrentEntity();
        if (entity == nullptr || entity->IsRemoved() || (entity->GetAccessCategoryMask() & accessMask) == 0) continue;
        const EGL::C2DVector position = entity->GetPosition();
        if (land->GetTerritoryAtSquare(TargetSquareOf(position.X), TargetSquareOf(position.Y)) == territory) {
            found.push_back(entity->GetID());
        }
    }
    // Ascending IDs make the order independent of the iteration; the stable sort in
    // SortTargetCandidates keeps it for ties.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void SortTargetCandidates(CTargetList& list) {
    // Lower values come first, and health outweighs distance: at equal priority, a candidate with
    // health 50 at distance 900 precedes one with health 80 at distance 100. Full ties keep their
    // incoming order.
    std::stable_sort(list.begin(), list.end(), [](const STargetCandidate& a, const STargetCandidate& b) {
        if (a.Priority != b.Priority) return a.Priority < b.Priority;
        if (a.Health != b.Health) return a.Health < b.Health;
        return a.Distance < b.Distance;
    });
}

CAttackCapability::CAttackCapability(const EGL::CEntityProps& unitType) {
    // Merges the target categories of the type's fight behaviors, each once: lists 3, 4 and 4, 11
    // give 3, 4, 11. A type without such a behavior ends with no category, and CanAttack then
    // refuses everything.
    for (const EGL::CBehaviorProps* behavior : unitType.Behaviors) {
        const auto* fight = dynamic_cast<const EGL::CStationaryFightBehaviorProps*>(behavior);
        if (fight == nullptr) continue;
        for (const EGL::CTargetCategory& target : fight->TargetCategoryList) {
            for (uint32_t category : target.EntityCategoryList) {
                if (std::find(m_Categories.begin(), m_Categories.end(), category) == m_Categories.end()) {
                    m_Categories.push_back(category);
                }
            }
        }
    }
}

bool CAttackCapability::CanAttack(uint32_t entityType) const {
    const EGL::CEntityProps* props = EntityTypeProps(entityType);
    if (props == nullptr) return false;
    return std::any_of(m_Categories.begin(), m_Categories.end(),
                       [props](uint32_t category) { return props->HasCategory(category); });
}

const CAttackCapability* CAttackCapabilities::Get(uint32_t unitType) {
    if (unitType == 0) return nullptr;
    auto found = m_Records.find(unitType);
    if (found != m_Records.end()) return found->second.get();
    const EGL::CEntityProps* props = EntityTypeProps(unitType);
    // A failed lookup is not stored, so the type is looked up again at the next call.
    if (props == nullptr) return nullptr;
    // The record sits behind a unique_ptr, so the returned pointer stays valid when further types
    // are added; m_Records keeps ownership.
    return m_Records.emplace(unitType, std::make_unique<CAttackCapability>(*props)).first->second.get();
}

std::vector<uint32_t> FindEntitiesAround(const EGL::C2DVector& centre, float radius, uint32_t accessMask) {
    std::vector<uint32_t> found;
    // The negated form of the radius test also turns away NaN, which a test for radius <= 0 would
    // let through.
    if (EGL::GetGameLogic() == nullptr || !std::isfinite(centre.X) || !std::isfinite(centre.Y) || !(radius > 0.0f)) {
        return found;
    }
    CTakeAllTargets search;
    search.SetResults(&found);
    EGL::FindEntitiesInRange(search, centre, std::min(radius, kMaxTargetSearchRadius), accessMask);
    // The search walks regions; the candidates' order must not depend on it.
    std::sort(found.begin(), found.end());
    // unique removes only neighbouring duplicates, so it depends on the sort above.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool IsHostileExploredTarget(int32_t player, EGL::CEntity& entity) {
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    return players != nullptr && IsHostileTarget(*players, player, entity.PlayerID) &&
           IsExploredTarget(*players, player, entity.GetPosition());
}

// New candidates join what the list already holds, and the final sort covers the old entries too,
// so several calls can build one ranked list. A null capability skips the attack test, and
// primaryTarget 0 means there is none.
void CollectTargetCandidates(const std::vector<uint32_t>& entities, const EGL::C2DVector& centre, int32_t player,
                             const CAttackCapability* capability, uint32_t primaryTarget, uint32_t preferred,
                             uint32_t other, CTargetList& list) {
    if (EGL::GetEntityServices().Players == nullptr) return;
    for (uint32_t id : entities) {
        EGL::CEntity* entity = LiveEntity(id);
        if (entity == nullptr) continue;
        STargetCandidate candidate;
        candidate.Entity = entity;
        candidate.EntityID = id;
        candidate.EntityType = entity->EntityType;
        candidate.Position = entity->GetPosition();
        candidate.Health = entity->Health;
        if (!IsHostileExploredTarget(player, *entity)) continue;
        if (capability != nullptr && !capability->CanAttack(entity->EntityType)) continue;
        uint32_t wanted = preferred | other;
        if (primaryTarget != 0 && id == primaryTarget) {
            // The primary target may be of any class, hence the full mask, but it has already
            // passed the tests above. With preferred 0x18000, a primary storehouse stays at 0,
            // ahead of the preferred ones, while a primary gate ends at 1.
            candidate.Priority = 0;
            wanted = 0xFFFFFFFFu;
        }
        candidate.TargetClass = ClassifyTarget(id, wanted);
        if (candidate.TargetClass == 0) continue;
        // A primary target of a preferred class ranks as preferred.
        if ((candidate.TargetClass & preferred) != 0) candidate.Priority = 1;
        candidate.Distance = TargetDistance(centre, candidate.Position);
        list.push_back(candidate);
    }
    SortTargetCandidates(list);
}

bool FindUnitTargets(int32_t player, CAttackCapabilities& capabilities, const EGL::C2DVector& centre, float factor,
                     uint32_t primaryTarget, CTargetList& list, uint32_t preferred, uint32_t other) {
    list.clear();
    float radius = factor * kUnitSearchRadius;
    // The negated comparison also catches NaN and turns it into the maximum. A zero or negative
    // radius stays and finds nothing.
    if (!(radius <= kMaxTargetSearchRadius)) radius = kMaxTargetSearchRadius;
    // The leader's record must exist; it does not filter the units.
    if (capabilities.Get(g_SearchLeaderType.GetID()) == nullptr) return false;
    CollectTargetCandidates(FindEntitiesAround(centre, radius, kAccessMaskUnits), centre, player, nullptr,
                            primaryTarget, preferred, other, list);
    return !list.empty();
}

bool FindBuildingTargets(int32_t player, CAttackCapabilities& capabilities, CTargetList& list,
                         const EGL::C2DVector& centre, float radius, uint32_t unitType, uint32_t accessMask,
                         uint32_t primaryTarget, uint32_t preferred, uint32_t other) {
    list.clear();
    if (!(radius <= kMaxTargetSearchRadius)) radius = kMaxTargetSearchRadius;
    // Type 0, or a type without props, gives no record, and the candidates are then not filtered
    // by category.
    const CAttackCapability* capability = unitType != 0 ? capabilities.Get(unitType) : nullptr;
    CollectTargetCandidates(FindEntitiesAround(centre, radius, accessMask), centre, player, capability, primaryTarget,
                            preferred, other, list);
    return !list.empty();
}

bool CAreaDefinition::CollectTargets(int32_t player, const EGL::C2DVector& centre, CTargetList& list,
                                     uint32_t preferred, uint32_t other) const {
    list.clear();
    // Distances run from centre and not from the spot, so candidates of different spots can be
    // compared. An entity covered by two spots is listed twice.
    for (const SSpot& spot : m_Spots) {
        std::vector<uint32_t> entities;
        if (spot.Type == SpotTerritory) {
            if (spot.ID < 0) continue;
            entities = TargetsInTerritory(static_cast<uint32_t>(spot.ID), kAccessMaskAll);
        } else if (spot.Type == SpotEntity) {
            EGL::CEntity* entity = spot.ID > 0 ? LiveEntity(static_cast<uint32_t>(spot.ID)) : nullptr;
            if (entity == nullptr) continue;
            entities = FindEntitiesAround(entity->GetPosition(), spot.Radius, kAccessMaskAll);
        } else {
            continue;
        }
        CollectTargetCandidates(entities, centre, player, nullptr, 0, preferred, other, list);
    }
    return !list.empty();
}

void AddToPairing(CPairingTable& table, uint32_t entity, int32_t side) {
    if (entity == 0) return;
    // The place of the zero tells the sides apart: side 0 stores (entity, 0), any other side (0,
    // entity). Entries of the second side share key 0, so the table has to admit equal keys.
    if (side == 0) {
        table.emplace(entity, 0u);
    } else {
        table.emplace(0u, entity);
    }
}

void AddUnitsToPairing(CPairingTable& table, const CMilitaryUnitManager::CUnitList& units, int32_t side) {
    for (const CMilitaryUnitInfo* unit : units) {
        // The sign is tested before the cast, which would turn a negative ID into a large unsigned
        // one.
        if (unit != nullptr && unit->GetUnitID() > 0) AddToPairing(table, static_cast<uint32_t>(unit->GetUnitID()), side);
    }
}

// The result holds (a, partner), with partner 0 for none. A second run changes nothing, because a
// finished table has no key 0 and so no second side.
void PairEntities(CPairingTable& table, bool nearest) {
    std::vector<uint32_t> sideA;
    std::vector<uint32_t> sideB;
    for (const auto& [key, value] : table) {
        if (key != 0) {
            sideA.push_back(key);
        } else if (value != 0) {
            sideB.push_back(value);
        }
    }
    if (sideA.empty() || sideB.empty()) return;
    table.clear();
    // The longer side sets the number of rounds, and side A repeats as needed: without nearest, A
    // 5, 8 and B 20, 21, 22 give 5-20, 8-21, 5-22. A 5, 8, 9 and B 20 give 5-20, 8-0, 9-0.
    const size_t rounds = std::max(sideA.size(), sideB.size());
    size_t current = 0;
    for (size_t round = 0; round < rounds; ++round) {
        const uint32_t a = sideA[current];
        // Stays 0 when side B is used up or, with nearest, when a is gone or nothing left in side
        // B is alive; in those last two cases side B loses no entry.
        uint32_t partner = 0;
        if (!sideB.empty()) {
            if (!nearest) {
                partner = sideB.front();
                sideB.erase(sideB.begin());
            } else if (EGL::CEntity* target = LiveEntity(a)) {
                const EGL::C2DVector anchor = PairingAnchor(*target);
                auto best = sideB.end();
                float bestDistance = 0.0f;
                for (auto it = sideB.begin(); it != sideB.end(); ++it) {
                    EGL::CEntity* unit = LiveEntity(*it);
                    if (unit == nullptr) continue;
                    const EGL::C2DVector at = unit->GetPosition();
                    const float dx = at.X - anchor.X;
                    const float dy = at.Y - anchor.Y;
                    const float squared = dx * dx + dy * dy;
                    // Squared distances rank the same as real ones, and the strict comparison lets
                    // the earlier unit win a tie.
                    if (best == sideB.end() || squared < bestDistance) {
                        best = it;
                        bestDistance = squared;
                    }
                }
                if (best != sideB.end()) {
                    // The ID is read before erase invalidates the iterator. A taken entry leaves
                    // sideB, so an earlier a can claim the unit nearest to a later one.
                    partner = *best;
                    sideB.erase(best);
                }
            }
        }
        table.emplace(a, partner);
        if (++current == sideA.size()) current = 0;
    }
}

}  // namespace EAI
