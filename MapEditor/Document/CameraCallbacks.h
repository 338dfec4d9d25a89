#pragma once
// CCameraCallbacks: the editor as the cameras' host.  The window is the 3D
// view's; entities, the landscape and picking come from the display and
// the logic through IEntityCameraSource; the far-clip range and the render
// camera are the display's; the zoom curve is on only for the in-game
// camera type.

#include "Camera/Core/CameraCallbacks.h"

namespace Editor {

// What the camera callbacks read of the display and the logic.
class IEntityCameraSource {
public:
    virtual ~IEntityCameraSource() = default;
    // The display entity of the id: position, angle (radians), height.
    virtual bool GetDisplayEntity(uint32_t id, float& x, float& y, float& z, float& angle, float& height) = 0;
    // The logic's placement of the entity: position and angle (radians).
    virtual bool GetLogicPlacement(uint32_t id, float& x, float& y, float& angle) = 0;
    // The logic's eye-height query: true puts the eye lower.
    virtual bool HasLowEye(uint32_t id) = 0;
    // The logic's two turning queries: either turns the view by -90 degrees.
    virtual bool IsTurnedFirst(uint32_t id) = 0;
    virtual bool IsTurnedSecond(uint32_t id) = 0;
    // The display landscape.
    virtual void GetMapExtent(float& width, float& height) = 0;
    virtual float GetTerrainHeight(float x, float y) = 0;
    virtual bool PickGround(float screenX, float screenY, float& x, float& y, float& z) = 0;
    virtual bool PickRay(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float& x, float& y,
                         float& z) = 0;
};

inline constexpr float kRadiansToDegrees = 57.29577791868205f;

class CCameraCallbacks final : public ECam::ICameraCallbacks {
public:
    void SetView(Platform::Win::HWND view) { m_View = view; }
    void SetSource(IEntityCameraSource* source) { m_Source = source; }
    void SetCameraType(int32_t type) { m_Type = type; }

    Platform::Win::HWND GetWindow() override { return m_View; }
    void ShowCursor(bool show) override;
    void SetCursor(int) override {}
    void RestoreCursor() override {}
    bool GetEntityCameraInfo(uint32_t id, float& x, float& y, float& z, float& orientation, float& height,
                             float& secondHeight, float& eyeHeight) override;
    void GetMapExtent(float& width, float& height) override;
    void GetFarClipRange(float& smallest, float& largest) override;
    float GetTerrainHeight(float x, float y) override;
    Platform::Kit::Camera* GetRenderCamera() override;
    void PickGround(float screenX, float screenY, float& x, float& y, float& z) override;
    bool PickRay(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float& x, float& y, float& z,
                 bool) override;
    void CaptureMouse(bool capture) override;
    bool IsInputEnabled() override { return true; }
    void RestrictLookAt(float&, float&, const ECam::SLookAtRestriction&) override {}
    void ResetHeightSmoothing(ECam::CSmoothingBuffer&, float, float, float) override {}
    float AdjustCloseUpHeight(float, float, float z) override { return z; }
    float AdjustCameraHeight(ECam::CSmoothingBuffer&, float, float, float z, int) override { return z; }
    float AdjustHeight(ECam::CSmoothingBuffer&, float, float, float z) override { return z; }
    bool IsZoomCurveDisabled() override { return m_Type != 1; }

private:
    Platform::Win::HWND m_View = nullptr;
    IEntityCameraSource* m_Source = nullptr;
    int32_t m_Type = 0;
};

// The editor's one instance.
CCameraCallbacks& GetEditorCameraCallbacks();

// The display's render camera (null without a display or main camera).
Platform::Kit::Camera* GetDisplayRenderCamera();

}  // namespace Editor
