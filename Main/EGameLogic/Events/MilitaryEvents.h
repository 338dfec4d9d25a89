/*
 * Data carriers in which the sender's values go in through the constructor and the handler reads
 * public fields. Query events also have a result field that starts at 0 or false and is written by
 * the receiver into the same object, so the sender must keep the event until it has read the
 * answer. Each class sets its own identifier number through the shared macro, and a derived class
 * replaces the one of its base.
 */
#pragma once
// Entity events of units, heroes and fights: following, alerts, targets,
// soldiers and their formation, attacks, captures, weapon slots, mounting
// and guarding.

#include <cstdint>

#include "EGameLogic/Events/EntityEvents.h"

namespace EGL {

class CEventFollowInfo : public Tw::CEvent {
    // The number is available as the constant kClassId and through the virtual GetClassIdentifier,
    // which returns that constant, so the two cannot disagree.
    EGL_SERIALIZABLE_EVENT_CLASS(0xF7B40837u);

public:
    // Success distance comes before failure distance. Both are floats and no relation between them
    // is enforced, so a swap goes unnoticed.
    CEventFollowInfo(uint32_t eventId = 0, int32_t entityId = 0, float successDistance = 0.0f,
                     float failureDistance = 0.0f, int32_t timeOutTime = 0)
        : Tw::CEvent(eventId),
          EntityID(entityId),
          SuccessDistance(successDistance),
          FailureDistance(failureDistance),
          TimeOutTime(timeOutTime) {}

    int32_t EntityID;
    float SuccessDistance;
    float FailureDistance;
    int32_t TimeOutTime;
};

class CEventHeroAbilityInteger : public CEventValueInt {
    EGL_SERIALIZABLE_EVENT_CLASS(0x1AF5F87Du);

public:
    // The value comes before the ability: (id, 5, 2) hands 5 to the base and sets HeroAbility to
    // 2.
    CEventHeroAbilityInteger(uint32_t eventId = 0, int32_t value = 0, int32_t heroAbility = 0)
        : CEventValueInt(eventId, value), HeroAbility(heroAbility) {}

    int32_t HeroAbility;
};

class CEventHeroAbilityGetInteger : public CEventGetValueInt {
    EGL_SERIALIZABLE_EVENT_CLASS(0x8A68CFDDu);

public:
    // Here the ability directly follows the event id, because there is no value to send; the base
    // gets only the event id.
    CEventHeroAbilityGetInteger(uint32_t eventId = 0, int32_t heroAbility = 0)
        : CEventGetValueInt(eventId), HeroAbility(heroAbility) {}

    int32_t HeroAbility;
};

class CEventEntityAlerted : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x1E09A3A5u);

public:
    // The category comes before the entity, and integer conversions let swapped arguments compile.
    CEventEntityAlerted(uint32_t eventId = 0, uint32_t category = 0, int32_t entityId = 0)
        : Tw::CEvent(eventId), EntityCategory(category), EntityID(entityId) {}

    uint32_t EntityCategory;
    int32_t EntityID;
};

class CEventQueryAvoidAlert : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x499F1265u);

public:
    CEventQueryAvoidAlert(uint32_t eventId = 0, uint32_t category = 0)
        : Tw::CEvent(eventId), EntityCategory(category) {}

    uint32_t EntityCategory;
    // Stays false if no receiver answers, so silence means the alert is not avoided.
    bool AvoidAlert = false;  // written by the receiver
};

// Can the receiver attack TargetID?  The receiver writes TargetFlag.
class CEventMilTargetQuery : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xFB6BCBF5u);

public:
    CEventMilTargetQuery(uint32_t eventId = 0, uint32_t target = 0, bool explicitAttack = false)
        : Tw::CEvent(eventId), TargetID(target), ExplicitAttack(explicitAttack) {}

    // Unsigned here, but the TargetID of CEventSoldierStationaryAttack is signed, so passing one
    // to the other converts it.
    uint32_t TargetID;
    bool ExplicitAttack;
    // A 0 can mean either that the receiver wrote 0 or that nothing answered.
    int32_t TargetFlag = 0;
};

class CEventAddSoldier : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x37DA92E5u);

public:
    // The soldier comes before the flags; both are int32_t.
    CEventAddSoldier(uint32_t eventId = 0, int32_t soldier = 0, int32_t flags = 0)
        : Tw::CEvent(eventId), SoldierID(soldier), Flags(flags) {}

    int32_t SoldierID;
    int32_t Flags;
};

// Shares its identifier with CEventPositionAndEntityType.
class CEventSoldierFormation : public Tw::CEvent {
    // Because the number is shared, code that has only the identifier cannot tell which of the two
    // classes it holds.
    EGL_SERIALIZABLE_EVENT_CLASS(0x03D0140Du);

public:
    // Numbers and bools convert into each other silently, so a forgotten argument shifts the rest.
    // With (id, offset, 0.0f, true, 2) the 2 lands in UsePathing as true, and OrientationStyle
    // stays 0.
    CEventSoldierFormation(uint32_t eventId = 0, C2DVector offset = C2DVector(), float slotOrientation = 0.0f,
                           bool moveFlag = false, bool usePathing = false, int32_t orientationStyle = 0,
                           bool useSpeedUp = false)
        : Tw::CEvent(eventId),
          Offset(offset),
          SlotOrientation(slotOrientation),
          MoveFlag(moveFlag),
          UsePathing(usePathing),
          OrientationStyle(orientationStyle),
          UseSpeedUp(useSpeedUp) {}

    C2DVector Offset;
    float SlotOrientation;
    bool MoveFlag;
    bool UsePathing;
    int32_t OrientationStyle;
    bool UseSpeedUp;
};

class CEventSoldierStationaryAttack : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x03D465B5u);

public:
    // Three int32_t values follow the event id: target, target category index, attack mode index.
    // Neither index is range-checked here.
    CEventSoldierStationaryAttack(uint32_t eventId = 0, int32_t target = 0, int32_t targetCategoryIdx = 0,
                                  int32_t attackModeIdx = 0)
        : Tw::CEvent(eventId), TargetID(target), TargetCategoryIdx(targetCategoryIdx), AttackModeIdx(attackModeIdx) {}

    int32_t TargetID;
    int32_t TargetCategoryIdx;
    int32_t AttackModeIdx;
};

class CEventSoldierAttack : public CEventSoldierStationaryAttack {
    // Even through a reference to the base, the event answers this number and not that of
    // CEventSoldierStationaryAttack.
    EGL_SERIALIZABLE_EVENT_CLASS(0xC4B74175u);

public:
    // The first four arguments go to the base unchanged, so a handler of the base class reads them
    // in the same fields.
    CEventSoldierAttack(uint32_t eventId = 0, int32_t target = 0, int32_t targetCategoryIdx = 0,
                        int32_t attackModeIdx = 0, bool isCapturable = false)
        : CEventSoldierStationaryAttack(eventId, target, targetCategoryIdx, attackModeIdx),
          IsCapturable(isCapturable) {}

    bool IsCapturable;
};

// Result: the entity the captured one became (written by the receiver, not
// stored).
class CEventCapture : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x0C60F005u);

public:
    CEventCapture(uint32_t eventId = 0, int32_t attackerPlayer = 0)
        : Tw::CEvent(eventId), AttackerPlayerID(attackerPlayer) {}

    int32_t AttackerPlayerID;
    // Since it is not stored, an event made anew and read back holds 0 here, whatever the receiver
    // wrote before.
    int32_t Result = 0;
};

class CEventWeaponTypeAndSlot : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xD7F7C1B5u);

public:
    // The weapon type comes before the slot.
    CEventWeaponTypeAndSlot(uint32_t eventId = 0, int32_t weaponType = 0, int32_t slot = 0)
        : Tw::CEvent(eventId), WeaponType(weaponType), SlotIdx(slot) {}

    int32_t WeaponType;
    int32_t SlotIdx;
};

class CEventWeaponSlot : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x7EACFE65u);

public:
    CEventWeaponSlot(uint32_t eventId = 0, int32_t slot = 0) : Tw::CEvent(eventId), SlotIdx(slot) {}

    int32_t SlotIdx;
};

class CEventWeaponSlotGetInt : public CEventWeaponSlot {
    EGL_SERIALIZABLE_EVENT_CLASS(0x2691F565u);

public:
    // The slot is kept in the base, so code that only needs SlotIdx can take this as a
    // CEventWeaponSlot.
    CEventWeaponSlotGetInt(uint32_t eventId = 0, int32_t slot = 0) : CEventWeaponSlot(eventId, slot) {}

    int32_t Value = 0;  // written by the receiver
};

class CEventWeaponSlotGetBool : public CEventWeaponSlot {
    EGL_SERIALIZABLE_EVENT_CLASS(0xFD073095u);

public:
    // Differs from CEventWeaponSlotGetInt in the type of its answer; unanswered, it reads as
    // false.
    CEventWeaponSlotGetBool(uint32_t eventId = 0, int32_t slot = 0) : CEventWeaponSlot(eventId, slot) {}

    bool Value = false;  // written by the receiver
};

class CEventMountQuery : public CEvent1Entity {
    EGL_SERIALIZABLE_EVENT_CLASS(0x32A22075u);

public:
    // The base holds the entity; the result cannot be passed in and is 0 until written.
    CEventMountQuery(uint32_t eventId = 0, int32_t entityId = 0) : CEvent1Entity(eventId, entityId) {}

    int32_t MountQueryResult = 0;  // written by the receiver
};

class CEventGuardableQuery : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xA4F1BDD5u);

public:
    // The query carries no input besides its event id. Being explicit, the constructor keeps a
    // bare number from turning into an event by itself.
    explicit CEventGuardableQuery(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    int32_t Value = 0;  // written by the receiver
};

}  // namespace EGL
