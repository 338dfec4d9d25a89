// The models that show the effect pipeline's cases: a skinned chain of 60
// bones (more than one palette holds, so the display reduces it), a wall
// with two texture sets whose effect needs tangents, a quad whose texture
// scrolls by a UV animation (with its dictionary), and a particle atomic
// with its blend and "flat" property lines; and the particle models of the
// sample's fire, smoke and dust effects.

#include <cmath>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;
using Platform::Gfx::FMT_DXT5;

// ------------------------------------------------------------------ textures

// Bands of colour along u: a scroll shows as the bands moving.
Image EmStripes() {
    Image image = Canvas(64, 64, Rgba8{0, 0, 0, 255});
    const Rgba8 bands[4] = {{220, 40, 40, 255}, {240, 220, 60, 255}, {40, 160, 60, 255}, {40, 80, 220, 255}};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) Put(image, x, y, bands[x / 16]);
    return image;
}

// A forge's glow: tongues of yellow, orange and dark red rising in bands
// that repeat from bottom to top, so that scrolling it upwards never shows
// a seam.
Image EmForgeGlow() {
    Image image = Canvas(32, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float band = 0.5f + 0.5f * std::sin((static_cast<float>(y) / 32.0f + Fractal(x / 6.0f, 0, 37, 2) * 0.3f) *
                                                      2.0f * 3.14159265f);
            Put(image, x, y, band > 0.5f ? Mix(Rgba8{255, 150, 30, 255}, Rgba8{255, 230, 110, 255}, band * 2 - 1)
                                         : Mix(Rgba8{120, 20, 10, 255}, Rgba8{255, 150, 30, 255}, band * 2));
        }
    }
    return image;
}

// Rings of bone colours: each tenth of the chain another shade.
Image EmChain() {
    Image image = Canvas(32, 32, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            Put(image, x, y, Mix(Rgba8{230, 200, 120, 255}, Rgba8{150, 90, 40, 255}, Fractal(x / 4.0f, y / 4.0f, 7, 2)));
    return image;
}

// Stone blocks and their relief (a height pattern for the second set).
Image EmStone(bool relief) {
    Image image = Canvas(64, 64, Rgba8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool joint = (y % 16) < 2 || ((x + (y / 16) * 8) % 32) < 2;
            const float grain = Fractal(x / 8.0f, y / 8.0f, relief ? 23 : 19, 3);
            const Rgba8 c = relief ? Mix(Rgba8{128, 128, 255, 255}, Rgba8{100, 100, 230, 255}, grain)
                                   : Mix(Rgba8{150, 150, 140, 255}, Rgba8{200, 196, 180, 255}, grain);
            Put(image, x, y, joint ? Rgba8{70, 66, 60, 255} : c);
        }
    }
    return image;
}

// A soft round spark.
Image EmSpark() {
    Image image = Canvas(32, 32, Rgba8{0, 0, 0, 0});
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
            const float a = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
            Put(image, x, y, WithAlpha(Rgba8{255, 210, 120, 255}, a));
        }
    }
    return image;
}

// -------------------------------------------------------------------- models

constexpr int kEmChainBones = 60;
constexpr float kEmChainSegment = 10.0f;
// The bone whose node id the display protects from reduction.
constexpr int kEmProtectedBone = 40;

// Bone b hangs from bone b - 1, kEmChainSegment higher; its node id is
// 600 + b, except the protected bone's 501.  Each segment of the column is
// weighted wholly to its bone.
Clump* EmSkinnedChain() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_SkinnedChain", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    Frame* parent = root;
    for (int b = 0; b < kEmChainBones; ++b) {
        const int32_t id = b == kEmProtectedBone ? 501 : 600 + b;
        parent = MakeFrame("Bone" + std::to_string(b), id, parent, {0, 0, b == 0 ? 0.0f : kEmChainSegment});
    }
    AttachHierarchy(root);

    CMeshBuilder column;
    const int material = column.AddMaterial("XD_SkinnedChain");
    std::vector<int> firstVertex;
    for (int b = 0; b < kEmChainBones; ++b) {
        firstVertex.push_back(column.VertexCount());
        const float z = b * kEmChainSegment;
        column.AddBox({-15, -15, z}, {15, 15, z + kEmChainSegment}, SUVRect{0, b / 60.0f, 1, (b + 1) / 60.0f}, material,
                      b == 0);
    }
    firstVertex.push_back(column.VertexCount());
    std::vector<uint8_t> boneOfVertex;
    std::vector<Vec3> positions;
    for (int b = 0; b < kEmChainBones; ++b) {
        boneOfVertex.resize(firstVertex[b + 1], static_cast<uint8_t>(b));
        positions.push_back(Vec3{0, 0, b * kEmChainSegment});
    }
    AddSkinnedAtomic(clump, root, column.Build(), boneOfVertex, positions);
    return clump;
}

// The geometry again with a second texture set (the first scaled by
// `scale`) and the named texture as the materials' second texture.
Geometry* EmWithSecondSet(Geometry* one, float scale, const std::string& texture) {
    Geometry* two = Geometry::Create(one->GetNumVertices(), one->GetNumTriangles(),
                                     GEO_NORMALS | GEO_TEXTURED | GEO_POSITIONS, 2);
    if (two == nullptr) throw CAssetError("the kit refused a geometry with two texture sets");
    two->Lock(GEO_LOCK_ALL);
    for (int v = 0; v < one->GetNumVertices(); ++v) {
        two->GetMorphTarget(0)->positions[v] = one->GetMorphTarget(0)->positions[v];
        two->GetMorphTarget(0)->normals[v] = one->GetMorphTarget(0)->normals[v];
        two->GetTexCoords(0)[v] = one->GetTexCoords(0)[v];
        two->GetTexCoords(1)[v] = one->GetTexCoords(0)[v] * scale;
    }
    Texture* second = Texture::Create(nullptr);
    second->SetName(texture.c_str());
    for (int t = 0; t < one->GetNumTriangles(); ++t) {
        const Triangle& source = one->GetTriangles()[t];
        Material* material = one->GetMaterial(source.material);
        if (material->GetTexture(1) == nullptr) {
            material->SetEffectTexture(1, second);
            material->SetEffectType(MatFXType::DualTexture);
        }
        two->TriangleSetVertexIndices(&two->GetTriangles()[t], source.v[0], source.v[1], source.v[2]);
        two->TriangleSetMaterial(&two->GetTriangles()[t], material);
    }
    two->Unlock();
    Texture::Destroy(second);
    Geometry::Destroy(one);
    return two;
}

Clump* EmTangentWall() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_TangentWall", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder wall;
    wall.AddBox({-100, -10, 0}, {100, 10, 150}, SUVRect{0, 0, 2, 1.5f}, wall.AddMaterial("XD_TangentWall"));
    SetUserProperties(root, {"effect=SimpleObjectBump"});
    AddAtomic(clump, root, EmWithSecondSet(wall.Build(), 4.0f, "XD_TangentWall_Relief"));
    return clump;
}

// A dictionary of one animation that moves the texture one width a second
// along (du, dv), unturned and unscaled.
UVAnimDictionary* EmSlideDictionary(const char* name, float du, float dv) {
    UVAnimDictionary* dictionary = new UVAnimDictionary;
    UVAnim slide;
    slide.name = name;
    slide.duration = 1.0f;
    slide.keys = {UVAnimKey{0.0f, 1, 1, 0, 0.0f, 0.0f}, UVAnimKey{1.0f, 1, 1, 0, du, dv}};
    dictionary->Add(slide);
    return dictionary;
}

// The dictionary's one animation: the texture moves one width along u a
// second.
UVAnimDictionary* EmScrollDictionary() { return EmSlideDictionary("XD_Scroll", 1.0f, 0.0f); }

// The forge glow's animation: it rises a texture height a second.
UVAnimDictionary* EmForgeGlowDictionary() { return EmSlideDictionary("XD_ForgeGlow", 0.0f, 1.0f); }

// A dictionary written; throws when the writer gives nothing.
std::vector<uint8_t> EmWrittenDictionary(UVAnimDictionary* dictionary) {
    std::vector<uint8_t> bytes = Writer::WriteUVAnimDictionary(*dictionary);
    UVAnimDictionary::Destroy(dictionary);
    if (bytes.empty()) throw CAssetError("the dictionary writer gave nothing");
    return bytes;
}

Clump* EmUVAnimQuad() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_UVAnimQuad", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder quad;
    quad.AddQuad({-50, 0, 0}, {50, 0, 0}, {50, 0, 100}, {-50, 0, 100}, SUVRect{}, quad.AddMaterial("XD_UVStripes"));
    Geometry* geometry = quad.Build();
    Material* material = geometry->GetMaterial(0);
    material->SetEffectType(MatFXType::UVTransform);
    material->UVAnimSlots().push_back(UVAnimSlot{"XD_Scroll", 0});
    AddAtomic(clump, root, geometry);
    return clump;
}

// A flag on a pole: the pole stands at the origin, 230 high, and the flag
// of 4 x 2 cells (200 long, 100 high, facing -y) flies east from its top
// with a second morph target where it billows in a wave; it blows out in
// one second and falls back in the next.  The flag is the first atomic.
Clump* EmMorphFlag() {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame("XD_MorphFlag", -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder flag;
    const int material = flag.AddMaterial("XD_UVStripes");
    constexpr int kColumns = 4, kRows = 2;
    constexpr float kLength = 200, kHeight = 100, kBottom = 120;
    for (int row = 0; row <= kRows; ++row) {
        for (int column = 0; column <= kColumns; ++column) {
            const float u = static_cast<float>(column) / kColumns, v = static_cast<float>(row) / kRows;
            flag.AddVertex({kLength * u, 0, kBottom + kHeight * v}, {0, -1, 0}, {u, 1 - v});
        }
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int a = row * (kColumns + 1) + column, b = a + 1, c = a + kColumns + 1, d = c + 1;
            flag.AddTriangle(a, b, d, material);
            flag.AddTriangle(a, d, c, material);
        }
    }
    Geometry* geometry = flag.Build();
    geometry->Lock(GEO_LOCK_VERTICES | GEO_LOCK_NORMALS);
    if (geometry->AddMorphTargets(1) != 1) throw CAssetError("the kit refused the flag's morph target");
    MorphTarget* billowed = geometry->GetMorphTarget(1);
    for (int v = 0; v < geometry->GetNumVertices(); ++v) {
        // Fixed at the pole, waving more towards the free end.
        const float along = billowed->positions[v].x / kLength;
        billowed->positions[v].y = 40 * along * std::sin(along * 3.14159265f * 1.5f);
        billowed->normals[v] = {0, -1, 0};
    }
    geometry->Unlock();
    if (MorphGeometryCreateInterpolators(geometry, 2) == nullptr ||
        MorphGeometrySetInterpolator(geometry, 0, 0, 1, 1.0f) == nullptr ||
        MorphGeometrySetInterpolator(geometry, 1, 1, 0, 1.0f) == nullptr) {
        throw CAssetError("the kit refused the flag's morph interpolators");
    }
    AddAtomic(clump, root, geometry);
    CMeshBuilder pole;
    pole.AddBox({-5, -5, 0}, {5, 5, kBottom + kHeight + 10}, SUVRect{0, 0, 0.25f, 4}, pole.AddMaterial("XD_SkinnedChain"),
                false);
    AddAtomic(clump, root, pole.Build());
    return clump;
}

// A particle model of one emitter atomic on a marker quad: `props` says
// how it emits, "srcblend"/"destblend" lines its blend (added to what is
// behind, or laid over it).
// `more` adds user properties of the emitter's atomic.
// The emitter atomic on the frame, added to the clump.
void EmAddEmitter(Clump* clump, Frame* emitterFrame, const EmitterProps& props, bool additive,
                  const std::vector<std::string>& more) {
    std::vector<std::string> properties{"srcblend = srcalpha", additive ? "destblend=one" : "destblend=invsrcalpha",
                                        "flat=true"};
    properties.insert(properties.end(), more.begin(), more.end());
    SetUserProperties(emitterFrame, properties);
    CMeshBuilder marker;
    marker.AddQuad({-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}, SUVRect{}, marker.AddMaterial(props.texture));
    AddAtomic(clump, emitterFrame, marker.Build());
    Atomic* atomic = clump->Atomics().back();
    atomic->SetParticleData(new ParticleData);
    atomic->GetParticleData()->emitters.emplace_back(new Emitter(props));
}

Clump* EmParticleModel(const std::string& name, const EmitterProps& props, bool additive = true,
                       const std::vector<std::string>& more = {}) {
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    EmAddEmitter(clump, MakeFrame("Sparks", -1, root, {0, 0, 20}), props, additive, more);
    return clump;
}

EmitterProps EmSparkProps() {
    EmitterProps props;
    props.flags = EMITTER_EMIT | EMITTER_LOOP;
    props.maxParticles = 32;
    props.shape = EMITTER_SHAPE_BOX;
    props.extent = {20, 20, 1};
    props.rate = 16;
    props.life = 2;
    props.direction = {0, 0, 1};
    props.coneAngle = 10;
    props.speed = 30;
    props.colourStart = {255, 220, 120, 255};
    props.colourEnd = {255, 80, 0, 0};
    props.sizeStart = 8;
    props.sizeEnd = 2;
    props.texture = "XD_Spark";
    props.srcBlend = 5;
    props.dstBlend = 2;
    props.hasRandomSeed = true;
    props.randomSeed = 4711;
    return props;
}

// Flames: large bright particles rising from a disc and shrinking as they
// turn red and fade.
EmitterProps EmFireProps() {
    EmitterProps props = EmSparkProps();
    props.maxParticles = 96;
    props.extent = {30, 30, 1};
    props.rate = 40;
    props.life = 1.6f;
    props.lifeVariance = 0.4f;
    props.coneAngle = 15;
    props.speed = 70;
    props.speedVariance = 20;
    props.colourStart = {255, 230, 90, 255};
    props.colourEnd = {230, 40, 0, 0};
    props.sizeStart = 45;
    props.sizeEnd = 12;
    props.randomSeed = 2718;
    return props;
}

// Smoke: grey puffs rising slowly from a wide base, growing as they thin
// out (the damage of a burning building).
EmitterProps EmSmokeProps() {
    EmitterProps props = EmSparkProps();
    props.maxParticles = 64;
    props.extent = {40, 40, 1};
    props.rate = 12;
    props.life = 4.0f;
    props.lifeVariance = 1.0f;
    props.coneAngle = 20;
    props.speed = 50;
    props.speedVariance = 15;
    props.colourStart = {90, 88, 84, 220};
    props.colourEnd = {170, 168, 164, 0};
    props.sizeStart = 40;
    props.sizeEnd = 110;
    props.texture = "FX_Puff";
    props.dstBlend = 6;  // blended over what is behind, not added to it
    props.randomSeed = 1618;
    return props;
}

// Dust: brown clouds close over the ground that spread and settle (the
// construction site at work and the collapse of a building).
EmitterProps EmDustProps() {
    EmitterProps props = EmSmokeProps();
    props.extent = {60, 60, 1};
    props.rate = 10;
    props.life = 2.5f;
    props.coneAngle = 60;
    props.speed = 35;
    props.gravity = {0, 0, -8};
    props.colourStart = {176, 150, 110, 200};
    props.colourEnd = {200, 184, 150, 0};
    props.sizeStart = 50;
    props.sizeEnd = 120;
    props.randomSeed = 1414;
    return props;
}

// A soft white puff, tinted by the particles' colour.
Image EmPuff() {
    Image image = Canvas(32, 32, Rgba8{0, 0, 0, 0});
    PaintSquare(image, 0, 32, [](float dx, float dy) {
        // The noise on the pixel grid (16 pixels a unit of dx).
        const float x = (dx + 1.0f) * 16.0f - 0.5f, y = (dy + 1.0f) * 16.0f - 0.5f;
        const float a = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy)) * (0.7f + 0.3f * Fractal(x / 6.0f, y / 6.0f, 31, 2));
        return WithAlpha(Rgba8{255, 255, 255, 255}, a);
    });
    return image;
}

}  // namespace

void AddChimneySmoke(Clump* clump, Frame* frame) {
    EmitterProps props = EmSmokeProps();
    props.flags &= ~EMITTER_EMIT;
    EmAddEmitter(clump, frame, props, false, {"wind=0.25"});
}

void AddForgeGlow(Clump* clump, Frame* frame, const Vec3& low, const Vec3& high) {
    CMeshBuilder glow;
    glow.AddQuad({low.x, low.y, low.z}, {high.x, low.y, low.z}, {high.x, low.y, high.z}, {low.x, low.y, high.z}, SUVRect{},
                 glow.AddMaterial("XD_ForgeGlow"));
    Geometry* geometry = glow.Build();
    Material* material = geometry->GetMaterial(0);
    material->SetEffectType(MatFXType::UVTransform);
    material->UVAnimSlots().push_back(UVAnimSlot{"XD_ForgeGlow", 0});
    AddAtomic(clump, frame, geometry);
}

void AddForgeGlowDictionary(CAssetSet& set, const std::string& model) {
    set.Add("base/shr/graphics/animations/" + Lower(model) + ".uva", EmWrittenDictionary(EmForgeGlowDictionary()));
}

std::string UVAnimDictionaryPath(const std::string& name) { return "base/shr/graphics/models/" + Lower(name) + ".uva"; }

void MakeEffectModels(CAssetSet& set) {
    AddTexture(set, "XD_SkinnedChain", EmChain(), FMT_DXT1);
    AddTexture(set, "XD_TangentWall", EmStone(false), FMT_DXT1);
    AddTexture(set, "XD_TangentWall_Relief", EmStone(true), FMT_DXT1);
    AddTexture(set, "XD_UVStripes", EmStripes(), FMT_DXT1);
    AddTexture(set, "XD_Spark", EmSpark(), FMT_DXT5);

    const CModelKit kit;
    AddModel(set, "XD_SkinnedChain", EmSkinnedChain());
    AddModel(set, "XD_TangentWall", EmTangentWall());
    AddModel(set, "XD_UVAnimQuad", EmUVAnimQuad());
    AddModel(set, "XD_MorphFlag", EmMorphFlag());
    AddModel(set, "XD_Particles", EmParticleModel("XD_Particles", EmSparkProps()));
    AddModel(set, "FX_Fire", EmParticleModel("FX_Fire", EmFireProps()));
    AddTexture(set, "FX_Puff", EmPuff(), FMT_DXT5);
    // The smoke drifts with the wind (its model record lets the environment
    // move its particles), a quarter of the full push.
    AddModel(set, "FX_Smoke", EmParticleModel("FX_Smoke", EmSmokeProps(), false, {"wind=0.25"}));
    AddModel(set, "FX_Dust", EmParticleModel("FX_Dust", EmDustProps(), false));
    set.Add(UVAnimDictionaryPath("XD_UVAnimQuad"), EmWrittenDictionary(EmScrollDictionary()));
    AddTexture(set, "XD_ForgeGlow", EmForgeGlow(), FMT_DXT1);
}

}  // namespace AssetGen
