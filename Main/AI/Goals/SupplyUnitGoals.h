#pragma once
// The unit goals that keep a computer player's troops supplied: a battalion
// short of soldiers walks to a building that stocks its weapons and takes
// new soldiers there, a unit short of ammunition walks to a building that
// hands out ammunition and waits until it is full, and an ammunition cart
// follows the player's ballistas that need ammunition.
//
// The supply buildings come from the owner's facts: "GOSW" and "GOBW" (the
// buildings stocking swords and bows) and "BHTA" (the buildings with an
// ammunition filler).  No fact, no stocked or no valid building: the goal
// fails on activation.

#include <cstdint>
#include <vector>

#include "AI/Goals/GoalUnitBase.h"

namespace EAI {

// Shared by the refill goals: the walk to the nearest of the buildings.
class CGoalUnitSupplyBase : public CGoalUnitBase {
public:
    using CGoalUnitBase::CGoalUnitBase;

protected:
    // Among the candidates that are valid buildings, the one whose entrance
    // is strictly nearest to the unit (on a tie the earlier); 0 when there
    // is none or the unit is gone.
    uint32_t FindNearestSupplyBuilding(const std::vector<uint32_t>& candidates) const;
    // The walk to the nearest candidate's entrance as sub-goal (move type 0,
    // orientation 0).  GOAL_STATUS_ACTIVE when it was set, else
    // GOAL_STATUS_FAILED.
    int32_t MoveToNearestSupplyBuilding(const std::vector<uint32_t>& candidates);
};

// A sword or bow battalion walks to the nearest building stocking at least
// one of its weapons; there it asks the refillers near its leader for a
// soldier every turn until it is full.  A battalion that cannot be filled
// further keeps the goal active until its owner ends it.  The unit is not
// reserved.
class CGoalUnitRefill : public CGoalUnitSupplyBase {
public:
    static constexpr uint32_t kClassId = 0x57D90685;

    explicit CGoalUnitRefill(int32_t owner = 0, uint32_t unit = 0) : CGoalUnitSupplyBase(owner, unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    // "GOSW" for a sword battalion, "GOBW" for a bow battalion, 0 for any
    // other kind (a hero, an engine, a cart).
    static uint32_t GetWeaponFactCode(uint32_t unitKind);
};

// The unit walks to the nearest building with an ammunition filler and
// stays there until its ammunition is full.
class CGoalUnitRefillAmmunition : public CGoalUnitSupplyBase {
public:
    static constexpr uint32_t kClassId = 0xAEC63605;

    explicit CGoalUnitRefillAmmunition(int32_t owner = 0, uint32_t unit = 0) : CGoalUnitSupplyBase(owner, unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}
};

// An ammunition cart (reserved while the goal runs) follows, as its
// sub-goal, the last ballista of the owner that lacks ammunition, keeping
// its bearing at kFollowDistance.  When that ballista's record goes the next
// one in need is chosen in the same turn; with none in need the goal
// completes.
class CGoalUnitRefillBallistas : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x3002F125;
    static constexpr float kFollowDistance = 500.0f;
    // Keep the cart's current bearing from the ballista.
    static constexpr int32_t kFollowDirection = 3;

    explicit CGoalUnitRefillBallistas(int32_t owner = 0, uint32_t unit = 0) : CGoalUnitBase(owner, unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override { Release(); }

    // The last ballista record, in the unit manager's order, whose fight
    // behavior lacks ammunition; 0 for none.
    uint32_t FindBallistaInNeed() const;
};

}  // namespace EAI
