#pragma once
// EGL::CMilCommandBattle: one target fought with one attack mode.  Each
// cycle the unit faces the target, waits for its cooldown and plays the
// mode's battle task list, which hands control back at the moment of the
// hit; the next run then shoots or strikes.  The battle ends when the
// target is gone or out of reach.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/BattleCommand.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CAttackMode;
class CEntity;
class CStationaryFightBehavior;

class CMilCommandBattle : public CMilCommand, public IMilBattleCommand {
public:
    static constexpr uint32_t kClassId = 0x84357305u;

    CMilCommandBattle() = default;
    CMilCommandBattle(CBaseFightBehavior* owner, uint32_t target, int32_t category, int32_t mode);
    CMilCommandBattle(const CMilCommandBattle&) = default;
    CMilCommandBattle& operator=(const CMilCommandBattle&) = delete;
    // While the unit lives its moving flag is cleared and the battle ended.
    ~CMilCommandBattle() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandBattle(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    // IMilBattleCommand
    uint32_t GetBattleTargetID() const override { return static_cast<uint32_t>(TargetID); }

    // Ends the battle the command fought for the unit: its attack links go,
    // it defends again, its search starts small again; the command is
    // finished.
    static void EndBattleOfUnit(CMilCommand& command, CStationaryFightBehavior* fight);
    // The unit, allowed to switch, is attacked by units it can fight now of
    // which the target (its guard target, its leader, or itself) is none.
    static bool MustUnitSwitchTarget(CStationaryFightBehavior* fight, CEntity* unit, CEntity& target);

    int32_t TargetID = 0;
    C2DVector TargetPosition;
    bool BattleTaskListStarted = false;
    int32_t TargetCategoryIdx = 0;
    int32_t AttackModeIdx = 0;

private:
    CStationaryFightBehavior* GetFight() const;
    const CAttackMode* GetMode() const;
    void FaceTarget(CEntity& target);
    bool CanStillAttack(CEntity& target);
    bool MustSwitchTarget(CEntity& target);
    void PerformAttack(CEntity& target);
    void EndBattle();
};

}  // namespace EGL
