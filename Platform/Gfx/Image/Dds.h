#pragma once
// Reading DDS files (the texture format): "DDS " magic, 124-byte header,
// pixel data of the top level followed by its mip levels, rows tightly
// packed.  Pixel formats: A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4, L8,
// DXT1, DXT3, DXT5; DXT2 and DXT4 are recognised (so image information can
// name them) but not decoded.  2D textures only.  Every size in the header is
// checked against the data before anything is read or allocated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

struct DdsFile {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    Format format = FMT_UNKNOWN;
    struct Level {
        uint32_t width, height;
        size_t offset;  // from the start of the file
        size_t size;
    };
    std::vector<Level> levelData;
};

// ERR_INVALIDDATA with a message in `error` (may be null) for anything that
// is not a well-formed DDS file of the supported kinds.
Result ParseDds(const void* data, size_t size, DdsFile* out, std::string* error);
// One level as RGBA; ERR_NOTAVAILABLE for DXT2 and DXT4.
Result DecodeDds(const void* data, size_t size, uint32_t level, Image* out, std::string* error);

}  // namespace Platform::Gfx
