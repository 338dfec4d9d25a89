// The pictures of the editor's window resources: the toolbar strips (one
// 24-pixel picture per button, in button order, on magenta, the colour the
// toolbars take as transparent), the tree images, the cursors, the icon and
// the splash.  Their sizes are those the resources declare.

#include <cmath>
#include <string>

#include "Paint.h"
#include "Platform/Win/Resources/ResourceTables.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

constexpr Rgba8 kRiMagenta{255, 0, 255, 255};
constexpr Rgba8 kRiClear{0, 0, 0, 0};
constexpr Rgba8 kRiInk{24, 24, 32, 255};
constexpr Rgba8 kRiWhite{255, 255, 255, 255};

std::string RiPath(const char* file) { return std::string(Platform::Win::Resources::kImageFolder) + file; }

// A colour of its own for each of `count` pictures, round the colour wheel.
Rgba8 RiHue(uint32_t index, uint32_t count) {
    const float h = 6.0f * float(index) / float(count);
    const float x = 1 - std::fabs(std::fmod(h, 2.0f) - 1);
    float r = 0, g = 0, b = 0;
    switch (int(h)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    const auto channel = [](float v) { return uint8_t(std::lround(40 + 170 * v)); };
    return Rgba8{channel(r), channel(g), channel(b), 255};
}

// A strip of `count` square pictures: each a framed shape of its own colour
// with a mark that tells it from its neighbours (1 to 4 dots, a bar).
Image RiStrip(uint32_t count, uint32_t size, uint32_t seed) {
    Image image = Canvas(count * size, size, kRiMagenta);
    for (uint32_t i = 0; i < count; ++i) {
        const Rgba8 fill = RiHue((i * 7 + seed) % count, count);
        const uint32_t left = i * size;
        const uint32_t inset = size / 8;
        const bool round = (i + seed) % 2 == 0;
        const float c = float(size) / 2 - 0.5f;
        const float radius = float(size) / 2 - float(inset);
        for (uint32_t y = inset; y < size - inset; ++y) {
            for (uint32_t x = inset; x < size - inset; ++x) {
                const float d = round ? std::hypot(float(x) - c, float(y) - c)
                                      : std::max(std::fabs(float(x) - c), std::fabs(float(y) - c));
                if (d > radius) continue;
                Put(image, left + x, y, d > radius - 1.25f ? kRiInk : Mix(fill, kRiWhite, 0.35f * (1 - float(y) / float(size))));
            }
        }
        const uint32_t dots = i % 4 + 1;
        for (uint32_t dot = 0; dot < dots; ++dot) {
            const uint32_t dx = left + size / 2 - dots + dot * 2;
            Put(image, dx, size / 2, kRiInk);
            Put(image, dx, size / 2 + 1, kRiInk);
        }
        if ((i / 4) % 2 == 1) {
            for (uint32_t x = size / 3; x < size - size / 3; ++x) Put(image, left + x, size / 2 + 4, kRiInk);
        }
    }
    return image;
}

// An arrow pointer with its tip at the hot spot (0, 0), or a cross whose
// centre is the hot spot (16, 16); `variant` marks the cursors apart.
Image RiCursor(bool arrow, uint32_t variant) {
    Image image = Canvas(32, 32, kRiClear);
    const Rgba8 mark = RiHue(variant, 6);
    if (arrow) {
        for (uint32_t y = 0; y < 20; ++y) {
            for (uint32_t x = 0; x <= y / 2 + y / 4 && x < 16; ++x) {
                const bool edge = x == 0 || x == y / 2 + y / 4 || y == 19;
                Put(image, x, y, edge ? kRiInk : kRiWhite);
            }
        }
        for (uint32_t y = 22; y < 30; ++y) {
            for (uint32_t x = 10; x < 18; ++x) Put(image, x, y, (x + y) % 3 == variant % 3 ? kRiInk : mark);
        }
    } else {
        for (uint32_t i = 2; i < 31; ++i) {
            if (i >= 14 && i <= 18) continue;
            for (int w = -1; w <= 1; ++w) {
                Put(image, i, uint32_t(16 + w), w == 0 ? kRiInk : kRiWhite);
                Put(image, uint32_t(16 + w), i, w == 0 ? kRiInk : kRiWhite);
            }
        }
        Put(image, 16, 16, kRiInk);
        for (uint32_t y = 22; y < 29; ++y) {
            for (uint32_t x = 22; x < 29; ++x) Put(image, x, y, (x + y) % 3 == variant % 3 ? kRiInk : mark);
        }
    }
    return image;
}

// The editor's icon: a keep on a green hill under a blue sky.
Image RiIcon() {
    Image image = Canvas(32, 32, Rgba8{92, 148, 214, 255});
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float hill = 24 - 5 * std::cos((float(x) - 16) / 11);
            if (float(y) >= hill) Put(image, x, y, Rgba8{62, 138, 58, 255});
            const bool wall = x >= 10 && x < 22 && y >= 10 && y < 24;
            const bool merlon = y >= 7 && y < 10 && (x == 10 || x == 11 || x == 15 || x == 16 || x == 20 || x == 21);
            if (wall || merlon) Put(image, x, y, Rgba8{168, 160, 146, 255});
            if (x >= 14 && x < 18 && y >= 17 && y < 24) Put(image, x, y, Rgba8{70, 48, 30, 255});
        }
    }
    return image;
}

// The splash: a dusk sky over rolling hills, with a dark title band.
Image RiSplash(uint32_t width, uint32_t height) {
    Image image = Canvas(width, height, kRiInk);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float t = float(y) / float(height);
            Rgba8 c = Mix(Rgba8{38, 52, 110, 255}, Rgba8{236, 168, 96, 255}, t * 1.4f);
            const float hills = float(height) * 0.62f + 18 * std::sin(float(x) / 37) + 10 * Fractal(float(x) / 40, 0, 31, 3);
            if (float(y) > hills) c = Mix(Rgba8{54, 92, 44, 255}, Rgba8{24, 46, 22, 255}, (float(y) - hills) / 80);
            if (y >= height / 8 && y < height / 8 + 40) c = Mix(c, kRiInk, 0.7f);
            Put(image, x, y, c);
        }
    }
    return image;
}

// The map-info wizard's pictures: the header's emblem (a map with a pin) and
// the tall watermark of its first and last pages (the splash's dusk hills).
Image RiWizardHeader(uint32_t size) {
    Image image = Canvas(size, size, kRiWhite);
    for (uint32_t y = 4; y < size - 4; ++y) {
        for (uint32_t x = 4; x < size - 4; ++x) {
            const bool edge = x == 4 || y == 4 || x == size - 5 || y == size - 5;
            const float wave = 3 * std::sin(float(x) / 5);
            Put(image, x, y, edge ? kRiInk : (float(y) > size / 2 + wave ? Rgba8{96, 160, 82, 255} : Rgba8{120, 170, 220, 255}));
        }
    }
    for (uint32_t y = 10; y < 22; ++y) {
        for (uint32_t x = 22; x < 28; ++x) Put(image, x, y, Rgba8{200, 40, 40, 255});
    }
    return image;
}

}  // namespace

void MakeResourceImages(CAssetSet& set) {
    AddPng(set, RiPath("toolbar_main.png"), RiStrip(17, 24, 0));
    AddPng(set, RiPath("toolbar_tools.png"), RiStrip(15, 24, 3));
    AddPng(set, RiPath("tree_images.png"), RiStrip(6, 16, 5));
    AddPng(set, RiPath("editor_icon.png"), RiIcon());
    AddPng(set, RiPath("splash.png"), RiSplash(400, 300));
    AddPng(set, RiPath("wizard_header.png"), RiWizardHeader(49));
    AddPng(set, RiPath("wizard_watermark.png"), RiSplash(164, 314));
    // Hot spot (0, 0): the arrows; (16, 16): the crosses.
    const struct {
        const char* file;
        bool arrow;
    } cursors[] = {{"cursor_226.png", true},  {"cursor_227.png", false}, {"cursor_228.png", false},
                   {"cursor_229.png", true},  {"cursor_230.png", false}, {"cursor_336.png", false}};
    uint32_t variant = 0;
    for (const auto& cursor : cursors) AddPng(set, RiPath(cursor.file), RiCursor(cursor.arrow, variant++));
}

}  // namespace AssetGen
