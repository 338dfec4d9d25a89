// The sample's talking head: "D_TalkingHead", a bust on a plinth whose
// jaw and brows are nodes of its hierarchy (head 1, jaw 2, brows 3), and
// its facial-animation actor in the face kit's actor file format: one bone
// a node at the node's place (in the kit's units, a hundred to the
// model's, y and z exchanged), the jaw hinged open by the face-graph node
// "Open", the brows raised by "Raise", and one animation group "Idle"
// whose "idle" speaks four seconds of syllables.  Its voice is made with
// the sample sounds.

#include <cmath>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using Platform::Gfx::FMT_DXT1;
namespace Faces = Platform::Faces;

constexpr float kFmPi = 3.14159265358979f;

// Where the nodes sit below their parents (the jaw's hinge and the brows
// below the head at the model's origin).
constexpr Vec3 kFmJaw{0, -10, 110};
constexpr Vec3 kFmBrows{0, -45, 162};

// Four swatches: skin, shadow (the mouth and eyes), stone, hair.
const SUVRect kFmSkin{0.0f, 0.0f, 0.25f, 1.0f};
const SUVRect kFmShadow{0.25f, 0.0f, 0.5f, 1.0f};
const SUVRect kFmStone{0.5f, 0.0f, 0.75f, 1.0f};
const SUVRect kFmHair{0.75f, 0.0f, 1.0f, 1.0f};

Image FmSwatches() {
    const Rgba8 colours[4] = {{222, 172, 140, 255}, {60, 28, 30, 255}, {150, 146, 136, 255}, {90, 60, 36, 255}};
    Image image = Canvas(32, 8, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 32; ++x) Put(image, x, y, colours[x / 8]);
    return image;
}

Platform::Kit::Clump* FmHeadModel() {
    using Platform::Kit::Frame;
    Platform::Kit::Clump* clump = Platform::Kit::Clump::Create();
    Frame* root = MakeFrame("D_TalkingHead", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    Frame* head = MakeFrame("Head", 1, root, {0, 0, 0});
    Frame* jaw = MakeFrame("Jaw", 2, head, kFmJaw);
    Frame* brows = MakeFrame("Brows", 3, head, kFmBrows);

    CMeshBuilder bust;
    const int paint = bust.AddMaterial("D_TalkingHead");
    bust.AddBox({-60, -60, 0}, {60, 60, 50}, kFmStone, paint, false);
    bust.AddCylinder({0, 0, 50}, 28, 24, 40, 12, kFmSkin, paint);
    bust.AddSphere({0, 0, 140}, 52, 10, 16, kFmSkin, paint);
    bust.AddSphere({0, 6, 170}, 50, 8, 16, kFmHair, paint);
    bust.AddSphere({-18, -46, 148}, 7, 4, 8, kFmShadow, paint);
    bust.AddSphere({18, -46, 148}, 7, 4, 8, kFmShadow, paint);
    bust.AddBox({-6, -62, 122}, {6, -46, 146}, kFmSkin, paint);
    // The mouth's inside, shown when the jaw opens.
    bust.AddBox({-22, -48, 98}, {22, -40, 112}, kFmShadow, paint);
    AddAtomic(clump, head, bust.Build());

    CMeshBuilder chin;
    chin.AddBox({-30, -44, -26}, {30, 4, 0}, kFmSkin, chin.AddMaterial("D_TalkingHead"));
    AddAtomic(clump, jaw, chin.Build());

    CMeshBuilder brow;
    const int hair = brow.AddMaterial("D_TalkingHead");
    brow.AddBox({-30, -6, -3}, {-8, 4, 4}, kFmHair, hair);
    brow.AddBox({8, -6, -3}, {30, 4, 4}, kFmHair, hair);
    AddAtomic(clump, brows, brow.Build());
    AttachHierarchy(root);
    return clump;
}

// A node's place in the kit's units.
Faces::Vec3 FmKitPosition(const Vec3& at) { return {at.x * 100.0f, at.z * 100.0f, at.y * 100.0f}; }

// The talk: the jaw opens and closes once a syllable (a fifth of a second)
// for 2.4 s, the brows go up twice; then silence to the end at 4 s.
Faces::Anim FmIdle() {
    Faces::Anim idle{"idle", 0.0f, 4.0f, {}};
    Faces::Curve open{0, {}}, raise{1, {}};
    for (int syllable = 0; syllable < 12; ++syllable) {
        const float t = 0.2f * static_cast<float>(syllable);
        open.keys.emplace_back(t, 0.0f);
        open.keys.emplace_back(t + 0.1f, syllable % 3 == 2 ? 0.6f : 1.0f);
    }
    open.keys.emplace_back(2.4f, 0.0f);
    raise.keys = {{0.0f, 0.0f}, {0.4f, 1.0f}, {0.9f, 0.0f}, {1.6f, 0.0f}, {1.9f, 1.0f}, {2.4f, 0.0f}};
    idle.curves = {open, raise};
    return idle;
}

Faces::Actor FmActor() {
    Faces::Actor actor;
    actor.name = "D_TalkingHead";
    actor.nodes = {"Open", "Raise"};
    Faces::Bone head, jaw, brows;
    head.name = "Head";
    jaw.name = "Jaw";
    jaw.position = FmKitPosition(kFmJaw);
    // 25 degrees about the hinge, the chin going down (the kit turns the
    // other way round about x than the model).
    const float half = -25.0f * kFmPi / 360.0f;
    jaw.links.push_back({0, {0, 0, 0}, {std::cos(half), std::sin(half), 0, 0}, {0, 0, 0}});
    brows.name = "Brows";
    brows.position = FmKitPosition(kFmBrows);
    brows.links.push_back({1, {0, 600, 0}, {1, 0, 0, 0}, {0, 0, 0}});  // 6 up (the kit's y)
    actor.bones = {head, jaw, brows};
    actor.groups.push_back({"Idle", {FmIdle()}});
    return actor;
}

}  // namespace

void MakeFaceModels(CAssetSet& set) {
    AddTexture(set, "D_TalkingHead", FmSwatches(), FMT_DXT1);
    {
        const CModelKit kit;
        AddModel(set, "D_TalkingHead", FmHeadModel());
    }
    set.Add("base/shr/graphics/facefx/actors/d_talkinghead.fxa", Faces::WriteActor(FmActor()));
}

}  // namespace AssetGen
