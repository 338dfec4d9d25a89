#pragma once
// EAI::CGoalUnitBase: the base of the goals that drive one unit of a
// computer player (a battalion leader, a siege engine, a cart) through the
// logic's commands.  The unit's record in the owner's military unit manager
// holds the goal in its goal slot, or another unit goal holds it as its
// movement sub-goal.
//
// Reservation: the record's Visible flag says whether army orders may use
// the unit.  A goal that takes control of its unit clears it (Reserve) and
// sets it again in DoTerminate while the unit exists (Release); goals that
// only watch a unit leave it alone.

#include <cstdint>

#include "AI/Goals/Goal.h"

namespace EGL {
class CEntity;
class CStationaryFightBehavior;
}  // namespace EGL

namespace EAI {

class CMilitaryUnitInfo;

class CGoalUnitBase : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x5BE74045;

    explicit CGoalUnitBase(int32_t owner = 0, uint32_t unit = 0) : CGoal(owner), UnitID(unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The goal's block, then "UnitID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // No unit goal gives way to the player's reaction to an attacked unit.
    virtual bool IsInterruptible() const { return false; }

    uint32_t GetUnitID() const { return UnitID; }

    // The unit's record, looked up in the owner's unit manager each time (a
    // record that goes does not leave the goal with a stale pointer); null
    // without one.
    CMilitaryUnitInfo* GetUnitInfo() const;
    // The record's unit kind flags; 0 without a record.
    uint32_t GetUnitTypeFlags() const;
    // The live entity of the unit, or null.
    EGL::CEntity* GetUnitEntity() const;
    // The leader fight behavior of a battalion, the stationary fight behavior
    // of any other unit; null when the unit has none.
    EGL::CStationaryFightBehavior* GetUnitFightBehavior() const;

protected:
    void Reserve();
    void Release();

    uint32_t UnitID = 0;
};

}  // namespace EAI
