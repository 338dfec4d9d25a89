#pragma once
// The event classes the entity base and the logic send to entities, with
// their ids.  Each is a Tw::CEvent carrying a few values; the fields are
// public members named as in the stored forms.  Net events and queued
// events have headers of their own.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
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
    EVENT_SOUND_3D = 0x22002,
    EVENT_SOUND_COMBAT = 0x22003,
    EVENT_FEEDBACK_SIMPLE = 0x23004,
    EVENT_ENTITY_LEFT_WORLD = 0x23010,
    EVENT_QUEUED_TASK_STATE_LEFT = 0x30004,
};

// Answers IEventEntityID, as every class derived from it does.
class CEvent1Entity : public Tw::CEvent, public IEventEntityID {
public:
    static constexpr uint32_t kClassId = 0x3B55826Du;
    CEvent1Entity(uint32_t eventId = 0, int32_t entityId = 0) : Tw::CEvent(eventId), EntityID(entityId) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == IEventEntityID::kInterfaceId ? static_cast<IEventEntityID*>(this) : nullptr;
    }
    int32_t GetEntityID() const override { return EntityID; }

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

// The entity events that the logic builds on its stack and hands to an
// entity's HandleEvent.  Their stored forms come with the event families.

class CEventPlayerID : public Tw::CEvent, public IEventPlayerID {
public:
    static constexpr uint32_t kClassId = 0xE2540573u;
    CEventPlayerID(uint32_t eventId = 0, int32_t playerId = 0) : Tw::CEvent(eventId), PlayerID(playerId) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == IEventPlayerID::kInterfaceId ? static_cast<IEventPlayerID*>(this) : nullptr;
    }
    int32_t GetPlayerID() const override { return PlayerID; }

    int32_t PlayerID;
};

class CEventPosition : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x0175247Du;
    CEventPosition(uint32_t eventId = 0, C2DVector position = C2DVector()) : Tw::CEvent(eventId), Position(position) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    C2DVector Position;
};

class CEventPositionAndEntityType : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x03D0140Du;
    CEventPositionAndEntityType(uint32_t eventId = 0, C2DVector position = C2DVector(), uint32_t entityType = 0)
        : Tw::CEvent(eventId), EntityType(entityType), Position(position) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    uint32_t EntityType;
    C2DVector Position;
};

class CEventPositionAndEntityTypeGetBool : public CEventPositionAndEntityType {
public:
    static constexpr uint32_t kClassId = 0x18AEDAC5u;
    CEventPositionAndEntityTypeGetBool(uint32_t eventId = 0, C2DVector position = C2DVector(), uint32_t entityType = 0)
        : CEventPositionAndEntityType(eventId, position, entityType) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    bool Result = false;  // written by the receiver
};

// Answers the identifier of Tw::CEvent.  Posted to the script triggers as
// an entity's hit on another (attacker, target).
class CEvent2Entities : public Tw::CEvent, public IEvent2Entities {
public:
    CEvent2Entities(uint32_t eventId = 0, int32_t entity1 = 0, int32_t entity2 = 0)
        : Tw::CEvent(eventId), EntityID1(entity1), EntityID2(entity2) {}
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == IEvent2Entities::kInterfaceId ? static_cast<IEvent2Entities*>(this) : nullptr;
    }
    int32_t GetEntityID1() const override { return EntityID1; }
    int32_t GetEntityID2() const override { return EntityID2; }

    int32_t EntityID1;
    int32_t EntityID2;
};

// Always sent under EVENT_SOUND_COMBAT.
class CEventSoundCombat : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x9E99A715u;
    CEventSoundCombat(float x = 0.0f, float y = 0.0f, int32_t attackingPlayer = 0, int32_t attackedPlayer = 0)
        : Tw::CEvent(EVENT_SOUND_COMBAT), X(x), Y(y), AttackingPlayer(attackingPlayer), AttackedPlayer(attackedPlayer) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    float X;
    float Y;
    int32_t AttackingPlayer;
    int32_t AttackedPlayer;
};

class CEventAttachmentTypeGetInteger : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x8745CA77u;
    CEventAttachmentTypeGetInteger(uint32_t eventId = 0, int32_t attachmentType = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t AttachmentType;
    int32_t Result = 0;  // written by the receiver
};

// Answers the identifier of Tw::CEvent.
class CEventGoodAmount : public Tw::CEvent {
public:
    CEventGoodAmount(uint32_t eventId = 0, CGoodAmount amount = CGoodAmount()) : Tw::CEvent(eventId), GoodAmount(amount) {}

    CGoodAmount GoodAmount;
};

class CEventAddSoldier : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x37DA92E5u;
    CEventAddSoldier(uint32_t eventId = 0, int32_t soldier = 0, int32_t flags = 0)
        : Tw::CEvent(eventId), SoldierID(soldier), Flags(flags) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t SoldierID;
    int32_t Flags;
};

class CEventCapture : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x0C60F005u;
    CEventCapture(uint32_t eventId = 0, int32_t attackerPlayer = 0)
        : Tw::CEvent(eventId), AttackerPlayerID(attackerPlayer) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t AttackerPlayerID;
    int32_t Result = 0;  // the new entity, written by the receiver
};

class CEventWeaponTypeAndSlot : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0xD7F7C1B5u;
    CEventWeaponTypeAndSlot(uint32_t eventId = 0, int32_t weaponType = 0, int32_t slot = 0)
        : Tw::CEvent(eventId), WeaponType(weaponType), SlotIdx(slot) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t WeaponType;
    int32_t SlotIdx;
};

}  // namespace EGL
