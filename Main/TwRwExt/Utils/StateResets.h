#pragma once
// Resets the display runs between its passes and at the end of a frame,
// and a geometry accessor the drawing code shares.

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {
class Geometry;
}

namespace TwRw {

class IEffects;

// No shaders; every texture stage up to the manager's count without
// texture, with its own coordinate index and no texture transform; the
// kit's state cache flushed.
void ResetTextureStages(IEffects* effects);
// No shaders; the kit's fixed-function surface properties set from an
// all-zero record (flags 32) when they differ.
void ResetSurfaceProperties(IEffects* effects);
// The positions of the geometry's first morph target, or null.
Platform::Gfx::Vec3* GetGeometryPositions(Platform::Kit::Geometry* geometry);

}  // namespace TwRw
