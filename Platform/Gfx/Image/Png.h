#pragma once
// Reading and writing PNG files through libpng.  Every colour type and bit
// depth (grey, grey + alpha, RGB, RGBA, palette, 1 to 16 bits, interlaced)
// reads as 8-bit RGBA.  Sizes are checked before any pixel memory is taken:
// neither side may exceed kMaxImageSize, and the image may not be larger
// than its compressed data could possibly hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

struct PngHeader {
    uint32_t width;
    uint32_t height;
    bool hasAlpha;  // an alpha channel or transparency chunk
};

// ERR_INVALIDDATA with a message in `error` (may be null) for a file that is
// not a readable PNG.
Result ReadPngHeader(const void* data, size_t size, PngHeader* out, std::string* error);
Result DecodePng(const void* data, size_t size, Image* out, std::string* error);
// Writes 8-bit RGBA (palettised images are expanded).
Result EncodePng(const Image& image, std::vector<uint8_t>* out, std::string* error);

}  // namespace Platform::Gfx
