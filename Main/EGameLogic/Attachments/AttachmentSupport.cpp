/*
 * Resolves either end of an attachment link from its kind and identifier, and carries the detach
 * notification from one end to the other. Both public functions rest on the same two lookups, so a
 * receiver that is gone yields null or silence. The sender's kind chooses the event class and the
 * receiver's kind chooses the manager, independently of each other, which covers all four pairings
 * of entity and effect.
 */
#include "EGameLogic/Attachments/AttachmentSupport.h"

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EntityEvents.h"

namespace EGL {
namespace {

CEntity* AttachmentEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    // Identifier 0 means no object and is answered without asking the manager, as is a call made
    // while no manager exists.
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

CEffect* AttachmentEffect(uint32_t id) {
    CEffectManager* manager = GetEffectManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

void DeliverDetachEvent(EAttachableKind receiverKind, uint32_t receiverId, Tw::CEvent& event) {
    if (receiverKind == EAttachableKind::Entity) {
        if (CEntity* entity = AttachmentEntity(receiverId)) entity->HandleEvent(event);
    } else {
        if (CEffect* effect = AttachmentEffect(receiverId)) effect->HandleEvent(event);
    }
}

}  // namespace

CAttachablePart* GetAttachable(EAttachableKind kind, uint32_t id) {
    if (kind == EAttachableKind::Entity) {
        CEntity* entity = AttachmentEntity(id);
        return entity != nullptr ? static_cast<CAttachablePart*>(entity) : nullptr;
    }
    CEffect* effect = AttachmentEffect(id);
    return effect != nullptr ? static_cast<CAttachablePart*>(effect) : nullptr;
}

void SendDetachEvent(EAttachableKind receiverKind, uint32_t receiverId, EAttachableKind senderKind, uint32_t senderId,
                     int32_t eventId) {
    if (senderKind == EAttachableKind::Entity) {
        // The sender is passed on as a bare identifier and not looked up, so an object that is
        // already leaving can still be named. The event lives on the stack, so a handler must not
        // keep a reference to it.
        CEvent1Entity event(static_cast<uint32_t>(eventId), static_cast<int32_t>(senderId));
        DeliverDetachEvent(receiverKind, receiverId, event);
    } else {
        CEvent1Effect event(static_cast<uint32_t>(eventId), static_cast<int32_t>(senderId));
        DeliverDetachEvent(receiverKind, receiverId, event);
    }
}

}  // namespace EGL
