#pragma once
// Matrix functions (row vectors, left-handed, depth 0 .. 1).  Each takes its
// output first and answers it; output and inputs may be the same object.

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {

Matrix* MatrixIdentity(Matrix* out);
bool MatrixIsIdentity(const Matrix* m);
// a * b: the transformation of a followed by that of b.
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
Matrix* MatrixTranspose(Matrix* out, const Matrix* m);
float MatrixDeterminant(const Matrix* m);
// Null (and `out` untouched) when `m` is singular; `determinant` may be null.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m);

// View matrix of an eye looking at `at`: the view's x, y and z axes are the
// columns of the upper 3 x 3 (z points from the eye to `at`).
Matrix* MatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up);
// Projections map view z = zn to depth 0 and z = zf to depth 1.
Matrix* MatrixPerspectiveLH(Matrix* out, float width, float height, float zn, float zf);
Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf);
Matrix* MatrixPerspectiveOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf);
Matrix* MatrixOrthoLH(Matrix* out, float width, float height, float zn, float zf);
Matrix* MatrixOrthoOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf);

// Rotations by angles in radians; positive angles turn y towards z (X), z
// towards x (Y) and x towards y (Z).
Matrix* MatrixRotationX(Matrix* out, float angle);
Matrix* MatrixRotationY(Matrix* out, float angle);
Matrix* MatrixRotationZ(Matrix* out, float angle);
Matrix* MatrixRotationAxis(Matrix* out, const Vec3* axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix* MatrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll);
Matrix* MatrixRotationQuaternion(Matrix* out, const Quat* q);
Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* MatrixTranslation(Matrix* out, float x, float y, float z);

// Scaling about a centre along a rotated frame, then rotation about a centre,
// then translation; any argument may be null (no such step).
Matrix* MatrixTransformation(Matrix* out, const Vec3* scalingCentre, const Quat* scalingRotation,
                             const Vec3* scaling, const Vec3* rotationCentre, const Quat* rotation,
                             const Vec3* translation);
// Uniform scaling, rotation about a centre, translation; pointers may be
// null.
Matrix* MatrixAffineTransformation(Matrix* out, float scaling, const Vec3* rotationCentre, const Quat* rotation,
                                   const Vec3* translation);

}  // namespace Platform::Gfx
