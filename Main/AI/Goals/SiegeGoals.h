#pragma once
// The goals that deploy and pack an army's siege engines.  An army moves
// its catapults, siege towers and battering rams as carts; before a battle
// the carts are unfolded one after the other and every engine is given a
// battalion to crew it (CGoalArmyReadySiegeEngines runs both steps), and
// before the army moves on the engines are packed again
// (CGoalArmyDisassambleSiegeEngine).  Engines nobody can crew are packed
// and given up to army 0.
//
// Like the other army goals these keep no unit lists: the army's units are
// asked of the owner's unit records whenever a goal acts.

#include <cstdint>

#include "AI/Goals/GoalBatch.h"

namespace EAI {

// The two batches of the siege goals: an army and a mask of unit kinds,
// stored after the batch's block.  A member goal that fails counts as
// completed, so the batch goes on with the next.
class CGoalArmySiegeBatch : public CGoalBatch {
public:
    CGoalArmySiegeBatch(int32_t owner, uint32_t army, uint32_t typeMask)
        : CGoalBatch(owner), ArmyID(army), TypeMask(typeMask) {}

    // The batch's block, then "ArmyID" and "TypeMask".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    int32_t DoSubGoalFinished(int32_t status) override;

    uint32_t GetArmyID() const { return ArmyID; }
    uint32_t GetTypeMask() const { return TypeMask; }

protected:
    uint32_t ArmyID = 0;
    uint32_t TypeMask = 0;
};

// Unfolds the army's carts, then crews the engines; both steps run
// whatever the result of the other.
class CGoalArmyReadySiegeEngines : public CGoalArmySiegeBatch {
public:
    static constexpr uint32_t kClassId = 0xC24D2505;

    explicit CGoalArmyReadySiegeEngines(int32_t owner = 0, uint32_t army = 0, uint32_t typeMask = 0)
        : CGoalArmySiegeBatch(owner, army, typeMask) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    int32_t DoActivate() override;

    // The cart kinds to unfold and the engine kinds to crew for the kinds
    // of the mask: either kind of a pair (engine or cart) selects both.
    static uint32_t CartKindsOf(uint32_t typeMask);
    static uint32_t EngineKindsOf(uint32_t typeMask);
};

// One cart goal per visible cart of the army of the kinds, run one after
// the other; a cart that cannot be unfolded does not stop the others.
class CGoalArmyTransformSiegeCarts : public CGoalArmySiegeBatch {
public:
    static constexpr uint32_t kClassId = 0x3DFCD3B5;

    explicit CGoalArmyTransformSiegeCarts(int32_t owner = 0, uint32_t army = 0, uint32_t typeMask = 0)
        : CGoalArmySiegeBatch(owner, army, typeMask) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    int32_t DoActivate() override;
};

// Sends a battalion of the army to every engine of the kinds that lacks its
// crew.  An engine for which the army has no battalion is packed and given
// up to army 0 at once; the goal ends when every engine is crewed, or after
// kTimeOut turns, when the engines still without crew are packed and given
// up too.
class CGoalArmyManSiegeWeapons : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xAA4F2395;
    static constexpr int64_t kTimeOut = 300;

    explicit CGoalArmyManSiegeWeapons(int32_t owner = 0, uint32_t army = 0, uint32_t engineMask = 0)
        : CGoal(owner), ArmyID(army), SiegeEngineMask(engineMask) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The goal's block, then "ArmyID", "GoalStartTime", "SiegeEngineMask".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    uint32_t GetArmyID() const { return ArmyID; }
    uint32_t GetGoalStartTime() const { return GoalStartTime; }
    uint32_t GetSiegeEngineMask() const { return SiegeEngineMask; }

protected:
    uint32_t ArmyID = 0;
    // The turn of the first update; 0 before it.
    uint32_t GoalStartTime = 0;
    uint32_t SiegeEngineMask = 0;
};

// Packs every deployed engine of the army into its cart (the carts stay in
// the army) in its first update; a busy engine stays as it is.
class CGoalArmyDisassambleSiegeEngine : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xF4A47205;

    explicit CGoalArmyDisassambleSiegeEngine(int32_t owner = 0, uint32_t army = 0) : CGoal(owner), ArmyID(army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The goal's block, then "ArmyID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    uint32_t GetArmyID() const { return ArmyID; }

protected:
    uint32_t ArmyID = 0;
};

}  // namespace EAI
