/*
 * Decides by bounding sphere what is worth drawing, either for a camera's frustum or for a water
 * reflection. For the reflection, CollectWaterCircles turns visible cells into circles,
 * WaterDistance finds how far an object stands behind the nearest usable one, and Test weighs that
 * distance against the object's height and the camera's angle limit.
 */
#include "EDisplay/Services/Culling/SphereCuller.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace ED {

namespace Kit = Platform::Kit;

// Without a camera nothing is culled.
bool CFrustumCuller::Test(float x, float y, float z, float radius) {
    if (m_Camera == nullptr) return true;
    const Kit::Sphere sphere{{x, y, z}, radius};
    return m_Camera->FrustumTestSphere(sphere) != Kit::FrustumTest::Outside;
}

std::vector<SWaterCircle> CollectWaterCircles(const CVisibleCellSet& cells, const IWaterCircleSource& regions,
                                              float level) {
    std::vector<SWaterCircle> circles;
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        SWaterCircle circle{};
        if (regions.GetWaterCircle(static_cast<int>(cell.Column), static_cast<int>(cell.Row), level, circle)) {
            circles.push_back(circle);
        }
    }
    return circles;
}

CReflectionCuller::CReflectionCuller(std::vector<SWaterCircle> circles, float waterLevel, float angleLimit,
                                     float cameraX, float cameraY)
    : m_Circles(std::move(circles)),
      m_WaterLevel(waterLevel),
      m_AngleLimit(angleLimit),
      m_CameraX(cameraX),
      m_CameraY(cameraY) {}

CReflectionCuller::CReflectionCuller(std::vector<SWaterCircle> circles, float waterLevel, Kit::Camera* camera)
    : m_Circles(std::move(circles)), m_WaterLevel(waterLevel) {
    // Without a frame the angle limit and camera position stay 0.
    if (camera == nullptr || camera->GetFrame() == nullptr) return;
    const Kit::Matrix* ltm = camera->GetFrame()->GetLTM();
    m_CameraX = ltm->pos.x;
    m_CameraY = ltm->pos.y;
    const float halfFov = camera->GetNearClipPlane() > 0.0f ? std::atan(camera->GetViewWindow().x) : 0.0f;
    // The clamp keeps a z that rounding pushed just past 1 from making acos return NaN.
    m_AngleLimit = halfFov + std::acos(std::clamp(ltm->at.z, -1.0f, 1.0f));
}

float CReflectionCuller::WaterDistance(float x, float y) const {
    float best = FLT_MAX;
    for (const SWaterCircle& c : m_Circles) {
        const float ox = x - c.X, oy = y - c.Y;
        const float toObject = std::sqrt(ox * ox + oy * oy);
        if (toObject <= c.Radius) return 0.0f;  // standing over the water
        // The object must lie beyond the circle's centre seen from the
        // camera, and the camera-object line must pass within the circle.
        const float vx = x - m_CameraX, vy = y - m_CameraY;
        const float len = std::sqrt(vx * vx + vy * vy);
        // An object at the camera's own ground position gives no direction to test, so the circle
        // is skipped.
        if (len <= 0.0f) continue;
        const float dx = vx / len, dy = vy / len;
        if ((c.X - m_CameraX) * dx + (c.Y - m_CameraY) * dy > len) continue;  // centre beyond the object
        if (ox * dx + oy * dy < 0.0f) continue;                              // object before the centre
        // The cross product is the centre's distance from the camera-object line. With the camera
        // at (0, 0), a circle at (1000, 0) of radius 100 and an object at (1300, 400), it is about
        // 294, so the circle is rejected.
        const float cross = std::fabs((c.X - m_CameraX) * dy - (c.Y - m_CameraY) * dx);
        if (cross > c.Radius) continue;
        best = std::min(best, toObject - c.Radius);
    }
    return best;
}

bool CReflectionCuller::Test(float x, float y, float z, float radius) {
    // Written as a negation so that a NaN radius is rejected too.
    if (!(radius > 0.0f)) return false;
    const float t = std::max(0.0f, z - m_WaterLevel + radius);
    const float d = WaterDistance(x, y);
    // With the sphere's top t = 100 above the water and d = 100, the limit must reach pi/2 - pi/4,
    // about 0.785. Distances up to 1 skip the rule, which also avoids dividing by 0.
    if (d > 1.0f) return m_AngleLimit >= static_cast<float>(std::numbers::pi / 2) - std::atan(t / d);
    return true;
}

}  // namespace ED
