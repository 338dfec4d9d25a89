/*
 * Turns a cart's heading towards its master's, in degrees from 0 up to 360, by a step proportional
 * to the movement. A cart further off than AngleLock is first set to the lock angle.
 */
#include "EDisplay/Services/Behaviours/CartFollow.h"

#include <cmath>

namespace ED {
namespace {

float CartWrapDegrees(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0.
    return angle >= 360.0f ? 0.0f : angle;
}

}  // namespace

float CartFollowOrientation(float master, float cart, float moved, const SCartRotationSet& set) {
    const float m = master;
    float c = cart;
    float d = m - c;
    float t = std::fabs(d);
    const bool low = set.LowRotationAngle > t || t + set.LowRotationAngle > 360.0f;
    const float u = (low ? set.MovementToLowRotationFactor : set.MovementToRotationFactor) * moved;
    float n = 0.0f;
    if (m - u < c && c < m + u) {
        n = m;
    } else {
        if (set.AngleLock < t && t + set.AngleLock <= 360.0f) {
            const bool ahead = d < 0.0f;
            if (t < 180.0f) {
                c = ahead ? m + set.AngleLock : m - set.AngleLock;
            } else {
                c = ahead ? m - set.AngleLock : m + set.AngleLock;
            }
            c = CartWrapDegrees(c);
            d = m - c;
            t = std::fabs(d);
        }
        if (t < 180.0f) {
            n = d < 0.0f ? c - u : c + u;
        } else {
            // A difference of 180 or more is shorter across 0: master 10, cart 350 and step 5 give
            // 355, not 345.
            n = d < 0.0f ? c + u : c - u;
        }
    }
    return CartWrapDegrees(n);
}

}  // namespace ED
