// The component models of the sample's city houses and of the castle.
//
// A city house is stacked at run time: "<house>_Floor01" .. "_Floor03"
// each carry node 210 at the top where the next floor (or the roof) sits
// and fire nodes from 300 on; the first floor also has the out-stock node
// 199 and the ground patch.  "<house>_Roof01" is the intact roof with a
// chimney (its fire node on top), "<house>_RoofDestroyed" the charred
// beams left after a fire, "<house>_Yard" the fenced yard and
// "<house>_UpgradeSite" the scaffold that stands on the top floor while
// the next one is built.  The baths' yard has a water wheel by the east
// wall (node 600), which "B_Baths_Pump600" turns while the bath attendant
// works.  The castle's keep grows through
// "B_Castle_Keep01" .. "04"; its depot and treasury stand beside it (each
// model placed at the castle's origin) and "B_Castle_UpgradeSite" is the
// keep's scaffold.  Each keep has node 400 before its front, where the
// banner of the castle's tax collectors stands.
//
// The cathedral swaps its whole model per level: "B_Cathedral" and
// "B_Cathedral_Upgrade1" .. "3" raise its tower (from the second upgrade
// with a spire, at the third with two chapels), "B_Cathedral_UpgradeSite"
// is the scaffold around it, "B_Cathedral_Destroyed" the ruin, and
// "B_Cathedral_Banner" the pole with its flag (a hierarchy node on the
// cloth below a sway node, 250, at the top of the pole);
// "B_Cathedral_BannerWaving" the flag of the upper levels, its cloth
// skinned to the node below the sway node and played by the animations
// "B_Cathedral_Banner_Calm", "_Wave" and "_Storm" as the wind rises.  The
// standards
// "B_Cathedral_Standard_<knight>" stand at the door in the colour of the
// owner's knight.
//
// "B_Bakery_Light01" .. "03" are the bakery's night models for one to
// three floors: lit window panes just outside its walls.
//
// A house's luxury items stand on its plot, made about the house's origin:
// "<house>_Luxury1" a lantern post by the door (the candles a wealthy
// house burns), "<house>_Luxury2" a banner on the front wall, and
// "<house>_Luxury3" a jewel casket on a stand.
//
// "B_Cistern" is the well: a stone shaft with its water, under a roof.
//
// "B_RallyPointFlag" is the flag a barracks' owner sees at its rally point:
// a short pole with a pennant, standing on its origin.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;

const SUVRect kCityWalls{0.0f, 0.0f, 0.5f, 0.8f};
const SUVRect kCityBase{0.0f, 0.8125f, 0.5f, 1.0f};
const SUVRect kCityRoof{0.5f, 0.0f, 1.0f, 1.0f};

struct SCityHouse {
    const char* name;
    float halfX, halfY;  // the walls' half extent
    float ground;        // the first floor's height
    float upper;         // each upper floor's height
    float roof;          // the ridge above the eaves
    bool ridgeAlongY;
    bool waterWheel = false;  // the yard's wheel (node 600)
};

Clump* CityClump(const std::string& name, Frame*& root) {
    Clump* clump = Clump::Create();
    root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    return clump;
}

void CityBody(Clump* clump, Frame* root, const CMeshBuilder& mesh) {
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=Building", "alphablendmode=building"});
    AddAtomic(clump, body, mesh.Build());
}

// The wheel in a yard, between the house's east wall and the fence, that
// pumps the water while the house's worker works: two crossed paddle
// boards about its hub, turning about the x axis on node 600 (the yard's
// hierarchy is the house's; the animation kWaterWheelAnimation turns it).
constexpr const char* kWaterWheelAnimation = "B_Baths_Pump600";
constexpr float kWaterWheelPeriod = 2.0f;

Vec3 CityWaterWheelHub(const SCityHouse& h) { return {h.halfX + 45, 0, h.ground * 0.5f}; }

void CityWaterWheel(Clump* clump, Frame* root, const SCityHouse& h) {
    Frame* wheel = MakeFrame("WaterWheel", 600, root, CityWaterWheelHub(h));
    SetUserProperties(wheel, {"effect=Building", "alphablendmode=building"});
    CMeshBuilder boards;
    const int material = boards.AddMaterial(h.name);
    const float r = h.ground * 0.5f - 12.0f;
    boards.AddBox({-6, -r, -14}, {6, r, 14}, kCityRoof, material);
    boards.AddBox({-6, -14, -r}, {6, 14, r}, kCityRoof, material);
    boards.AddBox({-10, -24, -24}, {10, 24, 24}, kCityBase, material);
    AddAtomic(clump, wheel, boards.Build());
}

// The wheel's turn: one round every kWaterWheelPeriod seconds, the node
// held at the hub.
Animation CityWaterWheelAnimation(const SCityHouse& h) {
    constexpr int kKeys = 9;
    Animation animation;
    animation.SetDuration(kWaterWheelPeriod);
    animation.Nodes().resize(1);
    const Vec3 hub = CityWaterWheelHub(h);
    for (int k = 0; k < kKeys; ++k) {
        AnimKey key;
        key.time = kWaterWheelPeriod * static_cast<float>(k) / static_cast<float>(kKeys - 1);
        key.translation[0] = hub.x, key.translation[1] = hub.y, key.translation[2] = hub.z;
        const float half = 3.14159265f * static_cast<float>(k) / static_cast<float>(kKeys - 1);
        key.rotation[0] = std::sin(half);
        key.rotation[3] = std::cos(half);
        animation.Nodes()[0].keys.push_back(key);
    }
    return animation;
}

// A floor: walls (over a stone base on the first floor), node 210 on top,
// the spouse's place (node 900) before its front, two fire nodes at
// opposite corners.
Clump* CityFloor(const SCityHouse& h, int floor) {
    Frame* root = nullptr;
    const std::string name = std::string(h.name) + "_Floor0" + std::to_string(floor);
    Clump* clump = CityClump(name, root);
    const float height = floor == 1 ? h.ground : h.upper;
    const float grow = floor == 1 ? 0.0f : 8.0f;  // upper floors overhang a little
    CMeshBuilder walls;
    const int material = walls.AddMaterial(h.name);
    float bottom = 0.0f;
    if (floor == 1) {
        walls.AddBox({-h.halfX, -h.halfY, 0}, {h.halfX, h.halfY, 40}, kCityBase, material, false);
        bottom = 40.0f;
    }
    walls.AddBox({-h.halfX + 4 - grow, -h.halfY + 4 - grow, bottom}, {h.halfX - 4 + grow, h.halfY - 4 + grow, height},
                 kCityWalls, material, false);
    CityBody(clump, root, walls);
    if (floor == 1) {
        CMeshBuilder decal;
        const float d = std::max(h.halfX, h.halfY) + 120.0f;
        decal.AddQuad({-d, -d, 2}, {d, -d, 2}, {d, d, 2}, {-d, d, 2}, SUVRect{}, decal.AddMaterial("B_Ground_Decal"));
        Frame* decalFrame = MakeFrame("Decal", -1, root, {0, 0, 0});
        SetUserProperties(decalFrame, {"decal=doodad", "alphablendmode = onepass", "effect = SimpleObject"});
        AddAtomic(clump, decalFrame, decal.Build());
        MakeFrame("Stock", 199, root, {h.halfX + 50, 0, 0});
    }
    MakeFrame("Top", 210, root, {0, 0, height});
    // Where a worker's wife shows on this floor: before its front, left of
    // the middle (node 900, which the houses' spouse places name).
    MakeFrame("Spouse", 900, root, {-h.halfX * 0.5f, -h.halfY - 40 - grow, 0});
    MakeFrame("Fire1", 300, root, {-h.halfX + 40, -h.halfY + 40, height * 0.6f});
    MakeFrame("Fire2", 301, root, {h.halfX - 40, h.halfY - 40, height * 0.6f});
    AttachHierarchy(root);
    return clump;
}

// The roof from the eaves (z 0) to the ridge, with a chimney whose top is
// the roof's fire node.
Clump* CityRoof(const SCityHouse& h) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_Roof01", root);
    CMeshBuilder roof;
    const int material = roof.AddMaterial(h.name);
    roof.AddGableRoof({-h.halfX - 30, -h.halfY - 30, 0}, {h.halfX + 30, h.halfY + 30, 0}, h.roof, h.ridgeAlongY,
                      kCityRoof, kCityWalls, material);
    const float cx = h.halfX * 0.45f, cy = h.halfY * 0.3f;
    roof.AddBox({cx - 20, cy - 20, h.roof * 0.4f}, {cx + 20, cy + 20, h.roof + 50}, kCityBase, material);
    CityBody(clump, root, roof);
    MakeFrame("Fire1", 300, root, {cx, cy, h.roof + 52});
    AttachHierarchy(root);
    return clump;
}

// What a fire leaves of the roof: a few charred beams.
Clump* CityRoofDestroyed(const SCityHouse& h) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_RoofDestroyed", root);
    CMeshBuilder beams;
    const int charred = beams.AddMaterial("XD_DummyTree_Bark", RGBA{70, 60, 55, 255});
    for (const float x : {-0.7f, -0.2f, 0.4f, 0.8f}) {
        const float top = h.roof * (0.25f + 0.3f * (x + 1.0f) * 0.5f);
        beams.AddBox({h.halfX * x - 10, -h.halfY, 0}, {h.halfX * x + 10, h.halfY, top}, SUVRect{0, 0, 1, 2}, charred);
    }
    CityBody(clump, root, beams);
    AttachHierarchy(root);
    return clump;
}

// A low fence around the plot with a gate gap to the south.
Clump* CityYard(const SCityHouse& h) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_Yard", root);
    CMeshBuilder fence;
    const int wood = fence.AddMaterial("XD_DummyTree_Bark");
    const float x = h.halfX + 90, y = h.halfY + 90;
    fence.AddBox({-x, y - 6, 30}, {x, y + 6, 42}, SUVRect{0, 0, 4, 0.25f}, wood);
    fence.AddBox({-x - 6, -y, 30}, {-x + 6, y, 42}, SUVRect{0, 0, 4, 0.25f}, wood);
    fence.AddBox({x - 6, -y, 30}, {x + 6, y, 42}, SUVRect{0, 0, 4, 0.25f}, wood);
    fence.AddBox({-x, -y - 6, 30}, {-x * 0.3f, -y + 6, 42}, SUVRect{0, 0, 2, 0.25f}, wood);
    fence.AddBox({x * 0.3f, -y - 6, 30}, {x, -y + 6, 42}, SUVRect{0, 0, 2, 0.25f}, wood);
    for (const float px : {-x, x}) {
        for (const float py : {-y, y}) fence.AddBox({px - 8, py - 8, 0}, {px + 8, py + 8, 56}, SUVRect{0, 0, 1, 2}, wood, false);
    }
    CityBody(clump, root, fence);
    if (h.waterWheel) CityWaterWheel(clump, root, h);
    AttachHierarchy(root);
    return clump;
}

// Poles and planks around the floor being built.
Clump* CityUpgradeSite(const SCityHouse& h) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_UpgradeSite", root);
    CMeshBuilder site;
    const int wood = site.AddMaterial("XD_DummyTree_Bark");
    const float x = h.halfX + 30, y = h.halfY + 30, top = h.upper + 60;
    for (const float px : {-x, x}) {
        for (const float py : {-y, y}) site.AddBox({px - 8, py - 8, 0}, {px + 8, py + 8, top}, SUVRect{0, 0, 1, 4}, wood);
    }
    for (const float z : {h.upper * 0.5f, h.upper}) {
        site.AddBox({-x, -y - 14, z}, {x, -y + 14, z + 10}, SUVRect{0, 0, 4, 0.5f}, wood);
        site.AddBox({-x, y - 14, z}, {x, y + 14, z + 10}, SUVRect{0, 0, 4, 0.5f}, wood);
    }
    CityBody(clump, root, site);
    AttachHierarchy(root);
    return clump;
}

// The castle's keep at a level: a stone block growing by a storey a level,
// with a tower at each corner from level 2 on, and the banner's node.
Clump* CastleKeep(int level) {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_Castle_Keep0" + std::to_string(level + 1), root);
    CMeshBuilder keep;
    const int stone = keep.AddMaterial("B_Castle");
    const float height = 260.0f + 70.0f * float(level);
    keep.AddBox({-230, -200, 0}, {230, 200, height}, kCityWalls, stone, false);
    keep.AddGableRoof({-250, -220, height}, {250, 220, 0}, height + 140, false, kCityRoof, kCityWalls, stone);
    if (level >= 2) {
        for (const float x : {-230.0f, 230.0f}) {
            for (const float y : {-200.0f, 200.0f}) keep.AddCylinder({x, y, 0}, 50, 46, height + 100, 8, kCityWalls, stone);
        }
    }
    CityBody(clump, root, keep);
    // Where the banner of the tax collectors out stands: before the keep's
    // front, east of the door (node 400).
    MakeFrame("Banner", 400, root, {280, -250, 0});
    AttachHierarchy(root);
    return clump;
}

// A low annex of the castle beside the keep (its geometry offset in x).
Clump* CastleAnnex(const std::string& name, float x, float height) {
    Frame* root = nullptr;
    Clump* clump = CityClump(name, root);
    CMeshBuilder annex;
    const int stone = annex.AddMaterial("B_Castle");
    annex.AddBox({x - 110, -150, 0}, {x + 110, 150, height}, kCityWalls, stone, false);
    annex.AddGableRoof({x - 125, -165, height}, {x + 125, 165, 0}, height + 90, true, kCityRoof, kCityWalls, stone);
    CityBody(clump, root, annex);
    AttachHierarchy(root);
    return clump;
}

// The keep's scaffold: "B_Castle_UpgradeSite".
Clump* CastleUpgradeSite() { return CityUpgradeSite(SCityHouse{"B_Castle", 230, 200, 0, 360, 0, false}); }

// The cathedral of a level (0: no upgrade): a nave along x with its door
// to the south, a tower at the west end that grows a storey a level, a
// spire from level 2 on and two chapels at level 3; fire nodes on the nave.
Clump* CathedralModel(const std::string& name, int level) {
    Frame* root = nullptr;
    Clump* clump = CityClump(name, root);
    CMeshBuilder church;
    const int stone = church.AddMaterial("B_Cathedral");
    church.AddBox({-200, -130, 0}, {230, 130, 280}, kCityWalls, stone, false);
    church.AddGableRoof({-215, -145, 280}, {245, 145, 0}, 430, false, kCityRoof, kCityWalls, stone);
    const float tower = 380.0f + 110.0f * float(level);
    church.AddBox({-300, -70, 0}, {-180, 70, tower}, kCityWalls, stone, false);
    if (level >= 2) {
        church.AddCylinder({-240, 0, tower}, 80, 0, 180.0f + 40.0f * float(level), 8, kCityRoof, stone);
    } else {
        church.AddGableRoof({-310, -80, tower}, {-170, 80, 0}, tower + 70, true, kCityRoof, kCityWalls, stone);
    }
    if (level >= 3) {
        for (const float y : {-190.0f, 190.0f}) {
            church.AddBox({60, y - 60, 0}, {180, y + 60, 200}, kCityWalls, stone, false);
            church.AddGableRoof({50, y - 70, 200}, {190, y + 70, 0}, 290, true, kCityRoof, kCityWalls, stone);
        }
    }
    church.AddBox({-10, -150, 0}, {70, -130, 170}, kCityBase, stone);  // the door
    CityBody(clump, root, church);
    MakeFrame("Fire1", 300, root, {0, 0, 300});
    MakeFrame("Fire2", 301, root, {-240, 0, tower});
    AttachHierarchy(root);
    return clump;
}

// What is left of the cathedral: the stumps of its walls and tower.
Clump* CathedralRuin() {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_Cathedral_Destroyed", root);
    CMeshBuilder ruin;
    const int stone = ruin.AddMaterial("B_Cathedral");
    const int charred = ruin.AddMaterial("XD_DummyTree_Bark", RGBA{70, 60, 55, 255});
    ruin.AddBox({-200, -130, 0}, {230, -100, 140}, kCityWalls, stone, false);
    ruin.AddBox({-200, 100, 0}, {120, 130, 90}, kCityWalls, stone, false);
    ruin.AddBox({200, -130, 0}, {230, 130, 180}, kCityWalls, stone, false);
    ruin.AddBox({-300, -70, 0}, {-180, 70, 220}, kCityWalls, stone, false);
    for (const float x : {-120.0f, -20.0f, 90.0f}) ruin.AddBox({x, -120, 0}, {x + 18, 120, 60}, SUVRect{0, 0, 1, 2}, charred);
    CityBody(clump, root, ruin);
    MakeFrame("Fire1", 300, root, {0, 0, 60});
    AttachHierarchy(root);
    return clump;
}

// A flag pole at the cathedral's south-east corner; the cloth hangs from
// node 1 so that an animation can move it.
Clump* CathedralBanner() {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_Cathedral_Banner", root);
    CMeshBuilder pole;
    pole.AddCylinder({300, -200, 0}, 6, 4, 520, 6, SUVRect{0, 0, 1, 4}, pole.AddMaterial("XD_DummyTree_Bark"));
    AddAtomic(clump, root, pole.Build());
    // The cloth hangs below a sway node at the top of the pole: without an
    // animation the display swings it in the wind about the pole.
    Frame* sway = MakeFrame("Sway", 250, root, {300, -200, 510});
    Frame* flag = MakeFrame("Flag", 1, sway, {0, 0, 0});
    CMeshBuilder cloth;
    const int material = cloth.AddMaterial("Banner_Cloth");
    cloth.AddQuad({6, 0, -160}, {130, 0, -160}, {130, 0, 0}, {6, 0, 0}, SUVRect{0, 0, 1, 1}, material);
    cloth.AddQuad({130, 0, -160}, {6, 0, -160}, {6, 0, 0}, {130, 0, 0}, SUVRect{0, 0, 1, 1}, material);
    AddAtomic(clump, flag, cloth.Build());
    AttachHierarchy(root);
    return clump;
}

// The waving flag: the same pole, the cloth skinned to node 1 below the
// sway node 250 at the pole's top (both bones at rest there), so that
// the animation turns it and the display's sway turns it further.
constexpr Vec3 kBannerTop{300, -200, 510};

Clump* CathedralBannerWaving() {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_Cathedral_BannerWaving", root);
    CMeshBuilder pole;
    pole.AddCylinder({300, -200, 0}, 6, 4, 520, 6, SUVRect{0, 0, 1, 4}, pole.AddMaterial("XD_DummyTree_Bark"));
    AddAtomic(clump, root, pole.Build());
    Frame* sway = MakeFrame("Sway", 250, root, kBannerTop);
    MakeFrame("Flag", 1, sway, {0, 0, 0});
    AttachHierarchy(root);
    CMeshBuilder cloth;
    const int material = cloth.AddMaterial("Banner_Cloth");
    const float x = kBannerTop.x, y = kBannerTop.y, z = kBannerTop.z;
    cloth.AddQuad({x + 6, y, z - 160}, {x + 130, y, z - 160}, {x + 130, y, z}, {x + 6, y, z}, SUVRect{0, 0, 1, 1}, material);
    cloth.AddQuad({x + 130, y, z - 160}, {x + 6, y, z - 160}, {x + 6, y, z}, {x + 130, y, z}, SUVRect{0, 0, 1, 1}, material);
    const std::vector<uint8_t> bones(static_cast<size_t>(cloth.VertexCount()), 1);
    AddSkinnedAtomic(clump, root, cloth.Build(), bones, {kBannerTop, kBannerTop});
    return clump;
}

// The waving flag's animation: the sway node held at the pole's top, the
// cloth swinging about the pole by up to `swing` radians and back, once
// every `period` seconds.
Animation BannerAnimation(float swing, float period) {
    constexpr int kKeys = 9;
    Animation animation;
    animation.SetDuration(period);
    animation.Nodes().resize(2);
    for (int k = 0; k < kKeys; ++k) {
        const float time = period * static_cast<float>(k) / static_cast<float>(kKeys - 1);
        AnimKey top;
        top.time = time;
        top.translation[0] = kBannerTop.x, top.translation[1] = kBannerTop.y, top.translation[2] = kBannerTop.z;
        animation.Nodes()[0].keys.push_back(top);
        AnimKey flag;
        flag.time = time;
        const float half = 0.5f * swing * std::sin(6.2831853f * time / period);
        flag.rotation[2] = std::sin(half);
        flag.rotation[3] = std::cos(half);
        animation.Nodes()[1].keys.push_back(flag);
    }
    return animation;
}

// A knight's standard beside the door, its cloth of the texture in the
// knight's colour (named as the model).
Clump* CathedralStandard(const std::string& name) {
    Frame* root = nullptr;
    Clump* clump = CityClump(name, root);
    CMeshBuilder standard;
    standard.AddCylinder({-120, -235, 0}, 8, 6, 360, 6, SUVRect{0, 0, 1, 4}, standard.AddMaterial("XD_DummyTree_Bark"));
    standard.AddBox({-160, -241, 170}, {-80, -229, 350}, SUVRect{0, 0, 1, 1}, standard.AddMaterial(name));
    CityBody(clump, root, standard);
    AttachHierarchy(root);
    return clump;
}

// The lit windows of a house at night with `floors` floors: two panes on
// each wall of every floor, a hand's breadth outside the wall, standing on
// the house's origin as the yard does.
Clump* CityNight(const SCityHouse& h, int floors) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_Light0" + std::to_string(floors), root);
    CMeshBuilder panes;
    const int glow = panes.AddMaterial("B_Luxury_Gold");
    for (int floor = 1; floor <= floors; ++floor) {
        const float bottom = floor == 1 ? 40.0f : h.ground + h.upper * float(floor - 2);
        const float top = floor == 1 ? h.ground : bottom + h.upper;
        const float grow = floor == 1 ? 0.0f : 8.0f;
        const float x = h.halfX - 4 + grow + 2, y = h.halfY - 4 + grow + 2;
        const float z0 = bottom + (top - bottom) * 0.35f, z1 = bottom + (top - bottom) * 0.75f;
        for (const float u : {-0.45f, 0.45f}) {
            const float px = h.halfX * u, py = h.halfY * u;
            // South (y -), north (y +), west (x -), east (x +), each facing out.
            panes.AddQuad({px - 22, -y, z0}, {px + 22, -y, z0}, {px + 22, -y, z1}, {px - 22, -y, z1}, SUVRect{}, glow);
            panes.AddQuad({px + 22, y, z0}, {px - 22, y, z0}, {px - 22, y, z1}, {px + 22, y, z1}, SUVRect{}, glow);
            panes.AddQuad({-x, py + 22, z0}, {-x, py - 22, z0}, {-x, py - 22, z1}, {-x, py + 22, z1}, SUVRect{}, glow);
            panes.AddQuad({x, py - 22, z0}, {x, py + 22, z0}, {x, py + 22, z1}, {x, py - 22, z1}, SUVRect{}, glow);
        }
    }
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=SimpleObject"});
    AddAtomic(clump, body, panes.Build());
    AttachHierarchy(root);
    return clump;
}

// A luxury item in front of the house (its south side): 1 the lantern, 2
// the banner, 3 the casket.
Clump* CityLuxury(const SCityHouse& h, int item) {
    Frame* root = nullptr;
    Clump* clump = CityClump(std::string(h.name) + "_Luxury" + std::to_string(item), root);
    CMeshBuilder luxury;
    const int wood = luxury.AddMaterial("XD_DummyTree_Bark");
    const int gold = luxury.AddMaterial("B_Luxury_Gold");
    const float front = -h.halfY;
    if (item == 1) {
        luxury.AddBox({-h.halfX * 0.6f - 6, front - 66, 0}, {-h.halfX * 0.6f + 6, front - 54, 190}, SUVRect{0, 0, 1, 4}, wood);
        luxury.AddBox({-h.halfX * 0.6f - 20, front - 80, 190}, {-h.halfX * 0.6f + 20, front - 40, 240}, SUVRect{}, gold);
    } else if (item == 2) {
        const int cloth = luxury.AddMaterial("Banner_Cloth");
        const float x0 = h.halfX * 0.2f, x1 = h.halfX * 0.7f, y = front - 8;
        luxury.AddQuad({x0, y, 90}, {x1, y, 90}, {x1, y, h.ground - 20}, {x0, y, h.ground - 20}, SUVRect{0, 0, 1, 1}, cloth);
        luxury.AddBox({x0 - 10, y - 6, h.ground - 24}, {x1 + 10, y + 2, h.ground - 14}, SUVRect{0, 0, 4, 0.25f}, wood);
    } else {
        luxury.AddBox({h.halfX + 40, front - 60, 0}, {h.halfX + 100, front, 70}, SUVRect{0, 0, 1, 1}, wood);
        luxury.AddBox({h.halfX + 45, front - 55, 70}, {h.halfX + 95, front - 5, 110}, SUVRect{}, gold);
    }
    CityBody(clump, root, luxury);
    AttachHierarchy(root);
    return clump;
}

// The cistern: a stone shaft under a little roof on two posts, and the
// water in the shaft, drawn by the well's effect (it sinks as the well
// runs dry and is gone when it is empty).
Clump* CisternModel() {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_Cistern", root);
    CMeshBuilder stone;
    const int wall = stone.AddMaterial("B_Castle");
    const int wood = stone.AddMaterial("XD_DummyTree_Bark");
    stone.AddBox({-80, -80, 0}, {80, -64, 70}, kCityWalls, wall, false);
    stone.AddBox({-80, 64, 0}, {80, 80, 70}, kCityWalls, wall, false);
    stone.AddBox({-80, -64, 0}, {-64, 64, 70}, kCityWalls, wall, false);
    stone.AddBox({64, -64, 0}, {80, 64, 70}, kCityWalls, wall, false);
    for (const float x : {-74.0f, 74.0f}) stone.AddBox({x - 6, -6, 70}, {x + 6, 6, 200}, SUVRect{0, 0, 1, 4}, wood);
    stone.AddGableRoof({-110, -70, 200}, {110, 70, 0}, 250, false, kCityRoof, kCityWalls, wall);
    CityBody(clump, root, stone);
    CMeshBuilder water;
    water.AddQuad({-64, -64, 60}, {64, -64, 60}, {64, 64, 60}, {-64, 64, 60}, SUVRect{}, water.AddMaterial("B_Cistern_Water"));
    Frame* surface = MakeFrame("Water", 2, root, {0, 0, 0});
    SetUserProperties(surface, {"effect=Well"});
    AddAtomic(clump, surface, water.Build());
    MakeFrame("Fire1", 300, root, {0, 0, 230});
    AttachHierarchy(root);
    return clump;
}

// The rally point's flag: a pole and a pennant of the banner cloth.
Clump* RallyPointFlag() {
    Frame* root = nullptr;
    Clump* clump = CityClump("B_RallyPointFlag", root);
    CMeshBuilder flag;
    flag.AddCylinder({0, 0, 0}, 5, 4, 260, 6, SUVRect{0, 0, 1, 4}, flag.AddMaterial("XD_DummyTree_Bark"));
    const int cloth = flag.AddMaterial("Banner_Cloth");
    flag.AddQuad({5, 0, 170}, {110, 0, 170}, {110, 0, 250}, {5, 0, 250}, SUVRect{0, 0, 1, 1}, cloth);
    flag.AddQuad({110, 0, 170}, {5, 0, 170}, {5, 0, 250}, {110, 0, 250}, SUVRect{0, 0, 1, 1}, cloth);
    CityBody(clump, root, flag);
    AttachHierarchy(root);
    return clump;
}

}  // namespace

void MakeCityModels(CAssetSet& set) {
    const SCityHouse houses[] = {
        {"B_Tavern", 220, 180, 320, 150, 160, true},  {"B_Bakery", 200, 160, 260, 140, 150, false},
        {"B_Baths", 240, 200, 240, 130, 140, false, true},  {"B_StoreHouse", 260, 200, 280, 150, 170, true},
        {"B_Weaver", 180, 150, 240, 140, 140, true},
    };
    AddTexture(set, "B_Bakery",
               BuildingAtlas({236, 214, 170, 255}, {110, 70, 40, 255}, {150, 96, 60, 255}, {90, 52, 30, 255}, 83),
               FMT_DXT1);
    AddTexture(set, "B_Baths",
               BuildingAtlas({224, 226, 220, 255}, {90, 84, 80, 255}, {96, 120, 150, 255}, {50, 64, 86, 255}, 89),
               FMT_DXT1);
    AddTexture(set, "B_StoreHouse",
               BuildingAtlas({200, 180, 140, 255}, {80, 54, 30, 255}, {130, 100, 70, 255}, {74, 54, 36, 255}, 97),
               FMT_DXT1);
    AddTexture(set, "B_Weaver",
               BuildingAtlas({240, 230, 200, 255}, {120, 80, 46, 255}, {170, 120, 50, 255}, {110, 70, 26, 255}, 101),
               FMT_DXT1);
    AddTexture(set, "B_Castle",
               BuildingAtlas({176, 172, 164, 255}, {120, 116, 108, 255}, {120, 124, 134, 255}, {66, 70, 80, 255}, 103),
               FMT_DXT1);
    for (const SCityHouse& h : houses) {
        const std::string name = h.name;
        for (int floor = 1; floor <= 3; ++floor) AddModel(set, name + "_Floor0" + std::to_string(floor), CityFloor(h, floor));
        AddModel(set, name + "_Roof01", CityRoof(h));
        AddModel(set, name + "_RoofDestroyed", CityRoofDestroyed(h));
        AddModel(set, name + "_Yard", CityYard(h));
        AddModel(set, name + "_UpgradeSite", CityUpgradeSite(h));
    }
    set.Add("base/shr/graphics/animations/" + Lower(kWaterWheelAnimation) + ".anm",
            Platform::Kit::Writer::WriteAnimation(CityWaterWheelAnimation(houses[2])));
    AddTexture(set, "B_Luxury_Gold", Canvas(8, 8, Rgba8{230, 180, 40, 255}), FMT_DXT1);
    for (int floors = 1; floors <= 3; ++floors) AddModel(set, "B_Bakery_Light0" + std::to_string(floors), CityNight(houses[1], floors));
    for (int item = 1; item <= 3; ++item) AddModel(set, "B_Bakery_Luxury" + std::to_string(item), CityLuxury(houses[1], item));
    for (int level = 0; level < 4; ++level) AddModel(set, "B_Castle_Keep0" + std::to_string(level + 1), CastleKeep(level));
    AddModel(set, "B_Castle_Depot01", CastleAnnex("B_Castle_Depot01", -380.0f, 180.0f));
    AddModel(set, "B_Castle_Treasury01", CastleAnnex("B_Castle_Treasury01", 380.0f, 200.0f));
    AddModel(set, "B_Castle_UpgradeSite", CastleUpgradeSite());
    AddTexture(set, "B_Cathedral",
               BuildingAtlas({214, 206, 190, 255}, {140, 130, 118, 255}, {84, 96, 120, 255}, {44, 52, 70, 255}, 107),
               FMT_DXT1);
    AddModel(set, "B_Cathedral", CathedralModel("B_Cathedral", 0));
    for (int level = 1; level <= 3; ++level) {
        const std::string name = "B_Cathedral_Upgrade" + std::to_string(level);
        AddModel(set, name, CathedralModel(name, level));
    }
    AddModel(set, "B_Cathedral_UpgradeSite", CityUpgradeSite(SCityHouse{"B_Cathedral", 300, 170, 0, 420, 0, false}));
    AddModel(set, "B_Cathedral_Destroyed", CathedralRuin());
    AddTexture(set, "B_Cistern_Water", Canvas(8, 8, Rgba8{50, 90, 130, 255}), FMT_DXT1);
    AddModel(set, "B_Cistern", CisternModel());
    AddModel(set, "B_Cathedral_Banner", CathedralBanner());
    AddModel(set, "B_Cathedral_BannerWaving", CathedralBannerWaving());
    for (const auto& [name, swing, period] : {std::tuple{"B_Cathedral_Banner_Calm", 0.1f, 3.0f},
                                              std::tuple{"B_Cathedral_Banner_Wave", 0.3f, 2.0f},
                                              std::tuple{"B_Cathedral_Banner_Storm", 0.6f, 1.0f}}) {
        set.Add("base/shr/graphics/animations/" + Lower(name) + ".anm",
                Platform::Kit::Writer::WriteAnimation(BannerAnimation(swing, period)));
    }
    for (const auto& [name, colour] : {std::pair{"B_Cathedral_Standard_Chivalry", Rgba8{50, 80, 220, 255}},
                                       std::pair{"B_Cathedral_Standard_RedPrince", Rgba8{220, 50, 40, 255}}}) {
        AddTexture(set, name, Canvas(8, 8, colour), FMT_DXT1);
        AddModel(set, name, CathedralStandard(name));
    }
    AddModel(set, "B_RallyPointFlag", RallyPointFlag());
    MakeOuterRimModels(set);
}

}  // namespace AssetGen
