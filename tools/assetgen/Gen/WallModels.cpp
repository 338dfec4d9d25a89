// The town wall's models: segments of two lengths (400 and 1200) with
// battlements and the nodes where their doors stand (210 at the west end,
// 211 at the east end), the door, the turret, the gate between two
// towers, the rubble a segment leaves, the construction site that the
// display stretches along a planned wall and the post that marks its ends.
// The palisade is the wooden wall: a segment of pointed stakes (400), a
// log tower, a gate between two log towers and the stakes a segment
// leaves when it falls; it shares the wall's construction site.

#include <string>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;

constexpr float kWmThickness = 50.0f;
constexpr float kWmHeight = 380.0f;

// Courses of pale ashlar with dark joints.
Image WmStone() {
    Image image = Canvas(128, 128, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t row = y / 16;
            const bool joint = y % 16 < 2 || (x + (row % 2) * 16) % 32 < 2;
            const float n = Fractal(float(x) / 6, float(y) / 6, 97, 3);
            const Rgba8 c = joint ? Rgba8{84, 80, 72, 255} : Mix(Rgba8{168, 160, 140, 255}, Rgba8{212, 204, 184, 255}, n);
            Put(image, x, y, c);
        }
    }
    return image;
}

Clump* WmClump(const std::string& name, Frame*& root) {
    Clump* clump = Clump::Create();
    root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    return clump;
}

// A wall segment along x over [-half, half]: the wall, its battlements and
// the door nodes at both ends.
Clump* WmSegment(const std::string& name, float half) {
    Frame* root = nullptr;
    Clump* clump = WmClump(name, root);
    CMeshBuilder mesh;
    const int stone = mesh.AddMaterial("B_WallStone");
    const float tiles = half / 100.0f;
    mesh.AddBox({-half, -kWmThickness, 0}, {half, kWmThickness, kWmHeight}, SUVRect{0, 0, tiles, 3}, stone, false);
    for (float x = -half; x + 50.0f <= half; x += 100.0f) {
        mesh.AddBox({x, -kWmThickness, kWmHeight}, {x + 50.0f, kWmThickness, kWmHeight + 50.0f}, SUVRect{0, 0, 0.5f, 0.5f},
                    stone, false);
    }
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=Wall"});
    AddAtomic(clump, body, mesh.Build());
    MakeFrame("DoorWest", 210, root, {-half, -kWmThickness, 0});
    MakeFrame("DoorEast", 211, root, {half, -kWmThickness, 0});
    AttachHierarchy(root);
    return clump;
}

// A plank door in a stone frame, standing against the wall's side.
Clump* WmDoor() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallDoor_ME", root);
    CMeshBuilder mesh;
    mesh.AddBox({-70, -30, 0}, {70, 0, 220}, SUVRect{0, 0, 1, 1}, mesh.AddMaterial("B_WallStone"), false);
    mesh.AddBox({-45, -36, 0}, {45, -30, 180}, SUVRect{0, 0, 1, 1}, mesh.AddMaterial("ZXBox100"), false);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

Clump* WmTurret() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallTurret_ME", root);
    CMeshBuilder mesh;
    const int stone = mesh.AddMaterial("B_WallStone");
    mesh.AddCylinder({0, 0, 0}, 170, 150, 520, 16, SUVRect{0, 0, 6, 4}, stone);
    mesh.AddCylinder({0, 0, 520}, 175, 175, 60, 16, SUVRect{0, 0, 6, 0.5f}, stone);
    mesh.AddCylinder({0, 0, 580}, 160, 0, 160, 16, SUVRect{0, 0, 1, 1}, mesh.AddMaterial("B_Blacksmith"));
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// Two towers with a dark passage between them under a lintel.
Clump* WmGate() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallGate_ME", root);
    CMeshBuilder mesh;
    const int stone = mesh.AddMaterial("B_WallStone");
    for (const float x : {-200.0f, 120.0f}) {
        mesh.AddBox({x, -110, 0}, {x + 80, 110, 480}, SUVRect{0, 0, 1, 4}, stone, false);
    }
    mesh.AddBox({-120, -90, 300}, {120, 90, 480}, SUVRect{0, 0, 2, 2}, stone, false);
    mesh.AddBox({-120, -20, 0}, {120, 20, 300}, SUVRect{0, 0, 2, 2}, mesh.AddMaterial("ZXBox100"), false);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// Heaps of fallen stone along a segment of 400.
Clump* WmRubble() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallRubble_ME", root);
    CMeshBuilder mesh;
    const int stone = mesh.AddMaterial("B_WallStone");
    for (int i = 0; i < 4; ++i) {
        const float x = -200.0f + 100.0f * float(i);
        mesh.AddBox({x + 5, -kWmThickness - 10, 0}, {x + 95, kWmThickness + 10, 40.0f + 30.0f * float(i % 2)},
                    SUVRect{0, 0, 1, 1}, stone, false);
    }
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// Timber trestles along x over [-200, 200]: stretched along a planned
// wall.
Clump* WmSite() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallConstructionSite", root);
    CMeshBuilder mesh;
    const int wood = mesh.AddMaterial("ZXBox100");
    mesh.AddBox({-200, -kWmThickness - 20, 0}, {200, kWmThickness + 20, 20}, SUVRect{0, 0, 4, 1}, wood, false);
    for (const float x : {-190.0f, 0.0f, 180.0f}) {
        mesh.AddBox({x, -kWmThickness - 20, 0}, {x + 10, kWmThickness + 20, 200}, SUVRect{0, 0, 1, 1}, wood, false);
    }
    mesh.AddBox({-200, -kWmThickness - 20, 190}, {200, -kWmThickness - 10, 200}, SUVRect{0, 0, 4, 1}, wood, false);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// A post with a yellow head: the end of a planned wall.
Clump* WmMarker() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_WallSiteMarker", root);
    CMeshBuilder mesh;
    mesh.AddCylinder({0, 0, 0}, 12, 10, 260, 8, SUVRect{0, 0, 1, 2}, mesh.AddMaterial("XD_DummyTree_Bark"));
    // The yellow band of the markers' sheet.
    mesh.AddBox({-25, -25, 230}, {25, 25, 280}, SUVRect{0.52f, 0.1f, 0.64f, 0.9f}, mesh.AddMaterial("XD_Markers"));
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// A palisade segment along x over [-half, half]: pointed stakes side by
// side, a walkway rail behind them, the door nodes at both ends.
Clump* WmPalisade(const std::string& name, float half) {
    Frame* root = nullptr;
    Clump* clump = WmClump(name, root);
    CMeshBuilder mesh;
    const int bark = mesh.AddMaterial("XD_DummyTree_Bark");
    for (float x = -half + 20.0f; x <= half - 19.0f; x += 40.0f) {
        mesh.AddCylinder({x, 0, 0}, 20, 20, 300, 6, SUVRect{0, 0, 1, 3}, bark);
        mesh.AddCylinder({x, 0, 300}, 20, 0, 60, 6, SUVRect{0, 0, 1, 0.5f}, bark);
    }
    mesh.AddBox({-half, 20, 200}, {half, 40, 220}, SUVRect{0, 0, half / 100.0f, 0.25f}, bark);
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=Wall"});
    AddAtomic(clump, body, mesh.Build());
    MakeFrame("DoorWest", 210, root, {-half, -kWmThickness, 0});
    MakeFrame("DoorEast", 211, root, {half, -kWmThickness, 0});
    AttachHierarchy(root);
    return clump;
}

// A square log tower with a pointed roof.
Clump* WmPalisadeTurret() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_PalisadeTurret_ME", root);
    CMeshBuilder mesh;
    const int bark = mesh.AddMaterial("XD_DummyTree_Bark");
    mesh.AddBox({-130, -130, 0}, {130, 130, 440}, SUVRect{0, 0, 3, 4}, bark, false);
    mesh.AddCylinder({0, 0, 440}, 190, 0, 180, 4, SUVRect{0, 0, 2, 1}, bark);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// Two log towers with a plank gate between them.
Clump* WmPalisadeGate() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_PalisadeGate_ME", root);
    CMeshBuilder mesh;
    const int bark = mesh.AddMaterial("XD_DummyTree_Bark");
    for (const float x : {-200.0f, 120.0f}) {
        mesh.AddBox({x, -100, 0}, {x + 80, 100, 420}, SUVRect{0, 0, 1, 4}, bark, false);
    }
    mesh.AddBox({-120, -20, 0}, {120, 20, 320}, SUVRect{0, 0, 2, 2}, mesh.AddMaterial("ZXBox100"), false);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// Stakes lying along a fallen segment of 400.
Clump* WmPalisadeRubble() {
    Frame* root = nullptr;
    Clump* clump = WmClump("B_PalisadeRubble_ME", root);
    CMeshBuilder mesh;
    const int bark = mesh.AddMaterial("XD_DummyTree_Bark", RGBA{110, 90, 70, 255});
    for (int i = 0; i < 5; ++i) {
        const float y = -60.0f + 30.0f * float(i);
        mesh.AddBox({-190.0f + 15.0f * float(i % 2), y, 0}, {170.0f + 10.0f * float(i % 3), y + 24, 24},
                    SUVRect{0, 0, 3, 0.5f}, bark, false);
    }
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

}  // namespace

void MakeWallModels(CAssetSet& set) {
    AddTexture(set, "B_WallStone", WmStone(), FMT_DXT1);
    AddModel(set, "B_WallSegment_ME", WmSegment("B_WallSegment_ME", 200.0f));
    AddModel(set, "B_WallSegment_Long_ME", WmSegment("B_WallSegment_Long_ME", 600.0f));
    AddModel(set, "B_WallDoor_ME", WmDoor());
    AddModel(set, "B_WallTurret_ME", WmTurret());
    AddModel(set, "B_WallGate_ME", WmGate());
    AddModel(set, "B_WallRubble_ME", WmRubble());
    AddModel(set, "B_WallConstructionSite", WmSite());
    AddModel(set, "B_WallSiteMarker", WmMarker());
    AddModel(set, "B_PalisadeSegment_ME", WmPalisade("B_PalisadeSegment_ME", 200.0f));
    AddModel(set, "B_PalisadeTurret_ME", WmPalisadeTurret());
    AddModel(set, "B_PalisadeGate_ME", WmPalisadeGate());
    AddModel(set, "B_PalisadeRubble_ME", WmPalisadeRubble());
}

}  // namespace AssetGen
