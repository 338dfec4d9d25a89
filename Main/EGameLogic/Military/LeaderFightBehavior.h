#pragma once
// EGL::CLeaderFightBehavior: the mind of a battalion.  The leader receives
// every order given to the battalion and runs its commands; it keeps the
// battalion's formation, gives each soldier a slot and passes attack and
// shield orders on to the soldiers as events.  As soon as it has a soldier
// it fights and walks with the soldiers' props; the geometry of its
// formations always comes from its own props.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Props/MilitaryFormation.h"

namespace EGL {

class CLeaderFightBehaviorProps;
class CMilCommand;
class CQueuedEvent;
class CQueuedEventMove;
class CMilitaryLeader;
class CSoldierFightBehaviorProps;

class CLeaderFightBehavior : public CFightBehavior {
public:
    static constexpr uint32_t kClassId = 0x0EE4FAC5u;
    static constexpr uint32_t kEventAddSoldier = 0x14004;
    static constexpr uint32_t kEventSoldierLeaves = 0x14003;
    static constexpr uint32_t kEventRegisterAgain = 0x2009D;
    static constexpr uint32_t kQuerySoldierType = 0x1400A;
    static constexpr uint32_t kQueryIsLeader = 0x20096;
    static constexpr uint32_t kQueryHasGuardTarget = 0x200B5;
    static constexpr uint32_t kQueryOnWarMachine = 0x200BE;
    static constexpr uint32_t kQueryMemberAmmunition = 0x20039;
    // Sent to the soldiers.
    static constexpr uint32_t kEventSoldierFormation = 0x200B6;
    static constexpr uint32_t kEventSoldierStationaryAttack = 0x2009B;
    static constexpr uint32_t kEventSoldierAttack = 0x2009C;
    static constexpr uint32_t kEventSoldierRaiseShield = 0x2009F;
    static constexpr uint32_t kFeedbackSoldierLeft = 0x23010;
    static constexpr uint32_t kFeedbackLeaderPlaced = 0x2300A;
    // Asked of the battalion, answered by its last soldier.
    static constexpr uint32_t kQueryAttachmentLimit = 0x18007;
    static constexpr uint32_t kQueryHasRefiller = 0x200D6;
    static constexpr uint32_t kEventCallRefiller = 0x200D7;
    static constexpr uint32_t kEventRefillBattalion = 0x200D5;
    static constexpr uint32_t kQueryIsKidnapping = 0x200FD;
    static constexpr uint32_t kQueryCanKidnap = 0x200FA;
    static constexpr uint32_t kSpouseCategory = 23;
    // The structure under the battalion ended its link.
    static constexpr uint32_t kEventWallLinkEnded = 0x2006C;
    static constexpr uint32_t kEventBuildingLinkEnded = 0x2006D;
    static constexpr uint32_t kEventTowerLinkEnded = 0x200DE;
    static constexpr uint32_t kEventDestroyed = 0x20010;
    // The guard or war-machine link ended, or the player released it.
    static constexpr uint32_t kEventGuardLinkEnded = 0x200B3;
    static constexpr uint32_t kEventWarMachineLinkEnded = 0x200BF;
    static constexpr uint32_t kEventReleaseGuarded = 0x200B4;
    static constexpr uint32_t kEventReleaseWarMachine = 0x200BD;
    static constexpr uint32_t kEntityFlagSelectable = 0x800;
    // Orders to climb onto or come down from a wall or a building, and the
    // request to leave the structure (it burns or falls).
    static constexpr uint32_t kOrderMountWall = 0x30009;
    static constexpr uint32_t kOrderDismountWall = 0x3000A;
    static constexpr uint32_t kOrderMountBuilding = 0x3000B;
    static constexpr uint32_t kOrderDismountBuilding = 0x3000C;
    static constexpr uint32_t kOrderMountSiegeTower = 0x3000F;
    static constexpr uint32_t kOrderLeaveSiegeTower = 0x30010;
    // Orders to guard an entity, to man a war machine and to open a gate.
    static constexpr uint32_t kOrderGuard = 0x3000D;
    static constexpr uint32_t kOrderManWarMachine = 0x3000E;
    static constexpr uint32_t kOrderOpenGate = 0x30011;
    // Kidnap a settler (CEventPositionAndEntity: destination, victim; no
    // victim: the first one found around the leader).
    static constexpr uint32_t kEventKidnap = 0x200FB;
    // How far around the leader a victim is looked for, in squares.
    static constexpr int32_t kKidnapSearchSquares = 64;
    static constexpr uint32_t kEventLeaveStructure = 0x20102;
    // May the battalion climb the segment, the building: 0 no, 1 yes but
    // out of its reach, 2 yes.
    static constexpr uint32_t kQueryCanMountWall = 0x20097;
    static constexpr uint32_t kQueryCanMountBuilding = 0x20098;
    // Drowns the soldiers in deep water and splits off those cut off from
    // the leader.
    static constexpr uint32_t kEventCheckBattalion = 0x2007A;
    // The tag of the structure orders kept in the military event queue.
    static constexpr int32_t kTagStructure = 2;
    // The open-gate order waits in the queue under the move orders' tag.
    static constexpr int32_t kTagOpenGate = 1;
    // AddSoldier placement flags.
    static constexpr int32_t kPlaceAtSlot = 1;
    static constexpr int32_t kPlaceInSector = 2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class leave the behavior without props.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;

    bool UsesAmmunition() const override;
    uint32_t GetAmmunitionType() const override;
    int32_t GetAmmunitionAmount() const override;
    int32_t GetAmmunitionLimit() const override;
    void UpdateSpeed() override;
    void OnCommandStarted(CMilCommand* command) override;
    void OnCommandResumed(CMilCommand* command) override { OnCommandStarted(command); }
    uint32_t GetBattleTarget() const override;
    bool IsAttackingTarget(uint32_t id) const override;
    uint32_t GetCurrentTarget() const override;
    void StartStationaryBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind) override;
    void StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind) override;
    void ResetSearchRange() override;
    void OrderRaiseShield() override;
    // A battalion on a structure comes down first, at the exit towards the
    // goal; one that only blocks a structure (climbing, coming down) or
    // holds a guarded entity or a war machine does not move.
    void OrderMove(const CQueuedEventMove& order) override;
    // A battalion on a structure attacks from there what it reaches, and
    // comes down at the exit towards anything else first.
    void OrderAttack(uint32_t target) override;
    void OrderAttackMove(const CQueuedEventMove& order) override;
    // Sounds as its soldiers' type.
    void PlayCombatSound(CEntity& target) override;
    virtual bool IsLeader() const { return true; }

    // Soldiers.
    void AddSoldier(uint32_t soldierId, int32_t flags);
    void RemoveSoldier(uint32_t soldierId);
    // Registers the soldier without changing the battalion's speed (after
    // loading).
    void RegisterSoldier(uint32_t soldierId);
    uint32_t GetSoldierIDs(std::vector<uint32_t>& ids) const;
    uint32_t GetSoldierCount() const;
    void SendFormationToSoldiers(bool follow);
    // The target, group and mode of the leader battle on top; 0, 0, 0 when
    // none fights.
    void GetLeaderBattleTarget(uint32_t& target, int32_t& category, int32_t& mode) const;
    bool IsTopCommandAttackRun() const;
    // The first soldier that still obeys (not independent); null for none.
    CEntity* FindNonIndependentSoldier() const;
    // The entity's position when it lies in the leader's own sector; the
    // zero vector otherwise.
    C2DVector GetTargetPositionIfConnected(uint32_t entityId) const;
    // The nearest square beside the entity (searched from just in front of
    // it, within 64 squares) where the leader may stand in its sector; the
    // zero vector when none.
    C2DVector FindFreePositionNextTo(uint32_t entityId) const;
    // The soldiers leave the structure they were carried by.
    void ClearSoldierField();
    // The soldiers' target: a soldier of a battalion gives way to its leader.
    static uint32_t GetSoldiersTarget(uint32_t target);

    // Structures.
    // Climbs the segment when it has a place for every soldier.
    void OrderMountWall(uint32_t segmentId);
    void OrderDismountWall(const C2DVector& position);
    // Climbs the building when it has a free place for every soldier.
    void OrderMountBuilding(uint32_t buildingId);
    void OrderDismountBuilding(const C2DVector& position);
    // Where a battalion on a structure comes down to walk on to the goal:
    // on a wall the free leave place of the turret with the shorter walk to
    // the goal (none from which the goal cannot be reached), on a building
    // its leave place; the zero vector when there is none (or the battalion
    // stands on nothing).
    C2DVector GetExitPosition(const C2DVector& goal) const;
    // The same without a goal: the first turret's, the building's; on a
    // siege tower the tower's exit position.
    C2DVector GetExitPosition() const;
    // Where a battalion on a wall comes down to climb another segment: the
    // leave place of a turret from where one of the other segment's turrets
    // can be walked to (the shorter walk; the second turret on equal
    // walks); the zero vector when there is none.  Off a wall the general
    // exit towards the segment.
    C2DVector GetExitPositionTowardsSegment(uint32_t targetSegmentId) const;
    // Boards the siege tower (coming down first from a structure).
    void OrderMountSiegeTower(uint32_t towerId);
    // Steps down from the siege tower the battalion holds and walks to the
    // position.
    void OrderLeaveSiegeTower(const C2DVector& position);
    // Walks to the entity and guards it when it may be guarded now.
    void OrderGuard(uint32_t targetId);
    // Walks to the living war machine and crews it.
    void OrderManWarMachine(uint32_t machineId);
    // Opens the gate through one of its turrets; a battalion on a segment
    // that shares a turret with the gate does so from where it stands.
    void OrderOpenGate(uint32_t gateId);
    // One soldier takes the settler to the destination (zero: the entrance
    // of the player's headquarters), followed by his leader: the own one
    // when the battalion has a single soldier, else the leader of the
    // battalion split off for him.  No victim: the first one around the
    // leader that may be kidnapped.
    void OrderKidnap(uint32_t victimId, const C2DVector& destination);
    int32_t CanMountWallSegment(uint32_t segmentId) const;
    // The settler is a living spouse of another player, held by no
    // building, wall or kidnapper, within the battalion's reach on foot.
    bool CanKidnap(uint32_t settlerId) const;
    int32_t CanMountBuilding(uint32_t buildingId) const;

    // Guarding.
    // Guards the entity (a stand-to-arms battalion guarding its own
    // player's entity tells the player first).
    void PushGuardCommand(uint32_t guardedId);
    // Takes its place beside the war machine and crews it.
    void TakeWarMachine(uint32_t machineId);
    // Holds its place beside the gate it opened.
    void PushGuardGateCommand(uint32_t gateId);

    // Formations.
    static float SnapAngle(float angle);
    void ChangeFormation(uint32_t formationType, bool keepAssignments);
    void MoveFormation(uint32_t formationType, const C2DVector& target);
    void PrepareWalkFormation(const C2DVector& target, bool usePathing, bool useSpeedUp);
    void CollapseFormation();
    // Soldiers on a circle around the guarded entity; its position (the
    // leader's own when the entity is gone).
    C2DVector BuildGuardCircle(uint32_t guarded);
    void PlaceSoldiersAtSlots();
    // The soldiers on the segment's soldier places, those nearest the middle
    // ranking highest; the middle of those places, where the leader stands
    // (the leader's own position without the segment).
    C2DVector BuildWallFormation(uint32_t segmentId);
    // The soldiers on the places of the mountable building, in the order of
    // the places' priorities, facing as the places do once the leader faces
    // as the building; the middle of those places, where the leader stands
    // (the leader's own position without such a building).  Slots beyond
    // the building's places are filled last.
    C2DVector BuildBuildingFormation(uint32_t buildingId);

    const CLeaderFightBehaviorProps* GetLeaderProps() const { return m_LeaderProps; }
    const CSoldierFightBehaviorProps* GetSoldierProps() const;
    CMilitaryLeader* GetLeader() const;
    bool IsStandToArms() const;

    CMilitaryFormation Formation;
    uint32_t SoldierType = 0;
    float SoldierDefaultSpeed = 0.0f;
    bool IsDefending = false;
    bool IsMovedBySiegeTower = false;

private:
    void HandleEventAddSoldier(Tw::CEvent& event);
    void HandleEventSoldierLeaves(Tw::CEvent& event);
    void HandleEventRegisterAgain(Tw::CEvent& event);
    void HandleQuerySoldierType(Tw::CEvent& event);
    void HandleQueryIsLeader(Tw::CEvent& event);
    void HandleQueryHasGuardTarget(Tw::CEvent& event);
    void HandleQueryOnWarMachine(Tw::CEvent& event);
    void HandleQueryAttachmentLimit(Tw::CEvent& event);
    void HandleQueryHasRefiller(Tw::CEvent& event);
    void HandleEventCallRefiller(Tw::CEvent& event);
    void HandleQueryIsKidnapping(Tw::CEvent& event);
    void HandleEventWallLinkEnded(Tw::CEvent& event);
    void HandleEventCarrierLinkEnded(Tw::CEvent& event);
    void HandleEventGuardLinkEnded(Tw::CEvent& event);
    void HandleEventRelease(Tw::CEvent& event);
    // The battalion goes: its leader is told it is destroyed, then removed
    // (the removal waits for the end of the turn).
    void Dissolve();
    bool StandsOnOrBlocksWall() const;
    // Switches the inherited fight to the soldier's props; false when they
    // are not a soldier's.
    bool SwitchToSoldierProps(CEntity& soldier);
    CEntity* GetLastSoldier() const;
    void SendToSoldiers(Tw::CEvent& event, bool skipOperating);
    bool StandsOnStructure() const;
    bool BlocksStructure() const;
    bool HasGuardTargetOrWarMachine() const;
    // A dismount of the structure the leader blocks is on top.
    bool IsComingDown() const;
    // A battalion standing on a structure takes move orders (it comes down
    // first).
    bool IsHeldFromMoving() const override;
    // The command of an order reaching a target: a battalion on a structure
    // comes down at the exit towards the target first; one that blocks a
    // structure or holds a guarded entity or a war machine drops the order.
    void RouteOrder(const C2DVector& target, CMilCommand* command);
    // Obeys at once on the ground unless the battalion blocks a structure;
    // on a structure obeys with the dismount to the exit towards the goal
    // on top (not at all without an exit).
    void ObeyComingDownFirst(const C2DVector& goal, const std::function<void()>& obey);
    // The dismount of the structure the battalion stands on, to the exit,
    // on top of the commands at the next pass; false when it stands on none.
    bool QueueDismount(const C2DVector& exit);
    // A structure order may be obeyed now (true), is kept in the queue or
    // dropped (false).
    bool TakeStructureOrder(CQueuedEvent& order, bool appendable, int32_t tag = kTagStructure);
    bool RefusesStructureOrder() const;
    void HandleOrderMountWall(Tw::CEvent& event);
    void HandleOrderDismountWall(Tw::CEvent& event);
    void HandleOrderMountBuilding(Tw::CEvent& event);
    void HandleOrderDismountBuilding(Tw::CEvent& event);
    void HandleEventLeaveStructure(Tw::CEvent& event);
    void HandleOrderMountSiegeTower(Tw::CEvent& event);
    void HandleOrderLeaveSiegeTower(Tw::CEvent& event);
    void HandleQueryCanMount(Tw::CEvent& event);
    void HandleEventCheckBattalion(Tw::CEvent& event);
    // The battalion's connected sectors (of both sides of a structure it
    // blocks) hold the position.
    bool ReachesSectorOf(const C2DVector& position) const;
    void HandleQueryCanKidnap(Tw::CEvent& event);
    // A guard or war-machine order: dropped when the battalion already
    // holds the target under the linked type or approaches it.
    void HandleLinkedTargetOrder(Tw::CEvent& event, int32_t linked, int32_t approaching,
                                 void (CLeaderFightBehavior::*obey)(uint32_t));
    void HandleOrderGuard(Tw::CEvent& event);
    void HandleOrderManWarMachine(Tw::CEvent& event);
    void HandleOrderOpenGate(Tw::CEvent& event);
    void HandleEventKidnap(Tw::CEvent& event);
    // The first settler around the leader that may be kidnapped; 0 for none.
    uint32_t FindKidnapVictim() const;
    // A capturable target is taken rather than fought: a war machine is
    // crewed, a merchant's cart walked to and guarded, anything else
    // captured at once (and guarded when it may be); false when the
    // battalion cannot capture it.
    bool TakeCapturableTarget(uint32_t target);

    // Not stored.
    const CLeaderFightBehaviorProps* m_LeaderProps = nullptr;
};

}  // namespace EGL
