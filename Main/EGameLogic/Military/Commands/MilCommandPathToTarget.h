#pragma once
// EGL::CMilCommandPathToTarget: a unit that walks walks to a place from
// where one attack mode reaches a target, and starts the battle there.  It
// plans the place again when a moving target turns away from the way the
// unit takes or when a standing unit takes the place.  While it walks the
// unit keeps the speed factor it had when the walk began.
//
// EGL::CMilCommandAlertPathToTarget: the same, but the unit turns to better
// targets it meets on the way (its attackers first, then what it finds
// within the alert range).
//
// EGL::CMilCommandDefendPathToTarget: an alert walk that gives up a target
// leaving the defend range around the defended place, unless the target
// attacks the unit.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

namespace EGL {

class CEntity;
class CStationaryFightBehavior;

class CMilCommandPathToTarget : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0x11C0D4F5u;
    // A moving target that leaves the planned approach by more than this
    // (the cosine of the angle between the two directions) is planned anew.
    static constexpr float kReplanCosine = 0.68f;

    CMilCommandPathToTarget() { AttackFlags = 1; }
    CMilCommandPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t target, int32_t category,
                            int32_t mode, int32_t attackFlags);
    // The unit gets back the speed factor it walked off with.
    ~CMilCommandPathToTarget() override;
    CMilCommandPathToTarget(const CMilCommandPathToTarget&) = default;
    CMilCommandPathToTarget& operator=(const CMilCommandPathToTarget&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandPathToTarget(*this); }
    bool IsPathToTargetCommand() const override { return true; }
    // The soldiers run in the attack formation towards the target.
    uint32_t GetFormation(C2DVector& position) const override;
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }

    // Another target (or mode): the place is planned anew.
    bool Retarget(uint32_t target, int32_t category, int32_t mode);
    // The target, valid and alive; null otherwise.
    CEntity* GetTarget() const;
    uint32_t GetTargetID() const { return static_cast<uint32_t>(TargetID); }

    int32_t TargetID = 0;
    int32_t TargetCategoryIdx = 0;
    int32_t AttackModeIdx = 0;
    int32_t AttackFlags = 1;
    C2DVector MarkerPos;
    float OriginalSpeed = 0.0f;

protected:
    CStationaryFightBehavior* GetFight() const;
    // 1 without a target, 2 impossible, 16 too near, 32 too far, 64 in
    // range.
    int32_t TestAttack();
    bool PlanAttackPath();
    bool NeedsNewPlan(int32_t result);
    void RestoreSpeed();
    // Whether a standing unit takes the position for this unit (the unit
    // itself taken out of the occupation grid).
    bool IsTakenForUnit(const C2DVector& position) const;
    // Ends the command with the speed restored.
    int32_t GiveUp();
};

class CMilCommandAlertPathToTarget : public CMilCommandPathToTarget {
public:
    static constexpr uint32_t kClassId = 0x0E0C5825u;

    CMilCommandAlertPathToTarget() { AttackFlags = 2; }
    CMilCommandAlertPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t target, int32_t category,
                                 int32_t mode, float alertRange);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandAlertPathToTarget(*this); }
    int32_t Execute(int32_t budget) override;

    // Where the search for targets looks from; false without the unit.
    virtual bool GetSearchCentre(C2DVector& centre) const;

    float AlertRange = 0.0f;

protected:
    // The defend walk gives its target up here; the alert walk never does.
    virtual bool KeepsTarget(CEntity& /*target*/) const { return true; }
};

class CMilCommandDefendPathToTarget : public CMilCommandAlertPathToTarget {
public:
    static constexpr uint32_t kClassId = 0xDB2EA5E5u;

    CMilCommandDefendPathToTarget() = default;
    CMilCommandDefendPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t target,
                                  int32_t category, int32_t mode, const C2DVector& defendCentre, float alertRange);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDefendPathToTarget(*this); }
    bool GetSearchCentre(C2DVector& centre) const override;

    C2DVector DefendCenter;

protected:
    bool KeepsTarget(CEntity& target) const override;
};

}  // namespace EGL
