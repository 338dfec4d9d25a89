#pragma once
// EGL::CMilCommandMountBuilding: a battalion climbs onto a mountable
// building: the leader walks to the entrance and through the door, the
// soldiers gather on him, are put up at the building's door, each taking a
// place of the building, and walk to their places; the leader stands in
// their middle and the battalion defends from there.  Mounting another
// player's building takes it over first.
//
// EGL::CMilCommandDismountBuilding: the way back: the leader walks to the
// door, the soldiers gather, all are put down at the building's door and
// give up their places, and the battalion walks from the nearest free place
// beside the building to its destination.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CEntity;
class CMountableBehavior;

class CMilCommandMountBuilding : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x4457F6E5u;
    // Told to the leader when his link to the building breaks.
    static constexpr int32_t kEventBuildingLinkEnded = 0x2006D;
    // Told to the building when a soldier's link to it breaks.
    static constexpr int32_t kEventSoldierLeft = 0x14003;
    enum ECommandState : int32_t {
        CommandNone = 0,
        CommandApproaching = 1,
        CommandHeadingForDoor = 2,
        CommandInside = 3,
        CommandPuttingUp = 4,
        CommandToPlaces = 5,
        CommandLeaderToPlace = 6,
    };

    CMilCommandMountBuilding() = default;
    CMilCommandMountBuilding(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t buildingId);
    CMilCommandMountBuilding(const CMilCommandMountBuilding& other);
    CMilCommandMountBuilding& operator=(const CMilCommandMountBuilding&) = delete;
    // The leader walks into crowds again.
    ~CMilCommandMountBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandMountBuilding(*this); }
    void SetOwner(CBaseFightBehavior* owner) override;
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    uint32_t MoveTL = 0;
    int32_t ToMountID = 0;
    int32_t CommandState = CommandNone;

private:
    // The building while it lives, with its mountable behavior looked up
    // again; null when either is gone.
    CEntity* GetBuilding();
    // Arrived at the entrance: takes the building over when it is
    // another player's, then walks through the door.
    bool EnterBuilding();
    void PutUp();

    // Not stored.
    CMountableBehavior* m_Mountable = nullptr;
};

class CMilCommandDismountBuilding : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xACDBADD5u;
    enum ECommandState : int32_t {
        CommandNone = 0,
        CommandToLeavePlace = 1,
        CommandHeadingForDoor = 2,
        CommandGathering = 3,
        CommandPuttingDown = 4,
        CommandFindingPlace = 5,
        CommandStepping = 6,
        CommandRegrouping = 7,
        CommandWalkingOn = 8,
    };

    CMilCommandDismountBuilding() = default;
    CMilCommandDismountBuilding(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& destination);
    CMilCommandDismountBuilding(const CMilCommandDismountBuilding& other);
    CMilCommandDismountBuilding& operator=(const CMilCommandDismountBuilding&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDismountBuilding(*this); }
    void SetOwner(CBaseFightBehavior* owner) override;
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    uint32_t MoveTL = 0;
    int32_t ToDismountID = 0;
    C2DVector DestinationPos;
    int32_t CommandState = CommandNone;

private:
    CEntity* GetBuilding();
    void PutDown();
    // Without a building: the soldiers stand down where the leader is.
    void PutDownWithoutBuilding();
    void DetachLeader();

    // Not stored.
    CMountableBehavior* m_Mountable = nullptr;
};

}  // namespace EGL
