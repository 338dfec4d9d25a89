/*
 * Charges elapsed turns to the activity that was running, on two occasions: when a task switches
 * the activity and when a month starts. Both paths end in CountTime, which adds the turns since
 * CurrentTaskStartTurn to the running month and moves that start forward, so no turn is counted
 * twice. The entity handlers only fetch the current turn and month length and pass them on.
 * AttachToEntity has to run before any of them is called.
 */
#include "EGameLogic/Tasks/TaskTimeLogger.h"

#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(EGL::CTaskTimeLogger, CTaskTimeLogger::kClassId);

// More months or values than a file can sensibly hold end the reading.
constexpr uint32_t kLoggerMaxStoredItems = 4096;

uint32_t LoggerCurrentTurn() { return static_cast<uint32_t>(GetLogicTurn()); }

// The month length of the logic's seasons in turns (0 without them).
uint32_t LoggerMonthLength() {
    // A missing or non-positive duration gives 0, which OnEverySecond takes as no months at all. A
    // duration of 120 gives 1200 turns; the cast comes first so that the product is unsigned and
    // cannot overflow as a signed value.
    const CSeasonsHandlerProps* seasons = GetLogicPointers().SeasonsProps;
    if (seasons == nullptr || seasons->MonthDuration <= 0) return 0;
    return static_cast<uint32_t>(seasons->MonthDuration) * 10u;
}

uint32_t LoggerCollection(Tw::ISerializer* serializer, const char* name, uint32_t count) {
    const uint32_t stored = serializer->BeginOfCollection(name, count, 0);
    // Checked before any item is read, so a damaged count cannot start a huge loop: 4096 still
    // passes, 4097 throws. When writing, the count is our own and is not checked.
    if (serializer->IsReading() && stored > kLoggerMaxStoredItems) {
        Tw::ThrowFormattedError("The task time logger's collection \"%s\" holds %u items, at most %u are allowed",
                                name, stored, kLoggerMaxStoredItems);
    }
    return stored;
}

}  // namespace

CTaskTimeLogger::CTaskTimeLogger() { ResetMonths(); }

void CTaskTimeLogger::ResetMonths() {
    for (CMonthLog& month : m_Months) month.fill(0);
}

void CTaskTimeLogger::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskTimeLogger, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTaskTimeLogger, CurrentTask), "CurrentTask", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTaskTimeLogger, CurrentTaskStartTurn),
                                 "CurrentTaskStartTurn", 0);
    });
    table.Serialize(serializer, this);
    if (!serializer->IsReading()) {
        // Writes three collections of sixteen values inside one outer collection; the reading
        // below expects the same nesting.
        LoggerCollection(serializer, "LoggedMonths", kMonthCount);
        for (CMonthLog& month : m_Months) {
            LoggerCollection(serializer, "MonthLog", kLogTypeCount);
            for (uint32_t& turns : month) serializer->SerializeUInt32(turns, "Turns", 0);
            serializer->EndOfCollection();
        }
        serializer->EndOfCollection();
        return;
    }
    // Everything stored is read into temporary vectors first, whatever its shape, so that the
    // serializer ends up behind the collection even if the counts do not fit.
    std::vector<std::vector<uint32_t>> months;
    const uint32_t monthCount = LoggerCollection(serializer, "LoggedMonths", 0);
    for (uint32_t m = 0; m < monthCount; ++m) {
        std::vector<uint32_t> values;
        const uint32_t valueCount = LoggerCollection(serializer, "MonthLog", 0);
        for (uint32_t v = 0; v < valueCount; ++v) {
            uint32_t turns = 0;
            serializer->SerializeUInt32(turns, "Turns", 0);
            values.push_back(turns);
        }
        serializer->EndOfCollection();
        months.push_back(std::move(values));
    }
    serializer->EndOfCollection();
    // All or nothing: three months of which one has 15 values leave every count at zero, not just
    // those of that month.
    bool intact = months.size() == kMonthCount;
    for (const auto& values : months) intact = intact && values.size() == kLogTypeCount;
    ResetMonths();
    if (intact) {
        for (uint32_t m = 0; m < kMonthCount; ++m) std::copy(months[m].begin(), months[m].end(), m_Months[m].begin());
    }
    // CurrentTask indexes the counts: a damaged save must not move it out.
    if (CurrentTask < 0 || CurrentTask >= static_cast<int32_t>(kLogTypeCount)) CurrentTask = 0;
}

// The ID is kept even when no entity is found, but then no handler is registered and nothing is
// counted.
void CTaskTimeLogger::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddTaskHandler(TASK_START_LOGGING, NewHandler<CTaskArgs>(this, &CTaskTimeLogger::HandleTaskStartLogging));
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND,
                            NewHandler<Tw::CEvent>(this, &CTaskTimeLogger::HandleEventEverySecond));
}

void CTaskTimeLogger::CountTime(uint32_t turn) {
    // CurrentTask is a public member, so its range is checked again before it is used as an index.
    const uint32_t index = CurrentTask >= 0 && CurrentTask < static_cast<int32_t>(kLogTypeCount)
                               ? static_cast<uint32_t>(CurrentTask)
                               : 0;
    // The turn must not lie before the start turn, as the unsigned difference would become huge.
    // With start 100 and turn 130, 30 turns are added and the next count begins at 130.
    m_Months[0][index] += turn - CurrentTaskStartTurn;
    CurrentTaskStartTurn = turn;
}

void CTaskTimeLogger::StartLogging(uint32_t logType, uint32_t turn) {
    // Has to come before the switch, or the turns already spent would go to the new activity. A
    // log type of 16 or more is counted as type 0.
    CountTime(turn);
    CurrentTask = logType < kLogTypeCount ? static_cast<int32_t>(logType) : 0;
}

// A call in the first ten turns of a month counts as its start: with a length of 1200, turns 1200
// to 1209 pass and 1210 does not. Two calls within those ten turns would shift twice. On an early
// return the turns stay uncounted until the next CountTime.
void CTaskTimeLogger::OnEverySecond(uint32_t turn, uint32_t monthLength) {
    // Without a month length there is no month start to find.
    if (monthLength == 0 || turn % monthLength >= 10) return;
    // Closes the old month before it moves; the activity then goes on in the new month from this
    // turn.
    CountTime(turn);
    // Oldest first: copying the running month down before this line would put it in both older
    // places. Logs A, B, C become empty, A, B, and C is dropped.
    m_Months[2] = m_Months[1];
    m_Months[1] = m_Months[0];
    m_Months[0].fill(0);
}

void CTaskTimeLogger::HandleTaskStartLogging(CTaskArgsTaskLogEntry& task) {
    StartLogging(task.LoggerTaskType, LoggerCurrentTurn());
}

void CTaskTimeLogger::HandleEventEverySecond(Tw::CEvent& /*event*/) {
    OnEverySecond(LoggerCurrentTurn(), LoggerMonthLength());
}

}  // namespace EGL
