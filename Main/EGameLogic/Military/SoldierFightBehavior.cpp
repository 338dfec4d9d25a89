/*
 * Turns the events a soldier receives into commands on his command stack and keeps track of the
 * leader he belongs to. A handler checks the event's class and, for orders, that the soldier is
 * alive, then calls the order method that replaces his command. The leader is found through an
 * attachment and cached, and he is used for range tests, orientation and reports. A kidnapping
 * sets IsIndependent, which makes the soldier ignore the leader's later orders to follow, fight,
 * raise the shield or work a machine. Leaving a siege tower and dying change the command
 * regardless of that flag.
 */
#include "EGameLogic/Military/SoldierFightBehavior.h"

#include <algorithm>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierKidnap.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierOperateWarMachine.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierLeaveSiegeTower.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierStationaryBattle.h"
#include "EGameLogic/Military/Commands/MilIdleCommand.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Settlers/SpouseBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CSoldierFightBehavior, EGL::CSoldierFightBehavior::kClassId);

namespace EGL {

// The cached leader id and pointers are not in the table. After loading they are found again
// through the leader's attachment on first use.
void CSoldierFightBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CSoldierFightBehavior;
        Tw::InitMemberDescBaseClass<S, CBaseFightBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(S, FormationOffset), "FormationOffset", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, FormationSlotOrientation), "FormationSlotOrientation",
                                0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, UsePathing), "UsePathing", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, OrientationStyle), "OrientationStyle", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, UseSpeedUp), "UseSpeedUp", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, IsIndependent), "IsIndependent", 0);
    });
    table.Serialize(serializer, this);
}

// The base class attaches first, and the handlers go onto the entity that GetEntity then answers.
// LeaveSiegeTower and QueueStationaryBattleCommand have no event registered here, so they are
// reached by direct calls.
void CSoldierFightBehavior::AttachToEntity(uint32_t entityId) {
    CBaseFightBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using S = CSoldierFightBehavior;
    entity->AddEventHandler(kEventDestroyed, NewHandler<Tw::CEvent>(this, &S::HandleEventDestroyed));
    entity->AddEventHandler(kEventLeaderChanged, NewHandler<Tw::CEvent>(this, &S::HandleEventLeaderChanged));
    entity->AddEventHandler(kEventFormation, NewHandler<Tw::CEvent>(this, &S::HandleEventFormation));
    entity->AddEventHandler(kEventFollowLeader, NewHandler<Tw::CEvent>(this, &S::HandleEventFollowLeader));
    entity->AddEventHandler(kEventStationaryAttack, NewHandler<Tw::CEvent>(this, &S::HandleEventStationaryAttack));
    entity->AddEventHandler(kEventAttack, NewHandler<Tw::CEvent>(this, &S::HandleEventAttack));
    entity->AddEventHandler(kEventRaiseShield, NewHandler<Tw::CEvent>(this, &S::HandleEventRaiseShield));
    entity->AddEventHandler(kEventOperateWarMachine, NewHandler<Tw::CEvent>(this, &S::HandleEventOperateWarMachine));
    entity->AddEventHandler(kEventKidnap, NewHandler<Tw::CEvent>(this, &S::HandleEventKidnap));
    entity->AddEventHandler(kQueryIsIndependent, NewHandler<Tw::CEvent>(this, &S::HandleQueryIsIndependent));
    entity->AddEventHandler(kEventAttackerNotice, NewHandler<Tw::CEvent>(this, &S::HandleEventAttackerNotice));
}

// Props of another class, or null, end the call before the base class sees them, so nothing is
// initialised and no soldier is counted.
void CSoldierFightBehavior::InitFromProperties(CBehaviorProps* props) {
    if (dynamic_cast<CSoldierFightBehaviorProps*>(props) == nullptr) return;
    CBaseFightBehavior::InitFromProperties(props);
    CEntity* entity = GetEntity();
    CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return;
    CEntity* headquarters = GetEntityIfValid(entities->GetHeadquartersID(entity->PlayerID));
    // The cast also covers a player without a valid headquarters: a null entity gives a null
    // holder and the soldier is simply not counted.
    if (auto* holder = dynamic_cast<ISoldierCountHolder*>(headquarters)) holder->OnSoldierAdded();
}

// A loaded soldier does not call OnSoldierAdded the way a new one does in InitFromProperties. He
// reports his id to his leader instead, and does nothing when he has none.
void CSoldierFightBehavior::InitAfterLoad(CBehaviorProps* props) {
    if (dynamic_cast<CSoldierFightBehaviorProps*>(props) == nullptr) return;
    CBaseFightBehavior::InitAfterLoad(props);
    CEntity* entity = GetEntity();
    CMilitaryLeader* leader = GetLeader();
    if (entity == nullptr || leader == nullptr) return;
    CEvent1Entity again(kEventRegisterAgain, static_cast<int32_t>(entity->GetID()));
    leader->HandleEvent(again);
}

// Callers have to expect null here and fall back to task list 0 or to no attack mode.
const CSoldierFightBehaviorProps* CSoldierFightBehavior::GetSoldierProps() const {
    return Tw::Downcast<const CSoldierFightBehaviorProps>(m_Props);
}

void CSoldierFightBehavior::CreateDefaultCommand() { SetCommand(new CMilCommandSoldierFollowLeader(this)); }

bool CSoldierFightBehavior::IsAlive() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr && entity->Health >= 1;
}

// --- the leader ---------------------------------------------------------------------------------

void CSoldierFightBehavior::ClearLeaderCaches() {
    // The three go together. GetLeader and GetLeaderFightBehavior fill their pointer only when it
    // is null, so one left behind would still point at the old leader after the id had changed.
    m_LeaderID = 0;
    m_Leader = nullptr;
    m_LeaderFight = nullptr;
}

// The cached id is tested on each call. Once its entity is gone, the pointers are dropped with it
// before a new search among the entities attached to this soldier. While no leader is found the id
// stays 0 and the search is repeated on the next call.
uint32_t CSoldierFightBehavior::GetLeaderID() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    if (m_LeaderID == 0 || GetEntityIfValid(m_LeaderID) == nullptr) {
        ClearLeaderCaches();
        m_LeaderID = CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    }
    return m_LeaderID;
}

// GetLeaderID may answer an id it has just looked up without testing it, so the entity is checked
// here once more.
bool CSoldierFightBehavior::HasLeader() { return GetLeaderID() != 0 && GetEntityIfValid(m_LeaderID) != nullptr; }

CMilitaryLeader* CSoldierFightBehavior::GetLeader() {
    // This has to come before m_Leader is read, because it is what clears the pointer of a leader
    // who no longer exists.
    const uint32_t id = GetLeaderID();
    if (id == 0) return nullptr;
    if (m_Leader == nullptr) m_Leader = dynamic_cast<CMilitaryLeader*>(GetEntityIfValid(id));
    return m_Leader;
}

// Going through GetLeader keeps this cache in step as well: a vanished leader clears m_LeaderFight
// before it is tested below.
CLeaderFightBehavior* CSoldierFightBehavior::GetLeaderFightBehavior() {
    CMilitaryLeader* leader = GetLeader();
    if (leader == nullptr) return nullptr;
    if (m_LeaderFight == nullptr) m_LeaderFight = dynamic_cast<CLeaderFightBehavior*>(leader->GetLeaderFightBehavior());
    return m_LeaderFight;
}

// The slot's orientation is relative to the leader's. The sum is not wrapped: a leader at 350 with
// a slot at 20 gives 370. Without a leader the answer is 0.
float CSoldierFightBehavior::GetSlotOrientation() {
    const CMilitaryLeader* leader = GetLeader();
    return leader != nullptr ? leader->Orientation + FormationSlotOrientation : 0.0f;
}

// Null for an index outside the lists is what ends the loops below. In a category with two modes,
// 0 and 1 give a mode and 2 gives null. The pointer leads into the props' own list, so the caller
// must not delete it.
const CAttackMode* CSoldierFightBehavior::GetAttackMode(int32_t category, int32_t mode) const {
    const CSoldierFightBehaviorProps* props = GetSoldierProps();
    if (props == nullptr || category < 0 || mode < 0 ||
        static_cast<size_t>(category) >= props->TargetCategoryList.size()) {
        return nullptr;
    }
    const auto& modes = props->TargetCategoryList[static_cast<size_t>(category)].AttackModeList;
    return static_cast<size_t>(mode) < modes.size() ? &modes[static_cast<size_t>(mode)] : nullptr;
}

// The longest MaxRange wins, so modes reaching 300 and 1200 give 1200. Least ranges and ammunition
// play no part, and a category without modes, or one that does not exist, gives 0.
float CSoldierFightBehavior::GetMaxRangeOfGroup(int32_t category) const {
    float range = 0.0f;
    for (int32_t mode = 0; const CAttackMode* attack = GetAttackMode(category, mode); ++mode) {
        range = std::max(range, attack->MaxRange);
    }
    return range;
}

// Answers the first mode in list order that works, not the best one, so the order in the props
// decides. If mode 0 needs ammunition and none is left, mode 1 is too near and mode 2 is in range,
// the answer is 2. It is -1 when no mode fits or the soldier has no leader to run the test.
int32_t CSoldierFightBehavior::FindUsableAttackMode(CEntity& target, int32_t category) {
    CEntity* entity = GetEntity();
    CLeaderFightBehavior* leader = GetLeaderFightBehavior();
    if (entity == nullptr || leader == nullptr) return -1;
    // One of the two blocking a mountable building or wall segment is enough. A target that is too
    // near is then accepted as well, so the least range no longer rules a mode out.
    const bool blocking = entity->GetBlockedMountableBuildingID() != 0 || entity->GetBlockedWallSegmentID() != 0 ||
                          target.GetBlockedMountableBuildingID() != 0 || target.GetBlockedWallSegmentID() != 0;
    for (int32_t mode = 0; const CAttackMode* attack = GetAttackMode(category, mode); ++mode) {
        if (attack->ConsumeAmmunition && UsesAmmunition() && AmmunitionAmount <= 0) continue;
        // The leader runs the test, but from the soldier's position, so two soldiers of one
        // battalion can get different modes.
        const int32_t result = leader->TestMode(entity->Position, target, category, mode, CStationaryFightBehavior::kKindOrdered);
        if (result == kRangeInRange || (blocking && result == kRangeTooNear)) return mode;
    }
    return -1;
}

// Pushed onto the stack, where the leader's orders below use SetCommand. IsIndependent is not
// looked at, so the caller has to decide whether the soldier may be given this.
void CSoldierFightBehavior::QueueStationaryBattleCommand(uint32_t target, int32_t category, int32_t mode) {
    PushCommand(new CMilCommandSoldierStationaryBattle(this, target, category, mode));
}

// --- orders of the leader -----------------------------------------------------------------------

void CSoldierFightBehavior::SetFormationSlot(const CEventSoldierFormation& formation) {
    // The slot is taken over even by an independent soldier or without MoveFlag. Only the new
    // follow command depends on those two.
    FormationOffset = formation.Offset;
    FormationSlotOrientation = formation.SlotOrientation;
    UsePathing = formation.UsePathing;
    OrientationStyle = formation.OrientationStyle;
    UseSpeedUp = formation.UseSpeedUp;
    if (formation.MoveFlag && !IsIndependent) SetCommand(new CMilCommandSoldierFollowLeader(this));
}

// IsIndependent is tested in the order methods rather than in the handlers, so direct calls obey
// it too. Health is tested only in the handlers, so a direct caller has to see to that himself.
void CSoldierFightBehavior::FollowLeader() {
    if (!IsIndependent) SetCommand(new CMilCommandSoldierFollowLeader(this));
}

void CSoldierFightBehavior::StationaryAttack(uint32_t target, int32_t category, int32_t mode) {
    if (!IsIndependent) SetCommand(new CMilCommandSoldierStationaryBattle(this, target, category, mode));
}

void CSoldierFightBehavior::Attack(uint32_t target, int32_t category, int32_t mode) {
    if (!IsIndependent) SetCommand(new CMilCommandSoldierBattle(this, target, category, mode));
}

void CSoldierFightBehavior::RaiseShield() {
    if (!IsIndependent) SetCommand(new CMilCommandSoldierRaiseShield(this));
}

void CSoldierFightBehavior::OperateWarMachine(uint32_t warMachineId) {
    if (IsIndependent) return;
    const CSoldierFightBehaviorProps* props = GetSoldierProps();
    // Without soldier props the command still starts, with task list 0 and no turns to wait.
    SetCommand(new CMilCommandSoldierOperateWarMachine(this, warMachineId, props != nullptr ? props->OperateTaskList : 0,
                                                       props != nullptr ? props->OperateWaitTurns : 0));
}

// Gathers the task lists and the model for the kidnapping, then cuts the soldier loose from his
// leader's orders. What cannot be looked up, because the victim is gone or is no spouse, keeps the
// default of CMilCommandSoldierKidnapProps.
void CSoldierFightBehavior::Kidnap(uint32_t victimId, const C2DVector& destination) {
    if (IsIndependent) return;
    const CSoldierFightBehaviorProps* props = GetSoldierProps();
    CMilCommandSoldierKidnapProps kidnap;
    CEntity* victim = GetEntityIfValid(victimId);
    CSpouseBehavior* spouse = victim != nullptr ? victim->GetBehavior<CSpouseBehavior>() : nullptr;
    const auto* spouseProps = spouse != nullptr ? dynamic_cast<const CSpouseBehaviorProps*>(spouse->GetProps()) : nullptr;
    // The model comes from the victim's props alone, so it is set even when the soldier has no
    // props.
    if (spouseProps != nullptr) kidnap.SlaveModelID = spouseProps->KidnappedModelID;
    if (props != nullptr) {
        kidnap.EmptyIdleTL = props->IdleTaskList;
        kidnap.EmptyMoveTL = props->MoveTaskList;
        if (spouseProps != nullptr) {
            // The lists for carrying the victim belong to the soldier's props, but the victim's
            // IsFat picks between them. The empty-handed lists above do not depend on the victim.
            kidnap.LoadedIdleTL = spouseProps->IsFat ? props->KidnapFatSpouseIdleTL : props->KidnapSexySpouseIdleTL;
            kidnap.LoadedMoveTL = spouseProps->IsFat ? props->KidnapFatSpouseMoveTL : props->KidnapSexySpouseMoveTL;
        }
    }
    auto* command = new CMilCommandSoldierKidnap(this, victimId, destination, kidnap);
    // Set before the command changes, so the soldier already counts as independent when the
    // kidnapping takes over. SetCommand itself does not test the flag; only the order methods do.
    IsIndependent = true;
    SetCommand(command);
}

// Unlike the leader's other orders this one does not ask for IsIndependent, so an independent
// soldier leaves the tower too.
void CSoldierFightBehavior::LeaveSiegeTower(uint32_t segmentId) {
    SetCommand(new CMilCommandSoldierLeaveSiegeTower(this, segmentId));
}

// Puts the dead soldier's affairs in order: first the occupation grid, then the leader, and last
// his own command.
void CSoldierFightBehavior::OnDestroyed() {
    auto* entity = dynamic_cast<CMovingEntity*>(GetEntity());
    if (entity == nullptr) return;
    // Units standing on a siege tower hold attachment 134. Such a soldier is entered in the
    // occupation grid before his leader hears of the death.
    if (entity->ObservesAttachmentType134()) entity->EnsureInOccupationGrid();
    if (CMilitaryLeader* leader = GetLeader()) {
        CEvent1Entity leaves(kEventSoldierLeaves, static_cast<int32_t>(entity->GetID()));
        leader->HandleEvent(leaves);
    }
    // The entity is asked for again because the leader has handled an event in between; the local
    // pointer would not show that the behavior has lost its entity.
    if (GetEntity() == nullptr) return;
    const CSoldierFightBehaviorProps* props = GetSoldierProps();
    // Set directly, so the death also ends the command of an independent soldier, such as a
    // kidnapper.
    SetCommand(new CMilIdleCommand(this, props != nullptr ? props->DefendTL : 0));
}

// --- handlers -----------------------------------------------------------------------------------

void CSoldierFightBehavior::HandleEventDestroyed(Tw::CEvent& /*event*/) { OnDestroyed(); }

// Needed although GetLeaderID tests its id: a former leader may still be a valid entity, and
// without this the soldier would go on using him. The new one is looked up on the next request.
void CSoldierFightBehavior::HandleEventLeaderChanged(Tw::CEvent& /*event*/) { ClearLeaderCaches(); }

// An event of another class gives null from the cast and is ignored, as in the other handlers that
// read an event's data.
void CSoldierFightBehavior::HandleEventFormation(Tw::CEvent& event) {
    const auto* formation = dynamic_cast<CEventSoldierFormation*>(&event);
    if (formation != nullptr && IsAlive()) SetFormationSlot(*formation);
}

void CSoldierFightBehavior::HandleEventFollowLeader(Tw::CEvent& /*event*/) {
    if (IsAlive()) FollowLeader();
}

void CSoldierFightBehavior::HandleEventStationaryAttack(Tw::CEvent& event) {
    const auto* attack = dynamic_cast<CEventSoldierStationaryAttack*>(&event);
    const CEntity* entity = GetEntity();
    if (attack == nullptr || entity == nullptr || entity->Health <= 0) return;
    StationaryAttack(static_cast<uint32_t>(attack->TargetID), attack->TargetCategoryIdx, attack->AttackModeIdx);
}

// Category and mode are handed on as they came. For indices outside the props' lists GetAttackMode
// answers null.
void CSoldierFightBehavior::HandleEventAttack(Tw::CEvent& event) {
    const auto* attack = dynamic_cast<CEventSoldierAttack*>(&event);
    if (attack == nullptr || !IsAlive()) return;
    Attack(static_cast<uint32_t>(attack->TargetID), attack->TargetCategoryIdx, attack->AttackModeIdx);
}

void CSoldierFightBehavior::HandleEventRaiseShield(Tw::CEvent& /*event*/) {
    if (IsAlive()) RaiseShield();
}

void CSoldierFightBehavior::HandleEventOperateWarMachine(Tw::CEvent& event) {
    const auto* order = dynamic_cast<CEvent1Entity*>(&event);
    if (order == nullptr || !IsAlive()) return;
    // The crew already at this machine keeps its command.
    const auto* operating = dynamic_cast<const CMilCommandSoldierOperateWarMachine*>(CommandStack.GetTop());
    // Only the top command and the same machine count. A soldier working machine 7 ignores a
    // second order for 7, but an order for 9 replaces his command.
    if (operating != nullptr && operating->WarMachineID == order->EntityID) return;
    OperateWarMachine(static_cast<uint32_t>(order->EntityID));
}

void CSoldierFightBehavior::HandleEventKidnap(Tw::CEvent& event) {
    const auto* order = dynamic_cast<CEventPositionAndEntity*>(&event);
    if (order == nullptr || !IsAlive()) return;
    // A kidnapping under way is not redirected: a second order with another victim or destination
    // is dropped.
    if (dynamic_cast<const CMilCommandSoldierKidnap*>(CommandStack.GetTop()) != nullptr) return;
    Kidnap(static_cast<uint32_t>(order->EntityID), order->Position);
}

void CSoldierFightBehavior::HandleQueryIsIndependent(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsIndependent;
}

// Makes an attack on this soldier count against his whole battalion. An attacker that already
// holds the INIT link to the soldier's leader gets the full attacker link to that leader as well;
// the INIT link is left in place here.
void CSoldierFightBehavior::HandleEventAttackerNotice(Tw::CEvent& event) {
    const auto* notice = dynamic_cast<CEvent1Entity*>(&event);
    if (notice == nullptr) return;
    CEntity* attacker = GetEntityIfValid(static_cast<uint32_t>(notice->EntityID));
    if (attacker == nullptr) return;
    if (IsMilitarySoldier(*attacker)) {
        // A soldier attacks for its battalion.
        attacker = GetEntityIfValid(
            CEntity::GetAttachedEntityOfType(attacker->ObserverEntities, ATTACHMENT_LEADER_SOLDIER));
        // An attacking soldier without a valid leader has no battalion to hold the link, so the
        // notice is dropped.
        if (attacker == nullptr) return;
    }
    const uint32_t leader = GetLeaderID();
    if (leader == 0 || GetEntityIfValid(leader) == nullptr) return;
    // Without the INIT link nothing is attached. The second test keeps repeated notices, one for
    // each blow for example, from adding the same link again.
    if (attacker->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, leader) &&
        !attacker->ObservesEntity(ATTACHMENT_ATTACKER_TARGET, leader)) {
        attacker->AttachEntity(ATTACHMENT_ATTACKER_TARGET, leader, 0, 0);
    }
}

}  // namespace EGL
