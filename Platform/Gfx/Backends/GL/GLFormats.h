#pragma once
// How each device format is stored in GL: internal format, the upload
// format and type of its bytes as the device keeps them (Direct3D's byte
// order, top row first), and a swizzle for formats GL lacks (L8 is a red
// texture read as (r, r, r, 1), X8R8G8B8 an RGB texture whose alpha reads
// 1).

#include <cstdint>

namespace Platform::Gfx::GL {

struct GLFormat {
    uint32_t internalFormat = 0;  // 0: not a GL texture format
    uint32_t format = 0;          // upload format (GL_BGRA, GL_RED, ...)
    uint32_t type = 0;            // upload type (0 for compressed formats)
    int32_t swizzle[4] = {0, 0, 0, 0};  // 0: GL's own
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    bool renderable = false;
};

// The GL storage of a device format (internalFormat 0 when there is none).
// `decodeCompressed`: DXT formats are decoded to RGBA on upload instead of
// being handed to the driver compressed.
GLFormat GLFormatOf(uint32_t format, bool decodeCompressed);
// Depth bits of a depth format (16 or 24; 0 for others), which scales
// DEPTHBIAS into GL's units.
uint32_t DepthBitsOf(uint32_t format);

}  // namespace Platform::Gfx::GL
