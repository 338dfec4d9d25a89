/*
 * Builds and draws the strip of ground that joins an embedded model to the terrain around it.
 * CreateModel makes the static model, subscribes to the terrain signal and builds the ground:
 * footprint, then mesh, then a separate clump held in m_Ground. The terrain signal leads to
 * OnTerrainChanged, which drops the ground or builds it again. While drawing, PrepareAtomicForPass
 * feeds the effect from the two texture records that the last footprint left in m_UpperTexture and
 * m_LowerTexture.
 */
#include "EDisplay/Services/DisplayEntities/EmbeddedEntity.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/EmbeddedEntityProps.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedFootprint.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Resources/RasterUtils.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EmbeddedSeamEffect("EmbeddedSeam");

// The blocks of 32 x 32 tiles the terrain-changed maps are kept by.
constexpr float kEmbeddedBlockSize = 3200.0f;

// These values index m_Parameters, which has eight handles. A handle is passed together with the
// same parameter name throughout, so a new entry needs a larger array as well.
enum EEmbeddedParameter {
    EmbeddedDelta,
    EmbeddedTransition,
    EmbeddedGround1,
    EmbeddedGround2,
    EmbeddedUpper0,
    EmbeddedUpper1,
    EmbeddedLower0,
    EmbeddedLower1,
};

void SetEmbeddedTexture(TwRw::CEffectParameterHandle& handle, TwRw::CEffect* effect, const char* name,
                        Kit::Texture* texture) {
    TwRw::SetEffectTextureByName(handle, effect, name, texture != nullptr ? TwRw::GetD3DTextureOfRwTexture(texture) : nullptr);
}

void SetEmbeddedColor(TwRw::CEffectParameterHandle& handle, TwRw::CEffect* effect, const char* name,
                      const SColor4& color) {
    const float value[4] = {color.R, color.G, color.B, color.A};
    TwRw::SetEffectVectorByName(handle, effect, name, value);
}

}  // namespace

// The caller owns the returned clump. TexCoords and Prelit are read with the vertex index and no
// size check, so both must hold at least as many entries as Vertices.
Kit::Clump* CreateGroundClump(const SGroundMesh& mesh) {
    if (mesh.Triangles.empty() || mesh.Vertices.empty()) return nullptr;
    Kit::Material* white = Kit::Material::Create();
    Kit::Material* magenta = Kit::Material::Create();
    white->SetColor({255, 255, 255, 255});
    magenta->SetColor({255, 0, 255, 255});
    const auto vertexCount = static_cast<int>(mesh.Vertices.size());
    Kit::Geometry* geometry = Kit::Geometry::Create(vertexCount, static_cast<int>(mesh.Triangles.size()),
                                                    Kit::GEO_POSITIONS | Kit::GEO_TEXTURED | Kit::GEO_PRELIT |
                                                        Kit::GEO_NORMALS);
    Kit::Clump* clump = nullptr;
    if (geometry != nullptr) {
        // Positions, indices and materials may only be written between Lock and Unlock.
        geometry->Lock(Kit::GEO_LOCK_ALL);
        geometry->AddMaterial(white);
        geometry->AddMaterial(magenta);
        Kit::MorphTarget* target = geometry->GetMorphTarget(0);
        Kit::Vec2* uv = geometry->GetTexCoords(0);
        Kit::RGBA* prelit = geometry->GetPreLightColors();
        for (int i = 0; i < vertexCount; ++i) {
            const SOutlinePoint& v = mesh.Vertices[static_cast<size_t>(i)];
            target->positions[i] = {v.x, v.y, v.z};
            target->normals[i] = {v.nx, v.ny, v.nz};
            uv[i] = mesh.TexCoords[static_cast<size_t>(i)];
            prelit[i] = mesh.Prelit[static_cast<size_t>(i)];
        }
        Kit::Triangle* triangles = geometry->GetTriangles();
        for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
            geometry->TriangleSetVertexIndices(&triangles[t], mesh.Triangles[t][0], mesh.Triangles[t][1],
                                               mesh.Triangles[t][2]);
            // Both materials are in the geometry's list, but only white is given to triangles.
            geometry->TriangleSetMaterial(&triangles[t], white);
        }
        Kit::Sphere sphere{};
        // The sphere is computed from the positions, so it has to follow the vertex loop.
        geometry->MorphTargetCalcBoundingSphere(target, &sphere);
        target->boundingSphere = sphere;
        geometry->Unlock();

        clump = Kit::Clump::Create();
        Kit::Frame* frame = Kit::Frame::Create();
        clump->SetFrame(frame);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        Kit::Frame* own = Kit::Frame::Create();
        frame->AddChild(own);
        atomic->SetFrame(own);
        atomic->SetGeometry(geometry, 0);
        // Drawn by the render lists as a ground seam, not with the clump.
        atomic->SetFlags(static_cast<uint8_t>(atomic->GetFlags() & ~Kit::ATOMIC_RENDER));
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) {
            atom->Flags = static_cast<uint8_t>(atom->Flags | kAtomDisplayDecalCandidate);
        }
        clump->AddAtomic(atomic);
        // The atomic keeps its own reference to the geometry, and the geometry keeps its
        // materials, so these Destroy calls give up only the references taken by Create.
        Kit::Geometry::Destroy(geometry);
    }
    Kit::Material::Destroy(white);
    Kit::Material::Destroy(magenta);
    return clump;
}

CEmbeddedEntity::CEmbeddedEntity() = default;

CEmbeddedEntity::~CEmbeddedEntity() {
    // Disconnecting comes first, so that no terrain signal can reach an entity that is being torn
    // down. The signal is dereferenced here and must therefore still exist.
    if (m_TerrainChanged != nullptr) Tw::DisconnectSlotsOf(*m_TerrainChanged, this);
    DestroyGround();
}

void CEmbeddedEntity::Listen() {
    // An entity that is already connected stays so, which keeps a repeated CreateModel from
    // connecting twice. If no signal was available, the pointer stays null and the next
    // CreateModel tries again.
    if (m_TerrainChanged != nullptr) return;
    const SEntityDisplayContext* context = GetContext();
    IEmbeddedGroundServices* ground = context != nullptr ? context->EmbeddedGround : nullptr;
    m_TerrainChanged = ground != nullptr ? ground->GetTerrainChangedSignal() : nullptr;
    if (m_TerrainChanged != nullptr) Tw::Connect(*m_TerrainChanged, this, &CEmbeddedEntity::OnTerrainChanged);
}

void CEmbeddedEntity::CreateModel(uint32_t modelOverride) {
    // The base call must come first: the props, the main model and the main clump used below all
    // come from it.
    CDisplayStaticEntity::CreateModel(modelOverride);
    m_EmbeddedProps = dynamic_cast<const CEmbeddedEntityProps*>(GetDisplayProps());
    Listen();
    BuildEmbeddedGround();
}

void CEmbeddedEntity::DestroyGround() {
    if (m_Ground == nullptr) return;
    // The back pointer is cleared and the clump leaves its world before it is destroyed, so
    // neither the display data nor the world refers to something gone. Resetting m_Ground makes a
    // second call harmless.
    if (SClumpDisplayData* data = GetClumpDisplayData(m_Ground)) data->DisplayEntity = nullptr;
    if (Kit::World* world = m_Ground->GetWorld()) world->RemoveClump(m_Ground);
    Kit::Clump::Destroy(m_Ground);
    m_Ground = nullptr;
}

void CEmbeddedEntity::BuildEmbeddedGround() {
    CLoadedModel* model = GetMainModel();
    const SEntityDisplayContext* context = GetContext();
    IEmbeddedGroundServices* ground = context != nullptr ? context->EmbeddedGround : nullptr;
    // A model without a footprint is the normal case of an entity that needs no ground; like the
    // other early returns, this one leaves m_Ground as it was.
    if (model == nullptr || model->Footprint == nullptr || ground == nullptr) return;
    const SOutlineTerrain* terrain = ground->GetOutlineTerrain();
    if (terrain == nullptr) return;
    float x = 0.0f, y = 0.0f, height = 0.0f, angle = 0.0f;
    GetPositionAndAngle(x, y, height, angle);
    SEmbeddedFootprint footprint;
    if (!BuildEmbeddedFootprint(*model->Footprint, x, y, angle, *terrain, *ground, footprint)) return;
    m_UpperTexture = footprint.UpperTexture;
    m_LowerTexture = footprint.LowerTexture;
    // Loading is requested before the mesh is built, and the record IDs are kept even when the
    // mesh turns out empty.
    ground->RequestTerrainTexture(m_UpperTexture);
    ground->RequestTerrainTexture(m_LowerTexture);
    SGroundMesh mesh;
    if (!BuildEmbeddedGroundMesh(footprint, *ground, mesh)) return;
    Kit::Clump* clump = CreateGroundClump(mesh);
    if (clump == nullptr) return;
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        // The ground clump carries the same entity, model and sort properties as the main clump's
        // model, so code that starts from the clump finds its way back. The player is taken over
        // only if the main clump has display data.
        data->DisplayEntity = static_cast<IDisplayEntityView*>(this);
        data->LoadedModel = model;
        data->ModelDisplayProps = &model->SortProps;
        if (const SClumpDisplayData* main = GetClumpDisplayData(GetMainClump())) data->Player = main->Player;
    }
    if (context->Effects != nullptr) {
        const TwRw::CEffectProxyRef seam = context->Effects->GetResourceProxyByID(g_EmbeddedSeamEffect.GetID());
        for (Kit::Atomic* atomic : clump->Atomics()) TwRw::AssignAtomicEffect(context->Effects, atomic, seam);
    }
    // Without a world the clump is still kept in m_Ground, and DestroyGround copes with that by
    // asking the clump for its world.
    if (context->World != nullptr) context->World->AddClump(clump);
    m_Ground = clump;
}

void CEmbeddedEntity::OnTerrainChanged() {
    if (!IsLogicEntityValid()) {
        // The logic entity has gone (its identifier no longer stands in
        // the world).
        DestroyGround();
        return;
    }
    const SEntityDisplayContext* context = GetContext();
    IEmbeddedGroundServices* ground = context != nullptr ? context->EmbeddedGround : nullptr;
    if (ground == nullptr) return;
    float x = 0.0f, y = 0.0f, height = 0.0f, angle = 0.0f;
    GetPositionAndAngle(x, y, height, angle);
    // Blocks are 3200 units wide, so x = 7000 gives 2.1875 and column 2, and the loop below looks
    // at columns 1 to 3.
    const float bx = std::trunc(x / kEmbeddedBlockSize), by = std::trunc(y / kEmbeddedBlockSize);
    if (!std::isfinite(bx) || !std::isfinite(by)) return;
    // Converting a float outside the integer range is undefined in C++, so the value is limited
    // first; infinities and NaN have already been turned away.
    const auto column = static_cast<int32_t>(std::clamp(bx, -1.0e6f, 1.0e6f));
    const auto row = static_cast<int32_t>(std::clamp(by, -1.0e6f, 1.0e6f));
    for (int32_t j = -1; j <= 1; ++j) {
        for (int32_t i = -1; i <= 1; ++i) {
            // The neighbours count too, because a footprint near a block border can reach across
            // it. One changed block is enough, and the return keeps the ground from being built
            // more than once per signal.
            if (!ground->IsBlockChanged(column + i, row + j)) continue;
            // The old ground goes first. If BuildEmbeddedGround then gives up, the entity has no
            // ground rather than one shaped for the former terrain.
            DestroyGround();
            BuildEmbeddedGround();
            return;
        }
    }
}

void CEmbeddedEntity::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    CDisplayStaticEntity::PrepareAtomicForPass(atomic, pass);
    TwRw::CAtomData* atom = atomic != nullptr ? TwRw::GetAtomData(atomic) : nullptr;
    const SEntityDisplayContext* context = GetContext();
    IEmbeddedGroundServices* ground = context != nullptr ? context->EmbeddedGround : nullptr;
    // Atomics without an effect keep just what the base class prepared.
    if (atom == nullptr || atom->Effect.IsEmpty() || ground == nullptr) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    const SGroundTexture upper = ground->GetTerrainTexture(m_UpperTexture);
    const SGroundTexture lower = ground->GetTerrainTexture(m_LowerTexture);
    // The transition atlas is bound for the ground clump alone; the terrain textures and colours
    // below also go to atomics of the main clump that have an effect.
    if (atomic->GetClump() == m_Ground) {
        SetEmbeddedTexture(m_Parameters[EmbeddedTransition], effect, "g_TransitionTexture", ground->GetTransitionTexture());
    }
    // The upper texture's scale serves both axes: a scale of 0.01 moves the coordinate by 1 over
    // 100 world units.
    const float delta[4] = {upper.Scale, upper.Scale, 0.0f, 0.0f};
    TwRw::SetEffectVectorByName(m_Parameters[EmbeddedDelta], effect, "g_DeltaTextureCoordinatePerXY", delta);
    SetEmbeddedTexture(m_Parameters[EmbeddedGround1], effect, "g_GroundTexture", upper.Texture);
    SetEmbeddedTexture(m_Parameters[EmbeddedGround2], effect, "g_GroundTexture2", lower.Texture);
    SetEmbeddedColor(m_Parameters[EmbeddedUpper0], effect, "g_UpperColorModifier0",
                     ground->GetColorModifier(upper.ColorModifiers[0]));
    SetEmbeddedColor(m_Parameters[EmbeddedUpper1], effect, "g_UpperColorModifier1",
                     ground->GetColorModifier(upper.ColorModifiers[1]));
    SetEmbeddedColor(m_Parameters[EmbeddedLower0], effect, "g_LowerColorModifier0",
                     ground->GetColorModifier(lower.ColorModifiers[0]));
    SetEmbeddedColor(m_Parameters[EmbeddedLower1], effect, "g_LowerColorModifier1",
                     ground->GetColorModifier(lower.ColorModifiers[1]));
    // D3DX does not pass on parameters changed inside an active pass until CommitChanges, so this
    // has to follow the last setter.
    effect->CommitChanges();
}

TW_REGISTER_CLASS(ED::CEmbeddedEntity, CEmbeddedEntity::kClassId);

}  // namespace ED
