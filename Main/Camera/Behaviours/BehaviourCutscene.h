/*
 * Declares a camera behaviour that takes no input of its own: it turns down each event, reports
 * that it is not moving, and shows what its setters were last given. The state is one plain
 * struct, which State() also hands out for direct change.
 */
#pragma once
// ECam::CCameraBehaviourCutscene: shows the position and look-at that the
// cutscene playback gives it.

#include <cstdint>

#include "Camera/Core/CameraBehaviour.h"

namespace ECam {

class CCamera;

class CCameraBehaviourCutscene final : public ICameraBehaviour {
public:
    static constexpr uint32_t kClassId = 0x1384B6C5;

    struct SState {
        float Position[3] = {3480, 2800, 2290};
        float LookAt[3] = {3480, 3000, 2290};
        float FieldOfView = 40;
        float FarClipPlane = 30000;
        float DecalBiasOverride = -1;  // 0 or less: none
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The pointer is of this exact class, so cast the void* back to CCameraBehaviourCutscene and
    // nothing else.
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void SetCamera(CCamera* camera) override { m_Camera = camera; }
    void Update(int32_t epoch, float time, double timeDouble) override;
    bool HandleInput(const Tw::CEvent&) override { return false; }
    bool IsMoving() const override { return false; }
    void SetPosition(float x, float y, float z) override;
    void SetLookAt(float x, float y, float z) override;
    void ResetInputState() override {}

    void SetFarClipPlane(float v) { m_S.FarClipPlane = v; }
    void SetDecalBiasOverride(float v) { m_S.DecalBiasOverride = v; }
    void SetFieldOfView(float v) { m_S.FieldOfView = v; }
    SState& State() { return m_S; }
    void RestoreDefaults();

private:
    SState m_S;
    // Borrowed: this class does not delete it, and null makes Update return at once.
    CCamera* m_Camera = nullptr;
};

CCameraBehaviourCutscene& GetCutsceneCamera();

}  // namespace ECam
