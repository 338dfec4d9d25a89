/*
 * Converts pixels between RGBA bytes and the packed texture formats, one at a time or a whole
 * level at once. The level functions check the format and pitch up front, then run DecodePixel or
 * EncodePixel over the rows without looking at their results. That relies on both switches
 * covering what IsEncodableFormat lists, so a new format has to be added in all three places.
 * Compressed levels are only decoded here, through DecodeDxtLevel.
 */
#include "Platform/Gfx/Image/PixelConvert.h"

#include <cstring>

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dxt.h"

namespace Platform::Gfx {
namespace {

// Scales a field to 0..255, rounded to nearest, so the largest field value becomes exactly 255. A
// 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
uint8_t PixelExpand(uint32_t value, uint32_t bits) {
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// Undoes PixelExpand, also rounding to nearest: 132 in 5 bits gives (132 * 31 + 127) / 255 = 16.
// Decoding a packed colour and encoding it again therefore keeps its fields.
uint32_t PixelReduce(uint8_t value, uint32_t bits) {
    const uint32_t max = (1u << bits) - 1;
    return (uint32_t{value} * max + 127) / 255;
}

// Builds the value low byte first whatever the host's byte order, and needs no alignment of p.
uint32_t PixelRead(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
    return v;
}

void PixelWrite(uint8_t* p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The weights add up to 256, so a grey pixel keeps its value and white stays 255 without
// overflowing the byte.
uint8_t PixelLuminance(Rgba8 c) { return static_cast<uint8_t>((c.r * 77u + c.g * 150u + c.b * 29u + 128u) >> 8); }

}  // namespace

bool IsEncodableFormat(uint32_t format) {
    switch (format) {
        case FMT_R8G8B8:
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
        case FMT_R5G6B5:
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4:
        case FMT_R3G3B2:
        case FMT_A8:
        case FMT_A8B8G8R8:
        case FMT_X8B8G8R8:
        case FMT_L8:
        case FMT_A8L8: return true;
        default: return false;
    }
}

bool IsDecodableFormat(uint32_t format) {
    return IsEncodableFormat(format) || format == FMT_DXT1 || format == FMT_DXT3 || format == FMT_DXT5;
}

// The caller provides a whole pixel at p. An unlisted format returns false and leaves `out`
// untouched.
bool DecodePixel(uint32_t format, const uint8_t* p, Rgba8* out) {
    switch (format) {
        case FMT_A8R8G8B8: *out = Rgba8{p[2], p[1], p[0], p[3]}; return true;
        case FMT_X8R8G8B8: *out = Rgba8{p[2], p[1], p[0], 255}; return true;
        case FMT_R8G8B8: *out = Rgba8{p[2], p[1], p[0], 255}; return true;
        case FMT_A8B8G8R8: *out = Rgba8{p[0], p[1], p[2], p[3]}; return true;
        case FMT_X8B8G8R8: *out = Rgba8{p[0], p[1], p[2], 255}; return true;
        case FMT_R5G6B5: {
            const uint32_t v = PixelRead(p, 2);
            *out = Rgba8{PixelExpand((v >> 11) & 31, 5), PixelExpand((v >> 5) & 63, 6), PixelExpand(v & 31, 5), 255};
            return true;
        }
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5: {
            const uint32_t v = PixelRead(p, 2);
            // The X format ignores its stored top bit and reads as opaque; in the A format that
            // bit alone decides between 255 and 0.
            const uint8_t a = format == FMT_X1R5G5B5 || (v & 0x8000) != 0 ? 255 : 0;
            *out = Rgba8{PixelExpand((v >> 10) & 31, 5), PixelExpand((v >> 5) & 31, 5), PixelExpand(v & 31, 5), a};
            return true;
        }
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4: {
            const uint32_t v = PixelRead(p, 2);
            const uint8_t a = format == FMT_X4R4G4B4 ? 255 : PixelExpand((v >> 12) & 15, 4);
            *out = Rgba8{PixelExpand((v >> 8) & 15, 4), PixelExpand((v >> 4) & 15, 4), PixelExpand(v & 15, 4), a};
            return true;
        }
        case FMT_R3G3B2: {
            const uint32_t v = p[0];
            *out = Rgba8{PixelExpand((v >> 5) & 7, 3), PixelExpand((v >> 2) & 7, 3), PixelExpand(v & 3, 2), 255};
            return true;
        }
        // There is no colour in this format, so the pixel reads as black with the stored alpha.
        case FMT_A8: *out = Rgba8{0, 0, 0, p[0]}; return true;
        case FMT_L8: *out = Rgba8{p[0], p[0], p[0], 255}; return true;
        case FMT_A8L8: *out = Rgba8{p[0], p[0], p[0], p[1]}; return true;
        default: return false;
    }
}

bool EncodePixel(uint32_t format, Rgba8 c, uint8_t* p) {
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            // The spare byte of the X format is filled with 255, so the pixel is still opaque if
            // its bytes are read as A8R8G8B8.
            p[3] = format == FMT_A8R8G8B8 ? c.a : 255;
            return true;
        case FMT_R8G8B8:
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            return true;
        case FMT_A8B8G8R8:
        case FMT_X8B8G8R8:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = format == FMT_A8B8G8R8 ? c.a : 255;
            return true;
        case FMT_R5G6B5:
            PixelWrite(p, 2, (PixelReduce(c.r, 5) << 11) | (PixelReduce(c.g, 6) << 5) | PixelReduce(c.b, 5));
            return true;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5: {
            // One bit of alpha is cut at the midpoint: 127 clears it, 128 sets it. The X format
            // sets it regardless.
            const uint32_t a = format == FMT_X1R5G5B5 || c.a >= 128 ? 0x8000u : 0u;
            PixelWrite(p, 2, a | (PixelReduce(c.r, 5) << 10) | (PixelReduce(c.g, 5) << 5) | PixelReduce(c.b, 5));
            return true;
        }
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4: {
            const uint32_t a = format == FMT_X4R4G4B4 ? 15u : PixelReduce(c.a, 4);
            PixelWrite(p, 2, (a << 12) | (PixelReduce(c.r, 4) << 8) | (PixelReduce(c.g, 4) << 4) | PixelReduce(c.b, 4));
            return true;
        }
        case FMT_R3G3B2:
            p[0] = static_cast<uint8_t>((PixelReduce(c.r, 3) << 5) | (PixelReduce(c.g, 3) << 2) | PixelReduce(c.b, 2));
            return true;
        case FMT_A8: p[0] = c.a; return true;
        case FMT_L8: p[0] = PixelLuminance(c); return true;
        case FMT_A8L8:
            p[0] = PixelLuminance(c);
            p[1] = c.a;
            return true;
        default: return false;
    }
}

bool DecodeLevelToRgba(uint32_t format, const uint8_t* data, size_t size, uint32_t pitch, uint32_t width,
                       uint32_t height, uint8_t* rgba) {
    if (IsCompressedFormat(format)) return DecodeDxtLevel(format, data, size, pitch, width, height, rgba);
    if (!IsEncodableFormat(format)) return false;
    const uint32_t bytes = GetFormatInfo(format)->bitsPerPixel / 8;
    // Widened to 64 bits so that a huge width cannot wrap round and pass the test.
    if (uint64_t{width} * bytes > pitch) return false;
    // The last row needs only its pixels, not a full pitch: two rows of three 4-byte pixels at
    // pitch 16 need 16 + 12 = 28 bytes. Testing the height first keeps height - 1 from wrapping at
    // zero.
    if (height > 0 && uint64_t{height - 1} * pitch + uint64_t{width} * bytes > size) return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + size_t{y} * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            Rgba8 c;
            DecodePixel(format, row + size_t{x} * bytes, &c);
            // Output rows are packed at width * 4 bytes whatever the source pitch. The copy relies
            // on Rgba8 being four bytes in r, g, b, a order.
            std::memcpy(rgba + (size_t{y} * width + x) * 4, &c, 4);
        }
    }
    return true;
}

bool EncodeRgbaLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out,
                     uint32_t pitch) {
    if (!IsEncodableFormat(format)) return false;
    const uint32_t bytes = GetFormatInfo(format)->bitsPerPixel / 8;
    // Only the pitch can be tested, as the size of `out` is not passed in; the caller provides
    // room for the rows. Bytes between the end of a row's pixels and the pitch are left as they
    // were.
    if (uint64_t{width} * bytes > pitch) return false;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out + size_t{y} * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            Rgba8 c;
            std::memcpy(&c, rgba + (size_t{y} * width + x) * 4, 4);
            EncodePixel(format, c, row + size_t{x} * bytes);
        }
    }
    return true;
}

}  // namespace Platform::Gfx
