/*
 * Runs a goods cart from loading to handing over its goods. Events fill in cargo, hirer, sender
 * and owner, and the set-off event then clamps the cargo and announces it to the target
 * storehouse; the task list chosen for the destination calls the task handlers that move the cart
 * and deliver. GoodAmount is shared by these steps, so the cargo event has to come before the
 * hirer and set-off events. Gold goes to the headquarters, other goods to a storehouse or a linked
 * object. Capture swaps the entity for a new one, after which the old behavior must not be used.
 */
#include "EGameLogic/Civil/ResourceMerchantBehavior.h"

#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/StockBehavior.h"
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
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

TW_REGISTER_CLASS(EGL::CResourceMerchantBehaviorProps, EGL::CResourceMerchantBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CResourceMerchantBehavior, EGL::CResourceMerchantBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kCartOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kCategoryBanditsCamp = 22;
// How far from HomePositon HandleTaskLeaveCastle looks for a free spot.
constexpr float kLeaveCastleDistance = 500.0f;

// Most of these are handled below. The cart itself sends the two that tell an object about goods
// or fetching, to the linked object, and the three movement events, to its own entity.
enum : uint32_t {
    EVENT_CART_CARGO_QUERY = 0x20039,
    EVENT_CART_HIRER_QUERY = 0x200C1,
    EVENT_CART_SENDER_QUERY = 0x20040,
    EVENT_CART_IS_MERCHANT = 0x20042,
    EVENT_CART_DEFENCE_STARTS = 0x200C5,
    EVENT_CART_DEFENCE_ENDS = 0x200C6,
    EVENT_CART_IS_DEFENDED = 0x200C7,
    EVENT_CART_CAPTURE = 0x200C8,
    EVENT_CART_FREED = 0x20108,
    EVENT_CART_DELIVER_TO_OBJECT = 0x200E6,
    EVENT_CART_GOODS_FOR_OBJECT = 0x200E7,
    EVENT_CART_FETCH_FROM_OBJECT = 0x200E8,
    EVENT_CART_FETCHES_FROM_OBJECT = 0x200E9,
    EVENT_MOVE_TO_ENTITY = 0x20001,
    EVENT_MOVE_TO_POSITION_IN_BUILDING = 0x20002,
    EVENT_MOVE_TO_POSITION = 0x20003,
};

using BuildingSupport::LookupEntity;

CEntity* CartHeadquarters(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? LookupEntity(manager->GetHeadquartersID(player)) : nullptr;
}

// An event of another type counts as the value 0, so the handlers that use this store 0 then and
// do not keep their old value.
int32_t CartEventValue(const Tw::CEvent& event) {
    const auto* value = dynamic_cast<const CEventValueInt*>(&event);
    return value != nullptr ? value->Value : 0;
}

uint32_t CartEventEntity(const Tw::CEvent& event) {
    const auto* entity = dynamic_cast<const CEvent1Entity*>(&event);
    // The event's ID is signed. Zero and negative values become 0 for no entity; a plain cast
    // would turn -1 into 4294967295.
    return entity != nullptr && entity->EntityID > 0 ? static_cast<uint32_t>(entity->EntityID) : 0;
}

}  // namespace

void CResourceMerchantBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CResourceMerchantBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // The five members share one kind of descriptor, so they are listed as offset and name and
        // described in a loop. A new task list needs one more row here.
        const std::pair<uint32_t, const char*> lists[] = {
            {TW_MEMBER_OFFSET(P, TaskList), "TaskList"},
            {TW_MEMBER_OFFSET(P, DefendedTaskList), "DefendedTaskList"},
            {TW_MEMBER_OFFSET(P, DeliverToBanditsTaskList), "DeliverToBanditsTaskList"},
            {TW_MEMBER_OFFSET(P, DeliverToObjectTaskList), "DeliverToObjectTaskList"},
            {TW_MEMBER_OFFSET(P, FetchFromObjectTaskList), "FetchFromObjectTaskList"},
        };
        for (const auto& [offset, name] : lists) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, 0);
        }
    });
    table.Serialize(serializer, this);
}

void CResourceMerchantBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CResourceMerchantBehavior;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(C, GoodAmount), "GoodAmount",
                                                    kCartOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, HomePositon), "HomePositon",
                                                  kCartOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, HirerPlayerId), "HirerPlayerId", kCartOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SendingPlayerID), "SendingPlayerID", kCartOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, OwnerPlayerID), "OwnerPlayerID", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, IsDefended), "IsDefended", kCartOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AdditionalGoldAmount), "AdditionalGoldAmount", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentTaskList), "CurrentTaskList", 0);
    });
    table.Serialize(serializer, this);
    // Data of the first version ends here; the override and the initial
    // cargo keep their defaults.
    if (serializer->IsReading()) {
        // Set before the early return below, so an object that is read over does not keep an
        // override or an initial cargo from its earlier state.
        OverrideTargetPlayerID = -1;
        OriginalGoodAmount = CGoodAmount();
    }
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    // An XML source reads on even at version 1: both values that follow are marked optional, so
    // they may be absent there.
    if (serializer->IsReading() && version <= 1 && !xml) return;
    serializer->SerializeInt32(OverrideTargetPlayerID, "OverrideTargetPlayerID", kCartOptional);
    const uint32_t blockVersion = serializer->BeginOfBlock("OriginalGoodAmount", 1, 1, kCartOptional);
    // When reading, block version 0 means there is no such block and the empty cargo set above
    // stays. When writing, the cargo goes out whatever version comes back.
    if (blockVersion != 0 || !serializer->IsReading()) OriginalGoodAmount.Serialize(serializer, blockVersion);
    serializer->EndOfBlock();
}

void CResourceMerchantBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CResourceMerchantBehavior;
    // The events come as pairs of ID and member function and are bound to this object in the loop
    // below. An event without a row here does not reach this behavior.
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {EVENT_CART_CARGO, &C::HandleEventCargo},
        {EVENT_CART_CARGO_QUERY, &C::HandleEventCargoQuery},
        {EVENT_CART_HIRER, &C::HandleEventHirer},
        {EVENT_CART_HIRER_QUERY, &C::HandleEventHirerQuery},
        {EVENT_CART_SENDER, &C::HandleEventSender},
        {EVENT_CART_SENDER_QUERY, &C::HandleEventSenderQuery},
        {EVENT_CART_OWNER, &C::HandleEventOwner},
        {EVENT_CART_EXTRA_GOLD, &C::HandleEventExtraGold},
        {EVENT_CART_SET_OFF, &C::HandleEventSetOff},
        {EVENT_CART_IS_MERCHANT, &C::HandleEventIsMerchant},
        {EVENT_CART_DEFENCE_STARTS, &C::HandleEventDefenceStarts},
        {EVENT_CART_DEFENCE_ENDS, &C::HandleEventDefenceEnds},
        {EVENT_CART_IS_DEFENDED, &C::HandleEventIsDefended},
        {EVENT_CART_CAPTURE, &C::HandleEventCapture},
        {EVENT_CART_FREED, &C::HandleEventFreed},
        {EVENT_CART_DELIVER_TO_OBJECT, &C::HandleEventDeliverToObject},
        {EVENT_CART_FETCH_FROM_OBJECT, &C::HandleEventFetchFromObject},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    // The same scheme for the tasks: these handlers are the steps that the task lists from the
    // props can call on the cart.
    const std::pair<uint32_t, void (C::*)(CTaskArgs&)> tasks[] = {
        {TASK_GO_TO_POS, &C::HandleTaskGoToPos},
        {TASK_DELETE_SELF, &C::HandleTaskDeleteSelf},
        {TASK_TRAVELER_TRANSFER_GOODS, &C::HandleTaskTransferGoods},
        {TASK_TRAVELER_LEAVE_CASTLE, &C::HandleTaskLeaveCastle},
        {TASK_VALIDATE_MERCHANT_DESTINATION, &C::HandleTaskValidateDestination},
        {TASK_GO_TO_OBJECT, &C::HandleTaskGoToObject},
        {TASK_PASS_GOODS_TO_OBJECT, &C::HandleTaskPassGoodsToObject},
        {TASK_GET_GOODS_FROM_OBJECT, &C::HandleTaskGetGoodsFromObject},
        {TASK_MERCHANT_GO_TO_STORE_HOUSE, &C::HandleTaskGoToStoreHouse},
        {TASK_MERCHANT_ENTER_STORE_HOUSE, &C::HandleTaskEnterStoreHouse},
        {TASK_MERCHANT_GO_TO_HQ, &C::HandleTaskGoToHeadquarters},
        {TASK_MERCHANT_ENTER_HQ, &C::HandleTaskEnterHeadquarters},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
}

const CResourceMerchantBehaviorProps* CResourceMerchantBehavior::GetCartProps() const {
    // Null when the props are missing or of another class; the callers test for that before they
    // pick a task list.
    return dynamic_cast<const CResourceMerchantBehaviorProps*>(GetProps());
}

void CResourceMerchantBehavior::StartTaskList(uint32_t taskList, bool second) {
    CEntity* entity = GetEntity();
    // List 0 stands for none, so the cart goes on with the list it has.
    if (entity != nullptr && taskList != 0) entity->SetTaskList(taskList, false, second);
}

void CResourceMerchantBehavior::StartDefended() {
    // Also reached when a destination is missing, not just when a defence starts. In that case
    // CurrentTaskList is not filled in, and the end of the defence falls back on the normal list.
    IsDefended = true;
    if (const CResourceMerchantBehaviorProps* props = GetCartProps()) StartTaskList(props->DefendedTaskList);
}

int32_t CResourceMerchantBehavior::GetTargetPlayer() const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    // The override counts if it names an existing player from 1 to 8. With -1, 9 or a player who
    // is not there, the target is the cart's own player, so an unusable override does not strand
    // the cart.
    if (OverrideTargetPlayerID >= 1 && OverrideTargetPlayerID <= 8 && players != nullptr &&
        players->PlayerExists(OverrideTargetPlayerID)) {
        return OverrideTargetPlayerID;
    }
    const CEntity* entity = GetEntity();
    return entity != nullptr ? entity->PlayerID : 0;
}

CStoreHouse* CResourceMerchantBehavior::GetTargetStoreHouse() const { return GetPlayerStoreHouse(GetTargetPlayer()); }

bool CResourceMerchantBehavior::IsBanditsCamp(const CEntity* storeHouse) const {
    // Accepts null and answers false, so callers can pass the result of a storehouse lookup
    // directly and rely on a true answer meaning there is a storehouse.
    return storeHouse != nullptr && storeHouse->IsInCategory(kCategoryBanditsCamp);
}

uint32_t CResourceMerchantBehavior::GetLinkedObject() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT) : 0;
}

uint32_t CResourceMerchantBehavior::ChooseTaskList(int32_t player) const {
    const CResourceMerchantBehaviorProps* props = GetCartProps();
    if (props == nullptr) return 0;
    CStoreHouse* storeHouse = GetPlayerStoreHouse(player);
    // The order decides: a bandits' camp comes before a linked object, and an object before the
    // ordinary storehouse trip.
    if (IsBanditsCamp(storeHouse)) return props->DeliverToBanditsTaskList;
    if (const uint32_t object = GetLinkedObject(); object != 0) {
        // A link to an object that no longer exists gives 0 and not the storehouse list. The
        // callers then start no new list.
        return LookupEntity(object) != nullptr ? props->DeliverToObjectTaskList : 0;
    }
    return storeHouse != nullptr ? props->TaskList : 0;
}

// ---- delivery -------------------------------------------------------------------------------

void CResourceMerchantBehavior::FitToStoreHouse(CStoreHouse& storeHouse) { storeHouse.ClampToDepotSpace(GoodAmount); }

void CResourceMerchantBehavior::StartDelivery() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // An earlier announcement is withdrawn first, so the cart is not still expected at the depot
    // it was linked to before.
    if (const uint32_t depot = entity->GetAttachedEntityOfType(ATTACHMENT_SUPPLIER_DEPOT)) {
        entity->DetachEntity(ATTACHMENT_SUPPLIER_DEPOT, depot, false);
    }
    // Gold is brought to the headquarters, so there is no depot space to fit it to and no
    // storehouse to tell.
    if (GoodAmount.GoodType == BuildingSupport::GoldGoodType()) return;
    CStoreHouse* storeHouse = GetTargetStoreHouse();
    if (storeHouse == nullptr) return;
    // Clamped before the link is made: once linked, the cart's own load would count among the
    // arriving goods.
    FitToStoreHouse(*storeHouse);
    // The storehouse counts the cargo as arriving.
    entity->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, storeHouse->GetID(), 0, 0);
}

void CResourceMerchantBehavior::SetHirer(int32_t player) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    HirerPlayerId = player;
    CStoreHouse* storeHouse = GetPlayerStoreHouse(player);
    if (IsBanditsCamp(storeHouse)) {
        // Where the cart stands when it is hired becomes its home, the point HandleTaskLeaveCastle
        // later heads for. The branch for a linked object leaves HomePositon as it was.
        HomePositon = entity->Position;
    } else if (const uint32_t object = GetLinkedObject(); object != 0) {
        if (LookupEntity(object) != nullptr) {
            if (const CResourceMerchantBehaviorProps* props = GetCartProps()) {
                StartTaskList(props->DeliverToObjectTaskList, true);
            }
        }
    } else if (storeHouse != nullptr) {
        // Carts that can wait for space are told what they carry. The behavior is optional, so
        // carts without it skip this.
        if (auto* wait = entity->GetBehavior<CWaitForStorageCapacityBehavior>()) {
            wait->SetGoodsToStore({{GoodAmount.GoodType, GoodAmount.Amount}});
        }
        HomePositon = entity->Position;
    }
    // Chosen by the hirer's storehouse and not by GetTargetPlayer, so an override of the target
    // does not count here.
    if (const uint32_t list = ChooseTaskList(player)) StartTaskList(list);
}

void CResourceMerchantBehavior::TransferGoods() {
    const int32_t target = GetTargetPlayer();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const auto cart = static_cast<int32_t>(entity->GetID());
    if (GoodAmount.GoodType == BuildingSupport::GoldGoodType()) {
        CEntity* headquarters = CartHeadquarters(target);
        CStockBehavior* stock = headquarters != nullptr ? GetOutStockBehavior(*headquarters) : nullptr;
        // Without a stock to deliver to, the method leaves early and the cargo stays on the cart.
        // The other branch does the same.
        if (stock == nullptr) return;
        stock->AddGood(GoodAmount, false, true, true);
        ILogicForEntities* logic = GetEntityServices().Logic;
        if (logic != nullptr) {
            // The script hears of the gold after it has been added, and of the additional gold as
            // a separate number.
            logic->CallScriptCallback4("GameCallback_Feedback_GoldCartReturned", target,
                                       static_cast<int32_t>(GoodAmount.Amount), AdditionalGoldAmount, cart, true);
        }
        // Cleared once reported, so a second transfer does not report the same additional gold
        // again.
        AdditionalGoldAmount = 0;
    } else {
        CStoreHouse* storeHouse = GetPlayerStoreHouse(target);
        CStockBehavior* stock = storeHouse != nullptr ? GetOutStockBehavior(*storeHouse) : nullptr;
        if (stock == nullptr) return;
        if (ILogicForEntities* logic = GetEntityServices().Logic) {
            // Called before the cargo is fitted to the storehouse, so the script sees what the
            // cart brought. With 50 units and space for 30, it is told 50 while 30 are stored.
            logic->CallScriptCallback4("GameCallback_Feedback_ResourceCartArrived", target,
                                       static_cast<int32_t>(GoodAmount.Amount), static_cast<int32_t>(GoodAmount.GoodType),
                                       cart, true);
        }
        // The link goes before the fitting, as otherwise the cart's own announced load would take
        // up the space it is about to fill.
        entity->DetachEntity(ATTACHMENT_SUPPLIER_DEPOT, storeHouse->GetID(), false);
        FitToStoreHouse(*storeHouse);
        stock->AddGood(GoodAmount, false, true, true);
    }
    // Emptied after both kinds of delivery, so goods that found no space are lost and the same
    // load cannot be handed over twice.
    GoodAmount = CGoodAmount();
}

uint32_t CResourceMerchantBehavior::Capture(int32_t player) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    // Already this player's cart: no entity is exchanged, and the unchanged ID tells the caller
    // so.
    if (entity->PlayerID == player) return entity->GetID();
    ILogicForEntities* logic = GetEntityServices().Logic;
    // Read before the reassignment, because the link belongs to the entity that is about to be
    // replaced.
    const uint32_t object = GetLinkedObject();
    // Copies of what passes to the new cart: this behavior goes with the
    // old entity.
    const CResourceMerchantBehavior old = *this;
    const uint32_t id = logic != nullptr ? logic->ReassignEntityToPlayer(entity->GetID(), player) : 0;
    CEntity* created = LookupEntity(id);
    if (created == nullptr) return 0;
    auto* cart = created->GetBehavior<CResourceMerchantBehavior>();
    // A new entity without this behavior cannot carry the goods on, so it is removed and the
    // capture counts as failed.
    if (cart == nullptr) {
        created->Delete(false);
        return 0;
    }
    cart->GoodAmount = old.GoodAmount;
    cart->HomePositon = old.HomePositon;
    cart->SendingPlayerID = old.SendingPlayerID;
    // The owner stays the original one and does not become the captor. HandleEventFreed needs it
    // to give the cart back, and HandleTaskPassGoodsToObject tells a captured cart by it.
    cart->OwnerPlayerID = old.OwnerPlayerID;
    cart->HirerPlayerId = old.HirerPlayerId;
    cart->AdditionalGoldAmount = old.AdditionalGoldAmount;
    const CResourceMerchantBehaviorProps* props = cart->GetCartProps();
    if (object != 0 && LookupEntity(object) != nullptr) {
        // The link did not pass over with the reassignment, so it is made anew before the list
        // that drives to the object starts. If the object is gone, the cart takes the ordinary
        // list.
        created->AttachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, object, 0, 0);
        if (props != nullptr) cart->StartTaskList(props->DeliverToObjectTaskList, true);
    } else if (props != nullptr) {
        cart->StartTaskList(props->TaskList);
    }
    return id;
}

void CResourceMerchantBehavior::OverrideTarget(int32_t player) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    OverrideTargetPlayerID = player;
    // Unlike StartDelivery, which drops one depot link, this goes on until none is left, so no
    // former target still expects the goods.
    while (const uint32_t depot = entity->GetAttachedEntityOfType(ATTACHMENT_SUPPLIER_DEPOT)) {
        entity->DetachEntity(ATTACHMENT_SUPPLIER_DEPOT, depot, false);
    }
    // The load may have been cut to the space of the former target. If 100 units were clamped to
    // 40 and the new storehouse has space for 80, starting from 100 again brings 80 and not 40.
    GoodAmount = OriginalGoodAmount;
    StartDelivery();
    // Asks GetTargetPlayer and does not use the parameter, so a player who does not exist leads to
    // the list for the cart's own player.
    if (const uint32_t list = ChooseTaskList(GetTargetPlayer())) StartTaskList(list);
}

// ---- events -----------------------------------------------------------------------------------

void CResourceMerchantBehavior::HandleEventCargo(Tw::CEvent& event) {
    if (const auto* cargo = dynamic_cast<const CEventGoodAmount*>(&event)) {
        GoodAmount = cargo->GoodAmount;
        // The second copy is left alone by the clamping, so OverrideTarget can go back to the full
        // load.
        OriginalGoodAmount = cargo->GoodAmount;
    }
}

void CResourceMerchantBehavior::HandleEventCargoQuery(Tw::CEvent& event) {
    // Reports the load as it is now, which may be less than was first put on, or empty after the
    // delivery.
    if (auto* query = dynamic_cast<CEventGoodAmount*>(&event)) query->GoodAmount = GoodAmount;
}

void CResourceMerchantBehavior::HandleEventHirer(Tw::CEvent& event) { SetHirer(CartEventValue(event)); }

void CResourceMerchantBehavior::HandleEventHirerQuery(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = HirerPlayerId;
}

void CResourceMerchantBehavior::HandleEventSender(Tw::CEvent& event) {
    SendingPlayerID = CartEventValue(event);
    if (const CStoreHouse* storeHouse = GetPlayerStoreHouse(SendingPlayerID)) {
        // The home is the storehouse entrance of the sender. If the sender has no storehouse, the
        // former position stays; a later hirer event may set it again.
        HomePositon = storeHouse->GetEntrancePosition();
    }
}

void CResourceMerchantBehavior::HandleEventSenderQuery(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = SendingPlayerID;
}

void CResourceMerchantBehavior::HandleEventOwner(Tw::CEvent& event) { OwnerPlayerID = CartEventValue(event); }

void CResourceMerchantBehavior::HandleEventExtraGold(Tw::CEvent& event) { AdditionalGoldAmount = CartEventValue(event); }

// Cargo and target have to be known by now, as the clamping and the link to the depot depend on
// them.
void CResourceMerchantBehavior::HandleEventSetOff(Tw::CEvent& /*event*/) { StartDelivery(); }

void CResourceMerchantBehavior::HandleEventIsMerchant(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CResourceMerchantBehavior::HandleEventDefenceStarts(Tw::CEvent& /*event*/) {
    // A second start must not get through: the list running then is the defended one, and saving
    // it would make the cart resume that list when the defence ends.
    if (IsDefended) return;
    const CEntity* entity = GetEntity();
    const CTaskList* current = entity != nullptr ? entity->GetCurrentTaskList() : nullptr;
    // Saved before StartDefended changes the list; 0 records that none was running.
    CurrentTaskList = current != nullptr ? static_cast<int32_t>(current->GetNumber()) : 0;
    StartDefended();
}

void CResourceMerchantBehavior::HandleEventDefenceEnds(Tw::CEvent& /*event*/) {
    if (!IsDefended) return;
    IsDefended = false;
    const CResourceMerchantBehaviorProps* props = GetCartProps();
    // Resumes the saved list. If 0 was saved, or the cart became defended because its destination
    // was missing, it starts the normal delivery list from the props.
    const uint32_t list = CurrentTaskList != 0 ? static_cast<uint32_t>(CurrentTaskList)
                                               : (props != nullptr ? props->TaskList : 0);
    CurrentTaskList = 0;
    StartTaskList(list);
}

void CResourceMerchantBehavior::HandleEventIsDefended(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDefended;
}

void CResourceMerchantBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    // A result that is already set means the capture has been answered, so the cart is not passed
    // on a second time.
    if (capture != nullptr && capture->Result == 0) {
        capture->Result = static_cast<int32_t>(Capture(capture->AttackerPlayerID));
    }
}

void CResourceMerchantBehavior::HandleEventFreed(Tw::CEvent& /*event*/) {
    const CEntity* entity = GetEntity();
    if (OwnerPlayerID == -1 || entity == nullptr) return;
    // IDs and players are taken down first: the capture can remove the entity, and the script call
    // below still needs them.
    const auto oldId = static_cast<int32_t>(entity->GetID());
    const int32_t oldPlayer = entity->PlayerID;
    const int32_t owner = OwnerPlayerID;
    const auto newId = static_cast<int32_t>(Capture(owner));
    // This behavior may be gone with the old entity now.
    if (newId == oldId) return;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback4("GameCallback_CartFreed", oldId, oldPlayer, newId, owner, false);
    }
}

void CResourceMerchantBehavior::HandleEventDeliverToObject(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    const CResourceMerchantBehaviorProps* props = GetCartProps();
    if (entity == nullptr || props == nullptr) return;
    // The link is made before the list starts, because HandleTaskGoToObject and
    // HandleTaskPassGoodsToObject find their target through it.
    entity->AttachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, CartEventEntity(event), 0, 0);
    StartTaskList(props->DeliverToObjectTaskList, true);
}

void CResourceMerchantBehavior::HandleEventFetchFromObject(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    const CResourceMerchantBehaviorProps* props = GetCartProps();
    if (entity == nullptr || props == nullptr) return;
    // Uses the same link as a delivery; the task list alone decides whether goods are brought or
    // fetched at the object.
    entity->AttachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, CartEventEntity(event), 0, 0);
    StartTaskList(props->FetchFromObjectTaskList, true);
}

// ---- tasks ------------------------------------------------------------------------------------

void CResourceMerchantBehavior::HandleTaskGoToPos(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* position = dynamic_cast<const CTaskArgsPosition*>(&task);
    if (entity == nullptr || position == nullptr) return;
    const uint32_t building = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    // The move is meant for a place in the building the cart has entered. Outside a building there
    // is nothing to relate it to, so no move is sent.
    if (building == 0) return;
    CEventPositionAndEntity move(EVENT_MOVE_TO_POSITION_IN_BUILDING, position->Position, static_cast<int32_t>(building));
    entity->HandleEvent(move);
}

void CResourceMerchantBehavior::HandleTaskDeleteSelf(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

void CResourceMerchantBehavior::HandleTaskTransferGoods(CTaskArgs& /*task*/) { TransferGoods(); }

void CResourceMerchantBehavior::HandleTaskLeaveCastle(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr) return;
    C2DVector found;
    // The search starts from HomePositon and not from the cart. If nothing free is found within
    // the distance, the cart gets no move order.
    if (!landscape->FindNearestUnblockedPosition(HomePositon, kLeaveCastleDistance, found)) return;
    // No order is sent to a cart that already stands there. The tolerance amounts to equality:
    // near 500, neighbouring float values lie about 0.00003 apart.
    if (std::fabs(found.X - entity->Position.X) <= 1e-10f && std::fabs(found.Y - entity->Position.Y) <= 1e-10f) return;
    CEventPosition move(EVENT_MOVE_TO_POSITION, found);
    entity->HandleEvent(move);
}

void CResourceMerchantBehavior::HandleTaskValidateDestination(CTaskArgs& /*task*/) {
    CStoreHouse* storeHouse = GetTargetStoreHouse();
    if (storeHouse == nullptr) {
        // Without a storehouse to go to, the cart switches to its defended list and does not drive
        // on towards nothing.
        StartDefended();
        return;
    }
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr) return;
    const int32_t kind = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const C2DVector entrance = storeHouse->GetEntrancePosition();
    // Sectors depend on the player, the sector type and the size of the cart, so both points are
    // looked up with the same values. A sector computed for another cart could not be compared.
    const auto sectorAt = [&](const C2DVector& position) {
        const CGridPosition square = CCoordConverter::WorldToGridPos(position);
        return landscape->GetPlayerSectorAt(entity->PlayerID, kind, square.X, square.Y, size);
    };
    // In the same sector the storehouse can be reached, so the task list just carries on.
    if (sectorAt(entrance) == sectorAt(entity->Position)) return;
    // Another sector: the cart drives as near as a way leads, when one leads
    // there at all.
    C2DVector goal;
    if (!GetWalkDistanceService()->FindWalkGoal(entity->PlayerID, kind, entity->Position, entrance, size, goal)) return;
    CEventPosition move(EVENT_MOVE_TO_POSITION, goal);
    entity->HandleEvent(move);
}

void CResourceMerchantBehavior::HandleTaskGoToObject(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CStoreHouse* storeHouse = GetTargetStoreHouse();
    // For bandits the camp itself is the target, even if an object is linked. The storehouse is
    // dereferenced just when IsBanditsCamp is true, which rules out null.
    const uint32_t target = IsBanditsCamp(storeHouse) ? storeHouse->GetID() : GetLinkedObject();
    // A target that vanished on the way puts the cart into the defended state, as a missing
    // storehouse does in HandleTaskValidateDestination.
    if (target == 0 || LookupEntity(target) == nullptr) {
        StartDefended();
        return;
    }
    CEvent1Entity move(EVENT_MOVE_TO_ENTITY, static_cast<int32_t>(target));
    entity->HandleEvent(move);
}

void CResourceMerchantBehavior::HandleTaskPassGoodsToObject(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t object = GetLinkedObject();
    if (entity->PlayerID != OwnerPlayerID || IsBanditsCamp(GetTargetStoreHouse())) {
        // A captured cart (or one for bandits) gives nothing.
        if (object != 0) entity->DetachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, object, false);
        entity->Delete(false);
        return;
    }
    CEntity* target = LookupEntity(object);
    // With the object gone, the cart keeps both its goods and its life; this task then has no
    // effect.
    if (target == nullptr) return;
    entity->DetachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, object, false);
    CEventEntityIDAndGoodAmount goods(EVENT_CART_GOODS_FOR_OBJECT, static_cast<int32_t>(entity->GetID()), GoodAmount);
    // The event already holds its copy, so the cart is emptied before the object reacts. Anything
    // that asks for the cargo during that reaction finds none.
    GoodAmount = CGoodAmount();
    target->HandleEvent(goods);
}

void CResourceMerchantBehavior::HandleTaskGetGoodsFromObject(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const uint32_t object = GetLinkedObject();
    CEntity* target = LookupEntity(object);
    if (entity == nullptr || target == nullptr) return;
    // The ID was read before, so the target is still known after the link ends. The object is told
    // which cart has come; the cart does not load itself here.
    entity->DetachEntity(ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, object, false);
    BuildingSupport::SendEntityEvent(target, EVENT_CART_FETCHES_FROM_OBJECT, entity->GetID());
}

void CResourceMerchantBehavior::HandleTaskGoToStoreHouse(CTaskArgs& task) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    const auto* move = dynamic_cast<const CTaskArgsMoveReason*>(&task);
    // A task without a move reason counts as reason 0. The target is worked out at this moment, so
    // an override set on the way applies to the trip.
    if (settler != nullptr) settler->GoToStoreHouse(GetTargetPlayer(), move != nullptr ? static_cast<int32_t>(move->Reason) : 0);
}

void CResourceMerchantBehavior::HandleTaskEnterStoreHouse(CTaskArgs& /*task*/) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    CStoreHouse* storeHouse = GetTargetStoreHouse();
    if (settler == nullptr || storeHouse == nullptr) return;
    // Both IDs are taken down before the script runs, so the storehouse can be looked up again
    // afterwards without its old pointer.
    const auto cart = static_cast<int32_t>(settler->GetID());
    const auto building = static_cast<uint32_t>(storeHouse->GetID());
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_CartEnteredStoreHouse", 2, cart, static_cast<int32_t>(building), 0,
                                  false);
    }
    // The script may have removed the storehouse or the cart, so both are checked again before the
    // cart enters.
    if (LookupEntity(building) != nullptr && settler->IsRegistered()) settler->EnterBuilding(building);
}

void CResourceMerchantBehavior::HandleTaskGoToHeadquarters(CTaskArgs& task) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    const auto* move = dynamic_cast<const CTaskArgsMoveReason*>(&task);
    if (settler != nullptr) {
        // Used for carts whose goods end at the headquarters; target and reason are determined as
        // for the trip to the storehouse.
        settler->GoToHeadquarters(GetTargetPlayer(), move != nullptr ? static_cast<int32_t>(move->Reason) : 0);
    }
}

void CResourceMerchantBehavior::HandleTaskEnterHeadquarters(CTaskArgs& /*task*/) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    CEntity* headquarters = CartHeadquarters(GetTargetPlayer());
    // No script is called on this way in, so the headquarters just found can be entered without a
    // second lookup.
    if (settler != nullptr && headquarters != nullptr) settler->EnterBuilding(headquarters->GetID());
}

}  // namespace EGL
