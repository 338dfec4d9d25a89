#pragma once
// The events between players that go to the script trigger system: a
// change of diplomacy and a paid tribute, each naming the player it comes
// from and the player it concerns; the script triggers' "Event" functions
// read them through their field interfaces.  Their stored forms come with
// the event families.

#include <cstdint>

#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "TwLib/Events/Event.h"

namespace EGL {

enum EPlayerEventId : uint32_t {
    LOGIC_EVENT_DIPLOMACY_CHANGED = 0x19002,
    LOGIC_EVENT_TRIBUTE_PAID = 0x19003,
};

// Answers the source and the target player (both, also in its subclasses).
class CEventSourceTargetPlayerID : public Tw::CEvent, public IEventSourcePlayerID, public IEventTargetPlayerID {
public:
    static constexpr uint32_t kClassId = 0x7EC9E7E3u;
    CEventSourceTargetPlayerID(uint32_t eventId = 0, int32_t source = 0, int32_t target = 0)
        : Tw::CEvent(eventId), SourcePlayerID(source), TargetPlayerID(target) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == IEventSourcePlayerID::kInterfaceId) return static_cast<IEventSourcePlayerID*>(this);
        if (interfaceId == IEventTargetPlayerID::kInterfaceId) return static_cast<IEventTargetPlayerID*>(this);
        return nullptr;
    }
    int32_t GetSourcePlayerID() const override { return SourcePlayerID; }
    int32_t GetTargetPlayerID() const override { return TargetPlayerID; }

    int32_t SourcePlayerID;
    int32_t TargetPlayerID;
};

// The source player's view of the target player became DiplomacyState.
class CEventDiplomacyChanged : public CEventSourceTargetPlayerID, public IEventDiplomacyState {
public:
    static constexpr uint32_t kClassId = 0x8CAF40C3u;
    CEventDiplomacyChanged(int32_t source = 0, int32_t target = 0, int32_t state = 0)
        : CEventSourceTargetPlayerID(LOGIC_EVENT_DIPLOMACY_CHANGED, source, target), DiplomacyState(state) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == IEventDiplomacyState::kInterfaceId) return static_cast<IEventDiplomacyState*>(this);
        return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
    }
    int32_t GetDiplomacyState() const override { return DiplomacyState; }

    int32_t DiplomacyState;
};

// The source player paid the tribute to the target player.
class CEventTributePaid : public CEventSourceTargetPlayerID, public IEventTributeUniqueID {
public:
    static constexpr uint32_t kClassId = 0x6116B233u;
    CEventTributePaid(int32_t source = 0, int32_t target = 0, int32_t tribute = 0)
        : CEventSourceTargetPlayerID(LOGIC_EVENT_TRIBUTE_PAID, source, target), TributeUniqueID(tribute) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == IEventTributeUniqueID::kInterfaceId) return static_cast<IEventTributeUniqueID*>(this);
        return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
    }
    int32_t GetTributeUniqueID() const override { return TributeUniqueID; }

    int32_t TributeUniqueID;
};

}  // namespace EGL
