/*
 * Tests the region grids through a small logic world: entities are created, moved and deleted, and
 * the region iterators, grid lists and change counters are then compared with exact results. Most
 * cases rely on the fixture's map of 8 x 8 regions, 25,600 units a side, and some rebuild it to
 * other sizes. Two cases stand apart: one drives a single region with made-up addresses, the other
 * writes entity lists to a memory stream and reads them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "EGameLogic/Regions/EntityIDVector.h"
#include "EGameLogic/Regions/EntityRegion.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

// All 32 bits set, so no category is filtered out by the mask.
constexpr uint32_t kEveryCategory = 0xFFFFFFFFu;

class RegionGrid : public CLogicWorld {
protected:
    // The entities a region iterator yields, in order.
    static std::vector<CEntity*> InRegion(int32_t player, int32_t column, int32_t row, uint32_t mask = kEveryCategory) {
        std::vector<CEntity*> found;
        // Player -1 is used below for a walk that is not limited to one player.
        CRegionEntityIterator it(player, column, row, mask);
        while (it.NextForPlayer()) found.push_back(it.GetCurrent());
        return found;
    }
    static bool Holds(const std::vector<CEntity*>& list, const CEntity* entity) {
        return std::find(list.begin(), list.end(), entity) != list.end();
    }
};

// Covers both sides of each border. The far edge 25600 is already outside, (100, 6400) gives row 2
// and index 2 * 8 = 16, and the last corner gives 7 + 7 * 8 = 63.
TEST_F(RegionGrid, PositionsMapToRegionsOf3200Units) {
    const CEntityRegionArray& grid = m_Grids.GetGlobal();
    EXPECT_EQ(grid.GetColumns(), 8);
    EXPECT_EQ(grid.GetRows(), 8);
    const struct {
        float X, Y;
        int32_t Index;
    } cases[] = {
        {3199.9f, 10.0f, 0},  {3200.0f, 10.0f, 1},  {-0.1f, 10.0f, -1},   {10.0f, -0.1f, -1},
        {0.0f, 0.0f, 0},      {25599.0f, 0.0f, 7},  {25600.0f, 0.0f, -1}, {100.0f, 6400.0f, 16},
        {3250.0f, 6500.0f, 17}, {25599.9f, 25599.9f, 63},
    };
    for (const auto& c : cases) EXPECT_EQ(grid.GetRegionIndex(C2DVector(c.X, c.Y)), c.Index) << c.X << "," << c.Y;
}

// A map whose node count is not a multiple of 32 plus one: the last strip
// of the world has regions of its own instead of spilling into the first
// region of the next row.
TEST_F(RegionGrid, MapsOfAnySizeIndexTheirLastStrip) {
    // 520 nodes are 519 squares, (519 + 31) / 32 = 17 columns; 300 nodes are 299 squares and 10
    // rows.
    m_Grids.Rebuild(520, 300);  // 51,900 x 29,900 world units
    const CEntityRegionArray& grid = m_Grids.GetGlobal();
    EXPECT_EQ(grid.GetColumns(), 17);
    EXPECT_EQ(grid.GetRows(), 10);
    // 51500 / 3200 lies in column 16. With only 16 full columns that index would be the first
    // region of row 1, where the second soldier stands, so the two must come out apart.
    CEntity* edge = Create(LogicTest::TypeSoldier, C2DVector(51500.0f, 100.0f));
    CEntity* nextRow = Create(LogicTest::TypeSoldier, C2DVector(100.0f, 3300.0f));
    EXPECT_EQ(grid.GetRegionIndex(edge->GetPosition()), 16);
    EXPECT_EQ(InRegion(-1, 16, 0), (std::vector<CEntity*>{edge}));
    EXPECT_EQ(InRegion(-1, 0, 1), (std::vector<CEntity*>{nextRow}));
    EXPECT_EQ(grid.GetRegionIndex(C2DVector(51899.0f, 29899.0f)), 16 + 9 * 17);

    // A tiny map still has one region.
    m_Grids.Rebuild(17, 17);
    EXPECT_EQ(m_Grids.GetGlobal().GetRegionCount(), 1);
    // One node spans no square, so the grid stays without regions.
    m_Grids.Rebuild(1, 1);
    EXPECT_TRUE(m_Grids.GetGlobal().IsEmpty());
}

TEST_F(RegionGrid, RegionIteratorsSkipCategoryZeroAndInvalidRegions) {
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(100, 100));
    CEntity* none = Create(LogicTest::TypeNone, C2DVector(200, 100));
    CEntity* building = Create(LogicTest::TypeBuilding, C2DVector(300, 100));
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(400, 100));
    const CEntityRegion* region = m_Grids.GetGlobal().GetRegion(0, 0);
    ASSERT_NE(region, nullptr);
    // The entity of category 0 is in the region's list 0, although the iterators below pass over
    // it.
    EXPECT_EQ(region->GetList(0), (std::vector<CEntity*>{none}));
    // Ascending categories: soldier 1, building 7, tree 13.
    EXPECT_EQ(InRegion(-1, 0, 0), (std::vector<CEntity*>{soldier, building, tree}));
    // Bit n of the mask selects category n.
    EXPECT_EQ(InRegion(-1, 0, 0, (1u << 7) | (1u << 13)), (std::vector<CEntity*>{building, tree}));
    // Bit 0 alone asks for category 0, which is skipped even when named.
    EXPECT_EQ(InRegion(-1, 0, 0, 1u), (std::vector<CEntity*>{}));
    // The last pair would overflow an int32_t if it were turned into an index, so it has to be
    // rejected by its column and row.
    for (auto [column, row] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}, {1 << 30, 1 << 30}}) {
        EXPECT_TRUE(InRegion(-1, column, row).empty()) << column << "," << row;
    }
    // Restart keeps the mask; Reset runs the region again.
    CRegionEntityIterator it(-1, 5, 5, kEveryCategory);
    // Nothing stands in region (5, 5); the restart then moves the same iterator to a region that
    // has entities.
    EXPECT_FALSE(it.Next());
    it.Restart(0, 0);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetCurrent(), soldier);
    it.Reset();
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetCurrent(), soldier);
}

TEST_F(RegionGrid, ListsShrinkOnlyWhenLargeAndMostlyEmpty) {
    // Addresses only: the region never reads its entities.
    auto at = [](size_t i) { return reinterpret_cast<CEntity*>(uintptr_t{0x10000} + 64 * i); };
    CEntityRegion region;
    // Reserving first fixes the capacity, which the shrinking rule is measured against.
    region.GetList(3).reserve(64);
    for (size_t i = 0; i < 32; ++i) region.Add(at(i), 3);
    ASSERT_EQ(region.GetList(3).capacity(), 64u);
    EXPECT_TRUE(region.Remove(at(5), 3));
    EXPECT_EQ(region.GetList(3).size(), 31u);
    // 31 are left, more than 16 and fewer than half of 64, so the capacity drops to the size.
    EXPECT_EQ(region.GetList(3).capacity(), 31u);
    EXPECT_EQ(region.GetList(3)[5], at(31));  // the last took the gap
    EXPECT_FALSE(region.Remove(at(5), 3));

    CEntityRegion small;
    small.GetList(3).reserve(64);
    for (size_t i = 0; i < 17; ++i) small.Add(at(i), 3);
    small.Remove(at(0), 3);
    EXPECT_EQ(small.GetList(3).size(), 16u);
    // 16 left is far below half of 64 but not more than 16, so the memory is kept.
    EXPECT_EQ(small.GetList(3).capacity(), 64u);

    // The edges of the rule: more than 16 left and less than half the
    // capacity (rounded down) in use; exactly half shrinks nothing.
    const struct {
        size_t Reserved;
        size_t Filled;  // one is removed
        size_t Capacity;
    } cases[] = {{64, 33, 64}, {64, 32, 31}, {65, 33, 65}, {65, 32, 31}, {40, 18, 17}, {40, 17, 40}};
    // With 64 reserved, 33 filled leaves exactly half and nothing shrinks. For 65 the half rounds
    // down to 32, so 32 left is still enough. With 40 reserved, 17 left is below 20 and shrinks,
    // while 16 left is too few to bother.
    for (const auto& c : cases) {
        CEntityRegion edge;
        edge.GetList(3).reserve(c.Reserved);
        // The standard lets reserve allocate more than asked, which would shift the threshold, so
        // the case stops here if it did.
        ASSERT_EQ(edge.GetList(3).capacity(), c.Reserved);
        for (size_t i = 0; i < c.Filled; ++i) edge.Add(at(i), 3);
        edge.Remove(at(0), 3);
        EXPECT_EQ(edge.GetList(3).capacity(), c.Capacity) << c.Reserved << " " << c.Filled;
    }
}

// Moving outside the world is refused: the entity stays where it was, in
// its region, alive.
TEST_F(RegionGrid, MovesFollowTheEntityAndStopAtTheWorldsEdge) {
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(100, 100));
    // 3300 / 3200 gives column 1, so the entity has to change regions.
    soldier->SetPosition(C2DVector(3300, 100));
    EXPECT_TRUE(InRegion(-1, 0, 0).empty());
    EXPECT_EQ(InRegion(-1, 1, 0), (std::vector<CEntity*>{soldier}));
    soldier->SetPosition(C2DVector(3400, 3100));  // same region
    EXPECT_EQ(InRegion(-1, 1, 0), (std::vector<CEntity*>{soldier}));

    // One point below zero, one exactly on the excluded far edge, and one so large that its
    // quotient does not fit an int32_t.
    for (const C2DVector& outside : {C2DVector(-1, 100), C2DVector(100, 25600), C2DVector(1e30f, 0)}) {
        soldier->SetPosition(outside);
        EXPECT_EQ(soldier->GetPosition(), C2DVector(3400, 3100));
        EXPECT_FALSE(soldier->IsRemoved());
        EXPECT_EQ(m_Manager->LookupEntityByID(soldier->GetID()), soldier);
        EXPECT_EQ(InRegion(-1, 1, 0), (std::vector<CEntity*>{soldier}));
    }
    // The refused moves must not have queued anything for the turn either.
    EXPECT_TRUE(m_Turn.Queued.empty());
    soldier->Delete(false);
    EXPECT_TRUE(InRegion(-1, 1, 0).empty());
}

TEST_F(RegionGrid, PlayersHaveGridsOfTheirOwn) {
    // The grid has to exist before the soldiers are created, because a new player grid does not
    // take in entities that are already there.
    m_Grids.CreatePlayerGrid(2);
    CEntity* mine = Create(LogicTest::TypeSoldier, C2DVector(100, 100), 2);
    CEntity* theirs = Create(LogicTest::TypeSoldier, C2DVector(200, 100), 3);
    EXPECT_EQ(m_Grids.GetPlayerGrid(2)->GetRegion(0, 0)->GetList(1), (std::vector<CEntity*>{mine}));
    EXPECT_EQ(m_Grids.GetPlayerGrid(3), nullptr);
    EXPECT_EQ(InRegion(2, 0, 0), (std::vector<CEntity*>{mine}));
    // Without a grid of its own a player's search walks the global grid,
    // keeping to the player.
    EXPECT_EQ(InRegion(3, 0, 0), (std::vector<CEntity*>{theirs}));
    EXPECT_EQ(InRegion(-1, 0, 0), (std::vector<CEntity*>{mine, theirs}));
    // Player 9 is outside 0..8 and has no grid; the walk yields the entities of both players, as
    // it does for -1.
    EXPECT_EQ(InRegion(9, 0, 0), (std::vector<CEntity*>{mine, theirs}));
    // 6500 / 3200 gives column 2. The player's own grid has to follow the move as well as the
    // global one.
    mine->SetPosition(C2DVector(6500, 100));
    EXPECT_EQ(InRegion(2, 2, 0), (std::vector<CEntity*>{mine}));
    mine->Delete(false);
    EXPECT_TRUE(InRegion(2, 2, 0).empty());
    m_Grids.DestroyPlayerGrid(2);
    EXPECT_EQ(m_Grids.GetPlayerGrid(2), nullptr);
}

// The global grid counts the changes of the categories the display
// batches, in the region and in the logic's counters; the players' grids
// count nothing.
TEST_F(RegionGrid, BatchedCategoriesCountTheirChanges) {
    m_Grids.CreatePlayerGrid(1);
    const CEntityRegion* region = m_Grids.GetGlobal().GetRegion(0, 0);
    CEntity* ornament = Create(LogicTest::TypeOrnament, C2DVector(100, 100));
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(100, 100));
    Create(LogicTest::TypeSpeedTree, C2DVector(100, 100));
    Create(LogicTest::TypeSoldier, C2DVector(100, 100));
    // Each of the three batched kinds counts once for its creation; the soldier adds to none of
    // them.
    EXPECT_EQ(region->OrnamentalItemsUpdateCounter, 1u);
    EXPECT_EQ(region->BatchedItemsUpdateCounter, 1u);
    EXPECT_EQ(region->SpeedTreesUpdateCounter, 1u);
    // A move counts twice in the totals, once in the region left and once in the region entered.
    // With the tree's creation that makes the 3 batched changes expected below.
    tree->SetPosition(C2DVector(3300, 100));  // leaves one region, enters another
    EXPECT_EQ(region->BatchedItemsUpdateCounter, 2u);
    EXPECT_EQ(m_Grids.GetGlobal().GetRegion(1, 0)->BatchedItemsUpdateCounter, 1u);
    ornament->Delete(false);
    EXPECT_EQ(region->OrnamentalItemsUpdateCounter, 2u);
    const CRegionInfo& info = m_Grids.GetRegionInfo();
    EXPECT_EQ(info.GetOrnamentalCounter(), 2u);
    EXPECT_EQ(info.GetBatchedCounter(), 3u);
    EXPECT_EQ(info.GetSpeedTreeCounter(), 1u);
    EXPECT_EQ(info.GetRegionBatchedCounter(0, 0), 2u);
    EXPECT_EQ(info.GetRegionBatchedCounter(1, 0), 1u);
    EXPECT_EQ(info.GetRegionOrnamentalCounter(0, 0), 2u);
    EXPECT_EQ(info.GetRegionSpeedTreeCounter(0, 0), 1u);
    // Regions outside the grid answer 0 instead of failing.
    EXPECT_EQ(info.GetRegionSpeedTreeCounter(-1, 0), 0u);
    EXPECT_EQ(info.GetRegionSpeedTreeCounter(0, 999), 0u);
    const CEntityRegion* own = m_Grids.GetPlayerGrid(1)->GetRegion(0, 0);
    EXPECT_EQ(own->OrnamentalItemsUpdateCounter + own->BatchedItemsUpdateCounter + own->SpeedTreesUpdateCounter, 0u);

    // A touch raises all three counters of the region and the totals with them; the second call
    // names a region outside the 8 x 8 grid and must change nothing.
    m_Grids.GetGlobal().TouchRegion(0, 0);
    m_Grids.GetGlobal().TouchRegion(9, 9);
    EXPECT_EQ(region->SpeedTreesUpdateCounter, 2u);
    EXPECT_EQ(info.GetOrnamentalCounter(), 3u);
    EXPECT_EQ(info.GetSpeedTreeCounter(), 2u);
}

// An entity made outside the world is in no region but still found by
// the area searches; once it stands in the world it is indexed.  An
// entity kept out of the region lists is found only by the walk over all.
TEST_F(RegionGrid, EntitiesOutsideTheWorldOrTheListsAreFoundAsBefore) {
    CEntity* outside = Create(LogicTest::TypeSoldier, C2DVector(-500, 100));
    CEntity* unlisted = Create(LogicTest::TypeSoldier, C2DVector(200, 100), 1, CEntityCreator::kFlagNotInRegionLists);
    EXPECT_EQ(m_Grids.GetGlobal().GetOutsideEntities(), (std::vector<CEntity*>{outside}));
    uint32_t ids[4] = {};
    // The radius is passed squared. The outside soldier is 500 units from the centre and is found;
    // the unlisted one is only 200 away, yet is not counted.
    EXPECT_EQ(m_Manager->GetEntitiesInArea(ids, C2DVector(0, 100), 600.0f * 600.0f, 0, 4, nullptr, false), 1u);
    EXPECT_EQ(ids[0], outside->GetID());
    // This box covers both soldiers, so the single hit shows that the unlisted one is missed
    // because of its flag and not its place.
    CEntityAreaIterator area(C2DVector(-1000, 0), C2DVector(1000, 1000));
    ASSERT_TRUE(area.Next());
    EXPECT_EQ(area.GetCurrentID(), outside->GetID());
    EXPECT_FALSE(area.Next());
    CEntityIterator all;
    std::vector<uint32_t> every;
    while (all.Next()) every.push_back(all.GetCurrentID());
    EXPECT_EQ(every, (std::vector<uint32_t>{outside->GetID(), unlisted->GetID()}));

    // The old position has no region, so the move takes the entity out of the outside list and
    // adds it to region 0.
    outside->SetPosition(C2DVector(100, 100));
    EXPECT_TRUE(m_Grids.GetGlobal().GetOutsideEntities().empty());
    EXPECT_EQ(InRegion(-1, 0, 0), (std::vector<CEntity*>{outside}));
}

TEST_F(RegionGrid, StoredEntityListsDropWhatIsGone) {
    CEntity* a = Create(LogicTest::TypeSoldier);
    CEntity* b = Create(LogicTest::TypeSoldier);
    CEntity* c = Create(LogicTest::TypeSoldier);
    // Deliberately not in creation order, so that the result shows the stored order is kept.
    std::vector<CEntity*> list = {c, a, b};
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        SerializeEntityVector(writer.get(), list);
        writer->EndOfBlock();
        writer->Finish();
    }
    // Deleted after writing: the stream still names it, and reading has to leave it out.
    b->Delete(false);
    // Rewinds the stream first, so that it can be read more than once.
    auto read = [&stream](std::vector<CEntity*>& into) {
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        SerializeEntityVector(reader.get(), into);
        reader->EndOfBlock();
    };
    // Starts with an entry to show that reading replaces the contents and does not append.
    std::vector<CEntity*> back = {a};
    read(back);
    EXPECT_EQ(back, (std::vector<CEntity*>{c, a}));

    // A count the input cannot hold is refused.
    std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // The stored count is overwritten in place, 8 bytes after the start of this tag. The data
    // keeps its length, so the count promises far more entries than follow.
    const size_t header = bytes.find("Coll");
    ASSERT_NE(header, std::string::npos);
    const uint32_t huge = 0x00FFFFFFu;
    std::memcpy(&bytes[header + 8], &huge, 4);
    // Emptied and written again, because the read helper works on this same stream.
    stream.SetSize(0);
    stream.SetPosition(0);
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_THROW(read(back), Tw::CException);
}

}  // namespace
