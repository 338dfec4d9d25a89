#include <gtest/gtest.h>

#include "EGameLogic/Landscape/CircleWrap.h"

namespace {

using EGL::C2DVector;
using EGL::CircleWrap;

// The rectangle 0 .. 1000 x 0 .. 2000; circles of radius 100.
TEST(CircleWrap, EdgeCodesAndTheMovesTheyMake) {
    const C2DVector minimum(0, 0);
    const C2DVector maximum(1000, 2000);
    const struct {
        C2DVector Centre;
        uint32_t Code;
        C2DVector Point;
        bool Handled;
        C2DVector Moved;
    } cases[] = {
        {{500, 1000}, 0, {450, 950}, false, {450, 950}},          // inside: nothing to wrap
        {{950, 1000}, 1, {20, 1000}, true, {1020, 1000}},         // right
        {{50, 1000}, 2, {980, 1000}, true, {-20, 1000}},          // left
        {{500, 1950}, 4, {500, 10}, true, {500, 2010}},           // top
        {{500, 50}, 8, {500, 1990}, true, {500, -10}},            // bottom
        {{950, 1950}, 5, {20, 30}, true, {1020, 2030}},           // right and top, both far
        {{950, 1950}, 5, {900, 30}, true, {900, 2030}},           // x within the circle stays
        {{50, 1950}, 6, {980, 30}, true, {-20, 2030}},            // left and top
        {{950, 50}, 9, {20, 1990}, true, {1020, -10}},            // right and bottom
        {{50, 50}, 10, {980, 1990}, true, {-20, -10}},            // left and bottom
        {{50, 50}, 10, {100, 100}, true, {100, 100}},             // near the centre: stays
    };
    for (const auto& c : cases) {
        const CircleWrap wrap(c.Centre, 100.0f, minimum, maximum);
        EXPECT_EQ(wrap.GetEdgeCode(), c.Code);
        C2DVector point = c.Point;
        EXPECT_EQ(wrap.WrapPoint(point), c.Handled) << c.Code;
        EXPECT_EQ(point, c.Moved) << c.Code;
    }
    // Wider than the rectangle: both sides of an axis, or three edges.
    for (const float radius : {600.0f, 1200.0f}) {
        const CircleWrap wrap(C2DVector(500, 1500), radius, minimum, maximum);
        EXPECT_TRUE(wrap.GetEdgeCode() == 3 || wrap.GetEdgeCode() == 7) << wrap.GetEdgeCode();
        C2DVector point(10, 10);
        EXPECT_FALSE(wrap.WrapPoint(point));
        EXPECT_EQ(point, C2DVector(10, 10));
    }
    const CircleWrap everywhere(C2DVector(500, 1000), 5000.0f, minimum, maximum);
    EXPECT_EQ(everywhere.GetEdgeCode(), 15u);
    C2DVector point(10, 10);
    EXPECT_FALSE(everywhere.WrapPoint(point));
}

}  // namespace
