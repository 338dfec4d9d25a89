/*
 * Compares the spiral walk around a grid cell with an offset table rebuilt by brute force. The
 * shared table lists cell offsets by growing distance, and a ring table gives the first and last
 * entry of each ring. Once both tables are confirmed, the later tests use them as the reference
 * for the walks: clamped radii, clipping at the grid's edges, centres outside the grid and start
 * rings. The walks go through one helper that collects cells until the end, and a second one turns
 * these back into offsets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Search/SpiralPositionIterator.h"

namespace {

using EGL::C2DVector;
using EGL::CGridPosition;
using EGL::CSpiralPositionIterator;
using EGL::CSquareGridBounds;

// One expected entry: the offset from the centre cell and its ring, counted from 1.
struct SBruteOffset {
    int dx;
    int dy;
    int ring;
};

// An independent generator: every offset with floor(d) <= 63, bucketed by d²
// (buckets filled in dx-then-dy order, so no comparison sort is involved),
// the ring from a double-precision square root.
std::vector<SBruteOffset> BruteForceOffsets() {
    // One bucket for each squared distance: floor(d) <= 63 means d² < 64 * 64, so 4095 is the
    // highest index used.
    std::vector<std::vector<SBruteOffset>> byDistance(64 * 64);
    for (int dx = -64; dx <= 64; ++dx) {
        for (int dy = -64; dy <= 64; ++dy) {
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (std::floor(d) > 63.0) continue;
            // The centre is ring 1; (1, 1) at distance 1.41 falls in ring 2 and (2, 0) in ring 3.
            byDistance[static_cast<size_t>(dx * dx + dy * dy)].push_back({dx, dy, 1 + static_cast<int>(std::floor(d))});
        }
    }
    std::vector<SBruteOffset> all;
    // Joining the buckets in index order sorts by distance, with ties left in dx-then-dy order.
    for (const auto& bucket : byDistance) all.insert(all.end(), bucket.begin(), bucket.end());
    return all;
}

// The walk protocol: first cell, then Next until the end.
std::vector<CGridPosition> WalkAll(CSpiralPositionIterator& it) {
    std::vector<CGridPosition> cells;
    // The end is tested before a cell is stored, so whatever GetFirstCell or Next returns at the
    // end of the walk is dropped.
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) cells.push_back(cell);
    return cells;
}

// Takes the centre off again, so that walked cells compare directly with table offsets.
std::vector<CGridPosition> Relative(const std::vector<CGridPosition>& cells, int cx, int cy) {
    std::vector<CGridPosition> out;
    for (const CGridPosition& c : cells) out.emplace_back(c.X - cx, c.Y - cy);
    return out;
}

TEST(SpiralPositionIterator, OffsetTableEqualsTheBruteForceOrder) {
    const std::vector<SBruteOffset> expected = BruteForceOffsets();
    ASSERT_EQ(expected.size(), 12849u);
    // The table is a bare pointer without a length, so the expected list sets how far the loop
    // reads.
    const CSpiralPositionIterator::SOffset* table = CSpiralPositionIterator::GetOffsetTable();
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(table[i].Dx, expected[i].dx) << i;
        ASSERT_EQ(table[i].Dy, expected[i].dy) << i;
        ASSERT_EQ(table[i].Ring, expected[i].ring) << i;
    }
    // Ring ranges from the brute-force rings.
    const CSpiralPositionIterator::SRingRange* rings = CSpiralPositionIterator::GetRingTable();
    // Entries 0 and 1 both name the centre alone, which is why the loop below starts at ring 2.
    EXPECT_EQ(rings[0].First, 0);
    EXPECT_EQ(rings[0].Last, 0);
    EXPECT_EQ(rings[1].First, 0);
    EXPECT_EQ(rings[1].Last, 0);
    for (int ring = 2; ring <= 64; ++ring) {
        // Starts above every valid index so that the first match lowers it; the last match needs
        // no comparison because i only grows.
        size_t first = expected.size();
        size_t last = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].ring != ring) continue;
            first = std::min(first, i);
            last = i;
        }
        EXPECT_EQ(rings[ring].First, first) << ring;
        EXPECT_EQ(rings[ring].Last, last) << ring;
    }
}

TEST(SpiralPositionIterator, AnchorEntries) {
    const CSpiralPositionIterator::SOffset* t = CSpiralPositionIterator::GetOffsetTable();
    // Four cells at distance 1 come before the four diagonals at 1.41; within equal distance dx
    // decides, then dy.
    const int ring2[8][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t[1 + i].Dx, ring2[i][0]);
        EXPECT_EQ(t[1 + i].Dy, ring2[i][1]);
        EXPECT_EQ(t[1 + i].Ring, 2);
    }
    // The four cells with d² = 4, then the first one with d² = 5.
    const int ring3[5][2] = {{-2, 0}, {0, -2}, {0, 2}, {2, 0}, {-2, -1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t[9 + i].Dx, ring3[i][0]);
        EXPECT_EQ(t[9 + i].Dy, ring3[i][1]);
    }
    const CSpiralPositionIterator::SRingRange* rings = CSpiralPositionIterator::GetRingTable();
    EXPECT_EQ(rings[2].First, 1);
    EXPECT_EQ(rings[2].Last, 8);
    EXPECT_EQ(rings[3].First, 9);
    EXPECT_EQ(rings[3].Last, 24);
    EXPECT_EQ(rings[4].First, 25);
    EXPECT_EQ(rings[4].Last, 44);
    EXPECT_EQ(rings[64].First, 12449);
    EXPECT_EQ(rings[64].Last, 12848);
    // 58² + 27² = 4093, just under 64², so the last entry still belongs to ring 64.
    EXPECT_EQ(t[12848].Dx, 58);
    EXPECT_EQ(t[12848].Dy, 27);
    EXPECT_EQ(t[12848].Ring, 64);
    EXPECT_EQ(t[0].Dx, 0);
    EXPECT_EQ(t[0].Ring, 1);
}

TEST(SpiralPositionIterator, RadiiAreClampedAndWalkTheTableInOrder) {
    // Offsets reach at most 63 cells, so from centre 100 the walk stays within 37 to 163 and
    // nothing is clipped.
    const CSquareGridBounds grid(200);
    struct SCase {
        int radius;
        size_t cells;
    };
    // Radii below 1 act as 1 and those above 64 as 64. The cell counts add up ring by ring: 1,
    // then 1 + 8 = 9, then 9 + 16 = 25.
    const SCase cases[] = {{1, 1}, {0, 1}, {-7, 1}, {2, 9}, {3, 25}, {64, 12849}, {100, 12849}};
    for (const SCase& c : cases) {
        CSpiralPositionIterator it(grid, 100, 100, c.radius, 0);
        const std::vector<CGridPosition> cells = Relative(WalkAll(it), 100, 100);
        ASSERT_EQ(cells.size(), c.cells) << c.radius;
        const CSpiralPositionIterator::SOffset* t = CSpiralPositionIterator::GetOffsetTable();
        for (size_t i = 0; i < cells.size(); ++i) {
            ASSERT_EQ(cells[i], CGridPosition(t[i].Dx, t[i].Dy)) << c.radius << " #" << i;
        }
        EXPECT_EQ(it.GetEndIndex(), static_cast<int32_t>(c.cells));
    }
    CSpiralPositionIterator full(grid, 100, 100, 64, 0);
    WalkAll(full);
    EXPECT_EQ(full.GetCurrentRing(), 65);  // past the table, nothing read
}

TEST(SpiralPositionIterator, CornersClipAndOutsideCentresWalkNothing) {
    const CSquareGridBounds grid(10);
    CSpiralPositionIterator corner(grid, 0, 0, 2, 0);
    // Of the eight ring 2 offsets only (0, 1), (1, 0) and (1, 1) stay inside, and they keep their
    // table order.
    EXPECT_EQ(WalkAll(corner), (std::vector<CGridPosition>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    CSpiralPositionIterator farCorner(grid, 9, 9, 2, 0);
    EXPECT_EQ(WalkAll(farCorner), (std::vector<CGridPosition>{{9, 9}, {8, 9}, {9, 8}, {8, 8}}));

    // A radius of 5 would reach cells inside from each of these centres, yet the walk must be
    // empty; index 10 is already outside a grid of 10.
    for (const CGridPosition& centre : {CGridPosition(-1, 3), CGridPosition(3, 10), CGridPosition(10, 10)}) {
        CSpiralPositionIterator outside(grid, centre.X, centre.Y, 5, 0);
        EXPECT_TRUE(outside.IsAtEnd());
        EXPECT_TRUE(WalkAll(outside).empty());
    }

    // From a world position: the clamping constructor moves the centre into
    // the grid, the one with world radii does not.
    CSpiralPositionIterator clamped(grid, C2DVector(-450.0f, 2000.0f), 1, 0);
    EXPECT_EQ(WalkAll(clamped), (std::vector<CGridPosition>{{0, 9}}));
    CSpiralPositionIterator unclamped(grid, C2DVector(-450.0f, 2000.0f), 100.0f, 0.0f);
    EXPECT_TRUE(WalkAll(unclamped).empty());
    // World radii: 250 units round to 3 rings, a start of 149 to ring 1.
    CSpiralPositionIterator world(grid, C2DVector(500.0f, 500.0f), 250.0f, 149.0f);
    // The start ring itself is left out, so rings 2 and 3 remain: 8 + 16 = 24 cells.
    EXPECT_EQ(WalkAll(world).size(), 24u);
}

TEST(SpiralPositionIterator, StartRingsAndCurrentRing) {
    const CSquareGridBounds grid(100);
    // Radius 4 with start ring 2 visits rings 3 and 4, which is 16 + 20 = 36 cells.
    CSpiralPositionIterator it(grid, 50, 50, 4, 2);
    const std::vector<CGridPosition> cells = Relative(WalkAll(it), 50, 50);
    ASSERT_EQ(cells.size(), 36u);  // entries 9 .. 44
    EXPECT_EQ(cells.front(), CGridPosition(-2, 0));
    const CSpiralPositionIterator::SOffset& last = CSpiralPositionIterator::GetOffsetTable()[44];
    EXPECT_EQ(cells.back(), CGridPosition(last.Dx, last.Dy));

    // A start ring equal to the radius, beyond it or negative has no effect: the walk begins at
    // the centre.
    for (int ignored : {4, 9, -3}) {
        CSpiralPositionIterator same(grid, 50, 50, 4, ignored);
        EXPECT_EQ(Relative(WalkAll(same), 50, 50).front(), CGridPosition(0, 0)) << ignored;
    }

    CSpiralPositionIterator rings(grid, 50, 50, 3, 0);
    EXPECT_EQ(rings.GetFirstCell(), CGridPosition(50, 50));
    EXPECT_EQ(rings.GetCurrentRing(), 1);
    rings.Next();
    EXPECT_EQ(rings.GetCurrentRing(), 2);
}

TEST(SpiralPositionIterator, AStartRingNearTheEdgeNeverYieldsACellOutside) {
    // Centre (1, 5): the first cell of ring 3, (-2, 0) away, lies outside.
    const CSquareGridBounds grid(10);
    // GetFirstCell has to skip outside entries just as Next does, or the walk would open with (-1,
    // 5).
    CSpiralPositionIterator it(grid, 1, 5, 4, 2);
    const std::vector<CGridPosition> cells = WalkAll(it);
    ASSERT_FALSE(cells.empty());
    for (const CGridPosition& c : cells) EXPECT_TRUE(grid.IsInside(c)) << c.X << "," << c.Y;
    // The walk goes on at the next entry of ring 3 inside the grid: (0, -2).
    EXPECT_EQ(cells.front(), CGridPosition(1, 3));
    // Every other cell of rings 3 and 4 inside the grid is still visited.
    size_t inside = 0;
    const CSpiralPositionIterator::SOffset* t = CSpiralPositionIterator::GetOffsetTable();
    // Counts the entries of rings 3 and 4 that land inside, which gives the expected length
    // without using the iterator.
    for (int i = 9; i <= 44; ++i) inside += grid.IsInside(1 + t[i].Dx, 5 + t[i].Dy) ? 1 : 0;
    EXPECT_EQ(cells.size(), inside);
}

}  // namespace
