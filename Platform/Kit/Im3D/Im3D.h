#pragma once
// Immediate-mode 3D: a vertex array transformed by a matrix (or none) and
// drawn as indexed or plain primitives, through the fixed-function path with
// the kit's current render states.  Vertices are 36 bytes (position,
// normal, colour word 0xAARRGGBB, u, v), the device format XYZ | NORMAL |
// DIFFUSE | TEX1.  Draws need a camera between BeginUpdate and EndUpdate
// (a scene).

#include <cstdint>

#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {

struct Im3DVertex {
    Gfx::Vec3 pos;
    Gfx::Vec3 normal;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(Im3DVertex) == 36, "immediate-mode vertices are 36 bytes");

inline constexpr uint32_t IM3D_FVF = 0x152;
// Transform flags.
inline constexpr uint32_t IM3D_VERTEXXYZ = 0x2, IM3D_VERTEXUV = 0x4, IM3D_ALLOPAQUE = 0x8, IM3D_NOCLIP = 0x10,
                          IM3D_VERTEXRGBA = 0x20, IM3D_NOLIGHT = 0x40;
// Primitive types (the kit's numbers).
inline constexpr int PRIM_LINELIST = 1, PRIM_POLYLINE = 2, PRIM_TRILIST = 3, PRIM_TRISTRIP = 4, PRIM_TRIFAN = 5,
                     PRIM_POINTLIST = 6;

namespace Im3D {
// Keeps the vertices (not copied: they stay the caller's until End) and the
// matrix (null: world space); answers the vertices, or null.
void* Transform(Im3DVertex* vertices, uint32_t count, const Matrix* ltm, uint32_t flags);
bool RenderIndexedPrimitive(int primType, const uint16_t* indices, uint32_t count);
bool RenderPrimitive(int primType);
bool RenderLine(int v0, int v1);
bool RenderTriangle(int v0, int v1, int v2);
bool End();
}  // namespace Im3D

}  // namespace Platform::Kit
