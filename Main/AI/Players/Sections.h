#pragma once
// The three sections of an AI player: the CEO (economy), the Director
// (territory claims) and the General (military).  Each owns a task pool
// that it runs in its turn while its player is active; the General also
// keeps the player's military bookkeeping, which it updates every turn of
// its own, active or not.

#include <cstdint>
#include <deque>

#include "AI/Military/MilitaryForces.h"
#include "AI/Tasks/TaskPool.h"
#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

class CAIPlayer;

// A request to claim a territory: which one, and where the outpost that
// claims it is to stand.
struct SClaimData {
    int32_t TerritoryID = 0;
    EGL::C2DVector OutpostPosition;
    float OutpostOrientation = 0.0f;
    uint32_t Flags = 0;

    // "TerritoryID", "Flags", "OutpostPosition", "OutpostOrientation".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static constexpr uint32_t kSerializationVersion = 1;
};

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

// The Director keeps the player's claim requests, first in, first out; the
// claim task takes them from the front.
class CDirector : public CSection {
public:
    // Whether the territory is in the player's claimable-territory list.
    // Territory 0 stands for the best listed territory the player's knight
    // can reach, which is written back.
    bool IsClaimable(const CAIPlayer& player, int32_t& territory) const;
    // The territory is claimable and the player can pay for the outpost of
    // the map's climate zone where it would stand; the claim then gets the
    // outpost placement the AI knows for the territory (it keeps its own
    // when there is none).
    bool CanClaim(const CAIPlayer& player, SClaimData& claim) const;
    // Queues the claim when it can be made; otherwise the script hears
    // "GameCallback_AIOnClaimFailed" (player, territory).
    bool Claim(const CAIPlayer& player, SClaimData& claim);
    // The first queued claim whose territory is still claimable; the claims
    // before it are dropped.  False when the queue runs empty.
    bool PopNextClaim(const CAIPlayer& player, SClaimData& out);

    const std::deque<SClaimData>& GetClaims() const { return m_Claims; }

    // The tasks, then "ClaimDataFiFo".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 2; }

private:
    std::deque<SClaimData> m_Claims;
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
