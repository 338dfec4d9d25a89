/*
 * Makes and dissolves links between objects, keeping a record at both ends. The other end is
 * looked up by kind and identifier when it is needed rather than held by pointer, so a missing
 * object is skipped. DetachEntity and DetachEffect set SendEvent and then go through
 * DetachObserved, which removes the link on both sides, clears the flag and may send the event.
 * DetachAll works through observers first and observed objects second, one pair at a time.
 */
#include "EGameLogic/Attachments/Attachable.h"

#include "EGameLogic/Attachments/AttachmentSupport.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CAttachablePart::AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) {
    ObserverEntities.Add(type, static_cast<int32_t>(id), eventId);
}

void CAttachablePart::AddObserverEffect(int32_t type, uint32_t id, int32_t eventId) {
    ObserverEffects.Add(type, static_cast<int32_t>(id), eventId);
}

void CAttachablePart::RemoveObserverEntity(int32_t type, uint32_t id) {
    ObserverEntities.Remove(type, static_cast<int32_t>(id));
}

void CAttachablePart::RemoveObserverEffect(int32_t type, uint32_t id) {
    ObserverEffects.Remove(type, static_cast<int32_t>(id));
}

bool CAttachablePart::ObservesEntity(int32_t type, uint32_t id) {
    return ObservedEntities.Contains(type, static_cast<int32_t>(id));
}

bool CAttachablePart::ObservesEffect(int32_t type, uint32_t id) {
    return ObservedEffects.Contains(type, static_cast<int32_t>(id));
}

void CAttachablePart::DetachObservedEntity(int32_t type, uint32_t id) {
    DetachObserved(ObservedEntities, EAttachableKind::Entity, type, id);
}

void CAttachablePart::DetachObservedEffect(int32_t type, uint32_t id) {
    DetachObserved(ObservedEffects, EAttachableKind::Effect, type, id);
}

// The own link goes even when the target no longer exists; only the reverse link is skipped then.
// Which list the target keeps it in depends on this object's kind, not on the target's.
void CAttachablePart::DetachObserved(CAttachmentList& list, EAttachableKind kind, int32_t type, uint32_t id) {
    const uint32_t own = GetAttachableID();
    const EAttachableKind ownKind = GetAttachableKind();
    if (CAttachablePart* target = GetAttachable(kind, id)) {
        if (ownKind == EAttachableKind::Entity) {
            target->RemoveObserverEntity(type, own);
        } else {
            target->RemoveObserverEffect(type, own);
        }
    }
    // The flag is spent before the other side hears of it, so that what the
    // other side does in turn starts from a cleared flag.
    const bool notify = SendEvent;
    SendEvent = false;
    SAttachmentPair pair{0, 0};
    // Remove stands first so that it runs for a silent detach too; with notify in front, the link
    // would stay. The event goes out last, and nothing of this object is used after it.
    if (list.Remove(type, static_cast<int32_t>(id), &pair) && notify) {
        SendDetachEvent(kind, id, ownKind, own, pair.EventID);
    }
}

void CAttachablePart::Attach(CAttachmentList& list, EAttachableKind kind, int32_t type, uint32_t target,
                             int32_t eventForTarget, int32_t eventForThis) {
    // The target is looked up first so that a missing one leaves no one-sided link. For example,
    // entity 5 calling AttachEntity(7, 42, 100, 200) stores {42, 100} here under type 7, and
    // entity 42 stores {5, 200} among its observer entities.
    CAttachablePart* other = GetAttachable(kind, target);
    if (other == nullptr) return;
    list.Add(type, static_cast<int32_t>(target), eventForTarget);
    if (GetAttachableKind() == EAttachableKind::Entity) {
        other->AddObserverEntity(type, GetAttachableID(), eventForThis);
    } else {
        other->AddObserverEffect(type, GetAttachableID(), eventForThis);
    }
}

void CAttachablePart::AttachEntity(int32_t type, uint32_t target, int32_t eventForTarget, int32_t eventForThis) {
    Attach(ObservedEntities, EAttachableKind::Entity, type, target, eventForTarget, eventForThis);
}

void CAttachablePart::AttachEffect(int32_t type, uint32_t target, int32_t eventForTarget, int32_t eventForThis) {
    Attach(ObservedEffects, EAttachableKind::Effect, type, target, eventForTarget, eventForThis);
}

uint32_t CAttachablePart::CollectAttachedIDs(CAttachmentList& list, int32_t type, std::vector<int32_t>& ids) {
    if (list.IsEmpty()) return 0;
    SAttachmentEntry* entry = list.FindEntry(type);
    if (entry == nullptr) return 0;
    ids.reserve(ids.size() + entry->Pairs.size());
    for (const SAttachmentPair& pair : entry->Pairs) ids.push_back(pair.ID);
    return static_cast<uint32_t>(entry->Pairs.size());
}

void CAttachablePart::DetachEntity(int32_t type, uint32_t target, bool notify) {
    // Set on each call, false included, so a flag left over from before cannot cause an event.
    SendEvent = notify;
    DetachObservedEntity(type, target);
}

void CAttachablePart::DetachEffect(int32_t type, uint32_t target, bool notify) {
    SendEvent = notify;
    DetachObservedEffect(type, target);
}

void CAttachablePart::DetachObservers(CAttachmentList& list, EAttachableKind observerKind) {
    const uint32_t own = GetAttachableID();
    const EAttachableKind ownKind = GetAttachableKind();
    int32_t type = 0;
    SAttachmentPair pair{0, 0};
    // Loops over the pairs themselves, whatever total the list claims.
    while (list.PeekSmallest(type, pair)) {
        const uint32_t observerId = static_cast<uint32_t>(pair.ID);
        // Taken out before the observer is looked up, so the loop moves on even when there is
        // none. The peeked pair is the last of its type and Remove searches from the back, so this
        // very pair goes.
        list.Remove(type, pair.ID);
        if (GetAttachable(observerKind, observerId) == nullptr) continue;
        SendDetachEvent(observerKind, observerId, ownKind, own, pair.EventID);
        // The observer may be gone after hearing of it.
        CAttachablePart* observer = GetAttachable(observerKind, observerId);
        if (observer == nullptr) continue;
        if (ownKind == EAttachableKind::Entity) {
            // The observer may have dropped the link itself while handling the event, hence the
            // question first.
            if (observer->ObservesEntity(type, own)) observer->DetachObservedEntity(type, own);
        } else {
            if (observer->ObservesEffect(type, own)) observer->DetachObservedEffect(type, own);
        }
    }
}

void CAttachablePart::DetachAll() {
    DetachObservers(ObserverEntities, EAttachableKind::Entity);
    DetachObservers(ObserverEffects, EAttachableKind::Effect);
    int32_t type = 0;
    SAttachmentPair pair{0, 0};
    while (ObservedEntities.PeekSmallest(type, pair)) {
        // DetachObserved clears the flag on each call, so it is set anew for each pair.
        SendEvent = true;
        DetachObservedEntity(type, static_cast<uint32_t>(pair.ID));
    }
    while (ObservedEffects.PeekSmallest(type, pair)) {
        SendEvent = true;
        DetachObservedEffect(type, static_cast<uint32_t>(pair.ID));
    }
    // Matters when both loops had nothing to do and an earlier flag was still set.
    SendEvent = false;
}

// Reading and writing share this one sequence, so both see the same field order.
void CAttachablePart::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeBool(SendEvent, "SendEvent", Tw::SerializationFlagOptional);
    ObserverEntities.Serialize(serializer, "ObserverEntities");
    ObserverEffects.Serialize(serializer, "ObserverEffects");
    ObservedEntities.Serialize(serializer, "ObservedEntities");
    ObservedEffects.Serialize(serializer, "ObservedEffects");
}

}  // namespace EGL
