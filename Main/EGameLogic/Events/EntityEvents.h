#pragma once
// The event classes the entity base sends and posts, with their ids.  Each
// is a Tw::CEvent carrying a few values; the fields are public members named
// as in the stored forms.

#include <cstdint>

#include "TwLib/Events/Event.h"

namespace EGL {

// Event ids used by the entity base.
enum EEntityEventId : uint32_t {
    EVENT_ENTITY_EVERY_SECOND = 0x20008,
    EVENT_ENTITY_KILLED = 0x20010,
    EVENT_ENTITY_DYING = 0x20011,
    EVENT_ENTITY_CREATED = 0x2001A,     // LOGIC_EVENT_ENTITY_CREATED
    EVENT_ENTITY_DESTROYED = 0x2001B,   // LOGIC_EVENT_ENTITY_DESTROYED
    EVENT_TASK_LIST_STARTED = 0x20077,
    EVENT_INITIALIZATION_COMPLETE = 0x20115,
    EVENT_SOUND_3D = 0x22002,
    EVENT_FEEDBACK_SIMPLE = 0x23004,
    EVENT_ENTITY_LEFT_WORLD = 0x23010,
    EVENT_QUEUED_TASK_STATE_LEFT = 0x30004,
};

class CEvent1Entity : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x3B55826Du;
    CEvent1Entity(uint32_t eventId = 0, int32_t entityId = 0) : Tw::CEvent(eventId), EntityID(entityId) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t EntityID;
};

class CEventInitializationComplete : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0xE8027485u;
    explicit CEventInitializationComplete(bool afterDeserialization = false)
        : Tw::CEvent(EVENT_INITIALIZATION_COMPLETE), IsAfterDeserialization(afterDeserialization) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    bool IsAfterDeserialization;
};

// An order on a unit.
class CQueuedEvent : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x8B9E3DE5u;
    CQueuedEvent(uint32_t eventId = 0, int32_t processingFlag = 0)
        : Tw::CEvent(eventId), ProcessingFlag(processingFlag) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t ProcessingFlag;
};

// A sound at a place, started or stopped; posted to the sound object.
class CEventSound3d : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x956FCE37u;
    static constexpr uint32_t kEmitterOfEntity = 0x40000000u;  // or-ed into an entity's identifier

    CEventSound3d() : Tw::CEvent(EVENT_SOUND_3D) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    uint32_t SoundID = 0;
    uint32_t EmitterID = 0;
    bool Start = false;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool Flag = false;  // looped
    int32_t Value = 0;  // volume
};

// A player command; PlayerID is the issuing player, the queue stamp belongs
// to the command queue.
class CNetEvent : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x0B22B355u;
    CNetEvent(uint32_t eventId = 0, int32_t playerId = 0) : Tw::CEvent(eventId), PlayerID(playerId) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t PlayerID;
    uint32_t QueueStamp = 0;
};

class CNetEventEntityID : public CNetEvent {
public:
    static constexpr uint32_t kClassId = 0xDD5C5BD7u;
    CNetEventEntityID(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEvent(eventId, playerId), EntityID(entityId) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t EntityID;
};

// An entity reports something about itself to its player's interface.
class CFeedbackEventSimple : public CNetEventEntityID {
public:
    static constexpr uint32_t kClassId = 0xBFA50746u;
    CFeedbackEventSimple(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, int32_t type = 0,
                         int32_t reason = 0)
        : CNetEventEntityID(eventId, playerId, entityId), Type(type), Reason(reason) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t Type;
    int32_t Reason;
};

}  // namespace EGL
