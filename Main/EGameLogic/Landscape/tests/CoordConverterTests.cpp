/*
 * Checks the conversion between world positions and grid squares 100 units apart, first for single
 * values and then for whole positions in both directions. A mode selects nearest, floor or
 * ceiling, and the position calls without a mode round to nearest. The last test covers the bounds
 * check of a square grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EGameLogic/Landscape/CoordConverter.h"

namespace {

using EGL::C2DVector;
using EGL::CCoordConverter;
using EGL::CGridPosition;

TEST(CoordConverter, WorldToGridInSinglePrecision) {
    struct SCase {
        float world;
        int32_t mode;
        int32_t expected;
    };
    // Nearest rounds halves upwards: 150 gives 2, and -50 gives 0 where rounding away from zero
    // would give -1. On an exact multiple such as 100, floor and ceiling agree.
    const SCase cases[] = {
        {149.99f, EGL::WorldToGridNearest, 1},
        {150.0f, EGL::WorldToGridNearest, 2},
        {100.0f, EGL::WorldToGridCeiling, 1},
        {100.0f, EGL::WorldToGridFloor, 1},
        {-50.0f, EGL::WorldToGridNearest, 0},
        {-50.01f, EGL::WorldToGridNearest, -1},
        {101.0f, EGL::WorldToGridCeiling, 2},
        {199.0f, EGL::WorldToGridFloor, 1},
        {-1.0f, EGL::WorldToGridFloor, -1},
        {-1.0f, EGL::WorldToGridCeiling, 0},
        {250.0f, 7, 3},  // any other mode is nearest
        // Out of range saturates, NaN gives 0.
        {1e30f, EGL::WorldToGridNearest, std::numeric_limits<int32_t>::max()},
        {-1e30f, EGL::WorldToGridFloor, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), EGL::WorldToGridNearest, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CCoordConverter::WorldToGridCoord(c.world, c.mode), c.expected) << c.world << " mode " << c.mode;
    }
}

TEST(CoordConverter, PositionsCellsAndBack) {
    EXPECT_EQ(CCoordConverter::WorldToGridPos(C2DVector(149.99f, 150.0f)), CGridPosition(1, 2));
    EXPECT_EQ(CCoordConverter::WorldToGridPosRounded(C2DVector(101.0f, 199.0f), EGL::WorldToGridFloor),
              CGridPosition(1, 1));
    EXPECT_EQ(CCoordConverter::WorldToGridPosRounded(C2DVector(101.0f, 199.0f), EGL::WorldToGridCeiling),
              CGridPosition(2, 2));
    // Low-res cells are 4 x 4 squares: 600 world units is 1.5 cells.
    EXPECT_EQ(CCoordConverter::WorldToLowResCell(C2DVector(599.0f, 600.0f)), CGridPosition(1, 2));
    EXPECT_EQ(CCoordConverter::GridToWorldPos(CGridPosition(3, -2)), C2DVector(300.0f, -200.0f));
    CGridPosition cell;
    // Rounds to nearest on both axes: -0.5001 goes to -1 and 10.49 to 10.
    cell.SetGridPositionFromWorld(C2DVector(-50.01f, 1049.0f));
    EXPECT_EQ(cell, CGridPosition(-1, 10));
}

// Seen as unsigned, -1 becomes 4294967295, which is not below 66, so one comparison per axis
// refuses both negative and too large values.
TEST(CoordConverter, SquareGridBoundsCompareUnsigned) {
    const EGL::CSquareGridBounds grid(66);
    EXPECT_TRUE(grid.IsInside(0, 0));
    EXPECT_TRUE(grid.IsInside(65, 65));
    EXPECT_FALSE(grid.IsInside(66, 0));
    EXPECT_FALSE(grid.IsInside(-1, 3));
    EXPECT_FALSE(grid.IsInside(3, std::numeric_limits<int32_t>::min()));
}

}  // namespace
