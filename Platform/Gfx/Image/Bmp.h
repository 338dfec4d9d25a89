#pragma once
// Reading and writing BMP files: 8-bit palettised, 24-bit and 32-bit, rows
// bottom-up or top-down (negative height), uncompressed (BI_RGB, and
// BI_BITFIELDS with the standard 32-bit masks).  RLE-compressed and 1-, 4-
// and 16-bit files are refused.  8-bit files read as palettised images
// (palette entries R, G, B, A with A 255), the others as RGBA; a 32-bit file
// whose fourth bytes are all 0 reads as opaque unless its bit fields name
// that byte alpha.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

struct BmpHeader {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    bool topDown;
};

// ERR_INVALIDDATA with a message in `error` (may be null) for a file that is
// not a well-formed BMP of the supported kinds.
Result ReadBmpHeader(const void* data, size_t size, BmpHeader* out, std::string* error);
Result DecodeBmp(const void* data, size_t size, Image* out, std::string* error);
// Writes a palettised image as 8 bits a pixel (256 palette entries; BMP
// palettes carry no alpha, so entries read back opaque), an RGBA one as 32
// bits with a version-4 header whose bit fields name the fourth byte alpha;
// rows bottom-up.  Both read back exactly.
Result EncodeBmp(const Image& image, std::vector<uint8_t>* out, std::string* error);

}  // namespace Platform::Gfx
