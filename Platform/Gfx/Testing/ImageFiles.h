#pragma once
// Image files assembled byte by byte, for tests and fuzz seeds (header only,
// never linked into the library).  Each builder writes exactly the fields it
// is given, so tests can also make malformed files.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Platform::Gfx::Testing {

inline void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
inline void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    Put8(out, v >> 24);
    Put8(out, v >> 16);
    Put8(out, v >> 8);
    Put8(out, v);
}
inline void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void PokeU32(std::vector<uint8_t>& out, size_t offset, uint32_t v) { std::memcpy(&out[offset], &v, 4); }

// ------------------------------------------------------------------- DDS
struct DdsSpec {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t mipCount = 0;        // written with the MIPMAPCOUNT flag when above 0
    uint32_t headerSize = 124;
    uint32_t pfSize = 32;
    uint32_t pfFlags = 0;         // 0x4 FOURCC, 0x40 RGB, 0x1 ALPHAPIXELS, 0x20000 LUMINANCE
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
    uint32_t caps2 = 0;
};

inline uint32_t DdsCode(const char* four) {
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

inline DdsSpec DdsFourCCSpec(uint32_t w, uint32_t h, uint32_t mips, const char* four) {
    DdsSpec s;
    s.width = w;
    s.height = h;
    s.mipCount = mips;
    s.pfFlags = 0x4;
    s.fourCC = DdsCode(four);
    return s;
}

inline DdsSpec DdsMaskSpec(uint32_t w, uint32_t h, uint32_t mips, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                           uint32_t a) {
    DdsSpec s;
    s.width = w;
    s.height = h;
    s.mipCount = mips;
    s.pfFlags = 0x40 | (a != 0 ? 0x1 : 0);
    s.bits = bits;
    s.masks[0] = r;
    s.masks[1] = g;
    s.masks[2] = b;
    s.masks[3] = a;
    return s;
}

inline DdsSpec DdsLuminanceSpec(uint32_t w, uint32_t h, uint32_t mips) {
    DdsSpec s = DdsMaskSpec(w, h, mips, 8, 0xFF, 0, 0, 0);
    s.pfFlags = 0x20000;
    return s;
}

// "DDS " and the 124-byte header, followed by `data`.
inline std::vector<uint8_t> DdsBytes(const DdsSpec& s, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Put32(out, s.headerSize);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (s.mipCount > 0 ? 0x20000 : 0));  // caps, height, width, pixel format
    Put32(out, s.height);
    Put32(out, s.width);
    Put32(out, 0);  // pitch or linear size
    Put32(out, 0);  // depth
    Put32(out, s.mipCount);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, s.pfSize);
    Put32(out, s.pfFlags);
    Put32(out, s.fourCC);
    Put32(out, s.bits);
    for (uint32_t m : s.masks) Put32(out, m);
    Put32(out, 0x1000 | (s.mipCount > 1 ? 0x400008 : 0));  // TEXTURE, MIPMAP | COMPLEX
    Put32(out, s.caps2);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    PutBytes(out, data);
    return out;
}

// ------------------------------------------------------------------- PNG
inline void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    PutBytes(body, data);
    PutBytes(out, body);
    PutBE32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline std::vector<uint8_t> PngIhdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace) {
    std::vector<uint8_t> d;
    PutBE32(d, w);
    PutBE32(d, h);
    Put8(d, depth);
    Put8(d, colour);
    Put8(d, 0);
    Put8(d, 0);
    Put8(d, interlace);
    return d;
}

inline std::vector<uint8_t> PngDeflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Rows of `rowBytes` packed bytes each (top first), every one with filter
// byte 0.
inline std::vector<uint8_t> PngFilterNone(const std::vector<uint8_t>& rows, size_t rowBytes) {
    std::vector<uint8_t> raw;
    for (size_t start = 0; start < rows.size(); start += rowBytes) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + static_cast<ptrdiff_t>(start),
                   rows.begin() + static_cast<ptrdiff_t>(start + rowBytes));
    }
    return raw;
}

// Whole-byte pixels (`pixelBytes` each) of a w x h image in Adam7 order:
// seven reduced images, each row with filter byte 0.
inline std::vector<uint8_t> PngAdam7(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t pixelBytes) {
    static const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::vector<uint8_t> raw;
    for (int pass = 0; pass < 7; ++pass) {
        for (uint32_t y = start[pass][1]; y < h; y += step[pass][1]) {
            if (start[pass][0] >= w) break;
            raw.push_back(0);
            for (uint32_t x = start[pass][0]; x < w; x += step[pass][0]) {
                const size_t at = (size_t{y} * w + x) * pixelBytes;
                raw.insert(raw.end(), pixels.begin() + static_cast<ptrdiff_t>(at),
                           pixels.begin() + static_cast<ptrdiff_t>(at + pixelBytes));
            }
        }
    }
    return raw;
}

// A complete file from the IHDR fields and the filtered image data; PLTE and
// tRNS are written when not empty.
inline std::vector<uint8_t> PngBytes(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace,
                                    const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& plte = {},
                                    const std::vector<uint8_t>& trns = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngChunk(out, "IHDR", PngIhdr(w, h, depth, colour, interlace));
    if (!plte.empty()) PngChunk(out, "PLTE", plte);
    if (!trns.empty()) PngChunk(out, "tRNS", trns);
    PngChunk(out, "IDAT", PngDeflate(filtered));
    PngChunk(out, "IEND", {});
    return out;
}

// ------------------------------------------------------------------- BMP
struct BmpSpec {
    int32_t width = 1;
    int32_t height = 1;  // negative: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t headerSize = 40;
    std::vector<uint8_t> palette;   // B, G, R, X quads
    std::vector<uint8_t> masks;     // written after a 40-byte header (bit fields)
    std::vector<uint8_t> pixels;    // rows as stored, padded to 4 bytes
    int64_t pixelOffset = -1;       // -1: right after the palette
};

inline std::vector<uint8_t> BmpBytes(const BmpSpec& s) {
    const uint32_t offset = s.pixelOffset >= 0
                                ? static_cast<uint32_t>(s.pixelOffset)
                                : static_cast<uint32_t>(14 + s.headerSize + s.masks.size() + s.palette.size());
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, static_cast<uint32_t>(offset + s.pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, s.headerSize);
    Put32(out, static_cast<uint32_t>(s.width));
    Put32(out, static_cast<uint32_t>(s.height));
    Put16(out, 1);
    Put16(out, s.bits);
    Put32(out, s.compression);
    Put32(out, static_cast<uint32_t>(s.pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, s.colorsUsed);
    Put32(out, 0);
    while (out.size() < 14 + s.headerSize) Put8(out, 0);
    PutBytes(out, s.masks);
    PutBytes(out, s.palette);
    while (out.size() < offset) Put8(out, 0);
    PutBytes(out, s.pixels);
    return out;
}

}  // namespace Platform::Gfx::Testing
