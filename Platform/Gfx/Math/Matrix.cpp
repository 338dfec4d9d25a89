/*
 * Builds, combines and inverts 4 x 4 matrices for row vectors. The builders lay out their elements
 * through MatrixMake, and the composite transformations chain them with MatrixMultiply, appending
 * each later step on the right. Results are completed in a temporary before being stored, which is
 * what lets an output share storage with an input.
 */
#include "Platform/Gfx/Math/Matrix.h"

#include <cmath>

#include "Platform/Gfx/Math/Vector.h"

namespace Platform::Gfx {
namespace {

// Arguments run row by row, so the last four are the translation row.
Matrix MatrixMake(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                  float m21, float m22, float m23, float m30, float m31, float m32, float m33) {
    return Matrix{{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}};
}

// Cofactor expansion in double; answers the determinant and fills the
// adjugate (transposed cofactors).
double MatrixAdjugate(const Matrix& m, double adj[4][4]) {
    // Double holds the product of two floats exactly and cannot overflow on four finite ones,
    // which matters because the cofactor terms largely cancel when a matrix is nearly singular.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m.m[i / 4][i % 4];
    double inv[16];
    // Flat index 4 * row + column. Each entry is the signed 3 x 3 determinant left after removing
    // the row and column of the mirrored element: inv[4] comes from removing row 0 and column 1.
    // Signs alternate like a chessboard, so a sign slip here corrupts both inverse and
    // determinant.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
    // Row 0 of the matrix times column 0 of the adjugate, since matrix times adjugate is the
    // determinant times the identity.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

Matrix* MatrixIdentity(Matrix* out) {
    *out = MatrixMake(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

bool MatrixIsIdentity(const Matrix* m) {
    Matrix identity;
    MatrixIdentity(&identity);
    // Exact comparison: a rotation by 2 * kPi fails it, as the rounded angle's sine is not quite
    // zero.
    return *m == identity;
}

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
    // The local result is essential, because callers below pass the same matrix as output and left
    // operand. Order matters: scaling by 2 and then moving by 3 takes x = 1 to 5, while the
    // reverse order gives 8.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

Matrix* MatrixTranspose(Matrix* out, const Matrix* m) {
    // Writing straight into out would overwrite elements still to be read when out is m.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    }
    *out = r;
    return out;
}

float MatrixDeterminant(const Matrix* m) {
    double adj[4][4];
    return static_cast<float>(MatrixAdjugate(*m, adj));
}

// Divides the adjugate by the determinant. For the diagonal 2, 4, 5, 1 the determinant is 40 and
// the first cofactor 20, so the first element becomes 20 / 40 = 0.5.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m) {
    double adj[4][4];
    const double det = MatrixAdjugate(*m, adj);
    if (determinant != nullptr) *determinant = static_cast<float>(det);
    // Tested in double, before narrowing: scaling three axes by 1e-16 gives 1e-48, which a float
    // reports as 0, yet the inverse is still produced. NaN or infinite elements end here too. The
    // determinant has already been written when this returns null.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(adj[i][j] / det);
    }
    *out = r;
    return out;
}

Matrix* MatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
    // The axes must be built in the order z, x, y, each from the ones before. eye must differ from
    // at, and up must not be parallel to the view direction, or a vector to be normalised has no
    // direction. up need be neither unit length nor perpendicular.
    Vec3 z = *at - *eye;
    Vec3Normalize(&z, &z);
    Vec3 x;
    Vec3Cross(&x, up, &z);
    Vec3Normalize(&x, &x);
    Vec3 y;
    // Already unit length, being the cross product of two perpendicular unit vectors. The bottom
    // row then moves the eye to the origin: from eye (0, 0, -5) looking at the origin, the origin
    // lands at view z = 5.
    Vec3Cross(&y, &z, &x);
    *out = MatrixMake(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Vec3Dot(&x, eye), -Vec3Dot(&y, eye),
                      -Vec3Dot(&z, eye), 1);
    return out;
}

// width and height are measured on the near plane. The 1 in the third row copies view z into w for
// the later divide. With zn = 1 and zf = 3 the depth terms are 1.5 and -1.5, so z = 2 gives 1.5 /
// 2 = 0.75: depth is not linear. zn and zf must differ.
Matrix* MatrixPerspectiveLH(Matrix* out, float width, float height, float zn, float zf) {
    *out = MatrixMake(2 * zn / width, 0, 0, 0, 0, 2 * zn / height, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf) {
    // fovY is the full vertical angle in radians, and aspect is width over height. A right angle
    // gives yScale 1, and aspect 2 then gives xScale 0.5.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    *out = MatrixMake(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// The edges are positions on the near plane. The shift sits in the z row so that it survives the
// divide by w: l = 0, r = 2, zn = 1 give scale 1 and shift -1, taking x = 0 to -1 and x = 2 to 1.
Matrix* MatrixPerspectiveOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf) {
    *out = MatrixMake(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                      zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// w stays 1, so depth is linear: with zn = 1 and zf = 5, z = 3 gives 0.75 - 0.25 = 0.5.
Matrix* MatrixOrthoLH(Matrix* out, float width, float height, float zn, float zf) {
    *out = MatrixMake(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// Without a divide by z the shift belongs in the translation row. Passing b = 600 and t = 0 flips
// the y axis: y = 0 maps to 1 and y = 600 to -1.
Matrix* MatrixOrthoOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf) {
    *out = MatrixMake(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

Matrix* MatrixRotationX(Matrix* out, float angle) {
    // Each row is the image of one axis, so the y row (0, c, s) carries y towards z. The signs are
    // the transpose of the column-vector form.
    const float c = std::cos(angle), s = std::sin(angle);
    *out = MatrixMake(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

Matrix* MatrixRotationY(Matrix* out, float angle) {
    // The minus sign sits in the x row here, unlike X and Z, because the positive turn runs from z
    // to x.
    const float c = std::cos(angle), s = std::sin(angle);
    *out = MatrixMake(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

Matrix* MatrixRotationZ(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = MatrixMake(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

Matrix* MatrixRotationAxis(Matrix* out, const Vec3* axis, float angle) {
    Vec3 v;
    // The formula below holds for a unit axis only, so any nonzero length is accepted and scaled
    // first. Axis (0, 0, 1) reduces it to MatrixRotationZ.
    Vec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    *out = MatrixMake(k * v.x * v.x + c, k * v.x * v.y + s * v.z, k * v.x * v.z - s * v.y, 0,
                      k * v.x * v.y - s * v.z, k * v.y * v.y + c, k * v.y * v.z + s * v.x, 0,
                      k * v.x * v.z + s * v.y, k * v.y * v.z - s * v.x, k * v.z * v.z + c, 0, 0, 0, 0, 1);
    return out;
}

Matrix* MatrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll) {
    Matrix z, x, y;
    MatrixRotationZ(&z, roll);
    MatrixRotationX(&x, pitch);
    MatrixRotationY(&y, yaw);
    // From here z holds roll followed by pitch. The arguments come as yaw, pitch, roll but are
    // applied in the reverse order.
    MatrixMultiply(&z, &z, &x);
    return MatrixMultiply(out, &z, &y);
}

Matrix* MatrixRotationQuaternion(Matrix* out, const Quat* q) {
    // Expects a unit quaternion and does not normalise; another length would distort the result.
    // Every term is a product of two components, so q and -q give the same matrix.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = MatrixMake(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                      0, 0, 0, 1);
    return out;
}

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz) {
    *out = MatrixMake(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// Moves points, whose w is 1, and leaves directions with w = 0 unchanged.
Matrix* MatrixTranslation(Matrix* out, float x, float y, float z) {
    *out = MatrixMake(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

Matrix* MatrixTransformation(Matrix* out, const Vec3* scalingCentre, const Quat* scalingRotation,
                             const Vec3* scaling, const Vec3* rotationCentre, const Quat* rotation,
                             const Vec3* translation) {
    Matrix m, t;
    // m accumulates the steps from the identity, so skipped steps leave no trace. The scaling
    // centre and frame count only with a scaling, and the rotation centre only with a rotation.
    MatrixIdentity(&m);
    const Vec3 sc = scalingCentre != nullptr ? *scalingCentre : Vec3{0, 0, 0};
    if (scaling != nullptr) {
        Matrix sr, srInverse;
        MatrixIdentity(&sr);
        if (scalingRotation != nullptr) MatrixRotationQuaternion(&sr, scalingRotation);
        // Holds only for a unit scalingRotation.
        MatrixTranspose(&srInverse, &sr);  // a rotation's inverse
        // Moves the centre to the origin, turns into the scaling frame, scales, turns back and
        // moves back. Centre x = 1 with factor 3 takes x = 2 to 1, then 3, then 4.
        MatrixTranslation(&t, -sc.x, -sc.y, -sc.z);
        MatrixMultiply(&m, &m, &t);
        MatrixMultiply(&m, &m, &srInverse);
        MatrixScaling(&t, scaling->x, scaling->y, scaling->z);
        MatrixMultiply(&m, &m, &t);
        MatrixMultiply(&m, &m, &sr);
        MatrixTranslation(&t, sc.x, sc.y, sc.z);
        MatrixMultiply(&m, &m, &t);
    }
    if (rotation != nullptr) {
        const Vec3 rc = rotationCentre != nullptr ? *rotationCentre : Vec3{0, 0, 0};
        // The same bracketing keeps the rotation centre fixed.
        MatrixTranslation(&t, -rc.x, -rc.y, -rc.z);
        MatrixMultiply(&m, &m, &t);
        MatrixRotationQuaternion(&t, rotation);
        MatrixMultiply(&m, &m, &t);
        MatrixTranslation(&t, rc.x, rc.y, rc.z);
        MatrixMultiply(&m, &m, &t);
    }
    // Applied last, so the offset is neither scaled nor rotated.
    if (translation != nullptr) {
        MatrixTranslation(&t, translation->x, translation->y, translation->z);
        MatrixMultiply(&m, &m, &t);
    }
    *out = m;
    return out;
}

Matrix* MatrixAffineTransformation(Matrix* out, float scaling, const Vec3* rotationCentre, const Quat* rotation,
                                   const Vec3* translation) {
    const Vec3 s{scaling, scaling, scaling};
    // Uniform scaling is the same in any frame, so no scaling rotation is needed; the null centre
    // scales about the origin.
    return MatrixTransformation(out, nullptr, nullptr, &s, rotationCentre, rotation, translation);
}

}  // namespace Platform::Gfx
