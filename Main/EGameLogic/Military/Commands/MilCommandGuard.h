#pragma once
// EGL::CMilCommandGuard: a battalion guards an entity that may be guarded
// (a cart, a war machine).  The leader stands on the guarded entity, the
// soldiers around it in the guard formation (or on a circle of its guard
// radius); the guarded entity moves no faster than the slowest soldier and
// takes the battalion's player-sector kind while it is guarded.  The
// battalion attacks enemies in reach, but while it walks only those that
// attack it.  Guarding ends when the guarded entity dies, leaves the
// leader's sector or goes into a building, onto a wall or a mountable
// building; the leader then steps out in front of it.  Whenever the command
// goes, the guarded entity gets its own speed and sector kind back.
//
// EGL::CMilCommandGuardGate: a battalion that opened a wall gate holds its
// place beside it; when the command goes, a gate still held open returns to
// the state it had before.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandAutoAttack.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"

namespace EGL {

class CEntity;
class CGuardableBehavior;
class CLeaderFightBehavior;

class CMilCommandGuard : public CMilCommandAutoAttack {
public:
    static constexpr uint32_t kClassId = 0x600E0DE5u;
    static constexpr int32_t kEventGuardLinkEnded = 0x200B3;
    static constexpr uint32_t kFeedbackGuarding = 0x23010;
    static constexpr uint32_t kEntityFlagSelectable = 0x800;

    CMilCommandGuard() = default;
    CMilCommandGuard(CBaseFightBehavior* owner, uint32_t taskList, uint32_t guardTarget);
    CMilCommandGuard(CBaseFightBehavior* owner, uint32_t taskList, uint32_t guardTarget, bool flag);
    CMilCommandGuard(const CMilCommandGuard&) = default;
    CMilCommandGuard& operator=(const CMilCommandGuard&) = delete;
    ~CMilCommandGuard() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandGuard(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;
    // The guarded entity moves on its own: the guard looks every turn.
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }

    bool OnTargetTooFar(uint32_t /*target*/, const SAttackChoice& /*choice*/) override { return false; }
    bool OnTargetInRange(uint32_t target, const SAttackChoice& choice) override;
    bool LeaveRepellingGround() override { return false; }
    bool OnUnderAttack() override { return false; }

    // The leader steps out in front of the guarded entity; the command
    // takes the state.
    virtual void EndGuarding(int32_t state);
    // The guard formation around the guarded entity (the leader on it), or
    // the default formation when plain.
    virtual void TakeGuardFormation(CEntity& guarded, bool plain);
    // The guarded entity moves at the slowest speed of the battalion.
    virtual void MatchGuardedSpeed();
    // Soldiers, guarded entity and leader get their own speeds back.
    virtual void RestoreSpeeds();
    // The entity (a soldier: its leader) attacks the battalion.
    virtual bool IsAttackerOfUnit(uint32_t entityId) const;

    // The guarded entity while it may be guarded: alive, not the leader, in
    // the leader's sector; else null.
    CEntity* FindGuardTarget() const;
    CGuardableBehavior* GetGuardable() const;

    int32_t GuardTargetID = 0;
    int32_t GuardTargetPlayerSectorType = 0;
    bool RememberedGuardTargetPlayerSectorType = false;
    bool OnlyFightBacks = true;

protected:
    CLeaderFightBehavior* GetLeaderFight() const;
    // The guarded entity takes the leader's player-sector kind (its own is
    // kept first).
    void TakeOverSectorType(CEntity& guarded);
    void RestoreSectorType();
};

class CMilCommandGuardGate : public CMilCommandStationaryDefend {
public:
    static constexpr uint32_t kClassId = 0x28202A05u;

    CMilCommandGuardGate() = default;
    CMilCommandGuardGate(CBaseFightBehavior* owner, uint32_t taskList, uint32_t gateId);
    CMilCommandGuardGate(const CMilCommandGuardGate&) = default;
    CMilCommandGuardGate& operator=(const CMilCommandGuardGate&) = delete;
    // A gate still held open by the battalion goes back to its former state.
    ~CMilCommandGuardGate() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandGuardGate(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t GateID = 0;

private:
    bool IsGateAlive() const;
};

}  // namespace EGL
