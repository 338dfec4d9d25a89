#pragma once
// EGL::CMilEventQueue: the military orders a unit keeps to carry out one
// after the other.  It stores its own copies of the orders.  Once an
// exclusive order is queued the queue is closed until it is cleared.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CQueuedEvent;

class CMilEventQueue {
public:
    enum EPriority : int32_t { PriorityOrdinary = 0, PriorityPreferred = 1, PriorityExclusive = 2 };
    enum EState : int32_t { StateEmpty = 0, StatePreferred = 1, StateOrdinary = 2, StateClosed = 3 };
    // The most orders a stored queue may hold.
    static constexpr uint32_t kMaxStoredEvents = 4096;

    CMilEventQueue() = default;
    CMilEventQueue(const CMilEventQueue&) = delete;
    CMilEventQueue& operator=(const CMilEventQueue&) = delete;
    ~CMilEventQueue();

    // Queues a copy of the order (ProcessingFlag 2); false when the queue is
    // closed.  The caller keeps its event.
    bool Add(const CQueuedEvent& event, int32_t priority);
    void Clear();
    void Serialize(Tw::ISerializer* serializer);
    // As a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    const std::vector<CQueuedEvent*>& GetEvents() const { return m_Events; }
    int32_t QueueState = StateEmpty;

private:
    std::vector<CQueuedEvent*> m_Events;
};

}  // namespace EGL
