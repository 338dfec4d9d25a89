/*
 * Brings an angle into one turn: -7 becomes about 5.566, as fmod keeps the sign.
 */
#include "EGameLogic/Core/AngleWrap.h"

#include <cmath>

namespace EGL {

float WrapAngleToFullTurn(float angle) {
    constexpr float kTwoPi = 6.2831855f;
    if (angle >= kTwoPi) return std::fmod(angle, kTwoPi);
    if (angle < 0.0f) return std::fmod(std::fmod(angle, kTwoPi) + kTwoPi, kTwoPi);
    return angle;
}

}  // namespace EGL
