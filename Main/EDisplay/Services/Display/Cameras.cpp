/*
 * Builds and takes apart the display's cameras and the worlds they are registered with.
 * CreateKitCamera delivers a kit camera complete with frame, colour raster and depth raster, or
 * null; CCameraEx and CGUICamera call it when constructed and release the result when destroyed,
 * while CCamera only works through the pointer. A failed creation leaves that pointer null, and
 * the camera methods check for it instead of reporting an error. Window sizes flow from the
 * constructors and Resize into the aspect handling of SetViewWindow. A world has to outlive a
 * camera registered with it, because the camera's owner takes it out of the world before
 * destroying it.
 */
#include "EDisplay/Services/Display/Cameras.h"

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Light.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Log/LogWriter.h"

namespace ED {

namespace Kit = Platform::Kit;

// The box is empty until SetSize knows the size of the map. Creation may fail, so the other
// methods test m_World.
CWorld::CWorld() {
    Kit::BBox empty{};
    m_World = Kit::World::Create(empty);
}

CWorld::~CWorld() {
    if (m_World != nullptr) Kit::World::Destroy(m_World);
}

void CWorld::Render() {
    if (m_World != nullptr) m_World->Render();
}

// Turns a size in squares into world units. Each sector gets the box of the whole map, not a share
// of it.
void CWorld::SetSize(int32_t width, int32_t height) {
    if (m_World == nullptr) return;
    Kit::BBox box{};
    box.inf = {0.0f, 0.0f, 0.0f};
    box.sup = {kWorldUnitsPerSquare * static_cast<float>(width), kWorldUnitsPerSquare * static_cast<float>(height),
               kWorldSectorTop};
    for (int sector = 0; sector < m_World->GetNumSectors(); ++sector) m_World->SetSectorBBox(sector, box);
}

// The parts are made one after the other, and a failure undoes those already made in reverse
// order, so the caller never gets a partly equipped camera. A camera that is returned belongs to
// the caller and goes back through DestroyKitCamera.
Kit::Camera* CreateKitCamera(int32_t width, int32_t height, int32_t depth, bool offScreen) {
    Kit::Camera* camera = Kit::Camera::Create();
    if (camera == nullptr) return nullptr;
    Kit::Frame* frame = Kit::Frame::Create();
    if (frame == nullptr) {
        Tw::LogPrintf("Error: %s\n", CameraMessage::NoFrame);
        Kit::Camera::Destroy(camera);
        return nullptr;
    }
    camera->SetFrame(frame);
    Kit::Raster* colour =
        Kit::Raster::Create(width, height, depth, offScreen ? Kit::RASTER_CAMERATEXTURE : Kit::RASTER_CAMERA);
    if (colour == nullptr) {
        Tw::LogPrintf("Error: %s\n", CameraMessage::NoColorBuffer);
        // The camera lets go of the frame before the frame is destroyed, so it never points at a
        // dead one.
        camera->SetFrame(nullptr);
        Kit::Frame::Destroy(frame);
        Kit::Camera::Destroy(camera);
        return nullptr;
    }
    camera->SetRaster(colour);
    Kit::Raster* depthRaster = Kit::Raster::Create(width, height, depth, Kit::RASTER_ZBUFFER);
    if (depthRaster == nullptr) {
        Tw::LogPrintf("Error: %s\n", CameraMessage::NoDepthBuffer);
        camera->SetRaster(nullptr);
        Kit::Raster::Destroy(colour);
        camera->SetFrame(nullptr);
        Kit::Frame::Destroy(frame);
        Kit::Camera::Destroy(camera);
        return nullptr;
    }
    camera->SetZRaster(depthRaster);
    return camera;
}

// Destroys the frame and both rasters with the camera, so none of them may be shared with anything
// that lives on. Missing parts are skipped and a null camera is accepted.
void DestroyKitCamera(Kit::Camera* camera) {
    if (camera == nullptr) return;
    if (Kit::Raster* z = camera->GetZRaster()) {
        camera->SetZRaster(nullptr);
        Kit::Raster::Destroy(z);
    }
    if (Kit::Raster* colour = camera->GetRaster()) {
        camera->SetRaster(nullptr);
        Kit::Raster::Destroy(colour);
    }
    if (Kit::Frame* frame = camera->GetFrame()) {
        camera->SetFrame(nullptr);
        Kit::Frame::Destroy(frame);
    }
    Kit::Camera::Destroy(camera);
}

// The requested aspect comes from the override size when both its numbers are positive, otherwise
// from the real size; the view aspect uses the real size alone. With an override of 1920 x 1080 on
// 1024 x 768 they are 1.778 and 1.333. Sizes that are not positive leave the members' initial
// values.
CCamera::CCamera(int32_t overrideWidth, int32_t overrideHeight, int32_t width, int32_t height) {
    if (overrideWidth > 0 && overrideHeight > 0) {
        m_RequestedAspect = static_cast<float>(overrideWidth) / static_cast<float>(overrideHeight);
    } else if (width > 0 && height > 0) {
        m_RequestedAspect = static_cast<float>(width) / static_cast<float>(height);
    }
    if (width > 0 && height > 0) m_ViewAspect = static_cast<float>(width) / static_cast<float>(height);
}

// Does not release m_KitCamera; the derived classes that created it do so in their own
// destructors.
CCamera::~CCamera() = default;

// Fits the requested aspect into the view by enlarging one side of the window, never by shrinking
// the other. For 1.778 on 1.333 the ratio is 1.333 and the width grows by it; the other way round
// it is 0.75, and dividing by it makes the height grow by 1.333. A difference under one percent
// counts as equal, which absorbs rounding in window sizes.
void CCamera::SetViewWindow(float halfWidth, float halfHeight) {
    if (m_KitCamera == nullptr) return;
    float a = m_ViewAspect != 0.0f ? m_RequestedAspect / m_ViewAspect : 1.0f;
    if (a > 0.99f && a < 1.01f) a = 1.0f;
    Kit::Vec2 window{halfWidth, halfHeight};
    if (a > 1.0f) {
        window.x = halfWidth * a;
    } else if (a < 1.0f) {
        window.y = halfHeight / a;
    }
    m_KitCamera->SetViewWindow(window);
}

// The 2D drawing camera is switched before the update begins. False means that there is no camera
// or that its update did not begin.
bool CCamera::BeginUpdate() {
    if (m_KitCamera == nullptr) return false;
    if ((m_Flags & FlagIm2DCamera) != 0 && Kit::Im2D::GetCamera() != m_KitCamera) Kit::Im2D::SetCamera(m_KitCamera);
    return m_KitCamera->BeginUpdate() != nullptr;
}

void CCamera::EndUpdate() {
    if (m_KitCamera != nullptr) m_KitCamera->EndUpdate();
}

bool CCamera::Show(Platform::NativeWindow window) {
    return m_KitCamera != nullptr && m_KitCamera->ShowRaster(window, 0) != nullptr;
}

// Points into the frame's world matrix, so the pointer is good only as long as the frame lives and
// its value changes when the camera moves.
const Kit::Vec3* CCamera::GetPosition() const {
    if (m_KitCamera == nullptr || m_KitCamera->GetFrame() == nullptr) return nullptr;
    return &m_KitCamera->GetFrame()->GetLTM()->pos;
}

// The axis is taken from the frame's own matrix, so under a parent frame it is relative to that
// parent.
const Kit::Vec3* CCamera::GetDirection() const {
    if (m_KitCamera == nullptr || m_KitCamera->GetFrame() == nullptr) return nullptr;
    return &m_KitCamera->GetFrame()->GetMatrix()->at;
}

// Without a position, a landscape or a height at this place the result is 0, the same as for a
// camera standing on the ground. Below the terrain it is negative.
float CCamera::GetHeightAboveTerrain(const IDisplayLandscape* landscape) const {
    const Kit::Vec3* position = GetPosition();
    float height = 0.0f;
    if (position == nullptr || landscape == nullptr || !landscape->GetHeight(position->x, position->y, height)) {
        return 0.0f;
    }
    return position->z - height;
}

// The result is the squared distance to the centre less the squared radius: 50 away from a sphere
// of radius 30 gives 2500 - 900 = 1600. It is negative inside the sphere, so it must not go into a
// square root unchecked.
float CCamera::GetDistanceSquaredToAtomic(Kit::Atomic* atomic) const {
    const Kit::Vec3* position = GetPosition();
    if (position == nullptr || atomic == nullptr) return 0.0f;
    const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();
    if (sphere == nullptr) return 0.0f;
    const float dx = sphere->center.x - position->x, dy = sphere->center.y - position->y,
                dz = sphere->center.z - position->z;
    return dx * dx + dy * dy + dz * dz - sphere->radius * sphere->radius;
}

// Only swaps the pointers: nothing is destroyed and no world is told. The previous camera passes
// to the caller, while the destructors above this class release whatever is stored at the end.
Kit::Camera* CCamera::ReplaceKitCamera(Kit::Camera* camera) {
    Kit::Camera* previous = m_KitCamera;
    m_KitCamera = camera;
    return previous;
}

CCameraEx::CCameraEx(int32_t width, int32_t height, int32_t overrideWidth, int32_t overrideHeight, int32_t depth,
                     CWorld* world)
    : CCamera(overrideWidth, overrideHeight, width, height), m_World(world) {
    m_KitCamera = CreateKitCamera(width, height, depth);
    if (m_KitCamera == nullptr) return;
    // The clip planes are set before the world gets the camera. The world is only borrowed and may
    // be null.
    m_KitCamera->SetNearClipPlane(kMainCameraNear);
    m_KitCamera->SetFarClipPlane(kMainCameraFar);
    if (m_World != nullptr && m_World->GetKitWorld() != nullptr) m_World->GetKitWorld()->AddCamera(m_KitCamera);
}

CCameraEx::~CCameraEx() {
    if (m_KitCamera == nullptr) return;
    // The world must forget the camera before it is destroyed, or it would keep a dangling
    // pointer.
    if (m_World != nullptr && m_World->GetKitWorld() != nullptr) m_World->GetKitWorld()->RemoveCamera(m_KitCamera);
    DestroyKitCamera(m_KitCamera);
}

namespace {

// Gives the camera new rasters of the size; false when one cannot be made
// (the camera keeps its old ones).  Rasters of that size already stay: a
// new depth raster costs its whole memory and a clear.
bool ResizeRasters(Kit::Camera* camera, int32_t width, int32_t height) {
    Kit::Raster* oldColour = camera->GetRaster();
    Kit::Raster* oldZ = camera->GetZRaster();
    const auto sized = [width, height](const Kit::Raster* raster) {
        return raster != nullptr && raster->GetWidth() == width && raster->GetHeight() == height;
    };
    if (sized(oldColour) && sized(oldZ)) return true;
    // The new rasters keep the old colour depth; 32 applies when there was no colour raster.
    const int depth = oldColour != nullptr ? oldColour->GetDepth() : 32;
    Kit::Raster* colour = Kit::Raster::Create(width, height, depth, Kit::RASTER_CAMERA);
    Kit::Raster* z = Kit::Raster::Create(width, height, depth, Kit::RASTER_ZBUFFER);
    // Both are made before the camera is touched, so when one fails the other is dropped and the
    // old pair stays in use.
    if (colour == nullptr || z == nullptr) {
        if (colour != nullptr) Kit::Raster::Destroy(colour);
        if (z != nullptr) Kit::Raster::Destroy(z);
        return false;
    }
    camera->SetRaster(colour);
    camera->SetZRaster(z);
    // The old rasters go only after the camera holds the new ones. Until then both pairs exist,
    // which takes the memory of both for a moment.
    if (oldColour != nullptr) Kit::Raster::Destroy(oldColour);
    if (oldZ != nullptr) Kit::Raster::Destroy(oldZ);
    return true;
}

}  // namespace

// Sizes that are not positive are turned away, which also protects the division by the width.
void CCameraEx::Resize(int32_t width, int32_t height) {
    if (m_KitCamera == nullptr || width <= 0 || height <= 0) return;
    ResizeRasters(m_KitCamera, width, height);
    const float halfWidth = m_KitCamera->GetViewWindow().x;
    // The vertical half follows from the horizontal one: 0.5 at 800 x 600 gives 0.375, before
    // SetViewWindow adjusts for the requested aspect.
    SetViewWindow(halfWidth, halfWidth * static_cast<float>(height) / static_cast<float>(width));
}

CGUICamera::CGUICamera(int32_t width, int32_t height, int32_t depth, int32_t overrideWidth, int32_t overrideHeight)
    : CCamera(overrideWidth, overrideHeight, width, height) {
    m_KitCamera = CreateKitCamera(width, height, depth);
    if (m_KitCamera == nullptr) return;
    m_KitCamera->SetNearClipPlane(kMainCameraNear);
    m_KitCamera->SetFarClipPlane(kMainCameraFar);
    // With a parallel projection the size on screen does not depend on depth, so the window can be
    // measured in pixels.
    m_KitCamera->SetProjection(Kit::Projection::Parallel);
    PlaceFrame(width, height);
}

CGUICamera::~CGUICamera() { DestroyKitCamera(m_KitCamera); }

// Makes one unit one pixel. At 1024 x 768 the camera stands at (512, 384) with half extents of the
// same size, so the view covers 0 to 1024 and 0 to 768. The negative y scale turns the up axis
// over, so y grows down the screen; the move follows the scale and is not flipped by it.
void CGUICamera::PlaceFrame(int32_t width, int32_t height) {
    if (m_KitCamera == nullptr || m_KitCamera->GetFrame() == nullptr || height <= 0) return;
    Kit::Frame* frame = m_KitCamera->GetFrame();
    frame->Scale({-1.0f, -1.0f, 1.0f}, Kit::Combine::Replace);
    frame->Translate({static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f, 0.0f},
                     Kit::Combine::PostConcat);
    SetViewWindow(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
    m_Aspect = static_cast<float>(width) / static_cast<float>(height);
}

void CGUICamera::Resize(int32_t width, int32_t height) {
    if (m_KitCamera == nullptr || width <= 0 || height <= 0) return;
    ResizeRasters(m_KitCamera, width, height);
    // Must be set before PlaceFrame, which ends in SetViewWindow and its division by this aspect.
    m_ViewAspect = static_cast<float>(width) / static_cast<float>(height);
    PlaceFrame(width, height);
}

// Sets up a world of its own for the interface, lit by one white ambient light so that colours are
// not darkened. World or light may fail to be made and are then left out.
CGUIScene::CGUIScene(int32_t width, int32_t height, int32_t depth, int32_t overrideWidth, int32_t overrideHeight) {
    Kit::BBox box{};
    box.inf = {-16384.0f, -16384.0f, -16384.0f};
    box.sup = {16384.0f, 16384.0f, 16384.0f};
    m_World = Kit::World::Create(box);
    m_Light = Kit::Light::Create(Kit::LIGHT_AMBIENT);
    if (m_Light != nullptr) {
        m_Light->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
        if (m_World != nullptr) m_World->AddLight(m_Light);
    }
    m_Camera = new CGUICamera(width, height, depth, overrideWidth, overrideHeight);
    // The camera object exists even when its kit camera could not be made, so the kit camera is
    // tested before it is registered.
    if (m_World != nullptr && m_Camera->GetKitCamera() != nullptr) m_World->AddCamera(m_Camera->GetKitCamera());
}

// Camera and light leave the world before they are destroyed, and the world goes last because both
// removals still need it.
CGUIScene::~CGUIScene() {
    if (m_World != nullptr && m_Camera->GetKitCamera() != nullptr) m_World->RemoveCamera(m_Camera->GetKitCamera());
    delete m_Camera;
    if (m_Light != nullptr) {
        if (m_World != nullptr) m_World->RemoveLight(m_Light);
        Kit::Light::Destroy(m_Light);
    }
    if (m_World != nullptr) Kit::World::Destroy(m_World);
}

}  // namespace ED
