/*
 * Builds planes, transforms them and measures points and lines against them. PlaneFromPoints ends
 * in PlaneFromPointNormal, and PlaneIntersectLine combines the two dot products.
 */
#include "Platform/Gfx/Math/Plane.h"

#include <cmath>

#include "Platform/Gfx/Math/Vector.h"

namespace Platform::Gfx {

// The normal is stored at its given length, so PlaneDotCoord yields true distances only for a unit
// normal.
Plane* PlaneFromPointNormal(Plane* out, const Vec3* point, const Vec3* normal) {
    *out = Plane{normal->x, normal->y, normal->z, -Vec3Dot(point, normal)};
    return out;
}

Plane* PlaneFromPoints(Plane* out, const Vec3* p0, const Vec3* p1, const Vec3* p2) {
    const Vec3 e1 = *p1 - *p0, e2 = *p2 - *p0;
    Vec3 n;
    // Winding picks the side: (0,0,0), (1,0,0), (0,1,0) give +z, and swapping the last two gives
    // -z. Points on one line define no normal.
    Vec3Cross(&n, &e1, &e2);
    Vec3Normalize(&n, &n);
    return PlaneFromPointNormal(out, p0, &n);
}

Plane* PlaneNormalize(Plane* out, const Plane* p) {
    const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    // d is divided along with the normal, so the plane stays put: (0, 0, 2, -6) becomes (0, 0, 1,
    // -3). A zero normal yields all zeros instead of a division by zero.
    if (length == 0.0f) {
        *out = Plane{0, 0, 0, 0};
    } else {
        *out = Plane{p->a / length, p->b / length, p->c / length, p->d / length};
    }
    return out;
}

Plane* PlaneTransform(Plane* out, const Plane* p, const Matrix* m) {
    const Plane q = *p;
    float r[4];
    // Row 3 enters through d. Scaling can change the normal's length, and it is not restored here.
    for (int c = 0; c < 4; ++c) r[c] = q.a * m->m[0][c] + q.b * m->m[1][c] + q.c * m->m[2][c] + q.d * m->m[3][c];
    *out = Plane{r[0], r[1], r[2], r[3]};
    return out;
}

float PlaneDotCoord(const Plane* p, const Vec3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
float PlaneDotNormal(const Plane* p, const Vec3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

Vec3* PlaneIntersectLine(Vec3* out, const Plane* p, const Vec3* v1, const Vec3* v2) {
    const Vec3 direction = *v2 - *v1;
    const float denominator = PlaneDotNormal(p, &direction);
    // Also taken when v1 equals v2; out is left untouched.
    if (denominator == 0.0f) return nullptr;
    // For the plane y = 2 and a line from y = 0 to y = 4, t = 2 / 4 = 0.5.
    const float t = -PlaneDotCoord(p, v1) / denominator;
    *out = *v1 + direction * t;
    return out;
}

}  // namespace Platform::Gfx
