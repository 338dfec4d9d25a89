#pragma once
// The battle goals: what an army does around the hot spot of its attack
// plan.  The attack-plan goal makes one by the plan's battle kind, asks its
// FindTargets in each battle turn and updates it only when targets were
// found.  A battle goal never ends by itself (DoProcess answers 1); its
// HaveTarget flag, the answer of GetEndCondition, says whether the last
// update engaged targets.
//
// - CGoalArmyWipeOutBuildings breaks into a settlement: rams, siege towers
//   and catapults go for gates, walls and buildings as far as the way to
//   the plan's target is barred by hostile gates; soldiers follow.
// - CGoalArmyHuntUnits sends every soldier after the plan's target unit or
//   the nearest enemy units.
// - CGoalArmyRaid attacks what lies inside the plan's area.
//
// The hot spot is the current one of the attack-plan goal that runs the
// army's attack; without one, the hot spot FindTargets last got (it is not
// stored).

#include <cstdint>
#include <vector>

#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Military/TargetClassification.h"
#include "AI/Military/TargetSearch.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

class CGeneral;


// What the three battle goals share: the plan, the hot spot and the flag.
class CGoalArmyBattleGoal : public CGoalArmyBattleBase {
public:
    using CGoalArmyBattleBase::CGoalArmyBattleBase;

    uint32_t GetSerializationVersion() const override { return 1; }
    int32_t GetEndCondition() const override { return HaveTarget ? 1 : 0; }
    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    void DoTerminate() override {}
    bool CanContinue() override { return true; }
    // Nothing engaged in the last update.
    bool IsIdle() override { return !HaveTarget; }

    bool HasTarget() const { return HaveTarget; }
    // The attack-plan goal's current hot spot, else the one FindTargets
    // last got.
    EGL::C2DVector CurrentHotSpot();

protected:
    // The owner's military section, or null.
    CGeneral* FindGeneral();
    // The plan's primary target (0 without a plan).
    uint32_t PrimaryTarget();
    // Whether the attack-plan goal gave the target up (its health did not
    // fall under attack); such targets are dropped from the lists.
    bool IsGivenUp(uint32_t target);
    void DropGivenUpTargets(CTargetList& list);
    // Gives the unit an attack on the target unless it already attacks.
    void KeepAttacking(CMilitaryUnitInfo& unit, uint32_t target, bool explicitAttack);

    bool HaveTarget = false;
    EGL::C2DVector m_HotSpot;
};

class CGoalArmyWipeOutBuildings : public CGoalArmyBattleGoal {
public:
    static constexpr uint32_t kClassId = 0xABD6EE45;
    // Searches reach this far around a hot spot that lies in a sector for
    // unit size 3, else only kNarrowSearchRadius.
    static constexpr float kOpenSearchRadius = 5250.0f;
    static constexpr float kNarrowSearchRadius = 1500.0f;
    static constexpr float kSiegeAttackRadius = 5700.0f;
    static constexpr float kSoldierAttackRadius = 5400.0f;

    explicit CGoalArmyWipeOutBuildings(int32_t owner = 0, uint32_t army = 0) : CGoalArmyBattleGoal(owner, army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The battle base's block, "IsAttackingTargets", "HaveTarget".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoProcess(int32_t turn) override;
    bool FindTargets(const EGL::C2DVector& hotSpot) override;
    // Also busy while a unit of the army has a goal other than escorting.
    bool IsIdle() override;
    void GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t unitKind, uint32_t blocked) override;

    // The way to the plan's target as last measured, and whether only
    // soldiers found targets in the last update.
    const SBattleTargetState& GetWayState() const { return m_Way; }
    // How far the last FindTargets searched.
    float GetLastSearchRadius() const { return m_LastSearchRadius; }

protected:
    bool IsAttackingTargets = false;  // stored, not used

private:
    void UpdateWayFlags();
    // The engines of the class go for the targets found for them; true when
    // one attacks (or a manned tower stands at its wall).
    bool SiegeEnginesAttack(CGeneral& general, uint32_t unitKind, const STargetMasks& masks, bool allTargets,
                            bool eachTargetOnce, bool explicitAttack);
    bool SoldiersAttack(CGeneral& general, const STargetMasks& masks);
    void MountSiegeTowers();
    void BalanceAmmunition();
    // The army's idle siege engines whose class found nothing walk back to
    // the attack's last safe spot.
    void SendIdleSiegeEnginesBack();

    SBattleTargetState m_Way;
    float m_LastSearchRadius = 0.0f;
};

class CGoalArmyHuntUnits : public CGoalArmyBattleGoal {
public:
    static constexpr uint32_t kClassId = 0xE386E675;
    // A soldier without a target from the search looks this far himself.
    static constexpr float kOwnSearchRadius = 2500.0f;

    explicit CGoalArmyHuntUnits(int32_t owner = 0, uint32_t army = 0) : CGoalArmyBattleGoal(owner, army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The battle base's block, "HaveTarget".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoProcess(int32_t turn) override;
    bool FindTargets(const EGL::C2DVector& hotSpot) override;
    // A hunt searches with every class: it sets no masks.
    void GetTargetMasks(uint32_t& /*preferred*/, uint32_t& /*other*/, uint32_t /*unitKind*/,
                        uint32_t /*blocked*/) override {}
};

class CGoalArmyRaid : public CGoalArmyBattleGoal {
public:
    static constexpr uint32_t kClassId = 0x0CA193D5;

    explicit CGoalArmyRaid(int32_t owner = 0, uint32_t army = 0) : CGoalArmyBattleGoal(owner, army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The battle base's block, "HaveTarget", then the collection "Walls".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Fails without a valid area; notes the owner's city wall segments
    // within the area's radius of its centre.
    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    bool FindTargets(const EGL::C2DVector& hotSpot) override;
    // The area still has valid spots.
    bool CanContinue() override;
    void GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t unitKind, uint32_t blocked) override;

    const std::vector<int32_t>& GetWalls() const { return Walls; }

protected:
    std::vector<int32_t> Walls;

private:
    // The unit kinds of the army's visible soldiers.
    uint32_t SoldierKinds();
};

}  // namespace EAI
