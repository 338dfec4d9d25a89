/*
 * Builds a complete DDS file in memory. EncodeDds checks a single image, has BuildMipChain derive
 * the smaller levels and hands them to EncodeDdsLevels, which can also be called directly with
 * ready-made levels. That function validates the whole chain, writes the 128 header bytes in file
 * order, then converts each level to RGBA and encodes it, by blocks for DXT formats and by rows
 * for the others. The bytes gather in a local buffer that moves to the caller at the end, so a
 * failure leaves the output unchanged.
 */
#include "Platform/Gfx/Image/DdsWriter.h"

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/DxtEncode.h"
#include "Platform/Gfx/Image/MipChain.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx {
namespace {

constexpr uint32_t kDwCaps = 0x1, kDwHeight = 0x2, kDwWidth = 0x4, kDwPitch = 0x8, kDwPixelFormat = 0x1000;
constexpr uint32_t kDwMipMapCount = 0x20000, kDwLinearSize = 0x80000;
constexpr uint32_t kDwCapsComplex = 0x8, kDwCapsTexture = 0x1000, kDwCapsMipMap = 0x400000;

// The pixel-format block of a format: flags, FourCC, bits, masks R G B A.
struct DwPixelFormat {
    // The lookup key; `fourCC` repeats it for DXT formats and is 0 for the others.
    uint32_t format;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bits;
    uint32_t masks[4];
};

// The flags combine 0x40 (RGB masks), 0x1 (alpha mask valid), 0x20000 (luminance) and 0x4
// (FourCC), so 0x41 is RGB with alpha. This table alone decides what can be written, and its masks
// have to agree with those DdsMaskFormat accepts, or the files would not read back.
constexpr DwPixelFormat kDwFormats[] = {
    {FMT_A8R8G8B8, 0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {FMT_X8R8G8B8, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
    {FMT_R5G6B5, 0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}},
    {FMT_A1R5G5B5, 0x41, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {FMT_A4R4G4B4, 0x41, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}},
    {FMT_L8, 0x20000, 0, 8, {0xFF, 0, 0, 0}},
    {FMT_DXT1, 0x4, FMT_DXT1, 0, {0, 0, 0, 0}},
    {FMT_DXT3, 0x4, FMT_DXT3, 0, {0, 0, 0, 0}},
    {FMT_DXT5, 0x4, FMT_DXT5, 0, {0, 0, 0, 0}},
};

// The pointer refers to the static table, so it stays valid and is not to be freed; null means the
// format cannot be written.
const DwPixelFormat* DwFind(uint32_t format) {
    for (const DwPixelFormat& f : kDwFormats) {
        if (f.format == format) return &f;
    }
    return nullptr;
}

void DwPut32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first whatever the machine's byte order: 124 becomes 7C 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Result DwFail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = "DDS: " + message;
    return E_INVALIDARG;
}

}  // namespace

bool IsDdsWritableFormat(uint32_t format) { return DwFind(format) != nullptr; }

Result EncodeDdsLevels(const std::vector<Image>& levels, Format format, std::vector<uint8_t>* out, std::string* error) {
    const DwPixelFormat* pf = DwFind(format);
    if (out == nullptr) return DwFail(error, "no output");
    if (pf == nullptr) return DwFail(error, "cannot write the format " + FormatName(format));
    // Must precede the use of levels[0] below.
    if (levels.empty()) return DwFail(error, "no levels");
    const uint32_t width = levels[0].width, height = levels[0].height;
    if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) {
        return DwFail(error, "size " + std::to_string(width) + " x " + std::to_string(height) + " is not within 1.." +
                                 std::to_string(kMaxImageSize));
    }
    if (levels.size() > FullMipCount(width, height)) {
        return DwFail(error, std::to_string(levels.size()) + " levels, but a " + std::to_string(width) + " x " +
                                 std::to_string(height) + " image has at most " +
                                 std::to_string(FullMipCount(width, height)));
    }
    for (uint32_t i = 0; i < levels.size(); ++i) {
        const Image& l = levels[i];
        // The file stores no size for the lower levels; a reader derives them from the top one, so
        // any other size would shift all the data after it. An 8 x 2 image must go on with 4 x 1,
        // 2 x 1 and 1 x 1. The byte count is checked too, because the encoders read width x height
        // pixels without a check of their own.
        if (l.width != LevelSize(width, i) || l.height != LevelSize(height, i) ||
            l.pixels.size() != size_t{l.Stride()} * l.height) {
            return DwFail(error, "level " + std::to_string(i) + " is " + std::to_string(l.width) + " x " +
                                     std::to_string(l.height) + ", not " + std::to_string(LevelSize(width, i)) +
                                     " x " + std::to_string(LevelSize(height, i)));
        }
    }
    const bool compressed = IsCompressedFormat(format);
    const uint32_t count = static_cast<uint32_t>(levels.size());
    // From here the order of the writes is the file layout. The pixel-format block has to start at
    // byte 76 and the caps at byte 108, so a field added or dropped would move everything behind
    // it.
    std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
    DwPut32(b, 124);
    DwPut32(b, kDwCaps | kDwHeight | kDwWidth | kDwPixelFormat | (compressed ? kDwLinearSize : kDwPitch) |
                   (count > 1 ? kDwMipMapCount : 0));
    DwPut32(b, height);
    DwPut32(b, width);
    // Block formats give the byte size of the whole top level, the others the bytes of one row;
    // the flag chosen above says which. An 8 x 8 DXT1 image stores 32.
    DwPut32(b, compressed ? static_cast<uint32_t>(LevelBytes(format, width, height)) : RowPitch(format, width));
    DwPut32(b, 0);  // depth
    // A single level is written as 0 with no mip-map flag or caps, which ParseDds reads back as
    // one level.
    DwPut32(b, count > 1 ? count : 0);
    for (int i = 0; i < 11; ++i) DwPut32(b, 0);
    DwPut32(b, 32);
    DwPut32(b, pf->flags);
    DwPut32(b, pf->fourCC);
    DwPut32(b, pf->bits);
    for (uint32_t m : pf->masks) DwPut32(b, m);
    DwPut32(b, kDwCapsTexture | (count > 1 ? kDwCapsComplex | kDwCapsMipMap : 0));
    for (int i = 0; i < 4; ++i) DwPut32(b, 0);  // caps 2 to 4, reserved
    for (uint32_t i = 0; i < count; ++i) {
        // Both encoders take RGBA, so the level is converted whatever form the image has.
        const Image rgba = levels[i].ToRgba();
        std::vector<uint8_t> level;
        bool encoded;
        if (compressed) {
            encoded = EncodeDxtLevel(format, rgba.pixels.data(), rgba.width, rgba.height, &level);
        } else {
            const uint32_t pitch = RowPitch(format, rgba.width);
            level.assign(size_t{pitch} * rgba.height, 0);
            encoded = EncodeRgbaLevel(format, rgba.pixels.data(), rgba.width, rgba.height, level.data(), pitch);
        }
        // The size must match LevelBytes exactly, since ParseDds uses that function to find where
        // the next level starts.
        if (!encoded || level.size() != LevelBytes(format, rgba.width, rgba.height)) {
            return DwFail(error, "level " + std::to_string(i) + " could not be encoded as " + FormatName(format));
        }
        b.insert(b.end(), level.begin(), level.end());
    }
    *out = std::move(b);
    return S_OK;
}

Result EncodeDds(const Image& image, Format format, uint32_t levels, std::vector<uint8_t>* out, std::string* error) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.Stride()} * image.height) {
        return DwFail(error, "the image is empty or inconsistent");
    }
    if (image.width > kMaxImageSize || image.height > kMaxImageSize) {
        return DwFail(error, "size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " is not within 1.." + std::to_string(kMaxImageSize));
    }
    const uint32_t full = FullMipCount(image.width, image.height);
    // 0 passes this test and goes on to BuildMipChain as the request for the full chain.
    if (levels > full) {
        return DwFail(error, std::to_string(levels) + " levels, but a " + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) + " image has at most " + std::to_string(full));
    }
    return EncodeDdsLevels(BuildMipChain(image, levels), format, out, error);
}

}  // namespace Platform::Gfx
