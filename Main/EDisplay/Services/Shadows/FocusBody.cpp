/*
 * Box, plane and point-list arithmetic for building the shadow focus body. A point list becomes a
 * box, the box gives six inward planes, and those planes serve both to clip a body and to find
 * where a ray towards the light leaves the box. The functions share no state. Where a box, a point
 * or an index is searched for, a false result leaves the output argument untouched.
 */
#include "EDisplay/Services/Shadows/FocusBody.h"

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"

namespace ED {

namespace Gfx = Platform::Gfx;
using Gfx::Vec3;

bool BoxFromPoints(const std::vector<Vec3>& points, SFocusBox& box) {
    if (points.empty()) return false;
    // Starting from a real point needs no sentinel values; a single point gives a box of zero
    // size.
    box.Min = box.Max = points.front();
    for (size_t k = 1; k < points.size(); ++k) {
        const Vec3& p = points[k];
        if (p.x < box.Min.x) box.Min.x = p.x;
        if (p.y < box.Min.y) box.Min.y = p.y;
        if (p.z < box.Min.z) box.Min.z = p.z;
        if (p.x > box.Max.x) box.Max.x = p.x;
        if (p.y > box.Max.y) box.Max.y = p.y;
        if (p.z > box.Max.z) box.Max.z = p.z;
    }
    return true;
}

SClipPlane BoxFacePlane(const SFocusBox& box, int i) {
    switch (i) {
        // The value is the distance inwards: with Min.x = 2, a point at x = 5 gives 5 - 2 = 3.
        case 0: return {{1, 0, 0}, -box.Min.x};
        case 1: return {{0, 1, 0}, -box.Min.y};
        case 2: return {{0, 0, 1}, -box.Min.z};
        case 3: return {{-1, 0, 0}, box.Max.x};
        case 4: return {{0, -1, 0}, box.Max.y};
        default: return {{0, 0, -1}, box.Max.z};
    }
}

bool ProjectAlongRayToBox(const SFocusBox& box, const Vec3& p, const Vec3& q, Vec3& out) {
    // Written as a negation so that a NaN height is refused as well.
    if (!(p.z < box.Max.z - 1e-6f)) return false;
    Vec3 r = q;
    bool found = false;
    for (int i = 0; i < 6; ++i) {
        const SClipPlane plane = BoxFacePlane(box, i);
        if (!(plane.Value(p) > 0.0f)) continue;
        const Vec3 direction = r - p;
        const float along = Gfx::Vec3Dot(&plane.Normal, &direction);
        if (along == 0.0f) continue;  // parallel: no intersection
        // Solves value + t * along = 0. With P at z = 2, the top at 10 and a direction of 4
        // upwards, t = 8 / 4 = 2 and h.z = 10.
        const Vec3 h = p + direction * (-plane.Value(p) / along);
        if (!(p.z < h.z)) continue;
        // Later faces overwrite earlier hits, and the top face is tested last, so it wins for a
        // line that is not horizontal.
        r = h;
        found = true;
    }
    if (found) out = r;
    return found;
}

bool StoreInverseViewProjection(const Gfx::Matrix& view, const Gfx::Matrix& projection, Gfx::Matrix& inverse) {
    Gfx::Matrix clip;
    Gfx::MatrixMultiply(&clip, &view, &projection);
    return Gfx::MatrixInverse(&inverse, nullptr, &clip) != nullptr;
}

uint32_t CountThroughLastSegment(const std::vector<std::vector<Vec3>>& polygons) {
    for (size_t i = polygons.size(); i-- > 0;) {
        // Sizes 2, 0, 2, 0 give 3: resizing to that leaves a segment at the end.
        if (polygons[i].size() == 2) return static_cast<uint32_t>(i + 1);
    }
    return 0;
}

bool FindPointNear(const std::vector<Vec3>& points, const Vec3& p, size_t& index) {
    for (size_t k = 0; k < points.size(); ++k) {
        const Vec3 d = points[k] - p;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f) {
            index = k;
            return true;
        }
    }
    return false;
}

void ClassifyPointsByPlane(const std::vector<Vec3>& points, const SClipPlane& plane, std::vector<bool>& flags) {
    // A point exactly on the plane has the value 0 and counts as inside.
    for (size_t k = 0; k < points.size() && k < flags.size(); ++k) flags[k] = plane.Value(points[k]) < 0.0f;
}

}  // namespace ED
