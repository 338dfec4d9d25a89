/*
 * Keeps a short, fixed-length record of what a unit did and decides which new activities are worth
 * a place in it. Entries come from a task list through HandleTaskPushEntry or from other code
 * through AddTaskHistoryEntry, and both paths end in AddEntry. AddEntry compares the new entry
 * with the two newest ones, shifts the array and uses up UpcomingIdleReason, so that reason has to
 * be set before the idle entry is pushed. Serialize saves the entries by hand as a collection next
 * to the member table.
 */
#include "EGameLogic/Settlers/TaskHistory.h"

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTaskHistory, EGL::CTaskHistory::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kHistoryOptional = Tw::SerializationFlagOptional;

}  // namespace

CTaskHistory* CEntity::GetTaskHistory() { return GetBehavior<CTaskHistory>(); }

// Overwrites the amount in a copy and then uses the defaulted operator==, so a field added to the
// struct takes part by itself. Carrying 3 or 5 of the same good to the same place is the same
// task, but an entry marked with a Failure no longer equals a fresh one.
bool STaskHistoryEntry::IsSameTask(const STaskHistoryEntry& other) const {
    STaskHistoryEntry copy = other;
    copy.Amount = Amount;
    return copy == *this;
}

void STaskHistoryEntry::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = STaskHistoryEntry;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, TaskType), CStaticHistoryTaskTypeID::kIDManagerKey,
                                   "TaskType", kHistoryOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, GoodType), kGoodsIDManagerKey, "GoodType",
                                   kHistoryOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, DestinationEntityType), kEntityTypesIDManagerKey,
                                   "DestinationEntityType", kHistoryOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, Amount), "Amount", kHistoryOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, Failure), CStaticHistoryTaskFailureID::kIDManagerKey,
                                   "Failure", kHistoryOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, FleeReason), CStaticHistoryFleeReasonID::kIDManagerKey,
                                   "FleeReason", kHistoryOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, IdleReason), CStaticHistoryIdleReasonID::kIDManagerKey,
                                   "IdleReason", kHistoryOptional);
    });
    table.Serialize(serializer, this);
}

void CTaskHistory::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddTaskHandler(TASK_PUSH_ENTRY_ON_TASK_HISTORY,
                               NewHandler<CTaskArgs>(this, &CTaskHistory::HandleTaskPushEntry));
    }
}

bool CTaskHistory::AddEntry(const STaskHistoryEntry& entry, bool force) {
    const STaskHistoryEntry& newest = m_Entries[0];
    // An idle entry is judged by UpcomingIdleReason, not by the IdleReason it brings along. The
    // last case handles an interruption: after task A and then idle, a second A is dropped and the
    // idle entry stays newest.
    const bool repeated = entry.IsSameTask(newest) ||
                          (entry.IsIdle() && static_cast<uint32_t>(UpcomingIdleReason) == newest.IdleReason) ||
                          (newest.IsIdle() && entry.IsSameTask(m_Entries[1]));
    const bool added = force || !repeated;
    if (added) {
        // The ranges overlap and move towards the end, so the copy has to run backward; the oldest
        // entry drops out. The entry passed in must not refer to an element of m_Entries, because
        // this shift would change it.
        std::move_backward(m_Entries.begin(), m_Entries.end() - 1, m_Entries.end());
        m_Entries[0] = entry;
        if (entry.IsIdle()) m_Entries[0].IdleReason = static_cast<uint32_t>(UpcomingIdleReason);
    }
    // Reset even when nothing was added or the entry was not idle, so a reason set for one entry
    // cannot stick to a later one.
    UpcomingIdleReason = 1;
    return added;
}

const STaskHistoryEntry& CTaskHistory::GetEntry(uint32_t index) const {
    static const STaskHistoryEntry none;
    return index < kEntryCount ? m_Entries[index] : none;
}

// Amount stays 0 and Failure, FleeReason and IdleReason stay 1, because the task arguments are
// read only for the three types and the force flag.
void CTaskHistory::HandleTaskPushEntry(CTaskArgsTaskHistoryEntry& task) {
    STaskHistoryEntry entry;
    entry.TaskType = task.HistoryTaskType;
    entry.GoodType = task.GoodType;
    entry.DestinationEntityType = task.DestinationEntityType;
    AddEntry(entry, task.AddEvenIfSameCurrent);
}

void CTaskHistory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskHistory, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTaskHistory, UpcomingIdleReason), "UpcomingIdleReason",
                                kHistoryOptional);
    });
    table.Serialize(serializer, this);

    // The entries are not in the member table, so writing and reading must follow the same order
    // of collection, block and entry.
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("TaskHistory", kEntryCount, kHistoryOptional);
        for (STaskHistoryEntry& entry : m_Entries) {
            const uint32_t version = serializer->BeginOfBlock("TaskHistoryEntry", 1, 1, 0);
            entry.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        return;
    }
    // Only a history of exactly five entries is taken; anything else starts
    // over with five default entries.  Entries past the sixth are read and
    // dropped.
    const uint32_t count = serializer->BeginOfCollection("TaskHistory", 0, kHistoryOptional);
    std::vector<STaskHistoryEntry> read;
    for (uint32_t i = 0; i < count; ++i) {
        STaskHistoryEntry entry;
        const uint32_t version = serializer->BeginOfBlock("TaskHistoryEntry", 1, 1, 0);
        entry.Serialize(serializer, version);
        serializer->EndOfBlock();
        // Keeps one entry more than fits, so that a history that is too long can be told from a
        // full one: 5 saved entries give size 5 and are taken, 8 give size 6 and are refused
        // below.
        if (read.size() <= kEntryCount) read.push_back(entry);
    }
    serializer->EndOfCollection();
    // Cleared first, so that a refused history leaves defaults and not the entries the object held
    // before loading.
    m_Entries = {};
    if (read.size() == kEntryCount) std::copy(read.begin(), read.end(), m_Entries.begin());
}

void AddTaskHistoryEntry(CEntity* entity, uint32_t taskType, uint32_t goodType, uint32_t destinationType,
                         int32_t amount, bool forced) {
    // A null entity or one without this behavior is accepted and ignored, so callers need not
    // check first.
    CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr;
    if (history == nullptr) return;
    STaskHistoryEntry entry;
    entry.TaskType = taskType;
    entry.GoodType = goodType;
    entry.DestinationEntityType = destinationType;
    entry.Amount = amount;
    history->AddEntry(entry, forced);
}

}  // namespace EGL
