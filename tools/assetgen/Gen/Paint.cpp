/*
 * Paints RGBA pictures in memory and stores them, encoded, in the asset set. Colours reach a
 * canvas through Put, and the noise is built in layers: Hash01 gives lattice values, ValueNoise
 * blends four of them, Fractal sums octaves and NoiseCanvas turns the result into colours. The Add
 * functions encode a finished image and add its bytes under a path. No state is kept between
 * calls, so equal arguments paint equal pixels.
 */
#include "Paint.h"

#include <cmath>

#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/DdsWriter.h"
#include "Platform/Gfx/Image/Png.h"

namespace AssetGen {

Image Canvas(uint32_t width, uint32_t height, Rgba8 fill) {
    Image image = Image::Rgba(width, height);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = fill.r;
        image.pixels[i + 1] = fill.g;
        image.pixels[i + 2] = fill.b;
        image.pixels[i + 3] = fill.a;
    }
    return image;
}

Image NoiseCanvas(uint32_t width, uint32_t height, Rgba8 dark, Rgba8 light, float cellX, float cellY, uint32_t seed,
                  int octaves) {
    Image image = Canvas(width, height, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            Put(image, x, y, Mix(dark, light, Fractal(float(x) / cellX, float(y) / cellY, seed, octaves)));
        }
    }
    return image;
}

// Points off the canvas are dropped, so shapes may overhang its edges; a negative coordinate
// converted to uint32_t becomes huge and is dropped too. The pixel is replaced, not blended by
// alpha.
void Put(Image& image, uint32_t x, uint32_t y, Rgba8 colour) {
    if (x >= image.width || y >= image.height) return;
    uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

Rgba8 Mix(Rgba8 a, Rgba8 b, float t) {
    t = Clamp01(t);
    // The difference is taken in float because v may be below u. Halves round away from zero: 10
    // to 20 at t = 0.25 is 12.5, stored as 13.
    const auto lerp = [t](uint8_t u, uint8_t v) {
        return static_cast<uint8_t>(std::lround(float(u) + (float(v) - float(u)) * t));
    };
    return Rgba8{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

Rgba8 WithAlpha(Rgba8 colour, float alpha) {
    colour.a = static_cast<uint8_t>(std::lround(Clamp01(alpha) * 255.0f));
    return colour;
}

// The edges must differ, as their distance is the divisor. The slope is zero at both ends, which
// hides the lattice lines in ValueNoise.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

float Hash01(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // 24 bits are kept because a float holds every such integer exactly; 0xFFFFFF gives exactly 1.
    return static_cast<float>(h & 0xFFFFFFu) / float(0xFFFFFF);
}

float ValueNoise(float x, float y, uint32_t seed) {
    // floor, not a plain cast, keeps cells even below zero: -0.25 lies in cell -1 at 0.75, where a
    // cast would give cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
    const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float Fractal(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, weight = 0.5f, total = 0, scale = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, so the layers do not repeat one lattice at different
        // scales.
        sum += ValueNoise(x * scale, y * scale, seed + static_cast<uint32_t>(i) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        scale *= 2;
    }
    // Dividing by the weights used restores the 0..1 range: three octaves weigh 0.5 + 0.25 + 0.125
    // = 0.875. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // Only ASCII letters change, whatever the locale; other bytes stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
    }
    return text;
}

std::string TexturePath(const std::string& name) { return "base/shr/graphics/textures/" + Lower(name) + ".dds"; }

void AddTexture(CAssetSet& set, const std::string& name, const Image& image, Platform::Gfx::Format format) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed encoding throws before the set is touched, so no partial entry is left.
    if (Platform::Failed(Platform::Gfx::EncodeDds(image, format, 0, &bytes, &error))) {
        throw CAssetError(TexturePath(name) + ": " + error);
    }
    set.Add(TexturePath(name), std::move(bytes));
}

// Unlike AddTexture, the path is used as given, without folder, extension or lower-casing.
void AddPng(CAssetSet& set, const std::string& path, const Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (Platform::Failed(Platform::Gfx::EncodePng(image, &bytes, &error))) throw CAssetError(path + ": " + error);
    set.Add(path, std::move(bytes));
}

void AddBmp(CAssetSet& set, const std::string& path, const Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (Platform::Failed(Platform::Gfx::EncodeBmp(image, &bytes, &error))) throw CAssetError(path + ": " + error);
    set.Add(path, std::move(bytes));
}

}  // namespace AssetGen
