#include "EGameLogic/Search/EntitySearch.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "EGameLogic/Entities/EntityPredicate.h"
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
    // The spiral plan needs the squares' chains of moving entities; until
    // the moving entities keep them, a spiral search walks the nearby
    // regions with the same radius, which yields the same entities.
    const SNearSearchPlan plan = PlanNearSearch(radius, categoryMask);
    search.Reset();
    uint32_t players = 0;
    if (GetSearchPlayerSet(predicate, players)) {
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
