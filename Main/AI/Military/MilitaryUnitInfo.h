#pragma once
// EAI::CMilitaryUnitInfo: a computer player's record of one of its military
// units (battalion leader, siege engine, cart, hero, trap, ballista): the
// unit's kind, its army and its current goal.  The queries read the live
// entity each time; those that need it answer false or 0 once the entity
// is gone.

#include <cstdint>
#include <memory>

#include "AI/Goals/GoalSlot.h"
#include "TwLib/Core/Object.h"

namespace EGL {
class CEntity;
class CStationaryFightBehavior;
}  // namespace EGL

namespace EAI {

class CGoal;

class CMilitaryUnitInfo : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x71FE8205;
    // Entity states in which a unit cannot act.
    static constexpr int32_t kStateComatose = 0x10001;
    static constexpr int32_t kStateDying = 0x10002;

    explicit CMilitaryUnitInfo(int32_t unitId = 0) : UnitID(unitId) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // Makes the unit visible, notes the logic's turn and hands the goal to
    // the slot (which ends the previous goal); none only clears.  The
    // slot's answer: GOAL_STATUS_ACTIVE when the new goal runs.
    int32_t SetGoal(std::unique_ptr<CGoal> goal);
    // Ends and drops the current goal.
    void DropGoal() { UnitGoal.Reset(); }
    int32_t UpdateGoal(int32_t turn) { return UnitGoal.Update(turn); }
    CGoal* GetGoal() const { return UnitGoal.GetGoal(); }
    bool HasGoalOfClass(uint32_t classId) const;

    // The kind, classified anew while it is 0 or a leader of unknown
    // soldiers.
    uint32_t GetUnitType();
    EGL::CEntity* GetEntity() const;
    // The entity exists and is neither comatose nor dying.
    bool IsAble() const;
    // The leader fight behavior of a battalion leader, the stationary fight
    // behavior of any other kind; null when there is none.
    EGL::CStationaryFightBehavior* GetFightBehavior();
    // For a leader: its soldiers over the number its battalion can hold;
    // otherwise health over maximum health.  0 when the divisor is 0.
    float GetSoldierRatio();
    bool LacksSoldiers() { return GetSoldierRatio() != 1.0f; }
    bool NeedsAmmunition();
    int32_t GetMissingAmmunition();
    // The kind's weight, for leaders scaled by the soldier ratio.
    float GetStrength();

    bool IsVisible() const { return Visible; }
    void SetVisible(bool visible) { Visible = visible; }
    int32_t GetUnitID() const { return UnitID; }
    int32_t GetArmyID() const { return ArmyID; }
    int32_t GetLastSetGoalGameTurn() const { return LastSetGoalGameTurn; }
    uint32_t GetStoredUnitType() const { return static_cast<uint32_t>(UnitType); }

private:
    friend class CMilitaryUnitManager;

    bool Visible = true;
    int32_t UnitType = 0;
    int32_t UnitID = 0;
    int32_t ArmyID = 0;
    int32_t LastSetGoalGameTurn = 0;
    CGoalSlot UnitGoal;
};

}  // namespace EAI
