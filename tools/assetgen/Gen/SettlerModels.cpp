// The sample's settlers and knights: a small skinned figure of four bones
// (hips, the upper body with head and arms, the two legs) in the clothes of
// its kind, with nodes 800 and 801 for the goods it carries, and the
// animations that pose it; and the hand cart a worker pushes, hitched at
// node 802, and the shield the knights carry.  Every part of the mesh is
// weighted wholly to its bone.  The animations key the bones' own rest
// offsets, as a pose replaces the bones' matrices: idling the upper body
// leans forward and sways, walking the legs swing and the hips bob.

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;

// The bones in the hierarchy's order, with their node ids and rest offsets
// from their parents (the hips from the model's origin on the ground).
enum ESfBone { SfHips, SfBody, SfLeftLeg, SfRightLeg, SfBoneCount };
constexpr int32_t kSfNodeIds[SfBoneCount] = {1, 2, 3, 4};
constexpr float kSfHipHeight = 70.0f;
const Vec3 kSfRest[SfBoneCount] = {{0, 0, kSfHipHeight}, {0, 0, 0}, {-11, 0, 0}, {11, 0, 0}};
// The carried goods' nodes, from the upper body's origin at the hips.
constexpr int32_t kSfCarryFrontNode = 800, kSfCarryBackNode = 801;
const Vec3 kSfCarryFront{0, -34, 4}, kSfCarryBack{0, 30, 30};

// The figure's clothes: four bands of colour down the texture, the v range
// of each band a part takes.
enum ESfBand { SfShirt, SfTrousers, SfSkin, SfHair };

struct SSfKind {
    const char* Name;
    Rgba8 Bands[4];
};

// The settlers and the knight of the sample: a worker in a blue shirt, the
// knight in steel with a red tabard.
constexpr SSfKind kSfKinds[] = {
    {"U_Dairyman", {{60, 90, 190, 255}, {110, 80, 50, 255}, {230, 180, 140, 255}, {90, 60, 30, 255}}},
    {"U_Blacksmith", {{120, 60, 40, 255}, {60, 60, 60, 255}, {220, 170, 130, 255}, {40, 30, 20, 255}}},
    {"U_Barkeeper", {{230, 230, 210, 255}, {90, 110, 60, 255}, {235, 190, 150, 255}, {160, 110, 50, 255}}},
    {"H_Knight_Wisdom", {{200, 30, 30, 255}, {150, 150, 160, 255}, {225, 175, 135, 255}, {170, 170, 180, 255}}},
    {"U_BathAttendant", {{40, 150, 150, 255}, {230, 230, 230, 255}, {230, 180, 140, 255}, {60, 40, 20, 255}}},
};

// The other townsfolk, knights and notables of the sample's types: the
// same figure, clothed from small palettes in turn (knights in steel with
// a tabard of their own).
constexpr const char* kSfTownsfolk[] = {
    "U_Baker",         "U_BannerMaker",  "U_Beekeeper",       "U_BowMaker",       "U_BroomMaker",
    "U_Butcher",       "U_CandleMaker",  "U_Carpenter",       "U_CattleFarmer",   "U_Fisher",
    "U_Geologist",     "U_GrainFarmer",  "U_HerbGatherer",    "U_Hunter",         "U_IronMiner",
    "U_Marketer",      "U_Pharmacist",   "U_ResourceMerchant", "U_SheepFarmer",   "U_SiegeEngineBuilder",
    "U_Smoker",        "U_Soapmaker",    "U_StoneCutter",     "U_SwordSmith",     "U_Tanner",
    "U_TaxCollector",  "U_Thief",        "U_Weaver",          "U_Woodcutter",     "H_NPC_Amma",
    "H_NPC_Castellan_ME", "H_NPC_Generic_Trader", "H_NPC_Mercenary_ME", "H_NPC_Monk_ME", "H_NPC_Villager01_ME",
    "U_Spouse",
};
constexpr const char* kSfKnights[] = {
    "H_Knight_Chivalry", "H_Knight_Healing", "H_Knight_Khana",  "H_Knight_Plunder", "H_Knight_Praphat",
    "H_Knight_RedPrince", "H_Knight_Sabatt", "H_Knight_Song",   "H_Knight_Trading", "H_Knight_Vuzadu",
};
constexpr Rgba8 kSfShirts[] = {{170, 60, 50, 255},  {70, 120, 60, 255},  {150, 120, 60, 255}, {90, 70, 140, 255},
                               {200, 150, 80, 255}, {60, 100, 130, 255}, {120, 40, 80, 255}};
constexpr Rgba8 kSfTrousers[] = {{90, 70, 50, 255}, {60, 60, 70, 255}, {110, 100, 70, 255}, {70, 50, 40, 255}};
constexpr Rgba8 kSfHair[] = {{90, 60, 30, 255}, {40, 30, 20, 255}, {170, 130, 60, 255}, {120, 120, 120, 255}};
constexpr Rgba8 kSfTabards[] = {{30, 60, 170, 255},  {30, 140, 60, 255}, {170, 140, 30, 255}, {120, 30, 140, 255},
                                {200, 100, 20, 255}};

std::vector<SSfKind> SfAllKinds() {
    std::vector<SSfKind> kinds(std::begin(kSfKinds), std::end(kSfKinds));
    const Rgba8 skin{230, 180, 140, 255}, steel{150, 150, 160, 255};
    size_t i = 0;
    for (const char* name : kSfTownsfolk) {
        kinds.push_back({name, {kSfShirts[i % 7], kSfTrousers[i % 4], skin, kSfHair[(i / 2) % 4]}});
        ++i;
    }
    i = 0;
    for (const char* name : kSfKnights) {
        kinds.push_back({name, {kSfTabards[i % 5], steel, skin, steel}});
        ++i;
    }
    return kinds;
}

Image SfClothes(const SSfKind& kind) {
    Image image = Canvas(16, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 16; ++x) Put(image, x, y, kind.Bands[y / 16]);
    }
    return image;
}

SUVRect SfBand(ESfBand band) {
    const float v0 = (static_cast<float>(band) + 0.25f) / 4.0f, v1 = (static_cast<float>(band) + 0.75f) / 4.0f;
    return SUVRect{0.25f, v0, 0.75f, v1};
}

// The figure stands on the model's origin, about 160 high, facing -y.
Clump* SfFigure(const SSfKind& kind) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(kind.Name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    Frame* bones[SfBoneCount] = {};
    bones[SfHips] = MakeFrame("Hips", kSfNodeIds[SfHips], root, kSfRest[SfHips]);
    bones[SfBody] = MakeFrame("Body", kSfNodeIds[SfBody], bones[SfHips], kSfRest[SfBody]);
    bones[SfLeftLeg] = MakeFrame("LeftLeg", kSfNodeIds[SfLeftLeg], bones[SfHips], kSfRest[SfLeftLeg]);
    bones[SfRightLeg] = MakeFrame("RightLeg", kSfNodeIds[SfRightLeg], bones[SfHips], kSfRest[SfRightLeg]);
    AttachHierarchy(root);
    // Where carried goods hang (no bones, so the animations keep their four
    // nodes; they go with the upper body): the first good held in both
    // hands before the chest, the second on the back.
    MakeFrame("CarryFront", kSfCarryFrontNode, bones[SfBody], kSfCarryFront);
    MakeFrame("CarryBack", kSfCarryBackNode, bones[SfBody], kSfCarryBack);

    // Each part in model space, with its bone.
    CMeshBuilder mesh;
    const int material = mesh.AddMaterial(kind.Name);
    std::vector<int> firstVertex, boneOf;
    const auto part = [&](ESfBone bone, auto&& add) {
        firstVertex.push_back(mesh.VertexCount());
        boneOf.push_back(bone);
        add();
    };
    const float h = kSfHipHeight;
    part(SfHips, [&] { mesh.AddBox({-18, -9, h - 8}, {18, 9, h + 6}, SfBand(SfTrousers), material); });
    part(SfBody, [&] {
        mesh.AddBox({-17, -9, h + 6}, {17, 9, h + 60}, SfBand(SfShirt), material);
        mesh.AddBox({-26, -6, h + 14}, {-17, 6, h + 58}, SfBand(SfShirt), material);
        mesh.AddBox({17, -6, h + 14}, {26, 6, h + 58}, SfBand(SfShirt), material);
        mesh.AddBox({-26, -6, h + 2}, {-17, 6, h + 14}, SfBand(SfSkin), material);
        mesh.AddBox({17, -6, h + 2}, {26, 6, h + 14}, SfBand(SfSkin), material);
        mesh.AddSphere({0, 0, h + 76}, 13, 6, 8, SfBand(SfSkin), material);
        mesh.AddBox({-12, -4, h + 82}, {12, 12, h + 92}, SfBand(SfHair), material);
    });
    part(SfLeftLeg, [&] { mesh.AddBox({-18, -7, 0}, {-4, 7, h - 8}, SfBand(SfTrousers), material); });
    part(SfRightLeg, [&] { mesh.AddBox({4, -7, 0}, {18, 7, h - 8}, SfBand(SfTrousers), material); });
    firstVertex.push_back(mesh.VertexCount());

    // The bones are not turned at rest: each stands at its rest offset
    // from the hips (the hips' from the origin).
    std::vector<uint8_t> boneOfVertex;
    for (size_t p = 0; p + 1 < firstVertex.size(); ++p) boneOfVertex.resize(firstVertex[p + 1], static_cast<uint8_t>(boneOf[p]));
    std::vector<Vec3> positions;
    for (int b = 0; b < SfBoneCount; ++b) {
        const Vec3& at = kSfRest[b];
        const Vec3& hips = b == SfHips ? Vec3{0, 0, 0} : kSfRest[SfHips];
        positions.push_back(Vec3{at.x + hips.x, at.y + hips.y, at.z + hips.z});
    }
    AddSkinnedAtomic(clump, root, mesh.Build(), boneOfVertex, positions);
    return clump;
}

// A turn about the x axis (pitch: forward is -y) and about y (sway).
void SfTurn(AnimKey& key, float pitch, float sway) {
    // The product of the two half-angle quaternions, x first.
    const float cx = std::cos(0.5f * pitch), sx = std::sin(0.5f * pitch);
    const float cy = std::cos(0.5f * sway), sy = std::sin(0.5f * sway);
    key.rotation[0] = sx * cy;
    key.rotation[1] = cx * sy;
    key.rotation[2] = sx * sy;
    key.rotation[3] = cx * cy;
}

struct SSfAnimation {
    const char* Name;
    float Duration;
    float BodyLean, BodySway;  // radians, the sway over the cycle
    float LegSwing, HipBob;    // radians, units
};

// The figures' animations; U_Knight_Idle and U_Knight_Walk are the knight's.
constexpr SSfAnimation kSfAnimations[] = {
    {"U_Worker_Idle", 3.0f, 0.35f, 0.1f, 0.0f, 0.0f},
    {"U_Worker_Walk", 1.0f, 0.1f, 0.0f, 0.5f, 3.0f},
    {"U_Knight_Idle", 2.0f, 0.2f, 0.08f, 0.0f, 0.0f},
    {"U_Knight_Walk", 1.0f, 0.05f, 0.0f, 0.45f, 3.0f},
};

Animation SfAnimation(const SSfAnimation& sample) {
    constexpr int keys = 9;
    Animation animation;
    animation.SetDuration(sample.Duration);
    animation.Nodes().resize(SfBoneCount);
    for (int b = 0; b < SfBoneCount; ++b) {
        AnimNodeKeys& node = animation.Nodes()[b];
        node.keys.resize(keys);
        for (int k = 0; k < keys; ++k) {
            AnimKey& key = node.keys[k];
            const float share = static_cast<float>(k) / (keys - 1);
            key.time = sample.Duration * share;
            const float wave = std::sin(6.2831853f * share);
            key.translation[0] = kSfRest[b].x;
            key.translation[1] = kSfRest[b].y;
            key.translation[2] = kSfRest[b].z;
            if (b == SfHips) key.translation[2] += sample.HipBob * std::fabs(wave);
            if (b == SfBody) SfTurn(key, sample.BodyLean, sample.BodySway * wave);
            if (b == SfLeftLeg) SfTurn(key, sample.LegSwing * wave, 0.0f);
            if (b == SfRightLeg) SfTurn(key, -sample.LegSwing * wave, 0.0f);
        }
    }
    return animation;
}

// The hand cart: a wooden bed on two wheels ahead of the worker (towards
// -y, the way the figures face) with the handles reaching back to him.
// Node 802, the hitch, lies on the ground under the handles' ends, where
// the worker stands; the goods ride on node 800 over the bed.
constexpr float kSfCartHitchY = 45.0f;

// A texture of three bands: wood (the upper half), then two colours of a
// quarter each.
Image SfBandsPaint(Rgba8 third, Rgba8 fourth) {
    Image image = Canvas(16, 64, Rgba8{130, 90, 50, 255});
    for (uint32_t y = 32; y < 64; ++y) {
        for (uint32_t x = 0; x < 16; ++x) Put(image, x, y, y < 48 ? third : fourth);
    }
    return image;
}

Image SfCartPaint() { return SfBandsPaint(Rgba8{60, 45, 30, 255}, Rgba8{210, 170, 40, 255}); }

Clump* SfCart(const char* name) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    MakeFrame("Hitch", 802, root, {0, kSfCartHitchY, 0});
    MakeFrame("Load", 800, root, {0, -70, 62});
    CMeshBuilder mesh;
    const int material = mesh.AddMaterial(name);
    const SUVRect wood{0.25f, 0.1f, 0.75f, 0.4f}, iron{0.25f, 0.6f, 0.75f, 0.7f}, gold{0.25f, 0.85f, 0.75f, 0.95f};
    mesh.AddBox({-32, -115, 30}, {32, -25, 40}, wood, material);
    mesh.AddBox({-32, -115, 40}, {-28, -25, 62}, wood, material);
    mesh.AddBox({28, -115, 40}, {32, -25, 62}, wood, material);
    mesh.AddBox({-32, -115, 40}, {32, -111, 62}, wood, material);
    mesh.AddBox({-32, -29, 40}, {32, -25, 62}, wood, material);
    mesh.AddBox({-20, -100, 40}, {20, -40, 52}, gold, material);
    for (const float x : {-40.0f, 34.0f}) mesh.AddBox({x, -85, 0}, {x + 6, -55, 30}, iron, material);
    for (const float x : {-24.0f, 20.0f}) mesh.AddBox({x, -25, 50}, {x + 4, kSfCartHitchY, 56}, wood, material);
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

// The knights' second model: a shield held at the side, facing forward.  The knight's
// display hangs its atomic on the hips' frame, so the shield is built in
// the hips' space (their origin 70 above the ground) and goes with them.
Image SfShieldPaint() {
    Image image = Canvas(16, 64, Rgba8{190, 190, 200, 255});
    for (uint32_t y = 16; y < 48; ++y) {
        for (uint32_t x = 4; x < 12; ++x) Put(image, x, y, Rgba8{200, 30, 30, 255});
    }
    return image;
}

// A model of one atomic on its root frame, in one material of the model's
// name, its mesh made by `build`.
template <class Build>
Clump* SfOneMeshModel(const char* name, Build&& build) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder mesh;
    build(mesh, mesh.AddMaterial(name));
    AddAtomic(clump, root, mesh.Build());
    return clump;
}

Clump* SfShield(const char* name) {
    return SfOneMeshModel(name, [](CMeshBuilder& mesh, int material) {
        mesh.AddBox({-46, -14, -4}, {-26, -10, 50}, SUVRect{0.1f, 0.1f, 0.9f, 0.9f}, material);
    });
}

// The catapult: a wooden frame on four iron wheels, two uprights and the
// throwing arm raised between them with its red bucket at the top, 240
// above the ground, so that a catapult assembled to part of its height
// shows its frame without the bucket.
Image SfCatapultPaint() { return SfBandsPaint(Rgba8{60, 60, 70, 255}, Rgba8{200, 30, 30, 255}); }

Clump* SfCatapult(const char* name) {
    return SfOneMeshModel(name, [](CMeshBuilder& mesh, int material) {
        const SUVRect wood{0.25f, 0.1f, 0.75f, 0.4f}, iron{0.25f, 0.6f, 0.75f, 0.7f}, red{0.25f, 0.85f, 0.75f, 0.95f};
        mesh.AddBox({-50, -80, 24}, {50, 80, 44}, wood, material);
        for (const float x : {-60.0f, 50.0f}) {
            for (const float y : {-70.0f, 40.0f}) mesh.AddBox({x, y, 0}, {x + 10, y + 30, 40}, iron, material);
        }
        for (const float x : {-40.0f, 30.0f}) mesh.AddBox({x, -10, 44}, {x + 10, 10, 150}, wood, material);
        mesh.AddBox({-8, -8, 120}, {8, 8, 210}, wood, material);
        mesh.AddBox({-30, -30, 200}, {30, 30, 240}, red, material);
    });
}

}  // namespace

void MakeSettlerModels(CAssetSet& set) {
    const CModelKit kit;
    for (const SSfKind& kind : SfAllKinds()) {
        AddTexture(set, kind.Name, SfClothes(kind), FMT_DXT1);
        AddModel(set, kind.Name, SfFigure(kind));
    }
    AddTexture(set, "U_GoldCart", SfCartPaint(), FMT_DXT1);
    AddModel(set, "U_GoldCart", SfCart("U_GoldCart"));
    AddTexture(set, "U_MilitaryCatapult", SfCatapultPaint(), FMT_DXT1);
    AddModel(set, "U_MilitaryCatapult", SfCatapult("U_MilitaryCatapult"));
    AddTexture(set, "H_Knight_Shield", SfShieldPaint(), FMT_DXT1);
    AddModel(set, "H_Knight_Shield", SfShield("H_Knight_Shield"));
    for (const SSfAnimation& sample : kSfAnimations) {
        set.Add("base/shr/graphics/animations/" + Lower(sample.Name) + ".anm",
                Platform::Kit::Writer::WriteAnimation(SfAnimation(sample)));
    }
}

}  // namespace AssetGen
