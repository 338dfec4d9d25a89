#pragma once
// Small helpers the camera behaviours share.

#include <cmath>
#include <initializer_list>

#include "Platform/Gfx/Math/MathTypes.h"

namespace ECam {

// Windows virtual-key codes of the keys the cameras react to.
constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Values read from a stored camera block must be finite.
void RequireFinite(std::initializer_list<float> values);

// The eye of a camera that looks at `lookAt` from `distance`, `elevation`
// degrees above the horizontal, turned `rotation` degrees about the vertical.
inline Platform::Gfx::Vec3 OrbitEye(const Platform::Gfx::Vec3& lookAt, float distance, float elevation,
                                    float rotation) {
    const float e = elevation * kDegToRad, r = rotation * kDegToRad;
    return {lookAt.x + distance * std::cos(e) * std::sin(r), lookAt.y - distance * std::cos(e) * std::cos(r),
            lookAt.z + distance * std::sin(e)};
}

// fmod 360, then into [-180, 180].
inline float WrapDegrees(float value) {
    float r = std::fmod(value, 360.0f);
    if (r > 180.0f) {
        r -= 360.0f;
    } else if (r < -180.0f) {
        r += 360.0f;
    }
    return r;
}

}  // namespace ECam
