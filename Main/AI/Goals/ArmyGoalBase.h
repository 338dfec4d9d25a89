#pragma once
// The bases of the goals that act on one army of a computer player: the
// units that the player's unit manager records under one army number.  An
// army goal keeps no member list: each time it acts it asks the unit
// manager for the army's units of the kinds it needs, so units that died,
// changed army or joined since the last turn are seen at once.
//
// EAI::CGoalArmyBattleBase adds the battle interface that an attack plan
// drives and the operations the battle goals share.

#include <cstdint>

#include "AI/Goals/Goal.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/TargetClassification.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

struct SAttackPlan;
class CGoalArmyProcessAttackPlan;

// Unit-kind masks the army goals ask for.
constexpr uint32_t kArmySoldierKinds = 0x3;
constexpr uint32_t kArmyDeployedSiegeKinds = 0x54;
constexpr uint32_t kArmySiegeCartKinds = 0xA8;
constexpr uint32_t kArmySiegeKinds = 0xFC;
constexpr uint32_t kArmyCatapultKinds = 0xC;
constexpr uint32_t kArmyTowerKinds = 0x30;
constexpr uint32_t kArmyRamKinds = 0xC0;
// Every kind (the unit manager's "any kind" mask).
constexpr uint32_t kArmyAllKinds = 0xFFFFFFFFu;

// The unit records of the player, looked up each time; null without them.
CMilitaryUnitManager* FindArmyUnitManager(int32_t player);
// The player's units of the army of the kinds, in the army's order (hidden
// ones only when asked); empty without unit records.
CMilitaryUnitManager::CUnitList GetArmyUnits(int32_t player, uint32_t army, uint32_t kinds, bool includeHidden);

class CGoalArmyBase : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xF81373A5;

    explicit CGoalArmyBase(int32_t owner = 0, uint32_t army = 0) : CGoal(owner), ArmyID(army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The goal's block, then "ArmyID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t GetArmyID() const { return ArmyID; }
    // For a goal made through the class factory: its owner and army.
    void SetupArmy(int32_t owner, uint32_t army) {
        OwnerID = owner;
        ArmyID = army;
    }

    CMilitaryUnitManager* GetUnitManager() const { return FindArmyUnitManager(OwnerID); }
    CMilitaryUnitManager::CUnitList GetArmyUnits(uint32_t kinds, bool includeHidden = false) const {
        return EAI::GetArmyUnits(OwnerID, ArmyID, kinds, includeHidden);
    }

protected:
    uint32_t ArmyID = 0;
};

class CGoalArmyBattleBase : public CGoalArmyBase {
public:
    static constexpr uint32_t kClassId = 0x6FF90225;

    explicit CGoalArmyBattleBase(int32_t owner = 0, uint32_t army = 0) : CGoalArmyBase(owner, army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The army base's block, then "SiegeEngineMask".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Looks for targets around the position the attack works at; true when
    // the battle has something to do.
    virtual bool FindTargets(const EGL::C2DVector& hotSpot) = 0;
    // False ends the attack for want of ammunition.
    virtual bool CanContinue() = 0;
    // The army has nothing to do at the moment.
    virtual bool IsIdle() = 0;
    // The two target-class masks a unit kind of the army searches with,
    // without the blocked target classes.
    virtual void GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t unitKind, uint32_t blocked) = 0;

    // The army's attack plan: the attack task's record when the owner has
    // the task, else the one queued with the General; null when the owner
    // or the plan is missing.  Looked up at every call: a plan may leave
    // the General's queue or its slot while the goal runs.
    SAttackPlan* GetAttackPlanRecord();
    // The attack-plan goal the attack task runs for the army, or null;
    // looked up at every call like the plan.
    CGoalArmyProcessAttackPlan* GetAttackPlanGoal();
    // Every siege engine and siege cart of the army (visible ones) goes to
    // army 0.
    void ReleaseSupportUnits();

    // GetTargetMasks as one value.
    STargetMasks TargetMasksFor(uint32_t unitKind, uint32_t blocked);
    // What the target tests need of this army: its owner, the plan's
    // primary target, the unit records, and its masks without blocked
    // classes.
    SArmyTargetContext MakeTargetContext();
    // Keeps the targets that at least one visible unit of the army of the
    // kinds may attack.
    void FilterTargetsForClass(CTargetList& list, uint32_t unitKinds);
    bool IsValidTargetForUnit(uint32_t unitKind, uint32_t target, CMilitaryUnitInfo& unit);

    uint32_t GetSiegeEngineMask() const { return SiegeEngineMask; }

protected:
    // Unit-kind bits of the siege engine classes that found targets in the
    // last search.
    uint32_t SiegeEngineMask = 0;
};

}  // namespace EAI
