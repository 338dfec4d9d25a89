/*
 * Runs a territory manager through creation, deletion, painting, setters, prices and presence, and
 * reads the result back from its records, its cells and its change counter. The counter is the
 * main witness: a call that takes effect raises it, a refused or repeated one leaves it, so many
 * checks compare it before and after a call. Tests size the grid with Reset before they paint, as
 * cells outside the grid take no territory. Box, size and region cover are asked for after a
 * recompute, since painting only marks a record dirty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Territory/tests/TerritoryTestSupport.h"

namespace {

using EGL::CTerritoryManager;
using EGL::kNoTerritory;
using TerritoryTest::CTerritoryTest;

class TerritoryManagerTest : public CTerritoryTest {};

TEST_F(TerritoryManagerTest, AFreshManagerHasTerritoryZeroAndNoGrid) {
    CTerritoryManager manager;
    // The record of territory 0 exists before any Reset, so the count is 1 although the grid has
    // no cells yet and lookups find nothing.
    EXPECT_EQ(manager.GetNumberOfTerritories(), 1u);
    EXPECT_TRUE(manager.HasTerritory(0));
    // The counter starts at 42, and the Reset below counts as one change, which gives 43.
    EXPECT_EQ(manager.GetChangeCounter(), 42u);
    EXPECT_EQ(manager.GetFirstTerritoryID(), 0u);
    EXPECT_EQ(manager.GetNextTerritoryID(0), kNoTerritory);
    for (int32_t cell : {0, 1, 5, 100}) EXPECT_EQ(manager.GetTerritoryIDAt(cell, cell), kNoTerritory);
    manager.Reset(4, 3);
    EXPECT_EQ(manager.GetChangeCounter(), 43u);
    // The last cell of the 4 x 3 grid; after a Reset the cells belong to territory 0, so its size
    // below is 4 * 3 = 12.
    EXPECT_EQ(manager.GetTerritoryIDAt(3, 2), 0u);
    EXPECT_EQ(manager.GetTerritoryIDAt(4, 0), kNoTerritory);   // beyond the row, not the next row's cell
    EXPECT_EQ(manager.GetTerritoryIDAt(0, 3), kNoTerritory);
    EXPECT_EQ(manager.GetTerritoryIDAt(-1, 1), kNoTerritory);
    EXPECT_EQ(manager.GetTerritorySize(0), 12u);
    // ID 0 is taken by the built-in territory, so 1 is the first to hand out.
    EXPECT_EQ(manager.GetNextID(), 1u);
}

TEST_F(TerritoryManagerTest, DeletedIDsAreReusedAndTheirCellsFallToTerritoryZero) {
    CTerritoryManager manager;
    manager.Reset(6, 6);
    EXPECT_EQ(manager.CreateTerritory(1, "One", 0xFF112233u), 1u);
    EXPECT_EQ(manager.CreateTerritory(2, "Two", 0xFF445566u), 2u);
    EXPECT_EQ(manager.CreateTerritory(3, "Three", 0xFF778899u), 3u);
    Paint(manager, 2, 1, 1, 2, 2);
    Paint(manager, 3, 4, 4, 5, 5);
    uint32_t counter = manager.GetChangeCounter();
    // One deletion counts as one change, although the four cells painted with 2 are given back as
    // well.
    manager.DeleteTerritory(2);
    EXPECT_EQ(manager.GetChangeCounter(), counter + 1);
    EXPECT_FALSE(manager.HasTerritory(2));
    EXPECT_EQ(manager.GetTerritoryIDAt(1, 1), 0u);
    EXPECT_EQ(manager.GetTerritoryIDAt(4, 4), 3u);
    // Territory 0 lost cells to the painting and got four back from the deletion, so its box and
    // size have to be worked out anew.
    EXPECT_TRUE(manager.GetTerritory(0).Dirty);
    // The last record took the deleted one's place.
    std::vector<uint32_t> order;
    // The walk starts at the first record and ends on kNoTerritory; it follows the order of the
    // records, not that of the IDs.
    for (uint32_t id = manager.GetFirstTerritoryID(); id != kNoTerritory; id = manager.GetNextTerritoryID(id)) {
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 3}));
    // The lowest free ID is handed out: 2 was freed by the deletion, and the next call skips 3,
    // still in use, and gets 4.
    EXPECT_EQ(manager.CreateTerritory(4, "Again", 0), 2u);
    // The reused ID starts without cells, because the deletion had already turned the old ones
    // into territory 0.
    EXPECT_EQ(manager.GetTerritorySize(2), 0u);
    EXPECT_EQ(manager.CreateTerritory(4, "Next", 0), 4u);
    // Territory 0 can't be deleted, since the cells of deleted territories fall to it.
    manager.DeleteTerritory(0);
    EXPECT_TRUE(manager.HasTerritory(0));
    // A new record: the empty box and dirty.
    const EGL::STerritoryRecord& four = manager.GetTerritory(4);
    // The empty box is inverted: MinX is the grid's width, 6, and MaxX is 0, so the minimum lies
    // above the maximum until a cell is found.
    EXPECT_EQ(four.MinX, 6u);
    EXPECT_EQ(four.MaxX, 0u);
    EXPECT_TRUE(four.Dirty);
    // Territories 1 and 3 keep their values through the deletion, also when a record has changed
    // its place.
    EXPECT_EQ(manager.GetTerritoryColor(1), 0xFF112233u);
    EXPECT_EQ(manager.GetTerritoryPlayerID(3), 3);
}

TEST_F(TerritoryManagerTest, NoIDBeyondTheEightBitGrid) {
    CTerritoryManager manager;
    manager.Reset(2, 2);
    // Players 9 and -1 are refused outright, while the loop below shows that player 0 may hold
    // territories.
    EXPECT_EQ(manager.CreateTerritory(9, "Nobody", 0), kNoTerritory);
    EXPECT_EQ(manager.CreateTerritory(-1, "Nobody", 0), kNoTerritory);
    // These 255 creations and territory 0 use up the 256 values of an eight-bit cell. ASSERT stops
    // at the first wrong ID, as the checks after it need a full manager.
    for (uint32_t id = 1; id < 256; ++id) ASSERT_EQ(manager.CreateTerritory(0, "", 0), id);
    const uint32_t counter = manager.GetChangeCounter();
    EXPECT_EQ(manager.CreateTerritory(0, "", 0), kNoTerritory);
    EXPECT_EQ(manager.GetChangeCounter(), counter);
    EXPECT_EQ(manager.GetNumberOfTerritories(), 256u);
    manager.DeleteTerritory(200);
    // With every other ID in use, the freed 200 is the only one left to give.
    EXPECT_EQ(manager.CreateTerritory(0, "", 0), 200u);
}

TEST_F(TerritoryManagerTest, SettersChangeOnlyRealValuesOfRealTerritories) {
    CTerritoryManager manager;
    manager.Reset(4, 4);
    manager.CreateTerritory(1, "Five", 0xFF000000u);
    // One row for each setter under test. Set has to pass a value that differs from the present
    // one, because an equal value isn't counted as a change.
    struct SSetter {
        const char* Name;
        std::function<void(uint32_t)> Set;  // sets a new value on the ID
        bool OnZero;                         // territory 0 takes it
    };
    // Shared by the rows and raised at each use, so later calls bring other values. On territory 1
    // the player row runs with 2 and sets player 3 in place of 1; the price row runs with 6 and
    // sets 2 + 6 % 3 = 2 in place of the default 1.
    int32_t value = 0;
    const SSetter setters[] = {
        {"player", [&](uint32_t id) { manager.SetTerritoryPlayerID(id, 1 + (++value % 8)); }, false},
        {"claimable", [&](uint32_t id) { manager.SetTerritoryClaimable(id, !manager.IsTerritoryClaimable(id)); }, false},
        {"blocking", [&](uint32_t id) { manager.SetTerrainBlocking(id, !manager.IsTerrainBlocking(id)); }, false},
        {"price", [&](uint32_t id) { manager.SetTerritoryPriceCategory(id, 2 + (++value % 3)); }, false},
        {"name", [&](uint32_t id) { manager.SetTerritoryName(id, Tw::CStr(std::to_string(++value).c_str())); }, false},
        {"colour", [&](uint32_t id) { manager.SetTerritoryColor(id, 0xFF000000u + static_cast<uint32_t>(++value)); }, false},
        {"acquiring", [&](uint32_t id) { manager.SetTerritoryAcquiringBuildingID(id, ++value); }, true},
        {"building", [&](uint32_t id) { manager.SetPlayerBuildingInTerritory(id, 3, ++value); }, true},
    };
    for (const SSetter& setter : setters) {
        // In turn the built-in territory, a created one, an ID in range without a record, and an
        // ID beyond the range.
        for (uint32_t id : {0u, 1u, 7u, 300u}) {
            const uint32_t counter = manager.GetChangeCounter();
            setter.Set(id);
            const bool counts = id == 1 || (id == 0 && setter.OnZero);
            EXPECT_EQ(manager.GetChangeCounter(), counter + (counts ? 1 : 0)) << setter.Name << " of " << id;
        }
    }
    // Unchanged values and bad players change nothing.
    const uint32_t counter = manager.GetChangeCounter();
    manager.SetTerritoryPlayerID(1, manager.GetTerritoryPlayerID(1));
    manager.SetTerritoryPlayerID(1, 9);
    manager.SetTerritoryPlayerID(0, 3);
    manager.SetTerritoryName(1, manager.GetTerritory(1).Name);
    manager.SetTerritoryColor(1, manager.GetTerritoryColor(1));
    manager.SetPlayerBuildingInTerritory(1, 9, 5);
    manager.SetPlayerBuildingInTerritory(1, 3, manager.GetPlayerBuildingInTerritory(1, 3));
    // The seven calls above are refused or repeat the present value, so none may raise the
    // counter.
    EXPECT_EQ(manager.GetChangeCounter(), counter);
    EXPECT_EQ(manager.GetTerritoryPlayerID(0), 0);
    // A player out of range reads as no building, above the range as well as below it.
    EXPECT_EQ(manager.GetPlayerBuildingInTerritory(1, 9), 0);
    EXPECT_EQ(manager.GetPlayerBuildingInTerritory(1, -1), 0);
}

TEST_F(TerritoryManagerTest, IDsWithoutRecordAnswerTheDefaults) {
    CTerritoryManager manager;
    manager.Reset(4, 4);
    // An ID in range that was never created, the first one past the range, and one far beyond it.
    for (uint32_t id : {5u, 256u, 1000u}) {
        EXPECT_STREQ(manager.GetTerritory(id).Name.c_str(), "The Twilight Zone") << id;
        EXPECT_EQ(manager.GetTerritoryPlayerID(id), 0);
        EXPECT_EQ(manager.GetTerritoryColor(id), 0xFFFFFFFFu);
        EXPECT_FALSE(manager.IsTerritoryClaimable(id));
        EXPECT_FALSE(manager.IsTerrainBlocking(id));
        EXPECT_EQ(manager.GetTerritoryPriceCategory(id), 1);
        EXPECT_EQ(manager.GetTerritoryAcquiringBuildingID(id), 0);
        EXPECT_EQ(manager.GetTerritorySize(id), 0u);
        EXPECT_TRUE(manager.GetBorderPins(id).empty());
        EXPECT_TRUE(manager.GetRegionCover(id).IsEmpty());
        EXPECT_FALSE(manager.HasPlayerPresence(id, 1));
        // An unknown ID ends a walk over the territories instead of starting it again.
        EXPECT_EQ(manager.GetNextTerritoryID(id), kNoTerritory);
        // The -5 can't come from a real box, so finding it afterwards shows that the call left its
        // outputs alone.
        int32_t box[4] = {-5, -5, -5, -5};
        manager.GetTerritoryBoundingBox(id, box[0], box[1], box[2], box[3]);
        EXPECT_EQ(box[0], -5);
    }
    // Valid speaks of the range 0 to 255 only: 255 passes here although it has no record.
    EXPECT_TRUE(manager.IsValidTerritoryID(255));
    EXPECT_FALSE(manager.IsValidTerritoryID(256));
}

TEST_F(TerritoryManagerTest, PriceCategoriesTakeTheRules) {
    // Each price is its category plus one, so a price read back tells which rule it came from.
    m_Services.Rules = PlayersTest::MakeLogicProperties(
        "<TerritoryPriceLow>1</TerritoryPriceLow><TerritoryPriceNormal>2</TerritoryPriceNormal>"
        "<TerritoryPriceHigh>3</TerritoryPriceHigh><TerritoryPriceExpensive>4</TerritoryPriceExpensive>"
        "<TerritoryPriceVeryExpensive>5</TerritoryPriceVeryExpensive>");
    CTerritoryManager manager;
    manager.Reset(2, 2);
    const uint32_t id = manager.CreateTerritory(1, "", 0);
    EXPECT_EQ(manager.GetTerritoryPrice(id), 2u);  // category 1 by default
    for (int32_t category = 0; category <= 4; ++category) {
        manager.SetTerritoryPriceCategory(id, category);
        EXPECT_EQ(manager.GetTerritoryPrice(id), static_cast<uint32_t>(category + 1));
    }
    // Category 5 is stored but has no price rule, hence 0; had the setter refused it, the price
    // would still be the 5 of category 4.
    manager.SetTerritoryPriceCategory(id, 5);
    EXPECT_EQ(manager.GetTerritoryPrice(id), 0u);
    EXPECT_EQ(manager.GetTerritoryPrice(77), 2u);  // no record: category 1
}

TEST_F(TerritoryManagerTest, CellsBoxesAndRegionCovers) {
    CTerritoryManager manager;
    manager.Reset(70, 40);
    const uint32_t id = manager.CreateTerritory(2, "", 0);
    uint32_t counter = manager.GetChangeCounter();
    manager.SetTerritoryIDAt(id, 10, 5);
    manager.SetTerritoryIDAt(id, 10, 5);     // already it
    manager.SetTerritoryIDAt(id, 70, 5);     // outside
    manager.SetTerritoryIDAt(9, 11, 5);      // no such territory
    manager.SetTerritoryIDAt(id, 40, 33);
    // Only the first and the last of the five calls change a cell; the other three are skipped
    // without a trace in the counter.
    EXPECT_EQ(manager.GetChangeCounter(), counter + 2);
    EXPECT_TRUE(manager.GetTerritory(0).Dirty);
    EXPECT_FALSE(manager.RecomputeTerritory(77, true));
    // Without force only a dirty record is recomputed, and the result tells whether that happened;
    // the second call finds it clean.
    EXPECT_TRUE(manager.RecomputeTerritory(id, false));
    EXPECT_FALSE(manager.RecomputeTerritory(id, false));  // clean now
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    manager.GetTerritoryBoundingBox(id, minX, minY, maxX, maxY);
    EXPECT_EQ((std::vector<int32_t>{minX, minY, maxX, maxY}), (std::vector<int32_t>{10, 5, 40, 33}));
    // The size counts cells, not the box: the box spans 31 x 29 cells but only two of them belong
    // to the territory.
    EXPECT_EQ(manager.GetTerritorySize(id), 2u);
    const EGL::STerritoryRegionCover& cover = manager.GetRegionCover(id);
    // With regions of 32 cells, columns 10 and 40 fall into region columns 0 and 1, and rows 5 and
    // 33 into region rows 0 and 1.
    EXPECT_EQ((std::vector<int32_t>{cover.MinColumn, cover.MinRow, cover.MaxColumn, cover.MaxRow}),
              (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_TRUE(cover.Contains(1, 1));
    EXPECT_FALSE(cover.Contains(2, 0));
}

TEST_F(TerritoryManagerTest, PresenceOfPlayers) {
    CTerritoryManager manager;
    manager.Reset(8, 8);
    const uint32_t id = manager.CreateTerritory(1, "", 0);
    Paint(manager, id, 4, 0, 7, 7);
    // Presence is a count for each territory and player: these two calls bring player 3 to 2 here,
    // the move below to 1 and the removal to 0.
    manager.AddEntityPresence(3, 5, 5);
    manager.AddEntityPresence(3, 6, 5);
    manager.AddEntityPresence(9, 6, 5);   // no such player
    manager.AddEntityPresence(3, 20, 5);  // outside
    EXPECT_TRUE(manager.HasPlayerPresence(id, 3));
    EXPECT_FALSE(manager.HasPlayerPresence(id, 9));
    manager.MoveEntityPresence(3, 5, 5, 1, 1);
    EXPECT_TRUE(manager.HasPlayerPresence(0, 3));
    manager.MoveEntityPresence(3, 6, 5, 7, 7);  // within the territory
    manager.RemoveEntityPresence(3, 6, 5);
    EXPECT_FALSE(manager.HasPlayerPresence(id, 3));
    manager.RemoveEntityPresence(3, 6, 5);  // not below 0
    // Had the surplus removal taken the count to -1, this call would only bring it back to 0 and
    // the next check would fail.
    manager.AddEntityPresence(3, 6, 5);
    EXPECT_TRUE(manager.HasPlayerPresence(id, 3));
    manager.MoveEntityPresence(2, 6, 5, 1, 1);  // player 2 had none there
    EXPECT_FALSE(manager.HasPlayerPresence(0, 2));
    manager.SetPlayerBuildingInTerritory(id, 3, 44);
    manager.SetTerritoryAcquiringBuildingID(id, 45);
    // Clears presence, player buildings and the acquiring building together, while the territory
    // itself stays.
    manager.ResetClaims();
    EXPECT_FALSE(manager.HasPlayerPresence(id, 3));
    EXPECT_EQ(manager.GetPlayerBuildingInTerritory(id, 3), 0);
    EXPECT_EQ(manager.GetTerritoryAcquiringBuildingID(id), 0);
}

}  // namespace
