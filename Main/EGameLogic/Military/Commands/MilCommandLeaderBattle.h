#pragma once
// EGL::CMilCommandLeaderBattle: the leader's side of a battalion's battle.
// The soldiers fight with their own commands; the leader keeps the battle
// going while its target can be fought, steps next to a soldier that is in
// reach when it is not, and ends the battle (its attack links go) when the
// target is lost.

#include <cstdint>

#include "EGameLogic/Fight/BattleCommand.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CAttackMode;
class CEntity;
class CLeaderFightBehavior;

class CMilCommandLeaderBattle : public CMilCommand, public IMilBattleCommand {
public:
    static constexpr uint32_t kClassId = 0xD2BA6F85u;

    CMilCommandLeaderBattle() = default;
    CMilCommandLeaderBattle(CBaseFightBehavior* owner, uint32_t target, int32_t category, int32_t mode,
                            bool stationary);
    CMilCommandLeaderBattle(const CMilCommandLeaderBattle&) = default;
    CMilCommandLeaderBattle& operator=(const CMilCommandLeaderBattle&) = delete;
    // While the leader lives the battle is ended.
    ~CMilCommandLeaderBattle() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandLeaderBattle(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    // IMilBattleCommand
    uint32_t GetBattleTargetID() const override { return static_cast<uint32_t>(TargetID); }

    int32_t TargetID = 0;
    int32_t TargetCategoryIdx = 0;
    int32_t AttackModeIdx = 0;
    int32_t DetachTimeout = 0;
    bool Stationary = false;

private:
    CLeaderFightBehavior* GetFight() const;
    const CAttackMode* GetMode() const;
    bool IsInRange(CEntity& leader, CEntity& target);
    bool IsStillFighting(CEntity& leader, CEntity& target);
    bool IsCrewLost(CEntity& leader);
    // Puts the leader next to a soldier in reach; false when none is.
    bool Reposition(CEntity& leader, CEntity& target);
    void EndBattle();
};

}  // namespace EGL
