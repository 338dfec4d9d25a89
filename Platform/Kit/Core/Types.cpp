/*
 * Converts and combines the kit's matrices under the row-vector convention: a vector is weighted
 * by the right, up and at rows, and a point also adds pos.
 */
#include "Platform/Kit/Core/Types.h"

#include "Platform/Gfx/Math/Matrix.h"

namespace Platform::Kit {

Matrix MatrixIdentityKit() {
    Matrix m{};
    m.right = {1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, 1};
    m.pos = {0, 0, 0};
    m.flags = MATRIX_ORTHONORMAL | MATRIX_IDENTITY;
    return m;
}

Gfx::Matrix ToGfx(const Matrix& m) {
    Gfx::Matrix g{};
    const Vec3* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int r = 0; r < 4; ++r) {
        g.m[r][0] = rows[r]->x;
        g.m[r][1] = rows[r]->y;
        g.m[r][2] = rows[r]->z;
        // The kit's matrix has no fourth column, so 0, 0, 0, 1 is filled in here and FromGfx drops
        // it.
        g.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return g;
}

Matrix FromGfx(const Gfx::Matrix& g) {
    Matrix m{};
    Vec3* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int r = 0; r < 4; ++r) *rows[r] = Vec3{g.m[r][0], g.m[r][1], g.m[r][2]};
    // Claims no property, even when `g` happens to be the identity.
    m.flags = 0;
    return m;
}

Matrix MatrixMultiplyKit(const Matrix& a, const Matrix& b) {
    Matrix m;
    V3dTransformVector(&m.right, a.right, b);
    V3dTransformVector(&m.up, a.up, b);
    V3dTransformVector(&m.at, a.at, b);
    V3dTransformPoint(&m.pos, a.pos, b);
    // A property survives only if both factors have it: orthonormal and identity times orthonormal
    // alone leaves orthonormal.
    m.flags = a.flags & b.flags;
    m.pad1 = m.pad2 = m.pad3 = 0;
    return m;
}

bool MatrixIsIdentityKit(const Matrix& m) {
    // Judges the elements and ignores the identity flag.
    const Gfx::Matrix g = ToGfx(m);
    return Gfx::MatrixIsIdentity(&g);
}

void V3dTransformPoint(Vec3* out, const Vec3& in, const Matrix& m) {
    // The copy lets `out` and `in` be the same vector.
    const Vec3 v = in;
    *out = Vec3{v.x * m.right.x + v.y * m.up.x + v.z * m.at.x + m.pos.x,
                v.x * m.right.y + v.y * m.up.y + v.z * m.at.y + m.pos.y,
                v.x * m.right.z + v.y * m.up.z + v.z * m.at.z + m.pos.z};
}

void V3dTransformVector(Vec3* out, const Vec3& in, const Matrix& m) {
    const Vec3 v = in;
    *out = Vec3{v.x * m.right.x + v.y * m.up.x + v.z * m.at.x, v.x * m.right.y + v.y * m.up.y + v.z * m.at.y,
                v.x * m.right.z + v.y * m.up.z + v.z * m.at.z};
}

}  // namespace Platform::Kit
