/*
 * Draws atomics with D3DX effects through one shared kit pipeline. The kit calls NodeBody, which
 * fetches the geometry's vertex and index buffers and passes them to the render function chosen in
 * the pipeline's private data. That function either begins the atomic's own effect or uses the one
 * a caller opened with BeginEffectScope. Object parameters are set once per atomic, material
 * parameters per mesh, and skinned atomics also get a bone palette. The manager, the current
 * effect and the player colours are file-wide state, so one pipeline object is in charge at a
 * time.
 */
#include "TwRwExt/Pipeline/EffectPipeline.h"

#include <algorithm>
#include <cstring>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Pipeline/PipelineInstance.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::Succeeded;

namespace TwRw {

namespace {

// Private data of the kit pipeline. Current is the function in use and is switched between the
// other two; a null Current makes the node draw nothing.
struct SNodeData {
    CEffectPipelineVS::RenderFunction Current;
    CEffectPipelineVS::RenderFunction DrawCurrent;
    CEffectPipelineVS::RenderFunction DrawAtomic;
};

// The manager whose pipeline is installed (one at a time) and what the
// node needs of it and of the device.
IEffects* g_Effects = nullptr;
// Vertex element types the device supports, read from its caps. It stays 0 when there is no device
// or the caps cannot be read.
uint32_t g_DeclTypes = 0;
// Set only while an effect pass is open, and not owned. DrawWithCurrentEffect takes its effect
// from here.
CEffect* g_CurrentEffect = nullptr;
// Borrowed from the caller of SetPlayerColorTable, four floats per entry.
const float* g_PlayerColors = nullptr;
uint32_t g_PlayerColorEntries = 0;

// Entry point called by the kit for each atomic. Having nothing to draw counts as success, so an
// empty geometry or a pipeline without a manager returns true.
bool NodeBody(Kit::Atomic* atomic, void* privateData) {
    auto* node = static_cast<SNodeData*>(privateData);
    Kit::Geometry* g = atomic->GetGeometry();
    if (g_Effects == nullptr || node == nullptr || node->Current == nullptr) return true;
    if (g == nullptr || g->GetNumVertices() == 0 || g->GetMeshHeader()->numMeshes == 0) return true;
    SEffectInstance* instance = GetEffectInstance(g, g_DeclTypes, g_Effects->m_ForcePS13, Kit::MorphAtomicGetBlend(atomic));
    // A geometry marked as instance-only wants its buffers built but not drawn, so this test comes
    // after the instance was fetched.
    if (instance == nullptr || (g->GetFlags() & Kit::GEO_INSTANCEONLY) != 0) return true;
    return node->Current(atomic, instance);
}

// The kit pipeline lives as long as the process: atomics keep pointing at
// it while the effect manager makes its pipeline anew (effect reload,
// engine restart).
Kit::Pipeline* SharedKitPipeline() {
    // Created on the first call and kept, so every later CEffectPipelineVS shares this pipeline
    // and its private data.
    static Kit::Pipeline* pipeline = Kit::Pipeline::Create("EPVSAllInOneNodeDef.tw", &NodeBody, sizeof(SNodeData));
    return pipeline;
}

SNodeData* Node() { return static_cast<SNodeData*>(SharedKitPipeline()->PrivateData()); }

Gfx::Matrix WorldMatrix(Kit::Atomic* atomic) {
    Kit::Frame* frame = atomic->GetFrame();
    Gfx::Matrix world = Kit::ToGfx(frame != nullptr ? *frame->GetLTM() : Kit::MatrixIdentityKit());
    // Forces the fourth column to 0, 0, 0, 1. The inverse and the products built from this matrix
    // rely on it being a plain affine transform.
    world.m[0][3] = world.m[1][3] = world.m[2][3] = 0.0f;
    world.m[3][3] = 1.0f;
    return world;
}

bool Uses(const CEffect* effect, uint32_t flag) { return (effect->m_Flags & flag) != 0; }

// The object parameters the technique uses; true when any was set.
bool SetObjectParameters(CEffect* effect, Kit::Atomic* atomic, const SEffectInstance& instance) {
    Fx::IEffect* fx = effect->GetD3DXEffect();
    const Fx::Handle* h = effect->m_Handles;
    bool set = false;
    // All of these need the world matrix, so it is worked out once, and not at all when the
    // technique uses none of them.
    const uint32_t spatial = EffectFlag_UsesWorld | EffectFlag_UsesWorldView | EffectFlag_UsesWorldViewProjection |
                             EffectFlag_UsesObjectSpaceLightDirection | EffectFlag_UsesObjectSpaceEyePosition;
    if ((effect->m_Flags & spatial) != 0) {
        const Gfx::Matrix world = WorldMatrix(atomic);
        if (Uses(effect, EffectFlag_UsesWorld)) set |= Succeeded(fx->SetMatrix(h[EffectHandle_World], &world));
        if (Uses(effect, EffectFlag_UsesWorldView)) {
            Gfx::Matrix m;
            // Vectors are rows here, so the world matrix stands on the left and is applied first.
            Gfx::MatrixMultiply(&m, &world, &D3D9::GetViewMatrix());
            set |= Succeeded(fx->SetMatrix(h[EffectHandle_WorldView], &m));
        }
        if (Uses(effect, EffectFlag_UsesWorldViewProjection)) {
            Gfx::Matrix m;
            Gfx::MatrixMultiply(&m, &world, &g_Effects->GetViewProjection());
            set |= Succeeded(fx->SetMatrix(h[EffectHandle_WorldViewProjection], &m));
        }
        if (Uses(effect, EffectFlag_UsesObjectSpaceLightDirection | EffectFlag_UsesObjectSpaceEyePosition)) {
            Gfx::Matrix inverse;
            // A world matrix without an inverse, such as one scaled to zero, gives null. The light
            // and eye parameters then keep their earlier values.
            if (Gfx::MatrixInverse(&inverse, nullptr, &world) != nullptr) {
                if (Uses(effect, EffectFlag_UsesObjectSpaceLightDirection)) {
                    const SFloat4& d = g_Effects->m_LightDir[0];
                    // With w = 0 the translation of the inverse has no effect on a direction. The
                    // eye below is a point and uses w = 1.
                    const Gfx::Vec4 in{d.x, d.y, d.z, 0.0f};
                    Gfx::Vec4 out;
                    Gfx::Vec4Transform(&out, &in, &inverse);
                    set |= Succeeded(fx->SetVector(h[EffectHandle_ObjectSpaceLightDirection], &out));
                }
                if (Uses(effect, EffectFlag_UsesObjectSpaceEyePosition)) {
                    // The eye stays at the world origin when there is no current camera or it has
                    // no frame.
                    Gfx::Vec4 eye{0, 0, 0, 1};
                    if (Kit::Camera* camera = Kit::Camera::GetCurrentCamera())
                        if (Kit::Frame* frame = camera->GetFrame()) {
                            const Gfx::Vec3& p = frame->GetLTM()->pos;
                            eye = Gfx::Vec4{p.x, p.y, p.z, 1.0f};
                        }
                    Gfx::Vec4 out;
                    Gfx::Vec4Transform(&out, &eye, &inverse);
                    set |= Succeeded(fx->SetVector(h[EffectHandle_ObjectSpaceEyePosition], &out));
                }
            }
        }
    }
    if (Uses(effect, EffectFlag_UsesTextureCoordinateMultiplyer)) {
        const float scale = instance.Layout.CompressedTexCoords ? 2.0f : 1.0f;
        set |= Succeeded(fx->SetFloat(h[EffectHandle_TextureCoordinateMultiplyer], scale));
    }
    if (Uses(effect, EffectFlag_UsesPlayerColor) && g_PlayerColors != nullptr) {
        const CAtomData* data = GetAtomData(atomic);
        // Only the low seven bits are the index: 0x85 gives 5. An index past the end of the table
        // falls back to entry 0, as does an atomic without atom data.
        uint32_t index = data != nullptr ? (data->PlayerColor & 0x7Fu) : 0u;
        if (index >= g_PlayerColorEntries) index = 0;
        const float* c = g_PlayerColors + size_t{index} * 4;
        const Gfx::Vec4 colour{c[0], c[1], c[2], c[3]};
        set |= Succeeded(fx->SetVector(h[EffectHandle_PlayerColor], &colour));
    }
    if (Uses(effect, EffectFlag_UsesBoundingSphere)) {
        const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();  // brought up to date when stale
        const Gfx::Vec4 v{sphere->center.x, sphere->center.y, sphere->center.z, sphere->radius};
        set |= Succeeded(fx->SetVector(h[EffectHandle_BoundingSphere], &v));
    }
    return set;
}

// Builds a 2D transform for row vectors (u, v, 1): u' = u * right.x + v * up.x + pos.x, and the
// same with y for v'. The offset therefore sits in row 2. A material without a UV transform gets
// the identity.
Gfx::Matrix TextureTransform(const Kit::Material* material) {
    Gfx::Matrix m{};
    const Kit::Matrix* base = nullptr;
    const Kit::Matrix* dual = nullptr;
    const Kit::MatFXType type = material != nullptr ? material->GetEffectType() : Kit::MatFXType::None;
    if (type == Kit::MatFXType::UVTransform || type == Kit::MatFXType::UVTransformDual)
        material->GetUVTransformMatrices(&base, &dual);
    if (base == nullptr) {
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
    m.m[0][0] = base->right.x;
    m.m[0][1] = base->right.y;
    m.m[1][0] = base->up.x;
    m.m[1][1] = base->up.y;
    m.m[2][0] = base->pos.x;
    m.m[2][1] = base->pos.y;
    return m;
}

// What the last mesh set, so a mesh with the same material sets nothing.
struct SMaterialState {
    // False until the first mesh has been handled, so that mesh sets everything, even a null
    // texture that equals the initial value.
    bool Valid = false;
    // Kept for comparison only; no reference is held.
    Gfx::IBaseTexture* Textures[4] = {};
    Gfx::Matrix Transform{};
};

// Sets only what differs from the previous mesh and returns true when the effect was changed,
// which tells the caller to commit. Textures the technique does not use are neither set nor
// remembered.
bool SetMaterialParameters(CEffect* effect, const Kit::Material* material, SMaterialState& last) {
    Fx::IEffect* fx = effect->GetD3DXEffect();
    static constexpr struct {
        uint32_t flag;
        EEffectHandle handle;
    } kTextures[4] = {{EffectFlag_UsesDiffuse0, EffectHandle_Diffuse0},
                      {EffectFlag_UsesDiffuse1, EffectHandle_Diffuse1},
                      {EffectFlag_UsesDiffuse2, EffectHandle_Diffuse2},
                      {EffectFlag_UsesDiffuse3, EffectHandle_Diffuse3}};
    bool set = false;
    for (int i = 0; i < 4; ++i) {
        if (!Uses(effect, kTextures[i].flag)) continue;
        Kit::Texture* texture = material != nullptr ? material->GetTexture(i) : nullptr;
        // A missing texture is passed on as null, so a mesh does not inherit the texture of the
        // one before it.
        Gfx::IBaseTexture* d3d =
            texture != nullptr && texture->GetRaster() != nullptr ? texture->GetRaster()->GetD3DTexture() : nullptr;
        if (last.Valid && last.Textures[i] == d3d) continue;
        last.Textures[i] = d3d;
        set |= Succeeded(fx->SetTexture(effect->m_Handles[kTextures[i].handle], d3d));
    }
    if (Uses(effect, EffectFlag_UsesTextureTransform0)) {
        const Gfx::Matrix m = TextureTransform(material);
        if (!last.Valid || !(last.Transform == m)) {
            last.Transform = m;
            set |= Succeeded(fx->SetMatrix(effect->m_Handles[EffectHandle_TextureTransform0], &m));
        }
    }
    last.Valid = true;
    return set;
}

// Returns false only when the palette is too large, and the caller must then not draw. An effect
// without a bone parameter still returns true, with nothing uploaded.
bool SetBones(CEffect* effect, Kit::Atomic* atomic, const uint8_t* bones, uint32_t count) {
    std::vector<Gfx::Vec4> palette;
    BuildBonePalette(atomic, bones, count, palette);
    // Each bone takes three vectors, so the limit in vectors is three times the limit in bones.
    if (palette.size() > size_t{kMaxPaletteBones} * 3) return false;
    if (!Uses(effect, EffectFlag_UsesBones)) return true;
    effect->GetD3DXEffect()->SetVectorArray(effect->m_Handles[EffectHandle_Bones], palette.data(),
                                            static_cast<uint32_t>(palette.size()));
    return true;
}

// Draws the meshes from `first` on, at most `count`, and stops early at the end of the header or
// of the index table. `dirty` arrives true when the caller has changed parameters, and both it and
// `material` carry over to the next call.
void DrawMeshes(CEffect* effect, Kit::Geometry* g, const SEffectInstance& instance, uint32_t first, uint32_t count,
                bool& dirty, SMaterialState& material) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    const Kit::MeshHeader* header = g->GetMeshHeader();
    for (uint32_t m = first; m < first + count && m < header->numMeshes && m < instance.FirstIndex.size(); ++m) {
        const Kit::MeshHeader::Mesh& mesh = header->meshes[m];
        dirty |= SetMaterialParameters(effect, mesh.material, material);
        if (dirty) {
            // The pass is already open, so changed parameters reach the device only through a
            // commit. Skipping it when nothing changed lets meshes with the same material follow
            // each other cheaply.
            effect->CommitChanges();
            dirty = false;
        }
        // Fewer than three indices make no triangle. The test comes after the material step, so
        // `material` still matches what the effect holds.
        if (mesh.numIndices < 3) continue;
        device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, instance.NumVertices, instance.FirstIndex[m],
                                     mesh.numIndices / 3);
    }
}

}  // namespace

CEffectPipelineBase::~CEffectPipelineBase() = default;

// Takes over the shared node and the file-wide state from any earlier pipeline, and starts in the
// mode where each atomic uses its own effect.
CEffectPipelineVS::CEffectPipelineVS(IEffects* effects) : m_Effects(effects) {
    m_Pipeline = SharedKitPipeline();
    *Node() = SNodeData{&DrawWithAtomicEffect, &DrawWithCurrentEffect, &DrawWithAtomicEffect};
    g_Effects = effects;
    g_DeclTypes = 0;
    Gfx::Caps caps{};
    if (effects != nullptr && effects->m_Device != nullptr && Succeeded(effects->m_Device->GetDeviceCaps(&caps)))
        g_DeclTypes = caps.DeclTypes;
}

CEffectPipelineVS::~CEffectPipelineVS() {
    // A newer pipeline may have taken over already. In that case the state belongs to it and must
    // not be cleared here.
    if (g_Effects != m_Effects) return;
    g_Effects = nullptr;
    // Atomics still point at the shared kit pipeline, so the node itself must be switched off;
    // NodeBody then returns without drawing.
    Node()->Current = nullptr;
}

// For a caller that opens one effect with BeginEffectScope and draws many atomics in it. Without
// an open scope nothing is drawn.
void CEffectPipelineVS::UseCurrentEffect() { Node()->Current = Node()->DrawCurrent; }
void CEffectPipelineVS::UseAtomicEffect() { Node()->Current = Node()->DrawAtomic; }
CEffectPipelineVS::RenderFunction CEffectPipelineVS::GetRenderFunction() const { return Node()->Current; }

// Opens the first pass of the atomic's own effect, draws inside it and closes it again. An atomic
// without data or without a drawable effect is skipped and reported as success.
bool CEffectPipelineVS::DrawWithAtomicEffect(Kit::Atomic* atomic, SEffectInstance* instance) {
    CAtomData* data = GetAtomData(atomic);
    if (data == nullptr) return true;
    CEffect* effect = Tw::ResolveResourceProxy(data->Effect);
    if (effect == nullptr || !effect->IsDrawable()) return true;
    // These resets come before the pass begins. Done afterwards, they would remove the shaders the
    // pass has just set.
    D3D9::SetPixelShader(nullptr);
    D3D9::SetRenderState(Gfx::RS_CLIPPING, 1);
    D3D9::SetVertexShader(nullptr);
    if (!effect->BeginFirstPass()) return true;
    g_CurrentEffect = effect;
    const bool drawn = DrawWithCurrentEffect(atomic, instance);
    effect->End();
    // The effect has ended, so later code must not find it as the current one.
    g_CurrentEffect = nullptr;
    return drawn;
}

// Needs an open pass on g_CurrentEffect. Draws in one of three ways: a rigid geometry in one go, a
// skin split into batches with one palette per batch, or a whole skin with a single palette.
bool CEffectPipelineVS::DrawWithCurrentEffect(Kit::Atomic* atomic, SEffectInstance* instance) {
    CEffect* effect = g_CurrentEffect;
    if (effect == nullptr || instance == nullptr || effect->GetD3DXEffect() == nullptr) return true;
    Kit::Geometry* g = atomic->GetGeometry();
    D3D9::SetStreamSource(0, instance->Vertices.Get(), 0, instance->Layout.Stride);
    D3D9::SetIndices(instance->Indices.Get());
    D3D9::SetVertexDeclaration(instance->Declaration.Get());
    bool dirty = SetObjectParameters(effect, atomic, *instance);
    // Starts empty for each atomic, because another draw may have changed the effect's parameters
    // since the last call.
    SMaterialState material;
    const uint32_t meshes = g->GetMeshHeader()->numMeshes;
    // The layout of the buffers decides: a skin whose vertices were not laid out for skinning is
    // drawn as a rigid geometry.
    Kit::Skin* skin = instance->Layout.Skinned ? g->GetSkin() : nullptr;
    if (skin == nullptr) {
        DrawMeshes(effect, g, *instance, 0, meshes, dirty, material);
        return true;
    }
    if (skin->GetNumBatches() > 0) {
        for (int b = 0; b < skin->GetNumBatches(); ++b) {
            const Kit::SkinBatch* batch = skin->GetBatch(b);
            if (batch == nullptr || batch->numBones > kMaxPaletteBones) return true;  // the rest is not drawn
            if (!SetBones(effect, atomic, batch->bones, batch->numBones)) return true;
            // The new palette has to be committed even when the batch's first mesh has the same
            // material as the mesh before it.
            dirty = true;
            DrawMeshes(effect, g, *instance, batch->firstMesh, batch->numMeshes, dirty, material);
        }
        return true;
    }
    // A palette above the limit does not fit the effects' bone array: the
    // atomic is not drawn.
    if (!SetBones(effect, atomic, nullptr, 0)) return true;
    if (Uses(effect, EffectFlag_UsesBones) && effect->m_Handles[EffectHandle_BoneLodOffset] != nullptr) {
        Kit::HAnimHierarchy* h = atomic->GetHAnimHierarchy();
        const bool reduced = h != nullptr && (h->Flags() & kHAnimHierarchyReduced) != 0;
        // Selects which pair of bone slots in the vertex the shader reads. Slots 0 and 1 hold the
        // original bones; slots 2 and 3 hold those written by the bone reduction. The choice must
        // agree with the palette, which leaves out merged bones for a reduced hierarchy.
        const Gfx::Vec4 offset = reduced ? Gfx::Vec4{2, 3, 0, 0} : Gfx::Vec4{0, 1, 0, 0};
        effect->GetD3DXEffect()->SetVector(effect->m_Handles[EffectHandle_BoneLodOffset], &offset);
    }
    dirty = true;
    DrawMeshes(effect, g, *instance, 0, meshes, dirty, material);
    return true;
}

// Fills `palette` with three vectors per bone, in the order of `bones`, or for all of the skin's
// bones when that is null. The palette is left empty when the atomic has no skin or no hierarchy.
void BuildBonePalette(Kit::Atomic* atomic, const uint8_t* bones, uint32_t count, std::vector<Gfx::Vec4>& palette) {
    palette.clear();
    Kit::Skin* skin = atomic != nullptr ? atomic->GetSkin() : nullptr;
    Kit::HAnimHierarchy* h = atomic != nullptr ? atomic->GetHAnimHierarchy() : nullptr;
    if (skin == nullptr || h == nullptr) return;
    // Bones that the skin or the hierarchy does not have get the identity, so the entries after
    // them keep their places.
    const int known = std::min(skin->GetNumBones(), h->NumNodes());
    std::vector<uint8_t> all;
    if (bones == nullptr) {
        const bool reduced = (h->Flags() & kHAnimHierarchyReduced) != 0;
        for (int b = 0; b < skin->GetNumBones(); ++b) {
            // Leaving out merged bones gives the same numbering as the remapped vertex indices. If
            // 0 and 3 are kept and 1 and 2 merged, the palette holds 0 and 3, and bone 3 is entry
            // 1.
            if (reduced && b < h->NumNodes() && (h->Nodes()[b].flags & kHAnimNodeMerged) != 0) continue;
            all.push_back(static_cast<uint8_t>(b));
        }
        // From here on `bones` points into `all`, which is therefore declared outside this block
        // and outlives the loop below.
        bones = all.data();
        count = static_cast<uint32_t>(all.size());
    }
    Gfx::Matrix root = Kit::ToGfx(Kit::MatrixIdentityKit());
    // Local-space matrices are relative to the parent frame, so that frame's world matrix has to
    // be applied to each of them.
    if ((h->Flags() & Kit::HANIM_LOCALSPACEMATRICES) != 0 && h->ParentFrame() != nullptr)
        root = Kit::ToGfx(*h->ParentFrame()->GetLTM());
    palette.reserve(size_t{count} * 3);
    for (uint32_t i = 0; i < count; ++i) {
        const int b = bones[i];
        Gfx::Matrix m = Kit::ToGfx(Kit::MatrixIdentityKit());
        if (b < known) {
            Gfx::Matrix boneWorld;
            // Such a hierarchy keeps no matrices of its own, so this case is tested first and
            // reads the world matrix of the node's frame.
            if ((h->Flags() & Kit::HANIM_NOMATRICES) != 0) {
                Kit::Frame* frame = h->Nodes()[b].frame;
                boneWorld = Kit::ToGfx(frame != nullptr ? *frame->GetLTM() : Kit::MatrixIdentityKit());
            } else if ((h->Flags() & Kit::HANIM_LOCALSPACEMATRICES) != 0) {
                Gfx::MatrixMultiply(&boneWorld, &h->Matrices()[b], &root);
            } else {
                boneWorld = h->Matrices()[b];
            }
            // The skin matrix takes the vertex into the bone's space first, and the bone's matrix
            // then takes it to the world.
            Gfx::MatrixMultiply(&m, &skin->GetSkinToBoneMatrices()[b], &boneWorld);
        }
        // Stores the columns, so a shader gets each world coordinate as one dot product of the
        // position with a vector. The fourth column is left out, which is why three vectors are
        // enough.
        for (int k = 0; k < 3; ++k) palette.push_back(Gfx::Vec4{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]});
    }
}

IEffectPipeline* CreateEffectPipeline(IEffects* effects) { return new CEffectPipelineVS(effects); }

IEffects* CreateEffectsWithPipeline(Gfx::IDevice* device) {
    // Must come before CreateEffects(), which makes its pipeline through the maker set here.
    SetEffectPipelineMaker(&CreateEffectPipeline);
    return CreateEffects(device);
}

Kit::Pipeline* GetEffectKitPipeline(IEffects* effects) {
    // Gives null when the manager has no pipeline or one of another kind.
    auto* pipeline = effects != nullptr ? dynamic_cast<CEffectPipelineBase*>(effects->m_EffectPipeline) : nullptr;
    return pipeline != nullptr ? pipeline->GetKitPipeline() : nullptr;
}

CEffect* GetCurrentEffect() { return g_CurrentEffect; }

// After true the caller must call EndEffectScope() with the same effect. After false no pass is
// open and the current effect is unchanged.
bool BeginEffectScope(CEffect* effect) {
    if (effect == nullptr || !effect->BeginFirstPass()) return false;
    g_CurrentEffect = effect;
    return true;
}

// Clears the current effect even for null, so no later draw can use an effect whose pass has
// ended.
void EndEffectScope(CEffect* effect) {
    if (effect != nullptr) effect->End();
    g_CurrentEffect = nullptr;
}

void UseEffectPipelineCurrent(IEffects* effects) {
    if (effects != nullptr && effects->m_EffectPipeline != nullptr) effects->m_EffectPipeline->UseCurrentEffect();
}

void UseEffectPipelinePerAtomic(IEffects* effects) {
    if (effects != nullptr && effects->m_EffectPipeline != nullptr) effects->m_EffectPipeline->UseAtomicEffect();
}

// Keeps the pointer and does not copy, so the table must stay alive until another one, or null, is
// set. With null the entry count is forced to 0, and drawing leaves the effect's player colour as
// it is.
void SetPlayerColorTable(const float* table, uint32_t entries) {
    g_PlayerColors = table;
    g_PlayerColorEntries = table != nullptr ? entries : 0;
}

const float* GetPlayerColorTable() { return g_PlayerColors; }

}  // namespace TwRw
