// The maths against values worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/Gfx/Math/Math.h"

namespace {

using namespace Platform::Gfx;

// An absolute tolerance suited to values of about unit size; checks whose rounding error grows
// larger pass a wider one.
constexpr float kMathEps = 1e-5f;

void ExpectNear(const Vec3& actual, const Vec3& expected, float eps = kMathEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

void ExpectNear(const Matrix& a, const Matrix& b, float eps = kMathEps) {
    for (int r = 0; r < 4; ++r) {
        // The row and column are streamed out because all sixteen checks share one source line and
        // a failure would not say which element differed.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
    }
}

// Goes through the transform that divides by w, so the projection tests below compare normalised
// coordinates rather than raw clip values.
Vec3 Transformed(const Vec3& p, const Matrix& m) {
    Vec3 out;
    Vec3TransformCoord(&out, &p, &m);
    return out;
}

// Pins down the conventions the other tests rest on: row vectors, the left factor applied first,
// and the sense of positive angles.
TEST(GfxMath, RowVectorsAndMultiplicationOrder) {
    Matrix t, r, tr, rt;
    MatrixTranslation(&t, 1, 2, 3);
    ExpectNear(Transformed({0, 0, 0}, t), {1, 2, 3});
    EXPECT_EQ(t.m[3][0], 1.0f);  // translation in the fourth row
    MatrixTranslation(&t, 1, 0, 0);
    MatrixRotationZ(&r, kPi / 2);
    MatrixMultiply(&tr, &t, &r);  // translate, then rotate
    MatrixMultiply(&rt, &r, &t);  // rotate, then translate
    // The origin moves to (1, 0, 0) and the quarter turn then carries it to (0, 1, 0). In the
    // other order the turn leaves the origin where it is and only the move shows.
    ExpectNear(Transformed({0, 0, 0}, tr), {0, 1, 0});
    ExpectNear(Transformed({0, 0, 0}, rt), {1, 0, 0});
    // Positive angles turn y towards z, z towards x, x towards y.
    Matrix x, y;
    MatrixRotationX(&x, kPi / 2);
    MatrixRotationY(&y, kPi / 2);
    ExpectNear(Transformed({0, 1, 0}, x), {0, 0, 1});
    ExpectNear(Transformed({0, 0, 1}, y), {1, 0, 0});
    ExpectNear(Transformed({1, 0, 0}, r), {0, 1, 0});
    Matrix axis;
    // The axis has length 5 on purpose: the result equals MatrixRotationZ only if the axis is
    // normalised first.
    const Vec3 z{0, 0, 5};
    MatrixRotationAxis(&axis, &z, 0.7f);
    MatrixRotationZ(&r, 0.7f);
    ExpectNear(axis, r);
    // Yaw about y, pitch about x: the look direction of (0, 0, 1) is
    // (sin yaw cos pitch, -sin pitch, cos yaw cos pitch).
    Matrix ypr;
    MatrixRotationYawPitchRoll(&ypr, 0.3f, 0.4f, 0);
    ExpectNear(Transformed({0, 0, 1}, ypr),
               {std::sin(0.3f) * std::cos(0.4f), -std::sin(0.4f), std::cos(0.3f) * std::cos(0.4f)});
    Matrix s;
    MatrixScaling(&s, 2, 3, 4);
    ExpectNear(Transformed({1, 1, 1}, s), {2, 3, 4});
    Vec3 n;
    const Vec3 direction{1, 0, 0};
    // Here `t` is the move by (1, 0, 0), so a point at x = 1 would end at 2 + 1 = 3, while a
    // direction must give 2.
    MatrixMultiply(&tr, &s, &t);
    Vec3TransformNormal(&n, &direction, &tr);  // directions ignore the translation
    ExpectNear(n, {2, 0, 0});
}

TEST(GfxMath, InverseTransposeDeterminant) {
    Matrix m, inverse, product, identity;
    // Rotations and translations both have determinant 1, so their product must too, whatever the
    // angles.
    MatrixRotationYawPitchRoll(&m, 0.5f, -0.25f, 1.0f);
    Matrix t;
    MatrixTranslation(&t, 3, -4, 5);
    // Output and left input are the same matrix, which also exercises multiplying in place.
    MatrixMultiply(&m, &m, &t);
    float det = 0;
    ASSERT_NE(MatrixInverse(&inverse, &det, &m), nullptr);
    EXPECT_NEAR(det, 1.0f, kMathEps);
    MatrixMultiply(&product, &m, &inverse);
    MatrixIdentity(&identity);
    ExpectNear(product, identity);
    MatrixScaling(&m, 2, 3, 4);
    // The determinant of a scaling is the product of its factors: 2 * 3 * 4 = 24.
    EXPECT_FLOAT_EQ(MatrixDeterminant(&m), 24.0f);
    // Singular: a scaling that flattens z.
    MatrixScaling(&m, 1, 1, 0);
    // Starts as a known value so that a failed inversion can be seen to leave its output alone,
    // while the determinant is still reported as 0.
    Matrix untouched = identity;
    EXPECT_EQ(MatrixInverse(&untouched, &det, &m), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, identity);
    // Each row is the one before plus 4 in every column, so the rows are dependent and no inverse
    // exists. The distinct entries also show the transpose: 13 moves from row 3, column 0 to row
    // 0, column 3.
    const Matrix a = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    Matrix at;
    MatrixTranspose(&at, &a);
    EXPECT_EQ(at.m[0][3], 13.0f);
    EXPECT_EQ(at.m[3][0], 4.0f);
    EXPECT_EQ(MatrixInverse(&untouched, nullptr, &a), nullptr);  // rows are dependent
    EXPECT_TRUE(MatrixIsIdentity(&identity));
}

TEST(GfxMath, ViewAndProjections) {
    Matrix view;
    const Vec3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    MatrixLookAtLH(&view, &eye, &at, &up);
    // The eye stands 10 behind the origin looking along +z, so the origin is 10 ahead of it in
    // view space.
    ExpectNear(Transformed({0, 0, 0}, view), {0, 0, 10});
    ExpectNear(Transformed({1, 0, 0}, view), {1, 0, 10});  // left-handed: x stays right
    ExpectNear(Transformed({0, 1, 0}, view), {0, 1, 10});
    // Looking down from above: world y becomes view up, view z points down.
    const Vec3 above{0, 0, 10}, north{0, 1, 0};
    MatrixLookAtLH(&view, &above, &at, &north);
    ExpectNear(Transformed({0, 5, 0}, view), {0, 5, 10});

    Matrix projection;
    // With near 1 and far 100, depth maps to (z - 1) * 100 / (99 * z): 0 at the near plane and 1
    // at the far plane.
    MatrixPerspectiveFovLH(&projection, kPi / 2, 1.0f, 1.0f, 100.0f);
    ExpectNear(Transformed({0, 0, 1}, projection), {0, 0, 0});
    ExpectNear(Transformed({0, 0, 100}, projection), {0, 0, 1}, 1e-4f);
    ExpectNear(Transformed({1, 1, 1}, projection), {1, 1, 0});      // the 90-degree frustum's corner
    // Both x and y are divided by the view depth of 10, so -5 becomes -0.5 and 5 becomes 0.5.
    ExpectNear(Transformed({-5, 5, 10}, projection), {-0.5f, 0.5f, (10 - 1) * 100 / (99.0f * 10)});
    EXPECT_EQ(projection.m[2][3], 1.0f);  // w = view z
    Matrix offCentre;
    // A 90-degree field has a half-width of tan(45 degrees) = 1 at distance 1. The -1..1 window
    // here and the 2 by 2 size below therefore describe the same frustum.
    MatrixPerspectiveOffCenterLH(&offCentre, -1, 1, -1, 1, 1, 100);
    ExpectNear(offCentre, projection);
    Matrix plain;
    MatrixPerspectiveLH(&plain, 2, 2, 1, 100);
    ExpectNear(plain, projection);

    Matrix ortho;
    // Bottom is 480 and top is 0, giving pixel-style coordinates with y growing downwards: (0, 0)
    // is the top left corner, (-1, 1).
    MatrixOrthoOffCenterLH(&ortho, 0, 640, 480, 0, 0, 1);
    ExpectNear(Transformed({0, 0, 0}, ortho), {-1, 1, 0});
    ExpectNear(Transformed({640, 480, 1}, ortho), {1, -1, 1});
    ExpectNear(Transformed({320, 240, 0.5f}, ortho), {0, 0, 0.5f});
    MatrixOrthoLH(&ortho, 200, 100, 10, 20);
    // Half of the width 200 reaches the right edge, half of the height 100 reaches the bottom, and
    // 15 is midway between 10 and 20.
    ExpectNear(Transformed({100, -50, 15}, ortho), {1, -1, 0.5f});
}

TEST(GfxMath, ProjectAndUnproject) {
    Matrix view, projection;
    const Vec3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    MatrixLookAtLH(&view, &eye, &at, &up);
    // The aspect ratio 4/3 matches the 640 by 480 viewport below.
    MatrixPerspectiveFovLH(&projection, kPi / 2, 4.0f / 3.0f, 1, 100);
    const Viewport viewport{0, 0, 640, 480, 0, 1};
    Vec3 screen, back;
    const Vec3 origin{0, 0, 0};
    // A null world matrix stands for identity. The origin lies on the view axis, so it must land
    // in the viewport's centre.
    Vec3Project(&screen, &origin, &viewport, &projection, &view, nullptr);
    EXPECT_NEAR(screen.x, 320, 1e-3f);
    EXPECT_NEAR(screen.y, 240, 1e-3f);
    // This point is off the axis at view depth 14, so all three coordinates take part in the round
    // trip; y is 3 / 14 of the half-height above the centre.
    const Vec3 point{2, 3, 4};
    Vec3Project(&screen, &point, &viewport, &projection, &view, nullptr);
    EXPECT_LT(screen.y, 240);  // up in the world is up on the screen (smaller y)
    // ASSERT rather than EXPECT, because on null `back` would never have been written and the next
    // check would read it.
    ASSERT_NE(Vec3Unproject(&back, &screen, &viewport, &projection, &view, nullptr), nullptr);
    ExpectNear(back, point, 1e-3f);
}

TEST(GfxMath, QuaternionsMatchMatrices) {
    Quat q, r, product, half;
    const Vec3 z{0, 0, 1};
    QuaternionRotationAxis(&q, &z, kPi / 2);
    // A quarter turn stores the half angle: z is sin(45 degrees) and w is cos(45 degrees), both
    // sqrt(0.5).
    EXPECT_NEAR(q.z, std::sqrt(0.5f), kMathEps);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), kMathEps);
    Matrix fromQuat, rz;
    MatrixRotationQuaternion(&fromQuat, &q);
    MatrixRotationZ(&rz, kPi / 2);
    ExpectNear(fromQuat, rz);
    const Vec3 x{1, 0, 0};
    QuaternionRotationAxis(&r, &x, kPi / 2);
    QuaternionMultiply(&product, &q, &r);  // q first, then r
    Matrix fromProduct, rx, expected;
    MatrixRotationQuaternion(&fromProduct, &product);
    MatrixRotationX(&rx, kPi / 2);
    // The matrix product lists its factors in the same order as the quaternion product, so the two
    // conventions are checked against each other.
    MatrixMultiply(&expected, &rz, &rx);
    ExpectNear(fromProduct, expected);
    Quat identity, back;
    QuaternionIdentity(&identity);
    // Halfway from no rotation to 90 degrees must be 45 degrees, not merely a blend of the
    // components.
    QuaternionSlerp(&half, &identity, &q, 0.5f);
    Matrix fromHalf, r45;
    MatrixRotationQuaternion(&fromHalf, &half);
    MatrixRotationZ(&r45, kPi / 4);
    ExpectNear(fromHalf, r45);
    QuaternionRotationMatrix(&back, &expected);
    // A quaternion and its negation describe the same rotation, so the sign is matched before
    // comparing. The test is reliable because product.w is 0.5 here, well away from zero.
    if (back.w * product.w < 0) back = Quat{-back.x, -back.y, -back.z, -back.w};
    EXPECT_NEAR(back.x, product.x, kMathEps);
    EXPECT_NEAR(back.w, product.w, kMathEps);
    Quat ypr;
    QuaternionRotationYawPitchRoll(&ypr, 0.3f, 0.4f, 0.5f);
    Matrix fromYpr, direct;
    MatrixRotationQuaternion(&fromYpr, &ypr);
    MatrixRotationYawPitchRoll(&direct, 0.3f, 0.4f, 0.5f);
    ExpectNear(fromYpr, direct);
}

TEST(GfxMath, TransformationHelpers) {
    Quat quarter;
    const Vec3 z{0, 0, 1};
    QuaternionRotationAxis(&quarter, &z, kPi / 2);
    const Vec3 move{1, 0, 0};
    Matrix affine;
    MatrixAffineTransformation(&affine, 2.0f, nullptr, &quarter, &move);
    // Traced: (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (1, 2, 0). Any other
    // order of the three steps gives a different point.
    ExpectNear(Transformed({1, 0, 0}, affine), {1, 2, 0});  // scale, rotate, move
    const Vec3 centre{10, 0, 0}, scaling{2, 1, 1};
    Matrix m;
    MatrixTransformation(&m, &centre, nullptr, &scaling, nullptr, nullptr, nullptr);
    ExpectNear(Transformed({10, 0, 0}, m), {10, 0, 0});  // the scaling centre stays
    // The point is 1 to the right of the centre; doubling that distance puts it at 10 + 2 = 12.
    ExpectNear(Transformed({11, 0, 0}, m), {12, 0, 0});
    MatrixTransformation(&m, nullptr, nullptr, nullptr, &centre, &quarter, nullptr);
    // The offset (1, 0, 0) from the centre turns into (0, 1, 0), which is added back to (10, 0,
    // 0).
    ExpectNear(Transformed({11, 0, 0}, m), {10, 1, 0});  // turned about the rotation centre
}

TEST(GfxMath, Planes) {
    Plane p, n;
    // The normal has length 2 and must be kept as given: d is -(2 * 5) = -10, and only
    // PlaneNormalize halves both to 1 and -5.
    const Vec3 point{0, 0, 5}, normal{0, 0, 2};
    PlaneFromPointNormal(&p, &point, &normal);
    EXPECT_EQ(p.c, 2.0f);
    EXPECT_EQ(p.d, -10.0f);
    PlaneNormalize(&n, &p);
    EXPECT_FLOAT_EQ(n.c, 1.0f);
    EXPECT_FLOAT_EQ(n.d, -5.0f);
    const Vec3 a{0, 0, 0}, b{0, 0, 10}, c{1, 0, 0};
    Vec3 hit;
    ASSERT_NE(PlaneIntersectLine(&hit, &n, &a, &b), nullptr);
    ExpectNear(hit, {0, 0, 5});
    const Vec3 far{0, 0, 1}, farther{0, 0, 2};
    ASSERT_NE(PlaneIntersectLine(&hit, &n, &far, &farther), nullptr);  // the line, not the segment
    ExpectNear(hit, {0, 0, 5});
    EXPECT_EQ(PlaneIntersectLine(&hit, &n, &a, &c), nullptr);  // parallel
    // Moving points up by 3 moves the plane z = 5 to z = 8.
    Matrix t, inverse, inverseTranspose;
    MatrixTranslation(&t, 0, 0, 3);
    MatrixInverse(&inverse, nullptr, &t);
    MatrixTranspose(&inverseTranspose, &inverse);
    Plane moved;
    // The plane is transformed with the inverse transpose of the matrix that moves the points, so
    // that moved points still satisfy the moved plane.
    PlaneTransform(&moved, &n, &inverseTranspose);
    EXPECT_FLOAT_EQ(moved.c, 1.0f);
    EXPECT_FLOAT_EQ(moved.d, -8.0f);
    // The edges from p0 are +x and +y, whose cross product is +z; listing the points the other way
    // round would flip the normal.
    const Vec3 p0{0, 0, 1}, p1{1, 0, 1}, p2{0, 1, 1};
    PlaneFromPoints(&p, &p0, &p1, &p2);
    EXPECT_FLOAT_EQ(p.c, 1.0f);
    // Point `b` is at z = 10 and the plane at z = 1, so the signed distance is 9.
    EXPECT_FLOAT_EQ(PlaneDotCoord(&p, &b), 9.0f);
}

TEST(GfxMath, ArraysBoundsAndProbes) {
    // Strided points: 16 bytes apart.
    struct Stride16 {
        Vec3 p;
        float pad;
    };
    // The input padding is 7 while the output starts as zeros, so copying whole 16-byte records
    // would show up in the padding check.
    std::vector<Stride16> in = {{{0, 0, 0}, 7}, {{2, 0, 0}, 7}, {{0, 2, 0}, 7}, {{0, 0, 2}, 7}};
    std::vector<Stride16> out(4);
    Matrix m;
    MatrixTranslation(&m, 1, 1, 1);
    Vec3TransformCoordArray(&out[0].p, 16, &in[0].p, 16, &m, 4);
    ExpectNear(out[3].p, {1, 1, 3});
    EXPECT_EQ(out[3].pad, 0.0f);  // between the points nothing is written
    Vec3 lo, hi, centre;
    float radius = 0;
    ASSERT_EQ(ComputeBoundingBox(&in[0].p, 4, 16, &lo, &hi), Platform::S_OK);
    ExpectNear(lo, {0, 0, 0});
    ExpectNear(hi, {2, 2, 2});
    ASSERT_EQ(ComputeBoundingSphere(&in[0].p, 4, 16, &centre, &radius), Platform::S_OK);
    // The centre is the mean of the points, 2 / 4 = 0.5 on each axis, not the middle of the box,
    // which would be 1. The radius then reaches a far point such as (2, 0, 0), offset by (1.5,
    // -0.5, -0.5).
    ExpectNear(centre, {0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(radius, std::sqrt(1.5f * 1.5f + 0.25f + 0.25f), kMathEps);
    // No points is an error rather than an empty box.
    EXPECT_EQ(ComputeBoundingBox(&in[0].p, 0, 16, &lo, &hi), Platform::E_INVALIDARG);

    const Vec3 t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0}, from{0.25f, 0.25f, -1}, down{0, 0, 1};
    float u = 0, v = 0, d = 0;
    // The hit point (0.25, 0.25, 0) is reported as weights of t1 and t2, and the ray starts 1 in
    // front of the triangle.
    ASSERT_TRUE(IntersectTri(&t0, &t1, &t2, &from, &down, &u, &v, &d));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(d, 1.0f);
    // For `beside` both weights are below 1 but add up to 1.5, which is past the slanted edge. For
    // `behind` the plane is hit only at distance -1, backwards along the ray.
    const Vec3 beside{0.75f, 0.75f, -1}, behind{0.25f, 0.25f, 1};
    EXPECT_FALSE(IntersectTri(&t0, &t1, &t2, &beside, &down, &u, &v, &d));
    EXPECT_FALSE(IntersectTri(&t0, &t1, &t2, &behind, &down, &u, &v, &d));
    // The sphere reaches 1 from (0, 0, 5): `away` points from it, and the ray from `aside` passes
    // 3 to its side.
    const Vec3 sphere{0, 0, 5}, start{0, 0, 0}, away{0, 0, -1}, aside{3, 0, 0};
    EXPECT_TRUE(SphereBoundProbe(&sphere, 1, &start, &down));
    EXPECT_FALSE(SphereBoundProbe(&sphere, 1, &start, &away));
    EXPECT_FALSE(SphereBoundProbe(&sphere, 1, &aside, &down));
    Vec2 flat{3, 4}, unit;
    Vec2Normalize(&unit, &flat);
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    const Vec2 zero{0, 0};
    // `unit` still holds 0.6 from the call before, so this proves that zero is really written.
    Vec2Normalize(&unit, &zero);
    EXPECT_EQ(unit.x, 0.0f);
}

}  // namespace
