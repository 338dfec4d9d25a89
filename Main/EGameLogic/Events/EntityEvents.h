#pragma once
// The logic's entity events: the payloads that entities, behaviors and the
// game logic hand each other under an event id.  Every class is a
// Tw::CEvent with a few public fields named as they are stored, version 1,
// and a member table whose first entry is its base class; a class answers
// its own class identifier, or its base's when it has none of its own.
// Events are built on the sender's stack and live for the call; a query's
// receiver writes its answer into the event.
//
// None of these classes is known to the class factory: two pairs share an
// identifier (CEventPosition and CEventSubAnim, CEventPositionAndEntityType
// and CEventSoldierFormation), and three answer the identifier of
// Tw::CEvent.  EventCatalogue.h lists them all.
//
// The families by subject have headers of their own, included here.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/EventClass.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/GoodAmounts.h"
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
    EVENT_SOUND_2D = 0x22001,
    EVENT_SOUND_3D = 0x22002,
    EVENT_SOUND_COMBAT = 0x22003,
    EVENT_SOUND_POINT = 0x22004,
    EVENT_SOUND_VOICE = 0x22006,
    EVENT_FEEDBACK_SIMPLE = 0x23004,
    EVENT_ENTITY_LEFT_WORLD = 0x23010,
    EVENT_QUEUED_TASK_STATE_LEFT = 0x30004,
};

// ID managers of the ID members of entity events.
constexpr uint32_t kEventEntityTypesKey = 0x68D5322Du;
constexpr uint32_t kEventEntityCategoriesKey = 0x6C908ECDu;
constexpr uint32_t kEventEffectTypesKey = 0x94849E7Du;
constexpr uint32_t kEventAnimationsKey = 0xA0773D5Du;
constexpr uint32_t kEventAnimationCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kEventGoodsKey = 0xD9EDD2FDu;

// --- players and entities ---------------------------------------------------------

class CEventPlayerID : public Tw::CEvent, public IEventPlayerID {
    EGL_SERIALIZABLE_EVENT_CLASS(0xE2540573u);

public:
    CEventPlayerID(uint32_t eventId = 0, int32_t playerId = 0) : Tw::CEvent(eventId), PlayerID(playerId) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetPlayerID() const override { return PlayerID; }

    int32_t PlayerID;
};

class CEvent1Entity : public Tw::CEvent, public IEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3B55826Du);

public:
    CEvent1Entity(uint32_t eventId = 0, int32_t entityId = 0) : Tw::CEvent(eventId), EntityID(entityId) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetEntityID() const override { return EntityID; }

    int32_t EntityID;
};

// Answers the identifier of Tw::CEvent.
class CEvent2Entities : public Tw::CEvent, public IEvent2Entities {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEvent2Entities(uint32_t eventId = 0, int32_t entity1 = 0, int32_t entity2 = 0)
        : Tw::CEvent(eventId), EntityID1(entity1), EntityID2(entity2) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetEntityID1() const override { return EntityID1; }
    int32_t GetEntityID2() const override { return EntityID2; }

    int32_t EntityID1;
    int32_t EntityID2;
};

class CEventEntityAndInteger : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xD5D223E5u);

public:
    CEventEntityAndInteger(uint32_t eventId = 0, int32_t entityId = 0, int32_t value = 0)
        : Tw::CEvent(eventId), EntityID(entityId), Value(value) {}

    int32_t EntityID;
    int32_t Value;
};

class CEventInitializationComplete : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xE8027485u);

public:
    explicit CEventInitializationComplete(bool afterDeserialization = false)
        : Tw::CEvent(EVENT_INITIALIZATION_COMPLETE), IsAfterDeserialization(afterDeserialization) {}

    bool IsAfterDeserialization;
};

// --- positions --------------------------------------------------------------------

class CEventPosition : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x0175247Du);

public:
    CEventPosition(uint32_t eventId = 0, C2DVector position = C2DVector()) : Tw::CEvent(eventId), Position(position) {}

    C2DVector Position;
};

// A query: the receiver writes its position.
class CEventGetPosition : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x89C73967u);

public:
    explicit CEventGetPosition(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    C2DVector Position;
};

class CEventPositionAndEntity : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3A6455CDu);

public:
    CEventPositionAndEntity(uint32_t eventId = 0, C2DVector position = C2DVector(), int32_t entityId = 0)
        : Tw::CEvent(eventId), Position(position), EntityID(entityId) {}

    C2DVector Position;
    int32_t EntityID;
};

class CEventPositionAndEntityType : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x03D0140Du);

public:
    CEventPositionAndEntityType(uint32_t eventId = 0, C2DVector position = C2DVector(), uint32_t entityType = 0)
        : Tw::CEvent(eventId), Position(position), EntityType(entityType) {}

    C2DVector Position;
    uint32_t EntityType;
};

class CEventPositionAndEntityTypeGetBool : public CEventPositionAndEntityType {
    EGL_SERIALIZABLE_EVENT_CLASS(0x18AEDAC5u);

public:
    CEventPositionAndEntityTypeGetBool(uint32_t eventId = 0, C2DVector position = C2DVector(), uint32_t entityType = 0)
        : CEventPositionAndEntityType(eventId, position, entityType) {}

    bool Result = false;  // written by the receiver
};

// --- queries with a subject -------------------------------------------------------

class CEventEntityGetBool : public CEventGetValueBool {
    EGL_SERIALIZABLE_EVENT_CLASS(0xB5641427u);

public:
    CEventEntityGetBool(uint32_t eventId = 0, int32_t entityId = 0) : CEventGetValueBool(eventId), EntityID(entityId) {}

    int32_t EntityID;
};

class CEventEntityTypeGetBool : public CEventGetValueBool {
    EGL_SERIALIZABLE_EVENT_CLASS(0x36A02215u);

public:
    CEventEntityTypeGetBool(uint32_t eventId = 0, uint32_t entityType = 0)
        : CEventGetValueBool(eventId), EntityType(entityType) {}

    uint32_t EntityType;
};

class CEventPlayerGetBool : public CEventGetValueBool {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF0B177D3u);

public:
    CEventPlayerGetBool(uint32_t eventId = 0, int32_t playerId = 0) : CEventGetValueBool(eventId), PlayerID(playerId) {}

    int32_t PlayerID;
};

// Integer: the answer, in thousandths of the asked amount's unit.
class CEventThousandthsGetInteger : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x202DA887u);

public:
    CEventThousandthsGetInteger(uint32_t eventId = 0, int32_t thousandths = 0)
        : Tw::CEvent(eventId), Thousandths(thousandths) {}

    int32_t Thousandths;
    int32_t Integer = 0;  // written by the receiver
};

class CEventAttachmentTypeGetInteger : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x8745CA77u);

public:
    CEventAttachmentTypeGetInteger(uint32_t eventId = 0, int32_t attachmentType = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType) {}

    int32_t AttachmentType;
    int32_t Result = 0;  // written by the receiver
};

// The receiver writes when its cooldown ends.
class CEventGetCooldown : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3E575355u);

public:
    explicit CEventGetCooldown(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    uint32_t EndTurn = 0;
    uint32_t AdditionalThousandths = 0;
};

// --- effects and fire ---------------------------------------------------------------

class CEventIndexAndEffectType : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x929AD507u);

public:
    CEventIndexAndEffectType(uint32_t eventId = 0, uint32_t index = 0, uint32_t effectType = 0,
                             uint32_t durationInTurns = 0)
        : Tw::CEvent(eventId), Index(index), EffectType(effectType), DurationInTurns(durationInTurns) {}

    uint32_t Index;
    uint32_t EffectType;
    uint32_t DurationInTurns;
};

class CEventSetOnFire : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xABE0E305u);

public:
    CEventSetOnFire(uint32_t eventId = 0, float fireSize = 0.0f, float fireCap = 0.0f)
        : Tw::CEvent(eventId), FireSize(fireSize), FireCap(fireCap) {}

    float FireSize;
    float FireCap;
};

}  // namespace EGL

#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/PlayerEvents.h"
#include "EGameLogic/Events/ScriptTriggerEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
