/*
 * Finds the world point under a pixel by scaling along the camera's ray, and keeps the transformer
 * that callers use for it.
 */
#include "Tools/RwTools/CoordTransformer.h"

#include <cmath>

#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;

namespace ERwTools {

bool CDefCoordTransformer::ScreenToWorld(Kit::Camera* camera, float x, float y, Kit::Vec3& out, float planeHeight) {
    Kit::Line ray{};
    if (camera == nullptr || camera->CalcPixelRay(&ray, {x, y}) == nullptr) return false;
    const float dz = ray.end.z - ray.start.z;
    if (std::fabs(dz) < 1e-6f) return false;
    // The share of the ray at which it meets the plane: from z 100 to z -100 with the plane at 20,
    // t is -80 / -200 = 0.4.
    const float t = (planeHeight - ray.start.z) / dz;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    const Kit::Vec3 point = ray.start + (ray.end - ray.start) * t;
    if (point.z < planeHeight - 1.0f || point.z > planeHeight + 1.0f) return false;
    out = {point.x, point.y, planeHeight};
    return true;
}

ICoordTransformer* CCoordTransformerSlot::Get() {
    if (m_Transformer == nullptr) {
        m_Transformer = new CDefCoordTransformer;
        m_Owned = true;
    }
    return m_Transformer;
}

void CCoordTransformerSlot::Set(ICoordTransformer* transformer, bool owned) {
    // Setting the same transformer again deletes nothing and only changes who owns it.
    if (m_Owned && m_Transformer != transformer) delete m_Transformer;
    m_Transformer = transformer;
    m_Owned = transformer != nullptr && owned;
}

}  // namespace ERwTools
