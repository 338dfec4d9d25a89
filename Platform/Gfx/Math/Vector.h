#pragma once
// Vector functions.  Each takes its output first and answers it (so calls
// nest as engine code writes them); output and input may be the same object.

#include <cstdint>

#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

float Vec2Length(const Vec2* v);
float Vec2Dot(const Vec2* a, const Vec2* b);
// A zero vector stays zero.
Vec2* Vec2Normalize(Vec2* out, const Vec2* v);

float Vec3Length(const Vec3* v);
float Vec3LengthSq(const Vec3* v);
float Vec3Dot(const Vec3* a, const Vec3* b);
Vec3* Vec3Cross(Vec3* out, const Vec3* a, const Vec3* b);
// A zero vector stays zero.
Vec3* Vec3Normalize(Vec3* out, const Vec3* v);
Vec3* Vec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t);
Vec3* Vec3Minimize(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* Vec3Maximize(Vec3* out, const Vec3* a, const Vec3* b);

// (x, y, z, 1) * M.
Vec4* Vec3Transform(Vec4* out, const Vec3* v, const Matrix* m);
// (x, y, z, 1) * M divided by its w.
Vec3* Vec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m);
// (x, y, z, 0) * M: directions and normals (pass the inverse transpose for
// normals under non-uniform scaling).
Vec3* Vec3TransformNormal(Vec3* out, const Vec3* v, const Matrix* m);
// Vec3TransformCoord over `count` points; strides in bytes (at least 12).
Vec3* Vec3TransformCoordArray(Vec3* out, uint32_t outStride, const Vec3* in, uint32_t inStride, const Matrix* m,
                              uint32_t count);
Vec3* Vec3TransformNormalArray(Vec3* out, uint32_t outStride, const Vec3* in, uint32_t inStride, const Matrix* m,
                               uint32_t count);
// Object space to viewport pixels (x, y) and viewport depth (z); any matrix
// may be null (identity).
Vec3* Vec3Project(Vec3* out, const Vec3* v, const Viewport* viewport, const Matrix* projection, const Matrix* view,
                  const Matrix* world);
// The inverse of Vec3Project; null when the combined matrix is singular.
Vec3* Vec3Unproject(Vec3* out, const Vec3* v, const Viewport* viewport, const Matrix* projection,
                    const Matrix* view, const Matrix* world);

float Vec4Dot(const Vec4* a, const Vec4* b);
Vec4* Vec4Normalize(Vec4* out, const Vec4* v);
// v * M.
Vec4* Vec4Transform(Vec4* out, const Vec4* v, const Matrix* m);

}  // namespace Platform::Gfx
