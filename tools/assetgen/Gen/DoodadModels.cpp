// The models of the sample's static entity types beyond the rock, fence
// and flowers: the rock barrier and its rubble, the resources in their
// stages (stone and iron mines, herbs, fish, a dead deer), the markers of
// the editor and the scripts (AI areas and home positions, cameras,
// coordinates, animal territories, the theatre's stage), the pit, an
// embedded model whose rim is its seam (red prelit vertices), which the
// display closes against the terrain, and a campfire (its flames are the
// particle effect its entity type places on it), a waterfall whose
// three water sheets scroll their streaks, and reeds by a shallow-water
// place.

#include <cmath>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;

constexpr float kDmPi = 3.14159265f;

// ------------------------------------------------------------------ textures

// Six bands of flat marker colours: red, green, blue, yellow, white, violet.
const Rgba8 kDmMarkerBands[6] = {{220, 40, 40, 255},   {50, 190, 60, 255},   {50, 90, 230, 255},
                                 {240, 210, 40, 255},  {240, 240, 240, 255}, {170, 70, 210, 255}};
enum EDmBand { DmRed, DmGreen, DmBlue, DmYellow, DmWhite, DmViolet };

Image DmMarkers() {
    Image image = Canvas(96, 16, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 96; ++x) Put(image, x, y, kDmMarkerBands[x / 16]);
    }
    return image;
}

// Falling water: white streaks on blue-green, each column's streaks a
// little higher or lower than its neighbours', repeating twice from top to
// bottom so that scrolling it along v never shows a seam.
Image DmWaterfall() {
    Image image = Canvas(32, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float streak = 0.5f + 0.5f * std::sin((static_cast<float>(y) / 32.0f + Fractal(x / 3.0f, 0, 41, 2) * 0.8f) *
                                                        2.0f * kDmPi);
            Put(image, x, y, Mix(Rgba8{40, 96, 130, 255}, Rgba8{236, 244, 250, 255}, streak * streak));
        }
    }
    return image;
}

SUVRect DmBand(EDmBand band) {
    const float u = float(band) / 6.0f;
    return SUVRect{u + 0.02f, 0.1f, u + 1.0f / 6.0f - 0.02f, 0.9f};
}

// Grey stone with rust-brown veins: iron ore.
Image DmOre() {
    Image image = NoiseCanvas(64, 64, Rgba8{78, 76, 74, 255}, Rgba8{140, 136, 130, 255}, 6, 6, 83, 4);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            if (Fractal(float(x) / 4, float(y) / 9, 89, 3) <= 0.62f) continue;
            const uint8_t* p = &image.pixels[(size_t(y) * 64 + x) * 4];
            Put(image, x, y, Mix(Rgba8{p[0], p[1], p[2], 255}, Rgba8{150, 72, 30, 255}, 0.75f));
        }
    }
    return image;
}

// Leafy green with lighter spots: herbs.
Image DmHerbs() { return NoiseCanvas(64, 64, Rgba8{40, 96, 34, 255}, Rgba8{130, 190, 80, 255}, 4, 4, 97, 3); }

// Silver scales on a blue back: fish.
Image DmFish() {
    Image image = Canvas(32, 32, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float n = Fractal(float(x) / 2, float(y) / 2, 101, 2);
            Put(image, x, y, y < 12 ? Mix(Rgba8{40, 70, 120, 255}, Rgba8{70, 100, 150, 255}, n)
                                    : Mix(Rgba8{170, 178, 186, 255}, Rgba8{220, 226, 232, 255}, n));
        }
    }
    return image;
}

// Brown fur.
Image DmFur() { return NoiseCanvas(64, 64, Rgba8{96, 62, 34, 255}, Rgba8{150, 104, 62, 255}, 2, 8, 103, 3); }

// ------------------------------------------------------------------ models

// A clump of one atomic on its root frame.
Clump* DmClump(const std::string& name, const CMeshBuilder& mesh) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// A heap of `count` boulders (at most five), largest first.
Clump* DmHeap(const std::string& name, const std::string& texture, int count, float scale) {
    static const Vec3 kSpots[5] = {{0, 0, 0}, {70, 30, 0}, {-60, 40, 0}, {20, -70, 0}, {-40, -50, 0}};
    static const float kRadii[5] = {70, 50, 45, 40, 35};
    CMeshBuilder heap;
    const int material = heap.AddMaterial(texture);
    for (int i = 0; i < count && i < 5; ++i) {
        const float r = kRadii[i] * scale;
        heap.AddSphere({kSpots[i].x * scale, kSpots[i].y * scale, r * 0.3f}, r, 6, 10, SUVRect{0, 0, 2, 2}, material);
    }
    return DmClump(name, heap);
}

// A barrier of three boulders along x, or its rubble (flattened and lower).
Clump* DmRockBarrier(const std::string& name, bool rubble) {
    CMeshBuilder barrier;
    const int rock = barrier.AddMaterial("D_Rock");
    for (int i = -1; i <= 1; ++i) {
        const float r = rubble ? 45.0f : 95.0f - 15.0f * float(i * i);
        barrier.AddSphere({float(i) * 150.0f, 0, rubble ? 0.0f : r * 0.5f}, r, 8, 12, SUVRect{0, 0, 2, 2}, rock);
    }
    return DmClump(name, barrier);
}

// Herb bushes: `count` green balls.
Clump* DmHerbBushes(const std::string& name, int count) {
    static const Vec3 kSpots[4] = {{0, 0, 0}, {45, 25, 0}, {-40, 30, 0}, {10, -45, 0}};
    CMeshBuilder bushes;
    const int leaves = bushes.AddMaterial("R_Herbs");
    for (int i = 0; i < count && i < 4; ++i) {
        bushes.AddSphere({kSpots[i].x, kSpots[i].y, 18}, 28.0f - 3.0f * float(i), 5, 8, SUVRect{0, 0, 1, 1}, leaves);
    }
    return DmClump(name, bushes);
}

// A shoal of `count` fish, their backs just above the water.
Clump* DmShoal(const std::string& name, int count) {
    static const Vec3 kSpots[5] = {{0, 0, 0}, {60, 30, 0}, {-50, 40, 0}, {30, -60, 0}, {-70, -30, 0}};
    CMeshBuilder shoal;
    const int scales = shoal.AddMaterial("R_Fish");
    for (int i = 0; i < count && i < 5; ++i) {
        // A fish: a body and a fin.
        const Vec3 p = kSpots[i];
        shoal.AddSphere({p.x, p.y, 2}, 14, 5, 8, SUVRect{0, 0, 1, 1}, scales);
        shoal.AddCylinder({p.x - 12, p.y, 8}, 6, 0, 14, 6, SUVRect{0, 0, 1, 1}, scales);
    }
    return DmClump(name, shoal);
}

// A deer lying on its side, eaten down by `stage` (0 whole, 1 used, 2 low).
Clump* DmDeadDeer(const std::string& name, int stage) {
    CMeshBuilder deer;
    const int fur = deer.AddMaterial("R_Deer");
    const float body = 1.0f - 0.3f * float(stage);
    deer.AddBox({-70 * body, -25, 0}, {70 * body, 25, 40 * body}, SUVRect{0, 0, 2, 1}, fur, false);
    deer.AddSphere({85 * body + 15, 0, 20}, 18, 5, 8, SUVRect{0, 0, 1, 1}, fur);
    for (float x : {-50.0f, 50.0f}) deer.AddBox({x * body - 5, 25, 5}, {x * body + 5, 75, 15}, SUVRect{0, 0, 1, 1}, fur);
    return DmClump(name, deer);
}

// A marker post with a coloured head: a cone on a pole.
Clump* DmPost(const std::string& name, EDmBand band, float height) {
    CMeshBuilder post;
    const int marks = post.AddMaterial("XD_Markers");
    post.AddCylinder({0, 0, 0}, 4, 4, height, 6, DmBand(DmWhite), marks);
    post.AddCylinder({0, 0, height}, 25, 0, 50, 8, DmBand(band), marks);
    return DmClump(name, post);
}

// A flat ring on the ground: an area marker.
Clump* DmAreaRing(const std::string& name, EDmBand band) {
    CMeshBuilder ring;
    const int marks = ring.AddMaterial("XD_Markers");
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kDmPi / 4.0f;
        ring.AddBox({150 * std::cos(a) - 20, 150 * std::sin(a) - 20, 0}, {150 * std::cos(a) + 20, 150 * std::sin(a) + 20, 12},
                    DmBand(band), marks, false);
    }
    ring.AddCylinder({0, 0, 0}, 5, 5, 120, 6, DmBand(band), marks);
    return DmClump(name, ring);
}

// A camera: a box with a lens cone pointing along +y.
Clump* DmCamera() {
    CMeshBuilder camera;
    const int marks = camera.AddMaterial("XD_Markers");
    camera.AddBox({-25, -40, 160}, {25, 30, 200}, DmBand(DmViolet), marks);
    // The lens: a cone lying along +y.
    const int lens = camera.AddVertex({0, 70, 180}, {0, 1, 0}, {0.9f, 0.5f});
    for (int i = 0; i < 8; ++i) {
        const float a0 = float(i) * kDmPi / 4.0f, a1 = float(i + 1) * kDmPi / 4.0f;
        const int p = camera.AddVertex({18 * std::cos(a0), 30, 180 + 18 * std::sin(a0)}, {std::cos(a0), 0.3f, std::sin(a0)},
                                       {0.85f, 0.2f});
        const int q = camera.AddVertex({18 * std::cos(a1), 30, 180 + 18 * std::sin(a1)}, {std::cos(a1), 0.3f, std::sin(a1)},
                                       {0.85f, 0.8f});
        camera.AddTriangle(p, lens, q, marks);
    }
    camera.AddCylinder({0, 0, 0}, 4, 4, 160, 6, DmBand(DmWhite), marks);
    return DmClump("XD_Camera", camera);
}

// Three axes from the origin: x red, y green, z blue, each ending in a cone.
Clump* DmCoordinates() {
    CMeshBuilder axes;
    const int marks = axes.AddMaterial("XD_Markers");
    // Along z directly; x and y as boxes with cone-less tips.
    axes.AddCylinder({0, 0, 0}, 5, 5, 150, 6, DmBand(DmBlue), marks);
    axes.AddCylinder({0, 0, 150}, 14, 0, 30, 6, DmBand(DmBlue), marks);
    axes.AddBox({0, -5, 0}, {160, 5, 10}, DmBand(DmRed), marks);
    axes.AddBox({150, -12, 0}, {175, 12, 20}, DmBand(DmRed), marks);
    axes.AddBox({-5, 0, 0}, {5, 160, 10}, DmBand(DmGreen), marks);
    axes.AddBox({-12, 150, 0}, {12, 175, 20}, DmBand(DmGreen), marks);
    return DmClump("XD_CoordinateEntity", axes);
}

// The theatre's stage: a platform with a curtain at its back.
Clump* DmStage() {
    CMeshBuilder stage;
    const int wood = stage.AddMaterial("XD_DummyTree_Bark");
    const int cloth = stage.AddMaterial("XD_Markers");
    stage.AddBox({-150, -100, 0}, {150, 100, 40}, SUVRect{0, 0, 3, 2}, wood, false);
    stage.AddQuad({-150, 90, 40}, {150, 90, 40}, {150, 90, 240}, {-150, 90, 240}, DmBand(DmRed), cloth);
    stage.AddQuad({150, 100, 40}, {-150, 100, 40}, {-150, 100, 240}, {150, 100, 240}, DmBand(DmRed), cloth);
    for (float x : {-150.0f, 150.0f}) stage.AddBox({x - 8, 90, 40}, {x + 8, 106, 250}, SUVRect{0, 0, 1, 2}, wood);
    return DmClump("X_TheatreEntertainment", stage);
}

// The pit: an open funnel in the ground.  Its rim (radius 230 at height 0)
// is a ring of shared vertices painted the seam's key red; the walls slope
// inwards to a floor 120 down, where a post stands that rises above the
// ground.
Clump* DmPit() {
    constexpr int kSides = 24;
    constexpr float kRim = 230.0f, kFloor = 130.0f, kDepth = 120.0f;
    CMeshBuilder pit;
    const int stone = pit.AddMaterial("D_Rock");
    // The walls face the pit's middle (and up): the inside of a funnel.
    const float slope = (kRim - kFloor) / kDepth;
    std::vector<int> rim, floor;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * kDmPi * float(i) / float(kSides);
        const float c = std::cos(a), s = std::sin(a);
        const Vec3 normal{-c, -s, slope};
        const float u = 4.0f * float(i) / float(kSides);
        rim.push_back(pit.AddVertex({kRim * c, kRim * s, 0}, normal, {u, 0}));
        pit.SetColour(rim.back(), RGBA{255, 0, 0, 255});
        floor.push_back(pit.AddVertex({kFloor * c, kFloor * s, -kDepth}, normal, {u, 1}));
        pit.SetColour(floor.back(), RGBA{128, 128, 128, 255});
    }
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        // Counter-clockwise seen from the pit's middle.
        pit.AddTriangle(rim[i], floor[j], floor[i], stone);
        pit.AddTriangle(rim[i], rim[j], floor[j], stone);
    }
    // The floor, facing up.
    const int middle = pit.AddVertex({0, 0, -kDepth}, {0, 0, 1}, {0.5f, 0.5f});
    pit.SetColour(middle, RGBA{128, 128, 128, 255});
    std::vector<int> bottom;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * kDmPi * float(i) / float(kSides);
        bottom.push_back(pit.AddVertex({kFloor * std::cos(a), kFloor * std::sin(a), -kDepth}, {0, 0, 1},
                                       {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        pit.SetColour(bottom.back(), RGBA{128, 128, 128, 255});
    }
    for (int i = 0; i < kSides; ++i) pit.AddTriangle(middle, bottom[i], bottom[(i + 1) % kSides], stone);
    pit.AddCylinder({60, 50, -kDepth}, 8, 6, kDepth + 90, 6, SUVRect{0, 0, 1, 2}, pit.AddMaterial("XD_DummyTree_Bark"));
    return DmClump("D_Pit", pit);
}

// A ring of stones around two crossed logs and a bed of glowing embers.
Clump* DmCampfire() {
    CMeshBuilder fire;
    const int stone = fire.AddMaterial("D_Rock");
    constexpr int kStones = 9;
    for (int i = 0; i < kStones; ++i) {
        const float a = 2.0f * kDmPi * float(i) / float(kStones);
        fire.AddSphere({55 * std::cos(a), 55 * std::sin(a), 4}, 14, 4, 6, SUVRect{0, 0, 1, 1}, stone);
    }
    const int wood = fire.AddMaterial("XD_DummyTree_Bark");
    fire.AddBox({-45, -7, 4}, {45, 7, 18}, SUVRect{0, 0, 2, 0.25f}, wood);
    fire.AddBox({-7, -45, 18}, {7, 45, 32}, SUVRect{0, 0, 0.25f, 2}, wood);
    const int embers = fire.AddMaterial("XD_Markers");
    fire.AddCylinder({0, 0, 0}, 40, 30, 6, 10, DmBand(DmRed), embers);
    return DmClump("D_Campfire", fire);
}

// A waterfall over a weir, 800 wide across a river that flows towards -y:
// the upper pool's water flowing over the edge (a sheet at 345 from 120
// upstream to the edge at y = 0), the fall (from the edge out and down to
// 215, 70 downstream, so that it catches the light) and the foam on the
// lower pool (at 248, 150 downstream).  The origin lies on the river's bed,
// whose pools stand about 330 and 230 above it at a weir.  Each sheet is a
// material of its own with a texture-coordinate transform, the first,
// second and third layer the display scrolls, v running with the water.
Clump* DmWaterfallModel() {
    CMeshBuilder fall;
    constexpr float kHalfWidth = 400, kLip = 345, kFoot = 215, kOut = -70, kFoam = 248;
    const SUVRect streaks{0, 0, 4, 1};
    const int lip = fall.AddMaterial("D_Waterfall");
    fall.AddQuad({-kHalfWidth, 0, kLip}, {kHalfWidth, 0, kLip}, {kHalfWidth, 120, kLip}, {-kHalfWidth, 120, kLip}, streaks,
                 lip);
    const int sheet = fall.AddMaterial("D_Waterfall");
    fall.AddQuad({-kHalfWidth, kOut, kFoot}, {kHalfWidth, kOut, kFoot}, {kHalfWidth, 0, kLip}, {-kHalfWidth, 0, kLip},
                 streaks, sheet);
    const int foam = fall.AddMaterial("D_Waterfall");
    fall.AddQuad({-kHalfWidth, kOut - 150, kFoam}, {kHalfWidth, kOut - 150, kFoam}, {kHalfWidth, kOut, kFoam},
                 {-kHalfWidth, kOut, kFoam}, streaks, foam);
    Clump* clump = DmClump("D_Waterfall", fall);
    // The sheets carry no UV animation of their own: the model asks for
    // the effect that applies their texture transforms.
    SetUserProperties(clump->GetFrame(), {"effect=SimpleObjectUVAnim"});
    for (Atomic* atomic : clump->Atomics()) {
        Geometry* geometry = atomic->GetGeometry();
        for (int i = 0; i < geometry->GetNumMaterials(); ++i) geometry->GetMaterial(i)->SetEffectType(MatFXType::UVTransform);
    }
    return clump;
}

// A place to fetch water at a shore: reeds with brown heads along the
// water's edge (towards +x) and two flat stepping stones leading out from
// the bank (towards -x, where settlers come up to it).
Clump* DmShallowWater() {
    static const Vec3 kReeds[7] = {{70, -110, 0}, {95, -60, 0}, {110, -10, 0}, {105, 45, 0},
                                   {85, 95, 0},   {60, 130, 0}, {120, 80, 0}};
    CMeshBuilder place;
    const int stalks = place.AddMaterial("R_Herbs");
    const int heads = place.AddMaterial("R_Deer");
    const int stone = place.AddMaterial("D_Rock");
    for (int i = 0; i < 7; ++i) {
        const float height = 110.0f + 12.0f * float(i % 3);
        place.AddCylinder({kReeds[i].x, kReeds[i].y, 0}, 3, 2, height, 5, SUVRect{0, 0, 1, 1}, stalks);
        place.AddCylinder({kReeds[i].x, kReeds[i].y, height - 30}, 6, 6, 26, 6, SUVRect{0, 0, 1, 1}, heads);
    }
    for (const float x : {-70.0f, 10.0f}) place.AddCylinder({x, 0, 0}, 32, 28, 8, 8, SUVRect{0, 0, 1, 1}, stone);
    return DmClump("D_ShallowWater", place);
}

}  // namespace

void MakeDoodadModels(CAssetSet& set) {
    AddTexture(set, "XD_Markers", DmMarkers(), FMT_DXT1);
    AddTexture(set, "R_Ore", DmOre(), FMT_DXT1);
    AddTexture(set, "R_Herbs", DmHerbs(), FMT_DXT1);
    AddTexture(set, "R_Fish", DmFish(), FMT_DXT1);
    AddTexture(set, "R_Deer", DmFur(), FMT_DXT1);

    const CModelKit kit;
    AddModel(set, "D_AS_RockBarrier_Full", DmRockBarrier("D_AS_RockBarrier_Full", false));
    AddModel(set, "D_AS_RockBarrier_Final", DmRockBarrier("D_AS_RockBarrier_Final", true));
    // The mines in their stages: full, used, low and empty.
    for (const auto& [mine, texture] : {std::pair{"R_StoneMine", "D_Rock"}, std::pair{"R_IronMine", "R_Ore"}}) {
        const std::string base = mine;
        AddModel(set, base, DmHeap(base, texture, 5, 1.0f));
        AddModel(set, base + "_Used", DmHeap(base + "_Used", texture, 4, 0.9f));
        AddModel(set, base + "_Low", DmHeap(base + "_Low", texture, 2, 0.8f));
        AddModel(set, base + "_Empty", DmHeap(base + "_Empty", texture, 1, 0.5f));
    }
    AddModel(set, "R_Herbs", DmHerbBushes("R_Herbs", 4));
    AddModel(set, "R_Herbs_Used", DmHerbBushes("R_Herbs_Used", 2));
    AddModel(set, "R_Herbs_Low", DmHerbBushes("R_Herbs_Low", 1));
    AddModel(set, "R_Fish", DmShoal("R_Fish", 5));
    AddModel(set, "R_Fish_Used", DmShoal("R_Fish_Used", 3));
    AddModel(set, "R_Fish_Low", DmShoal("R_Fish_Low", 1));
    AddModel(set, "R_ME_DeadDeer01", DmDeadDeer("R_ME_DeadDeer01", 0));
    AddModel(set, "R_ME_DeadDeer01_Used", DmDeadDeer("R_ME_DeadDeer01_Used", 1));
    AddModel(set, "R_ME_DeadDeer01_Low", DmDeadDeer("R_ME_DeadDeer01_Low", 2));
    AddModel(set, "S_AIAreaDefinition", DmAreaRing("S_AIAreaDefinition", DmYellow));
    AddModel(set, "S_AIHomePosition", DmPost("S_AIHomePosition", DmYellow, 160));
    AddModel(set, "XT_Carnivore", DmAreaRing("XT_Carnivore", DmRed));
    AddModel(set, "XT_Herbivore", DmAreaRing("XT_Herbivore", DmGreen));
    AddModel(set, "XD_Camera", DmCamera());
    AddModel(set, "XD_CoordinateEntity", DmCoordinates());
    AddModel(set, "X_TheatreEntertainment", DmStage());
    AddModel(set, "D_Pit", DmPit());
    AddModel(set, "D_Campfire", DmCampfire());
    AddTexture(set, "D_Waterfall", DmWaterfall(), FMT_DXT1);
    AddModel(set, "D_Waterfall", DmWaterfallModel());
    AddModel(set, "D_ShallowWater", DmShallowWater());
}

}  // namespace AssetGen
