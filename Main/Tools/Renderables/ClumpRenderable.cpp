/*
 * Clones a display model, strips and re-colours the clone, and keeps it in a world while it is
 * shown. Drawing goes from the clump to a callback on each atomic, which looks up the owning
 * renderable in a static registry and lets it set the colour before the default draw. State, clump
 * and world are stored separately, so they can be set in any order: the clump enters the world
 * once all three allow it.
 */
#include "Tools/Renderables/ClumpRenderable.h"

#include <unordered_map>
#include <vector>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Models/AtomicEffects.h"

namespace Kit = Platform::Kit;

namespace ERwTools {
namespace {

// The atomic flag the copy clears (the display's alpha mark).
constexpr uint8_t kClumpRenderableClearedFlag = 0x02;
// The effect flag of effects that take a colour for the whole object.
constexpr uint32_t kClumpRenderableColourEffect = TwRw::EffectFlag_UsesMaterialDiffuseAmbient;

// Maps each live copy to its owner, because the render callback receives nothing but the atomic.
// An entry must go before its clump is destroyed.
std::unordered_map<const Kit::Clump*, CRpClumpRenderable*>& ClumpRegistry() {
    static std::unordered_map<const Kit::Clump*, CRpClumpRenderable*> registry;
    return registry;
}

// Every atomic of a preview is drawn through its renderable.
Kit::Atomic* ClumpRegistryCallback(Kit::Atomic* atomic) {
    CRpClumpRenderable* owner = CRpClumpRenderable::FindByClump(atomic->GetClump());
    if (owner != nullptr) owner->RenderAtomic(atomic);
    return atomic;
}

void StripPreviewAtomics(Kit::Clump* clump) {
    // Collected first and destroyed later, since removing an atomic would disturb the list being
    // walked.
    std::vector<Kit::Atomic*> doomed;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (atomic->GetParticleData() != nullptr) doomed.push_back(atomic);
    }
    for (Kit::Atomic* atomic : clump->Atomics()) {
        // Atomics with particle data are left out here because the first loop took them; listed
        // twice, they would be destroyed twice.
        if (atomic->GetParticleData() == nullptr && (atomic->GetFlags() & Kit::ATOMIC_RENDER) == 0) {
            doomed.push_back(atomic);
        }
    }
    for (Kit::Atomic* atomic : doomed) {
        clump->RemoveAtomic(atomic);
        Kit::Atomic::Destroy(atomic);
    }
    for (Kit::Atomic* atomic : clump->Atomics()) {
        atomic->SetFlags(static_cast<uint8_t>(atomic->GetFlags() & ~kClumpRenderableClearedFlag));
    }
}

// The "SimpleObject" effect on every atomic (nothing while no engine with
// effects runs).
void AssignPreviewEffect(Kit::Clump* clump) {
    TwRw::CEngine* engine = TwRw::GetEngine();
    TwRw::IEffects* effects = engine != nullptr ? engine->m_Effects : nullptr;
    const uint32_t id = TwRw::g_EffectID_SimpleObject.GetID();
    if (effects == nullptr || id == 0) return;
    // Held for the whole step.
    const TwRw::CEffectProxyRef effect = effects->GetResourceProxyByID(id);
    for (Kit::Atomic* atomic : clump->Atomics()) TwRw::AssignAtomicEffect(effects, atomic, effect);
}

}  // namespace

SRenderableDisplay& GetRenderableDisplay() {
    static SRenderableDisplay display;
    return display;
}

CRpClumpRenderable* CRpClumpRenderable::FindByClump(const Kit::Clump* clump) {
    const auto it = ClumpRegistry().find(clump);
    return it != ClumpRegistry().end() ? it->second : nullptr;
}

CRpClumpRenderable::~CRpClumpRenderable() {
    // The clump has to leave its world before Create(nullptr) destroys it. The last call then
    // finds no clump and only resets the state.
    SetWorld(nullptr);
    Create(nullptr, 0.0f);
    SetVisible(RenderableHidden);
}

void CRpClumpRenderable::SetVisible(uint32_t state) {
    if (state == m_State) return;
    if (m_Clump != nullptr) {
        if (state == RenderableHidden) {
            // Asks the clump for its world, so a clump that stands in none is left alone.
            if (Kit::World* world = m_Clump->GetWorld()) world->RemoveClump(m_Clump);
        } else if (m_Clump->GetWorld() == nullptr && m_World != nullptr) {
            m_World->AddClump(m_Clump);
        }
    }
    // Stored even without a clump or world; Create and SetWorld act on it later. A change between
    // shown and tinted only alters this value, which RenderAtomic reads at the next draw.
    m_State = state;
}

bool CRpClumpRenderable::Render() {
    if (m_Clump == nullptr || m_State == RenderableHidden || Kit::Camera::GetCurrentCamera() == nullptr) return false;
    m_Clump->Render();
    return true;
}

Kit::Frame* CRpClumpRenderable::GetFrame() const { return m_Clump != nullptr ? m_Clump->GetFrame() : nullptr; }

void CRpClumpRenderable::SetPosition(float x, float y, float z) {
    Kit::Frame* frame = GetFrame();
    if (frame == nullptr) return;
    const Kit::Vec3 at = frame->GetMatrix()->pos;
    // Moves by the difference: from (10, 0, 0) to (25, 5, 0) is a shift of (15, 5, 0). The point
    // is not remembered, so it must be set again after Create makes a new copy.
    frame->Translate({x - at.x, y - at.y, z - at.z}, Kit::Combine::PostConcat);
}

void CRpClumpRenderable::Create(Kit::Clump* source, float degrees) {
    if (m_Clump != nullptr) {
        ClumpRegistry().erase(m_Clump);
        if (m_State != RenderableHidden) {
            if (Kit::World* world = m_Clump->GetWorld()) world->RemoveClump(m_Clump);
        }
        if (GetRenderableDisplay().RemoveManagedClump != nullptr) GetRenderableDisplay().RemoveManagedClump(m_Clump);
        Kit::Clump::Destroy(m_Clump);
        m_Clump = nullptr;
    }
    if (source == nullptr) return;
    Kit::Clump* clump = source->Clone();
    if (ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump)) data->GroundHeight = 0.0f;
    // Stripping comes first, so the effect and the callback are given only to atomics that stay.
    StripPreviewAtomics(clump);
    AssignPreviewEffect(clump);
    // GetFrame, SetPosition and the turn below need a frame, so a copy without one gets its own.
    if (clump->GetFrame() == nullptr) clump->SetFrame(Kit::Frame::Create());
    clump->GetFrame()->Rotate({0.0f, 0.0f, 1.0f}, degrees, Kit::Combine::PostConcat);
    m_Clump = clump;
    ClumpRegistry()[clump] = this;
    if (m_State != RenderableHidden && m_World != nullptr) m_World->AddClump(clump);
    for (Kit::Atomic* atomic : clump->Atomics()) atomic->SetRenderCallBack(&ClumpRegistryCallback);
}

void CRpClumpRenderable::SetWorld(Kit::World* world) {
    if (m_Clump != nullptr && m_World != nullptr && m_Clump->GetWorld() == m_World) m_World->RemoveClump(m_Clump);
    m_World = world;
    if (m_Clump == nullptr || m_State == RenderableHidden) return;
    if (world != nullptr) {
        world->AddClump(m_Clump);
    } else {
        // The hidden state sticks: giving a world again later does not bring the clump back until
        // SetVisible is called.
        m_State = RenderableHidden;
    }
}

bool CRpClumpRenderable::RenderAtomic(Kit::Atomic* atomic) {
    if (m_State == RenderableHidden) return false;
    Platform::Gfx::Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    if (m_State == RenderableTinted) {
        const uint8_t* tint = GetRenderableDisplay().TintColor;
        // Bytes become 0 to 1: the default tint 255, 48, 48 gives about 1.0, 0.19, 0.19. The alpha
        // byte is not used.
        colour = {tint[0] / 255.0f, tint[1] / 255.0f, tint[2] / 255.0f, 1.0f};
    }
    const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    TwRw::CEffect* effect = data != nullptr ? Tw::ResolveResourceProxy(data->Effect) : nullptr;
    if (effect != nullptr && (effect->GetFlags() & kClumpRenderableColourEffect) != 0 &&
        effect->GetD3DXEffect() != nullptr) {
        // Written when shown untinted as well, so that white replaces a tint an earlier atomic
        // left in the same effect. Without a fitting effect the atomic is still drawn, only
        // uncoloured.
        effect->GetD3DXEffect()->SetVector(effect->m_Handles[TwRw::EffectHandle_MaterialDiffuseAmbient], &colour);
        effect->CommitChanges();
    }
    Kit::Atomic::DefaultRenderCallBack(atomic);
    return true;
}

}  // namespace ERwTools
