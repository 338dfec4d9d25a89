#pragma once
// Bounds and ray probes.

#include <cstdint>

#include "Platform/Common/Result.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {

// Over `count` points `stride` bytes apart (at least 12).  E_INVALIDARG for
// null pointers or a zero count.
Result ComputeBoundingBox(const Vec3* first, uint32_t count, uint32_t stride, Vec3* min, Vec3* max);
// Centre: the mean of the points; radius: the largest distance from it.
Result ComputeBoundingSphere(const Vec3* first, uint32_t count, uint32_t stride, Vec3* centre, float* radius);

// Whether the ray (from `position` along `direction`) meets the sphere in
// front of its start or at it.
bool SphereBoundProbe(const Vec3* centre, float radius, const Vec3* position, const Vec3* direction);
// Whether the ray meets the triangle (either side).  The hit point is
// p0 + u (p1 - p0) + v (p2 - p0) = position + distance * direction.
bool IntersectTri(const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* position, const Vec3* direction,
                  float* u, float* v, float* distance);

}  // namespace Platform::Gfx
