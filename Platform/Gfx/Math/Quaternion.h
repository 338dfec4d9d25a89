#pragma once
// Quaternion functions (rotations that match the matrix functions).

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {

Quat* QuaternionIdentity(Quat* out);
// Rotation by `angle` radians about `axis` (normalised first).
Quat* QuaternionRotationAxis(Quat* out, const Vec3* axis, float angle);
Quat* QuaternionRotationYawPitchRoll(Quat* out, float yaw, float pitch, float roll);
// The rotation part of a matrix without scaling.
Quat* QuaternionRotationMatrix(Quat* out, const Matrix* m);
// The rotation of `a` followed by that of `b`.
Quat* QuaternionMultiply(Quat* out, const Quat* a, const Quat* b);
Quat* QuaternionNormalize(Quat* out, const Quat* q);
float QuaternionDot(const Quat* a, const Quat* b);
// Spherical interpolation along the shorter arc; t = 0 gives a, 1 gives b.
Quat* QuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t);

}  // namespace Platform::Gfx
