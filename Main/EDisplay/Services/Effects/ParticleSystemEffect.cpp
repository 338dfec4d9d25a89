/*
 * Runs one particle clump from its creation to the end of its emission. Init or a direct
 * CreateModel call makes the clump, Update counts the emitter life time from the first time it is
 * given, and the emit calls pass the flag on to the atomics. The destructor destroys the clump,
 * and the methods cope with there being none.
 */
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"

#include "EDisplay/Props/ModelEffectProps.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CEffectParticleSystem::~CEffectParticleSystem() { DestroyEffectClump(m_Clump); }

void CEffectParticleSystem::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    if (props == nullptr || props->GetClassIdentifier() != CEffectParticleSystemProps::kClassId) return;
    const auto* own = static_cast<const CEffectParticleSystemProps*>(props);
    m_EmitterLifeTime = own->EmitterLifeTime;
    // Without a view only the life time is taken over; the model then has to come from a separate
    // CreateModel call.
    if (view == nullptr) return;
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    view->GetPlacement(startTurn, duration, x, y, orientation);
    if (!CreateModel(own->Model)) return;
    m_Clump->GetFrame()->Translate({x, y, EffectTerrainHeight(x, y)}, Kit::Combine::Replace);
}

bool CEffectParticleSystem::CreateModel(uint32_t model) {
    // The old clump goes first, so a failed call leaves the effect without a model rather than
    // with the previous one.
    DestroyEffectClump(m_Clump);
    m_Clump = InstantiateEffectModel(model);
    if (m_Clump == nullptr) return false;
    if (m_Clump->GetFrame() == nullptr) m_Clump->SetFrame(Kit::Frame::Create());
    m_Clump->GetFrame()->Translate({0, 0, 0}, Kit::Combine::Replace);
    AddEffectClumpToWorld(m_Clump);
    return true;
}

Kit::Frame* CEffectParticleSystem::GetFrame() const { return m_Clump != nullptr ? m_Clump->GetFrame() : nullptr; }

void CEffectParticleSystem::Update(uint32_t, float time) {
    // Zero means not started, so the first update only notes the time. With a life time of 2 and a
    // first update at 10, it still emits at 11.9 and stops at 12.5. Every later update stops it
    // again.
    if (m_StartTime == 0.0f) {
        m_StartTime = time;
    } else if (m_EmitterLifeTime != 0.0f && time - m_StartTime > m_EmitterLifeTime) {
        StopEmitting();
    }
    if (UsesPosition() && GetFrame() != nullptr) {
        GetFrame()->Translate({m_Position[0], m_Position[1], m_Position[2]}, Kit::Combine::Replace);
    }
}

void CEffectParticleSystem::SetEmitting(bool emitting) {
    m_Emitting = emitting;
    if (m_Clump == nullptr) return;
    for (Kit::Atomic* atomic : m_Clump->Atomics()) Kit::ParticleAtomicSetEmitting(atomic, emitting);
}

void CEffectParticleSystem::StartEmitting() { SetEmitting(true); }
void CEffectParticleSystem::StopEmitting() { SetEmitting(false); }

uint32_t CEffectParticleSystem::LiveParticleCount() const {
    uint32_t live = 0;
    if (m_Clump != nullptr) {
        for (Kit::Atomic* atomic : m_Clump->Atomics()) live += Kit::ParticleAtomicLiveCount(atomic);
    }
    return live;
}

bool CEffectParticleSystem::IsVisibleOrEmpty() const {
    // A count above zero also proves that there is a clump, which the loop below relies on.
    if (LiveParticleCount() < 1) return true;
    const SEffectContext& context = GetEffectContext();
    if (!context.InView) return true;
    for (Kit::Atomic* atomic : m_Clump->Atomics()) {
        if (context.InView(*atomic->GetWorldBoundingSphere())) return true;
    }
    return false;
}

TW_REGISTER_CLASS(ED::CEffectParticleSystem, CEffectParticleSystem::kClassId);

}  // namespace ED
