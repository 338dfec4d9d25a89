#pragma once
// EGL::CMilCommandMountWall: a battalion climbs onto a wall segment through
// one of the turrets at its ends (the one nearer on foot): the leader walks
// to the turret's entrance, through its door into the turret, the soldiers
// gather on him there, step onto the segment and take its soldier places;
// the battalion then defends from the wall.  A segment another battalion
// holds already is not climbed.
//
// EGL::CMilCommandDismountWall: the way down through the turret from where
// the target can be reached on foot: the battalion gathers in the turret,
// leaves through its door, steps to the nearest free place beside it and
// walks to the target.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CWallSegment;
class CWallTurret;

class CMilCommandMountWall : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x21B5DD45u;
    static constexpr int32_t kEventWallLinkEnded = 0x2006C;
    static constexpr int32_t kEventSoldierLeft = 0x14003;
    enum ECommandState : int32_t {
        CommandNone = 0,
        CommandApproaching = 1,
        CommandHeadingForDoor = 2,
        CommandIntoTurret = 3,
        CommandOntoSegment = 4,
        CommandDefending = 5,
    };

    CMilCommandMountWall() = default;
    CMilCommandMountWall(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t segmentId);
    CMilCommandMountWall(const CMilCommandMountWall&) = default;
    CMilCommandMountWall& operator=(const CMilCommandMountWall&) = delete;
    // The leader walks into crowds again.
    ~CMilCommandMountWall() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandMountWall(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    uint32_t MoveTL = 0;
    int32_t SegmentID = 0;
    int32_t TurretID = 0;
    int32_t CommandState = CommandNone;

private:
    void StepOntoSegment(CWallSegment& segment);
};

class CMilCommandDismountWall : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xA4316E95u;
    enum ECommandState : int32_t {
        CommandNone = 0,
        CommandIntoTurret = 1,
        CommandGathering = 2,
        CommandLeavingSegment = 3,
        CommandFindingPlace = 4,
        CommandStepping = 5,
        CommandRegrouping = 6,
        CommandWalkingOn = 7,
    };

    CMilCommandDismountWall() = default;
    CMilCommandDismountWall(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& target);
    CMilCommandDismountWall(const CMilCommandDismountWall&) = default;
    CMilCommandDismountWall& operator=(const CMilCommandDismountWall&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDismountWall(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    uint32_t MoveTL = 0;
    int32_t SegmentID = 0;
    int32_t TurretID = 0;
    int32_t CommandState = CommandNone;
    C2DVector TargetPos;

private:
    void LeaveSegment(CWallSegment& segment);
};

}  // namespace EGL
