/*
 * Collects copies of orders and keeps one state that sums up the strongest priority accepted so
 * far, which decides whether further orders get in. Exclusive outranks preferred and preferred
 * outranks ordinary, and Add moves the state only upwards in that ranking. The queue owns its
 * copies and deletes them when it is cleared, read over or destroyed.
 */
#include "EGameLogic/Fight/MilEventQueue.h"

#include "EGameLogic/Events/QueuedEvents.h"
#include "TwLib/Errors/Exception.h"
#include "EGameLogic/Core/TurnSource.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

CMilEventQueue::~CMilEventQueue() { Clear(); }

bool CMilEventQueue::Add(const CQueuedEvent& event, int32_t priority) {
    // Never hold more orders than a saved queue may: the save would not load.
    if (m_Events.size() >= kMaxStoredEvents) return false;
    int32_t state = QueueState;
    // The state numbers do not follow the ranking (preferred is 1, ordinary is 2), so the cases
    // are spelled out instead of compared. A priority outside the three leaves the state as it is,
    // yet the order is still stored.
    switch (QueueState) {
    case StateEmpty:
        if (priority == PriorityExclusive) state = StateClosed;
        else if (priority == PriorityPreferred) state = StatePreferred;
        else if (priority == PriorityOrdinary) state = StateOrdinary;
        break;
    case StateOrdinary:
        if (priority == PriorityExclusive) state = StateClosed;
        else if (priority == PriorityPreferred) state = StatePreferred;
        break;
    case StatePreferred:
        if (priority == PriorityExclusive) state = StateClosed;
        break;
    // A closed queue, like any unknown state, refuses the order before anything is changed.
    default:
        return false;
    }
    QueueState = state;
    CQueuedEvent* copy = event.Clone();
    // Marked on the copy only; the caller's event is const and keeps its own flag.
    copy->ProcessingFlag = 2;
    m_Events.push_back(copy);
    return true;
}

void CMilEventQueue::Clear() {
    for (CQueuedEvent* event : m_Events) delete event;
    m_Events.clear();
    QueueState = StateEmpty;
}

void CMilEventQueue::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMilEventQueue, QueueState), "QueueState", 0);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("Events", static_cast<uint32_t>(m_Events.size()), 0);
    if (serializer->IsReading()) {
        if (count > kMaxStoredEvents) {
            Tw::ThrowFormattedError("%u queued orders, at most %u are allowed", count, kMaxStoredEvents);
        }
        // Clear would not do here: it would put StateEmpty over the QueueState just read through
        // the table.
        for (CQueuedEvent* event : m_Events) delete event;
        m_Events.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::IObject* object = serializer->ReadNewObject("Item", 0);
            if (object == nullptr) continue;
            auto* event = dynamic_cast<CQueuedEvent*>(object);
            if (event == nullptr) {
                const uint32_t classId = object->GetClassIdentifier();
                delete object;
                Tw::ThrowFormattedError("A queued order of class 0x%08x is no queued event", classId);
            }
            m_Events.push_back(event);
        }
    } else {
        for (CQueuedEvent* event : m_Events) serializer->WriteObject(event, "Item", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
