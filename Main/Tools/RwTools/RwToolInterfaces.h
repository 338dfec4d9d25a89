#pragma once
// The interfaces of the tools that work in the display's 3D scene (namespace
// ERwTools) and of the hosts they talk to.  Each tool is an input-driven
// receiver found on its Tw::IObject by identifier; a host is any Tw::IObject
// that answers the tool's host identifier, attached through the tool's
// simple tool (kSimpleToolPartId).  The host decides what a hit, a move, a
// placement or a paint stroke means.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Atomic;
class Camera;
class Clump;
}  // namespace Platform::Kit

namespace ERwTools {

class IRenderable;

inline constexpr uint32_t kPickerId = 0x3D91C4E4;
inline constexpr uint32_t kPickerHostId = 0x4FAB7641;
inline constexpr uint32_t kMoverId = 0x67CFBBFD;
inline constexpr uint32_t kMoverHostId = 0xFACE3444;
inline constexpr uint32_t kPlacerId = 0x8712BABE;
inline constexpr uint32_t kPlacerHostId = 0x55512FFF;
inline constexpr uint32_t kPainterId = 0x416E7A7A;
inline constexpr uint32_t kPainterHostId = 0x604A9B4E;
// The EToolsManager::ITool of a tool's simple tool (attaching a host).
inline constexpr uint32_t kSimpleToolPartId = 0x425576F4;

// Every tool projects the mouse onto this ground height.
inline constexpr float kToolPlaneHeight = -1.0f;

// A screen position to a ground point: the camera's ray through the pixel
// meets the horizontal plane at the height.
class ICoordTransformer {
public:
    virtual ~ICoordTransformer() = default;
    virtual bool ScreenToWorld(Platform::Kit::Camera* camera, float x, float y, Platform::Kit::Vec3& out,
                               float planeHeight) = 0;
};

// What a pick hit: the atomic, the triangle (0 for an atomic picked by its
// bounding sphere, which has no hit point), the hit point in world units and
// the fraction of the pick ray from its near end (0 .. 1).
struct SPickRecord {
    Platform::Kit::Atomic* Atomic = nullptr;
    int32_t Triangle = 0;
    Platform::Kit::Vec3 Point{0, 0, 0};
    float Distance = 0.0f;
};
// Nearest first; the records stay valid until the next pick of the same kind.
using PickResults = std::vector<const SPickRecord*>;

// Sees every atomic a pick tests, with whether it is large (tested triangle
// by triangle) and its bounding radius; when it answers true its changes are
// used.
class IPickFilter {
public:
    virtual bool Filter(Platform::Kit::Atomic* atomic, bool& large, float& radius) = 0;

protected:
    ~IPickFilter() = default;
};

class IPicker {
public:
    virtual ~IPicker() = default;
    // The records are appended to `results`; the answer is their count.
    virtual uint32_t PickInClumps(PickResults& results, const std::vector<Platform::Kit::Clump*>& clumps,
                                  Platform::Kit::Camera* camera, int32_t x, int32_t y, IPickFilter* filter) = 0;
    virtual uint32_t PickInWorld(PickResults& results, Platform::Kit::Camera* camera, int32_t x, int32_t y,
                                 IPickFilter* filter) = 0;
    // With the camera the host gives for the position.
    virtual uint32_t PickAtHost(PickResults& results, int32_t x, int32_t y, IPickFilter* filter) = 0;
    // A value the picker keeps (2 at construction); nothing reads it.
    virtual void SetPickValue(uint32_t value) = 0;
};

class IPickerHost {
public:
    virtual Platform::Kit::Camera* GetPickCamera(int32_t x, int32_t y, IPickFilter* filter) = 0;
    // A click on `record`, null for a click on nothing; the modifier bits.
    virtual bool OnPicked(const SPickRecord* record, uint32_t modifiers) = 0;

protected:
    ~IPickerHost() = default;
};

class IMover {
public:
    virtual void MoveBy(float dx, float dy) = 0;
    virtual void RotateBy(float delta) = 0;
    // An owned transformer is deleted when replaced or with the tool.
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owned) = 0;

protected:
    ~IMover() = default;
};

class IMoverHost {
public:
    virtual Platform::Kit::Camera* GetCamera() = 0;
    virtual void BeginMove() = 0;
    virtual void EndMove() = 0;
    virtual bool MayGrab(const SPickRecord* record) = 0;
    virtual void MoveBy(float dx, float dy) = 0;
    // Pixels of vertical mouse movement.
    virtual void RotateBy(float delta) = 0;

protected:
    ~IMoverHost() = default;
};

class IPlacer {
public:
    virtual ~IPlacer() = default;
    // The preview (not owned) follows the mouse; it is hidden now.
    virtual void SetRenderable(IRenderable* renderable) = 0;
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owned) = 0;
    virtual bool ScreenToWorld(Platform::Kit::Camera* camera, int32_t x, int32_t y, Platform::Kit::Vec3& out) = 0;
};

class IPlacerHost {
public:
    virtual Platform::Kit::Camera* GetCamera() = 0;
    virtual bool IsValidPoint(const Platform::Kit::Vec3& point) = 0;
    virtual void Place(const Platform::Kit::Vec3& point, uint32_t modifiers) = 0;

protected:
    ~IPlacerHost() = default;
};

class IPainter {
public:
    // The host's paint move at a ground point; false without a host.
    virtual bool PaintAt(float x, float y, uint32_t keyData) = 0;
    // The cursor (not owned) shows where a stroke would paint.
    virtual void SetCursorRenderable(IRenderable* renderable) = 0;
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owned) = 0;

protected:
    ~IPainter() = default;
};

class IPainterHost {
public:
    virtual Platform::Kit::Camera* GetCamera() = 0;
    virtual bool IsValidPoint(const Platform::Kit::Vec3& point) = 0;
    virtual bool PaintMove(float x, float y, uint32_t keyData) = 0;
    virtual bool PaintButtonDown(float x, float y, uint32_t keyData) = 0;

protected:
    ~IPainterHost() = default;
};

}  // namespace ERwTools
