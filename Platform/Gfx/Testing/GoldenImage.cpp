/*
 * Measures how far a drawing is from its golden image and turns the result into a verdict, a
 * sentence and a picture. CompareWithGolden fills a GoldenComparison in one pass, and Passed and
 * Describe only read it, so they must follow the comparison. The PNG functions report failure by
 * returning false and filling the error string, which has to be a valid pointer.
 */
#include "Platform/Gfx/Testing/GoldenImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/Gfx/Image/Png.h"

namespace Platform::Gfx::Testing {

// Size is tested first because a mismatch leaves both counters at 0, and 0 <= 0 would pass. A 200
// x 100 image has 20000 pixels, so 100 differing ones pass and 101 fail.
bool GoldenComparison::Passed() const {
    return sizeMatches && worst <= kGoldenLargeDifference &&
           static_cast<double>(differing) <= kGoldenDifferingShare * static_cast<double>(pixels);
}

std::string GoldenComparison::Describe() const {
    if (!sizeMatches) return "the sizes differ";
    char text[160];
    std::snprintf(text, sizeof text, "%llu of %llu pixels differ by more than %u (at most %.2f%% may); the largest "
                  "difference is %u (at most %u)",
                  static_cast<unsigned long long>(differing), static_cast<unsigned long long>(pixels),
                  kGoldenSmallDifference, kGoldenDifferingShare * 100.0, worst, kGoldenLargeDifference);
    return text;
}

GoldenComparison CompareWithGolden(const Image& actual, const Image& golden) {
    GoldenComparison c;
    // Two empty images count as a mismatch; otherwise a comparison of no pixels would pass.
    c.sizeMatches = actual.width == golden.width && actual.height == golden.height && actual.width > 0 &&
                    actual.height > 0;
    if (!c.sizeMatches) return c;
    // Widening before the multiplication keeps the product from wrapping at 32 bits.
    c.pixels = uint64_t{actual.width} * actual.height;
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            const Rgba8 a = actual.At(x, y), g = golden.At(x, y);
            const auto d = [](uint8_t p, uint8_t q) { return static_cast<uint32_t>(p > q ? p - q : q - p); };
            // Channel differences of 3, 0, 9 and 0 give 9, which counts as one differing pixel.
            // Alpha weighs as much as the colours.
            const uint32_t diff = std::max({d(a.r, g.r), d(a.g, g.g), d(a.b, g.b), d(a.a, g.a)});
            if (diff > kGoldenSmallDifference) ++c.differing;
            c.worst = std::max(c.worst, diff);
        }
    }
    return c;
}

Image GoldenDifference(const Image& actual, const Image& golden) {
    // Only the shared top-left area is drawn, so images of unequal size still give a picture and
    // no read leaves either one.
    const uint32_t w = std::min(actual.width, golden.width), h = std::min(actual.height, golden.height);
    Image out = Image::Rgba(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba8 a = actual.At(x, y), g = golden.At(x, y);
            const auto d = [](uint8_t p, uint8_t q) {
                // The cap stops the byte from wrapping: a difference of 31 gives 248, while 32
                // would give 256 and becomes 255.
                return static_cast<uint8_t>(std::min(255, 8 * (p > q ? p - q : q - p)));
            };
            uint8_t* p = &out.pixels[(size_t{y} * w + x) * 4];
            p[0] = d(a.r, g.r);
            p[1] = d(a.g, g.g);
            p[2] = d(a.b, g.b);
            p[3] = 255;
        }
    }
    return out;
}

bool IsOneColour(const Image& image) {
    // Reading pixel (0, 0) needs at least one pixel. Returning true makes ExpectGolden reject an
    // empty drawing too.
    if (image.width == 0 || image.height == 0) return true;
    const Rgba8 first = image.At(0, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (!(image.At(x, y) == first)) return false;
        }
    }
    return true;
}

Image OneColourImage(uint32_t width, uint32_t height, Rgba8 colour) {
    Image image = Image::Rgba(width, height);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = colour.r;
        image.pixels[i + 1] = colour.g;
        image.pixels[i + 2] = colour.b;
        image.pixels[i + 3] = colour.a;
    }
    return image;
}

bool ReadPngFile(const std::string& path, Image* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    // The stream buffer iterators take the bytes raw, without skipping whitespace.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (Failed(DecodePng(bytes.data(), bytes.size(), image, &why))) {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

bool WritePngFile(const std::string& path, const Image& image, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    // Encoding comes before the file is opened, so a failed encode leaves an existing file
    // untouched.
    if (Failed(EncodePng(image, &bytes, &why))) {
        *error = path + ": " + why;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace Platform::Gfx::Testing
