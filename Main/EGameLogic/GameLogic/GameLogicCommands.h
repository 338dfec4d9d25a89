#pragma once
// EGL::CGameLogicCommands: the game logic's handlers of the player commands
// (net events 0x21002 to 0x2106D), one registration per command id and two
// for 0x21042 and 0x2103B: 103 registrations for 101 ids.
//
// A handler checks the command against the current state and drops it
// silently when a check fails.  Work that belongs to the buildings, roads,
// walls, meta formations and behaviors goes through the command neighbours
// (CommandNeighbours.h).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

class CGameLogic;
class CEntity;

// Command ids with a handler of their own here.
enum ECommandId : uint32_t {
    COMMAND_SCRIPT_COMMAND = 0x2100A,
    COMMAND_REPLACE_ENTITY = 0x2103B,
    COMMAND_REFRESH = 0x21042,
    COMMAND_SET_TRAITOR_TYPE = 0x21063,
};

// The command class that a command id carries: a command of another class
// under the id is refused, one of a class derived from it is taken.
struct SCommandClass {
    uint32_t Id;
    const char* ClassName;  // "EGL::CNetEventEntityID"
    bool (*Accepts)(const Tw::CEvent& event);
};

// Null for an id that no command has.
const SCommandClass* FindCommandClass(uint32_t commandId);

// The entity types the commands that buy a unit make.
extern CStaticEntityTypeID g_AmmunitionCartType;  // "U_AmmunitionCart"
extern CStaticEntityTypeID g_ThiefType;           // "U_Thief"

class CGameLogicCommands {
public:
    explicit CGameLogicCommands(CGameLogic& logic) : m_Logic(logic) {}

    // The (id, handler) pairs in registration order, each handler new and
    // bound to this object.
    void RegisterAll();

    // --- handlers ---------------------------------------------------------

    // The entity of the command's player receives the plain event.
    template <uint32_t EventId>
    void HandleEventDeliverToOwnEntity(CNetEventEntityID& command);
    // The same, then the feedback 0x23012 with the value is posted.
    template <uint32_t EventId, int32_t FeedbackValue>
    void HandleEventDeliverWithFeedback(CNetEventEntityID& command);
    // The unit of the command's player receives a plain queued order.
    template <uint32_t OrderId>
    void HandleEventQueuePlainOrder(CNetEventQueuible& command);
    // ... or a queued order to the command's position.
    template <uint32_t OrderId>
    void HandleEventQueuePositionOrder(CNetEventQueuiblePosition& command);

    void HandleEventScriptCommand(CNetEventScriptCommand& command);
    void HandleEventSetEntityFlag(CNetEventEntityIDAndBool& command);
    void HandleEventOrderDefenseWeapon(CNetEventOrderDefenseWeapon& command);
    void HandleEventReplaceEntity(CNetEventEntityID& command);
    void HandleEventRefreshPathfinding(CNetEvent& command);
    void HandleEventClearGlobalReferences(CNetEvent& command);
    void HandleEventSetRallyPoint(CNetEventEntityIDAndPos& command);
    void HandleEventSetEntityTypeValue(CNetEventEntityIDAndEntityType& command);
    void HandleEventFillBattalion(CNetEvent2Entities& command);
    void HandleEventMountBuilding(CNetEventQueuibleTargetID& command);
    void HandleEventInteractWithObject(CNetEventEntityID& command);
    void HandleEventSetTraitorType(CNetEventScriptCommand& command);
    void HandleEventGoodsSentDuringQuest(CNetEventInteger& command);

    // Orders for units (GameLogicUnitCommands.cpp).
    void HandleEventMove(CNetEventQueuiblePositionAndOrientation& command);
    void HandleEventAttackMove(CNetEventQueuiblePositionAndOrientation& command);
    void HandleEventAttack(CNetEventQueuibleAttack& command);
    // Receiver and target live, the receiver the player's and not busy (the
    // target too when asked): the queued order with the target.
    template <uint32_t OrderId, bool TargetMustBeFree>
    void HandleEventTargetOrder(CNetEventQueuibleTargetID& command);
    void HandleEventMountWall(CNetEventQueuibleTargetID& command);
    void HandleEventChangeFormation(CNetEventEntityIDAndInteger& command);
    template <uint32_t EventId>
    void HandleEventHeroAbility(CNetEvent2Entities& command);
    void HandleEventStealFromBuilding(CNetEvent2Entities& command);
    void HandleEventKnightAbility(CNetEventEntityIDAndInteger& command);
    // The entity observing the player's entity under the attachment type
    // receives the event with the entity.
    template <int32_t AttachmentType, uint32_t EventId>
    void HandleEventNotifyObserver(CNetEventEntityID& command);
    void HandleEventEntertainAtMarketplace(CNetEventEntityID& command);
    void HandleEventConvertEntity(CNetEventEntityIDAndEntityType& command);
    void HandleEventConvertToSiegeType(CNetEventEntityIDAndEntityType& command);
    void HandleEventWorkerLeave(CNetEventEntityID& command);
    // Group orders (GameLogicMetaFormationCommands.cpp): move 0x30007 or
    // attack-move 0x30008; attack.
    template <uint32_t OrderId>
    void HandleEventMetaFormationMove(CNetEventQueuibleMetaFormationMove& command);
    void HandleEventMetaFormationAttack(CNetEventQueuibleMetaFormationAttack& command);

    // Buildings, stocks, merchants, roads (GameLogicBuildingCommands.cpp).
    template <int32_t Kind>
    void HandleEventAlarm(CNetEventEntityIDAndBool& command);
    void HandleEventStopBuilding(CNetEventEntityIDAndBool& command);
    void HandleEventKnockDown(CNetEventEntityID& command);
    void HandleEventCancelKnockDown(CNetEventEntityID& command);
    void HandleEventUpgradeBuilding(CNetEventEntityIDAndInteger& command);
    void HandleEventCancelUpgrade(CNetEventEntityID& command);
    template <int32_t Need>
    void HandleEventNeedThreshold(CNetEventEntityIDAndInteger& command);
    void HandleEventSetNeedActive(CNetEventEntityIDAnd2Integer& command);
    void HandleEventSetHuntable(CNetEventEntityIDAnd2Integer& command);
    void HandleEventTheatrePlay(CNetEventEntityID& command);
    void HandleEventTradeSlot(CNetEventEntityIDAndInteger& command);
    void HandleEventSermon(CNetEvent& command);
    void HandleEventTaxCollection(CNetEvent& command);
    void HandleEventFestival(CNetEventInteger& command);
    void HandleEventRemoveFromStock(CNetEventStockParams& command);
    void HandleEventGoodsDelivery(CNetEvent4Values& command);
    void HandleEventSendGold(CNetEvent2Values& command);
    void HandleEventMerchantOffer(CNetEventEntityIDAndInteger& command);
    void HandleEventMerchantItem(CNetEventEntityIDAnd2Integer& command);
    void HandleEventWallGateState(CNetEventEntityIDAndBool& command);
    void HandleEventRoad(CNetEventRoadCreator& command);
    void HandleEventPlaceBuilding(CNetEventBuildingCreator& command);
    void HandleEventBuyAmmunitionCart(CNetEvent& command);
    void HandleEventBuyThief(CNetEvent& command);
    void HandleEventBuyGeologist(CNetEventEntityID& command);
    void HandleEventSpawnInBuilding(CNetEventEntityIDAndEntityType& command);
    void HandleEventReplaceBuilding(CNetEventReplacementBuildingCreator& command);
    void HandleEventReplaceBuildingWithWeapon(CNetEventReplacementBuildingAndWeaponCreator& command);
    void HandleEventCreateEntityAtBuilding(CNetEventCreateEntityAtBuilding& command);
    void HandleEventRemoveRoad(CNetEventInteger& command);
    void HandleEventBuildWall(CNetEventBuildWall& command);
    void HandleEventBuildWallGate(CNetEventBuildWallGate& command);

    // The player's own state (GameLogicPlayerCommands.cpp).
    void HandleEventResearch(CNetEventTechnology& command);
    void HandleEventPayTribute(CNetEventInteger& command);
    void HandleEventCityStatus(CNetEventInteger& command);
    void HandleEventTaxLevel(CNetEventInteger& command);
    void HandleEventChat(CNetEventChatMessage& command);
    void HandleEventClaimTerritory(CNetEventInteger& command);
    void HandleEventReservationCategory(CNetEventGoodTypeCategoryAdjustment& command);
    void HandleEventPromoteKnight(CNetEvent& command);
    void HandleEventGoodLock(CNetEventGoodTypeAndInteger& command);
    void HandleEventSoldierPayment(CNetEventFloat& command);
    void HandleEventKnightTitle(CNetEventInteger& command);
    void HandleEventAddBuff(CNetEventInteger& command);
    void HandleEventPlayerName(CNetEventSetPlayerName& command);
    void HandleEventPlayerColors(CNetEventSetPlayerColorData& command);

    uint32_t GetLastRefreshTurn() const { return m_LastRefreshTurn; }
    uint32_t GetLastReferenceCleanTurn() const { return m_LastReferenceCleanTurn; }

private:
    struct SGroupMember {
        uint32_t Member;
        int32_t Target;  // attack orders: 0 for none
    };
    struct SGroupOrder {
        int32_t PlayerID;
        uint32_t OrderId;  // the move order of the members
        bool Attack;
        bool IsQueued;
        C2DVector Target;
        float Orientation;
        bool UseOrientation;
        std::vector<SGroupMember> Members;
    };
    bool IsRepeatedFormationOrder(const SGroupOrder& order) const;
    void CarryOutGroupOrder(const SGroupOrder& order);
    // A unit of the type for the player at the building's door, sent to a
    // free cell near it when asked and the door is blocked; null when none
    // was made.
    CEntity* MakeUnitAtDoor(uint32_t type, int32_t player, CEntity& building, bool leaveDoor);

    bool PlayerExists(int32_t player) const;
    void PostFeedback(Tw::CEvent& event) const;
    // The refusal feedback 0x23004 (type 1, reason 0) for a busy unit.
    void PostRefusal(const CEntity& unit) const;
    // The player's building as the neighbours see it; null when the entity
    // is not the player's, is no building or no neighbour is installed.
    CEntity* GetOwnedBuilding(int32_t entityId, int32_t player) const;
    CEntity* GetOwned(int32_t entityId, int32_t player) const;
    // The local state's callback, then the global one's, with (player, x, y).
    void NotifyPlaced(const char* localName, const char* globalName, int32_t player, const C2DVector& at) const;
    // A command made on this machine (sender slot 0): the editor, the map
    // script or the local player.
    static bool IsLocalCommand(const CNetEvent& command) { return command.SenderSlot == 0; }

    CGameLogic& m_Logic;
    uint32_t m_LastRefreshTurn = 0;
    uint32_t m_LastReferenceCleanTurn = 0;
};

}  // namespace EGL
