#pragma once
// Drawing helpers of the recipes: canvases, colour mixing, smooth value
// noise from fixed seeds, and adding pictures to the set through the image
// writers.  Every value depends only on its arguments.

#include <cstdint>
#include <string>

#include "AssetSet.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Types.h"

namespace AssetGen {

using Platform::Gfx::Image;
using Platform::Gfx::Rgba8;

Image Canvas(uint32_t width, uint32_t height, Rgba8 fill);
// Every pixel between `dark` and `light` by the fractal noise of (x / cellX,
// y / cellY); opaque.
Image NoiseCanvas(uint32_t width, uint32_t height, Rgba8 dark, Rgba8 light, float cellX, float cellY, uint32_t seed,
                  int octaves);
void Put(Image& image, uint32_t x, uint32_t y, Rgba8 colour);
// a + (b - a) * t per channel, t clamped to 0..1, rounded.
Rgba8 Mix(Rgba8 a, Rgba8 b, float t);
Rgba8 WithAlpha(Rgba8 colour, float alpha);

float Clamp01(float x);
float SmoothStep(float edge0, float edge1, float x);
// A value in 0..1 for each lattice point.
float Hash01(int32_t x, int32_t y, uint32_t seed);
// Smoothly interpolated lattice noise in 0..1 (one lattice cell per unit).
float ValueNoise(float x, float y, uint32_t seed);
// Octaves of value noise, halving in size and weight, in 0..1.
float Fractal(float x, float y, uint32_t seed, int octaves);

std::string Lower(std::string text);

// "base/shr/graphics/textures/<name>.dds" (name lower-cased, '\' as '/').
std::string TexturePath(const std::string& name);
// Writes the texture with its full mip chain; throws CAssetError on failure.
// A building's atlas: walls on the left half (plaster between timbers over
// a stone base), roof on the right half (courses of tiles or slates).
Image BuildingAtlas(Rgba8 plaster, Rgba8 timber, Rgba8 roofLight, Rgba8 roofDark, uint32_t seed);

// Paints the square of `size` pixels whose left column is `left`: each
// pixel takes colourAt(dx, dy), its centre's place in -1..1 across the
// square.
template <class F>
void PaintSquare(Image& image, uint32_t left, uint32_t size, F&& colourAt) {
    const float half = static_cast<float>(size) / 2.0f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x)
            Put(image, left + x, y, colourAt((x + 0.5f) / half - 1.0f, (y + 0.5f) / half - 1.0f));
    }
}

void AddTexture(CAssetSet& set, const std::string& name, const Image& image, Platform::Gfx::Format format);
void AddPng(CAssetSet& set, const std::string& path, const Image& image);
void AddBmp(CAssetSet& set, const std::string& path, const Image& image);

}  // namespace AssetGen
