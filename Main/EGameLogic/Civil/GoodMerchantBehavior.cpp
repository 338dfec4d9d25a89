/*
 * Runs a merchant cart's stay at a marketplace, from the order to deliver to the drive home.
 * Deliver links the cart to a marketplace and starts a task list; the task handlers then reserve a
 * slot, move the load into its stock and start the clock on arrival. Finish is the common way out
 * for a stay that is over, a sale that ran out, a lost link or a cart sent back. While a slot is
 * held the goods lie in the slot's stock and GoodAmount.Amount is 0, so code that needs the load
 * has to ask the stock first. Defence interrupts the course, and capture hands it to a new cart.
 */
#include "EGameLogic/Civil/GoodMerchantBehavior.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CGoodMerchantBehaviorProps, EGL::CGoodMerchantBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CGoodMerchantBehavior, EGL::CGoodMerchantBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kGoodMerchantOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kMerchantMoveTo = 0x20003;
constexpr uint32_t kMerchantOrderDefend = 0x30004;
constexpr float kMerchantLeaveSearch = 500.0f;
// Compared on each axis by itself, not as a distance. It is so small that two positions have to be
// practically identical to count as the same place.
constexpr float kMerchantSamePlace = 1e-10f;
// The approach to the slot is run again from this many tasks back.
constexpr uint32_t kMerchantApproachTasks = 3;
constexpr const char* kCallbackGoodCartArrived = "GameCallback_Feedback_GoodCartArrived";
constexpr const char* kCallbackCartFreed = "GameCallback_CartFreed";

bool MerchantSamePlace(const C2DVector& a, const C2DVector& b) {
    return std::fabs(a.X - b.X) <= kMerchantSamePlace && std::fabs(a.Y - b.Y) <= kMerchantSamePlace;
}

// An event of another class yields 0, which the callers store as a player number;
// MerchantPlayerExists turns it down because players start at 1.
int32_t MerchantEventValue(const Tw::CEvent& event) {
    const auto* value = dynamic_cast<const CEventValueInt*>(&event);
    return value != nullptr ? value->Value : 0;
}

// Without a player service nobody counts as existing, so Capture refuses instead of handing the
// cart to an unchecked number.
bool MerchantPlayerExists(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return player >= 1 && player <= 8 && players != nullptr && players->PlayerExists(player);
}

}  // namespace

// ---- props and stored state -------------------------------------------------------------

void CGoodMerchantBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CGoodMerchantBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, PerformanceDurationInSeconds),
                                 "PerformanceDurationInSeconds", kGoodMerchantOptional);
        // Unlike the duration above, these entries and the models and lists after them have flags
        // 0, so they are not marked optional.
        const std::pair<uint32_t, const char*> lists[] = {
            {TW_MEMBER_OFFSET(P, TaskListDeliver), "TaskListDeliver"},
            {TW_MEMBER_OFFSET(P, TaskListDeliverNoMarketplace), "TaskListDeliverNoMarketplace"},
            {TW_MEMBER_OFFSET(P, TaskListLeaveMarket), "TaskListLeaveMarket"},
        };
        for (const auto& [offset, name] : lists) Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MarketShopIsOpenedModel), kModelsIDManagerKey,
                                   "MarketShopIsOpenedModel", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MarketShopIsClosedModel), kModelsIDManagerKey,
                                   "MarketShopIsClosedModel", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TaskListDefended), kTaskListsIDManagerKey,
                                   "TaskListDefended", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TaskListWaitForFreeSlot), kTaskListsIDManagerKey,
                                   "TaskListWaitForFreeSlot", 0);
    });
    table.Serialize(serializer, this);
}

void CGoodMerchantBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CGoodMerchantBehavior;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(C, GoodAmount), "GoodAmount", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, HomePositon), "HomePositon", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, HirerPlayerID), "HirerPlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SendingPlayerID), "SendingPlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, OwnerPlayerID), "OwnerPlayerID", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, IsDefended), "IsDefended", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, WasSentBack), "WasSentBack", 0);
        // The only member of the behavior that is stored as optional.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, PerformanceStartTurn), "PerformanceStartTurn",
                                kGoodMerchantOptional);
    });
    table.Serialize(serializer, this);
}

void CGoodMerchantBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    // Without an entity nothing is registered, and the behavior would answer no task and no event.
    if (entity == nullptr) return;
    using C = CGoodMerchantBehavior;
    const std::pair<uint32_t, void (C::*)(CTaskArgs&)> tasks[] = {
        {TASK_FIND_MARKETSLOT, &C::HandleTaskFindMarketSlot},
        {TASK_ENTER_MARKETSLOT, &C::HandleTaskEnterMarketSlot},
        {TASK_TRAVELER_LEAVE_MARKETPLACE, &C::HandleTaskLeaveMarketplace},
        {TASK_DELETE_SELF, &C::HandleTaskDeleteSelf},
        {TASK_TURN_TO_MARKETSLOT, &C::HandleTaskTurnToMarketSlot},
        {TASK_CHECK_IF_PERFORMANCE_IS_OVER, &C::HandleTaskCheckIfPerformanceIsOver},
        {TASK_LOOK_FOR_FREE_SLOT, &C::HandleTaskLookForFreeSlot},
        {TASK_VALIDATE_MERCHANT_DESTINATION, &C::HandleTaskValidateDestination},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    // Registered apart from the table above because its handler takes CTaskArgsInteger, which does
    // not fit the table's member pointer type.
    entity->AddTaskHandler(TASK_MERCHANT_SWITCH_MODEL, NewHandler<CTaskArgs>(this, &C::HandleTaskSwitchModel));

    // The slot running out and the marketplace going away share HandleEventFinish.
    // EVENT_MARKETPLACE_GONE is also the event named when the cart links itself to the marketplace
    // and to the slot, so either link can end the stay through the same handler.
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {EVENT_SECOND, &C::HandleEventSecond},
        {EVENT_SENDER, &C::HandleEventSender},
        {EVENT_DELIVER, &C::HandleEventDeliver},
        {EVENT_SENDER_QUERY, &C::HandleEventSenderQuery},
        {EVENT_SLOT_RAN_OUT, &C::HandleEventFinish},
        {EVENT_SENT_BACK, &C::HandleEventSentBack},
        {EVENT_MARKETPLACE_GONE, &C::HandleEventFinish},
        {EVENT_LOAD_QUERY, &C::HandleEventLoadQuery},
        {EVENT_LOAD, &C::HandleEventLoad},
        {EVENT_IS_MERCHANT, &C::HandleEventIsMerchant},
        {EVENT_HIRER_QUERY, &C::HandleEventHirerQuery},
        {EVENT_GUARDABLE, &C::HandleEventGuardable},
        {EVENT_DEFENCE_STARTS, &C::HandleEventDefenceStarts},
        {EVENT_DEFENCE_ENDS, &C::HandleEventDefenceEnds},
        {EVENT_IS_DEFENDED, &C::HandleEventIsDefended},
        {EVENT_CAPTURE, &C::HandleEventCapture},
        {EVENT_OWNER, &C::HandleEventOwner},
        {EVENT_RETURN_TO_OWNER, &C::HandleEventReturnToOwner},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

void CGoodMerchantBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // -1 stands for no stay running. HandleEventSecond only looks at the clock for values above 0,
    // so a cart still on its way is not sent home by it.
    PerformanceStartTurn = -1;
}

// Null when the props are missing or of another class; the callers check for that and then leave
// the task list alone.
const CGoodMerchantBehaviorProps* CGoodMerchantBehavior::GetMerchantProps() const {
    return dynamic_cast<const CGoodMerchantBehaviorProps*>(GetProps());
}

// Ten turns make a second, and the last turn still belongs to the stay: with 60 seconds and a
// start at turn 1000 the sum is 1600, so turn 1600 gives false and 1601 gives true. Without props
// the duration counts as 0 and the stay is over one turn after its start.
bool CGoodMerchantBehavior::IsPerformanceOver(int32_t turn) const {
    const CGoodMerchantBehaviorProps* props = GetMerchantProps();
    const uint32_t seconds = props != nullptr ? props->PerformanceDurationInSeconds : 0;
    // In 64 bits: a long stay from a late start does not wrap into the past.
    return int64_t{seconds} * 10 + PerformanceStartTurn < int64_t{turn};
}

// A list id of 0 means that the props name none; the entity then keeps the list it is running.
void CGoodMerchantBehavior::StartTaskList(uint32_t taskList, bool force) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && taskList != 0) entity->SetTaskList(taskList, true, force);
}

// ---- marketplace and slot ----------------------------------------------------------------

CMarketplace* CGoodMerchantBehavior::GetAttachedMarketplace() const {
    CEntity* entity = GetEntity();
    return entity != nullptr
               ? CastEntityToMarketplace(GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_MARKETPLACE)))
               : nullptr;
}

// The link is the only record of the slot the cart holds, so detaching it is what makes the cart
// slotless; 0 means none.
uint32_t CGoodMerchantBehavior::GetMarketSlot() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_MARKETSLOT) : 0;
}

CStockBehavior* CGoodMerchantBehavior::GetSlotStock() const {
    CEntity* slot = GetEntityIfValid(GetMarketSlot());
    return slot != nullptr ? slot->GetBehavior<CMarketslotBehavior>() : nullptr;
}

// Keeps at most one marketplace link: an old one is detached before the new one is made, and the
// same marketplace again changes nothing. An id of 0 is ignored, so an existing link survives a
// player who has no marketplace.
void CGoodMerchantBehavior::AttachToMarketplace(uint32_t marketplace) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || marketplace == 0) return;
    const uint32_t current = entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_MARKETPLACE);
    if (current == marketplace) return;
    if (current != 0) entity->DetachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, current, false);
    entity->AttachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, marketplace, 0, static_cast<int32_t>(EVENT_MARKETPLACE_GONE));
}

void CGoodMerchantBehavior::Unload(CBuilding& slot) {
    CEntity* entity = GetEntity();
    auto* stock = slot.GetBehavior<CMarketslotBehavior>();
    // A slot without the stock behavior takes nothing, and the cart keeps its load.
    if (entity == nullptr || stock == nullptr) return;
    stock->AddGood(GoodAmount, true, true, true);
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback4(kCallbackGoodCartArrived, entity->PlayerID, static_cast<int32_t>(GoodAmount.Amount),
                                   static_cast<int32_t>(GoodAmount.GoodType), static_cast<int32_t>(entity->GetID()), true);
    }
    // Cleared only after the script callback, which reports the delivered amount. From here on the
    // slot's stock owns the goods, and a second unloading would add nothing.
    GoodAmount.Amount = 0;
}

// Undoes what taking a slot set up: the unsold goods return to the cart, both links to the slot
// go, and the marketplace gets the slot back. Without a slot it does nothing, so it can be called
// more than once. The marketplace link must still stand at this point, since the release goes
// through it.
void CGoodMerchantBehavior::LeaveSlot() {
    CEntity* entity = GetEntity();
    const uint32_t slot = GetMarketSlot();
    if (entity == nullptr || slot == 0) return;
    if (CStockBehavior* stock = GetSlotStock()) {
        // Replaces the cart's amount instead of adding to it, because Unload left 0 there: with 9
        // units brought and 6 sold, the cart leaves with 3. The entry is removed afterwards so
        // that the same goods do not exist twice.
        GoodAmount.Amount = stock->GetAvailableAmount(GoodAmount.GoodType);
        stock->RemoveGoodEntry(GoodAmount.GoodType);
    }
    // Looked up again because the cart may have gone while the stock was changed.
    if ((entity = GetEntity()) == nullptr) return;
    // Out of the slot building too: the next merchant there is the one the
    // slot tells when a good runs out.
    if (entity->ObservesEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, slot)) {
        entity->DetachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, slot, false);
    }
    entity->DetachEntity(ATTACHMENT_MERCHANT_MARKETSLOT, slot, false);
    if (CMarketplace* marketplace = GetAttachedMarketplace()) marketplace->ReleaseMarketSlot(slot);
}

// The order matters: LeaveSlot needs the marketplace link to give the slot back, so that link is
// detached only afterwards. The leaving list starts last and by force, replacing whatever list is
// running.
void CGoodMerchantBehavior::Finish() {
    LeaveSlot();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (const uint32_t marketplace = entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_MARKETPLACE)) {
        entity->DetachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, marketplace, false);
    }
    // The stay ends once: the clock no longer runs for a merchant on its
    // way home.
    PerformanceStartTurn = -1;
    if (const CGoodMerchantBehaviorProps* props = GetMerchantProps()) StartTaskList(props->TaskListLeaveMarket, true);
}

// The marketplace is the one of the entity's own player, while the argument decides whose
// storehouse serves as the fallback and who is noted as hirer. With neither a marketplace nor a
// storehouse no list is started, but the hirer is still recorded.
void CGoodMerchantBehavior::Deliver(int32_t player) {
    const CEntity* entity = GetEntity();
    const CEntityManager* manager = GetEntityManager();
    const CGoodMerchantBehaviorProps* props = GetMerchantProps();
    if (entity == nullptr) return;
    const uint32_t marketplace = manager != nullptr ? manager->GetMarketplaceID(entity->PlayerID) : 0;
    if (marketplace != 0 && GetEntityIfValid(marketplace) != nullptr) {
        AttachToMarketplace(marketplace);
        if (props != nullptr) StartTaskList(props->TaskListDeliver, false);
    } else if (GetPlayerStoreHouse(player) != nullptr && props != nullptr) {
        StartTaskList(props->TaskListDeliverNoMarketplace, false);
    }
    HirerPlayerID = player;
}

// Hands the cart to another player and returns the id of the entity that carries on: the new one,
// or the present one when the player already owns it. 0 means that nothing was captured, or that
// the replacement could not be used.
uint32_t CGoodMerchantBehavior::Capture(int32_t player) {
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    // Only to a player of the game: an unknown captor leaves the cart as it is.
    if (entity == nullptr || logic == nullptr || !MerchantPlayerExists(player)) return 0;
    // Its own player's already: nothing changes.
    if (entity->PlayerID == player) return entity->GetID();
    const auto oldId = static_cast<int32_t>(entity->GetID());
    const int32_t oldPlayer = entity->PlayerID;
    // The slot goes back to the marketplace with what is left in it: the
    // old cart's links go with it.
    LeaveSlot();
    // Copies of what passes to the new cart: this behavior may go with the
    // old entity.
    const CGoodAmount load = GoodAmount;
    const C2DVector home = HomePositon;
    const int32_t sender = SendingPlayerID;
    const int32_t owner = OwnerPlayerID;
    const uint32_t newId = logic->ReassignEntityToPlayer(static_cast<uint32_t>(oldId), player);
    CEntity* captured = newId != 0 ? GetEntityIfValid(newId) : nullptr;
    if (captured == nullptr) return 0;
    auto* cart = captured->GetBehavior<CGoodMerchantBehavior>();
    // A replacement without this behavior could neither sell nor drive home, so it is deleted and
    // the capture reports failure.
    if (cart == nullptr) {
        captured->Delete(false);
        return 0;
    }
    // Deliver comes first because it starts the new cart's course and writes the hirer; the
    // members saved from the old cart are put in afterwards and stand.
    cart->Deliver(player);
    cart->GoodAmount = load;
    cart->HomePositon = home;
    cart->SendingPlayerID = sender;
    cart->OwnerPlayerID = owner;
    cart->HirerPlayerID = player;
    // An empty cart has nothing for a slot, for instance when its goods were sold out just before
    // the capture. The list for deliveries without a marketplace then replaces the one that
    // Deliver has just started.
    if (load.Amount == 0) {
        if (const CGoodMerchantBehaviorProps* props = cart->GetMerchantProps()) {
            cart->StartTaskList(props->TaskListDeliverNoMarketplace, false);
        }
    }
    // Reported only when the cart returns to its owner as a different entity. The script gets the
    // old id and player first, then the new ones.
    if (player == owner && static_cast<int32_t>(newId) != oldId) {
        logic->CallScriptCallback4(kCallbackCartFreed, oldId, oldPlayer, static_cast<int32_t>(newId), player, false);
    }
    return newId;
}

// ---- tasks --------------------------------------------------------------------------------

void CGoodMerchantBehavior::HandleTaskFindMarketSlot(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The soldiers guarding the cart stand by it at the marketplace.
    for (uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities, ATTACHMENT_LEADER_GUARDTARGET)) {
        if (CEntity* guard = GetEntityIfValid(id)) {
            CQueuedEvent defend(kMerchantOrderDefend, 0);
            guard->HandleEvent(defend);
        }
    }
    // The guards have just handled events, so the cart is looked up afresh before it is used.
    if ((entity = GetEntity()) == nullptr) return;
    if (GoodAmount.Amount == 0) {
        Finish();
        return;
    }
    if (GetMarketSlot() != 0) return;
    CMarketplace* marketplace = GetAttachedMarketplace();
    if (marketplace == nullptr) {
        // Nowhere to sell: the merchant takes its load home.
        Finish();
        return;
    }
    const uint32_t slotId = marketplace->TakeFreeMarketSlot();
    CBuilding* slot = CEntity::CastEntityToBuilding(GetEntityIfValid(slotId));
    if (slot == nullptr) {
        // Something was reserved that is not a building. It is given back, or the marketplace
        // would go on counting it as taken.
        if (slotId != 0) marketplace->ReleaseMarketSlot(slotId);
        // With no slot to be had the cart waits; HandleTaskLookForFreeSlot later brings it back to
        // the delivery list.
        if (const CGoodMerchantBehaviorProps* props = GetMerchantProps()) {
            StartTaskList(props->TaskListWaitForFreeSlot, true);
        }
        return;
    }
    // The goods go on sale as soon as the slot is reserved. The check for arrival and the start of
    // the clock come later, in HandleTaskEnterMarketSlot. The link is made after the unloading,
    // and only if the cart still exists then.
    Unload(*slot);
    if ((entity = GetEntity()) != nullptr) {
        entity->AttachEntity(ATTACHMENT_MERCHANT_MARKETSLOT, slotId, 0, static_cast<int32_t>(EVENT_MARKETPLACE_GONE));
    }
}

void CGoodMerchantBehavior::HandleTaskEnterMarketSlot(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* slot = CEntity::CastEntityToBuilding(GetEntityIfValid(GetMarketSlot()));
    if (entity == nullptr) return;
    if (slot == nullptr) {
        Finish();
        return;
    }
    // Not at the entrance yet: the task list steps back three tasks to repeat the approach.
    // Neither the entered link nor the clock is touched until the position fits.
    if (!MerchantSamePlace(entity->Position, slot->GetEntrancePosition())) {
        entity->RewindTaskList(kMerchantApproachTasks);
        return;
    }
    const uint32_t slotId = slot->GetID();
    // Only one visitor is linked as having entered. If another still is, this cart goes without
    // the link, but its stay begins all the same.
    if (slot->ObserverEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING) == 0) {
        entity->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, slotId, 0, 0);
    }
    // The stay counts from the arrival, so a long drive to the slot does not shorten the time for
    // selling.
    PerformanceStartTurn = GetLogicTurn();
}

void CGoodMerchantBehavior::HandleTaskLeaveMarketplace(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* world = GetEntityServices().Landscape;
    const CLandscape* landscape = GetLogicLandscape();
    if (entity == nullptr || world == nullptr || landscape == nullptr || !world->IsInsideMap(HomePositon)) return;
    // Preset to the home position because the result of the search is not checked: if the search
    // leaves it untouched, the cart makes for home itself.
    C2DVector found = HomePositon;
    landscape->FindNearestUnblockedPosition(found, HomePositon, kMerchantLeaveSearch, 1, 1.0f, 1);
    if (MerchantSamePlace(found, entity->Position)) return;
    CEventPosition move(kMerchantMoveTo, found);
    entity->HandleEvent(move);
}

void CGoodMerchantBehavior::HandleTaskDeleteSelf(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

void CGoodMerchantBehavior::HandleTaskTurnToMarketSlot(CTaskArgs& /*task*/) {
    auto* cart = dynamic_cast<CMovingEntity*>(GetEntity());
    const CMarketplace* marketplace = GetAttachedMarketplace();
    if (cart == nullptr || marketplace == nullptr) return;
    constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;
    // A quarter turn is added to the direction from the marketplace to the cart, and the sum is
    // brought into the range from 0 up to a full turn. fmod keeps the sign, hence the correction
    // below: an angle of -pi gives -pi/2 here and ends as 3*pi/2.
    float angle = std::fmod(marketplace->Position.GetAngleTo(cart->Position) + std::numbers::pi_v<float> / 2.0f, kFullTurn);
    if (angle < 0.0f) angle += kFullTurn;
    cart->SetTargetOrientation(angle);
    if (auto* movement = cart->GetBehavior<CMovementBehaviorBase>()) movement->SetTaskStateWhileTurning();
}

void CGoodMerchantBehavior::HandleTaskSwitchModel(CTaskArgsInteger& task) {
    CEntity* entity = GetEntity();
    const CGoodMerchantBehaviorProps* props = GetMerchantProps();
    if (entity == nullptr || props == nullptr) return;
    // Any value from 1 up means open; 0 and negative values mean closed. A model id of 0 leaves
    // the present model in place.
    const uint32_t model = task.Value >= 1 ? props->MarketShopIsOpenedModel : props->MarketShopIsClosedModel;
    if (model != 0) entity->SetSlaveModel(model, true);
}

void CGoodMerchantBehavior::HandleTaskCheckIfPerformanceIsOver(CTaskArgs& /*task*/) {
    if (IsPerformanceOver(GetLogicTurn())) Finish();
}

// Only looks and reserves nothing. If another merchant takes the slot before this one asks for it,
// HandleTaskFindMarketSlot sends the cart back to waiting.
void CGoodMerchantBehavior::HandleTaskLookForFreeSlot(CTaskArgs& /*task*/) {
    const CMarketplace* marketplace = GetAttachedMarketplace();
    const CGoodMerchantBehaviorProps* props = GetMerchantProps();
    if (marketplace == nullptr || props == nullptr || marketplace->HasNoFreeMarketSlot()) return;
    StartTaskList(props->TaskListDeliver, false);
}

void CGoodMerchantBehavior::HandleTaskValidateDestination(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || manager == nullptr) return;
    // Follows the entity's present player, so a cart heading for an older marketplace is linked to
    // the current one. If the player has none, the old link stays and is used below.
    AttachToMarketplace(manager->GetMarketplaceID(entity->PlayerID));
    const CMarketplace* marketplace = GetAttachedMarketplace();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (marketplace == nullptr || landscape == nullptr) return;
    const C2DVector entrance = marketplace->GetEntrancePosition();
    const int32_t size = entity->GetBlockSize();
    const int32_t player = entity->PlayerID;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const auto sectorOf = [&](const C2DVector& at) {
        return landscape->GetPlayerSectorAt(player, sectorType, BuildingSupport::SquareOf(at.X),
                                            BuildingSupport::SquareOf(at.Y), size);
    };
    const int32_t own = sectorOf(entity->Position);
    // A sector of 0 gives no ground to search on, and equal sectors mean that the ordinary drive
    // will do. Only a difference, such as 4 for the cart and 7 for the entrance, leads to the
    // search for the nearest point within sector 4.
    if (own == 0 || own == sectorOf(entrance)) return;
    // The marketplace lies beyond reach: as near to it as the merchant's
    // own sector goes.
    C2DVector found;
    if (!landscape->FindNearestPositionInPlayerSector(entrance, player, sectorType, own, size,
                                                      landscape->GetMapWidth(), found)) {
        return;
    }
    CEventPosition move(kMerchantMoveTo, found);
    entity->HandleEvent(move);
}

// ---- events -------------------------------------------------------------------------------

void CGoodMerchantBehavior::HandleEventSecond(Tw::CEvent& /*event*/) {
    // Ends the stay even if the running task list never checks the time itself. Finish sets the
    // start back to -1, so this fires once for each stay.
    if (PerformanceStartTurn > 0 && IsPerformanceOver(GetLogicTurn())) Finish();
}

void CGoodMerchantBehavior::HandleEventSender(Tw::CEvent& event) {
    SendingPlayerID = MerchantEventValue(event);
    // Without a storehouse the home position keeps its former value, although the sender has
    // already been changed.
    if (const CStoreHouse* storeHouse = GetPlayerStoreHouse(SendingPlayerID)) {
        HomePositon = storeHouse->GetEntrancePosition();
    }
}

void CGoodMerchantBehavior::HandleEventDeliver(Tw::CEvent& event) {
    Deliver(MerchantEventValue(event));
    // The place where the order is received becomes home, replacing one taken from the sender's
    // storehouse. If both events arrive, the later one decides. Capture calls Deliver directly and
    // so does not pass through here.
    if (const CEntity* entity = GetEntity()) HomePositon = entity->Position;
}

void CGoodMerchantBehavior::HandleEventSenderQuery(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = SendingPlayerID;
}

void CGoodMerchantBehavior::HandleEventFinish(Tw::CEvent& /*event*/) { Finish(); }

void CGoodMerchantBehavior::HandleEventSentBack(Tw::CEvent& /*event*/) {
    // Noted even when the cart cannot leave yet, because HandleEventDefenceEnds reads it to catch
    // up on the departure.
    WasSentBack = true;
    // A defended merchant stays with its soldiers and leaves when the
    // defence ends.
    if (!IsDefended) Finish();
}

void CGoodMerchantBehavior::HandleEventLoadQuery(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGoodAmount*>(&event);
    if (query == nullptr) return;
    query->GoodAmount.GoodType = GoodAmount.GoodType;
    const CStockBehavior* stock = GetSlotStock();
    // While the cart holds a slot its own amount is 0, so the answer comes from the slot's stock
    // and shrinks as goods are sold. Without a slot the load on the cart counts.
    query->GoodAmount.Amount = stock != nullptr ? stock->GetAvailableAmount(GoodAmount.GoodType) : GoodAmount.Amount;
}

void CGoodMerchantBehavior::HandleEventLoad(Tw::CEvent& event) {
    // Replaces type and amount together; nothing is added to an earlier load.
    if (const auto* load = dynamic_cast<const CEventGoodAmount*>(&event)) GoodAmount = load->GoodAmount;
}

void CGoodMerchantBehavior::HandleEventIsMerchant(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CGoodMerchantBehavior::HandleEventHirerQuery(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = HirerPlayerID;
}

void CGoodMerchantBehavior::HandleEventGuardable(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGuardableQuery*>(&event);
    // A 0 set by an earlier handler is final. This handler can only narrow the answer: a cart that
    // holds a slot turns it into 0.
    if (query == nullptr || query->Value == 0) return;
    query->Value = GetMarketSlot() == 0 ? 1 : 0;
}

void CGoodMerchantBehavior::HandleEventDefenceStarts(Tw::CEvent& /*event*/) {
    // A repeated start is ignored, so the defended list does not begin again from its first task.
    if (IsDefended) return;
    IsDefended = true;
    if (const CGoodMerchantBehaviorProps* props = GetMerchantProps()) StartTaskList(props->TaskListDefended, true);
}

void CGoodMerchantBehavior::HandleEventDefenceEnds(Tw::CEvent& /*event*/) {
    if (!IsDefended) return;
    IsDefended = false;
    // The normal course is taken up again first. If the cart was sent back in the meantime, Finish
    // has to follow, since it drops the marketplace link made here and forces the leaving list
    // over the delivery list.
    Deliver(HirerPlayerID);
    if (WasSentBack) Finish();
}

void CGoodMerchantBehavior::HandleEventIsDefended(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDefended;
}

void CGoodMerchantBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    // A result other than 0 means that the capture has already been dealt with, so the cart is not
    // handed over twice.
    if (capture == nullptr || capture->Result != 0) return;
    // Capture may take this behavior away together with the old entity, so after it only the event
    // is written to, and no member.
    capture->Result = static_cast<int32_t>(Capture(capture->AttackerPlayerID));
}

void CGoodMerchantBehavior::HandleEventOwner(Tw::CEvent& event) { OwnerPlayerID = MerchantEventValue(event); }

void CGoodMerchantBehavior::HandleEventReturnToOwner(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // -1 means that no owner was ever noted. An owner of 0 passes this test but is refused in
    // Capture, which accepts only players 1 to 8.
    if (entity == nullptr || OwnerPlayerID == -1) return;
    // Sent as an event to the entity instead of calling Capture, so it takes the same path as a
    // capture from outside, including the check for a result that is already set.
    CEventCapture capture(EVENT_CAPTURE, OwnerPlayerID);
    entity->HandleEvent(capture);
}

}  // namespace EGL
