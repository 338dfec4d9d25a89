/*
 * Adds a facial animation to the body's animation behavior and shows both to the display through
 * one slot. An event stores name, group and current turn, and CopyArgs later puts them beside the
 * base's animation values.
 */
#include "EGameLogic/Animation/BehaviorAnimationExFaceFX.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorAnimationExFaceFX, EGL::CBehaviorAnimationExFaceFX::kClassId);

namespace EGL {

void CBehaviorAnimationExFaceFX::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CBehaviorAnimationEx::Serialize(serializer, version);
    serializer->SerializeStr(FaceFXAnimation, "FaceFXAnimation", Tw::SerializationFlagOptional);
    serializer->SerializeStr(FaceFXAnimGroup, "FaceFXAnimGroup", Tw::SerializationFlagOptional);
}

void CBehaviorAnimationExFaceFX::AttachToEntity(uint32_t entityId) {
    // The base has to run first: it registers the plain record in the same slot, and in the
    // opposite order it would replace the facial one.
    CBehaviorAnimationEx::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddEventHandler(kEventFaceFXAnimation,
                            NewHandler<Tw::CEvent>(this, &CBehaviorAnimationExFaceFX::HandleEventFaceFXAnimation));
    // In place of the plain animation record the base registered.
    entity->SetTypeSlotValue(static_cast<CAnimationFaceFXSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CBehaviorAnimationExFaceFX::CopyArgs(SSlotArgsAnimationFaceFX& args) const {
    // Fills the body's part of the record, which readers of the plain record see as well.
    CBehaviorAnimation::CopyArgs(args);
    args.AnimName = FaceFXAnimation.c_str();
    args.AnimGroupName = FaceFXAnimGroup.c_str();
    args.FaceFXStartTurn = FaceFXStartTurn;
}

void CBehaviorAnimationExFaceFX::HandleEventFaceFXAnimation(Tw::CEvent& event) {
    const auto* face = dynamic_cast<const CEventFaceFXAnimation*>(&event);
    if (face == nullptr) return;
    FaceFXAnimation = face->AnimName;
    FaceFXAnimGroup = face->AnimGroup;
    // The turn marks a new request even when the names stay the same: "smile_big" asked for in
    // turn 123 and again in turn 130 changes only this value, and that starts it again. A second
    // request within one turn replaces the names but leaves the turn equal.
    FaceFXStartTurn = CurrentTurn();
}

}  // namespace EGL
