#pragma once
// Shared parts of the image reader fuzz targets: seed files of every kind the
// readers accept, and the body that feeds one input through a reader, the
// image information and texture creation on a recording device.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Gfx/Image/TextureFromFile.h"
#include "Platform/Gfx/Testing/ImageFiles.h"

namespace ImageFuzz {

using namespace Platform::Gfx;
using namespace Platform::Gfx::Testing;

// Images larger than this are read but not turned into textures, so one
// input never holds more than a few hundred MB.
constexpr uint64_t kImageFuzzTexturePixels = 1u << 22;

inline std::vector<std::vector<uint8_t>> DdsSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> dxt(8 * 4 + 8 + 8, 0);
    for (size_t i = 0; i < dxt.size(); ++i) dxt[i] = static_cast<uint8_t>(i * 37);
    seeds.push_back(DdsBytes(DdsFourCCSpec(8, 8, 4, "DXT1"), dxt));
    seeds.push_back(DdsBytes(DdsFourCCSpec(4, 4, 0, "DXT3"), std::vector<uint8_t>(16, 0x5A)));
    seeds.push_back(DdsBytes(DdsFourCCSpec(4, 8, 0, "DXT5"), std::vector<uint8_t>(32, 0xA5)));
    seeds.push_back(DdsBytes(DdsMaskSpec(4, 2, 3, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), std::vector<uint8_t>(44, 0x80)));
    seeds.push_back(DdsBytes(DdsMaskSpec(2, 2, 0, 16, 0xF800, 0x7E0, 0x1F, 0), std::vector<uint8_t>(8, 0x33)));
    seeds.push_back(DdsBytes(DdsMaskSpec(2, 2, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000), std::vector<uint8_t>(8, 0x81)));
    seeds.push_back(DdsBytes(DdsMaskSpec(2, 2, 0, 16, 0xF00, 0xF0, 0xF, 0xF000), std::vector<uint8_t>(8, 0x7F)));
    seeds.push_back(DdsBytes(DdsLuminanceSpec(3, 3, 2), std::vector<uint8_t>(10, 0x40)));
    return seeds;
}

inline std::vector<std::vector<uint8_t>> PngSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(PngBytes(2, 2, 8, 0, 0, PngFilterNone({0, 255, 128, 64}, 2)));
    seeds.push_back(PngBytes(8, 2, 1, 0, 0, PngFilterNone({0xA5, 0x5A}, 1)));
    seeds.push_back(PngBytes(2, 1, 8, 4, 0, PngFilterNone({1, 2, 3, 4}, 4)));
    seeds.push_back(PngBytes(2, 1, 8, 2, 0, PngFilterNone({1, 2, 3, 4, 5, 6}, 6)));
    seeds.push_back(PngBytes(1, 2, 8, 6, 0, PngFilterNone({1, 2, 3, 4, 5, 6, 7, 8}, 4)));
    seeds.push_back(PngBytes(4, 1, 2, 3, 0, PngFilterNone({0x1B}, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 128}));
    seeds.push_back(PngBytes(1, 1, 16, 2, 0, PngFilterNone({0xFF, 0xFF, 0x80, 0, 0, 0x10}, 6)));
    std::vector<uint8_t> pixels(9 * 7 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    seeds.push_back(PngBytes(9, 7, 8, 2, 1, PngAdam7(pixels, 9, 7, 3)));
    return seeds;
}

inline std::vector<std::vector<uint8_t>> BmpSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    BmpSpec palettised;
    palettised.width = 3;
    palettised.height = 2;
    palettised.bits = 8;
    palettised.colorsUsed = 3;
    palettised.palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    palettised.pixels = {0, 1, 2, 0, 2, 1, 0, 0};
    seeds.push_back(BmpBytes(palettised));
    palettised.height = -2;
    seeds.push_back(BmpBytes(palettised));
    BmpSpec rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    seeds.push_back(BmpBytes(rgb));
    BmpSpec argb;
    argb.width = 1;
    argb.height = -2;
    argb.bits = 32;
    argb.compression = 3;
    argb.masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    argb.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    seeds.push_back(BmpBytes(argb));
    return seeds;
}

// The files of the build's sample data (TW_DATA_ROOT) whose names end in
// `extension`, added to `seeds` in path order: the generator's textures,
// images and brushes, which the readers must take.
inline std::vector<std::vector<uint8_t>> WithSampleDataFiles(std::vector<std::vector<uint8_t>> seeds,
                                                             const std::string& extension) {
    const char* root = getenv("TW_DATA_ROOT");
    std::error_code ec;
    if (root == nullptr || !std::filesystem::is_directory(root, ec)) return seeds;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        std::vector<uint8_t> bytes;
        if (FILE* file = fopen(path.c_str(), "rb")) {
            uint8_t buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
            fclose(file);
        }
        if (!bytes.empty() && bytes.size() <= (1u << 20)) seeds.push_back(std::move(bytes));
    }
    return seeds;
}

// With TW_FUZZ_WRITE_SEEDS set, writes the seeds and ends the program.
inline void WriteSeedsIfAsked(const std::vector<std::vector<uint8_t>>& seeds) {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return;
    int n = 0;
    for (const std::vector<uint8_t>& seed : seeds) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fwrite(seed.data(), 1, seed.size(), file);
            fclose(file);
        }
    }
    exit(0);
}

// A recording device that keeps no trace or draws (its violations end the
// program: every one is a fault).
inline Platform::Gfx::Recording::Device& FuzzDevice() {
    static Platform::ComPtr<Platform::Gfx::Recording::Device> device = [] {
        Platform::ComPtr<Platform::Gfx::Recording::Device> d = Platform::Gfx::Recording::Device::Create();
        d->GetTrace().SetMode(Platform::Trace::Mode::Off);
        d->SetDrawHistory(Platform::Gfx::Recording::Device::History::Off);
        return d;
    }();
    return *device;
}

// The reader-independent half: image information, the whole-file decoder
// and textures at the file's own and at a converted format.
inline void ReadAsAnyImage(const uint8_t* data, size_t size) {
    ImageInfo info{};
    if (Platform::Failed(GetImageInfoFromFileInMemory(data, static_cast<uint32_t>(size), &info))) return;
    if (uint64_t{info.Width} * info.Height > kImageFuzzTexturePixels) return;
    Image image;
    DecodeImageFile(data, size, &image);
    for (Format format : {FMT_FROM_FILE, FMT_R5G6B5}) {
        Platform::ComPtr<ITexture> texture;
        CreateTextureFromFileInMemoryEx(&FuzzDevice(), data, static_cast<uint32_t>(size), DEFAULT, DEFAULT, DEFAULT, 0,
                                        format, POOL_MANAGED, FILTER_BOX, FILTER_BOX, 0xFF000000, nullptr, nullptr,
                                        texture.ReleaseAndGetAddressOf());
    }
}

}  // namespace ImageFuzz
