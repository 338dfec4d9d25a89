/*
 * Groups atomics by the effect they use and draws each group with one begin and end of an effect.
 * Add sorts atomics into buckets after a Reset, and the Render methods then walk the buckets,
 * either with each bucket's own effect in priority order or with a variant of it for shadow,
 * occlusion, fog of war or refraction. The main, occlusion and plain shadow draws pass through
 * DrawBucket and PrepareAtomicEffect, which set up the entity, fog and clipping before the atomic
 * renders. The bucket index is remembered in the effect itself and is valid only while its stamp
 * equals the list's. The injected services may be absent, so their use is guarded.
 */
#include "EDisplay/Services/Sorting/EffectRenderList.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClipPlanes.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace Fx = TwRw::Fx;

namespace ED {
namespace {

// Effects with either flag take part in stencil marking; DrawBucket then decides atomic by atomic.
constexpr uint32_t kStencilMarked = TwRw::EffectFlag_OcclusionReceiver | TwRw::EffectFlag_OcclusionCaster;
// Atomics with this bit are left out of CollectShadowCasterCorners.
constexpr uint8_t kAtomFlagNoShadowBounds = 0x40;
constexpr uint32_t kClipPlaneIndex = 3;
// The enable state is a bit mask, so plane 3 gives 1 << 3 = 8. Writing it turns the other user
// planes off, which is why PrepareAtomicEffect saves and restores the whole mask.
constexpr uint32_t kClipPlaneBit = 1u << kClipPlaneIndex;
// These two are the Direct3D 9 cull mode values.
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullClockwise = 2;
constexpr uint8_t kClumpCullingOff = 0x04;

// Null when the atomic has no atom data or its proxy resolves to nothing. The proxy is resolved on
// each call, so the result can differ from the one Add saw, and callers test it again.
TwRw::CEffect* EffectOf(Kit::Atomic* atomic) {
    TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    return data != nullptr ? Tw::ResolveResourceProxy(data->Effect) : nullptr;
}

// Stamps are process-wide, so an index one list gave an effect is never
// taken for another list's.
uint32_t NextListStamp() {
    // The first stamp handed out is 1, which leaves 0 free to mean "no list yet".
    static uint32_t stamp = 0;
    return ++stamp;
}

// Begins a loaded effect from no shaders, as the effect pipeline begins an
// atomic's own effect.
bool BeginLoaded(TwRw::CEffect* effect) {
    // On this false return no scope is open and no state was touched. Callers must call
    // EndEffectScope only after a true result.
    if (effect == nullptr || !effect->IsDrawable()) return false;
    Kit::D3D9::SetPixelShader(nullptr);
    Kit::D3D9::SetRenderState(Gfx::RS_CLIPPING, 1);
    Kit::D3D9::SetVertexShader(nullptr);
    return TwRw::BeginEffectScope(effect);
}

// Scales the atom's four colour bytes from 0..255 to 0..1, so 51 becomes 0.2. An atomic without
// atom data leaves the parameter as the previous atomic set it.
void SetColourVector(TwRw::CEffect* effect, Kit::Atomic* atomic) {
    const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    Fx::IEffect* fx = effect->GetD3DXEffect();
    Fx::Handle h = effect->m_Handles[TwRw::EffectHandle_MaterialDiffuseAmbient];
    if (data == nullptr || fx == nullptr || h == nullptr) return;
    const Gfx::Vec4 colour{data->Color[0] / 255.0f, data->Color[1] / 255.0f, data->Color[2] / 255.0f,
                           data->Color[3] / 255.0f};
    fx->SetVector(h, &colour);
}

// The atom flag to test depends on the effect: a receiver looks at kAtomFlag4, otherwise
// kAtomFlag2 counts. An effect that is both receiver and caster goes by the receiver's flag.
bool StencilMarked(Kit::Atomic* atomic, uint32_t effectFlags) {
    const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    const uint8_t mark = (effectFlags & TwRw::EffectFlag_OcclusionReceiver) != 0 ? TwRw::kAtomFlag4 : TwRw::kAtomFlag2;
    return data != nullptr && (data->Flags & mark) != 0;
}

IDisplayEntityView* EntityOf(const SClumpDisplayData* data) { return GetDisplayEntityView(data); }

const CLoadedModel* ModelOf(const SClumpDisplayData* data) {
    return data != nullptr ? static_cast<const CLoadedModel*>(data->LoadedModel) : nullptr;
}

// A missing frame counts as the world origin.
Kit::Vec3 WorldPosition(Kit::Frame* frame) {
    return frame != nullptr ? frame->GetLTM()->pos : Kit::Vec3{0, 0, 0};
}

// The atomic's local bounding box: the one its atom data carries (maximum
// then minimum corner), else the box around its geometry's sphere.
bool LocalBox(Kit::Atomic* atomic, Kit::BBox& box) {
    if (const TwRw::CAtomData* data = TwRw::GetAtomData(atomic)) {
        static_assert(sizeof(data->FurtherData) >= sizeof(Kit::BBox), "the atom data holds a box");
        // The box is copied out as bytes because the atom data keeps it in a general-purpose
        // field. It is accepted if at least one axis has a positive extent, so a flat box passes,
        // while one with all corners equal falls through to the sphere.
        std::memcpy(&box, data->FurtherData, sizeof(box));
        if (box.sup.x > box.inf.x || box.sup.y > box.inf.y || box.sup.z > box.inf.z) return true;
    }
    Kit::Geometry* geometry = atomic->GetGeometry();
    Kit::MorphTarget* target = geometry != nullptr ? geometry->GetMorphTarget(0) : nullptr;
    if (target == nullptr) return false;
    // A sphere at (1, 0, 0) with radius 2 gives sup (3, 2, 2) and inf (-1, -2, -2).
    const Kit::Sphere& s = target->boundingSphere;
    box.sup = {s.center.x + s.radius, s.center.y + s.radius, s.center.z + s.radius};
    box.inf = {s.center.x - s.radius, s.center.y - s.radius, s.center.z - s.radius};
    return true;
}

// The eight corners of the box moved to the atomic's world position.
bool WorldCorners(Kit::Atomic* atomic, std::array<Kit::Vec3, 8>& corners, float* lowest = nullptr) {
    Kit::BBox box;
    Kit::Frame* frame = atomic->GetFrame();
    if (frame == nullptr || !LocalBox(atomic, box)) return false;
    // Only the translation is taken from the frame's world matrix, so the corners stay aligned to
    // the world axes.
    const Kit::Vec3 at = frame->GetLTM()->pos;
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of the index choose the maximum on x, y and z. Corner 5 (binary 101)
        // takes sup.x, inf.y and sup.z.
        corners[c] = {at.x + ((c & 1) != 0 ? box.sup.x : box.inf.x), at.y + ((c & 2) != 0 ? box.sup.y : box.inf.y),
                      at.z + ((c & 4) != 0 ? box.sup.z : box.inf.z)};
    }
    if (lowest != nullptr) *lowest = at.z + box.inf.z;
    return true;
}

}  // namespace

CEffectRenderList::CEffectRenderList() { Reset(); }

// Empties the list for refilling. The new stamp makes the index stored in each effect stale
// without visiting the effects, and clearing the inner vectors keeps their memory for the next
// fill.
void CEffectRenderList::Reset() {
    m_FrameStamp = NextListStamp();
    m_AtomicCount = 0;
    for (SBucket& bucket : m_Buckets) bucket.Atomics.clear();
    // Bucket 0 must exist from here on, because RenderEffectBuckets indexes it without a check.
    if (m_Buckets.empty()) {
        m_Buckets.emplace_back();
        m_Buckets.back().Atomics.reserve(16);
    }
}

// Atomics without an effect go to bucket 0; the rest share a bucket per effect. Fill one list at a
// time: the effect remembers a single index and stamp, so adding it to a second list makes the
// first list give it a new bucket on its next Add.
void CEffectRenderList::Add(Kit::Atomic* atomic) {
    uint32_t index = 0;
    if (TwRw::CEffect* effect = EffectOf(atomic)) {
        if (effect->m_BucketStamp != m_FrameStamp) {
            // The counter is incremented before use, which keeps effects out of bucket 0 when it
            // starts from 0. It does not belong to this list, so indices here may have gaps; the
            // empty buckets between are skipped when drawing.
            effect->m_BucketIndex = ++CSceneSorter::EffectBucketCounter();
            effect->m_BucketStamp = m_FrameStamp;
        }
        index = effect->m_BucketIndex;
    }
    // With index 5 and 2 buckets present, the vector grows to 6. Growing can move the buckets, so
    // pointers such as those in m_Order do not outlive an Add.
    if (index >= m_Buckets.size()) {
        const size_t from = m_Buckets.size();
        m_Buckets.resize(size_t{index} + 1);
        for (size_t i = from; i < m_Buckets.size(); ++i) m_Buckets[i].Atomics.reserve(16);
    }
    m_Buckets[index].Atomics.push_back(atomic);
    ++m_AtomicCount;
}

// Copies the atomics whose world sphere passes the test, leaving out bucket 0. Each goes through
// Add and so gets a bucket index for this list. The other list must be a different one, since Add
// could grow the vectors being walked.
void CEffectRenderList::CollectFrom(const CEffectRenderList& other,
                                    const std::function<bool(const Kit::Sphere&)>& accept) {
    for (size_t i = 1; i < other.m_Buckets.size(); ++i) {
        for (Kit::Atomic* atomic : other.m_Buckets[i].Atomics) {
            if (accept(*atomic->GetWorldBoundingSphere())) Add(atomic);
        }
    }
}

void CEffectRenderList::RenderEffectBuckets(uint32_t passMask, uint32_t excludedFlags,
                                            const BeginCallback& callback) {
    // Only a mask with all bits set draws the atomics without an effect. They come first, outside
    // the sorting and without any effect being begun.
    if (passMask == 0xFFFFFFFFu) {
        for (Kit::Atomic* atomic : m_Buckets[0].Atomics) {
            if (atomic->GetRenderCallBack() != nullptr) atomic->Render();
        }
    }
    m_Order.clear();
    for (size_t i = 1; i < m_Buckets.size(); ++i) {
        SBucket& bucket = m_Buckets[i];
        if (bucket.Atomics.empty()) continue;
        // The first atomic stands for the whole bucket, as Add put them together by effect.
        const TwRw::CEffect* effect = EffectOf(bucket.Atomics.front());
        bucket.SortKey = effect != nullptr ? effect->m_Priority : 0;
        m_Order.push_back(&bucket);
    }
    // Equal keys keep the order their effects came in.
    std::stable_sort(m_Order.begin(), m_Order.end(),
              [](const SBucket* a, const SBucket* b) { return a->SortKey < b->SortKey; });
    // Keys 3, 1, 3 draw the second bucket first, then the first and the third. The callback must
    // not add atomics to this list, since m_Order points into m_Buckets.
    for (const SBucket* bucket : m_Order) {
        TwRw::CEffect* effect = EffectOf(bucket->Atomics.front());
        if (effect == nullptr) continue;
        // Excluded flags are removed before the pass test, so an effect that matches the mask only
        // through them is skipped. Flags 6 with 2 excluded leave 4, which a mask of 2 rejects. The
        // reduced value also controls the bindings below and the stencil and colour work in
        // DrawBucket.
        const uint32_t flags = effect->GetFlags() & ~excludedFlags;
        if ((flags & passMask) == 0) continue;
        if (!BeginLoaded(effect)) continue;
        if (m_Services != nullptr) {
            if ((flags & TwRw::EffectFlag_UsesShadowMap) != 0 && m_Services->BindShadowMap)
                m_Services->BindShadowMap(effect);
            if ((flags & TwRw::EffectFlag_UsesScatteringTexture) != 0 && m_Services->BindEnvironment)
                m_Services->BindEnvironment(effect);
            if (m_Services->BindFogOfWar) m_Services->BindFogOfWar(effect);
        }
        // The effect has already begun, so parameters changed by the binders need a commit to
        // reach the device before drawing.
        effect->CommitChanges();
        if (callback) callback(effect);
        DrawBucket(*bucket, effect, flags, RenderPassMain);
        TwRw::EndEffectScope(effect);
    }
}

// The caller must have begun the effect and must end it afterwards. Passing 0 as flags, as the
// shadow and occlusion passes do, switches off stencil marking and per-atomic colour.
void CEffectRenderList::DrawBucket(const SBucket& bucket, TwRw::CEffect* effect, uint32_t flags, int32_t pass) {
    TwRw::IEffects* effects = m_Services != nullptr ? m_Services->Effects : nullptr;
    TwRw::UseEffectPipelineCurrent(effects);
    const bool stencil = (flags & kStencilMarked) != 0;
    const bool colour = (flags & TwRw::EffectFlag_UsesMaterialDiffuseAmbient) != 0;
    // One effect draws the whole bucket: its parameter is looked up once.
    const bool fogParameter = FogVisibilityParameter(effect);
    for (Kit::Atomic* atomic : bucket.Atomics) {
        if (colour) SetColourVector(effect, atomic);
        // Particle atomics are told the effect only if the bucket needs neither stencil nor
        // colour.
        if (!stencil && !colour && (atomic->GetFlags() & kAtomicFlagParticle) != 0) TwRw::SetParticleEffect(effect);
        const bool marked = stencil && StencilMarked(atomic, flags);
        // Stencil is switched on just around a marked atomic, so unmarked ones in the same bucket
        // draw with it off.
        if (marked) Kit::D3D9::SetRenderState(Gfx::RS_STENCILENABLE, 1);
        PrepareAtomicEffect(atomic, effect, pass, fogParameter);
        if (marked) Kit::D3D9::SetRenderState(Gfx::RS_STENCILENABLE, 0);
    }
    TwRw::UseEffectPipelinePerAtomic(effects);
}

bool CEffectRenderList::FogVisibilityParameter(TwRw::CEffect* effect) {
    return effect != nullptr && effect->GetBoolByName("EffectProperty_FoWVisibility", false);
}

// For a caller with a single atomic: it looks the fog property up by name on every call, which
// DrawBucket avoids by using the other overload.
void CEffectRenderList::PrepareAtomicEffect(Kit::Atomic* atomic, TwRw::CEffect* effect, int32_t pass) {
    PrepareAtomicEffect(atomic, effect, pass, FogVisibilityParameter(effect));
}

// Prepares and draws one atomic with an effect that is already begun. Clumps with display data get
// culling, entity and clipping set-up; other atomics get at most the fog value. Clipping may
// decide that nothing is left to draw, but the clip plane mask is restored either way.
void CEffectRenderList::PrepareAtomicEffect(Kit::Atomic* atomic, TwRw::CEffect* effect, int32_t pass,
                                            bool fogParameter) {
    uint32_t clipState = 0;
    Kit::D3D9::GetRenderState(Gfx::RS_CLIPPLANEENABLE, &clipState);
    Kit::Clump* clump = atomic->GetClump();
    SClumpDisplayData* data = clump != nullptr ? GetClumpDisplayData(clump) : nullptr;
    // In this mode no fog texture is bound here, and SetupAtomicClipping hands the cut height to
    // the shader instead of using a clip plane.
    const bool reduced = m_Services != nullptr && m_Services->Effects != nullptr && m_Services->Effects->m_ForcePS13;
    const auto fogTexture = [&] {
        if (reduced || m_Services == nullptr || m_Services->FogOfWarTexture == nullptr) return;
        Fx::IEffect* fx = effect->GetD3DXEffect();
        Fx::Handle h = effect->m_Handles[TwRw::EffectHandle_TexFogOfWar];
        if (fx != nullptr && h != nullptr) fx->SetTexture(h, m_Services->FogOfWarTexture);
    };
    const TwRw::CAtomData* atomData = TwRw::GetAtomData(atomic);
    const bool atomicFog = atomData != nullptr && (atomData->PlayerColor & 0x80) != 0;
    bool draw = true;
    if (data != nullptr) {
        if (pass == RenderPassMain && (data->Flags & kClumpFlagPreview) != 0 && m_Services != nullptr &&
            m_Services->PreviewLook) {
            m_Services->PreviewLook(clump);
        }
        if (pass == RenderPassMain) {
            // Must come before SetupAtomicClipping, which turns culling off for a cut model; set
            // later, this would undo it.
            Kit::D3D9::SetRenderState(Gfx::RS_CULLMODE,
                                      (data->Flags & kClumpCullingOff) != 0 ? kCullNone : kCullClockwise);
        }
        if (IDisplayEntityView* entity = EntityOf(data)) {
            entity->PrepareAtomicForPass(atomic, pass);
            if (fogParameter) {
                // Note the sense: the effect receives true when the entity is not visible in the
                // fog of war, or when the atomic's own fog bit is set. The texture is bound here
                // only in the first case.
                const bool remembered = !entity->IsVisibleInFoW();
                effect->SetVisibleInFoW(remembered || atomicFog);
                if (remembered) fogTexture();
            }
            if (pass == RenderPassMain) SetPlayerTextures(atomic, data->Player);
            draw = SetupAtomicClipping(atomic, effect);
            // Sends the fog and clip values to the device before Render, as the effect is already
            // begun.
            if (effect != nullptr) effect->CommitChanges();
        }
    } else if (fogParameter) {
        // Without display data there is no entity to ask, so the atomic's own bit alone decides.
        // The effect cannot be null here, since FogVisibilityParameter returns false for null.
        effect->SetVisibleInFoW(atomicFog);
        if (atomicFog) fogTexture();
        effect->CommitChanges();
    }
    if (draw && atomic->GetRenderCallBack() != nullptr) atomic->Render();
    Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, clipState);
}

// Works on the atomic's own effect, which need not be the one being drawn, and only if that effect
// declares that it uses player textures.
void CEffectRenderList::SetPlayerTextures(Kit::Atomic* atomic, uint32_t player) {
    TwRw::CEffect* own = EffectOf(atomic);
    if (own == nullptr || m_Services == nullptr || !m_Services->PlayerTextures) return;
    if (!own->GetBoolByName("EffectProperty_UsesPlayerTextures", false)) return;
    Fx::IEffect* fx = own->GetD3DXEffect();
    if (fx == nullptr) return;
    // Both start as null, so a texture the service does not supply is set as null instead of
    // keeping the previous player's.
    Gfx::IBaseTexture* logo = nullptr;
    Gfx::IBaseTexture* pattern = nullptr;
    m_Services->PlayerTextures(player, logo, pattern);
    if (Fx::Handle h = own->m_Handles[TwRw::EffectHandle_TexPlayerLogo]) fx->SetTexture(h, logo);
    if (Fx::Handle h = own->m_Handles[TwRw::EffectHandle_TexPlayerPattern]) fx->SetTexture(h, pattern);
    own->CommitChanges();
}

// Advances all buckets, bucket 0 included. The time step is capped at 0.1 so that a long frame
// does not make particles jump.
void CEffectRenderList::UpdateParticleAtomics(float dt) {
    const float a = std::min(dt, 0.1f);
    for (const SBucket& bucket : m_Buckets) {
        const size_t n = bucket.Atomics.size();
        for (size_t i = 0; i < n; ++i) {
            // Spreads the steps from 0.95 to just under 1.05 of the capped time, so that atomics
            // in a bucket do not run in lockstep. With a = 0.1 and four atomics the steps are
            // 0.095, 0.0975, 0.1 and 0.1025.
            const float step = 0.95f * a + static_cast<float>(i) * 0.1f * a / static_cast<float>(n);
            if (m_Services != nullptr && m_Services->AdvanceParticles) {
                m_Services->AdvanceParticles(bucket.Atomics[i], step);
            } else {
                Kit::ParticleAtomicUpdate(bucket.Atomics[i], step);
            }
        }
    }
}

// Returns false when the cut removes the whole model, so the caller must skip Render. Atomics
// without a display entity are drawn uncut. A non-null entity implies non-null display data, so
// data is used unchecked further down.
bool CEffectRenderList::SetupAtomicClipping(Kit::Atomic* atomic, TwRw::CEffect* effect) {
    Kit::Clump* clump = atomic->GetClump();
    SClumpDisplayData* data = clump != nullptr ? GetClumpDisplayData(clump) : nullptr;
    IDisplayEntityView* entity = EntityOf(data);
    if (entity == nullptr) return true;
    const bool reduced = m_Services != nullptr && m_Services->Effects != nullptr && m_Services->Effects->m_ForcePS13;
    const auto setClipHeight = [&](float value) {
        TwRw::CEffectParameterHandle handle;
        const float v[4] = {value, 0.0f, 0.0f, 0.0f};
        TwRw::SetEffectVectorByName(handle, effect, "g_ClipHeight", v);
    };
    const float h = entity->GetClipHeight(clump);
    if (!(h >= 0.0f)) {  // below 0 (or not a number): nothing to clip
        // The parameter stays set between atomics, so an uncut one must overwrite the last height
        // with one far above any model.
        if (reduced && effect != nullptr) setClipHeight(999999.0f);
        return true;
    }
    Kit::Vec3 normal = entity->GetDirection(clump);
    if (entity->IsModelSwapPending()) normal = {-normal.x, -normal.y, -normal.z};
    const float ground = data->GroundHeight;
    // A cut at or almost at the ground is lowered by half a unit. With ground 10, h = 0 gives 9.5
    // and h = 2 gives 12.
    const float clipHeight = ground - (h <= 0.01f ? 0.5f : 0.0f) + h;
    const Kit::Vec3 position = WorldPosition(clump->GetFrame());
    if (const CLoadedModel* model = ModelOf(data)) {
        const float lowest = position.z + model->Box.inf.z;
        const float highest = position.z + model->Box.sup.z;
        // The plane keeps the side its normal points to. Pointing down with the cut at 12, a model
        // whose lowest point is 12.5 has nothing left; pointing up, the same holds for a model
        // that ends at or below 12.
        if (normal.z < 0.0f && clipHeight <= lowest) return false;
        if (normal.z > 0.0f && highest <= clipHeight) return false;
    }
    if (reduced) {
        if (effect != nullptr) setClipHeight(h + ground);
    } else {
        SetClipPlane(kClipPlaneIndex, PlaneFromPointNormal({position.x, position.y, clipHeight}, normal));
        Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, kClipPlaneBit);
    }
    // Cutting opens the model, so its inner faces can come into view and must not be culled.
    Kit::D3D9::SetRenderState(Gfx::RS_CULLMODE, kCullNone);
    return true;
}

// Shared walk of the variant passes. Buckets that are empty, lack an effect or have no drawable
// variant are skipped. The draw function has to begin and end the variant itself.
void CEffectRenderList::ForEachVariant(
    size_t first, const std::function<TwRw::CEffect*(TwRw::CEffect*)>& variant,
    const std::function<void(const SBucket&, TwRw::CEffect* own, TwRw::CEffect*)>& draw) {
    for (size_t i = first; i < m_Buckets.size(); ++i) {
        const SBucket& bucket = m_Buckets[i];
        if (bucket.Atomics.empty()) continue;
        TwRw::CEffect* own = EffectOf(bucket.Atomics.front());
        if (own == nullptr) continue;
        TwRw::CEffect* effect = variant(own);
        if (effect == nullptr || !effect->IsDrawable()) continue;
        draw(bucket, own, effect);
    }
}

// Reads another effect's name from a string property of the bucket's effect. A missing or empty
// name gives null, which makes ForEachVariant skip the bucket.
TwRw::CEffect* CEffectRenderList::NamedEffect(TwRw::CEffect* own, const char* property) const {
    if (m_Services == nullptr || m_Services->Effects == nullptr) return nullptr;
    const char* name = own->GetStringByName(property);
    if (name == nullptr || *name == '\0') return nullptr;
    return Tw::ResolveResourceProxy(m_Services->Effects->GetProxyByName(name));
}

void CEffectRenderList::RenderShadowPass() {
    TwRw::IEffects* effects = m_Services != nullptr ? m_Services->Effects : nullptr;
    ForEachVariant(
        1, [](TwRw::CEffect* own) { return Tw::ResolveResourceProxy(own->m_ShadowEffect); },
        [&](const SBucket& bucket, TwRw::CEffect*, TwRw::CEffect* variant) {
            if (!BeginLoaded(variant)) return;
            // Variants that need no WorldEx matrix take the common bucket path; the others need a
            // matrix set for each atomic below.
            if ((variant->GetFlags() & TwRw::EffectFlag_UsesWorldEx) == 0) {
                DrawBucket(bucket, variant, 0, RenderPassShadowMap);
                TwRw::EndEffectScope(variant);
                return;
            }
            TwRw::UseEffectPipelineCurrent(effects);
            for (Kit::Atomic* atomic : bucket.Atomics) {
                Kit::Frame* frame = atomic->GetFrame();
                Gfx::Matrix world = Kit::ToGfx(frame != nullptr ? *frame->GetLTM() : Kit::MatrixIdentityKit());
                // Translation lies in row 3, so the last column has to be 0, 0, 0, 1 for an affine
                // transform. It is written explicitly instead of relying on what the converted
                // matrix holds there.
                world.m[0][3] = world.m[1][3] = world.m[2][3] = 0.0f;
                world.m[3][3] = 1.0f;
                Kit::Clump* clump = atomic->GetClump();
                const SClumpDisplayData* data = clump != nullptr ? GetClumpDisplayData(clump) : nullptr;
                float base = 0.0f;
                // The ground under the atomic comes from valid display data, else from the clump's
                // own height. The terrain is asked only for atomics without a clump, and with no
                // source the base stays 0.
                if (data != nullptr && data->GroundHeightValid != 0) {
                    base = data->GroundHeight;
                } else if (clump != nullptr) {
                    base = WorldPosition(clump->GetFrame()).z;
                } else if (m_Services != nullptr && m_Services->TerrainHeight) {
                    base = m_Services->TerrainHeight(world.m[3][0], world.m[3][1]);
                }
                // Makes the height relative to the ground: an atomic at z 14 over ground 10 gets
                // 4.
                world.m[3][2] -= base;
                Fx::IEffect* fx = variant->GetD3DXEffect();
                Fx::Handle h = variant->m_Handles[TwRw::EffectHandle_WorldEx];
                if (fx != nullptr && h != nullptr) fx->SetMatrix(h, &world);
                const bool draw = SetupAtomicClipping(atomic, variant);
                variant->CommitChanges();
                if (draw && atomic->GetRenderCallBack() != nullptr) atomic->Render();
            }
            TwRw::UseEffectPipelinePerAtomic(effects);
            TwRw::EndEffectScope(variant);
        });
}

void CEffectRenderList::RenderOcclusionPass() {
    // Starts at bucket 0, unlike the other variant passes. Its atomics had no effect when added,
    // so it is drawn only if its first atomic has one by now.
    ForEachVariant(
        0, [&](TwRw::CEffect* own) { return NamedEffect(own, "EffectProperty_OcclusionEffect"); },
        [&](const SBucket& bucket, TwRw::CEffect*, TwRw::CEffect* named) {
            if (!BeginLoaded(named)) return;
            DrawBucket(bucket, named, 0, RenderPassOcclusion);
            TwRw::EndEffectScope(named);
        });
}

// Draws the atomics directly, without the entity, stencil and clipping steps of
// PrepareAtomicEffect.
void CEffectRenderList::RenderFoWPass() {
    TwRw::IEffects* effects = m_Services != nullptr ? m_Services->Effects : nullptr;
    ForEachVariant(
        1, [](TwRw::CEffect* own) { return Tw::ResolveResourceProxy(own->m_FoWEffect); },
        [&](const SBucket& bucket, TwRw::CEffect* own, TwRw::CEffect* named) {
            if (!BeginLoaded(named)) return;
            if (m_Services != nullptr) {
                if ((own->GetFlags() & TwRw::EffectFlag_UsesScatteringTexture) != 0 && m_Services->BindEnvironment)
                    m_Services->BindEnvironment(own);
                if (m_Services->BindFogOfWar) m_Services->BindFogOfWar(named);
            }
            named->CommitChanges();
            TwRw::UseEffectPipelineCurrent(effects);
            for (Kit::Atomic* atomic : bucket.Atomics) {
                if (atomic->GetRenderCallBack() != nullptr) atomic->Render();
            }
            TwRw::UseEffectPipelinePerAtomic(effects);
            TwRw::EndEffectScope(named);
        });
}

void CEffectRenderList::RenderRefractionPass(const Kit::BBox& waterBox, float waterHeight,
                                             const std::function<void(TwRw::CEffect*)>& bindTexture,
                                             const std::function<void(TwRw::CEffect*)>& bindShadowMatrix,
                                             const Gfx::Vec4& waterColour, const char* textureParameter) {
    (void)textureParameter;  // the binder knows its parameter
    TwRw::IEffects* effects = m_Services != nullptr ? m_Services->Effects : nullptr;
    const auto inside = [&](const Kit::Vec3& p) {
        return p.x >= waterBox.inf.x && p.x <= waterBox.sup.x && p.y >= waterBox.inf.y && p.y <= waterBox.sup.y &&
               p.z >= waterBox.inf.z && p.z <= waterBox.sup.z;
    };
    ForEachVariant(
        1, [&](TwRw::CEffect* own) { return NamedEffect(own, "EffectProperty_RefractionEffect"); },
        [&](const SBucket& bucket, TwRw::CEffect*, TwRw::CEffect* named) {
            // All parameters up to BeginLoaded are set before the effect begins, so they need no
            // separate commit.
            if (bindTexture) bindTexture(named);
            if ((named->GetFlags() & TwRw::EffectFlag_UsesShadowMap) != 0) {
                if (m_Services != nullptr && m_Services->BindShadowMap) m_Services->BindShadowMap(named);
                if (bindShadowMatrix) bindShadowMatrix(named);
            }
            TwRw::CEffectParameterHandle colour;
            TwRw::SetEffectVectorByName(colour, named, "g_WaterColor", &waterColour.x);
            if (!BeginLoaded(named)) return;
            TwRw::UseEffectPipelineCurrent(effects);
            std::array<Kit::Vec3, 8> corners;
            for (Kit::Atomic* atomic : bucket.Atomics) {
                float lowest = 0.0f;
                // An atomic is drawn only if its lowest point is strictly below the water height
                // and at least one box corner lies in the water box, borders included. With water
                // at 5, an atomic whose bottom is at exactly 5 is left out.
                if (!WorldCorners(atomic, corners, &lowest) || lowest >= waterHeight) continue;
                if (std::none_of(corners.begin(), corners.end(), inside)) continue;
                if (Kit::Clump* clump = atomic->GetClump()) {
                    if (IDisplayEntityView* entity = EntityOf(GetClumpDisplayData(clump)))
                        entity->PrepareAtomicForPass(atomic, RenderPassRefraction);
                }
                if (atomic->GetRenderCallBack() != nullptr) atomic->Render();
            }
            TwRw::UseEffectPipelinePerAtomic(effects);
            TwRw::EndEffectScope(named);
        });
}

// Appends eight points per atomic and does not clear the vector, so several lists can be gathered
// into one. Bucket 0 is left out, and atomics without a frame or a usable box add nothing.
void CEffectRenderList::CollectShadowCasterCorners(std::vector<Kit::Vec3>& points) const {
    for (size_t i = 1; i < m_Buckets.size(); ++i) {
        for (Kit::Atomic* atomic : m_Buckets[i].Atomics) {
            const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
            if (data != nullptr && (data->Flags & kAtomFlagNoShadowBounds) != 0) continue;
            std::array<Kit::Vec3, 8> corners;
            if (WorldCorners(atomic, corners)) points.insert(points.end(), corners.begin(), corners.end());
        }
    }
}

}  // namespace ED
