/*
 * Holds back a settler with a load until the target player's store can take it. The load is
 * recorded when goods are put into its hand or given as a list. The treasury task then either
 * announces the delivery at once or puts the settler into a wait state, whose handler asks again
 * for room and, once there is some or the store is gone, drops the waiting link and leaves.
 * Announcing links the settler to the store as a supplier; the loads of settlers so linked are
 * summed from the store's side, so a new arrival at the treasury is measured against those already
 * coming.
 */
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/TaskHistoryIDs.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

TW_REGISTER_CLASS(EGL::CWaitForStorageCapacityBehavior, EGL::CWaitForStorageCapacityBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kWaitOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kPlayerCount = 8;

// Without goods props the result is 0. Record() and GetAmountOnTheWay() rule out good 0 before
// they compare, so nothing counts as gold then.
uint32_t GoldGood() {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr ? goods->GetGoldGoodType() : 0;
}

// Clamps instead of wrapping: a sum of 4294967296 becomes 4294967295, where a plain cast would
// give 0 and make a huge load look like none.
uint32_t Saturated(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

void CWaitForStorageCapacityBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using W = CWaitForStorageCapacityBehavior;
        Tw::InitMemberDescBaseClass<W, CBehavior>(b.Next(), nullptr, 0);
        // Stored unsigned; kept at most INT32_MAX, a larger stored amount
        // reads as none.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(W, GoldAmount), "GoldAmount", kWaitOptional);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(W, GoodAmounts), "GoodAmounts",
                                                     kWaitOptional);
    });
    table.Serialize(serializer, this);
    // Version 1 stores no target player; the XML form always has it.
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    // After reading a binary version 1 the field keeps its value, -1 on a fresh behavior, and
    // GetTargetPlayer() falls back to the settler's own player.
    if (!serializer->IsReading() || version > 1 || xml) {
        serializer->SerializeInt32(TargetPlayerID, "TargetPlayerID", kWaitOptional);
    }
}

void CWaitForStorageCapacityBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using W = CWaitForStorageCapacityBehavior;
    entity->AddTaskHandler(TASK_WAIT_FOR_SPACE_IN_DEPOT, NewHandler<CTaskArgs>(this, &W::HandleTaskWaitForDepot));
    entity->AddTaskHandler(TASK_WAIT_FOR_SPACE_IN_TREASURY,
                           NewHandler<CTaskArgs>(this, &W::HandleTaskWaitForTreasury));
    entity->SetStateHandler(kTreasuryWaitTaskState, new TStateHandler<W>(this, &W::HandleStateTreasuryWait));
    entity->SetStateHandler(kDepotWaitTaskState, new TStateHandler<W>(this, &W::HandleStateDepotWait));
}

// ---- what the settler carries --------------------------------------------------------------------

void CWaitForStorageCapacityBehavior::Clear() {
    GoodAmounts.Amounts.clear();
    GoldAmount = 0;
    TargetPlayerID = -1;
}

void CWaitForStorageCapacityBehavior::Record(uint32_t goodType, uint32_t amount) {
    if (goodType == 0 || amount == 0) return;
    GoodAmounts.Amounts.emplace_back(goodType, amount);
    // The cap keeps the signed field from turning negative: 3000000000 is held as 2147483647. A
    // negative amount would pass in TreasuryHasCapacity() as carrying no gold.
    if (goodType == GoldGood()) GoldAmount = static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX));
}

void CWaitForStorageCapacityBehavior::OnGoodPutIntoHand(uint32_t goodType, uint32_t amount) {
    Clear();
    Record(goodType, amount);
}

void CWaitForStorageCapacityBehavior::SetGoodsToStore(const std::vector<std::pair<uint32_t, uint32_t>>& goods) {
    Clear();
    for (const auto& [good, amount] : goods) Record(good, amount);
}

// The pointer leads into the behavior itself, so it lasts no longer than the behavior and its
// contents change with the next recorded load.
const CGoodAmounts* CWaitForStorageCapacityBehavior::GetWaitingGoods(const CEntity& entity) {
    const auto* wait = dynamic_cast<const CWaitForStorageCapacityBehavior*>(entity.GetBehaviorByClass(kClassId));
    return wait != nullptr ? &wait->GoodAmounts : nullptr;
}

// ---- the stores ----------------------------------------------------------------------------------

int32_t CWaitForStorageCapacityBehavior::GetTargetPlayer() const {
    const CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (TargetPlayerID >= 1 && TargetPlayerID <= static_cast<int32_t>(kPlayerCount) && players != nullptr &&
        players->PlayerExists(TargetPlayerID)) {
        return TargetPlayerID;
    }
    return entity != nullptr ? entity->PlayerID : 0;
}

CEntity* CWaitForStorageCapacityBehavior::GetTreasury() const {
    const CEntityManager* manager = GetEntityManager();
    const uint32_t id = manager != nullptr ? manager->GetHeadquartersID(GetTargetPlayer()) : 0;
    return id != 0 ? GetEntityIfValid(id) : nullptr;
}

CStoreHouse* CWaitForStorageCapacityBehavior::GetDepot() const { return GetPlayerStoreHouse(GetTargetPlayer()); }

// Goes through the entities linked to the store as suppliers and adds up what each has recorded of
// this good: two suppliers with 5 and 3 gold give 8. Settlers still waiting hang on a different
// attachment type and are not counted. Suppliers that no longer exist or lack this behavior are
// skipped.
uint32_t CWaitForStorageCapacityBehavior::GetAmountOnTheWay(uint32_t goodType) const {
    const bool gold = goodType != 0 && goodType == GoldGood();
    CEntity* store = gold ? GetTreasury() : GetDepot();
    const SAttachmentEntry* suppliers =
        store != nullptr ? store->ObserverEntities.FindEntry(gold ? ATTACHMENT_SUPPLIER_TREASURY : ATTACHMENT_SUPPLIER_DEPOT)
                         : nullptr;
    if (suppliers == nullptr) return 0;
    // Summed in 64 bits so that several large loads cannot wrap before the result is clamped.
    uint64_t sum = 0;
    for (const SAttachmentPair& pair : suppliers->Pairs) {
        const CEntity* supplier = GetEntityIfValid(static_cast<uint32_t>(pair.ID));
        const CGoodAmounts* goods = supplier != nullptr ? GetWaitingGoods(*supplier) : nullptr;
        if (goods == nullptr) continue;
        for (const CGoodAmount& entry : goods->Amounts) {
            if (entry.GoodType == goodType) sum += entry.Amount;
        }
    }
    return Saturated(sum);
}

// The whole load is asked for under the type of its first good: 4 of one good and 3 of another are
// put to the depot as 7 of the first. An empty load fits in any existing depot.
bool CWaitForStorageCapacityBehavior::DepotHasCapacity() const {
    CStoreHouse* depot = GetDepot();
    if (depot == nullptr) return false;
    const uint64_t total = GoodAmounts.GetTotal();
    if (total == 0) return true;
    return depot->CanDepotTake(CGoodAmount(GoodAmounts.GetAt(0).GoodType, Saturated(total)));
}

// Meant to be asked before the settler announces itself; afterwards its own load would also be
// among the amount on the way and count twice. A treasury without an out-stock has no room.
bool CWaitForStorageCapacityBehavior::TreasuryHasCapacity() const {
    CEntity* treasury = GetTreasury();
    const CStockBehavior* stock = treasury != nullptr ? GetOutStockBehavior(*treasury) : nullptr;
    if (stock == nullptr) return false;
    if (GoldAmount <= 0) return true;
    const uint32_t gold = GoldGood();
    const uint32_t own = static_cast<uint32_t>(GoldAmount);
    if (!stock->HasRoomFor(CGoodAmount(gold, own), false)) return false;
    const uint32_t onTheWay = GetAmountOnTheWay(gold);
    // The settler's own load fits, but the announced ones come first: with 5 of its own and 8 on
    // the way the stock needs room for 13.
    return onTheWay == 0 || stock->HasRoomFor(CGoodAmount(gold, Saturated(uint64_t{own} + onTheWay)), false);
}

// The link makes the settler one of the treasury's observers, which is where GetAmountOnTheWay()
// finds its load.
void CWaitForStorageCapacityBehavior::AnnounceTreasuryDelivery() {
    CEntity* entity = GetEntity();
    CEntity* treasury = GetTreasury();
    if (entity == nullptr || treasury == nullptr) return;
    entity->AttachEntity(ATTACHMENT_SUPPLIER_TREASURY, treasury->GetID(), 0, static_cast<int32_t>(kTreasuryLinkEvent));
}

void CWaitForStorageCapacityBehavior::AnnounceDepotDelivery() {
    CEntity* entity = GetEntity();
    CStoreHouse* depot = GetDepot();
    if (entity == nullptr || depot == nullptr) return;
    entity->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, depot->GetID(), 0, static_cast<int32_t>(kDepotLinkEvent));
}

// ---- waiting -------------------------------------------------------------------------------------

// How a supplier comes to wait for the depot is the delivering behavior's
// business: the task itself does nothing.
void CWaitForStorageCapacityBehavior::HandleTaskWaitForDepot(CTaskArgs& /*task*/) {}

// With room the settler announces itself and keeps its task state, so no wait begins. Without room
// it enters the wait state that HandleStateTreasuryWait() serves. With no treasury nothing happens
// at all.
void CWaitForStorageCapacityBehavior::HandleTaskWaitForTreasury(CTaskArgsAnimation& task) {
    CEntity* entity = GetEntity();
    CEntity* treasury = GetTreasury();
    if (entity == nullptr || treasury == nullptr) return;
    if (TreasuryHasCapacity()) {
        AnnounceTreasuryDelivery();
        return;
    }
    // Sent for the player whose treasury is meant, who need not be the settler's owner.
    CEventPlayerID full(kTreasuryFullFeedback, GetTargetPlayer());
    PostNetEvent(full);
    if (CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) {
        STaskHistoryEntry entry;
        entry.TaskType = TaskTypeWaitForTreasurySpace.GetID();
        history->AddEntry(entry, false);
    }
    entity->SetCurrentTaskState(kTreasuryWaitTaskState);
    CEventAnimation animation(kEventSetAnimation, task.AnimID, task.Category, task.PlayBackwards);
    entity->HandleEvent(animation);
    // A link of its own type, apart from the supplier link: a waiting settler's gold must not take
    // up room that others are measured against. EndWait() removes it.
    entity->AttachEntity(ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE, treasury->GetID(), 0, 0);
}

// The waiting type and the treasury flag must name the same store. The store pointer is only
// tested for null, as the announcement looks the store up again. Without a store the settler still
// leaves the state, only unannounced.
int32_t CWaitForStorageCapacityBehavior::EndWait(int32_t waitingType, CEntity* store, bool treasury) {
    CEntity* entity = GetEntity();
    if (entity != nullptr) {
        const uint32_t waitedAt = entity->GetAttachedEntityOfType(waitingType);
        if (waitedAt != 0) entity->DetachEntity(waitingType, waitedAt, false);
    }
    if (store != nullptr) {
        if (treasury) {
            AnnounceTreasuryDelivery();
        } else {
            AnnounceDepotDelivery();
        }
    }
    return kLeaveState;
}

// A vanished treasury ends the wait, which could otherwise never finish. The first settler to find
// room announces itself in the same call, so the next one already reckons with it: with room for
// 10 and two loads of 6, the second asks for 12 and stays.
int32_t CWaitForStorageCapacityBehavior::HandleStateTreasuryWait(int32_t /*budget*/) {
    CEntity* treasury = GetTreasury();
    if (treasury != nullptr && !TreasuryHasCapacity()) return kStayInState;
    return EndWait(ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE, treasury, true);
}

// Works like the treasury wait, but judges by DepotHasCapacity() and announces at the depot.
int32_t CWaitForStorageCapacityBehavior::HandleStateDepotWait(int32_t /*budget*/) {
    CStoreHouse* depot = GetDepot();
    if (depot != nullptr && !DepotHasCapacity()) return kStayInState;
    return EndWait(ATTACHMENT_SUPPLIER_WAITING_FOR_DEPOT_SPACE, depot, false);
}

IStorageCapacityWait* FindStorageCapacityWait(CEntity& entity) {
    // The interface is a second base of the behavior beside CBehavior, so only a dynamic cast gets
    // from one to the other.
    return dynamic_cast<IStorageCapacityWait*>(entity.GetBehaviorByClass(kWaitForStorageCapacityBehaviorClassId));
}

}  // namespace EGL
