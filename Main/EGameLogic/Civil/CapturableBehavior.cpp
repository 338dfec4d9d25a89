/*
 * Lets an entity answer that it may be captured: attaching subscribes to the query event, and the
 * handler writes true into the event itself, where the asker reads it.
 */
#include "EGameLogic/Civil/CapturableBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CCapturableBehaviorProps, EGL::CCapturableBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CCapturableBehavior, EGL::CCapturableBehavior::kClassId);

namespace EGL {

void CCapturableBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddEventHandler(kEventIsCapturable,
                                NewHandler<Tw::CEvent>(this, &CCapturableBehavior::HandleIsCapturable));
    }
}

void CCapturableBehavior::HandleIsCapturable(Tw::CEvent& event) {
    // An event of another class under this ID is left untouched.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

}  // namespace EGL
