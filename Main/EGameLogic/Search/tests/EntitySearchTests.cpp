/*
 * Checks the range search from its parts up to whole searches. A search picks a route from radius,
 * category mask and predicate, and the route offers entities to a comparator, which asks for a
 * distance, counts the reachable ones and keeps the best. Comparators are first tested alone, with
 * fake walk and resource services, then the choice of route, then each route against a brute-force
 * scan. The services are global pointers, often to objects on a test's stack, so each test puts
 * the previous one back. A derived fixture adds an occupancy grid for the spiral route.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Search/LandscapeWalkDistance.h"
#include "Pathfinding/Testing/SearchTestMaps.h"

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

// Accepts the entities of a player set; answers GetPlayerIDs with a given
// statement.
class CPlayersOf : public IEntityPredicate {
public:
    CPlayersOf(int32_t statement, uint32_t players) : m_Statement(statement), m_Players(players) {}
    // Looks at the player only when the statement is PredicateStatesOnly, so that what the
    // predicate states and what it accepts agree. Masking with 31 keeps the shift in range for any
    // player number.
    bool Test(CEntity* entity) const override {
        return m_Statement != PredicateStatesOnly || (m_Players & (1u << (entity->PlayerID & 31))) != 0;
    }
    // Fills in the set whatever the statement is, so a caller has to look at the returned
    // statement before using it.
    int32_t GetPlayerIDs(uint32_t& players) const override {
        players = m_Players;
        return m_Statement;
    }

private:
    int32_t m_Statement;
    uint32_t m_Players;
};

// Also states the types it accepts.
class CTypesOf : public CPlayersOf {
public:
    CTypesOf(uint32_t players, std::vector<uint32_t> types)
        : CPlayersOf(PredicateStatesOnly, players), m_Types(std::move(types)) {}
    // The player test comes first and the type must be in the list as well, so the entity has to
    // satisfy both statements.
    bool Test(CEntity* entity) const override {
        return CPlayersOf::Test(entity) && std::find(m_Types.begin(), m_Types.end(), entity->EntityType) != m_Types.end();
    }
    // Appends to the caller's list and passes duplicates on unchanged. The tests use this to see
    // that a type stated twice is not searched twice.
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override {
        types.insert(types.end(), m_Types.begin(), m_Types.end());
        return PredicateStatesOnly;
    }

private:
    std::vector<uint32_t> m_Types;
};

// Records the protocol of a search.
class CRecorder : public CPickFirst {
public:
    // Has to pass the call on to CPickFirst, or the count and choice of an earlier search would
    // remain.
    void Reset() override {
        ++Resets;
        CPickFirst::Reset();
    }
    void Finish() override { ++Finishes; }
    int Resets = 0;
    int Finishes = 0;
};

// Distances from a table keyed by entity ID (FLT_MAX when absent).
class CTableDistance : public CDistanceLess {
public:
    std::vector<float> Table;
    float GetDistance(CEntity* entity) override {
        // The ID is used directly as the index, so IDs past the end of the table count as
        // unreachable instead of being read.
        return entity->GetID() < Table.size() ? Table[entity->GetID()] : kUnreachable;
    }
};

class EntitySearch : public CLogicWorld {
protected:
    // count entities of every access category but 0, players 0..8, inside
    // the world.
    void Scatter(uint32_t count, uint32_t seed) {
        // Taking 1 off the span keeps every position inside the world. Scan has no test for that,
        // so an entity outside could make it disagree with the region searches.
        const float span = m_Grids.GetGlobal().GetWorldSize().X - 1.0f;
        const uint32_t types[] = {LogicTest::TypeSoldier, LogicTest::TypeSettler, LogicTest::TypeBuilding,
                                  LogicTest::TypeTree, LogicTest::TypeOrnament, LogicTest::TypeSpeedTree};
        for (uint32_t i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = static_cast<float>(seed >> 8) / 16777216.0f * span;
            seed = seed * 1664525u + 1013904223u;
            const float y = static_cast<float>(seed >> 8) / 16777216.0f * span;
            // Type repeats every 6 and player every 9 entities, so each type meets only three
            // players. Soldiers, at i = 0, 6, 12, belong to players 0, 6 and 3. Predicates on both
            // need sets that really overlap.
            Create(types[i % 6], C2DVector(x, y), static_cast<int32_t>(i % 9));
        }
    }

    // The brute-force answer: every entity within the radius (edge
    // included) of the mask's categories that the predicate accepts, sorted.
    std::vector<uint32_t> Scan(const C2DVector& centre, float radius, uint32_t mask, const IEntityPredicate* p) {
        // Callers compare this list with sorted search results without sorting it, so the walk
        // over the slots has to yield ascending IDs. That holds for layouts in which no slot was
        // reused.
        std::vector<uint32_t> ids;
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            CEntity* e = m_Manager->GetSlot(i).Item;
            // Category 0 gets no special treatment here, so the scan suits only layouts without
            // it, such as those Scatter makes.
            if (e == nullptr || (mask & (1u << e->GetAccessCategory())) == 0) continue;
            if (centre.GetSquaredDistance(e->GetPosition()) > radius * radius) continue;
            if (p != nullptr && !p->Test(e)) continue;
            ids.push_back(e->GetID());
        }
        return ids;
    }
};

TEST_F(EntitySearch, ComparatorsChooseStrictlyAndResetClearsTheirState) {
    CEntity* a = Create(LogicTest::TypeSoldier, C2DVector(1000, 1000));
    CEntity* b = Create(LogicTest::TypeSoldier, C2DVector(1100, 1000));
    CEntity* c = Create(LogicTest::TypeSoldier, C2DVector(1000, 1100));
    CEntity* d = Create(LogicTest::TypeSoldier, C2DVector(1000, 900));

    CTableDistance nearest;
    // The table must reach the highest ID used, which is d's as the last one created. Entity a
    // keeps FLT_MAX and so stays unreachable.
    nearest.Table.assign(d->GetID() + 1, FLT_MAX);
    nearest.Table[b->GetID()] = 5.0f;
    nearest.Table[c->GetID()] = 5.0f;
    nearest.Table[d->GetID()] = 7.0f;
    std::vector<uint32_t> results;
    // The comparator writes into the caller's vector, which must outlive its use. Reset empties
    // that vector too.
    nearest.SetResults(&results);
    nearest.Reset();
    EXPECT_FALSE(nearest.Consider(a));  // unreachable: neither counted nor chosen
    // The return value says that the entity was counted, not that it became the best: c below also
    // gives true although b stays chosen.
    EXPECT_TRUE(nearest.Consider(d));
    EXPECT_TRUE(nearest.Consider(b));
    EXPECT_TRUE(nearest.Consider(c));  // a tie keeps b
    EXPECT_EQ(nearest.GetBest(), b);
    EXPECT_EQ(nearest.GetCount(), 3u);
    EXPECT_EQ(results, (std::vector<uint32_t>{d->GetID(), b->GetID(), c->GetID()}));
    EXPECT_TRUE(nearest.Less(b, d));
    // Less is strict, so for equal distances neither entity comes before the other.
    EXPECT_FALSE(nearest.Less(b, c));
    nearest.Reset();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(nearest.GetBestDistance(), FLT_MAX);
    EXPECT_EQ(nearest.GetBest(), nullptr);

    // Range 100: exactly 100 away is out of range, 99.5 is in.
    CLineOfSightDistanceLess sight(C2DVector(1000, 1000), 100.0f);
    EXPECT_EQ(sight.GetDistance(b), FLT_MAX);
    CEntity* inside = Create(LogicTest::TypeSoldier, C2DVector(1099.5f, 1000));
    // The distance is returned squared: 99.5 units give 9900.25. A caller must not compare it with
    // a plain range.
    EXPECT_FLOAT_EQ(sight.GetDistance(inside), 99.5f * 99.5f);
    // Without a range argument nothing is cut off, and b at 100 units gives 10000.
    CLineOfSightDistanceLess unlimited(C2DVector(1000, 1000));
    EXPECT_FLOAT_EQ(unlimited.GetDistance(b), 10000.0f);

    CPickFirst first;
    first.Reset();
    first.Consider(c);
    first.Consider(b);
    // The first entity offered stays the choice, but later ones are still counted.
    EXPECT_EQ(first.GetBest(), c);
    EXPECT_EQ(first.GetCount(), 2u);
}

TEST_F(EntitySearch, WalkDistanceComparatorAsksTheInstalledService) {
    // Answers only for player 3, type 1 and size 2, so a comparator that mixed up its arguments
    // would find everything unreachable.
    struct CFakeWalk : IWalkDistanceService {
        float GetWalkDistance(int32_t player, int32_t type, const C2DVector& from, const C2DVector& to, float limit,
                              int32_t size) const override {
            // Walks around a wall at x = 2000: the far side is unreachable.
            if (player != 3 || type != 1 || size != 2 || to.X > 2000.0f) return FLT_MAX;
            const float d = from.GetDistance(to) * 2.0f;
            return d <= limit ? d : FLT_MAX;
        }
    } fake;
    // Setting a service hands back the one installed before. The fake lives on this test's stack,
    // so it has to be replaced before the test ends.
    const IWalkDistanceService* previous = SetWalkDistanceService(&fake);
    CEntity* near = Create(LogicTest::TypeSoldier, C2DVector(2500, 1000));  // beyond the wall
    CEntity* far = Create(LogicTest::TypeSoldier, C2DVector(1000, 1600));
    CEntity* tooFar = Create(LogicTest::TypeSoldier, C2DVector(1000, 3000));
    // With a limit of 3000, near lies behind the wall, tooFar is 2000 units away and would cost
    // 4000, and far is 600 units away and costs 1200. Only far is counted.
    CWalkDistanceLess walk(3, 1, C2DVector(1000, 1000), 3000.0f, 2);
    walk.Reset();
    walk.Consider(near);
    walk.Consider(tooFar);
    walk.Consider(far);
    EXPECT_EQ(walk.GetBest(), far);
    EXPECT_EQ(walk.GetCount(), 1u);
    EXPECT_FLOAT_EQ(walk.GetBestDistance(), 1200.0f);
    SetWalkDistanceService(previous);
    EXPECT_EQ(walk.GetDistance(far), FLT_MAX);  // no service and no logic landscape: unreachable
}

// Records what the comparators ask of the walk: the straight line, doubled.
struct CRecordingWalk : IWalkDistanceService {
    float GetWalkDistance(int32_t player, int32_t type, const C2DVector& from, const C2DVector& to, float limit,
                          int32_t size) const override {
        // The limit is recorded but not applied, so a test sees what was passed and not its
        // effect.
        Calls.push_back({player, type, size, limit});
        Targets.push_back(to);
        return from.GetDistance(to) * 2.0f;
    }
    struct SCall {
        int32_t Player, Type, Size;
        float Limit;
    };
    // Mutable because the service's method is const and still has to note its calls.
    mutable std::vector<SCall> Calls;
    mutable std::vector<C2DVector> Targets;
};

TEST_F(EntitySearch, ResourceSlotComparatorWalksToTheWorkPosition) {
    CEntity* none = Create(LogicTest::TypeTree, C2DVector(1000, 1000));
    CEntity* outside = Create(LogicTest::TypeTree, C2DVector(2000, 1000));
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3000, 1000));
    // Hands out a different kind of answer per entity: a position outside the map, a usable one,
    // or almost the zero vector, which stands for no position. Unexpected arguments also give
    // zero, so a wrong call shows up as an unreachable entity.
    struct CSlots : IResourcePositionService {
        C2DVector FindPositionAtResource(int32_t player, int32_t type, const C2DVector& reference, uint32_t id,
                                         bool flag) const override {
            if (player != 4 || type != 2 || !flag || reference != C2DVector(500, 1000)) return C2DVector(0, 0);
            if (id == Outside) return C2DVector(-100, 1000);
            if (id == Tree) return C2DVector(3000, 1100);
            return C2DVector(1e-12f, 0);  // the zero vector within 1e-10
        }
        uint32_t Outside = 0, Tree = 0;
    } slots;
    slots.Outside = outside->GetID();
    slots.Tree = tree->GetID();
    CRecordingWalk walk;
    const IWalkDistanceService* previousWalk = SetWalkDistanceService(&walk);
    CWalkDistanceToResourceSlotLess nearest(4, 2, C2DVector(500, 1000), 5000.0f, true);
    // Runs before the fake slots are installed. The call count of 1 checked below also shows that
    // no walk was asked for here.
    EXPECT_EQ(nearest.GetDistance(tree), FLT_MAX);  // the work-position search: the type has no work area
    const IResourcePositionService* previousSlots = SetResourcePositionService(&slots);
    nearest.Reset();
    for (CEntity* e : {none, outside, tree}) nearest.Consider(e);
    EXPECT_EQ(nearest.GetBest(), tree);
    EXPECT_EQ(nearest.GetCount(), 1u);
    // The two trees without a usable position were turned down before any walk was requested. Path
    // searches are spent only on reachable work positions.
    ASSERT_EQ(walk.Calls.size(), 1u);
    // The walk goes to the work position at y = 1100 and not to the tree itself at y = 1000.
    EXPECT_EQ(walk.Targets[0], C2DVector(3000, 1100));
    // The comparator was given no size and asks for size 1.
    EXPECT_EQ(walk.Calls[0].Size, 1);
    EXPECT_EQ(walk.Calls[0].Limit, 5000.0f);
    SetResourcePositionService(previousSlots);
    SetWalkDistanceService(previousWalk);
}

TEST_F(EntitySearch, ApproachComparatorWalksToTheApproachPosition) {
    // Approached from 300 units to its west.
    class CApproachable final : public CEntity, public IApproachable {
    public:
        C2DVector GetApproachPositionForPlayer(int32_t player, int32_t, int32_t size) const override {
            // Puts size and player into the position so that the target reveals both. For near at
            // (2000, 1000), size 2 and player 5 give (2000 - 600, 1000 - 5) = (1400, 995).
            return Position - C2DVector(300.0f * static_cast<float>(size), static_cast<float>(player));
        }
        C2DVector GetPosition() const override { return Position; }
        float GetOrientation() const override { return Orientation; }
        // The call has to name CEntity, since without the qualifier the method would call itself.
        C2DVector GetApproachPos() const override { return CEntity::GetApproachPos(); }
    };
    CApproachable near;
    near.Position = C2DVector(2000, 1000);
    CApproachable far;
    far.Position = C2DVector(3000, 1000);
    // Stands only 100 units from the start, closer than both others, so it would win if entities
    // that cannot be approached were measured by their position.
    CEntity* plain = Create(LogicTest::TypeBuilding, C2DVector(1100, 1000));
    CRecordingWalk walk;
    const IWalkDistanceService* previous = SetWalkDistanceService(&walk);
    CWalkDistanceToApproachPositionLess nearest(5, 1, C2DVector(1000, 1000), 8000.0f, 2);
    nearest.Reset();
    // The farther one comes first, so the choice has to change on the way: far costs about 2800
    // and near about 800.
    for (CEntity* e : {static_cast<CEntity*>(&far), plain, static_cast<CEntity*>(&near)}) nearest.Consider(e);
    EXPECT_EQ(nearest.GetBest(), &near);
    EXPECT_EQ(nearest.GetCount(), 2u);  // the plain building cannot be approached
    ASSERT_EQ(walk.Calls.size(), 2u);
    // Index 1 belongs to near, although it was offered third, because the plain building caused no
    // walk.
    EXPECT_EQ(walk.Targets[1], C2DVector(1400, 995));
    EXPECT_EQ(walk.Calls[1].Player, 5);
    EXPECT_EQ(walk.Calls[1].Type, 1);
    EXPECT_EQ(walk.Calls[1].Size, 2);
    EXPECT_EQ(walk.Calls[1].Limit, 8000.0f);
    SetWalkDistanceService(previous);
}

// The logic's own service walks on the landscape: a closed room is
// unreachable from outside.
TEST_F(EntitySearch, LandscapeWalkDistanceWalksTheCoarsePaths) {
    std::vector<std::string> rows(64, std::string(64, '.'));
    // One pass draws all four walls of a closed square ring from cell 40 to cell 60. The entity at
    // (5000, 5000) stands inside it, while the start and the other two are outside.
    for (size_t i = 40; i <= 60; ++i) rows[40][i] = rows[60][i] = rows[i][40] = rows[i][60] = '#';
    CLandscapeBase landscape;
    EPathTest::MakeAsciiSystem(landscape.GetPathfindingSystem(), 64, rows);
    CEntity* inRoom = Create(LogicTest::TypeSoldier, C2DVector(5000, 5000));
    CEntity* outside = Create(LogicTest::TypeSoldier, C2DVector(3000, 500));
    CEntity* near = Create(LogicTest::TypeSoldier, C2DVector(1500, 500));
    CLandscapeWalkDistance service(&landscape);
    const IWalkDistanceService* previous = SetWalkDistanceService(&service);
    CWalkDistanceLess walk(0, 0, C2DVector(500, 500));
    walk.Reset();
    for (CEntity* e : {inRoom, outside, near}) walk.Consider(e);
    EXPECT_EQ(walk.GetBest(), near);
    // The one in the room is neither counted nor chosen.
    EXPECT_EQ(walk.GetCount(), 2u);
    // The way to near is a straight 1000 units, and the tolerance leaves room for rounding on the
    // path.
    EXPECT_NEAR(walk.GetBestDistance(), 1000.0f, 1.0f);
    CWalkDistanceLess limited(0, 0, C2DVector(500, 500), 2000.0f);
    // This entity is 2500 units away in a straight line, so no path can fit the limit of 2000,
    // while near at 1000 does.
    EXPECT_EQ(limited.GetDistance(outside), FLT_MAX);
    EXPECT_NE(limited.GetDistance(near), FLT_MAX);
    SetWalkDistanceService(previous);

    // Installed by nobody, the service walks on the logic's landscape.
    const IWalkDistanceService* installed = SetWalkDistanceService(nullptr);
    {
        // Lives only in this block, so the previous logic landscape must be set again before the
        // block ends and destroys it.
        CLandscape logic(nullptr);
        EPathTest::MakeAsciiSystem(logic.GetPathfindingSystem(), 64, rows);
        CLandscape* previousLogic = SetLogicLandscape(&logic);
        // The comparator built earlier now gets its answer from another landscape: it looks up the
        // service at each request and does not keep the one it started with.
        EXPECT_NEAR(walk.GetDistance(near), 1000.0f, 1.0f);
        EXPECT_EQ(walk.GetDistance(inRoom), FLT_MAX);
        SetLogicLandscape(previousLogic);
    }
    SetWalkDistanceService(installed);
}

TEST(EntitySearchPlans, RoutesFollowRadiusAndMask) {
    // The spiral needs a mask made only of bits 1 to 6 and a radius up to 1900. Radius 50 with
    // mask 0x2 qualifies and is raised to 100, but with 0x80 or 0x3 it stays 50 and takes the
    // other route. At 1901 the spiral is already off, and 9000 is cut to 6399.
    const struct {
        float Radius;
        uint32_t Mask;
        bool Spiral;
        float UsedRadius;
    } cases[] = {
        {50.0f, 0x2, true, 100.0f},        {1900.0f, 0x7E, true, 1900.0f},  {1901.0f, 0x2, false, 1901.0f},
        {2000.0f, 0x2, false, 2000.0f},    {2000.0f, 0x80, false, 2000.0f}, {50.0f, 0x80, false, 50.0f},
        {50.0f, 0x3, false, 50.0f},        {9000.0f, 0x2, false, 6399.0f},
    };
    for (const auto& c : cases) {
        const SNearSearchPlan plan = PlanNearSearch(c.Radius, c.Mask);
        EXPECT_EQ(plan.Spiral, c.Spiral) << c.Radius << " " << c.Mask;
        EXPECT_FLOAT_EQ(plan.Radius, c.UsedRadius) << c.Radius << " " << c.Mask;
    }
    // Masks with the low 16 or all 20 category bits walk every entity, while 0x7FFF, one bit
    // fewer, does not.
    EXPECT_TRUE(DoesFarSearchWalkAllEntities(0xFFFFF));
    EXPECT_TRUE(DoesFarSearchWalkAllEntities(0xFFFF));
    EXPECT_FALSE(DoesFarSearchWalkAllEntities(0x7FFF));
    EXPECT_FALSE(DoesFarSearchWalkAllEntities(0xFFF00000u));  // only the 20 categories count
    EXPECT_FLOAT_EQ(GetMaxEntitySearchRange(), 6399.0f);

    uint32_t players = 0;
    // False means that there is no player set to go by, which differs from a set that is empty.
    // Without a predicate nothing is stated.
    EXPECT_FALSE(GetSearchPlayerSet(nullptr, players));
    CPlayersOf any(PredicateStatesAny, 0);
    EXPECT_TRUE(GetSearchPlayerSet(&any, players));
    // 0x1FF has nine bits, one for each of the players 0 to 8. A predicate that accepts any player
    // gets this full set in place of its own 0.
    EXPECT_EQ(players, 0x1FFu);
    CPlayersOf wide(PredicateStatesOnly, 0xFFFFu);
    EXPECT_TRUE(GetSearchPlayerSet(&wide, players));
    // Bits above player 8 are cut off, so 0xFFFF becomes 0x1FF.
    EXPECT_EQ(players, 0x1FFu);
    CPlayersOf none(PredicateStatesNothing, 0x4);
    // A predicate that states nothing must not restrict the search, even though it wrote 0x4 into
    // the set.
    EXPECT_FALSE(GetSearchPlayerSet(&none, players));
}

TEST_F(EntitySearch, AnEmptyPlayerSetFindsNothingButResetsAndFinishes) {
    Create(LogicTest::TypeSoldier, C2DVector(1000, 1000), 2);
    CPlayersOf nobody(PredicateStatesOnly, 0);
    // 500 takes a near route and 7000, beyond the 6399 limit, the far one. Both must keep the
    // protocol although a soldier stands exactly on the centre.
    for (float radius : {500.0f, 7000.0f}) {
        CRecorder search;
        EXPECT_EQ(FindEntitiesInRange(search, C2DVector(1000, 1000), radius, 0xFFFFF, &nobody), 0u);
        EXPECT_EQ(search.Resets, 1);
        EXPECT_EQ(search.Finishes, 1);
        EXPECT_EQ(search.GetCount(), 0u);
    }
}

// Every route against a scan over all entities: the same counted set, and
// the nearest distance the same.
TEST_F(EntitySearch, EveryRouteFindsWhatAScanFinds) {
    Scatter(3000, 11);
    // 0x2A has bits 1, 3 and 5 set, so players 1, 3 and 5 are accepted.
    CPlayersOf some(PredicateStatesOnly, 0x2Au);
    CPlayersOf any(PredicateStatesAny, 0);
    // The tree type is listed twice. A route that walked its list twice would report those
    // entities twice and fail the comparison.
    CTypesOf typed(0x1F3u, {LogicTest::TypeTree, LogicTest::TypeSoldier, LogicTest::TypeTree, LogicTest::TypeBuilding});
    const IEntityPredicate* predicates[] = {nullptr, &some, &any, &typed};
    const uint32_t masks[] = {0x2, 0xA, 0x7E, 0x80, 0xFFFFF, 0xFFFF, 0x7FFF, 0x6482};
    // 6398 and 6399 lie on either side of the change from near to far searches, and 40000 exceeds
    // the map.
    const float radii[] = {50.0f, 100.0f, 1500.0f, 2000.0f, 6398.0f, 6399.0f, 9000.0f, 40000.0f};
    uint32_t seed = 5;
    int checked = 0;
    for (const float radius : radii) {
        for (const uint32_t mask : masks) {
            for (const IEntityPredicate* predicate : predicates) {
                seed = seed * 1664525u + 1013904223u;
                const C2DVector centre(static_cast<float>(seed % 25000u), static_cast<float>((seed >> 16) % 25000u));
                // A near search may use another radius than the one asked for: 50 becomes 100 for
                // masks fit for the spiral. The scan has to use the same value. From 6399 up the
                // far search takes the radius as it is.
                const float used = radius < 6399.0f ? PlanNearSearch(radius, mask).Radius : radius;
                std::vector<uint32_t> expected = Scan(centre, used, mask, predicate);
                CLineOfSightDistanceLess nearest(centre);
                std::vector<uint32_t> found;
                nearest.SetResults(&found);
                const uint32_t best = FindEntitiesInRange(nearest, centre, radius, mask, predicate);
                // The routes visit entities in different orders, so the IDs are sorted before
                // comparing. A duplicate would still show, since the lists would differ in length.
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, expected) << radius << " " << mask;
                if (expected.empty()) {
                    // An ID of 0 means that nothing was found.
                    EXPECT_EQ(best, 0u);
                    continue;
                }
                float bestScan = FLT_MAX;
                for (uint32_t id : expected) {
                    bestScan = std::min(bestScan, centre.GetSquaredDistance(m_Manager->LookupEntityByID(id)->GetPosition()));
                }
                EXPECT_EQ(nearest.GetBestDistance(), bestScan);
                // The scan supplies only the best distance. With several entities equally near,
                // the chosen one depends on the route, so the ID is checked against the
                // comparator's own answer.
                EXPECT_EQ(best, nearest.GetBestID());
                ++checked;
            }
        }
    }
    // There are 256 combinations of radius, mask and predicate, and some find nothing. This makes
    // sure that enough of them compared a real result.
    EXPECT_GT(checked, 100);
}

// The test landscape's sector of size 1 is x / 1000 * 10 + 1.
TEST_F(EntitySearch, NearbyIteratorKeepsToItsSectorAndIncludesTheRadiusEdge) {
    const C2DVector centre(3000, 3000);
    CEntity* edge = Create(LogicTest::TypeSoldier, C2DVector(3000, 5000));  // exactly 2000 away, sector 31
    CEntity* west = Create(LogicTest::TypeSoldier, C2DVector(2900, 3000));   // sector 21
    Create(LogicTest::TypeSoldier, C2DVector(3000, 5000.5f));                // beyond the radius
    // Sector 0 means no filter. The formula's division drops the remainder: x = 3000 gives 3 * 10
    // + 1 = 31 and x = 2900 gives 2 * 10 + 1 = 21. No entity stands in sector 5.
    auto walk = [&](int32_t sector) {
        std::vector<uint32_t> ids;
        CNearbyEntityIteratorWithoutPredicate it(centre, 2000.0f, 0x2);
        // Set before the first Next, so the filter applies to the whole walk.
        it.SetSectorFilter(sector);
        while (it.Next()) ids.push_back(it.GetCurrent()->GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(walk(0), (std::vector<uint32_t>{edge->GetID(), west->GetID()}));
    EXPECT_EQ(walk(31), (std::vector<uint32_t>{edge->GetID()}));
    EXPECT_EQ(walk(21), (std::vector<uint32_t>{west->GetID()}));
    EXPECT_TRUE(walk(5).empty());
}

// A far search restricted to players and types walks each player's lists
// of those types, lowest type first; player 0 has no such lists and is
// walked by region, category by category.
TEST_F(EntitySearch, FarSearchesWalkThePlayersTypeLists) {
    for (const int32_t player : {0, 2}) {
        Create(LogicTest::TypeOrnament, C2DVector(3000, 3000), player);  // category 10
        Create(LogicTest::TypeTree, C2DVector(3000, 3000), player);      // category 13
    }
    // The types are stated out of order and one of them twice, yet each entity must be found once
    // and the lowest type first.
    CTypesOf player2(0x4u, {LogicTest::TypeOrnament, LogicTest::TypeTree, LogicTest::TypeOrnament});
    CTypesOf player0(0x1u, {LogicTest::TypeOrnament, LogicTest::TypeTree});
    // The first entity picked reveals the route. Type lists give the tree first, since its type is
    // lower, and the regions give the ornament first, since category 10 comes before 13.
    for (const auto& [predicate, first] : {std::pair{&player2, LogicTest::TypeTree}, std::pair{&player0, LogicTest::TypeOrnament}}) {
        CPickFirst pick;
        std::vector<uint32_t> found;
        pick.SetResults(&found);
        // 7000 is beyond the near limit, and the entities, about 4100 units away, are well within
        // it.
        const uint32_t id = FindEntitiesInRange(pick, C2DVector(100, 100), 7000.0f, 0xFFFFF, predicate);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(m_Manager->LookupEntityByID(id)->EntityType, static_cast<uint32_t>(first));
        EXPECT_EQ(found.size(), 2u);
    }
    // Players that do not exist are walked by region.
    m_Players.Missing.insert(2);
    CPickFirst pick;
    const uint32_t id = FindEntitiesInRange(pick, C2DVector(100, 100), 7000.0f, 0xFFFFF, &player2);
    // Same predicate as before, but the answer changes from tree to ornament, which shows that the
    // walk now goes by region.
    EXPECT_EQ(m_Manager->LookupEntityByID(id)->EntityType, static_cast<uint32_t>(LogicTest::TypeOrnament));
}

TEST_F(EntitySearch, AMaximumOfOneEndsEveryRouteAtTheFirstCountedEntity) {
    Scatter(600, 3);
    CPlayersOf some(PredicateStatesOnly, 0x6u);
    // 4000 goes through the near search and the other two through the far one, each with and
    // without a stated player set.
    for (const float radius : {4000.0f, 7000.0f, 40000.0f}) {
        for (const IEntityPredicate* predicate : {static_cast<const IEntityPredicate*>(nullptr),
                                                  static_cast<const IEntityPredicate*>(&some)}) {
            CPickFirst first;
            first.SetMaximum(1);
            EXPECT_NE(FindEntitiesInRange(first, C2DVector(12800, 12800), radius, 0xFFFFF, predicate), 0u);
            // The world holds many matching entities, so a count of 1 shows that the search
            // stopped early and did not just happen to find one.
            EXPECT_EQ(first.GetCount(), 1u);
        }
    }
}

// The world with an occupancy grid: units are moving entities linked into
// its squares, so the small searches for moving categories walk the spiral.
class EntitySpiralSearch : public EntitySearch {
protected:
    // The base must be set up first. Its services are then copied, given the grid and installed
    // again, so the other services stay as they were.
    void SetUp() override {
        EntitySearch::SetUp();
        m_Occupation.SetSize(kDefaultNodes - 1);
        SEntityServices services = GetEntityServices();
        services.OccupationGrid = &m_Occupation;
        SetEntityServices(services);
    }

    // Passing the class ID of CMovingEntity makes the difference: plain Create with the same type
    // gives an entity that does not enter the occupancy grid.
    CEntity* CreateUnit(uint32_t type, const C2DVector& position, int32_t player = 1) {
        return Create(type, position, player, 0, CMovingEntity::kClassId);
    }

    // The installed services point to this member. It outlives TearDown, because the fixture is
    // destroyed only after that.
    COccupationGrid m_Occupation;
};

TEST_F(EntitySpiralSearch, SmallSearchesForUnitsWalkTheOccupancyGrid) {
    CEntity* unit = CreateUnit(LogicTest::TypeSoldier, C2DVector(1030, 1000));
    ASSERT_TRUE(static_cast<CMovingEntity*>(unit)->IsInOccupationGrid());
    // A soldier that is no moving entity is in the regions only: the spiral
    // does not see it, the nearby iterator does.
    CEntity* plain = Create(LogicTest::TypeSoldier, C2DVector(1000, 1040));
    CLineOfSightDistanceLess nearest(C2DVector(1000, 1000));
    std::vector<uint32_t> found;
    nearest.SetResults(&found);
    // The radius of 50 is raised to 100. The plain soldier 40 units away is within it, yet only
    // the moving unit is found, which shows that the spiral was used.
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1000, 1000), 50.0f, 0x2), unit->GetID());
    EXPECT_EQ(found, std::vector<uint32_t>{unit->GetID()});
    // 2000 is above the spiral's limit of 1900, so this search goes by regions and finds both. The
    // reused comparator starts fresh, since each search resets it and its results.
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1000, 1000), 2000.0f, 0x2), unit->GetID());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint32_t>{unit->GetID(), plain->GetID()}));
    // A category outside 1 to 6 in the mask: the nearby iterator.
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1000, 1000), 500.0f, 0x82), unit->GetID());
    EXPECT_EQ(found.size(), 2u);
    // An empty player set offers nothing on the spiral either.
    CPlayersOf nobody(PredicateStatesOnly, 0);
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1000, 1000), 500.0f, 0x2, &nobody), 0u);
}

// Both the centre's and the unit's square are rounded: a unit 991 units
// away on the diagonal stands 8 squares away on both axes, more than 11
// squares from the centre's square, and is still found.
TEST_F(EntitySpiralSearch, TheSpiralReachesUnitsWhoseSquareLiesBeyondTheirDistance) {
    CEntity* unit = CreateUnit(LogicTest::TypeSoldier, C2DVector(1750, 1750));
    CLineOfSightDistanceLess nearest(C2DVector(1049, 1049));
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1049, 1049), 1000.0f, 0x2), unit->GetID());
    // The unit is 701 units away on each axis, about 991.4 in all. The wider reach in squares must
    // not let it through at 990: the true distance still decides.
    EXPECT_EQ(FindEntitiesInRange(nearest, C2DVector(1049, 1049), 990.0f, 0x2), 0u);
}

TEST_F(EntitySpiralSearch, TheSpiralFindsWhatAScanFinds) {
    uint32_t seed = 17;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // Yields hundredths from 0 to range - 0.01, so positions fall on either side of the points
        // where rounding to a square changes.
        return static_cast<float>((seed >> 8) % (range * 100u)) / 100.0f;
    };
    for (int i = 0; i < 3000; ++i) {
        const C2DVector position(next(25500), next(25500));
        const int32_t player = static_cast<int32_t>(i % 9);
        // Every fifth entity is a building outside the occupancy grid. Were its category in one of
        // the masks below, the scan would count it and the spiral would miss it.
        if (i % 5 == 4) {
            Create(LogicTest::TypeBuilding, position, player);
        } else {
            CreateUnit(i % 2 == 0 ? LogicTest::TypeSoldier : LogicTest::TypeSettler, position, player);
        }
    }
    CPlayersOf some(PredicateStatesOnly, 0x2Au);
    CPlayersOf any(PredicateStatesAny, 0);
    const IEntityPredicate* predicates[] = {nullptr, &some, &any};
    int checked = 0;
    // All radii stay within 1900, so with masks from bits 1 to 6 each search uses the spiral. 149
    // and 1349 lie just below a half square.
    for (const float radius : {50.0f, 149.0f, 700.0f, 1000.0f, 1349.0f, 1900.0f}) {
        for (const uint32_t mask : {0x2u, 0xAu, 0x7Eu}) {
            for (const IEntityPredicate* predicate : predicates) {
                for (int k = 0; k < 8; ++k) {
                    const C2DVector centre(next(25600), next(25600));
                    // The scan needs the radius really used, as 50 is raised to 100.
                    const float used = PlanNearSearch(radius, mask).Radius;
                    const std::vector<uint32_t> expected = Scan(centre, used, mask, predicate);
                    CLineOfSightDistanceLess nearest(centre);
                    std::vector<uint32_t> found;
                    nearest.SetResults(&found);
                    const uint32_t best = FindEntitiesInRange(nearest, centre, radius, mask, predicate);
                    std::sort(found.begin(), found.end());
                    ASSERT_EQ(found, expected) << radius << " " << mask << " " << centre.X << "," << centre.Y;
                    if (expected.empty()) continue;
                    float bestScan = FLT_MAX;
                    for (uint32_t id : expected) {
                        bestScan = std::min(bestScan,
                                            centre.GetSquaredDistance(m_Manager->LookupEntityByID(id)->GetPosition()));
                    }
                    EXPECT_EQ(nearest.GetBestDistance(), bestScan);
                    EXPECT_EQ(best, nearest.GetBestID());
                    ++checked;
                }
            }
        }
    }
    // Of the 432 searches more than 100 must have found something, or the agreement with the scan
    // would say little.
    EXPECT_GT(checked, 100);
}

}  // namespace
