/*
 * Sends a gatherer round its player's buildings to collect one good for a trade, then dispatches
 * the carts. StartGathering records the order and starts the way out. Task handlers then drive a
 * loop: NextTarget picks a building, BuildingReached takes goods there, and Continue moves on
 * until Finish sends the gatherer home. NumberOfGoodsToBeGathered, the count still missing, links
 * the steps: TakeGoods lowers it, and SendTradingGoods fails the trade unless it is zero. Entries
 * in Targets stand for reservations at out-stocks, so list and reservations must change together.
 */
#include "EGameLogic/Civil/TradeGathererBehavior.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTradeGathererBehaviorProperties, EGL::CTradeGathererBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CTradeGathererBehavior, EGL::CTradeGathererBehavior::kClassId);

namespace EGL {

namespace {

using BuildingSupport::LookupEntity;

constexpr uint32_t kGathererOptional = Tw::SerializationFlagOptional;
// Buildings whose out-stocks serve their own visitors, not trades.
CStaticEntityTypeID g_GathererSkipsMarketSlot("B_Marketslot");
CStaticEntityTypeID g_GathererSkipsBeerTable("B_TableBeer");

// Resolves an id to a building that still stands. An unknown id, another kind of entity and a
// removed building all give null, so callers need a single test.
CBuilding* GathererBuilding(uint32_t id) {
    CEntity* entity = LookupEntity(id);
    CBuilding* building = entity != nullptr ? entity->CastToBuilding() : nullptr;
    return building != nullptr && !building->IsRemoved() ? building : nullptr;
}

// Looks up the sector with the gatherer's own player, sector type and block size, so the result
// can be compared with the sector it stands in. Without a landscape it returns 0, which
// IsReachable never accepts as a match.
int32_t GathererSectorAt(const CEntity& gatherer, const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return 0;
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    return landscape->GetPlayerSectorAt(gatherer.PlayerID, gatherer.GetPlayerSectorType(), square.X, square.Y,
                                        gatherer.GetBlockSize());
}

// Drops what the gatherer reserved at the building's out-stock.
void GathererDropReservationsAt(uint32_t buildingId, int32_t gatherer) {
    // Drops whatever the gatherer holds at this stock without needing the amounts, which suits a
    // target already taken off the list.
    CBuilding* building = GathererBuilding(buildingId);
    if (CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr) {
        stock->DropReservationsOfEntity(gatherer);
    }
}

// The whole gold amount the buyer sends for the payment: raised by the
// seller's knight's trade parameter when it has one.
uint32_t GathererGoldWithKnight(int32_t seller, uint32_t payment) {
    const float factor = BuildingSupport::KnightParameter(seller, CPlayerAbility::KnightParameterTrade);
    if (factor <= 0.0f) return payment;
    // Rounded down to whole gold: a factor of 1.5 on a payment of 101 gives 151.5 and so 151.
    const float raised = std::floor(factor * static_cast<float>(payment));
    // 4294967040 is the largest float below 2^32. Converting a larger float to uint32_t would be
    // undefined, so the value is capped first.
    return raised >= 4294967040.0f ? 4294967040u : static_cast<uint32_t>(raised);
}

}  // namespace

// --- storage --------------------------------------------------------------------------------------

void CTradeGathererBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CTradeGathererBehaviorProperties;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FindTradingGoodsTL), kTaskListsIDManagerKey,
                                   "FindTradingGoodsTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LeaveStoreHouseTL), kTaskListsIDManagerKey,
                                   "LeaveStoreHouseTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ReturnToStoreHouseTL), kTaskListsIDManagerKey,
                                   "ReturnToStoreHouseTL", 0);
    });
    table.Serialize(serializer, this);
}

void CTradeGathererBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CTradeGathererBehavior;
        Tw::InitMemberDescBaseClass<G, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(G, GoodType), kGoodsIDManagerKey, "GoodType",
                                   kGathererOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, GoodAmount), "GoodAmount", kGathererOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, TargetPlayerId), "TargetPlayerId", kGathererOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, NumberOfGoodsToBeGathered), "NumberOfGoodsToBeGathered",
                                kGathererOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, TargetBuildingId), "TargetBuildingId",
                                kGathererOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(G, GoldPerGood), "GoldPerGood", kGathererOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, GatheringSucceeded), "GatheringSucceeded",
                               kGathererOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, SentFeedback), "SentFeedback", kGathererOptional);
    });
    table.Serialize(serializer, this);

    const uint32_t count =
        serializer->BeginOfCollection("Targets", static_cast<uint32_t>(Targets.size()), kGathererOptional);
    // On reading, the count comes from the data, so it is checked before the vector is sized from
    // it. The collection is closed before the throw to keep begin and end paired.
    if (serializer->IsReading()) {
        if (count > kMaxStoredTargets) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A trade gatherer holds %u targets; at most %u are allowed.", count,
                                    kMaxStoredTargets);
        }
        Targets.assign(count, STarget());
    }
    // One loop serves both directions: on writing it walks the existing targets, on reading it
    // fills the default entries just assigned. The field order is therefore the stored order.
    for (STarget& target : Targets) {
        serializer->BeginOfBlock("Target", 1, 1, 0);
        serializer->SerializeFloat(target.SortKey, "SortKey", 0);
        serializer->SerializeInt32(target.EntityID, "EntityID", 0);
        const uint32_t version = serializer->BeginOfBlock("GoodAmount", 1, 1, 0);
        target.GoodAmount.Serialize(serializer, version);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// --- attachment -----------------------------------------------------------------------------------

void CTradeGathererBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using G = CTradeGathererBehavior;
    // Both search tasks run the same step, since Continue builds the list itself when it is empty.
    // The first building therefore needs no special treatment.
    const std::pair<uint32_t, void (G::*)(CTaskArgs&)> tasks[] = {
        {TASK_FIND_TRADING_GOODS, &G::HandleTaskContinue},
        {TASK_FIND_INITIAL_BUILDING_TO_GATHER_TRADINGGOODS, &G::HandleTaskContinue},
        {TASK_BUILDING_WITH_TRADING_GOODS_REACHED, &G::HandleTaskBuildingReached},
        {TASK_SEND_MERCHANTS_WITH_TRADING_GOODS, &G::HandleTaskSend},
    };
    for (const auto& [id, handler] : tasks) entity->AddTaskHandler(id, NewHandler<CTaskArgs>(this, handler));
    // A cancelled reservation needs no reaction: TakeGoods goes by what the stock holds on
    // arrival, not by what was reserved. A lost building makes the gatherer move on at once.
    const std::pair<uint32_t, void (G::*)(Tw::CEvent&)> events[] = {
        {kEventBuildingLost, &G::HandleEventBuildingLost},
        {kEventReservationCancelled, &G::HandleEventIgnore},
        {kQueryCarriesGoods, &G::HandleQueryCarriesGoods},
        {kQueryGoodAmount, &G::HandleQueryGoodAmount},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

void CTradeGathererBehavior::OnEntityRemoved(bool keepEffect) {
    // A gatherer that disappears before its goods were sent counts as a failed trade, unless the
    // removal asks to keep the effect. ReportFailure itself prevents a second report.
    if (!keepEffect && !GatheringSucceeded) ReportFailure();
}

const CTradeGathererBehaviorProperties* CTradeGathererBehavior::GetGathererProps() const {
    return dynamic_cast<const CTradeGathererBehaviorProperties*>(GetProps());
}

// The argument is a pointer to one of the task list members, so callers choose a list without
// reading the properties. A list id of 0 means none is set, and the current task list then stays.
void CTradeGathererBehavior::StartTaskList(uint32_t CTradeGathererBehaviorProperties::*list) {
    const CTradeGathererBehaviorProperties* props = GetGathererProps();
    CEntity* entity = GetEntity();
    if (entity != nullptr && props != nullptr && props->*list != 0) entity->SetTaskList(props->*list, false, true);
}

// --- the trade ------------------------------------------------------------------------------------

bool CTradeGathererBehavior::StartGathering(int32_t partner, float priceFactor, uint32_t goodType, uint32_t amount) {
    // The order is stored before the checks, so a gatherer that is refused still names the right
    // good if it later reports a failure.
    GoldPerGood = priceFactor;
    GoodType = goodType;
    TargetPlayerId = partner;
    // Amounts are signed here, so larger requests are cut at INT32_MAX. The full amount starts out
    // as missing and is counted down from there.
    GoodAmount = static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX));
    NumberOfGoodsToBeGathered = GoodAmount;
    const IPlayersForEntities* players = GetEntityServices().Players;
    const CPlayerStatus* buyer = players != nullptr ? players->GetStatusOfPlayer(partner) : nullptr;
    const IGoodStock* stock = buyer != nullptr ? buyer->GetStockForGood(goodType) : nullptr;
    const CEntityManager* manager = GetEntityManager();
    const uint32_t marketplace = manager != nullptr ? manager->GetMarketplaceID(partner) : 0;
    CEntity* self = GetEntity();
    const bool buyerStoresIt = stock != nullptr && stock->CanStoreAmount(goodType, 0);
    if (self == nullptr || buyerStoresIt || GathererBuilding(marketplace) == nullptr) {
        // A refusal still starts the return list, if one is configured, besides returning false to
        // the caller.
        Finish();
        return false;
    }
    self->AttachEntity(ATTACHMENT_TRADE_GATHERER_MARKETPLACE, marketplace, 0, 0);
    // It sets out on its next update, once the storehouse has linked it as
    // its gatherer (the way home).
    const CTradeGathererBehaviorProperties* props = GetGathererProps();
    if (props != nullptr && props->LeaveStoreHouseTL != 0) self->SetTaskListDeferred(props->LeaveStoreHouseTL, false);
    return true;
}

uint32_t CTradeGathererBehavior::GetAmountToGatherFor(int32_t partner) const {
    // The test for a positive count comes before the cast, so a negative value gives 0 and not a
    // huge unsigned amount.
    return partner == TargetPlayerId && NumberOfGoodsToBeGathered > 0 ? static_cast<uint32_t>(NumberOfGoodsToBeGathered)
                                                                      : 0;
}

uint32_t CTradeGathererBehavior::GetAmountToGatherOf(uint32_t goodType) const {
    return goodType == GoodType && NumberOfGoodsToBeGathered > 0 ? static_cast<uint32_t>(NumberOfGoodsToBeGathered) : 0;
}

bool CTradeGathererBehavior::IsReachable(uint32_t buildingId) const {
    const CEntity* self = GetEntity();
    const CBuilding* building = GathererBuilding(buildingId);
    if (self == nullptr || building == nullptr) return false;
    const int32_t own = self->GetPlayerSectorFor(self->PlayerID, self->GetPlayerSectorType(), self->GetBlockSize());
    // Sector 0 is treated as no sector. Without this test, a gatherer and a building both at 0
    // would pass as connected.
    if (own == 0) return false;
    // The approach position is compared, not the building's own, because that is the place the
    // gatherer has to get to.
    const C2DVector approach =
        building->GetApproachPositionForPlayer(self->PlayerID, self->GetPlayerSectorType(), self->GetBlockSize());
    return GathererSectorAt(*self, approach) == own;
}

// Gives back the exact amount of each target still on the list. The building being visited has
// already left the list, so its reservation is dropped separately, by NextTarget or TakeGoods.
void CTradeGathererBehavior::ReleaseReservations() {
    for (const STarget& target : Targets) {
        CBuilding* building = GathererBuilding(static_cast<uint32_t>(target.EntityID));
        CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr;
        if (stock != nullptr) stock->RemoveReservation(EntityID, target.GoodAmount);
    }
    Targets.clear();
}

void CTradeGathererBehavior::BuildTargets(int32_t amount) {
    // Old reservations go first. Otherwise the rebuilt list would add new ones on top of them.
    ReleaseReservations();
    CEntity* self = GetEntity();
    const SEntityServices& services = GetEntityServices();
    if (self == nullptr || services.Players == nullptr || !services.Players->PlayerExists(self->PlayerID)) return;
    if (services.Landscape != nullptr && !services.Landscape->IsInsideMap(self->Position)) return;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    if (types == nullptr) return;
    struct SCandidate {
        float Key;
        CBuilding* Building;
    };
    std::vector<SCandidate> candidates;
    // Type ids are counted from 1 up to and including the number of ids.
    for (uint32_t type = 1; type <= types->GetNumberOfIDs(); ++type) {
        if (type == g_GathererSkipsMarketSlot || type == g_GathererSkipsBeerTable) continue;
        const std::vector<uint32_t>* ids = services.Players->GetEntitiesOfType(self->PlayerID, type);
        if (ids == nullptr) continue;
        for (const uint32_t id : *ids) {
            CBuilding* building = GathererBuilding(id);
            const CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr;
            if (stock == nullptr || building->GetProducedGood().Amount == 0 || !IsReachable(id)) continue;
            // Counts what is available at one rank below the rank used for the reservation further
            // down. Both places must use the same rank, or the scan and the reserving would
            // disagree.
            const uint32_t available = stock->GetAvailableAmountAtRank(kReservationRank - 1, GoodType);
            if (available < 1) continue;
            const float distance = (building->GetEntrancePosition() - self->Position).GetLength();
            // The key is distance per available unit: 30 away with 3 units gives 10, and 40 away
            // with 10 units gives 4. Since at least one unit is available, the division is never
            // by zero.
            candidates.push_back({distance / static_cast<float>(available), building});
        }
    }
    // Larger keys come first, so of those two the building with key 10 is visited first. The
    // stable sort keeps equal keys in scan order, which makes the route repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.Key > b.Key; });
    for (const SCandidate& candidate : candidates) {
        if (amount <= 0) break;
        CStockBehavior* stock = GetOutStockBehavior(*candidate.Building);
        const uint32_t available = stock->GetAvailableAmountAtRank(kReservationRank - 1, GoodType);
        // Each building is asked for no more than is still missing. For 5 goods and stocks of 3
        // and 4, the first reserves 3, the second 2, and the loop then stops.
        const uint32_t reserved = std::min<uint32_t>(static_cast<uint32_t>(amount), available);
        if (reserved == 0) continue;
        const CGoodAmount goods(GoodType, reserved);
        stock->AddReservation(EntityID, kReservationRank, goods, static_cast<int32_t>(kEventReservationCancelled));
        // The reservation and the list entry are made together, with the same goods, so that
        // ReleaseReservations can undo it exactly. The stored sort key is a constant: the order of
        // the list already carries the sorting.
        Targets.push_back({-1.0f, static_cast<int32_t>(candidate.Building->GetID()), goods});
        amount -= static_cast<int32_t>(reserved);
    }
}

bool CTradeGathererBehavior::GoToNextTarget() {
    CEntity* self = GetEntity();
    while (!Targets.empty()) {
        TargetBuildingId = Targets.front().EntityID;
        // The target leaves the list before it is tested, so each round shortens the list and the
        // loop must end.
        Targets.erase(Targets.begin());
        if (self == nullptr || !IsReachable(static_cast<uint32_t>(TargetBuildingId))) {
            // ReleaseReservations can't reach this target any more, so its reservation is dropped
            // here before the next one is tried.
            GathererDropReservationsAt(static_cast<uint32_t>(TargetBuildingId), EntityID);
            continue;
        }
        // The attachment carries the event that calls Continue if the building is lost on the way.
        // NextTarget also uses it to find the building that was visited last.
        self->AttachEntity(ATTACHMENT_TRADE_GATHERER_BUILDING_TO_VISIT, static_cast<uint32_t>(TargetBuildingId),
                           static_cast<int32_t>(kEventBuildingLost), 0);
        StartTaskList(&CTradeGathererBehaviorProperties::FindTradingGoodsTL);
        return true;
    }
    TargetBuildingId = -1;
    return false;
}

bool CTradeGathererBehavior::NextTarget() {
    CEntity* self = GetEntity();
    if (self == nullptr) return false;
    if (const uint32_t visited = self->GetAttachedEntityOfType(ATTACHMENT_TRADE_GATHERER_BUILDING_TO_VISIT)) {
        // The finished visit is closed before a new one starts: the link is removed, leftover
        // reservations are dropped and the target id is reset.
        self->DetachEntity(ATTACHMENT_TRADE_GATHERER_BUILDING_TO_VISIT, visited, false);
        GathererDropReservationsAt(visited, EntityID);
        TargetBuildingId = -1;
    }
    if (Targets.empty()) {
        // The list is rebuilt only once it has run out, and only for the count still missing. That
        // lets a second round use stock that has arrived since the first.
        BuildTargets(NumberOfGoodsToBeGathered);
        if (Targets.empty()) return false;
    }
    return GoToNextTarget();
}

void CTradeGathererBehavior::Continue() {
    // With no building left to visit, the gatherer goes home even if goods are missing. Whether
    // the trade then fails is decided in SendTradingGoods.
    if (!NextTarget()) Finish();
}

void CTradeGathererBehavior::Finish() {
    ReleaseReservations();
    StartTaskList(&CTradeGathererBehaviorProperties::ReturnToStoreHouseTL);
}

int32_t CTradeGathererBehavior::TakeGoods() {
    const CEntity* self = GetEntity();
    CBuilding* building = GathererBuilding(static_cast<uint32_t>(TargetBuildingId));
    // What it reserved here is its own to take now.
    if (building != nullptr) GathererDropReservationsAt(building->GetID(), EntityID);
    // Being too far from the entrance also gives up the remaining targets, so the next call of
    // NextTarget plans the route again from the gatherer's current position.
    if (self == nullptr || building == nullptr ||
        (building->GetEntrancePosition() - self->Position).GetLength() > kMaxTakeDistance) {
        ReleaseReservations();
        return 0;
    }
    CStockBehavior* stock = GetOutStockBehavior(*building);
    if (stock == nullptr || NumberOfGoodsToBeGathered <= 0) return 0;
    const uint32_t wanted = static_cast<uint32_t>(NumberOfGoodsToBeGathered);
    // Read after the gatherer's own reservations are gone, so they don't reduce what it may take.
    const uint32_t held = stock->GetAvailableAmount(GoodType);
    const uint32_t taken = std::min(held, wanted);
    // The missing count changes only after the removal succeeded. With 5 missing and 3 held, 3 are
    // taken and 2 stay missing for the next building.
    if (taken == 0 || !stock->RemoveGood(CGoodAmount(GoodType, taken), false)) return 0;
    NumberOfGoodsToBeGathered -= static_cast<int32_t>(taken);
    return static_cast<int32_t>(taken);
}

void CTradeGathererBehavior::SendTradingGoods() {
    // The upper bound is raised to at least 0 because std::clamp requires that it isn't below the
    // lower one. After this, the gathered amount can't be negative or exceed the order.
    NumberOfGoodsToBeGathered = std::clamp(NumberOfGoodsToBeGathered, 0, std::max(GoodAmount, 0));
    const int32_t gathered = GoodAmount - NumberOfGoodsToBeGathered;
    const CEntity* self = GetEntity();
    // All or nothing: with 5 ordered and 2 still missing, the 3 gathered goods are not sent and
    // the trade is reported as failed.
    if (self == nullptr || NumberOfGoodsToBeGathered > 0 || gathered <= 0) {
        ReportFailure();
        return;
    }
    const int32_t seller = self->PlayerID;
    // The gathered goods are already out of their stocks: the cart carries
    // them as they are, nothing more is taken from the storehouse.
    if (SendGoodsCartWithGold(seller, TargetPlayerId, CGoodAmount(GoodType, static_cast<uint32_t>(gathered)), 0) == 0) {
        ReportFailure();
        return;
    }
    // Set as soon as the goods cart is on its way. The gold that follows has no influence on it,
    // and a later removal of the gatherer reports no failure.
    GatheringSucceeded = true;
    const float price = std::floor(GoldPerGood * static_cast<float>(gathered));
    // Less than one whole gold sends no gold cart: 3 goods at 0.25 come to 0.75, rounded down to
    // 0. Written as a negated comparison, the test also stops a price that is not a number.
    if (!(price >= 1.0f)) return;
    const uint32_t payment = price >= 4294967040.0f ? 4294967040u : static_cast<uint32_t>(price);
    const uint32_t gold = GathererGoldWithKnight(seller, payment);
    // The buyer pays out of its own stocks: no gold cart leaves without the gold.
    if (IGoodsCarts* carts = GetEntityServices().GoodsCarts) {
        // The last argument is the part added by the knight. With a payment of 100 and a factor of
        // 1.5, the cart carries 150 and 50 of it is passed as the extra.
        carts->SendGoodsCart(TargetPlayerId, 0, seller, CGoodAmount(BuildingSupport::GoldGoodType(), gold),
                             gold > payment ? gold - payment : 0);
    }
}

void CTradeGathererBehavior::ReportFailure() {
    if (SentFeedback) return;
    // Marked before the scripts are called, so a script that removes the gatherer can't trigger a
    // second report. The flag is stored with the behavior and still holds after loading.
    SentFeedback = true;
    const CEntity* self = GetEntity();
    const int32_t player = self != nullptr ? self->PlayerID : 0;
    const auto good = static_cast<int32_t>(GoodType);
    BuildingSupport::CallScript("GameCallback_TradeGatheringFailed", 3, player, EntityID, good, false);
    BuildingSupport::CallScript("GameCallback_Feedback_TradeGatheringFailed", 3, player, EntityID, good, true);
}

// --- handlers -------------------------------------------------------------------------------------

void CTradeGathererBehavior::HandleTaskContinue(CTaskArgs& /*task*/) { Continue(); }

void CTradeGathererBehavior::HandleTaskBuildingReached(CTaskArgs& /*task*/) { BuildingReached(); }

void CTradeGathererBehavior::BuildingReached() {
    // A building that can't be reached any more is skipped without taking anything, and Continue
    // then cleans up the visit.
    if (IsReachable(static_cast<uint32_t>(TargetBuildingId))) {
        TakeGoods();
        // The missing count decides, not the amount just taken, so an empty stock simply leads to
        // the next building.
        if (NumberOfGoodsToBeGathered <= 0) {
            Finish();
            return;
        }
    }
    Continue();
}

void CTradeGathererBehavior::HandleTaskSend(CTaskArgs& /*task*/) { SendTradingGoods(); }

void CTradeGathererBehavior::HandleEventBuildingLost(Tw::CEvent& /*event*/) { Continue(); }

void CTradeGathererBehavior::HandleEventIgnore(Tw::CEvent& /*event*/) {}

void CTradeGathererBehavior::HandleQueryCarriesGoods(Tw::CEvent& event) {
    // Answers true whatever has been collected so far; the amount has a query of its own.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CTradeGathererBehavior::HandleQueryGoodAmount(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGoodAmount*>(&event)) {
        // Reports what is already collected: of 5 ordered with 2 missing, 3. Both limits at zero
        // keep the result from turning negative before the cast.
        const int32_t gathered = std::max(GoodAmount - std::max(NumberOfGoodsToBeGathered, 0), 0);
        query->GoodAmount = CGoodAmount(GoodType, static_cast<uint32_t>(gathered));
    }
}

}  // namespace EGL
