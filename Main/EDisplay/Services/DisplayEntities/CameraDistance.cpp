/*
 * Measures squared camera distance in whole units, cutting each coordinate before the subtraction,
 * so 10.9 and 11.1 lie one unit apart.
 */
#include "EDisplay/Services/DisplayEntities/CameraDistance.h"

#include <cmath>

#include "EDisplay/Services/DisplayEntities/EntityContext.h"

namespace ED {
namespace {

// Whole units of a coordinate (truncated; out-of-range values saturate).
int64_t CameraDistanceUnits(float value) {
    if (!std::isfinite(value)) return 0;
    // With this limit a difference is at most 2e9 and its square 4e18, which fits a signed 64-bit
    // value. The sum of three, 1.2e19, fits only the unsigned type, hence the casts before the
    // addition.
    constexpr float kLimit = 1.0e9f;
    if (value > kLimit) return static_cast<int64_t>(kLimit);
    if (value < -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(value);
}

}  // namespace

uint64_t CameraDistanceSquared(float cameraX, float cameraY, float cameraZ, float x, float y, float ground) {
    const int64_t dz = CameraDistanceUnits(ground) - CameraDistanceUnits(cameraZ);
    const int64_t dy = CameraDistanceUnits(y) - CameraDistanceUnits(cameraY);
    const int64_t dx = CameraDistanceUnits(x) - CameraDistanceUnits(cameraX);
    return static_cast<uint64_t>(dz * dz) + static_cast<uint64_t>(dy * dy) + static_cast<uint64_t>(dx * dx);
}

bool CameraDistanceSquared(const SEntityDisplayContext& context, float x, float y, uint64_t& squared) {
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    // Without a camera the caller's value is left untouched.
    if (!context.CameraPosition || !context.CameraPosition(cx, cy, cz)) return false;
    const float ground = context.TerrainHeight ? context.TerrainHeight(x, y) : 0.0f;
    squared = CameraDistanceSquared(cx, cy, cz, x, y, ground);
    return true;
}

}  // namespace ED
