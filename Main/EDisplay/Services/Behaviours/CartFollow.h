#pragma once
// How a towed cart turns after the settler pulling it: within a step of
// the master's orientation it takes it; a cart lagging more than the angle
// lock is first brought to the lock's edge; then it turns by the step (the
// factor times the distance the settler moved) towards the master the
// shorter way round.  The step's factor is the low one while the angle
// between them is within the low rotation angle (or wraps round 360).

#include "EDisplay/Props/CartBehaviorProps.h"

namespace ED {

// The cart's new orientation in [0, 360) degrees from the master's and the
// cart's orientations (degrees) and the distance the master moved.
float CartFollowOrientation(float master, float cart, float moved, const SCartRotationSet& set);

}  // namespace ED
