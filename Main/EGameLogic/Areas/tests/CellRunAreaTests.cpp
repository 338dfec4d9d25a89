/*
 * Checks how the runs of a rectangle become grid squares in the two users of a shape. A holder
 * takes a counted shape from the installed cache and walks it from its own origin, one square past
 * each run; a run list collects the runs of several areas and offers exactly their squares to a
 * predicate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Areas/AreaRunList.h"
#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Areas/tests/AreaTestSupport.h"

namespace {

using EGL::C2DVector;
using EGL::CCellRunAreaHolder;
using EGL::CGridPosition;
using EGLTest::Cells;

using CellRunArea = EGLTest::CAreaCacheTest;

// Restarts the iterator first, so the same holder can be walked repeatedly; squares stay in
// visiting order.
std::vector<CGridPosition> Walk(CCellRunAreaHolder& holder) {
    std::vector<CGridPosition> cells;
    for (holder.RestartCellRunIterator(); !holder.IsCellRunIteratorAtEnd(); holder.AdvanceCellRunIterator()) {
        cells.push_back(holder.GetCellRunIteratorPosition());
    }
    return cells;
}

TEST_F(CellRunArea, HoldersOfOneKeyShareOneShape) {
    CCellRunAreaHolder first;
    CCellRunAreaHolder second;
    first.Acquire(C2DVector(1000, 1000), C2DVector(-100, -100), C2DVector(100, 100), 0.5f);
    // Only the corners and the angle form the key, so another position finds the same entry; the
    // position gives the origin, at 100 units a square: (2000, 500) is (20, 5).
    second.Acquire(C2DVector(2000, 500), C2DVector(-100, -100), C2DVector(100, 100), 0.5f);
    ASSERT_EQ(m_Cache->GetEntryCount(), 1u);
    // A plain pointer that adds no reference. It stays valid at count 0 because the cache keeps
    // the entry: the turn stays 0 and the entries stay far below the maximum.
    const auto* shape = first.GetShape().GetEntry();
    EXPECT_EQ(second.GetShape().GetEntry(), shape);
    EXPECT_EQ(shape->GetReferenceCount(), 2);
    EXPECT_EQ(first.GetOrigin(), CGridPosition(10, 10));
    EXPECT_EQ(second.GetOrigin(), CGridPosition(20, 5));
    first.Release();
    EXPECT_EQ(shape->GetReferenceCount(), 1);
    EXPECT_TRUE(first.IsCellRunIteratorAtEnd());
    EXPECT_EQ(first.GetCellRunCount(), 0u);
    second.Release();
    EXPECT_EQ(shape->GetReferenceCount(), 0);

    // Acquiring anew drops the previous shape's use.
    first.Acquire(C2DVector(0, 0), C2DVector(-100, -100), C2DVector(100, 100), 0.5f);
    EXPECT_EQ(shape->GetReferenceCount(), 1);
    first.Acquire(C2DVector(0, 0), C2DVector(0, 0), C2DVector(300, 100), 0.0f);
    EXPECT_EQ(shape->GetReferenceCount(), 0);
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
}

TEST_F(CellRunArea, LandscapeWalkTakesTheSquareAfterEachRunWhilePredicatesTakeCount) {
    // The 2 x 2 square (0, 0) .. (100, 100) is two runs {0, y, 2}.
    CCellRunAreaHolder holder;
    holder.Acquire(C2DVector(1000, 1000), C2DVector(0, 0), C2DVector(100, 100), 0.0f);
    ASSERT_EQ(holder.GetCellRunCount(), 2u);
    EXPECT_EQ(holder.GetRuns()[0].Count, 2);
    // Run {0, 0, 2} at (10, 10) visits (10, 10), (11, 10) and (12, 10).
    EXPECT_EQ(Walk(holder), Cells({{10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {12, 11}}));

    std::vector<CGridPosition> visited;
    // The free walk must include the extra square too: 6 squares here, against the 4 that the run
    // list gives below.
    EGL::ForEachCellOfAreaWalk(C2DVector(1000, 1000), C2DVector(0, 0), C2DVector(100, 100), 0.0f,
                               [&](int32_t x, int32_t y) { visited.emplace_back(x, y); });
    EXPECT_EQ(visited, Walk(holder));

    EGL::CAreaRunList runs;
    runs.AppendArea(C2DVector(0, 0), C2DVector(100, 100), 0.0f);
    ASSERT_EQ(runs.GetRuns().size(), 2u);
    EXPECT_EQ(runs.GetRuns()[1].RowOffset, 1);
    EXPECT_EQ(runs.GetRuns()[1].ColumnOffset, 0);
    std::vector<CGridPosition> exact;
    // The runs hold offsets only, so the origin is passed here, in squares; true means that no
    // square was refused.
    EXPECT_TRUE(runs.AllSquares(10, 10, [&](int32_t x, int32_t y) {
        exact.emplace_back(x, y);
        return true;
    }));
    EXPECT_EQ(exact, Cells({{10, 10}, {11, 10}, {10, 11}, {11, 11}}));
}

TEST_F(CellRunArea, RunListsStopAtTheFirstRefusalAndAppendAreas) {
    EGL::CAreaRunList runs;
    int calls = 0;
    EXPECT_TRUE(runs.AllSquares(0, 0, [&](int32_t, int32_t) { return ++calls, false; }));  // no runs accept
    EXPECT_EQ(calls, 0);
    runs.AppendArea(C2DVector(0, 0), C2DVector(200, 0.0f), 0.0f);   // one row: no area
    runs.AppendArea(C2DVector(5, 5), C2DVector(5, 5), 0.0f);        // degenerate: nothing
    EXPECT_TRUE(runs.IsEmpty());
    runs.AppendArea(C2DVector(0, 0), C2DVector(200, 100), 0.0f);    // rows 0, 1 of 3
    // Columns -1 and 0, so its runs start left of the origin; they follow the first area's two
    // runs, from index 2.
    runs.AppendArea(C2DVector(-100, 300), C2DVector(0, 400), 0.0f);  // rows 3, 4 of 2
    ASSERT_EQ(runs.GetRuns().size(), 4u);
    EXPECT_EQ(runs.GetRuns()[2].RowOffset, 3);
    EXPECT_EQ(runs.GetRuns()[2].ColumnOffset, -1);
    calls = 0;
    EXPECT_FALSE(runs.AllSquares(50, 50, [&](int32_t x, int32_t y) {
        ++calls;
        // From origin (50, 50) this is column 0 of row 4, the last square of the last run, so
        // every square is offered once before the refusal makes the result false.
        return !(x == 50 && y == 54);
    }));
    EXPECT_EQ(calls, 3 + 3 + 2 + 2);
    runs.Clear();
    EXPECT_TRUE(runs.IsEmpty());
}

TEST_F(CellRunArea, DegenerateAreaWalksNothing) {
    CCellRunAreaHolder holder;
    holder.Acquire(C2DVector(500, 500), C2DVector(40, 40), C2DVector(40, 40), 1.0f);
    // Equal corners give the shared empty entry, which belongs to no cache, hence the count of 0
    // below.
    EXPECT_EQ(holder.GetShape().GetEntry(), &EGL::CRectangleAreaDefinitionCache::GetSharedEmptyEntry());
    EXPECT_TRUE(Walk(holder).empty());
    EXPECT_EQ(m_Cache->GetEntryCount(), 0u);
}

}  // namespace
