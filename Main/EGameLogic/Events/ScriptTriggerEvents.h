#pragma once
// Events of the logic that only the script triggers receive, with the
// fields the table "Event" reads from them by class identifier.  The
// weather handler posts the change of weather state; the in-range,
// research and goods-traded events are named by the table "Events" but
// posted by nothing yet.  The in-range and goods-traded events carry class
// identifiers of this program's choosing, so that the table can tell them.

#include <cstdint>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventClass.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "TwLib/Events/Event.h"

namespace EGL {

enum EScriptTriggerEventId : uint32_t {
    EVENT_SCRIPT_ENTITY_IN_RANGE = 0x2001D,
    EVENT_SCRIPT_RESEARCH_DONE = 0x19004,
    EVENT_SCRIPT_GOODS_TRADED = 0x19005,
    EVENT_SCRIPT_WEATHER_STATE_CHANGED = 0x19006,
    EVENT_SCRIPT_ENTITY_HURT_ENTITY = 0x19007,
};

class CEventWeatherStateChanged final : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x5ACF5113u);

public:
    CEventWeatherStateChanged(int32_t oldState = 0, int32_t newState = 0)
        : Tw::CEvent(EVENT_SCRIPT_WEATHER_STATE_CHANGED), OldWeatherState(oldState), NewWeatherState(newState) {}

    int32_t OldWeatherState;
    int32_t NewWeatherState;
};

// One entity came within a distance of another.
class CEventEntityInRangeOfEntity final : public CEvent2Entities {
    EGL_SERIALIZABLE_EVENT_CLASS(0xEDDB5003u);

public:
    CEventEntityInRangeOfEntity(int32_t entity1 = 0, int32_t entity2 = 0, float distance = 0.0f)
        : CEvent2Entities(EVENT_SCRIPT_ENTITY_IN_RANGE, entity1, entity2), Distance(distance) {}

    float Distance;
};
using CEventEntityInRange = CEventEntityInRangeOfEntity;

// Goods were traded at a marketplace (EntityID, also through its entity
// interface).
class CEventGoodsTraded final : public CEventTransaction, public IEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x90CC5403u);

public:
    CEventGoodsTraded(int32_t marketplace = 0, int32_t sellGood = 0, int32_t buyGood = 0, float buyAmount = 0.0f,
                      float sellAmount = 0.0f)
        : CEventTransaction(EVENT_SCRIPT_GOODS_TRADED, sellGood, buyGood, buyAmount),
          EntityID(marketplace),
          SellAmount(sellAmount) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetEntityID() const override { return EntityID; }

    int32_t EntityID;
    float SellAmount;
};

// A player's research is done; answers its base's identifier.
class CEventResearchDone : public CEventPlayerID {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEventResearchDone(int32_t playerId = 0, int32_t technology = 0)
        : CEventPlayerID(EVENT_SCRIPT_RESEARCH_DONE, playerId), TechnologyType(technology) {}

    int32_t TechnologyType;
};

}  // namespace EGL
