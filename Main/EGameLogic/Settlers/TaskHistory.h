#pragma once
// EGL::CTaskHistory: the last five things a settler did (carried a good
// somewhere, failed, fled, stood idle), newest first.  Task lists push
// entries with TASK_PUSH_ENTRY_ON_TASK_HISTORY; the settler's own code
// pushes idle entries and marks the newest entry when a move fails.  An idle
// entry takes its idle reason from UpcomingIdleReason, which other code sets
// beforehand.

#include <array>
#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEntity;

class CTaskArgsTaskHistoryEntry;

// One entry: seven 32-bit values.  Failure, FleeReason and IdleReason are 1
// (none) unless said otherwise.
struct STaskHistoryEntry {
    static constexpr uint32_t kIdleTaskType = 32;  // TaskTypeIdle
    static constexpr uint32_t kNone = 1;
    static constexpr uint32_t kFailureNoPath = 2;

    uint32_t TaskType = 1;
    uint32_t GoodType = 0;
    uint32_t DestinationEntityType = 0;
    int32_t Amount = 0;
    uint32_t Failure = kNone;
    uint32_t FleeReason = kNone;
    uint32_t IdleReason = kNone;

    bool operator==(const STaskHistoryEntry& other) const = default;
    // The same activity: equal in everything but the amount.
    bool IsSameTask(const STaskHistoryEntry& other) const;
    bool IsIdle() const { return TaskType == kIdleTaskType; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CTaskHistory : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x9D3D57FDu;
    static constexpr uint32_t kEntryCount = 5;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Registers TASK_PUSH_ENTRY_ON_TASK_HISTORY.
    void AttachToEntity(uint32_t entityId) override;

    // Adds the entry as the newest unless, without force, it repeats the
    // newest activity, is an idle entry whose reason the newest entry already
    // gives, or repeats the activity before an idle newest entry.  Answers
    // whether it was added; UpcomingIdleReason is 1 afterwards either way.
    bool AddEntry(const STaskHistoryEntry& entry, bool force);
    // Entry 0 is the newest; beyond the last, a default entry.
    const STaskHistoryEntry& GetEntry(uint32_t index) const;
    // The newest entry, to be marked (its failure).
    STaskHistoryEntry& GetNewestEntry() { return m_Entries[0]; }

    int32_t UpcomingIdleReason = 1;

private:
    void HandleTaskPushEntry(CTaskArgsTaskHistoryEntry& task);

    std::array<STaskHistoryEntry, kEntryCount> m_Entries{};
};

// An entry in the entity's task history (nothing without one).
void AddTaskHistoryEntry(CEntity* entity, uint32_t taskType, uint32_t goodType, uint32_t destinationType,
                         int32_t amount, bool forced);

}  // namespace EGL
