#pragma once
// Planes and the device's user clip planes.

#include <cstdint>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

// The plane through point with normal, normalized.
Platform::Gfx::Plane PlaneFromPointNormal(const Platform::Gfx::Vec3& point, const Platform::Gfx::Vec3& normal);

// Sets the world plane, transformed by the inverse transpose of
// viewProjection, as the device's user clip plane of that index.
void SetClipPlane(Platform::Gfx::IDevice* device, const Platform::Gfx::Matrix& viewProjection, uint32_t index,
                  const Platform::Gfx::Plane& worldPlane);
// The same with the kit's device and the effects' current view-projection
// (nothing without an engine or device).
void SetClipPlane(uint32_t index, const Platform::Gfx::Plane& worldPlane);

}  // namespace ED
