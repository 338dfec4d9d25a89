#pragma once
// Queued events: the orders a unit keeps and carries out one after the
// other (event group 0x30).  A unit stores copies made by Clone, never the
// caller's object.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/EventClass.h"
#include "TwLib/Events/Event.h"

namespace EGL {

// Order ids.
enum EQueuedEventId : uint32_t {
    QUEUED_EVENT_ATTACK = 0x30003,
    QUEUED_EVENT_STATIONARY_FIGHT = 0x30004,
    QUEUED_EVENT_FIGHT = 0x30006,
    QUEUED_EVENT_MOVE = 0x30007,
    QUEUED_EVENT_MOVE_IN_FORMATION = 0x30008,
};

// ProcessingFlag: non-zero when the order was given to be queued behind the
// unit's current ones.
class CQueuedEvent : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x8B9E3DE5u);

public:
    CQueuedEvent(uint32_t eventId = 0, int32_t processingFlag = 0)
        : Tw::CEvent(eventId), ProcessingFlag(processingFlag) {}

    // A new copy of the same class with every field copied; the caller owns
    // it.
    virtual CQueuedEvent* Clone() const { return new CQueuedEvent(*this); }

    int32_t ProcessingFlag;
};

class CQueuedEventAttack : public CQueuedEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x41E8F845u);

public:
    CQueuedEventAttack(uint32_t eventId = 0, int32_t processingFlag = 0, int32_t target = 0,
                       bool removeFromMetaFormation = true)
        : CQueuedEvent(eventId, processingFlag),
          TargetID(target),
          RemoveFromMetaFormationRequested(removeFromMetaFormation) {}
    CQueuedEventAttack* Clone() const override { return new CQueuedEventAttack(*this); }

    int32_t TargetID;
    bool RemoveFromMetaFormationRequested;
};

class CQueuedEventPosition : public CQueuedEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x29666B85u);

public:
    // Any non-zero queue flag is stored as 1.
    CQueuedEventPosition(uint32_t eventId = 0, int32_t queueFlag = 0, C2DVector position = C2DVector())
        : CQueuedEvent(eventId, queueFlag != 0 ? 1 : 0), Position(position) {}
    CQueuedEventPosition* Clone() const override { return new CQueuedEventPosition(*this); }

    C2DVector Position;
};

class CQueuedEventMove : public CQueuedEventPosition {
    EGL_SERIALIZABLE_EVENT_CLASS(0xE9BAE685u);

public:
    CQueuedEventMove(uint32_t eventId = 0, int32_t queueFlag = 0, C2DVector position = C2DVector(),
                     float orientation = 0.0f, bool orientationUsed = true, bool removeFromMetaFormation = true)
        : CQueuedEventPosition(eventId, queueFlag, position),
          Orientation(orientation),
          IsOrientationUsed(orientationUsed),
          RemoveFromMetaFormationRequested(removeFromMetaFormation) {}
    CQueuedEventMove* Clone() const override { return new CQueuedEventMove(*this); }

    float Orientation;
    bool IsOrientationUsed;
    bool RemoveFromMetaFormationRequested;
};

class CQueuedEventEntityID : public CQueuedEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x189796B5u);

public:
    CQueuedEventEntityID(uint32_t eventId = 0, int32_t processingFlag = 0, int32_t entityId = 0)
        : CQueuedEvent(eventId, processingFlag), EntityID(entityId) {}
    CQueuedEventEntityID* Clone() const override { return new CQueuedEventEntityID(*this); }

    int32_t EntityID;
};

}  // namespace EGL
