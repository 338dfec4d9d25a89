#pragma once
// The geometry of a flocking animal's step: how far one step may turn away
// from the facing, how long a step may be, how fast a follower catches up
// with the mate ahead, what an animal sees, how its neighbours push it
// apart, and what a square costs to walk near known enemies.  The flocking
// behaviour combines these into the move it orders each time it re-plans.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL::FlockingSteering {

// Steps shorter than this (half a square) are not worth a move order.
constexpr float kMinStepLength = 50.0f;
// A half field of view this close to pi sees all round.
constexpr float kAllRoundTolerance = 0.085f;

// "Zero" for a steering vector: both coordinates within 1e-10 of 0.
bool IsZero(const C2DVector& v);

// The largest turn of one step, in radians, for a turn radius t >= 1:
// pi / (4 t), interpolated linearly between the whole numbers around t.
float MaxTurnPerStep(float turnRadius);

// The step turned towards the facing so that it leaves it by at most the
// largest turn; a turn radius below 1 or a zero step leaves it as it is.
C2DVector LimitTurn(const C2DVector& step, float facing, float turnRadius);

// Cut to maxLength when longer; zero when shorter than kMinStepLength.
C2DVector ClampStepLength(const C2DVector& step, float maxLength);

// The speed factor of a follower at distance d behind its mate: d / sep
// within the separation distance, else rising linearly from 1 at the
// separation distance to catchUpModifier at the perception range.
float CatchUpFactor(float distance, float separation, float perceptionRange, float catchUpModifier);

// Whether a point lies in the field of view (an angle in radians) of an
// eye at the position with the facing.
bool IsInFieldOfView(const C2DVector& eye, float facing, float angle, const C2DVector& point);

// The mean push away from the neighbours nearer than the separation
// distance: each pushes by (separation - distance) away from it; one on
// the very spot pushes along the facing.  Zero without neighbours inside.
C2DVector AccumulateRepulsion(const C2DVector& position, float facing, float separation,
                              const std::vector<C2DVector>& neighbours);

// The push away from the known enemies of a step v from the position:
// each enemy at offset e from the step's end and at distance r from the
// animal pushes by e x (1 - range / r) (along the facing when e is zero);
// the result is the mean push, turned by 90 degrees when it would nearly
// reverse the step (the animal swerves past rather than turning back).
// Zero without enemies.
C2DVector AvoidEnemies(const C2DVector& position, float facing, const C2DVector& step, float perceptionRange,
                       const std::vector<C2DVector>& enemies);

// The cost of one path step by (dx, dy) squares: 6 straight, 8 diagonal,
// 16 times as much near a known enemy (halved, at least 1).
int32_t PathStepCost(int32_t dx, int32_t dy, bool nearEnemy);

}  // namespace EGL::FlockingSteering
