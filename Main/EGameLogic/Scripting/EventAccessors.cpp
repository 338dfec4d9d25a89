/*
 * Turns fields of a trigger event into plain integers for scripts. A table pairs each script name
 * with an accessor, and RegisterEventAccessors hands the pairs to the trigger system. An accessor
 * gets at its field in one of two ways: through a field interface that any event class may offer,
 * or by recognising one exact event class and reading its member. Both ways end in 0 when the
 * event is null or doesn't fit, so a script can't tell an absent field from a real zero.
 */
#include "EGameLogic/Scripting/EventAccessors.h"

#include <cmath>

#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/Events/ScriptTriggerEvents.h"
#include "Script/Triggers/ScriptTriggerSystem.h"

namespace EGL {
namespace {

// The interface and its getter are template arguments, so each accessor below is a single
// instantiation. The static_cast is unchecked: it relies on CastToIdentifier returning a pointer
// to exactly TInterface for that interface's identifier.
template <class TInterface, int32_t (TInterface::*Getter)() const>
int32_t ReadEventField(Tw::CEvent* event) {
    const auto* field = event != nullptr ? static_cast<const TInterface*>(event->CastToIdentifier(TInterface::kInterfaceId))
                                         : nullptr;
    return field != nullptr ? (field->*Getter)() : 0;
}

// The event as the class of that identifier, or null.
template <class TEvent>
TEvent* EventOfClass(Tw::CEvent* event) {
    // The identifier must match exactly, so an event of a derived class with its own identifier is
    // refused. The dynamic_cast then guards against an event that carries the identifier without
    // being of the class, such as a plain CEvent built from the number alone.
    if (event == nullptr || event->GetClassIdentifier() != TEvent::kClassId) return nullptr;
    return dynamic_cast<TEvent*>(event);
}

// A float amount truncated toward zero; out of range saturates, NaN is 0.
int32_t TruncateEventAmount(float value) {
    // NaN has to go first: it fails both comparisons below and would reach the cast, whose result
    // is then undefined.
    if (std::isnan(value)) return 0;
    // As a float this limit is really 2147483648, so the test catches every value too large for
    // the cast; the next smaller float, 2147483520, still fits.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

struct SEventAccessorEntry {
    const char* Name;
    EScr::TEventAccessor Accessor;
};

// The order here is the order of registration. Two names may share one accessor, as
// GetTributeUniqueID and GetTechnologyType do.
const SEventAccessorEntry kEventAccessors[] = {
    {"GetEntityID", EventGetEntityID},
    {"GetPlayerID", EventGetPlayerID},
    {"GetSourcePlayerID", EventGetSourcePlayerID},
    {"GetTargetPlayerID", EventGetTargetPlayerID},
    {"GetEntityID1", EventGetEntityID1},
    {"GetEntityID2", EventGetEntityID2},
    {"GetDistance", EventGetDistance},
    {"GetDiplomacyState", EventGetDiplomacyState},
    {"GetTributeUniqueID", EventGetTributeUniqueID},
    {"GetTechnologyType", EventGetTributeUniqueID},
    {"GetSellResource", EventGetSellResource},
    {"GetSellAmount", EventGetSellAmount},
    {"GetBuyResource", EventGetBuyResource},
    {"GetBuyAmount", EventGetBuyAmount},
    {"GetOldWeatherState", EventGetOldWeatherState},
    {"GetNewWeatherState", EventGetNewWeatherState},
};

}  // namespace

int32_t EventGetEntityID(Tw::CEvent* event) { return ReadEventField<IEventEntityID, &IEventEntityID::GetEntityID>(event); }
int32_t EventGetPlayerID(Tw::CEvent* event) { return ReadEventField<IEventPlayerID, &IEventPlayerID::GetPlayerID>(event); }
int32_t EventGetSourcePlayerID(Tw::CEvent* event) {
    return ReadEventField<IEventSourcePlayerID, &IEventSourcePlayerID::GetSourcePlayerID>(event);
}
int32_t EventGetTargetPlayerID(Tw::CEvent* event) {
    return ReadEventField<IEventTargetPlayerID, &IEventTargetPlayerID::GetTargetPlayerID>(event);
}
int32_t EventGetEntityID1(Tw::CEvent* event) {
    return ReadEventField<IEvent2Entities, &IEvent2Entities::GetEntityID1>(event);
}
int32_t EventGetEntityID2(Tw::CEvent* event) {
    return ReadEventField<IEvent2Entities, &IEvent2Entities::GetEntityID2>(event);
}
int32_t EventGetDiplomacyState(Tw::CEvent* event) {
    return ReadEventField<IEventDiplomacyState, &IEventDiplomacyState::GetDiplomacyState>(event);
}
int32_t EventGetTributeUniqueID(Tw::CEvent* event) {
    return ReadEventField<IEventTributeUniqueID, &IEventTributeUniqueID::GetTributeUniqueID>(event);
}

int32_t EventGetDistance(Tw::CEvent* event) {
    const CEventEntityInRange* inRange = EventOfClass<CEventEntityInRange>(event);
    // Whole units only: a distance of 7.9 reads as 7.
    return inRange != nullptr ? TruncateEventAmount(inRange->Distance) : 0;
}

int32_t EventGetSellResource(Tw::CEvent* event) {
    const CEventGoodsTraded* traded = EventOfClass<CEventGoodsTraded>(event);
    return traded != nullptr ? traded->SellResource : 0;
}
int32_t EventGetSellAmount(Tw::CEvent* event) {
    const CEventGoodsTraded* traded = EventOfClass<CEventGoodsTraded>(event);
    // Amounts are floats in the event and are cut like the distance, while the resource is passed
    // on unchanged.
    return traded != nullptr ? TruncateEventAmount(traded->SellAmount) : 0;
}
int32_t EventGetBuyResource(Tw::CEvent* event) {
    const CEventGoodsTraded* traded = EventOfClass<CEventGoodsTraded>(event);
    return traded != nullptr ? traded->BuyResource : 0;
}
int32_t EventGetBuyAmount(Tw::CEvent* event) {
    const CEventGoodsTraded* traded = EventOfClass<CEventGoodsTraded>(event);
    return traded != nullptr ? TruncateEventAmount(traded->BuyAmount) : 0;
}

int32_t EventGetOldWeatherState(Tw::CEvent* event) {
    const CEventWeatherStateChanged* weather = EventOfClass<CEventWeatherStateChanged>(event);
    return weather != nullptr ? weather->OldWeatherState : 0;
}
int32_t EventGetNewWeatherState(Tw::CEvent* event) {
    const CEventWeatherStateChanged* weather = EventOfClass<CEventWeatherStateChanged>(event);
    return weather != nullptr ? weather->NewWeatherState : 0;
}

void RegisterEventAccessors(EScr::IScriptTriggerSystem* triggers) {
    if (triggers == nullptr) return;
    // CScripting calls this twice during its set-up, so registering the same name again has to
    // stay harmless.
    for (const SEventAccessorEntry& entry : kEventAccessors) triggers->RegisterEventFunction(entry.Name, entry.Accessor);
}

}  // namespace EGL
