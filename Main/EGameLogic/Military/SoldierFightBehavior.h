#pragma once
// EGL::CSoldierFightBehavior: the fight behavior of a soldier of a
// battalion.  The soldier does not choose for itself: its leader gives it a
// formation slot and passes it attack and shield orders as events, each of
// which becomes a soldier command replacing its command stack.  Without an
// order the soldier follows its leader.  A soldier made independent (a
// kidnapping) ignores its leader's orders until the flag is cleared.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/BaseFightBehavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CAttackMode;
class CEventSoldierFormation;
class CLeaderFightBehavior;
class CMilitaryLeader;
class CSoldierFightBehaviorProps;

class CSoldierFightBehavior : public CBaseFightBehavior {
public:
    static constexpr uint32_t kClassId = 0x41EAD7C5u;
    static constexpr uint32_t kEventDestroyed = 0x20010;
    static constexpr uint32_t kEventLeaderChanged = 0x14002;
    static constexpr uint32_t kEventFormation = 0x200B6;
    static constexpr uint32_t kEventFollowLeader = 0x2009A;
    static constexpr uint32_t kEventStationaryAttack = 0x2009B;
    static constexpr uint32_t kEventAttack = 0x2009C;
    static constexpr uint32_t kEventRaiseShield = 0x2009F;
    static constexpr uint32_t kEventOperateWarMachine = 0x200C0;
    static constexpr uint32_t kEventKidnap = 0x200FB;
    static constexpr uint32_t kQueryIsIndependent = 0x200F9;
    static constexpr uint32_t kEventAttackerNotice = 0x14005;
    // Sent to the leader.
    static constexpr uint32_t kEventRegisterAgain = 0x2009D;
    static constexpr uint32_t kEventSoldierLeaves = 0x14003;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class leave the behavior without props.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void CreateDefaultCommand() override;

    // What the leader's events ask.
    void SetFormationSlot(const CEventSoldierFormation& formation);
    void FollowLeader();
    void StationaryAttack(uint32_t target, int32_t category, int32_t mode);
    void Attack(uint32_t target, int32_t category, int32_t mode);
    void RaiseShield();
    void OperateWarMachine(uint32_t warMachineId);
    // Seizes the spouse and brings her to the destination; the soldier is
    // independent of its leader from now until the kidnapping ends.
    void Kidnap(uint32_t victimId, const C2DVector& destination);
    void OnDestroyed();
    // Steps from a siege tower onto the wall segment.
    void LeaveSiegeTower(uint32_t segmentId);

    const CSoldierFightBehaviorProps* GetSoldierProps() const;
    bool HasLeader();
    uint32_t GetLeaderID();
    CMilitaryLeader* GetLeader();
    CLeaderFightBehavior* GetLeaderFightBehavior();
    // The leader's orientation plus the slot's; 0 without a leader.
    float GetSlotOrientation();
    // The largest MaxRange of the group's modes (0 for an empty group).
    float GetMaxRangeOfGroup(int32_t category) const;
    // The first mode of the group, not out of ammunition, with which the
    // leader's fight reaches the target from the soldier's position; -1
    // for none (and without a leader).
    int32_t FindUsableAttackMode(CEntity& target, int32_t category);
    const CAttackMode* GetAttackMode(int32_t category, int32_t mode) const;
    // Pushed on top at the next pass of the command loop.
    void QueueStationaryBattleCommand(uint32_t target, int32_t category, int32_t mode);

    C2DVector FormationOffset;
    float FormationSlotOrientation = 0.0f;
    bool UsePathing = true;
    int32_t OrientationStyle = 1;
    bool UseSpeedUp = true;
    bool IsIndependent = false;

private:
    void HandleEventDestroyed(Tw::CEvent& event);
    void HandleEventLeaderChanged(Tw::CEvent& event);
    void HandleEventFormation(Tw::CEvent& event);
    void HandleEventFollowLeader(Tw::CEvent& event);
    void HandleEventStationaryAttack(Tw::CEvent& event);
    void HandleEventAttack(Tw::CEvent& event);
    void HandleEventRaiseShield(Tw::CEvent& event);
    void HandleEventOperateWarMachine(Tw::CEvent& event);
    void HandleEventKidnap(Tw::CEvent& event);
    void HandleQueryIsIndependent(Tw::CEvent& event);
    void HandleEventAttackerNotice(Tw::CEvent& event);
    bool IsAlive() const;
    void ClearLeaderCaches();

    // Not stored: filled on first use, cleared when the leader changes.
    uint32_t m_LeaderID = 0;
    CMilitaryLeader* m_Leader = nullptr;
    CLeaderFightBehavior* m_LeaderFight = nullptr;
};

}  // namespace EGL
