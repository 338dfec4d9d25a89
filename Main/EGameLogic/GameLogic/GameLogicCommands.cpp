/*
 * Ties command ids to the handler methods of CGameLogicCommands and carries out many of those
 * commands. One static table holds an id, a handler factory and an event class per entry;
 * RegisterAll walks it to add the handlers to the logic, and FindCommandClass searches it for the
 * class that belongs to an id. A typical handler looks up the entity under the commanding player,
 * builds an event or order on the stack and delivers it, dropping the command silently if the
 * lookup fails. The two handlers of the refresh command each remember the turn they last ran in,
 * so each works at most once per turn.
 */
#include "EGameLogic/GameLogic/GameLogicCommands.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

// Entity types given by name. They stand outside the unnamed namespace because the building
// commands use them to make carts and thieves.
CStaticEntityTypeID g_AmmunitionCartType("U_AmmunitionCart");
CStaticEntityTypeID g_ThiefType("U_Thief");

namespace {

// Event ids the handlers deliver.
enum ECommandEventId : uint32_t {
    // These ids go to an entity, unlike the command ids in the table, which come from the players.
    // The table and the handlers pair the two: command 0x21008, for example, delivers this event
    // to the entity it names.
    COMMAND_EVENT_ENTERTAIN = 0x20038,
    COMMAND_EVENT_REPLACE = 0x20024,
    COMMAND_EVENT_OPEN_GATE = 0x20068,
    COMMAND_EVENT_CLOSE_GATE = 0x20069,
    COMMAND_EVENT_FLAG = 0x2006A,
    COMMAND_EVENT_WEAPON_SLOT = 0x20084,
    COMMAND_EVENT_RALLY_POINT = 0x200CD,
    COMMAND_EVENT_ENTITY_TYPE = 0x200D2,
    COMMAND_EVENT_FILL_BATTALION = 0x200D5,
    COMMAND_EVENT_LEADER = 0x200D7,
    COMMAND_EVENT_STATIONARY_FIGHT = 0x200E1,
    COMMAND_EVENT_TRAP_ARM = 0x200E3,
    COMMAND_EVENT_TRAP_TRIGGER = 0x200E4,
    COMMAND_EVENT_THIEF = 0x200F1,
    COMMAND_EVENT_RANGED_ABILITY = 0x1500C,
    COMMAND_EVENT_SECOND_ABILITY = 0x15012,
    COMMAND_EVENT_INTERACT = 0x1501E,
    COMMAND_EVENT_BARRACKS_FIRST = 0x16013,
    COMMAND_EVENT_BARRACKS_SECOND = 0x16014,
    // Not delivered to an entity: HandleEventDeliverWithFeedback posts it to the command queue
    // once the ability event has been handled.
    COMMAND_FEEDBACK_ABILITY = 0x23012,
    // An order, not a plain event: it is sent with a queued flag and a target id.
    COMMAND_ORDER_MOUNT_BUILDING = 0x3000B,
};

// Name passed along with the command's text, so that the script state can tell this chunk from
// others.
const char* const kCommandScriptChunkName = "Event script command";
// Assigning nil drops the global, so whatever it alone kept alive can be reclaimed by the script's
// garbage collector. It is run in both the global and the local state.
const char* const kCommandClearReferences = "__L2GRefs = nil";

using TCommandHandlerFactory = IEventHandler* (*)(CGameLogicCommands*);

// The method is a template argument and not a parameter, so each instance is an ordinary function
// of the one type TCommandHandlerFactory, and its address can sit in a constant table. Function
// must take exactly TEvent, so an entry that pairs a handler with the wrong event class does not
// compile.
template <class TEvent, void (CGameLogicCommands::*Function)(TEvent&)>
IEventHandler* MakeCommandHandler(CGameLogicCommands* owner) {
    return NewHandler<Tw::CEvent>(owner, Function);
}

// Looks at the real class of the event object, not at its id. Classes derived from TEvent pass as
// well, so an entry with a base class accepts more than that one class.
template <class TEvent>
bool IsCommandOfClass(const Tw::CEvent& event) {
    return dynamic_cast<const TEvent*>(&event) != nullptr;
}

// The id is stored here and again inside Class. The macros below fill both from the same argument,
// which keeps them equal; an entry written by hand would have to do so itself.
struct SCommandRegistration {
    uint32_t Id;
    TCommandHandlerFactory Make;
    SCommandClass Class;
};

// The class name is used twice, as text and as a type: CNetEvent becomes "EGL::CNetEvent" and the
// test IsCommandOfClass<CNetEvent>, so the two cannot drift apart.
#define EGL_COMMAND_CLASS(id, Class) \
    SCommandClass { id, "EGL::" #Class, &IsCommandOfClass<Class> }
// The handler is taken as variable arguments because the preprocessor splits at commas inside
// angle brackets. HandleEventTargetOrder<0x3000E, false> arrives as two arguments, and __VA_ARGS__
// puts them back together.
#define EGL_COMMAND(id, Class, ...) \
    {id, &MakeCommandHandler<Class, &CGameLogicCommands::__VA_ARGS__>, EGL_COMMAND_CLASS(id, Class)}
// For commands that need no code of their own: the named entity, if the player owns it, gets a
// bare event with this id.
#define EGL_COMMAND_DELIVER(id, EventId)                                                                \
    {id, &MakeCommandHandler<CNetEventEntityID, &CGameLogicCommands::HandleEventDeliverToOwnEntity<EventId>>, \
     EGL_COMMAND_CLASS(id, CNetEventEntityID)}
// Like the plain delivery, but a feedback event carrying Value follows. The table uses 7 for the
// first ability and 8 for the second.
#define EGL_COMMAND_WITH_FEEDBACK(id, EventId, Value)                                                   \
    {id,                                                                                                \
     &MakeCommandHandler<CNetEventEntityID, &CGameLogicCommands::HandleEventDeliverWithFeedback<EventId, Value>>, \
     EGL_COMMAND_CLASS(id, CNetEventEntityID)}

// Every registration, in the order the logic registers them; 0x21042 twice
// (the pathfinding refresh, then the script clean-up) and 0x2103B a second
// time after 0x21049.
const SCommandRegistration kCommandRegistrations[] = {
    EGL_COMMAND(0x21002, CNetEventRoadCreator, HandleEventRoad),
    EGL_COMMAND(0x21004, CNetEventEntityIDAndBool, HandleEventAlarm<1>),
    EGL_COMMAND(0x21005, CNetEventEntityIDAndBool, HandleEventAlarm<2>),
    EGL_COMMAND(0x21006, CNetEvent, HandleEventSermon),
    EGL_COMMAND(0x21007, CNetEventEntityIDAndBool, HandleEventStopBuilding),
    EGL_COMMAND_DELIVER(0x21008, COMMAND_EVENT_ENTERTAIN),
    EGL_COMMAND(0x21009, CNetEventEntityID, HandleEventEntertainAtMarketplace),
    EGL_COMMAND(COMMAND_SCRIPT_COMMAND, CNetEventScriptCommand, HandleEventScriptCommand),
    EGL_COMMAND(0x2100B, CNetEventEntityIDAndEntityType, HandleEventSpawnInBuilding),
    EGL_COMMAND(0x21024, CNetEventBuildWall, HandleEventBuildWall),
    EGL_COMMAND(0x21025, CNetEventBuildWallGate, HandleEventBuildWallGate),
    EGL_COMMAND(0x2102C, CNetEventQueuibleTargetID, HandleEventMountWall),
    EGL_COMMAND(0x2102D, CNetEventQueuiblePosition, HandleEventQueuePositionOrder<0x3000A>),
    EGL_COMMAND(0x21053, CNetEventQueuibleTargetID, HandleEventMountBuilding),
    EGL_COMMAND(0x21054, CNetEventQueuiblePosition, HandleEventQueuePositionOrder<0x3000C>),
    EGL_COMMAND(0x21032, CNetEventEntityIDAndBool, HandleEventSetEntityFlag),
    EGL_COMMAND_DELIVER(0x21026, COMMAND_EVENT_OPEN_GATE),
    EGL_COMMAND_DELIVER(0x21027, COMMAND_EVENT_CLOSE_GATE),
    EGL_COMMAND(0x21028, CNetEventEntityIDAndInteger, HandleEventNeedThreshold<1>),
    EGL_COMMAND(0x21029, CNetEventEntityIDAndInteger, HandleEventNeedThreshold<2>),
    EGL_COMMAND(0x2102A, CNetEventEntityIDAndInteger, HandleEventNeedThreshold<3>),
    EGL_COMMAND(0x2102B, CNetEventEntityIDAndInteger, HandleEventNeedThreshold<4>),
    EGL_COMMAND(0x2102E, CNetEventQueuibleTargetID, HandleEventTargetOrder<0x3000E, false>),
    EGL_COMMAND(0x2104C, CNetEventQueuibleTargetID, HandleEventTargetOrder<0x3000F, false>),
    EGL_COMMAND(0x21041, CNetEventEntityID, HandleEventNotifyObserver<ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, 0x200BD>),
    EGL_COMMAND(0x21013, CNetEventTechnology, HandleEventResearch),
    EGL_COMMAND(0x2100E, CNetEventBuildingCreator, HandleEventPlaceBuilding),
    EGL_COMMAND(0x2100D, CNetEventQueuiblePositionAndOrientation, HandleEventMove),
    EGL_COMMAND(0x2105D, CNetEventQueuibleMetaFormationMove, HandleEventMetaFormationMove<0x30007>),
    EGL_COMMAND(0x2100F, CNetEventEntityID, HandleEventKnockDown),
    EGL_COMMAND(0x21010, CNetEventEntityIDAndInteger, HandleEventUpgradeBuilding),
    EGL_COMMAND(0x21014, CNetEventEntityID, HandleEventCancelUpgrade),
    EGL_COMMAND(0x21011, CNetEventQueuibleAttack, HandleEventAttack),
    EGL_COMMAND(0x2105F, CNetEventQueuibleMetaFormationAttack, HandleEventMetaFormationAttack),
    EGL_COMMAND(0x21012, CNetEventEntityIDAndInteger, HandleEventChangeFormation),
    EGL_COMMAND(0x21015, CNetEventQueuiblePositionAndOrientation, HandleEventAttackMove),
    EGL_COMMAND(0x2105E, CNetEventQueuibleMetaFormationMove, HandleEventMetaFormationMove<0x30008>),
    EGL_COMMAND(0x21016, CNetEventQueuibleTargetID, HandleEventTargetOrder<0x3000D, true>),
    EGL_COMMAND(0x21040, CNetEventEntityID, HandleEventNotifyObserver<ATTACHMENT_LEADER_GUARDTARGET, 0x200B4>),
    EGL_COMMAND(0x21017, CNetEventInteger, HandleEventPayTribute),
    EGL_COMMAND(0x2101B, CNetEvent2Entities, HandleEventHeroAbility<0x15011>),
    EGL_COMMAND(0x21052, CNetEvent2Entities, HandleEventHeroAbility<0x1501D>),
    EGL_COMMAND(0x21056, CNetEventEntityID, HandleEventInteractWithObject),
    EGL_COMMAND_WITH_FEEDBACK(0x2101C, COMMAND_EVENT_RANGED_ABILITY, 7),
    EGL_COMMAND_WITH_FEEDBACK(0x2101D, COMMAND_EVENT_SECOND_ABILITY, 8),
    EGL_COMMAND_DELIVER(0x2101F, COMMAND_EVENT_BARRACKS_FIRST),
    EGL_COMMAND_DELIVER(0x21020, COMMAND_EVENT_BARRACKS_SECOND),
    EGL_COMMAND(0x21021, CNetEventEntityIDAndInteger, HandleEventMerchantOffer),
    EGL_COMMAND(0x2104D, CNetEventEntityIDAnd2Integer, HandleEventMerchantItem),
    EGL_COMMAND(0x21022, CNetEventEntityIDAndInteger, HandleEventKnightAbility),
    EGL_COMMAND(0x21023, CNetEventInteger, HandleEventCityStatus),
    EGL_COMMAND(0x2102F, CNetEvent, HandleEventTaxCollection),
    EGL_COMMAND(0x21030, CNetEventInteger, HandleEventTaxLevel),
    EGL_COMMAND(0x21031, CNetEventInteger, HandleEventFestival),
    EGL_COMMAND(0x21034, CNetEventChatMessage, HandleEventChat),
    EGL_COMMAND(0x21035, CNetEventInteger, HandleEventClaimTerritory),
    EGL_COMMAND(0x21037, CNetEventEntityID, HandleEventCancelKnockDown),
    EGL_COMMAND(0x21036, CNetEventEntityIDAnd2Integer, HandleEventSetNeedActive),
    EGL_COMMAND(0x21003, CNetEventInteger, HandleEventRemoveRoad),
    EGL_COMMAND(0x21038, CNetEventReplacementBuildingCreator, HandleEventReplaceBuilding),
    EGL_COMMAND(0x21039, CNetEventReplacementBuildingAndWeaponCreator, HandleEventReplaceBuildingWithWeapon),
    EGL_COMMAND(0x2103A, CNetEventOrderDefenseWeapon, HandleEventOrderDefenseWeapon),
    EGL_COMMAND(COMMAND_REPLACE_ENTITY, CNetEventEntityID, HandleEventReplaceEntity),
    EGL_COMMAND(0x2103C, CNetEventEntityIDAndEntityType, HandleEventConvertEntity),
    EGL_COMMAND(0x21049, CNetEventEntityIDAndEntityType, HandleEventConvertToSiegeType),
    EGL_COMMAND(COMMAND_REPLACE_ENTITY, CNetEventEntityID, HandleEventReplaceEntity),
    EGL_COMMAND(0x2103D, CNetEventGoodTypeCategoryAdjustment, HandleEventReservationCategory),
    EGL_COMMAND(0x2103F, CNetEventEntityIDAnd2Integer, HandleEventSetHuntable),
    EGL_COMMAND(0x2103E, CNetEventStockParams, HandleEventRemoveFromStock),
    EGL_COMMAND(COMMAND_REFRESH, CNetEvent, HandleEventRefreshPathfinding),
    EGL_COMMAND(COMMAND_REFRESH, CNetEvent, HandleEventClearGlobalReferences),
    EGL_COMMAND(0x21044, CNetEventEntityIDAndPos, HandleEventSetRallyPoint),
    EGL_COMMAND(0x21045, CNetEventEntityIDAndEntityType, HandleEventSetEntityTypeValue),
    EGL_COMMAND(0x21046, CNetEvent2Entities, HandleEventFillBattalion),
    EGL_COMMAND(0x21047, CNetEvent, HandleEventBuyAmmunitionCart),
    EGL_COMMAND_DELIVER(0x21048, COMMAND_EVENT_LEADER),
    EGL_COMMAND(0x2104A, CNetEventQueuible, HandleEventQueuePlainOrder<0x30004>),
    EGL_COMMAND(0x2104B, CNetEventQueuible, HandleEventQueuePlainOrder<0x30006>),
    EGL_COMMAND_DELIVER(0x2104E, COMMAND_EVENT_STATIONARY_FIGHT),
    EGL_COMMAND_DELIVER(0x21050, COMMAND_EVENT_TRAP_ARM),
    EGL_COMMAND_DELIVER(0x2104F, COMMAND_EVENT_TRAP_TRIGGER),
    EGL_COMMAND(0x21051, CNetEventQueuibleTargetID, HandleEventTargetOrder<0x30011, false>),
    EGL_COMMAND(0x21055, CNetEventQueuiblePosition, HandleEventQueuePositionOrder<0x30010>),
    EGL_COMMAND(0x21057, CNetEvent4Values, HandleEventGoodsDelivery),
    EGL_COMMAND(0x21058, CNetEventEntityIDAndBool, HandleEventWallGateState),
    EGL_COMMAND(0x21059, CNetEvent2Entities, HandleEventStealFromBuilding),
    EGL_COMMAND_DELIVER(0x2105A, COMMAND_EVENT_THIEF),
    EGL_COMMAND(0x2105B, CNetEvent, HandleEventBuyThief),
    EGL_COMMAND(0x2105C, CNetEventEntityID, HandleEventTheatrePlay),
    EGL_COMMAND(0x21060, CNetEvent, HandleEventPromoteKnight),
    EGL_COMMAND(0x21061, CNetEvent2Values, HandleEventSendGold),
    EGL_COMMAND(0x21062, CNetEventGoodTypeAndInteger, HandleEventGoodLock),
    EGL_COMMAND(COMMAND_SET_TRAITOR_TYPE, CNetEventScriptCommand, HandleEventSetTraitorType),
    EGL_COMMAND(0x21064, CNetEventInteger, HandleEventAddBuff),
    EGL_COMMAND(0x21065, CNetEventFloat, HandleEventSoldierPayment),
    EGL_COMMAND(0x21066, CNetEventInteger, HandleEventGoodsSentDuringQuest),
    EGL_COMMAND(0x21067, CNetEventInteger, HandleEventKnightTitle),
    EGL_COMMAND(0x21068, CNetEventCreateEntityAtBuilding, HandleEventCreateEntityAtBuilding),
    EGL_COMMAND(0x21069, CNetEventSetPlayerName, HandleEventPlayerName),
    EGL_COMMAND(0x2106A, CNetEventSetPlayerColorData, HandleEventPlayerColors),
    EGL_COMMAND(0x2106B, CNetEventEntityIDAndInteger, HandleEventTradeSlot),
    EGL_COMMAND(0x2106C, CNetEventEntityID, HandleEventBuyGeologist),
    EGL_COMMAND(0x2106D, CNetEventEntityID, HandleEventWorkerLeave),
};

#undef EGL_COMMAND_CLASS
#undef EGL_COMMAND
#undef EGL_COMMAND_DELIVER
#undef EGL_COMMAND_WITH_FEEDBACK

}  // namespace

// Returns the first entry with the id. The ids registered twice have the same class in both
// entries, so the first answers for both; a further duplicate must keep to that. The pointer leads
// into the static table, so the caller must not free it, and it is null for an id that has no
// entry.
const SCommandClass* FindCommandClass(uint32_t commandId) {
    for (const SCommandRegistration& registration : kCommandRegistrations) {
        if (registration.Id == commandId) return &registration.Class;
    }
    return nullptr;
}

// Adds one handler per table entry, in table order, so an id listed twice gets two handlers. The
// handlers are bound to this object, which must therefore outlive their use by the logic. A second
// call would add the whole set again.
void CGameLogicCommands::RegisterAll() {
    for (const SCommandRegistration& registration : kCommandRegistrations) {
        m_Logic.AddHandler(registration.Id, registration.Make(this));
    }
}

// Without a player manager no player counts as existing, so the handlers that ask here do nothing
// in that state.
bool CGameLogicCommands::PlayerExists(int32_t player) const {
    const IPlayerManager* players = m_Logic.GetPlayerManager();
    return players != nullptr && players->PlayerExists(player);
}

// Takes the signed id as commands carry it and casts it for the lookup. Callers read null as an
// entity this player may not command and drop the command.
CEntity* CGameLogicCommands::GetOwned(int32_t entityId, int32_t player) const {
    return m_Logic.GetOwnedEntity(static_cast<uint32_t>(entityId), player);
}

void CGameLogicCommands::PostFeedback(Tw::CEvent& event) const { PostToCommandQueue(event); }

// The event carries nothing but its id and lives on the stack for the length of the call, so a
// receiver must not keep a pointer to it. The table below the macros instantiates this template in
// the same source file, so it needs no explicit instances.
template <uint32_t EventId>
void CGameLogicCommands::HandleEventDeliverToOwnEntity(CNetEventEntityID& command) {
    if (CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID)) {
        Tw::CEvent event(EventId);
        entity->HandleEvent(event);
    }
}

template <uint32_t EventId, int32_t FeedbackValue>
void CGameLogicCommands::HandleEventDeliverWithFeedback(CNetEventEntityID& command) {
    CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID);
    if (entity == nullptr) return;
    Tw::CEvent event(EventId);
    entity->HandleEvent(event);
    // Built from the command's values and not from the entity, which may be gone after handling
    // its event. The feedback is posted for any owned entity, whether or not it reacted to the
    // event.
    CNetEventEntityIDAndInteger feedback(COMMAND_FEEDBACK_ABILITY, command.PlayerID, command.EntityID, FeedbackValue);
    PostFeedback(feedback);
}

// Turns a command into an order with no target. IsQueued is passed on as 1 or 0, so it is the unit
// that decides how to line the order up with those it has. Command 0x2104A, for example, gives
// order 0x30004.
template <uint32_t OrderId>
void CGameLogicCommands::HandleEventQueuePlainOrder(CNetEventQueuible& command) {
    if (CEntity* unit = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.ReceiverID), command.PlayerID)) {
        CQueuedEvent order(OrderId, command.IsQueued ? 1 : 0);
        unit->HandleEvent(order);
    }
}

// The same path as the plain order, with a position added. Three commands share it and differ only
// in OrderId; 0x21055, for instance, becomes order 0x30010.
template <uint32_t OrderId>
void CGameLogicCommands::HandleEventQueuePositionOrder(CNetEventQueuiblePosition& command) {
    if (CEntity* unit = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.ReceiverID), command.PlayerID)) {
        CQueuedEventPosition order(OrderId, command.IsQueued ? 1 : 0, command.Position);
        unit->HandleEvent(order);
    }
}

void CGameLogicCommands::HandleEventScriptCommand(CNetEventScriptCommand& command) {
    // The command itself chooses the script state. If the chosen one does not exist, nothing runs;
    // there is no fallback to the other.
    IScriptState* state = command.ExecuteInGlobalState ? m_Logic.GetGlobalScript() : m_Logic.GetLocalScript();
    if (state == nullptr) return;
    // Outside a network game the text runs regardless of the permission. In a network game it runs
    // only if script commands have been allowed.
    if (m_Logic.IsNetworkGame() && !m_Logic.AreScriptCommandsAllowed()) return;
    state->DoString(command.ScriptCommand.c_str(), kCommandScriptChunkName);
}

void CGameLogicCommands::HandleEventSetEntityFlag(CNetEventEntityIDAndBool& command) {
    if (CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID)) {
        CEventValueBool event(COMMAND_EVENT_FLAG, command.BoolValue);
        entity->HandleEvent(event);
    }
}

void CGameLogicCommands::HandleEventOrderDefenseWeapon(CNetEventOrderDefenseWeapon& command) {
    if (CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID)) {
        CEventWeaponTypeAndSlot event(COMMAND_EVENT_WEAPON_SLOT, static_cast<int32_t>(command.WeaponType),
                                      command.SlotIdx);
        entity->HandleEvent(event);
    }
}

// Registered twice: the second call finds the entity gone from the world
// and does nothing.
void CGameLogicCommands::HandleEventReplaceEntity(CNetEventEntityID& command) {
    CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID);
    if (entity == nullptr) return;
    Tw::CEvent event(COMMAND_EVENT_REPLACE);
    // Delivered while the entity is still in the world, so its behaviors can act on the
    // replacement before it is removed below. They may also remove it themselves, which is why the
    // owner lookup is repeated afterwards and the old pointer is merely compared until that lookup
    // confirms it.
    entity->HandleEvent(event);
    // A behavior may have taken the entity out of the world already.
    if (m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID) == entity) {
        entity->RemoveFromWorld(false);
    }
}

void CGameLogicCommands::HandleEventRefreshPathfinding(CNetEvent& /*command*/) {
    // The layers are left alone while a map loads and in the middle of a turn; such a command is
    // dropped, not put off until later.
    if (m_Logic.IsMapLoading() || !m_Logic.IsBetweenTurns()) return;
    const uint32_t turn = m_Logic.GetCurrentTurn();
    // Several refresh commands may arrive in the same turn, for example one from each player, and
    // the first does the work for all of them.
    if (turn == m_LastRefreshTurn) return;
    // Noted before the landscape is looked up, so a turn without a landscape counts as done too.
    // This field must stay separate from m_LastReferenceCleanTurn: both handlers answer the same
    // command, and with a shared field the first would make the second believe its work was
    // already done.
    m_LastRefreshTurn = turn;
    if (ILogicLandscape* landscape = m_Logic.GetLandscape()) landscape->RefreshPathfindingLayers();
}

// The second handler of the refresh command, with the same conditions as the pathfinding refresh
// but its own record of the turn. The first command of a turn clears the references, and repeats
// in that turn do nothing.
void CGameLogicCommands::HandleEventClearGlobalReferences(CNetEvent& /*command*/) {
    if (m_Logic.IsMapLoading() || !m_Logic.IsBetweenTurns()) return;
    const uint32_t turn = m_Logic.GetCurrentTurn();
    if (turn == m_LastReferenceCleanTurn) return;
    m_LastReferenceCleanTurn = turn;
    // Each script state holds its own globals, so the text must run in both. A missing state is
    // passed over and does not stop the other from being cleared.
    if (IScriptState* global = m_Logic.GetGlobalScript()) global->DoString(kCommandClearReferences, nullptr);
    if (IScriptState* local = m_Logic.GetLocalScript()) local->DoString(kCommandClearReferences, nullptr);
}

void CGameLogicCommands::HandleEventSetRallyPoint(CNetEventEntityIDAndPos& command) {
    if (CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID)) {
        CEventPosition event(COMMAND_EVENT_RALLY_POINT, C2DVector(command.X, command.Y));
        entity->HandleEvent(event);
    }
}

void CGameLogicCommands::HandleEventSetEntityTypeValue(CNetEventEntityIDAndEntityType& command) {
    if (CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID), command.PlayerID)) {
        CEventValueUnsigned event(COMMAND_EVENT_ENTITY_TYPE, command.EntityType);
        entity->HandleEvent(event);
    }
}

void CGameLogicCommands::HandleEventFillBattalion(CNetEvent2Entities& command) {
    CEntity* entity = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.EntityID1), command.PlayerID);
    // The player must own the first entity, which receives the event. The second is merely an id
    // to this handler: it is tested for validity and passed on, and it is up to the receiver to
    // look the entity up.
    if (entity == nullptr || !IsValidEntityId(static_cast<uint32_t>(command.EntityID2))) return;
    CEvent1Entity event(COMMAND_EVENT_FILL_BATTALION, command.EntityID2);
    entity->HandleEvent(event);
}

// Ownership is asked for the unit, not for the target, of which just the id is tested. The order
// takes the target as an id and not as a pointer, so a queued order holds no pointer to a building
// that may be gone when its turn comes.
void CGameLogicCommands::HandleEventMountBuilding(CNetEventQueuibleTargetID& command) {
    CEntity* unit = m_Logic.GetOwnedEntity(static_cast<uint32_t>(command.ReceiverID), command.PlayerID);
    if (unit == nullptr || !IsValidEntityId(static_cast<uint32_t>(command.TargetID))) return;
    CQueuedEventEntityID order(COMMAND_ORDER_MOUNT_BUILDING, command.IsQueued ? 1 : 0, command.TargetID);
    unit->HandleEvent(order);
}

void CGameLogicCommands::HandleEventInteractWithObject(CNetEventEntityID& command) {
    if (!PlayerExists(command.PlayerID)) return;
    CEntityManager* entities = GetEntityManager();
    // Looked up by id alone, so the object may belong to anyone or to no player. That is why the
    // player's existence is tested first, a check that an ownership lookup would otherwise make
    // needless.
    CEntity* entity = entities != nullptr ? entities->LookupEntityByID(static_cast<uint32_t>(command.EntityID)) : nullptr;
    if (entity == nullptr) return;
    // Carries the player's id, because the object's owner does not tell it who is interacting.
    CEventPlayerID event(COMMAND_EVENT_INTERACT, command.PlayerID);
    entity->HandleEvent(event);
}

// Here ScriptCommand holds the name of an entity type, not script text. It is translated to the
// type's id and handed to the global script; the text itself is never run.
void CGameLogicCommands::HandleEventSetTraitorType(CNetEventScriptCommand& command) {
    IScriptState* global = m_Logic.GetGlobalScript();
    if (global == nullptr) return;
    const CEntitiesProps* props = m_Logic.GetInitRecord().EntitiesProps;
    const Tw::CIDManager* types = props != nullptr ? props->GetEntityTypeIDManager() : nullptr;
    // Falls back to 0 when the properties or their name table are missing. The callback is still
    // made in that case, so the script has to cope with type 0.
    const uint32_t type = types != nullptr ? types->GetIDByName(command.ScriptCommand) : 0;
    global->CallGlobalFuncPassingInt("GameCallback_SetTraitorType", static_cast<int32_t>(type));
}

// The player id is checked but not passed on: the script callback receives the command's value
// alone.
void CGameLogicCommands::HandleEventGoodsSentDuringQuest(CNetEventInteger& command) {
    if (!PlayerExists(command.PlayerID)) return;
    if (IScriptState* global = m_Logic.GetGlobalScript()) {
        global->CallGlobalFuncPassingInt("GameCallback_GoodsSendDuringQuest", command.Value);
    }
}

}  // namespace EGL
