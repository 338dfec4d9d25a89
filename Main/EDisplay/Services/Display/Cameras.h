#pragma once
// The kit world of the display, the render cameras and the GUI scene.
//   CWorld: one kit world whose sectors cover the map;
//   CCamera: a kit camera with its frame, colour raster and depth raster;
//   CCameraEx: the main camera, added to the world;
//   CGUICamera / CGUIScene: a parallel camera over a world of its own, so
//   that GUI pixel (0, 0) is the top-left of the view.

#include <cstdint>

#include "Platform/Kit/Scene/Camera.h"

namespace Platform::Kit {
class Atomic;
class Light;
class World;
}  // namespace Platform::Kit

namespace ED {

class IDisplayLandscape;

inline constexpr float kMainCameraNear = 100.0f;
inline constexpr float kMainCameraFar = 10000.0f;
inline constexpr float kWorldSectorTop = 16384.0f;
inline constexpr float kWorldUnitsPerSquare = 100.0f;

class IWorld {
public:
    virtual ~IWorld() = default;
    virtual void Release() { delete this; }
    virtual void Render() = 0;
    virtual void SetSize(int32_t width, int32_t height) = 0;
};

class CWorld final : public IWorld {
public:
    CWorld();
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    void Render() override;
    // Every sector's box becomes (0, 0, 0) .. (100 w, 100 h, 16384).
    void SetSize(int32_t width, int32_t height) override;
    Platform::Kit::World* GetKitWorld() const { return m_World; }

private:
    Platform::Kit::World* m_World = nullptr;
};

// A kit camera of width × height × depth with frame, colour raster and
// depth raster; null (the failure logged) when a part cannot be made.  The
// colour raster is the view's back buffer, or a render texture for an
// off-screen camera.
Platform::Kit::Camera* CreateKitCamera(int32_t width, int32_t height, int32_t depth, bool offScreen = false);
void DestroyKitCamera(Platform::Kit::Camera* camera);

// The messages of a failing kit camera creation.
namespace CameraMessage {
inline constexpr const char* NoFrame = "Could not create frame for camera.";
inline constexpr const char* NoColorBuffer = "Could not create color buffer for camera.";
inline constexpr const char* NoDepthBuffer = "Could not create depth buffer for camera.";
}  // namespace CameraMessage

class CCamera {
public:
    CCamera(int32_t overrideWidth, int32_t overrideHeight, int32_t width, int32_t height);
    virtual ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    virtual void Resize(int32_t width, int32_t height) { (void)width, (void)height; }

    // The window corrected by requested aspect / view aspect (1 within
    // 0.99 .. 1.01): wider in x above 1, taller in y below.
    void SetViewWindow(float halfWidth, float halfHeight);
    bool BeginUpdate();
    void EndUpdate();
    bool Show(Platform::NativeWindow window);
    // Null without a kit camera or frame.
    const Platform::Kit::Vec3* GetPosition() const;
    const Platform::Kit::Vec3* GetDirection() const;
    // The position's z minus the landscape's height; 0 where it does not
    // cover the camera's x, y or without a landscape.
    float GetHeightAboveTerrain(const IDisplayLandscape* landscape) const;
    // The squared distance to the atomic's world position minus the square
    // of its bounding-sphere radius; 0 without a camera or atomic.
    float GetDistanceSquaredToAtomic(Platform::Kit::Atomic* atomic) const;

    Platform::Kit::Camera* GetKitCamera() const { return m_KitCamera; }
    // The previous kit camera; used while an off-screen view borrows the
    // main camera.
    Platform::Kit::Camera* ReplaceKitCamera(Platform::Kit::Camera* camera);

    enum : uint32_t { FlagIm2DCamera = 1 };
    uint32_t m_Flags = 0;
    uint32_t m_LookAtEntity = 0;
    float m_RequestedAspect = 1.0f;
    float m_ViewAspect = 1.0f;

protected:
    Platform::Kit::Camera* m_KitCamera = nullptr;
};

class CCameraEx final : public CCamera {
public:
    CCameraEx(int32_t width, int32_t height, int32_t overrideWidth, int32_t overrideHeight, int32_t depth,
              CWorld* world);
    ~CCameraEx() override;
    // The rasters take the new size; the window keeps its half width.
    void Resize(int32_t width, int32_t height) override;

private:
    CWorld* m_World;
};

class CGUICamera final : public CCamera {
public:
    CGUICamera(int32_t width, int32_t height, int32_t depth, int32_t overrideWidth, int32_t overrideHeight);
    ~CGUICamera() override;
    void Resize(int32_t width, int32_t height) override;
    float GetAspect() const { return m_Aspect; }

private:
    void PlaceFrame(int32_t width, int32_t height);
    float m_Aspect = 1.0f;
};

class IGUIScene {
public:
    virtual ~IGUIScene() = default;
    virtual void Release() { delete this; }
    virtual CGUICamera* GetCamera() = 0;
};

class CGUIScene final : public IGUIScene {
public:
    CGUIScene(int32_t width, int32_t height, int32_t depth, int32_t overrideWidth, int32_t overrideHeight);
    ~CGUIScene() override;
    CGUICamera* GetCamera() override { return m_Camera; }
    Platform::Kit::World* GetKitWorld() const { return m_World; }

private:
    Platform::Kit::World* m_World = nullptr;
    Platform::Kit::Light* m_Light = nullptr;
    CGUICamera* m_Camera = nullptr;
};

}  // namespace ED
