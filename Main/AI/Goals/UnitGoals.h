#pragma once
// The unit goals that move a computer player's unit, make it attack, guard
// an entity and keep it beside another of the player's units.  Each is a
// leaf of a goal tree; only the accompanying goals set a sub-goal (a move).

#include <cstdint>

#include "AI/Goals/GoalUnitBase.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

// Brings the unit to a position.  Move type 0 moves with the general move
// order facing the goal's orientation, 1 with the fighting units' move
// order; any other type sends nothing.  A move command goes out at most
// once every kCommandInterval turns, never while the unit stands on a
// blocked square, and heads for the nearest free point around the target
// that the unit's own sector reaches.  The goal holds no reservation.
class CGoalUnitMoveTo : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x65E0D3B5;
    static constexpr int32_t kCommandInterval = 25;
    // Closer than this to the target counts as arrived.
    static constexpr float kArrivalDistance = 500.0f;
    // How far from the target the point it heads for may lie.
    static constexpr float kTargetSearchRadius = 1000.0f;

    explicit CGoalUnitMoveTo(int32_t owner = 0, uint32_t unit = 0, int32_t moveType = 0,
                             const EGL::C2DVector& target = EGL::C2DVector(), float orientation = 0.0f);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    // Sends the move command of the move type unless the interval or a
    // blocked square forbids it; notes the turn whenever it tried.
    void IssueMove(int32_t turn);

    const EGL::C2DVector& GetTargetPosition() const { return TargetPosition; }
    int32_t GetLastCmdTurn() const { return LastCmdTurn; }

protected:
    EGL::C2DVector TargetPosition;
    float Orientation = 0.0f;
    int32_t MoveType = 0;
    // A new goal may command at once, whatever the turn.
    int32_t LastCmdTurn = -kCommandInterval;
};

// Attacks one target.  Ends when the target is gone; a burning building
// stays attacked while it burns.  Terminating it stops the unit while both
// still exist.
class CGoalUnitAttack : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x24D3CEC5;

    explicit CGoalUnitAttack(int32_t owner = 0, uint32_t unit = 0, uint32_t target = 0, bool explicitAttack = false)
        : CGoalUnitBase(owner, unit), TargetUnitID(target), ExplicitAttackMode(explicitAttack) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;

    uint32_t GetTargetUnitID() const { return TargetUnitID; }

protected:
    uint32_t TargetUnitID = 0;
    bool ExplicitAttackMode = false;
};

// A battalion guards an entity.  Reserves the unit; terminating releases it
// and frees the guarded entity from a guard it still has.
class CGoalUnitGuardEntity : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0xEA82E485;

    explicit CGoalUnitGuardEntity(int32_t owner = 0, uint32_t unit = 0, uint32_t guarded = 0)
        : CGoalUnitBase(owner, unit), GuardedID(guarded) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;

protected:
    uint32_t GuardedID = 0;
};

// Keeps the unit at Distance from another unit of the player: Direction 0
// ahead of it (from the first waypoint of its path while it has one), 1
// behind it, 2 beside it, 3 on the unit's current bearing from it.  Ends
// when the other unit's record or entity is gone; a move that fails fails
// the goal.
class CGoalUnitAccompanyUnit : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x5ACFEEC5;

    explicit CGoalUnitAccompanyUnit(int32_t owner = 0, uint32_t unit = 0, uint32_t accompanied = 0,
                                    float distance = 1000.0f, int32_t direction = 1)
        : CGoalUnitBase(owner, unit),
          PrefUnit(static_cast<int32_t>(accompanied)),
          Distance(distance),
          Direction(direction) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    // Where the unit is to stand now; false when the accompanied unit has
    // no record or no entity.
    bool GetWantedPosition(EGL::C2DVector& position, float& orientation) const;
    uint32_t GetAccompaniedID() const { return static_cast<uint32_t>(PrefUnit); }
    float GetDistance() const { return Distance; }
    int32_t GetDirection() const { return Direction; }

protected:
    int32_t StartTurn = 0;
    int32_t PrefUnit = 0;
    float Distance = 1000.0f;
    int32_t Direction = 1;
};

// An ammunition cart accompanies the player's units while it carries
// ammunition; an empty cart is reserved and waits, and the goal stays
// active until its owner removes it.
class CGoalUnitControlAmmoCart : public CGoalUnitAccompanyUnit {
public:
    static constexpr uint32_t kClassId = 0x654D77E5;

    using CGoalUnitAccompanyUnit::CGoalUnitAccompanyUnit;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoProcess(int32_t turn) override;
};

}  // namespace EAI
