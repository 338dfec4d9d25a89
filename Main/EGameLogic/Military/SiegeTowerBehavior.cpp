/*
 * Moves a siege tower to a hostile wall segment, docks it there and lets the battalion inside over
 * the wall. StartBattle queues either the approach or the docking command; once Dock has set
 * SegmentID, ExecuteTurn works the door and hands the battalion its leave command. SegmentID,
 * LeaderID and DoorState carry the whole state, with 0 meaning no segment or no battalion. Both
 * ids are paired with entity links whose end events call Undock and ReleaseBattalion. While a
 * battalion is carried, the entity manager skips its leader's turns and the tower runs them
 * instead.
 */
#include "EGameLogic/Military/SiegeTowerBehavior.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerPath.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSiegeTowerBehavior, EGL::CSiegeTowerBehavior::kClassId);

namespace EGL {

namespace {

constexpr int32_t kTowerHostile = 3;
constexpr int32_t kTowerConstructionSiteLink = 10;
constexpr float kTowerTwoPi = 6.2831855f;

// Gives null for an id that is no wall, for a removed wall and for a wall piece that is not a
// segment, so callers need just one test.
CWallSegmentBase* TowerSegmentOf(uint32_t id) {
    CEntity* entity = CBehavior::GetEntityIfValid(id);
    auto* wall = dynamic_cast<CWallBase*>(entity);
    return wall != nullptr && !wall->IsRemoved() ? wall->AsWallSegmentBase() : nullptr;
}

}  // namespace

void CSiegeTowerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CSiegeTowerBehavior;
        Tw::InitMemberDescBaseClass<T, CFightBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, DoorState), "DoorState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, SegmentID), "SegmentID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, LeaderID), "LeaderID", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // The cached pointer belongs to the state before loading; GetAnimation looks it up again
        // on demand.
        m_Animation = nullptr;
        // Any stored value other than open counts as closed, so the door has just two states after
        // loading.
        if (DoorState != kDoorOpen) DoorState = kDoorClosed;
    }
}

void CSiegeTowerBehavior::AttachToEntity(uint32_t entityId) {
    CFightBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using T = CSiegeTowerBehavior;
    // These two events are the ones Dock and TakeBattalion name when they attach their links, so a
    // link that ends by itself leads back to the cleanup here.
    entity->AddEventHandler(kEventWallLinkEnded, NewHandler<Tw::CEvent>(this, &T::HandleEventWallLinkEnded));
    entity->AddEventHandler(kEventBattalionLinkEnded, NewHandler<Tw::CEvent>(this, &T::HandleEventBattalionLinkEnded));
    entity->AddEventHandler(kQueryIsSiegeTower, NewHandler<Tw::CEvent>(this, &T::HandleQueryIsSiegeTower));
    entity->AddEventHandler(kQueryIsDocked, NewHandler<Tw::CEvent>(this, &T::HandleQueryIsDocked));
    entity->AddEventHandler(kQueryCanDockAt, NewHandler<Tw::CEvent>(this, &T::HandleQueryCanDockAt));
    entity->AddEventHandler(kEventUndock, NewHandler<Tw::CEvent>(this, &T::HandleEventUndock));
}

void CSiegeTowerBehavior::InitFromProperties(CBehaviorProps* props) {
    // Props of another class are refused before the base class sees them, so they never set up the
    // fight behavior.
    if (dynamic_cast<CSiegeTowerBehaviorProps*>(props) == nullptr) return;
    CFightBehavior::InitFromProperties(props);
}

void CSiegeTowerBehavior::InitAfterLoad(CBehaviorProps* props) {
    if (dynamic_cast<CSiegeTowerBehaviorProps*>(props) == nullptr) return;
    CFightBehavior::InitAfterLoad(props);
}

const CSiegeTowerBehaviorProps* CSiegeTowerBehavior::GetTowerProps() const {
    return dynamic_cast<const CSiegeTowerBehaviorProps*>(m_Props);
}

// --- turn ---------------------------------------------------------------------------------------

void CSiegeTowerBehavior::ExecuteTurn(int32_t turn) {
    CFightBehavior::ExecuteTurn(turn);
    // This comes before the docking test because the battalion must follow the tower on its way to
    // the wall too.
    if (LeaderID != 0) CarryBattalion();
    if (!IsDocked()) return;
    if (IsDoorOpen()) {
        if (MustCloseDoor()) CloseDoor();
        // If the door was closed just above, ReadyToUnload sees that and refuses. A door opened in
        // the branch below lets the battalion out on a later turn at the earliest.
        if (ReadyToUnload()) HandOverBattalion();
    } else if (CanOpenDoor()) {
        OpenDoor();
    }
}

// LeaderID alone does not prove that he is inside: he must still exist and his own turns must
// still be switched off, as TakeBattalion left them.
bool CSiegeTowerBehavior::IsCarryingLeader(uint32_t leaderId) const {
    CEntityManager* entities = GetEntityManager();
    return leaderId != 0 && entities != nullptr && GetEntityIfValid(leaderId) != nullptr &&
           entities->IsNotExecuted(leaderId);
}

void CSiegeTowerBehavior::CarryBattalion() {
    const uint32_t leaderId = static_cast<uint32_t>(LeaderID);
    if (!IsCarryingLeader(leaderId)) return;
    // The entity manager passes over a carried leader, so his commands, the one for leaving the
    // tower included, advance only through this call.
    if (CEntity* leader = GetEntityIfValid(leaderId)) leader->ExecuteTurn();
    // The leader's turn may have removed him (his battalion went over the
    // wall): look him up again.
    CEntity* tower = GetEntity();
    auto* leader = dynamic_cast<CMilitaryLeader*>(GetEntityIfValid(leaderId));
    if (tower == nullptr || leader == nullptr || leader->IsRemoved() || !IsCarryingLeader(leaderId)) return;
    leader->SetPosition(tower->Position);
    leader->SetOrientation(tower->Orientation);
    if (CLeaderFightBehavior* fight = leader->GetBehavior<CLeaderFightBehavior>()) {
        // The soldiers are placed after the leader has taken the tower's position and facing, so
        // that they do not trail a turn behind.
        fight->PlaceSoldiersAtSlots();
        // With no soldiers left the battalion is let go, which sets LeaderID to 0 and frees the
        // tower for another.
        if (fight->GetSoldierCount() == 0) ReleaseBattalion();
    }
}

void CSiegeTowerBehavior::HandOverBattalion() {
    CEntity* tower = GetEntity();
    CLeaderFightBehavior* fight = GetCarriedLeaderFight();
    // The unloading conditions can hold for several turns while the battalion leaves. Without the
    // last test each of those turns would set the command anew and post the feedback again.
    if (tower == nullptr || fight == nullptr || IsBattalionLeaving()) return;
    fight->SetCommand(new CMilCommandLeaveSiegeTower(fight, tower->GetID(), static_cast<uint32_t>(SegmentID)));
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID leaves(kFeedbackBattalionLeaves, tower->PlayerID, static_cast<int32_t>(tower->GetID()));
        queue->PostEvent(leaves);
    }
}

// --- docking ------------------------------------------------------------------------------------

void CSiegeTowerBehavior::Dock(uint32_t segmentId) {
    CEntity* tower = GetEntity();
    // A docked tower must undock first; otherwise the old segment's link would stay behind while
    // SegmentID names the new one.
    if (tower == nullptr || IsDocked() || GetEntityIfValid(segmentId) == nullptr) return;
    tower->AttachEntity(ATTACHMENT_SIEGETOWER_WALL, segmentId, 0, kEventWallLinkEnded);
    SegmentID = static_cast<int32_t>(segmentId);
}

void CSiegeTowerBehavior::Undock() {
    if (!IsDocked()) return;
    // The door must close while the tower still counts as docked: ExecuteTurn skips the door for
    // an undocked tower, so an open one would stay open.
    CloseDoor();
    const uint32_t segmentId = static_cast<uint32_t>(SegmentID);
    CEntity* tower = GetEntity();
    // When the end of the link itself led here, it may already be gone, so it is detached only if
    // still present.
    if (tower != nullptr && tower->ObservesEntity(ATTACHMENT_SIEGETOWER_WALL, segmentId)) {
        tower->DetachEntity(ATTACHMENT_SIEGETOWER_WALL, segmentId, false);
    }
    SegmentID = 0;
}

bool CSiegeTowerBehavior::CanDockAt(CEntity& entity) {
    CEntity* tower = GetEntity();
    if (tower == nullptr || !HasEnoughWarMachineCrew()) return false;
    CWallSegmentBase* segment = TowerSegmentOf(entity.GetID());
    if (segment == nullptr || !segment->IsMountable()) return false;
    // One tower per segment: an existing tower link on the wall rules out a second one. This also
    // makes a tower's own docked segment fail the test.
    if (segment->ObserverEntities.Count(ATTACHMENT_SIEGETOWER_WALL) != 0) return false;
    if (segment->ObservedEntities.Count(kTowerConstructionSiteLink) != 0) return false;
    if (segment->PlayerID == tower->PlayerID) return false;
    const IPlayersForEntities* players = GetEntityServices().Players;
    // Neutral or allied walls are refused as well as the player's own; without the player service
    // nothing can be docked at.
    return players != nullptr && players->GetDiplomacyState(tower->PlayerID, segment->PlayerID) == kTowerHostile;
}

bool CSiegeTowerBehavior::IsAttackableTarget(CEntity& entity) {
    // The tower's only targets are walls it can dock at, on top of the base class's conditions.
    return CFightBehavior::IsAttackableTarget(entity) && CanDockAt(entity);
}

C2DVector CSiegeTowerBehavior::GetExitPosition() const {
    CEntity* tower = GetEntity();
    const CSiegeTowerBehaviorProps* props = GetTowerProps();
    if (tower == nullptr) return C2DVector();
    if (props == nullptr) return tower->Position;
    const float c = std::cos(tower->Orientation);
    const float s = std::sin(tower->Orientation);
    const C2DVector& a = props->ApproachPosition;
    // Turns the approach offset by the tower's orientation and adds its position. At a quarter
    // turn the cosine is 0 and the sine 1, so an offset of (2, 0) becomes (0, 2).
    return tower->Position + C2DVector(a.X * c - a.Y * s, a.X * s + a.Y * c);
}

float CSiegeTowerBehavior::FindDockingPosition(uint32_t segmentId, int32_t category, int32_t mode,
                                               int32_t sectorMode, C2DVector& position) {
    // The position is cleared first because it is the sign of failure: the returned angle 0 is
    // also a valid facing, so callers that need to know must look at the position.
    position = C2DVector();
    CWallSegmentBase* segment = TowerSegmentOf(segmentId);
    if (segment == nullptr) return 0.0f;
    CEntity* first = GetEntityIfValid(segment->GetFirstTurret());
    CEntity* second = GetEntityIfValid(segment->GetSecondTurret());
    if (first == nullptr || second == nullptr) return 0.0f;
    const C2DVector found = FindAttackPosition(*segment, category, mode, sectorMode);
    // A result at the origin means that no attack position was found.
    if (found.IsNearlyEqual(C2DVector(), 1e-10f)) return 0.0f;
    position = found;
    // The foot of the docking place on the line through the two turrets.
    const C2DVector line = second->Position - first->Position;
    const float length2 = line.X * line.X + line.Y * line.Y;
    C2DVector foot = first->Position;
    // Two turrets on the same point give no line to project on; the foot then stays at the first
    // turret and the division by zero is avoided.
    if (length2 > 0.0f) {
        const C2DVector rel = found - first->Position;
        // The projection divides the dot product by the squared length. With turrets at (0, 0) and
        // (10, 0) and a docking place at (4, 3) the factor is 40 / 100 = 0.4 and the foot is (4,
        // 0), straight across from the tower.
        foot = first->Position + line * ((rel.X * line.X + rel.Y * line.Y) / length2);
    }
    float angle = std::atan2(foot.Y - found.Y, foot.X - found.X);
    // The arc tangent gives -pi to pi, and negative angles are moved into 0 to two pi. In the
    // example above, facing from (4, 3) to (4, 0) gives -1.571, which becomes 4.712.
    if (angle < 0.0f) angle += kTowerTwoPi;
    return angle;
}

bool CSiegeTowerBehavior::CanAttackFromHere(uint32_t targetId, int32_t category, int32_t mode) {
    CEntity* tower = GetEntity();
    CEntity* target = GetEntityIfValid(targetId);
    const CAttackMode* attack = GetAttackMode(category, mode);
    if (tower == nullptr || target == nullptr || attack == nullptr) return false;
    // Only the distance counts here, from 0 up to the mode's greatest range; StartBattle tests the
    // facing separately.
    return TestRange(tower->Position, *target, 0.0f, attack->MaxRange) == kRangeInRange;
}

void CSiegeTowerBehavior::StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t kind) {
    C2DVector position;
    const float angle = FindDockingPosition(target, category, mode, kind, position);
    CMovementBehaviorBase* movement = GetMovementBehavior();
    // Docking needs both range and facing, so a tower close enough but turned wrongly still gets
    // the path command. A tower without a movement behavior cannot turn, so its facing is not
    // asked for.
    if (CanAttackFromHere(target, category, mode) && (movement == nullptr || movement->IsFacing(angle))) {
        PushCommand(new CMilCommandSiegeTowerAttached(this, target));
        return;
    }
    const CFightBehaviorProps* props = GetFightBehaviorProps();
    PushCommand(new CMilCommandTowerPathToWall(this, props != nullptr ? props->MoveTaskList : 0, target, category,
                                               mode, kind));
}

void CSiegeTowerBehavior::QueuePathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category,
                                                   int32_t mode, int32_t sectorMode) {
    PushCommand(new CMilCommandTowerPathToWall(this, taskList, target, category, mode, sectorMode));
}

// --- the battalion ------------------------------------------------------------------------------

bool CSiegeTowerBehavior::CanTakeBattalion(uint32_t leaderId) {
    CEntity* tower = GetEntity();
    CEntity* leader = GetEntityIfValid(leaderId);
    if (tower == nullptr || leader == nullptr || LeaderID != 0) return false;
    // The leader must belong to the tower's player, and no tower, this one included, may already
    // hold a battalion link to him.
    return leader->PlayerID == tower->PlayerID && IsMilitaryLeader(*leader) &&
           leader->ObserverEntities.Count(ATTACHMENT_SIEGETOWER_BATTALION) == 0;
}

void CSiegeTowerBehavior::TakeBattalion(uint32_t leaderId) {
    CEntity* tower = GetEntity();
    CEntity* leader = GetEntityIfValid(leaderId);
    // Ownership and the leader test are not repeated here; callers should ask CanTakeBattalion
    // first.
    if (tower == nullptr || leader == nullptr || LeaderID != 0) return;
    tower->AttachEntity(ATTACHMENT_SIEGETOWER_BATTALION, leaderId, 0, kEventBattalionLinkEnded);
    LeaderID = static_cast<int32_t>(leaderId);
    // From here on CarryBattalion runs the leader's turns. If the manager ran them as well, he
    // would act twice a turn.
    if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(leaderId, true);
}

void CSiegeTowerBehavior::ReleaseBattalion() {
    CEntity* tower = GetEntity();
    const uint32_t leaderId = static_cast<uint32_t>(LeaderID);
    // The id is cleared before any link is touched, so a further call during the release finds 0
    // and returns at once.
    LeaderID = 0;
    if (tower == nullptr || leaderId == 0) return;
    const uint32_t towerId = tower->GetID();
    // The link can already be gone when its end event caused the release.
    if (tower->ObservesEntity(ATTACHMENT_SIEGETOWER_BATTALION, leaderId)) {
        tower->DetachEntity(ATTACHMENT_SIEGETOWER_BATTALION, leaderId, false);
    }
    CEntity* leader = GetEntityIfValid(leaderId);
    if (leader == nullptr) return;
    // Each link is ended from the unit's side: the tower is not told, and
    // neither is the unit (its tower link did not break).
    if (leader->ObservesEntity(kAttachmentOnTower, towerId)) leader->DetachEntity(kAttachmentOnTower, towerId, false);
    if (CLeaderFightBehavior* fight = leader->GetBehavior<CLeaderFightBehavior>()) {
        std::vector<uint32_t> soldiers;
        fight->GetSoldierIDs(soldiers);
        for (uint32_t id : soldiers) {
            CEntity* soldier = GetEntityIfValid(id);
            // A soldier who no longer exists is skipped, and the others still lose their links.
            if (soldier == nullptr) continue;
            if (soldier->ObservesEntity(kAttachmentOnTower, towerId)) soldier->DetachEntity(kAttachmentOnTower, towerId, false);
            // A soldier may hold this blocking link beside the one above, so each is tested and
            // ended by itself.
            if (soldier->ObservesEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId)) {
                soldier->DetachEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId, false);
            }
        }
    }
    // The leader returns to the manager's normal turns last, after his and his soldiers' tower
    // links are gone.
    if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(leaderId, false);
}

CLeaderFightBehavior* CSiegeTowerBehavior::GetCarriedLeaderFight() const {
    CEntity* leader = LeaderID != 0 ? GetEntityIfValid(static_cast<uint32_t>(LeaderID)) : nullptr;
    return leader != nullptr ? leader->GetBehavior<CLeaderFightBehavior>() : nullptr;
}

bool CSiegeTowerBehavior::IsBattalionLeaving() const {
    CLeaderFightBehavior* fight = GetCarriedLeaderFight();
    // The leave command may be on top of either stack, current or scheduled, so both are checked;
    // looking at one alone could let HandOverBattalion issue it twice.
    const CMilCommand* top = fight != nullptr ? fight->CommandStack.GetTop() : nullptr;
    const CMilCommand* next = fight != nullptr ? fight->ScheduleStack.GetTop() : nullptr;
    return (top != nullptr && top->GetClassIdentifier() == CMilCommandLeaveSiegeTower::kClassId) ||
           (next != nullptr && next->GetClassIdentifier() == CMilCommandLeaveSiegeTower::kClassId);
}

// --- door ---------------------------------------------------------------------------------------

CBehaviorAnimation* CSiegeTowerBehavior::GetAnimation() {
    // Looked up on first use and then kept; a tower without an animation gets null and is asked
    // again next time.
    if (m_Animation == nullptr) {
        if (CEntity* tower = GetEntity()) m_Animation = tower->GetBehavior<CBehaviorAnimation>();
    }
    return m_Animation;
}

void CSiegeTowerBehavior::OpenDoor() {
    if (IsDoorOpen()) return;
    const CSiegeTowerBehaviorProps* props = GetTowerProps();
    if (CBehaviorAnimation* animation = GetAnimation(); animation != nullptr && props != nullptr) {
        animation->SetAnimation(props->OpenDoorAnimID, false, 0, false);
    }
    // The state changes even if no animation could be played, so unloading does not depend on the
    // display.
    DoorState = kDoorOpen;
}

void CSiegeTowerBehavior::CloseDoor() {
    if (!IsDoorOpen()) return;
    const CSiegeTowerBehaviorProps* props = GetTowerProps();
    // An animation id of 0 means there is none to play; the door still counts as closed
    // afterwards.
    if (props != nullptr && props->CloseDoorAnimID != 0) {
        if (CBehaviorAnimation* animation = GetAnimation()) animation->SetAnimation(props->CloseDoorAnimID, false, 0, false);
    }
    DoorState = kDoorClosed;
}

CEntity* CSiegeTowerBehavior::FirstUnitOn(CEntity& segment, bool blockingOnly) {
    uint32_t id = 0;
    // Units standing on the segment are looked for first, then those blocking it. With
    // blockingOnly the first search is left out, and the id stays 0 if nobody is found.
    if (!blockingOnly) id = CEntity::GetAttachedEntityOfType(segment.ObserverEntities, ATTACHMENT_ENTITY_ON_WALLSEGMENT);
    if (id == 0) id = CEntity::GetAttachedEntityOfType(segment.ObserverEntities, ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT);
    return GetEntityIfValid(id);
}

bool CSiegeTowerBehavior::CanOpenDoor() {
    if (IsDoorOpen() || !IsDocked() || !HasEnoughWarMachineCrew()) return false;
    CEntity* tower = GetEntity();
    CEntity* segment = GetEntityIfValid(static_cast<uint32_t>(SegmentID));
    if (tower == nullptr || segment == nullptr) return false;
    CEntity* unit = FirstUnitOn(*segment, false);
    // An empty segment or one held by the tower's own player lets the door open; another player's
    // unit keeps it shut.
    return unit == nullptr || unit->PlayerID == tower->PlayerID;
}

bool CSiegeTowerBehavior::MustCloseDoor() {
    if (!IsDoorOpen() || !IsDocked()) return false;
    CEntity* tower = GetEntity();
    CEntity* segment = GetEntityIfValid(static_cast<uint32_t>(SegmentID));
    // Losing the crew or the segment closes the door at once, whoever is on the wall.
    if (tower == nullptr || !HasEnoughWarMachineCrew() || segment == nullptr) return true;
    // Only blocking units count once the door is open. Another player's unit that merely stands on
    // the segment prevents opening but does not force the door shut.
    CEntity* blocker = FirstUnitOn(*segment, true);
    return blocker != nullptr && blocker->PlayerID != tower->PlayerID;
}

bool CSiegeTowerBehavior::ReadyToUnload() {
    if (LeaderID == 0 || !IsDocked() || !IsDoorOpen()) return false;
    CEntity* segment = GetEntityIfValid(static_cast<uint32_t>(SegmentID));
    // Stricter than CanOpenDoor: even a unit of the tower's own player on the segment holds the
    // battalion back until the place is empty.
    return segment != nullptr && FirstUnitOn(*segment, false) == nullptr;
}

// --- events -------------------------------------------------------------------------------------

void CSiegeTowerBehavior::HandleEventWallLinkEnded(Tw::CEvent& /*event*/) {
    // Undock closes the door too, but returns early when the tower is not docked; closing here
    // covers that case, and a second call does nothing.
    CloseDoor();
    Undock();
}

// The release copes with a link that is already gone and still gives the leader his own turns back
// if he exists.
void CSiegeTowerBehavior::HandleEventBattalionLinkEnded(Tw::CEvent& /*event*/) { ReleaseBattalion(); }

void CSiegeTowerBehavior::HandleQueryIsSiegeTower(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CSiegeTowerBehavior::HandleQueryIsDocked(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDocked();
}

void CSiegeTowerBehavior::HandleQueryCanDockAt(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventEntityGetBool*>(&event);
    if (query == nullptr) return;
    CEntity* target = GetEntityIfValid(static_cast<uint32_t>(query->EntityID));
    // An id without a valid entity is answered with false, so the result is set in either case.
    query->Result = target != nullptr && CanDockAt(*target);
}

// Undocking keeps the battalion aboard: LeaderID is untouched and CarryBattalion goes on moving it
// with the tower.
void CSiegeTowerBehavior::HandleEventUndock(Tw::CEvent& /*event*/) { Undock(); }

}  // namespace EGL
