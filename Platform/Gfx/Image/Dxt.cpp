/*
 * Turns DXT1, DXT3 and DXT5 data into RGBA texels. DecodeDxtLevel picks a block decoder by format,
 * checks that the data holds the level, then decodes block after block into a 16-texel buffer and
 * copies out the part inside the image. The three block decoders share DxtDecodeColour for the
 * colour half; DXT3 and DXT5 then overwrite the alpha it set.
 */
#include "Platform/Gfx/Image/Dxt.h"

#include <cstring>

#include "Platform/Gfx/Image/ImageBytes.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {
namespace {

Rgba8 DxtExpand565(uint16_t c) {
    // The top bits are repeated in the low ones, so the range ends stay exact: 31 gives 255 and 0
    // gives 0, while 16 gives 132.
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return Rgba8{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                 static_cast<uint8_t>((b << 3) | (b >> 2)), 255};
}

uint8_t DxtMix(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    const uint32_t total = wa + wb;
    // Adding half the total rounds to nearest: 255 and 0 mixed 2 to 1 give 511 / 3 = 170.
    return static_cast<uint8_t>((a * wa + b * wb + total / 2) / total);
}

// The colour half of every block.  `allowThreeColour`: DXT1 switches to
// three colours plus transparent black when c0 <= c1; the other formats
// always use four colours.
void DxtDecodeColour(const uint8_t* block, bool allowThreeColour, Rgba8 out[16]) {
    const uint16_t c0 = ImageReadLE16(block), c1 = ImageReadLE16(block + 2);
    Rgba8 palette[4];
    palette[0] = DxtExpand565(c0);
    palette[1] = DxtExpand565(c1);
    const Rgba8 a = palette[0], b = palette[1];
    if (!allowThreeColour || c0 > c1) {
        palette[2] = Rgba8{DxtMix(a.r, 2, b.r, 1), DxtMix(a.g, 2, b.g, 1), DxtMix(a.b, 2, b.b, 1), 255};
        palette[3] = Rgba8{DxtMix(a.r, 1, b.r, 2), DxtMix(a.g, 1, b.g, 2), DxtMix(a.b, 1, b.b, 2), 255};
    } else {
        palette[2] = Rgba8{DxtMix(a.r, 1, b.r, 1), DxtMix(a.g, 1, b.g, 1), DxtMix(a.b, 1, b.b, 1), 255};
        palette[3] = Rgba8{0, 0, 0, 0};
    }
    for (int i = 0; i < 16; ++i) {
        // One byte a row, leftmost texel in the lowest two bits: texel 6 is bits 4 and 5 of byte
        // 5.
        const uint32_t code = (block[4 + i / 4] >> (2 * (i % 4))) & 3u;
        out[i] = palette[code];
    }
}

}  // namespace

void DecodeDxt1Block(const uint8_t* block, Rgba8 out[16]) { DxtDecodeColour(block, true, out); }

void DecodeDxt3Block(const uint8_t* block, Rgba8 out[16]) {
    // The colour goes first because it sets every alpha to 255, which the loop then replaces.
    DxtDecodeColour(block + 8, false, out);
    for (int i = 0; i < 16; ++i) {
        const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15u;
        // Times 17 spreads 0..15 over 0..255 exactly: 8 gives 136, 15 gives 255.
        out[i].a = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeDxt5Block(const uint8_t* block, Rgba8 out[16]) {
    DxtDecodeColour(block + 8, false, out);
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t alpha[8];
    alpha[0] = static_cast<uint8_t>(a0);
    alpha[1] = static_cast<uint8_t>(a1);
    // The order of the end points selects the mode. 200 and 100 give six steps between them, from
    // 186 down to 114; 100 and 200 give four, 120, 140, 160 and 180, plus fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) alpha[1 + i] = DxtMix(a0, 7 - i, a1, i);
    } else {
        for (uint32_t i = 1; i <= 4; ++i) alpha[1 + i] = DxtMix(a0, 5 - i, a1, i);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 3-bit codes cross byte borders (texel 5 takes bits 15 to 17), so all 48 bits are
    // gathered first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) out[i].a = alpha[(bits >> (3 * i)) & 7u];
}

bool DecodeDxtLevel(uint32_t format, const uint8_t* data, size_t size, uint32_t pitch, uint32_t width,
                    uint32_t height, uint8_t* rgba) {
    void (*decode)(const uint8_t*, Rgba8*) = nullptr;
    uint32_t blockBytes = 16;
    switch (format) {
        case FMT_DXT1:
            decode = &DecodeDxt1Block;
            blockBytes = 8;
            break;
        case FMT_DXT3: decode = &DecodeDxt3Block; break;
        case FMT_DXT5: decode = &DecodeDxt5Block; break;
        default: return false;
    }
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    if (uint64_t{blocksWide} * blockBytes > pitch) return false;
    // The last block row needs only its blocks, not a full pitch: 5 x 5 DXT1 with pitch 32 needs
    // 32 + 16 = 48 bytes.
    if (blocksHigh > 0 && uint64_t{blocksHigh - 1} * pitch + uint64_t{blocksWide} * blockBytes > size) return false;
    Rgba8 texels[16];
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            decode(data + size_t{by} * pitch + size_t{bx} * blockBytes, texels);
            for (uint32_t y = 0; y < 4; ++y) {
                const uint32_t py = by * 4 + y;
                // Blocks at the right and bottom edges may reach past the image; those texels are
                // dropped, as `rgba` has no room for them.
                if (py >= height) break;
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint32_t px = bx * 4 + x;
                    if (px >= width) break;
                    std::memcpy(rgba + (size_t{py} * width + px) * 4, &texels[y * 4 + x], 4);
                }
            }
        }
    }
    return true;
}

}  // namespace Platform::Gfx
