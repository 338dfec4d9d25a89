#pragma once
// EGL::CMilCommandSoldierStationaryBattle: a soldier fighting from where it
// stands (on a wall, say): it takes its leader's target, or the first
// soldier of that battalion it reaches, faces it and strikes each time its
// cooldown allows.  Only the five members below are stored; the attack
// mode is chosen again when the owner is set.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"

namespace EGL {

class CAttackMode;
class CEntity;

class CMilCommandSoldierStationaryBattle : public CMilCommandSoldierFollowLeader {
public:
    static constexpr uint32_t kClassId = 0xB6DED045u;

    CMilCommandSoldierStationaryBattle() = default;
    CMilCommandSoldierStationaryBattle(CBaseFightBehavior* owner, uint32_t leaderTarget, int32_t category,
                                       int32_t mode);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierStationaryBattle(*this); }
    void SetOwner(CBaseFightBehavior* owner) override;
    int32_t Execute(int32_t budget) override;
    void UpdateTargetOrientation() override { FaceEntity(static_cast<uint32_t>(CurrentTargetID)); }

    int32_t GetAttackModeIndex() const { return m_AttackMode; }

    int32_t LeaderTargetID = 0;
    int32_t CurrentTargetID = 0;
    int32_t LeaderTargetCategoryIdx = 0;
    int32_t LeaderAttackModeIdx = 0;
    bool ReadyToStrike = false;

private:
    const CAttackMode* GetMode() const;
    bool CanAttackCurrentTarget();
    // The leader's target or the first soldier of its battalion the
    // soldier reaches; 0 for none.
    uint32_t SearchTarget();

    // Not stored: chosen again when the owner is set.
    int32_t m_AttackMode = -1;
};

}  // namespace EGL
