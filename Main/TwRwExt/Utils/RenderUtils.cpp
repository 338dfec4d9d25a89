/*
 * Tests boxes against frustum planes and measures points against 2D segments, without keeping
 * state between calls. The segment functions chain: ProjectOnSegment gives a position t, LerpPoint
 * turns t into a point, and the closest-point and distance functions combine the two.
 */
#include "TwRwExt/Utils/RenderUtils.h"

#include <cmath>

namespace Kit = Platform::Kit;

namespace TwRw {

bool IsBoxBeyondPlane(const Kit::BBox& box, const Kit::FrustumPlane& plane) {
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) != 0 ? box.sup.x : box.inf.x;
        const float y = (i & 2) != 0 ? box.sup.y : box.inf.y;
        const float z = (i & 4) != 0 ? box.sup.z : box.inf.z;
        // One corner on or before the plane settles the answer, so a box that merely touches the
        // plane is not beyond it.
        if (!(x * plane.normal.x + y * plane.normal.y + z * plane.normal.z > plane.distance)) return false;
    }
    return true;
}

// Conservative: a box outside the frustum but not wholly beyond any single plane still counts as
// inside.
bool IsBoxInFrustum(Kit::Camera* camera, const Kit::BBox& box) {
    const Kit::FrustumPlane* planes = camera->GetFrustumPlanes();
    for (int i = 0; i < 6; ++i)
        if (IsBoxBeyondPlane(box, planes[i])) return false;
    return true;
}

float ProjectOnSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // Guards the divisions below; the limit is a length of 1e-4, and the negated test also catches
    // NaN.
    if (!(lengthSquared >= 1e-8f)) return 0.0f;
    const float length = std::sqrt(lengthSquared);
    float t = ((p.x - a.x) * dx / length + (p.y - a.y) * dy / length) / length;
    if (clamp) {
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    return t;
}

Vec2 LerpPoint(const Vec2& a, const Vec2& b, float t) {
    // Outside 0..1 an end point comes back, so an unclamped t never extrapolates.
    if (t <= 1e-8f) return a;
    if (t >= 0.99999999f) return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Vec2 ClosestPointOnSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b) {
    return LerpPoint(a, b, ProjectOnSegment(clamp, p, a, b));
}

float SquaredDistanceToSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b, float* t) {
    const float at = ProjectOnSegment(clamp, p, a, b);
    if (t != nullptr) *t = at;
    const Vec2 c = LerpPoint(a, b, at);
    return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
}

float SquaredDistanceToSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b) {
    return SquaredDistanceToSegment(clamp, p, a, b, nullptr);
}

float PowFloat(float x, float y) { return static_cast<float>(std::pow(double(x), double(y))); }

int GetBoneLimitForQuality(int quality) {
    if (quality == 1) return 40;
    if (quality == 2) return 56;
    return 24;
}

}  // namespace TwRw
