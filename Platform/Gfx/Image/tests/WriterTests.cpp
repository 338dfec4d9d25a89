// The image writers: the DXT encoder, mip chains, DDS files, and PNG and BMP
// files read back through the readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Common/Rand15.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/DdsWriter.h"
#include "Platform/Gfx/Image/Dxt.h"
#include "Platform/Gfx/Image/DxtEncode.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Image/MipChain.h"
#include "Platform/Gfx/Image/Png.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;

// Widens each field to 8 bits by repeating its top bits in the low ones, so 0 stays 0 and the
// field's maximum becomes 255: red 16 gives 128 | 4 = 132. The exact comparisons below need the
// block decoders to widen in the same way.
Rgba8 Expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return Rgba8{uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255};
}

// A format other than these three leaves the output untouched, so callers must pass one of them.
void DecodeBlock(uint32_t format, const uint8_t* block, Rgba8 out[16]) {
    if (format == FMT_DXT1) DecodeDxt1Block(block, out);
    if (format == FMT_DXT3) DecodeDxt3Block(block, out);
    if (format == FMT_DXT5) DecodeDxt5Block(block, out);
}

// Encodes and decodes one block.
std::vector<Rgba8> RoundTripBlock(uint32_t format, const Rgba8 texels[16]) {
    // Sixteen bytes hold a DXT3 or DXT5 block; DXT1 uses the first eight.
    uint8_t block[16] = {};
    if (format == FMT_DXT1) EncodeDxt1Block(texels, block);
    if (format == FMT_DXT3) EncodeDxt3Block(texels, block);
    if (format == FMT_DXT5) EncodeDxt5Block(texels, block);
    Rgba8 decoded[16];
    DecodeBlock(format, block, decoded);
    return std::vector<Rgba8>(decoded, decoded + 16);
}

// Returns the largest difference of any single byte, not an average, so one bad texel is enough to
// fail a limit. Every fourth byte is alpha and is skipped on request. The loop runs over the first
// image's bytes, so the second must be at least as large.
int MaxChannelError(const Image& a, const Image& b, bool alpha) {
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (!alpha && i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return worst;
}

// A failed decode is recorded as a test failure, yet the function still returns an image and the
// caller goes on.
Image DecodeLevel(const std::vector<uint8_t>& file, uint32_t level) {
    Image image;
    std::string error;
    EXPECT_EQ(DecodeDds(file.data(), file.size(), level, &image, &error), S_OK) << error;
    return image;
}

// A smooth picture: red along x, green along y, blue along the diagonal,
// alpha a slower wave.
Image Gradient(uint32_t w, uint32_t h) {
    Image image = Image::Rgba(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.pixels[(size_t{y} * w + x) * 4];
            // The divisors are the largest values the numerators reach, so each channel spans 0 to
            // 255. At 16 x 8 the last pixel has x + 2y = 29 and w + 2h - 3 = 29, which brings
            // alpha down to 0. Both sides must be at least 2, or the divisions by w - 1 and h - 1
            // divide by zero.
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x + y) * 255 / (w + h - 2));
            p[3] = uint8_t(255 - (x + 2 * y) * 255 / (w + 2 * h - 3));
        }
    }
    return image;
}

// Takes its image by value, so the caller's picture keeps its alpha.
Image Opaque(Image image) {
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// The picture follows from size and seed alone, so a failing case can be repeated. Alpha is random
// as well.
Image Noise(uint32_t w, uint32_t h, uint32_t seed) {
    Platform::Rand15 random(seed);
    Image image = Image::Rgba(w, h);
    for (uint8_t& b : image.pixels) b = static_cast<uint8_t>(random.Next() & 0xFF);
    return image;
}

// ------------------------------------------------------------------- DXT encoder
TEST(GfxDxtEncode, TwoColoursOf565DecodeExactly) {
    // Every colour here is a 565 value and can be stored as a block's end colour without loss.
    // 0x1234 and 0x1235 are one blue step apart, 0x8410 and 0x8430 one green step, which catches
    // an encoder that merges close colours.
    const uint16_t pairs[][2] = {{0xF800, 0x001F}, {0x07E0, 0x0000}, {0xFFFF, 0x0821}, {0x1234, 0x1235},
                                 {0x8410, 0x8430}, {0x0001, 0xFFFE}};
    for (const auto& pair : pairs) {
        Rgba8 texels[16];
        // Scatters the two colours irregularly over the block: texels 0, 3 and 5 take the first,
        // texels 1, 2 and 4 the second.
        for (int i = 0; i < 16; ++i) texels[i] = Expand565(pair[(i * 7 + i / 5) % 3 == 0 ? 0 : 1]);
        for (uint32_t format : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
            const std::vector<Rgba8> decoded = RoundTripBlock(format, texels);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(decoded[i], texels[i]) << FormatName(format) << " pair " << pair[0] << "/" << pair[1]
                                                 << " texel " << i;
            }
        }
    }
}

TEST(GfxDxtEncode, DifferentTexelsNeverDecodeToOneColour) {
    // Blocks whose texels differ by as little as one step of one channel,
    // and random ones: some texels must decode differently.
    Platform::Rand15 random(29);
    for (int round = 0; round < 2000; ++round) {
        Rgba8 texels[16];
        const Rgba8 base{uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next()), 255};
        // Rounds 0, 1 and 2 of every four use a spread of 1 to 3, the fourth uses 256. With a
        // spread of 1 the random offset is always 0, so the block is one colour until texel 5 is
        // changed below.
        const int spread = round % 4 == 3 ? 256 : 1 + round % 3;
        for (Rgba8& t : texels) {
            t = base;
            const int channel = random.Next() % 3;
            uint8_t* c = channel == 0 ? &t.r : (channel == 1 ? &t.g : &t.b);
            *c = static_cast<uint8_t>(std::clamp(int(*c) + int(random.Next() % spread), 0, 255));
        }
        // Flipping the lowest bit moves red by one step and cannot leave the byte's range.
        texels[5].r = static_cast<uint8_t>(texels[5].r ^ 1);  // never constant
        for (uint32_t format : {FMT_DXT1, FMT_DXT5}) {
            const std::vector<Rgba8> decoded = RoundTripBlock(format, texels);
            // One step of an 8-bit channel is finer than a 565 step (about 8 in red and blue, 4 in
            // green). Rounding all texels to the nearest 565 colour could merge them, so the
            // encoder has to pick end colours that keep some apart.
            const bool constant = std::all_of(decoded.begin(), decoded.end(), [&](const Rgba8& c) { return c == decoded[0]; });
            ASSERT_FALSE(constant) << FormatName(format) << " round " << round;
        }
    }
    // Constant alpha with varying colour, and the other way round.
    Rgba8 alphaOnly[16];
    // Only texel 9 has alpha 101, all others 100. DXT5 stores its two end alphas with 8 bits each,
    // so even this single step has to come back exactly.
    for (int i = 0; i < 16; ++i) alphaOnly[i] = Rgba8{40, 80, 120, uint8_t(100 + (i == 9))};
    const std::vector<Rgba8> decoded = RoundTripBlock(FMT_DXT5, alphaOnly);
    EXPECT_EQ(decoded[9].a, 101);
    EXPECT_EQ(decoded[0].a, 100);
}

TEST(GfxDxtEncode, SmoothGradientsStayWithinEightPerChannel) {
    // Two channels changing across each other (about 2 a texel), and a fast
    // ramp along one line through colour space (4 a texel).
    Image ramp = Image::Rgba(64, 12);
    // The largest x is 63, so the channels reach at most 252, 255, 126 and 189 and none wraps. All
    // 12 rows are alike.
    for (uint32_t i = 0; i < 64 * 12; ++i) {
        const uint32_t x = i % 64;
        ramp.pixels[i * 4] = uint8_t(x * 4);
        ramp.pixels[i * 4 + 1] = uint8_t(255 - x * 4);
        ramp.pixels[i * 4 + 2] = uint8_t(x * 2);
        ramp.pixels[i * 4 + 3] = uint8_t(x * 3);
    }
    for (const Image& source : {Gradient(128, 96), ramp}) {
        for (uint32_t format : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
            // DXT1 turns texels with alpha below 128 into transparent black. Left in, the
            // gradient's alpha would spoil the colour comparison.
            const Image input = format == FMT_DXT1 ? Opaque(source) : source;
            const uint32_t w = input.width, h = input.height;
            std::vector<uint8_t> blocks;
            ASSERT_TRUE(EncodeDxtLevel(format, input.pixels.data(), w, h, &blocks));
            // Whole blocks are counted: 64 x 12 is 16 x 3 blocks, 384 bytes in DXT1 and 768 in the
            // other two.
            ASSERT_EQ(blocks.size(), LevelBytes(format, w, h));
            Image decoded = Image::Rgba(w, h);
            ASSERT_TRUE(DecodeDxtLevel(format, blocks.data(), blocks.size(), RowPitch(format, w), w, h,
                                       decoded.pixels.data()));
            EXPECT_LE(MaxChannelError(input, decoded, false), 8) << FormatName(format) << " " << w;
            if (format == FMT_DXT1) {
                // An opaque level must not pick up a single transparent texel, so alpha is checked
                // for equality and not within a limit.
                for (size_t i = 3; i < decoded.pixels.size(); i += 4) ASSERT_EQ(decoded.pixels[i], 255) << i;
            }
            if (format == FMT_DXT5) EXPECT_LE(MaxChannelError(input, decoded, true), 8);
            // Four bits give alpha steps of 17, so rounding to the nearest is off by at most 8;
            // the limit leaves one more.
            if (format == FMT_DXT3) EXPECT_LE(MaxChannelError(input, decoded, true), 9);  // 4 bits of alpha
        }
    }
}

TEST(GfxDxtEncode, AlphaModes) {
    // DXT1: alpha below 128 becomes transparent black, the rest stays opaque.
    Rgba8 cut[16];
    // Six texels fall below the alpha limit and ten lie above it. Blue rises by 4 a texel, from
    // 124 to 160 over the opaque ones.
    for (int i = 0; i < 16; ++i) cut[i] = Rgba8{200, 100, uint8_t(100 + i * 4), uint8_t(i < 6 ? 20 : 250)};
    std::vector<Rgba8> decoded = RoundTripBlock(FMT_DXT1, cut);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(decoded[i].a, i < 6 ? 0 : 255) << i;
        if (i >= 6) {
            // A DXT1 block with transparency has three colours left: two ends and their middle.
            // Between 124 and 160 those lie 18 apart, so the nearest is up to 9 away, and 565
            // rounding adds a little. The transparent texels have lost their colour and are not
            // compared.
            EXPECT_NEAR(decoded[i].b, cut[i].b, 12) << i;
        }
    }
    // DXT5: the end values are exact; 0 and 255 next to mid values take the
    // six-value mode and stay exact too.
    Rgba8 ramp[16], hard[16];
    for (int i = 0; i < 16; ++i) {
        // Alpha runs from 60 to 195. Eight evenly spaced values lie about 19.3 apart, so the
        // nearest is at most about 9.6 away, which is where the limit of 10 comes from.
        ramp[i] = Rgba8{10, 20, 30, uint8_t(60 + i * 9)};
        // Four texels at 0, four at 255, and eight from 128 to 135. With 0 and 255 supplied by the
        // mode itself, the six other values only need to span those last eight, 1.4 apart, so a
        // limit of 2 is enough.
        hard[i] = Rgba8{10, 20, 30, uint8_t(i < 4 ? 0 : (i < 8 ? 255 : 120 + i))};
    }
    decoded = RoundTripBlock(FMT_DXT5, ramp);
    EXPECT_EQ(decoded[0].a, 60);
    EXPECT_EQ(decoded[15].a, 60 + 15 * 9);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(decoded[i].a, ramp[i].a, 10) << i;
    decoded = RoundTripBlock(FMT_DXT5, hard);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(decoded[i].a, hard[i].a, i < 8 ? 0 : 2) << i;
}

TEST(GfxDxtEncode, LevelsOfAnySizeRepeatTheirEdges) {
    const Image source = Noise(5, 3, 7);
    std::vector<uint8_t> blocks;
    ASSERT_TRUE(EncodeDxtLevel(FMT_DXT5, source.pixels.data(), 5, 3, &blocks));
    // Five texels across need two blocks and three down need one, at 16 bytes a block.
    EXPECT_EQ(blocks.size(), 2u * 16u);
    // A format that is not DXT and a side of zero both return false instead of giving an empty
    // level.
    EXPECT_FALSE(EncodeDxtLevel(FMT_A8R8G8B8, source.pixels.data(), 5, 3, &blocks));
    EXPECT_FALSE(EncodeDxtLevel(FMT_DXT1, source.pixels.data(), 0, 3, &blocks));
}

// ------------------------------------------------------------------- mip chains
TEST(GfxMipChain, BoxFilterDownToOneByOne) {
    // Four quadrants of one colour each: level 1 keeps them, the last level
    // is their mean.
    Image quads = Image::Rgba(8, 8);
    const Rgba8 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Integer division picks the quadrant: the upper half has colours 0 and 1, the lower
            // half 2 and 3.
            const Rgba8 c = colours[(y / 4) * 2 + x / 4];
            // Copies four bytes starting at the red member, so it depends on Rgba8 keeping r, g, b
            // and a next to each other in that order.
            std::copy(&c.r, &c.r + 4, &quads.pixels[(size_t{y} * 8 + x) * 4]);
        }
    }
    const std::vector<Image> chain = BuildMipChain(quads);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0].pixels, quads.pixels);
    EXPECT_EQ(chain[1].width, 4u);
    EXPECT_EQ(chain[1].At(0, 0), colours[0]);
    EXPECT_EQ(chain[1].At(3, 3), colours[3]);
    EXPECT_EQ(chain[2].At(1, 0), colours[1]);
    ASSERT_EQ(chain[3].width, 1u);
    // Each colour channel is 255 in two of the four quadrants: 127.5, rounded up to 128. Alpha is
    // 255 in three of them: 191.25, rounded to 191.
    EXPECT_EQ(chain[3].At(0, 0), (Rgba8{128, 128, 128, 191}));

    // A one-pixel checkerboard becomes flat grey at once.
    Image checker = Image::Rgba(4, 4);
    for (size_t i = 0; i < 16; ++i) {
        // Neighbours alternate in both directions, so each 2 x 2 box holds two pixels of 0 and two
        // of 200, mean 100.
        const uint8_t v = ((i % 4) + (i / 4)) % 2 == 0 ? 0 : 200;
        std::fill_n(&checker.pixels[i * 4], 3, v);
        checker.pixels[i * 4 + 3] = 255;
    }
    const Image grey = DownsampleBox(checker);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(grey.At(x, y), (Rgba8{100, 100, 100, 255}));
    }
}

TEST(GfxMipChain, NonSquareAndOddSides) {
    // Each side halves and rounds down but never falls below 1: a height of 5 goes 5, 2, 1, and in
    // 8 x 2 the height stays at 1 while the width keeps shrinking. The chain ends when both sides
    // are 1.
    const struct {
        uint32_t w, h;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    } table[] = {
        {8, 2, {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {1, 5, {{1, 5}, {1, 2}, {1, 1}}},
        {5, 3, {{5, 3}, {2, 1}, {1, 1}}},
    };
    for (const auto& row : table) {
        const Image source = Noise(row.w, row.h, row.w * 10 + row.h);
        const std::vector<Image> chain = BuildMipChain(source);
        ASSERT_EQ(chain.size(), row.sizes.size()) << row.w << "x" << row.h;
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].width, row.sizes[i].first);
            EXPECT_EQ(chain[i].height, row.sizes[i].second);
        }
        // The last level is the mean of every pixel of the level above it.
        const Image& above = chain[chain.size() - 2];
        uint32_t sum = 0;
        for (size_t i = 0; i < above.pixels.size(); i += 4) sum += above.pixels[i];
        const uint32_t n = above.width * above.height;
        // Adding n / 2 rounds the mean to the nearest integer. The level above has two pixels in
        // each of these cases, so a red sum of 101 gives (101 + 1) / 2 = 51.
        EXPECT_EQ(chain.back().pixels[0], (sum + n / 2) / n);
    }
    // 5 x 3 -> 2 x 1: the right pixel covers columns 2 to 4 of all three rows.
    Image ramp = Image::Rgba(5, 3);
    // Columns hold red 0, 30, 60, 90 and 120 in every row. The left result is the mean of 0 and
    // 30, the right one the mean of 60, 90 and 120, so the odd column counts instead of being
    // dropped.
    for (uint32_t i = 0; i < 15; ++i) ramp.pixels[i * 4] = static_cast<uint8_t>((i % 5) * 30);
    const Image half = DownsampleBox(ramp);
    EXPECT_EQ(half.At(0, 0).r, 15);
    EXPECT_EQ(half.At(1, 0).r, 90);
    // The second argument is an upper limit on the levels: 2 cuts the chain short, while 9 still
    // gives the three that 5 x 3 has.
    EXPECT_EQ(BuildMipChain(ramp, 2).size(), 2u);
    EXPECT_EQ(BuildMipChain(ramp, 9).size(), 3u);
}

// ------------------------------------------------------------------- DDS writer
TEST(GfxDdsWriter, EveryFileReadsBackWithItsSizeLevelsAndFormat) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {4, 4}, {8, 2}, {5, 3}, {3, 17}, {64, 16}};
    const Format formats[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_A1R5G5B5,
                              FMT_A4R4G4B4, FMT_L8,       FMT_DXT1,   FMT_DXT3, FMT_DXT5};
    for (const auto& [w, h] : sizes) {
        // Gradient needs sides of at least 2, so the sides are raised here and the 1 x 1 case gets
        // noise instead. For the other sizes the maximum changes nothing.
        const Image source = Gradient(std::max(w, 2u), std::max(h, 2u));
        Image image = source;
        if (w == 1 || h == 1) image = Noise(w, h, 3);
        const std::vector<Image> chain = BuildMipChain(image);
        for (Format format : formats) {
            for (uint32_t levels : {0u, 1u, 2u}) {
                // A 1 x 1 picture has a single level, so asking for two would be refused; that
                // refusal is tested elsewhere.
                if (levels > chain.size()) continue;
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + FormatName(format) + " levels " +
                             std::to_string(levels));
                std::vector<uint8_t> file;
                std::string error;
                ASSERT_EQ(EncodeDds(image, format, levels, &file, &error), S_OK) << error;
                ImageInfo info{};
                ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info, &error), S_OK)
                    << error;
                // Zero levels asks for the full chain down to 1 x 1.
                const uint32_t expectedLevels = levels == 0 ? uint32_t(chain.size()) : levels;
                EXPECT_EQ(info.Width, w);
                EXPECT_EQ(info.Height, h);
                EXPECT_EQ(info.MipLevels, expectedLevels);
                EXPECT_EQ(info.Format, format);
                DdsFile parsed;
                ASSERT_EQ(ParseDds(file.data(), file.size(), &parsed, &error), S_OK);
                // Nothing after the last level.
                EXPECT_EQ(parsed.levelData.back().offset + parsed.levelData.back().size, file.size());
                for (uint32_t level = 0; level < expectedLevels; ++level) {
                    const Image decoded = DecodeLevel(file, level);
                    ASSERT_EQ(decoded.width, chain[level].width);
                    ASSERT_EQ(decoded.height, chain[level].height);
                    // A8R8G8B8 is the format compared exactly, as it keeps all four channels at 8
                    // bits. For the others this loop checks only the level sizes.
                    if (format == FMT_A8R8G8B8) EXPECT_EQ(decoded.pixels, chain[level].pixels) << "level " << level;
                }
            }
        }
    }
}

TEST(GfxDdsWriter, LevelsAreTheBoxFilteredChainNotCopies) {
    // A ramp along x: every level is a ramp of its own width.
    Image source = Image::Rgba(256, 16);
    // Red equals the column, 0 to 255, and green runs against it, so the mean of any span of
    // columns is easy to work out.
    for (uint32_t i = 0; i < 256 * 16; ++i) {
        const uint32_t x = i % 256;
        source.pixels[i * 4] = uint8_t(x);
        source.pixels[i * 4 + 1] = uint8_t(255 - x);
        source.pixels[i * 4 + 2] = uint8_t(x / 2);
        source.pixels[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> file;
    ASSERT_EQ(EncodeDds(source, FMT_DXT1, 0, &file), S_OK);
    const std::vector<Image> chain = BuildMipChain(source);
    ASSERT_EQ(chain.size(), 9u);
    for (uint32_t level = 0; level < 9; ++level) {
        const Image decoded = DecodeLevel(file, level);
        EXPECT_LE(MaxChannelError(decoded, chain[level], false), 8) << level;
        // The right end of each level is the mean of the texels it covers.
        const uint32_t covered = 1u << level;
        // The last texel of a level covers the last 2^level columns. At level 3 these are 248 to
        // 255 with mean 251.5; at level 8 it is the whole row with mean 127.5.
        EXPECT_NEAR(decoded.At(decoded.width - 1, 0).r, 255 - (covered - 1) / 2.0, 8) << level;
    }
    // The 1 x 1 level is the picture's mean colour, not its top-left texel.
    const Image last = DecodeLevel(file, 8);
    // The top-left texel has red 0 and green 255, far outside these limits, so a level copied from
    // the corner cannot pass.
    EXPECT_NEAR(last.At(0, 0).r, 128, 8);
    EXPECT_NEAR(last.At(0, 0).g, 128, 8);
}

TEST(GfxDdsWriter, HeaderFieldsAndRefusals) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_EQ(EncodeDds(Gradient(16, 8), FMT_DXT5, 0, &file, &error), S_OK);
    // Reads a little-endian number at a byte offset in the whole file, counting the 4-byte magic.
    // It captures the vector by reference, so after the next EncodeDds it reads the new file.
    const auto u32 = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                                             uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24; };
    EXPECT_EQ(u32(8), 0x1u | 0x2u | 0x4u | 0x1000u | 0x20000u | 0x80000u);  // mip count and linear size
    EXPECT_EQ(u32(20), 128u);                                              // 4 x 2 blocks of 16 bytes
    // 16 x 8 halves to 8 x 4, 4 x 2, 2 x 1 and 1 x 1: five levels.
    EXPECT_EQ(u32(28), 5u);
    // The texture bit 0x1000 together with the complex (0x8) and mipmap (0x400000) bits; the
    // single-level file further down has the texture bit alone.
    EXPECT_EQ(u32(108), 0x401008u);
    for (size_t at = 32; at < 76; ++at) EXPECT_EQ(file[at], 0) << at;     // reserved
    ASSERT_EQ(EncodeDds(Gradient(6, 2), FMT_A8R8G8B8, 1, &file, &error), S_OK);
    EXPECT_EQ(u32(8), 0x1u | 0x2u | 0x4u | 0x1000u | 0x8u);               // pitch, no mip count
    // An uncompressed file stores the bytes of one row in this field: 6 pixels of 4 bytes.
    EXPECT_EQ(u32(20), 24u);
    EXPECT_EQ(u32(108), 0x1000u);

    const Image image = Gradient(8, 8);
    EXPECT_EQ(EncodeDds(image, FMT_P8, 0, &file, &error), E_INVALIDARG);
    EXPECT_NE(error.find("P8"), std::string::npos) << error;
    EXPECT_EQ(EncodeDds(image, FMT_D16, 0, &file, &error), E_INVALIDARG);
    // 8 x 8 has the levels 8, 4, 2 and 1, so a fifth is refused, and the message names the limit.
    EXPECT_EQ(EncodeDds(image, FMT_DXT1, 5, &file, &error), E_INVALIDARG);
    EXPECT_NE(error.find("at most 4"), std::string::npos) << error;
    EXPECT_EQ(EncodeDds(Image{}, FMT_DXT1, 0, &file, &error), E_INVALIDARG);
    std::vector<Image> wrong = BuildMipChain(image);
    wrong[2] = wrong[1];  // a level that copies the one above
    // Level 2 of an 8 x 8 chain must be 2 x 2, but here it is 4 x 4. The message has to name the
    // level that does not fit.
    EXPECT_EQ(EncodeDdsLevels(wrong, FMT_A8R8G8B8, &file, &error), E_INVALIDARG);
    EXPECT_NE(error.find("level 2"), std::string::npos) << error;
    EXPECT_TRUE(IsDdsWritableFormat(FMT_DXT3));
    // DXT2 shares DXT3's block layout but stands for colours already multiplied by alpha, and the
    // writer does not offer it.
    EXPECT_FALSE(IsDdsWritableFormat(FMT_DXT2));
}

// ------------------------------------------------------------------- PNG and BMP
Image Palettised(uint32_t w, uint32_t h, uint32_t seed) {
    Platform::Rand15 random(seed);
    Image image;
    image.width = w;
    image.height = h;
    image.bitsPerPixel = 8;
    // One index byte a pixel, with no row padding. Any random byte is a valid index because the
    // palette has all 256 entries.
    for (uint32_t i = 0; i < w * h; ++i) image.pixels.push_back(static_cast<uint8_t>(random.Next()));
    for (uint32_t i = 0; i < 256; ++i) {
        // Blue equals the entry's index, so no two entries are alike and a mixed-up index shows in
        // the colours.
        image.palette.push_back(Rgba8{uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(i), 255});
    }
    return image;
}

TEST(GfxImageWriters, PngAndBmpReadBackBitExactly) {
    // BMP rows are padded to four bytes, and widths 1 to 9 go through every amount of padding for
    // 8-bit pixels.
    for (uint32_t w = 1; w <= 9; ++w) {
        for (uint32_t h : {1u, 2u, 7u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            Image rgba = Noise(w, h, w * 100 + h);
            Image transparent = rgba;
            // Alpha is 0 everywhere while the colours stay random. A reader that takes all-zero
            // alpha for missing alpha, or a writer that clears invisible colours, fails here.
            for (size_t i = 3; i < transparent.pixels.size(); i += 4) transparent.pixels[i] = 0;
            const Image palettised = Palettised(w, h, w + h);
            for (const Image* image : std::initializer_list<const Image*>{&rgba, &transparent, &palettised}) {
                std::vector<uint8_t> png, bmp;
                std::string error;
                ASSERT_EQ(EncodePng(*image, &png, &error), S_OK) << error;
                ASSERT_EQ(EncodeBmp(*image, &bmp, &error), S_OK) << error;
                Image fromPng, fromBmp;
                ASSERT_EQ(DecodeImageFile(png.data(), png.size(), &fromPng, &error), S_OK) << error;
                ASSERT_EQ(DecodeImageFile(bmp.data(), bmp.size(), &fromBmp, &error), S_OK) << error;
                // The PNG result is compared with the source converted to RGBA, whereas the BMP
                // must keep the source's own form, indices and palette included.
                EXPECT_EQ(fromPng.pixels, image->ToRgba().pixels);
                // The pixel size is asserted first, as comparing the bytes means little if one
                // image holds indices and the other RGBA.
                ASSERT_EQ(fromBmp.bitsPerPixel, image->bitsPerPixel);
                EXPECT_EQ(fromBmp.pixels, image->pixels);
                EXPECT_EQ(fromBmp.palette, image->palette);
            }
        }
    }
}

TEST(GfxImageWriters, BmpKindsAndInformation) {
    std::vector<uint8_t> bmp;
    Image grey = Palettised(3, 2, 1);
    ASSERT_EQ(EncodeBmp(grey, &bmp, nullptr), S_OK);
    ImageInfo info{};
    ASSERT_EQ(GetImageInfoFromFileInMemory(bmp.data(), uint32_t(bmp.size()), &info), S_OK);
    EXPECT_EQ(info.Format, FMT_P8);
    Image opaque = Noise(2, 2, 5);
    // With every alpha at 255 the file reports a format without alpha.
    for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    ASSERT_EQ(EncodeBmp(opaque, &bmp, nullptr), S_OK);
    ASSERT_EQ(GetImageInfoFromFileInMemory(bmp.data(), uint32_t(bmp.size()), &info), S_OK);
    EXPECT_EQ(info.Format, FMT_X8R8G8B8);
    // One alpha below 255 is enough to make the writer store alpha and the reader report it.
    opaque.pixels[3] = 0;
    ASSERT_EQ(EncodeBmp(opaque, &bmp, nullptr), S_OK);
    ASSERT_EQ(GetImageInfoFromFileInMemory(bmp.data(), uint32_t(bmp.size()), &info), S_OK);
    EXPECT_EQ(info.Format, FMT_A8R8G8B8);
    // The file header takes 14 bytes, so byte 14 is the low byte of the information header's size
    // and byte 30 that of its compression field. Version 4 has room for an alpha mask.
    EXPECT_EQ(bmp[14], 108);  // version-4 header
    EXPECT_EQ(bmp[30], 3);    // bit fields
}

}  // namespace
