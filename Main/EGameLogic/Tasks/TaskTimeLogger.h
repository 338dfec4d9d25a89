#pragma once
// EGL::CTaskTimeLogger: a settler's behavior that counts, per month of the
// game, how many turns the settler spent in each of sixteen kinds of
// activity (the log types).  Task lists switch the kind with
// TASK_START_LOGGING; at each month start the counts move down one month.
// Month logs: 0 the running month, 1 the previous one, 2 the one before.

#include <array>
#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgsTaskLogEntry;

class CTaskTimeLogger final : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x2F0A9535u;
    static constexpr uint32_t kLogTypeCount = 16;
    static constexpr uint32_t kMonthCount = 3;
    using CMonthLog = std::array<uint32_t, kLogTypeCount>;

    CTaskTimeLogger();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table (behavior members, CurrentTask, CurrentTaskStartTurn)
    // and the collection "LoggedMonths".  A damaged layout or log type in a
    // file is reset.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    void AttachToEntity(uint32_t entityId) override;

    // Month log r (0 running, 1 previous, 2 before).
    const CMonthLog& GetMonthLog(uint32_t month) const { return m_Months[month < kMonthCount ? month : 0]; }
    int32_t GetCurrentTask() const { return CurrentTask; }

    // The handlers, given the current turn (public for the tests).
    void StartLogging(uint32_t logType, uint32_t turn);
    // monthLength in turns; a month length of 0 counts but never shifts.
    void OnEverySecond(uint32_t turn, uint32_t monthLength);

    int32_t CurrentTask = 0;
    uint32_t CurrentTaskStartTurn = 0;

private:
    void HandleTaskStartLogging(CTaskArgsTaskLogEntry& task);
    void HandleEventEverySecond(Tw::CEvent& event);
    void CountTime(uint32_t turn);
    void ResetMonths();

    std::array<CMonthLog, kMonthCount> m_Months{};
};

}  // namespace EGL
