/*
 * Pins down the cell predicates, the grid and its road blocks, the manipulator and the unit size
 * table. Changes go through a manipulator, which writes the cell, updates the sizes and passes
 * territory, attribute and size crossings on to four recording tilings, whose event strings the
 * tests compare. The size tests check hand-worked values first and then run many random edits,
 * comparing the table kept up to date step by step with one rebuilt from the same grid. The random
 * generators have fixed seeds, so a failing step or cell comes back on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"
#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Testing/RecordingTiling.h"

namespace {

using namespace EPath;
using EPathTest::CRecordingTiling;

// Each row gives a cell word and the answers expected for it: blocking, blocking when soft blocks
// are ignored, and wadeable. No row is both blocking and wadeable: on shallow water, attribute B
// or a removable block ends the wading, while a bridge over a hard block keeps it.
TEST(CellTests, BlockingWaterAndWading) {
    struct SCase {
        uint32_t word;
        bool blocking;
        bool blockingIgnoringSoft;
        bool wadeable;
    };
    const SCase cases[] = {
        {0, false, false, false},
        {CellBridge | CellBlocked | CellDeepWater, false, false, false},  // a bridge never blocks
        {CellBlocked, true, true, false},
        {CellRemovable, true, false, false},
        {CellDeepWater, true, true, false},
        {CellDeepWater | CellFrozen, false, false, false},
        {CellFullyBlocked, true, true, false},
        {CellFullyBlocked | CellFrozen, false, false, false},
        {CellShallowWater, false, false, true},
        {CellShallowWater | CellAttributeB, true, true, false},
        {CellShallowWater | CellAttributeB | CellFrozen, false, false, false},
        {CellShallowWater | CellBridge | CellBlocked, false, false, true},
        {CellShallowWater | CellRemovable, true, false, false},
        {CellBuildBlocked | CellLockedNode | CellRepelling | CellRoad | 0xFF, false, false, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(IsBlockingCell(c.word, false), c.blocking) << std::hex << c.word;
        EXPECT_EQ(IsBlockingCell(c.word, true), c.blockingIgnoringSoft) << std::hex << c.word;
        EXPECT_EQ(IsWadeableCell(c.word), c.wadeable) << std::hex << c.word;
    }
    EXPECT_TRUE(IsWaterCell(CellDeepWater));
    EXPECT_FALSE(IsWaterCell(CellDeepWater | CellBridge));
    EXPECT_TRUE(IsFrozenWalkableCell(CellDeepWater | CellFrozen));
    EXPECT_FALSE(IsFrozenWalkableCell(CellFrozen | CellBlocked));
    EXPECT_TRUE(IsBlockingWaterCell(CellShallowWater | CellAttributeB));
    EXPECT_FALSE(IsBlockingWaterCell(CellShallowWater));
    EXPECT_TRUE(IsAnyWaterCell(CellShallowWater));
    EXPECT_TRUE(IsWadeableWithAttributeB(CellShallowWater | CellAttributeB | CellBridge));
}

TEST(Grid, SidesRoundDownToBlocksOf16) {
    CGrid grid(300);
    EXPECT_EQ(grid.GetSide(), 288);
    EXPECT_EQ(grid.GetCellCount(), 288 * 288);
    EXPECT_EQ(grid.GetCell(287, 287), CGrid::kNewCellValue);
    CSquareGrid roads;
    roads.Create(grid.GetSide());
    EXPECT_EQ(roads.GetSide16(), 18);
    EXPECT_EQ(roads.GetBlockCount(), 18 * 18);
    // 33 / 16 = 2 and 17 / 16 = 1, so the block is 2 * 18 + 1 = 37; with the axes swapped it would
    // be 1 * 18 + 2 = 20.
    EXPECT_EQ(roads.GetBlockIndex(33, 17), 2 * 18 + 1);  // column-major over blocks
    EXPECT_EQ(roads.GetBlockIndex(-1, 5), 0);
    EXPECT_EQ(roads.GetBlockIndex(288, 5), 0);
    EXPECT_EQ(CGrid(66).GetSide(), 64);
    EXPECT_EQ(CGrid(15).GetSide(), 0);
    EXPECT_EQ(CGrid(-7).GetSide(), 0);
    EXPECT_EQ(grid.GetNeighbourOffsets()[0], 288 - 1);
    EXPECT_EQ(grid.GetNeighbourOffsets()[4], -288 + 1);

    CGrid small(32);
    const uint32_t counter = small.GetChangeCounter();
    small.ClearWithBorder();
    EXPECT_GT(small.GetChangeCounter(), counter);
    EXPECT_EQ(small.GetCell(0, 5), CellBlocked);
    EXPECT_EQ(small.GetCell(31, 31), CellBlocked);
    EXPECT_EQ(small.GetCell(30, 1), 0u);
    EXPECT_TRUE(IsSquareBlockBlocked(small, 1, 1, 2));   // reaches the border
    EXPECT_FALSE(IsSquareBlockBlocked(small, 3, 3, 2));
    EXPECT_TRUE(IsSquareBlockBlocked(small, 40, 3, 1));  // outside
    EXPECT_TRUE(SquareBlockHasMask(small, 4, 4, 5, CellBlocked));
    EXPECT_FALSE(SquareBlockHasMask(small, 5, 5, 4, CellBlocked));
    EXPECT_TRUE(CellHasMask(small, -1, 0, CellRoad));
}

// A bordered grid with a matching size table and four recording tilings; pointers[i] serves unit
// size i + 1 and does not own its tiling. The sizes are rebuilt after the border is drawn, because
// later changes only adjust values near the changed cell and rely on the rest being right.
struct SManipulatorWorld {
    explicit SManipulatorWorld(int32_t side) : grid(side) {
        grid.ClearWithBorder();
        sizes.Create(grid.GetSide());
        sizes.RebuildFrom(grid);
        for (int i = 0; i < 4; ++i) {
            tilings.push_back(std::make_unique<CRecordingTiling>(nullptr));
            pointers[i] = tilings.back().get();
        }
    }
    // raw leaves out the change counter and the tilings; player makes the mask an owner number
    // that replaces the old one instead of bits to add.
    CGridManipulator Make(uint32_t mask, bool raw = false, bool player = false) {
        return CGridManipulator(grid, pointers, sizes, mask, raw, player);
    }
    CGrid grid;
    CGridMaxUnitSizes sizes;
    std::vector<std::unique_ptr<CRecordingTiling>> tilings;
    ITiling* pointers[4] = {};
};

TEST(GridManipulator, DoubleMarksAndTheirClearing) {
    SManipulatorWorld w(32);
    CGridManipulator block = w.Make(CellBlocked);
    const uint32_t counter = w.grid.GetChangeCounter();
    block.Set(10, 10);
    EXPECT_EQ(w.grid.GetCell(10, 10), CellBlocked);
    EXPECT_EQ(w.grid.GetChangeCounter(), counter + 1);
    block.Set(10, 10);
    EXPECT_EQ(w.grid.GetCell(10, 10), CellBlocked | CellMarkedTwice);
    // Clearing once reports the double mark and leaves the cell unblocked:
    // the caller lets the other source apply its block again.
    EXPECT_TRUE(block.Clear(10, 10));
    EXPECT_EQ(w.grid.GetCell(10, 10), 0u);
    EXPECT_FALSE(block.Clear(10, 10));

    // Other shared kinds mark twice too; road bits do not.
    CGridManipulator repel = w.Make(CellRepelling);
    repel.Set(5, 5);
    repel.Set(5, 5);
    EXPECT_EQ(w.grid.GetCell(5, 5), CellRepelling | CellMarkedTwice);
    CGridManipulator deep = w.Make(CellDeepWater);
    deep.Set(6, 6);
    deep.Set(6, 6);
    EXPECT_EQ(w.grid.GetCell(6, 6), CellDeepWater);
    EXPECT_FALSE(deep.Clear(6, 6));
    // A clear with a mask outside the shared kinds keeps the double mark.
    block.Set(7, 7);
    block.Set(7, 7);
    // The mark belongs to the block, so clearing deep water, which this cell does not carry, must
    // neither remove the mark nor report it.
    EXPECT_FALSE(deep.Clear(7, 7));
    EXPECT_EQ(w.grid.GetCell(7, 7), CellBlocked | CellMarkedTwice);

    // Raw mode: only the hard block marks twice, nothing is counted or told.
    const size_t told = w.tilings[3]->m_Events.size();
    CGridManipulator rawBuild = w.Make(CellBuildBlocked, true);
    const uint32_t rawCounter = w.grid.GetChangeCounter();
    rawBuild.Set(8, 8);
    rawBuild.Set(8, 8);
    EXPECT_EQ(w.grid.GetCell(8, 8), CellBuildBlocked);
    CGridManipulator rawBlock = w.Make(CellBlocked, true);
    rawBlock.Set(9, 9);
    rawBlock.Set(9, 9);
    EXPECT_EQ(w.grid.GetCell(9, 9), CellBlocked | CellMarkedTwice);
    // In raw mode the result is false even for a cell marked twice, so it cannot tell a caller
    // that another source must block again.
    EXPECT_FALSE(rawBlock.Clear(9, 9));
    EXPECT_EQ(w.grid.GetChangeCounter(), rawCounter);
    EXPECT_EQ(w.tilings[3]->m_Events.size(), told);

    // Outside the grid nothing happens.
    block.Set(-1, 3);
    // Without a bounds test, (32, 3) would index cell (0, 4).
    EXPECT_FALSE(block.Clear(32, 3));
}

TEST(GridManipulator, OwnersAndTerritoryAttributesReachTheTilings) {
    SManipulatorWorld w(32);
    CGridManipulator owner3 = w.Make(3, false, true);
    owner3.Set(4, 4);
    EXPECT_EQ(w.grid.GetCell(4, 4) & CellOwnerMask, 3u);
    CGridManipulator owner5 = w.Make(5, false, true);
    owner5.Set(4, 4);  // handed from one player to another
    EXPECT_EQ(w.grid.GetCell(4, 4) & CellOwnerMask, 5u);
    CGridManipulator owner0 = w.Make(0, false, true);
    owner0.Set(4, 4);
    EXPECT_EQ(w.grid.GetCell(4, 4) & CellOwnerMask, 0u);
    CGridManipulator b = w.Make(CellAttributeB);
    b.Set(4, 4);
    // The bit is already set, so this second call adds no event: the list below has a single B+.
    b.Set(4, 4);
    b.Clear(4, 4);
    CGridManipulator a = w.Make(CellAttributeA);
    a.Set(4, 4);
    // Territory and attributes do not depend on the unit size, so all four tilings get the same
    // list. Comparing the whole list also shows that none of these calls sent a blocked or freed
    // event.
    for (const auto& t : w.tilings) {
        EXPECT_EQ(t->m_Events, (std::vector<std::string>{"territory 0>3 4,4", "territory 3>5 4,4", "territory 5>0 4,4", "B+ 4,4",
                                                         "B- 4,4", "A+ 4,4"}));
    }
}

TEST(GridMaxUnitSizes, ABlockedCellLowersItsRingsAndTellsTheTilings) {
    SManipulatorWorld w(32);
    EXPECT_EQ(w.sizes.Get(16, 16), 4);
    EXPECT_EQ(w.sizes.Get(1, 16), 1);  // next to the border ring
    EXPECT_EQ(w.sizes.Get(0, 16), 0);
    CGridManipulator block = w.Make(CellBlocked);
    block.Set(16, 16);
    const int expected[5] = {0, 1, 2, 3, 4};
    for (int d = 0; d <= 4; ++d) {
        EXPECT_EQ(w.sizes.Get(16 + d, 16), expected[d]) << d;
        // Distance is the larger of the two axis offsets, so d diagonal steps give the same value
        // as d straight ones.
        EXPECT_EQ(w.sizes.Get(16 - d, 16 - d), expected[d]) << d;
    }
    // Unit size s is told of every cell whose value fell below s: the cell
    // itself for all four, ring 1 for sizes 2..4, ring 2 for 3..4, ring 3 for 4.
    const size_t counts[4] = {1, 1 + 8, 1 + 8 + 16, 1 + 8 + 16 + 24};
    // A ring at distance d has 8 * d cells, so the sums are 1, 9, 25 and 49, the last being the
    // whole 7 x 7 window.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.tilings[static_cast<size_t>(i)]->m_Events.size(), counts[i]) << i;
    }
    EXPECT_EQ(w.tilings[0]->m_Events[0], "blocked 16,16");
    block.Clear(16, 16);
    EXPECT_EQ(w.sizes.Get(16, 16), 4);
    EXPECT_EQ(w.tilings[3]->m_Events.size(), 2 * counts[3]);
    EXPECT_EQ(w.tilings[0]->m_Events.back(), "freed 16,16");

    // Wading water is value 1 and lowers its rings like a block.
    CGridManipulator shallow = w.Make(CellShallowWater);
    shallow.Set(10, 10);
    EXPECT_EQ(w.sizes.Get(10, 10), 1);
    EXPECT_EQ(w.sizes.Get(12, 10), 2);
    CGridManipulator flood = w.Make(CellAttributeB);
    flood.Set(10, 10);  // flooded shallow water blocks
    EXPECT_EQ(w.sizes.Get(10, 10), 0);
    // The shallow water is still there, so the value comes back as 1 and not 4. The rings are the
    // same in both states: a blocking and a wadeable cell each lower a cell at distance 2 to 2.
    flood.Clear(10, 10);
    EXPECT_EQ(w.sizes.Get(10, 10), 1);
}

TEST(GridMaxUnitSizes, TheGridEdgeCountsAsBlockedAndRingsNeverWrap) {
    // A grid as Create leaves it: no blocked border ring.
    CGrid grid(32);
    CGridMaxUnitSizes sizes;
    // RebuildFrom also takes over the grid's side; there is no Create before it here.
    sizes.RebuildFrom(grid);
    // Column 0 is one step from the first column outside, which gives 1; column 3 gives 4, and the
    // cap holds column 4 at 4 as well.
    const int expected[5] = {1, 2, 3, 4, 4};
    for (int d = 0; d < 5; ++d) {
        EXPECT_EQ(sizes.Get(d, 16), expected[d]) << d;
        EXPECT_EQ(sizes.Get(31 - d, 16), expected[d]) << d;
        EXPECT_EQ(sizes.Get(16, d), expected[d]) << d;
    }
    // A block at the right edge does not reach the left edge of the next row.
    grid.SetCellRaw(31, 10, CellBlocked);
    sizes.RebuildFrom(grid);
    EXPECT_EQ(sizes.Get(0, 11), 1);
    EXPECT_EQ(sizes.Get(2, 11), 3);
    // The block is max(2, 1) = 2 away from (29, 11) and the outside is 3 away, so the block
    // decides.
    EXPECT_EQ(sizes.Get(29, 11), 2);

    // Incremental changes next to the edge give what the rebuild gives.
    ITiling* none[4] = {};
    std::mt19937 random(99);
    for (int step = 0; step < 2000; ++step) {
        const int32_t x = static_cast<int32_t>(random() % 32);
        // About half of the steps are sent to rows 0 to 3, where rings get cut off by the grid's
        // edge; spread evenly, only one step in eight would land there.
        const int32_t y = random() % 2 == 0 ? static_cast<int32_t>(random() % 4) : static_cast<int32_t>(random() % 32);
        CGridManipulator m(grid, none, sizes, random() % 3 == 0 ? CellShallowWater : CellBlocked, false, false);
        if (random() % 2 == 0) {
            m.Set(x, y);
        } else {
            m.Clear(x, y);
        }
    }
    CGridMaxUnitSizes full;
    full.RebuildFrom(grid);
    for (int32_t i = 0; i < 32 * 32; ++i) ASSERT_EQ(sizes.GetElements()[i], full.GetElements()[i]) << i;
}

TEST(GridMaxUnitSizes, IncrementalUpdatesMatchAFullRebuild) {
    SManipulatorWorld w(48);
    std::mt19937 random(1234);
    const uint32_t masks[] = {CellBlocked, CellRemovable, CellDeepWater, CellShallowWater, CellAttributeB,
                              CellFrozen,  CellBridge,    CellFullyBlocked};
    for (int step = 0; step < 3000; ++step) {
        // The blocked border ring stays as it is.
        const int32_t x = 1 + static_cast<int32_t>(random() % 46);
        const int32_t y = 1 + static_cast<int32_t>(random() % 46);
        // Bridge and frozen bits can open a blocked cell when set and close it again when cleared,
        // so a Set does not always block and a Clear does not always free.
        CGridManipulator m = w.Make(masks[random() % std::size(masks)]);
        if (random() % 3 == 0) {
            m.Clear(x, y);
        } else {
            m.Set(x, y);
        }
        // This makes six checks, at steps 499, 999 and so on, and a mismatch points to the 500
        // steps before it.
        if (step % 500 == 499) {
            CGridMaxUnitSizes full;
            full.Create(48);
            full.RebuildFrom(w.grid);
            for (int32_t i = 0; i < 48 * 48; ++i) {
                ASSERT_EQ(w.sizes.GetElements()[i], full.GetElements()[i]) << "cell " << i << " step " << step;
            }
        }
    }
}

// The full rebuild against the cell-by-cell walk of the updates, on grids
// whose cells carry random mixes of every bit that bears on the values
// (bridges and frozen cells over blocks, shallow water with attribute B),
// from nearly free to crowded, next to the edges and across row ends.
TEST(GridMaxUnitSizes, TheFullRebuildGivesWhatEachCellsRingsGive) {
    const uint32_t bits[] = {CellBlocked,      CellBridge,       CellRemovable,  CellDeepWater, CellFrozen,
                             CellFullyBlocked, CellShallowWater, CellAttributeB, CellRoad,      CellOwnerMask};
    std::mt19937 random(77);
    // The chance of each bit: at one in 40 about three cells in four carry none, at one in 2 a
    // cell gets about half of the ten masks.
    for (const uint32_t oneIn : {40u, 6u, 2u}) {
        CGrid grid(64);
        const int32_t side = grid.GetSide();
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                uint32_t word = 0;
                for (uint32_t bit : bits) {
                    if (random() % oneIn == 0) word |= bit;
                }
                grid.SetCellRaw(x, y, word);
            }
        }
        CGridMaxUnitSizes full;
        full.RebuildFrom(grid);
        CGridMaxUnitSizes walked;
        // This table starts at 4 everywhere and does not go through RebuildFrom. OnCellBecameFree
        // is called for every cell, blocking ones included, so that each value is worked out from
        // the grid by the update path.
        walked.Create(side);
        ITiling* none[4] = {};
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) walked.OnCellBecameFree(grid, x, y, none);
        }
        // Counts the cells held below the cap: two tables with 4 everywhere would agree without
        // proving anything.
        int32_t limited = 0;
        for (int32_t i = 0; i < side * side; ++i) {
            ASSERT_EQ(full.GetElements()[i], walked.GetElements()[i]) << "cell " << i << " one in " << oneIn;
            limited += full.GetElements()[i] < CGridMaxUnitSizes::kMaxUnitSize ? 1 : 0;
        }
        EXPECT_GT(limited, side * 4) << oneIn;  // more than the edge rings alone
    }
}

}  // namespace
