/*
 * Checks the entity iterators and the manager's area query by running them over generated layouts
 * and comparing the answers with plain walks over the manager's slots. Scatter fills the test
 * world from a fixed seed, NearbyByScan works out the expected set, and Nearby drains the real
 * iterator for the same arguments. The area query runs twice, with the region grids installed and
 * with the global grid pointer cleared, so that pointer has to be put back after each comparison.
 * The remaining tests pin down visiting order, Reset, display flags and the sound iterator on a
 * few hand-made entities.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <set>
#include <vector>

#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

// All 32 bits are set, yet entities of category 0 still stay out, because the nearby search never
// returns them.
constexpr uint32_t kEveryCategory = 0xFFFFFFFFu;

// Takes the list by value, so the caller's order survives. It serves comparisons where only the
// set of IDs matters and not the order of the visit.
std::vector<uint32_t> Sorted(std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class EntityIterators : public CLogicWorld {
protected:
    // A layout of count entities of every type and of players 0..8 over the
    // world and a little beyond it, some kept out of the region lists.
    void Scatter(uint32_t count, uint32_t seed) {
        // The X size is used for both axes, so the layout counts on a square world.
        const float span = m_Grids.GetGlobal().GetWorldSize().X;
        for (uint32_t i = 0; i < count; ++i) {
            // The unsigned arithmetic wraps at 32 bits, which is well defined, so a given seed
            // produces the same layout on every run and a failure can be repeated.
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves a 24-bit number, which a float holds exactly. Divided
            // by 2^24 it is a fraction from 0 to just under 1, stretched to run from -200 to about
            // span + 200. A fraction of 0.5 lands on span / 2.
            const float x = static_cast<float>(seed >> 8) / 16777216.0f * (span + 400.0f) - 200.0f;
            seed = seed * 1664525u + 1013904223u;
            const float y = static_cast<float>(seed >> 8) / 16777216.0f * (span + 400.0f) - 200.0f;
            // Cycles through the types from 1 to TypeEntityCount - 1, so type 0 is never created.
            const uint32_t type = 1 + i % (LogicTest::TypeEntityCount - 1);
            // Entities 0, 23, 46 and so on stay out of the region lists. NearbyByScan has to skip
            // them, or it would expect IDs the region search cannot reach.
            const uint32_t flags = i % 23 == 0 ? CEntityCreator::kFlagNotInRegionLists : 0;
            Create(type, C2DVector(x, y), static_cast<int32_t>(i % 9), flags);
        }
    }

    // Every entity of the region lists standing in the world within the
    // radius whose category's bit the mask sets (category 0 never) and
    // whose player is the player (any for -1).
    std::vector<uint32_t> NearbyByScan(int32_t player, const C2DVector& centre, float radius, uint32_t mask) {
        std::vector<uint32_t> ids;
        const CEntityRegionArray& grid = m_Grids.GetGlobal();
        // Written as a negated comparison so that a NaN radius also ends here. A centre outside
        // the world finds nothing, even if entities stand within the radius.
        if (!(radius > 0.0f) || !grid.IsPositionInWorld(centre)) return ids;
        // Slots count from 1 and the highest used one is included. A free slot in between holds a
        // null Item.
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            CEntity* e = m_Manager->GetSlot(i).Item;
            if (e == nullptr || !e->IsInRegionLists() || !grid.IsPositionInWorld(e->GetPosition())) continue;
            const uint32_t category = e->GetAccessCategory();
            // Category 0 is refused before the mask is looked at, so a mask of 1u, which has only
            // bit 0 set, gives an empty set.
            if (category == 0 || (mask & (1u << category)) == 0) continue;
            if (player >= 0 && e->PlayerID != player) continue;
            // Compares squares to avoid the root. An entity exactly on the radius is kept.
            if (centre.GetSquaredDistance(e->GetPosition()) > radius * radius) continue;
            ids.push_back(e->GetID());
        }
        return ids;
    }

    // Returns the IDs in the order the iterator visits them, so callers sort both sides before
    // comparing with a scan.
    static std::vector<uint32_t> Nearby(int32_t player, const C2DVector& centre, float radius, uint32_t mask,
                                        const IEntityPredicate* predicate = nullptr) {
        std::vector<uint32_t> ids;
        CNearbyEntityIteratorWithoutPredicate it(player, centre, radius, mask, predicate);
        while (it.Next()) ids.push_back(it.GetCurrent()->GetID());
        return ids;
    }
};

// The region searches against a scan over all entities: same sets for the
// nearby iterator and the area iterator, the same ordered answer for the
// entity manager's area query with and without the grid.
TEST_F(EntityIterators, RegionSearchesMatchAScanOverAllEntities) {
    Scatter(3000, 7);
    // The places cover a circle reaching past the world's corner, a tiny radius, radii that take
    // in much or all of the world, and a centre outside it at x = -50, where the nearby search
    // must give nothing.
    const struct {
        C2DVector Centre;
        float Radius;
    } places[] = {
        {C2DVector(100, 100), 900},       {C2DVector(12800, 12800), 3200}, {C2DVector(3199.5f, 3200), 2500},
        {C2DVector(25500, 25500), 5000},  {C2DVector(6400, 100), 0.5f},    {C2DVector(9000, 17000), 12000},
        {C2DVector(20000, 4000), 40000},  {C2DVector(-50, 4000), 3000},
    };
    // The last mask asks for category 0 alone, so both sides must come out empty for it.
    const uint32_t masks[] = {kEveryCategory, 1u << 1, (1u << 3) | (1u << 13), 1u};
    size_t nearbyFound = 0;
    size_t areaFound = 0;
    for (const auto& place : places) {
        for (uint32_t mask : masks) {
            // Player 0 is a real player and must filter like player 4. Only a negative number
            // means any player.
            for (int32_t player : {-1, 0, 4}) {
                const std::vector<uint32_t> scanned = NearbyByScan(player, place.Centre, place.Radius, mask);
                nearbyFound += scanned.size();
                EXPECT_EQ(Sorted(Nearby(player, place.Centre, place.Radius, mask)), Sorted(scanned))
                    << place.Centre.X << "," << place.Centre.Y << " r " << place.Radius << " mask " << mask
                    << " player " << player;
            }
        }

        // The area iterator: the corners' box, in slot order.
        const C2DVector lower = place.Centre - C2DVector(place.Radius, place.Radius * 0.5f);
        // The box is lopsided on purpose, so mixed-up axes or corners would change the result. For
        // centre (12800, 12800) and radius 3200 it runs from (9600, 11200) to (14400, 16000).
        const C2DVector upper = place.Centre + C2DVector(place.Radius * 0.5f, place.Radius);
        CEntityTypePredicate settlers(LogicTest::TypeSettler);
        // The casts give both list elements one type, without which the range-based loop could not
        // deduce it.
        for (const IEntityPredicate* predicate : {static_cast<const IEntityPredicate*>(nullptr),
                                                  static_cast<const IEntityPredicate*>(&settlers)}) {
            std::vector<uint32_t> viaGrid;
            CEntityAreaIterator area(lower, upper, predicate);
            while (area.Next()) viaGrid.push_back(area.GetCurrentID());
            std::vector<uint32_t> byScan;
            CEntityPredicateArea box(lower, upper);
            CEntityIterator all;
            while (all.Next()) {
                CEntity* e = all.GetCurrentEntity();
                if (box.Test(e) && (predicate == nullptr || predicate->Test(e))) byScan.push_back(e->GetID());
            }
            areaFound += byScan.size();
            // Compared without sorting, so the area iterator must match the slot walk in order as
            // well as in content.
            EXPECT_EQ(viaGrid, byScan) << place.Centre.X << "," << place.Centre.Y;
        }

        // The manager's query: sorted by distance, ties in slot order.
        for (uint32_t type : {0u, static_cast<uint32_t>(LogicTest::TypeBuilding)}) {
            uint32_t viaGrid[40] = {};
            uint32_t byScan[40] = {};
            // The query takes the squared radius: a place with radius 900 passes 810000.
            const float squared = place.Radius * place.Radius;
            const uint32_t found =
                m_Manager->GetEntitiesInArea(viaGrid, place.Centre, squared, type, 40, nullptr, false);
            // Clearing the global pointer makes the same query walk the slots. It is restored
            // before the ASSERT below, which would leave the test at once and skip any later
            // restoring.
            SetEntityRegionGrids(nullptr);
            const uint32_t scanned =
                m_Manager->GetEntitiesInArea(byScan, place.Centre, squared, type, 40, nullptr, false);
            SetEntityRegionGrids(&m_Grids);
            ASSERT_EQ(found, scanned);
            EXPECT_TRUE(std::equal(viaGrid, viaGrid + found, byScan)) << place.Centre.X << "," << place.Centre.Y;
        }
    }
    // The layout is dense enough for the comparisons to mean something.
    EXPECT_GT(nearbyFound, 3000u);
    EXPECT_GT(areaFound, 1000u);
}

// Many equal distances: entities on a lattice (some on one point), made in a
// random order, some deleted and their slots reused.  The grid's query and
// the walk over the slots give the same entities in the same order, also
// where the capacity cuts through a group of equal distances.
TEST_F(EntityIterators, TheGridAndTheSlotWalkAgreeOnTiesOfTheDistance) {
    std::vector<C2DVector> points;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const C2DVector point(5600.0f + 100.0f * static_cast<float>(x), 5600.0f + 100.0f * static_cast<float>(y));
            points.push_back(point);
            // Points whose x + y is a multiple of 7 go in twice, 57 of them on top of the 400, so
            // some entities tie at every centre.
            if ((x + y) % 7 == 0) points.push_back(point);
        }
    }
    uint32_t seed = 17;
    // Captures the seed by reference, so each call moves the sequence on. The bound must not be 0.
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    // Shuffles from the back, swapping each place with one at or before it. Slot order then has
    // nothing to do with lattice order, and a tie broken by position instead of slot would show.
    for (size_t i = points.size(); i > 1; --i) std::swap(points[i - 1], points[next(static_cast<uint32_t>(i))]);
    std::vector<CEntity*> made;
    for (const C2DVector& point : points) made.push_back(Create(1 + next(LogicTest::TypeEntityCount - 1), point));
    // Free every fifth slot and fill it again at another lattice point.
    for (size_t i = 0; i < made.size(); i += 5) delete made[i];
    // Runs after all the deletions, so the freed slots are there to be taken. The pointers in made
    // at these indices are dead by now and only the index is used.
    for (size_t i = 0; i < made.size(); i += 5) Create(1, points[next(static_cast<uint32_t>(points.size()))]);

    size_t cutTies = 0;
    // A lattice point, the middle of a cell, the middle of a cell's edge and a corner of the
    // lattice: each groups the equal distances differently.
    const C2DVector centres[] = {C2DVector(6400, 6400), C2DVector(6450, 6450), C2DVector(6500, 6350),
                                 C2DVector(5600, 7500)};
    for (const C2DVector& centre : centres) {
        for (const float radius : {100.0f, 150.0f, 250.0f, 700.0f}) {
            // Within 150 of (6400, 6400) lie nine lattice points: the centre, four at 100 and four
            // at about 141. A capacity of 3 therefore cuts through the group at 100.
            for (const uint32_t capacity : {1u, 2u, 3u, 5u, 9u, 13u, 30u, 400u}) {
                std::vector<uint32_t> viaGrid(capacity);
                std::vector<uint32_t> byWalk(capacity);
                const float squared = radius * radius;
                const uint32_t found =
                    m_Manager->GetEntitiesInArea(viaGrid.data(), centre, squared, 0, capacity, nullptr, false);
                SetEntityRegionGrids(nullptr);
                const uint32_t walked =
                    m_Manager->GetEntitiesInArea(byWalk.data(), centre, squared, 0, capacity, nullptr, false);
                SetEntityRegionGrids(&m_Grids);
                ASSERT_EQ(found, walked) << centre.X << "," << centre.Y << " r " << radius << " cap " << capacity;
                // Only the first found entries are the answer, so the unused tail is dropped
                // before comparing.
                viaGrid.resize(found);
                byWalk.resize(walked);
                EXPECT_EQ(viaGrid, byWalk) << centre.X << "," << centre.Y << " r " << radius << " cap " << capacity;
                // Whether the capacity cut a group of equal distances.
                if (found == capacity && found < 400u) {
                    std::vector<uint32_t> all(400);
                    const uint32_t total =
                        m_Manager->GetEntitiesInArea(all.data(), centre, squared, 0, 400, nullptr, false);
                    // Makes sure that all[capacity], the first entity the smaller query left out,
                    // is a real result.
                    if (total > capacity) {
                        const auto distance = [&](uint32_t id) {
                            return centre.GetSquaredDistance(m_Manager->LookupEntityByID(id)->GetPosition());
                        };
                        // Exact equality is sound here: all coordinates are multiples of 50 and
                        // the squares stay small enough for a float to hold exactly. With capacity
                        // 3 this compares all[2] with all[3].
                        if (distance(all[capacity - 1]) == distance(all[capacity])) ++cutTies;
                    }
                }
            }
        }
    }
    EXPECT_GT(cutTies, 10u);
}

TEST_F(EntityIterators, NearbyRadiiBelowZeroAndBeyondTheMap) {
    Scatter(200, 11);
    EXPECT_TRUE(Nearby(-1, C2DVector(5000, 5000), 0.0f, kEveryCategory).empty());
    EXPECT_TRUE(Nearby(-1, C2DVector(5000, 5000), -10.0f, kEveryCategory).empty());
    // The diagonal of the map: no distance test, every entity of the mask.
    CNearbyEntityIteratorWithoutPredicate wide(C2DVector(5000, 5000), 40000.0f, kEveryCategory);
    // FLT_MAX as the squared radius stands for no limit.
    EXPECT_EQ(wide.GetSquaredRadius(), FLT_MAX);
    // The scan's radius of 1e6 reaches past every scattered position, so it excludes nothing by
    // distance but still drops entities standing outside the world.
    EXPECT_EQ(Sorted(Nearby(-1, C2DVector(5000, 5000), 40000.0f, kEveryCategory)),
              Sorted(NearbyByScan(-1, C2DVector(5000, 5000), 1e6f, kEveryCategory)));
    CNearbyEntityIteratorWithoutPredicate inside(C2DVector(5000, 5000), 30000.0f, kEveryCategory);
    // A radius short of the diagonal is kept and simply squared.
    EXPECT_EQ(inside.GetSquaredRadius(), 30000.0f * 30000.0f);
    // A final predicate filters what the regions give.
    CEntityTypePredicate trees(LogicTest::TypeTree);
    for (uint32_t id : Nearby(-1, C2DVector(9000, 9000), 8000.0f, kEveryCategory, &trees)) {
        EXPECT_EQ(m_Manager->LookupEntityByID(id)->EntityType, LogicTest::TypeTree);
    }
}

TEST_F(EntityIterators, TheWalkOverAllVisitsEntitiesTheTurnSkips) {
    m_Props[LogicTest::TypeBuilding]->DoNotExecute = true;
    CEntity* asleep = Create(LogicTest::TypeBuilding);
    CEntity* awake = Create(LogicTest::TypeSoldier);
    // The low 16 bits of an entity's ID are its slot index, so an ID of 0x30005 lives in slot 5.
    // The slot's own ID carries the flag that marks it as not executed.
    EXPECT_NE(m_Manager->GetSlot(static_cast<int32_t>(asleep->GetID() & 0xFFFF)).ID & kItemSlotNotExecuted, 0u);
    CEntityIterator all;
    std::vector<CEntity*> seen;
    while (all.Next()) seen.push_back(all.GetCurrentEntity());
    EXPECT_EQ(seen, (std::vector<CEntity*>{asleep, awake}));
    // Reset goes back to before the first entity, so Next has to be called again before reading
    // the current one.
    all.Reset();
    ASSERT_TRUE(all.Next());
    EXPECT_EQ(all.GetCurrentEntity(), asleep);
    // Removed entities have given their slots back.
    awake->Delete(false);
    all.Reset();
    seen.clear();
    while (all.Next()) seen.push_back(all.GetCurrentEntity());
    EXPECT_EQ(seen, (std::vector<CEntity*>{asleep}));
}

TEST_F(EntityIterators, TheDisplayIteratorAppliesItsFlags) {
    CEntity* shown = Create(LogicTest::TypeSoldier, C2DVector(100, 100));
    CEntity* hidden = Create(LogicTest::TypeSettler, C2DVector(200, 100));
    shown->SetVisible(true);
    hidden->SetVisible(false);
    // Bit 0 of the flags lets hidden entities in and bit 1 leaves visible ones out. So 0 gives
    // only the shown one, 1 gives both, 2 gives none and 3 gives only the hidden one.
    const struct {
        uint32_t Flags;
        std::vector<CEntity*> Expected;
    } cases[] = {{0, {shown}}, {1, {shown, hidden}}, {2, {}}, {3, {hidden}}};
    for (const auto& c : cases) {
        IEntityDisplayIterator* it = new CEntityDisplayIterator(0, 0, kEveryCategory, c.Flags);
        // There is no current entity until the first Next.
        EXPECT_EQ(it->Current(), nullptr);
        std::vector<CEntity*> seen;
        while (it->Next()) seen.push_back(dynamic_cast<CEntity*>(it->Current()));
        EXPECT_EQ(seen, c.Expected) << c.Flags;
        it->Reset();
        EXPECT_EQ(it->Next(), !c.Expected.empty());
        // The iterator is given up through its interface with Release, and the pointer must not be
        // used afterwards.
        it->Release();
    }
}

class CTestAmbientSound : public CEntity, public IEntitySound {
public:
    uint32_t GetClassIdentifier() const override { return kAmbientSoundEntityClassId; }
    void GetSoundData(SEntitySoundData& data) const override { data.EntityID = static_cast<int32_t>(GetID()); }
};

TEST_F(EntityIterators, TheSoundIteratorWalksPlayerOnesAmbientSounds) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    // A lookup result of 0 means the name is unknown. The check avoids registering it twice if the
    // manager already has it.
    if (types->GetIDByName("XS_Ambient") == 0) types->RegisterID("XS_Ambient");
    const uint32_t ambient = types->GetIDByName("XS_Ambient");
    CStaticEntityTypeID::SetIDManager(types);
    // The static type IDs are resolved through the manager set just above, so this must come after
    // it and before the sound iterator is used.
    CStaticEntityTypeID::GetList().ResolveAll();

    auto* sound = new CTestAmbientSound();
    CEntityCreator creator;
    creator.EntityType = ambient;
    creator.PlayerID = 1;
    sound->InitFromCreator(creator);
    m_Players.AddEntity(*sound);
    CEntity* plain = NewEntityOfClass(0);
    plain->InitFromCreator(creator);
    m_Players.AddEntity(*plain);
    // The same creator is reused with only the player changed, so the third entity differs from
    // the second in its owner alone.
    creator.PlayerID = 2;
    CEntity* elsewhere = NewEntityOfClass(0);
    elsewhere->InitFromCreator(creator);
    m_Players.AddEntity(*elsewhere);

    IEntitySoundIterator* it = new CEntitySoundIterator();
    std::vector<IEntitySound*> seen;
    while (it->Next()) seen.push_back(it->Current());
    // The plain entity has the ambient type but no sound interface, and it is visited with a null
    // Current. A null therefore does not mean the end; only Next tells that. Player 2's entity is
    // absent.
    EXPECT_EQ(seen, (std::vector<IEntitySound*>{sound, nullptr}));
    it->Release();
    // The manager is global state, so it is cleared again for the tests that follow.
    CStaticEntityTypeID::SetIDManager(nullptr);
}

}  // namespace
