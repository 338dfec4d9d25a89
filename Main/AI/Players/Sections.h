#pragma once
// The three sections of an AI player: the CEO (economy), the Director
// (territory claims) and the General (military).  Each owns a task pool
// that it runs in its turn while its player is active; the General also
// keeps the player's military bookkeeping, which it updates every turn of
// its own, active or not.

#include <cstdint>

#include "AI/Military/MilitaryForces.h"
#include "AI/Tasks/TaskPool.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

class CAIPlayer;

class CSection {
public:
    virtual ~CSection() = default;

    // One turn of the section.  The CEO and the Director run their tasks
    // only while the player is active.
    virtual void ExecuteTurn(CAIPlayer& player, int32_t turn);
    // Empties the pool (each task hears of its removal), then the section
    // forgets what else it holds.
    void Reset();

    TS::CTaskPool& GetTasks() { return m_Tasks; }

protected:
    virtual void OnReset() {}
    // "Tasks": the pool, first in every section's stored form.
    void SerializeTasks(Tw::ISerializer* serializer);

    TS::CTaskPool m_Tasks;
};

class CCEO : public CSection {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
};

class CDirector : public CSection {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 2; }
};

class CGeneral : public CSection {
public:
    // The General's turn: pending spawned units are registered; for an
    // active player a missing threat analysis resets the threat level,
    // armies touched or reserved but unused are disbanded, the tasks run;
    // then every unit's goal is updated.
    void ExecuteTurn(CAIPlayer& player, int32_t turn) override;

    CMilitaryForces& GetForces() { return m_Forces; }
    void SetPlayerID(int32_t player) { m_Forces.SetPlayerID(player); }

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 4; }

protected:
    // Every unit record drops its goal, leaves its army and is destroyed.
    void OnReset() override { m_Forces.GetUnitManager().Clear(); }

private:
    CMilitaryForces m_Forces;
};

}  // namespace EAI
