// The worker's tasks of the daily work cycle: entering the workplace and
// starting its work, storing what it made, carrying goods to the storehouse
// or the headquarters, the workplace's effects, repairing and upgrading the
// workplace, and building the machine a foundry has on order.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/FoundryBehavior.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {

namespace {

// These two effect ids and the UV one are sent to the workplace through HandleEvent. The UV event
// carries a slot index and an on/off flag, the effect events one integer from the task's
// arguments.
constexpr uint32_t kProducerEventUVAnim = 0x20025;
constexpr uint32_t kProducerEventActivateEffect = 0x2001E;
constexpr uint32_t kProducerEventDeactivateEffect = 0x2001F;
// Written into the worker's task history when a repair starts, as the upgrade type below is for
// upgrade work.
constexpr uint32_t kProducerTaskTypeRepair = 47;
// The building hears this when its depot link is cut.
constexpr int32_t kProducerEventDropEverything = 0x20074;
constexpr uint32_t kProducerTaskTypeUpgradeWork = 54;

// Not recorded by the handlers here, only compared: HasFellowDeliverer looks for it in the other
// workers' histories.
constexpr uint32_t kProducerTaskTypeDeliverResource = 13;

// Fallback for HandleTaskEnterWorkplaceIfNecessary when the worker's props name no
// GoToWorkplaceTL.
CStaticTaskListID s_ProducerGoToWorkBuildingTL("TL_WORKER_GO_TO_WORK_BUILDING");

// Null stands for a settler without needs, and callers must handle it: HandleTaskCheckReservation
// then sends him back to work without a new delivery, while
// HandleTaskRestartFrameworkIfWorkCanContinue just skips the needs check.
IWorkerNeedsConditions* ProducerNeedsOf(const CEntity& entity) {
    return dynamic_cast<IWorkerNeedsConditions*>(entity.GetBehaviorByClass(kWorkerNeedsBehaviorClassId));
}

}  // namespace

// Merges this table into the rows gathered so far. A task type that is already listed gets its
// handler replaced, so the order in which tables are merged decides which handler wins, and
// merging the same table twice adds no second row.
void CWorkerBehavior::AddProductionTaskRegistrations(std::vector<STaskRegistration>& rows) {
    using W = CWorkerBehavior;
    const STaskRegistration built[] = {
        {TASK_START_WORK, &W::HandleTaskStartWork},
        {TASK_ENTER_WORKPLACE_IF_NECESSARY, &W::HandleTaskEnterWorkplaceIfNecessary},
        {TASK_ADD_CARRIED_GOOD_TO_WORKPLACE_OUTSTOCK, &W::HandleTaskAddCarriedGoodToWorkplaceOutStock},
        {TASK_WORKER_ADD_GOOD_TO_HQ_OUTSTOCK, &W::HandleTaskWorkerAddGoodToHQOutStock},
        {TASK_WORKER_ADD_GOOD_TO_STORE_HOUSE_OUTSTOCK, &W::HandleTaskWorkerAddGoodToStoreHouseOutStock},
        {TASK_DEBUG_CHECK_CURRENTLY_WORKING_ATTACHMENT, &W::HandleTaskDebugCheckCurrentlyWorkingAttachment},
        {TASK_ACTIVATE_UVANIM, &W::HandleTaskActivateUVAnim},
        {TASK_ACTIVATE_PARTICLE_EFFECT, &W::HandleTaskActivateParticleEffect},
        {TASK_DEACTIVATE_PARTICLE_EFFECT, &W::HandleTaskDeactivateParticleEffect},
        {TASK_SET_DELIVER_RESOURCE_MODEL, &W::HandleTaskSetDeliverResourceModel},
        {TASK_TOGGLE_SLAVE_MODEL, &W::HandleTaskToggleSlaveModel},
        {TASK_REPAIR_WORK_BUILDING_IF_NEEDED, &W::HandleTaskRepairWorkBuildingIfNeeded},
        {TASK_START_REPAIR, &W::HandleTaskStartRepair},
        {TASK_STOP_REPAIR, &W::HandleTaskStopRepair},
        {TASK_UPGRADE_WORK_BUILDING_IF_NEEDED, &W::HandleTaskUpgradeWorkBuildingIfNeeded},
        {TASK_RESTART_FRAMEWORK_IF_WORK_CAN_CONTINUE, &W::HandleTaskRestartFrameworkIfWorkCanContinue},
        {TASK_CARRY_OUTSTOCK, &W::HandleTaskCarryOutStock},
        {TASK_CHECK_RESERVATION, &W::HandleTaskCheckReservation},
        {TASK_BUILD_CANNON, &W::HandleTaskBuildCannon},
        {TASK_SET_CANNON_PROGRESS, &W::HandleTaskSetCannonProgress},
        {TASK_CREATE_CANNON, &W::HandleTaskCreateCannon},
    };
    ReplaceTaskRegistrations(rows, built, std::size(built));
}

void CWorkerBehavior::ReplaceTaskRegistrations(std::vector<STaskRegistration>& rows, const STaskRegistration* built,
                                               size_t count) {
    // Each row is looked up by task type alone. A match keeps its place in the list and changes
    // only its handler; without a match the row is appended. Appended rows are searched too, so if
    // a type stood twice in the table, its later handler would win.
    for (size_t i = 0; i < count; ++i) {
        const STaskRegistration& row = built[i];
        auto found = std::find_if(rows.begin(), rows.end(),
                                  [&row](const STaskRegistration& r) { return r.TaskType == row.TaskType; });
        if (found != rows.end()) {
            found->Handler = row.Handler;
        } else {
            rows.push_back(row);
        }
    }
}

// ---- supporting operations -----------------------------------------------------------------

bool CWorkerBehavior::HasCarriedGoodForWorkplace() const {
    // An empty hand shows either as good type 0 or as amount 0, so both are checked before the
    // type is compared.
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    const CBuilding* workplace = GetWorkplace();
    if (carried.GoodType == 0 || carried.Amount == 0 || workplace == nullptr) return false;
    // A worker who takes no input goods can only bring what the workplace itself produces.
    // Otherwise the good must be among the required resources, and an empty requirement list
    // answers false.
    if (!AcceptsInputGoods()) return carried.GoodType == workplace->GetProducedGood().GoodType;
    const std::vector<SRequiredResource>& required = workplace->GetRequiredResources();
    return std::any_of(required.begin(), required.end(), [&carried](const SRequiredResource& resource) {
        return resource.GoodAmount.GoodType == carried.GoodType;
    });
}

// True only if a task list was really set, so a caller can fall back on something else after
// false. The goods must fit the workplace first; then the amount picks the list.
bool CWorkerBehavior::StartDeliveryTaskList(bool forceCart) {
    CEntity* entity = GetEntity();
    const CWorkerBehaviorProps* props = GetWorkerProps();
    if (entity == nullptr || props == nullptr || !HasCarriedGoodForWorkplace()) return false;
    // One unit goes by hand and two or more by cart, unless the caller forces the cart.
    const bool cart = forceCart || GetCarriedGood(kRightHand).Amount > 1;
    const uint32_t list = cart ? props->DeliverResourcesToKeepWithCartTL : props->DeliverResourcesToWorkplaceTL;
    // A missing list ends the attempt. The other list is not tried in its place.
    if (list == 0) return false;
    entity->SetTaskList(list, true, false);
    return true;
}

// Room is judged as if everyone who is out gathering had already come back and one more trip were
// added. With capacity 9, 3 in stock, 3 per trip and one gatherer out, 3 + 2 * 3 = 9 still fits;
// with two gatherers out, 12 does not.
bool CWorkerBehavior::HasStockRoomForGathering(CBuilding& building) const {
    const IBuildingOutStock* stock = GetBuildingOutStock(building);
    if (stock == nullptr) return false;
    const uint32_t good = building.GetProducedGood().GoodType;
    // Counted in 64 bits, so that large stocks and many gatherers cannot wrap the sum and make a
    // full stock look empty.
    const uint64_t gatherers = building.ObserverEntities.Count(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
    const uint64_t wanted = stock->GetAvailable(good) + (gatherers + 1) * GetGatheredAmountPerTrip();
    return stock->GetCapacity(good) >= wanted;
}

// Tells whether the whole reservation lies ready in the out-stock. Although const, it may lower
// the reservation stored in the building's inhabitant aspect.
bool CWorkerBehavior::HasReservedGoodAvailable(CBuilding& building) const {
    CBuildingInhabitantAspect* aspect = building.GetInhabitantAspect();
    const IBuildingOutStock* stock = GetBuildingOutStock(building);
    if (aspect == nullptr || stock == nullptr) return false;
    CGoodAmount& reserved = aspect->ReservedGood;
    // A reservation above the capacity could otherwise stay unmet however long the work goes on.
    // Reserved 12 with capacity 9 becomes 9, and a full stock of 9 then satisfies it.
    reserved.Amount = std::min(reserved.Amount, stock->GetCapacity(reserved.GoodType));
    const uint32_t available = stock->GetAvailable(reserved.GoodType);
    // An empty stock never counts as ready, even when the reserved amount is 0.
    return available != 0 && available >= reserved.Amount;
}

// Brings the reservation to what the stock holds now, so that a worker can leave with a part of
// it. A reservation for anything but the workplace's product is left as it is.
void CWorkerBehavior::RefreshReservedAmount(CBuilding& building, const IBuildingOutStock& stock) const {
    CBuildingInhabitantAspect* aspect = building.GetInhabitantAspect();
    if (aspect == nullptr || aspect->ReservedGood.GoodType != building.GetProducedGood().GoodType) return;
    aspect->ReservedGood.Amount = stock.GetAvailable(aspect->ReservedGood.GoodType);
}

// A storehouse that is being removed counts as none, and so does a worker without an entity.
bool CWorkerBehavior::HasNoUsableStoreHouse() const {
    const CEntity* entity = GetEntity();
    const CStoreHouse* storehouse = entity != nullptr ? GetPlayerStoreHouse(entity->PlayerID) : nullptr;
    return storehouse == nullptr || storehouse->IsRemoved();
}

// The link alone is not enough: the entity at its other end must still exist and be a storehouse.
bool CWorkerBehavior::HasSupplierDepotAttachment(CBuilding& building) {
    return CastEntityToStoreHouse(GetEntityIfValid(
               static_cast<uint32_t>(building.ObservedEntities.GetLast(ATTACHMENT_SUPPLIER_BUILDING_DEPOT)))) != nullptr;
}

// Books a delivery of the product with the player's storehouse. On success it replaces the
// reservation and links the building to the storehouse; on failure both stay untouched. As it
// changes state and may call the script, test it last in a condition.
bool CWorkerBehavior::TryDeliverToDepot(CBuilding& building, bool ignoreGatherers) const {
    CBuildingInhabitantAspect* aspect = building.GetInhabitantAspect();
    const IBuildingOutStock* stock = GetBuildingOutStock(building);
    const CEntity* entity = GetEntity();
    if (aspect == nullptr || stock == nullptr || entity == nullptr) return false;
    const uint32_t good = building.GetProducedGood().GoodType;
    uint64_t amount = stock->GetAvailable(good);
    // Goods still on their way can be booked too: 4 in stock and two gatherers with 3 each make a
    // delivery of 10. With ignoreGatherers only the 4 count.
    if (!ignoreGatherers) {
        amount += static_cast<uint64_t>(building.ObserverEntities.Count(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE)) *
                  GetGatheredAmountPerTrip();
    }
    CStoreHouse* storehouse = GetPlayerStoreHouse(entity->PlayerID);
    if (storehouse == nullptr) return false;
    // Both entrances must lie in the same sector for this settler's sector type. If they don't,
    // the attempt ends without the feedback call below, which is for a depot that refuses the
    // amount.
    if (!AreInOneSector(building.GetEntrancePosition(), storehouse->GetEntrancePosition(), 1)) return false;
    // The sum is 64 bits wide but a good amount holds 32, so it is capped rather than cut off.
    const CGoodAmount delivery(good, static_cast<uint32_t>(std::min<uint64_t>(amount, UINT32_MAX)));
    if (storehouse->CanDepotTake(delivery)) {
        aspect->ClearReservedGood();
        aspect->ReservedGood = delivery;
        building.AttachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, storehouse->GetID(), 0, kProducerEventDropEverything);
        return true;
    }
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_Feedback_DepotLimitReached", 2, storehouse->PlayerID,
                                  static_cast<int32_t>(storehouse->GetID()), 0, true);
    }
    return false;
}

// Compares the player sectors of two positions, each first turned into map squares. The sector
// type comes from the settler, so the answer holds for him and need not hold for other kinds of
// entity.
bool CWorkerBehavior::AreInOneSector(const C2DVector& a, const C2DVector& b, int32_t size) const {
    const CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Without a settler or a landscape service nothing can be compared, and the answer is true so
    // that the delivery is not held up.
    if (entity == nullptr || landscape == nullptr) return true;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const auto sectorOf = [&](const C2DVector& position) {
        return landscape->GetPlayerSectorAt(entity->PlayerID, sectorType, BuildingSupport::SquareOf(position.X),
                                            BuildingSupport::SquareOf(position.Y), size);
    };
    return sectorOf(a) == sectorOf(b);
}

// Looks through the workers linked to the same workplace for one whose history has a resource
// delivery at entry 0. The worker himself is skipped, or his own delivery would count as a
// fellow's.
bool CWorkerBehavior::HasFellowDeliverer() const {
    const CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr) return false;
    for (const uint32_t id : BuildingSupport::LinkedTo(workplace->ObserverEntities, ATTACHMENT_WORKER_WORKPLACE)) {
        CEntity* other = GetEntityIfValid(id);
        const CTaskHistory* history = other != nullptr && other != entity ? other->GetTaskHistory() : nullptr;
        if (history != nullptr && history->GetEntry(0).TaskType == kProducerTaskTypeDeliverResource) return true;
    }
    return false;
}

// The test for leaving work early with what is there. A fellow who is already delivering makes it
// false, so needs alone don't send a second worker off at the same time. It is also false for a
// settler without needs.
bool CWorkerBehavior::NeedsAttentionAndNoFellowDeliverer() const {
    const CEntity* entity = GetEntity();
    const IWorkerNeedsConditions* needs = entity != nullptr ? ProducerNeedsOf(*entity) : nullptr;
    return needs != nullptr && needs->NeedsAttention() && !HasFellowDeliverer();
}

void CWorkerBehavior::RestartFramework() {
    CEntity* entity = GetEntity();
    // A missing entity gives list 0 as well, so the one test below also guards the pointer. With
    // list 0 the current task list stays in place.
    const uint32_t list = entity != nullptr ? GetFrameworkTaskList() : 0;
    if (list != 0) entity->SetTaskList(list, true, true);
}

// Hands the goods over as pairs of type and amount to the behavior that waits for storage room. A
// settler without that behavior is passed over.
void CWorkerBehavior::TellStorageWait(const CGoodAmounts& goods) const {
    const CEntity* entity = GetEntity();
    auto* wait = entity != nullptr ? dynamic_cast<IStorageCapacityWait*>(
                                         entity->GetBehaviorByClass(kWaitForStorageCapacityBehaviorClassId))
                                   : nullptr;
    if (wait == nullptr) return;
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (const CGoodAmount& entry : goods.Amounts) list.emplace_back(entry.GoodType, entry.Amount);
    wait->SetGoodsToStore(list);
}

// ---- deciding whether work goes on ---------------------------------------------------------

void CWorkerBehavior::HandleTaskRestartFrameworkIfWorkCanContinue(CTaskArgs& /*task*/) {
    // Returning without a restart lets the current list run on to its next task; RestartFramework
    // begins another round of work instead.
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // A full out-stock with the reserved goods ready: they are carried off.
    if (CBuilding* workplace = GetWorkplace();
        workplace != nullptr && !HasStockRoomForGathering(*workplace) && HasReservedGoodAvailable(*workplace)) {
        // Both conditions are needed: with room left he can go on gathering, and without the full
        // reservation there is nothing ready to carry.
        return;
    }
    if (IWorkerNeedsConditions* needs = ProducerNeedsOf(*entity)) {
        if (NeedsAttentionAndNoFellowDeliverer()) return;
        // Reached only when another round follows, so the flag is not set for a worker who stops
        // to see to his needs.
        needs->SetHandleCriticalOnly(true);
    }
    RestartFramework();
}

void CWorkerBehavior::HandleTaskCarryOutStock(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    IBuildingOutStock* stock = workplace != nullptr ? GetBuildingOutStock(*workplace) : nullptr;
    if (entity == nullptr || aspect == nullptr || stock == nullptr) return;
    const CGoodAmount reserved = aspect->ReservedGood;
    // The hand and the stock both use the reserved amount as it stands, so the reservation has to
    // match the stock before this task runs. HandleTaskCheckReservation makes that comparison.
    SetCarriedGood(reserved, kRightHand);
    stock->Take(reserved.GoodType, reserved.Amount);
    const uint32_t depot = static_cast<uint32_t>(workplace->ObservedEntities.GetLast(ATTACHMENT_SUPPLIER_BUILDING_DEPOT));
    // Without a storehouse behind the building's link, the worker keeps the goods in hand, gets no
    // depot link of his own, and the reservation stays.
    if (CastEntityToStoreHouse(GetEntityIfValid(depot)) == nullptr) return;
    aspect->ClearReservedGood();
    // From here the worker himself is linked to the depot. AddCarriedGoodToPlayerBuilding ends
    // this link once the goods are handed in.
    entity->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, depot, 0, kProducerEventDropEverything);
}

// Decides between delivering and working on. A plain return lets the list go on with the delivery,
// and each RestartFramework sends the worker back to work. A delivery booked earlier is checked
// first; only without one is a new booking tried.
void CWorkerBehavior::HandleTaskCheckReservation(CTaskArgs& /*task*/) {
    CBuilding* workplace = GetWorkplace();
    CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    // A null workplace leaves the aspect null too, so the code after this block may use the
    // workplace freely.
    if (HasNoUsableStoreHouse() || aspect == nullptr) {
        RestartFramework();
        return;
    }
    const IBuildingOutStock* stock = GetBuildingOutStock(*workplace);
    const CEntity* entity = GetEntity();
    const bool hasNeeds = entity != nullptr && ProducerNeedsOf(*entity) != nullptr;
    // With a depot already linked, the stock is held against the reservation. For 9 reserved, 9 in
    // stock means deliver. With 5 in stock he works on, unless his needs call and no fellow is
    // delivering: then the reservation drops to 5 and he goes.
    if (HasSupplierDepotAttachment(*workplace)) {
        if (stock != nullptr) {
            const uint32_t available = stock->GetAvailable(aspect->ReservedGood.GoodType);
            if (available >= aspect->ReservedGood.Amount) return;
            if (available > 0 && NeedsAttentionAndNoFellowDeliverer()) {
                RefreshReservedAmount(*workplace, *stock);
                return;
            }
        }
        RestartFramework();
        return;
    }
    // Nothing is booked yet. An empty stock gives nothing to book, and a settler without needs
    // does not start a booking here.
    if (stock == nullptr || stock->GetAvailable(workplace->GetProducedGood().GoodType) == 0 || !hasNeeds) {
        RestartFramework();
        return;
    }
    // TryDeliverToDepot stands last because it changes the reservation and the depot link, so it
    // must run only when there is a reason to leave. It ignores gatherers here because the worker
    // leaves now and can take only what already lies in stock.
    if ((NeedsAttentionAndNoFellowDeliverer() || !HasStockRoomForGathering(*workplace)) &&
        TryDeliverToDepot(*workplace, true)) {
        return;
    }
    RestartFramework();
}

// ---- entering and starting work ------------------------------------------------------------

void CWorkerBehavior::HandleTaskStartWork(CTaskArgs& /*task*/) { StartWork(); }

// Switches to a work list that the workplace has free. In a stopped building, or when no list is
// free, the worker's current list simply continues.
void CWorkerBehavior::StartWork() {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr || workplace->IsBuildingStopped()) return;
    if (workplace->GetBuildingProps() == nullptr) return;
    const uint32_t list = workplace->GetFreeWorkTaskList();
    if (list != 0) entity->SetTaskList(list, true, true);
}

// ---- the foundry's machine -------------------------------------------------------------------

// A foundry with a machine on order: the worker switches to the list that
// builds it; otherwise his list goes on.
void CWorkerBehavior::HandleTaskBuildCannon(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    const auto* foundry = workplace != nullptr ? workplace->GetBehavior<CFoundryBehavior>() : nullptr;
    const uint32_t list = foundry != nullptr ? foundry->GetOrderedTaskList() : 0;
    if (entity != nullptr && list != 0) entity->SetTaskList(list, true, true);
}

// Passes the integer from the task list on to the workplace unchanged; the worker keeps no
// progress of his own.
void CWorkerBehavior::HandleTaskSetCannonProgress(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsInteger*>(&task);
    CBuilding* workplace = GetWorkplace();
    if (arguments == nullptr || workplace == nullptr) return;
    CEventValueInt progress(CFoundryBehavior::EVENT_SET_PROGRESS, arguments->Value);
    workplace->HandleEvent(progress);
}

// The event carries no machine type, since the order is held by the foundry and not by the worker.
void CWorkerBehavior::HandleTaskCreateCannon(CTaskArgs& /*task*/) {
    CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr) return;
    Tw::CEvent create(CFoundryBehavior::EVENT_CREATE_ORDERED);
    workplace->HandleEvent(create);
}

// Three cases by where the settler is: outside any building he runs the list given with the task,
// inside his workplace nothing changes, and inside another building he is first sent to work by
// the go-to list.
void CWorkerBehavior::HandleTaskEnterWorkplaceIfNecessary(CTaskArgs& task) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (settler == nullptr || arguments == nullptr || arguments->TaskList == 0) return;
    const CBuilding* workplace = GetWorkplace();
    // Without a workplace there is nowhere to enter, so the worker starts over instead of running
    // on through a list that expects one.
    if (workplace == nullptr) {
        Restart();
        return;
    }
    const uint32_t inside = settler->GetBuilding();
    if (inside == 0) {
        settler->SetTaskList(arguments->TaskList, true, false);
        return;
    }
    if (inside == workplace->GetID()) return;
    const CWorkerBehaviorProps* props = GetWorkerProps();
    const uint32_t goTo = props != nullptr && props->GoToWorkplaceTL != 0 ? props->GoToWorkplaceTL
                                                                         : s_ProducerGoToWorkBuildingTL.GetID();
    if (goTo != 0) settler->SetTaskList(goTo, true, false);
}

// ---- goods ---------------------------------------------------------------------------------

void CWorkerBehavior::HandleTaskAddCarriedGoodToWorkplaceOutStock(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Done before any early return, so that the trip is closed in every case. If the link stayed
    // while the goods were stored, HasStockRoomForGathering would count the same load twice, once
    // in stock and once as on its way.
    DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
    CGoodAmount carried = GetCarriedGood(kRightHand);
    CBuilding* workplace = GetWorkplace();
    const CBuildingProps* workType = CBuilding::GetBuildingPropsByType(GetWorkplaceType());
    IBuildingOutStock* stock = workplace != nullptr ? GetBuildingOutStock(*workplace) : nullptr;
    // Only the product of the workplace type may go into this stock. Anything else is thrown away
    // and the worker starts over, so he does not keep a load he cannot put down here.
    if (carried.GoodType == 0 || workplace == nullptr || workType == nullptr ||
        carried.GoodType != workType->ProducedGood.GoodType || stock == nullptr) {
        ClearCarriedGood(kRightHand, false);
        Restart();
        return;
    }
    // What does not fit is lost.
    if (!stock->CanStore(carried.GoodType, carried.Amount)) {
        const uint32_t capacity = stock->GetCapacity(carried.GoodType);
        const uint32_t held = stock->GetAvailable(carried.GoodType);
        // With capacity 9, 8 held and 3 carried, 1 is stored and 2 are dropped. The comparison
        // keeps the unsigned subtraction from wrapping when the stock is already at or over its
        // capacity.
        carried.Amount = capacity > held ? capacity - held : 0;
    }
    stock->Store(carried.GoodType, carried.Amount, false);
    // Uses the reduced amount, so lost goods do not count as production.
    workplace->AddProduction(carried.GoodType, carried.Amount);
    ClearCarriedGood(kRightHand, false);
}

// Shared end of a delivery to the headquarters or the storehouse: store the goods, credit their
// worth to the workplace, empty the hand and end the depot link. If the target, its stock or the
// workplace is missing, none of this happens and the worker keeps his goods.
void CWorkerBehavior::AddCarriedGoodToPlayerBuilding(bool headquarters) {
    CEntity* entity = GetEntity();
    CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || manager == nullptr) return;
    const uint32_t targetId = headquarters ? manager->GetHeadquartersID(entity->PlayerID)
                                           : manager->GetStoreHouseID(entity->PlayerID);
    CBuilding* target = CEntity::CastEntityToBuilding(GetEntityIfValid(targetId));
    IBuildingOutStock* stock = target != nullptr ? GetBuildingOutStock(*target) : nullptr;
    CBuilding* workplace = GetWorkplace();
    if (stock == nullptr || workplace == nullptr) return;
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    if (stock->CanStore(carried.GoodType, carried.Amount)) {
        stock->Store(carried.GoodType, carried.Amount, false);
    } else {
        // A full store still takes the goods; the player hears of it.
        stock->Store(carried.GoodType, carried.Amount, true);
        if (ILogicForEntities* logic = GetEntityServices().Logic) {
            logic->CallScriptCallback("GameCallback_Feedback_DepotLimitReached", 2, entity->PlayerID,
                                      static_cast<int32_t>(target->GetID()), 0, false);
        }
    }
    // The worth covers the full carried amount in both cases, since an overfull store takes
    // everything.
    workplace->AddEarnedGold(static_cast<uint32_t>(workplace->GetProducedGoodWorth(carried.GoodType, carried.Amount)));
    ClearCarriedGood(kRightHand, false);
    // Undoes the link made in HandleTaskCarryOutStock. It comes after storing, so the worker stays
    // linked to the depot until his goods are in.
    entity->DetachEntity(ATTACHMENT_SUPPLIER_DEPOT, target->GetID(), false);
}

void CWorkerBehavior::HandleTaskWorkerAddGoodToHQOutStock(CTaskArgs& /*task*/) { AddCarriedGoodToPlayerBuilding(true); }

void CWorkerBehavior::HandleTaskWorkerAddGoodToStoreHouseOutStock(CTaskArgs& /*task*/) {
    AddCarriedGoodToPlayerBuilding(false);
}

// Reports nothing; it just removes gathering links. One left behind would go on counting as a trip
// under way and take up room in HasStockRoomForGathering.
void CWorkerBehavior::HandleTaskDebugCheckCurrentlyWorkingAttachment(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
}

// ---- the workplace's look ------------------------------------------------------------------

void CWorkerBehavior::HandleTaskActivateUVAnim(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsUVAnim*>(&task);
    CBuilding* workplace = GetWorkplace();
    // The animation needs a finished building. The particle effects below have no such condition.
    if (arguments == nullptr || workplace == nullptr || !workplace->IsFullyConstructed()) return;
    CEventUVAnim event(kProducerEventUVAnim, arguments->SlotIndex, arguments->Activate);
    workplace->HandleEvent(event);
}

// Common path for switching effects on and off: the two handlers differ only in the event id, and
// the integer from the task reaches the workplace unchanged.
void CWorkerBehavior::SendWorkplaceEffectEvent(CTaskArgs& task, uint32_t eventId) {
    const auto* arguments = dynamic_cast<const CTaskArgsInteger*>(&task);
    CBuilding* workplace = GetWorkplace();
    if (arguments == nullptr || workplace == nullptr) return;
    CEventValueInt event(eventId, arguments->Value);
    workplace->HandleEvent(event);
}

void CWorkerBehavior::HandleTaskActivateParticleEffect(CTaskArgs& task) { SendWorkplaceEffectEvent(task, kProducerEventActivateEffect); }

void CWorkerBehavior::HandleTaskDeactivateParticleEffect(CTaskArgs& task) {
    SendWorkplaceEffectEvent(task, kProducerEventDeactivateEffect);
}

void CWorkerBehavior::HandleTaskSetDeliverResourceModel(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CWorkerBehaviorProps* props = GetWorkerProps();
    // A model of 0 in the props means the settler keeps the one he has.
    if (entity != nullptr && props != nullptr && props->DeliverResourceModel != 0) {
        entity->SetModel(props->DeliverResourceModel);
    }
}

void CWorkerBehavior::HandleTaskToggleSlaveModel(CTaskArgs& /*task*/) {
    // Flips the flag instead of setting it, so a second run undoes the first and a list has to use
    // this task in pairs to end as it began.
    if (CEntity* entity = GetEntity()) entity->EntityFlags ^= CEntity::kFlagClearSlaveModel;
}

// ---- repair and upgrade --------------------------------------------------------------------

void CWorkerBehavior::HandleTaskRepairWorkBuildingIfNeeded(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CBuilding* workplace =
        entity != nullptr ? CEntity::CastEntityToBuilding(GetEntityIfValid(
                                entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE)))
                          : nullptr;
    // No workplace or no damage is the normal case here: the list just goes on, with no restart.
    if (workplace == nullptr || !workplace->NeedsRepair()) return;
    const CBuildingProps* props = workplace->GetBuildingProps();
    // The repair list comes from the building's props, so each building type can have its own; 0
    // means none, and the worker carries on.
    if (props != nullptr && props->RepairBuildingTL != 0) entity->SetTaskList(props->RepairBuildingTL, true, true);
}

void CWorkerBehavior::HandleTaskStartRepair(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr) return;
    AddHistoryEntry(kProducerTaskTypeRepair, 0);
    // This link marks the worker as repairing until HandleTaskStopRepair removes it, so a list
    // that starts a repair also needs the stop task.
    entity->AttachEntity(ATTACHMENT_WORKER_BUILDING_REPAIR, workplace->GetID(), 0, 0);
}

void CWorkerBehavior::HandleTaskStopRepair(CTaskArgs& /*task*/) {
    // Removes all repair links whichever building they lead to, so it works even if the workplace
    // has changed or gone since the start.
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_REPAIR);
}

void CWorkerBehavior::HandleTaskUpgradeWorkBuildingIfNeeded(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    CBuilding* workplace =
        CEntity::CastEntityToBuilding(GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE)));
    // Unlike the repair task, a lost workplace makes the worker start over here.
    if (workplace == nullptr) {
        Restart();
        return;
    }
    // A workplace at its last level, such as 2 of 2, needs no work, and the current list
    // continues.
    if (workplace->GetUpgradeLevel() >= workplace->GetNumberOfUpgrades()) return;
    AddHistoryEntry(kProducerTaskTypeUpgradeWork, 0);
    // The worker is announced to the building as a builder on his way before his list changes, so
    // the building already knows him when the upgrade list begins.
    workplace->AddApproachingBuilder(entity->GetID());
    if (arguments->TaskList != 0) entity->SetTaskList(arguments->TaskList, true, true);
}

}  // namespace EGL
