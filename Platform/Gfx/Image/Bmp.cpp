/*
 * Decodes BMP data into an Image with its top row first, holding either palette indices or RGBA
 * bytes, and encodes such an image as a BMP file. BmpReadLayout does the checking for both readers
 * and works out where palette and pixels lie. ReadBmpHeader passes on just the public header,
 * while DecodeBmp reads through the offsets with no bounds checks of its own, so a newly supported
 * format must be checked in BmpReadLayout first. EncodeBmp writes two forms, 8 bits with a palette
 * and 32 bits with masks, and both are ones the reader accepts.
 */
#include "Platform/Gfx/Image/Bmp.h"

#include <cstring>

#include "Platform/Gfx/Image/ImageBytes.h"

namespace Platform::Gfx {
namespace {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

// Does no bounds check; the caller must have compared the size with offset + 4 before.
uint32_t BmpU32(const uint8_t* p, size_t offset) { return ImageReadLE32(p + offset); }
uint16_t BmpU16(const uint8_t* p, size_t offset) { return ImageReadLE16(p + offset); }

// Writes the lowest byte first whatever the machine's own order: 0xFF0000 becomes 00 00 FF 00.
void BmpPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void BmpPut16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

Result BmpFail(std::string* error, const std::string& message) { return ImageFail(error, "BMP", message); }

// What DecodeBmp needs beyond the public header.
struct BmpLayout {
    BmpHeader header;
    // Counted from the start of the file, as is paletteOffset.
    size_t pixelOffset;
    // Bytes from one stored row to the next, padding included.
    uint64_t stride;
    size_t paletteOffset;
    // Stays 0 unless the file has 8 bits a pixel.
    uint32_t paletteEntries;
    bool alphaMask;  // bit fields that name the fourth byte alpha
};

// Fills out only after the last check has passed, so a failure leaves it as it was.
Result BmpReadLayout(const void* data, size_t size, BmpLayout* out, std::string* error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // 54 bytes cover the fixed fields read below, the last of which ends at offset 50.
    if (p == nullptr || size < kBmpFileHeaderBytes + 40) {
        return BmpFail(error, "file too short for its headers (" + std::to_string(size) + " bytes)");
    }
    if (p[0] != 'B' || p[1] != 'M') return BmpFail(error, "not a BMP file (no \"BM\" magic)");
    const uint32_t pixelOffset = BmpU32(p, 10);
    const uint32_t headerSize = BmpU32(p, 14);
    if (headerSize < 40 || headerSize > 124) {
        return BmpFail(error, "unsupported info header of " + std::to_string(headerSize) + " bytes");
    }
    if (kBmpFileHeaderBytes + headerSize > size) return BmpFail(error, "info header runs past the end of the file");
    const int32_t width = static_cast<int32_t>(BmpU32(p, 18));
    const int32_t rawHeight = static_cast<int32_t>(BmpU32(p, 22));
    const uint16_t planes = BmpU16(p, 26), bits = BmpU16(p, 28);
    const uint32_t compression = BmpU32(p, 30), colorsUsed = BmpU32(p, 46);
    // A negative height marks rows stored top to bottom. It is widened before the sign changes
    // because the lowest int32 has no positive counterpart in 32 bits.
    const int64_t height = rawHeight < 0 ? -int64_t{rawHeight} : int64_t{rawHeight};
    if (width <= 0 || height == 0 || width > static_cast<int32_t>(kMaxImageSize) || height > kMaxImageSize) {
        return BmpFail(error, "size " + std::to_string(width) + " x " + std::to_string(rawHeight) +
                                  " is not within 1.." + std::to_string(kMaxImageSize));
    }
    if (planes != 1) return BmpFail(error, std::to_string(planes) + " planes (must be 1)");
    if (compression == kBmpRle8 || compression == kBmpRle4) {
        return BmpFail(error, "RLE-compressed bitmaps are not supported");
    }
    if (bits != 8 && bits != 24 && bits != 32) {
        return BmpFail(error, std::to_string(bits) + " bits a pixel are not supported (8, 24 or 32)");
    }
    size_t masksBytes = 0;
    bool alphaMask = false;
    if (compression == kBmpBitFields) {
        if (bits != 32) return BmpFail(error, "bit fields with " + std::to_string(bits) + " bits a pixel");
        // The masks follow a 40-byte header; larger headers contain them.
        const size_t maskOffset = kBmpFileHeaderBytes + 40;
        // Only with a 40-byte header do the masks take space of their own, which moves the
        // earliest pixel offset from 54 to 66.
        if (headerSize == 40) masksBytes = 12;
        if (maskOffset + 12 > size) return BmpFail(error, "bit masks run past the end of the file");
        const uint32_t r = BmpU32(p, maskOffset), g = BmpU32(p, maskOffset + 4), b = BmpU32(p, maskOffset + 8);
        // DecodeBmp picks colours by fixed byte position (blue, green, red, then the fourth byte),
        // so no other arrangement of masks can be accepted.
        if (r != 0xFF0000 || g != 0xFF00 || b != 0xFF) return BmpFail(error, "unsupported bit masks");
        // Headers from 56 bytes on carry an alpha mask after the three.
        alphaMask = headerSize >= 56 && BmpU32(p, maskOffset + 12) == 0xFF000000u;
    } else if (compression != kBmpRgb) {
        return BmpFail(error, "compression " + std::to_string(compression) + " is not supported");
    }
    BmpLayout layout{};
    layout.header = BmpHeader{static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits, rawHeight < 0};
    layout.paletteOffset = kBmpFileHeaderBytes + headerSize + masksBytes;
    layout.alphaMask = alphaMask;
    if (bits == 8) {
        if (colorsUsed > 256) {
            return BmpFail(error, "palette overflow: " + std::to_string(colorsUsed) + " entries (at most 256)");
        }
        // A count of 0 stands for the full 256 entries, so after a 40-byte header the palette then
        // ends at 54 + 1024 = 1078.
        layout.paletteEntries = colorsUsed == 0 ? 256 : colorsUsed;
        const uint64_t paletteEnd = layout.paletteOffset + uint64_t{layout.paletteEntries} * 4;
        if (paletteEnd > size || paletteEnd > pixelOffset) {
            return BmpFail(error, "palette of " + std::to_string(layout.paletteEntries) +
                                      " entries runs past the pixel data or the file");
        }
    }
    // A gap between the headers and the pixels is allowed, an overlap is not. This also keeps size
    // - pixelOffset below from wrapping round.
    if (pixelOffset < layout.paletteOffset || pixelOffset > size) {
        return BmpFail(error, "pixel data offset " + std::to_string(pixelOffset) + " is outside the file");
    }
    layout.pixelOffset = pixelOffset;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes of which 15 are used.
    layout.stride = ((uint64_t{layout.header.width} * bits + 31) / 32) * 4;
    const uint64_t needed = layout.stride * layout.header.height;
    // Compares with what is left after the offset, so extra bytes behind the pixels do no harm.
    if (needed > size - pixelOffset) {
        return BmpFail(error, "truncated: " + std::to_string(needed) + " bytes of pixels expected, " +
                                  std::to_string(size - pixelOffset) + " present");
    }
    *out = layout;
    return S_OK;
}

}  // namespace

// Runs the full layout check, so a file with cut-off pixels fails here too, although only its
// header is asked for.
Result ReadBmpHeader(const void* data, size_t size, BmpHeader* out, std::string* error) {
    BmpLayout layout;
    const Result r = BmpReadLayout(data, size, &layout, error);
    if (Succeeded(r)) *out = layout.header;
    return r;
}

Result DecodeBmp(const void* data, size_t size, Image* out, std::string* error) {
    BmpLayout layout;
    const Result r = BmpReadLayout(data, size, &layout, error);
    if (Failed(r)) return r;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const BmpHeader& h = layout.header;
    Image image;
    image.width = h.width;
    image.height = h.height;
    // Files with 24 bits are widened to 32, so an Image holds either 1 or 4 bytes a pixel.
    image.bitsPerPixel = h.bitsPerPixel == 8 ? 8 : 32;
    image.pixels.resize(size_t{h.width} * h.height * (image.bitsPerPixel / 8));
    if (h.bitsPerPixel == 8) {
        // All 256 entries start as opaque black, so a pixel index beyond the stored palette still
        // has a colour.
        image.palette.assign(256, Rgba8{0, 0, 0, 255});
        for (uint32_t i = 0; i < layout.paletteEntries; ++i) {
            const uint8_t* e = p + layout.paletteOffset + size_t{i} * 4;
            // The file stores blue, green, red and a spare byte; the spare byte is ignored and the
            // entry made opaque.
            image.palette[i] = Rgba8{e[2], e[1], e[0], 255};
        }
    }
    bool anyAlpha = false;
    for (uint32_t row = 0; row < h.height; ++row) {
        // The image keeps its top row first. In a bottom-up file of 3 rows, image row 0 therefore
        // comes from file row 2.
        const uint32_t fileRow = h.topDown ? row : h.height - 1 - row;
        const uint8_t* src = p + layout.pixelOffset + fileRow * layout.stride;
        uint8_t* dst = image.pixels.data() + size_t{row} * image.Stride();
        if (h.bitsPerPixel == 8) {
            // Copies only the pixels and leaves the row's padding behind.
            std::memcpy(dst, src, h.width);
            continue;
        }
        const uint32_t step = h.bitsPerPixel / 8;
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint8_t* s = src + size_t{x} * step;
            dst[4 * x] = s[2];
            dst[4 * x + 1] = s[1];
            dst[4 * x + 2] = s[0];
            dst[4 * x + 3] = step == 4 ? s[3] : 255;
            // The step test comes first because a 24-bit pixel has no fourth byte to read.
            anyAlpha = anyAlpha || (step == 4 && s[3] != 0);
        }
    }
    // Without an alpha mask, a fourth byte that is 0 in every pixel is taken as unused, and the
    // image is made opaque. A single other value keeps all alpha bytes as stored, and so does a
    // declared mask.
    if (h.bitsPerPixel == 32 && !anyAlpha && !layout.alphaMask) {
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    }
    *out = std::move(image);
    return S_OK;
}

Result EncodeBmp(const Image& image, std::vector<uint8_t>* out, std::string* error) {
    // The size of the pixel buffer must match exactly, since the loops below index it by row and
    // column without checking again.
    if (out == nullptr || image.width == 0 || image.height == 0 || image.width > kMaxImageSize ||
        image.height > kMaxImageSize || (image.bitsPerPixel != 8 && image.bitsPerPixel != 32) ||
        image.pixels.size() != size_t{image.Stride()} * image.height) {
        if (error != nullptr) *error = "BMP: the image cannot be written (empty, too large or inconsistent)";
        return E_INVALIDARG;
    }
    const bool palettised = image.IsPalettised();
    const uint32_t bits = palettised ? 8 : 32;
    // With 8 bits and a width of 5 this is (40 + 31) / 32 = 2 words, or 8 bytes. With 32 bits it
    // is the width times 4, without padding.
    const uint32_t stride = ((image.width * bits + 31) / 32) * 4;
    const uint32_t paletteBytes = palettised ? 1024 : 0;
    // 32-bit files name their alpha byte in a version-4 header, so a wholly
    // transparent image reads back transparent.
    const uint32_t headerBytes = palettised ? 40 : 108;
    // Gives 14 + 40 + 1024 = 1078 with a palette and 14 + 108 = 122 without.
    const uint32_t pixelOffset = 14 + headerBytes + paletteBytes;
    const uint32_t total = pixelOffset + stride * image.height;
    // The file is built here and moved to out at the end, so out changes only on success.
    std::vector<uint8_t> b;
    b.reserve(total);
    // Fields are placed only by the order of these calls, so adding or moving one shifts all that
    // follow. The pixel offset has to land at byte 10 and the header size at byte 14, where
    // BmpReadLayout looks for them.
    b.push_back('B');
    b.push_back('M');
    BmpPut32(b, total);
    BmpPut32(b, 0);
    BmpPut32(b, pixelOffset);
    BmpPut32(b, headerBytes);
    BmpPut32(b, image.width);
    BmpPut32(b, image.height);  // positive: bottom-up
    BmpPut16(b, 1);
    BmpPut16(b, static_cast<uint16_t>(bits));
    BmpPut32(b, palettised ? kBmpRgb : kBmpBitFields);
    BmpPut32(b, stride * image.height);
    BmpPut32(b, 2835);  // 72 dpi
    BmpPut32(b, 2835);
    BmpPut32(b, palettised ? 256 : 0);
    BmpPut32(b, 0);
    // Completes the larger header: 40 bytes so far, 16 of masks, 4 of colour space and 48 of zeros
    // make 108.
    if (!palettised) {
        BmpPut32(b, 0xFF0000);
        BmpPut32(b, 0xFF00);
        BmpPut32(b, 0xFF);
        BmpPut32(b, 0xFF000000u);
        BmpPut32(b, 0x73524742);                // colour space "sRGB"
        for (int i = 0; i < 12; ++i) BmpPut32(b, 0);  // end points and gamma, unused with sRGB
    }
    if (palettised) {
        // Writes 256 entries however short the palette is, to match paletteBytes and the count in
        // the header. The alpha of an entry is not stored and reads back as 255.
        for (uint32_t i = 0; i < 256; ++i) {
            const Rgba8 c = i < image.palette.size() ? image.palette[i] : Rgba8{0, 0, 0, 255};
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
            b.push_back(0);
        }
    }
    for (uint32_t row = 0; row < image.height; ++row) {
        // The first row written is the image's last one, as the positive height promises.
        const uint8_t* src = image.pixels.data() + size_t{image.height - 1 - row} * image.Stride();
        const size_t start = b.size();
        if (palettised) {
            b.insert(b.end(), src, src + image.width);
        } else {
            for (uint32_t x = 0; x < image.width; ++x) {
                // Swaps red and blue back, the reverse of what DecodeBmp does.
                b.push_back(src[4 * x + 2]);
                b.push_back(src[4 * x + 1]);
                b.push_back(src[4 * x]);
                b.push_back(src[4 * x + 3]);
            }
        }
        // Fills the row up to the stride with zeros; 32-bit rows are already complete and gain
        // nothing.
        b.resize(start + stride, 0);
    }
    *out = std::move(b);
    return S_OK;
}

}  // namespace Platform::Gfx
