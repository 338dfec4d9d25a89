/*
 * Creates, places, replaces and destroys the clump that shows an entity in the world. CreateModel
 * settles which model to use, CreateModelClump instantiates it, places it and adds it to the
 * world, and SetPlacement rebuilds its frame from the logic's position, the terrain and the water.
 * Derived classes pass their own clump slots through the same methods, but only m_Clump becomes
 * the main clump. ReplaceModelClump joins notification, DestroyClump and CreateModelClump in the
 * order that lets behaviours release a model before it goes.
 */
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"

#include <cmath>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr float kDegreesPerRadian = 57.29577791868205f;
// The main pass of the render lists.
constexpr int32_t kMainPass = 2;

int32_t LogicPlayer(EGL::IEntityDisplay* logic) {
    if (logic == nullptr) return 0;
    uint32_t type = 0, id = 0, model = 0;
    int32_t player = 0;
    logic->GetIdentity(type, id, player, model);
    return player;
}

Kit::Vec3 Normalized(const Kit::Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned unchanged, which avoids a division by zero.
    return length > 0.0f ? Kit::Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// The terrain alignment matrix as a frame transformation (rotation only).
Kit::Matrix AlignmentOnly(const Kit::Matrix& m) {
    Kit::Matrix r = m;
    // The position is cleared because SetPlacement moves the frame to its place in its last step;
    // keeping it would add a second shift.
    r.pos = {0.0f, 0.0f, 0.0f};
    return r;
}

}  // namespace

CDisplayStaticEntity::CDisplayStaticEntity() = default;

CDisplayStaticEntity::~CDisplayStaticEntity() {
    // Behaviors may still look at the model while they go.
    DestroyBehaviours();
    DestroyClump(m_Clump);
    SetMainClump(nullptr);
    m_GroundDecal.reset();
}

void* CDisplayStaticEntity::CastToIdentifier(uint32_t interfaceId) {
    // The decal stays owned by this entity, and the result is null while none is registered.
    return interfaceId == kGroundDecalInterfaceID ? m_GroundDecal.get() : nullptr;
}

void CDisplayStaticEntity::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    // Particle atomics are left alone, and so are passes other than the main one.
    if (pass != kMainPass || atomic == nullptr || atomic->GetParticleData() != nullptr) return;
    TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
    if (atom == nullptr || atom->Effect.IsEmpty()) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    Platform::Gfx::Fx::IEffect* fx = effect != nullptr ? effect->GetD3DXEffect() : nullptr;
    const Platform::Gfx::Fx::Handle factor = effect != nullptr ? effect->m_Handles[TwRw::EffectHandle_MultiplyColor] : nullptr;
    if (fx == nullptr || factor == nullptr) return;
    // Multiplying by one leaves colours as they are, so a factor set for an earlier atomic does
    // not carry over to this one.
    const Platform::Gfx::Vec4 neutral{1.0f, 1.0f, 1.0f, 1.0f};
    fx->SetVector(factor, &neutral);
    // A D3DX effect passes parameters changed inside an active pass to the device only on a
    // commit.
    effect->CommitChanges();
}

void CDisplayStaticEntity::CreateModel(uint32_t modelOverride) {
    m_Props = GetTypeProps();
    if (m_Props != nullptr) {
        // Set before the clump is made, because CreateModelClump already calls SetPlacement, which
        // reads it.
        m_AlignToTerrain = m_Props->AlignToTerrain;
        SetOnScreenOffset(m_Props->OnScreenOffset);
    }
    // The override wins, then the entity's own model identifier, then the props. With both at 0,
    // Model 8 and Model2 9, a type with a map-editor model shows 9 in the screenshot view and 8
    // elsewhere.
    uint32_t model = modelOverride;
    if (model == 0) model = GetModelIdentifier();
    if (model == 0 && m_Props != nullptr) {
        const SEntityDisplayContext* context = GetContext();
        const bool screenshot = context != nullptr && context->ScreenshotMode && context->ScreenshotMode();
        model = m_Props->HasMapEditorModel && screenshot ? m_Props->Model2 : m_Props->Model;
    }
    CreateModelClump(model, m_Clump, Kit::Vec3{0.0f, 0.0f, 0.0f});
}

// The slot is overwritten without destroying what it held, so callers pass an empty one. Offset
// shifts the clump from the entity's placement.
void CDisplayStaticEntity::CreateModelClump(uint32_t model, Kit::Clump*& clump, const Kit::Vec3& offset) {
    const SEntityDisplayContext* context = GetContext();
    if (model == 0 || context == nullptr || !context->GetModel) return;
    CLoadedModel* loaded = context->GetModel(model);
    if (loaded == nullptr) return;  // a tree or a name without a record: no clump, as for model 0
    // Raised before SetPlacement runs, which reads the flag to choose between ground and water
    // height.
    if ((loaded->Flags & kModelFlagSurfaceHeight) != 0) SetPlacementFlags(GetPlacementFlags() | kPlacementSurfaceHeight);
    clump = InstantiateModel(*loaded);
    if (clump == nullptr) return;
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->DisplayEntity = static_cast<IDisplayEntityView*>(this);
    }
    if ((loaded->Flags & kModelFlagAlphaBlending) != 0 && (loaded->Flags & kModelFlagForceVisibleList) == 0) {
        // Written to the loaded model's record and not to the clump, so it holds for the model as
        // a whole.
        loaded->Flags |= kModelFlagAlphaEntityMade;
    }
    // Without a logic entity the default placement is used and the clump is still created.
    SLogicPlacement placement;
    if (GetLogic() != nullptr) {
        GetLogic()->GetPlacement(placement.X, placement.Y, placement.Height, placement.Orientation, placement.Scale,
                                 placement.Flags);
    }
    SetPlacement(placement, clump, offset, false, 0.0f);
    // Compares the slots' addresses, not the clumps, so a slave's clump never takes over as the
    // main one.
    if (&clump == &m_Clump) SetMainClump(clump);
    ApplyTerrainTint();
    // Added only after it has been placed, so the world receives the clump with its final frame.
    if (context->World != nullptr) context->World->AddClump(clump);
    if (loaded->HasDoodad && context->RegisterGroundDecal) {
        m_GroundDecal = context->RegisterGroundDecal(kGroundDecalKindDoodad, *loaded, placement.X, placement.Y);
    }
    const auto player = static_cast<uint8_t>(LogicPlayer(GetLogic()) & 0x7F);
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) {
            // The top bit is kept and the lower seven take the player: 0x85 with player 3 becomes
            // 0x83.
            atom->PlayerColor = static_cast<uint8_t>((atom->PlayerColor & 0x80) | player);
        }
    }
}

// Undoes CreateModelClump: references to the clump are cleared and it leaves its world before it
// is destroyed, so none of them is left dangling. The slot is set to null, which makes a second
// call harmless.
void CDisplayStaticEntity::DestroyClump(Kit::Clump*& clump) {
    if (clump == nullptr) return;
    if (clump == GetMainClump()) SetMainClump(nullptr);
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) data->DisplayEntity = nullptr;
    if (Kit::World* world = clump->GetWorld()) world->RemoveClump(clump);
    Kit::Clump::Destroy(clump);
    clump = nullptr;
}

// Returns false when nothing was changed, either because the model is already shown or because it
// has no record. After true the old clump is gone, and pointers into it or its hierarchy must be
// fetched again.
bool CDisplayStaticEntity::ReplaceModelClump(uint32_t model, Kit::Clump*& clump, const Kit::Vec3& offset) {
    if (ShowsModel(model, clump)) return false;
    const SEntityDisplayContext* context = GetContext();
    // The record is looked up before anything is destroyed, so an unknown model leaves the old
    // clump standing.
    if (context == nullptr || !context->GetModel || context->GetModel(model) == nullptr) return false;
    NotifyModelRemoved();
    DestroyClump(clump);
    CreateModelClump(model, clump, offset);
    // The hierarchy found earlier belonged to the destroyed clump.
    if (auto* withHierarchy = dynamic_cast<CDisplayStaticWithHierarchy*>(this)) withHierarchy->FindHierarchy();
    return true;
}

bool CDisplayStaticEntity::ShowsModel(uint32_t model, Kit::Clump* clump) const {
    if (clump == nullptr) return model == 0;
    const CLoadedModel* loaded = GetLoadedModel(clump);
    const SEntityDisplayContext* context = GetContext();
    if (loaded == nullptr || context == nullptr || !context->GetModel) return false;
    const CLoadedModel* wanted = model != 0 ? context->GetModel(model) : nullptr;
    // Records are compared and not ids, so two ids that lead to the same record count as the same
    // model. An empty slot counts as showing model 0.
    return wanted == loaded;
}

void CDisplayStaticEntity::BindModelData(EGL::IEntityDisplay* logic) {
    if (SClumpDisplayData* data = GetClumpDisplayData(GetMainClump())) {
        data->DisplayEntity = static_cast<IDisplayEntityView*>(this);
        data->Player = static_cast<uint8_t>(LogicPlayer(logic));
    }
}

bool CDisplayStaticEntity::GetSelectionCircle(SSelectionCircle& circle) const {
    const CLoadedModel* model = GetMainModel();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (model == nullptr || !GetClumpPosition(x, y, z)) return false;
    // The offset is added along the world axes and does not turn with the entity.
    circle.X = x + model->SelectionOffsetX;
    circle.Y = y + model->SelectionOffsetY;
    circle.Radius = model->SelectionRadius;
    circle.Texture = model->SelectionTexture;
    return true;
}

void CDisplayStaticEntity::UpdatePlacement(const SLogicPlacement& placement) {
    SetPlacement(placement, GetMainClump(), Kit::Vec3{0.0f, 0.0f, 0.0f}, false, 0.0f);
}

float CDisplayStaticEntity::GetModelHeight() const {
    const CLoadedModel* model = GetMainModel();
    return model != nullptr ? model->Height : 0.0f;
}

// Each step is concatenated after the previous ones, so their order matters: scale, offset,
// orientation, tilt, terrain alignment, and last the move to the world position. Because the
// offset comes before the rotation, it turns with the entity. Orientation arrives in radians and
// tilt in degrees.
void CDisplayStaticEntity::SetPlacement(const SLogicPlacement& placement, Kit::Clump* clump, const Kit::Vec3& offset,
                                        bool keepFrame, float tilt) {
    if (IsPlacementFrozen() || clump == nullptr || clump->GetFrame() == nullptr) return;
    Kit::Frame* frame = clump->GetFrame();
    const CLoadedModel* model = GetLoadedModel(clump);
    const SEntityDisplayContext* context = GetContext();
    // With keepFrame the steps are added to the frame's present matrix; otherwise it starts from
    // identity, so repeated updates do not pile up.
    if (!keepFrame) {
        Kit::Matrix identity{};
        identity.right = {1, 0, 0};
        identity.up = {0, 1, 0};
        identity.at = {0, 0, 1};
        frame->Transform(identity, Kit::Combine::Replace);
    }
    // A factor of 0 means not set and would otherwise flatten the model along x.
    const float xScale = m_XScale == 0.0f ? 1.0f : m_XScale;
    if (placement.Scale != 1.0f || xScale != 1.0f) {
        frame->Scale(Kit::Vec3{placement.Scale * xScale, placement.Scale, placement.Scale}, Kit::Combine::PostConcat);
    }
    frame->Translate(Kit::Vec3{offset.x, offset.y, 0.0f}, Kit::Combine::PostConcat);
    frame->Rotate(Kit::Vec3{0, 0, 1}, placement.Orientation * kDegreesPerRadian, Kit::Combine::PostConcat);
    frame->Rotate(Kit::Vec3{1, 0, 0}, tilt, Kit::Combine::PostConcat);
    const float px = placement.X + offset.x, py = placement.Y + offset.y;
    if ((model != nullptr && model->AlignToTerrain) || m_AlignToTerrain) {
        Kit::Matrix alignment{};
        if (context != nullptr && context->TerrainAlignment && context->TerrainAlignment(px, py, alignment)) {
            frame->Transform(AlignmentOnly(alignment), Kit::Combine::PostConcat);
        }
        if (model != nullptr && model->AlwaysUpright) {
            const Kit::Matrix* m = frame->GetMatrix();
            const Kit::Vec3 right = Normalized(m->right);
            const Kit::Vec3 up = Normalized(m->up);
            // Clamped to -1 to 1, as rounding could push it just outside and acos would return
            // NaN.
            const float c = std::min(up.z, 1.0f);
            // An up vector with z 0 gives 90 degrees and no turn; z 0.5 gives 60, and (60 - 90) *
            // 0.8 turns the model by -24 degrees about its right axis.
            const float angle = (std::acos(std::max(c, -1.0f)) * kDegreesPerRadian - 90.0f) * 0.8f;
            frame->Rotate(right, angle, Kit::Combine::PostConcat);
        }
    }
    float ground = context != nullptr && context->TerrainHeight ? context->TerrainHeight(px, py) : 0.0f;
    const uint32_t flags = GetPlacementFlags();
    const bool frozen = context != nullptr && context->WaterFrozen && context->WaterFrozen();
    // Water height counts for models flagged for it, and for moving entities while the water is
    // frozen.
    if ((flags & kPlacementSurfaceHeight) != 0 || (frozen && (flags & kPlacementMoving) != 0)) {
        float surface = 0.0f;
        if (context != nullptr && context->WaterHeight && context->WaterHeight(placement.X, placement.Y, surface) &&
            surface >= ground) {
            ground = surface;
        }
    }
    const float base = placement.Height + ground;
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->GroundHeightValid = 1;
        // The stored height leaves out m_HeightOffset and the offset's z. With ground 130,
        // placement height 5, height offset 2 and z offset 1, it is 135 while the frame goes to
        // 138.
        data->GroundHeight = base;
        data->PlacementFlags = placement.Flags;
    }
    frame->Translate(Kit::Vec3{placement.X, placement.Y, m_HeightOffset + base + offset.z}, Kit::Combine::PostConcat);
}

// Ties the class id to this class, so the class factory can create it from the number in a type's
// props.
TW_REGISTER_CLASS(ED::CDisplayStaticEntity, CDisplayStaticEntity::kClassId);

}  // namespace ED
