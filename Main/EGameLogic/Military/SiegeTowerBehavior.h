#pragma once
// EGL::CSiegeTowerBehavior: the fight behavior of a siege tower.  Told to
// attack an enemy wall segment it drives to a docking place facing the
// wall, docks there, opens its door onto the wall when the segment is free
// or held by its own player's units, and lets the battalion it carries go
// over onto the wall.  The carried battalion's leader is left out of the
// entity manager's turns: the tower runs his turn itself and keeps him and
// his soldiers on its platform.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehaviorProps.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"

namespace EGL {

class CBehaviorAnimation;
class CLeaderFightBehavior;

class CSiegeTowerBehavior : public CFightBehavior, public ISiegeTowerBattalion {
public:
    static constexpr uint32_t kClassId = 0x98FD8B05u;
    // The ends of the wall and battalion links.
    static constexpr uint32_t kEventWallLinkEnded = 0x2006C;
    static constexpr uint32_t kEventBattalionLinkEnded = 0x14002;
    static constexpr uint32_t kQueryIsSiegeTower = 0x200DA;
    static constexpr uint32_t kQueryIsDocked = 0x200DB;
    static constexpr uint32_t kQueryCanDockAt = 0x200DC;
    static constexpr uint32_t kEventUndock = 0x200DD;
    // Told to a leader whose link to his tower broke.
    static constexpr uint32_t kEventTowerLinkEnded = 0x200DE;
    static constexpr uint32_t kFeedbackBattalionLeaves = 0x23010;
    // Units standing on a tower hold this link to it (it has no name).
    static constexpr int32_t kAttachmentOnTower = 134;
    static constexpr int32_t kDoorClosed = 0;
    static constexpr int32_t kDoorOpen = 1;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class leave the behavior without props.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;

    // Only wall segments the tower can dock at.
    bool IsAttackableTarget(CEntity& entity) override;
    // Docks when it stands in reach facing the wall, else drives there.
    void StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind) override;
    void QueuePathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category, int32_t mode,
                                  int32_t sectorMode) override;

    // ISiegeTowerBattalion: nobody carried; a valid leader of the tower's
    // player that no tower carries yet.
    bool CanTakeBattalion(uint32_t leaderId) override;

    void Dock(uint32_t segmentId);
    // Closes the door first.
    void Undock();
    void TakeBattalion(uint32_t leaderId);
    // The leader and his soldiers lose their links to the tower and the
    // leader is run by the entity manager again.
    void ReleaseBattalion();
    // The tower has its crew; the segment is an enemy's (hostile) segment
    // free to climb, under construction by nobody and without a tower.
    bool CanDockAt(CEntity& entity);
    // The tower's position plus the approach position turned with it.
    C2DVector GetExitPosition() const;
    // The best place from where the mode reaches the segment (position is
    // the zero vector when there is none, or the segment lacks a turret);
    // answers the orientation that faces the wall squarely from there.
    float FindDockingPosition(uint32_t segmentId, int32_t category, int32_t mode, int32_t sectorMode,
                              C2DVector& position);
    // The mode reaches the target from where the tower stands (no least
    // range).
    bool CanAttackFromHere(uint32_t targetId, int32_t category, int32_t mode);
    // The carried leader is sending his soldiers over.
    bool IsBattalionLeaving() const;
    bool IsDocked() const { return SegmentID != 0; }
    bool IsDoorOpen() const { return DoorState == kDoorOpen; }

    void OpenDoor();
    void CloseDoor();
    bool CanOpenDoor();
    bool MustCloseDoor();
    bool ReadyToUnload();

    const CSiegeTowerBehaviorProps* GetTowerProps() const;
    // The carried leader's fight behavior; null when none is carried.
    CLeaderFightBehavior* GetCarriedLeaderFight() const;

    int32_t DoorState = kDoorClosed;
    int32_t SegmentID = 0;
    int32_t LeaderID = 0;

private:
    void HandleEventWallLinkEnded(Tw::CEvent& event);
    void HandleEventBattalionLinkEnded(Tw::CEvent& event);
    void HandleQueryIsSiegeTower(Tw::CEvent& event);
    void HandleQueryIsDocked(Tw::CEvent& event);
    void HandleQueryCanDockAt(Tw::CEvent& event);
    void HandleEventUndock(Tw::CEvent& event);
    // Runs the carried leader's turn and keeps him on the platform.
    void CarryBattalion();
    void HandOverBattalion();
    bool IsCarryingLeader(uint32_t leaderId) const;
    CBehaviorAnimation* GetAnimation();
    // The first unit standing on or blocking the segment; null for none.
    static CEntity* FirstUnitOn(CEntity& segment, bool blockingOnly);

    // Not stored: looked up on first use.
    CBehaviorAnimation* m_Animation = nullptr;
};

}  // namespace EGL
