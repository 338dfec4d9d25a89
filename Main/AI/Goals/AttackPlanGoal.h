#pragma once
// EAI::CGoalArmyProcessAttackPlan: leads one army through the attack that
// its plan (the attack task's record with the goal's army) orders.  The
// army approaches the target hop by hop along a coarse path, fights around
// a hot spot near the target through a battle goal, and retreats home once
// an end condition is met; on the way siege engines are packed and
// unpacked, and a battalion may be sent to take the target building.
//
// EAI::CGoalArmyStealAndRetire: the retreat of a plan with the steal
// flags: every battalion tries to take a victim along, and each one that
// has none goes home.
//
// The battle goals and the siege goals are made through the class factory
// by class identifier; a class the factory does not know gives no goal.

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Goals/GoalSlot.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

struct SAttackPlan;

// Why an attack ends (the script's table "EndConditions").
enum EAttackEndCondition : uint32_t {
    ATTACK_END_NONE = 0,
    ATTACK_END_PRIMARY_TARGET = 1,
    ATTACK_END_TARGET_NOT_ENEMY = 2,
    ATTACK_END_SIGNAL_ABORT = 3,
    ATTACK_END_TIMEOUT = 4,
    ATTACK_END_TOO_WEAK = 5,
    ATTACK_END_LOW_MORAL = 6,
    ATTACK_END_VIP_DEAD = 7,
    ATTACK_END_NO_AMMO = 8,
    ATTACK_END_CANT_REACH = 9,
};

// Bits of an attack plan's Flags.
enum EAttackPlanFlags : uint32_t {
    ATTACK_PLAN_KEEP_AMMO_CARTS = 0x1,
    ATTACK_PLAN_AREA_TARGET = 0x2,
    ATTACK_PLAN_TIME_LIMIT = 0x4,
    ATTACK_PLAN_MORALE = 0x8,
    ATTACK_PLAN_CAPTURE = 0x10,
    ATTACK_PLAN_KEEP_ARMY = 0x20,
    ATTACK_PLAN_STEAL_MASK = 0x7800,
};

// The battle kind of a plan (Flags bits 7 to 10).
constexpr uint32_t AttackPlanBattleKind(uint32_t flags) { return (flags >> 7) & 0xF; }

// Class identifiers of the goals made through the class factory.
constexpr uint32_t kGoalArmyWipeOutBuildingsClassId = 0xABD6EE45;
constexpr uint32_t kGoalArmyHuntUnitsClassId = 0xE386E675;
constexpr uint32_t kGoalArmyRaidClassId = 0x0CA193D5;
constexpr uint32_t kGoalArmyReadySiegeEnginesClassId = 0xC24D2505;
constexpr uint32_t kGoalArmyDisassambleSiegeEngineClassId = 0xF4A47205;

// The army goal of the class identifier for the owner and army: none when
// the factory does not know the class, the class is no army goal, or a kind
// mask is asked of it.
std::unique_ptr<CGoal> MakeArmyGoalByClass(uint32_t classId, int32_t owner, uint32_t army, uint32_t kindMask);

class CGoalArmyProcessAttackPlan : public CGoalArmyBase {
public:
    static constexpr uint32_t kClassId = 0xDE9D0085;
    enum EProcessState : int32_t { PROCESS_RETREAT = 0, PROCESS_APPROACH = 1, PROCESS_BATTLE = 2 };
    // AttackGoalFlags.
    static constexpr uint32_t kFlagSiegeDeployed = 0x4;
    static constexpr uint32_t kFlagKeepArmy = 0x10;
    // A battle without targets for more than this many updates in a row
    // ends an untimed attack.
    static constexpr uint32_t kIdleLimit = 10;
    static constexpr float kInRangeDistance = 4500.0f;
    static constexpr float kFreePositionRadius = 1600.0f;
    static constexpr int32_t kSectorType = 3;
    // A target that the army's units attack for this many turns without
    // its health falling is given up: the battle leaves it alone (a target
    // of the plan given up ends the attack).
    static constexpr uint32_t kNoDamageTurns = 1200;

    explicit CGoalArmyProcessAttackPlan(int32_t owner = 0, uint32_t army = 0);
    ~CGoalArmyProcessAttackPlan() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Version 2 adds the watched and the given-up targets.
    uint32_t GetSerializationVersion() const override { return 2; }

    int32_t GetEndCondition() const override { return static_cast<int32_t>(EndCondition); }
    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;
    int32_t DoSubGoalFinished(int32_t status) override;

    // The script cancelled the attack: the army retreats.
    void AbortAttack();
    // The hot spot moves to the target when there is a target position.
    void Retarget();

    const EGL::C2DVector& GetCurrentHotSpot() const { return CurrentHotSpot; }
    const EGL::C2DVector& GetLastHotSpot() const { return LastHotSpot; }
    const EGL::C2DVector& GetLastSaveSpot() const { return LastSaveSpot; }
    // The way the army faces: from the last hot spot to the current one.
    float GetOrientation() const { return Orientation(); }
    int32_t GetProcessState() const { return ProcessState; }
    uint32_t GetStartTurn() const { return StartTurn; }
    uint32_t GetIdleCounter() const { return IdleCounter; }
    uint32_t GetAttackGoalFlags() const { return AttackGoalFlags; }
    uint32_t GetCaptureUnit() const { return CaptureUnit; }
    bool HasFatalError() const { return FatalError; }
    bool IsRetireStarted() const { return RetireStarted; }
    CGoalArmyBattleBase* GetBattleGoal() const;

    // The targets under attack by the army's units are watched in every
    // battle turn: one whose health has not fallen for kNoDamageTurns is
    // given up and its attackers are called off.
    void WatchAttackedTargets();
    bool IsGivenUp(uint32_t target) const;
    const std::vector<uint32_t>& GetGivenUpTargets() const { return GivenUpTargets; }
    struct SWatchedTarget {
        uint32_t ID = 0;
        // The lowest health seen and the turn it was first seen.
        int32_t Health = 0;
        uint32_t Since = 0;
    };
    const std::vector<SWatchedTarget>& GetWatchedTargets() const { return WatchedTargets; }

    // Moves the hot spot to a free place near p in the owner's sector of
    // the current hot spot; false when p lies in another sector or is the
    // current hot spot.
    bool SetHotSpot(EGL::C2DVector p);

    // The coarse way from the hot spot towards the target: its waypoints,
    // the last of the leading waypoints in the hot spot's sector, and
    // whether the target counts as in range.  A missing way sets the fatal
    // error.
    struct SPathTowardsTarget {
        std::vector<EGL::C2DVector> Waypoints;
        int32_t Index = 0;
        bool InRange = false;
    };
    SPathTowardsTarget ComputePathTowardsTarget();
    // The range rule over waypoints and their owner sectors (S is the hot
    // spot's sector): the index of the last leading waypoint in S and
    // whether the target counts as in range.
    static void JudgeRange(const std::vector<EGL::C2DVector>& waypoints, const std::vector<uint32_t>& sectors,
                           uint32_t hotSpotSector, int32_t& index, bool& inRange);

protected:
    // The battle goal of a kind (0 wipe out, 1 hunt, 2 raid); none for any
    // other kind or a class the factory does not know.
    virtual std::unique_ptr<CGoal> MakeBattleGoal(uint32_t kind);
    // The siege goal of the class for the army.
    virtual std::unique_ptr<CGoal> MakeSiegeGoal(uint32_t classId, uint32_t kindMask);

    // The plan looked up again at every use: the record belongs to the
    // attack task (or waits in the General's queue).
    SAttackPlan* GetPlan();

    EGL::C2DVector LastSaveSpot;
    EGL::C2DVector CurrentHotSpot;
    EGL::C2DVector LastHotSpot;
    uint32_t StartTurn = 0;
    uint32_t EndCondition = 0;
    CGoalSlot BattleGoal;
    uint32_t CaptureUnit = 0;
    uint32_t IdleCounter = 0;
    bool RetireStarted = false;
    bool FatalError = false;
    uint32_t AttackGoalFlags = 0;
    int32_t ProcessState = PROCESS_APPROACH;
    std::vector<SWatchedTarget> WatchedTargets;
    std::vector<uint32_t> GivenUpTargets;

private:
    EGL::C2DVector ArmyCentre();
    EGL::C2DVector HomePosition();
    float Orientation() const;
    uint32_t SectorOf(const EGL::C2DVector& position) const;
    EGL::C2DVector FreePositionNear(const EGL::C2DVector& point, int32_t unitSize) const;
    void SetProcessState(int32_t state);
    void StartRetreat();
    bool TargetPosition(const SAttackPlan& plan, EGL::C2DVector& out);
    bool CheckSiegeEngines(bool readyWanted);
    bool TimeLimitReached(const SAttackPlan& plan) const;
    bool TooWeak();
    bool LowMorale();
    // The end condition of this turn, 0 when the attack goes on.
    uint32_t EvaluateEndCondition(const SAttackPlan& plan);
    int32_t ProcessRetreat(const SAttackPlan& plan);
    int32_t ProcessApproach();
    int32_t ProcessBattle(const SAttackPlan& plan);
    void CaptureTarget(const SAttackPlan& plan);
    uint32_t ChooseCaptureUnit(uint32_t building);
    void GatherAt(const EGL::C2DVector& position);
    int32_t CurrentTurn() const;
};

class CGoalArmyStealAndRetire : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x81B283B5;
    static constexpr int32_t kTimeOut = 600;
    static constexpr float kArrivalDistance = 500.0f;
    static constexpr float kArrivedShare = 0.95f;

    explicit CGoalArmyStealAndRetire(int32_t owner = 0, uint32_t army = 0,
                                     const EGL::C2DVector& destination = EGL::C2DVector())
        : CGoal(owner), Destination(destination), ArmyID(army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    // More than 95 % of the army's visible units stand near the
    // destination; a unit whose entity is gone has not arrived.
    bool HasArrived() const;

    uint32_t GetArmyID() const { return ArmyID; }
    uint32_t GetGoalStartTurn() const { return GoalStartTurn; }

protected:
    EGL::C2DVector Destination;
    uint32_t ArmyID = 0;
    uint32_t LastUpdate = 0;
    uint32_t GoalStartTurn = 0;

private:
    // Every unit that carries no victim is ordered home.
    void SendEmptyHandedHome();
};

}  // namespace EAI
