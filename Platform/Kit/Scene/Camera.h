#pragma once
// Cameras.  A camera looks along its frame's `at` row with `up` up; its
// `right` row (up x at in the right-handed world) points to the screen's
// left.  The device gets VIEW = inverse(LTM) * diag(-1, 1, 1, 1) and a
// left-handed projection with depth 0 at the near and 1 at the far plane,
// from the view window (half extents) at distance 1 for a perspective
// camera and in world units for a parallel one, shifted by the view offset.
// So a camera above the map looking down with north up shows east on the
// right, and a camera whose frame is scaled by (-1, -1, 1) and placed at
// (w/2, h/2) with a parallel window (w/2, h/2) maps pixel (0, 0) to the
// top-left corner.
//
// BeginUpdate sets the render target (the colour raster), the depth surface
// (the z raster), the viewport (the raster's size), VIEW and PROJECTION,
// calls the begin-update hook (which may change the projection), then
// BeginScene; it fails (null) without a device or raster, while the device
// is lost, or when the fail point "kit.camera.beginupdate" is armed.
//
// Frustum planes face outward: a point p lies beyond plane i when
// dot(p, normal) > distance.  Order: near, far, left, right, top, bottom.

#include <cstdint>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Object.h"

namespace Platform::Kit {

class Raster;
class World;

enum class Projection { Perspective = 1, Parallel = 2 };
enum class FrustumTest { Outside, Boundary, Inside };

struct FrustumPlane {
    Vec3 normal;
    float distance;
};
enum FrustumPlaneIndex { FRUSTUM_NEAR = 0, FRUSTUM_FAR, FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_TOP, FRUSTUM_BOTTOM };

inline constexpr int CAMERA_CLEAR_IMAGE = 1, CAMERA_CLEAR_Z = 2, CAMERA_CLEAR_STENCIL = 4;

class Camera final : public Object {
public:
    static Camera* Create();
    static bool Destroy(Camera* camera);

    Camera* SetFrame(Frame* frame);
    Frame* GetFrame() const { return GetObjectFrame(); }
    Camera* SetRaster(Raster* raster);
    Raster* GetRaster() const { return m_Raster; }
    Camera* SetZRaster(Raster* raster);
    Raster* GetZRaster() const { return m_ZRaster; }
    Camera* SetViewWindow(const Vec2& window);
    const Vec2& GetViewWindow() const { return m_Window; }
    Camera* SetViewOffset(const Vec2& offset);
    const Vec2& GetViewOffset() const { return m_Offset; }
    Camera* SetNearClipPlane(float distance);
    float GetNearClipPlane() const { return m_Near; }
    Camera* SetFarClipPlane(float distance);
    float GetFarClipPlane() const { return m_Far; }
    Camera* SetProjection(Projection projection);
    Projection GetProjection() const { return m_Projection; }
    Camera* SetFogDistance(float distance);
    float GetFogDistance() const { return m_FogDistance; }

    // Clears the camera's rasters (mode: CAMERA_CLEAR_*).
    Camera* Clear(const RGBA* colour, int mode);
    Camera* BeginUpdate();
    Camera* EndUpdate();
    // Presents the back buffer.
    Camera* ShowRaster(NativeWindow window, uint32_t flags);

    FrustumTest FrustumTestSphere(const Sphere& sphere);
    // Six planes, refreshed from the frame and the camera's values.
    const FrustumPlane* GetFrustumPlanes();
    int GetNumVisibleSectors() const { return m_World != nullptr ? 1 : 0; }
    World* GetWorld() const { return m_World; }
    void SetWorld(World* world) { m_World = world; }

    // The segment from the near to the far plane through the centre of the
    // raster pixel (x, y) (pixel (0, 0) is the top-left one).  Null without a
    // frame or raster.
    Line* CalcPixelRay(Line* out, const Vec2& pixel);

    // The matrices BeginUpdate gives the device (before the hook).
    bool ComputeViewMatrix(Gfx::Matrix* view);
    void ComputeProjectionMatrix(Gfx::Matrix* projection) const;

    // The view matrix in the kit's own form: a world point p transformed by
    // it (V3dTransformPoint) gives v whose v.x / v.z and v.y / v.z are p's
    // place across the raster as fractions of its width and height, 0 at
    // the left and the top edge and 1 at the right and the bottom, and v.z
    // its depth in front of the camera (compare with the clip planes).  A
    // parallel camera gives the fractions as v.x and v.y themselves.  False
    // when the frame cannot be inverted.
    bool GetViewMatrix(Matrix* out);

    static Camera* GetCurrentCamera();
    using BeginUpdateHook = void (*)(Camera* camera, Gfx::Matrix* projection, void* data);
    static void SetBeginUpdateHook(BeginUpdateHook hook, void* data);

private:
    Camera() : Object(ObjectType::Camera) {}
    ~Camera();
    bool BindTargets();
    void FrameDestroyed() override {}

    Raster* m_Raster = nullptr;
    Raster* m_ZRaster = nullptr;
    Vec2 m_Window{1, 1};
    Vec2 m_Offset{0, 0};
    float m_Near = 0.05f;
    float m_Far = 10.0f;
    float m_FogDistance = 5.0f;
    Projection m_Projection = Projection::Perspective;
    World* m_World = nullptr;
    FrustumPlane m_Planes[6]{};
};

// The camera 2D drawing refers to.
namespace Im2D {
void SetCamera(Camera* camera);
Camera* GetCamera();
}  // namespace Im2D

}  // namespace Platform::Kit
