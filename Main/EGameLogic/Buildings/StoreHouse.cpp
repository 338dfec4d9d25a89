/*
 * Makes settlers at the storehouse's way points, sends them to buildings, trades goods by cart or
 * gatherer, and works out how much depot room is left. Both event handlers end in
 * DispatchWorkerToBuilding, which gets its settler from CreateSettlerAtStoreHouse and links it to
 * the building as a builder or a worker. The trade and depot queries keep no counters: they walk
 * the attachments other entities hold to the storehouse, so those links are the shared state. A
 * gatherer counts from the moment it is attached, and goods on their way take up depot room before
 * they arrive.
 */
#include "EGameLogic/Buildings/StoreHouse.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/GoodsCarts.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using namespace BuildingSupport;

TW_REGISTER_CLASS(EGL::CStoreHouse, CStoreHouse::kClassId);

CStoreHouse* CastEntityToStoreHouse(CEntity* entity) { return dynamic_cast<CStoreHouse*>(entity); }

// The lookup goes by class ID and the cast then confirms the interface, so a behavior that does
// not implement it gives null like a missing one.
ITradeGatherer* GetTradeGathererBehavior(const CEntity& entity) {
    return dynamic_cast<ITradeGatherer*>(entity.GetBehaviorByClass(ITradeGatherer::kBehaviorClassId));
}

IResourceMerchantLoad* GetResourceMerchantBehavior(const CEntity& entity) {
    return dynamic_cast<IResourceMerchantLoad*>(entity.GetBehaviorByClass(IResourceMerchantLoad::kBehaviorClassId));
}

// The manager keeps only an ID, so the entity is looked up afresh on each call. Null also comes
// back while there is no entity manager.
CStoreHouse* GetPlayerStoreHouse(int32_t player) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? CastEntityToStoreHouse(LookupEntity(manager->GetStoreHouseID(player))) : nullptr;
}

CStoreHouse::CStoreHouse() {
    AddEventHandler(EVENT_STOREHOUSE_WORKER_WANTED, NewHandler<Tw::CEvent>(this, &CStoreHouse::HandleEventWorkerWanted));
    AddEventHandler(EVENT_STOREHOUSE_BUILDER_WANTED,
                    NewHandler<Tw::CEvent>(this, &CStoreHouse::HandleEventBuilderWanted));
}

void CStoreHouse::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all storehouses. The class adds no stored members, so
    // the base class entry is enough.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CStoreHouse, CSpecialUpgradableBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

const CStoreHouseProperties* CStoreHouse::GetStoreHouseProps() const {
    return dynamic_cast<const CStoreHouseProperties*>(GetTypeProps());
}

void CStoreHouse::InitEntityFromProperties() {
    CSpecialUpgradableBuilding::InitEntityFromProperties();
    KeepIfPropsAre<CStoreHouseProperties>();
}

void CStoreHouse::InitEntityAfterLoad() {
    CSpecialUpgradableBuilding::InitEntityAfterLoad();
    KeepIfPropsAre<CStoreHouseProperties>();
}

// ---- way points and new settlers -----------------------------------------------------------------

const std::vector<C2DVector>* CStoreHouse::GetWayPoints(int32_t list) const {
    const CStoreHouseProperties* props = GetStoreHouseProps();
    // The pointer leads into the props and is no copy, so it must not outlive them. A list number
    // other than StoreHouse gives null even when the props are present.
    return props != nullptr && list == StoreHouse ? &props->WayPoints : nullptr;
}

C2DVector CStoreHouse::GetWayPoint(uint32_t index) const {
    const std::vector<C2DVector>* list = GetWayPoints(StoreHouse);
    // The props hold the points relative to the building, so each one passes through ToWorld
    // before use.
    return list != nullptr && index < list->size() ? ToWorld((*list)[index]) : Position;
}

uint32_t CStoreHouse::GetNumberOfWayPoints() const {
    const std::vector<C2DVector>* list = GetWayPoints(StoreHouse);
    return list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
}

// Type 0 stands for no settler and is answered before anything is created.
uint32_t CStoreHouse::CreateSettlerAtStoreHouse(uint32_t type, int32_t flag) {
    if (type == 0) return 0;
    const C2DVector from = GetWayPoint(2);
    const C2DVector towards = GetWayPoint(3) - from;
    // The facing is the angle from way point 2 to way point 3: from (10, 10) to (10, 15) the
    // difference is (0, 5) and the angle about 1.57. With fewer than three points both fall back
    // to Position, the difference is zero and has no direction, so the storehouse's own
    // orientation is used.
    const float facing = towards.X != 0.0f || towards.Y != 0.0f ? std::atan2(towards.Y, towards.X) : Orientation;
    CSettler* settler = CreateSettlerInside(type, PlayerID, from, facing, *this);
    if (settler == nullptr) return 0;
    // A settler without a worker behavior is still created and its ID answered; the flag is then
    // dropped.
    if (CWorkerBehavior* worker = settler->GetBehavior<CWorkerBehavior>()) worker->SetAddsToWorkerCount(flag != 0);
    return settler->GetID();
}

// All checks of the target come before the settler is created, so a request that fails them leaves
// no idle settler behind.
uint32_t CStoreHouse::DispatchWorkerToBuilding(uint32_t buildingId, bool withCosts) {
    CEntity* entity = LookupEntity(buildingId);
    if (entity == nullptr || entity->IsRemoved() || IsRemoved()) return 0;
    // A construction site stands for the building it carries.
    if (entity->ObservesEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        entity = LookupEntity(entity->GetAttachedEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING));
    }
    CBuilding* building = CastEntityToBuilding(entity);
    // The removed check is repeated because the site and the building it carries are two entities,
    // and only the first was checked above.
    if (building == nullptr || building->IsRemoved() || building->GetBuildingProps() == nullptr) return 0;
    const uint32_t workerId = CreateSettlerAtStoreHouse(building->GetWorker(), 1);
    CEntity* worker = LookupEntity(workerId);
    if (worker == nullptr) return 0;
    CWorkerBehavior* behavior = worker->GetBehavior<CWorkerBehavior>();
    if (withCosts) {
        if (behavior != nullptr) {
            CGoodAmounts costs;
            // GetCosts is virtual: an upgradable building that was once fully constructed names
            // its next upgrade's costs here, an unfinished one its construction costs. The same
            // call thus serves both kinds of building work.
            building->GetCosts(costs);
            behavior->TakeConstructionMaterial(costs);
        }
        // The builder is made known to the building before it is sent off with its cart. The
        // worker branch keeps the same order, attaching first and dispatching second.
        building->AddApproachingBuilder(workerId);
        building->AssignBuilderToApproach(workerId);
        building->SendWorkerWithCart(workerId);
    } else {
        building->AttachWorker(workerId);
        building->DispatchSettler(workerId);
    }
    return workerId;
}

// The answered ID is dropped, so a request that cannot be met ends here without a reply to the
// sender.
void CStoreHouse::HandleEventWorkerWanted(CEvent1Entity& event) {
    DispatchWorkerToBuilding(static_cast<uint32_t>(event.EntityID), false);
}

void CStoreHouse::HandleEventBuilderWanted(CEvent1Entity& event) {
    DispatchWorkerToBuilding(static_cast<uint32_t>(event.EntityID), true);
}

// ---- trade gatherers -----------------------------------------------------------------------------

uint32_t CStoreHouse::TradeWithPlayer(int32_t partner, float priceFactor, uint32_t goodType, uint32_t amount) {
    const SEntityServices& services = GetEntityServices();
    const CPlayerStatus* partnerStatus =
        services.Players != nullptr ? services.Players->GetStatusOfPlayer(partner) : nullptr;
    // The question is put with amount 0, so the traded amount plays no part in choosing between
    // carts and a gatherer.
    if (partnerStatus != nullptr && partnerStatus->CanStoreGoodAmount(CGoodAmount(goodType, 0))) {
        // The goods leave from the storehouse or, failing that, the
        // headquarters, whichever has them beyond its reservations.
        CEntityManager* manager = GetEntityManager();
        CEntity* headquarters = manager != nullptr ? LookupEntity(manager->GetHeadquartersID(PlayerID)) : nullptr;
        uint32_t source = 0;
        for (CEntity* building : {static_cast<CEntity*>(this), headquarters}) {
            const IBuildingOutStock* stock = building != nullptr ? GetBuildingOutStock(*building) : nullptr;
            // One building must have the whole amount; stocks are not combined. With 30 free in
            // each building, a trade of 50 finds no source.
            if (stock != nullptr && stock->GetAvailable(goodType) >= amount) {
                source = building->GetID();
                break;
            }
        }
        // This branch does not fall through to the gatherer: without a source or a cart service
        // the trade ends with 0.
        if (source == 0 || services.GoodsCarts == nullptr) return 0;
        services.GoodsCarts->SendGoodsCart(PlayerID, source, partner, CGoodAmount(goodType, amount), 0);
        const double price = std::floor(static_cast<double>(amount) * priceFactor);
        // An amount of 9 at factor 1.5 gives 13.5, floored to 13. A price below 1 sends no gold
        // cart, and the upper bound keeps the later conversion to 32 bits defined.
        if (price >= 1.0 && price <= 4294967295.0) {
            const float k = KnightParameter(PlayerID, CPlayerAbility::KnightParameterTrade);
            // With a price of 13 and a knight's parameter of 1.2 the payment is 15 and the share
            // 2. At 0.8 the payment is 10 and the share 0, since the subtraction runs only when
            // more than the price is paid. A parameter of 0 or less leaves the price as it is.
            const double paid = k > 0.0f ? std::min(std::floor(price * k), 4294967295.0) : price;
            const uint32_t share = paid > price ? static_cast<uint32_t>(paid - price) : 0;
            const CGoodAmount gold(GoldGoodType(), static_cast<uint32_t>(paid));
            services.GoodsCarts->SendGoodsCart(partner, 0, PlayerID, gold, share);
        }
        return 0;
    }
    const CPlayerStatus* status = GetPlayerStatus();
    const CStoreHouseProperties* props = GetStoreHouseProps();
    // Here the player's total of the good counts, not one building's stock, because the gatherer
    // has yet to collect it.
    if (status == nullptr || status->GetTotalGoodAmount(goodType) < amount || CountTradeGatherers() >= 2) return 0;
    if (props == nullptr || props->TradingGoodsGathererType == 0) return 0;
    CEntityCreator creator;
    creator.EntityType = props->TradingGoodsGathererType;
    creator.PlayerID = PlayerID;
    creator.Orientation = Orientation;
    const ILandscapeForEntities* landscape = services.Landscape;
    const C2DVector entrance = GetEntrancePosition();
    creator.Position = landscape != nullptr ? landscape->FindFreePositionNear(entrance, GetID(), 100.0f) : entrance;
    CEntity* entity = LookupEntity(CreateEntity(creator));
    if (entity == nullptr || entity->IsRemoved()) return 0;
    // Only a settler that gathers for trades is of use; anything else goes.
    ITradeGatherer* gatherer = dynamic_cast<CSettler*>(entity) != nullptr ? GetTradeGathererBehavior(*entity) : nullptr;
    // A gatherer that refuses to start is deleted before it is attached, so it takes up neither of
    // the two places.
    if (gatherer == nullptr || !gatherer->StartGathering(partner, priceFactor, goodType, amount)) {
        entity->Delete(false);
        return 0;
    }
    // This link is what CountTradeGatherers and the sums over gatherers find, so it is made only
    // once gathering has started.
    entity->AttachEntity(ATTACHMENT_TRADE_GATHERER, GetID(), 0, 0);
    return entity->GetID();
}

// The headquarters comes first here, the reverse of the order in TradeWithPlayer. The amount is
// not compared with any stock before the cart is sent.
void CStoreHouse::SendGoldToPlayer(int32_t player, uint32_t amount) {
    IGoodsCarts* carts = GetEntityServices().GoodsCarts;
    if (carts == nullptr || amount == 0) return;
    CEntityManager* manager = GetEntityManager();
    const uint32_t headquarters = manager != nullptr ? manager->GetHeadquartersID(PlayerID) : 0;
    const uint32_t from = headquarters != 0 ? headquarters : GetID();
    carts->SendGoodsCart(PlayerID, from, player, CGoodAmount(GoldGoodType(), amount), 0);
}

uint32_t CStoreHouse::CountTradeGatherers() const { return CountAttached(ATTACHMENT_TRADE_GATHERER); }

// Adds in 64 bits and caps the result at the 32-bit maximum instead of letting it wrap. A linked
// entity that is gone or has no gatherer behavior adds nothing, though CountTradeGatherers still
// counts its link.
uint32_t CStoreHouse::SumOverTradeGatherers(const std::function<uint32_t(const ITradeGatherer&)>& amount) const {
    uint64_t sum = 0;
    if (const SAttachmentEntry* entry = const_cast<CStoreHouse*>(this)->ObserverEntities.FindEntry(ATTACHMENT_TRADE_GATHERER)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* gatherer = LookupEntity(static_cast<uint32_t>(pair.ID));
            const ITradeGatherer* behavior = gatherer != nullptr ? GetTradeGathererBehavior(*gatherer) : nullptr;
            if (behavior != nullptr) sum += amount(*behavior);
        }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

uint32_t CStoreHouse::GetAmountToBeGatheredForPlayer(int32_t partner) const {
    return SumOverTradeGatherers([partner](const ITradeGatherer& g) { return g.GetAmountToGatherFor(partner); });
}

uint32_t CStoreHouse::GetAmountToBeGatheredOfGood(uint32_t goodType) const {
    return SumOverTradeGatherers([goodType](const ITradeGatherer& g) { return g.GetAmountToGatherOf(goodType); });
}

// ---- depot room ----------------------------------------------------------------------------------

uint32_t CStoreHouse::GetIncomingDepotAmount() {
    // Goods of all types are added together, so the result is not the incoming amount of one good.
    // Supplier buildings add their reserved good, and their links stay even at 0.
    uint64_t sum = 0;
    for (const uint32_t id : SettlersLinked(ATTACHMENT_SUPPLIER_BUILDING_DEPOT)) {
        auto* building = CastEntityToBuilding(LookupEntity(id));
        const CBuildingInhabitantAspect* aspect = building != nullptr ? building->GetInhabitantAspect() : nullptr;
        if (aspect != nullptr) sum += aspect->ReservedGood.Amount;
    }
    for (const uint32_t id : SettlersLinked(ATTACHMENT_SUPPLIER_DEPOT)) {
        CEntity* supplier = LookupEntity(id);
        if (supplier == nullptr) continue;
        uint32_t amount = 0;
        // A worker is judged by its right hand; the merchant behavior is asked only when there is
        // no worker behavior.
        if (const CWorkerBehavior* worker = supplier->GetBehavior<CWorkerBehavior>()) {
            amount = worker->GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount;
        } else if (const IResourceMerchantLoad* merchant = GetResourceMerchantBehavior(*supplier)) {
            amount = merchant->GetGoodAmount().Amount;
        }
        // A supplier with neither behavior also ends up at 0 and loses its link here.
        if (amount == 0) {
            supplier->DetachEntity(ATTACHMENT_SUPPLIER_DEPOT, GetID(), false);
            continue;
        }
        sum += amount;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

bool CStoreHouse::DepotFits(uint32_t goodType, uint64_t amount) {
    IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (stock == nullptr) return false;
    // The incoming goods are put on top of the amount: 40 with 25 on the way asks the stock for
    // room for 65. A total beyond 32 bits is refused rather than cut down.
    const uint64_t total = amount + GetIncomingDepotAmount();
    return total <= UINT32_MAX && stock->CanStore(goodType, static_cast<uint32_t>(total));
}

bool CStoreHouse::CanDepotTake(const CGoodAmount& amount) { return DepotFits(amount.GoodType, amount.Amount); }

bool CStoreHouse::CanDepotTakeAll(const CGoodAmounts& list) {
    const uint64_t sum = list.GetTotal();
    // An empty list always fits, and leaving here keeps GetAt(0) from being asked of one.
    if (sum == 0) return true;
    // The whole list is tested as one sum under its first good: 10 of one and 5 of another ask for
    // room for 15.
    return DepotFits(list.GetAt(0).GoodType, sum);
}

uint32_t CStoreHouse::GetUnreservedDepotSpace(uint32_t goodType) {
    const IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (stock == nullptr) return 0;
    const uint32_t capacity = stock->GetCapacity(goodType);
    const uint32_t stored = stock->GetStoredTotal(goodType);
    const uint32_t incoming = GetIncomingDepotAmount();
    // The comparisons come first because the values are unsigned. Capacity 100, stored 70 and
    // incoming 20 leave 10; with incoming 40 the result is 0, where a bare subtraction would wrap
    // to a huge number.
    return capacity >= stored && capacity - stored >= incoming ? capacity - stored - incoming : 0;
}

// An amount that fits stays untouched and raises no feedback. Otherwise it becomes the room left,
// which may be 0, so callers must be ready for an empty amount.
void CStoreHouse::ClampToDepotSpace(CGoodAmount& amount) {
    if (CanDepotTake(amount)) return;
    amount.Amount = GetUnreservedDepotSpace(amount.GoodType);
    CallScript("GameCallback_Feedback_DepotLimitReached", 2, PlayerID, static_cast<int32_t>(GetID()), 0, true);
}

}  // namespace EGL
