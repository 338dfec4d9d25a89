#pragma once
// Plain value types of the kit: colours, spheres, boxes, lines and the kit's
// own matrix layout.  World space is the map's: x east, y north, z up.
//
// A kit matrix keeps its rows by name (right, up, at, pos) with a flag word
// and padding, 64 bytes like a device matrix; rows multiply as row vectors
// (v' = v * M), so a frame's matrix maps its local space into its parent's.

#include <cstdint>

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {

using Gfx::Vec2;
using Gfx::Vec3;

struct RGBA {
    uint8_t red, green, blue, alpha;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

struct RGBAReal {
    float red, green, blue, alpha;
};

struct Sphere {
    Vec3 center;
    float radius;
};

// `sup` holds the largest, `inf` the smallest coordinates.
struct BBox {
    Vec3 sup;
    Vec3 inf;
};

struct Line {
    Vec3 start;
    Vec3 end;
};

// Matrix type flags (the `flags` word).
inline constexpr uint32_t MATRIX_ORTHONORMAL = 0x3;  // rows of unit length and at right angles
inline constexpr uint32_t MATRIX_IDENTITY = 0x20000;

struct Matrix {
    Vec3 right;
    uint32_t flags;
    Vec3 up;
    uint32_t pad1;
    Vec3 at;
    uint32_t pad2;
    Vec3 pos;
    uint32_t pad3;
};
static_assert(sizeof(Matrix) == 64, "a kit matrix is 64 bytes");

Matrix MatrixIdentityKit();
// The device form (fourth column 0, 0, 0, 1) and back.
Gfx::Matrix ToGfx(const Matrix& m);
Matrix FromGfx(const Gfx::Matrix& m);
// a then b (a * b).
Matrix MatrixMultiplyKit(const Matrix& a, const Matrix& b);
// Null-safe identity test by value.
bool MatrixIsIdentityKit(const Matrix& m);

// `in` transformed as a point by `m`.
void V3dTransformPoint(Vec3* out, const Vec3& in, const Matrix& m);
// `in` transformed as a direction (no translation).
void V3dTransformVector(Vec3* out, const Vec3& in, const Matrix& m);

}  // namespace Platform::Kit
