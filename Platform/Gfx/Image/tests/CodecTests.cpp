// The image readers on files assembled byte by byte, and the writers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/Dxt.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Gfx/Testing/ImageFiles.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Testing;

// The tolerance allows for decoders that round interpolated colours differently; 0 demands exact
// bytes.
void ExpectPixel(const Rgba8& actual, const Rgba8& expected, int tolerance = 0) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Uses EXPECT, which does not stop the test, because a function returning a value cannot use
// ASSERT. After a failure the caller gets whatever the image holds.
Image DecodeOk(const std::vector<uint8_t>& file) {
    Image image;
    std::string error;
    EXPECT_EQ(DecodeImageFile(file.data(), file.size(), &image, &error), S_OK) << error;
    return image;
}

// ------------------------------------------------------------------- DXT
// Colour codes 0, 1, 2, 3 along each row.
const std::vector<uint8_t> kCodecCodesByColumn = {0xE4, 0xE4, 0xE4, 0xE4};

// The order of the two endpoint colours selects the mode, so the same endpoints are decoded both
// ways round.
TEST(GfxDxt, Dxt1FourAndThreeColourModes) {
    // c0 red (0xF800) > c1 blue (0x001F): four colours.
    std::vector<uint8_t> block = {0x00, 0xF8, 0x1F, 0x00};
    // A block is 8 bytes: the endpoints as little-endian 16-bit words, then one byte of codes for
    // each of the four rows.
    block.insert(block.end(), kCodecCodesByColumn.begin(), kCodecCodesByColumn.end());
    Rgba8 t[16];
    DecodeDxt1Block(block.data(), t);
    ExpectPixel(t[0], {255, 0, 0, 255});
    ExpectPixel(t[1], {0, 0, 255, 255});
    // Code 2 is two thirds c0 and one third c1: 255 * 2 / 3 = 170 red and 255 / 3 = 85 blue. Code
    // 3 is the reverse.
    ExpectPixel(t[2], {170, 0, 85, 255}, 1);
    ExpectPixel(t[3], {85, 0, 170, 255}, 1);
    // Texel 15 ends the last row and shows that the row bytes are read to the end of the block.
    ExpectPixel(t[15], {85, 0, 170, 255}, 1);
    // c0 blue <= c1 red: three colours and transparent black.
    std::vector<uint8_t> three = {0x1F, 0x00, 0x00, 0xF8};
    three.insert(three.end(), kCodecCodesByColumn.begin(), kCodecCodesByColumn.end());
    DecodeDxt1Block(three.data(), t);
    ExpectPixel(t[0], {0, 0, 255, 255});
    ExpectPixel(t[1], {255, 0, 0, 255});
    // In the three-colour mode code 2 is the midpoint, 127.5, so 127 and 128 are both accepted.
    ExpectPixel(t[2], {128, 0, 128, 255}, 1);
    ExpectPixel(t[3], {0, 0, 0, 0});
}

// DXT3 stores alpha apart from the colours, so the endpoint order must not switch on the
// transparent mode as it does in DXT1.
TEST(GfxDxt, Dxt3ExplicitAlphaAndFourColoursAlways) {
    std::vector<uint8_t> block;
    // The low four bits hold the earlier texel: i = 1 gives 0x32, alpha 2 for texel 2 and 3 for
    // texel 3.
    for (int i = 0; i < 8; ++i) block.push_back(static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4)));  // alpha n = texel n
    // c0 blue <= c1 red: still four colours in DXT3.
    const std::vector<uint8_t> colour = {0x1F, 0x00, 0x00, 0xF8};
    block.insert(block.end(), colour.begin(), colour.end());
    block.insert(block.end(), kCodecCodesByColumn.begin(), kCodecCodesByColumn.end());
    Rgba8 t[16];
    DecodeDxt3Block(block.data(), t);
    // Four bits widen to eight by multiplying by 17, so 15 becomes 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i].a, i * 17) << i;
    ExpectPixel(t[3], {170, 0, 85, 3 * 17}, 1);  // 1/3 c0 + 2/3 c1, not transparent
}

// The order of the two alpha endpoints selects either six interpolated values, or four plus fixed
// 0 and 255.
TEST(GfxDxt, Dxt5EightAndSixAlphaModes) {
    const auto block = [](uint8_t a0, uint8_t a1) {
        std::vector<uint8_t> b = {a0, a1};
        uint64_t bits = 0;
        // 16 codes of 3 bits fill 48 bits, which the next line stores as 6 bytes, lowest first. A
        // code may straddle two bytes, as texel 2 does with bits 6 to 8.
        for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (3 * i);  // code i % 8 at texel i
        for (int i = 0; i < 6; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        const std::vector<uint8_t> colour = {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};  // all green
        b.insert(b.end(), colour.begin(), colour.end());
        return b;
    };
    Rgba8 t[16];
    const std::vector<uint8_t> eight = block(255, 0);
    DecodeDxt5Block(eight.data(), t);
    // With a0 > a1, codes 2 to 7 step from a0 to a1 in sevenths: code 2 is 6 * 255 / 7, about 219,
    // and code 7 is 255 / 7, about 36.
    const int expectedEight[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(t[i].a, expectedEight[i % 8], 1) << i;
    ExpectPixel(t[0], {0, 255, 0, 255});
    const std::vector<uint8_t> six = block(0, 255);
    DecodeDxt5Block(six.data(), t);
    // With a0 <= a1, codes 2 to 5 step in fifths, 51 apart here, and codes 6 and 7 are the
    // constants 0 and 255.
    const int expectedSix[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(t[i].a, expectedSix[i], 1) << i;
}

// ------------------------------------------------------------------- DDS
TEST(GfxDds, UncompressedFormatsFromHandBuiltFiles) {
    // Texels are little-endian, so 32-bit ones read blue, green, red, alpha. For R5G6B5, the bytes
    // 1F F8 form 0xF81F, full red and blue. For A1R5G5B5, 0x03E0 is full green with the alpha bit
    // clear, so alpha must be 0, whereas formats without alpha give 255.
    const struct {
        const char* name;
        DdsSpec spec;
        std::vector<uint8_t> texel;
        Format format;
        Rgba8 expected;
    } table[] = {
        {"A8R8G8B8", DdsMaskSpec(1, 1, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), {0x30, 0x20, 0x10, 0x80},
         FMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x80}},
        {"X8R8G8B8", DdsMaskSpec(1, 1, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0), {0x30, 0x20, 0x10, 0x00}, FMT_X8R8G8B8,
         {0x10, 0x20, 0x30, 255}},
        {"R5G6B5", DdsMaskSpec(1, 1, 0, 16, 0xF800, 0x7E0, 0x1F, 0), {0x1F, 0xF8}, FMT_R5G6B5, {255, 0, 255, 255}},
        {"A1R5G5B5", DdsMaskSpec(1, 1, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000), {0xE0, 0x03}, FMT_A1R5G5B5,
         {0, 255, 0, 0}},
        {"A4R4G4B4", DdsMaskSpec(1, 1, 0, 16, 0xF00, 0xF0, 0xF, 0xF000), {0xF0, 0xF0}, FMT_A4R4G4B4,
         {0, 255, 0, 255}},
        {"L8", DdsLuminanceSpec(1, 1, 0), {0x80}, FMT_L8, {0x80, 0x80, 0x80, 255}},
    };
    for (const auto& row : table) {
        const std::vector<uint8_t> file = DdsBytes(row.spec, row.texel);
        ImageInfo info{};
        ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK)
            << row.name;
        // The format is recognised from the masks alone, as these files carry no FourCC.
        EXPECT_EQ(info.Format, row.format) << row.name;
        EXPECT_EQ(info.ImageFileFormat, IFF_DDS);
        const Image image = DecodeOk(file);
        ExpectPixel(image.At(0, 0), row.expected);
    }
}

TEST(GfxDds, CompressedFormatsAndMipChains) {
    // DXT1 8 x 4 (two blocks) with levels 8x4, 4x2, 2x1, 1x1: each level one
    // or two 8-byte blocks; level 3 is pure blue.
    std::vector<uint8_t> data;
    // Equal endpoints with zero codes give a solid colour, so a level that is read from the wrong
    // place shows up as red instead of blue.
    const std::vector<uint8_t> red = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const std::vector<uint8_t> blue = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    PutBytes(data, red);
    PutBytes(data, red);  // level 0
    PutBytes(data, red);  // level 1
    PutBytes(data, red);  // level 2
    PutBytes(data, blue);  // level 3
    const std::vector<uint8_t> file = DdsBytes(DdsFourCCSpec(8, 4, 4, "DXT1"), data);
    DdsFile parsed;
    std::string error;
    ASSERT_EQ(ParseDds(file.data(), file.size(), &parsed, &error), S_OK) << error;
    EXPECT_EQ(parsed.levels, 4u);
    ASSERT_EQ(parsed.levelData.size(), 4u);
    EXPECT_EQ(parsed.levelData[0].size, 16u);
    // From 8 x 4 the height reaches 1 one level before the width, and must stay at 1 instead of
    // falling to 0.
    EXPECT_EQ(parsed.levelData[3].width, 1u);
    EXPECT_EQ(parsed.levelData[3].height, 1u);
    // Header, two blocks of level 0, then one block each for levels 1 and 2. A level smaller than
    // 4 x 4 still occupies a whole block.
    EXPECT_EQ(parsed.levelData[3].offset, 128u + 16u + 8u + 8u);
    Image last;
    ASSERT_EQ(DecodeDds(file.data(), file.size(), 3, &last, &error), S_OK) << error;
    ASSERT_EQ(last.width, 1u);
    ExpectPixel(last.At(0, 0), {0, 0, 255, 255});
    const Image top = DecodeOk(file);
    EXPECT_EQ(top.width, 8u);
    EXPECT_EQ(top.height, 4u);
    // Column 7 lies in the second block of the row, so this also checks the step from block to
    // block.
    ExpectPixel(top.At(7, 3), {255, 0, 0, 255});

    // Non-square uncompressed chain 4 x 1 -> 2 x 1 -> 1 x 1.
    std::vector<uint8_t> texels(4 * 4 + 2 * 4 + 4, 0);
    // Levels 0 and 1 take 16 + 8 bytes, so level 2 starts at 24. Byte 24 is its blue and byte 27
    // its alpha.
    texels[24] = 0xFF;  // level 2 blue
    texels[27] = 0xFF;
    const std::vector<uint8_t> chain = DdsBytes(DdsMaskSpec(4, 1, 3, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), texels);
    ASSERT_EQ(DecodeDds(chain.data(), chain.size(), 2, &last, &error), S_OK) << error;
    ExpectPixel(last.At(0, 0), {0, 0, 255, 255});

    // DXT3 and DXT5 files of one block.
    std::vector<uint8_t> dxt3(8, 0xFF);
    PutBytes(dxt3, blue);
    ExpectPixel(DecodeOk(DdsBytes(DdsFourCCSpec(4, 4, 0, "DXT3"), dxt3)).At(2, 2), {0, 0, 255, 255});
    // Both alpha endpoints are 0x80 and the codes are 0, so the block has alpha 0x80 throughout.
    std::vector<uint8_t> dxt5 = {0x80, 0x80, 0, 0, 0, 0, 0, 0};
    PutBytes(dxt5, red);
    ExpectPixel(DecodeOk(DdsBytes(DdsFourCCSpec(4, 4, 0, "DXT5"), dxt5)).At(3, 3), {255, 0, 0, 0x80});
}

// The information call succeeds for these files, so a caller can tell which format it met, while
// decoding is refused with a message that names it.
TEST(GfxDds, PremultipliedFormatsAreReportedButNotDecoded) {
    for (const char* code : {"DXT2", "DXT4"}) {
        const std::vector<uint8_t> file = DdsBytes(DdsFourCCSpec(4, 4, 0, code), std::vector<uint8_t>(16, 0));
        ImageInfo info{};
        ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
        // For these formats the format value is the FourCC itself.
        EXPECT_EQ(info.Format, DdsCode(code));
        Image image;
        std::string error;
        EXPECT_EQ(DecodeImageFile(file.data(), file.size(), &image, &error), ERR_NOTAVAILABLE);
        EXPECT_NE(error.find(code), std::string::npos) << error;
    }
}

// ------------------------------------------------------------------- PNG
TEST(GfxPng, EveryColourTypeReadsAsRgba) {
    // 0xB0 is 1011 0000, so the 1-bit row starts white, black, white, white, black. 0x18 is 00 01
    // 10 00, the palette indices 0, 1, 2; its transparency list has two entries, so the third
    // colour must stay opaque. For 16-bit samples the high byte remains: 0x8000 gives 128 and
    // 0x0010 gives 0.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<Rgba8> expected;  // the first pixels of the top row
        bool alpha;
    } table[] = {
        {"grey 8", PngBytes(2, 1, 8, 0, 0, PngFilterNone({0x00, 0xFF}, 2)), {{0, 0, 0, 255}, {255, 255, 255, 255}},
         false},
        {"grey 1", PngBytes(8, 1, 1, 0, 0, PngFilterNone({0xB0}, 1)),
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}, false},
        {"grey alpha", PngBytes(1, 1, 8, 4, 0, PngFilterNone({0x40, 0x80}, 2)), {{0x40, 0x40, 0x40, 0x80}}, true},
        {"rgb", PngBytes(1, 1, 8, 2, 0, PngFilterNone({1, 2, 3}, 3)), {{1, 2, 3, 255}}, false},
        {"rgba", PngBytes(1, 1, 8, 6, 0, PngFilterNone({1, 2, 3, 4}, 4)), {{1, 2, 3, 4}}, true},
        {"palette 2-bit with transparency",
         PngBytes(3, 1, 2, 3, 0, PngFilterNone({0x18}, 1), {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 255}),
         {{10, 20, 30, 0}, {40, 50, 60, 255}, {70, 80, 90, 255}}, true},
        {"rgb 16-bit", PngBytes(1, 1, 16, 2, 0, PngFilterNone({0xFF, 0xFF, 0x80, 0x00, 0x00, 0x10}, 6)),
         {{255, 128, 0, 255}}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const Image image = DecodeOk(row.file);
        ASSERT_EQ(image.bitsPerPixel, 32u);
        for (size_t x = 0; x < row.expected.size(); ++x) ExpectPixel(image.At(static_cast<uint32_t>(x), 0), row.expected[x]);
        ImageInfo info{};
        ASSERT_EQ(GetImageInfoFromFileInMemory(row.file.data(), static_cast<uint32_t>(row.file.size()), &info), S_OK);
        // Transparency given for palette entries counts as alpha as well, as the palette row
        // shows.
        EXPECT_EQ(info.Format, row.alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
        EXPECT_EQ(info.ImageFileFormat, IFF_PNG);
    }
}

// Adam7 works in 8 x 8 tiles. 9 x 7 is one column wider than a tile and one row shorter, so the
// passes have uneven widths and heights.
TEST(GfxPng, InterlacedImagesReadEveryPixel) {
    const uint32_t w = 9, h = 7;
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The largest values, 8 * 20 = 160 and 6 * 30 = 180, fit a byte without wrapping, so
            // red and green together identify the pixel's position.
            pixels.push_back(static_cast<uint8_t>(x * 20));
            pixels.push_back(static_cast<uint8_t>(y * 30));
            pixels.push_back(static_cast<uint8_t>(x + y));
        }
    }
    const Image image = DecodeOk(PngBytes(w, h, 8, 2, 1, PngAdam7(pixels, w, h, 3)));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            ExpectPixel(image.At(x, y), {uint8_t(x * 20), uint8_t(y * 30), uint8_t(x + y), 255});
        }
    }
}

TEST(GfxPng, WrittenFilesReadBack) {
    Image source = Image::Rgba(3, 2);
    // 24 bytes, the last 23 * 11 = 253, so the values are all different and a swapped channel or
    // row cannot go unnoticed.
    for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<uint8_t>(i * 11);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_EQ(EncodePng(source, &file, &error), S_OK) << error;
    ASSERT_GT(file.size(), 8u);
    // The first byte of the signature is 0x89; the letters follow it.
    EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 4), "PNG");
    EXPECT_EQ(DecodeOk(file).pixels, source.pixels);
    // An image of size 0 is refused before libpng is started.
    EXPECT_EQ(EncodePng(Image{}, &file, &error), E_INVALIDARG);
}

// ------------------------------------------------------------------- BMP
BmpSpec CodecPalettised(int32_t height) {
    BmpSpec s;
    s.width = 3;
    s.height = height;
    s.bits = 8;
    s.colorsUsed = 3;
    s.palette = {0x30, 0x20, 0x10, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};  // B, G, R, X
    s.pixels = {0, 1, 2, 0xEE, 2, 2, 1, 0xEE};  // two rows of 3 indices, padded to 4
    return s;
}

TEST(GfxBmp, PalettisedRowsBottomUpAndTopDown) {
    const Image bottomUp = DecodeOk(BmpBytes(CodecPalettised(2)));
    ASSERT_TRUE(bottomUp.IsPalettised());
    // The file stores 3 entries, but the palette is filled up to 256, so that any 8-bit index has
    // an entry.
    ASSERT_EQ(bottomUp.palette.size(), 256u);
    // Entries are stored blue, green, red, unused; the unused byte is 0 in the file, yet alpha
    // must come out as 255.
    EXPECT_EQ(bottomUp.palette[0], (Rgba8{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(bottomUp.palette[1], (Rgba8{0xFF, 0, 0, 255}));
    // The file's first row is the bottom one.
    EXPECT_EQ(bottomUp.pixels, (std::vector<uint8_t>{2, 2, 1, 0, 1, 2}));
    // The bottom row holds the indices 0, 1, 2, so its last pixel takes entry 2, which is blue.
    EXPECT_EQ(bottomUp.At(2, 1), (Rgba8{0, 0, 0xFF, 255}));
    const Image topDown = DecodeOk(BmpBytes(CodecPalettised(-2)));
    EXPECT_EQ(topDown.pixels, (std::vector<uint8_t>{0, 1, 2, 2, 2, 1}));
    ImageInfo info{};
    const std::vector<uint8_t> file = BmpBytes(CodecPalettised(2));
    ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    // The information reports the paletted format itself, not an expanded one.
    EXPECT_EQ(info.Format, FMT_P8);
    EXPECT_EQ(info.ImageFileFormat, IFF_BMP);
}

TEST(GfxBmp, TrueColourFiles) {
    BmpSpec rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.bits = 24;
    rgb.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};  // rows of 6 bytes padded to 8
    const Image image = DecodeOk(BmpBytes(rgb));
    EXPECT_EQ(image.At(0, 1), (Rgba8{3, 2, 1, 255}));   // the file's first row at the bottom
    // The second stored row is the top one; its second pixel is 10, 11, 12 in blue, green, red
    // order.
    EXPECT_EQ(image.At(1, 0), (Rgba8{12, 11, 10, 255}));

    BmpSpec x32;
    x32.width = 1;
    x32.height = 2;
    x32.bits = 32;
    x32.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(DecodeOk(BmpBytes(x32)).At(0, 0), (Rgba8{6, 5, 4, 255}));  // all fourth bytes 0: opaque
    // One fourth byte other than 0 is enough for the reader to take these bytes as alpha, so the
    // same file now gives 0x40.
    x32.pixels[3] = 0x40;
    EXPECT_EQ(DecodeOk(BmpBytes(x32)).At(0, 1), (Rgba8{3, 2, 1, 0x40}));

    // Copies x32 after the change above, so the first pixel still has 0x40 as its fourth byte. The
    // masks are little-endian words, 0x00FF0000 for red, 0x0000FF00 for green and 0x000000FF for
    // blue, and the negative height puts this pixel in the top row.
    BmpSpec fields = x32;
    fields.height = -2;
    fields.compression = 3;
    fields.masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(DecodeOk(BmpBytes(fields)).At(0, 0), (Rgba8{3, 2, 1, 0x40}));
}

TEST(GfxBmp, WrittenFilesReadBack) {
    Image palettised;
    palettised.width = 3;
    palettised.height = 2;
    palettised.bitsPerPixel = 8;
    // Six different indices in rows of 3, a width that needs a padding byte in the file.
    palettised.pixels = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 256; ++i) palettised.palette.push_back(Rgba8{uint8_t(i), uint8_t(255 - i), 7, 255});
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_EQ(EncodeBmp(palettised, &file, &error), S_OK) << error;
    EXPECT_EQ(file[28], 8);                    // bits a pixel
    // File header, info header, 256 entries of 4 bytes, then two rows of 3 indices padded to 4.
    EXPECT_EQ(file.size(), 14u + 40 + 1024 + 8);
    EXPECT_EQ(file[14 + 40 + 1024], 3);        // bottom row first
    const Image back = DecodeOk(file);
    // The padding and the bottom-up order must both be undone for the indices to match.
    EXPECT_EQ(back.pixels, palettised.pixels);
    EXPECT_EQ(back.palette[5], palettised.palette[5]);

    Image rgba = Image::Rgba(2, 1);
    rgba.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(EncodeBmp(rgba, &file, &error), S_OK) << error;
    // Alpha values 4 and 8 survive because they are not 0; a file whose fourth bytes were all 0
    // would read back as opaque.
    EXPECT_EQ(DecodeOk(file).pixels, rgba.pixels);
}

}  // namespace
