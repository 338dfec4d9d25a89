#pragma once
// Textures made from image files in memory (DDS, PNG, BMP).

#include <cstdint>
#include <string>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// Size and level arguments.
inline constexpr uint32_t DEFAULT = 0xFFFFFFFFu;          // size: the file's, rounded up to a power of 2; levels: a full chain
inline constexpr uint32_t DEFAULT_NONPOW2 = 0xFFFFFFFEu;  // size: the file's
inline constexpr uint32_t FROM_FILE = 0xFFFFFFFDu;        // size or levels: the file's
// Filters (the low byte; higher bits are accepted and ignored).
inline constexpr uint32_t FILTER_NONE = 1;
inline constexpr uint32_t FILTER_POINT = 2;
inline constexpr uint32_t FILTER_LINEAR = 3;
inline constexpr uint32_t FILTER_TRIANGLE = 4;
inline constexpr uint32_t FILTER_BOX = 5;

// Creates a texture from a file:
// - width/height 0 or DEFAULT: the file's size rounded up to a power of 2;
//   DEFAULT_NONPOW2 or FROM_FILE: the file's size; both are limited to the
//   device's maximum texture size;
// - levels 0 or DEFAULT: a full chain; FROM_FILE: the file's levels;
// - format FMT_UNKNOWN or FMT_FROM_FILE: the file's format, or A8R8G8B8 /
//   X8R8G8B8 when the device cannot hold that one (P8, R8G8B8, ...);
// - a DDS file loaded at its own format, size and at most its levels is
//   copied as it is (DXT blocks stay compressed); otherwise the image is
//   decoded, pixels equal to `colorKey` (0xAARRGGBB, 0: none) become
//   transparent black, it is resampled (`filter`) and missing levels are
//   made by box filtering;
// - converting other data to a DXT format is not offered (E_NOTIMPL), and
//   DXT2/DXT4 files fail with ERR_NOTAVAILABLE.
// `sourceInfo` (may be null) receives the file's facts; `palette` is not
// used.  Failures leave `texture` null and explain themselves in `error`.
Result CreateTextureFromFileInMemoryEx(IDevice* device, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                       uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageInfo* sourceInfo,
                                       void* palette, ITexture** texture, std::string* error = nullptr);

// The same with every choice left to the file (DEFAULT sizes and levels,
// the file's format, the managed pool, box filters).
Result CreateTextureFromFileInMemory(IDevice* device, const void* data, uint32_t size, ITexture** texture);

}  // namespace Platform::Gfx
