/*
 * Checks how a landscape writes blocking, owner, wall and road marks into its grid words, and how
 * the position, sector and tiling queries answer from them. The tests work on a map of 64 squares
 * a side, where world position 100 * n belongs to square n. They mostly write through the
 * landscape and then compare whole words, so a stray bit fails a check just as an absent one does.
 * The fixture also listens to the signal for removed blocking. Its calls add up within a test, so
 * the expected counts depend on the order of the steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"

namespace {

using namespace EPath;
using EGL::C2DVector;
using EGL::CBlockingRect;
using EGL::CGridPosition;
using EGLTest::CLandscapeTest;

// Stores the signal's calls in order and does nothing else. A handler that marked the surroundings
// again would hide what unblocking leaves in the grid.
class CRemovedRecorder {
public:
    void OnRemoved(const C2DVector& position, float radius) { calls.push_back({position, radius}); }
    std::vector<std::pair<C2DVector, float>> calls;
};

class BlockingTest : public CLandscapeTest {
protected:
    void SetUp() override {
        CLandscapeTest::SetUp();
        // The base SetUp has to run first, because m_Landscape is used here.
        Tw::Connect(m_Landscape->GetBlockingRemovedSignal(), &m_Removed, &CRemovedRecorder::OnRemoved);
    }
    // Googletest builds a new fixture object for each test, so the list of calls starts empty.
    CRemovedRecorder m_Removed;
};

// The two footprints share square (20, 20), while (23, 20) belongs to the second alone. The marks
// are bits and not counters: a second block adds CellMarkedTwice, and removing one of the two
// clears the shared square completely. The signal tells the handler the position and radius in
// which blocking was lost.
TEST_F(BlockingTest, UnblockingADoubleMarkRaisesTheSignal) {
    const CBlockingRect first[1] = {{C2DVector(-100, -100), C2DVector(100, 100)}};
    const CBlockingRect second[1] = {{C2DVector(0, 0), C2DVector(300, 50)}};
    m_Landscape->BlockAreas(C2DVector(2000, 2000), first, 0.0f, 1);
    m_Landscape->BlockAreas(C2DVector(2000, 2000), second, 0.0f, 1);
    EXPECT_EQ(Word(20, 20), CellBlocked | CellMarkedTwice);
    EXPECT_EQ(Word(23, 20), CellBlocked);

    m_Landscape->UnblockAreas(C2DVector(2000, 2000), second, 0.0f);
    EXPECT_EQ(Word(20, 20), 0u);  // the other block goes too: the handler rebuilds it
    // One call stands for the whole UnblockAreas, although several squares, such as (20, 20) and
    // (21, 20), were marked twice.
    ASSERT_EQ(m_Removed.calls.size(), 1u);
    EXPECT_EQ(m_Removed.calls[0].first, C2DVector(2000, 2000));
    // The larger absolute value of each axis' bounds: (300, 50).
    EXPECT_FLOAT_EQ(m_Removed.calls[0].second, std::sqrt(300.0f * 300.0f + 50.0f * 50.0f));
    m_Landscape->UnblockAreas(C2DVector(2000, 2000), first, 0.0f);  // covered once now
    EXPECT_EQ(m_Removed.calls.size(), 1u);
    m_Landscape->UnblockAreas(C2DVector(2000, 2000), {}, 0.0f);
    EXPECT_EQ(m_Removed.calls.size(), 1u);
    // Start values other than zero show that an empty list makes GetAreasBounds write (0, 0)
    // instead of leaving its arguments alone.
    C2DVector lower(5, 5);
    C2DVector upper(5, 5);
    EGL::CLandscapeBase::GetAreasBounds({}, lower, upper);
    EXPECT_EQ(lower, C2DVector(0, 0));
    EXPECT_EQ(upper, C2DVector(0, 0));

    // Kinds 2 and 3; other kinds do nothing.
    m_Landscape->BlockAreas(C2DVector(4000, 4000), first, 0.0f, 2);
    EXPECT_EQ(Word(40, 40), CellRemovable);
    // Kind 3 adds its own bit beside the kind 2 mark. CellMarkedTwice stays off, so two different
    // kinds on a square are not a double mark.
    m_Landscape->BlockAreas(C2DVector(4000, 4000), first, 0.0f, 3);
    EXPECT_EQ(Word(40, 40), CellRemovable | CellFullyBlocked);
    m_Landscape->BlockAreas(C2DVector(1000, 4000), first, 0.0f, 4);
    EXPECT_EQ(Word(10, 40), 0u);
}

// A footprint of size n covers n squares on each axis, centred on the position, with its outermost
// squares (n - 1) * 50 units away. Size 3 at 4000 spans 3900 to 4100, which gives squares 39 to
// 41.
TEST_F(BlockingTest, SquareFootprints) {
    m_Landscape->BlockSquare(C2DVector(2000, 2000), 2, 1);  // 1950 and 2050: squares 20 and 21
    for (int32_t y = 19; y <= 22; ++y) {
        for (int32_t x = 19; x <= 22; ++x) {
            const bool inside = x >= 20 && x <= 21 && y >= 20 && y <= 21;
            // Comparing the two truth values fails for an unmarked square inside the footprint and
            // also for a marked one outside it.
            EXPECT_EQ(Word(x, y) == CellBlocked, inside) << x << "," << y;
        }
    }
    m_Landscape->BlockSquare(C2DVector(4000, 4000), 3, 2);  // the square and its eight neighbours
    int32_t count = 0;
    for (int32_t y = 38; y <= 42; ++y) {
        for (int32_t x = 38; x <= 42; ++x) count += Word(x, y) == CellRemovable ? 1 : 0;
    }
    EXPECT_EQ(count, 9);
    EXPECT_EQ(Word(39, 39), CellRemovable);
    EXPECT_EQ(Word(41, 41), CellRemovable);

    // At the map's corner only the squares inside are written.
    m_Landscape->BlockSquare(C2DVector(0, 0), 5, 3);
    // Size 5 around square 0 spans -2 to 2, so (2, 2) is its far corner and the negative squares
    // are skipped.
    EXPECT_EQ(Word(2, 2), CellFullyBlocked);
    // CellBlocked does not come from this call, as kind 3 leaves that bit off at (2, 2).
    EXPECT_EQ(Word(0, 0), CellBlocked | CellFullyBlocked);

    // Unblocking a square marked twice tells the handler, with half the
    // footprint's diagonal as radius.
    m_Landscape->BlockSquare(C2DVector(2000, 2000), 2, 1);
    m_Landscape->UnblockSquare(C2DVector(2000, 2000), 2);
    EXPECT_EQ(Word(20, 20), 0u);
    ASSERT_EQ(m_Removed.calls.size(), 1u);
    // The footprint measures 200 x 200, so half its diagonal is about 141.4.
    EXPECT_FLOAT_EQ(m_Removed.calls[0].second, std::sqrt(2.0f) * 100.0f);
    // UnblockSquare is not told the kind, yet it removes the kind 2 marks too. They were set once,
    // so no signal follows.
    m_Landscape->UnblockSquare(C2DVector(4000, 4000), 3);
    EXPECT_EQ(Word(40, 40), 0u);
    EXPECT_EQ(m_Removed.calls.size(), 1u);

    m_Landscape->SetKind3BlockingAt(50, 50);
    m_Landscape->SetKind3BlockingAt(64, 50);  // outside: nothing
    EXPECT_EQ(Word(50, 50), CellFullyBlocked);
    CGridManipulator manipulator = m_Landscape->GetPathfindingSystem().MakeManipulator(CellRepelling);
    // The square is set twice because clearing a single mark would not raise the signal. The call
    // then reports the square's own position, 45 * 100 on both axes, and the side of one square as
    // radius.
    manipulator.Set(45, 45);
    manipulator.Set(45, 45);
    m_Landscape->ClearAtAndNotify(45, 45, manipulator);
    ASSERT_EQ(m_Removed.calls.size(), 2u);
    EXPECT_EQ(m_Removed.calls[1].first, C2DVector(4500, 4500));
    EXPECT_EQ(m_Removed.calls[1].second, 100.0f);
}

// The owner is a number held in the low bits of the word, so a new owner replaces the old one. The
// wall, building, repelling and bridge marks are separate bits that come and go without touching
// it.
TEST_F(BlockingTest, OwnersAndWallMarks) {
    const CBlockingRect wall[1] = {{C2DVector(0, 0), C2DVector(100, 100)}};
    // A copy of the whole grid proves that player 9 is refused on every square, not just inside
    // the area.
    const std::vector<uint32_t> before(m_Landscape->GetGrid().GetCells(),
                                       m_Landscape->GetGrid().GetCells() + m_Landscape->GetGrid().GetCellCount());
    m_Landscape->SetOwnerInAreas(C2DVector(1000, 1000), wall, 0.0f, 9);
    m_Landscape->SetOwnerInSquare(C2DVector(1000, 1000), 3, 9);
    EXPECT_EQ(before, std::vector<uint32_t>(m_Landscape->GetGrid().GetCells(),
                                            m_Landscape->GetGrid().GetCells() + m_Landscape->GetGrid().GetCellCount()));
    m_Landscape->SetOwnerInAreas(C2DVector(1000, 1000), wall, 0.0f, 3);
    // The area ends at x = 1100, but its run along x still takes in square 12.
    EXPECT_EQ(Word(12, 11), 3u);
    m_Landscape->SetOwnerInAreas(C2DVector(1000, 1000), wall, 0.0f, 8);
    // Replacing 3 by 8 gives 8, where merging the bits would give 11.
    EXPECT_EQ(Word(10, 10), 8u);
    // Size 1 clears (10, 10) alone, so (11, 11) keeps owner 8 for the checks that follow.
    m_Landscape->SetOwnerInSquare(C2DVector(1000, 1000), 1, 0);
    EXPECT_EQ(Word(10, 10), 0u);

    m_Landscape->SetWallBit24Areas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->SetWallBit25Areas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->SetBuildBlockedAreas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->SetRepellingAreas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->SetBridgeAreas(C2DVector(1000, 1000), wall, 0.0f);
    EXPECT_EQ(Word(11, 11), 8u | CellAttributeA | CellAttributeB | CellBuildBlocked | CellRepelling | CellBridge);
    // Each of the five calls takes away its own bit, and owner 8 has to survive them all.
    m_Landscape->ClearWallBit24Areas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->ClearWallBit25Areas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->ClearBuildBlockedAreas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->ClearRepellingAreas(C2DVector(1000, 1000), wall, 0.0f);
    m_Landscape->ClearBridgeAreas(C2DVector(1000, 1000), wall, 0.0f);
    EXPECT_EQ(Word(11, 11), 8u);
    EXPECT_TRUE(m_Removed.calls.empty());
}

// Roads leave two records: bits in the grid words and a count of road squares for each block of 16
// x 16. The bits can be lost where roads cross and need marking again, while the count follows
// each road separately.
TEST_F(BlockingTest, RoadMarksAreRestoredFromTheRemainingRoads) {
    // Squares 20..31 x 20..21 and 25..27 x 15..25 (the area walk).
    const EGL::SRoadArea across{C2DVector(2000, 2000), C2DVector(0, -50), C2DVector(1000, 50), 0.0f, false};
    const EGL::SRoadArea along{C2DVector(2500, 1500), C2DVector(-50, 0), C2DVector(50, 1000), 0.0f, false};
    m_Landscape->MarkRoadArea(across);
    m_Landscape->MarkRoadArea(along);
    EXPECT_EQ(Word(25, 20), CellRoad | CellSharedRoad);
    EXPECT_EQ(Word(31, 21), CellRoad);
    EXPECT_EQ(Word(32, 21), 0u);
    // The first road has 12 x 2 = 24 squares in the block. The second has 3 columns by rows 16 to
    // 25, so 30, as its row 15 lies in the next block. Shared squares count once for each road.
    EXPECT_EQ(m_Landscape->GetRoadSquares().GetCount(25, 20), 24 + 30);  // block (16..31, 16..31)
    EXPECT_TRUE(m_Landscape->HasRoadAt(C2DVector(2500, 2000), false));

    // The bits are marks, not counts: unmarking one road clears the square
    // the other still covers ...
    m_Landscape->UnmarkRoadArea(along);
    EXPECT_EQ(Word(25, 20), 0u);
    EXPECT_FALSE(m_Landscape->HasRoadAt(25, 20, true));
    // Only the 30 squares of the unmarked road are subtracted, so the count is right even while
    // the bits are not.
    EXPECT_EQ(m_Landscape->GetRoadSquares().GetCount(25, 20), 24);
    // ... until the roads around are marked again.
    m_Host.m_Roads = {across};
    // The roads come from the host, whose list holds just the first one, so (25, 24) stays empty.
    // The bits return without a new count: it remains 24, where another MarkRoadArea would add 24
    // more.
    m_Landscape->RemarkRoadsInRect(along);
    EXPECT_EQ(Word(25, 20), CellRoad);
    EXPECT_EQ(Word(25, 24), 0u);
    EXPECT_EQ(m_Landscape->GetRoadSquares().GetCount(25, 20), 24);

    // A trail over a road: both kinds, shared.
    const EGL::SRoadArea trail{C2DVector(2200, 1900), C2DVector(0, 0), C2DVector(0.5f, 300), 0.0f, true};
    m_Landscape->MarkRoadArea(trail);
    // The trail fills column 22 from row 19 to row 22 and crosses the road on rows 20 and 21.
    EXPECT_EQ(Word(22, 20), CellRoad | CellTrail | CellSharedRoad);
    EXPECT_EQ(Word(22, 22), CellTrail);
    EXPECT_TRUE(m_Landscape->HasTrailAt(22, 22, false));
    EXPECT_FALSE(m_Landscape->HasRoadAt(22, 22, true));
    EXPECT_FALSE(m_Landscape->HasRoadAt(23, 22, true));  // the square after the run
    EXPECT_FALSE(m_Landscape->HasTrailAt(C2DVector(2400, 2000), true));
    // A square outside the grid has no road, so the answer is false.
    EXPECT_FALSE(m_Landscape->HasRoadAt(-1, 20, true));
}

// The first string paints row 10 from x = 10 on, the second row 11. Character i of the first
// string is therefore square 10 + i, and the cases follow that order.
TEST_F(BlockingTest, OneSquareTests) {
    Paint(10, 10, {"#r~sbBR.", "f...s..."});
    struct SCase {
        int32_t x;
        bool blocked;
        bool deep;
        bool shallowPassable;
        bool repelling;
        bool buildBlocked;
    };
    const SCase cases[] = {
        {10, true, false, false, false, false},  {11, true, false, false, false, false},
        {12, true, true, false, false, false},   {13, false, false, true, false, false},
        {14, false, false, false, false, false}, {15, false, false, false, false, true},
        {16, false, false, false, true, false},  {17, false, false, false, false, false},
    };
    for (const SCase& c : cases) {
        const C2DVector p(static_cast<float>(c.x) * 100.0f, 1000.0f);
        EXPECT_EQ(m_Landscape->IsPositionBlocked(p), c.blocked) << c.x;
        EXPECT_EQ(m_Landscape->IsDeepWaterAt(p), c.deep) << c.x;
        EXPECT_EQ(m_Landscape->IsPassableShallowWaterAt(p), c.shallowPassable) << c.x;
        EXPECT_EQ(m_Landscape->IsRepellingAt(p), c.repelling) << c.x;
        EXPECT_EQ(m_Landscape->IsRepellingSquare(c.x, 10), c.repelling) << c.x;
        EXPECT_EQ(m_Landscape->IsBuildBlockedAt(p), c.buildBlocked) << c.x;
    }
    // Outside the grid.
    for (const C2DVector& p : {C2DVector(-100, 0), C2DVector(6400, 100)}) {
        // Outside the grid the position queries all answer true, even the contradictory pair of
        // deep and passable shallow water. Squares run from 0 to 63, so 6400 is the first position
        // beyond them.
        EXPECT_TRUE(m_Landscape->IsPositionBlocked(p));
        for (int32_t size = 1; size <= 4; ++size) EXPECT_TRUE(m_Landscape->IsPositionBlockedForSize(p, size));
        EXPECT_TRUE(m_Landscape->IsRepellingAt(p));
        EXPECT_TRUE(m_Landscape->IsBuildBlockedAt(p));
        EXPECT_TRUE(m_Landscape->IsDeepWaterAt(p));
        EXPECT_TRUE(m_Landscape->IsPassableShallowWaterAt(p));
    }
    // Asked by square index, the repelling test answers false outside, the opposite of
    // IsRepellingAt.
    EXPECT_FALSE(m_Landscape->IsRepellingSquare(-1, 3));
    EXPECT_TRUE(m_Landscape->IsTooSmallForSize(64, 3, 1));
    // Sizes from the largest-unit-size grid.
    EXPECT_FALSE(m_Landscape->IsPositionBlockedForSize(C2DVector(1700, 1100), 1));
    EXPECT_TRUE(m_Landscape->IsPositionBlockedForSize(C2DVector(1500, 1100), 2));  // next to wading water
    EXPECT_FALSE(m_Landscape->IsPositionBlockedForSize(C2DVector(1700, 1100), 3));
    EXPECT_FALSE(m_Landscape->IsPositionBlockedForSize(C2DVector(3000, 3000), 4));
    EXPECT_TRUE(m_Landscape->IsTooSmallForSize(14, 11, 2));

    const CBlockingRect areas[2] = {{C2DVector(0, 0), C2DVector(100, 100)}, {C2DVector(0, 0), C2DVector(900, 100)}};
    EXPECT_FALSE(m_Landscape->AreasHitMask(C2DVector(3000, 3000), areas, 0.0f, CellBlocked));
    // The long area runs from x = 800 to 1700 and so crosses the build-blocked square 15. The
    // short one ends at 900 and does not reach it.
    EXPECT_TRUE(m_Landscape->AreasHitMask(C2DVector(800, 1000), {areas + 1, 1}, 0.0f, CellBuildBlocked));
    EXPECT_FALSE(m_Landscape->AreasHitMask(C2DVector(800, 1000), {areas, 1}, 0.0f, CellBuildBlocked));
    // Mask 0 can match no square, so the answer comes from the area's end at x = 6400 alone.
    EXPECT_TRUE(m_Landscape->AreasHitMask(C2DVector(6300, 3000), {areas, 1}, 0.0f, 0));  // reaches outside
}

// The expected numbers follow from the square's index: the tile is index + 1, the sector index /
// 16 + 1, and a player's sector adds 1000 times the player. Zero means that there is none.
TEST_F(BlockingTest, SectorsAndTilingControl) {
    const int32_t index = m_Landscape->GetGrid().GetIndex(20, 30);
    EXPECT_EQ(m_Landscape->GetTileAt(C2DVector(2000, 3000)), static_cast<uint32_t>(index) + 1);
    // Tilings exist for sizes 1 to 4, so size 5 finds no tile.
    EXPECT_EQ(m_Landscape->GetTileAtForSize(C2DVector(2000, 3000), 5), 0u);
    EXPECT_EQ(m_Landscape->GetSectorAtPosition(C2DVector(2000, 3000)), static_cast<uint32_t>(index) / 16 + 1);
    EXPECT_EQ(m_Landscape->GetSectorAtPosition(C2DVector(-500, 3000)), 0u);
    EXPECT_EQ(m_Landscape->GetSectorAtCell(20, 30, 2), static_cast<uint32_t>(index) / 16 + 1);
    EXPECT_EQ(m_Landscape->GetPlayerSectorAt(3, 1, 20, 30, 1), static_cast<uint32_t>(index) / 16 + 1 + 3000);
    // A player, size or index out of range gives 0 here and in the next checks, not a wrong
    // sector.
    EXPECT_EQ(m_Landscape->GetPlayerSectorAt(9, 1, 20, 30, 1), 0u);
    EXPECT_EQ(m_Landscape->GetPlayerSectorAtIndex(1, 1, index, 0), 0u);
    EXPECT_EQ(m_Landscape->GetPlayerSectorAtIndex(1, 1, -1, 1), 0u);
    EXPECT_EQ(m_Landscape->GetSectorID(2, 1, C2DVector(2000, 3000), 1), static_cast<uint32_t>(index) / 16 + 1 + 2000);
    EXPECT_EQ(m_Landscape->GetPlayerSector(2, 1, 5, 4), 2005u);
    EXPECT_EQ(m_Landscape->GetPlayerSector(9, 1, 5, 4), 0u);
    EXPECT_TRUE(m_Landscape->ArePositionsConnected(1, 1, C2DVector(2000, 3000), C2DVector(2100, 3000), 1));
    // The neighbour along x shares a group of sixteen indices with the start, the one along y does
    // not.
    EXPECT_FALSE(m_Landscape->ArePositionsConnected(1, 1, C2DVector(2000, 3000), C2DVector(2000, 3100), 1));
    EXPECT_FALSE(m_Landscape->ArePositionsConnected(1, 2, C2DVector(2000, 3000), C2DVector(2100, 3000), 1));
    // Both ends have sector 0, but two equal zeros do not count as connected.
    EXPECT_FALSE(m_Landscape->ArePositionsConnected(1, 1, C2DVector(-900, 3000), C2DVector(-900, 3000), 1));
    EXPECT_TRUE(m_Landscape->AreTilesLinked(4, 5, 3));

    // The cast is unchecked and relies on the fixture having installed a recording tiling for each
    // size.
    auto tiling = [&](int size) { return static_cast<EPathTest::CRecordingTiling*>(m_Landscape->GetTiling(size)); };
    EXPECT_TRUE(m_Landscape->ArePlayerSectorUpdatesEnabled());
    m_Landscape->SetPlayerSectorUpdatesEnabled(false);
    EXPECT_FALSE(m_Landscape->ArePlayerSectorUpdatesEnabled());
    // Read after switching off, so the difference measures what switching on does: one update to
    // catch up.
    const int updates = tiling(3)->m_PlayerSectorUpdates;
    m_Landscape->SetPlayerSectorUpdatesEnabled(true);
    EXPECT_EQ(tiling(3)->m_PlayerSectorUpdates, updates + 1);
    m_Landscape->SetTilingUpdatesEnabled(false);
    EXPECT_FALSE(tiling(4)->AreUpdatesEnabled());
    m_Landscape->SetTilingUpdatesEnabled(true);

    // A flush waits until all four sizes have pending work, then processes each of them once.
    for (int size = 1; size <= 3; ++size) tiling(size)->m_Pending = true;
    m_Landscape->FlushTilingUpdates();  // not all four: nothing
    EXPECT_EQ(tiling(1)->m_Processed, 0);
    tiling(4)->m_Pending = true;
    m_Landscape->FlushTilingUpdates();
    for (int size = 1; size <= 4; ++size) EXPECT_EQ(tiling(size)->m_Processed, 1);
}

TEST_F(BlockingTest, OneUseCellAreasTakeThePositionSquareAsOrigin) {
    EGL::CCellRunAreaHolder holder;
    // Corners (0, 0) .. (100, 200) at (1050, 2080): origin square (10, 20);
    // corners relative to it (50, 80) .. (150, 280): squares (1, 1) .. (2, 3).
    EGL::CLandscapeBase::MakeRectangleCellArea(holder, C2DVector(1050, 2080), C2DVector(0, 0), C2DVector(100, 200),
                                               0.0f);
    EXPECT_EQ(holder.GetOrigin(), CGridPosition(10, 20));
    // There is one run for each of the rows 1 to 3, holding columns 1 and 2. The origin rounds
    // 1050 down to 10, whereas the corner at 50 rounds up to square 1.
    ASSERT_EQ(holder.GetCellRunCount(), 3u);
    EXPECT_EQ(holder.GetRuns()[0].X, 1);
    EXPECT_EQ(holder.GetRuns()[0].Y, 1);
    EXPECT_EQ(holder.GetRuns()[0].Count, 2);
    // The iterator starts on the first run in map squares, origin (10, 20) plus (1, 1).
    EXPECT_EQ(holder.GetCellRunIteratorPosition(), CGridPosition(11, 21));
    EXPECT_EQ(m_Cache.GetEntryCount(), 0u);  // built for the one use
}

}  // namespace
