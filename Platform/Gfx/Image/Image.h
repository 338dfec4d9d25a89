#pragma once
// Decoded images and image-file facts, shared by the codecs (DDS, PNG, BMP),
// the device's read-back and the kit's image layer.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

// Neither side of an image file may exceed this many pixels.
inline constexpr uint32_t kMaxImageSize = 16384;

struct Rgba8 {
    uint8_t r, g, b, a;
    friend bool operator==(const Rgba8& x, const Rgba8& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

// Pixels top row first, rows tightly packed.  32 bits a pixel: R, G, B, A
// bytes; 8 bits a pixel: indices into `palette` (256 entries).
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;
    std::vector<uint8_t> pixels;
    std::vector<Rgba8> palette;

    uint32_t Stride() const { return width * (bitsPerPixel / 8); }
    bool IsPalettised() const { return bitsPerPixel == 8; }
    // The colour at (x, y), through the palette when palettised.
    Rgba8 At(uint32_t x, uint32_t y) const;
    // An RGBA copy (the image itself when it is RGBA already).
    Image ToRgba() const;
    // An empty RGBA image of the size (all bytes 0).
    static Image Rgba(uint32_t width, uint32_t height);
};

// Image file formats (the numbers the image-info record reports).
enum ImageFileFormat : uint32_t { IFF_BMP = 0, IFF_JPG = 1, IFF_TGA = 2, IFF_PNG = 3, IFF_DDS = 4, IFF_UNKNOWN = 0xFF };

struct ImageInfo {
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;      // 1 for 2D images
    uint32_t MipLevels;  // levels stored in the file
    Gfx::Format Format;  // the pixel format of the file's data
    uint32_t ResourceType;  // RTYPE_TEXTURE
    Gfx::ImageFileFormat ImageFileFormat;
};

}  // namespace Platform::Gfx
