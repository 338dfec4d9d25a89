#pragma once
// The three sections of an AI player: the CEO (economy), the Director
// (territory claims) and the General (military).  Each owns a task pool
// that it runs in its turn while its player is active; the General also
// keeps the player's military bookkeeping, which it updates every turn of
// its own, active or not.

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "AI/Military/GatesOnPath.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Players/GeneralEscorts.h"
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
    // The section's tasks for the player, made by the class factory by name
    // and added in the section's order; a name the factory does not know is
    // passed over.
    virtual void CreateTasks(int32_t /*player*/) {}

    TS::CTaskPool& GetTasks() { return m_Tasks; }

protected:
    virtual void OnReset() {}
    // "Tasks": the pool, first in every section's stored form.
    void SerializeTasks(Tw::ISerializer* serializer);
    // Adds a task of each registered class name, in order.
    void AddTasksByName(int32_t player, std::initializer_list<const char*> names);

    TS::CTaskPool m_Tasks;
};

class CCEO : public CSection {
public:
    void CreateTasks(int32_t player) override;
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
};

// The Director keeps the player's claim requests, first in, first out; the
// claim task takes them from the front.
class CDirector : public CSection {
public:
    void CreateTasks(int32_t player) override;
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
    void CreateTasks(int32_t player) override;

    CMilitaryForces& GetForces() { return m_Forces; }
    // Moves free units of the kind (Visible ones of army 0 first, then of
    // the defend army) to the army: at most `maximum`, and only when at
    // least `minimum` are free after the reserve (with reserves, facts FMDS
    // for melee and FMDB for ranged battalions); `keep` is added to the
    // army's minimum of the kind.  Too few free units set the threat level
    // DFTL to 8 at once.  False then, and for an army outside 0 to 31.
    bool AddUnitsToArmy(CAIPlayer& player, int32_t army, uint32_t kind, int32_t minimum, int32_t maximum,
                        int32_t keep, bool reserves);
    // The attack plan of the army among the plans the General keeps, or
    // null.
    SAttackPlan* FindAttackPlanRecord(int32_t army) { return m_Forces.FindAttackPlan(army); }
    // The engine packed into its cart, which stays in the engine's army (see
    // CMilitaryForces::ReturnEngineToCart); 0 for none.
    uint32_t ReturnEngineToCart(int32_t engine) { return m_Forces.ReturnEngineToCart(engine); }
    void SetPlayerID(int32_t player) { m_Forces.SetPlayerID(player); }

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 4; }

    // --- the battle services, for this section's player --------------------------------
    // What the unit type can attack; made on first request and kept.  None
    // for type 0 or an unknown type.
    const CAttackCapability* GetAttackCapability(uint32_t unitType) { return m_Capabilities.Get(unitType); }
    // Target candidates of hostile units around the centre (see
    // FindUnitTargets in TargetSearch.h).
    bool FindUnitTargets(const EGL::C2DVector& centre, float factor, uint32_t primaryTarget, CTargetList& list,
                         uint32_t preferred, uint32_t other);
    // Target candidates of the access categories around the centre that
    // the unit type (when not 0) can attack.
    bool FindBuildingTargets(CTargetList& list, const EGL::C2DVector& centre, float radius, uint32_t unitType,
                             uint32_t accessMask, uint32_t primaryTarget, uint32_t preferred, uint32_t other);
    // The wall gates on this player's way (see GatesOnPath.h).
    bool FindGatesOnPath(std::vector<SGateOnPath>& gates, const EGL::C2DVector& from, const EGL::C2DVector& to,
                         int32_t unitSize) {
        return EAI::FindGatesOnPath(m_Forces.GetPlayerID(), gates, from, to, unitSize);
    }
    // Escort goals for the army's idle support units (see GeneralEscorts.h).
    void AssignAmmunitionCarts(int32_t army) { EAI::AssignAmmunitionCarts(m_Forces, army); }
    void AssignSiegeEscorts(int32_t army) { EAI::AssignSiegeEscorts(m_Forces, army); }
    void AssignCatapultCrews(int32_t army) { EAI::AssignCatapultCrews(m_Forces, army); }

protected:
    // Every unit record drops its goal, leaves its army and is destroyed.
    void OnReset() override { m_Forces.GetUnitManager().Clear(); }

private:
    CMilitaryForces m_Forces;
    CAttackCapabilities m_Capabilities;  // not stored
};

}  // namespace EAI
