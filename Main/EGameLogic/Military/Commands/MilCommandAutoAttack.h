#pragma once
// EGL::CMilCommandAutoAttack: a unit that walks defends a place: it fights
// back its attackers, walks to targets within its defend range, raises its
// shield under attack and walks off repelling ground.
// EGL::CMilCommandRaiseShield: the same with the shield raised until the
// last attacker lets go.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilIdleCommand.h"

namespace EGL {

class CStationaryFightBehavior;
struct SAttackChoice;

class CMilCommandAutoAttack : public CMilIdleCommand {
public:
    static constexpr uint32_t kClassId = 0x6DD37B25u;

    CMilCommandAutoAttack() = default;
    CMilCommandAutoAttack(CBaseFightBehavior* owner, uint32_t taskList, bool finishOnLeavingRepellingGround);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandAutoAttack(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }
    // Until the next search for targets or look at the ground (a new
    // attacker wakes the unit; one attacking already keeps it running).
    int32_t GetIdleUntil(int32_t turn) const override;

    // Where the unit looks for targets; false when it has no such place.
    virtual bool GetSearchCentre(C2DVector& centre) const;
    virtual bool OnTargetTooNear(uint32_t target, const SAttackChoice& choice) { return OnTargetTooFar(target, choice); }
    virtual bool OnTargetUnreachable(uint32_t target, const SAttackChoice& choice) {
        return OnTargetTooFar(target, choice);
    }
    virtual bool OnTargetTooFar(uint32_t target, const SAttackChoice& choice);
    virtual bool OnTargetInRange(uint32_t target, const SAttackChoice& choice);
    virtual bool LeaveRepellingGround();
    virtual bool OnUnderAttack();

    bool FinishOnLeavingRepellingGround = false;

protected:
    CStationaryFightBehavior* GetFight() const;
    float GetDefendRange() const;
};

class CMilCommandRaiseShield : public CMilCommandAutoAttack {
public:
    static constexpr uint32_t kClassId = 0x4AA2E485u;

    CMilCommandRaiseShield() = default;
    CMilCommandRaiseShield(CBaseFightBehavior* owner, uint32_t taskList);
    CMilCommandRaiseShield(const CMilCommandRaiseShield&) = default;
    CMilCommandRaiseShield& operator=(const CMilCommandRaiseShield&) = delete;
    ~CMilCommandRaiseShield() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    CMilCommand* Clone() const override { return new CMilCommandRaiseShield(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }
};

}  // namespace EGL
