/*
 * Keeps one constant table that pairs the qualified name of each listed event class with a
 * function that makes a default object of it. Callers either walk the whole table through
 * GetLogicEventClasses or look up a single entry through FindLogicEventClass. Both hand out
 * pointers into the table itself, which has static storage, so an entry stays valid for the whole
 * run and must not be freed. Only the objects returned by Create belong to the caller.
 */
#include "EGameLogic/Events/EventCatalogue.h"

#include <cstring>

#include "EGameLogic/Events/EntityEvents.h"

namespace EGL {

namespace {

// One instance of this template exists per listed class, and all share the signature of
// SLogicEventClass::Create, so their addresses fit in one table. T must be a complete type that
// converts to Tw::CEvent and can be built without arguments.
template <class T>
Tw::CEvent* MakeLogicEvent() {
    // The constructor's default arguments apply here, so a class listed below needs a default for
    // every constructor parameter.
    return new T();
}

// The name is made from the argument's own spelling and joined to the prefix: CEventIndex gives
// "EGL::CEventIndex" and &MakeLogicEvent<CEventIndex>. Name and function therefore cannot drift
// apart.
#define EGL_LOGIC_EVENT(Class) {"EGL::" #Class, &MakeLogicEvent<Class>}

// A new class needs only a line here, since the count and the search follow the array's size. If a
// name stood here twice, the search would return the first.
const SLogicEventClass kLogicEventClasses[] = {
    EGL_LOGIC_EVENT(CEventPlayerID),
    EGL_LOGIC_EVENT(CEvent1Entity),
    EGL_LOGIC_EVENT(CEvent2Entities),
    EGL_LOGIC_EVENT(CEventPosition),
    EGL_LOGIC_EVENT(CEventGetPosition),
    EGL_LOGIC_EVENT(CEventPositionAndEntity),
    EGL_LOGIC_EVENT(CEventPositionAndEntityType),
    EGL_LOGIC_EVENT(CEventPositionAndEntityTypeGetBool),
    EGL_LOGIC_EVENT(CEventEntityGetBool),
    EGL_LOGIC_EVENT(CEventEntityTypeGetBool),
    EGL_LOGIC_EVENT(CEventPlayerGetBool),
    EGL_LOGIC_EVENT(CEventThousandthsGetInteger),
    EGL_LOGIC_EVENT(CEventIndexAndEffectType),
    EGL_LOGIC_EVENT(CEvent1Effect),
    EGL_LOGIC_EVENT(CEventSubAnim),
    EGL_LOGIC_EVENT(CEventSpouseAnim),
    EGL_LOGIC_EVENT(CEventUVAnim),
    EGL_LOGIC_EVENT(CEventAnimation),
    EGL_LOGIC_EVENT(CEventFaceFXAnimation),
    EGL_LOGIC_EVENT(CEventLuxuryGoodState),
    EGL_LOGIC_EVENT(CEventGetLuxuryGoodEndTurn),
    EGL_LOGIC_EVENT(CEventCarriedGoodStatus),
    EGL_LOGIC_EVENT(CEventGoodAmount),
    EGL_LOGIC_EVENT(CEventAttachmentTypeGetInteger),
    EGL_LOGIC_EVENT(CEventFollowInfo),
    EGL_LOGIC_EVENT(CEventSourceTargetPlayerID),
    EGL_LOGIC_EVENT(CEventDiplomacyChanged),
    EGL_LOGIC_EVENT(CEventTributePaid),
    EGL_LOGIC_EVENT(CEventWeatherStateChanged),
    EGL_LOGIC_EVENT(CEventHeroAbilityInteger),
    EGL_LOGIC_EVENT(CEventHeroAbilityGetInteger),
    EGL_LOGIC_EVENT(CEventEntityAlerted),
    EGL_LOGIC_EVENT(CEventQueryAvoidAlert),
    EGL_LOGIC_EVENT(CEventMilTargetQuery),
    EGL_LOGIC_EVENT(CEventAddSoldier),
    EGL_LOGIC_EVENT(CEventSoldierFormation),
    EGL_LOGIC_EVENT(CEventSoldierStationaryAttack),
    EGL_LOGIC_EVENT(CEventSoldierAttack),
    EGL_LOGIC_EVENT(CEventEntityAndInteger),
    EGL_LOGIC_EVENT(CEventEntityIDAndGoodAmount),
    EGL_LOGIC_EVENT(CEventReservationCancelled),
    EGL_LOGIC_EVENT(CEventCapture),
    EGL_LOGIC_EVENT(CEventSetOnFire),
    EGL_LOGIC_EVENT(CEventGetCooldown),
    EGL_LOGIC_EVENT(CEventWeaponTypeAndSlot),
    EGL_LOGIC_EVENT(CEventWeaponSlot),
    EGL_LOGIC_EVENT(CEventWeaponSlotGetInt),
    EGL_LOGIC_EVENT(CEventWeaponSlotGetBool),
    EGL_LOGIC_EVENT(CEventMountQuery),
    EGL_LOGIC_EVENT(CEventInitializationComplete),
    EGL_LOGIC_EVENT(CEventGuardableQuery),
    EGL_LOGIC_EVENT(CEventSound2d),
    EGL_LOGIC_EVENT(CEventSound3d),
    EGL_LOGIC_EVENT(CEventSoundCombat),
    EGL_LOGIC_EVENT(CEventSoundImpact),
    EGL_LOGIC_EVENT(CEventSoundPoint),
    EGL_LOGIC_EVENT(CEventSoundVoice),
    EGL_LOGIC_EVENT(CEvent1EntityBool),
    EGL_LOGIC_EVENT(CEventThousandths),
    EGL_LOGIC_EVENT(CEventPositionAndTaskState),
    EGL_LOGIC_EVENT(CEventRowColumn),
    EGL_LOGIC_EVENT(CEventPositionAndOrientation),
    EGL_LOGIC_EVENT(CEventEntityInRangeOfEntity),
    EGL_LOGIC_EVENT(CEvent2EntitiesAndType),
    EGL_LOGIC_EVENT(CEventGoodType),
    EGL_LOGIC_EVENT(CEventGoodTypeAndPosition),
    EGL_LOGIC_EVENT(CEventGetGoodType),
    EGL_LOGIC_EVENT(CEventAmountAndEntityID),
    EGL_LOGIC_EVENT(CEventGetPositionFromID),
    EGL_LOGIC_EVENT(CEventGetRowColumn),
    EGL_LOGIC_EVENT(CEventAttachmentType),
    EGL_LOGIC_EVENT(CEventAttachmentTypeGetBool),
    EGL_LOGIC_EVENT(CEventAttachmentTypeInteger),
    EGL_LOGIC_EVENT(CEventEntityAttachment),
    EGL_LOGIC_EVENT(CEventEntityDetachment),
    EGL_LOGIC_EVENT(CEventIndex),
    EGL_LOGIC_EVENT(CEventEntityIndex),
    EGL_LOGIC_EVENT(CEventGetBlockSize),
    EGL_LOGIC_EVENT(CEventDamageAmountGetNumberOfDeaths),
    EGL_LOGIC_EVENT(CEventTransaction),
    EGL_LOGIC_EVENT(CEventGoodsTraded),
    EGL_LOGIC_EVENT(CEventResearchDone),
    EGL_LOGIC_EVENT(CEventPositionAnd2EntityTypes),
    EGL_LOGIC_EVENT(CEventPlayerIDInteger),
    EGL_LOGIC_EVENT(CEventBridgeProgress),
};

#undef EGL_LOGIC_EVENT

}  // namespace

const SLogicEventClass* GetLogicEventClasses(uint32_t& count) {
    // This works only on the array itself; on a pointer the division would not give the number of
    // entries. The table has no end marker, so callers depend on this count.
    count = static_cast<uint32_t>(sizeof kLogicEventClasses / sizeof kLogicEventClasses[0]);
    return kLogicEventClasses;
}

// The match is exact and case-sensitive and includes the prefix: "EGL::CEventIndex" is found,
// "CEventIndex" gives null.
const SLogicEventClass* FindLogicEventClass(const char* name) {
    // strcmp must not be given a null pointer.
    if (name == nullptr) return nullptr;
    // The entry is bound by reference because its address is returned; the address of a copy would
    // dangle.
    for (const SLogicEventClass& entry : kLogicEventClasses) {
        // Whole names are compared, so "EGL::CEventIndex" passes over the earlier
        // "EGL::CEventIndexAndEffectType".
        if (std::strcmp(entry.Name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace EGL
