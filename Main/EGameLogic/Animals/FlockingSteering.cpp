/*
 * Works out the vectors and factors that one step of a flocking animal is built from. The
 * functions keep no state, so a result depends on the arguments alone. Some average the pushes of
 * other animals, others bend or cut a step, and SteeringWrap lets angles be compared across the
 * zero direction.
 */
#include "EGameLogic/Animals/FlockingSteering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace EGL::FlockingSteering {

namespace {

constexpr float kSteeringPi = 3.14159265358979f;
constexpr float kSteeringFullCircle = 2.0f * kSteeringPi;
constexpr float kSteeringZeroTolerance = 1e-10f;

float SteeringWrap(float angle) {
    float wrapped = std::fmod(angle, kSteeringFullCircle);
    if (wrapped < 0.0f) wrapped += kSteeringFullCircle;
    return wrapped;
}

}  // namespace

bool IsZero(const C2DVector& v) {
    return std::fabs(v.X) <= kSteeringZeroTolerance && std::fabs(v.Y) <= kSteeringZeroTolerance;
}

// A radius of 1.5 lies halfway between pi/4 and pi/8 and gives about 0.589. Below 1 the lower
// bound would be 0 and the division fail, so LimitTurn returns before calling this.
float MaxTurnPerStep(float turnRadius) {
    const float low = std::floor(turnRadius);
    const float high = std::ceil(turnRadius);
    const float atLow = kSteeringPi / (4.0f * low);
    const float atHigh = kSteeringPi / (4.0f * high);
    return atLow + (atHigh - atLow) * (turnRadius - low);
}

C2DVector LimitTurn(const C2DVector& step, float facing, float turnRadius) {
    if (!(turnRadius >= 1.0f) || IsZero(step)) return step;
    const float limit = MaxTurnPerStep(turnRadius);
    const float direction = step.GetAngle();
    const float counterClockwise = SteeringWrap(direction - facing);
    const float clockwise = SteeringWrap(facing - direction);
    // The shorter way round wins, positive meaning counter-clockwise. With facing 0 and radius 1
    // (limit 45 degrees), a step at 270 degrees has delta -90 and is turned by +45 to 315.
    const float delta = counterClockwise <= clockwise ? counterClockwise : -clockwise;
    if (std::fabs(delta) <= limit) return step;
    return step.GetRotated(delta >= 0.0f ? -(delta - limit) : -delta - limit);
}

C2DVector ClampStepLength(const C2DVector& step, float maxLength) {
    const float length = step.GetLength();
    if (length > maxLength) return step * (maxLength / length);
    if (length < kMinStepLength) return C2DVector();
    return step;
}

float CatchUpFactor(float distance, float separation, float perceptionRange, float catchUpModifier) {
    if (distance <= separation) return distance / separation;
    // With separation 100, range 500 and modifier 1.2, a distance of 300 gives 200 / 400 * 0.2 + 1
    // = 1.1.
    return (distance - separation) / (perceptionRange - separation) * (catchUpModifier - 1.0f) + 1.0f;
}

bool IsInFieldOfView(const C2DVector& eye, float facing, float angle, const C2DVector& point) {
    const float half = SteeringWrap(angle * 0.5f);
    // The comparison at the end is strict and would miss a point exactly behind, so an all-round
    // view is settled here.
    if (std::fabs(half - kSteeringPi) <= kAllRoundTolerance) return true;
    const C2DVector offset = point - eye;
    if (IsZero(offset)) return true;
    const float towards = offset.GetAngle();
    const float difference = std::min(SteeringWrap(towards - facing), SteeringWrap(facing - towards));
    return difference < half;
}

C2DVector AccumulateRepulsion(const C2DVector& position, float facing, float separation,
                              const std::vector<C2DVector>& neighbours) {
    C2DVector sum;
    int32_t count = 0;
    for (const C2DVector& neighbour : neighbours) {
        const C2DVector offset = neighbour - position;
        if (IsZero(offset)) {
            sum += C2DVector(separation, 0.0f).GetRotated(facing);
            ++count;
            continue;
        }
        const float distance = offset.GetLength();
        if (distance >= separation) continue;
        // Inside the separation distance the factor is negative and flips the offset: at distance
        // 50 with separation 100 it is -1, a push of 50 away.
        sum += offset * (1.0f - separation / distance);
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : C2DVector();
}

C2DVector AvoidEnemies(const C2DVector& position, float facing, const C2DVector& step, float perceptionRange,
                       const std::vector<C2DVector>& enemies) {
    if (enemies.empty()) return C2DVector();
    C2DVector sum;
    const C2DVector end = position + step;
    for (const C2DVector& enemy : enemies) {
        const C2DVector e = enemy - end;
        const float r = enemy.GetDistance(position);
        if (IsZero(e) || !(r > 0.0f)) {
            sum += C2DVector(perceptionRange, 0.0f).GetRotated(facing);
        } else {
            sum += e * (1.0f - perceptionRange / r);
        }
    }
    C2DVector m = sum / static_cast<float>(enemies.size());
    if (IsZero(step) || IsZero(m) || step.X * m.X + step.Y * m.Y >= 0.0f) return m;
    const C2DVector a = step.GetNormalized();
    const C2DVector b = m.GetNormalized();
    // The cosine -0.5 stands for 120 degrees: only a push more opposed to the step than that is
    // turned sideways. The sign of the cross product then picks the side that leaves no backward
    // part: step (1, 0) with push (-1, -0.1) gives (0.1, -1).
    if (a.X * b.X + a.Y * b.Y >= -0.5f) return m;
    const float cross = a.X * b.Y - a.Y * b.X;
    return cross < 0.0f ? C2DVector(-m.Y, m.X) : C2DVector(m.Y, -m.X);
}

int32_t PathStepCost(int32_t dx, int32_t dy, bool nearEnemy) {
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    // After halving, a straight square costs 3 and a diagonal one 4, or 48 and 64 near an enemy.
    const int32_t base = 6 * std::max(ax, ay) + 2 * std::min(ax, ay);
    const int32_t cost = (base << (nearEnemy ? 4 : 0)) >> 1;
    return std::max(cost, 1);
}

}  // namespace EGL::FlockingSteering
