#pragma once
// The attachable part of entities and effects: typed, directed links.  An
// observer holds a forward link (it observes X under type T) and X holds
// the reverse link (it is observed by the observer under type T); each side
// keeps the event id that the other side is sent when the link is dissolved
// with notification.
//
// EGL::CAttachableBase is the interface one side uses on the other;
// EGL::CAttachablePart holds the four lists and does the work for both
// kinds of owner; EGL::TGLEAttachable<Owner, Proxy> binds it to its owner,
// the proxy telling the owner's identifier and kind.

#include <cstdint>
#include <vector>

#include "EGameLogic/Attachments/AttachmentList.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CAttachableBase {
public:
    virtual ~CAttachableBase() = default;

    virtual void AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) = 0;
    virtual void AddObserverEffect(int32_t type, uint32_t id, int32_t eventId) = 0;
    // Without notification; nothing when the pair is absent.
    virtual void RemoveObserverEntity(int32_t type, uint32_t id) = 0;
    virtual void RemoveObserverEffect(int32_t type, uint32_t id) = 0;
    // Dissolves a forward link on both sides, notifying the other side when
    // the part's SendEvent flag is set (the flag is cleared afterwards).
    virtual void DetachObservedEntity(int32_t type, uint32_t id) = 0;
    virtual void DetachObservedEffect(int32_t type, uint32_t id) = 0;
    virtual bool ObservesEntity(int32_t type, uint32_t id) = 0;
    virtual bool ObservesEffect(int32_t type, uint32_t id) = 0;
};

enum class EAttachableKind : uint8_t { Entity, Effect };

class CAttachablePart : public CAttachableBase {
public:
    // --- CAttachableBase ---------------------------------------------------------
    void AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) override;
    void AddObserverEffect(int32_t type, uint32_t id, int32_t eventId) override;
    void RemoveObserverEntity(int32_t type, uint32_t id) override;
    void RemoveObserverEffect(int32_t type, uint32_t id) override;
    void DetachObservedEntity(int32_t type, uint32_t id) override;
    void DetachObservedEffect(int32_t type, uint32_t id) override;
    bool ObservesEntity(int32_t type, uint32_t id) override;
    bool ObservesEffect(int32_t type, uint32_t id) override;

    // --- links this object makes ---------------------------------------------------
    // Only when the target exists: this side observes it under the type (the
    // target is sent eventForTarget when the link is dissolved with
    // notification), the target records this side as its observer (this side
    // is sent eventForThis when the target dissolves the link).
    void AttachEntity(int32_t type, uint32_t target, int32_t eventForTarget, int32_t eventForThis);
    // The entry point of the civil behaviors; the same as AttachEntity.
    void AttachEntityEx(int32_t type, uint32_t target, int32_t eventForTarget, int32_t eventForThis) {
        AttachEntity(type, target, eventForTarget, eventForThis);
    }
    void AttachEffect(int32_t type, uint32_t target, int32_t eventForTarget, int32_t eventForThis);
    void DetachEntity(int32_t type, uint32_t target, bool notify);
    void DetachEffect(int32_t type, uint32_t target, bool notify);

    // Dissolves every link of both directions, in the order: observing
    // entities (each told with its event id), observing effects, observed
    // entities, observed effects (each told with its event id); always the
    // smallest attachment type first and its last pair.  No other object
    // keeps a link to this one afterwards.
    void DetachAll();

    // --- queries ---------------------------------------------------------------------
    // 0 for an empty list or an absent type (no entry is made).
    static uint32_t CountAttachments(CAttachmentList& list, int32_t type) { return list.Count(type); }
    // The identifier of the type's last pair, 0 when none.
    static uint32_t GetAttachedEntityOfType(CAttachmentList& list, int32_t type) {
        return static_cast<uint32_t>(list.GetLast(type));
    }
    uint32_t GetAttachedEntityOfType(int32_t type) { return GetAttachedEntityOfType(ObservedEntities, type); }
    // Appends the partner of every pair of the type to ids, in list order,
    // and answers how many; 0 for an empty list.  The lookup counts a use.
    static uint32_t CollectAttachedIDs(CAttachmentList& list, int32_t type, std::vector<int32_t>& ids);
    bool ObservesEntityOfType(int32_t type) { return ObservedEntities.Count(type) != 0; }

    // --- serialization ---------------------------------------------------------------------
    // SendEvent and the four lists (each normalised before writing).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }

    CAttachmentList ObserverEntities;  // entities that observe this object
    CAttachmentList ObserverEffects;   // effects that observe this object
    CAttachmentList ObservedEntities;  // entities this object observes
    CAttachmentList ObservedEffects;   // effects this object observes
    // The notification flag of the next detach of a forward link.
    bool SendEvent = false;

protected:
    CAttachablePart() = default;
    CAttachablePart(const CAttachablePart&) = default;
    CAttachablePart& operator=(const CAttachablePart&) = default;

    virtual uint32_t GetAttachableID() const = 0;
    virtual EAttachableKind GetAttachableKind() const = 0;

private:
    // Dissolves the links of one list of observers.
    void DetachObservers(CAttachmentList& list, EAttachableKind observerKind);
    void DetachObserved(CAttachmentList& list, EAttachableKind kind, int32_t type, uint32_t id);
    void Attach(CAttachmentList& list, EAttachableKind kind, int32_t type, uint32_t target, int32_t eventForTarget,
                int32_t eventForThis);
};

template <class TOwner, class TProxy>
class TGLEAttachable : public CAttachablePart {
protected:
    uint32_t GetAttachableID() const override { return TProxy::GetOwnerID(*this); }
    EAttachableKind GetAttachableKind() const override { return TProxy::kKind; }
};

}  // namespace EGL
