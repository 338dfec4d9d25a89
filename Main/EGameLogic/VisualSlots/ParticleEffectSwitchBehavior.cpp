/*
 * Holds a 32-bit mask of particle effects and changes it on request. Attaching registers four
 * handlers with the entity and hands it the behavior as a display slot; after that the handlers
 * write Args.Mask and CopyArgs gives it out. The two tasks work on bit 0 alone, while the two
 * events work on the bit that their value picks. The mask is stored with the behavior.
 */
#include "EGameLogic/VisualSlots/ParticleEffectSwitchBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CParticleEffectSwitchBehavior, EGL::CParticleEffectSwitchBehavior::kClassId);

namespace EGL {

void CParticleEffectSwitchBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all instances, so it holds member offsets and no
    // pointers.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CParticleEffectSwitchBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CSlotParticleEffectSwitch>(b.Next(), TW_MEMBER_OFFSET(B, Args), "Slot",
                                                                  Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CParticleEffectSwitchBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CParticleEffectSwitchBehavior;
    entity->AddTaskHandler(TASK_ACTIVATE_PARTICLE_EFFECT, NewHandler<CTaskArgs>(this, &B::HandleTaskOn));
    entity->AddTaskHandler(TASK_DEACTIVATE_PARTICLE_EFFECT, NewHandler<CTaskArgs>(this, &B::HandleTaskOff));
    entity->AddEventHandler(kEventSwitchOn, NewHandler<Tw::CEvent>(this, &B::HandleEventOn));
    entity->AddEventHandler(kEventSwitchOff, NewHandler<Tw::CEvent>(this, &B::HandleEventOff));
    // The cast picks the slot base of this object's two bases. SlotIndex is read here, so it must
    // be set before attaching.
    entity->SetTypeSlotValue(static_cast<CParticleEffectSwitchSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

// The task's contents are not read: bit 0 is the one meant, and a repeated task changes nothing.
void CParticleEffectSwitchBehavior::HandleTaskOn(CTaskArgs& /*task*/) { Args.Mask |= 1u; }

void CParticleEffectSwitchBehavior::HandleTaskOff(CTaskArgs& /*task*/) { Args.Mask &= ~1u; }

// An event of another class gives 0, which leaves the mask as it is both when switching on (or 0)
// and off (and ~0). The modulo keeps the shift below 32: 33 gives bit 1, and -1, as unsigned,
// gives bit 31.
uint32_t CParticleEffectSwitchBehavior::BitOfEvent(const Tw::CEvent& event) {
    const auto* value = dynamic_cast<const CEventValueInt*>(&event);
    if (value == nullptr) return 0;
    return 1u << (static_cast<uint32_t>(value->Value) % 32u);
}

void CParticleEffectSwitchBehavior::HandleEventOn(Tw::CEvent& event) { Args.Mask |= BitOfEvent(event); }

void CParticleEffectSwitchBehavior::HandleEventOff(Tw::CEvent& event) { Args.Mask &= ~BitOfEvent(event); }

}  // namespace EGL
