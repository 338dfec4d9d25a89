#pragma once
// The meshes effects build for themselves: a geometry with one material
// of a texture, and the clump of one atomic that draws a geometry with a
// shader effect.

#include <cstdint>

#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class Geometry;
class Material;
class Texture;
}  // namespace Platform::Kit

namespace ED {

// A new geometry and a material of the texture; false (and neither) when
// the kit refuses either.  The caller destroys its material reference once
// the triangles hold it.
bool CreateEffectGeometry(int vertices, int triangles, uint32_t flags, Platform::Kit::Texture* texture,
                          Platform::Kit::Geometry*& geometry, Platform::Kit::Material*& material);
// The geometry (taken) as the one atomic of a new clump on a new frame,
// drawn with the effect (through the context's effects, when there are).
Platform::Kit::Clump* MakeEffectClump(Platform::Kit::Geometry* geometry, const TwRw::CEffectProxyRef& effect);

}  // namespace ED
