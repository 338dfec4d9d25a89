#pragma once
// What the attachment lists need of the objects at the other end of a link:
// the attachable part of a live entity or effect by identifier, and the
// detach notification.

#include <cstdint>

#include "EGameLogic/Attachments/Attachable.h"

namespace EGL {

// Null for an identifier that names no live object of the kind.
CAttachablePart* GetAttachable(EAttachableKind kind, uint32_t id);

// Tells a live entity or effect that a link was dissolved: an entity sender
// sends an EGL::CEvent1Entity, an effect sender an EGL::CEvent1Effect, with
// the event id and the sender's identifier.  Nothing for a receiver that no
// longer exists.
void SendDetachEvent(EAttachableKind receiverKind, uint32_t receiverId, EAttachableKind senderKind, uint32_t senderId,
                     int32_t eventId);

}  // namespace EGL
