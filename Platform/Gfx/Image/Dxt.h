#pragma once
// Decoding of the block-compressed formats DXT1, DXT3 and DXT5 (4 x 4 texel
// blocks; 8 bytes a block for DXT1, 16 for DXT3 and DXT5).  DXT2 and DXT4
// (premultiplied alpha) are not decoded.

#include <cstddef>
#include <cstdint>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// Texels in rows: out[y * 4 + x].
void DecodeDxt1Block(const uint8_t* block, Rgba8 out[16]);
void DecodeDxt3Block(const uint8_t* block, Rgba8 out[16]);
void DecodeDxt5Block(const uint8_t* block, Rgba8 out[16]);

// Decodes a level of `width` x `height` texels stored as block rows `pitch`
// bytes apart into tightly packed RGBA rows.  False for another format or
// when `size` bytes do not hold the level.
bool DecodeDxtLevel(uint32_t format, const uint8_t* data, size_t size, uint32_t pitch, uint32_t width,
                    uint32_t height, uint8_t* rgba);

}  // namespace Platform::Gfx
