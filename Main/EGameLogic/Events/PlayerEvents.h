#pragma once
// The events between players that go to the script trigger system: a
// change of diplomacy and a paid tribute, each naming the player it comes
// from and the player it concerns.  Scripts read the fields through the
// field interfaces: both players through the base, the state or the
// tribute through the class itself.

#include <cstdint>

#include "EGameLogic/Events/EventClass.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "TwLib/Events/Event.h"

namespace EGL {

enum EPlayerEventId : uint32_t {
    LOGIC_EVENT_DIPLOMACY_CHANGED = 0x19002,
    LOGIC_EVENT_TRIBUTE_PAID = 0x19003,
};

class CEventSourceTargetPlayerID : public Tw::CEvent, public IEventSourcePlayerID, public IEventTargetPlayerID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x7EC9E7E3u);

public:
    CEventSourceTargetPlayerID(uint32_t eventId = 0, int32_t source = 0, int32_t target = 0)
        : Tw::CEvent(eventId), SourcePlayerID(source), TargetPlayerID(target) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetSourcePlayerID() const override { return SourcePlayerID; }
    int32_t GetTargetPlayerID() const override { return TargetPlayerID; }

    int32_t SourcePlayerID;
    int32_t TargetPlayerID;
};

// The source player's view of the target player became DiplomacyState.
class CEventDiplomacyChanged : public CEventSourceTargetPlayerID, public IEventDiplomacyState {
    EGL_SERIALIZABLE_EVENT_CLASS(0x8CAF40C3u);

public:
    CEventDiplomacyChanged(int32_t source = 0, int32_t target = 0, int32_t state = 0)
        : CEventSourceTargetPlayerID(LOGIC_EVENT_DIPLOMACY_CHANGED, source, target), DiplomacyState(state) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetDiplomacyState() const override { return DiplomacyState; }

    int32_t DiplomacyState;
};

// The source player paid the tribute to the target player.
class CEventTributePaid : public CEventSourceTargetPlayerID, public IEventTributeUniqueID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x6116B233u);

public:
    CEventTributePaid(int32_t source = 0, int32_t target = 0, int32_t tribute = 0)
        : CEventSourceTargetPlayerID(LOGIC_EVENT_TRIBUTE_PAID, source, target), TributeUniqueID(tribute) {}
    void* CastToIdentifier(uint32_t interfaceId) override;
    int32_t GetTributeUniqueID() const override { return TributeUniqueID; }

    int32_t TributeUniqueID;
};

}  // namespace EGL
