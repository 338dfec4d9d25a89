/*
 * Computes enclosing volumes of strided point arrays and tests rays against spheres and triangles.
 * The volume functions check their arguments first, read points through BoundsPoint and write
 * results only after the last read, so a rejected call leaves the outputs untouched. The ray tests
 * check no pointers and accept directions of any length.
 */
#include "Platform/Gfx/Math/Bounds.h"

#include <cmath>
#include <cstring>

#include "Platform/Gfx/Math/Vector.h"

namespace Platform::Gfx {
namespace {

Vec3 BoundsPoint(const Vec3* first, uint32_t stride, uint32_t i) {
    Vec3 p;
    // Copying the bytes allows a stride that leaves points unaligned. Widening i first keeps the
    // offset from wrapping at 32 bits: 200,000,000 points of 32 bytes span 6.4e9.
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(first) + size_t{i} * stride, sizeof(p));
    return p;
}

}  // namespace

Result ComputeBoundingBox(const Vec3* first, uint32_t count, uint32_t stride, Vec3* min, Vec3* max) {
    if (first == nullptr || min == nullptr || max == nullptr || count == 0 || stride < sizeof(Vec3)) {
        return E_INVALIDARG;
    }
    // Point 0 seeds both corners, so no sentinel extremes are needed and the loop starts at 1.
    Vec3 lo = BoundsPoint(first, stride, 0), hi = lo;
    for (uint32_t i = 1; i < count; ++i) {
        const Vec3 p = BoundsPoint(first, stride, i);
        Vec3Minimize(&lo, &lo, &p);
        Vec3Maximize(&hi, &hi, &p);
    }
    *min = lo;
    *max = hi;
    return S_OK;
}

Result ComputeBoundingSphere(const Vec3* first, uint32_t count, uint32_t stride, Vec3* centre, float* radius) {
    if (first == nullptr || centre == nullptr || radius == nullptr || count == 0 || stride < sizeof(Vec3)) {
        return E_INVALIDARG;
    }
    // Summing in double keeps small coordinates from being lost in a large running total.
    double sx = 0, sy = 0, sz = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 p = BoundsPoint(first, stride, i);
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    // The mean leans towards clusters: x values 0, 0 and 3 give centre 1 and radius 2.
    const Vec3 c{static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count)};
    float largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 d = BoundsPoint(first, stride, i) - c;
        // Squared distances order the same way as distances, so one square root at the end is
        // enough.
        largest = std::fmax(largest, Vec3LengthSq(&d));
    }
    *centre = c;
    *radius = std::sqrt(largest);
    return S_OK;
}

bool SphereBoundProbe(const Vec3* centre, float radius, const Vec3* position, const Vec3* direction) {
    // Solve |position + t d - centre|^2 = r^2 for t >= 0.
    const Vec3 m = *position - *centre;
    // With the quadratic a t^2 + 2 b t + c = 0, the factor 2 cancels and b * b - a * c decides.
    // Centre 0, radius 1, start z = -3 and direction z = 2 give a = 4, b = -6, c = 8, hence 36 -
    // 32 = 4: a hit.
    const float a = Vec3Dot(direction, direction);
    const float b = Vec3Dot(&m, direction);
    const float c = Vec3Dot(&m, &m) - radius * radius;
    if (c <= 0.0f) return true;  // starts inside
    // From outside, b > 0 means moving away from the centre, and a zero direction never gets
    // there.
    if (b > 0.0f || a == 0.0f) return false;
    return b * b - a * c >= 0.0f;
}

bool IntersectTri(const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* position, const Vec3* direction,
                  float* u, float* v, float* distance) {
    const Vec3 e1 = *p1 - *p0, e2 = *p2 - *p0;
    Vec3 p;
    Vec3Cross(&p, direction, &e2);
    const float det = Vec3Dot(&e1, &p);
    // Zero means the ray is parallel to the triangle's plane or the triangle has no area. Either
    // sign of det passes, which makes the test two-sided.
    if (det == 0.0f) return false;
    const float inverse = 1.0f / det;
    const Vec3 t = *position - *p0;
    const float a = Vec3Dot(&t, &p) * inverse;
    if (a < 0.0f || a > 1.0f) return false;
    Vec3 q;
    Vec3Cross(&q, &t, &e1);
    const float b = Vec3Dot(direction, &q) * inverse;
    if (b < 0.0f || a + b > 1.0f) return false;
    // Counted in lengths of direction, not in world units: a plane 2 units ahead gives 2 for a
    // unit direction and 1 for one twice as long. The outputs are written only on a hit.
    const float d = Vec3Dot(&e2, &q) * inverse;
    if (d < 0.0f) return false;
    if (u != nullptr) *u = a;
    if (v != nullptr) *v = b;
    if (distance != nullptr) *distance = d;
    return true;
}

}  // namespace Platform::Gfx
