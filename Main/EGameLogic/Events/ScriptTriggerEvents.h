#pragma once
// Events of the logic that only the script triggers receive, with the
// fields the table "Event" reads from them by class identifier.  The
// weather handler posts the change of weather state; the in-range and
// goods-traded events are named by the table "Events" but posted by
// nothing yet.

#include <cstdint>

#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Events/Event.h"

namespace EGL {

enum EScriptTriggerEventId : uint32_t {
    EVENT_SCRIPT_ENTITY_IN_RANGE = 0x2001D,
    EVENT_SCRIPT_GOODS_TRADED = 0x19005,
    EVENT_SCRIPT_WEATHER_STATE_CHANGED = 0x19006,
    EVENT_SCRIPT_ENTITY_HURT_ENTITY = 0x19007,
};

class CEventWeatherStateChanged final : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x5ACF5113u;
    CEventWeatherStateChanged(int32_t oldState = 0, int32_t newState = 0)
        : Tw::CEvent(EVENT_SCRIPT_WEATHER_STATE_CHANGED), OldWeatherState(oldState), NewWeatherState(newState) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t OldWeatherState;
    int32_t NewWeatherState;
};

// One entity came within a distance of another.
class CEventEntityInRange final : public CEvent2Entities {
public:
    static constexpr uint32_t kClassId = 0xEDDB5003u;
    CEventEntityInRange(int32_t entity1 = 0, int32_t entity2 = 0, float distance = 0.0f)
        : CEvent2Entities(EVENT_SCRIPT_ENTITY_IN_RANGE, entity1, entity2), Distance(distance) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    float Distance;
};

// Goods were traded at a marketplace (the event's entity).
class CEventGoodsTraded final : public CEvent1Entity {
public:
    static constexpr uint32_t kClassId = 0x90CC5403u;
    CEventGoodsTraded(int32_t marketplace = 0, int32_t sellGood = 0, int32_t buyGood = 0, float buyAmount = 0.0f,
                      float sellAmount = 0.0f)
        : CEvent1Entity(EVENT_SCRIPT_GOODS_TRADED, marketplace),
          SellResource(sellGood),
          BuyResource(buyGood),
          BuyAmount(buyAmount),
          SellAmount(sellAmount) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t SellResource;
    int32_t BuyResource;
    float BuyAmount;
    float SellAmount;
};

}  // namespace EGL
