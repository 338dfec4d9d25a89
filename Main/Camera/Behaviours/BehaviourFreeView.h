/*
 * Declares the free-flight behaviour and the state it works on. SState mixes settings (speed,
 * angles, position, inversion) with live input and timing, and its initialisers are the values a
 * reset brings back. Update takes its movement directions from the camera, but the camera's
 * position comes from the state kept here.
 */
#pragma once
// ECam::CCameraBehaviourFreeView: a camera flown with the arrow keys and
// turned with the middle mouse button (yaw and pitch in radians).

#include <cstdint>

#include "Camera/Core/CameraBehaviour.h"

namespace ECam {

class CCamera;

class CCameraBehaviourFreeView final : public ICameraBehaviour {
public:
    static constexpr uint32_t kClassId = 0xF48DAB25;
    // Half pi less 0.1, which keeps the view off the vertical, where yaw would lose its meaning.
    static constexpr float kPitchLimit = 1.4707963f;

    struct SState {
        float Speed = 2000;
        float Yaw = 1.0f;
        float Pitch = 0.5f;
        float Position[3] = {3480, 2800, 2290};
        bool Inverted = false;
        bool KeyMoving = false;
        bool MouseLooking = false;
        float Forward = 0;
        // Positive is left, negative is right.
        float Sideways = 0;
        bool CtrlHeld = false;
        bool ShiftHeld = false;
        // 0 means there is no earlier time, so the next Update starts with a dt of 0.
        double LastTime = 0;
        int32_t LastMouse[2] = {0, 0};
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void SetCamera(CCamera* camera) override { m_Camera = camera; }
    void Update(int32_t epoch, float time, double timeDouble) override;
    bool HandleInput(const Tw::CEvent& event) override;
    // A mouse drag counts as moving even while the mouse rests.
    bool IsMoving() const override { return m_S.KeyMoving || m_S.MouseLooking; }
    void SetPosition(float x, float y, float z) override;
    void SetLookAt(float x, float y, float z) override;
    void ResetInputState() override {}

    void SetInverted(bool on) { m_S.Inverted = on; }
    void SetGroundPosition(float x, float y);
    void GetPosition(float& x, float& y) const {
        x = m_S.Position[0];
        y = m_S.Position[1];
    }
    SState& State() { return m_S; }
    void RestoreDefaults();

private:
    SState m_S;
    CCamera* m_Camera = nullptr;
};

CCameraBehaviourFreeView& GetFreeViewCamera();

}  // namespace ECam
