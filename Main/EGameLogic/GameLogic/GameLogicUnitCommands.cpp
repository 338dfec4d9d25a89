// The player commands that give units their orders and abilities.

#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

namespace {

// The orders and unit events are handed to an entity through HandleEvent, while the feedback
// values go out through PostFeedback.
enum EUnitCommandEventId : uint32_t {
    UNIT_ORDER_ATTACK = 0x30003,
    UNIT_ORDER_MOVE = 0x30007,
    UNIT_ORDER_ATTACK_MOVE = 0x30008,
    UNIT_ORDER_MOUNT_WALL = 0x30009,
    UNIT_EVENT_FORMATION = 0x14008,
    UNIT_EVENT_ENTERTAIN = 0x20038,
    UNIT_EVENT_STEAL = 0x200EF,
    UNIT_FEEDBACK_SIMPLE = 0x23004,
    UNIT_FEEDBACK_MOVED = 0x2300E,
    UNIT_FEEDBACK_ATTACK_MOVE = 0x23011,
};

constexpr int32_t kFeedbackTypeDone = 0;
constexpr int32_t kFeedbackTypeRefused = 1;
constexpr int32_t kFeedbackTypeAttack = 3;

// The knight abilities by command value: 1 and 19 to 24.
uint32_t KnightAbilityEvent(int32_t value) {
    if (value == 1) return 0x15017;
    // The five values map onto consecutive event IDs: 19 gives 0x15018, 21 gives 0x1501A and 23
    // gives 0x1501C. The upper bound matters, because the next ID, 0x1501D, belongs to a hero
    // ability below.
    if (value >= 19 && value <= 23) return 0x15018 + static_cast<uint32_t>(value - 19);
    if (value == 24) return 0x1900B;
    // Zero stands for no ability, and HandleEventKnightAbility drops such a command before it
    // calls the script.
    return 0;
}

// Commands carry signed IDs while the entity lookup takes unsigned ones, so the cast is kept in
// one place.
CEntity* LookupLive(int32_t id) { return LookupLiveEntity(static_cast<uint32_t>(id)); }

CStaticTaskListID g_WorkerLeaveTL("TL_WORKER_LEAVE");

}  // namespace

// Addressed to the player stored in the unit, with the unit's own ID, so the handlers need not
// pass their command along.
void CGameLogicCommands::PostRefusal(const CEntity& unit) const {
    CFeedbackEventSimple refusal(UNIT_FEEDBACK_SIMPLE, unit.PlayerID, static_cast<int32_t>(unit.GetID()),
                                 kFeedbackTypeRefused, 0);
    PostFeedback(refusal);
}

// A unit that GetOwned does not return ends the command silently, while a busy one answers with a
// refusal. Otherwise the order is handed over first and up to two feedback events follow.
void CGameLogicCommands::HandleEventMove(CNetEventQueuiblePositionAndOrientation& command) {
    CEntity* unit = GetOwned(command.ReceiverID, command.PlayerID);
    if (unit == nullptr) return;
    if (IsBusyUnit(*unit)) {
        PostRefusal(*unit);
        return;
    }
    CQueuedEventMove order(UNIT_ORDER_MOVE, command.IsQueued ? 1 : 0, command.Position, command.Orientation,
                           command.UseOrientation, true);
    unit->HandleEvent(order);
    // Player 0 gets no simple confirmation, but the moved feedback below is posted for every
    // accepted order.
    if (unit->PlayerID != 0) {
        CFeedbackEventSimple done(UNIT_FEEDBACK_SIMPLE, unit->PlayerID, command.ReceiverID, kFeedbackTypeDone, 0);
        PostFeedback(done);
    }
    CNetEventEntityIDAndPos moved(UNIT_FEEDBACK_MOVED, command.PlayerID, command.ReceiverID, command.Position.X,
                                  command.Position.Y);
    PostFeedback(moved);
}

// Follows the same checks as HandleEventMove but posts a single feedback event, without the
// exception for player 0.
void CGameLogicCommands::HandleEventAttackMove(CNetEventQueuiblePositionAndOrientation& command) {
    CEntity* unit = GetOwned(command.ReceiverID, command.PlayerID);
    if (unit == nullptr) return;
    if (IsBusyUnit(*unit)) {
        PostRefusal(*unit);
        return;
    }
    CQueuedEventMove order(UNIT_ORDER_ATTACK_MOVE, command.IsQueued ? 1 : 0, command.Position, command.Orientation,
                           command.UseOrientation, true);
    unit->HandleEvent(order);
    CNetEventEntityIDAndInteger feedback(UNIT_FEEDBACK_ATTACK_MOVE, unit->PlayerID, command.ReceiverID, 1);
    PostFeedback(feedback);
}

void CGameLogicCommands::HandleEventAttack(CNetEventQueuibleAttack& command) {
    CEntity* unit = GetOwned(command.ReceiverID, command.PlayerID);
    // The target is tested before the busy state, so an order against an entity that is gone ends
    // without a refusal even when the unit is busy.
    if (unit == nullptr || LookupLive(command.TargetID) == nullptr) return;
    if (IsBusyUnit(*unit)) {
        PostRefusal(*unit);
        return;
    }
    CQueuedEventAttack order(UNIT_ORDER_ATTACK, command.IsQueued ? 1 : 0, command.TargetID, true);
    unit->HandleEvent(order);
    CFeedbackEventSimple feedback(UNIT_FEEDBACK_SIMPLE, command.PlayerID, command.ReceiverID, kFeedbackTypeAttack, 0);
    PostFeedback(feedback);
}

// The order ID and the rule for the target are fixed at compile time, so one body serves four
// commands. Unlike the move and attack handlers, it posts neither a refusal nor a confirmation.
template <uint32_t OrderId, bool TargetMustBeFree>
void CGameLogicCommands::HandleEventTargetOrder(CNetEventQueuibleTargetID& command) {
    CEntity* unit = GetOwned(command.ReceiverID, command.PlayerID);
    CEntity* target = LookupLive(command.TargetID);
    if (unit == nullptr || target == nullptr || IsBusyUnit(*unit)) return;
    // This applies to order 0x3000D alone, the one instantiated with true; the other three accept
    // a busy target.
    if (TargetMustBeFree && IsBusyUnit(*target)) return;
    CQueuedEventEntityID order(OrderId, command.IsQueued ? 1 : 0, command.TargetID);
    unit->HandleEvent(order);
}

// The template body is in this source file, so each combination used elsewhere has to be
// instantiated here or it will not link.
template void CGameLogicCommands::HandleEventTargetOrder<0x3000D, true>(CNetEventQueuibleTargetID&);
template void CGameLogicCommands::HandleEventTargetOrder<0x3000E, false>(CNetEventQueuibleTargetID&);
template void CGameLogicCommands::HandleEventTargetOrder<0x3000F, false>(CNetEventQueuibleTargetID&);
template void CGameLogicCommands::HandleEventTargetOrder<0x30011, false>(CNetEventQueuibleTargetID&);

void CGameLogicCommands::HandleEventMountWall(CNetEventQueuibleTargetID& command) {
    CEntity* unit = GetOwned(command.ReceiverID, command.PlayerID);
    CEntity* segment = LookupLive(command.TargetID);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (unit == nullptr || segment == nullptr || neighbours == nullptr) return;
    // Whether the segment can be mounted is decided by the neighbours interface, and a segment
    // that is taken ends the command without feedback.
    if (!neighbours->IsWallSegmentFreeToMount(*segment)) return;
    CQueuedEventEntityID order(UNIT_ORDER_MOUNT_WALL, command.IsQueued ? 1 : 0, command.TargetID);
    unit->HandleEvent(order);
}

void CGameLogicCommands::HandleEventChangeFormation(CNetEventEntityIDAndInteger& command) {
    CEntity* unit = GetOwned(command.EntityID, command.PlayerID);
    if (unit == nullptr) return;
    // Tested before the class, so any owned unit attached to a barracks in this way gets a
    // refusal, whether or not it is a leader.
    if (unit->ObservesEntityOfType(ATTACHMENT_FIGHTER_BARRACKS)) {
        PostRefusal(*unit);
        return;
    }
    // Formations are passed on to military leaders alone; for other entities the command has no
    // effect and no feedback.
    if (unit->GetClassIdentifier() != CEntityAttachments::kMilitaryLeaderClassId) return;
    CEventValueInt event(UNIT_EVENT_FORMATION, command.Value);
    unit->HandleEvent(event);
}

// The event ID is the template argument, so both hero abilities share these checks. The test here
// is for being inside a building, not for being busy, and it precedes the target lookup, so a hero
// inside is refused even when the target no longer exists.
template <uint32_t EventId>
void CGameLogicCommands::HandleEventHeroAbility(CNetEvent2Entities& command) {
    CEntity* hero = GetOwned(command.EntityID1, command.PlayerID);
    if (hero == nullptr) return;
    if (IsInsideBuilding(*hero)) {
        PostRefusal(*hero);
        return;
    }
    if (LookupLive(command.EntityID2) == nullptr) return;
    CEvent1Entity event(EventId, command.EntityID2);
    hero->HandleEvent(event);
    CFeedbackEventSimple done(UNIT_FEEDBACK_SIMPLE, hero->PlayerID, command.EntityID1, kFeedbackTypeDone, 0);
    PostFeedback(done);
}

template void CGameLogicCommands::HandleEventHeroAbility<0x15011>(CNetEvent2Entities&);
template void CGameLogicCommands::HandleEventHeroAbility<0x1501D>(CNetEvent2Entities&);

void CGameLogicCommands::HandleEventStealFromBuilding(CNetEvent2Entities& command) {
    CEntity* thief = GetOwned(command.EntityID1, command.PlayerID);
    // All three failures end silently, including a thief inside a building, where the hero
    // abilities would post a refusal.
    if (thief == nullptr || LookupLive(command.EntityID2) == nullptr || IsInsideBuilding(*thief)) return;
    CEvent1Entity event(UNIT_EVENT_STEAL, command.EntityID2);
    thief->HandleEvent(event);
}

void CGameLogicCommands::HandleEventKnightAbility(CNetEventEntityIDAndInteger& command) {
    CEntity* knight = GetOwned(command.EntityID, command.PlayerID);
    const uint32_t eventId = KnightAbilityEvent(command.Value);
    if (knight == nullptr || eventId == 0) return;
    // The callback runs immediately, not through the queue, so the script hears of the ability
    // before the knight does. Without a global script the ability still goes ahead.
    if (IScriptState* global = m_Logic.GetGlobalScript()) {
        global->CallGlobalFuncPassingIntInt("GameCallback_KnightAbilityUsed", command.PlayerID,
                                            static_cast<int32_t>(knight->EntityType));
    }
    // The script may have removed the knight.
    if (GetOwned(command.EntityID, command.PlayerID) != knight) return;
    // Reached only when the same ID still yields the same entity for the same player, so a knight
    // that changed owner during the callback is left alone as well.
    Tw::CEvent event(eventId);
    knight->HandleEvent(event);
}

// The entity named in the command is not the one that gets the event. The handler looks up the
// entity attached to it as an observer of the given type and sends the event there, with the
// commanded entity's ID as its content.
template <int32_t AttachmentType, uint32_t EventId>
void CGameLogicCommands::HandleEventNotifyObserver(CNetEventEntityID& command) {
    CEntity* entity = GetOwned(command.EntityID, command.PlayerID);
    if (entity == nullptr) return;
    CEntity* observer = LookupLive(static_cast<int32_t>(
        CEntityAttachments::GetAttachedEntityOfType(entity->ObserverEntities, AttachmentType)));
    // Covers both an entity without such an observer and an observer that is no longer alive.
    if (observer == nullptr) return;
    CEvent1Entity event(EventId, command.EntityID);
    observer->HandleEvent(event);
}

template void CGameLogicCommands::HandleEventNotifyObserver<ATTACHMENT_LEADER_GUARDTARGET, 0x200B4>(
    CNetEventEntityID&);
template void CGameLogicCommands::HandleEventNotifyObserver<ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, 0x200BD>(
    CNetEventEntityID&);

// The command names the marketplace, and the event goes to the merchants and entertainers attached
// to it, merchants first.
void CGameLogicCommands::HandleEventEntertainAtMarketplace(CNetEventEntityID& command) {
    CEntity* marketplace = GetOwned(command.EntityID, command.PlayerID);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (marketplace == nullptr || neighbours == nullptr || !neighbours->IsMarketplace(*marketplace)) return;
    // Copied first: an entertained entity may leave the marketplace.
    std::vector<uint32_t> receivers;
    for (int32_t type : {static_cast<int32_t>(ATTACHMENT_MERCHANT_MARKETPLACE),
                         static_cast<int32_t>(ATTACHMENT_MARKETPLACE_ENTERTAINER)}) {
        if (const SAttachmentEntry* entry = marketplace->ObserverEntities.FindEntry(type)) {
            // IDs are stored instead of pointers, because handling the event for one receiver may
            // remove another.
            for (const SAttachmentPair& pair : entry->Pairs) receivers.push_back(static_cast<uint32_t>(pair.ID));
        }
    }
    for (uint32_t id : receivers) {
        // Looked up again at its own turn, so a receiver that vanished during the loop is skipped.
        if (CEntity* receiver = LookupLive(static_cast<int32_t>(id))) {
            Tw::CEvent event(UNIT_EVENT_ENTERTAIN);
            receiver->HandleEvent(event);
        }
    }
}

// No lookup happens here; the player ID travels with the entity ID to the game logic, which
// carries out the conversion.
void CGameLogicCommands::HandleEventConvertEntity(CNetEventEntityIDAndEntityType& command) {
    m_Logic.ConvertEntityType(static_cast<uint32_t>(command.EntityID), command.PlayerID, command.EntityType, false);
}

void CGameLogicCommands::HandleEventConvertToSiegeType(CNetEventEntityIDAndEntityType& command) {
    m_Logic.ConvertToSiegeType(static_cast<uint32_t>(command.EntityID), command.PlayerID, command.EntityType, false);
}

// Only with the add-on constants: the worker stops its work and leaves.
void CGameLogicCommands::HandleEventWorkerLeave(CNetEventEntityID& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    CEntity* worker = GetOwned(command.EntityID, command.PlayerID);
    // Converts the named task list to its number; a result of 0 is treated below as no such list.
    const uint32_t leave = g_WorkerLeaveTL;
    if (GetLogicConstantsEx1() == nullptr || neighbours == nullptr || worker == nullptr) return;
    // Work is stopped before the current task is read, because stopping may itself change the task
    // list.
    neighbours->StopWork(*worker);
    const STaskListItem* current = worker->GetCurrentTaskListItem();
    // A worker already in the leaving list is not put into it again, so a repeated command does
    // not restart its departure. A worker with no current task gets the list as well.
    if (leave != 0 && (current == nullptr || current->TaskListID != leave)) worker->SetTaskList(leave, true, false);
}

}  // namespace EGL
