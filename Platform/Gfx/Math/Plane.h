#pragma once
// Planes a*x + b*y + c*z + d = 0 (normal (a, b, c)).

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {

Plane* PlaneFromPointNormal(Plane* out, const Vec3* point, const Vec3* normal);
Plane* PlaneFromPoints(Plane* out, const Vec3* p0, const Vec3* p1, const Vec3* p2);
// Scales the plane so that its normal has length 1.
Plane* PlaneNormalize(Plane* out, const Plane* p);
// The plane as a row vector times `m`; pass the inverse transpose of the
// transformation the points undergo.
Plane* PlaneTransform(Plane* out, const Plane* p, const Matrix* m);
float PlaneDotCoord(const Plane* p, const Vec3* v);   // a x + b y + c z + d
float PlaneDotNormal(const Plane* p, const Vec3* v);  // a x + b y + c z
// Where the line through v1 and v2 (not only the segment) meets the plane;
// null when the line is parallel to it.
Vec3* PlaneIntersectLine(Vec3* out, const Plane* p, const Vec3* v1, const Vec3* v2);

}  // namespace Platform::Gfx
