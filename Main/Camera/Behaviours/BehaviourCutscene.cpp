/*
 * Holds an eye point and a look-at point and pushes both into the attached camera at each Update,
 * along with field of view, far clip and decal bias. The setters only store values, so nothing
 * reaches the camera before the next Update. Saving covers the two points alone.
 */
#include "Camera/Behaviours/BehaviourCutscene.h"

#include "Camera/Behaviours/BehaviourSupport.h"
#include "Camera/Core/Camera.h"
#include "Camera/Core/CameraCallbacks.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {
CCameraBehaviourCutscene g_CutsceneCamera;
}

TW_REGISTER_CLASS(CCameraBehaviourCutscene, CCameraBehaviourCutscene::kClassId);

CCameraBehaviourCutscene& GetCutsceneCamera() { return g_CutsceneCamera; }

void CCameraBehaviourCutscene::Serialize(Tw::ISerializer* serializer, uint32_t) {
    serializer->SerializeFloat(m_S.Position[0], "PositionX", 0);
    serializer->SerializeFloat(m_S.Position[1], "PositionY", 0);
    serializer->SerializeFloat(m_S.Position[2], "PositionZ", 0);
    serializer->SerializeFloat(m_S.LookAt[0], "LookAtX", 0);
    serializer->SerializeFloat(m_S.LookAt[1], "LookAtY", 0);
    serializer->SerializeFloat(m_S.LookAt[2], "LookAtZ", 0);
    if (serializer->IsReading()) {
        // The check runs on reading only, once all six values are loaded.
        RequireFinite({m_S.Position[0], m_S.Position[1], m_S.Position[2], m_S.LookAt[0], m_S.LookAt[1], m_S.LookAt[2]});
    }
}

void CCameraBehaviourCutscene::RestoreDefaults() {
    m_S = SState{};
    // Detaches the camera too, so Update does nothing until SetCamera is called again.
    m_Camera = nullptr;
}

void CCameraBehaviourCutscene::SetPosition(float x, float y, float z) {
    m_S.Position[0] = x;
    m_S.Position[1] = y;
    m_S.Position[2] = z;
}

void CCameraBehaviourCutscene::SetLookAt(float x, float y, float z) {
    m_S.LookAt[0] = x;
    m_S.LookAt[1] = y;
    m_S.LookAt[2] = z;
}

void CCameraBehaviourCutscene::Update(int32_t, float, double) {
    if (m_Camera == nullptr) return;
    m_Camera->SetPosition({m_S.Position[0], m_S.Position[1], m_S.Position[2]});
    m_Camera->SetLookAt({m_S.LookAt[0], m_S.LookAt[1], m_S.LookAt[2]});
    m_Camera->SetFieldOfView(m_S.FieldOfView);
    m_Camera->SetFarClip(m_S.FarClipPlane);
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    const float ground = callbacks != nullptr ? callbacks->GetTerrainHeight(m_S.Position[0], m_S.Position[1]) : 0.0f;
    const float h = m_S.Position[2] - ground;
    // Grows linearly with the height above ground up to 4000, then stays at 0.4: a height of 2000
    // gives 0.5 * 0.3 + 0.1 = 0.25.
    m_Camera->SetDecalBias(h > 4000.0f ? 0.4f : h / 4000.0f * 0.3f + 0.1f);
    // Set last, so that a positive override replaces the height-based value.
    if (m_S.DecalBiasOverride > 0.0f) m_Camera->SetDecalBias(m_S.DecalBiasOverride);
}

}  // namespace ECam
