#pragma once
// EGL::CMilCommandSoldierBattle: a soldier fighting for its battalion.  It
// chooses a target among its leader's target (a battalion: one of its
// soldiers, those with fewer attackers first) and the leader's attackers,
// walks to a place from where it reaches it and strikes; damage is dealt
// by the leader's fight.  It ends when the soldier dies or the leader
// leaves its battle.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"

namespace EGL {

class CAttackMode;
class CEntity;

class CMilCommandSoldierBattle : public CMilCommandSoldierFollowLeader {
public:
    static constexpr uint32_t kClassId = 0xC217DA55u;
    // Targets with fewer attackers than this are preferred.
    static constexpr int32_t kPreferredAttackers = 2;

    CMilCommandSoldierBattle() = default;
    CMilCommandSoldierBattle(CBaseFightBehavior* owner, uint32_t leaderTarget, int32_t category, int32_t mode);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierBattle(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}
    void UpdateTargetPosition() override;
    void UpdateTargetOrientation() override { FaceEntity(static_cast<uint32_t>(CurrentTargetID)); }

    // The target to fight now (null for none); sets TargetApproachPos.
    CEntity* ChooseTarget();
    // The square of a place around the target from where the soldier
    // reaches it; (0, 0) when none is free.
    C2DVector FindSoldierAttackPosition(CEntity& target);

    int32_t LeaderTargetCategoryIdx = 0;
    int32_t LeaderAttackModeIdx = 0;
    int32_t LeaderTargetID = 0;
    int32_t CurrentTargetID = 0;
    C2DVector TargetApproachPos;
    bool StrikeTarget = false;
    int32_t NextScanLeaderTargetTurn = 0;

private:
    // The mode usable against the target from where the soldier stands;
    // -1 for none.
    int32_t UsableModeFromHere(CEntity& target);
    CEntity* ChooseLeaderTarget();
    CEntity* ChooseAmongMembers(CEntity& battalion, bool approachSearch);
    CEntity* ChooseTargetNearLeader();
    C2DVector FindFreePositionNearby();
    void Strike(CEntity& target, const CAttackMode& mode);
    void TakeTarget(CEntity& target);

    // Not stored: chosen again after loading.
    int32_t m_AttackMode = -1;
};

// One strike of the soldier with the mode: shot or struck through the
// leader's fight, which reckons the damage.
void SoldierStrike(CMilCommandSoldierFollowLeader& command, CEntity& target, const CAttackMode& mode);

}  // namespace EGL
