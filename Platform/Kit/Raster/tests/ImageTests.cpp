// Images: formats through the registry, palettes, gamma, resampling.

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using Platform::Kit::Testing::MemoryFileSystem;

// Runs the image tests on an in-memory file system. It is installed after the base set-up, and a
// failed install stops the test before its body runs. GoogleTest builds a new fixture for each
// test, so no files carry over.
class KitImages : public Platform::Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_TRUE(files.Install());
    }
    MemoryFileSystem files;
};

TEST_F(KitImages, FormatsGoThroughTheRegistryByExtension) {
    Image* image = Image::Create(3, 2, 32)->AllocatePixels();
    // The 24 bytes run 0, 10, ... 230, all different and within a byte, so swapped channels,
    // pixels or rows would show in the comparison.
    for (int i = 0; i < 3 * 2 * 4; ++i) image->GetPixels()[i] = static_cast<uint8_t>(i * 10);
    // Nothing registered yet.
    EXPECT_EQ(image->Write("shot.png"), nullptr);
    EXPECT_EQ(Image::Read("shot.png"), nullptr);
    ASSERT_TRUE(Image::RegisterImageFormat("png", &Image::PNGRead, &Image::PNGWrite));
    ASSERT_TRUE(Image::RegisterImageFormat("BMP", &Image::BMPRead, &Image::BMPWrite));
    ASSERT_TRUE(Image::RegisterImageFormat("dds", nullptr, nullptr));
    // Extensions come back in lower case and in the order of registration. A format with neither
    // reader nor writer is listed too.
    EXPECT_EQ(Image::RegisteredFormats(), (std::vector<std::string>{"png", "bmp", "dds"}));
    // The upper-case extension in the second path must find the format as well, whatever the case
    // it was registered in.
    for (const char* path : {"shots\\shot.png", "shots\\shot.BMP"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(image->Write(path), image) << GetLastErrorMessage();
        EXPECT_TRUE(files.Has(path));
        Image* back = Image::Read(path);
        ASSERT_NE(back, nullptr) << GetLastErrorMessage();
        EXPECT_EQ(back->GetWidth(), 3);
        EXPECT_EQ(back->GetDepth(), 32);
        // All four channels are compared, so both formats have to keep alpha.
        EXPECT_EQ(std::vector<uint8_t>(back->GetPixels(), back->GetPixels() + 24),
                  std::vector<uint8_t>(image->GetPixels(), image->GetPixels() + 24));
        Image::Destroy(back);
    }
    EXPECT_EQ(Image::Read("a.dds"), nullptr);  // known, no reader
    files.Set("bad.png", std::string_view("not a png"));
    EXPECT_EQ(Image::Read("bad.png"), nullptr);
    Error e{};
    // A file that exists but does not parse must report bad data, not a missing file.
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_BAD_DATA);
    Image::Destroy(image);
}

TEST_F(KitImages, EightBitFilesKeepTheirPaletteAsRgba) {
    ASSERT_TRUE(Image::RegisterImageFormat("bmp", &Image::BMPRead, &Image::BMPWrite));
    Gfx::Image brush;
    brush.width = 2;
    brush.height = 1;
    brush.bitsPerPixel = 8;
    // Two palette indices, not colours: the second pixel uses entry 3, set below.
    brush.pixels = {0, 3};
    brush.palette.assign(256, Gfx::Rgba8{0, 0, 0, 255});
    brush.palette[3] = Gfx::Rgba8{200, 100, 50, 255};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Gfx::EncodeBmp(brush, &bytes, nullptr), S_OK);
    files.Set("brush.bmp", bytes);
    Image* image = Image::Read("brush.bmp");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDepth(), 8);
    EXPECT_EQ(image->GetPixels()[1], 3);
    // Entry 3 starts at byte 12. BMP files store palette colours blue first, so the expected 200,
    // 100, 50 also checks that the reader reorders them to red first.
    const uint8_t* p = image->GetPalette() + 3 * 4;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{200, 100, 50, 255}));
    Image::Destroy(image);
}

TEST_F(KitImages, ReadersApplyTheImageGamma) {
    ASSERT_TRUE(Image::RegisterImageFormat("png", &Image::PNGRead, &Image::PNGWrite));
    Image* image = Image::Create(1, 1, 32)->AllocatePixels();
    uint8_t* px = image->GetPixels();
    px[0] = 128;
    px[1] = 0;
    px[2] = 255;
    px[3] = 100;
    image->Write("g.png");
    // Set after the write, so that the gamma under test is applied on reading.
    Image::SetGamma(2.0f);
    Image* read = Image::Read("g.png");
    ASSERT_NE(read, nullptr);
    // 128 / 255 is about 0.502, its square root about 0.7085, and times 255 that rounds to 181.
    // The values 0 and 255 map to themselves under any such power.
    EXPECT_EQ(read->GetPixels()[0], static_cast<uint8_t>(std::lround(255 * std::sqrt(128 / 255.0))));
    EXPECT_EQ(read->GetPixels()[1], 0);
    EXPECT_EQ(read->GetPixels()[2], 255);
    EXPECT_EQ(read->GetPixels()[3], 100);  // alpha untouched
    Image::Destroy(read);
    Image::Destroy(image);
}

TEST_F(KitImages, ResampleAveragesTheCoveredAreaOfEachPixel) {
    // One row 0, 60, 180, 240 (red) resampled to 2, 3 and 8 pixels.
    Image* src = Image::Create(4, 1, 32)->AllocatePixels();
    const uint8_t reds[4] = {0, 60, 180, 240};
    // Only red is set and compared; the other channels play no part in this test.
    for (int i = 0; i < 4; ++i) src->GetPixels()[i * 4] = reds[i];
    struct Case {
        int width;
        std::vector<uint8_t> reds;
    };
    // To 3 each covers 4/3 source pixels: (0 + 60 / 3) * 3 / 4 = 15,
    // (60 * 2/3 + 180 * 2/3) * 3 / 4 = 120, (180 / 3 + 240) * 3 / 4 = 225.
    for (const Case& c : {Case{2, {30, 210}}, Case{3, {15, 120, 225}}, Case{8, {0, 0, 60, 60, 180, 180, 240, 240}}}) {
        Image* dst = Image::Create(c.width, 1, 32)->AllocatePixels();
        // At width 2 each result averages two source pixels: (0 + 60) / 2 = 30 and (180 + 240) / 2
        // = 210. At width 8 each covers half of one source pixel, so every value appears twice.
        ASSERT_EQ(Image::Resample(dst, src), dst);
        std::vector<uint8_t> got;
        for (int i = 0; i < c.width; ++i) got.push_back(dst->GetPixels()[i * 4]);
        EXPECT_EQ(got, c.reds) << c.width;
        Image::Destroy(dst);
    }
    // An 8-bit destination with no pixels allocated must be refused with null.
    Image* small = Image::Create(1, 1, 8);
    EXPECT_EQ(Image::Resample(small, src), nullptr);
    Image::Destroy(small);
    Image::Destroy(src);
    // Create does not take a depth of 24, even with a valid size.
    EXPECT_EQ(Image::Create(4, 4, 24), nullptr);
}

}  // namespace

namespace {

// Registration can be made to fail: the format stays unknown until a later
// registration succeeds, which also makes its writer known.
TEST_F(KitImages, RegistrationHasAFailPoint) {
    // Armed for one hit: the first registration fails and the same call succeeds further down.
    Platform::FailPoints::Arm("kit.image.registerformat", 1);
    EXPECT_FALSE(Platform::Kit::Image::RegisterImageFormat("png", &Platform::Kit::Image::PNGRead,
                                                           &Platform::Kit::Image::PNGWrite));
    Platform::Kit::Error e{};
    EXPECT_EQ(Platform::Kit::GetLastError(&e)->errorCode, Platform::Kit::ERR_FAILED);
    // The failed call must not leave a half-made entry behind.
    EXPECT_EQ(Platform::Kit::Image::FindReader("png"), nullptr);
    ASSERT_TRUE(Platform::Kit::Image::RegisterImageFormat("png", &Platform::Kit::Image::PNGRead,
                                                          &Platform::Kit::Image::PNGWrite));
    // The lookup ignores case, so "PNG" finds what was registered as "png".
    EXPECT_EQ(Platform::Kit::Image::FindWriter("PNG"), &Platform::Kit::Image::PNGWrite);
    // One extension's fail point leaves the others alone.
    Platform::FailPoints::Arm("kit.image.registerformat.bmp", 1);
    EXPECT_TRUE(Platform::Kit::Image::RegisterImageFormat("dds", nullptr, nullptr));
    // The fail point was armed with "bmp" in lower case, yet registering "BMP" hits it: the
    // extension is lower-cased before it becomes part of the fail point's name.
    EXPECT_FALSE(Platform::Kit::Image::RegisterImageFormat("BMP", &Platform::Kit::Image::BMPRead, nullptr));
}

}  // namespace
