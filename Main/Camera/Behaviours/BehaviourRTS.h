#pragma once
// ECam::CCameraBehaviourRTS: the strategy camera of play and editing.  It
// looks down at a look-at point from a distance and an elevation angle,
// turned around the vertical axis; the zoom factor drives distance, angle
// and field of view through a fixed curve (or the host's scripts).

#include <cstdint>

#include "Camera/Core/CameraBehaviour.h"
#include "Camera/Core/CameraCallbacks.h"
#include "TwLib/Events/Signal.h"

namespace ECam {

class CCamera;

class CCameraBehaviourRTS final : public ICameraBehaviour {
public:
    static constexpr uint32_t kClassId = 0x4EFE6725;

    // Everything the strategy camera keeps but its camera, signal, callback
    // and smoothing buffer (angles in degrees, times in seconds).
    struct SState {
        float LookAt[3] = {3200, 2000, 3200};
        float Distance = 2800;
        float RotationAngle = -45;
        float ZoomAngle = 45;
        float FOV = 0;
        float RotationDir = 0;
        float RotationSpeedKeyboard = 100;
        float RotationWheelSpeed = 2500;
        float RotationWheelTime = 0;
        float ScrollDirX = 0;
        float ScrollDirY = 0;
        float ScrollSpeed = 2000;
        int32_t ScrollBorderSize = 5;
        float ZoomStateDir = 0;
        float ZoomStateSpeed = 2.0f;
        float ZoomStateWheelTime = 0;
        float ZoomStateWheelSpeed = 15;
        float ZoomFactor = 0.7f;
        float ZoomFactorMin = 0;
        float ZoomFactorMax = 1.0f;
        bool IsMapModeActive = false;
        float MapModeZoomAngle = 80;
        float MapModeZoomDistance = 35000;
        float MapModeFOV = 30;
        float ZoomPause = 0;
        double LastTime = 0;
        int32_t EpochSeen = 0;
        float BiasNearGround = 0.3f;
        float BiasHigh = 0.7f;
        float OffsetHigh = 2.0f;
        float OffsetNearGround = 2.0f;
        float HeightRange = 5000;
        bool CameraRestrictionCircular = false;
        float CameraRestrictionOffset = 0;
        int32_t UpdateZMode = 2;
        uint32_t EntityID = 0;
        bool KeyboardMoving = false;
        bool Dragging = false;
        int32_t DragPixel[2] = {0, 0};
        float DragHeight = 0;
        bool OverwriteSurfaceHeight = false;
    };

    using ZoomCallback = void (*)(float zoomFactor);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t id) override { return id == kClassId ? this : nullptr; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void SetCamera(CCamera* camera) override { m_Camera = camera; }
    CCamera* GetCamera() const { return m_Camera; }
    void Update(int32_t epoch, float time, double timeDouble) override;
    bool HandleInput(const Tw::CEvent& event) override;
    bool IsMoving() const override { return m_S.KeyboardMoving || m_S.Dragging; }
    void SetPosition(float x, float y, float z) override;
    void SetLookAt(float x, float y, float z) override;
    void ResetInputState() override;
    void StopMovement();

    void SetZoomFactor(float value);
    void SetZoomAngle(float value);
    void SetRotationAngle(float value);
    void SetRestriction(bool circular, float offset);
    void StopDrag();
    void EnableMapMode(bool on);
    void ToggleMapMode();
    void SetRenderParams(float biasNearGround, float biasHigh, float offsetHigh, float offsetNearGround,
                         float heightRange);
    void SetZoomCallback(ZoomCallback callback) { m_ZoomCallback = callback; }
    ZoomCallback GetZoomCallback() const { return m_ZoomCallback; }

    // Plain values for the script table and the tests.
    SState& State() { return m_S; }
    const SState& State() const { return m_S; }
    Tw::TSignal1<bool>& GetMapModeSignal() { return m_MapModeSignal; }
    // The radius handed to the host's look-at restriction.
    float GetViewRadius() const;

    // Back to the start-up values, attachments cleared (tests).
    void RestoreDefaults();

private:
    float GroundHeight(float x, float y) const;
    void RotationStep(float s);
    void ZoomStep(float s);
    void ScrollStep(float s);
    void FarClipStep();
    bool BorderScroll(int x, int y);
    void DragStart(int x, int y);
    bool DragMove(int x, int y);

    SState m_S;
    Tw::TSignal1<bool> m_MapModeSignal;
    ZoomCallback m_ZoomCallback = nullptr;
    CCamera* m_Camera = nullptr;
    CSmoothingBuffer m_Smoothing;
};

CCameraBehaviourRTS& GetStrategyCamera();

}  // namespace ECam
