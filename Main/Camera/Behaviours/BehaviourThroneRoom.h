/*
 * Describes a camera behaviour whose per-frame update and input handler are empty, so the view
 * changes only when a setter is called. SetCamera attaches it; position and look-at then go to
 * that camera, while the other setters write only to the shared state. RestoreDefaults returns it
 * to the detached start.
 */
#pragma once
// ECam::CCameraBehaviourThroneRoom: a fixed camera placed by scripts (yaw
// and pitch in radians); it never moves the camera by itself.

#include <cstdint>

#include "Camera/Core/CameraBehaviour.h"
#include "Camera/Core/WindowHelpers.h"

namespace ECam {

class CCamera;

class CCameraBehaviourThroneRoom final : public ICameraBehaviour {
public:
    static constexpr uint32_t kClassId = 0x8A787045;

    // Yaw and Pitch are radians: the defaults 1.0 and 0.5 are about 57 and 29 degrees.
    struct SState {
        float Speed = 2000;
        float Yaw = 1.0f;
        float Pitch = 0.5f;
        float FieldOfView = 45;
        float Position[3] = {3480, 2800, 2290};
        bool Inverted = false;
        bool KeyMoving = false;
        bool MouseLooking = false;
        double LastTime = 0;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Answers only to its own id; any other id gives null.
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void SetCamera(CCamera* camera) override { m_Camera = camera; }
    void Update(int32_t, float, double) override {}
    bool HandleInput(const Tw::CEvent&) override { return false; }
    bool IsMoving() const override { return m_S.KeyMoving || m_S.MouseLooking; }
    // Only while attached to the camera; otherwise nothing is stored.
    void SetPosition(float x, float y, float z) override;
    void SetLookAt(float x, float y, float z) override;
    void ResetInputState() override {}

    void SetInverted(bool on) { m_S.Inverted = on; }
    void SetPitchAndYaw(float pitchDegrees, float yawDegrees);
    // Changes the stored value alone; the camera gets it with the next SetPosition.
    void SetFieldOfView(float v) { m_S.FieldOfView = v; }
    void GetPosition(float& x, float& y) const {
        x = m_S.Position[0];
        y = m_S.Position[1];
    }
    SState& State() { return m_S; }
    void RestoreDefaults();

private:
    SState m_S;
    // Null while detached. This class never deletes it.
    CCamera* m_Camera = nullptr;
    SMouseLook m_MouseLook;
};

CCameraBehaviourThroneRoom& GetThroneRoomCamera();

}  // namespace ECam
