#pragma once
// Comparing a drawing with its golden image.  Per pixel the largest channel
// difference counts; a drawing passes when at most 0.5 % of its pixels
// differ by more than 8 and none by more than 48 (the tolerance absorbs
// rounding changes of the rasteriser, never a missing or moved shape).
// Goldens live as PNG files beside the tests that draw them.

#include <cstdint>
#include <string>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx::Testing {

inline constexpr uint32_t kGoldenSmallDifference = 8;
inline constexpr uint32_t kGoldenLargeDifference = 48;
inline constexpr double kGoldenDifferingShare = 0.005;

struct GoldenComparison {
    bool sizeMatches = false;
    uint64_t pixels = 0;
    uint64_t differing = 0;  // pixels differing by more than kGoldenSmallDifference
    uint32_t worst = 0;      // the largest channel difference
    bool Passed() const;
    std::string Describe() const;
};

GoldenComparison CompareWithGolden(const Image& actual, const Image& golden);
// |actual - golden| times 8 per channel, alpha opaque (for a person to look at).
Image GoldenDifference(const Image& actual, const Image& golden);
// Whether every pixel has the same colour.
bool IsOneColour(const Image& image);
// An image of the size filled with one colour.
Image OneColourImage(uint32_t width, uint32_t height, Rgba8 colour);

// Files.  Errors are described in `error`.
bool ReadPngFile(const std::string& path, Image* image, std::string* error);
bool WritePngFile(const std::string& path, const Image& image, std::string* error);

}  // namespace Platform::Gfx::Testing
