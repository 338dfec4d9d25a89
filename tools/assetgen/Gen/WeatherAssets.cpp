// The weather's pictures and its rain-drop model: the snowflake, the bolt
// pieces of the lightning (two fork pieces, two pieces leaning one way and
// two the other, in the order the bolt picks its groups by index), the rain
// streaks, the splash sheet "RainDrops" (its left half the ring a drop
// makes on water, its right half the crown it throws up from the ground)
// and "XD_Raindrop", the ground splash's crown: five vertices and four
// triangles, the centre first, standing upright in x-z.

#include <algorithm>
#include <cmath>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using Platform::Gfx::FMT_DXT1;
using Platform::Gfx::FMT_DXT5;

constexpr float kWaPi = 3.14159265358979f;

// A soft six-armed white flake on a clear ground.
Image WaSnowflake() {
    Image image = Canvas(16, 16, Rgba8{255, 255, 255, 0});
    PaintSquare(image, 0, 16, [](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy);
        const float arms = 0.5f + 0.5f * std::cos(6.0f * std::atan2(dy, dx));
        const float a = Clamp01(1.0f - r) * (0.55f + 0.45f * arms) + Clamp01(1.0f - 3.0f * r);
        return WithAlpha(Rgba8{255, 255, 255, 255}, Clamp01(a));
    });
    return image;
}

// A bolt piece: a jagged glowing stroke from the top edge to the bottom
// edge on black (the bolt is added to what is behind it), drifting by
// `lean` of the width from top to bottom; a fork piece throws a second,
// fainter branch off to the side half way down.
Image WaBolt(uint32_t width, uint32_t height, float lean, bool fork, uint32_t seed) {
    Image image = Canvas(width, height, Rgba8{0, 0, 0, 255});
    std::vector<float> light(size_t{width} * height, 0.0f);
    const auto stroke = [&](float x0, float y0, float x1, float y1, float strength) {
        const int steps = static_cast<int>(height) * 2;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float jag = (ValueNoise(t * 9.0f, 0.5f, seed) - 0.5f) * 0.25f * static_cast<float>(width);
            const float cx = x0 + (x1 - x0) * t + jag, cy = y0 + (y1 - y0) * t;
            for (uint32_t y = 0; y < height; ++y) {
                if (std::fabs(static_cast<float>(y) + 0.5f - cy) > 1.0f) continue;
                for (uint32_t x = 0; x < width; ++x) {
                    const float d = std::fabs(static_cast<float>(x) + 0.5f - cx);
                    float& at = light[size_t{y} * width + x];
                    at = std::max(at, strength * (Clamp01(1.0f - d / 1.5f) + 0.5f * Clamp01(1.0f - d / 5.0f)));
                }
            }
        }
    };
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float top = w * (0.5f - lean / 2.0f), bottom = w * (0.5f + lean / 2.0f);
    stroke(top, 0.0f, bottom, h, 1.0f);
    if (fork) stroke((top + bottom) / 2.0f, h / 2.0f, w * 0.9f, h, 0.6f);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float l = Clamp01(light[size_t{y} * width + x]);
            Put(image, x, y, Mix(Rgba8{0, 0, 0, 255}, Rgba8{225, 230, 255, 255}, l));
        }
    }
    return image;
}

// Thin falling streaks, faint and bluish, on a clear ground.
Image WaRainStreaks() {
    Image image = Canvas(64, 64, Rgba8{200, 210, 230, 0});
    for (uint32_t x = 0; x < 64; ++x) {
        if (Hash01(static_cast<int32_t>(x), 0, 61) > 0.3f) continue;
        const float start = Hash01(static_cast<int32_t>(x), 1, 61) * 64.0f;
        const float length = 10.0f + 14.0f * Hash01(static_cast<int32_t>(x), 2, 61);
        for (uint32_t y = 0; y < 64; ++y) {
            const float along = std::fmod(static_cast<float>(y) - start + 64.0f, 64.0f);
            if (along < length) Put(image, x, y, WithAlpha(Rgba8{200, 210, 230, 255}, 0.6f * (1.0f - along / length)));
        }
    }
    return image;
}

// The splash sheet: a ring on the left half, a crown of rising drops on the
// right half (v = 1 at its foot).
Image WaRainDrops() {
    const Rgba8 drop{215, 225, 240, 255};
    Image image = Canvas(128, 64, WithAlpha(drop, 0.0f));
    PaintSquare(image, 0, 64, [&](float dx, float dy) {
        const float ring = Clamp01(1.0f - std::fabs(std::sqrt(dx * dx + dy * dy) - 0.75f) / 0.15f);
        return WithAlpha(drop, 0.9f * ring);
    });
    // Five sprays fanning out from the foot (dy = 1) upwards.
    PaintSquare(image, 64, 64, [&](float dx, float dy) {
        const float up = (1.0f - dy) / 2.0f;
        float a = 0.0f;
        for (int spray = -2; spray <= 2; ++spray) {
            const float across = dx - std::sin(static_cast<float>(spray) * kWaPi / 10.0f) * up;
            a = std::max(a, Clamp01(1.0f - std::fabs(across) / 0.12f) * Clamp01(1.0f - up));
        }
        return WithAlpha(drop, a);
    });
    return image;
}

Platform::Kit::Clump* WaRaindropModel() {
    using Platform::Kit::Clump;
    Clump* clump = Clump::Create();
    Platform::Kit::Frame* root = MakeFrame("XD_Raindrop", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder crown;
    const int material = crown.AddMaterial("RainDrops");
    const Vec3 facing{0, -1, 0};
    // Unit size: the splash shader scales and places each one.  The right
    // half of "RainDrops", v = 1 at the foot.
    const int centre = crown.AddVertex({0, 0, 0.5f}, facing, {0.75f, 0.5f});
    const int corners[4] = {crown.AddVertex({-1, 0, 0}, facing, {0.5f, 1.0f}),
                            crown.AddVertex({1, 0, 0}, facing, {1.0f, 1.0f}),
                            crown.AddVertex({1, 0, 1}, facing, {1.0f, 0.0f}),
                            crown.AddVertex({-1, 0, 1}, facing, {0.5f, 0.0f})};
    for (int i = 0; i < 4; ++i) crown.AddTriangle(centre, corners[i], corners[(i + 1) % 4], material);
    AddAtomic(clump, root, crown.Build());
    return clump;
}

}  // namespace

void MakeWeatherAssets(CAssetSet& set) {
    AddTexture(set, "FX_Snowflake01", WaSnowflake(), FMT_DXT5);
    // Groups by index: 0-1 forks, 2-3 leaning left, 4 and up leaning right.
    AddTexture(set, "FX_Lightning01", WaBolt(64, 128, 0.2f, true, 101), FMT_DXT1);
    AddTexture(set, "FX_Lightning02", WaBolt(64, 128, -0.2f, true, 102), FMT_DXT1);
    AddTexture(set, "FX_Lightning03", WaBolt(32, 128, -0.4f, false, 103), FMT_DXT1);
    AddTexture(set, "FX_Lightning04", WaBolt(32, 64, -0.3f, false, 104), FMT_DXT1);
    AddTexture(set, "FX_Lightning05", WaBolt(32, 128, 0.4f, false, 105), FMT_DXT1);
    AddTexture(set, "FX_Lightning06", WaBolt(32, 64, 0.3f, false, 106), FMT_DXT1);
    AddTexture(set, "FX_Raindrop01", WaRainStreaks(), FMT_DXT5);
    AddTexture(set, "RainDrops", WaRainDrops(), FMT_DXT5);
    const CModelKit kit;
    AddModel(set, "XD_Raindrop", WaRaindropModel());
}

}  // namespace AssetGen
