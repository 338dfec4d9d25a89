#pragma once
// The geometry of the shadow map's focus body: the box around a point list
// and its six inward face planes, the projection of a point along the
// light onto the box's top, the inverse of view x projection, and three
// small point-list operations of the body's convex clipper.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

// A plane a x + b y + c z + d; a point is on its inner side while the
// value is positive.
struct SClipPlane {
    Platform::Gfx::Vec3 Normal;
    float D;
    float Value(const Platform::Gfx::Vec3& p) const { return Normal.x * p.x + Normal.y * p.y + Normal.z * p.z + D; }
};

struct SFocusBox {
    Platform::Gfx::Vec3 Min{}, Max{};
};

// The box around the points; false (no box) for an empty list.
bool BoxFromPoints(const std::vector<Platform::Gfx::Vec3>& points, SFocusBox& box);
// Face i, normal into the box: 0 .. 2 the minimum x, y, z faces, 3 .. 5
// the maximum ones.
SClipPlane BoxFacePlane(const SFocusBox& box, int i);
// Moves Q along the line from P to the last face plane it meets above P
// (for a line that is not horizontal: the box's top); false for P at or
// above the top (within 1e-6) or when no face moves it.
bool ProjectAlongRayToBox(const SFocusBox& box, const Platform::Gfx::Vec3& p, const Platform::Gfx::Vec3& q,
                          Platform::Gfx::Vec3& out);
// The inverse of view x projection; false when it cannot be inverted.
bool StoreInverseViewProjection(const Platform::Gfx::Matrix& view, const Platform::Gfx::Matrix& projection,
                                Platform::Gfx::Matrix& inverse);
// From the end, the first polygon of exactly two points at index i gives
// i + 1; 0 when there is none.
uint32_t CountThroughLastSegment(const std::vector<std::vector<Platform::Gfx::Vec3>>& polygons);
// The first point within squared distance 0.01 of p (strictly).
bool FindPointNear(const std::vector<Platform::Gfx::Vec3>& points, const Platform::Gfx::Vec3& p, size_t& index);
// flags[k] = the point's plane value is negative (outside); the flags
// must be sized to the points.
void ClassifyPointsByPlane(const std::vector<Platform::Gfx::Vec3>& points, const SClipPlane& plane,
                           std::vector<bool>& flags);

}  // namespace ED
