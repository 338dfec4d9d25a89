#pragma once
// EGL::CStationaryFightBehavior: the fight behavior of a unit that attacks
// from where it stands.  It knows the unit's attack modes grouped by target
// category and tests, for a target, which mode can reach it from here (the
// range, the walls in between, the height difference, the ammunition); it
// answers whether a war machine has its crew, the defended state of a cart
// and the target of the battle it fights.

#include <cstdint>

#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"

namespace EGL {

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
    // Search kinds: an order of the player, an automatic search.
    static constexpr int32_t kKindOrdered = 1;
    static constexpr int32_t kKindAutomatic = 2;
    // Attack feasibility beyond the range results.
    static constexpr int32_t kFeasibleNoAmmunition = 2;
    static constexpr int32_t kFeasibleImpossible = 4;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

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

    const CStationaryFightBehaviorProps* GetStationaryProps() const;
    // Without operating soldiers always; else the leader attached as crew
    // must have at least that many soldiers.
    bool HasEnoughWarMachineCrew() const;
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
    // Searches reach at most the unit's block radius and the radius plus
    // these margins.
    static constexpr float kCheckRangeMargin = 424.26407f + 161.42136f;
    static constexpr float kSearchRangeMargin = 161.42136f;
    static constexpr uint32_t kTargetAccessMask = 0xC4;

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
};

}  // namespace EGL
