/*
 * Leads a battalion: it turns what the leader entity is told into events for its soldiers and
 * keeps the formation that gives each soldier a slot. AddSoldier, RemoveSoldier and the formation
 * builders change Formation, and SendFormationToSoldiers then passes the slots on, so a change has
 * no effect on the soldiers until it is sent. The first soldier fixes the battalion's type, speed
 * and fighting props; m_LeaderProps stays the source of formation shapes. Battles run as commands
 * on the command stack, whose top entry answers the target queries. Handling an event may remove
 * entities, so several methods look an entity up again by ID afterwards.
 */
#include "EGameLogic/Military/LeaderFightBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderBattle.h"
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CLeaderFightBehavior, EGL::CLeaderFightBehavior::kClassId);

namespace EGL {

namespace {

// The step of SnapAngle: 45 degrees, which gives a battalion eight directions to face.
constexpr float kLeaderQuarterTurn = 0.7853982f;  // pi / 4
constexpr float kLeaderSamePosition = 1e-10f;
// ChangeFormation has no walking target, so it hands Reshape a point this far in front of the
// leader.
constexpr float kLeaderReferenceDistance = 1000.0f;
constexpr uint32_t kLeaderEventOperateWarMachine = 0x200C0;
constexpr uint32_t kLeaderQueryGuardRadius = 0x200A1;
constexpr float kLeaderNextToSearchSquares = 64.0f;
// Priority of slots that get no place on a circle, wall or building; it lies far below the
// priorities computed for the slots in use.
constexpr int32_t kLeaderSlotUnused = -1000;

CSoldierFightBehavior* LeaderSoldierFightOf(CEntity* soldier) {
    return soldier != nullptr ? soldier->GetBehavior<CSoldierFightBehavior>() : nullptr;
}

}  // namespace

// The table here holds neither m_LeaderProps nor the soldiers' props; InitAfterLoad sets both
// again.
void CLeaderFightBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using L = CLeaderFightBehavior;
        Tw::InitMemberDescBaseClass<L, CFightBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CMilitaryFormation>(b.Next(), TW_MEMBER_OFFSET(L, Formation), "Formation", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(L, SoldierType), kEntityTypesIDManagerKey,
                                   "SoldierType", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(L, SoldierDefaultSpeed), "SoldierDefaultSpeed", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, IsDefending), "IsDefending", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, IsMovedBySiegeTower), "IsMovedBySiegeTower", 0);
    });
    table.Serialize(serializer, this);
}

// The base class registers its handlers first. Several events share one handler: the building and
// tower links, the guard and war machine links, the two releases and the two mount queries. A
// change to such a handler affects both of its events.
void CLeaderFightBehavior::AttachToEntity(uint32_t entityId) {
    CFightBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using L = CLeaderFightBehavior;
    entity->AddEventHandler(kEventAddSoldier, NewHandler<Tw::CEvent>(this, &L::HandleEventAddSoldier));
    entity->AddEventHandler(kEventSoldierLeaves, NewHandler<Tw::CEvent>(this, &L::HandleEventSoldierLeaves));
    entity->AddEventHandler(kEventRegisterAgain, NewHandler<Tw::CEvent>(this, &L::HandleEventRegisterAgain));
    entity->AddEventHandler(kQuerySoldierType, NewHandler<Tw::CEvent>(this, &L::HandleQuerySoldierType));
    entity->AddEventHandler(kQueryIsLeader, NewHandler<Tw::CEvent>(this, &L::HandleQueryIsLeader));
    entity->AddEventHandler(kQueryHasGuardTarget, NewHandler<Tw::CEvent>(this, &L::HandleQueryHasGuardTarget));
    entity->AddEventHandler(kQueryOnWarMachine, NewHandler<Tw::CEvent>(this, &L::HandleQueryOnWarMachine));
    entity->AddEventHandler(kQueryAttachmentLimit, NewHandler<Tw::CEvent>(this, &L::HandleQueryAttachmentLimit));
    entity->AddEventHandler(kQueryHasRefiller, NewHandler<Tw::CEvent>(this, &L::HandleQueryHasRefiller));
    entity->AddEventHandler(kEventCallRefiller, NewHandler<Tw::CEvent>(this, &L::HandleEventCallRefiller));
    entity->AddEventHandler(kQueryIsKidnapping, NewHandler<Tw::CEvent>(this, &L::HandleQueryIsKidnapping));
    entity->AddEventHandler(kQueryCanKidnap, NewHandler<Tw::CEvent>(this, &L::HandleQueryCanKidnap));
    entity->AddEventHandler(kEventWallLinkEnded, NewHandler<Tw::CEvent>(this, &L::HandleEventWallLinkEnded));
    entity->AddEventHandler(kEventBuildingLinkEnded, NewHandler<Tw::CEvent>(this, &L::HandleEventCarrierLinkEnded));
    entity->AddEventHandler(kEventTowerLinkEnded, NewHandler<Tw::CEvent>(this, &L::HandleEventCarrierLinkEnded));
    entity->AddEventHandler(kEventGuardLinkEnded, NewHandler<Tw::CEvent>(this, &L::HandleEventGuardLinkEnded));
    entity->AddEventHandler(kEventWarMachineLinkEnded, NewHandler<Tw::CEvent>(this, &L::HandleEventGuardLinkEnded));
    entity->AddEventHandler(kEventReleaseGuarded, NewHandler<Tw::CEvent>(this, &L::HandleEventRelease));
    entity->AddEventHandler(kEventReleaseWarMachine, NewHandler<Tw::CEvent>(this, &L::HandleEventRelease));
    entity->AddEventHandler(kOrderMountWall, NewHandler<Tw::CEvent>(this, &L::HandleOrderMountWall));
    entity->AddEventHandler(kOrderDismountWall, NewHandler<Tw::CEvent>(this, &L::HandleOrderDismountWall));
    entity->AddEventHandler(kOrderMountBuilding, NewHandler<Tw::CEvent>(this, &L::HandleOrderMountBuilding));
    entity->AddEventHandler(kOrderDismountBuilding, NewHandler<Tw::CEvent>(this, &L::HandleOrderDismountBuilding));
    entity->AddEventHandler(kEventLeaveStructure, NewHandler<Tw::CEvent>(this, &L::HandleEventLeaveStructure));
    entity->AddEventHandler(kOrderMountSiegeTower, NewHandler<Tw::CEvent>(this, &L::HandleOrderMountSiegeTower));
    entity->AddEventHandler(kOrderLeaveSiegeTower, NewHandler<Tw::CEvent>(this, &L::HandleOrderLeaveSiegeTower));
    entity->AddEventHandler(kOrderGuard, NewHandler<Tw::CEvent>(this, &L::HandleOrderGuard));
    entity->AddEventHandler(kOrderManWarMachine, NewHandler<Tw::CEvent>(this, &L::HandleOrderManWarMachine));
    entity->AddEventHandler(kOrderOpenGate, NewHandler<Tw::CEvent>(this, &L::HandleOrderOpenGate));
    entity->AddEventHandler(kEventKidnap, NewHandler<Tw::CEvent>(this, &L::HandleEventKidnap));
    entity->AddEventHandler(kQueryCanMountWall, NewHandler<Tw::CEvent>(this, &L::HandleQueryCanMount));
    entity->AddEventHandler(kQueryCanMountBuilding, NewHandler<Tw::CEvent>(this, &L::HandleQueryCanMount));
    entity->AddEventHandler(kEventCheckBattalion, NewHandler<Tw::CEvent>(this, &L::HandleEventCheckBattalion));
}

void CLeaderFightBehavior::InitFromProperties(CBehaviorProps* props) {
    auto* leaderProps = dynamic_cast<CLeaderFightBehaviorProps*>(props);
    // Props of another class leave the behavior untouched, as not even the base class sees them.
    if (leaderProps == nullptr) return;
    CFightBehavior::InitFromProperties(props);
    // Must be set before ChangeFormation, which looks the shape up in these props and does nothing
    // without them.
    m_LeaderProps = leaderProps;
    ChangeFormation(leaderProps->DefaultFormation, false);
}

void CLeaderFightBehavior::InitAfterLoad(CBehaviorProps* props) {
    auto* leaderProps = dynamic_cast<CLeaderFightBehaviorProps*>(props);
    if (leaderProps == nullptr) return;
    CFightBehavior::InitAfterLoad(props);
    m_LeaderProps = leaderProps;
    // The formation came with the stored data, so it is not set up again as in InitFromProperties.
    // One soldier is enough to bring back the fighting props, because AddSoldier admits a single
    // type.
    if (CEntity* last = GetLastSoldier()) RegisterSoldier(last->GetID());
}

void CLeaderFightBehavior::ExecuteTurn(int32_t turn) {
    CFightBehavior::ExecuteTurn(turn);
    CEntity* entity = GetEntity();
    CEntityManager* entities = GetEntityManager();
    // Recomputed after the base turn, so code running inside that turn still sees the value of the
    // turn before. The flag mirrors the entity manager's not-executed mark, and without an entity
    // or manager it becomes false.
    IsMovedBySiegeTower = entity != nullptr && entities != nullptr && entities->IsNotExecuted(entity->GetID());
}

CMilitaryLeader* CLeaderFightBehavior::GetLeader() const { return dynamic_cast<CMilitaryLeader*>(GetEntity()); }

const CSoldierFightBehaviorProps* CLeaderFightBehavior::GetSoldierProps() const {
    // m_Props is the base class's pointer, which SwitchToSoldierProps redirects to the props of a
    // soldier. Callers test the result for null.
    return Tw::Downcast<const CSoldierFightBehaviorProps>(m_Props);
}

bool CLeaderFightBehavior::StandsOnStructure() const {
    CEntity* entity = GetEntity();
    return entity != nullptr &&
           (entity->IsOnWallSegment() || entity->IsOnMountableBuilding() || entity->ObservesAttachmentType134());
}

// --- soldiers -----------------------------------------------------------------------------------

uint32_t CLeaderFightBehavior::GetSoldierIDs(std::vector<uint32_t>& ids) const {
    // Emptied first, so a missing leader gives an empty list and not the caller's old entries.
    // Callers walk this copy while they send events, which keeps the loop valid when a handler
    // detaches a soldier.
    ids.clear();
    if (CMilitaryLeader* leader = GetLeader()) leader->CollectSoldierIDs(ids);
    return static_cast<uint32_t>(ids.size());
}

uint32_t CLeaderFightBehavior::GetSoldierCount() const {
    CMilitaryLeader* leader = GetLeader();
    return leader != nullptr ? static_cast<uint32_t>(leader->GetSoldierCount()) : 0;
}

// One linked soldier stands for the whole battalion in questions about props, ammunition type and
// limits; this works because the soldiers share one type. Null when the battalion is empty.
CEntity* CLeaderFightBehavior::GetLastSoldier() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return GetEntityIfValid(CEntity::GetAttachedEntityOfType(entity->ObservedEntities, ATTACHMENT_LEADER_SOLDIER));
}

// From here on the leader fights with the props of its soldiers, while m_LeaderProps still holds
// its own. On false m_Props is unchanged, and AddSoldier relies on that to refuse the soldier.
bool CLeaderFightBehavior::SwitchToSoldierProps(CEntity& soldier) {
    CSoldierFightBehavior* fight = LeaderSoldierFightOf(&soldier);
    auto* props = fight != nullptr ? dynamic_cast<CSoldierFightBehaviorProps*>(fight->GetProps()) : nullptr;
    if (props == nullptr) return false;
    m_Props = props;
    return true;
}

void CLeaderFightBehavior::RegisterSoldier(uint32_t soldierId) {
    if (CEntity* soldier = GetEntityIfValid(soldierId)) SwitchToSoldierProps(*soldier);
}

void CLeaderFightBehavior::AddSoldier(uint32_t soldierId, int32_t flags) {
    CMilitaryLeader* leader = GetLeader();
    CEntity* soldier = GetEntityIfValid(soldierId);
    if (leader == nullptr || soldier == nullptr || !IsMilitarySoldier(*soldier)) return;
    const uint32_t holder = CEntity::GetAttachedEntityOfType(soldier->ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    // A soldier of another leader is refused. One already linked to this leader passes, because
    // the link may be made before this method runs; the last line then skips linking it again.
    if (holder != 0 && holder != leader->GetID()) return;
    if (SoldierType == 0) {
        // SoldierType stays 0 when the props cannot be used, so the next soldier gets the chance
        // to define the battalion.
        if (!SwitchToSoldierProps(*soldier)) return;
        SoldierType = soldier->EntityType;
        const CMovementBehaviorBase* movement = soldier->GetBehavior<CMovementBehaviorBase>();
        SoldierDefaultSpeed = movement != nullptr ? movement->GetSpeed() : 0.0f;
        UpdateSpeed();
    } else if (soldier->EntityType != SoldierType) {
        // The leader entity links every soldier it is sent; one of another
        // type gets no slot and is handed back rather than left in the
        // battalion unled (and taken for the battalion's props on loading).
        if (leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId) &&
            Formation.FindSlot(static_cast<int32_t>(soldierId)) == nullptr) {
            CEvent1Entity leaves(kEventSoldierLeaves, static_cast<int32_t>(soldierId));
            leader->HandleEvent(leaves);
        }
        return;
    }
    bool assigned = false;
    // With no slot taken yet, the battalion switches to the default formation of its soldiers.
    // Passing true makes ChangeFormation copy the shape whole, which would discard assignments but
    // has none to lose here. It has to come before AssignSlot, or the new soldier's slot would be
    // overwritten.
    for (const CMilitaryFormation::SSlot& slot : Formation.Slots) assigned = assigned || !slot.IsFree();
    if (!assigned) {
        if (const CSoldierFightBehaviorProps* props = GetSoldierProps()) ChangeFormation(props->DefaultFormation, true);
    }
    const CMilitaryFormation::SSlot* slot = Formation.AssignSlot(static_cast<int32_t>(soldierId));
    C2DVector place = soldier->Position;
    // Without a slot the offset is zero and the soldier is put on the leader's own position.
    if ((flags & kPlaceAtSlot) != 0) place = leader->Position + (slot != nullptr ? slot->Offset : C2DVector());
    if ((flags & kPlaceInSector) != 0) {
        const int32_t type = leader->GetPlayerSectorType();
        const int32_t size = leader->GetBlockSize();
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        const int32_t own = leader->GetPlayerSectorFor(leader->PlayerID, type, size);
        if (landscape != nullptr) {
            const CGridPosition cell = CCoordConverter::WorldToGridPos(place);
            // The wanted place may lie in a sector the battalion cannot count as its own, so the
            // soldier is moved to the nearest place in the leader's sector. The search reaches
            // (size + 1) * 100 units, 200 for a block size of 1; if it finds nothing, the leader's
            // position is used.
            if (landscape->GetPlayerSectorAt(leader->PlayerID, type, cell.X, cell.Y, size) != own) {
                C2DVector found;
                place = landscape->FindNearestPositionInPlayerSector(place, leader->PlayerID, type, own, size,
                                                                     static_cast<float>(size + 1) * 100.0f, found)
                            ? found
                            : leader->Position;
            }
        }
    }
    soldier->SetPosition(place);
    soldier->SetOrientation(leader->Orientation);
    if (!leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId)) leader->AddSoldier(soldierId);
}

// Link and slot are handled separately, since a soldier may have one without the other. The
// wrong-type soldier that AddSoldier hands back has a link but no slot: it is detached without
// feedback to the player and without a new formation for the rest.
void CLeaderFightBehavior::RemoveSoldier(uint32_t soldierId) {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return;
    if (leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId)) {
        leader->DetachEntity(ATTACHMENT_LEADER_SOLDIER, soldierId, false);
        // Lifts the not-executed mark, so a soldier that leaves while the battalion is being
        // carried is run again.
        if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(soldierId, false);
    }
    if (Formation.FindSlot(static_cast<int32_t>(soldierId)) != nullptr) {
        if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
            CNetEventEntityID left(kFeedbackSoldierLeft, leader->PlayerID, static_cast<int32_t>(soldierId));
            queue->PostEvent(left);
        }
        // The slot is released before the formation is sent, because sending asks for a slot for
        // each remaining soldier.
        Formation.ReleaseSlot(static_cast<int32_t>(soldierId));
        SendFormationToSoldiers(false);
    }
    // Checked after the detaching, so the count no longer includes the leaver. It is also checked
    // when the soldier was not linked at all.
    if (GetSoldierCount() == 0) leader->OnBattalionEmpty();
}

// Each soldier is sent its slot's offset and orientation together with the formation's walking
// flags. AssignSlot is used and not FindSlot, so a soldier that has no slot yet can get one here;
// if there is none for it, it is skipped.
void CLeaderFightBehavior::SendFormationToSoldiers(bool follow) {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return;
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    const uint32_t machine = leader->GetWarMachineID();
    // While the leader has a war machine, the soldiers whose slots have the highest priority
    // operate it. They are told not to follow and then get the machine's ID in a second event.
    const int32_t operating = Formation.GetMaxPriority();
    for (uint32_t id : ids) {
        CEntity* soldier = GetEntityIfValid(id);
        if (soldier == nullptr) continue;
        const CMilitaryFormation::SSlot* slot = Formation.AssignSlot(static_cast<int32_t>(id));
        if (slot == nullptr) continue;
        const bool operates = machine != 0 && slot->Priority == operating;
        CEventSoldierFormation event(kEventSoldierFormation, slot->Offset, slot->Orientation, operates ? false : follow,
                                     Formation.UsePathing, static_cast<int32_t>(Formation.OrientationStyle),
                                     Formation.UseSpeedUp);
        soldier->HandleEvent(event);
        // The formation event may have removed the soldier, so its ID is checked again before the
        // second event.
        if (operates && GetEntityIfValid(id) != nullptr) {
            CEvent1Entity operate(kLeaderEventOperateWarMachine, static_cast<int32_t>(machine));
            soldier->HandleEvent(operate);
        }
    }
}

// One event object goes to the soldiers in turn, so a change that one handler makes to it is seen
// by the next. With skipOperating, the crew of a war machine is left out; a soldier without a slot
// does not count as crew and still gets the event.
void CLeaderFightBehavior::SendToSoldiers(Tw::CEvent& event, bool skipOperating) {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return;
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    const bool onMachine = skipOperating && leader->GetWarMachineID() != 0;
    const int32_t operating = Formation.GetMaxPriority();
    for (uint32_t id : ids) {
        CEntity* soldier = GetEntityIfValid(id);
        if (soldier == nullptr) continue;
        if (onMachine) {
            const CMilitaryFormation::SSlot* slot = Formation.FindSlot(static_cast<int32_t>(id));
            if (slot != nullptr && slot->Priority == operating) continue;
        }
        soldier->HandleEvent(event);
    }
}

// --- what the battalion fights with -------------------------------------------------------------

bool CLeaderFightBehavior::UsesAmmunition() const {
    const CSoldierFightBehavior* fight = LeaderSoldierFightOf(GetLastSoldier());
    return fight != nullptr && fight->UsesAmmunition();
}

uint32_t CLeaderFightBehavior::GetAmmunitionType() const {
    const CSoldierFightBehavior* fight = LeaderSoldierFightOf(GetLastSoldier());
    return fight != nullptr ? fight->GetAmmunitionType() : 0;
}

int32_t CLeaderFightBehavior::GetAmmunitionAmount() const {
    // The amount is added up soldier by soldier, as each may have used a different share.
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    int32_t sum = 0;
    for (uint32_t id : ids) {
        if (const CSoldierFightBehavior* fight = LeaderSoldierFightOf(GetEntityIfValid(id))) {
            sum += fight->GetAmmunitionAmount();
        }
    }
    return sum;
}

int32_t CLeaderFightBehavior::GetAmmunitionLimit() const {
    const CSoldierFightBehavior* fight = LeaderSoldierFightOf(GetLastSoldier());
    // The limit comes from the type, so one soldier's limit is multiplied: 4 soldiers with a limit
    // of 10 give 40.
    return fight != nullptr ? static_cast<int32_t>(GetSoldierCount()) * fight->GetAmmunitionLimit() : 0;
}

void CLeaderFightBehavior::UpdateSpeed() {
    // Without a movement behavior on the first soldier the default speed is 0; the leader then
    // keeps the speed it has instead of being stopped.
    if (SoldierDefaultSpeed > 0.0f) SetSpeed(SoldierDefaultSpeed);
}

// --- commands -----------------------------------------------------------------------------------

void CLeaderFightBehavior::OnCommandStarted(CMilCommand* command) {
    CMilitaryLeader* leader = GetLeader();
    // On a wall, building or tower the slots follow the places of that structure, and a command's
    // formation would pull the soldiers off them.
    if (command == nullptr || leader == nullptr || StandsOnStructure()) return;
    C2DVector target;
    const uint32_t formation = command->GetFormation(target);
    if (formation == 0) return;
    // A zero vector means that the command has no target: the battalion changes shape where it
    // stands. With a target, the new shape also turns towards it.
    if (target.IsNearlyZero(kLeaderSamePosition)) {
        ChangeFormation(formation, false);
    } else {
        MoveFormation(formation, target);
    }
    SendFormationToSoldiers(true);
}

uint32_t CLeaderFightBehavior::GetBattleTarget() const {
    // Only the top command counts. A battle further down the stack is waiting, and the base class
    // answers instead.
    if (const auto* battle = dynamic_cast<const CMilCommandLeaderBattle*>(CommandStack.GetTop())) {
        return static_cast<uint32_t>(battle->TargetID);
    }
    return CFightBehavior::GetBattleTarget();
}

bool CLeaderFightBehavior::IsAttackingTarget(uint32_t id) const {
    if (const auto* battle = dynamic_cast<const CMilCommandLeaderBattle*>(CommandStack.GetTop())) {
        // A battle on top decides alone: another ID gives false without asking the base class.
        return static_cast<uint32_t>(battle->TargetID) == id;
    }
    return CFightBehavior::IsAttackingTarget(id);
}

uint32_t CLeaderFightBehavior::GetCurrentTarget() const {
    const uint32_t battle = GetBattleTarget();
    return battle != 0 ? battle : CFightBehavior::GetCurrentTarget();
}

void CLeaderFightBehavior::GetLeaderBattleTarget(uint32_t& target, int32_t& category, int32_t& mode) const {
    // Cleared first, so without a battle on top the caller reads three zeros and not its own old
    // values.
    target = 0;
    category = 0;
    mode = 0;
    if (const auto* battle = dynamic_cast<const CMilCommandLeaderBattle*>(CommandStack.GetTop())) {
        target = static_cast<uint32_t>(battle->TargetID);
        category = battle->TargetCategoryIdx;
        mode = battle->AttackModeIdx;
    }
}

bool CLeaderFightBehavior::IsTopCommandAttackRun() const {
    const CMilCommand* top = CommandStack.GetTop();
    return top != nullptr && top->IsPathToTargetCommand();
}

bool CLeaderFightBehavior::IsStandToArms() const { return IsStandingToArms(); }

CEntity* CLeaderFightBehavior::FindNonIndependentSoldier() const {
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    for (uint32_t id : ids) {
        CEntity* soldier = GetEntityIfValid(id);
        if (soldier == nullptr) continue;
        CEventGetValueBool independent(CSoldierFightBehavior::kQueryIsIndependent);
        soldier->HandleEvent(independent);
        // The query itself may have removed the soldier, so it is returned only if its ID still
        // leads to the same entity.
        if (!independent.Result && GetEntityIfValid(id) == soldier) return soldier;
    }
    return nullptr;
}

C2DVector CLeaderFightBehavior::GetTargetPositionIfConnected(uint32_t entityId) const {
    CEntity* leader = GetEntity();
    CEntity* entity = GetEntityIfValid(entityId);
    if (leader == nullptr || entity == nullptr) return C2DVector();
    const int32_t type = leader->GetPlayerSectorType();
    const int32_t size = leader->GetBlockSize();
    const int32_t own = leader->GetPlayerSectorFor(leader->PlayerID, type, size);
    // Both sectors are taken for the leader's player, sector type and block size, as sectors of
    // another size or type could not be compared. The zero vector tells the caller that the entity
    // is in a different sector or does not exist.
    return entity->GetPlayerSectorFor(leader->PlayerID, type, size) == own ? entity->Position : C2DVector();
}

C2DVector CLeaderFightBehavior::FindFreePositionNextTo(uint32_t entityId) const {
    CEntity* leader = GetEntity();
    CEntity* entity = GetEntityIfValid(entityId);
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (leader == nullptr || entity == nullptr || landscape == nullptr) return C2DVector();
    const int32_t type = leader->GetPlayerSectorType();
    const int32_t size = leader->GetBlockSize();
    const int32_t own = leader->GetPlayerSectorFor(leader->PlayerID, type, size);
    // The search starts just outside the entity, in front of it, so that
    // the square found lies beside it and not under it.
    const C2DVector beside =
        entity->Position +
        C2DVector(entity->GetBlockRadius() + leader->GetBlockRadius(), 0.0f).GetRotated(entity->Orientation);
    C2DVector found;
    // The search covers 64 * 100 = 6400 units and accepts only the leader's own sector, so the
    // place can be reached from where the leader belongs. On failure the zero vector is returned,
    // which HandleEventRelease tests for.
    if (!landscape->FindNearestPositionInPlayerSector(beside, leader->PlayerID, type, own, size,
                                                      kLeaderNextToSearchSquares * 100.0f, found)) {
        return C2DVector();
    }
    return found;
}

// Takes the not-executed mark off the soldiers, so they are run again after having been carried.
// The links and slots stay as they are.
void CLeaderFightBehavior::ClearSoldierField() {
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return;
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    for (uint32_t id : ids) {
        if (GetEntityIfValid(id) != nullptr) entities->SetNotExecuted(id, false);
    }
}

// An enemy soldier is replaced by its leader, so the soldiers are sent against the battalion and
// not against one man. A soldier without a leader, any other entity and an ID that leads nowhere
// come back unchanged.
uint32_t CLeaderFightBehavior::GetSoldiersTarget(uint32_t target) {
    CEntity* entity = GetEntityIfValid(target);
    if (entity == nullptr || !IsMilitarySoldier(*entity)) return target;
    const uint32_t leader = CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    return leader != 0 ? leader : target;
}

void CLeaderFightBehavior::StartStationaryBattle(uint32_t target, int32_t category, int32_t mode, int32_t /*kind*/) {
    CEventSoldierStationaryAttack attack(kEventSoldierStationaryAttack, static_cast<int32_t>(GetSoldiersTarget(target)),
                                         category, mode);
    // The crew of a war machine gets this attack too, unlike in StartBattle. The soldiers receive
    // the mapped target, while the leader's command keeps the one that was passed in.
    SendToSoldiers(attack, false);
    PushCommand(new CMilCommandLeaderBattle(this, target, category, mode, true));
}

void CLeaderFightBehavior::StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t /*kind*/) {
    CMilitaryLeader* leader = GetLeader();
    // A target that can be captured is dealt with by TakeCapturableTarget, and no battle starts
    // for it.
    if (leader == nullptr || TakeCapturableTarget(target)) return;
    const uint32_t soldiersTarget = GetSoldiersTarget(target);
    CEventSoldierAttack attack(kEventSoldierAttack, static_cast<int32_t>(soldiersTarget), category, mode, false);
    SendToSoldiers(attack, true);
    if (const uint32_t guard = leader->GetGuardTargetID()) {
        CEntity* guarded = GetEntityIfValid(guard);
        if (guarded == nullptr) return;
        // The guarded entity is told that its defence begins, and IsDefending remembers this so
        // that HandleEventRelease knows whether to send the matching end.
        Tw::CEvent starts(kEventDefenceStarts);
        guarded->HandleEvent(starts);
        IsDefending = true;
    }
    PushCommand(new CMilCommandLeaderBattle(this, target, category, mode, false));
}

// Takes back what a battle set up: the guarded entity hears that the defence is over, the search
// range shrinks to its smallest step, and the soldiers are sent back to their slots with speed-up
// and following switched on. The end event goes out whether or not IsDefending was set.
void CLeaderFightBehavior::ResetSearchRange() {
    CMilitaryLeader* leader = GetLeader();
    if (leader != nullptr) {
        if (CEntity* guarded = GetEntityIfValid(leader->GetGuardTargetID())) {
            Tw::CEvent ends(kEventDefenceEnds);
            guarded->HandleEvent(ends);
        }
    }
    // The flags change before the formation is sent, because the soldiers receive UseSpeedUp with
    // that event.
    SearchRange.ResetToSmallest();
    IsDefending = false;
    Formation.UseSpeedUp = true;
    SendFormationToSoldiers(true);
}

void CLeaderFightBehavior::OrderRaiseShield() {
    Tw::CEvent raise(kEventSoldierRaiseShield);
    SendToSoldiers(raise, false);
    CFightBehavior::OrderRaiseShield();
}

void CLeaderFightBehavior::PlayCombatSound(CEntity& target) {
    const CEntitiesProps* types = GetEntityServices().EntitiesProps;
    // The sound is chosen by the soldiers' type, not the leader's; before the first soldier has
    // joined, null props are passed.
    PlayCombatSoundAs(types != nullptr && SoldierType != 0 ? types->GetProps(SoldierType) : nullptr, target);
}

// --- formations ---------------------------------------------------------------------------------

float CLeaderFightBehavior::SnapAngle(float angle) {
    // Adding 0.5 before floor rounds to the nearest step, for negative angles too: 1.0 / 0.785 +
    // 0.5 = 1.77 gives step 1, and -1.0 gives -0.77 and step -1. The result is not wrapped: 6.2
    // becomes 8 steps, about 6.283, and not 0.
    const float k = std::floor(angle / kLeaderQuarterTurn + 0.5f);
    return k * kLeaderQuarterTurn;
}

void CLeaderFightBehavior::ChangeFormation(uint32_t formationType, bool keepAssignments) {
    CMilitaryLeader* leader = GetLeader();
    const CMilitaryFormation* wanted =
        m_LeaderProps != nullptr ? m_LeaderProps->FindFormation(formationType) : nullptr;
    // A shape the leader's props do not know, or the type already in use, changes nothing; the
    // orientation is not snapped either.
    if (leader == nullptr || wanted == nullptr || formationType == Formation.FormationType) return;
    // Here the wanted shape replaces Formation completely, including its slots. AddSoldier asks
    // for this while no slot is taken, and a formation without a type has no shape worth matching.
    if (keepAssignments || !Formation.HasFormationType()) {
        Formation = *wanted;
        return;
    }
    const float angle = SnapAngle(leader->Orientation);
    CMilitaryFormation next = *wanted;
    // Old and new shape are laid out in the world at the same spot and angle, so Reshape can match
    // the slots by where they really are. Afterwards the result is turned back into offsets
    // relative to the leader.
    Formation.ToWorld(leader->Position, angle);
    next.ToWorld(leader->Position, angle);
    Formation.Reshape(next, C2DVector(kLeaderReferenceDistance, 0.0f).GetRotated(angle));
    Formation.ToLocal(leader->Position, angle);
    // The offsets were made relative to the snapped angle, so the leader has to take exactly that
    // angle, or the slots would be turned against the shape.
    leader->SetOrientation(angle);
}

// Unlike ChangeFormation, this also runs when the type stays the same, since the direction may
// change.
void CLeaderFightBehavior::MoveFormation(uint32_t formationType, const C2DVector& target) {
    CMilitaryLeader* leader = GetLeader();
    const CMilitaryFormation* wanted =
        m_LeaderProps != nullptr ? m_LeaderProps->FindFormation(formationType) : nullptr;
    if (leader == nullptr || wanted == nullptr) return;
    const float current = SnapAngle(leader->Orientation);
    // From a target on the leader's own position no direction can be derived, so the present one
    // is kept.
    const float next = target.IsNearlyEqual(leader->Position, kLeaderSamePosition)
                           ? current
                           : SnapAngle(leader->Position.GetAngleTo(target));
    CMilitaryFormation shape = *wanted;
    // The old shape is laid out in the old direction and the new one in the new direction. For a
    // leader turning from 0 to 1.571, Reshape therefore compares the present places with those
    // after the turn, and ToLocal then uses 1.571, the angle the leader takes below.
    Formation.ToWorld(leader->Position, current);
    shape.ToWorld(leader->Position, next);
    Formation.Reshape(shape, target);
    Formation.ToLocal(leader->Position, next);
    leader->SetOrientation(next);
}

void CLeaderFightBehavior::PrepareWalkFormation(const C2DVector& target, bool usePathing, bool useSpeedUp) {
    const CSoldierFightBehaviorProps* props = GetSoldierProps();
    if (props != nullptr) {
        MoveFormation(props->WalkFormation != 0 ? props->WalkFormation : props->DefaultFormation, target);
    }
    // Cleared after MoveFormation has shaped the slots. With the type left in place, a later
    // ChangeFormation to that same type would return early and the walking shape would remain.
    Formation.FormationType = 0;
    Formation.UsePathing = usePathing;
    Formation.UseSpeedUp = useSpeedUp;
}

void CLeaderFightBehavior::CollapseFormation() {
    Formation.FormationType = 0;
    Formation.UsePathing = false;
    Formation.OrientationStyle = 1;
    Formation.UseSpeedUp = true;
    // The slots keep their soldiers but have the same offset and priority, so the whole battalion
    // gathers on the leader's position.
    for (CMilitaryFormation::SSlot& slot : Formation.Slots) {
        slot.Priority = 0;
        slot.Offset = C2DVector();
    }
}

C2DVector CLeaderFightBehavior::BuildGuardCircle(uint32_t guarded) {
    CMilitaryLeader* leader = GetLeader();
    CEntity* entity = GetEntityIfValid(guarded);
    float radius = 0.0f;
    if (entity != nullptr) {
        CEventGetValueFloat query(kLeaderQueryGuardRadius);
        entity->HandleEvent(query);
        radius = query.Result;
        // The entity may have gone while it answered the query, so it is looked up again before
        // its position is used below.
        entity = GetEntityIfValid(guarded);
    }
    Formation.FormationType = 0;
    Formation.OrientationStyle = 0;
    Formation.UsePathing = true;
    Formation.UseSpeedUp = true;
    // Only as many soldiers as there are slots stand on the circle.
    const size_t count = std::min<size_t>(GetSoldierCount(), Formation.Slots.size());
    for (size_t i = 0; i < Formation.Slots.size(); ++i) {
        CMilitaryFormation::SSlot& slot = Formation.Slots[i];
        if (i < count) {
            // Spreads the slots evenly over a full turn. With 4 soldiers the angles are 0, 1.57,
            // 3.14 and 4.71 and the priorities 4, 3, 2 and 1. A count of 0 never gets here, so
            // nothing is divided by zero.
            const float angle = static_cast<float>(i) * 6.2831855f / static_cast<float>(count);
            slot.Offset = C2DVector(radius, 0.0f).GetRotated(angle);
            slot.Priority = static_cast<int32_t>(count - i);
        } else {
            slot.Priority = kLeaderSlotUnused;
        }
    }
    // The circle's centre is the guarded entity; if it is gone, the radius was 0 and the leader's
    // own position is used.
    if (entity != nullptr) return entity->Position;
    return leader != nullptr ? leader->Position : C2DVector();
}

// Puts the soldiers on their slots at once, without walking. The offset is relative to the leader
// and is turned by its orientation first.
void CLeaderFightBehavior::PlaceSoldiersAtSlots() {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return;
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    for (uint32_t id : ids) {
        auto* soldier = dynamic_cast<CMovingEntity*>(GetEntityIfValid(id));
        const CMilitaryFormation::SSlot* slot = Formation.FindSlot(static_cast<int32_t>(id));
        if (soldier == nullptr || slot == nullptr) continue;
        const C2DVector place = leader->Position + slot->Offset.GetRotated(leader->Orientation);
        soldier->SetPosition(place);
        // The movement target has to move along, or the soldier would still have its former
        // destination.
        soldier->SetMovementTargetPosition(place);
    }
}

C2DVector CLeaderFightBehavior::BuildWallFormation(uint32_t segmentId) {
    CMilitaryLeader* leader = GetLeader();
    CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(segmentId);
    if (leader == nullptr) return C2DVector();
    if (segment == nullptr) return leader->Position;
    // Marks the segment's places as unused, so that the calls of TakeNextSoldierSlot below start
    // afresh and do not run out because of an earlier formation.
    segment->ClearSoldierSlotsInUse();
    Formation.FormationType = 0;
    Formation.UsePathing = false;
    Formation.UseSpeedUp = true;
    Formation.OrientationStyle = 0;
    // Slots with a soldier move to the front in their old order, so when the segment has fewer
    // places than the formation has slots, the soldiers get places before empty slots do.
    std::stable_partition(Formation.Slots.begin(), Formation.Slots.end(),
                          [](const CMilitaryFormation::SSlot& slot) { return !slot.IsFree(); });
    // Only as many slots as the segment has places stand on it; the others
    // are filled last.
    const size_t count = std::min<size_t>(Formation.Slots.size(), segment->GetSoldierSlots().size());
    // A copy of just the slots that got a place; the unused ones would falsify the centre and
    // radius.
    CMilitaryFormation placed;
    for (size_t i = 0; i < count; ++i) {
        CMilitaryFormation::SSlot& slot = Formation.Slots[i];
        slot.Offset = segment->TakeNextSoldierSlot();
        slot.Orientation = 0.0f;
        placed.Slots.push_back(slot);
    }
    C2DVector centre;
    const float radius = placed.GetCentreAndRadius(centre);
    for (size_t i = 0; i < Formation.Slots.size(); ++i) {
        CMilitaryFormation::SSlot& slot = Formation.Slots[i];
        if (i >= count) {
            slot.Priority = kLeaderSlotUnused;
            continue;
        }
        // The places become offsets from their centre, which is returned for the leader to stand
        // on. Priority grows towards the middle: with a radius of 300, a slot 100 from the centre
        // gets 200 and one at the edge 0.
        slot.Offset = slot.Offset - centre;
        slot.Priority = static_cast<int32_t>(radius - slot.Offset.GetLength());
    }
    // A segment without places has no centre, so the leader stays where it is.
    return count != 0 ? centre : leader->Position;
}

C2DVector CLeaderFightBehavior::BuildBuildingFormation(uint32_t buildingId) {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return C2DVector();
    CEntity* building = GetEntityIfValid(buildingId);
    const CMountableBehavior* mountable = building != nullptr ? building->GetBehavior<CMountableBehavior>() : nullptr;
    // Returns before Formation is touched, so a building that offers no places leaves the
    // battalion's shape intact.
    if (mountable == nullptr || mountable->GetSlotCount() == 0) return leader->Position;
    Formation.FormationType = 0;
    Formation.UsePathing = false;
    Formation.UseSpeedUp = true;
    Formation.OrientationStyle = 0;
    std::stable_partition(Formation.Slots.begin(), Formation.Slots.end(),
                          [](const CMilitaryFormation::SSlot& slot) { return !slot.IsFree(); });
    // Only as many slots as the building has places stand on it; the others
    // are filled last.
    const size_t count = std::min<size_t>(Formation.Slots.size(), static_cast<size_t>(mountable->GetSlotCount()));
    CMilitaryFormation placed;
    for (size_t i = 0; i < count; ++i) {
        CMilitaryFormation::SSlot& slot = Formation.Slots[i];
        const int32_t index = static_cast<int32_t>(i);
        // Priority and orientation come from the building itself, whereas a wall segment's slots
        // get theirs computed from the distance to the centre.
        slot.Priority = mountable->GetSlotPriority(index);
        slot.Orientation = mountable->GetSlotOrientation(index);
        slot.Offset = mountable->GetSlotPosition(index);
        placed.Slots.push_back(slot);
    }
    for (size_t i = count; i < Formation.Slots.size(); ++i) Formation.Slots[i].Priority = kLeaderSlotUnused;
    C2DVector centre;
    // Only the centre is needed here; the radius that the call returns is dropped.
    placed.GetCentreAndRadius(centre);
    // The soldiers take these offsets unturned (orientation style 0), so
    // they stay in the world's frame: turned back by the building's
    // orientation they would miss the places of a turned building.
    for (size_t i = 0; i < count; ++i) Formation.Slots[i].Offset = Formation.Slots[i].Offset - centre;
    return centre;
}

// --- handlers -----------------------------------------------------------------------------------

void CLeaderFightBehavior::HandleEventAddSoldier(Tw::CEvent& event) {
    const auto* add = dynamic_cast<CEventAddSoldier*>(&event);
    if (add == nullptr) return;
    AddSoldier(static_cast<uint32_t>(add->SoldierID), add->Flags);
    // Sent to the whole battalion even if AddSoldier took nobody. The soldiers are not told to
    // follow.
    SendFormationToSoldiers(false);
}

void CLeaderFightBehavior::HandleEventSoldierLeaves(Tw::CEvent& event) {
    if (const auto* leaves = dynamic_cast<CEvent1Entity*>(&event)) RemoveSoldier(static_cast<uint32_t>(leaves->EntityID));
}

void CLeaderFightBehavior::HandleEventRegisterAgain(Tw::CEvent& event) {
    if (const auto* again = dynamic_cast<CEvent1Entity*>(&event)) RegisterSoldier(static_cast<uint32_t>(again->EntityID));
}

void CLeaderFightBehavior::HandleQuerySoldierType(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = static_cast<int32_t>(SoldierType);
}

void CLeaderFightBehavior::HandleQueryIsLeader(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsLeader();
}

void CLeaderFightBehavior::HandleQueryHasGuardTarget(Tw::CEvent& event) {
    CMilitaryLeader* leader = GetLeader();
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) {
        query->Result = leader != nullptr && leader->GetGuardTargetID() != 0;
    }
}

void CLeaderFightBehavior::HandleQueryOnWarMachine(Tw::CEvent& event) {
    CMilitaryLeader* leader = GetLeader();
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) {
        query->Result = leader != nullptr && leader->GetWarMachineID() != 0;
    }
}

void CLeaderFightBehavior::HandleQueryAttachmentLimit(Tw::CEvent& event) {
    // The last soldier writes its answer into the same event object. In an empty battalion the
    // event stays as the sender made it.
    if (CEntity* last = GetLastSoldier()) last->HandleEvent(event);
}

void CLeaderFightBehavior::HandleQueryHasRefiller(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) {
        query->Result = entity != nullptr && entity->ObservedEntities.Count(ATTACHMENT_REFILLER_LEADER) != 0;
    }
}

void CLeaderFightBehavior::HandleEventCallRefiller(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const SAttachmentEntry* refillers = entity->ObservedEntities.FindEntry(ATTACHMENT_REFILLER_LEADER);
    if (refillers == nullptr) return;
    CEntity* nearest = nullptr;
    float best = 0.0f;
    for (const SAttachmentPair& pair : refillers->Pairs) {
        CEntity* refiller = GetEntityIfValid(static_cast<uint32_t>(pair.ID));
        if (refiller == nullptr) continue;
        // Squared distances are enough for a comparison and save the root. With equal distances
        // the refiller found first is kept.
        const float distance = entity->Position.GetSquaredDistance(refiller->Position);
        if (nearest == nullptr || distance < best) {
            nearest = refiller;
            best = distance;
        }
    }
    if (nearest == nullptr) return;
    // The event carries the leader's ID, which tells the refiller which battalion to supply.
    CEvent1Entity refill(kEventRefillBattalion, static_cast<int32_t>(entity->GetID()));
    nearest->HandleEvent(refill);
}

void CLeaderFightBehavior::HandleEventCheckBattalion(Tw::CEvent& /*event*/) {
    if (CMilitaryLeader* leader = GetLeader()) leader->CheckSoldiersReachable();
}

void CLeaderFightBehavior::HandleQueryIsKidnapping(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    if (query == nullptr) return;
    std::vector<uint32_t> ids;
    GetSoldierIDs(ids);
    // Set before the loop, so an empty battalion answers false; the first soldier with a victim
    // settles the answer.
    query->Result = false;
    for (uint32_t id : ids) {
        CEntity* soldier = GetEntityIfValid(id);
        if (soldier != nullptr && soldier->ObservedEntities.Count(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM) != 0) {
            query->Result = true;
            return;
        }
    }
}

void CLeaderFightBehavior::Dissolve() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    // Read before the event is sent, as the entity pointer must not be used again once the
    // handlers have run.
    const uint32_t id = entity->GetID();
    Tw::CEvent destroyed(kEventDestroyed);
    entity->HandleEvent(destroyed);
    // The handlers may have removed the leader already; a removed leader is
    // not removed twice.
    if (CEntity* still = GetEntityIfValid(id); still != nullptr && !still->IsRemoved()) still->Delete(false);
}

void CLeaderFightBehavior::HandleEventWallLinkEnded(Tw::CEvent& /*event*/) { Dissolve(); }

void CLeaderFightBehavior::HandleEventCarrierLinkEnded(Tw::CEvent& /*event*/) {
    // Must come before Dissolve: the soldiers are found through the leader, and once it is deleted
    // their not-executed mark could no longer be lifted from here.
    ClearSoldierField();
    Dissolve();
}

bool CLeaderFightBehavior::StandsOnOrBlocksWall() const {
    CEntity* entity = GetEntity();
    return entity != nullptr && (entity->IsOnWallSegment() || entity->GetBlockedWallSegmentID() != 0);
}

void CLeaderFightBehavior::HandleEventGuardLinkEnded(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // While the battalion stands on a wall segment or blocks one, the end of a guard link does not
    // give it a new command.
    if (entity == nullptr || StandsOnOrBlocksWall()) return;
    IsDefending = false;
    AllowedToSwitchTargetInBattle = true;
    entity->EntityFlags |= kEntityFlagSelectable;
    // Comes last, so the new command starts with the defence ended and switching targets allowed
    // again.
    CreateDefaultCommand();
}

void CLeaderFightBehavior::HandleEventRelease(Tw::CEvent& event) {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr || StandsOnOrBlocksWall()) return;
    CEventGetValueBool busy(kQueryConstructionDelayRunning);
    leader->HandleEvent(busy);
    // While the construction delay is running the release is ignored as a whole: the leader keeps
    // its place and its flags.
    if (busy.Result) return;
    const auto* released = dynamic_cast<CEvent1Entity*>(&event);
    const uint32_t releasedId = released != nullptr ? static_cast<uint32_t>(released->EntityID) : 0;
    if (CEntity* entity = GetEntityIfValid(releasedId)) {
        // The end event is sent only if a battle had announced the defence, unlike in
        // ResetSearchRange.
        if (IsDefending) {
            Tw::CEvent ends(kEventDefenceEnds);
            entity->HandleEvent(ends);
        }
        const C2DVector place = FindFreePositionNextTo(releasedId);
        // The zero vector means that no free place was found within the search range; the leader
        // then stays where it is but is still released.
        if (!place.IsNearlyZero(kLeaderSamePosition)) {
            leader->SetPosition(place);
            // Set together with the position, so the leader does not walk off to an old
            // destination.
            leader->SetMovementTargetPosition(place);
        }
        if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
            // Two messages go to the leader's player: first the one about the released entity,
            // then the one that the leader has been placed. The second is posted even when the
            // position did not change.
            CNetEventEntityID left(kFeedbackSoldierLeft, leader->PlayerID, static_cast<int32_t>(releasedId));
            queue->PostEvent(left);
            CNetEventEntityID placed(kFeedbackLeaderPlaced, leader->PlayerID, static_cast<int32_t>(leader->GetID()));
            queue->PostEvent(placed);
        }
        leader->EntityFlags |= kEntityFlagSelectable;
    }
    // These steps also run when the event names no valid entity, so the battalion returns to its
    // default command in that case too.
    AllowedToSwitchTargetInBattle = true;
    IsDefending = false;
    CreateDefaultCommand();
}

}  // namespace EGL
