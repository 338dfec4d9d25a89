#pragma once
// Tw::CEvent: a small serializable object carrying an event id (a group in
// bits 12 and up, an index in bits 0 to 11), handed to a receiver that runs
// the handlers registered for the id.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace Tw {

class CMemberTable;

// Event-id groups.
constexpr uint32_t kEventGroupInput = 0x1;
constexpr uint32_t kEventGroupEntity = 0x20;
constexpr uint32_t kEventGroupNet = 0x21;
constexpr uint32_t kEventGroupFeedback = 0x23;
constexpr uint32_t kEventGroupQueued = 0x30;
constexpr uint32_t GetEventGroup(uint32_t eventId) { return eventId >> 12; }
constexpr uint32_t GetEventIndex(uint32_t eventId) { return eventId & 0xFFF; }

class CEvent : public IObject {
public:
    static constexpr uint32_t kClassId = 0x472E2780;

    CEvent() = default;
    explicit CEvent(uint32_t eventId) : m_EventId(eventId) {}

    uint32_t GetEventId() const { return m_EventId; }
    void SetEventId(uint32_t eventId) { m_EventId = eventId; }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return SerializationVersionOne(); }
    void Serialize(ISerializer* serializer, uint32_t version) override;

    static CMemberTable& MemberTable();

protected:
    uint32_t m_EventId = 0;  // "EventType"
};

// The one-operation interface through which events are posted for dispatch.
class IPostEvent {
public:
    virtual ~IPostEvent() = default;
    virtual void PostEvent(CEvent& event) = 0;
};

}  // namespace Tw
