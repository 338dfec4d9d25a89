// The golden comparison itself: its tolerance, and that no image of one
// colour passes for any golden there is.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Platform/Gfx/Testing/GoldenImage.h"

namespace Platform::Gfx::Testing {
namespace {

// Checks the image comparison that picture tests rely on, first with made-up differences and then
// with the PNG files in the golden directory. A gradient is the made-up golden: red rises with x
// and green with y from 0 to 255, so width and height must both be at least 2, or the division is
// by zero. The first test shifts the red of a copy and compares. The second reads the files and
// pits them against flat images derived from their own pixels.
Image GhGradient(uint32_t w, uint32_t h) {
    Image image = Image::Rgba(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.pixels[(size_t{y} * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
            p[3] = 255;
        }
    }
    return image;
}

// Shifts red in the first `count` pixels, row by row. Moving towards the far half keeps a delta of
// up to 128 from wrapping: 127 + 48 is 175 and 128 - 48 is 80.
void GhChange(Image* image, uint32_t count, int delta) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t& r = image->pixels[size_t{i} * 4];
        r = static_cast<uint8_t>(r >= 128 ? r - delta : r + delta);
    }
}

TEST(GoldenComparison, ToleranceIsHalfAPercentAboveEightAndNothingAboveFortyEight) {
    const Image golden = GhGradient(100, 100);  // 10,000 pixels: 50 may differ by more than 8
    struct Case {
        uint32_t pixels;
        int delta;
        bool passes;
    };
    // The pairs sit on both sides of each limit: 50 of 10,000 pixels is exactly half a percent and
    // passes, 51 does not, and one pixel off by 49 is enough to fail.
    const Case cases[] = {{10000, 8, true}, {50, 9, true}, {51, 9, false}, {50, 48, true}, {1, 49, false}};
    for (const Case& c : cases) {
        Image actual = golden;
        GhChange(&actual, c.pixels, c.delta);
        EXPECT_EQ(CompareWithGolden(actual, golden).Passed(), c.passes)
            << c.pixels << " pixels off by " << c.delta << ": " << CompareWithGolden(actual, golden).Describe();
    }
    EXPECT_FALSE(CompareWithGolden(GhGradient(100, 99), golden).Passed());
}

// Every golden of the project fails against an image of one colour: its most
// frequent colour, its mean colour, black and white.
TEST(GoldenComparison, NoOneColourImagePassesForAnyGolden) {
    int goldens = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TW_GOLDEN_DIR)) {
        if (entry.path().extension() != ".png") continue;
        ++goldens;
        Image golden;
        std::string error;
        ASSERT_TRUE(ReadPngFile(entry.path().string(), &golden, &error)) << error;
        EXPECT_FALSE(IsOneColour(golden)) << entry.path();
        std::map<uint32_t, uint32_t> counts;
        uint64_t sum[4] = {0, 0, 0, 0};
        for (uint32_t y = 0; y < golden.height; ++y) {
            for (uint32_t x = 0; x < golden.width; ++x) {
                const Rgba8 c = golden.At(x, y);
                ++counts[uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24];
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
                sum[3] += c.a;
            }
        }
        // The strict comparison keeps the lowest packed value when two colours are equally
        // frequent, so the choice is repeatable.
        uint32_t common = 0, most = 0;
        for (const auto& [colour, count] : counts) {
            if (count > most) {
                most = count;
                common = colour;
            }
        }
        const uint64_t n = uint64_t{golden.width} * golden.height;
        const Rgba8 candidates[] = {
            Rgba8{static_cast<uint8_t>(common), static_cast<uint8_t>(common >> 8), static_cast<uint8_t>(common >> 16),
                  static_cast<uint8_t>(common >> 24)},
            Rgba8{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n), static_cast<uint8_t>(sum[2] / n),
                  static_cast<uint8_t>(sum[3] / n)},
            Rgba8{0, 0, 0, 255}, Rgba8{255, 255, 255, 255}};
        for (const Rgba8& colour : candidates) {
            EXPECT_FALSE(CompareWithGolden(OneColourImage(golden.width, golden.height, colour), golden).Passed())
                << entry.path() << " passes for the colour " << int(colour.r) << "," << int(colour.g) << ","
                << int(colour.b);
        }
        EXPECT_TRUE(CompareWithGolden(golden, golden).Passed());
    }
    // An empty directory would skip the loop and prove nothing, so at least one golden is
    // required.
    EXPECT_GE(goldens, 1);
}

}  // namespace
}  // namespace Platform::Gfx::Testing
