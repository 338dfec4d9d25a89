#pragma once
// Entity events about goods: luxury goods, the good a settler carries,
// amounts handed over and cancelled reservations.

#include <cstdint>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class CEventLuxuryGoodState : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xBDCA0F7Du);

public:
    CEventLuxuryGoodState(uint32_t eventId = 0, int32_t index = 0, int32_t state = 0)
        : Tw::CEvent(eventId), LuxuryGoodIndex(index), State(state) {}

    int32_t LuxuryGoodIndex;
    int32_t State;
};

// A query: the sender sets EndTurn to 0, the receiver writes the turn at
// which the luxury good runs out.
class CEventGetLuxuryGoodEndTurn : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3B8648ADu);

public:
    CEventGetLuxuryGoodEndTurn(uint32_t eventId = 0, int32_t index = 0)
        : Tw::CEvent(eventId), LuxuryGoodIndex(index) {}

    int32_t LuxuryGoodIndex;
    int32_t EndTurn = 0;
};

// Answers the identifier of Tw::CEvent.
class CEventCarriedGoodStatus : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEventCarriedGoodStatus(uint32_t eventId = 0, uint32_t goodType = 0, int32_t amount = 0, int32_t hand = 0,
                            bool saveCurrentlyCarried = false)
        : Tw::CEvent(eventId),
          GoodType(goodType),
          Amount(amount),
          CarryingHand(hand),
          SaveCurrentlyCarriedGood(saveCurrentlyCarried) {}

    uint32_t GoodType;
    int32_t Amount;
    int32_t CarryingHand;
    bool SaveCurrentlyCarriedGood;
};

// Answers the identifier of Tw::CEvent.
class CEventGoodAmount : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEventGoodAmount(uint32_t eventId = 0, CGoodAmount amount = CGoodAmount()) : Tw::CEvent(eventId), GoodAmount(amount) {}

    CGoodAmount GoodAmount;
};

class CEventEntityIDAndGoodAmount : public CEvent1Entity {
    EGL_SERIALIZABLE_EVENT_CLASS(0xDD889505u);

public:
    CEventEntityIDAndGoodAmount(uint32_t eventId = 0, int32_t entityId = 0, CGoodAmount amount = CGoodAmount())
        : CEvent1Entity(eventId, entityId), GoodAmount(amount) {}

    CGoodAmount GoodAmount;
};

// ReservationToken: a good type.
class CEventReservationCancelled : public CEvent1Entity {
    EGL_SERIALIZABLE_EVENT_CLASS(0xBB387145u);

public:
    CEventReservationCancelled(uint32_t eventId = 0, int32_t entityId = 0, uint32_t token = 0)
        : CEvent1Entity(eventId, entityId), ReservationToken(token) {}

    uint32_t ReservationToken;
};

}  // namespace EGL
