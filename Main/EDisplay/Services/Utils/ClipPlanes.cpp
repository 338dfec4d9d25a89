/*
 * Builds normalized planes and hands world-space planes to the device as user clip planes. The
 * short SetClipPlane overload fetches the device and the current view-projection, then calls the
 * full one, so a plane must be set again after the view changes.
 */
#include "EDisplay/Services/Utils/ClipPlanes.h"

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Plane.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace Gfx = Platform::Gfx;

Gfx::Plane PlaneFromPointNormal(const Gfx::Vec3& point, const Gfx::Vec3& normal) {
    Gfx::Plane plane{};
    Gfx::PlaneFromPointNormal(&plane, &point, &normal);
    Gfx::Plane normalized{};
    // A normal (0, 0, 2) through height 5 gives the plane (0, 0, 2, -10), which becomes (0, 0, 1,
    // -5).
    Gfx::PlaneNormalize(&normalized, &plane);
    return normalized;
}

void SetClipPlane(Gfx::IDevice* device, const Gfx::Matrix& viewProjection, uint32_t index,
                  const Gfx::Plane& worldPlane) {
    if (device == nullptr) return;
    Gfx::Matrix inverse{};
    // A matrix without an inverse leaves the device's clip plane as it was.
    if (Gfx::MatrixInverse(&inverse, nullptr, &viewProjection) == nullptr) return;
    Gfx::Matrix inverseTranspose{};
    Gfx::MatrixTranspose(&inverseTranspose, &inverse);
    Gfx::Plane clip{};
    Gfx::PlaneTransform(&clip, &worldPlane, &inverseTranspose);
    const float values[4] = {clip.a, clip.b, clip.c, clip.d};
    device->SetClipPlane(index, values);
}

void SetClipPlane(uint32_t index, const Gfx::Plane& worldPlane) {
    TwRw::CEngine* engine = TwRw::GetEngine();
    if (engine == nullptr || engine->m_Effects == nullptr) return;
    SetClipPlane(Platform::Kit::Engine::GetDevice(), engine->m_Effects->GetViewProjection(), index, worldPlane);
}

}  // namespace ED
