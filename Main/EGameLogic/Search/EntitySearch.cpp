#include "EGameLogic/Search/EntitySearch.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/RegionEntityIterator.h"

namespace EGL {

namespace {

constexpr float kMinMovingSearchRadius = 100.0f;
constexpr float kMaxSpiralRadius = 1900.0f;
constexpr uint32_t kMovingCategories = 0x7E;
constexpr uint32_t kAllPlayers = 0x1FF;
constexpr uint32_t kCategoryCount = 20;  // bits of 0xFFFFF
constexpr uint32_t kFullListWalkBits = kCategoryCount * 3 / 4;
constexpr uint32_t kBlockingCategories = 0xBFFFE;

// Offers the entities of a nearby-entity walk until the search is full;
// false once it is.
bool OfferNearby(IEntitySearchPredicate& search, int32_t player, const C2DVector& centre, float radius,
                 uint32_t mask, const IEntityPredicate* predicate) {
    CNearbyEntityIteratorWithoutPredicate it(player, centre, radius, mask, predicate);
    while (it.Next()) {
        search.Consider(it.GetCurrent());
        if (search.IsFull()) return false;
    }
    return true;
}

// The restricted walk: each player of the set in turn.
void OfferPerPlayer(IEntitySearchPredicate& search, uint32_t players, const C2DVector& centre, float radius,
                    uint32_t mask, const IEntityPredicate* predicate) {
    for (int32_t player = 0; player < CEntityRegionGrids::kPlayerCount; ++player) {
        if ((players & (1u << player)) == 0) continue;
        if (!OfferNearby(search, player, centre, radius, mask, predicate)) return;
    }
}

// The spiral walk over the occupancy grid's squares around the centre.  An
// entity's square may lie up to one square per axis farther out than its
// distance (both the centre's and its square are rounded), so the walk goes
// out to radius / 100 + sqrt(2) squares; the distance is tested only from
// the ring rings - 1 on, inside it every square lies within the radius.
void OfferSpiral(IEntitySearchPredicate& search, COccupationGrid& grid, const C2DVector& centre, float radius,
                 uint32_t mask, const IEntityPredicate* predicate) {
    const CEntityAccessCategoryPredicate category(mask);
    const CEntityDistancePredicate distance(centre, radius);
    const int32_t rings = static_cast<int32_t>(std::floor(std::floor(radius) * 0.01f + 0.5f));
    const int32_t extent = static_cast<int32_t>(std::ceil(radius * 0.01f + 1.4143f));
    for (NearbyCellIterator it(grid, centre, extent, 0); !it.IsExhausted(); it.NearbyCellIteratorNext()) {
        CEntity* entity = it.GetCurrent();
        if (entity == nullptr) break;
        if (!category.Test(entity)) continue;
        if (it.GetCurrentRing() >= rings - 1 && !distance.Test(entity)) continue;
        if (predicate != nullptr && !predicate->Test(entity)) continue;
        search.Consider(entity);
        if (search.IsFull()) return;
    }
}

COccupationGrid* GetSearchGrid() {
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    return grid != nullptr && grid->GetSide() > 0 ? grid : nullptr;
}

uint32_t Finish(IEntitySearchPredicate& search) {
    search.Finish();
    return search.GetBestID();
}

}  // namespace

SNearSearchPlan PlanNearSearch(float radius, uint32_t categoryMask) {
    SNearSearchPlan plan;
    plan.Radius = std::min(radius, kMaxEntitySearchRange);
    if ((categoryMask & ~kMovingCategories) == 0) {
        plan.Radius = std::max(plan.Radius, kMinMovingSearchRadius);
        plan.Spiral = plan.Radius <= kMaxSpiralRadius;
    }
    return plan;
}

bool DoesFarSearchWalkAllEntities(uint32_t categoryMask) {
    return static_cast<uint32_t>(std::popcount(categoryMask & 0xFFFFFu)) > kFullListWalkBits;
}

bool GetSearchPlayerSet(const IEntityPredicate* predicate, uint32_t& players) {
    players = 0;
    if (predicate == nullptr) return false;
    const int32_t answer = predicate->GetPlayerIDs(players);
    if (answer == PredicateStatesNothing) return false;
    if (answer == PredicateStatesAny) players = kAllPlayers;
    players &= kAllPlayers;
    return true;
}

uint32_t FindEntitiesInRange(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                             uint32_t categoryMask, const IEntityPredicate* predicate) {
    if (kMaxEntitySearchRange > radius) return FindNearestEntity(search, centre, radius, categoryMask, predicate);
    return FindEntitiesByIteration(search, centre, radius, categoryMask, predicate);
}

uint32_t FindNearestEntity(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                           uint32_t categoryMask, const IEntityPredicate* predicate) {
    const SNearSearchPlan plan = PlanNearSearch(radius, categoryMask);
    search.Reset();
    uint32_t players = 0;
    const bool restricted = GetSearchPlayerSet(predicate, players);
    // Without an occupancy grid (no map) a spiral search walks the nearby
    // regions with the same radius.
    COccupationGrid* grid = plan.Spiral ? GetSearchGrid() : nullptr;
    if (restricted && players == 0) {
        // Nobody can be accepted.
    } else if (grid != nullptr) {
        if (!search.IsFull()) OfferSpiral(search, *grid, centre, plan.Radius, categoryMask, predicate);
    } else if (restricted) {
        OfferPerPlayer(search, players, centre, plan.Radius, categoryMask, predicate);
    } else if (!search.IsFull()) {
        OfferNearby(search, -1, centre, plan.Radius, categoryMask, predicate);
    }
    return Finish(search);
}

uint32_t FindEntitiesByIteration(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                                 uint32_t categoryMask, const IEntityPredicate* predicate) {
    uint32_t players = 0;
    const bool restricted = GetSearchPlayerSet(predicate, players);
    search.Reset();
    if (restricted) {
        OfferPerPlayer(search, players, centre, radius, categoryMask, predicate);
        return Finish(search);
    }
    if (!DoesFarSearchWalkAllEntities(categoryMask)) {
        OfferNearby(search, -1, centre, radius, categoryMask, predicate);
        return Finish(search);
    }
    CEntityAccessCategoryPredicate category(categoryMask);
    CEntityDistancePredicate distance(centre, radius);
    TStaticEntityPredicateConjunction<16> filter;
    if ((categoryMask & kBlockingCategories) != kBlockingCategories) filter.Add(&category);
    bool limited = true;
    if (const CEntityRegionGrids* grids = GetEntityRegionGrids()) {
        const C2DVector world = grids->GetGlobal().GetWorldSize();
        limited = radius * radius < world.X * world.X + world.Y * world.Y;
    }
    if (limited) filter.Add(&distance);
    filter.Add(predicate);
    CEntityIterator it(&filter);
    while (!search.IsFull() && it.Next()) {
        if (CEntity* entity = it.GetCurrentEntity()) search.Consider(entity);
    }
    return Finish(search);
}

}  // namespace EGL
