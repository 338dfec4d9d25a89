#pragma once
// ECam::CCamera: the one camera record that the behaviours move and the
// display renders through: eye point, look-at point, the look-at matrix
// made of them, and the values the render camera and the decals take.

#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"

namespace ECam {

using Platform::Gfx::Vec3;

class CCamera {
public:
    CCamera();
    virtual ~CCamera() = default;
    // Copies the view (position, look-at, matrix, field of view, far clip,
    // decal values, aspect factors, dirty); the moved signal's slots stay.
    CCamera& operator=(const CCamera& other);
    CCamera(const CCamera&) = delete;

    void SetPosition(const Vec3& position);
    const Vec3& GetPosition() const { return m_Position; }
    void SetLookAt(const Vec3& lookAt);
    const Vec3& GetLookAt() const { return m_LookAt; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFarClip(float distance) { m_FarClip = distance; }
    float GetFarClip() const { return m_FarClip; }
    void SetDecalBias(float value) { m_DecalBias = value; }
    float GetDecalBias() const { return m_DecalBias; }
    void SetDecalBiasOffset(float value) { m_DecalBiasOffset = value; }
    float GetDecalBiasOffset() const { return m_DecalBiasOffset; }
    void SetAspectFactors(float a, float b) {
        m_AspectA = a;
        m_AspectB = b;
    }
    float GetAspectFactorA() const { return m_AspectA; }
    float GetAspectFactorB() const { return m_AspectB; }
    bool IsDirty() const { return m_Dirty; }

    // Recomputed first when dirty.  Columns 1 to 3 of the upper 3x3 are the
    // camera's left, up and forward axes; the fourth row holds the position.
    const Platform::Gfx::Matrix& GetMatrix();
    Vec3 GetLeftDirection();
    Vec3 GetForwardDirection();

    // Pushes the camera into the host's render camera (frame, far clip,
    // view window); emits the moved signal when the position changed.
    // Does nothing while the host has no render camera.
    void ApplyToRenderCamera();

    Tw::CSignal0& GetMovedSignal() { return m_Moved; }

private:
    void UpdateMatrix();

    Vec3 m_Position{0, 0, 0};
    Vec3 m_LookAt{0, 0, 1};
    Platform::Gfx::Matrix m_Matrix{};
    float m_FieldOfView = 60.0f;
    float m_FarClip = 10000.0f;
    float m_DecalBias = 0.4f;
    float m_DecalBiasOffset = 2.5f;
    float m_AspectA = 1.3f;
    float m_AspectB = 1.3f;
    bool m_Dirty = true;
    Tw::CSignal0 m_Moved;
};

}  // namespace ECam
