// The leader's orders that take its battalion onto a wall or a mountable
// building and down again, and the way a battalion standing on such a
// structure comes down first when it is sent somewhere on the ground.

#include <functional>
#include <memory>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/Commands/MilCommandMountBuilding.h"
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "EGameLogic/Buildings/Building.h"

namespace EGL {

namespace {

// The zero vector stands for "no exit found" throughout the exit methods below, so callers test
// with this before they use a returned position.
bool IsZero(const C2DVector& v) { return v.X == 0.0f && v.Y == 0.0f; }

// ID 0 means no segment, and a segment already marked as removed is treated the same way. Callers
// therefore have a single null test for unknown, absent and removed walls.
CWallSegmentBase* LiveSegment(uint32_t id) {
    CWallSegmentBase* segment = id != 0 ? CWallManager::GetWallSegmentBaseByID(id) : nullptr;
    return segment != nullptr && !segment->IsRemoved() ? segment : nullptr;
}

// Gives null both for an ID that names no valid entity and for an entity that cannot be mounted,
// so callers need not tell the two apart.
CMountableBehavior* MountableOf(uint32_t id) {
    CEntity* building = CBehavior::GetEntityIfValid(id);
    return building != nullptr ? building->GetBehavior<CMountableBehavior>() : nullptr;
}

// The tower the leader stands on.
uint32_t TowerUnder(CEntity& leader) {
    return leader.GetAttachedEntityOfType(CSiegeTowerBehavior::kAttachmentOnTower);
}

}  // namespace

// --- where the battalion stands -------------------------------------------------------------------

bool CLeaderFightBehavior::BlocksStructure() const {
    // One non-zero ID out of the three is enough. Blocking is tested apart from standing: a
    // battalion may have a structure blocked without standing on it, and ObeyComingDownFirst
    // treats that as a case of its own.
    CEntity* entity = GetEntity();
    return entity != nullptr && (entity->GetBlockedWallSegmentID() != 0 ||
                                 entity->GetBlockedMountableBuildingID() != 0 || entity->GetBlockedSiegeTowerID() != 0);
}

// A leader with a guard target or a war machine takes none of the move, attack, mount and dismount
// orders in this code; each order method, or RouteOrder on its behalf, asks this first.
bool CLeaderFightBehavior::HasGuardTargetOrWarMachine() const {
    CMilitaryLeader* leader = GetLeader();
    return leader != nullptr && (leader->GetGuardTargetID() != 0 || leader->GetWarMachineID() != 0);
}

// Being held does not count while the battalion stands on a structure, because from there a ground
// order is answered by coming down first.
bool CLeaderFightBehavior::IsHeldFromMoving() const { return !StandsOnStructure() && IsHeld(); }

// Finds the ground position where the battalion comes down, asking wall, building and tower in
// that order. The goal matters for walls alone, where it decides which of the segment's turrets is
// used; a building or tower gives its own exit. The zero vector means there is no usable exit, for
// example when the segment is gone or the leader stands on nothing.
C2DVector CLeaderFightBehavior::GetExitPosition(const C2DVector& goal) const {
    auto* leader = dynamic_cast<CMovingEntity*>(GetEntity());
    if (leader == nullptr) return C2DVector();
    if (leader->IsOnWallSegment()) {
        const CWallSegmentBase* segment = LiveSegment(leader->GetBlockedWallSegmentID());
        if (segment == nullptr) return C2DVector();
        CWallTurret* turret = MountSupport::TurretOf(MountSupport::ChooseTurret(*leader, *segment, true, goal));
        return turret != nullptr ? turret->GetFreeLeavePosition() : C2DVector();
    }
    if (leader->IsOnMountableBuilding()) {
        const CMountableBehavior* mountable = MountableOf(leader->GetBlockedMountableBuildingID());
        return mountable != nullptr ? mountable->GetMountLeavePosition() : C2DVector();
    }
    if (leader->ObservesAttachmentType134()) {
        const CSiegeTowerBehavior* tower = SiegeTowerSupport::TowerOf(TowerUnder(*leader));
        return tower != nullptr ? tower->GetExitPosition() : C2DVector();
    }
    return C2DVector();
}

// Picks the way down for a change from one wall to another. Both the own segment and the target
// have two turret IDs; an own turret qualifies if the player sector at its leave place is also
// that of a leave place at the target. Among those that qualify the shorter walk wins, and the
// zero vector is returned if none does.
C2DVector CLeaderFightBehavior::GetExitPositionTowardsSegment(uint32_t targetSegmentId) const {
    auto* leader = dynamic_cast<CMovingEntity*>(GetEntity());
    const CWallSegmentBase* target = LiveSegment(targetSegmentId);
    if (leader == nullptr || target == nullptr) return C2DVector();
    // Off a wall there are no own turrets to compare, so the target's position serves as an
    // ordinary goal.
    if (!leader->IsOnWallSegment()) return GetExitPosition(target->Position);
    const CWallSegmentBase* segment = LiveSegment(leader->GetBlockedWallSegmentID());
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (segment == nullptr || landscape == nullptr) return C2DVector();
    const int32_t size = leader->GetBlockSize();
    const int32_t type = leader->GetPlayerSectorType();
    // The sector is looked up for the leader's own player, sector type and block size, since the
    // same square can belong to different sectors for units of another size or type.
    const auto sectorOf = [&](const C2DVector& position) {
        const CGridPosition square = CCoordConverter::WorldToGridPos(position);
        return landscape->GetPlayerSectorAt(leader->PlayerID, type, square.X, square.Y, size);
    };
    // The leave places of the target segment's turrets.
    std::vector<C2DVector> goals;
    for (uint32_t id : {target->GetFirstTurret(), target->GetSecondTurret()}) {
        if (CWallTurret* turret = MountSupport::TurretOf(id)) goals.push_back(turret->GetFreeLeavePosition());
    }
    // A turret of the own segment counts when its leave place shares a
    // sector with one of them; its walk is the one to the nearer of them.
    C2DVector best;
    // Starting at unreachable is not enough to pick a first candidate by itself, which is why
    // found is kept beside it: a turret that shares a sector is taken even if no walk length could
    // be measured for it.
    float bestWalk = CWalkDistance::kUnreachable;
    bool found = false;
    for (uint32_t id : {segment->GetFirstTurret(), segment->GetSecondTurret()}) {
        CWallTurret* turret = MountSupport::TurretOf(id);
        if (turret == nullptr) continue;
        const C2DVector leave = turret->GetFreeLeavePosition();
        const int32_t sector = sectorOf(leave);
        float walk = CWalkDistance::kUnreachable;
        bool counts = false;
        for (const C2DVector& goal : goals) {
            // Sector 0 means the place lies in no sector. Without this test two places that both
            // lack a sector would look connected.
            if (sector == 0 || sectorOf(goal) != sector) continue;
            counts = true;
            // The walk is measured from the leave place rather than from the leader, as the
            // battalion reaches the ground there. With target places 900 and 1400 away, this
            // turret's walk is 900.
            const float distance = MountSupport::WalkDistance(*leader, leave, goal);
            if (distance < walk) walk = distance;
        }
        if (!counts) continue;
        // The second turret wins a tie.
        if (!found || walk <= bestWalk) {
            // With walks of 1200 and 1500 the first turret stays chosen; with 1200 and 1200 the
            // second replaces it.
            best = leave;
            bestWalk = walk;
            found = true;
        }
    }
    return best;
}

// The exit when no destination is known, as in HandleEventLeaveStructure. On a wall this is the
// leave place of the first turret, without comparing it with the second. Elsewhere the leader's
// own position is passed as a goal, which buildings and towers do not use.
C2DVector CLeaderFightBehavior::GetExitPosition() const {
    CEntity* leader = GetEntity();
    if (leader == nullptr) return C2DVector();
    if (leader->IsOnWallSegment()) {
        const CWallSegmentBase* segment = LiveSegment(leader->GetBlockedWallSegmentID());
        CWallTurret* turret = segment != nullptr ? MountSupport::TurretOf(segment->GetFirstTurret()) : nullptr;
        return turret != nullptr ? turret->GetFreeLeavePosition() : C2DVector();
    }
    return GetExitPosition(leader->Position);
}

// Pushes the dismount that fits the structure onto the command stack, leaving the commands below
// it in place. Callers set the order itself first, so that the dismount ends up on top of it.
// Returns false and pushes nothing when the leader stands on no structure.
bool CLeaderFightBehavior::QueueDismount(const C2DVector& exit) {
    CEntity* leader = GetEntity();
    if (leader == nullptr) return false;
    if (leader->IsOnWallSegment()) {
        PushCommand(new CMilCommandDismountWall(this, GetMoveTaskList(), exit));
        return true;
    }
    if (leader->IsOnMountableBuilding()) {
        PushCommand(new CMilCommandDismountBuilding(this, GetMoveTaskList(), exit));
        return true;
    }
    if (leader->ObservesAttachmentType134()) {
        PushCommand(new CMilCommandDismountSiegeTower(this, GetMoveTaskList(), TowerUnder(*leader), exit));
        return true;
    }
    return false;
}

// The common path of orders that lead to the ground. A battalion on a structure gets the order
// with a dismount on top of it; one that stands on nothing and blocks nothing gets the order
// alone. One that blocks a structure without standing on it ignores the order.
void CLeaderFightBehavior::ObeyComingDownFirst(const C2DVector& goal, const std::function<void()>& obey) {
    if (StandsOnStructure()) {
        const C2DVector exit = GetExitPosition(goal);
        // The exit is tested before obey runs, so an order that cannot be reached from the
        // structure leaves the present command untouched.
        if (IsZero(exit)) return;
        // obey has to come before QueueDismount. The other way round, the new order would be
        // placed after the dismount and the dismount would no longer be the top command.
        obey();
        QueueDismount(exit);
    } else if (!BlocksStructure()) {
        obey();
    }
}

// Takes ownership of the command. Callers create it before knowing whether the order will be
// accepted, so it is held in a unique_ptr and deleted on each path that refuses it.
void CLeaderFightBehavior::RouteOrder(const C2DVector& target, CMilCommand* command) {
    std::unique_ptr<CMilCommand> owned(command);
    if (owned == nullptr || HasGuardTargetOrWarMachine()) return;
    // release hands the command over inside the callback, so ownership passes on just when
    // ObeyComingDownFirst really obeys; otherwise owned still deletes it at the end.
    ObeyComingDownFirst(target, [&] { SetCommand(owned.release()); });
}

// --- moving a mounted battalion -------------------------------------------------------------------

bool CLeaderFightBehavior::IsComingDown() const {
    // Coming down means that the top command is a dismount and the leader still blocks a structure
    // of the same type. A wall dismount on top while a building is blocked does not count.
    CEntity* leader = GetEntity();
    const CMilCommand* top = CommandStack.GetTop();
    return leader != nullptr &&
           ((leader->GetBlockedWallSegmentID() != 0 && dynamic_cast<const CMilCommandDismountWall*>(top) != nullptr) ||
            (leader->GetBlockedMountableBuildingID() != 0 &&
             dynamic_cast<const CMilCommandDismountBuilding*>(top) != nullptr) ||
            (leader->GetBlockedSiegeTowerID() != 0 &&
             dynamic_cast<const CMilCommandDismountSiegeTower*>(top) != nullptr));
}

// A move given during the descent is dropped, so repeated clicks do not replace the dismount and
// the order waiting beneath it.
void CLeaderFightBehavior::OrderMove(const CQueuedEventMove& order) {
    if (HasGuardTargetOrWarMachine() || IsComingDown()) return;
    ObeyComingDownFirst(order.Position, [&] { CFightBehavior::OrderMove(order); });
}

void CLeaderFightBehavior::OrderAttackMove(const CQueuedEventMove& order) {
    if (HasGuardTargetOrWarMachine()) return;
    ObeyComingDownFirst(order.Position, [&] { CFightBehavior::OrderAttackMove(order); });
}

// Attacks from the structure when the target is in range there, and otherwise comes down and
// attacks from the ground. The descent is aimed at the target's position, which on a wall selects
// the turret.
void CLeaderFightBehavior::OrderAttack(uint32_t target) {
    CEntity* entity = GetEntityIfValid(target);
    if (entity == nullptr || HasGuardTargetOrWarMachine() || IsComingDown()) return;
    if (StandsOnStructure()) {
        // What it reaches from up there it attacks from there.
        SAttackChoice choice;
        TestAttackFeasibility(*entity, kKindOrdered, &choice);
        // Both tests are needed: a valid choice may still have a result other than in range, and
        // then the battalion has to come down.
        if (choice.IsValid() && choice.Result == kRangeInRange) {
            OrderDefendAndAttack(target);
            return;
        }
    }
    ObeyComingDownFirst(entity->Position, [&] { CFightBehavior::OrderAttack(target); });
}

// --- the structure orders -------------------------------------------------------------------------

bool CLeaderFightBehavior::RefusesStructureOrder() const {
    // A battalion on a structure still takes orders: it comes down first.
    return RefusesOrders() || (!StandsOnStructure() && IsHeld());
}

// Prepares the leader for a new order and tells the caller whether to carry it out now. False
// means the order was put into the event queue instead. This changes state, so the handlers finish
// their checks on repeated or impossible orders before calling it.
bool CLeaderFightBehavior::TakeStructureOrder(CQueuedEvent& order, bool appendable, int32_t tag) {
    ReviveCommandLoop();
    // Flag 1 asks for the order to be appended. If the order cannot be appended, it runs at once
    // and clears the queue like an ordinary one.
    if (appendable && order.ProcessingFlag == 1) {
        QueueEvent(order, tag);
        return false;
    }
    // With flag 2 the remaining queue is kept, so the orders waiting in it survive this one.
    if (order.ProcessingFlag != 2) ClearEventQueue();
    AllowedToSwitchTargetInBattle = true;
    SetPlayerSectorType(kSectorTypeMilitary);
    return true;
}

// The whole battalion must fit: a segment with 10 soldier slots refuses a battalion of 12. Slots
// are counted in total here; whether the segment is free is asked in CanMountWallSegment.
void CLeaderFightBehavior::OrderMountWall(uint32_t segmentId) {
    CWallSegmentBase* segment = LiveSegment(segmentId);
    if (segment == nullptr || segment->GetSoldierSlots().size() < GetSoldierCount()) return;
    CEntity* leader = GetEntity();
    // With a guard target or war machine this branch is skipped, and RouteOrder below refuses the
    // order and deletes its command.
    if (leader != nullptr && leader->IsOnWallSegment() && !HasGuardTargetOrWarMachine()) {
        // From one wall onto another: down through the turret from where
        // the other segment's turrets can be walked to.
        const C2DVector exit = GetExitPositionTowardsSegment(segmentId);
        if (IsZero(exit)) return;
        // Mount first, dismount second: the dismount is pushed on top and the mount stays beneath
        // it.
        SetCommand(new CMilCommandMountWall(this, GetMoveTaskList(), segmentId));
        QueueDismount(exit);
        return;
    }
    RouteOrder(segment->Position, new CMilCommandMountWall(this, GetMoveTaskList(), segmentId));
}

// Replaces the current command outright. Unlike QueueDismount, it leaves no further order beneath
// the dismount.
void CLeaderFightBehavior::OrderDismountWall(const C2DVector& position) {
    if (!HasGuardTargetOrWarMachine()) SetCommand(new CMilCommandDismountWall(this, GetMoveTaskList(), position));
}

// Compares free slots, not the total, with the soldier count: 8 free slots refuse 9 soldiers. The
// command is created after these tests, so nothing has to be freed on the early return.
void CLeaderFightBehavior::OrderMountBuilding(uint32_t buildingId) {
    CEntity* building = GetEntityIfValid(buildingId);
    const CMountableBehavior* mountable = MountableOf(buildingId);
    if (building == nullptr || mountable == nullptr ||
        mountable->GetFreeSlotCount() < static_cast<int32_t>(GetSoldierCount())) {
        return;
    }
    RouteOrder(building->Position, new CMilCommandMountBuilding(this, GetMoveTaskList(), buildingId));
}

void CLeaderFightBehavior::OrderDismountBuilding(const C2DVector& position) {
    if (!HasGuardTargetOrWarMachine()) SetCommand(new CMilCommandDismountBuilding(this, GetMoveTaskList(), position));
}

// Repeats are filtered out before TakeStructureOrder, which may clear the queue: an order for the
// segment already blocked, or for the one the top command is already mounting, changes nothing.
void CLeaderFightBehavior::HandleOrderMountWall(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventEntityID*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesStructureOrder()) return;
    const auto segmentId = static_cast<uint32_t>(order->EntityID);
    if (LiveSegment(segmentId) == nullptr || leader->GetBlockedWallSegmentID() == segmentId) return;
    const auto* top = dynamic_cast<const CMilCommandMountWall*>(CommandStack.GetTop());
    if (top != nullptr && static_cast<uint32_t>(top->SegmentID) == segmentId) return;
    if (TakeStructureOrder(*order, true)) OrderMountWall(segmentId);
}

// Uses RefusesOrders alone, without the held test of RefusesStructureOrder. While a wall dismount
// is on top a further one is ignored, even if it names another position.
void CLeaderFightBehavior::HandleOrderDismountWall(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventPosition*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesOrders()) return;
    if (dynamic_cast<const CMilCommandDismountWall*>(CommandStack.GetTop()) != nullptr) return;
    if (leader->GetBlockedWallSegmentID() == 0) return;
    if (TakeStructureOrder(*order, true)) OrderDismountWall(order->Position);
}

// Any blocked mountable building refuses the order, not just the same one. This differs from
// walls, where changing directly from one segment to another is supported.
void CLeaderFightBehavior::HandleOrderMountBuilding(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventEntityID*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesStructureOrder()) return;
    const auto buildingId = static_cast<uint32_t>(order->EntityID);
    if (GetEntityIfValid(buildingId) == nullptr || leader->GetBlockedMountableBuildingID() != 0) return;
    const auto* top = dynamic_cast<const CMilCommandMountBuilding*>(CommandStack.GetTop());
    if (top != nullptr && static_cast<uint32_t>(top->ToMountID) == buildingId) return;
    if (TakeStructureOrder(*order, true)) OrderMountBuilding(buildingId);
}

void CLeaderFightBehavior::HandleOrderDismountBuilding(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventPosition*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesOrders()) return;
    if (dynamic_cast<const CMilCommandDismountBuilding*>(CommandStack.GetTop()) != nullptr) return;
    if (leader->GetBlockedMountableBuildingID() == 0) return;
    // Coming down from a building is never appended.
    TakeStructureOrder(*order, false);
    OrderDismountBuilding(order->Position);
}

// Takes the battalion off whatever it stands on without a destination given. Walls and buildings
// get a normal dismount command; a siege tower is left at once by undoing the attachment and
// heights here, followed by a move to the exit.
void CLeaderFightBehavior::HandleEventLeaveStructure(Tw::CEvent& /*event*/) {
    CEntity* leader = GetEntity();
    if (leader == nullptr) return;
    // Read before anything is released, because the tower's exit is looked up through the leader's
    // attachment to it.
    const C2DVector exit = GetExitPosition();
    if (leader->IsOnWallSegment()) {
        OrderDismountWall(exit);
    } else if (leader->IsOnMountableBuilding()) {
        OrderDismountBuilding(exit);
    } else if (leader->ObservesAttachmentType134()) {
        const uint32_t towerId = TowerUnder(*leader);
        if (CSiegeTowerBehavior* tower = SiegeTowerSupport::TowerOf(towerId);
            tower != nullptr && tower->LeaderID == static_cast<int32_t>(leader->GetID())) {
            tower->ReleaseBattalion();
        }
        // The attachment is checked first, since it may not be there at this point.
        if (leader->ObservesEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId)) {
            leader->DetachEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId, false);
        }
        // Off the platform: on the ground again.
        leader->HeightOffset = 0.0f;
        for (CEntity* soldier : MountSupport::LiveSoldiers(*this)) soldier->HeightOffset = 0.0f;
        // OrderMove goes through ObeyComingDownFirst, which reads whether the leader stands on or
        // blocks a structure. The release and the detaching must therefore come before this call.
        CQueuedEventMove move(kOrderMove, 0, exit, 0.0f, false);
        OrderMove(move);
    }
}

// --- siege towers ---------------------------------------------------------------------------------

void CLeaderFightBehavior::OrderMountSiegeTower(uint32_t towerId) {
    // The tower must exist because its position is the goal that selects the exit if the battalion
    // has to leave a wall first.
    CEntity* tower = GetEntityIfValid(towerId);
    if (tower == nullptr) return;
    RouteOrder(tower->Position, new CMilCommandMountSiegeTower(this, GetMoveTaskList(), towerId));
}

// The tower is taken from the blocked ID, not from the attachment of standing on it, so this also
// works for a battalion that blocks the tower without being on its platform yet.
void CLeaderFightBehavior::OrderLeaveSiegeTower(const C2DVector& position) {
    CEntity* leader = GetEntity();
    if (leader == nullptr || HasGuardTargetOrWarMachine()) return;
    SetCommand(new CMilCommandDismountSiegeTower(this, GetMoveTaskList(), leader->GetBlockedSiegeTowerID(), position));
}

void CLeaderFightBehavior::HandleOrderMountSiegeTower(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventEntityID*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesOrders()) return;
    const auto towerId = static_cast<uint32_t>(order->EntityID);
    if (GetEntityIfValid(towerId) == nullptr || leader->GetBlockedSiegeTowerID() != 0) return;
    const auto* top = dynamic_cast<const CMilCommandMountSiegeTower*>(CommandStack.GetTop());
    if (top != nullptr && static_cast<uint32_t>(top->SiegeTowerID) == towerId) return;
    if (TakeStructureOrder(*order, true)) OrderMountSiegeTower(towerId);
}

// A repeated order is ignored if both the tower and the position agree with the top command. A new
// position for the same tower goes through, so the player can redirect the descent.
void CLeaderFightBehavior::HandleOrderLeaveSiegeTower(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventPosition*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesOrders()) return;
    const uint32_t towerId = leader->GetBlockedSiegeTowerID();
    if (towerId == 0) return;
    const auto* top = dynamic_cast<const CMilCommandDismountSiegeTower*>(CommandStack.GetTop());
    if (top != nullptr && static_cast<uint32_t>(top->SiegeTowerID) == towerId &&
        MountSupport::IsSamePosition(top->DismountPos, order->Position)) {
        return;
    }
    if (TakeStructureOrder(*order, true)) OrderLeaveSiegeTower(order->Position);
}

// --- may the battalion climb it -------------------------------------------------------------------

bool CLeaderFightBehavior::ReachesSectorOf(const C2DVector& position) const {
    // Tells whether the battalion can get to a position on the ground, by comparing player sectors
    // instead of searching a path. The military sector type is used whatever the leader's present
    // type is, matching the type TakeStructureOrder sets.
    auto* leader = dynamic_cast<CMovingEntity*>(GetEntity());
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (leader == nullptr || landscape == nullptr) return false;
    const int32_t size = leader->GetBlockSize();
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    const int32_t wanted = landscape->GetPlayerSectorAt(leader->PlayerID, kSectorTypeMilitary, square.X, square.Y, size);
    // Must be refused here: second can stay 0 below, and a wanted sector of 0 would then match it.
    if (wanted == 0) return false;
    int32_t first = 0;
    int32_t second = 0;
    // A leader blocking an object can offer two sectors, one of which is enough: with 4 and 7, a
    // position in sector 7 is reached. Otherwise its own sector is used as the first.
    if (!leader->GetBlockingObjectSectors(size, first, second)) {
        first = leader->GetPlayerSectorFor(leader->PlayerID, kSectorTypeMilitary, size);
    }
    return wanted == first || wanted == second;
}

// Answers 0 if the segment cannot be mounted at all, 1 if it could be but no turret entrance lies
// in a reachable sector, and 2 if at least one does.
int32_t CLeaderFightBehavior::CanMountWallSegment(uint32_t segmentId) const {
    CEntity* leader = GetEntity();
    const CWallSegmentBase* segment = LiveSegment(segmentId);
    if (leader == nullptr || segment == nullptr || HasGuardTargetOrWarMachine() ||
        leader->GetBlockedWallSegmentID() == segmentId || !CWallManager::IsWallSegmentFreeToMount(segmentId) ||
        segment->GetSoldierSlots().size() < GetSoldierCount()) {
        return 0;
    }
    for (uint32_t id : {segment->GetFirstTurret(), segment->GetSecondTurret()}) {
        const CWallTurret* turret = MountSupport::TurretOf(id);
        if (turret != nullptr && ReachesSectorOf(turret->GetEntrancePosition())) return 2;
    }
    return 1;
}

// Gives the same three answers as CanMountWallSegment, with the building's entrance as the place
// to reach. Free slots and IsFreeToMount must both agree, as room for the soldiers does not by
// itself mean the building may be entered.
int32_t CLeaderFightBehavior::CanMountBuilding(uint32_t buildingId) const {
    CEntity* leader = GetEntity();
    CEntity* entity = GetEntityIfValid(buildingId);
    CBuilding* building = CEntity::CastEntityToBuilding(entity);
    const CMountableBehavior* mountable = MountableOf(buildingId);
    if (leader == nullptr || building == nullptr || mountable == nullptr || HasGuardTargetOrWarMachine() ||
        leader->GetBlockedMountableBuildingID() == buildingId ||
        mountable->GetFreeSlotCount() < static_cast<int32_t>(GetSoldierCount()) || !mountable->IsFreeToMount()) {
        return 0;
    }
    // Another player's building only through its broken door.
    if (building->PlayerID != leader->PlayerID && !mountable->IsDoorBroken()) return 0;
    return ReachesSectorOf(building->GetEntrancePosition()) ? 2 : 1;
}

// The answer is written back into the event for the sender to read. Any event ID other than the
// wall query is answered as a building query, so this must be registered for those two kinds
// alone.
void CLeaderFightBehavior::HandleQueryCanMount(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventMountQuery*>(&event);
    if (query == nullptr) return;
    const auto target = static_cast<uint32_t>(query->EntityID);
    query->MountQueryResult =
        event.GetEventId() == kQueryCanMountWall ? CanMountWallSegment(target) : CanMountBuilding(target);
}

}  // namespace EGL
