/*
 * Removes a worker whose player-sector kind or props do not fit, and arranges how its workplace's
 * product gets to the storehouse. Both init paths run the base class first and then share one
 * props check, while the sector check waits for the event that reports the entity complete.
 * DeliverToStoreHouse only sets up the link and the record on the workplace;
 * DeliverResourcesToDepot starts the cart's task list, and neither calls the other.
 */
#include "EGameLogic/Settlers/OuterRimBaseBehavior.h"

#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::COuterRimBaseBehavior, EGL::COuterRimBaseBehavior::kClassId);

namespace EGL {

namespace {

// The civil player-sector kind.
constexpr int32_t kOuterRimCivilSectors = 1;

}  // namespace

void COuterRimBaseBehavior::AttachToEntity(uint32_t entityId) {
    CWorkerBehavior::AttachToEntity(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddEventHandler(kEventInitializationComplete,
                                NewHandler<Tw::CEvent>(this, &COuterRimBaseBehavior::HandleEventInitializationComplete));
    }
}

void COuterRimBaseBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // The kind is tested here and not in AttachToEntity, because it is known only once this event
    // arrives.
    if (entity != nullptr && entity->GetPlayerSectorType() != kOuterRimCivilSectors) entity->Delete(false);
}

void COuterRimBaseBehavior::CheckOuterRimProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    // An entity that is already invalid is left alone, so it is not deleted a second time after
    // the base class init.
    if (entity == nullptr || IsEntityInvalid()) return;
    const auto* worker = dynamic_cast<const CWorkerBehaviorProps*>(props);
    // Null props or props of another class make the cast null and end in the deletion below, just
    // like a missing list.
    if (worker != nullptr && worker->DeliverResourcesToWorkplaceTL != 0 && worker->DeliverResourcesToKeepWithCartTL != 0) {
        return;
    }
    entity->Delete(false);
}

void COuterRimBaseBehavior::InitFromProperties(CBehaviorProps* props) {
    CWorkerBehavior::InitFromProperties(props);
    CheckOuterRimProps(props);
}

void COuterRimBaseBehavior::InitAfterLoad(CBehaviorProps* props) {
    CWorkerBehavior::InitAfterLoad(props);
    CheckOuterRimProps(props);
}

void COuterRimBaseBehavior::DeliverResourcesToDepot() {
    CEntity* entity = GetEntity();
    const auto* props = dynamic_cast<const CWorkerBehaviorProps*>(GetProps());
    if (entity != nullptr && props != nullptr && props->DeliverResourcesToKeepWithCartTL != 0) {
        entity->SetTaskList(props->DeliverResourcesToKeepWithCartTL, true, true);
    }
}

// Tests run from the general to the particular, and the link is made last, so an early answer
// changes nothing. A workplace without a product has good 0, which counts as 0 available and gives
// DepotNothingToDeliver.
COuterRimBaseBehavior::EDepotAnswer COuterRimBaseBehavior::DeliverToStoreHouse() {
    CBuilding* workplace = GetWorkplace();
    CBuildingInhabitantAspect* record = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    const IBuildingOutStock* stock = workplace != nullptr ? GetBuildingOutStock(*workplace) : nullptr;
    CStoreHouse* storehouse = workplace != nullptr ? GetPlayerStoreHouse(workplace->PlayerID) : nullptr;
    if (record == nullptr || stock == nullptr || storehouse == nullptr) return DepotNotNow;
    if (!AreInOneSector(workplace->GetEntrancePosition(), storehouse->GetEntrancePosition(), 1)) return DepotNotNow;
    // The workplace's one product is its only deliverable entry.
    const uint32_t good = workplace->GetProducedGood().GoodType;
    const uint32_t available = good != 0 ? stock->GetAvailable(good) : 0;
    if (available == 0) return DepotNothingToDeliver;
    // A running delivery gets no second link. Its record only follows the stock: with 3 reserved
    // and 5 available now, the amount becomes 5, provided the record is for the same good.
    if (HasSupplierDepotAttachment(*workplace)) {
        if (record->ReservedGood.GoodType == good) record->ReservedGood.Amount = available;
        return DepotDeliveryUnderWay;
    }
    const CGoodAmount delivery(good, available);
    // The whole available amount must fit, as no part delivery is tried. The record is filled
    // before the link is attached.
    if (storehouse->CanDepotTake(delivery)) {
        record->ClearReservedGood();
        record->ReservedGood = delivery;
        workplace->AttachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, storehouse->GetID(), 0, kEventDepotLinkEnded);
        return DepotDeliveryUnderWay;
    }
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback(kDepotLimitCallback, 2, storehouse->PlayerID, static_cast<int32_t>(storehouse->GetID()),
                                  0, true);
    }
    return DepotNotNow;
}

}  // namespace EGL
