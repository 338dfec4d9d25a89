#pragma once
// The display's building picker: the building whose drawn model a screen
// point's ray meets first.  It looks at the clumps the last frame drew (the
// display's visible-clump list), keeps those of a display building (its
// floors, yard, roof and scaffold alike) and tests the ray against their
// triangles; the nearest hit names the building's entity.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Camera;
class Clump;
}  // namespace Platform::Kit

namespace ED {

// The entity of the nearest building among the clumps whose triangles the
// camera's ray through the pixel meets; 0 when none (or no camera).
uint32_t PickBuildingInClumps(const std::vector<void*>& clumps, Platform::Kit::Camera* camera, float x, float y);
// The same over the clumps the display drew last (0 without a display).
uint32_t PickBuildingAt(Platform::Kit::Camera* camera, float x, float y);

}  // namespace ED
