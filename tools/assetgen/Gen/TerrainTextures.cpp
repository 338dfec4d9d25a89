// The terrain's textures: for every terrain type of the sample terrain
// files its base texture (the type's colour with a little grain), its bump
// texture (a gentle normal map) and its own transitions atlas; the standard
// atlas "Transitions01", the flat "BumpNone" and the paving "Parvement".
//
// A transitions atlas holds 4 x 4 tiles, one per corner mask (column =
// mask & 3, row = mask >> 2; 8 is the corner at the cell's low x and low y,
// 4 low y high x, 1 high y low x, 2 both high).  Within a tile the cell's
// low y lies at the bottom, as the terrain regions map it.  Its alpha is
// how much of the cell the masked corners cover.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Paint.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

constexpr uint32_t kTileSide = 32;
constexpr uint32_t kAtlasSide = 4 * kTileSide;

struct STerrainTextureNames {
    std::string Base, Bump, Transitions;
    Rgba8 Colour{128, 128, 128, 255};
};

// The text between <tag> and </tag> in [from, to), or empty.
std::string TtTag(const std::string& text, size_t from, size_t to, const std::string& tag) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const size_t a = text.find(open, from);
    if (a == std::string::npos || a >= to) return "";
    const size_t b = text.find(close, a);
    if (b == std::string::npos || b > to) return "";
    std::string value = text.substr(a + open.size(), b - a - open.size());
    const size_t first = value.find_first_not_of(" \t\r\n");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : value.substr(first, last - first + 1);
}

uint8_t TtByte(const std::string& text) {
    try {
        return static_cast<uint8_t>(std::clamp(std::stoi(text), 0, 255));
    } catch (...) {
        return 128;
    }
}

// Every terrain type's texture names and colour, from the terrain files in
// the set.
std::vector<STerrainTextureNames> TtTypes(const CAssetSet& set) {
    std::vector<STerrainTextureNames> types;
    for (const char* path : {"base/shr/config/terrain.xml", "base/shr/config/terrainex.xml"}) {
        const auto it = set.Files().find(path);
        if (it == set.Files().end()) continue;
        const std::string text(it->second.Bytes.begin(), it->second.Bytes.end());
        for (size_t at = text.find("<TerrainType"); at != std::string::npos; at = text.find("<TerrainType", at + 1)) {
            size_t end = text.find("</TerrainType>", at);
            if (end == std::string::npos) end = text.size();
            STerrainTextureNames names;
            names.Base = TtTag(text, at, end, "BaseTexture");
            names.Bump = TtTag(text, at, end, "BaseBumpTexture");
            names.Transitions = TtTag(text, at, end, "TransitionsTexture");
            const size_t colour = text.find("<Color>", at);
            if (colour != std::string::npos && colour < end) {
                const size_t colourEnd = text.find("</Color>", colour);
                names.Colour = Rgba8{TtByte(TtTag(text, colour, colourEnd, "R")),
                                     TtByte(TtTag(text, colour, colourEnd, "G")),
                                     TtByte(TtTag(text, colour, colourEnd, "B")), 255};
            }
            types.push_back(names);
        }
    }
    return types;
}

uint32_t TtSeed(const std::string& name) {
    uint32_t seed = 2166136261u;
    for (char c : name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
    return seed;
}

Image TtBase(Rgba8 colour, uint32_t seed) {
    Image image = Canvas(64, 64, colour);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float grain = Fractal(float(x) / 8, float(y) / 8, seed, 3) - 0.5f;
            const Rgba8 shade = grain < 0 ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 255, 255};
            Put(image, x, y, Mix(colour, shade, std::fabs(grain) * 0.3f));
        }
    }
    return image;
}

// A normal map of a gently rolling surface: x and y of the normal in red and
// green around 128, z in blue.
Image TtBump(uint32_t seed) {
    Image image = Canvas(64, 64, Rgba8{128, 128, 255, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float h = Fractal(float(x) / 8, float(y) / 8, seed, 3);
            const float dx = Fractal(float(x + 1) / 8, float(y) / 8, seed, 3) - h;
            const float dy = Fractal(float(x) / 8, float(y + 1) / 8, seed, 3) - h;
            const float nx = -dx * 4, ny = -dy * 4, length = std::sqrt(nx * nx + ny * ny + 1);
            Put(image, x, y,
                Rgba8{uint8_t(std::lround((nx / length * 0.5f + 0.5f) * 255)),
                      uint8_t(std::lround((ny / length * 0.5f + 0.5f) * 255)),
                      uint8_t(std::lround((1 / length * 0.5f + 0.5f) * 255)), 255});
        }
    }
    return image;
}

// An atlas: `tint` in the colour (grey 128 leaves the base as it is), the
// cover of the masked corners in the alpha, its edge broken up by noise when
// `ragged`.
Image TtAtlas(Rgba8 tint, bool ragged, uint32_t seed) {
    Image image = Canvas(kAtlasSide, kAtlasSide, Rgba8{0, 0, 0, 0});
    for (uint32_t mask = 0; mask < 16; ++mask) {
        const uint32_t tx = (mask & 3) * kTileSide, ty = (mask >> 2) * kTileSide;
        const float c8 = (mask & 8) ? 1.0f : 0.0f, c4 = (mask & 4) ? 1.0f : 0.0f;
        const float c1 = (mask & 1) ? 1.0f : 0.0f, c2 = (mask & 2) ? 1.0f : 0.0f;
        for (uint32_t py = 0; py < kTileSide; ++py) {
            for (uint32_t px = 0; px < kTileSide; ++px) {
                const float fx = (float(px) + 0.5f) / kTileSide;
                const float fy = 1.0f - (float(py) + 0.5f) / kTileSide;  // the cell's low y at the bottom
                const float low = c8 + (c4 - c8) * fx, high = c1 + (c2 - c1) * fx;
                float cover = low + (high - low) * fy;
                if (ragged && cover > 0.0f && cover < 1.0f)
                    cover += (Fractal(float(px) / 6, float(py) / 6, seed + mask, 2) - 0.5f) * 0.3f;
                const float alpha = SmoothStep(0.35f, 0.65f, cover);
                Put(image, tx + px, ty + py, WithAlpha(tint, alpha));
            }
        }
    }
    return image;
}

// Grey stones in a running bond with darker joints.
Image TtParvement() {
    Image image = Canvas(64, 64, Rgba8{150, 146, 138, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        const uint32_t row = y / 16;
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t shifted = x + (row % 2) * 16;
            const bool joint = y % 16 == 0 || shifted % 32 == 0;
            const float grain = Fractal(float(x) / 6, float(y) / 6, 77, 2);
            Put(image, x, y,
                joint ? Rgba8{80, 78, 74, 255} : Mix(Rgba8{135, 131, 124, 255}, Rgba8{175, 171, 163, 255}, grain));
        }
    }
    return image;
}

}  // namespace

void MakeTerrainTextures(CAssetSet& set) {
    using Platform::Gfx::FMT_A8R8G8B8;
    std::set<std::string> made;
    auto add = [&](const std::string& name, const Image& image) {
        if (name.empty() || !made.insert(Lower(name)).second) return;
        AddTexture(set, name, image, FMT_A8R8G8B8);
    };
    add("Transitions01", TtAtlas(Rgba8{128, 128, 128, 255}, false, 0));
    add("BumpNone", Canvas(4, 4, Rgba8{128, 128, 255, 255}));
    add("Parvement", TtParvement());
    for (const STerrainTextureNames& type : TtTypes(set)) {
        const uint32_t seed = TtSeed(type.Base);
        add(type.Base, TtBase(type.Colour, seed));
        add(type.Bump, TtBump(seed + 1));
        add(type.Transitions, TtAtlas(Mix(Rgba8{128, 128, 128, 255}, type.Colour, 0.25f), true, seed + 2));
    }
}

}  // namespace AssetGen
