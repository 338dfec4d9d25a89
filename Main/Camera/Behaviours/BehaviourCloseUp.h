/*
 * Declares a camera behaviour whose settings and running state sit together in one plain struct.
 * The setters merely write to that struct, and the change becomes visible at the next Update,
 * which reads it to place the camera.
 */
#pragma once
// ECam::CCameraBehaviourCloseUp: circles an entity (degrees), zooms with the
// wheel, turns with the middle mouse button and can swing back behind it.

#include <cstdint>

#include "Camera/Core/CameraBehaviour.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Core/WindowHelpers.h"

namespace ECam {

class CCamera;

class CCameraBehaviourCloseUp final : public ICameraBehaviour {
public:
    static constexpr uint32_t kClassId = 0x58FC3305;

    struct SState {
        float Speed = 2.0f;
        float Yaw = 45;
        float Pitch = 45;
        float Distance = 2000;
        float DistanceMin = 350;
        float DistanceMax = 6000;
        uint32_t EntityID = 0;
        bool MouseLooking = false;
        // 0 stands for no frame so far; Update then starts from the current time.
        double LastTime = 0;
        int32_t EpochSeen = 0;
        float LookAt[3] = {0, 0, 0};
        bool RevertBehindSettler = false;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void SetCamera(CCamera* camera) override { m_Camera = camera; }
    void Update(int32_t epoch, float time, double timeDouble) override;
    bool HandleInput(const Tw::CEvent& event) override;
    // True during a mouse drag only; the swing back behind the entity does not count as moving.
    bool IsMoving() const override { return m_S.MouseLooking; }
    // The view follows from the entity and the orbit, so positions set from outside are ignored.
    void SetPosition(float, float, float) override {}
    void SetLookAt(float, float, float) override {}
    void ResetInputState() override {}

    void SetEntity(uint32_t id);
    // Not checked against the range, which is applied at the next turn of the wheel.
    void SetDistance(float d) { m_S.Distance = d; }
    void SetDistanceRange(float min, float max) {
        m_S.DistanceMin = min;
        m_S.DistanceMax = max;
    }
    void SetRevertBehindSettler(bool on) { m_S.RevertBehindSettler = on; }
    // Gives the ground coordinates of the last look point, or 0, 0 before an Update has found the
    // entity.
    void GetLastLookAt(float& x, float& y) const {
        x = m_S.LookAt[0];
        y = m_S.LookAt[1];
    }
    SState& State() { return m_S; }
    const SMouseLook& GetMouseLook() const { return m_MouseLook; }
    void RestoreDefaults();

private:
    SState m_S;
    // Null until SetCamera is called and again after RestoreDefaults.
    CCamera* m_Camera = nullptr;
    SMouseLook m_MouseLook;
    CSmoothingBuffer m_Smoothing;
};

CCameraBehaviourCloseUp& GetCloseUpCamera();

}  // namespace ECam
