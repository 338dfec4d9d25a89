// The effect pipeline: vertex layouts, instancing, the tangent builder,
// drawing through the atomic's effect with the object, bone and material
// parameters, and the assignment that puts atomics on the pipeline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <tuple>
#include <map>
#include <vector>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"
#include "TwRwExt/Pipeline/PipelineInstance.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace Fx = TwRw::Fx;

namespace {

// A model effect whose one technique uses exactly `uses`.
std::string ModelEffect(std::initializer_list<const char*> uses) {
    // Each entry is an expression that really reads its parameter, which is what makes the
    // technique use it. "Bones" reads BoneLodOffset as well, so skinned effects use both. A name
    // not listed here makes at() throw.
    static const std::map<std::string, std::string> kExpression = {
        {"World", "World[0][0]"},
        {"WorldView", "WorldView[0][0]"},
        {"WorldViewProjection", "WorldViewProjection[0][0]"},
        {"TextureTransform0", "TextureTransform0[0][0]"},
        {"ObjectSpaceLightDirection", "ObjectSpaceLightDirection.x"},
        {"ObjectSpaceEyePosition", "ObjectSpaceEyePosition.x"},
        {"BoundingSphere", "BoundingSphere.x"},
        {"PlayerColor", "PlayerColor.x"},
        {"TextureCoordinateMultiplyer", "TextureCoordinateMultiplyer"},
        {"Bones", "Bones[0].x + BoneLodOffset.x"},
        {"Diffuse0", "texture(S0, vec2(0.0)).x"},
        {"Diffuse1", "texture(S1, vec2(0.0)).x"},
    };
    // Starting from "0.0" keeps the shader valid for an empty list. For Diffuse0 the result is
    // "0.0 + texture(S0, vec2(0.0)).x".
    std::string sum = "0.0";
    for (const char* use : uses) sum += " + " + kExpression.at(use);
    // All parameters are declared whatever `uses` holds, so the effects differ only in what the
    // shader reads. Bones has 168 rows: 56 bones, the palette limit, times three rows each.
    return "// tw-effect 1\n"
           "float4x4 World : World;\nfloat4x4 WorldView : WorldView;\n"
           "float4x4 WorldViewProjection : WorldViewProjection;\nfloat4x4 TextureTransform0 : TextureTransform0;\n"
           "float4 ObjectSpaceLightDirection : ObjectSpaceLightDirection;\n"
           "float4 ObjectSpaceEyePosition : ObjectSpaceEyePosition;\nfloat4 BoundingSphere : BoundingSphere;\n"
           "float4 PlayerColor : PlayerColor;\nfloat TextureCoordinateMultiplyer : TextureCoordinateMultiplyer;\n"
           "float4 Bones[168] : Bones;\nfloat4 BoneLodOffset : BoneLodOffset;\n"
           "texture Diffuse0 : Diffuse0;\ntexture Diffuse1 : Diffuse1;\n"
           "sampler2D S0 { Texture = <Diffuse0>; }\nsampler2D S1 { Texture = <Diffuse1>; }\n"
           "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p;\n"
           "  void main() { float u = " +
           sum +
           "; tw_Output(vec4(p, u)); } }}\n"
           "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n"
           "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
}

// Gives each test a manager with the effect pipeline in place and a set of small effects. Atomics
// and hierarchies made through the helpers are recorded in the two lists and destroyed in
// TearDown.
class EffectPipelineTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        AddBoth("WorldOnly.fx", ModelEffect({"World"}));
        AddBoth("Everything.fx", ModelEffect({"World", "WorldView", "WorldViewProjection", "ObjectSpaceLightDirection",
                                              "ObjectSpaceEyePosition", "BoundingSphere", "PlayerColor",
                                              "TextureCoordinateMultiplyer"}));
        AddBoth("Skinned.fx", ModelEffect({"Bones"}));
        AddBoth("Material.fx", ModelEffect({"Diffuse0", "TextureTransform0"}));
        AddBoth("Diffuse1Only.fx", ModelEffect({"Diffuse1"}));
        // A technique without a pass: the name can be found, but there is nothing to draw with.
        AddBoth("NoTechnique.fx", "// tw-effect 1\ntechnique nop { }\n");
        AddBoth("Fallback.fx", ModelEffect({"World"}));
        // The maker has to be registered before Create, because the manager's pool set-up makes
        // the pipeline through it.
        TwRw::SetEffectPipelineMaker(&TwRw::CreateEffectPipeline);
        ASSERT_NE(Create(), nullptr);
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_NE(TwRw::GetEffectKitPipeline(m_Effects), nullptr);
        // Every test draws inside one scene.
        Platform::Kit::Engine::GetDevice()->BeginScene();
    }
    // Also runs when an assertion in SetUp failed, hence the check for a device. The player colour
    // table is global and is cleared so that it does not carry over into the next test.
    void TearDown() override {
        TwRw::SetPlayerColorTable(nullptr);
        if (Platform::Kit::Engine::GetDevice() != nullptr) Platform::Kit::Engine::GetDevice()->EndScene();
        for (Kit::Atomic* atomic : m_Atomics) {
            // The frame is fetched first, since the atomic cannot be asked for it once destroyed.
            Kit::Frame* frame = atomic->GetFrame();
            Kit::Atomic::Destroy(atomic);
            Kit::Frame::Destroy(frame);
        }
        m_Atomics.clear();
        // Hierarchies go after the atomics that refer to them.
        for (Kit::HAnimHierarchy* h : m_Hierarchies) Kit::HAnimHierarchy::Destroy(h);
        m_Hierarchies.clear();
        CEffectsTest::TearDown();
    }

    // A quad in the x-y plane (u along x), `meshes` materials (one per
    // triangle when 2).
    Kit::Geometry* MakeQuad(int texSets = 1, int meshes = 1, uint32_t extraFlags = 0) {
        Kit::Geometry* g = Kit::Geometry::Create(4, 2, Kit::GEO_NORMALS | Kit::GEO_TEXTURED | extraFlags, texSets);
        g->Lock(Kit::GEO_LOCK_ALL);
        // Bit 0 of v is x and bit 1 is y, so vertex 1 is (1, 0) and vertex 2 is (0, 1). Texture
        // coordinates equal the position in each set, which makes the tangent (1, 0, 0).
        for (int v = 0; v < 4; ++v) {
            g->GetMorphTarget(0)->positions[v] = {float(v & 1), float(v >> 1), 0};
            g->GetMorphTarget(0)->normals[v] = {0, 0, 1};
            for (int s = 0; s < texSets; ++s) g->GetTexCoords(s)[v] = {float(v & 1), float(v >> 1)};
        }
        Kit::Material* a = Kit::Material::Create();
        // With one material, b is a second reference to a, so the two Destroy calls at the end
        // balance in both cases. The geometry keeps its materials alive from then on.
        Kit::Material* b = meshes > 1 ? Kit::Material::Create() : a->AddRef();
        Kit::Triangle* t = g->GetTriangles();
        g->TriangleSetVertexIndices(&t[0], 0, 1, 2)->TriangleSetMaterial(&t[0], a);
        g->TriangleSetVertexIndices(&t[1], 1, 3, 2)->TriangleSetMaterial(&t[1], b);
        g->Unlock();
        Kit::Material::Destroy(a);
        Kit::Material::Destroy(b);
        return g;
    }
    // Takes over the caller's reference to g: after SetGeometry the atomic holds its own and the
    // caller's is dropped. To put one geometry on two atomics, pass g->AddRef() for the first.
    Kit::Atomic* MakeAtomic(Kit::Geometry* g, const char* effect) {
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(Kit::Frame::Create());
        Kit::Geometry::Destroy(g);
        m_Atomics.push_back(atomic);
        TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName(effect);
        atomic->SetPipeline(TwRw::GetEffectKitPipeline(m_Effects));
        return atomic;
    }
    // A skinned strip of `bones` bones (vertex v on bone v % bones), with a
    // hierarchy of as many nodes keeping world matrices.
    Kit::Atomic* MakeSkinned(int bones, const char* effect) {
        Kit::Geometry* g = MakeQuad();
        Kit::Skin* skin = Kit::Skin::Create(4, bones);
        for (int v = 0; v < 4; ++v) {
            // Only the first of a vertex's four slots is set, at full weight. With 60 bones the
            // four vertices use just bones 0 to 3, yet the skin still counts 60.
            skin->VertexBoneIndicesWritable()[v * 4] = static_cast<uint8_t>(v % bones);
            skin->VertexBoneWeightsWritable()[v * 4] = 1.0f;
        }
        g->SetSkin(skin);
        Kit::Atomic* atomic = MakeAtomic(g, effect);
        Kit::HAnimHierarchy* h = Kit::HAnimHierarchy::Create(bones, nullptr, nullptr, 0, 36);
        for (int b = 0; b < bones; ++b) {
            Gfx::Matrix& m = h->Matrices()[b];
            // Identity with the move in row 3, so a bone's number can be read back from its
            // palette rows.
            m = Gfx::Matrix{};
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
            m.m[3][0] = float(b);  // bone b moved b along x
        }
        atomic->SetHAnimHierarchy(h);
        m_Hierarchies.push_back(h);
        return atomic;
    }
    // Counts since the trace was last cleared, so tests clear it right before the part they
    // measure.
    size_t Draws() { return Platform::Count(DeviceTrace(), "DrawIndexedPrimitive"); }
    // The wildcard accepts whichever Set call was used for the parameter, be it a matrix, vector
    // or texture.
    size_t Sets(const std::string& parameter) {
        return Platform::Count(DeviceTrace(), "Effect.Set*(*," + parameter + ",*)");
    }
    // Reads the value the effect holds now, which is the last one set. Atomics with the same
    // effect share it, so read it after the draw in question and before another.
    Gfx::Vec4 Vector(const char* effect, const char* name) {
        Fx::IEffect* fx = Load(effect)->GetD3DXEffect();
        Gfx::Vec4 v{};
        fx->GetVector(fx->GetParameterByName(nullptr, name), &v);
        return v;
    }

    std::vector<Kit::Atomic*> m_Atomics;
    std::vector<Kit::HAnimHierarchy*> m_Hierarchies;
};

TEST_F(EffectPipelineTest, LayoutsFollowTheGeometryAndTheDevice) {
    const uint32_t all = Gfx::DTCAPS_SHORT2N | Gfx::DTCAPS_SHORT4N;
    // Skinned geometry: SHORT4N normals when the device reads them, else
    // FLOAT3 and a 24-byte position-normal prefix.
    Kit::Geometry* skinned = MakeQuad();
    skinned->SetSkin(Kit::Skin::Create(4, 2));
    TwRw::SEffectVertexLayout l = TwRw::BuildEffectVertexLayout(skinned, Gfx::DTCAPS_SHORT2N, false);
    EXPECT_EQ(l.Elements[1].Type, Gfx::DECLTYPE_FLOAT3);
    EXPECT_EQ(l.Elements[2].Offset, 24);
    // The list ends with the DeclEnd marker, so the last real element is at size() - 2.
    EXPECT_EQ(l.Elements[l.Elements.size() - 2].Type, Gfx::DECLTYPE_UBYTE4);  // blend indices, ps20
    l = TwRw::BuildEffectVertexLayout(skinned, all, true);
    EXPECT_EQ(l.Elements[1].Type, Gfx::DECLTYPE_SHORT4N);
    // 12 bytes of position and 8 of packed normal.
    EXPECT_EQ(l.Elements[2].Offset, 20);
    EXPECT_EQ(l.Elements[l.Elements.size() - 2].Type, Gfx::DECLTYPE_D3DCOLOR);  // blend indices, ps13
    EXPECT_EQ(l.Elements[l.Elements.size() - 3].Usage, Gfx::DECLUSAGE_BLENDWEIGHT);
    Kit::Geometry::Destroy(skinned);

    // Two texture sets and tangents: position, normal, TEXCOORD 0, 1, TANGENT.
    Kit::Geometry* bumpy = MakeQuad(2);
    bumpy->D3D9Usage() = TwRw::kGeometryUsageTangents;
    l = TwRw::BuildEffectVertexLayout(bumpy, all, false);
    const uint8_t usages[] = {Gfx::DECLUSAGE_POSITION, Gfx::DECLUSAGE_NORMAL, Gfx::DECLUSAGE_TEXCOORD,
                              Gfx::DECLUSAGE_TEXCOORD, Gfx::DECLUSAGE_TANGENT};
    // Five elements and the end marker.
    ASSERT_EQ(l.Elements.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(l.Elements[i].Usage, usages[i]) << i;
    EXPECT_EQ(l.Elements[3].UsageIndex, 1);
    EXPECT_EQ(l.Elements[1].Type, Gfx::DECLTYPE_FLOAT3);  // not skinned: never compressed
    EXPECT_EQ(l.Elements[2].Type, Gfx::DECLTYPE_SHORT2N);
    EXPECT_EQ(l.Elements[4].Offset, 12 + 12 + 4 + 4);
    // 12 position, 12 normal, two packed sets of 4 and 16 for the tangent make 48.
    EXPECT_EQ(l.Stride, 48u);
    EXPECT_EQ(TwRw::BuildEffectVertexLayout(bumpy, 0, false).Elements[2].Type, Gfx::DECLTYPE_FLOAT2);
    // Without SHORT2N the number loses its 0x40 bit: 0x255 becomes 0x215. This difference is what
    // makes GetEffectInstance rebuild.
    EXPECT_NE(TwRw::BuildEffectVertexLayout(bumpy, 0, false).Serial, l.Serial);
    EXPECT_EQ(TwRw::BuildEffectVertexLayout(bumpy, all, false).Serial, l.Serial);
    Kit::Geometry::Destroy(bumpy);

    // Prelit colour only without skin.
    Kit::Geometry* prelit = MakeQuad(1, 1, Kit::GEO_PRELIT);
    l = TwRw::BuildEffectVertexLayout(prelit, all, false);
    // The colour follows position and normal, ahead of the texture coordinates.
    EXPECT_EQ(l.Elements[2].Usage, Gfx::DECLUSAGE_COLOR);
    EXPECT_EQ(l.Elements[2].Type, Gfx::DECLTYPE_D3DCOLOR);
    Kit::Geometry::Destroy(prelit);
}

// Atomics sharing a geometry of two morph targets are each drawn at their
// own blend: the one instance is refilled whenever the next atomic stands
// elsewhere, vertex positions and normals both.
TEST_F(EffectPipelineTest, AtomicsSharingAMorphingGeometryAreDrawnAtTheirOwnBlend) {
    Kit::Geometry* g = MakeQuad();
    g->Lock(Kit::GEO_LOCK_VERTICES);
    // The call returns the index of the added target, 1, which the loop below fills.
    ASSERT_EQ(g->AddMorphTargets(1), 1);
    for (int v = 0; v < 4; ++v) {
        g->GetMorphTarget(1)->positions[v].z = 8.0f;
        g->GetMorphTarget(1)->normals[v] = {1, 0, 0};
    }
    g->Unlock();
    // One interpolator running from target 0 to target 1 in a time of 1, so adding 0.5 puts an
    // atomic exactly halfway.
    ASSERT_NE(Kit::MorphGeometryCreateInterpolators(g, 1), nullptr);
    ASSERT_NE(Kit::MorphGeometrySetInterpolator(g, 0, 0, 1, 1.0f), nullptr);
    // Both atomics must share g, and MakeAtomic drops a reference each time, so the first call
    // gets an extra one.
    Kit::Atomic* halfway = MakeAtomic(g->AddRef(), "WorldOnly");
    Kit::Atomic* flat = MakeAtomic(g, "WorldOnly");
    Kit::MorphAtomicAddTime(halfway, 0.5f);
    // The first vertex's z and normal x as drawn.
    const auto drawn = [&](Kit::Atomic* atomic) {
        atomic->Render();
        const auto* inst = static_cast<const TwRw::SEffectInstance*>(g->Instance().data);
        // The value -1 matches none of the expected results, so a missing instance or buffer fails
        // the test instead of passing as flat.
        float values[2] = {-1.0f, -1.0f};
        const auto bytes = inst != nullptr ? Device()->Contents(inst->Vertices.Get()) : std::span<const uint8_t>{};
        if (inst != nullptr && inst->Layout.NormalOffset >= 0 && bytes.size() >= inst->Layout.Stride) {
            // z is the third float of the position, at byte 8. The normal can be read as a float
            // because unskinned geometry never gets packed normals.
            std::memcpy(&values[0], bytes.data() + 8, 4);
            std::memcpy(&values[1], bytes.data() + inst->Layout.NormalOffset, 4);
        }
        return std::pair{values[0], values[1]};
    };
    // Halfway between normals (0, 0, 1) and (1, 0, 0) lies (0.5, 0, 0.5), whose normalised x is
    // sqrt(0.5). The height is half of 8.
    const float diagonal = std::sqrt(0.5f);
    // The halfway atomic is drawn again after the flat one. Were the buffer not refilled, the
    // third draw would still show 0.
    for (const auto& [atomic, z, normal] : {std::tuple{halfway, 4.0f, diagonal}, {flat, 0.0f, 0.0f}, {halfway, 4.0f, diagonal}}) {
        const auto [drawnZ, drawnNormal] = drawn(atomic);
        EXPECT_FLOAT_EQ(drawnZ, z);
        EXPECT_NEAR(drawnNormal, normal, 1e-5f);
    }
    EXPECT_EQ(Draws(), 3u);
}

TEST_F(EffectPipelineTest, TextureCoordinateMultiplyerFollowsTheCompression) {
    // The test device reads SHORT2N: coordinates are stored halved.
    Kit::Atomic* atomic = MakeAtomic(MakeQuad(), "Everything");
    atomic->Render();
    float compressed = 0;
    Fx::IEffect* fx = Load("Everything")->GetD3DXEffect();
    fx->GetFloat(fx->GetParameterByName(nullptr, "TextureCoordinateMultiplyer"), &compressed);
    EXPECT_FLOAT_EQ(compressed, 2.0f);
    // A layout without compressed coordinates gets 1.
    TwRw::SEffectInstance* inst = TwRw::GetEffectInstance(m_Atomics[0]->GetGeometry(), 0, false);
    // Asking with no declaration types changes the layout number, so the geometry's packed
    // instance is replaced by one with plain floats.
    ASSERT_NE(inst, nullptr);
    EXPECT_FALSE(inst->Layout.CompressedTexCoords);
    TwRw::CEffect* effect = Load("Everything");
    ASSERT_TRUE(TwRw::BeginEffectScope(effect));
    // Called directly with the instance just made. Rendering the atomic would fetch one for the
    // device's real types and pack the coordinates again.
    TwRw::CEffectPipelineVS::DrawWithCurrentEffect(m_Atomics[0], inst);
    TwRw::EndEffectScope(effect);
    float scale = 0;
    effect->GetD3DXEffect()->GetFloat(effect->m_Handles[TwRw::EffectHandle_TextureCoordinateMultiplyer], &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
}

TEST_F(EffectPipelineTest, InstancesOncePerGeometryUntilLockOrLayoutChange) {
    Kit::Atomic* atomic = MakeAtomic(MakeQuad(), "WorldOnly");
    // The counter runs for the whole process and other tests add to it, so only differences from
    // here mean anything.
    const uint32_t before = TwRw::Testing::EffectInstanceBuilds();
    atomic->Render();
    atomic->Render();
    EXPECT_EQ(TwRw::Testing::EffectInstanceBuilds(), before + 1);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "CreateVertexBuffer"), 1u);
    Kit::Geometry* g = atomic->GetGeometry();
    // Nothing is changed between Lock and Unlock; the new lock serial alone must cause the
    // rebuild.
    g->Lock(Kit::GEO_LOCK_VERTICES)->Unlock();
    atomic->Render();
    EXPECT_EQ(TwRw::Testing::EffectInstanceBuilds(), before + 2);
    // Set without a lock, so the serial stays the same and only the 0x10 bit of the layout number
    // differs. The second Render must then reuse the new instance.
    g->D3D9Usage() = TwRw::kGeometryUsageTangents;  // another layout
    atomic->Render();
    atomic->Render();
    EXPECT_EQ(TwRw::Testing::EffectInstanceBuilds(), before + 3);

    // Instance-only geometry and geometry without vertices draw nothing.
    DeviceTrace().Clear();
    g->SetFlags(g->GetFlags() | Kit::GEO_INSTANCEONLY);
    atomic->Render();
    EXPECT_EQ(Draws(), 0u);
    Kit::Atomic* empty = MakeAtomic(Kit::Geometry::Create(0, 0, 0, 0), "WorldOnly");
    empty->Render();
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(EffectPipelineTest, TangentBuilder) {
    using V3 = Gfx::Vec3;
    // A flat quad with u along x: (1, 0, 0) everywhere.
    const V3 quad[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const V3 up[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Gfx::Vec2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint16_t two[6] = {0, 1, 2, 1, 3, 2};
    std::vector<Gfx::Vec4> t;
    // Both triangles give (1, 0, 0). For 1, 3, 2 the edges are (0, 1, 0) and (-1, 1, 0) with det
    // 1, and the tangent is their difference. Shared vertices 1 and 2 sum to (2, 0, 0) and
    // normalise back to length 1.
    TwRw::BuildMeshTangents(quad, up, uv, 4, two, 6, t);
    for (const Gfx::Vec4& v : t) {
        EXPECT_NEAR(v.x, 1.0f, 1e-6f);
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    }
    // Vertex 3 sits on vertex 0 with its normal, on a triangle whose
    // tangent (2, 1, 0) is close enough: the two merge and share the
    // normalised sum.  Vertex 6 sits on vertex 1 with the opposite normal:
    // both keep their own tangents.
    const V3 p[9] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0},
                     {0, 2, 0}, {1, 0, 0}, {3, 0, 0}, {1, 2, 0}};
    const V3 n[9] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                     {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Gfx::Vec2 tc[9] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, -0.5f}, {0, 1}, {0, 0}, {1, -0.5f}, {0, 1}};
    const uint16_t tris[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // For triangle 3, 4, 5 the coordinate steps are (1, -0.5) and (0, 1), so det is 1 and the
    // tangent is (2, 0, 0) + 0.5 * (0, 2, 0) = (2, 1, 0). Triangle 6, 7, 8 has the same edges and
    // steps and gives the same.
    TwRw::BuildMeshTangents(p, n, tc, 9, tris, 9, t);
    ASSERT_EQ(t.size(), 9u);
    // The merged sum is (1, 0, 0) + (2, 1, 0) = (3, 1, 0), of length sqrt(10); the unmerged (2, 1,
    // 0) has length sqrt(5).
    const float r10 = std::sqrt(10.0f), r5 = std::sqrt(5.0f);
    for (int v : {0, 3}) {
        EXPECT_NEAR(t[v].x, 3.0f / r10, 1e-5f) << v;
        EXPECT_NEAR(t[v].y, 1.0f / r10, 1e-5f) << v;
    }
    EXPECT_NEAR(t[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(t[1].y, 0.0f, 1e-6f);
    EXPECT_NEAR(t[6].x, 2.0f / r5, 1e-5f);
    EXPECT_NEAR(t[6].y, 1.0f / r5, 1e-5f);
    EXPECT_FLOAT_EQ(t[6].w, 1.0f);
}

TEST(TangentWeld, TheGridFindsTheSameFirstMatchAsTheLiteralWalk) {
    // Random meshes whose vertices share a few positions (some on cell
    // borders, some 1e-6 apart, some not finite), with normals and
    // tangents drawn from small sets so that many pairs weld and many just
    // fail one test.
    std::mt19937 random(4711);
    // 0.5 and 0.5 - 9e-7 are within the tolerance but lie in cells 512 and 511, so only a search
    // across the border finds the match. The two zeros differ in sign and compare equal.
    const float spots[] = {0.0f, -0.0f, 1.0f / 1024.0f, 1.0f / 1024.0f + 1e-6f, 0.5f, 0.5f - 9e-7f, 1e9f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    const Gfx::Vec3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0.8f, 0.6f, 0}, {0, 0, 0}};
    for (int mesh = 0; mesh < 200; ++mesh) {
        const uint32_t n = 1 + random() % 120;
        std::vector<Gfx::Vec3> positions(n), normals(n), t(n);
        for (uint32_t v = 0; v < n; ++v) {
            // Every third mesh draws from all nine spots; the others stop before NaN and infinity,
            // so both pure grids and grids mixed with outside vertices are covered.
            auto spot = [&] { return spots[random() % (mesh % 3 == 0 ? 9 : 7)]; };
            positions[v] = {spot(), spot(), spot()};
            // Normals come from the four unit axes only. Tangents may also be (0.8, 0.6, 0), which
            // welds with x (0.8) but not with y (0.6), or zero, which welds with nothing.
            normals[v] = directions[random() % 4];
            t[v] = directions[random() % 6];
        }
        // Copied before the first weld, because both functions add into the tangents they are
        // given.
        std::vector<Gfx::Vec3> literalT = t;
        std::vector<int32_t> grid, literal;
        TwRw::WeldTangents(positions.data(), normals.data(), t, grid);
        TwRw::Testing::WeldTangentsLiteral(positions.data(), normals.data(), literalT, literal);
        ASSERT_EQ(grid, literal) << "mesh " << mesh;
        for (uint32_t v = 0; v < n; ++v) {
            // Exact equality is intended: with the same matches made in the same order, the sums
            // go through the same roundings.
            ASSERT_EQ(t[v].x, literalT[v].x) << mesh << ":" << v;
            ASSERT_EQ(t[v].y, literalT[v].y) << mesh << ":" << v;
            ASSERT_EQ(t[v].z, literalT[v].z) << mesh << ":" << v;
        }
    }
}

TEST_F(EffectPipelineTest, NothingIsDrawnWithoutEffectOrTechnique) {
    Kit::Atomic* none = MakeAtomic(MakeQuad(), "WorldOnly");
    // An atomic with no effect assigned, next to one whose effect has no pass and one whose name
    // was never added.
    TwRw::GetAtomData(none)->Effect = {};
    Kit::Atomic* nop = MakeAtomic(MakeQuad(), "NoTechnique");
    Kit::Atomic* missing = MakeAtomic(MakeQuad(), "NotThere");
    DeviceTrace().Clear();
    for (Kit::Atomic* a : {none, nop, missing}) a->Render();
    EXPECT_EQ(Draws(), 0u);
    // Failing to draw must not leave an effect current either.
    EXPECT_EQ(TwRw::GetCurrentEffect(), nullptr);
}

TEST_F(EffectPipelineTest, SetsOnlyTheObjectParametersTheTechniqueUses) {
    Kit::Atomic* atomic = MakeAtomic(MakeQuad(1, 2), "WorldOnly");
    atomic->GetFrame()->Translate({5, 6, 7}, Kit::Combine::Replace);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Sets("World"), 1u);
    // Matches all parameters, so the one World call is the only one for the whole atomic, both
    // meshes included.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.Set*"), 1u) << DeviceTrace().Dump();
    EXPECT_EQ(Draws(), 2u);  // one per mesh
    // The materials differ, but this technique uses no material parameter, so the second mesh
    // needs no commit of its own.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.CommitChanges"), 1u);
    const Platform::TraceMatch order = Platform::ExpectSubsequence(
        DeviceTrace(), {"Effect.Set*(*,World,*)", "Effect.CommitChanges", "DrawIndexedPrimitive", "DrawIndexedPrimitive"});
    EXPECT_TRUE(order) << order.message;
    Gfx::Matrix world{};
    Fx::IEffect* fx = Load("WorldOnly")->GetD3DXEffect();
    fx->GetMatrix(fx->GetParameterByName(nullptr, "World"), &world);
    // The move lands in row 3. The two checks after it cover the last column, which must be 0
    // beside the axes and 1 beside the position.
    EXPECT_FLOAT_EQ(world.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(world.m[3][2], 7.0f);
    EXPECT_FLOAT_EQ(world.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(world.m[0][3], 0.0f);
}

TEST_F(EffectPipelineTest, PlayerColourAndBoundingSphere) {
    // Entry i has i as its first component, so the colour read back tells which entry was picked.
    std::vector<float> table(128 * 4, 0.0f);
    for (int i = 0; i < 128; ++i) table[i * 4] = float(i);
    TwRw::SetPlayerColorTable(table.data());
    Kit::Atomic* atomic = MakeAtomic(MakeQuad(), "Everything");
    TwRw::GetAtomData(atomic)->PlayerColor = 0x80 | 5;  // bit 7 is not part of the index
    atomic->GetFrame()->Translate({10, 0, 0}, Kit::Combine::Replace);
    atomic->Render();
    EXPECT_FLOAT_EQ(Vector("Everything", "PlayerColor").x, 5.0f);
    // A table of the nine players: an index beyond it takes entry 0, never
    // a colour from past its end.
    std::vector<float> players(9 * 4, 7.0f);
    players[0] = 0.5f;
    TwRw::SetPlayerColorTable(players.data(), 9);
    TwRw::GetAtomData(atomic)->PlayerColor = 100;
    atomic->Render();
    EXPECT_FLOAT_EQ(Vector("Everything", "PlayerColor").x, 0.5f);
    TwRw::SetPlayerColorTable(table.data());
    // Still the value from the last Render. The quad spans 0 to 1 in x, so its centre is 0.5,
    // moved by the frame to 10.5.
    Gfx::Vec4 sphere = Vector("Everything", "BoundingSphere");
    EXPECT_NEAR(sphere.x, 10.5f, 1e-4f);
    // Moving the frame makes the sphere stale; it is brought up to date.
    atomic->GetFrame()->Translate({20, 0, 0}, Kit::Combine::Replace);
    atomic->Render();
    sphere = Vector("Everything", "BoundingSphere");
    EXPECT_NEAR(sphere.x, 20.5f, 1e-4f);
    // The light direction in object space: the frame only moves, so it is
    // the light's direction with w 0.
    const Gfx::Vec4 light = Vector("Everything", "ObjectSpaceLightDirection");
    EXPECT_FLOAT_EQ(light.z, m_Effects->m_LightDir[0].z);
    EXPECT_FLOAT_EQ(light.w, 0.0f);
}

TEST_F(EffectPipelineTest, BonePaletteRowsAndLodOffset) {
    Kit::Atomic* atomic = MakeSkinned(3, "Skinned");
    // Null and a count of 0 ask for the whole skin. Each bone takes three rows, so bone 2 starts
    // at row 6.
    std::vector<Gfx::Vec4> palette;
    TwRw::BuildBonePalette(atomic, nullptr, 0, palette);
    ASSERT_EQ(palette.size(), 9u);  // three rows per bone
    // Bone 2 translated by 2 along x: the transposed 3 x 4 keeps it in the
    // first row's w.
    EXPECT_FLOAT_EQ(palette[6].x, 1.0f);
    EXPECT_FLOAT_EQ(palette[6].w, 2.0f);
    EXPECT_FLOAT_EQ(palette[7].y, 1.0f);
    EXPECT_FLOAT_EQ(palette[7].w, 0.0f);

    atomic->Render();
    const Gfx::Vec4 full = Vector("Skinned", "BoneLodOffset");
    // The full set gives 0 and 1 here, the reduced set further down 2 and 3.
    EXPECT_FLOAT_EQ(full.x, 0.0f);
    EXPECT_FLOAT_EQ(full.y, 1.0f);

    // The reduced set: node 1 merged away, the palette is compact.
    Kit::HAnimHierarchy* h = atomic->GetHAnimHierarchy();
    // Both flags are needed for the case: the hierarchy's turns the reduced set on, the node's
    // takes bone 1 out.
    h->Flags() |= TwRw::kHAnimHierarchyReduced;
    h->Nodes()[1].flags |= TwRw::kHAnimNodeMerged;
    TwRw::BuildBonePalette(atomic, nullptr, 0, palette);
    // Two of three bones remain, times three rows. Bone 2 moves up from row 6 to row 3.
    ASSERT_EQ(palette.size(), 6u);
    EXPECT_FLOAT_EQ(palette[3].w, 2.0f);  // bone 2 second
    DeviceTrace().Clear();
    atomic->Render();
    const Gfx::Vec4 reduced = Vector("Skinned", "BoneLodOffset");
    EXPECT_FLOAT_EQ(reduced.x, 2.0f);
    EXPECT_FLOAT_EQ(reduced.y, 3.0f);
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(EffectPipelineTest, BoneBatchesAboveTheLimitEndTheAtomic) {
    Kit::Atomic* atomic = MakeSkinned(60, "Skinned");
    Kit::Skin* skin = atomic->GetSkin();
    // Unbatched, 60 bones do not fit the palette: nothing drawn.
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Draws(), 0u);
    // Exactly at kMaxPaletteBones and one above it.
    std::vector<uint8_t> fits(56), tooMany(57);
    for (size_t i = 0; i < tooMany.size(); ++i) tooMany[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < fits.size(); ++i) fits[i] = static_cast<uint8_t>(i);
    skin->AddBatch(fits, 0, 1);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(Sets("Bones"), 1u);
    skin->AddBatch(tooMany, 0, 1);
    // This third batch would fit by itself. It shows that a batch too large stops the atomic and
    // is not merely skipped.
    skin->AddBatch(fits, 0, 1);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Draws(), 1u);  // the first batch; the 57-bone batch ends the atomic
    // Batched drawing leaves this parameter alone; it belongs to the unbatched palette.
    EXPECT_EQ(Sets("BoneLodOffset"), 0u);
}

TEST_F(EffectPipelineTest, MaterialParameters) {
    Kit::Atomic* atomic = MakeAtomic(MakeQuad(1, 2), "Material");
    Kit::Geometry* g = atomic->GetGeometry();
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE);
    ASSERT_NE(raster, nullptr);
    Kit::Texture* texture = Kit::Texture::Create(raster);
    g->GetMaterial(0)->SetTexture(texture);
    // The values in use are mostly different from each other, so a swapped row or column shows up
    // in the comparison below.
    Kit::Matrix uv = Kit::MatrixIdentityKit();
    uv.right = {0.5f, 0.25f, 0};
    uv.up = {0.125f, 2.0f, 0};
    uv.pos = {0.5f, 0.75f, 0};
    g->GetMaterial(1)->SetEffectType(Kit::MatFXType::UVTransform);
    g->GetMaterial(1)->SetUVTransformMatrices(&uv, nullptr);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(Sets("Diffuse0"), 2u);  // the texture, then none
    EXPECT_EQ(Sets("TextureTransform0"), 2u);
    EXPECT_EQ(Sets("Diffuse1"), 0u);
    // Each mesh has its own material, so each needs a commit before its draw.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.CommitChanges"), 2u);
    Gfx::Matrix m{};
    Fx::IEffect* fx = Load("Material")->GetD3DXEffect();
    // The effect keeps the values of the last mesh drawn, which is the one with material 1 and the
    // UV transform.
    fx->GetMatrix(fx->GetParameterByName(nullptr, "TextureTransform0"), &m);
    // The rows are right, up and pos, with pos in the third row and not the fourth; the last row
    // and the last two columns are zero.
    const float expected[4][4] = {{0.5f, 0.25f, 0, 0}, {0.125f, 2.0f, 0, 0}, {0.5f, 0.75f, 0, 0}, {0, 0, 0, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m[r][c], expected[r][c]) << r << "," << c;

    // Two meshes sharing a material: the second sets and commits nothing.
    Kit::Atomic* shared = MakeAtomic(MakeQuad(1, 1), "Material");
    shared->GetGeometry()->GetMaterial(0)->SetTexture(texture);
    DeviceTrace().Clear();
    shared->Render();
    EXPECT_EQ(Sets("Diffuse0"), 1u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.CommitChanges"), 1u);
    fx->GetMatrix(fx->GetParameterByName(nullptr, "TextureTransform0"), &m);
    // The previous draw left 0 in this place, so a 1 proves that the identity is really set and
    // not left over.
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);  // identity without a UV transform
    Kit::Texture::Destroy(texture);
}

TEST_F(EffectPipelineTest, CurrentEffectScopeDrawsEveryAtomicWithIt) {
    Kit::Atomic* a = MakeAtomic(MakeQuad(), "Material");
    Kit::Atomic* b = MakeAtomic(MakeQuad(), "NoTechnique");
    TwRw::CEffect* effect = Load("WorldOnly");
    // Switches the whole pipeline to the current effect, so it has to be undone below before
    // atomics use their own effects again.
    TwRw::UseEffectPipelineCurrent(m_Effects);
    DeviceTrace().Clear();
    ASSERT_TRUE(TwRw::BeginEffectScope(effect));
    EXPECT_EQ(TwRw::GetCurrentEffect(), effect);
    a->Render();
    b->Render();
    TwRw::EndEffectScope(effect);
    EXPECT_EQ(TwRw::GetCurrentEffect(), nullptr);
    // b's own effect has no pass, so a second draw proves that the scope's effect replaced it.
    EXPECT_EQ(Draws(), 2u);
    // Set once per atomic: World belongs to the object and cannot be shared across the scope.
    EXPECT_EQ(Sets("World"), 2u);
    EXPECT_EQ(Sets("Diffuse0"), 0u);
    TwRw::UseEffectPipelinePerAtomic(m_Effects);
    DeviceTrace().Clear();
    a->Render();
    b->Render();
    // Back on their own effects, a draws and b does not.
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(EffectPipelineTest, AssignmentPutsTheAtomicOnThePipelineAndReloadKeepsIt) {
    // Built by hand because MakeAtomic already sets the pipeline, which is the very thing under
    // test here.
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(MakeQuad(), 0)->SetFrame(Kit::Frame::Create());
    // Drops the reference from MakeQuad; the atomic's own keeps the geometry alive.
    Kit::Geometry::Destroy(atomic->GetGeometry());
    m_Atomics.push_back(atomic);
    TwRw::AssignAtomicEffect(m_Effects, atomic, m_Effects->GetProxyByName("WorldOnly"));
    Kit::Pipeline* pipeline = atomic->GetPipeline();
    EXPECT_EQ(pipeline, TwRw::GetEffectKitPipeline(m_Effects));
    // The pool set-up makes the pipeline anew; the atomic still draws.
    m_Effects->SetUpPool();
    // The atomic still holds the pointer it was given, so the kit pipeline must keep its address
    // through the set-up.
    EXPECT_EQ(TwRw::GetEffectKitPipeline(m_Effects), pipeline);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(Draws(), 1u);
}

}  // namespace
