// New entities of types with blocked points on the grid of squares.

#include <gtest/gtest.h>

#include <limits>

#include "EGameLogic/Landscape/GridSnapping.h"

namespace {

using EGL::C2DVector;

// Even counts go to the middle of the square the position lies in, so -30 gives -50 and not 50;
// odd counts round each axis to a multiple of 100, so 1234 gives 1200.
TEST(GridSnapping, EvenCountsTakeTheSquareCentreOddOnesTheNearestCorner) {
    const struct {
        int32_t blocked;
        C2DVector in;
        // The tolerance bounds the distance left on each axis: with 20, 1234 snapped to 1200
        // becomes 1220 and 567 snapped to 600 becomes 580. Negative and NaN tolerances count as 0.
        float tolerance;
        C2DVector out;
    } cases[] = {
        {2, C2DVector(1234, 567), 0.0f, C2DVector(1250, 550)},
        {1, C2DVector(1234, 567), 0.0f, C2DVector(1200, 600)},
        {4, C2DVector(1299.9f, 1200), 0.0f, C2DVector(1250, 1250)},
        {3, C2DVector(1250, 1349.9f), 0.0f, C2DVector(1300, 1300)},  // halves upwards
        {2, C2DVector(-30, -170), 0.0f, C2DVector(-50, -150)},
        // Within the tolerance of the snapped place the position stays.
        {2, C2DVector(1234, 567), 20.0f, C2DVector(1234, 567)},
        {1, C2DVector(1234, 567), 20.0f, C2DVector(1220, 580)},
        {2, C2DVector(1234, 567), -5.0f, C2DVector(1250, 550)},
        {2, C2DVector(1234, 567), std::numeric_limits<float>::quiet_NaN(), C2DVector(1250, 550)},
    };
    for (const auto& c : cases) {
        const C2DVector got = EGL::ClampToSnappedPosition(c.blocked, c.in, c.tolerance);
        EXPECT_FLOAT_EQ(got.X, c.out.X) << c.blocked << " " << c.in.X << " " << c.tolerance;
        EXPECT_FLOAT_EQ(got.Y, c.out.Y) << c.blocked << " " << c.in.Y << " " << c.tolerance;
    }
    // Snapping without a tolerance gives the same place as tolerance 0.
    EXPECT_EQ(EGL::SnapPositionToGrid(2, C2DVector(1234, 567)), C2DVector(1250, 550));
}

}  // namespace
