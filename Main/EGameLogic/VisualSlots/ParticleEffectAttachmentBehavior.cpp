#include "EGameLogic/VisualSlots/ParticleEffectAttachmentBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/SeasonalEffectProxy.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CParticleEffectAttachmentBehavior, EGL::CParticleEffectAttachmentBehavior::kClassId);

namespace EGL {

void CParticleEffectAttachmentBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CParticleEffectAttachmentBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CSlotParticleEffectAttachment>(b.Next(), TW_MEMBER_OFFSET(B, Args), "Slot",
                                                                      Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CParticleEffectAttachmentBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CParticleEffectAttachmentBehavior;
    entity->AddEventHandler(kEventAttach, NewHandler<Tw::CEvent>(this, &B::HandleAttach));
    entity->AddTaskHandler(TASK_SPAWN_PARTICLE_EFFECT, NewHandler<CTaskArgs>(this, &B::HandleTaskSpawn));
    entity->SetTypeSlotValue(static_cast<CParticleEffectAttachmentSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CParticleEffectAttachmentBehavior::AttachEffect(uint32_t place, uint32_t effectType, int32_t duration) {
    if (place >= kPlaces) return;
    const uint32_t resolved = ResolveSeasonalEffectType(effectType);
    SSlotArgsParticleEffectAttachment::SEntry& entry = Args.Entries[place];
    entry.StartTurn = GetLogicTurn();
    entry.EffectType = static_cast<int32_t>(resolved);
    if (duration != 0) {
        entry.Duration = duration;
        return;
    }
    const CEffectManager* effects = GetEffectManager();
    const CEffectsProps* all = effects != nullptr ? effects->GetEffectsProps() : nullptr;
    // The type's seconds in turns, truncated (negative durations count as 0).
    entry.Duration = all != nullptr ? all->GetEffectProps(resolved).DurationInTurns : 0;
}

void CParticleEffectAttachmentBehavior::HandleAttach(Tw::CEvent& event) {
    const auto* attach = dynamic_cast<const CEventIndexAndEffectType*>(&event);
    if (attach == nullptr) return;
    AttachEffect(attach->Index, attach->EffectType, static_cast<int32_t>(attach->DurationInTurns));
}

void CParticleEffectAttachmentBehavior::HandleTaskSpawn(CTaskArgs& task) {
    const auto* spawn = dynamic_cast<const CTaskArgsParticleEffectIndexAndType*>(&task);
    if (spawn == nullptr || spawn->EffectIndex < 0) return;
    AttachEffect(static_cast<uint32_t>(spawn->EffectIndex), spawn->EffectType, 0);
}

}  // namespace EGL
