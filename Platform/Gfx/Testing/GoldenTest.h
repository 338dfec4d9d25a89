#pragma once
// The golden-image check of a test (header only, for test programs): the
// drawing is compared with <goldenDir>/<name>.png.  A drawing of one colour
// fails at once (it can never be what a golden scene shows).  On failure the
// drawing and the difference go to <binaryDir>/test-output/<name>/actual.png
// and diff.png.  With TW_UPDATE_GOLDENS=1 the drawing replaces the golden
// (a person looks at every changed golden before it is committed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Gfx/Testing/GoldenImage.h"

namespace Platform::Gfx::Testing {

inline void ExpectGolden(const std::string& goldenDir, const std::string& binaryDir, const std::string& name,
                         const Image& actual) {
    ASSERT_FALSE(IsOneColour(actual)) << name << ": the drawing is one colour";
    const std::string goldenPath = goldenDir + "/" + name + ".png";
    std::string error;
    const char* update = std::getenv("TW_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(goldenDir);
        ASSERT_TRUE(WritePngFile(goldenPath, actual, &error)) << error;
        std::printf("[ golden ] %s rewritten\n", goldenPath.c_str());
        return;
    }
    Image golden;
    const bool read = ReadPngFile(goldenPath, &golden, &error);
    const GoldenComparison c = read ? CompareWithGolden(actual, golden) : GoldenComparison{};
    if (read && c.Passed()) return;
    const std::string outDir = binaryDir + "/test-output/" + name;
    std::filesystem::create_directories(outDir);
    std::string ignored;
    WritePngFile(outDir + "/actual.png", actual, &ignored);
    if (read) WritePngFile(outDir + "/diff.png", GoldenDifference(actual, golden), &ignored);
    ADD_FAILURE() << name << ": " << (read ? c.Describe() : error) << "; the drawing is in " << outDir;
}

}  // namespace Platform::Gfx::Testing
