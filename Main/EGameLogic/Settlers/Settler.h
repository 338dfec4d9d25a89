#pragma once
// EGL::CSettler: the people of the map, workers and other civilians and,
// through the subclasses, soldiers with their leaders and thieves.  A
// settler walks as a moving entity and adds what its task lists ask of a
// person: entering and leaving buildings, walking to buildings and way
// points, idling, waiting, reacting to a failed walk by standing or by
// fleeing from enemy soldiers, healing at its type's rates, and the script
// callbacks when it spawns and when it flees.

#include <cstdint>

#include "EGameLogic/MovingEntities/MovingEntity.h"

namespace EGL {

class CBuilding;
class CSettlerProps;
class CTaskArgsAnimation;
class CTaskArgs2AnimCategories;
class CTaskArgsMoveReason;
class CTaskArgsOrientation;
class ISettlerMovement;
class CTaskArgsPosAndOrientation;
class CTaskArgsTargetType;
class CTaskArgsTaskListID;
class CTaskArgsThousandths;
class CTaskArgsWayPoint;

// What the display asks of a settler (part 0xCCD214E5 of the entity display).
class ISettlerDisplay {
public:
    static constexpr uint32_t kPartId = 0xCCD214E5u;
    virtual ~ISettlerDisplay() = default;
    // Entity flag 0x20000.
    virtual bool IsMarked() const = 0;
};

class CSettler : public CMovingEntity, public ISettlerDisplay {
public:
    static constexpr uint32_t kClassId = 0xEDC11EA8u;
    static constexpr uint32_t kFlagMarked = 0x20000;
    // Task states of the settler.
    static constexpr int32_t kTaskStateIdle = 0;
    static constexpr int32_t kTaskStateWalking = 4;
    static constexpr int32_t kTaskStateLeavingBuilding = 12;
    static constexpr int32_t kTaskStateNearbyConstruction = 16;
    static constexpr int32_t kTaskStateWalkFailure = 47;
    // Checks a reachable failed target needs before the task list goes on.
    static constexpr int32_t kPathingPossibleChecks = 10;

    CSettler();

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CEntity
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    int32_t GetSectorForSize(int32_t unitSize) const override;
    int32_t GetSector() const override;
    float GetExplorationRange() const override;
    void* QueryDisplayPart(uint32_t partId) override;

    // CMovingEntity
    int32_t GetHealingSeconds() const override;
    int32_t GetHealingPoints() const override;
    // A settler in a building does not drown: it is deleted.
    void OnDrowned() override;

    // ISettlerDisplay
    bool IsMarked() const override { return (EntityFlags & kFlagMarked) != 0; }

    // Buildings.
    void EnterBuilding(uint32_t buildingId);
    void SetEnteredBuilding(uint32_t buildingId);
    void SetBuildingToLeave(uint32_t buildingId);
    void DetachFromBuildings();
    uint32_t GetBuilding();
    bool IsInBuilding();
    bool HasMovementFailed() const { return GetMovementState() == StateFailed; }
    void LeaveBlockedSquare();
    void CheckBlockedSquare() override { LeaveBlockedSquare(); }

    // Walking to buildings; the callers send 0x16006 with the building.
    void GoToBuilding(uint32_t buildingId, int32_t reason);
    // The player's headquarters, else its storehouse; then 0x16006.
    void GoToHeadquarters(int32_t player, int32_t reason);
    void GoToStoreHouse(int32_t player, int32_t reason);
    // Walks off a square other units stand on to the nearest empty one of
    // the same player sector.
    void GoToFreePosition();
    void HandleGoToBuilding(uint32_t buildingId, int32_t kind);

    // Idling: the idle task list, or the idle state without one.
    void StartIdling(bool force);

    // The nearest hostile military entity within the flight distance; (0, 0)
    // without one.  With notify the flee callbacks are raised.
    C2DVector FindThreat(bool notify);
    void StartWalkFailureWait(uint32_t standCategory, uint32_t fleeCategory);
    void StartFleeing();
    void StopFleeing();

    // Every settler of the map whose type may not stand on blocked ground
    // and that does is moved to the nearest free position.
    static void RelocateSettlersOnBlockedGround();

    int32_t LeaveBuildingTurn = 0;
    int32_t TurnCheckedWhetherNearbyConstructionFinished = 0;
    C2DVector FailedMovementTargetPosition;
    bool IsFleeing = false;
    int32_t PathingPossibleTurns = 0;
    uint32_t MoveFailedAnimCategoryStand = 0;
    uint32_t MoveFailedAnimCategoryFlee = 0;

protected:
    const CSettlerProps* GetSettlerProps() const;
    // Deletes the settler when its type is not a settler type; answers
    // whether it still lives.
    bool CheckSettlerProps();
    CBuilding* GetBuildingObject();
    // Leave the entered building now: detach, attach as the building to
    // leave, enter the region lists and walk to its leave position.
    void LeaveEnteredBuildingNow(CBuilding& building);
    void SendWalkInto(const C2DVector& position, uint32_t buildingId);
    void SendPosition(uint32_t eventId, const C2DVector& position);

private:
    friend class CSettlerIdleState;

    void HandleTaskSetPos(CTaskArgsPosAndOrientation& task);
    void HandleTaskGoToHeadquarters(CTaskArgsMoveReason& task);
    void HandleTaskGoToBuilding(CTaskArgsMoveReason& task);
    void HandleTaskGoToStoreHouse(CTaskArgsMoveReason& task);
    void HandleTaskTurnToEntity(CTaskArgsTargetType& task);
    void HandleTaskTurnToEntityDone(CTaskArgsTargetType& task);
    void HandleTaskEnterObserverBuilding(CTaskArgsTargetType& task);
    void HandleTaskEnterHeadquarters(CTaskArgs& task);
    void HandleTaskEnterStoreHouse(CTaskArgs& task);
    void HandleTaskGoToFreePosition(CTaskArgs& task);
    void HandleTaskWaitForNearbyConstruction(CTaskArgs& task);
    ISettlerMovement* GetSettlerMovement();
    void SendGoToBuilding(uint32_t buildingId);
    void HandleTaskStackTaskList(CTaskArgsTaskListID& task);
    void HandleTaskVanish(CTaskArgs& task);
    // The end of a list that takes the settler off the map (leaving the
    // settlement): the settler is deleted.
    void HandleTaskDeleteSelf(CTaskArgs& task);
    void HandleTaskAppear(CTaskArgs& task);
    void HandleTaskListDone(CTaskArgs& task);
    void HandleTaskEnterBuilding(CTaskArgsTargetType& task);
    void HandleTaskLeaveBuilding(CTaskArgs& task);
    void HandleTaskLeaveBuildingDone(CTaskArgs& task);
    void HandleTaskWaitUntil(CTaskArgsThousandths& task);
    void HandleTaskSetOrientation(CTaskArgsOrientation& task);
    void HandleTaskGoToWayPoint(CTaskArgsWayPoint& task);
    void HandleTaskWalkFailureWait(CTaskArgs2AnimCategories& task);
    void HandleTaskFeedbackOnMoveFailed(CTaskArgsTaskListID& task);
    void HandleTaskLogOnMoveFailed(CTaskArgsTaskListID& task);
    void ReactToFailedMove(uint32_t taskList, bool report);
    void HandleEventIdle(Tw::CEvent& event);
    void HandleEventGoToBuilding(Tw::CEvent& event);
    void HandleEventFamiliar(Tw::CEvent& event);
    void HandleEventDoesntAlert(Tw::CEvent& event);
    int32_t HandleStateIdle(int32_t budget);
    int32_t HandleStateLeavingBuilding(int32_t budget);
    int32_t HandleStateNearbyConstruction(int32_t budget);
    int32_t HandleStateWalkFailure(int32_t budget);
    void FleeFrom(const C2DVector& threat, int32_t budget);
    void SetFleeAnimation(uint32_t category);
};

}  // namespace EGL
