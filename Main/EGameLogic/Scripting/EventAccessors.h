#pragma once
// The sixteen functions of the script table "Event": each reads one field of
// the event the script triggers are dispatching, through the event's field
// interfaces or, for three event classes, by class identifier.  An event
// without the field gives 0.

#include <cstdint>

namespace EScr {
class IScriptTriggerSystem;
}
namespace Tw {
class CEvent;
}

namespace EGL {

// Registers the functions, in the table's order, into the states of every
// per-state trigger system; nothing for null.
void RegisterEventAccessors(EScr::IScriptTriggerSystem* triggers);

// The accessors themselves, by the table's names.
int32_t EventGetEntityID(Tw::CEvent* event);
int32_t EventGetPlayerID(Tw::CEvent* event);
int32_t EventGetSourcePlayerID(Tw::CEvent* event);
int32_t EventGetTargetPlayerID(Tw::CEvent* event);
int32_t EventGetEntityID1(Tw::CEvent* event);
int32_t EventGetEntityID2(Tw::CEvent* event);
int32_t EventGetDistance(Tw::CEvent* event);
int32_t EventGetDiplomacyState(Tw::CEvent* event);
// Also "GetTechnologyType".
int32_t EventGetTributeUniqueID(Tw::CEvent* event);
int32_t EventGetSellResource(Tw::CEvent* event);
int32_t EventGetSellAmount(Tw::CEvent* event);
int32_t EventGetBuyResource(Tw::CEvent* event);
int32_t EventGetBuyAmount(Tw::CEvent* event);
int32_t EventGetOldWeatherState(Tw::CEvent* event);
int32_t EventGetNewWeatherState(Tw::CEvent* event);

}  // namespace EGL
