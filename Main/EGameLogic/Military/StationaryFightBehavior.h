#pragma once
// EGL::CStationaryFightBehavior: the fight behavior of a unit that attacks
// from where it stands.  It knows the unit's attack modes grouped by target
// category and tests, for a target, which mode can reach it from here (the
// range, the walls in between, the height difference, the ammunition); it
// answers whether a war machine has its crew, the defended state of a cart
// and the target of the battle it fights.

#include <cstdint>
#include <vector>

#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"

namespace EGL {

class CAttackMode;
class CEntityProps;
class CQueuedEvent;
class CStationaryFightBehaviorProps;

// The outcome of choosing an attack mode for a target.
struct SAttackChoice {
    static constexpr int32_t kNone = 1;
    static constexpr int32_t kImpossible = 2;

    void Reset() { *this = SAttackChoice(); }
    // A mode that reaches the target, or will once the unit has walked.
    bool IsValid() const { return Result != kNone && Result != kImpossible && !NoAmmunition; }

    int32_t TargetCategory = 0;
    int32_t AttackMode = 0;
    int32_t Result = kNone;  // 2 impossible, 16 too near, 32 too far, 64 in range
    bool OnWall = false;
    uint32_t TargetID = 0;  // the guard attacked instead, 0 for the target itself
    bool NoAmmunition = false;
};

class CStationaryFightBehavior : public CBaseFightBehavior, public IStationaryFight {
public:
    static constexpr uint32_t kClassId = 0xD971B6D5u;
    static constexpr uint32_t kQueryAttackFeasibility = 0x20090;
    static constexpr uint32_t kQueryHasCrew = 0x200C2;
    static constexpr uint32_t kQueryOperatingSoldierCount = 0x200C3;
    static constexpr uint32_t kQueryCrewCount = 0x200C4;
    static constexpr uint32_t kEventDefenceStarts = 0x200C5;
    static constexpr uint32_t kEventDefenceEnds = 0x200C6;
    static constexpr uint32_t kQueryIsDefended = 0x200C7;
    static constexpr uint32_t kEventAttackerNotice = 0x14005;
    static constexpr uint32_t kQueryIsIdle = 0x20091;
    static constexpr uint32_t kQueryIsDefending = 0x20092;
    static constexpr uint32_t kQueryHasBattleTarget = 0x20093;
    static constexpr uint32_t kThiefCategory = 21;
    // Orders of the player.
    static constexpr uint32_t kOrderStop = 0x30002;
    static constexpr uint32_t kOrderAttack = 0x30003;
    static constexpr uint32_t kOrderDefend = 0x30004;
    static constexpr uint32_t kOrderTrapDefend = 0x30005;
    static constexpr uint32_t kEventShootNow = 0x200E1;
    static constexpr uint32_t kEventShot = 0x200E2;
    static constexpr uint32_t kQueryAimPosition = 0x200E0;
    static constexpr uint32_t kQueryWeaponCarrier = 0x20088;
    static constexpr uint32_t kEventCapture = 0x200C8;
    static constexpr uint32_t kEventStandToArms = 0x2006A;
    static constexpr uint32_t kQueryMetaFormation = 0x20104;
    static constexpr uint32_t kQueryTurnBudget = 0x2000F;
    static constexpr int32_t kSectorTypeMilitary = 2;
    static constexpr int32_t kSectorTypeFair = 3;
    // Search kinds: an order of the player, an automatic search.
    static constexpr int32_t kKindOrdered = 1;
    static constexpr int32_t kKindAutomatic = 2;
    // Attack feasibility beyond the range results.
    static constexpr int32_t kFeasibleNoAmmunition = 2;
    static constexpr int32_t kFeasibleImpossible = 4;

    CStationaryFightBehavior() = default;
    // The commands go while the behavior they ask is still whole.
    ~CStationaryFightBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    CStationaryFightBehavior* AsStationaryFight() override { return this; }

    // IStationaryFight
    uint32_t GetTargetID() const override { return GetBattleTarget(); }
    bool IsFighting() const override { return IsBusy(); }

    // The top command is not an idle command.
    virtual bool IsBusy() const;
    virtual bool IsStationaryDefending() const { return IsBusy(); }
    // The battle on top fights the entity (or, for a soldier, its leader).
    virtual bool IsAttackingTarget(uint32_t id) const;
    virtual uint32_t GetBattleTarget() const;
    virtual uint32_t GetCurrentTarget() const { return GetBattleTarget(); }
    // Whether the unit may walk to a place from where the mode reaches the
    // target; a unit that stands cannot.
    virtual bool CanReachAttackPosition(CEntity& /*target*/, int32_t /*category*/, int32_t /*mode*/,
                                        int32_t /*kind*/) {
        return false;
    }

    // A military leader chosen by a search is replaced by one of its
    // soldiers.
    virtual bool RedirectsLeaderTargets() const { return true; }

    // Orders and the commands they make.
    void CreateDefaultCommand() override;
    virtual void OrderAttack(uint32_t target);
    virtual void OrderDefend() { StartDefend(); }
    virtual void PlayCombatSound(CEntity& target);
    // The combat sound of a unit of the type's props (none without).
    void PlayCombatSoundAs(const CEntityProps* own, CEntity& target);
    virtual void QueueStationaryDefendCommand();
    virtual void StartStationaryBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind) {
        StartBattle(target, category, mode, kind);
    }
    virtual void StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind);
    virtual void ResetSearchRange() { SearchRange.ResetToSmallest(); }
    virtual void QueueRaiseShieldCommand();
    virtual void OrderRaiseShield() { QueueRaiseShieldCommand(); }
    virtual void QueueWarMachineIdleCommand();
    virtual void StartTargetAttack(uint32_t target);
    virtual void StartDefend();
    // The idle command on top plays the stand-to-arms list while the unit
    // stands to arms, else the defend list.
    virtual void UpdateIdleTaskList();
    // What units that walk do; a unit that stands queues no walk (false) and
    // finds no other place to stand than its own.
    virtual bool QueueAlertPathToTargetCommand(uint32_t /*taskList*/, uint32_t /*target*/, int32_t /*category*/,
                                               int32_t /*mode*/, float /*range*/) {
        return false;
    }
    virtual bool QueueAlertPathToPosCommand(uint32_t /*taskList*/, const C2DVector& /*position*/, float /*range*/) {
        return false;
    }
    virtual bool QueueDefendPathToTargetCommand(uint32_t /*taskList*/, uint32_t /*target*/, int32_t /*category*/,
                                                int32_t /*mode*/, const C2DVector& /*defendCentre*/,
                                                float /*range*/) {
        return false;
    }
    virtual C2DVector FindStandPositionNearby();
    virtual uint32_t GetMoveTaskList() const { return 0; }

    const CStationaryFightBehaviorProps* GetStationaryProps() const;
    // Without operating soldiers always; else the leader attached as crew
    // must have at least that many soldiers.
    bool HasEnoughWarMachineCrew() const;
    // Set by a computer player that has sent a crew to the war machine; the
    // behavior itself never reads it.  Not stored.
    void SetCrewRequested(bool requested) { m_CrewRequested = requested; }
    bool IsCrewRequested() const { return m_CrewRequested; }
    // Under construction, blocked or inside a building.
    bool CannotAct() const;
    void SetPlayerSectorType(int32_t kind);
    static float GetHeightAboveGround(const CEntity& entity);
    bool PassesHeightTest(CEntity& target, const CAttackMode& mode) const;
    // 2, 16, 32 or 64 for the mode (i, j) from the position.
    int32_t TestMode(const C2DVector& from, CEntity& target, int32_t category, int32_t mode, int32_t kind);
    // Chooses among the modes of the categories t belongs to, measuring to
    // s or its guard.
    void ChooseAttackMode(CEntity& t, CEntity& s, int32_t kind, SAttackChoice& choice);
    // 1, 2 (no ammunition, with 4), 4, 16, 32 or 64.
    int32_t TestAttackFeasibility(CEntity& target, int32_t kind, SAttackChoice* choice = nullptr);
    // The automatic search around the position: among the hostile entities
    // within the radius (and the unit's reach) the one of the most
    // preferred category, nearest first; units blocking a wall, a mountable
    // building or a siege tower come before all.  Answers the entity to
    // attack (0 for none) and fills the choice.
    uint32_t FindBestTarget(const C2DVector& position, float radius, SAttackChoice& choice);
    // A military leader chosen as target gives way to the best of its
    // soldiers (the choice follows); answers the entity to attack, 0 when
    // no soldier qualifies.
    uint32_t RedirectLeaderTarget(CEntity& target, SAttackChoice& choice, const C2DVector& position);
    // The unit's attackers it can attack now (kind 2), ranked as in the
    // search; 0 unless the best is in range.
    uint32_t ChooseAmongAttackers(SAttackChoice& choice);
    // Someone is attached to the unit as its attacker.
    bool IsUnderAttack() const;
    // Searches for a radius x look in 15, 10 or 5 steps (by how x compares
    // with the largest search radius) up to x.
    void SetSearchRadius(float radius);
    const CAttackMode* GetAttackMode(int32_t category, int32_t mode) const;
    // The largest MaxRange of the unit's attack modes.
    float GetLargestMaxRange() const;
    // Shoots with the mode at the aim position the entity answers, sparing
    // the unit and what carries it.
    void Fire(int32_t category, int32_t mode);
    // A projectile of the mode at the target (an entity when its ID is
    // given, else the position); its ID, 0 when none flew.
    uint32_t LaunchProjectile(uint32_t targetId, const C2DVector& targetPosition, const CAttackMode& mode,
                              const C2DVector& from, float orientation, float height,
                              const std::vector<int32_t>* spared);
    // A melee hit on the target.
    void StrikeTarget(CEntity& target, const CAttackMode& mode);
    // Searches reach at most the unit's block radius and the radius plus
    // these margins.
    static constexpr float kCheckRangeMargin = 424.26407f + 161.42136f;
    static constexpr float kSearchRangeMargin = 161.42136f;
    static constexpr uint32_t kTargetAccessMask = 0xC4;

    // Event 0x2006A set the unit to stand to arms.
    bool IsStandingToArms() const { return m_StandToArms; }

    CAdaptiveSearchRange SearchRange;
    bool DismountDuringAttackableHeightCheck = false;
    bool AllowedToSwitchTargetInBattle = true;
    bool IsDefended = false;
    bool DisableAutoAttack = false;

private:
    void HandleQueryAttackFeasibility(Tw::CEvent& event);
    void HandleQueryHasCrew(Tw::CEvent& event);
    void HandleQueryOperatingSoldierCount(Tw::CEvent& event);
    void HandleQueryCrewCount(Tw::CEvent& event);
    void HandleEventDefenceStarts(Tw::CEvent& event);
    void HandleEventDefenceEnds(Tw::CEvent& event);
    void HandleQueryIsDefended(Tw::CEvent& event);
    void HandleEventAttackerNotice(Tw::CEvent& event);
    void HandleQueryIsIdle(Tw::CEvent& event);
    void HandleQueryIsDefending(Tw::CEvent& event);
    void HandleQueryHasBattleTarget(Tw::CEvent& event);
    bool IsNoticedAttacker(CEntity& target);
    void HandleOrderStop(Tw::CEvent& event);
    void HandleOrderAttack(Tw::CEvent& event);
    void HandleOrderDefend(Tw::CEvent& event);
    void HandleOrderTrapDefend(Tw::CEvent& event);
    void HandleEventShootNow(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);
    void HandleEventStandToArms(Tw::CEvent& event);
    // Queues an order of flag 1 (true: done); else clears the queue unless
    // the order came from it.
    bool QueueOrClear(CQueuedEvent& order, int32_t kind);

    // Not stored.
    bool m_StandToArms = false;
    bool m_CrewRequested = false;
};

}  // namespace EGL
