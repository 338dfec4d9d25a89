#pragma once
// Writing DDS files (the texture format; Dds.h reads them): "DDS ", the
// 124-byte header with the mip-map count, pitch or linear size and caps the
// level count calls for, then each level's pixels, rows tightly packed.
// Formats written: A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4, L8 and
// DXT1, DXT3, DXT5 (DxtEncode.h).  Every byte of the file is written from
// the image: reserved header fields are 0.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// Formats EncodeDds writes.
bool IsDdsWritableFormat(uint32_t format);

// The image with `levels` levels made by box filter (0: the full chain down
// to 1 x 1), in `format`.  E_INVALIDARG with a message for an empty or too
// large image, a format it does not write, or more levels than the chain
// has.
Result EncodeDds(const Image& image, Format format, uint32_t levels, std::vector<uint8_t>* out,
                 std::string* error = nullptr);

// Levels given by the caller: each must be half the size of the one before
// (never below 1), as the reader expects.
Result EncodeDdsLevels(const std::vector<Image>& levels, Format format, std::vector<uint8_t>* out,
                       std::string* error = nullptr);

}  // namespace Platform::Gfx
