/*
 * Lets a unit that can walk take orders, on top of the standing fight of CStationaryFightBehavior.
 * The event handlers registered in AttachToEntity decide whether an order is dropped, queued or
 * carried out now; the Order methods then place commands on the command stack, and the Queue
 * methods push walks and attacks onto it. The queries read the top and the bottom of that stack to
 * tell what the unit is doing, so which command lies lowest matters. Units with a flocking
 * behaviour are also nudged once in ten turns while they idle.
 */
#include "EGameLogic/Military/FightBehavior.h"

#include <climits>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/AttackPositionSearch.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandAutoAttack.h"
#include "EGameLogic/Military/Commands/MilCommandDefend.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandPathToTarget.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryRaiseShield.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryTargetAttack.h"
#include "EGameLogic/Military/Commands/MilCommandTargetAttack.h"
#include "EGameLogic/Military/Commands/MilCommandTrapDefend.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CFightBehavior, EGL::CFightBehavior::kClassId);

namespace EGL {

namespace {

constexpr float kOrderTolerance = 1e-10f;

// Goes by dynamic_cast, so commands derived from the stationary defend count too, and null gives
// false.
bool IsStationaryDefend(const CMilCommand* command) {
    return dynamic_cast<const CMilCommandStationaryDefend*>(command) != nullptr;
}

}  // namespace

void CFightBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CFightBehavior, CStationaryFightBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CFightBehavior::AttachToEntity(uint32_t entityId) {
    CStationaryFightBehavior::AttachToEntity(entityId);
    // Asked only after the base has attached; without an entity no handler is registered.
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using F = CFightBehavior;
    entity->AddEventHandler(kOrderHalt, NewHandler<Tw::CEvent>(this, &F::HandleOrderHalt));
    entity->AddEventHandler(kEventMoveWithoutPathing, NewHandler<Tw::CEvent>(this, &F::HandleEventMoveWithoutPathing));
    entity->AddEventHandler(kOrderMove, NewHandler<Tw::CEvent>(this, &F::HandleOrderMove));
    entity->AddEventHandler(kOrderAttackMove, NewHandler<Tw::CEvent>(this, &F::HandleOrderAttackMove));
    entity->AddEventHandler(kEventInitializationComplete,
                            NewHandler<Tw::CEvent>(this, &F::HandleInitializationComplete));
}

void CFightBehavior::InitFromProperties(CBehaviorProps* props) {
    // Null or properties of another class stop here, so the base is not initialised with them
    // either.
    if (dynamic_cast<CFightBehaviorProps*>(props) == nullptr) return;
    CStationaryFightBehavior::InitFromProperties(props);
}

void CFightBehavior::InitAfterLoad(CBehaviorProps* props) {
    if (dynamic_cast<CFightBehaviorProps*>(props) == nullptr) return;
    CStationaryFightBehavior::InitAfterLoad(props);
}

const CFightBehaviorProps* CFightBehavior::GetFightBehaviorProps() const {
    return dynamic_cast<const CFightBehaviorProps*>(m_Props);
}

uint32_t CFightBehavior::GetMoveTaskList() const {
    const CFightBehaviorProps* props = GetFightBehaviorProps();
    return props != nullptr ? props->MoveTaskList : 0;
}

void CFightBehavior::HandleInitializationComplete(Tw::CEvent& /*event*/) {
    const CEntity* entity = GetEntity();
    // Looked up once and kept, as both turn hooks below ask for it.
    HasFlockingBehavior = entity != nullptr && entity->GetBehaviorByClass(kFlockingBehaviorClassId) != nullptr;
}

void CFightBehavior::AfterCommandsOfTurn() {
    if (!HasFlockingBehavior) return;
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->Health < 1) return;
    // The unit's ID picks its turn out of every ten, which spreads the nudges of many units over
    // the turns: unit 47 has its chance on turns 7, 17 and 27. An order running on that turn means
    // waiting for the next one.
    if (CurrentTurn() % 10 != entity->GetID() % 10) return;
    const CMilCommand* top = CommandStack.GetTop();
    if (top == nullptr || !top->IsIdle()) return;
    Tw::CEvent nudge(kEventFlockingNudge);
    entity->HandleEvent(nudge);
}

int32_t CFightBehavior::GetTurnHooksIdleUntil(int32_t turn) const {
    const CEntity* entity = GetEntity();
    if (!HasFlockingBehavior || entity == nullptr) return INT32_MAX;
    // Must use the same phase of ten as AfterCommandsOfTurn. If the two differ, a sleeping unit is
    // not awake on the turn of its nudge and misses it. Units without flocking have nothing to
    // wake for here.
    return NextTurnOfPhase(turn, entity->GetID(), 10);
}

// ---- what the unit does ----------------------------------------------------------------------

void CFightBehavior::OrderAttack(uint32_t target) {
    if (HasEnoughWarMachineCrew()) StartTargetAttack(target);
}

// Busy means that something active lies over a defend command: a defend with an attack on top is
// busy, while a stack whose lowest command is neither kind of defend is not, whatever runs on top.
bool CFightBehavior::IsBusy() const {
    const CMilCommand* top = CommandStack.GetTop();
    if (top == nullptr || top->IsIdle()) return false;
    const CMilCommand* bottom = CommandStack.GetBottom();
    return dynamic_cast<const CMilCommandDefend*>(bottom) != nullptr ||
           dynamic_cast<const CMilCommandTrapDefend*>(bottom) != nullptr;
}

// The counterpart of IsBusy for units whose lowest command is a stationary defend, again only
// while the top is not idle.
bool CFightBehavior::IsStationaryDefending() const {
    const CMilCommand* top = CommandStack.GetTop();
    if (top == nullptr || top->IsIdle()) return false;
    return IsStationaryDefend(CommandStack.GetBottom());
}

// A unit still walking to its target counts as attacking it, as does one walking to a soldier of
// the battalion whose leader is asked about.
bool CFightBehavior::IsAttackingTarget(uint32_t id) const {
    return CStationaryFightBehavior::IsAttackingTarget(id) || IsPathTarget(id);
}

uint32_t CFightBehavior::GetCurrentTarget() const {
    const uint32_t battle = GetBattleTarget();
    // The target being fought comes before the one being walked to; 0 means neither.
    return battle != 0 ? battle : GetPathTargetID();
}

uint32_t CFightBehavior::GetPathTargetID() const {
    // Only the top of the stack counts; a walk that another command covers answers 0.
    const auto* walk = dynamic_cast<const CMilCommandPathToTarget*>(CommandStack.GetTop());
    return walk != nullptr ? walk->GetTargetID() : 0;
}

bool CFightBehavior::IsPathTarget(uint32_t entity) const {
    const uint32_t target = GetPathTargetID();
    // Without this test a unit that walks to no target would match the ID 0.
    if (target == 0) return false;
    if (target == entity) return true;
    CEntity* soldier = GetEntityIfValid(target);
    if (soldier == nullptr || !IsMilitarySoldier(*soldier)) return false;
    // A soldier stands for his battalion here. When the walk goes to soldier 12 of leader 40, both
    // 12 and 40 answer true.
    return CEntity::GetAttachedEntityOfType(soldier->ObserverEntities, ATTACHMENT_LEADER_SOLDIER) == entity;
}

// Asks whether there is a place at all, so the search may settle for the first one found and the
// position is thrown away. FindAttackPosition runs the same search for the best place.
bool CFightBehavior::CanReachAttackPosition(CEntity& target, int32_t category, int32_t mode, int32_t sectorMode) {
    CEntity* unit = GetEntity();
    const CAttackMode* attack = GetAttackMode(category, mode);
    if (unit == nullptr || attack == nullptr) return false;
    C2DVector position;
    return CAttackPositionSearch(*this, *unit, target, *attack, sectorMode)
        .Find(CAttackPositionSearch::FormFirstFound, position);
}

C2DVector CFightBehavior::FindAttackPosition(CEntity& target, int32_t category, int32_t mode, int32_t sectorMode) {
    CEntity* unit = GetEntity();
    const CAttackMode* attack = GetAttackMode(category, mode);
    C2DVector position;
    if (unit == nullptr || attack == nullptr ||
        !CAttackPositionSearch(*this, *unit, target, *attack, sectorMode)
             .Find(CAttackPositionSearch::FormBest, position)) {
        // A failed search answers a default vector, not whatever the search may have left in
        // position.
        return C2DVector();
    }
    return position;
}

void CFightBehavior::StartTargetAttack(uint32_t target) {
    // An invalid target leaves the present command running.
    if (GetEntityIfValid(target) == nullptr) return;
    SetCommand(new CMilCommandTargetAttack(this, target, kKindOrdered));
}

void CFightBehavior::StartDefend() {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    SetCommand(new CMilCommandDefend(this, props != nullptr ? props->DefendTL : 0));
}

void CFightBehavior::OrderRaiseShield() {
    CEntity* unit = GetEntity();
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    const uint32_t taskList = props != nullptr ? props->RaiseShieldTaskList : 0;
    // On a wall segment the stationary form of the command is used. Both forms are pushed and not
    // set, unlike the attack and defend commands above.
    if (unit != nullptr && unit->IsOnWallSegment()) {
        PushCommand(new CMilCommandStationaryRaiseShield(this, taskList));
    } else {
        PushCommand(new CMilCommandRaiseShield(this, taskList));
    }
}

C2DVector CFightBehavior::FindStandPositionNearby() {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Only units with a block size of 2 or more search here; smaller ones use the base's way.
    if (entity == nullptr || entity->GetBlockSize() < 2 || landscape == nullptr) {
        return CStationaryFightBehavior::FindStandPositionNearby();
    }
    // The search distance grows with the unit: 300 units for a block size of 3.
    return landscape->FindFreePositionNear(entity->Position, entity->GetID(),
                                           static_cast<float>(entity->GetBlockSize()) * 100.0f);
}

void CFightBehavior::OrderDefendAndAttack(uint32_t target) {
    // Both conditions are tested before any command is touched, so a refused order leaves the
    // stack as it was.
    if (!HasEnoughWarMachineCrew() || GetEntityIfValid(target) == nullptr) return;
    // The qualified call passes over this class's own StartDefend, which would set a
    // CMilCommandDefend. The attack is pushed afterwards so that it lies on top of the defend.
    CStationaryFightBehavior::StartDefend();
    PushCommand(new CMilCommandStationaryTargetAttack(this, target, kKindOrdered));
}

void CFightBehavior::QueuePathToPosCommand(uint32_t taskList, const C2DVector& position) {
    PushCommand(new CMilCommandPathToPos(this, taskList, position));
}

void CFightBehavior::QueuePathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category, int32_t mode,
                                              int32_t sectorMode) {
    PushCommand(new CMilCommandPathToTarget(this, taskList, target, category, mode, sectorMode));
}

bool CFightBehavior::QueueAlertPathToPosCommand(uint32_t taskList, const C2DVector& position, float range) {
    PushCommand(new CMilCommandAlertPathToPos(this, taskList, position, range));
    return true;
}

bool CFightBehavior::QueueAlertPathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category,
                                                   int32_t mode, float range) {
    PushCommand(new CMilCommandAlertPathToTarget(this, taskList, target, category, mode, range));
    return true;
}

void CFightBehavior::QueueDefendPathToPosCommand(uint32_t taskList, const C2DVector& position,
                                                 const C2DVector& defendCentre, float range) {
    PushCommand(new CMilCommandDefendPathToPos(this, taskList, position, defendCentre, range));
}

bool CFightBehavior::QueueDefendPathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category,
                                                    int32_t mode, const C2DVector& defendCentre, float range) {
    PushCommand(new CMilCommandDefendPathToTarget(this, taskList, target, category, mode, defendCentre, range));
    return true;
}

void CFightBehavior::QueueTargetAttackCommand(uint32_t target, int32_t kind) {
    PushCommand(new CMilCommandTargetAttack(this, target, kind));
}

void CFightBehavior::OrderStop() {
    // The base's StartDefend is named on purpose, as in OrderDefendAndAttack; a plain call would
    // run the override of this class.
    if (HasEnoughWarMachineCrew()) CStationaryFightBehavior::StartDefend();
}

void CFightBehavior::OrderMoveWithoutPathing(const C2DVector& position) {
    if (!HasEnoughWarMachineCrew()) return;
    SetCommand(new CMilCommandMoveWithoutPathing(this, GetMoveTaskList(), position));
}

void CFightBehavior::SetMoveOrientation(const CQueuedEventMove& order) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return;
    if (order.IsOrientationUsed) {
        entity->SetTargetOrientation(order.Orientation);
    } else {
        // An order without an orientation wipes the one left by an earlier order, or the unit
        // would keep that old facing as its goal.
        entity->ClearTargetOrientation();
    }
}

void CFightBehavior::OrderMove(const CQueuedEventMove& order) {
    if (!HasEnoughWarMachineCrew()) return;
    // Set even when the walk is short or the goal is the unit's own place, which is how an order
    // that only turns the unit takes effect.
    SetMoveOrientation(order);
    SetCommand(new CMilCommandPathToPos(this, GetMoveTaskList(), order.Position));
}

void CFightBehavior::OrderAttackMove(const CQueuedEventMove& order) {
    if (!HasEnoughWarMachineCrew()) return;
    SetMoveOrientation(order);
    ClearCommands();
    const CFightBehaviorProps* props = GetFightBehaviorProps();
    const uint32_t taskList = props != nullptr ? props->GetAttackMoveTaskList() : 0;
    // Without fight properties the walk still starts, with task list 0 and range 0.
    const float range = props != nullptr ? props->AttackMoveRange : 0.0f;
    SetCommand(new CMilCommandAlertPathToPos(this, taskList, order.Position, range));
}

// ---- the orders ----------------------------------------------------------------------------

bool CFightBehavior::IsHeld() const {
    CEntity* entity = GetEntity();
    // No entity counts as held, so callers that test this first need no null check of their own.
    return entity == nullptr || IsBlockedOrInsideBuilding(*entity);
}

bool CFightBehavior::RefusesOrders() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return true;
    // The query travels to the entity as an event, and whichever handler knows the answer writes
    // it into Result.
    CEventGetValueBool query(kQueryConstructionDelayRunning);
    entity->HandleEvent(query);
    return query.Result;
}

int32_t CFightBehavior::GetMetaFormationID() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    CEventGetValueInt query(kQueryMetaFormation);
    entity->HandleEvent(query);
    return query.Result;
}

void CFightBehavior::LeaveMetaFormation() {
    const CEntity* entity = GetEntity();
    const int32_t formation = GetMetaFormationID();
    IMetaFormationManager* formations = CMilMetaFormationManager::Get();
    // Formation 0 means that the unit is in none, so calling this for a unit without a formation
    // does nothing.
    if (entity == nullptr || formation == 0 || formations == nullptr) return;
    formations->LeaveMetaFormation(static_cast<uint32_t>(formation), entity->GetID());
}

void CFightBehavior::HandleOrderHalt(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEvent*>(&event);
    if (order == nullptr || IsHeld()) return;
    // A unit whose top or lowest command is a stationary defend ignores the halt altogether; it is
    // not queued either.
    if (IsStationaryDefend(CommandStack.GetTop()) || IsStationaryDefend(CommandStack.GetBottom())) return;
    ReviveCommandLoop();
    // Flag 1 puts the order in the queue for later. Flag 2 carries it out now and keeps the queue;
    // other values carry it out now and empty the queue first. HandleMoveOrder follows the same
    // rule.
    if (order->ProcessingFlag == 1) {
        QueueEvent(*order, kTagStop);
        return;
    }
    if (order->ProcessingFlag != 2) ClearEventQueue();
    LeaveMetaFormation();
    SetPlayerSectorType(kSectorTypeFair);
    OrderStop();
}

void CFightBehavior::HandleEventMoveWithoutPathing(Tw::CEvent& event) {
    auto* move = dynamic_cast<CEventPosition*>(&event);
    if (move == nullptr || RefusesOrders()) return;
    const auto* top = dynamic_cast<const CMilCommandMoveWithoutPathing*>(CommandStack.GetTop());
    // The same goal sent again is ignored, so that repeated events do not start the walk afresh.
    if (top != nullptr && top->TargetPos.IsNearlyEqual(move->Position, kOrderTolerance)) return;
    AllowedToSwitchTargetInBattle = true;
    LeaveMetaFormation();
    OrderMoveWithoutPathing(move->Position);
}

void CFightBehavior::HandleOrderMove(Tw::CEvent& event) {
    if (auto* order = dynamic_cast<CQueuedEventMove*>(&event)) HandleMoveOrder(*order, false);
}

void CFightBehavior::HandleOrderAttackMove(Tw::CEvent& event) {
    if (auto* order = dynamic_cast<CQueuedEventMove*>(&event)) HandleMoveOrder(*order, true);
}

// True when the unit's guard fights someone who is also attacking the unit. Each missing link, be
// it guard, fight behaviour, valid target or attacker list, gives false.
bool CFightBehavior::IsEscortFightingFor(CEntity& unit) {
    CEntity* guard = unit.GetGuardTarget();
    const auto* fight = guard != nullptr ? guard->GetBehavior<CStationaryFightBehavior>() : nullptr;
    if (fight == nullptr) return false;
    CEntity* target = GetEntityIfValid(fight->GetBattleTarget());
    if (target == nullptr) return false;
    uint32_t fought = target->GetID();
    // The attacker list is compared by leader, so a soldier is first traced to his. If the guard
    // fights soldier 31 of leader 30 and 30 is among the attackers, the answer is true; a soldier
    // without a leader is looked up under his own ID.
    if (IsMilitarySoldier(*target)) {
        if (const uint32_t leader = CEntity::GetAttachedEntityOfType(target->ObserverEntities, ATTACHMENT_LEADER_SOLDIER)) {
            fought = leader;
        }
    }
    const SAttachmentEntry* attackers = unit.ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET);
    if (attackers == nullptr) return false;
    for (const SAttachmentPair& pair : attackers->Pairs) {
        if (static_cast<uint32_t>(pair.ID) == fought) return true;
    }
    return false;
}

// Shared by move and attack move. The checks run from refusal to repetition before the command
// loop, the queue or the formation is touched; apart from the escort case, a dropped order
// therefore leaves the unit as it was.
void CFightBehavior::HandleMoveOrder(CQueuedEventMove& order, bool attack) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr || RefusesOrders()) return;
    // Heroes skip both tests below and may walk away from a fight of their escort.
    if (!entity->IsInCategory(kHeroCategory)) {
        // While its escort fights off an attacker the unit stays with it.
        if (IsEscortFightingFor(*entity)) {
            // The order is dropped and not kept for later, and what the unit was doing ends as
            // well.
            ClearCommands();
            return;
        }
        if (IsHeldFromMoving()) return;
    }

    // The sector kind the unit walks in.
    const CEntityProps* type = entity->GetTypeProps();
    int32_t kind = type != nullptr ? static_cast<int32_t>(type->PlayerSectorType) : entity->GetPlayerSectorType();
    // A unit that stays in its meta formation keeps the sector kind it has now; the others go by
    // the kind of their type.
    if (!order.RemoveFromMetaFormationRequested && GetMetaFormationID() != 0) kind = entity->GetPlayerSectorType();
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        const CGridPosition square = CCoordConverter::WorldToGridPos(order.Position);
        // Sector 0 at the goal means that this unit, with its player, kind and size, cannot go
        // there. Without a landscape the test is left out.
        if (landscape->GetPlayerSectorAt(entity->PlayerID, kind, square.X, square.Y, entity->GetBlockSize()) == 0) {
            return;
        }
    }

    // The same order again changes nothing.
    C2DVector reference = entity->Position;
    // The order is compared with the goal of a walk of the same sort, or else with the place where
    // the unit stands. A unit moving to a goal ignores a second move there, but may be ordered
    // back to where it is right now. During an attack move, a plain move to the same goal is
    // accepted, since the sorts differ.
    const CMilCommand* top = CommandStack.GetTop();
    if (!attack && top != nullptr && top->GetClassIdentifier() == CMilCommandPathToPos::kClassId) {
        reference = static_cast<const CMilCommandPathToPos*>(top)->TargetPos;
    } else if (attack && top != nullptr && top->GetClassIdentifier() == CMilCommandAlertPathToPos::kClassId) {
        reference = static_cast<const CMilCommandAlertPathToPos*>(top)->TargetPos;
    }
    if (reference.IsNearlyEqual(order.Position, kOrderTolerance)) {
        float current = 0.0f;
        const bool hasOrientation = entity->GetTargetOrientation(current);
        // The same place with another orientation goes through, so a standing unit can be told to
        // turn. Without an orientation in the order there is nothing new in it.
        if (!order.IsOrientationUsed || (hasOrientation && current == order.Orientation)) return;
    }

    ReviveCommandLoop();
    if (order.ProcessingFlag == 1) {
        // The tag keeps the two sorts of order apart in the queue, as both are the same event
        // class.
        QueueEvent(order, attack ? kTagAttackMove : kTagMove);
        return;
    }
    if (order.ProcessingFlag != 2) ClearEventQueue();
    AllowedToSwitchTargetInBattle = true;
    if (order.RemoveFromMetaFormationRequested) LeaveMetaFormation();
    // Set after leaving the formation and before the new command is made, so that the walk starts
    // in the kind for which the goal was checked above.
    SetPlayerSectorType(kind);
    if (attack) {
        OrderAttackMove(order);
    } else {
        OrderMove(order);
    }
}

}  // namespace EGL
