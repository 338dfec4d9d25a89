/*
 * Checks how four-cornered shapes are filled row by row on the integer grid, and how rectangle
 * areas keep their cells as one run per row. Small quads go through Convert, which drives a
 * converter to its end and returns the visited cells in order, so comparisons cover order as well
 * as content. The rectangle tests call Set, then read back corners, angle and runs. In the
 * expected values a world length of 100 corresponds to one grid square.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinition.h"
#include "EGameLogic/Areas/ScanConverter.h"
#include "EGameLogic/Areas/tests/AreaTestSupport.h"
#include "EGameLogic/Landscape/CoordConverter.h"

namespace {

using EGL::C2DVector;
using EGL::CGridPosition;
using EGL::CRectangleAreaDefinition;
using EGLTest::Cells;

using CQuad = std::vector<std::pair<int32_t, int32_t>>;

// The quad must hold at least four corners; neighbours in the list form the edges, so their order
// matters.
void BeginQuad(EGL::CScanConverter& converter, const CQuad& corners) {
    int32_t xs[4];
    int32_t ys[4];
    for (size_t i = 0; i < 4; ++i) {
        xs[i] = corners[i].first;
        ys[i] = corners[i].second;
    }
    converter.BeginQuad(xs, ys);
}

std::vector<CGridPosition> Convert(const CQuad& corners, int32_t originX = 0, int32_t originY = 0) {
    EGL::CScanConverter converter;
    converter.SetOrigin(originX, originY);
    BeginQuad(converter, corners);
    std::vector<CGridPosition> cells;
    while (converter.HasMore()) {
        cells.push_back(converter.GetCell());
        converter.Step();
        // Bounds the walk at 10001 cells, so a converter whose HasMore stays true ends in a failed
        // comparison instead of a hang.
        if (cells.size() > 10000) break;
    }
    return cells;
}

// Gives the next representable float above the value, the smallest change an exact comparison has
// to notice; it works for values below 1e30.
float NextFloatUp(float value) { return std::nextafter(value, 1e30f); }

TEST(ScanConverter, AxisAlignedRectangleRowByRow) {
    // Both border columns and both border rows belong to the shape: x 0 to 1 and y 0 to 2 make 2 *
    // 3 = 6 cells.
    EXPECT_EQ(Convert({{0, 0}, {1, 0}, {1, 2}, {0, 2}}), Cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    // The same with the corners given the other way round and an origin.
    EXPECT_EQ(Convert({{0, 2}, {1, 2}, {1, 0}, {0, 0}}, 10, -5),
              Cells({{10, -5}, {11, -5}, {10, -4}, {11, -4}, {10, -3}, {11, -3}}));
}

TEST(ScanConverter, CornersOnOneRowGiveNothing) {
    EXPECT_TRUE(Convert({{0, 3}, {5, 3}, {9, 3}, {-2, 3}}).empty());
    EXPECT_TRUE(Convert({{4, 4}, {4, 4}, {4, 4}, {4, 4}}).empty());
}

TEST(ScanConverter, DiamondAndTruncationTowardZero) {
    // Edges with negative dx truncate toward zero: the rows of a diamond are
    // 1, 3, 5, 3 and 1 cells wide.
    EXPECT_EQ(Convert({{0, -2}, {2, 0}, {0, 2}, {-2, 0}}),
              Cells({{0, -2}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {-1, 1}, {0, 1},
                     {1, 1}, {0, 2}}));
    // A steep sliver: x = 0 + (y * 3) / 7 on one side, 1 on the other.
    std::vector<CGridPosition> sliver = Convert({{0, 0}, {1, 0}, {3, 7}, {3, 7}});
    // Pairs are stored row first, so {3, 1} below means row 3, x 1.
    std::set<std::pair<int32_t, int32_t>> rows;
    for (const CGridPosition& c : sliver) rows.insert({c.Y, c.X});
    EXPECT_EQ(sliver.front(), CGridPosition(0, 0));
    EXPECT_EQ(sliver.back(), CGridPosition(3, 7));
    // Row 3: the left edge (0,0)-(3,7) gives 0 + 9 / 7 = 1, the right edge
    // (1,0)-(3,7) gives 1 + 6 / 7 = 1: one cell.
    EXPECT_EQ(rows.count({3, 1}), 1u);
    EXPECT_EQ(rows.count({3, 0}), 0u);
    EXPECT_EQ(rows.count({3, 2}), 0u);
}

TEST(ScanConverter, WholeLinesMatchTheCellSteps) {
    const std::vector<CQuad> quads = {
        {{0, -2}, {2, 0}, {0, 2}, {-2, 0}}, {{0, 0}, {1, 0}, {3, 7}, {3, 7}}, {{-5, 3}, {9, -4}, {12, 8}, {-1, 11}}};
    for (const auto& quad : quads) {
        EGL::CScanConverter byCell;
        EGL::CScanConverter byLine;
        BeginQuad(byCell, quad);
        BeginQuad(byLine, quad);
        std::vector<CGridPosition> cells;
        while (byCell.HasMore()) {
            cells.push_back(byCell.GetCell());
            byCell.Step();
        }
        std::vector<CGridPosition> lines;
        while (byLine.HasMore()) {
            const CGridPosition first = byLine.GetCell();
            // GetLineEndX is the last cell of the row, not one past it, hence the <=; the row must
            // be read out before NextLine moves on.
            for (int32_t x = first.X; x <= byLine.GetLineEndX(); ++x) lines.emplace_back(x, first.Y);
            byLine.NextLine();
        }
        EXPECT_EQ(cells, lines);
        // Guards against two empty walks comparing equal.
        EXPECT_FALSE(cells.empty());
    }
}

TEST(RectangleAreaDefinition, CornerRuleAndAngleWrap) {
    CRectangleAreaDefinition definition;
    EXPECT_EQ(definition.GetRuns().size(), 0u);
    EXPECT_EQ(definition.GetAngle(), 0.0f);

    // a.X < 0: the corners swap on x; a.Y >= 0: they stay on y.
    definition.Set(C2DVector(-100.0f, 50.0f), C2DVector(200.0f, -300.0f), 0.0f);
    EXPECT_EQ(definition.GetUpperCorner(), C2DVector(200.0f, 50.0f));
    EXPECT_EQ(definition.GetLowerCorner(), C2DVector(-100.0f, -300.0f));
    definition.Set(C2DVector(100.0f, -50.0f), C2DVector(-200.0f, 300.0f), 0.0f);
    EXPECT_EQ(definition.GetUpperCorner(), C2DVector(100.0f, 300.0f));
    EXPECT_EQ(definition.GetLowerCorner(), C2DVector(-200.0f, -50.0f));

    constexpr float kTwoPi = 6.2831855f;
    // The wrapped angle lies in [0, 2 pi): a full turn becomes 0, and -20 needs four turns added,
    // -20 + 25.132742 = 5.132742. For -1e-9 one added turn rounds in float to kTwoPi itself, which
    // the range excludes, so 0 is expected.
    const std::pair<float, float> angles[] = {
        {-0.5f, kTwoPi - 0.5f}, {7.0f, 7.0f - kTwoPi}, {kTwoPi, 0.0f}, {-1e-9f, 0.0f}, {1.0f, 1.0f}, {-20.0f, 5.132742f},
    };
    for (const auto& [given, wrapped] : angles) {
        definition.Set(C2DVector(0, 0), C2DVector(100, 100), given);
        EXPECT_NEAR(definition.GetAngle(), wrapped, 1e-5f) << given;
        EXPECT_GE(definition.GetAngle(), 0.0f);
        EXPECT_LT(definition.GetAngle(), kTwoPi);
    }
}

TEST(RectangleAreaDefinition, RunsOfPlainAndTurnedRectangles) {
    CRectangleAreaDefinition definition;
    definition.Set(C2DVector(0, 0), C2DVector(100, 200), 0.0f);
    // The corner (100, 200) falls on square (1, 2), which counts too, giving three rows of two.
    // ASSERT stops here on a wrong size, before the loop indexes the runs.
    ASSERT_EQ(definition.GetRuns().size(), 3u);
    for (int16_t row = 0; row < 3; ++row) {
        EXPECT_EQ(definition.GetRuns()[row].X, 0);
        EXPECT_EQ(definition.GetRuns()[row].Y, row);
        EXPECT_EQ(definition.GetRuns()[row].Count, 2);
    }
    EXPECT_EQ(definition.GetCellCount(), 6);

    // A quarter turn: x from -2 to 0 on rows 0 and 1.
    definition.Set(C2DVector(0, 0), C2DVector(100, 200), 1.5707964f);
    // The turn maps (x, y) to (-y, x), so the corner (100, 200) goes to (-200, 100): three squares
    // on each of two rows, again six cells.
    ASSERT_EQ(definition.GetRuns().size(), 2u);
    for (const EGL::SCellRun& run : definition.GetRuns()) {
        EXPECT_EQ(run.X, -2);
        EXPECT_EQ(run.Count, 3);
    }
    EXPECT_EQ(definition.GetRuns()[0].Y, 0);
    EXPECT_EQ(definition.GetRuns()[1].Y, 1);
}

TEST(RectangleAreaDefinition, TurnedRectanglesCoverTheirCornersWithOneRunPerRow) {
    // Every corner square lies in the runs, rows follow each other without
    // gaps, and the cell count stays near the rectangle's area.
    for (int i = 0; i < 40; ++i) {
        // Runs from -3.0 to 39 * 0.31 - 3.0 = 9.09 radians, so angles below zero and beyond a full
        // turn are covered too.
        const float angle = static_cast<float>(i) * 0.31f - 3.0f;
        const C2DVector a(-250.0f + static_cast<float>(i) * 7.0f, -120.0f);
        const C2DVector b(330.0f, 410.0f - static_cast<float>(i) * 5.0f);
        CRectangleAreaDefinition definition;
        definition.Set(a, b, angle);
        const auto& runs = definition.GetRuns();
        ASSERT_FALSE(runs.empty());
        for (size_t r = 1; r < runs.size(); ++r) EXPECT_EQ(runs[r].Y, runs[r - 1].Y + 1);
        for (const EGL::SCellRun& run : runs) EXPECT_GE(run.Count, 1);
        const C2DVector lo = definition.GetLowerCorner();
        const C2DVector hi = definition.GetUpperCorner();
        for (const C2DVector& corner : {lo, C2DVector(hi.X, lo.Y), hi, C2DVector(lo.X, hi.Y)}) {
            // The stored corners are unturned, so they are rotated about the world origin, by the
            // wrapped angle the definition reports, before the grid lookup.
            const CGridPosition cell = EGL::CCoordConverter::WorldToGridPos(corner.GetRotated(definition.GetAngle()));
            bool covered = false;
            for (const EGL::SCellRun& run : runs) {
                covered = covered || (run.Y == cell.Y && cell.X >= run.X && cell.X < run.X + run.Count);
            }
            EXPECT_TRUE(covered) << "angle " << angle << " corner " << corner.X << "," << corner.Y;
        }
        // Upper minus lower can be negative: from i = 36 on, a.X is 2 or more, so the corners no
        // longer swap on x and hi.X is below lo.X, hence the fabs. Dividing by 100 * 100 gives the
        // area in squares; for i = 0 that is 580 * 530 / 10000 = 30.74, so 16 to 81 cells pass.
        const float area = std::fabs((hi.X - lo.X) * (hi.Y - lo.Y)) / 10000.0f;
        EXPECT_GT(static_cast<float>(definition.GetCellCount()), area * 0.5f);
        EXPECT_LT(static_cast<float>(definition.GetCellCount()), area * 2.0f + 20.0f);
    }
}

TEST(RectangleAreaDefinition, EqualityIsExactAndSwapExchanges) {
    CRectangleAreaDefinition a;
    CRectangleAreaDefinition b;
    EXPECT_EQ(a, b);
    a.Set(C2DVector(0, 0), C2DVector(300, 100), 0.5f);
    b.Set(C2DVector(0, 0), C2DVector(300, 100), NextFloatUp(0.5f));
    EXPECT_NE(a, b);
    b.Set(C2DVector(0, 0), C2DVector(NextFloatUp(300.0f), 100), 0.5f);
    EXPECT_NE(a, b);
    b.Set(C2DVector(0, 0), C2DVector(300, 100), 0.5f);
    EXPECT_EQ(a, b);

    CRectangleAreaDefinition empty;
    const size_t runs = a.GetRuns().size();
    a.Swap(empty);
    EXPECT_TRUE(a.GetRuns().empty());
    EXPECT_EQ(a, CRectangleAreaDefinition());
    EXPECT_EQ(empty.GetRuns().size(), runs);
    EXPECT_EQ(empty, b);
}

TEST(RectangleAreaDefinition, AbsurdCornersStayBounded) {
    CRectangleAreaDefinition definition;
    definition.Set(C2DVector(0, 0), C2DVector(1e9f, 1e9f), 0.0f);
    const int32_t limit = CRectangleAreaDefinition::kMaxSquareOffset;
    // Corners far out are held to the limit, so rows 0 to limit inclusive remain, which is limit +
    // 1 runs.
    ASSERT_EQ(definition.GetRuns().size(), static_cast<size_t>(limit + 1));
    EXPECT_EQ(definition.GetRuns().back().Y, limit);
    EXPECT_EQ(definition.GetRuns().back().Count, limit + 1);

    definition.Set(C2DVector(-1e30f, -1e30f), C2DVector(1e30f, 1e30f), 0.7f);
    EXPECT_LE(definition.GetRuns().size(), static_cast<size_t>(2 * limit + 1));
    const float nan = std::nanf("");
    definition.Set(C2DVector(nan, 0), C2DVector(100, nan), nan);
    // Only the size is checked for NaN input; which squares come out is left open.
    EXPECT_LE(definition.GetCellCount(), 4);
}

}  // namespace
