/*
 * Turns a camera's frame, view window and clip planes into view and projection matrices, and
 * brackets drawing on the device with them. BeginUpdate binds the rasters, lets the hook alter the
 * projection, opens the scene and records the camera as current; EndUpdate on that same camera
 * closes the scene, and ShowRaster presents the result. Frustum planes, sphere tests and pixel
 * rays are worked out anew at each call from the same two matrices, so they follow a moved frame
 * at once but do not see the hook's changes. One set of globals holds the current camera, the 2D
 * camera and the hook.
 */
#include "Platform/Kit/Scene/Camera.h"

#include <algorithm>
#include <cmath>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"

namespace Platform::Kit {

namespace {

struct CameraGlobals {
    // Non-null only after a BeginUpdate that succeeded and until its EndUpdate, so at most one
    // camera updates at a time.
    Camera* current = nullptr;
    Camera* im2D = nullptr;
    Camera::BeginUpdateHook hook = nullptr;
    void* hookData = nullptr;
};

// Built on first use, so static objects in other files can call in without depending on the order
// of initialisation.
CameraGlobals& KitCameras() {
    static CameraGlobals globals;
    return globals;
}

}  // namespace

Camera* Camera::Create() { return new Camera; }

// The globals and the world hold plain pointers to the camera, so they are cleared before its
// memory goes. The rasters are left alone: the camera does not own them.
Camera::~Camera() {
    if (KitCameras().current == this) KitCameras().current = nullptr;
    if (KitCameras().im2D == this) KitCameras().im2D = nullptr;
    if (m_World != nullptr) m_World->RemoveCamera(this);
}

bool Camera::Destroy(Camera* camera) {
    if (camera == nullptr) return false;
    delete camera;
    return true;
}

// Links the frame without owning it. If the frame is destroyed first, ~Frame nulls the link and
// GetFrame answers null from then on.
Camera* Camera::SetFrame(Frame* frame) {
    AttachFrame(frame);
    return this;
}

Camera* Camera::SetRaster(Raster* raster) {
    m_Raster = raster;
    return this;
}

Camera* Camera::SetZRaster(Raster* raster) {
    m_ZRaster = raster;
    return this;
}

// Both half extents must be non-zero, because GetViewMatrix divides by them.
Camera* Camera::SetViewWindow(const Vec2& window) {
    m_Window = window;
    return this;
}

Camera* Camera::SetViewOffset(const Vec2& offset) {
    m_Offset = offset;
    return this;
}

// A perspective camera needs a distance above zero, since ComputeProjectionMatrix scales the
// window's edges by it.
Camera* Camera::SetNearClipPlane(float distance) {
    m_Near = distance;
    return this;
}

Camera* Camera::SetFarClipPlane(float distance) {
    m_Far = distance;
    return this;
}

Camera* Camera::SetProjection(Projection projection) {
    m_Projection = projection;
    return this;
}

// Only stored: BeginUpdate hands the driver the view and the projection, not this value.
Camera* Camera::SetFogDistance(float distance) {
    m_FogDistance = distance;
    return this;
}

// Without a frame the camera stands unrotated at the world's origin, and the result is still true.
// If the LTM has no inverse, the view becomes the identity and the result is false, so the output
// is written either way.
bool Camera::ComputeViewMatrix(Gfx::Matrix* view) {
    Gfx::Matrix ltm;
    Gfx::MatrixIdentity(&ltm);
    if (Frame* frame = GetFrame()) ltm = ToGfx(*frame->GetLTM());
    Gfx::Matrix inverse;
    if (Gfx::MatrixInverse(&inverse, nullptr, &ltm) == nullptr) {
        Gfx::MatrixIdentity(view);
        return false;
    }
    // Times diag(-1, 1, 1, 1): the frame's right row points to the screen's
    // left, the view's x axis to its right.
    for (int r = 0; r < 4; ++r) inverse.m[r][0] = -inverse.m[r][0];
    *view = inverse;
    return true;
}

void Camera::ComputeProjectionMatrix(Gfx::Matrix* projection) const {
    const float l = m_Offset.x - m_Window.x, r = m_Offset.x + m_Window.x;
    const float b = m_Offset.y - m_Window.y, t = m_Offset.y + m_Window.y;
    if (m_Projection == Projection::Parallel) {
        Gfx::MatrixOrthoOffCenterLH(projection, l, r, b, t, m_Near, m_Far);
    } else {
        // The window is given at distance 1 but the projection wants its edges on the near plane,
        // hence the factor. With half width 0.5, no offset and near 0.05, the edges lie at -0.025
        // and 0.025.
        Gfx::MatrixPerspectiveOffCenterLH(projection, l * m_Near, r * m_Near, b * m_Near, t * m_Near, m_Near, m_Far);
    }
}

bool Camera::GetViewMatrix(Matrix* out) {
    Gfx::Matrix view;
    const bool ok = ComputeViewMatrix(&view);
    // The device's view has x to the right and y up in world units; the
    // window spans offset +- half extents at distance 1 (perspective) or in
    // world units (parallel).  Across the raster: u = (x - (o.x - w.x)) / 2
    // w.x, v = ((o.y + w.y) - y) / 2 w.y, each taken at depth z for a
    // perspective camera, so its constant terms scale with z.
    const Vec2 w = m_Window, o = m_Offset;
    // Points are row vectors (x, y, z, 1), so a term in row 3 is added as it is and one in row 2
    // is first multiplied by z. The perspective terms need that z, because the caller divides by
    // it later.
    const int constantRow = m_Projection == Projection::Parallel ? 3 : 2;
    Gfx::Matrix s{};
    // With window (1, 1), no offset and a perspective camera, x = 4 at depth 4 gives 4 * 0.5 + 4 *
    // 0.5 = 4, and 4 / 4 = 1 is the right edge; x = 0 gives 2 / 4 = 0.5, the middle.
    s.m[0][0] = 0.5f / w.x;
    s.m[constantRow][0] = 0.5f * (w.x - o.x) / w.x;
    s.m[1][1] = -0.5f / w.y;
    s.m[constantRow][1] = 0.5f * (w.y + o.y) / w.y;
    s.m[2][2] = 1.0f;
    s.m[3][3] = 1.0f;
    Gfx::Matrix kit;
    Gfx::MatrixMultiply(&kit, &view, &s);
    *out = FromGfx(kit);
    return ok;
}

// The result points into the camera itself and is overwritten by the next call,
// FrustumTestSphere's included.
const FrustumPlane* Camera::GetFrustumPlanes() {
    Gfx::Matrix view, projection, clip;
    ComputeViewMatrix(&view);
    ComputeProjectionMatrix(&projection);
    Gfx::MatrixMultiply(&clip, &view, &projection);
    // A point p is inside while p * clip has 0 <= z <= w, -w <= x, y <= w;
    // each condition is a plane a x + b y + c z + d >= 0 over columns of the
    // clip matrix, whose outward normal is -(a, b, c).
    const auto column = [&](int c) { return Gfx::Vec4{clip.m[0][c], clip.m[1][c], clip.m[2][c], clip.m[3][c]}; };
    const Gfx::Vec4 x = column(0), y = column(1), z = column(2), w = column(3);
    // The order must match FrustumPlaneIndex: near, far, left, right, top, bottom.
    const Gfx::Vec4 inside[6] = {z, w - z, w + x, w - x, w - y, w + y};
    for (int i = 0; i < 6; ++i) {
        const Gfx::Vec4& p = inside[i];
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Unit normals make the distances world units, which the sphere test compares with a
        // radius. A condition without a direction becomes an all-zero plane instead of a division
        // by zero.
        const float s = length > 0 ? 1.0f / length : 0.0f;
        m_Planes[i] = FrustumPlane{Vec3{-p.x * s, -p.y * s, -p.z * s}, p.w * s};
    }
    return m_Planes;
}

// Outside is certain as soon as one plane has the whole sphere beyond it. Boundary is cautious: a
// sphere near a corner of the frustum can miss it and still not lie fully beyond one plane.
FrustumTest Camera::FrustumTestSphere(const Sphere& sphere) {
    const FrustumPlane* planes = GetFrustumPlanes();
    FrustumTest result = FrustumTest::Inside;
    for (int i = 0; i < 6; ++i) {
        // Signed distance of the centre beyond the plane. For radius 2, a value of 3 is outside, 1
        // or -1 touches the plane, and -3 is inside as far as this plane goes.
        const float s = Gfx::Vec3Dot(&sphere.center, &planes[i].normal) - planes[i].distance;
        if (s > sphere.radius) return FrustumTest::Outside;
        if (s > -sphere.radius) result = FrustumTest::Boundary;
    }
    return result;
}

Line* Camera::CalcPixelRay(Line* out, const Vec2& pixel) {
    if (out == nullptr || m_Raster == nullptr || GetFrame() == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "a pixel ray needs a camera with a frame and a raster");
        return nullptr;
    }
    Gfx::Matrix view, projection, clip, inverse;
    ComputeViewMatrix(&view);
    ComputeProjectionMatrix(&projection);
    Gfx::MatrixMultiply(&clip, &view, &projection);
    if (Gfx::MatrixInverse(&inverse, nullptr, &clip) == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "the camera's matrices are singular");
        return nullptr;
    }
    const float w = static_cast<float>(m_Raster->GetWidth()), h = static_cast<float>(m_Raster->GetHeight());
    // Half a pixel is added to aim at the pixel's centre. On a raster 640 wide, pixel 0 maps to 2
    // * 0.5 / 640 - 1 = -0.9984 and pixel 639 to 0.9984. The y line is mirrored because rows count
    // downwards while clip space has y up.
    const float nx = 2.0f * (pixel.x + 0.5f) / w - 1.0f;
    const float ny = 1.0f - 2.0f * (pixel.y + 0.5f) / h;
    const Gfx::Vec3 nearPoint{nx, ny, 0.0f}, farPoint{nx, ny, 1.0f};
    // Depth 0 is the near plane and 1 the far plane; the transform also divides by w, which brings
    // both ends back to world space.
    Gfx::Vec3TransformCoord(&out->start, &nearPoint, &inverse);
    Gfx::Vec3TransformCoord(&out->end, &farPoint, &inverse);
    return out;
}

// Shared by BeginUpdate and Clear. A failure sets the error and returns false, and the targets may
// by then be partly changed.
bool Camera::BindTargets() {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "cameras need a started engine");
    if (m_Raster == nullptr) return SetError(0, ERR_INVALID_ARGUMENT, "the camera has no raster");
    ComPtr<Gfx::ISurface> target = m_Raster->GetSurface();
    if (!target) return SetError(0, ERR_DEVICE, "the camera raster has no device surface");
    if (Failed(device->SetRenderTarget(0, target.Get()))) return SetError(0, ERR_DEVICE, "the target was refused");
    ComPtr<Gfx::ISurface> depth;
    if (m_ZRaster != nullptr) depth = m_ZRaster->GetSurface();
    // A camera without a z raster passes null, which detaches the depth surface an earlier camera
    // may have left bound.
    device->SetDepthStencilSurface(depth.Get());
    Gfx::SurfaceDesc desc{};
    target->GetDesc(&desc);
    // Must follow SetRenderTarget, which in Direct3D 9 resets the viewport to the whole target.
    // The smaller size wins: a raster 800 wide on a surface 640 wide gets 640.
    const Gfx::Viewport viewport{0, 0, std::min<uint32_t>(desc.Width, static_cast<uint32_t>(m_Raster->GetWidth())),
                                 std::min<uint32_t>(desc.Height, static_cast<uint32_t>(m_Raster->GetHeight())), 0.0f,
                                 1.0f};
    device->SetViewport(viewport);
    return true;
}

Camera* Camera::Clear(const RGBA* colour, int mode) {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) {
        SetError(0, ERR_NO_DEVICE, "cameras need a started engine");
        return nullptr;
    }
    // The current camera's targets are already bound. Another camera binds its own here, and they
    // stay bound after the clear.
    if (KitCameras().current != this && !BindTargets()) return nullptr;
    uint32_t flags = 0;
    if ((mode & CAMERA_CLEAR_IMAGE) != 0) flags |= Gfx::CLEAR_TARGET;
    // Direct3D 9 fails the whole clear if it names a depth or stencil buffer that is not attached,
    // so those bits are dropped when the z raster is absent or its format has no stencil.
    if (m_ZRaster != nullptr && (mode & CAMERA_CLEAR_Z) != 0) flags |= Gfx::CLEAR_ZBUFFER;
    if (m_ZRaster != nullptr && (mode & CAMERA_CLEAR_STENCIL) != 0 && m_ZRaster->GetD3DFormat() == Gfx::FMT_D24S8) {
        flags |= Gfx::CLEAR_STENCIL;
    }
    if (flags == 0) return this;
    const RGBA c = colour != nullptr ? *colour : RGBA{0, 0, 0, 0};
    // Packs as 0xAARRGGBB: red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF112233. A null
    // colour clears to transparent black.
    const uint32_t argb = (uint32_t{c.alpha} << 24) | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
    if (Failed(device->Clear(0, nullptr, flags, argb, 1.0f, 0))) {
        SetError(0, ERR_DEVICE, "the clear was refused");
        return nullptr;
    }
    return this;
}

Camera* Camera::BeginUpdate() {
    if (FailPoints::Hit("kit.camera.beginupdate")) {
        SetError(0, ERR_FAILED, "the camera update could not begin");
        return nullptr;
    }
    // Also refuses a second BeginUpdate on the same camera, since Direct3D scenes do not nest.
    if (KitCameras().current != nullptr) {
        SetError(0, ERR_OUT_OF_ORDER, "another camera's update has not ended");
        return nullptr;
    }
    if (!D3D9::CheckDevice() || !BindTargets()) return nullptr;
    Gfx::Matrix view, projection;
    if (!ComputeViewMatrix(&view)) {
        SetError(0, ERR_INVALID_ARGUMENT, "the camera's frame cannot be inverted");
        return nullptr;
    }
    ComputeProjectionMatrix(&projection);
    // Runs before the matrices reach the driver, so what it writes into the projection is what
    // gets drawn with. At this point GetCurrentCamera is still null.
    if (KitCameras().hook != nullptr) KitCameras().hook(this, &projection, KitCameras().hookData);
    Detail::DriverSetCameraMatrices(view, projection);
    if (Failed(Engine::GetDevice()->BeginScene())) {
        SetError(0, ERR_DEVICE, "the scene could not begin");
        return nullptr;
    }
    // Recorded last, so a failed BeginUpdate leaves no current camera and must not be paired with
    // EndUpdate.
    KitCameras().current = this;
    return this;
}

Camera* Camera::EndUpdate() {
    if (KitCameras().current != this) {
        SetError(0, ERR_OUT_OF_ORDER, "EndUpdate without BeginUpdate");
        return nullptr;
    }
    // Cleared even when the device is gone, so that a later BeginUpdate is not refused.
    KitCameras().current = nullptr;
    if (Gfx::IDevice* device = Engine::GetDevice()) device->EndScene();
    return this;
}

Camera* Camera::ShowRaster(NativeWindow window, uint32_t) {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) {
        SetError(0, ERR_NO_DEVICE, "cameras need a started engine");
        return nullptr;
    }
    // A camera smaller than the back buffer draws into its top-left part:
    // that part is what the window shows.
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    const uint32_t width = m_Raster != nullptr ? static_cast<uint32_t>(m_Raster->GetWidth()) : 0;
    const uint32_t height = m_Raster != nullptr ? static_cast<uint32_t>(m_Raster->GetHeight()) : 0;
    // A 640 x 480 raster with a 1280 x 720 back buffer presents only its area; without a raster
    // both sizes are 0 and the whole buffer is shown.
    const bool part = width > 0 && height > 0 && (width < present.BackBufferWidth || height < present.BackBufferHeight);
    if (Failed(part ? device->PresentArea(window, width, height) : device->Present(window))) {
        D3D9::CheckDevice();
        SetError(0, ERR_DEVICE, "the frame could not be shown");
        return nullptr;
    }
    return this;
}

Camera* Camera::GetCurrentCamera() { return KitCameras().current; }

// There is one hook for all cameras: a new one replaces the old, and null turns it off. `data` is
// kept as a plain pointer and must stay valid as long as the hook is set.
void Camera::SetBeginUpdateHook(BeginUpdateHook hook, void* data) {
    KitCameras().hook = hook;
    KitCameras().hookData = data;
}

namespace Im2D {
void SetCamera(Camera* camera) { KitCameras().im2D = camera; }
Camera* GetCamera() { return KitCameras().im2D; }
}  // namespace Im2D

namespace Detail {
// Forgets the current camera, the 2D camera and the hook together; it does not end an open scene.
void ResetCameraGlobals() { KitCameras() = CameraGlobals{}; }
}  // namespace Detail

}  // namespace Platform::Kit
