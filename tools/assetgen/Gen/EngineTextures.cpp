// The static textures the engine's texture manager registers at start-up:
// the selection rings under units and heroes, the build-aid area and the
// shore-wave foam; the sky's clouds and sun; the road textures of the
// climate zones, the border pins' texture and the clutter texture.

#include <cmath>
#include <cstdio>
#include <vector>

#include "Paint.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

// A ring of `colour` between radii (in texels from the centre), soft by one
// texel at each side, on transparent black.
Image EtRing(uint32_t size, float inner, float outer, Rgba8 colour, float glow) {
    Image image = Canvas(size, size, Rgba8{0, 0, 0, 0});
    const float centre = (float(size) - 1) * 0.5f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float r = std::hypot(float(x) - centre, float(y) - centre);
            const float band = SmoothStep(inner - 1, inner, r) * (1 - SmoothStep(outer, outer + 1, r));
            // A faint glow inside the ring.
            const float halo = glow * SmoothStep(inner * 0.6f, inner, r) * (1 - SmoothStep(inner, outer, r));
            const float alpha = Clamp01(band + halo);
            if (alpha > 0) Put(image, x, y, WithAlpha(colour, alpha));
        }
    }
    return image;
}

Image EtHeroRing() {
    Image image = EtRing(64, 25, 29.5f, Rgba8{255, 214, 96, 255}, 0.25f);
    // Eight marks around the ring point outwards.
    const float centre = 31.5f;
    for (int mark = 0; mark < 8; ++mark) {
        const float angle = float(mark) * 0.785398163f;
        for (float d = 18; d <= 24; d += 0.25f) {
            const float x = centre + std::cos(angle) * d, y = centre + std::sin(angle) * d;
            Put(image, uint32_t(std::lround(x)), uint32_t(std::lround(y)), Rgba8{255, 240, 180, 230});
        }
    }
    return image;
}

// A grid of squares with bright edges over a faint fill: the area a
// building will take.
Image EtBuildAidArea() {
    Image image = Canvas(64, 64, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t gx = x % 16, gy = y % 16;
            const bool line = gx == 0 || gx == 15 || gy == 0 || gy == 15;
            const float fill = 0.18f + 0.06f * Fractal(float(x) / 16, float(y) / 16, 7, 2);
            Put(image, x, y, line ? Rgba8{140, 255, 140, 200} : WithAlpha(Rgba8{60, 200, 80, 255}, fill));
        }
    }
    return image;
}

// Foam along the shore: opaque white at the wave's crest (v about 0.3),
// fading out towards both sides, broken up by noise along u.
Image EtShoreWave() {
    Image image = Canvas(128, 32, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 32; ++y) {
        const float v = (float(y) + 0.5f) / 32;
        const float crest = SmoothStep(0.05f, 0.3f, v) * (1 - SmoothStep(0.3f, 0.95f, v));
        for (uint32_t x = 0; x < 128; ++x) {
            const float foam = Fractal(float(x) / 16, float(y) / 8, 31, 3);
            const float alpha = Clamp01(crest * (0.55f + 0.7f * foam));
            const Rgba8 colour = Mix(Rgba8{190, 220, 230, 255}, Rgba8{255, 255, 255, 255}, foam);
            Put(image, x, y, WithAlpha(colour, alpha));
        }
    }
    return image;
}

// Value noise that repeats every `period` lattice cells.
float EtTiledNoise(float x, float y, int32_t period, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const auto at = [&](int32_t cx, int32_t cy) {
        return Hash01(((cx % period) + period) % period, ((cy % period) + period) % period, seed);
    };
    const float tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Clouds that tile: grey density in every channel (the sky reads red),
// octaves of tiling noise, contrasted so that clear sky shows between
// them.
Image EtClouds() {
    constexpr uint32_t kSize = 256;
    Image image = Canvas(kSize, kSize, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            float sum = 0, weight = 0.5f, total = 0;
            int32_t period = 4;
            for (int octave = 0; octave < 5; ++octave) {
                const float scale = float(period) / float(kSize);
                sum += EtTiledNoise(float(x) * scale, float(y) * scale, period, 47u + uint32_t(octave) * 13u) * weight;
                total += weight;
                weight *= 0.5f;
                period *= 2;
            }
            const float density = SmoothStep(0.35f, 0.75f, sum / total);
            const uint8_t v = static_cast<uint8_t>(density * 255.0f + 0.5f);
            Put(image, x, y, Rgba8{v, v, v, 255});
        }
    }
    return image;
}

// The sun: a white-yellow disc with a soft glow around it, on transparent
// black.
Image EtSun() {
    constexpr uint32_t kSize = 64;
    Image image = Canvas(kSize, kSize, Rgba8{0, 0, 0, 0});
    const float centre = (float(kSize) - 1) * 0.5f;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const float r = std::hypot(float(x) - centre, float(y) - centre) / centre;
            const float disc = 1 - SmoothStep(0.18f, 0.24f, r);
            const float glow = 0.45f * (1 - SmoothStep(0.2f, 0.95f, r));
            const float alpha = Clamp01(disc + glow);
            if (alpha > 0) Put(image, x, y, WithAlpha(Mix(Rgba8{255, 220, 150, 255}, Rgba8{255, 252, 235, 255}, disc), alpha));
        }
    }
    return image;
}

// A tiling normal map of ripples: the slopes of a sum of sine waves whose
// periods divide the image, shifted by `phase` (0..1, one cycle), stored as
// x, y, z in red, green and blue around 128.
Image EtWaterNormals(uint32_t size, float phase, uint32_t seed) {
    Image image = Canvas(size, size, Rgba8{128, 128, 255, 255});
    constexpr float kTau = 6.2831853f;
    struct Wave {
        float kx, ky, amplitude, offset;
    };
    std::vector<Wave> waves;
    for (uint32_t i = 0; i < 4; ++i) {
        const float kx = float(1 + (seed + i * 3) % 4), ky = float(int((seed + i * 5) % 5) - 2);
        waves.push_back({kx, ky, 0.35f / float(i + 1), Hash01(int32_t(i), 7, seed)});
    }
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            float dx = 0, dy = 0;
            for (const Wave& w : waves) {
                const float c = std::cos(kTau * (w.kx * u + w.ky * v + w.offset + phase)) * w.amplitude;
                dx += c * w.kx;
                dy += c * w.ky;
            }
            const float length = std::sqrt(dx * dx + dy * dy + 4.0f);
            const auto byte = [](float n) { return static_cast<uint8_t>(Clamp01(n * 0.5f + 0.5f) * 255.0f + 0.5f); };
            Put(image, x, y, Rgba8{byte(-dx / length), byte(-dy / length), byte(2.0f / length), 255});
        }
    }
    return image;
}

// The foam along the shore: white on a soft band, transparent beyond.
Image EtShoreFoam() {
    Image image = Canvas(128, 32, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 32; ++y) {
        const float v = (float(y) + 0.5f) / 32;
        const float band = 1 - SmoothStep(0.1f, 0.8f, v);
        for (uint32_t x = 0; x < 128; ++x) {
            const float foam = Fractal(float(x) / 8, float(y) / 4, 53, 3);
            Put(image, x, y, WithAlpha(Rgba8{245, 250, 255, 255}, Clamp01(band * (0.3f + foam))));
        }
    }
    return image;
}

// The road textures' mask: the upper half (v 0 .. 0.5) is the body across
// the road, the same all along u (the visible road about as wide as the
// band the logic clears, well inside the strip drawn); the lower half holds the caps, rounded
// ends about the segment's end point (u 0.125, v 0.75): the start cap in u
// 0 .. 0.125, the end cap in u 0.125 .. 0.25.  `inner` and `outer` are
// the band's distances from the middle (0 .. 1 of the half width); a
// border mask draws the band's rim, a body mask all of it.
Image EtRoadMask(float inner, float outer, bool rim) {
    constexpr uint32_t kSize = 256;
    Image image = Canvas(kSize, kSize, Rgba8{255, 255, 255, 0});
    const auto band = [&](float d) {
        const float in = SmoothStep(outer, outer - 0.08f, d);
        return rim ? in * SmoothStep(inner - 0.1f, inner, d) : in;
    };
    for (uint32_t y = 0; y < kSize; ++y) {
        const float v = (float(y) + 0.5f) / kSize;
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = (float(x) + 0.5f) / kSize;
            float d;
            if (v < 0.5f) {
                d = std::abs(v * 4.0f - 1.0f);  // 0 in the middle of the road, 1 at its sides
            } else if (u < 0.25f) {
                // The cap: half a road width (u 0.125) against the whole width (v 0.5).
                const float along = (u - 0.125f) / 0.125f, across = (v - 0.75f) * 4.0f;
                d = std::hypot(along, across);
            } else {
                d = 2.0f;
            }
            const float alpha = Clamp01(band(d) * (0.85f + 0.15f * Fractal(u * 32, v * 32, 61, 2)));
            if (alpha > 0) Put(image, x, y, Rgba8{255, 255, 255, uint8_t(alpha * 255.0f + 0.5f)});
        }
    }
    return image;
}

// Cobbles or packed earth repeating along u.
Image EtRoadColour(Rgba8 dark, Rgba8 light, float cells, uint32_t seed) {
    constexpr uint32_t kSize = 256;
    Image image = Canvas(kSize, kSize, dark);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = float(x) / kSize, v = float(y) / kSize;
            const float stones = EtTiledNoise(u * cells, v * cells, int32_t(cells), seed);
            const float grain = Fractal(u * 64, v * 64, seed + 7, 2);
            Put(image, x, y, Mix(dark, light, Clamp01(0.65f * stones + 0.35f * grain)));
        }
    }
    return image;
}

// The clutter's billboards: grass blades growing up from the bottom row in
// the left half, stalks with blossoms in the right half, on transparent
// black.  The colours are pale so that the blades' tints show.
Image EtClutter() {
    constexpr uint32_t kSize = 256;
    Image image = Canvas(kSize, kSize, Rgba8{0, 0, 0, 0});
    const auto blade = [&](float root, float lean, float height, float width, Rgba8 base, Rgba8 tip, uint32_t minX,
                           uint32_t maxX) {
        for (uint32_t y = 0; y < kSize; ++y) {
            const float up = float(kSize - 1 - y) / float(kSize - 1);  // 0 at the bottom row
            if (up > height) continue;
            const float t = up / height;
            const float centre = root + lean * t * t;
            const float half = width * (1.0f - t) + 0.6f;
            for (uint32_t x = minX; x < maxX; ++x) {
                const float d = std::fabs(float(x) - centre);
                if (d > half) continue;
                Put(image, x, y, Mix(base, tip, t));
            }
        }
    };
    for (int i = 0; i < 22; ++i) {
        const float root = 8.0f + 112.0f * Hash01(i, 1, 91);
        const float lean = (Hash01(i, 2, 91) - 0.5f) * 60.0f;
        const float height = 0.55f + 0.43f * Hash01(i, 3, 91);
        blade(root, lean, height, 2.5f + 2.0f * Hash01(i, 4, 91), Rgba8{150, 190, 120, 255}, Rgba8{225, 240, 190, 255},
              0, kSize / 2);
    }
    for (int i = 0; i < 7; ++i) {
        const float root = 140.0f + 104.0f * Hash01(i, 5, 93);
        const float lean = (Hash01(i, 6, 93) - 0.5f) * 30.0f;
        const float height = 0.5f + 0.35f * Hash01(i, 7, 93);
        blade(root, lean, height, 1.5f, Rgba8{140, 185, 110, 255}, Rgba8{170, 205, 130, 255}, kSize / 2, kSize);
        // The blossom at the stalk's top.
        const float cx = root + lean, cy = float(kSize - 1) - height * float(kSize - 1);
        for (int dy = -9; dy <= 9; ++dy) {
            for (int dx = -9; dx <= 9; ++dx) {
                const float r = std::hypot(float(dx), float(dy));
                const int32_t x = int32_t(cx) + dx, y = int32_t(cy) + dy;
                if (r > 8.5f || x < int32_t(kSize / 2) || x >= int32_t(kSize) || y < 0 || y >= int32_t(kSize)) continue;
                Put(image, uint32_t(x), uint32_t(y), r < 3.0f ? Rgba8{255, 230, 120, 255} : Rgba8{255, 250, 235, 255});
            }
        }
    }
    return image;
}

}  // namespace

void MakeEngineTextures(CAssetSet& set) {
    using namespace Platform::Gfx;
    AddTexture(set, "Selection", EtRing(64, 26, 30, Rgba8{255, 255, 255, 255}, 0.2f), FMT_DXT5);
    AddTexture(set, "Selection_Hero", EtHeroRing(), FMT_DXT5);
    AddTexture(set, "B_BuildAidArea", EtBuildAidArea(), FMT_A8R8G8B8);
    AddTexture(set, "Water/ShoreWave", EtShoreWave(), FMT_DXT5);
    // The water types' textures: the bump animation's frames (one cycle of
    // the ripples), the large normal map, the shore waves' two layers and
    // the base texture the ice is drawn with.
    for (uint32_t frame = 0; frame < 16; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "Water_Bump%04u", frame);
        AddTexture(set, name, EtWaterNormals(64, float(frame) / 16.0f, 3), FMT_A8R8G8B8);
    }
    AddTexture(set, "Water_BumpBig", EtWaterNormals(128, 0.0f, 11), FMT_A8R8G8B8);
    AddTexture(set, "Water_ShoreWave", EtShoreWave(), FMT_DXT5);
    AddTexture(set, "Water_ShoreFoam", EtShoreFoam(), FMT_DXT5);
    AddTexture(set, "D_NE_Cliffs_Set03", NoiseCanvas(64, 64, Rgba8{190, 205, 215, 255}, Rgba8{235, 242, 248, 255}, 8, 8, 17, 3),
               FMT_DXT1);
    AddTexture(set, "clouds2", EtClouds(), FMT_DXT1);
    AddTexture(set, "Sun", EtSun(), FMT_A8R8G8B8);
    // The roads and trails of the climate zones: the body and border sets.
    AddTexture(set, "R_Road", EtRoadColour(Rgba8{112, 100, 88, 255}, Rgba8{178, 168, 150, 255}, 16, 71), FMT_DXT1);
    AddTexture(set, "R_Road_Mask", EtRoadMask(0.0f, 0.4f, false), FMT_A8R8G8B8);
    AddTexture(set, "R_RoadBorder", EtRoadColour(Rgba8{70, 62, 52, 255}, Rgba8{120, 110, 96, 255}, 8, 73), FMT_DXT1);
    AddTexture(set, "R_RoadBorder_Mask", EtRoadMask(0.34f, 0.46f, true), FMT_A8R8G8B8);
    AddTexture(set, "R_Trail", EtRoadColour(Rgba8{120, 92, 60, 255}, Rgba8{160, 128, 88, 255}, 4, 79), FMT_DXT1);
    AddTexture(set, "R_Trail_Mask", EtRoadMask(0.0f, 0.3f, false), FMT_A8R8G8B8);
    AddTexture(set, "R_TrailBorder_Mask", EtRoadMask(0.25f, 0.36f, true), FMT_A8R8G8B8);
    AddTexture(set, "R_Road_Normal", Canvas(4, 4, Rgba8{128, 128, 255, 255}), FMT_A8R8G8B8);
    AddTexture(set, "Clutter_Generic", EtClutter(), FMT_A8R8G8B8);
    AddTexture(set, "XD_BorderPin", NoiseCanvas(16, 16, Rgba8{200, 200, 200, 255}, Rgba8{255, 255, 255, 255}, 4, 4, 83, 2),
               FMT_A8R8G8B8);
}

}  // namespace AssetGen
