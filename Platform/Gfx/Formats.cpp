/*
 * Answers questions about a format's name and storage from a single table. GetFormatInfo searches
 * it, and the size functions build on that lookup: RowPitch and RowCount give one level's layout,
 * and LevelBytes multiplies them. Unknown formats come out as zero sizes rather than errors, so
 * callers must treat 0 as no storage.
 */
#include "Platform/Gfx/Formats.h"

#include <cstdio>

namespace Platform::Gfx {
namespace {

// An entry has either bits per pixel or, when compressed, bytes per block; special formats have
// neither. The sizes are storage sizes, so D24X8 counts 32 bits. Names must stay unique, since
// ParseFormatName takes the first match.
constexpr FormatInfo kFormatTable[] = {
    {FMT_R8G8B8, "R8G8B8", FormatKind::Color, 24, 0, false},
    {FMT_A8R8G8B8, "A8R8G8B8", FormatKind::Color, 32, 0, true},
    {FMT_X8R8G8B8, "X8R8G8B8", FormatKind::Color, 32, 0, false},
    {FMT_R5G6B5, "R5G6B5", FormatKind::Color, 16, 0, false},
    {FMT_X1R5G5B5, "X1R5G5B5", FormatKind::Color, 16, 0, false},
    {FMT_A1R5G5B5, "A1R5G5B5", FormatKind::Color, 16, 0, true},
    {FMT_A4R4G4B4, "A4R4G4B4", FormatKind::Color, 16, 0, true},
    {FMT_R3G3B2, "R3G3B2", FormatKind::Color, 8, 0, false},
    {FMT_A8, "A8", FormatKind::Color, 8, 0, true},
    {FMT_X4R4G4B4, "X4R4G4B4", FormatKind::Color, 16, 0, false},
    {FMT_A8B8G8R8, "A8B8G8R8", FormatKind::Color, 32, 0, true},
    {FMT_X8B8G8R8, "X8B8G8R8", FormatKind::Color, 32, 0, false},
    {FMT_P8, "P8", FormatKind::Color, 8, 0, false},
    {FMT_L8, "L8", FormatKind::Luminance, 8, 0, false},
    {FMT_A8L8, "A8L8", FormatKind::Luminance, 16, 0, true},
    {FMT_D16_LOCKABLE, "D16_LOCKABLE", FormatKind::Depth, 16, 0, false},
    {FMT_D32, "D32", FormatKind::Depth, 32, 0, false},
    {FMT_D15S1, "D15S1", FormatKind::Depth, 16, 0, false},
    {FMT_D24S8, "D24S8", FormatKind::Depth, 32, 0, false},
    {FMT_D24X8, "D24X8", FormatKind::Depth, 32, 0, false},
    {FMT_D16, "D16", FormatKind::Depth, 16, 0, false},
    {FMT_INDEX16, "INDEX16", FormatKind::Index, 16, 0, false},
    {FMT_INDEX32, "INDEX32", FormatKind::Index, 32, 0, false},
    {FMT_R32F, "R32F", FormatKind::Color, 32, 0, false},
    {FMT_DXT1, "DXT1", FormatKind::Compressed, 0, 8, true},
    {FMT_DXT2, "DXT2", FormatKind::Compressed, 0, 16, true},
    {FMT_DXT3, "DXT3", FormatKind::Compressed, 0, 16, true},
    {FMT_DXT4, "DXT4", FormatKind::Compressed, 0, 16, true},
    {FMT_DXT5, "DXT5", FormatKind::Compressed, 0, 16, true},
    {FMT_DF16, "DF16", FormatKind::Depth, 16, 0, false},
    {FMT_DF24, "DF24", FormatKind::Depth, 32, 0, false},
    {FMT_NULL, "NULL", FormatKind::Special, 0, 0, false},
    {FMT_INST, "INST", FormatKind::Special, 0, 0, false},
};

// Reads the characters from the lowest byte up, the usual FourCC order. Space is allowed because
// short codes are padded with it.
bool FormatIsPrintableFourCC(uint32_t f) {
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((f >> (8 * i)) & 0xFF);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

const FormatInfo* GetFormatInfo(uint32_t format) {
    for (const FormatInfo& info : kFormatTable) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

std::string FormatName(uint32_t format) {
    if (const FormatInfo* info = GetFormatInfo(format)) return info->name;
    if (format == FMT_UNKNOWN) return "UNKNOWN";
    // Small values are plain format numbers, not character codes. 0x32595559 has the bytes 59 55
    // 59 32 from the low end and prints as "YUY2".
    if (format > 0xFF && FormatIsPrintableFourCC(format)) {
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
        return s;
    }
    return std::to_string(format);
}

// The comparison is exact, including letter case. When it returns false, *format is left as it
// was.
bool ParseFormatName(std::string_view name, Format* format) {
    for (const FormatInfo& info : kFormatTable) {
        if (name == info.name) {
            *format = info.format;
            return true;
        }
    }
    if (name == "UNKNOWN") {
        *format = FMT_UNKNOWN;
        return true;
    }
    return false;
}

// The larger side decides: 256 x 64 halves eight times to reach 1, giving 9 levels. A size of 0
// still counts as one level.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t RowPitch(uint32_t format, uint32_t width) {
    const FormatInfo* info = GetFormatInfo(format);
    if (info == nullptr) return 0;
    // A partly covered block is stored whole: width 5 in DXT1 takes 2 blocks of 8 bytes, 16 in
    // all.
    if (info->kind == FormatKind::Compressed) return ((width + 3) / 4) * info->blockBytes;
    // The product is formed in 64 bits so a large width can't overflow before the division. Rows
    // are rounded up to whole bytes only, with no further alignment: width 10 at 24 bits is 30
    // bytes.
    return static_cast<uint32_t>((uint64_t{width} * info->bitsPerPixel + 7) / 8);
}

uint32_t RowCount(uint32_t format, uint32_t height) {
    const FormatInfo* info = GetFormatInfo(format);
    if (info == nullptr || info->kind == FormatKind::Special) return 0;
    return info->kind == FormatKind::Compressed ? (height + 3) / 4 : height;
}

uint64_t LevelBytes(uint32_t format, uint32_t width, uint32_t height) {
    // Widened before multiplying, as the total can pass 32 bits. For 256 x 256 DXT1 it is 512 * 64
    // = 32768 bytes.
    return uint64_t{RowPitch(format, width)} * RowCount(format, height);
}

}  // namespace Platform::Gfx
