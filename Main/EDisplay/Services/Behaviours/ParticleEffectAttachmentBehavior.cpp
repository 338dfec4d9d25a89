/*
 * Brings the effects running on a model in line with the entries the logic reports, one list per
 * entry. Each update copies the slot's arguments and passes every entry to UpdateEntry. A cleared
 * entry lets its effects run out; a set one is matched against the running effects by model and
 * start turn, and a new effect is made only when nothing matches and the entry's time is not over.
 * Without an entity, a slot or a valid logic entity the update leaves the lists alone.
 */
#include "EDisplay/Services/Behaviours/ParticleEffectAttachmentBehavior.h"

#include <algorithm>

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
namespace {

// Seconds in a turn, used to convert the logic's durations: 30 turns become 3 seconds.
constexpr float kAttachmentTurnSeconds = 0.1f;

bool AttachmentTimeIsOver(const CParticleEffectAttachmentBehavior::SRunning& running, float time) {
    return running.Duration < time - running.StartTime;
}

}  // namespace

// Defined here because the header only forward-declares ParticleEffectSlot, and destroying the
// unique_ptr members needs the complete type.
CParticleEffectAttachmentBehavior::CParticleEffectAttachmentBehavior() = default;
CParticleEffectAttachmentBehavior::~CParticleEffectAttachmentBehavior() { ReleaseModelResources(); }

void CParticleEffectAttachmentBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = entity;
    m_Slot = FindLogicSlot<EGL::CParticleEffectAttachmentSlot>(entity, props);
}

void CParticleEffectAttachmentBehavior::ReleaseModelResources() {
    for (std::vector<SRunning>& list : m_Running) list.clear();
}

void CParticleEffectAttachmentBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsParticleEffectAttachment args;
    m_Slot->CopyArgs(args);
    for (int i = 0; i < kEntries; ++i) UpdateEntry(i, args.Entries[i], turn, time);
}

void CParticleEffectAttachmentBehavior::UpdateEntry(int entry, const EGL::SSlotArgsParticleEffectAttachment::SEntry& args,
                                                     uint32_t turn, float time) {
    std::vector<SRunning>& list = m_Running[entry];
    if (args.EffectType <= 0) {
        // Cleared: the effects stop emitting and go once they are empty.
        std::erase_if(list, [time](const SRunning& running) {
            return AttachmentTimeIsOver(running, time) ||
                   (!running.Effect->Emitting && running.Effect->LiveParticleCount() == 0);
        });
        for (SRunning& running : list) {
            // Stopping comes after the removal above, so an effect stopped now goes at a later
            // update at the earliest. Until then it is still updated, which lets its particles
            // age.
            if (running.Effect->Emitting) running.Effect->StopEmitting();
            running.Effect->Update(turn, time);
        }
        return;
    }
    const SEntityDisplayContext* context = m_Entity->GetContext();
    const CEffectProps* props =
        context != nullptr && context->EffectsProps != nullptr
            ? context->EffectsProps->GetEffectProps(static_cast<uint32_t>(args.EffectType))
            : nullptr;
    // The class identifier is checked before the static_cast. Any other kind of effect starts
    // nothing, but effects already running are still timed and updated below.
    const auto* particles = props != nullptr && props->GetClassIdentifier() == CEffectParticleSystemProps::kClassId
                                ? static_cast<const CEffectParticleSystemProps*>(props)
                                : nullptr;
    if (particles != nullptr) {
        bool present = false;
        for (SRunning& running : list) {
            if (running.Effect->ModelID == particles->Model) {
                present = true;
                if (!running.Effect->Emitting) {
                    running.Effect->StartEmitting();
                    running.StartTime = time;
                    running.StartTurn = args.StartTurn;
                }
            } else if (running.StartTurn == args.StartTurn) {
                // An effect from the same start turn holds the entry even with a different model,
                // so changing the type alone does not add a second effect.
                present = true;
            }
        }
        // A model without the entry's node shows nothing there.
        const int32_t node = EntryNode(entry);
        // Added in 64 bits so that a large start turn cannot overflow. With start turn 100 and
        // duration 30, turn 129 may still start the effect and turn 130 may not.
        if (!present && static_cast<int64_t>(turn) < int64_t{args.StartTurn} + args.Duration &&
            FindNodeFrame(m_Entity->GetMainClump(), node) != nullptr) {
            SRunning running;
            running.Effect = std::make_unique<ParticleEffectSlot>();
            running.Effect->Refresh(m_Entity->GetMainClump(), particles->Model, static_cast<uint32_t>(node), particles);
            running.StartTime = time;
            running.Duration = static_cast<float>(args.Duration) * kAttachmentTurnSeconds;
            running.StartTurn = args.StartTurn;
            // An effect that got no particle system is dropped here, so the next update tries
            // again while time remains.
            if (running.Effect->GetSystem() != nullptr) list.push_back(std::move(running));
        }
    }
    std::erase_if(list, [time](const SRunning& running) { return AttachmentTimeIsOver(running, time); });
    for (SRunning& running : list) running.Effect->Update(turn, time);
}

TW_REGISTER_CLASS(ED::CParticleEffectAttachmentBehavior, CParticleEffectAttachmentBehavior::kClassId);

}  // namespace ED
