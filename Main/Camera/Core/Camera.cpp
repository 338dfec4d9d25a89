/*
 * Keeps an eye point and a look-at point and derives a look-at matrix from them on demand. The
 * position and look-at setters only mark the matrix stale; the matrix getter and the two direction
 * getters rebuild it when needed. Pushing to the render camera rebuilds it unconditionally, then
 * writes the frame, far clip and view window.
 */
#include "Camera/Core/Camera.h"

#include <cmath>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Core/RenderCamera.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"

namespace ECam {

namespace Gfx = Platform::Gfx;

CCamera::CCamera() { Gfx::MatrixIdentity(&m_Matrix); }

CCamera& CCamera::operator=(const CCamera& other) {
    if (this == &other) return *this;
    m_Position = other.m_Position;
    m_LookAt = other.m_LookAt;
    m_Matrix = other.m_Matrix;
    m_FieldOfView = other.m_FieldOfView;
    m_FarClip = other.m_FarClip;
    m_DecalBias = other.m_DecalBias;
    m_DecalBiasOffset = other.m_DecalBiasOffset;
    m_AspectA = other.m_AspectA;
    m_AspectB = other.m_AspectB;
    m_Dirty = other.m_Dirty;
    return *this;
}

void CCamera::SetPosition(const Vec3& position) {
    m_Position = position;
    m_Dirty = true;
}

void CCamera::SetLookAt(const Vec3& lookAt) {
    m_LookAt = lookAt;
    m_Dirty = true;
}

const Gfx::Matrix& CCamera::GetMatrix() {
    if (m_Dirty) UpdateMatrix();
    return m_Matrix;
}

Vec3 CCamera::GetLeftDirection() {
    const Gfx::Matrix& m = GetMatrix();
    return {m.m[0][0], m.m[1][0], m.m[2][0]};
}

Vec3 CCamera::GetForwardDirection() {
    const Gfx::Matrix& m = GetMatrix();
    return {m.m[0][2], m.m[1][2], m.m[2][2]};
}

void CCamera::UpdateMatrix() {
    // Coinciding points give no view direction, so the stored look-at itself moves, for example
    // from (5, 5, 5) to (5, 6, 5).
    if (m_LookAt.x == m_Position.x && m_LookAt.y == m_Position.y && m_LookAt.z == m_Position.z) m_LookAt.y += 1.0f;
    const float dx = m_Position.x - m_LookAt.x, dy = m_Position.y - m_LookAt.y;
    const float length = std::sqrt(dx * dx + dy * dy + (m_Position.z - m_LookAt.z) * (m_Position.z - m_LookAt.z));
    Vec3 up{0, 0, 1};
    // Looking straight up or down, z would be parallel to the view and the cross product zero, so
    // x serves as up.
    if (dx / length == 0.0f && dy / length == 0.0f) up = {1, 0, 0};
    Gfx::MatrixLookAtLH(&m_Matrix, &m_Position, &m_LookAt, &up);
    // A look-at matrix carries the view translation in its fourth row; the eye point replaces it
    // here.
    m_Matrix.m[3][0] = m_Position.x;
    m_Matrix.m[3][1] = m_Position.y;
    m_Matrix.m[3][2] = m_Position.z;
    m_Dirty = false;
}

void CCamera::ApplyToRenderCamera() {
    m_Dirty = true;
    UpdateMatrix();
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    Platform::Kit::Camera* render = callbacks != nullptr ? callbacks->GetRenderCamera() : nullptr;
    if (render == nullptr) return;
    if (WriteRenderCameraFrame(*render, m_Matrix)) Tw::InvokeSlots0(m_Moved);
    const float nearPlane = render->GetNearClipPlane();
    if (m_FarClip < 10.0f * nearPlane) m_FarClip = 10.0f * nearPlane;
    render->SetFarClipPlane(m_FarClip);
    const float t = std::tan(m_FieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    float vy = t;
    if (Platform::Kit::Raster* raster = render->GetRaster(); raster != nullptr && raster->GetWidth() > 0) {
        // An 800 by 600 raster gives 0.75 * t.
        vy = t * static_cast<float>(raster->GetHeight()) / static_cast<float>(raster->GetWidth());
    }
    // Only the ratio counts: factors 1 and 2 give 2, which widens x; 2 and 1 give 0.5, which
    // scales y by 2.
    float e = m_AspectB / m_AspectA;
    if (e > 0.99f && e < 1.01f) e = 1.0f;
    const float sx = e > 1.0f ? e : 1.0f;
    const float sy = e < 1.0f ? 1.0f / e : 1.0f;
    render->SetViewWindow({t * sx, vy * sy});
}

}  // namespace ECam
