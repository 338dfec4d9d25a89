#include "EGameLogic/VisualSlots/BehaviorMultiSubAnims.h"

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorMultiSubAnims, EGL::CBehaviorMultiSubAnims::kClassId);

namespace EGL {

void CBehaviorMultiSubAnims::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBehaviorMultiSubAnims, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    constexpr uint32_t o = Tw::SerializationFlagOptional;
    Tw::CIDManager* animations = Tw::GetIDManagerByKey(CAnimCategory::kAnimationsKey);
    serializer->BeginOfBlock("SlotMultiSubAnims", 1, 1, o);
    serializer->BeginOfBlock("MultiSubAnimsArgs", 1, 1, o);
    serializer->SerializeInt32(Args.Count, "LastUpdateTurn", o);
    // All four parts are written; a stored list is read as far as it goes
    // (the parts it lacks stay still) and what lies beyond four is read
    // past.
    const uint32_t count = serializer->BeginOfCollection("AnimSlots", static_cast<uint32_t>(kParts), o);
    const uint32_t stored = serializer->IsReading() ? count : static_cast<uint32_t>(kParts);
    if (stored > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("%u entries in AnimSlots, more than the data holds", stored);
    }
    for (uint32_t i = 0; i < stored; ++i) {
        SSlotArgsMultiSubAnims::SSubAnim surplus;
        SSlotArgsMultiSubAnims::SSubAnim& part = i < static_cast<uint32_t>(kParts) ? Args.SubAnims[i] : surplus;
        bool active = part.Active != 0, backwards = part.Animation.PlayBackwards != 0, loop = part.Animation.Loop != 0;
        serializer->BeginOfBlock("AnimSlot", 1, 1, o);
        serializer->SerializeID(part.Animation.Animation, animations, "Animation", o);
        serializer->SerializeInt32(part.Animation.StartTurn, "StartTurn", o);
        serializer->SerializeInt32(part.Animation.Duration, "Duration", o);
        serializer->SerializeFloat(part.Animation.SpeedModifier, "SpeedModifier", o);
        serializer->SerializeBool(active, "Active", o);
        serializer->SerializeBool(backwards, "PlayBackwards", o);
        serializer->SerializeBool(loop, "IsLooped", o);
        serializer->EndOfBlock();
        part.Active = active ? 1 : 0;
        part.Animation.PlayBackwards = backwards ? 1 : 0;
        part.Animation.Loop = loop ? 1 : 0;
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

void CBehaviorMultiSubAnims::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CBehaviorMultiSubAnims;
    entity->AddTaskHandler(TASK_SET_SUB_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskSetSubAnim));
    entity->AddEventHandler(kEventSubAnim, NewHandler<Tw::CEvent>(this, &B::HandleEventSubAnim));
    entity->AddEventHandler(kEventClearSubAnims, NewHandler<Tw::CEvent>(this, &B::HandleEventClear));
    entity->SetTypeSlotValue(static_cast<CMultiSubAnimsSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CBehaviorMultiSubAnims::SetSubAnimation(int32_t index, uint32_t animation, bool playBackwards, bool loop) {
    if (index < 0 || index >= kParts) return;
    const int32_t turn = GetLogicTurn();
    Args.Count = turn;
    SSlotArgsMultiSubAnims::SSubAnim& part = Args.SubAnims[index];
    SSlotArgsAnimation& record = part.Animation;
    if (animation != 0) {
        if (animation != record.Animation || playBackwards != (record.PlayBackwards != 0) || record.Loop == 0) {
            record.PlayBackwards = playBackwards ? 1 : 0;
            record.StartTurn = turn;
        } else if (part.Active == 0) {
            // Resume in the phase where it stopped.
            record.StartTurn = turn - record.Duration;
        }
        part.Active = 1;
        record.SpeedModifier = 1.0f;
        record.Animation = animation;
        record.Duration = 0;
        record.Loop = loop ? 1 : 0;
    } else if (part.Active != 0) {
        part.Active = 0;
        record.Duration = loop ? turn - record.StartTurn : 0;
    }
}

void CBehaviorMultiSubAnims::HandleTaskSetSubAnim(CTaskArgs& task) {
    const auto* args = dynamic_cast<const CTaskArgsSubAnim*>(&task);
    if (args != nullptr) SetSubAnimation(args->SubAnimIdx, args->AnimID, args->PlayBackwards, args->Loop);
}

void CBehaviorMultiSubAnims::HandleEventSubAnim(Tw::CEvent& event) {
    // The identifier is shared with the position event.
    const auto* sub = dynamic_cast<const CEventSubAnim*>(&event);
    if (sub != nullptr) SetSubAnimation(sub->SubAnimIndex, sub->AnimID, sub->PlayBackwards, sub->IsLooped);
}

void CBehaviorMultiSubAnims::HandleEventClear(Tw::CEvent& /*event*/) { Args = SSlotArgsMultiSubAnims{}; }

}  // namespace EGL
