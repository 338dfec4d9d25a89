#pragma once
// Conversion between the device's pixel formats and RGBA bytes.

#include <cstddef>
#include <cstdint>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

// Formats DecodeLevelToRgba reads: the uncompressed colour and luminance
// formats (not P8 or R32F) and DXT1, DXT3, DXT5.
bool IsDecodableFormat(uint32_t format);
// Formats EncodeRgbaLevel writes: the uncompressed colour and luminance
// formats (not P8 or R32F).
bool IsEncodableFormat(uint32_t format);

// A level stored with rows `pitch` bytes apart (block rows for DXT) into
// tightly packed RGBA rows; false for an unreadable format or when `size`
// bytes do not hold the level.
bool DecodeLevelToRgba(uint32_t format, const uint8_t* data, size_t size, uint32_t pitch, uint32_t width,
                       uint32_t height, uint8_t* rgba);
// Tightly packed RGBA rows into a level with rows `pitch` bytes apart.
bool EncodeRgbaLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out,
                     uint32_t pitch);

// One pixel of an uncompressed format.
bool DecodePixel(uint32_t format, const uint8_t* pixel, Rgba8* out);
bool EncodePixel(uint32_t format, Rgba8 colour, uint8_t* pixel);
// A colour word 0xAARRGGBB.
inline Rgba8 ArgbToRgba(uint32_t argb) {
    return Rgba8{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                 static_cast<uint8_t>(argb >> 24)};
}

}  // namespace Platform::Gfx
