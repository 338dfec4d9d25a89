#pragma once
// ECam::ICameraCallbacks: everything the cameras need of their host (the
// window of the 3D view, the cursor, terrain heights, entities and the
// render camera).  One process-wide instance, installed by the host.

#include <cstdint>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Kit {
class Camera;
}

namespace ECam {

// Handed to the host's height callbacks untouched; the camera never reads it.
using CSmoothingBuffer = std::vector<float>;

struct SLookAtRestriction {
    float ViewRadius = 0.0f;
    float Offset = 0.0f;
    bool Circular = false;
};

class ICameraCallbacks {
public:
    virtual ~ICameraCallbacks() = default;
    virtual Platform::Win::HWND GetWindow() = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void SetCursor(int cursor) = 0;
    virtual void RestoreCursor() = 0;
    virtual bool GetEntityCameraInfo(uint32_t entityId, float& x, float& y, float& z, float& orientation,
                                     float& height, float& secondHeight, float& eyeHeight) = 0;
    virtual void GetMapExtent(float& width, float& height) = 0;
    virtual void GetFarClipRange(float& smallest, float& largest) = 0;
    virtual float GetTerrainHeight(float x, float y) = 0;
    virtual Platform::Kit::Camera* GetRenderCamera() = 0;
    virtual void PickGround(float screenX, float screenY, float& x, float& y, float& z) = 0;
    virtual bool PickRay(float, float, float, float, float, float, float&, float&, float&, bool) { return false; }
    virtual void CaptureMouse(bool capture) = 0;
    virtual bool IsInputEnabled() = 0;
    virtual void RestrictLookAt(float& x, float& y, const SLookAtRestriction& restriction) = 0;
    virtual void ResetHeightSmoothing(CSmoothingBuffer& buffer, float x, float y, float z) = 0;
    virtual float AdjustCloseUpHeight(float x, float y, float z) = 0;
    virtual float AdjustCameraHeight(CSmoothingBuffer& buffer, float x, float y, float z, int flag) = 0;
    virtual float AdjustHeight(CSmoothingBuffer&, float, float, float z) { return z; }
    virtual bool IsZoomCurveDisabled() = 0;
};

// Borrowed; null removes them.
void SetCameraCallbacks(ICameraCallbacks* callbacks);
ICameraCallbacks* GetCameraCallbacks();
bool HasCameraCallbacks();

}  // namespace ECam
