#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "EGameLogic/Landscape/BuildingPlacement.h"

namespace {

using EGL::C2DVector;
using EGL::SPlacedArea;

TEST(CBuildingPlacement, CityLevelHeights) {
    // Player 1 builds at city level 100; player 2 has none.
    const std::vector<int32_t> levels = {-1, 100, -1};
    struct Case {
        int32_t player, lowest, highest, expected;
    };
    for (const Case& c : {Case{1, 95, 105, 0}, Case{1, 100, 100, 0}, Case{1, 94, 100, 3}, Case{1, 100, 106, 3},
                          Case{2, 0, 10, 0}, Case{2, 0, 11, 3}, Case{9, 0, 11, 3}, Case{9, 500, 510, 0},
                          Case{0, 500, 510, 0}, Case{-3, 0, 11, 3}}) {
        EXPECT_EQ(EGL::CheckCityLevel(levels, c.player, c.lowest, c.highest, 10), c.expected)
            << c.player << " " << c.lowest << ".." << c.highest;
    }
    EXPECT_EQ(EGL::GetCityLevel(levels, 1), 100);
    EXPECT_EQ(EGL::GetCityLevel(levels, 3), -1);  // beyond the list
    EXPECT_EQ(EGL::GetCityLevel({}, 1), -1);
}

TEST(CBuildingPlacement, OverlapOfPlacedAreas) {
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    const SPlacedArea square{C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1000, 1000), 0.0f};
    struct Case {
        const char* name;
        SPlacedArea other;
        bool overlap;
    };
    const Case cases[] = {
        {"apart", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1250, 1000), 0.0f}, false},
        {"first corner inside", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1150, 1150), 0.0f}, true},
        {"contains this one", {C2DVector(-500, -500), C2DVector(500, 500), C2DVector(1000, 1000), 0.0f}, true},
        // A cross: neither holds a corner of the other.
        {"crossing bar", {C2DVector(-20, -400), C2DVector(20, 400), C2DVector(1000, 1000), 0.0f}, true},
        // A diamond whose tip (not its first corner) pokes in.
        {"diamond tip", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1230, 1000), quarter}, true},
        {"diamond clear", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1250, 1000), quarter}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EGL::DoPlacedAreasOverlap(square, c.other), c.overlap) << c.name;
        EXPECT_EQ(EGL::DoPlacedAreasOverlap(c.other, square), c.overlap) << c.name << " (swapped)";
    }
    // This area turned: a bar along y crosses a bar along x turned by 90 degrees only when placed over it.
    const SPlacedArea bar{C2DVector(-400, -20), C2DVector(400, 20), C2DVector(0, 0), 2.0f * quarter};
    EXPECT_TRUE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-400, -20), C2DVector(400, 20), C2DVector(0, 0), 0.0f}));
    EXPECT_FALSE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-20, -20), C2DVector(20, 20), C2DVector(100, 0), 0.0f}));
    EXPECT_TRUE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-20, -20), C2DVector(20, 20), C2DVector(0, 300), 0.0f}));
}

}  // namespace
