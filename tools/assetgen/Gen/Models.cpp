// The static models the engine and the editor name, the sample map's rock,
// fence and flowers, two buildings of the sample entity types with their
// low-detail models, the numbered stock piles of timber and the building
// banners, with every texture they name.
//
// Buildings follow the data's hierarchy conventions: node 199 is where the
// out-stock pile stands, nodes from 300 on are where fires burn; the ground
// patch under each is a decal atomic ("decal=doodad").

#include <cmath>
#include <string>
#include <utility>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Recipes.h"

namespace AssetGen {

// A building's atlas: walls on the left half (plaster between timbers over
// a stone base), roof on the right half (courses of tiles or slates).
Image BuildingAtlas(Rgba8 plaster, Rgba8 timber, Rgba8 roofLight, Rgba8 roofDark, uint32_t seed) {
    Image image = Canvas(256, 256, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            Rgba8 c;
            if (x < 128) {
                const float n = Fractal(float(x) / 8, float(y) / 8, seed, 3);
                if (y >= 208) {
                    const bool joint = y % 16 == 0 || (x + (y / 16) * 8) % 32 == 0;
                    c = joint ? Rgba8{90, 88, 82, 255} : Mix(Rgba8{128, 124, 116, 255}, Rgba8{170, 166, 156, 255}, n);
                } else {
                    const bool beam = x % 64 < 6 || y % 104 < 6 || (x % 64 == (y % 104) * 64 / 104 && y % 104 > 6);
                    c = beam ? Mix(timber, Rgba8{30, 20, 12, 255}, n * 0.4f) : Mix(plaster, Rgba8{255, 250, 235, 255}, n * 0.5f);
                }
            } else {
                const uint32_t row = y / 12;
                const uint32_t column = (x + (row % 2) * 8) / 16;
                const float n = Hash01(int32_t(column), int32_t(row), seed + 1);
                c = y % 12 < 2 ? roofDark : Mix(roofDark, roofLight, 0.5f + 0.5f * n);
            }
            Put(image, x, y, c);
        }
    }
    return image;
}

namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;
using Platform::Gfx::FMT_DXT5;

// ------------------------------------------------------------------ textures

// Planks with dark gaps and a frame: the fallback box.
Image MdCrate() {
    Image image = Canvas(128, 128, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            const float grain = Fractal(float(x) / 4, float(y) / 32, 41, 3);
            Rgba8 c = Mix(Rgba8{150, 104, 58, 255}, Rgba8{196, 150, 92, 255}, grain);
            if (y % 32 == 0 || y % 32 == 31) c = Rgba8{70, 46, 24, 255};
            if (x < 10 || x >= 118 || y < 10 || y >= 118) c = Mix(Rgba8{92, 60, 30, 255}, c, 0.3f);
            Put(image, x, y, c);
        }
    }
    return image;
}

// Latitude and longitude lines over a bright ground: the debug sphere.
Image MdDebugGrid() {
    Image image = Canvas(64, 32, Rgba8{240, 240, 240, 255});
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            if (x % 8 == 0 || y % 8 == 0) Put(image, x, y, Rgba8{220, 30, 200, 255});
        }
    }
    return image;
}

Image MdBark() { return NoiseCanvas(64, 64, Rgba8{52, 38, 26, 255}, Rgba8{120, 96, 70, 255}, 3, 16, 43, 3); }

// Clusters of leaves; the gaps between them are clear.
Image MdLeaves() {
    Image image = Canvas(128, 128, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            const float cover = Fractal(float(x) / 12, float(y) / 12, 47, 4);
            const float shade = Fractal(float(x) / 5, float(y) / 5, 53, 2);
            const Rgba8 green = Mix(Rgba8{34, 82, 26, 255}, Rgba8{110, 160, 60, 255}, shade);
            Put(image, x, y, WithAlpha(green, SmoothStep(0.42f, 0.5f, cover)));
        }
    }
    return image;
}

// Trodden earth fading out towards the edges.
Image MdGroundDecal() {
    Image image = Canvas(128, 128, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            const float u = (float(x) + 0.5f) / 64 - 1, v = (float(y) + 0.5f) / 64 - 1;
            const float edge = std::max(std::fabs(u), std::fabs(v));
            const float n = Fractal(float(x) / 10, float(y) / 10, 59, 4);
            const float alpha = (1 - SmoothStep(0.6f, 1.0f, edge + 0.25f * (n - 0.5f))) * 0.85f;
            Put(image, x, y, WithAlpha(Mix(Rgba8{92, 72, 48, 255}, Rgba8{140, 116, 84, 255}, n), alpha));
        }
    }
    return image;
}

// Weathered grey stone with darker cracks.
Image MdRock() {
    Image image = Canvas(64, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float n = Fractal(float(x) / 6, float(y) / 6, 71, 4);
            const float crack = Fractal(float(x) / 3, float(y) / 12, 73, 2);
            Rgba8 c = Mix(Rgba8{96, 94, 90, 255}, Rgba8{168, 164, 156, 255}, n);
            if (crack < 0.22f) c = Mix(c, Rgba8{52, 50, 48, 255}, 0.6f);
            Put(image, x, y, c);
        }
    }
    return image;
}

// Four bands for the flowers: stem green, red, yellow and violet blooms.
Image MdFlowerColours() {
    const Rgba8 bands[4] = {{60, 130, 40, 255}, {230, 60, 70, 255}, {250, 210, 60, 255}, {150, 90, 220, 255}};
    Image image = Canvas(64, 16, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 64; ++x) Put(image, x, y, bands[x / 16]);
    }
    return image;
}

// Cloth of a building banner: red with a pale band and a dark hem.
Image MdBannerCloth() {
    Image image = Canvas(32, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float weave = Fractal(float(x) / 2, float(y) / 2, 79, 2);
            Rgba8 c = Mix(Rgba8{150, 24, 30, 255}, Rgba8{196, 40, 44, 255}, weave);
            if (y >= 24 && y < 36) c = Mix(Rgba8{226, 206, 150, 255}, Rgba8{244, 228, 176, 255}, weave);
            if (x >= 28 || y >= 60) c = Rgba8{70, 12, 16, 255};
            Put(image, x, y, c);
        }
    }
    return image;
}

// ------------------------------------------------------------------ models

const SUVRect kMdWalls{0.0f, 0.0f, 0.5f, 0.8f};
const SUVRect kMdBase{0.0f, 0.8125f, 0.5f, 1.0f};
const SUVRect kMdRoof{0.5f, 0.0f, 1.0f, 1.0f};

Clump* MdBox() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("ZXBox100", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder box;
    box.AddBox({-50, -50, 0}, {50, 50, 100}, SUVRect{}, box.AddMaterial("ZXBox100"));
    AddAtomic(clump, root, box.Build());
    return clump;
}

Clump* MdDebugSphere() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("ZXDebugSphere", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder sphere;
    sphere.AddSphere({0, 0, 0}, 50, 12, 24, SUVRect{}, sphere.AddMaterial("ZXDebugSphere"));
    AddAtomic(clump, root, sphere.Build());
    return clump;
}

Clump* MdDummyTree() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_DummyTree", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder trunk;
    trunk.AddCylinder({0, 0, 0}, 14, 8, 240, 10, SUVRect{0, 0, 2, 3}, trunk.AddMaterial("XD_DummyTree_Bark"));
    AddAtomic(clump, MakeFrame("Trunk", -1, root, {0, 0, 0}), trunk.Build());
    CMeshBuilder crown;
    const int leaves = crown.AddMaterial("XD_DummyTree_Leaves");
    crown.AddSphere({0, 0, 0}, 110, 8, 12, SUVRect{0, 0, 3, 2}, leaves);
    crown.AddCylinder({0, 0, -60}, 90, 0, 120, 12, SUVRect{0, 0, 2, 1}, leaves);
    Frame* crownFrame = MakeFrame("Crown", -1, root, {0, 0, 310});
    SetUserProperties(crownFrame, {"alphablendmode=onepass"});
    AddAtomic(clump, crownFrame, crown.Build());
    return clump;
}

// A territory's border pin: a thin post with a ball on top, white so that
// the owner's colour tints it.
Clump* MdBorderPin() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_BorderPin", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder pin;
    const int material = pin.AddMaterial("XD_BorderPin");
    pin.AddCylinder({0, 0, 0}, 6, 5, 110, 6, SUVRect{}, material);
    pin.AddSphere({0, 0, 125}, 20, 6, 8, SUVRect{}, material);
    AddAtomic(clump, root, pin.Build());
    return clump;
}

// A boulder: a squat sphere half sunk into the ground.
Clump* MdRockModel() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("D_Rock", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder rock;
    rock.AddSphere({0, 0, 10}, 70, 8, 12, SUVRect{0, 0, 2, 2}, rock.AddMaterial("D_Rock"));
    AddAtomic(clump, root, rock.Build());
    return clump;
}

// A few stones lying together, each a squat sphere half in the ground.
Clump* MdStonesModel() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("D_Stones", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder stones;
    const int material = stones.AddMaterial("D_Rock");
    stones.AddSphere({-22, -10, 2}, 26, 6, 8, SUVRect{0, 0, 1, 1}, material);
    stones.AddSphere({20, -14, 0}, 20, 6, 8, SUVRect{0.5f, 0, 1, 1}, material);
    stones.AddSphere({4, 22, 0}, 16, 6, 8, SUVRect{0, 0.5f, 1, 1}, material);
    AddAtomic(clump, root, stones.Build());
    return clump;
}

// A fence of three posts and two rails along x.
Clump* MdFence() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("D_Fence", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder fence;
    const int wood = fence.AddMaterial("XD_DummyTree_Bark");
    for (float x : {-95.0f, 0.0f, 95.0f}) fence.AddBox({x - 5, -5, 0}, {x + 5, 5, 90}, SUVRect{0, 0, 0.25f, 1}, wood, false);
    for (float z : {35.0f, 70.0f}) fence.AddBox({-100, -3, z}, {100, 3, z + 8}, SUVRect{0, 0, 2, 0.25f}, wood);
    AddAtomic(clump, root, fence.Build());
    return clump;
}

// A patch of flowers: green stems with coloured blooms, each part on its
// band of the colour texture.
Clump* MdFlowers() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("D_Flowers", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder flowers;
    const int colours = flowers.AddMaterial("D_Flowers");
    const auto band = [](int i) { return SUVRect{0.25f * float(i) + 0.05f, 0.1f, 0.25f * float(i) + 0.2f, 0.9f}; };
    const Vec3 spots[] = {{-30, -20, 0}, {25, -30, 0}, {0, 10, 0}, {-20, 35, 0}, {35, 25, 0}};
    int i = 0;
    for (const Vec3& p : spots) {
        const float height = 30.0f + float(i % 3) * 6.0f;
        flowers.AddCylinder(p, 1.5f, 1.5f, height, 4, band(0), colours);
        flowers.AddSphere({p.x, p.y, height + 4}, 6, 4, 6, band(1 + i % 3), colours);
        ++i;
    }
    AddAtomic(clump, root, flowers.Build());
    return clump;
}

// A stock pile of `beams` squared timbers stacked in layers of four, three,
// two and one along x, so that a pile shows how much lies on it.
Clump* MdTimberPile(const std::string& name, int beams) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder pile;
    const int wood = pile.AddMaterial("XD_DummyTree_Bark");
    int placed = 0;
    for (int layer = 0; layer < 4 && placed < beams; ++layer) {
        const int count = 4 - layer;
        for (int i = 0; i < count && placed < beams; ++i, ++placed) {
            const float y = (float(i) - float(count - 1) * 0.5f) * 26.0f;
            const float z = float(layer) * 22.0f;
            pile.AddBox({-60, y - 11, z}, {60, y + 11, z + 22}, SUVRect{0, 0, 2, 0.5f}, wood, layer == 0 ? false : true);
        }
    }
    AddAtomic(clump, root, pile.Build());
    return clump;
}

// The construction site a building rises from: a plank floor with four
// corner posts and a cross beam at each side, in rough wood.
Clump* MdConstructionSite() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("B_ConstructionSite", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder site;
    const int wood = site.AddMaterial("XD_DummyTree_Bark");
    site.AddBox({-230, -190, 0}, {230, 190, 24}, SUVRect{0, 0, 4, 1}, wood, false);
    for (const float x : {-220.0f, 220.0f}) {
        for (const float y : {-180.0f, 180.0f}) site.AddBox({x - 10, y - 10, 24}, {x + 10, y + 10, 260}, SUVRect{0, 0, 1, 4}, wood);
    }
    site.AddBox({-230, -190, 200}, {230, -170, 220}, SUVRect{0, 0, 4, 0.5f}, wood);
    site.AddBox({-230, 170, 200}, {230, 190, 220}, SUVRect{0, 0, 4, 0.5f}, wood);
    site.AddBox({-230, -170, 200}, {-210, 170, 220}, SUVRect{0, 0, 4, 0.5f}, wood);
    site.AddBox({210, -170, 200}, {230, 170, 220}, SUVRect{0, 0, 4, 0.5f}, wood);
    AddAtomic(clump, root, site.Build());
    return clump;
}

// A building banner: a pole with a cloth whose height shows the state
// (none when empty, half when occupied, full when full).
Clump* MdBanner(const std::string& name, float height, float fill) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder banner;
    banner.AddCylinder({0, 0, 0}, 3, 2, height, 6, SUVRect{0, 0, 1, 4}, banner.AddMaterial("XD_DummyTree_Bark"));
    if (fill > 0.0f) {
        const int cloth = banner.AddMaterial("Banner_Cloth");
        const float top = height - 4, bottom = top - height * 0.45f * fill, width = height * 0.3f;
        const SUVRect uv{0, 1 - fill, 1, 1};
        banner.AddQuad({3, 0, bottom}, {3 + width, 0, bottom}, {3 + width, 0, top}, {3, 0, top}, uv, cloth);
        banner.AddQuad({3 + width, 0, bottom}, {3, 0, bottom}, {3, 0, top}, {3 + width, 0, top}, uv, cloth);
    }
    AddAtomic(clump, root, banner.Build());
    return clump;
}

// A building: walls with a roof (and chimneys) on a "Body" frame, the
// stock node, the chimneys' smoke, the timed effects' node, fire nodes and
// the ground decal.
struct SMdBuilding {
    const char* name;
    Vec3 wallsMin, wallsMax;
    float ridge;
    bool ridgeAlongY;
    std::vector<Vec3> chimneys;  // foot of each chimney (its fire burns on top)
    Vec3 stock;
    std::vector<Vec3> fires;     // further fire nodes (hearths, forges)
    float decalHalf;
    // The forge's mouth in the front wall behind the first further fire:
    // the UV-animated layer of node 700, whose glow rises while the
    // building works.
    bool forgeGlow;
};

Clump* MdBuilding(const SMdBuilding& b) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(b.name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);

    CMeshBuilder body;
    const int material = body.AddMaterial(b.name);
    const float baseTop = b.wallsMin.z + 40;
    body.AddBox(b.wallsMin, {b.wallsMax.x, b.wallsMax.y, baseTop}, kMdBase, material, false);
    body.AddBox({b.wallsMin.x + 4, b.wallsMin.y + 4, baseTop}, {b.wallsMax.x - 4, b.wallsMax.y - 4, b.wallsMax.z},
                kMdWalls, material, false);
    body.AddGableRoof({b.wallsMin.x - 30, b.wallsMin.y - 30, b.wallsMax.z}, {b.wallsMax.x + 30, b.wallsMax.y + 30, 0},
                      b.ridge, b.ridgeAlongY, kMdRoof, kMdWalls, material);
    for (const Vec3& c : b.chimneys) body.AddBox({c.x - 22, c.y - 22, c.z}, {c.x + 22, c.y + 22, b.ridge + 60}, kMdBase, material);
    Frame* bodyFrame = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(bodyFrame, {"effect=Building", "alphablendmode=building"});
    AddAtomic(clump, bodyFrame, body.Build());

    CMeshBuilder decal;
    const float h = b.decalHalf;
    decal.AddQuad({-h, -h, 2}, {h, -h, 2}, {h, h, 2}, {-h, h, 2}, SUVRect{}, decal.AddMaterial("B_Ground_Decal"));
    Frame* decalFrame = MakeFrame("Decal", -1, root, {0, 0, 0});
    SetUserProperties(decalFrame, {"decal=doodad", "alphablendmode = onepass", "effect = SimpleObject"});
    AddAtomic(clump, decalFrame, decal.Build());

    MakeFrame("Stock", 199, root, b.stock);
    // Where the logic's timed effects show: over the ridge.
    MakeFrame("Effect1", 500, root, {0, 0, b.ridge + 10});
    // Each chimney's smoke (nodes 100 on), switched on while the building
    // works.
    for (size_t i = 0; i < b.chimneys.size(); ++i) {
        const Vec3& c = b.chimneys[i];
        AddChimneySmoke(clump, MakeFrame("Smoke" + std::to_string(i + 1), 100 + static_cast<int32_t>(i), root,
                                         {c.x, c.y, b.ridge + 62}));
    }
    int32_t node = 300;
    for (const Vec3& c : b.chimneys) {
        MakeFrame("Fire" + std::to_string(node - 299), node, root, {c.x, c.y, b.ridge + 62});
        ++node;
    }
    for (const Vec3& f : b.fires) {
        MakeFrame("Fire" + std::to_string(node - 299), node, root, f);
        ++node;
    }
    if (b.forgeGlow && !b.fires.empty()) {
        const Vec3& forge = b.fires.front();
        AddForgeGlow(clump, MakeFrame("ForgeGlow", 700, root, {0, 0, 0}), {forge.x - 50, b.wallsMin.y + 3, 45},
                     {forge.x + 50, b.wallsMin.y + 3, forge.z + 60});
    }
    AttachHierarchy(root);
    return clump;
}

// A building's low-detail model: its walls and roof without chimneys,
// nodes or decal.
Clump* MdBuildingLow(const SMdBuilding& b) {
    const std::string name = std::string(b.name) + "_lo";
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder body;
    const int material = body.AddMaterial(b.name);
    body.AddBox(b.wallsMin, b.wallsMax, kMdWalls, material, false);
    body.AddGableRoof({b.wallsMin.x - 30, b.wallsMin.y - 30, b.wallsMax.z}, {b.wallsMax.x + 30, b.wallsMax.y + 30, 0},
                      b.ridge, b.ridgeAlongY, kMdRoof, kMdWalls, material);
    AddAtomic(clump, root, body.Build());
    return clump;
}

}  // namespace

void MakeModels(CAssetSet& set) {
    AddTexture(set, "ZXBox100", MdCrate(), FMT_DXT1);
    AddTexture(set, "ZXDebugSphere", MdDebugGrid(), FMT_DXT1);
    AddTexture(set, "XD_DummyTree_Bark", MdBark(), FMT_DXT1);
    AddTexture(set, "XD_DummyTree_Leaves", MdLeaves(), FMT_DXT5);
    AddTexture(set, "B_Blacksmith",
               BuildingAtlas({214, 196, 160, 255}, {84, 58, 36, 255}, {110, 112, 122, 255}, {58, 60, 70, 255}, 61),
               FMT_DXT1);
    AddTexture(set, "B_Tavern",
               BuildingAtlas({232, 220, 188, 255}, {96, 62, 34, 255}, {176, 78, 52, 255}, {104, 42, 28, 255}, 67),
               FMT_DXT1);
    AddTexture(set, "B_Ground_Decal", MdGroundDecal(), FMT_DXT5);
    // The terrain decals draw the models' ground patches from this sheet.
    AddTexture(set, "XD_Decals", MdGroundDecal(), FMT_DXT5);
    AddTexture(set, "D_Rock", MdRock(), FMT_DXT1);
    AddTexture(set, "D_Flowers", MdFlowerColours(), FMT_DXT1);
    AddTexture(set, "Banner_Cloth", MdBannerCloth(), FMT_DXT1);

    const CModelKit kit;
    AddModel(set, "ZXBox100", MdBox());
    AddModel(set, "ZXDebugSphere", MdDebugSphere());
    AddModel(set, "XD_BorderPin", MdBorderPin());
    AddModel(set, "XD_DummyTree", MdDummyTree());
    AddModel(set, "D_Rock", MdRockModel());
    AddModel(set, "D_Stones", MdStonesModel());
    AddModel(set, "D_Fence", MdFence());
    AddModel(set, "D_Flowers", MdFlowers());
    const SMdBuilding smith{"B_Blacksmith", {-200, -150, 0}, {200, 150, 250}, 400, false,
                            {{140, 60, 200}}, {0, -270, 0}, {{-120, -175, 80}}, 320, true};
    const SMdBuilding tavern{"B_Tavern", {-220, -180, 0}, {220, 180, 320}, 480, true,
                             {{-150, 100, 280}, {150, -100, 280}}, {270, 0, 0}, {{0, -190, 60}}, 340, false};
    AddModel(set, "B_ConstructionSite", MdConstructionSite());
    for (const SMdBuilding* building : {&smith, &tavern}) {
        AddModel(set, building->name, MdBuilding(*building));
        AddModel(set, std::string(building->name) + "_lo", MdBuildingLow(*building));
        if (building->forgeGlow) AddForgeGlowDictionary(set, building->name);
    }
    // The stock piles "G_Wood_Pile01" to "10": the stock models' variants.
    for (int beams = 1; beams <= 10; ++beams) {
        const std::string name = std::string("G_Wood_Pile") + (beams < 10 ? "0" : "") + std::to_string(beams);
        AddModel(set, name, MdTimberPile(name, beams));
    }
    // The banners of the banner groups in their three states.
    for (const auto& [group, height] : {std::pair{"Banner_Small", 180.0f}, std::pair{"Banner_Large", 280.0f}}) {
        for (const auto& [state, fill] : {std::pair{"Empty", 0.0f}, std::pair{"Occupied", 0.5f}, std::pair{"Full", 1.0f}}) {
            const std::string name = std::string(group) + "_" + state;
            AddModel(set, name, MdBanner(name, height, fill));
        }
    }
    MakeWallModels(set);
}

}  // namespace AssetGen
