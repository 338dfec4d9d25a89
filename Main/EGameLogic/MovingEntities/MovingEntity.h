#pragma once
// EGL::CMovingEntity: the base of every entity that walks.  It keeps the
// state the movement behaviors start, end and query: the target position
// and orientation, the outcome of the current movement and the events that
// report it to the entity's own handlers, the position and orientation at
// the start of the turn, the waiting task and healing over time.  It never
// blocks the landscape under itself.
//
// Movement state (low byte of MovingEntityFlags): 0 moving, 1 reached (also
// a new unit's state), 2 failed, 3 broken off by a movement behavior.
//
// A unit of a type that can drown dies on a deep-water square; a member of
// a military meta-formation takes the formation's player-sector kind and
// leaves the formation when it leaves the world.

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityUtility.h"

namespace EGL {

class COccupationGrid;
class CTaskArgsAnimation;
class CTaskArgsThousandths;

// The angle wrapped into [0, 2 pi).
float NormalizeAngle(float radians);
// The smaller turn between two angles, in [0, pi].
float AngleDifference(float a, float b);

class CMovingEntity : public CEntity, public IMovingEntityState {
public:
    static constexpr uint32_t kClassId = 0x77D4E427u;

    enum EMovementState : uint32_t { StateMoving = 0, StateReached = 1, StateFailed = 2, StateBrokenOff = 3 };
    static constexpr uint32_t kStateMask = 0xFF;
    static constexpr uint32_t kFlagRepositioned = 0x100;
    static constexpr uint32_t kFlagTargetOrientation = 0x200;
    static constexpr uint32_t kFlagNoStartSectorCheck = 0x400;
    static constexpr uint32_t kFlagStartOutsideSectors = 0x800;
    static constexpr uint32_t kFlagTargetSetFromOutside = 0x1000;
    static constexpr uint32_t kFlagHealingSuspended = 0x2000;
    static constexpr uint32_t kFlagRoaming = 0x4000;
    static constexpr int32_t kTaskStateWaiting = 6;
    // How far a unit on repelling ground looks for a way off it.
    static constexpr float kRepellingSearchRadius = 100.0f;
    // The turns between healing counts (one second).
    static constexpr uint32_t kTurnsPerSecond = 10;

    CMovingEntity();
    ~CMovingEntity() override;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CEntity
    void RemoveFromWorld(bool keepEffect) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void SetPosition(const C2DVector& position) override;
    void ExecuteTurn() override;
    // Classes derived from it with a turn of their own answer for it.
    int32_t GetIdleUntil(int32_t turn) const override;
    // The wait counts down by a turn's budget each idle turn.
    void CatchUpIdleTurns(int32_t turns, int32_t lastTurn) override;
    void SetCurrentTaskState(int32_t state) override;
    bool Hurt(int32_t damage) override;
    CMovingEntity* AsMovingEntity() override { return this; }
    void ApplyBlocking() override {}
    void RemoveBlocking() override {}
    void OnRegionListsEntered() override;
    void OnRegionListsLeft() override;
    // The sector at the position; when there is none, a unit standing (or
    // moving without the start-sector check) of size 1 takes its worker's
    // answer, a moving unit the sector of the nearest square it may stand
    // on.
    int32_t GetSectorForSize(int32_t unitSize) const override;
    // The meta-formation's kind while the unit belongs to one.
    int32_t GetPlayerSectorType() const override;
    // The player sector of the global sector from GetSectorForSize; 0 stays 0.
    int32_t GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const override;

    virtual float GetFleeSpeedModifier() const;

    virtual bool IsMoving() const { return GetMovementState() == StateMoving; }
    virtual bool HasMovingFlagsValue3() const { return GetMovementState() == StateBrokenOff; }
    virtual int32_t GetHealingSeconds() const { return 1; }
    virtual int32_t GetHealingPoints() const { return 0; }
    // The unit dies, the local scripts hear of it and its player gets the
    // drowning feedback (not when it survives the hurt).
    virtual void OnDrowned();
    // Counts the squares of the unit's block around (x, y): the square
    // itself for block size 1, the 3 x 3 block for size 2, and so on.
    virtual void AddToOccupancyGrid(COccupationGrid& grid, int32_t x, int32_t y);
    virtual void RemoveFromOccupancyGrid(COccupationGrid& grid, int32_t x, int32_t y);

    // Movement.  StartMovement answers flag 0x800 as set (non-zero when the
    // start square lies in no player sector of the unit).
    int32_t StartMovement(const C2DVector& target, int32_t succeededEvent, int32_t failedEvent, uint32_t startFlags);
    int32_t StartMovement(const C2DVector& target, uint32_t startFlags) {
        return StartMovement(target, 0, 0, startFlags);
    }
    int32_t MoveToPositionWithEvents(const C2DVector& target, int32_t succeededEvent, int32_t failedEvent,
                                     uint32_t startFlags, int32_t taskState);
    int32_t MoveToPosition(const C2DVector& target, uint32_t startFlags, int32_t taskState) {
        return MoveToPositionWithEvents(target, 0, 0, startFlags, taskState);
    }
    // result: 1 reached, 2 (or 0) failed, others stored as given; end flag
    // bit 0 places the unit on the target.  Answers the movement state, or
    // the event handling's answer when an event is sent.
    int32_t EndMovement(uint32_t result, uint32_t endFlags);
    void SetPositionKeepTarget(const C2DVector& position);
    void SetMovementTargetPosition(const C2DVector& position);
    bool ClearRepositionedFlag();
    uint32_t GetMovementState() const { return MovingEntityFlags & kStateMask; }
    // IMovingEntityState
    uint32_t GetMovingEntityFlags() const override { return MovingEntityFlags; }

    // Orientation.
    void SetTargetOrientation(float radians);
    void ClearTargetOrientation() { MovingEntityFlags &= ~kFlagTargetOrientation; }
    bool GetTargetOrientation(float& radians) const;
    void TurnTo(float radians, int32_t taskState);
    bool IsOrientationWithin(float radians, float tolerance) const;
    bool HasReachedTargetOrientation(float tolerance) const;

    // A living unit of a type that can drown, not dying, on a square of
    // deep water (or of
    // shallow water under the second territory mark) that no bridge, frozen
    // ice or hard block covers.
    bool IsOnDrowningSquare() const;
    // Off repelling ground: placed on the nearest free square when its own
    // square is blocked (deleted when that is blocked too), else it plays
    // the animation (when one is given) and walks there.
    void LeaveRepellingGround(uint32_t animation, uint32_t category);

    // Roaming: the unit has no fixed place to keep to (a farm animal out of
    // its pasture, on its way to the farm or home).
    // Kept in the flags, so it is saved with them.
    bool IsRoaming() const { return (MovingEntityFlags & kFlagRoaming) != 0; }
    void SetRoaming(bool roaming) {
        MovingEntityFlags = roaming ? (MovingEntityFlags | kFlagRoaming) : (MovingEntityFlags & ~kFlagRoaming);
    }

    // Waiting: the task state 6 for that many milliseconds.
    void SetTimeToWait(int32_t milliseconds);
    int32_t HandleStateWaiting(int32_t budget);

    // The occupation grid of the entity services.  The unit is linked into
    // the cell of its square exactly while it is in the region lists.
    void EnsureInOccupationGrid();
    void EnsureOutOfOccupationGrid();
    bool IsInOccupationGrid() const { return m_OccupationGrid != nullptr; }
    // Moves the link and the counts from the square linked at to the
    // current one; off the grid the unit stays linked where it was.
    void MoveInOccupationGrid(int32_t oldX, int32_t oldY);
    CMovingEntity* GetNextInOccupationCell() const { return m_NextInCell; }
    // Leaves the cell's list without touching the counts (the grid calls
    // this when it is resized).
    void UnlinkFromOccupationCell();

    C2DVector TargetPos;
    C2DVector PrevTurnPosition;
    C2DVector LastFailedMovementTargetPosition;
    float TargetOrientation = 0.0f;
    float PrevTurnOrientation = 0.0f;
    int32_t TimeToWait = 0;
    int32_t SecondsSinceHealthPointRefresh = 0;
    int32_t MovementClientMoveFailedEventType = 0;
    int32_t MovementClientMoveSucceededEventType = 0;
    int32_t MetaFormationID = 0;
    uint32_t MovingEntityFlags = StateReached;

private:
    void SetMovementState(uint32_t state) { MovingEntityFlags = (MovingEntityFlags & ~kStateMask) | (state & kStateMask); }
    void HealingStep();
    void LinkIntoOccupationCell(COccupationGrid& grid, int32_t x, int32_t y);
    void HandleTaskWait(CTaskArgsThousandths& task);
    void HandleTaskLeaveRepellingGround(CTaskArgs& task);
    void HandleTaskLeaveRepellingGroundUsingAnim(CTaskArgsAnimation& task);
    void HandleTaskNothing(CTaskArgs& task);
    void HandleEventJoinMetaFormation(Tw::CEvent& event);
    void HandleEventSetTimeToWait(Tw::CEvent& event);
    void HandleEventIsNotFighting(Tw::CEvent& event);
    void HandleEventGetMetaFormation(Tw::CEvent& event);
    void HandleEventLeaveMetaFormation(Tw::CEvent& event);

    // Not stored.
    COccupationGrid* m_OccupationGrid = nullptr;
    CMovingEntity** m_OccupationHead = nullptr;
    CMovingEntity* m_PrevInCell = nullptr;
    CMovingEntity* m_NextInCell = nullptr;
    int32_t m_OccupationX = 0;  // the square linked at
    int32_t m_OccupationY = 0;
    // The square last found without drowning water and the blocking change
    // counter then (the counter 0 keeps nothing).
    mutable int32_t m_DryX = -1;
    mutable int32_t m_DryY = -1;
    mutable uint32_t m_DryCounter = 0;
};

}  // namespace EGL
