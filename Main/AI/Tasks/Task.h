#pragma once
// EAI::TS::CTask: one concern of an AI player (claiming territory, building
// by phases, defence, buying troops, attacking, ...) that its section runs
// from a task pool.  The base keeps the owner, the rate mode and the turn of
// the last run, and answers whether an interval has passed; each kind gives
// its name, its run and what it does when it enters or leaves a pool.
//
// Stored as PlayerID (int32), TaskFlags (uint32) and LastDelayTurn (int32);
// the owning AI player and the current turn are looked up again after
// loading.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EAI {

class CAIPlayer;

namespace TS {

class CTask : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x2C8B9C65u;
    // The low two bits of TaskFlags: how much every interval is shortened
    // (mode 0 keeps it, 1 halves it, 2 quarters it, 3 divides it by 8).
    static constexpr uint32_t kRateModeMask = 0x3u;


    CTask() = default;
    explicit CTask(int32_t player, uint32_t rateMode = 0)
        : TaskFlags(rateMode & kRateModeMask), PlayerID(player) {}
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Tw::IObject: every kind answers its own class identifier.
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The task's key in its pool: its class name without namespace.
    virtual const char* GetName() const = 0;
    virtual void Execute(int32_t turn) = 0;
    // Right after the task was put into a pool.
    virtual void OnAdded() {}
    // Before the pool destroys the task.
    virtual void OnRemoved() {}

    // True when more than the interval (shortened by the rate mode, integer
    // division) has passed since LastDelayTurn; a true answer with commit
    // set makes the current turn the last run.
    bool IsTimeToRun(int32_t interval, bool commit);
    void MarkRun() { LastDelayTurn = m_CurrentTurn; }
    // The owning AI player (active or not), looked up once; null while none
    // can be found.
    CAIPlayer* GetAIPlayer();

    uint32_t GetRateMode() const { return TaskFlags & kRateModeMask; }
    void SetRateMode(uint32_t mode) { TaskFlags = (TaskFlags & ~kRateModeMask) | (mode & kRateModeMask); }
    int32_t GetCurrentTurn() const { return m_CurrentTurn; }
    // Set by the pool before each run.
    void SetCurrentTurn(int32_t turn) { m_CurrentTurn = turn; }

    uint32_t TaskFlags = 0;
    int32_t PlayerID = 0;
    int32_t LastDelayTurn = 0;

private:
    CAIPlayer* m_AIPlayer = nullptr;  // not stored
    int32_t m_CurrentTurn = 0;        // not stored
};

}  // namespace TS
}  // namespace EAI
