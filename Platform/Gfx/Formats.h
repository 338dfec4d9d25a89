#pragma once
// What the device and the image codecs need to know of each format: storage
// layout, kind and name.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

enum class FormatKind : uint8_t { Color, Luminance, Compressed, Depth, Index, Special };

struct FormatInfo {
    Format format;
    const char* name;  // "A8R8G8B8", "DXT1", "D16", ...
    FormatKind kind;
    uint32_t bitsPerPixel;  // storage bits of one pixel (0 for compressed and special formats)
    uint32_t blockBytes;    // bytes of one 4x4 block (compressed formats only)
    bool hasAlpha;
};

// Null for a format the device does not know.
const FormatInfo* GetFormatInfo(uint32_t format);
// The name of a known format, the four characters of any other FourCC, else
// the number in decimal.
std::string FormatName(uint32_t format);
// Parses a name made by FormatName; false when it names nothing.
bool ParseFormatName(std::string_view name, Format* format);

inline bool IsCompressedFormat(uint32_t f) {
    const FormatInfo* i = GetFormatInfo(f);
    return i != nullptr && i->kind == FormatKind::Compressed;
}
inline bool IsDepthFormat(uint32_t f) {
    const FormatInfo* i = GetFormatInfo(f);
    return i != nullptr && i->kind == FormatKind::Depth;
}

// Size of mip level `level` of a dimension (never below 1).
constexpr uint32_t LevelSize(uint32_t size, uint32_t level) {
    return level >= 32 || (size >> level) == 0 ? 1u : size >> level;
}
// Levels of a full chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// Storage of one level: bytes per row (per row of 4x4 blocks when
// compressed), number of rows (block rows), and total bytes.  Zero for
// formats without storage (NULL, INST, unknown).
uint32_t RowPitch(uint32_t format, uint32_t width);
uint32_t RowCount(uint32_t format, uint32_t height);
uint64_t LevelBytes(uint32_t format, uint32_t width, uint32_t height);

}  // namespace Platform::Gfx
