#pragma once
// ECam::CCameraManager: owns the camera the display renders through, holds
// the camera behaviours in seven slots, lets one of them drive the camera,
// blends from the old view for a second after a switch, passes input to the
// active behaviour and pushes the camera into the render camera each frame.

#include <cstdint>

#include "Camera/Core/Camera.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Events/Signal.h"

namespace Tw {
class CEvent;
}

namespace ECam {

class ICameraBehaviour;

enum EBehaviourSlot : int32_t {
    SlotStrategy = 0,
    SlotCloseUp = 1,
    SlotFreeView = 2,
    SlotCutscene = 3,
    SlotThroneRoom = 5,
    kBehaviourSlotCount = 7,
};

class ICameraManager : public Tw::IObject {};

class CCameraManager final : public ICameraManager {
public:
    static constexpr uint32_t kClassId = 0x76C0CA05;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void Update(int32_t epoch, float time, double timeDouble);
    bool HandleInput(const Tw::CEvent& event);
    int32_t GetActiveBehaviour() const { return m_ActiveBehaviour; }
    void SwitchBehaviour(int32_t index, float blend);
    // The pixel of a world point on the render camera's frame buffer; false
    // and (0, 0) when the point is not in view or there is no render camera.
    bool WorldToScreen(float x, float y, float z, float& sx, float& sy);
    Tw::CSignal0& GetCameraMovedSignal() { return m_Current.GetMovedSignal(); }
    Tw::CSignal0& GetBehaviourSwitchedSignal() { return m_Switched; }
    Tw::TSignal1<bool>& GetMapModeSignal();
    bool IsMoving() const;
    void SetEnableControl(bool enable) { m_EnableControl = enable; }
    bool GetEnableControl() const { return m_EnableControl; }
    void Reset();
    bool GetZoomFactorRange(float& factor, float& min, float& max) const;
    float GetZoomFactor() const;
    void SetZoomFactor(float factor);
    bool GetListenerTarget(float& x, float& y, float& z) const;
    void SetPositionAndLookAt(float px, float py, float pz, float lx, float ly, float lz);
    float GetDecalBias() const { return m_Current.GetDecalBias(); }
    float GetDecalBiasOffset() const { return m_Current.GetDecalBiasOffset(); }
    float GetFieldOfView() const { return m_Current.GetFieldOfView(); }
    void SetAspectFactors(float a, float b) { m_Current.SetAspectFactors(a, b); }

    CCamera& GetCurrentCamera() { return m_Current; }
    ICameraBehaviour* GetBehaviour(int32_t slot) const;
    bool IsBlending() const { return m_BlendDuration > 0.0f; }

    // Fills the slots with the five static behaviours (once).
    void FillSlots();
    // Start-up state again, behaviours back to their defaults (tests).
    void RestoreDefaults();

private:
    ICameraBehaviour* m_Behaviours[kBehaviourSlotCount] = {};
    int32_t m_ActiveBehaviour = 6;
    bool m_EnableControl = true;
    CCamera m_Current;
    CCamera m_Previous;
    bool m_SlotsFilled = false;
    float m_BlendElapsed = 0;
    float m_BlendDuration = 0;
    float m_LastTime = 0;
    Tw::CSignal0 m_Switched;
};

CCameraManager* GetCameraManager();

}  // namespace ECam
