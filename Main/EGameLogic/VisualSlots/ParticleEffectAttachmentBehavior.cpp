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
        Tw::InitMemberDescBaseClass<CParticleEffectAttachmentBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    constexpr uint32_t o = Tw::SerializationFlagOptional;
    serializer->BeginOfBlock("Slot", 1, 1, o);
    serializer->BeginOfBlock("ParticleEffectAttachmentArgs", 1, 1, o);
    // All five places are written; a stored list is read as far as it
    // goes (the places it lacks stay empty) and what lies beyond five is
    // read past.
    const uint32_t count = serializer->BeginOfCollection("AttachedEffects", kPlaces, o);
    const uint32_t stored = serializer->IsReading() ? count : kPlaces;
    if (stored > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("%u entries in AttachedEffects, more than the data holds", stored);
    }
    for (uint32_t i = 0; i < stored; ++i) {
        SSlotArgsParticleEffectAttachment::SEntry surplus;
        SSlotArgsParticleEffectAttachment::SEntry& entry = i < kPlaces ? Args.Entries[i] : surplus;
        serializer->BeginOfBlock("AttachedEffect", 1, 1, o);
        serializer->SerializeInt32(entry.StartTurn, "StartTurn", o);
        serializer->SerializeInt32(entry.EffectType, "EffectType", o);
        serializer->SerializeInt32(entry.Duration, "Duration", o);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
    serializer->EndOfBlock();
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
