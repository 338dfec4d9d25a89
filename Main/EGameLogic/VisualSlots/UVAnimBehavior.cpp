#include "EGameLogic/VisualSlots/UVAnimBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CUVAnimBehavior, EGL::CUVAnimBehavior::kClassId);

namespace EGL {

void CUVAnimBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CUVAnimBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    constexpr uint32_t o = Tw::SerializationFlagOptional;
    static const char* const kNames[4] = {"Active0", "Active1", "Active2", "Active3"};
    serializer->BeginOfBlock("SlotUVAnims", 1, 1, o);
    serializer->BeginOfBlock("SlotArgsUVAnims", 1, 1, o);
    for (int i = 0; i < 4; ++i) {
        bool active = Args.Layers[i] != 0;
        serializer->SerializeBool(active, kNames[i], o);
        Args.Layers[i] = active ? 1 : 0;
    }
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

void CUVAnimBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CUVAnimBehavior;
    entity->AddEventHandler(kEventSetUVAnim, NewHandler<Tw::CEvent>(this, &B::HandleSetUVAnim));
    entity->AddEventHandler(kEventAllUVAnimsOff, NewHandler<Tw::CEvent>(this, &B::HandleAllOff));
    entity->SetTypeSlotValue(static_cast<CUVAnimsSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CUVAnimBehavior::HandleSetUVAnim(Tw::CEvent& event) {
    const auto* anim = dynamic_cast<const CEventUVAnim*>(&event);
    if (anim == nullptr || anim->SlotIndex >= 4) return;
    Args.Layers[anim->SlotIndex] = anim->Activate ? 1 : 0;
}

void CUVAnimBehavior::HandleAllOff(Tw::CEvent& /*event*/) { Args = SSlotArgsUVAnims{}; }

}  // namespace EGL
