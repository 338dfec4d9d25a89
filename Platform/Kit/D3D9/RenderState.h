#pragma once
// The kit's own render states, a small generic layer above the driver's
// cache.  Values:
// - ZTestEnable, ZWriteEnable, VertexAlphaEnable, FogEnable: 0 or 1;
// - SrcBlend, DestBlend: the BLEND_* values below, equal to the device's;
// - TextureRaster: a Raster* (stage 0), 0 for none;
// - ShadeMode: SHADEMODE_FLAT 1, SHADEMODE_GOURAUD 2;
// - CullMode: CULLMODE_NONE 1, CULLMODE_BACK 2, CULLMODE_FRONT 3 (back faces
//   are those seen clockwise on screen, as the kit's cameras show the
//   right-handed world);
// - FogColor: 0xAARRGGBB.

#include <cstdint>

namespace Platform::Kit {

enum class RS { ZTestEnable, ZWriteEnable, VertexAlphaEnable, SrcBlend, DestBlend, TextureRaster, ShadeMode, CullMode,
                FogEnable, FogColor };

inline constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                          BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
                          BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11;
inline constexpr uint32_t SHADEMODE_FLAT = 1, SHADEMODE_GOURAUD = 2;
inline constexpr uint32_t CULLMODE_NONE = 1, CULLMODE_BACK = 2, CULLMODE_FRONT = 3;

// False for an unknown state or value.
bool RenderStateSet(RS state, uintptr_t value);
bool RenderStateGet(RS state, uintptr_t* value);

}  // namespace Platform::Kit
