/*
 * Keeps an on/off flag for each of four texture animations and lets two events change them.
 * Attaching registers the event handlers and gives the entity this behavior as its display slot;
 * the handlers then write Args.Layers, which CopyArgs hands out and Serialize stores.
 */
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
        using B = CUVAnimBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CSlotUVAnims>(b.Next(), TW_MEMBER_OFFSET(B, Args), "SlotUVAnims",
                                                     Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CUVAnimBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CUVAnimBehavior;
    entity->AddEventHandler(kEventSetUVAnim, NewHandler<Tw::CEvent>(this, &B::HandleSetUVAnim));
    entity->AddEventHandler(kEventAllUVAnimsOff, NewHandler<Tw::CEvent>(this, &B::HandleAllOff));
    // SlotIndex has to be set by now, since its value is passed on here.
    entity->SetTypeSlotValue(static_cast<CUVAnimsSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CUVAnimBehavior::HandleSetUVAnim(Tw::CEvent& event) {
    const auto* anim = dynamic_cast<const CEventUVAnim*>(&event);
    // The identifier alone does not prove the event's class, hence the cast. This SlotIndex is the
    // event's and numbers the animation, not the behavior's display slot; 4 and above are ignored,
    // as Layers ends at 3.
    if (anim == nullptr || anim->SlotIndex >= 4) return;
    Args.Layers[anim->SlotIndex] = anim->Activate ? 1 : 0;
}

void CUVAnimBehavior::HandleAllOff(Tw::CEvent& /*event*/) { Args = CSlotUVAnims{}; }

}  // namespace EGL
