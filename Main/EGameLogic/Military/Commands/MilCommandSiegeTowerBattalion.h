#pragma once
// The commands that move a battalion with a siege tower.
//
// EGL::CMilCommandMountSiegeTower: the battalion walks to the tower's
// approach place, the leader steps onto the tower, his soldiers gather on
// him and the battalion boards: raised to the platform, in the platform's
// formation, carried by the tower from then on.  A tower another battalion
// holds already is not boarded; a tower without its crew is waited for.
//
// EGL::CMilCommandDismountSiegeTower: the tower lets the battalion go; after
// at least five turns on the tower the battalion steps down to the approach
// place and walks on to its goal.
//
// EGL::CMilCommandLeaveSiegeTower: the battalion on a docked tower goes over
// onto the wall segment, soldier by soldier in the order of their formation
// places, to a new leader made on the segment; the emptied leader goes.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

namespace EGL {

class CEntity;
class CLeaderFightBehavior;
class CMovingEntity;
class CSiegeTowerBehavior;

namespace SiegeTowerSupport {

// Where a battalion gets on and off the tower: its exit position, or, when
// that square is blocked or off the map, the nearest free square within
// five squares; the zero vector when there is none.
C2DVector FindApproachPosition(const CSiegeTowerBehavior& tower);
// The live tower of the ID with its siege tower behavior; null otherwise.
CSiegeTowerBehavior* TowerOf(uint32_t towerId);

}  // namespace SiegeTowerSupport

class CMilCommandMountSiegeTower : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0x1C9C3705u;
    enum ECommandState : int32_t { CommandNone = 0, CommandApproaching = 1, CommandBoarding = 2, CommandBoarded = 3 };
    // How near every soldier must stand to the leader before the battalion
    // boards.
    static constexpr float kBoardingDistance = 100.0f;

    CMilCommandMountSiegeTower() = default;
    CMilCommandMountSiegeTower(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t towerId);
    CMilCommandMountSiegeTower(const CMilCommandMountSiegeTower&) = default;
    CMilCommandMountSiegeTower& operator=(const CMilCommandMountSiegeTower&) = delete;
    // The leader walks into crowds again.
    ~CMilCommandMountSiegeTower() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandMountSiegeTower(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t SiegeTowerID = 0;
    int32_t CommandState = CommandNone;

private:
    // The leader, the tower with its behavior, and a sector of the tower's
    // place for the battalion.
    bool IsUsable() const;
    void StepOntoTower(CMovingEntity& leader, CLeaderFightBehavior& fight, CEntity& tower);
    void Board(CMovingEntity& leader, CLeaderFightBehavior& fight, CEntity& tower, CSiegeTowerBehavior& behavior);
};

class CMilCommandDismountSiegeTower : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0x58D46185u;
    enum ECommandState : int32_t { CommandNone = 0, CommandWaiting = 1, CommandSteppingDown = 2, CommandWalkingOn = 3 };
    static constexpr int32_t kTurnsOnTower = 5;
    // How near each soldier must be to his movement target.
    static constexpr float kStandingDistance = 1.0f;

    CMilCommandDismountSiegeTower() = default;
    CMilCommandDismountSiegeTower(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t towerId,
                                  const C2DVector& position);
    CMilCommandDismountSiegeTower(const CMilCommandDismountSiegeTower&) = default;
    CMilCommandDismountSiegeTower& operator=(const CMilCommandDismountSiegeTower&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDismountSiegeTower(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t SiegeTowerID = 0;
    int32_t CommandState = CommandNone;
    int32_t WaitTurns = 0;
    C2DVector DismountPos;

private:
    bool IsUsable() const;
    void KeepOnTower(CMovingEntity& leader);
    bool AreSoldiersStanding(const CLeaderFightBehavior& fight) const;
    // Off the tower: the battalion's links to it end and its height is the
    // ground's again.
    void StepOffTower(CMovingEntity& leader, CLeaderFightBehavior& fight);
};

class CMilCommandLeaveSiegeTower : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xA2989BA5u;
    static constexpr uint32_t kEventWallLinkEnded = 0x2006C;
    static constexpr uint32_t kFeedbackBattalionLeaves = 0x23010;
    // No place of the formation.
    static constexpr int32_t kNoFormationIndex = 1000;

    CMilCommandLeaveSiegeTower() = default;
    CMilCommandLeaveSiegeTower(CBaseFightBehavior* owner, uint32_t towerId, uint32_t segmentId);
    CMilCommandLeaveSiegeTower(const CMilCommandLeaveSiegeTower& other);
    CMilCommandLeaveSiegeTower& operator=(const CMilCommandLeaveSiegeTower&) = delete;
    // Cleans up unless that was done.
    ~CMilCommandLeaveSiegeTower() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandLeaveSiegeTower(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t SiegeTowerID = 0;
    int32_t WallSegmentID = 0;
    int32_t SoldierID = 0;
    int32_t LeaderOnWallID = 0;

private:
    // The leader, the docked tower and the segment; with withWallLeader also
    // the leader made on the wall, still linked to the segment.
    bool IsUsable(bool withWallLeader) const;
    CLeaderFightBehavior* GetWallLeaderFight() const;
    // Every soldier went over and none is on his way any more.
    bool IsDone() const;
    // The old leader's soldier in transfer with the first formation place.
    CEntity* PickNextSoldier(CLeaderFightBehavior& fight) const;
    void SendOver(CEntity& soldier, CLeaderFightBehavior& fight);
    // No soldier of the leader on the wall is left in transfer; with
    // withOldLeader those still on the tower stand on its platform again and
    // defend from there.
    void CleanUp(bool withOldLeader = true);

    // Not stored.
    bool m_CleanedUp = false;
};

}  // namespace EGL
