#pragma once
// An off-screen render target: a kit camera with its own colour and depth
// rasters.  BeginUpdate redirects drawing into it (ending the current
// camera's update), EndUpdate gives drawing back to that camera.

#include <cstdint>

#include "Platform/Gfx/Types.h"

namespace Platform::Kit {
class Camera;
class Raster;
struct RGBA;
}  // namespace Platform::Kit

namespace ED {

class CRenderTarget {
public:
    CRenderTarget(int32_t size, Platform::Gfx::Format format) : CRenderTarget(size, size, format) {}
    CRenderTarget(int32_t width, int32_t height, Platform::Gfx::Format format);
    ~CRenderTarget() { Destroy(); }
    CRenderTarget(const CRenderTarget&) = delete;
    CRenderTarget& operator=(const CRenderTarget&) = delete;

    // Leaves no camera and no raster behind when a part cannot be made.
    void Create(int32_t width, int32_t height, Platform::Gfx::Format format);
    // clearMode 0: no clear; reference: the camera whose world the target's
    // camera joins (null: the current camera's).
    void BeginUpdate(int clearMode, const Platform::Kit::RGBA& colour, Platform::Kit::Camera* reference);
    void EndUpdate();
    void Destroy();

    Platform::Kit::Camera* GetCamera() const { return m_Camera; }
    Platform::Kit::Raster* GetRaster() const { return m_Raster; }

private:
    Platform::Kit::Raster* m_Raster = nullptr;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Kit::Camera* m_Saved = nullptr;
};

}  // namespace ED
