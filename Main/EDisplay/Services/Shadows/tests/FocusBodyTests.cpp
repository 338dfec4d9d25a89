// The focus body's helpers on small fixed boxes and point lists.

#include <gtest/gtest.h>

#include <vector>

#include "EDisplay/Services/Shadows/FocusBody.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"

namespace {

namespace Gfx = Platform::Gfx;
using Gfx::Vec3;

TEST(FocusBody, TheBoxAndItsInwardFaces) {
    ED::SFocusBox box;
    EXPECT_FALSE(ED::BoxFromPoints({}, box));  // no casters: no box
    // No single point is a corner of the box: the minimum takes x from the second point and y and
    // z from the third, and the maximum takes z from the fourth, so each axis must be gathered on
    // its own.
    ASSERT_TRUE(ED::BoxFromPoints({{5, 5, 5}, {0, 10, 2}, {10, 0, 0}, {3, 3, 10}}, box));
    EXPECT_EQ((std::vector<float>{box.Min.x, box.Min.y, box.Min.z, box.Max.x, box.Max.y, box.Max.z}),
              (std::vector<float>{0, 0, 0, 10, 10, 10}));
    // Rows hold the normal, then D: the three minimum faces in x, y, z order, then the three
    // maximum faces. A point's value is normal · point + D, so the fourth row gives 10 - x, which
    // is 5 at the centre.
    const float expected[6][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 10}, {0, -1, 0, 10}, {0, 0, -1, 10}};
    for (int i = 0; i < 6; ++i) {
        const ED::SClipPlane plane = ED::BoxFacePlane(box, i);
        EXPECT_EQ((std::vector<float>{plane.Normal.x, plane.Normal.y, plane.Normal.z, plane.D}),
                  (std::vector<float>(expected[i], expected[i] + 4)))
            << i;
        EXPECT_GT(plane.Value({5, 5, 5}), 0.0f) << i;  // the inside is positive
    }
}

TEST(FocusBody, PointsProjectAlongTheLightOntoTheBoxTop) {
    const ED::SFocusBox box{{0, 0, 0}, {10, 10, 10}};
    Vec3 out{};
    // A rising line ends on the top, straight or slanted.
    ASSERT_TRUE(ED::ProjectAlongRayToBox(box, {5, 5, 2}, {5, 5, 1e10f}, out));
    EXPECT_NEAR(out.z, 10.0f, 1e-4f);
    EXPECT_NEAR(out.x, 5.0f, 1e-4f);
    // The second point only sets the direction: x gains 1 for every 2 of z, so climbing 10 to the
    // top moves x from 2 to 7.
    ASSERT_TRUE(ED::ProjectAlongRayToBox(box, {2, 5, 0}, {2 + 1e4f, 5, 2e4f}, out));
    EXPECT_NEAR(out.z, 10.0f, 1e-3f);
    EXPECT_NEAR(out.x, 7.0f, 1e-2f);
    // At the top (within 1e-6), or on a horizontal line: nothing.
    EXPECT_FALSE(ED::ProjectAlongRayToBox(box, {5, 5, 10}, {5, 5, 1e10f}, out));
    // This line does leave through the side at x = 10, but only the top counts as a hit.
    EXPECT_FALSE(ED::ProjectAlongRayToBox(box, {5, 5, 5}, {1e10f, 5, 5}, out));
}

TEST(FocusBody, ClipperPointListOperations) {
    using Polygon = std::vector<Vec3>;
    EXPECT_EQ(ED::CountThroughLastSegment({}), 0u);
    EXPECT_EQ(ED::CountThroughLastSegment({Polygon(3), Polygon(4)}), 0u);
    // Two-point polygons are the segments. The last one is at index 2, so the count is 3 and takes
    // in the three-point polygon before it.
    EXPECT_EQ(ED::CountThroughLastSegment({Polygon(2), Polygon(3), Polygon(2), Polygon(4), Polygon(1)}), 3u);

    const std::vector<Vec3> points = {{0, 0, 0}, {1, 1, 1}, {1.05f, 1, 1}, {1, 1, 1}};
    size_t index = 99;
    EXPECT_FALSE(ED::FindPointNear({}, {0, 0, 0}, index));
    // The target is 0.02 from indices 1 and 3 and 0.03 from index 2, all in range, so the lowest
    // index must win.
    ASSERT_TRUE(ED::FindPointNear(points, {1.02f, 1, 1}, index));
    EXPECT_EQ(index, 1u);  // the first one near
    EXPECT_FALSE(ED::FindPointNear(points, {1.2f, 1, 1}, index));  // 0.04: outside 0.01 (squared) of both

    std::vector<bool> flags(points.size(), true);
    // The plane's value is x - 1, giving -1, 0, 0.05 and 0 for the four points; only the negative
    // one stays flagged.
    ED::ClassifyPointsByPlane(points, ED::SClipPlane{{1, 0, 0}, -1.0f}, flags);
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false}));  // on the plane is not outside
}

TEST(FocusBody, TheInverseViewProjectionUndoesBoth) {
    Gfx::Matrix view, projection, inverse, product;
    const Vec3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    Gfx::MatrixLookAtLH(&view, &eye, &at, &up);
    Gfx::MatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 1.0f, 100.0f);
    ASSERT_TRUE(ED::StoreInverseViewProjection(view, projection, inverse));
    const Vec3 point{2, -3, 5};
    Vec3 clip{}, back{};
    // Points multiply from the left, so the view comes first in the product.
    Gfx::MatrixMultiply(&product, &view, &projection);
    Gfx::Vec3TransformCoord(&clip, &point, &product);
    Gfx::Vec3TransformCoord(&back, &clip, &inverse);
    EXPECT_NEAR(back.x, 2.0f, 1e-3f);
    EXPECT_NEAR(back.y, -3.0f, 1e-3f);
    EXPECT_NEAR(back.z, 5.0f, 1e-3f);
    Gfx::Matrix flat{};
    // A singular view makes the whole product singular, which is reported by the return value.
    EXPECT_FALSE(ED::StoreInverseViewProjection(flat, projection, inverse));
}

}  // namespace
