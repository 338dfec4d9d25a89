/*
 * Small-vector arithmetic: lengths, products, interpolation, and row vectors multiplied by 4x4
 * matrices, one at a time or over strided arrays. Results are worked out in full before the output
 * is written, which is what lets a vector be transformed in place. The projection pair folds
 * world, view and projection into one matrix, sends the point through the transform that divides
 * by w, and converts between that normalised space and viewport pixels. Nothing is kept between
 * calls.
 */
#include "Platform/Gfx/Math/Vector.h"

#include <cmath>
#include <cstring>

#include "Platform/Gfx/Math/Matrix.h"

namespace Platform::Gfx {

float Vec2Length(const Vec2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
float Vec2Dot(const Vec2* a, const Vec2* b) { return a->x * b->x + a->y * b->y; }

// Divides by the length, so (3, 4) with length 5 becomes (0.6, 0.8). The zero test comes first
// because 0 / 0 would put NaN into both components.
Vec2* Vec2Normalize(Vec2* out, const Vec2* v) {
    const float length = Vec2Length(v);
    if (length == 0.0f) {
        *out = Vec2{0, 0};
    } else {
        *out = Vec2{v->x / length, v->y / length};
    }
    return out;
}

float Vec3LengthSq(const Vec3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float Vec3Length(const Vec3* v) { return std::sqrt(Vec3LengthSq(v)); }
float Vec3Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The whole product is built as a temporary before the assignment, so `out` may be `a` or `b`. The
// order of operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives
// (0,0,-1).
Vec3* Vec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
    *out = Vec3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

Vec3* Vec3Normalize(Vec3* out, const Vec3* v) {
    const float length = Vec3Length(v);
    if (length == 0.0f) {
        *out = Vec3{0, 0, 0};
    } else {
        *out = Vec3{v->x / length, v->y / length, v->z / length};
    }
    return out;
}

// `t` is not clamped: between 0 and 3, t = 2 gives 6, an extrapolation past `b`.
Vec3* Vec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t) {
    *out = Vec3{a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), a->z + t * (b->z - a->z)};
    return out;
}

// std::fmin answers the other operand when one is NaN, so a NaN coordinate does not spread into a
// running minimum; Vec3Maximize behaves alike through std::fmax.
Vec3* Vec3Minimize(Vec3* out, const Vec3* a, const Vec3* b) {
    *out = Vec3{std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z)};
    return out;
}

Vec3* Vec3Maximize(Vec3* out, const Vec3* a, const Vec3* b) {
    *out = Vec3{std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z)};
    return out;
}

// Each component is the dot product of the point with one matrix column. Row 3 is added unscaled
// because the point's w is taken as 1, and that row holds the translation.
Vec4* Vec3Transform(Vec4* out, const Vec3* v, const Matrix* m) {
    const Vec3 p = *v;
    *out = Vec4{p.x * m->m[0][0] + p.y * m->m[1][0] + p.z * m->m[2][0] + m->m[3][0],
                p.x * m->m[0][1] + p.y * m->m[1][1] + p.z * m->m[2][1] + m->m[3][1],
                p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2] + m->m[3][2],
                p.x * m->m[0][3] + p.y * m->m[1][3] + p.z * m->m[2][3] + m->m[3][3]};
    return out;
}

// The divide is what makes perspective work: x = 5 with w = 10 lands at 0.5. Points must not lie
// where w is 0, since the quotients would then be infinite or NaN.
Vec3* Vec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m) {
    Vec4 h;
    Vec3Transform(&h, v, m);
    *out = Vec3{h.x / h.w, h.y / h.w, h.z / h.w};
    return out;
}

// Row 3 is left out, so translation has no effect. The result is not normalised: a scaling by 2
// returns a direction twice as long.
Vec3* Vec3TransformNormal(Vec3* out, const Vec3* v, const Matrix* m) {
    const Vec3 p = *v;
    *out = Vec3{p.x * m->m[0][0] + p.y * m->m[1][0] + p.z * m->m[2][0],
                p.x * m->m[0][1] + p.y * m->m[1][1] + p.z * m->m[2][1],
                p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2]};
    return out;
}

namespace {

// Applies `transform` to `count` points `inStride` bytes apart, writing them
// `outStride` bytes apart.  Points are copied through memcpy: strided arrays
// need not be aligned.
template <class Transform>
void VectorTransformStrided(Vec3* out, uint32_t outStride, const Vec3* in, uint32_t inStride, uint32_t count,
                            Transform&& transform) {
    const uint8_t* source = reinterpret_cast<const uint8_t*>(in);
    uint8_t* target = reinterpret_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        // Widening `i` to size_t before multiplying keeps the byte offset from wrapping at 32 bits
        // on 64-bit platforms.
        std::memcpy(p, source + size_t{i} * inStride, sizeof(p));
        float r[3];
        transform(p, r);
        // Just the 12 bytes of the point are written, so other vertex data lying between the
        // points survives.
        std::memcpy(target + size_t{i} * outStride, r, sizeof(r));
    }
}

}  // namespace

Vec3* Vec3TransformCoordArray(Vec3* out, uint32_t outStride, const Vec3* in, uint32_t inStride, const Matrix* m,
                              uint32_t count) {
    // The loop works from its own copy of the matrix, so writing the points cannot change it
    // halfway through.
    const Matrix a = *m;
    VectorTransformStrided(out, outStride, in, inStride, count, [&a](const float* p, float* r) {
        const float x = p[0] * a.m[0][0] + p[1] * a.m[1][0] + p[2] * a.m[2][0] + a.m[3][0];
        const float y = p[0] * a.m[0][1] + p[1] * a.m[1][1] + p[2] * a.m[2][1] + a.m[3][1];
        const float z = p[0] * a.m[0][2] + p[1] * a.m[1][2] + p[2] * a.m[2][2] + a.m[3][2];
        const float w = p[0] * a.m[0][3] + p[1] * a.m[1][3] + p[2] * a.m[2][3] + a.m[3][3];
        r[0] = x / w;
        r[1] = y / w;
        r[2] = z / w;
    });
    return out;
}

Vec3* Vec3TransformNormalArray(Vec3* out, uint32_t outStride, const Vec3* in, uint32_t inStride, const Matrix* m,
                               uint32_t count) {
    const Matrix a = *m;
    VectorTransformStrided(out, outStride, in, inStride, count, [&a](const float* p, float* r) {
        for (int c = 0; c < 3; ++c) r[c] = p[0] * a.m[0][c] + p[1] * a.m[1][c] + p[2] * a.m[2][c];
    });
    return out;
}

namespace {

// Row vectors meet the leftmost matrix first, hence world, then view, then projection. A null
// matrix is skipped, which equals multiplying by identity. The products are formed in place, so
// MatrixMultiply has to accept its output as an input.
Matrix VectorCombined(const Matrix* projection, const Matrix* view, const Matrix* world) {
    Matrix m;
    MatrixIdentity(&m);
    if (world != nullptr) m = *world;
    if (view != nullptr) MatrixMultiply(&m, &m, view);
    if (projection != nullptr) MatrixMultiply(&m, &m, projection);
    return m;
}

}  // namespace

Vec3* Vec3Project(Vec3* out, const Vec3* v, const Viewport* viewport, const Matrix* projection, const Matrix* view,
                  const Matrix* world) {
    const Matrix m = VectorCombined(projection, view, world);
    Vec3 clip;
    Vec3TransformCoord(&clip, v, &m);
    if (viewport != nullptr) {
        // Normalised -1..1 becomes pixels: x = 0 in a 640-wide viewport at X = 0 gives (1 + 0) *
        // 640 * 0.5 = 320. The y line subtracts instead, because pixel rows grow downwards.
        clip.x = static_cast<float>(viewport->X) + (1.0f + clip.x) * static_cast<float>(viewport->Width) * 0.5f;
        clip.y = static_cast<float>(viewport->Y) + (1.0f - clip.y) * static_cast<float>(viewport->Height) * 0.5f;
        clip.z = viewport->MinZ + clip.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = clip;
    return out;
}

Vec3* Vec3Unproject(Vec3* out, const Vec3* v, const Viewport* viewport, const Matrix* projection,
                    const Matrix* view, const Matrix* world) {
    Matrix m = VectorCombined(projection, view, world);
    // Returning here leaves `out` untouched.
    if (MatrixInverse(&m, nullptr, &m) == nullptr) return nullptr;
    Vec3 clip = *v;
    if (viewport != nullptr) {
        // Undoes the viewport step of Vec3Project: pixel 480 of 640 gives 2 * 480 / 640 - 1 = 0.5.
        // Width, Height and the depth range must be non-zero, as each is a divisor.
        clip.x = 2.0f * (clip.x - static_cast<float>(viewport->X)) / static_cast<float>(viewport->Width) - 1.0f;
        clip.y = 1.0f - 2.0f * (clip.y - static_cast<float>(viewport->Y)) / static_cast<float>(viewport->Height);
        clip.z = (clip.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    Vec3TransformCoord(out, &clip, &m);
    return out;
}

float Vec4Dot(const Vec4* a, const Vec4* b) { return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w; }

// All four components count towards the length, w included: (0, 0, 3, 4) becomes (0, 0, 0.6, 0.8).
Vec4* Vec4Normalize(Vec4* out, const Vec4* v) {
    const float length = std::sqrt(Vec4Dot(v, v));
    if (length == 0.0f) {
        *out = Vec4{0, 0, 0, 0};
    } else {
        *out = Vec4{v->x / length, v->y / length, v->z / length, v->w / length};
    }
    return out;
}

Vec4* Vec4Transform(Vec4* out, const Vec4* v, const Matrix* m) {
    const Vec4 p = *v;
    float r[4];
    // The vector's own w weighs row 3, so w = 0 drops the translation and w = 1 applies it in
    // full.
    for (int c = 0; c < 4; ++c) r[c] = p.x * m->m[0][c] + p.y * m->m[1][c] + p.z * m->m[2][c] + p.w * m->m[3][c];
    *out = Vec4{r[0], r[1], r[2], r[3]};
    return out;
}

}  // namespace Platform::Gfx
