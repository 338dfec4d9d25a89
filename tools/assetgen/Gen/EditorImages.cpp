// The editor's pictures: the frame of map previews and the terrain brushes.

#include <cmath>

#include "Paint.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

// The map preview is a 130 x 130 picture placed at (32, 25) of this frame.
constexpr uint32_t kEiFrameWidth = 194, kEiFrameHeight = 190;
constexpr uint32_t kEiMapX = 32, kEiMapY = 25, kEiMapSize = 130;

Image EiPreviewFrame() {
    Image image = Canvas(kEiFrameWidth, kEiFrameHeight, Rgba8{0, 0, 0, 255});
    const Rgba8 paper{222, 204, 160, 255}, stain{176, 148, 102, 255}, ink{72, 52, 34, 255};
    for (uint32_t y = 0; y < kEiFrameHeight; ++y) {
        for (uint32_t x = 0; x < kEiFrameWidth; ++x) {
            // Parchment, darker towards its edges.
            const float edge = std::min({float(x), float(y), float(kEiFrameWidth - 1 - x), float(kEiFrameHeight - 1 - y)});
            const float noise = Fractal(float(x) / 24, float(y) / 24, 11, 4);
            // The stain weight adds two parts: up to 0.5 at the very edge, gone 10 pixels in, and
            // the noise, which mottles the whole sheet.
            Rgba8 c = Mix(paper, stain, 0.6f * noise + 0.5f * (1 - SmoothStep(0, 10, edge)));
            if (edge < 2) c = ink;
            // The map's place: a dark well with a double ink border.
            const bool inX = x >= kEiMapX - 3 && x < kEiMapX + kEiMapSize + 3;
            const bool inY = y >= kEiMapY - 3 && y < kEiMapY + kEiMapSize + 3;
            if (inX && inY) {
                // Distance to the nearer side of the map's square grown by 3 pixels. The unsigned
                // subtractions cannot wrap because inX and inY hold: x = 29 and x = 164 both give
                // 0, and the map's first column, x = 32, gives 3.
                const uint32_t dx = std::min(x - (kEiMapX - 3), kEiMapX + kEiMapSize + 2 - x);
                const uint32_t dy = std::min(y - (kEiMapY - 3), kEiMapY + kEiMapSize + 2 - y);
                const uint32_t d = std::min(dx, dy);
                c = d == 0 || d == 2 ? ink : (d == 1 ? paper : Rgba8{40, 34, 28, 255});
            }
            Put(image, x, y, c);
        }
    }
    // A compass mark below the map.
    const float cx = float(kEiMapX + kEiMapSize / 2), cy = float(kEiMapY + kEiMapSize + 14);
    // Four arms a quarter turn apart around (97, 169). Reaching 8 pixels, they span rows 161 to
    // 177, clear of the map's border, which ends at row 157, and inside the picture.
    for (int arm = 0; arm < 4; ++arm) {
        const float angle = float(arm) * 1.5707963f;
        // Quarter-pixel steps leave no gaps after rounding; repeated pixels just get the same ink.
        for (float d = 0; d <= 8; d += 0.25f) {
            Put(image, uint32_t(std::lround(cx + std::cos(angle) * d)), uint32_t(std::lround(cy + std::sin(angle) * d)), ink);
        }
    }
    return image;
}

// An 8-bit brush: palette entry i is grey i, index 0 (black) is full
// strength, 255 (white) none.
Image EiBrush(uint32_t size, float (*strength)(float u, float v)) {
    Image image;
    image.width = size;
    image.height = size;
    image.bitsPerPixel = 8;
    for (uint32_t i = 0; i < 256; ++i) image.palette.push_back(Rgba8{uint8_t(i), uint8_t(i), uint8_t(i), 255});
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Pixel centres map into -1..1 symmetrically: at size 64 the first is -0.984 and the
            // last 0.984.
            const float u = (float(x) + 0.5f) / float(size) * 2 - 1, v = (float(y) + 0.5f) / float(size) * 2 - 1;
            // Clamping before the inversion keeps the index within 0..255; strength 0.5 gives
            // 127.5, stored as 128.
            image.pixels.push_back(static_cast<uint8_t>(std::lround(255 * (1 - Clamp01(strength(u, v))))));
        }
    }
    return image;
}

float EiRound(float u, float v) { return 1 - SmoothStep(0.94f, 1.0f, std::hypot(u, v)); }
float EiSquare(float, float) { return 1; }
float EiSoft(float u, float v) {
    // Without the clamp the cosine would rise again past radius 1, leaving the corners (radius
    // about 1.39) at a third of full strength.
    const float r = Clamp01(std::hypot(u, v));
    return 0.5f + 0.5f * std::cos(r * 3.14159265f);
}
float EiNoise(float u, float v) {
    // Multiplying by the soft falloff makes the noise fade out at the rim too.
    return EiSoft(u, v) * (0.35f + 0.65f * Fractal((u + 1) * 4, (v + 1) * 4, 23, 3));
}

}  // namespace

void MakeEditorImages(CAssetSet& set) { AddPng(set, "base/shr/mapeditor/defaultmap.png", EiPreviewFrame()); }

void MakeBrushes(CAssetSet& set) {
    const struct {
        const char* name;
        float (*strength)(float, float);
    } brushes[] = {{"round", &EiRound}, {"square", &EiSquare}, {"soft", &EiSoft}, {"noise", &EiNoise}};
    for (const auto& brush : brushes) {
        AddBmp(set, std::string("base/shr/mapeditor/brushes/") + brush.name + ".bmp", EiBrush(64, brush.strength));
    }
}

}  // namespace AssetGen
