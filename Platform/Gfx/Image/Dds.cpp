/*
 * Reads a DDS file held in memory in two stages. ParseDds checks the header, maps its pixel-format
 * block to a Format and records where each mip level lies, without looking at the pixels.
 * DecodeDds runs ParseDds first, then converts one chosen level to RGBA through the recorded
 * offset and size. Parsing accepts some formats that decoding refuses, so a file can be described
 * even when its pixels cannot be had. Both fill their output only as the last step, so a failure
 * leaves it untouched.
 */
#include "Platform/Gfx/Image/Dds.h"

#include <cstdio>
#include <cstring>

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/ImageBytes.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx {
namespace {

constexpr size_t kDdsHeaderBytes = 128;  // magic + 124-byte header
constexpr uint32_t kDdsFlagMipMapCount = 0x20000;
constexpr uint32_t kDdsCapsMipMap = 0x400000;
constexpr uint32_t kDdsCaps2CubeMap = 0x200;
constexpr uint32_t kDdsCaps2Volume = 0x200000;
constexpr uint32_t kDdsPfAlphaPixels = 0x1;
constexpr uint32_t kDdsPfFourCC = 0x4;
constexpr uint32_t kDdsPfRgb = 0x40;
constexpr uint32_t kDdsPfLuminance = 0x20000;

uint32_t DdsU32(const uint8_t* p, size_t offset) { return ImageReadLE32(p + offset); }

Result DdsFail(std::string* error, const std::string& message) { return ImageFail(error, "DDS", message); }

std::string DdsHex(uint32_t v) {
    // The longest result, 0xFFFFFFFF, needs 11 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", v);
    return text;
}

// The format of an uncompressed pixel format block, FMT_UNKNOWN when none
// of ours.
Format DdsMaskFormat(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Without the alpha flag the alpha mask has no meaning, so whatever the file holds there is
    // dropped before the comparisons below, which expect 0 for "no alpha".
    if ((flags & kDdsPfAlphaPixels) == 0) a = 0;
    // Luminance uses the red mask alone; the green and blue masks are not looked at.
    if ((flags & kDdsPfLuminance) != 0) return bits == 8 && r == 0xFF ? FMT_L8 : FMT_UNKNOWN;
    if ((flags & kDdsPfRgb) == 0) return FMT_UNKNOWN;
    if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
        return a == 0xFF000000u ? FMT_A8R8G8B8 : (a == 0 ? FMT_X8R8G8B8 : FMT_UNKNOWN);
    }
    if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F && a == 0) return FMT_R5G6B5;
    // The alpha mask has to match as well: the same 5:5:5 layout with a == 0 falls through to
    // FMT_UNKNOWN.
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F && a == 0x8000) return FMT_A1R5G5B5;
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && a == 0xF000) return FMT_A4R4G4B4;
    return FMT_UNKNOWN;
}

}  // namespace

Result ParseDds(const void* data, size_t size, DdsFile* out, std::string* error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Must come first: every header read below ends by byte 116, and the level loop subtracts the
    // 128 header bytes from `size`.
    if (p == nullptr || size < kDdsHeaderBytes) {
        return DdsFail(error, "file too short for its header (" + std::to_string(size) + " bytes)");
    }
    if (std::memcmp(p, "DDS ", 4) != 0) return DdsFail(error, "not a DDS file (no \"DDS \" magic)");
    if (DdsU32(p, 4) != 124) return DdsFail(error, "header size " + std::to_string(DdsU32(p, 4)) + " is not 124");
    if (DdsU32(p, 76) != 32) return DdsFail(error, "pixel format size " + std::to_string(DdsU32(p, 76)) + " is not 32");
    const uint32_t flags = DdsU32(p, 8), height = DdsU32(p, 12), width = DdsU32(p, 16);
    const uint32_t mipCount = DdsU32(p, 28), pfFlags = DdsU32(p, 80), fourCC = DdsU32(p, 84);
    const uint32_t caps = DdsU32(p, 108), caps2 = DdsU32(p, 112);
    if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) {
        return DdsFail(error, "size " + std::to_string(width) + " x " + std::to_string(height) + " is not within 1.." +
                                  std::to_string(kMaxImageSize));
    }
    if ((caps2 & (kDdsCaps2CubeMap | kDdsCaps2Volume)) != 0) {
        return DdsFail(error, "cube maps and volume textures are not supported");
    }
    Format format = FMT_UNKNOWN;
    // The FourCC flag takes precedence; bit count and masks are then ignored. The DXT enumerators
    // equal their FourCC codes, so a cast is the whole conversion.
    if ((pfFlags & kDdsPfFourCC) != 0) {
        switch (fourCC) {
            case FMT_DXT1:
            case FMT_DXT2:
            case FMT_DXT3:
            case FMT_DXT4:
            case FMT_DXT5: format = static_cast<Format>(fourCC); break;
            case FourCC('D', 'X', '1', '0'): return DdsFail(error, "DX10 headers are not supported");
            default: return DdsFail(error, "unknown FourCC \"" + FormatName(fourCC) + "\"");
        }
    } else {
        format = DdsMaskFormat(pfFlags, DdsU32(p, 88), DdsU32(p, 92), DdsU32(p, 96), DdsU32(p, 100), DdsU32(p, 104));
        if (format == FMT_UNKNOWN) {
            return DdsFail(error, "unsupported pixel format (" + std::to_string(DdsU32(p, 88)) + " bits, flags " +
                                      DdsHex(pfFlags) + ", masks " + DdsHex(DdsU32(p, 92)) + " " +
                                      DdsHex(DdsU32(p, 96)) + " " + DdsHex(DdsU32(p, 100)) + " " +
                                      DdsHex(DdsU32(p, 104)) + ")");
        }
    }
    uint32_t levels = 1;
    // Either mark, the header flag or the caps bit, makes the count valid, and a marked count of 0
    // still means the top level. With neither mark the count field is ignored, whatever it holds.
    if ((flags & kDdsFlagMipMapCount) != 0 || (caps & kDdsCapsMipMap) != 0) levels = mipCount == 0 ? 1 : mipCount;
    const uint32_t full = FullMipCount(width, height);
    // Also bounds the loop below, since the count comes straight from the file. An 8 x 8 image
    // allows 4 levels: 8, 4, 2 and 1.
    if (levels > full) {
        return DdsFail(error, std::to_string(levels) + " mip levels, but a " + std::to_string(width) + " x " +
                                  std::to_string(height) + " image has at most " + std::to_string(full));
    }
    DdsFile file;
    file.width = width;
    file.height = height;
    file.levels = levels;
    file.format = format;
    size_t offset = kDdsHeaderBytes;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t w = LevelSize(width, i), h = LevelSize(height, i);
        const uint64_t bytes = LevelBytes(format, w, h);
        // Compares with what is left instead of adding to `offset`, so nothing can overflow;
        // `offset` never passes `size`, so the subtraction cannot wrap. For an 8 x 8 DXT1 file
        // with 4 levels the sizes are 32, 8, 8 and 8 bytes at offsets 128, 160, 168 and 176, and
        // the file needs 184 bytes.
        if (bytes > size - offset) {
            return DdsFail(error, "truncated: level " + std::to_string(i) + " needs " + std::to_string(bytes) +
                                      " bytes, " + std::to_string(size - offset) + " are left");
        }
        file.levelData.push_back(DdsFile::Level{w, h, offset, static_cast<size_t>(bytes)});
        offset += static_cast<size_t>(bytes);
    }
    *out = std::move(file);
    return S_OK;
}

Result DecodeDds(const void* data, size_t size, uint32_t level, Image* out, std::string* error) {
    DdsFile file;
    const Result parsed = ParseDds(data, size, &file, error);
    if (Failed(parsed)) return parsed;
    if (level >= file.levels) return DdsFail(error, "level " + std::to_string(level) + " does not exist");
    if (!IsDecodableFormat(file.format)) {
        // Written out here because the result differs from that of DdsFail: the file is well
        // formed, only its format is not decoded.
        if (error != nullptr) *error = "DDS: " + FormatName(file.format) + " (premultiplied alpha) cannot be decoded";
        return ERR_NOTAVAILABLE;
    }
    const DdsFile::Level& l = file.levelData[level];
    Image image = Image::Rgba(l.width, l.height);
    // The offset counts from the start of the file, header included, and ParseDds has already
    // checked that offset plus size stays inside `data`.
    const uint8_t* bytes = static_cast<const uint8_t*>(data) + l.offset;
    if (!DecodeLevelToRgba(file.format, bytes, l.size, RowPitch(file.format, l.width), l.width, l.height,
                           image.pixels.data())) {
        return DdsFail(error, "level " + std::to_string(level) + " could not be decoded");
    }
    *out = std::move(image);
    return S_OK;
}

}  // namespace Platform::Gfx
