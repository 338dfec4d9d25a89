// The woodcutter of the outer rim grows by two annexes set on its main
// model: "B_Woodcutter" is the log hut with node 210 at its west side
// (where the log shed of the first upgrade, "B_Woodcutter_Upgrade1",
// stands) and node 211 at its east side (the saw house of the second,
// "B_Woodcutter_Upgrade2").  "B_Woodcutter_UpgradeSite" is the scaffold of
// an annex being built and "B_Woodcutter_UpgradeDestroyed" the charred
// beams a collapsed annex leaves; each annex model is made about its own
// origin, the node it stands on.  Fire nodes from 300 on.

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

const SUVRect kRimWalls{0.0f, 0.0f, 0.5f, 0.8f};
const SUVRect kRimBase{0.0f, 0.8125f, 0.5f, 1.0f};
const SUVRect kRimRoof{0.5f, 0.0f, 1.0f, 1.0f};
const SUVRect kRimLogs{0.0f, 0.0f, 1.0f, 2.0f};
constexpr float kRimNodeX = 330.0f;  // nodes 210 and 211 west and east of the hut

Clump* RimClump(const std::string& name, Frame*& root) {
    Clump* clump = Clump::Create();
    root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    return clump;
}

void RimBody(Clump* clump, Frame* root, const CMeshBuilder& mesh) {
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=Building", "alphablendmode=building"});
    AddAtomic(clump, body, mesh.Build());
}

// The hut: log walls on a stone footing, a shingle roof along x, a chopping
// block by the door, the ground patch, and the nodes of the annexes.
Clump* RimHut() {
    Frame* root = nullptr;
    Clump* clump = RimClump("B_Woodcutter", root);
    CMeshBuilder hut;
    const int wood = hut.AddMaterial("B_Woodcutter");
    hut.AddBox({-210, -160, 0}, {210, 160, 30}, kRimBase, wood, false);
    hut.AddBox({-200, -150, 30}, {200, 150, 230}, kRimWalls, wood, false);
    hut.AddGableRoof({-225, -175, 230}, {225, 175, 0}, 380, false, kRimRoof, kRimWalls, wood);
    hut.AddCylinder({90, -230, 0}, 30, 30, 50, 8, kRimLogs, hut.AddMaterial("XD_DummyTree_Bark"));
    RimBody(clump, root, hut);
    CMeshBuilder decal;
    decal.AddQuad({-560, -330, 2}, {560, -330, 2}, {560, 330, 2}, {-560, 330, 2}, SUVRect{},
                  decal.AddMaterial("B_Ground_Decal"));
    Frame* decalFrame = MakeFrame("Decal", -1, root, {0, 0, 0});
    SetUserProperties(decalFrame, {"decal=doodad", "alphablendmode = onepass", "effect = SimpleObject"});
    AddAtomic(clump, decalFrame, decal.Build());
    MakeFrame("Stock", 199, root, {0, -280, 0});
    MakeFrame("Annex1", 210, root, {-kRimNodeX, 0, 0});
    MakeFrame("Annex2", 211, root, {kRimNodeX, 0, 0});
    MakeFrame("Fire1", 300, root, {-100, 0, 300});
    MakeFrame("Fire2", 301, root, {100, 0, 300});
    AttachHierarchy(root);
    return clump;
}

// The log shed: a lean-to roof on four posts over a stack of logs.
Clump* RimLogShed() {
    Frame* root = nullptr;
    Clump* clump = RimClump("B_Woodcutter_Upgrade1", root);
    CMeshBuilder shed;
    const int wood = shed.AddMaterial("B_Woodcutter");
    const int bark = shed.AddMaterial("XD_DummyTree_Bark");
    for (const float x : {-100.0f, 100.0f}) {
        for (const float y : {-130.0f, 130.0f}) shed.AddBox({x - 10, y - 10, 0}, {x + 10, y + 10, 200}, kRimLogs, bark);
    }
    shed.AddGableRoof({-120, -150, 200}, {120, 150, 0}, 250, true, kRimRoof, kRimWalls, wood);
    for (int row = 0; row < 3; ++row) {
        const float z = 22.0f + 40.0f * float(row);
        for (const float y : {-80.0f, -30.0f, 20.0f, 70.0f}) {
            shed.AddCylinder({-90, y + 5.0f * float(row % 2), z - 20}, 20, 20, 40, 8, kRimLogs, bark);
        }
    }
    RimBody(clump, root, shed);
    MakeFrame("Fire1", 300, root, {0, 0, 160});
    AttachHierarchy(root);
    return clump;
}

// The saw house: a tall timber house and a saw trestle before it.
Clump* RimSawHouse() {
    Frame* root = nullptr;
    Clump* clump = RimClump("B_Woodcutter_Upgrade2", root);
    CMeshBuilder house;
    const int wood = house.AddMaterial("B_Woodcutter");
    house.AddBox({-110, -140, 0}, {110, 140, 260}, kRimWalls, wood, false);
    house.AddGableRoof({-125, -155, 260}, {125, 155, 0}, 420, false, kRimRoof, kRimWalls, wood);
    house.AddBox({-60, -230, 60}, {60, -200, 80}, kRimLogs, house.AddMaterial("XD_DummyTree_Bark"));
    RimBody(clump, root, house);
    MakeFrame("Fire1", 300, root, {0, 0, 320});
    AttachHierarchy(root);
    return clump;
}

// Poles and planks around an annex being built.
Clump* RimScaffold() {
    Frame* root = nullptr;
    Clump* clump = RimClump("B_Woodcutter_UpgradeSite", root);
    CMeshBuilder site;
    const int bark = site.AddMaterial("XD_DummyTree_Bark");
    const float x = 150.0f, y = 180.0f;
    for (const float px : {-x, x}) {
        for (const float py : {-y, y}) site.AddBox({px - 8, py - 8, 0}, {px + 8, py + 8, 320}, kRimLogs, bark);
    }
    for (const float z : {120.0f, 240.0f}) {
        site.AddBox({-x, -y - 14, z}, {x, -y + 14, z + 10}, SUVRect{0, 0, 4, 0.5f}, bark);
        site.AddBox({-x, y - 14, z}, {x, y + 14, z + 10}, SUVRect{0, 0, 4, 0.5f}, bark);
    }
    RimBody(clump, root, site);
    AttachHierarchy(root);
    return clump;
}

// What a collapsed annex leaves: a few charred beams on the ground.
Clump* RimRubble() {
    Frame* root = nullptr;
    Clump* clump = RimClump("B_Woodcutter_UpgradeDestroyed", root);
    CMeshBuilder beams;
    const int charred = beams.AddMaterial("XD_DummyTree_Bark", RGBA{70, 60, 55, 255});
    for (const float x : {-90.0f, -20.0f, 50.0f, 100.0f}) {
        beams.AddBox({x - 12, -120, 0}, {x + 12, 120, 30 + 0.3f * (x + 100.0f)}, kRimLogs, charred);
    }
    RimBody(clump, root, beams);
    MakeFrame("Fire1", 300, root, {0, 0, 40});
    AttachHierarchy(root);
    return clump;
}

}  // namespace

void MakeOuterRimModels(CAssetSet& set) {
    AddTexture(set, "B_Woodcutter",
               BuildingAtlas({150, 104, 62, 255}, {90, 58, 32, 255}, {120, 96, 70, 255}, {70, 52, 36, 255}, 109),
               FMT_DXT1);
    AddModel(set, "B_Woodcutter", RimHut());
    AddModel(set, "B_Woodcutter_Upgrade1", RimLogShed());
    AddModel(set, "B_Woodcutter_Upgrade2", RimSawHouse());
    AddModel(set, "B_Woodcutter_UpgradeSite", RimScaffold());
    AddModel(set, "B_Woodcutter_UpgradeDestroyed", RimRubble());
}

}  // namespace AssetGen
