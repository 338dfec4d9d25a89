#include "EGameLogic/Buildings/StoreHouse.h"

#include <cmath>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using namespace BuildingSupport;

TW_REGISTER_CLASS(EGL::CStoreHouse, CStoreHouse::kClassId);

CStoreHouse* CastEntityToStoreHouse(CEntity* entity) { return dynamic_cast<CStoreHouse*>(entity); }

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
    return props != nullptr && list == StoreHouse ? &props->WayPoints : nullptr;
}

C2DVector CStoreHouse::GetWayPoint(uint32_t index) const {
    const std::vector<C2DVector>* list = GetWayPoints(StoreHouse);
    return list != nullptr && index < list->size() ? ToWorld((*list)[index]) : Position;
}

uint32_t CStoreHouse::GetNumberOfWayPoints() const {
    const std::vector<C2DVector>* list = GetWayPoints(StoreHouse);
    return list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
}

uint32_t CStoreHouse::CreateSettlerAtStoreHouse(uint32_t type, int32_t flag) {
    if (type == 0) return 0;
    const C2DVector from = GetWayPoint(2);
    const C2DVector towards = GetWayPoint(3) - from;
    const float facing = towards.X != 0.0f || towards.Y != 0.0f ? std::atan2(towards.Y, towards.X) : Orientation;
    CSettler* settler = CreateSettlerInside(type, PlayerID, from, facing, *this);
    if (settler == nullptr) return 0;
    if (CWorkerBehavior* worker = settler->GetBehavior<CWorkerBehavior>()) worker->SetAddsToWorkerCount(flag != 0);
    return settler->GetID();
}

uint32_t CStoreHouse::DispatchWorkerToBuilding(uint32_t buildingId, bool withCosts) {
    CEntity* entity = LookupEntity(buildingId);
    if (entity == nullptr || entity->IsRemoved() || IsRemoved()) return 0;
    // A construction site stands for the building it carries.
    if (entity->ObservesEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        entity = LookupEntity(entity->GetAttachedEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING));
    }
    CBuilding* building = CastEntityToBuilding(entity);
    if (building == nullptr || building->IsRemoved() || building->GetBuildingProps() == nullptr) return 0;
    const uint32_t workerId = CreateSettlerAtStoreHouse(building->GetWorker(), 1);
    CEntity* worker = LookupEntity(workerId);
    if (worker == nullptr) return 0;
    CWorkerBehavior* behavior = worker->GetBehavior<CWorkerBehavior>();
    if (withCosts) {
        if (behavior != nullptr) {
            CGoodAmounts costs;
            building->GetCosts(costs);
            behavior->TakeConstructionMaterial(costs);
        }
        building->AddApproachingBuilder(workerId);
        building->AssignBuilderToApproach(workerId);
        building->SendWorkerWithCart(workerId);
    } else {
        building->AttachWorker(workerId);
        building->DispatchSettler(workerId);
    }
    return workerId;
}

void CStoreHouse::HandleEventWorkerWanted(CEvent1Entity& event) {
    DispatchWorkerToBuilding(static_cast<uint32_t>(event.EntityID), false);
}

void CStoreHouse::HandleEventBuilderWanted(CEvent1Entity& event) {
    DispatchWorkerToBuilding(static_cast<uint32_t>(event.EntityID), true);
}

// ---- trade gatherers -----------------------------------------------------------------------------

uint32_t CStoreHouse::CountTradeGatherers() const { return CountAttached(ATTACHMENT_TRADE_GATHERER); }

uint32_t CStoreHouse::GetAmountToBeGatheredForPlayer(int32_t partner) const {
    uint64_t sum = 0;
    if (const SAttachmentEntry* entry = const_cast<CStoreHouse*>(this)->ObserverEntities.FindEntry(ATTACHMENT_TRADE_GATHERER)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* gatherer = LookupEntity(static_cast<uint32_t>(pair.ID));
            const auto* behavior = gatherer != nullptr ? dynamic_cast<const ITradeGatherer*>(
                                                             gatherer->GetBehaviorByClass(ITradeGatherer::kBehaviorClassId))
                                                       : nullptr;
            if (behavior != nullptr) sum += behavior->GetAmountToGatherFor(partner);
        }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

// ---- depot room ----------------------------------------------------------------------------------

uint32_t CStoreHouse::GetIncomingDepotAmount() {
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
        if (const CWorkerBehavior* worker = supplier->GetBehavior<CWorkerBehavior>()) {
            amount = worker->GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount;
        } else if (const auto* merchant = dynamic_cast<const IResourceMerchantLoad*>(
                       supplier->GetBehaviorByClass(IResourceMerchantLoad::kBehaviorClassId))) {
            amount = merchant->GetGoodAmount().Amount;
        }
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
    const uint64_t total = amount + GetIncomingDepotAmount();
    return total <= UINT32_MAX && stock->CanStore(goodType, static_cast<uint32_t>(total));
}

bool CStoreHouse::CanDepotTake(const CGoodAmount& amount) { return DepotFits(amount.GoodType, amount.Amount); }

bool CStoreHouse::CanDepotTakeAll(const CGoodAmounts& list) {
    const uint64_t sum = list.GetTotal();
    if (sum == 0) return true;
    return DepotFits(list.GetAt(0).GoodType, sum);
}

uint32_t CStoreHouse::GetUnreservedDepotSpace(uint32_t goodType) {
    const IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (stock == nullptr) return 0;
    const uint32_t capacity = stock->GetCapacity(goodType);
    const uint32_t stored = stock->GetStoredTotal(goodType);
    const uint32_t incoming = GetIncomingDepotAmount();
    return capacity >= stored && capacity - stored >= incoming ? capacity - stored - incoming : 0;
}

void CStoreHouse::ClampToDepotSpace(CGoodAmount& amount) {
    if (CanDepotTake(amount)) return;
    amount.Amount = GetUnreservedDepotSpace(amount.GoodType);
    CallScript("GameCallback_Feedback_DepotLimitReached", 2, PlayerID, static_cast<int32_t>(GetID()), 0, true);
}

}  // namespace EGL
