#pragma once
// The search for entities around a position: a search predicate is offered
// the candidates within a radius whose access category is in a mask (and
// that an optional entity predicate accepts) and chooses among them.  The
// search picks the cheapest walk: the occupancy grid's squares in spiral
// order for small radii of moving categories, the nearby-entity regions
// below the iterator's limit (per player when the entity predicate names its
// players), the region lists or a walk over all entities beyond it; a far
// search for named players and types walks those players' lists of the
// types.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class IEntityPredicate;
class IEntitySearchPredicate;

// The largest radius the nearby-entity regions cover.
constexpr float kMaxEntitySearchRange = 6399.0f;
inline float GetMaxEntitySearchRange() { return kMaxEntitySearchRange; }

// How a near search walks: the square spiral for small radii of moving
// categories, else the nearby-entity regions, with the radius it uses.
struct SNearSearchPlan {
    bool Spiral = false;
    float Radius = 0.0f;
};
SNearSearchPlan PlanNearSearch(float radius, uint32_t categoryMask);
// A far search walks all entities (instead of the region lists) when the
// mask has more than 15 of the 20 categories and no player restriction.
bool DoesFarSearchWalkAllEntities(uint32_t categoryMask);
// The player restriction of an entity predicate: false when unrestricted;
// else true with the set of players 0..8 (any player = 0x1FF).
bool GetSearchPlayerSet(const IEntityPredicate* predicate, uint32_t& players);

// FindNearestEntity below kMaxEntitySearchRange, else FindEntitiesByIteration.
// Each answers the search predicate's best entity's ID (0 when none).
uint32_t FindEntitiesInRange(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                             uint32_t categoryMask, const IEntityPredicate* predicate = nullptr);
uint32_t FindNearestEntity(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                           uint32_t categoryMask, const IEntityPredicate* predicate = nullptr);
uint32_t FindEntitiesByIteration(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                                 uint32_t categoryMask, const IEntityPredicate* predicate = nullptr);

}  // namespace EGL
