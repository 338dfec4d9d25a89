/*
 * Offers the entities around a position to a search predicate and answers the ID of the best one.
 * FindEntitiesInRange picks a near or a far search by radius; both reset the chooser, ask the
 * entity predicate which players it can accept, select a walk and close through Finish. The walks
 * narrow by category, distance and predicate, pass what remains to Consider and stop early once
 * the chooser is full. Results and count stay in the chooser, so its maximum and result list have
 * to be set before the call.
 */
#include "EGameLogic/Search/EntitySearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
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
// Bits 1 to 6. A mask with any bit outside them is not eligible for the spiral.
constexpr uint32_t kMovingCategories = 0x7E;
constexpr uint32_t kAllPlayers = 0x1FF;
constexpr uint32_t kCategoryCount = 20;  // bits of 0xFFFFF
// 20 * 3 / 4 = 15 in integer arithmetic.
constexpr uint32_t kFullListWalkBits = kCategoryCount * 3 / 4;
// Bits 1 to 17 and 19. A mask that holds all of them lets the far search drop its category test.
constexpr uint32_t kBlockingCategories = 0xBFFFE;

// Offers the entities of a nearby-entity walk until the search is full;
// false once it is.
bool OfferNearby(IEntitySearchPredicate& search, int32_t player, const C2DVector& centre, float radius,
                 uint32_t mask, const IEntityPredicate* predicate) {
    // Player -1 means no player restriction; the unrestricted searches pass it.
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
        // A full search ends the walk for the remaining players too.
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
    // With radius 430, rings is floor(4.3 + 0.5) = 4 and extent is ceil(4.3 + 1.4143) = 6, so
    // squares out to ring 6 are visited and the distance is tested from ring 3 on.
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

// A player's entities of the listed types, in list order, through the
// filter; false once the search is full.
bool OfferPlayerTypes(IEntitySearchPredicate& search, const IPlayersForEntities& lists, int32_t player,
                      const std::vector<uint32_t>& types, const IEntityPredicate& filter) {
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return true;
    for (const uint32_t type : types) {
        const std::vector<uint32_t>* ids = lists.GetEntitiesOfType(player, type);
        if (ids == nullptr) continue;
        // The index and size are read afresh on each pass, so no vector iterator is held across
        // the filter and Consider calls.
        for (size_t i = 0; i < ids->size(); ++i) {
            CEntity* entity = manager->LookupEntityByID((*ids)[i]);
            if (entity == nullptr || !filter.Test(entity)) continue;
            search.Consider(entity);
            if (search.IsFull()) return false;
        }
    }
    return true;
}

// A grid with no side counts as absent, which makes the near search fall back to the regions.
COccupationGrid* GetSearchGrid() {
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    return grid != nullptr && grid->GetSide() > 0 ? grid : nullptr;
}

// The chooser's Finish hook runs before the best ID is read, so an override can still settle the
// choice.
uint32_t Finish(IEntitySearchPredicate& search) {
    search.Finish();
    return search.GetBestID();
}

}  // namespace

// Caps the radius first, then raises it for moving categories. Mask 0x02 with radius 50 gives a
// spiral of radius 100; with radius 2500 it keeps 2500 and walks the regions, being above 1900. A
// radius of 9000 becomes 6399 for any mask.
SNearSearchPlan PlanNearSearch(float radius, uint32_t categoryMask) {
    SNearSearchPlan plan;
    plan.Radius = std::min(radius, kMaxEntitySearchRange);
    if ((categoryMask & ~kMovingCategories) == 0) {
        plan.Radius = std::max(plan.Radius, kMinMovingSearchRadius);
        plan.Spiral = plan.Radius <= kMaxSpiralRadius;
    }
    return plan;
}

// Bits above the twentieth are masked off and do not count. 0xFFFF has 16 categories and answers
// true, 0x7FFF has 15 and answers false.
bool DoesFarSearchWalkAllEntities(uint32_t categoryMask) {
    return static_cast<uint32_t>(std::popcount(categoryMask & 0xFFFFFu)) > kFullListWalkBits;
}

// True with an empty set differs from false: it means that the predicate can accept nobody, while
// false means that it states no restriction. Bits beyond player 8 are dropped, which can itself
// leave the set empty.
bool GetSearchPlayerSet(const IEntityPredicate* predicate, uint32_t& players) {
    players = 0;
    if (predicate == nullptr) return false;
    const int32_t answer = predicate->GetPlayerIDs(players);
    if (answer == PredicateStatesNothing) return false;
    if (answer == PredicateStatesAny) players = kAllPlayers;
    players &= kAllPlayers;
    return true;
}

// A radius of exactly 6399 already goes to the far search. So does NaN, since the comparison is
// then false.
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
    // This case comes before the choice of a walk, so an empty player set costs no walk but still
    // passes through Finish and answers 0.
    if (restricted && players == 0) {
        // Nobody can be accepted.
    } else if (grid != nullptr) {
        // OfferSpiral tests for fullness only after an offer, so a maximum of 0 has to be caught
        // here. The spiral takes no player set; the predicate rejects entities of other players
        // one by one.
        if (!search.IsFull()) OfferSpiral(search, *grid, centre, plan.Radius, categoryMask, predicate);
    } else if (restricted) {
        OfferPerPlayer(search, players, centre, plan.Radius, categoryMask, predicate);
    } else if (!search.IsFull()) {
        OfferNearby(search, -1, centre, plan.Radius, categoryMask, predicate);
    }
    return Finish(search);
}

// Gathers players and types first, then builds one filter for the walks that have no tests of
// their own: the type lists and the full entity walk. The region walks get the mask, radius and
// predicate directly. The filter refers to the local predicates, which must outlive it.
uint32_t FindEntitiesByIteration(IEntitySearchPredicate& search, const C2DVector& centre, float radius,
                                 uint32_t categoryMask, const IEntityPredicate* predicate) {
    uint32_t players = 0;
    const bool restricted = GetSearchPlayerSet(predicate, players);
    // The predicate's types, in a list of this call's own, so that a far
    // search started by a predicate inside another cannot spoil it.
    std::vector<uint32_t> types;
    bool typesRestricted = false;
    if (restricted) {
        typesRestricted = predicate->GetEntityTypes(types) == PredicateStatesOnly;
        // A type named twice would have its entities offered, and counted, twice.
        if (types.size() > 1) {
            std::sort(types.begin(), types.end());
            types.erase(std::unique(types.begin(), types.end()), types.end());
        }
    }
    search.Reset();

    CEntityAccessCategoryPredicate category(categoryMask);
    CEntityDistancePredicate distance(centre, radius);
    TStaticEntityPredicateConjunction<16> filter;
    if ((categoryMask & kBlockingCategories) != kBlockingCategories) filter.Add(&category);
    bool limited = true;
    // The distance test is dropped once the radius reaches the world's diagonal, compared in
    // squares. In a world of 30000 by 40000 that happens at radius 50000. Without region grids the
    // world size is unknown and the test stays.
    if (const CEntityRegionGrids* grids = GetEntityRegionGrids()) {
        const C2DVector world = grids->GetGlobal().GetWorldSize();
        limited = radius * radius < world.X * world.X + world.Y * world.Y;
    }
    if (limited) filter.Add(&distance);
    filter.Add(predicate);

    if (restricted) {
        const IPlayersForEntities* lists = GetEntityServices().Players;
        for (int32_t player = 0; player < CEntityRegionGrids::kPlayerCount; ++player) {
            if ((players & (1u << player)) == 0) continue;
            // Type lists are used for existing players from 1 up; player 0 goes through the
            // regions even when the types are known. A stated but empty type list offers nothing
            // for a listed player.
            const bool byType = typesRestricted && player >= 1 && lists != nullptr && lists->PlayerExists(player);
            const bool goOn = byType ? OfferPlayerTypes(search, *lists, player, types, filter)
                                     : OfferNearby(search, player, centre, radius, categoryMask, predicate);
            if (!goOn) break;
        }
        return Finish(search);
    }
    if (!DoesFarSearchWalkAllEntities(categoryMask)) {
        OfferNearby(search, -1, centre, radius, categoryMask, predicate);
        return Finish(search);
    }
    CEntityIterator it(&filter);
    // Fullness is tested before Next, so a maximum of 0 offers nothing and a full search does not
    // look for another entity.
    while (!search.IsFull() && it.Next()) {
        if (CEntity* entity = it.GetCurrentEntity()) search.Consider(entity);
    }
    return Finish(search);
}

}  // namespace EGL
