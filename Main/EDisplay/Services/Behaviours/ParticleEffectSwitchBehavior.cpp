/*
 * Turns the particle emitters of a model's nodes on and off from a bit mask the logic supplies.
 * Init switches the emitters off and sets the remembered mask to 0, so that both agree; each
 * update then compares the new mask with the remembered one and passes only the differences to
 * SwitchNodeEmitters.
 */
#include "EDisplay/Services/Behaviours/ParticleEffectSwitchBehavior.h"

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

bool SwitchNodeEmitters(Kit::Clump* clump, int32_t node, bool on) {
    if (clump == nullptr) return false;
    bool found = false;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        Kit::Frame* frame = atomic->GetFrame();
        Kit::ParticleData* particles = atomic->GetParticleData();
        // The search goes on after a match, since several atomics may share the node.
        if (frame == nullptr || particles == nullptr || frame->GetHAnimNodeID() != node) continue;
        for (const auto& emitter : particles->emitters) {
            if (on) {
                emitter->Flags() |= Kit::EMITTER_EMIT;
            } else {
                emitter->Flags() &= ~Kit::EMITTER_EMIT;
            }
        }
        found = true;
    }
    return found;
}

void CParticleEffectSwitchBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = entity;
    m_Slot = FindLogicSlot<EGL::CParticleEffectSwitchSlot>(entity, props);
    m_LastMask = 0;
    Kit::Clump* clump = entity != nullptr ? entity->GetMainClump() : nullptr;
    for (int i = 0; i < kNodes; ++i) SwitchNodeEmitters(clump, kFirstNode + i, false);
}

void CParticleEffectSwitchBehavior::UpdateWithinTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsParticleEffectSwitch args;
    m_Slot->CopyArgs(args);
    // A last mask of 0101 and a new one of 0110 differ in 0011: node 100 goes off, node 101 goes
    // on and node 102 is not touched.
    const uint32_t changed = args.Mask ^ m_LastMask;
    for (int i = 0; i < kNodes; ++i) {
        // Unsigned, so that the shift for bit 31 stays well defined.
        const uint32_t bit = 1u << i;
        if ((changed & bit) != 0) SwitchNodeEmitters(m_Entity->GetMainClump(), kFirstNode + i, (args.Mask & bit) != 0);
    }
    m_LastMask = args.Mask;
}

TW_REGISTER_CLASS(ED::CParticleEffectSwitchBehavior, CParticleEffectSwitchBehavior::kClassId);

}  // namespace ED
