#pragma once
// The squared distance between the camera and an entity standing on the
// ground, over whole units, by which settlers and LOD entities choose
// between their near and far models.  It is computed in 64 bits: maps are
// wider than the 65,536 units whose square fits 32 bits.

#include <cstdint>

namespace ED {

struct SEntityDisplayContext;

// The six coordinates truncated to whole units; (x, y) the entity's logic
// position, ground its terrain height.
uint64_t CameraDistanceSquared(float cameraX, float cameraY, float cameraZ, float x, float y, float ground);
// The same with the context's camera and terrain height; false without a
// camera.
bool CameraDistanceSquared(const SEntityDisplayContext& context, float x, float y, uint64_t& squared);

}  // namespace ED
