/*
 * Builds the matrices that map the world into a shadow map, bending the map with a perspective so
 * that more of it goes to what lies near the viewer. ComputeLightSpace first has ComputeFocusBody
 * turn the view frustum into a convex body, clip it to the casters' box and extend it towards the
 * light. It then fits an orthographic or a warped projection around the resulting points. The
 * clipper works on a list of polygons: each plane trims the faces, and the cut edges are chained
 * into a new face that closes the hole. No state is kept between calls.
 */
#include "EDisplay/Services/Shadows/LightSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"

namespace ED {

namespace Gfx = Platform::Gfx;
using Gfx::Vec3;

namespace {

// Starts inside out, so the first Add sets both corners. With no points it stays that way, with
// Min above Max.
struct SLightBox {
    Vec3 Min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 Max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
    void Add(const Vec3& p) {
        Min = {std::min(Min.x, p.x), std::min(Min.y, p.y), std::min(Min.z, p.z)};
        Max = {std::max(Max.x, p.x), std::max(Max.y, p.y), std::max(Max.z, p.z)};
    }
};

SLightBox BoxOf(const std::vector<Vec3>& points, const Gfx::Matrix* through = nullptr) {
    SLightBox box;
    for (const Vec3& p : points) {
        if (through == nullptr) {
            box.Add(p);
            continue;
        }
        Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, through);
        box.Add(q);
    }
    return box;
}

Vec3 LightCross(const Vec3& a, const Vec3& b) {
    Vec3 out;
    Gfx::Vec3Cross(&out, &a, &b);
    return out;
}

// A vector of length zero comes back unchanged instead of being divided by its length.
Vec3 LightNormalised(const Vec3& v) {
    Vec3 out = v;
    if (Gfx::Vec3Length(&v) > 0.0f) Gfx::Vec3Normalize(&out, &v);
    return out;
}

// Values of 3 and -1 give t = 3 / 4, three quarters of the way from p to q. Callers pass ends on
// different sides of the plane, so the divisor is not zero.
Vec3 Intersection(const Vec3& p, const Vec3& q, float vp, float vq) {
    const float t = vp / (vp - vq);
    return p + (q - p) * t;
}

Gfx::Matrix Multiply(const Gfx::Matrix& a, const Gfx::Matrix& b) {
    Gfx::Matrix out;
    Gfx::MatrixMultiply(&out, &a, &b);
    return out;
}

Gfx::Matrix OrthoOfBox(const SLightBox& box) {
    Gfx::Matrix out;
    Gfx::MatrixOrthoOffCenterLH(&out, box.Min.x, box.Max.x, box.Min.y, box.Max.y, box.Min.z, box.Max.z);
    return out;
}

// The maxima come first, then the minima; readers of Bounds depend on this order.
std::array<float, 6> BoundsOf(const SLightBox& box) {
    return {box.Max.x, box.Max.y, box.Max.z, box.Min.x, box.Min.y, box.Min.z};
}

}  // namespace

std::array<SClipPlane, 6> BoxClipPlanes(const Vec3& minimum, const Vec3& maximum) {
    const SFocusBox box{minimum, maximum};
    std::array<SClipPlane, 6> planes{};
    for (int i = 0; i < 6; ++i) planes[static_cast<size_t>(i)] = BoxFacePlane(box, i);
    return planes;
}

SLightBody ViewBody(const Gfx::Matrix& view, const Gfx::Matrix& projection) {
    Gfx::Matrix inverse;
    // An empty body is the failure result; ComputeLightSpace then falls back to the caster points.
    if (!StoreInverseViewProjection(view, projection, inverse)) return {};
    // The corners of clip space, with x and y in -1..1 and depth in 0..1. The inverse matrix takes
    // them back to the world.
    const Vec3 corners[8] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                             {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    Vec3 world[8];
    for (int i = 0; i < 8; ++i) Gfx::Vec3TransformCoord(&world[i], &corners[i], &inverse);
    // Neighbouring faces run along their shared edge in opposite directions, so the winding is the
    // same all round the body.
    constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    SLightBody body;
    for (const auto& face : kFaces) body.push_back({world[face[0]], world[face[1]], world[face[2]], world[face[3]]});
    return body;
}

// Joins loose cut edges end to end into one polygon. Edges C-A, A-B and B-C chain to C, A, B, C,
// and the repeated C is then removed. The last cut must have two points, which ClipBodyByPlane
// ensures before calling.
SLightPolygon ChainCuts(std::vector<SLightPolygon> cuts) {
    if (cuts.size() <= 2) return {};
    SLightPolygon chain = {cuts.back()[0], cuts.back()[1]};
    for (;;) {
        // The cut just used goes.
        cuts.pop_back();
        bool found = false;
        while (!cuts.empty() && !found) {
            for (size_t i = cuts.size(); i-- > 0;) {
                const SLightPolygon& cut = cuts[i];
                size_t match = 0;
                if (cut.size() != 2 || !FindPointNear(cut, chain.back(), match)) continue;
                const Vec3 other = match == 0 ? cut[1] : cut[0];
                // Moves the used cut to the back, where the pop at the top of the loop removes it,
                // and keeps the order of the others.
                std::rotate(cuts.begin() + static_cast<std::ptrdiff_t>(i), cuts.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            cuts.end());
                chain.push_back(other);
                found = true;
                break;
            }
            // No cut goes on from here: the last one is dropped and the
            // search runs again.
            if (!found) cuts.pop_back();
        }
        if (!found) break;
    }
    // The last point returned to the start.
    chain.pop_back();
    // Fewer than three points enclose no area, so the result is empty; the next clip drops such a
    // polygon.
    if (chain.size() <= 2) chain.clear();
    return chain;
}

// Keeps the part of the body on the plane's inner side. A triangle with one corner outside becomes
// a quadrilateral, and its two new points form one cut edge for the closing face.
void ClipBodyByPlane(SLightBody& body, const SClipPlane& plane) {
    SLightBody clipped;
    std::vector<SLightPolygon> cuts;
    for (const SLightPolygon& polygon : body) {
        if (polygon.size() < 3) {
            if (!polygon.empty()) clipped.push_back(polygon);
            continue;
        }
        SLightPolygon kept, cut;
        const size_t n = polygon.size();
        std::vector<bool> outside(n);
        ClassifyPointsByPlane(polygon, plane, outside);
        for (size_t k = 0; k < n; ++k) {
            const Vec3& p = polygon[k];
            const Vec3& q = polygon[(k + 1) % n];
            const float vp = plane.Value(p), vq = plane.Value(q);
            const bool pIn = !outside[k], qIn = !outside[(k + 1) % n];
            if (pIn && qIn) {
                kept.push_back(q);
            } else if (pIn) {
                // The edge leaves the inner side: the crossing belongs both to the trimmed polygon
                // and to the cut. An edge that comes back in also adds its end point.
                const Vec3 h = Intersection(p, q, vp, vq);
                kept.push_back(h);
                cut.push_back(h);
            } else if (qIn) {
                const Vec3 h = Intersection(p, q, vp, vq);
                kept.push_back(h);
                cut.push_back(h);
                kept.push_back(q);
            }
        }
        // A polygon wholly outside vanishes and leaves no cut.
        if (kept.empty()) continue;
        clipped.push_back(std::move(kept));
        cuts.push_back(std::move(cut));
    }
    // Drops trailing entries that are not two-point segments, so ChainCuts can start from the last
    // one. At least three are needed to close a face.
    cuts.resize(CountThroughLastSegment(cuts));
    if (cuts.size() > 2) clipped.push_back(ChainCuts(std::move(cuts)));
    body = std::move(clipped);
}

std::vector<Vec3> ComputeFocusBody(const std::vector<Vec3>& points, const Vec3& light, const Gfx::Matrix& view,
                                   const Gfx::Matrix& projection) {
    SLightBody body = ViewBody(view, projection);
    SFocusBox box;
    // Without casters the view body is returned unclipped and no rays are cast, since there is no
    // box to clip or to hit.
    const bool casters = BoxFromPoints(points, box);
    if (casters) {
        for (int i = 0; i < 6; ++i) ClipBodyByPlane(body, BoxFacePlane(box, i));
    }
    std::vector<Vec3> result;
    for (const SLightPolygon& polygon : body) result.insert(result.end(), polygon.begin(), polygon.end());
    if (!casters) return result;
    // Towards the light, each point's ray leaves the box: casters there
    // throw their shadow onto the point.
    const size_t count = result.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, because push_back may reallocate the vector. The count is taken beforehand, so
        // added points are not projected again.
        const Vec3 p = result[i];
        Vec3 top;
        if (ProjectAlongRayToBox(box, p, p - light * 1e10f, top)) result.push_back(top);
    }
    return result;
}

SLightSpace ComputeLightSpace(const SLightSpaceInputs& in, const std::vector<Vec3>& points) {
    SLightSpace out;
    // 1
    const Vec3 l = LightNormalised(in.LightDirection);
    const Vec3 v = LightNormalised(in.ViewDirection);
    const float c = Gfx::Vec3Dot(&v, &l);
    // 2: looking along the light, a plain orthographic map.
    if (std::fabs(1.0f - std::fabs(c)) < 1e-6f) {
        // Near |c| = 1 the cross products below shrink to nothing and the sine used as a divisor
        // goes to 0, so this case has to leave before them.
        out.Uniform = true;
        const Vec3 target = in.LightPosition + l;
        Gfx::MatrixLookAtLH(&out.View, &in.LightPosition, &target, &in.LightUp);
        const SLightBox box = BoxOf(points, &out.View);
        out.Bounds = BoundsOf(box);
        out.Projection = OrthoOfBox(box);
        return out;
    }
    // 3
    std::vector<Vec3> body = ComputeFocusBody(points, l, in.DeviceView, in.DeviceProjection);
    if (body.empty()) body = points;
    // 4: the basis across the light, towards the view.
    const Vec3 left = LightNormalised(LightCross(v, -l));
    // Works out to v - l * c, scaled to length 1: the view direction with its part along the light
    // removed.
    const Vec3 up = LightNormalised(LightCross(-l, left));
    Gfx::Matrix lightView;
    const Vec3 target = in.ViewPosition + l;
    Gfx::MatrixLookAtLH(&lightView, &in.ViewPosition, &target, &up);
    Gfx::Matrix basis;
    Gfx::MatrixIdentity(&basis);
    const Vec3 columns[3] = {left, -l, up};
    // The axes go into columns because points are row vectors: the transformed x, y and z are the
    // dot products with left, -l and up.
    for (int column = 0; column < 3; ++column) {
        basis.m[0][column] = columns[column].x;
        basis.m[1][column] = columns[column].y;
        basis.m[2][column] = columns[column].z;
    }
    // 5: the near distance of the perspective.
    const SLightBox viewBox = BoxOf(body, &lightView);
    // The sine of the angle between view and light: c = 0.6 gives 0.8. The max keeps rounding from
    // passing a negative number to sqrt.
    const float sine = std::sqrt(std::max(1.0f - c * c, 0.0f));
    const float depth = std::fabs(viewBox.Max.y - viewBox.Min.y);
    const float zNear = in.NearPlane / sine;
    const float zFar = zNear + depth * sine;
    // With a near plane of 1, a sine of 1 and a depth of 8, zNear is 1, zFar is 9 and the result
    // is 1 + 3 = 4. A larger value pushes the apex back and weakens the warp.
    const float nearOptimal = (zNear + std::sqrt(zNear * zFar)) / sine;
    // 6: the perspective's apex behind the body.
    const SLightBox basisBox = BoxOf(body, &basis);
    // Centred on the body in x and y and set back in z, so the body's nearest point lies at depth
    // nearOptimal from the apex.
    const Vec3 centre{(basisBox.Min.x + basisBox.Max.x) * 0.5f, (basisBox.Min.y + basisBox.Max.y) * 0.5f,
                      basisBox.Min.z - nearOptimal};
    float ax = 0.0f, ay = 0.0f, zMax = 0.0f;
    for (const Vec3& p : body) {
        Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, &basis);
        q = q - centre;
        // A point level with the apex or behind it has no usable slope and would spoil the maxima.
        if (q.z <= 0.0f) continue;
        ax = std::max(ax, std::fabs(q.x / q.z));
        ay = std::max(ay, std::fabs(q.y / q.z));
        zMax = std::max(zMax, q.z);
    }
    // A flat or empty spread still gives a perspective that can be inverted.
    ax = std::max(ax, 1e-6f);
    ay = std::max(ay, 1e-6f);
    // Keeps the far plane strictly beyond the near one.
    zMax = std::max(zMax, nearOptimal * 1.0001f + 1e-3f);
    // 7
    Gfx::Matrix perspective, translation;
    // The size is measured at the near plane, so the steepest slope lands on the edge: near 4 and
    // ax 0.5 give a width of 4, and x = 2 at z = 4 maps to 1.
    Gfx::MatrixPerspectiveLH(&perspective, 2.0f * nearOptimal * ax, 2.0f * nearOptimal * ay, nearOptimal, zMax);
    Gfx::MatrixTranslation(&translation, -centre.x, -centre.y, -centre.z);
    Gfx::Matrix swap{};
    // Exchanges the axes after the perspective: the new y is depth - 0.5, and the new z is 1.5 -
    // y, which grows away from the light as a shadow depth must.
    swap.m[0][0] = 1.0f;
    swap.m[1][2] = -1.0f;
    swap.m[2][1] = 1.0f;
    swap.m[3][1] = -0.5f;
    swap.m[3][2] = 1.5f;
    swap.m[3][3] = 1.0f;
    Gfx::Matrix lispsm = Multiply(Multiply(Multiply(basis, translation), perspective), swap);
    // 8: the body's x and y onto [-1, 1].
    const SLightBox fitted = BoxOf(body, &lispsm);
    const float minX = std::clamp(fitted.Min.x, -1.0f, 1.0f), maxX = std::clamp(fitted.Max.x, -1.0f, 1.0f);
    const float minY = std::clamp(fitted.Min.y, -1.0f, 1.0f), maxY = std::clamp(fitted.Max.y, -1.0f, 1.0f);
    const float dx = maxX - minX, dy = maxY - minY;
    // Skipped for an extent close to zero, which would make the scale explode.
    if (dx > 1e-6f && dy > 1e-6f) {
        Gfx::Matrix fit;
        Gfx::MatrixIdentity(&fit);
        fit.m[0][0] = 2.0f / dx;
        fit.m[1][1] = 2.0f / dy;
        // Scale and offset take the minimum to -1 and the maximum to 1: for -0.5 and 0.3, dy is
        // 0.8, the scale 2.5 and the offset 0.25.
        fit.m[3][0] = -(minX + maxX) / dx;
        fit.m[3][1] = -(minY + maxY) / dy;
        lispsm = Multiply(lispsm, fit);
    }
    // 9
    out.View = lispsm;
    // Measured again because the fit changed the matrix; Bounds and Projection must describe the
    // space of the final View.
    const SLightBox box = BoxOf(body, &out.View);
    out.Bounds = BoundsOf(box);
    out.Projection = OrthoOfBox(box);
    return out;
}

}  // namespace ED
