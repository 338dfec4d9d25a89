// The depth shadow map's light space on known boxes and views: clipping the
// view's frustum by the casters' box, chaining the cut into a cap, the
// focus body stretched towards the light, and the light-space perspective.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EDisplay/Services/Shadows/LightSpace.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"

namespace {

namespace Gfx = Platform::Gfx;
using Gfx::Vec3;

ED::SLightBody UnitCube() {
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    return {{c[0], c[1], c[2], c[3]}, {c[7], c[6], c[5], c[4]}, {c[0], c[3], c[7], c[4]},
            {c[1], c[5], c[6], c[2]}, {c[4], c[5], c[1], c[0]}, {c[6], c[7], c[3], c[2]}};
}

TEST(LightSpaceClipping, BoxPlanesFaceInwardInTheirOrder) {
    const auto planes = ED::BoxClipPlanes({0, 0, 0}, {10, 20, 30});
    const Vec3 inside{5, 5, 5};
    for (const auto& plane : planes) EXPECT_GT(plane.Value(inside), 0.0f);
    // Beyond each face in turn: -x, -y, -z, +x, +y, +z.
    const Vec3 beyond[6] = {{-1, 5, 5}, {5, -1, 5}, {5, 5, -1}, {11, 5, 5}, {5, 21, 5}, {5, 5, 31}};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) EXPECT_EQ(planes[j].Value(beyond[i]) < 0.0f, i == j) << i << " at plane " << j;
    }
}

// A cube cut through its middle keeps its upper half, closed by a square
// cap chained from the four side faces' cuts.
TEST(LightSpaceClipping, ACutCubeIsClosedByItsCap) {
    ED::SLightBody body = UnitCube();
    ED::ClipBodyByPlane(body, {{0, 0, 1}, -0.5f});
    ASSERT_EQ(body.size(), 6u);  // the top, four half sides and the cap
    for (const auto& polygon : body) {
        for (const Vec3& p : polygon) EXPECT_GE(p.z, 0.5f - 1e-6f);
    }
    const ED::SLightPolygon& cap = body.back();
    ASSERT_EQ(cap.size(), 4u);
    float area = 0.0f;
    for (size_t i = 0; i < cap.size(); ++i) {
        EXPECT_FLOAT_EQ(cap[i].z, 0.5f);
        const Vec3& a = cap[i];
        const Vec3& b = cap[(i + 1) % cap.size()];
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_NEAR(std::fabs(area) * 0.5f, 1.0f, 1e-5f);
    // A plane the body lies inside leaves it whole and adds no cap.
    ED::SLightBody whole = UnitCube();
    ED::ClipBodyByPlane(whole, {{0, 0, 1}, 5.0f});
    ASSERT_EQ(whole.size(), 6u);
    for (const auto& polygon : whole) EXPECT_EQ(polygon.size(), 4u);
    // A plane it lies outside leaves nothing.
    ED::SLightBody none = UnitCube();
    ED::ClipBodyByPlane(none, {{0, 0, 1}, -5.0f});
    EXPECT_TRUE(none.empty());
}

TEST(LightSpaceClipping, CutsChainEndToEndAndGiveNoCapBelowThree) {
    // A square's edges in no order, one reversed.
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};
    const ED::SLightPolygon chain = ED::ChainCuts({{b, c}, {a, d}, {c, d}, {a, b}});
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0], a);
    EXPECT_EQ(chain[1], b);
    EXPECT_EQ(chain[2], c);
    EXPECT_EQ(chain[3], d);
    // Points closer than 0.1 join.
    EXPECT_EQ(ED::ChainCuts({{b, c}, {Vec3{0, 0.95f, 0}, a}, {c, d}, {a, b}}).size(), 4u);
    EXPECT_TRUE(ED::ChainCuts({{a, b}, {b, c}}).empty());
    // A cut that joins nothing is left out: a triangle remains.
    const ED::SLightPolygon triangle = ED::ChainCuts({{Vec3{9, 9, 9}, Vec3{8, 8, 8}}, {c, a}, {b, c}, {a, b}});
    EXPECT_EQ(triangle.size(), 3u);
}

// A camera 1000 above the ground, 1000 south of the origin, looking at it.
struct SView {
    Gfx::Matrix View, Projection;
    Vec3 Eye{0, -1000, 1000}, Direction;
};
SView LookingNorthDown(float farPlane = 6000.0f) {
    SView v;
    const Vec3 at{0, 0, 0}, up{0, 0, 1};
    Gfx::MatrixLookAtLH(&v.View, &v.Eye, &at, &up);
    Gfx::MatrixPerspectiveFovLH(&v.Projection, 0.785398f, 1.0f, 100.0f, farPlane);
    const Vec3 d = at - v.Eye;
    Gfx::Vec3Normalize(&v.Direction, &d);
    return v;
}

std::vector<Vec3> BoxCorners(const Vec3& lo, const Vec3& hi) {
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    return corners;
}

TEST(LightSpaceFocusBody, TheViewInsideTheBoxStretchedTowardsTheLight) {
    const SView view = LookingNorthDown();
    const Vec3 down{0, 0, -1};
    const std::vector<Vec3> casters = BoxCorners({-3000, -1500, 0}, {3000, 8000, 400});
    const std::vector<Vec3> body = ED::ComputeFocusBody(casters, down, view.View, view.Projection);
    ASSERT_FALSE(body.empty());
    size_t lifted = 0;
    for (const Vec3& p : body) {
        EXPECT_GE(p.z, -1e-2f);
        EXPECT_LE(p.z, 400.0f + 1e-2f);
        EXPECT_GE(p.y, -1500.0f - 1e-2f);
        if (std::fabs(p.z - 400.0f) < 1e-2f) ++lifted;
    }
    // Each point under the box's top has a partner straight above it, at
    // the top.
    for (const Vec3& p : body) {
        if (p.z >= 400.0f - 1e-3f) continue;
        EXPECT_TRUE(std::any_of(body.begin(), body.end(), [&](const Vec3& q) {
            return std::fabs(q.x - p.x) < 1e-2f && std::fabs(q.y - p.y) < 1e-2f && std::fabs(q.z - 400.0f) < 1e-2f;
        })) << p.x << ", " << p.y << ", " << p.z;
    }
    EXPECT_GT(lifted, 0u);
    // Casters behind the camera: the view body misses the box.
    EXPECT_TRUE(ED::ComputeFocusBody(BoxCorners({-100, -9000, 0}, {100, -8000, 100}), down, view.View, view.Projection)
                    .empty());
}

// The light seen along the view: one orthographic map of the points' box.
TEST(LightSpaceMatrices, ViewingAlongTheLightGivesAnOrthographicMap) {
    ED::SLightSpaceInputs in;
    in.LightDirection = {0, 0, -1};
    in.LightPosition = {0, 0, 5000};
    in.LightUp = {0, 1, 0};
    in.ViewDirection = {0, 0, -1};
    const std::vector<Vec3> points = BoxCorners({100, 200, 0}, {300, 600, 50});
    const ED::SLightSpace space = ED::ComputeLightSpace(in, points);
    ASSERT_TRUE(space.Uniform);
    // The light looks down from 5000: x across, y up the map, depth 5000 - z.
    EXPECT_NEAR(space.Bounds[0], -100.0f, 1e-3f);  // max x: the look-at's x axis is -x of the world
    EXPECT_NEAR(space.Bounds[3], -300.0f, 1e-3f);
    EXPECT_NEAR(space.Bounds[1], 600.0f, 1e-3f);
    EXPECT_NEAR(space.Bounds[4], 200.0f, 1e-3f);
    EXPECT_NEAR(space.Bounds[2], 5000.0f, 1e-3f);
    EXPECT_NEAR(space.Bounds[5], 4950.0f, 1e-3f);
    // Every corner lands on the edge of the clip box.
    Gfx::Matrix lightClip;
    Gfx::MatrixMultiply(&lightClip, &space.View, &space.Projection);
    for (const Vec3& p : points) {
        Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, &lightClip);
        EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-4f);
        EXPECT_TRUE(std::fabs(q.z) < 1e-4f || std::fabs(q.z - 1.0f) < 1e-4f) << q.z;
    }
}

float MapArea(const Gfx::Matrix& lightClip, const std::vector<Vec3>& square) {
    float area = 0.0f;
    std::vector<Vec3> q(square.size());
    for (size_t i = 0; i < square.size(); ++i) Gfx::Vec3TransformCoord(&q[i], &square[i], &lightClip);
    for (size_t i = 0; i < q.size(); ++i) {
        const Vec3& a = q[i];
        const Vec3& b = q[(i + 1) % q.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return std::fabs(area) * 0.5f;
}

std::vector<Vec3> GroundSquare(float x, float y, float side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

// Across the light: the focus body fills the map, and the map spends more
// of itself on ground near the viewer than on as much ground far away.
TEST(LightSpaceMatrices, ThePerspectiveSpendsTheMapOnWhatIsNearTheViewer) {
    const SView view = LookingNorthDown();
    ED::SLightSpaceInputs in;
    const Vec3 light{0.3f, 0.2f, -0.93f};
    Gfx::Vec3Normalize(&in.LightDirection, &light);
    in.ViewDirection = view.Direction;
    in.ViewPosition = view.Eye;
    in.NearPlane = 100.0f;
    in.DeviceView = view.View;
    in.DeviceProjection = view.Projection;
    const std::vector<Vec3> casters = BoxCorners({-3000, -1500, 0}, {3000, 8000, 400});
    const ED::SLightSpace space = ED::ComputeLightSpace(in, casters);
    ASSERT_FALSE(space.Uniform);
    Gfx::Matrix lightClip;
    Gfx::MatrixMultiply(&lightClip, &space.View, &space.Projection);
    for (const Vec3& p : ED::ComputeFocusBody(casters, in.LightDirection, view.View, view.Projection)) {
        Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, &lightClip);
        EXPECT_LE(std::fabs(q.x), 1.0f + 1e-3f);
        EXPECT_LE(std::fabs(q.y), 1.0f + 1e-3f);
        EXPECT_GE(q.z, -1e-3f);
        EXPECT_LE(q.z, 1.0f + 1e-3f);
    }
    // The map fits what the view sees of the casters, not all of them: the
    // casters' far corners lie beyond it.
    size_t beyond = 0;
    for (const Vec3& p : casters) {
        Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, &lightClip);
        if (std::fabs(q.x) > 1.01f || std::fabs(q.y) > 1.01f) ++beyond;
    }
    EXPECT_GT(beyond, 0u);
    // The box of the last step: minimum below maximum on each axis.
    for (int axis = 0; axis < 3; ++axis) EXPECT_LT(space.Bounds[3 + axis], space.Bounds[axis]);
    const float nearArea = MapArea(lightClip, GroundSquare(-50, -400, 100));
    const float farArea = MapArea(lightClip, GroundSquare(-50, 2500, 100));
    EXPECT_GT(nearArea, farArea * 1.5f) << nearArea << " near, " << farArea << " far";
    // ... but within reason: the perspective's eye stands behind the body
    // (matrices multiplied in another order put it inside, and the near
    // ground takes nearly all the map).
    EXPECT_LT(nearArea, farArea * 100.0f) << nearArea << " near, " << farArea << " far";
}

}  // namespace
