// The geometry of a flocking step: turn limit, step length, catch-up,
// field of view, separation push, the push away from known enemies and the
// path cost near enemies.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Animals/FlockingSteering.h"

namespace EGL {
namespace {

namespace FS = FlockingSteering;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

float AngleBetween(const C2DVector& v, float facing) {
    float d = std::fabs(v.GetAngle() - facing);
    return d > kPi ? 2.0f * kPi - d : d;
}

TEST(FlockingSteering, ATurnRadiusLimitsTheTurnOfOneStep) {
    struct SCase {
        float Radius;
        float Facing;
        float Wanted;    // direction of the step, degrees
        float Expected;  // direction after the limit, degrees
    };
    const SCase cases[] = {
        {1.0f, 0.0f, 90.0f, 45.0f},      // counter-clockwise, cut to 45
        {1.0f, 0.0f, 270.0f, 315.0f},    // clockwise, cut to -45
        {2.0f, 0.0f, 90.0f, 22.5f},
        {1.5f, 0.0f, 90.0f, 33.75f},
        {1.5f, 0.0f, 200.0f, 326.25f},   // the shorter way round is clockwise
        {1.0f, 350.0f, 60.0f, 35.0f},    // across the zero direction
        {1.0f, 0.0f, 40.0f, 40.0f},      // within the limit: unchanged
        {0.5f, 0.0f, 170.0f, 170.0f},    // below 1: no limit
    };
    for (const SCase& c : cases) {
        const C2DVector step = C2DVector(300.0f, 0.0f).GetRotated(c.Wanted * kDegree);
        const C2DVector limited = FS::LimitTurn(step, c.Facing * kDegree, c.Radius);
        EXPECT_NEAR(AngleBetween(limited, c.Expected * kDegree), 0.0f, 1e-3f)
            << c.Radius << " " << c.Wanted << " gave " << limited.GetAngle() / kDegree;
        EXPECT_NEAR(limited.GetLength(), 300.0f, 1e-2f);
    }
    EXPECT_EQ(FS::LimitTurn(C2DVector(), 1.0f, 1.0f), C2DVector());
}

TEST(FlockingSteering, ShortStepsAreDroppedAndLongOnesCut) {
    struct SCase {
        C2DVector Step;
        float ExpectedLength;
    };
    const SCase cases[] = {
        {{49.9f, 0.0f}, 0.0f}, {{30.0f, 40.0f}, 50.0f}, {{120.0f, 160.0f}, 200.0f}, {{0.0f, -900.0f}, 200.0f}};
    for (const SCase& c : cases) {
        const C2DVector clamped = FS::ClampStepLength(c.Step, 200.0f);
        EXPECT_NEAR(clamped.GetLength(), c.ExpectedLength, 1e-3f) << c.Step.X << "," << c.Step.Y;
        if (c.ExpectedLength > 0.0f) EXPECT_NEAR(AngleBetween(clamped, c.Step.GetAngle()), 0.0f, 1e-4f);
    }
}

TEST(FlockingSteering, AFollowerCatchesUpByItsDistanceToTheMateAhead) {
    // Separation 100, perception 500, props catch-up 1.2.
    struct SCase {
        float Distance;
        float Expected;
    };
    const SCase cases[] = {{50.0f, 0.5f}, {100.0f, 1.0f}, {300.0f, 1.1f}, {500.0f, 1.2f}, {0.0f, 0.0f}};
    for (const SCase& c : cases) {
        EXPECT_NEAR(FS::CatchUpFactor(c.Distance, 100.0f, 500.0f, 1.2f), c.Expected, 1e-5f) << c.Distance;
    }
}

TEST(FlockingSteering, TheFieldOfViewSeesAllRoundAt360AndOnlyTheSpotAt0) {
    const C2DVector eye(1000.0f, 1000.0f);
    struct SCase {
        float AngleDegrees;
        C2DVector Point;
        bool Seen;
    };
    const SCase cases[] = {
        {360.0f, {900.0f, 1000.0f}, true},    // straight behind
        {355.0f, {900.0f, 1000.0f}, true},    // within the all-round tolerance
        {0.0f, {1000.0f, 1000.0f}, true},     // on the spot
        {0.0f, {1100.0f, 1000.0f}, false},    // straight ahead, but no angle
        {90.0f, {1100.0f, 1040.0f}, true},    // 21.8 degrees off
        {90.0f, {1100.0f, 1100.0f}, false},   // 45 degrees off: not below the half angle
        {180.0f, {1000.0f, 900.0f}, false},   // 90 degrees off
        {270.0f, {1000.0f, 900.0f}, true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(FS::IsInFieldOfView(eye, 0.0f, c.AngleDegrees * kDegree, c.Point), c.Seen)
            << c.AngleDegrees << " " << c.Point.X << "," << c.Point.Y;
    }
}

TEST(FlockingSteering, NeighboursInsideTheSeparationPushTheAnimalAway) {
    const C2DVector at(500.0f, 500.0f);
    // One at 40 to the east pushes 60 to the west; one beyond the distance
    // does nothing.
    C2DVector push = FS::AccumulateRepulsion(at, 0.0f, 100.0f, {{540.0f, 500.0f}, {500.0f, 650.0f}});
    EXPECT_NEAR(push.X, -60.0f, 1e-3f);
    EXPECT_NEAR(push.Y, 0.0f, 1e-3f);
    // Two pushes are averaged; one on the very spot pushes along the facing.
    push = FS::AccumulateRepulsion(at, kPi / 2.0f, 100.0f, {{540.0f, 500.0f}, {500.0f, 500.0f}});
    EXPECT_NEAR(push.X, -30.0f, 1e-3f);
    EXPECT_NEAR(push.Y, 50.0f, 1e-3f);
    EXPECT_TRUE(FS::IsZero(FS::AccumulateRepulsion(at, 0.0f, 100.0f, {})));
}

TEST(FlockingSteering, SquaresNearEnemiesCostSixteenTimesAsMuch) {
    struct SCase {
        int32_t Dx;
        int32_t Dy;
        bool Near;
        int32_t Cost;
    };
    const SCase cases[] = {{1, 0, false, 3}, {1, -1, false, 4}, {0, -1, true, 48}, {-1, 1, true, 64}, {0, 0, false, 1}};
    for (const SCase& c : cases) EXPECT_EQ(FS::PathStepCost(c.Dx, c.Dy, c.Near), c.Cost) << c.Dx << "," << c.Dy;
}

TEST(FlockingSteering, KnownEnemiesPushTheStepAwayAndAStepTowardsOneSwerves) {
    // An animal at the origin facing east with a perception range of 500.
    struct SCase {
        const char* What;
        C2DVector Step;
        std::vector<C2DVector> Enemies;
        C2DVector Expected;
    };
    const SCase cases[] = {
        {"no enemies", {0.0f, 100.0f}, {}, {}},
        // (300, -100) from the step's end, 300 away: (1 - 500/300) of it.
        {"beside the step", {0.0f, 100.0f}, {{300.0f, 0.0f}}, {-200.0f, 66.6667f}},
        {"on both sides", {}, {{300.0f, 0.0f}, {-300.0f, 0.0f}}, {}},
        {"on the step's end: along the facing", {100.0f, 0.0f}, {{100.0f, 0.0f}}, {500.0f, 0.0f}},
        // Straight back would reverse the step: turned by 90 degrees.
        {"straight ahead", {100.0f, 0.0f}, {{300.0f, 0.0f}}, {0.0f, 133.3333f}},
    };
    for (const SCase& c : cases) {
        const C2DVector push = FS::AvoidEnemies(C2DVector(), 0.0f, c.Step, 500.0f, c.Enemies);
        EXPECT_NEAR(push.X, c.Expected.X, 1e-2f) << c.What;
        EXPECT_NEAR(push.Y, c.Expected.Y, 1e-2f) << c.What;
    }
    // Nearly ahead, the swerve goes to the side away from the enemy.
    for (const float side : {30.0f, -30.0f}) {
        const C2DVector push =
            FS::AvoidEnemies(C2DVector(), 0.0f, C2DVector(100.0f, 0.0f), 500.0f, {C2DVector(300.0f, side)});
        EXPECT_GT(push.X, 0.0f) << side;
        EXPECT_LT(push.Y * side, 0.0f) << side;
        EXPECT_GT(std::fabs(push.Y), 100.0f) << side;
    }
}

}  // namespace
}  // namespace EGL
