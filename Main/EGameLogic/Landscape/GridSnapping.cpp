/*
 * Rounds world positions to the 100-unit grid, by the parity of the blocked points, and limits how
 * far a position may stray from the rounded one.
 */
#include "EGameLogic/Landscape/GridSnapping.h"

#include <algorithm>
#include <cmath>

namespace EGL {
namespace {

constexpr float kGridSnapSquareSize = 100.0f;

float GridSnapCoordinate(int32_t numBlockedPoints, float c) {
    // For 299 an even count gives 250; an odd one gives 300, and 249 gives 200. floor also keeps
    // negatives consistent: -30 becomes -50.
    if (numBlockedPoints % 2 == 0) return std::floor(c / kGridSnapSquareSize) * kGridSnapSquareSize + kGridSnapSquareSize / 2.0f;
    return std::floor(c / kGridSnapSquareSize + 0.5f) * kGridSnapSquareSize;
}

}  // namespace

C2DVector SnapPositionToGrid(int32_t numBlockedPoints, const C2DVector& position) {
    return C2DVector(GridSnapCoordinate(numBlockedPoints, position.X), GridSnapCoordinate(numBlockedPoints, position.Y));
}

C2DVector ClampToSnappedPosition(int32_t numBlockedPoints, const C2DVector& position, float tolerance) {
    const C2DVector snapped = SnapPositionToGrid(numBlockedPoints, position);
    // Keeps the lower bound of std::clamp from exceeding the upper one.
    const float t = tolerance > 0.0f ? tolerance : 0.0f;
    return C2DVector(std::clamp(position.X, snapped.X - t, snapped.X + t),
                     std::clamp(position.Y, snapped.Y - t, snapped.Y + t));
}

}  // namespace EGL
