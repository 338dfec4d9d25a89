#pragma once
// The military tasks of a computer player:
// - CTaskThreatAnalysis (General) weighs the player's strength against that
//   of the other computer players and sets the threat level DFTL;
// - CTaskIdleTroops (General) keeps the free units busy: outpost
//   garrisons, refills, the way home or a stroll to a gate, and the defend
//   army with its gathering point;
// - CTaskDefend (CEO) starts the wall defence while hostile armies
//   threaten.
//
// Stored after the task base: nothing for the threat analysis,
// "DefendCurrentGoal" for the idle troops and "DefendGoalSlot" for the
// defend task (each a goal slot).

#include <cstdint>
#include <vector>

#include "AI/Goals/GoalSlot.h"
#include "AI/Tasks/Task.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

class CAIPlayer;
class CMilitaryUnitInfo;

// The General's choice of a garrison for a building: of the Visible ranged
// battalions in army 0, the one nearest its entrance (the earliest of
// equals) joins army 1 and mounts it.  False when the building does not
// exist, army 0 holds no such battalion, or its leader cannot enter now.
bool MountWithFreeRangedUnit(CAIPlayer& ai, uint32_t building);

class CTaskThreatAnalysis final : public TS::CTask {
public:
    static constexpr uint32_t kClassId = 0x3A4C71E5u;
    static constexpr int32_t kInterval = 60;
    static constexpr int32_t kThreatened = 8;
    static constexpr int32_t kSafe = 6;

    CTaskThreatAnalysis() = default;
    explicit CTaskThreatAnalysis(int32_t player, uint32_t rateMode = 0) : CTask(player, rateMode) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskThreatAnalysis"; }
    // Every 60 turns (by the rate mode): FTIA times the friends' strength
    // plus the own strength, less FEAR times the foes' strength and half of
    // it for the others; below 0 sets DFTL to 8, else to 6.  Only players
    // with a computer player count.
    void Execute(int32_t turn) override;

    // The score of the last run.
    float GetLastScore() const { return m_LastScore; }

private:
    float m_LastScore = 0.0f;  // not stored
};

class CTaskIdleTroops final : public TS::CTask {
public:
    static constexpr uint32_t kClassId = 0x3A4C71F5u;
    // The name of the random source of the strolls to a gate.
    static constexpr const char* kRandomCaller = "void __thiscall EAI::CTaskIdleTroops::HandleReserveArmy(void)";
    // A leader idle at home for this many turns may take a stroll ...
    static constexpr int32_t kIdleTurns = 201;
    // ... when the upper 16 bits of a draw are below this (about 1 in 10).
    static constexpr uint32_t kStrollChance = 0x1999;
    // A unit this near its destination or nearer is not sent.
    static constexpr float kNearEnough = 1000.0f;
    // With fewer gates than this at home, the city buildings count too.
    static constexpr size_t kEnoughGates = 4;
    static constexpr const char* kNeedsSwordsmenCallback = "GameCallback_AIDefendArmyNeedsSwordmen";
    static constexpr const char* kNeedsBowmenCallback = "GameCallback_AIDefendArmyNeedsBowmen";

    CTaskIdleTroops() = default;
    explicit CTaskIdleTroops(int32_t player, uint32_t rateMode = 0) : CTask(player, rateMode) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    const char* GetName() const override { return "CTaskIdleTroops"; }
    // Outpost garrisons, the free units, the defend army; every call.
    void Execute(int32_t turn) override;
    // The defend army's goal ends with the task.
    void OnRemoved() override { DefendCurrentGoal.Reset(); }

    // The units of army 1 mount the outposts that need a garrison and leave
    // those that no longer do; a free ammunition cart serves ballistas that
    // run short.
    void HandleOutposts(CAIPlayer& ai);
    // Each able free unit: refills, the way home, a stroll to a gate, and a
    // siege engine packed into its cart.
    void HandleReserveArmy(CAIPlayer& ai, int32_t turn);
    // Fills the defend army from the free units and sends it to the
    // gathering point.
    void HandleDefendArmy(CAIPlayer& ai, int32_t turn);

    // Whether the player's outpost needs a garrison: it stands in a
    // territory the player does not own or next to one another player owns.
    // None where the AI knows no territory.
    static bool NeedsGarrison(int32_t player, uint32_t outpost);
    // The home position, or the entrance of the own outpost nearest the
    // highest-ranked army (threatening armies first) that stands outside its
    // own player's home territory, among the outposts nearer to it than the
    // home.
    static EGL::C2DVector FindGatheringPoint(CAIPlayer& ai);

    CGoalSlot& GetDefendGoalSlot() { return DefendCurrentGoal; }

private:
    CGoalSlot DefendCurrentGoal;
};

class CTaskDefend final : public TS::CTask {
public:
    static constexpr uint32_t kClassId = 0x3A4C7205u;
    // The wall defence goal, made through the class factory; without it the
    // task starts nothing.
    static constexpr uint32_t kDefendGoalClassId = 0xDD729585u;

    CTaskDefend() = default;
    explicit CTaskDefend(int32_t player, uint32_t rateMode = 0) : CTask(player, rateMode) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    const char* GetName() const override { return "CTaskDefend"; }
    // A running defence is updated; otherwise one starts when an army
    // threatens.
    void Execute(int32_t turn) override;
    void OnRemoved() override { DefendGoalSlot.Reset(); }

    CGoalSlot& GetDefendGoalSlot() { return DefendGoalSlot; }

private:
    CGoalSlot DefendGoalSlot;
};

}  // namespace EAI
