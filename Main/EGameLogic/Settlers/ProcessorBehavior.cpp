/*
 * Supplies a workshop worker with resources and decides whether he may produce. The resource check
 * reserves the in-stock goods when they suffice, or else reserves a good at the cheapest provider
 * and starts a fetch list. The work tasks then test resources and out-stock room, take the goods
 * out of the in-stock and store the product. A reservation is a link from worker to workplace, and
 * its count on the workplace tells the other workers how much is already spoken for. It must be
 * given up when goods are removed or activity is reset.
 */
#include "EGameLogic/Settlers/ProcessorBehavior.h"

#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/WaterReservoir.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/ProviderStock.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CProcessorBehaviorProps, EGL::CProcessorBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CProcessorBehavior, EGL::CProcessorBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kProcessorOptional = Tw::SerializationFlagOptional;
// The event a provider sends when it cancels the worker's reservation.
constexpr uint32_t kProcessorReservationCancelled = 0x200AC;

// Resource 1 and 2 of the workplace; an entry counts when every field is set.
struct SProcessorResources {
    // Both pointers lead into the workplace's own list, so they hold only as long as that list is
    // unchanged; null stands for a resource that is not given.
    const SRequiredResource* First = nullptr;
    const SRequiredResource* Second = nullptr;
};

bool IsGivenResource(const SRequiredResource& resource) {
    return resource.GoodAmount.GoodType != 0 && resource.GoodAmount.Amount != 0 && resource.ProviderCategory != 0;
}

// The two positions are judged separately: if entry 0 is incomplete and entry 1 is complete, First
// is null and Second is set. Callers therefore must not take First for granted.
SProcessorResources ResourcesOf(const CBuilding& workplace) {
    SProcessorResources result;
    const std::vector<SRequiredResource>& required = workplace.GetRequiredResources();
    if (!required.empty() && IsGivenResource(required[0])) result.First = &required[0];
    if (required.size() > 1 && IsGivenResource(required[1])) result.Second = &required[1];
    return result;
}

// A missing manager or an unknown ID gives an empty text, so the log line can be printed without
// further tests.
const char* ProcessorNameOf(const Tw::CIDManager* manager, uint32_t id) {
    return manager != nullptr && manager->IsValidID(id) ? manager->GetName(id).c_str() : "";
}

const char* ProcessorGoodName(uint32_t good) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return ProcessorNameOf(goods != nullptr ? goods->GetGoodTypeIDManager() : nullptr, good);
}

// The amount is 64 bits wide because callers multiply it by a number of workers. A need above 32
// bits counts as not met instead of being cut to a small number, and a need of 0 is met even
// without a stock.
bool InStockHas(const CStockBehavior* stock, uint32_t good, uint64_t amount) {
    if (amount == 0) return true;
    if (stock == nullptr || amount > UINT32_MAX) return false;
    return stock->HasAvailableAmount(CGoodAmount(good, static_cast<uint32_t>(amount)));
}

}  // namespace

// ---- props -------------------------------------------------------------

void CProcessorBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CProcessorBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CWorkerBehaviorProps>(b.Next(), nullptr, 0);
        // The reader accepts props without the two fetch lists, but CheckProcessorProps later
        // deletes a worker whose props lack one of them.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FetchGoodTL), kTaskListsIDManagerKey, "FetchGoodTL",
                                   kProcessorOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FetchGoodFromKeepTL), kTaskListsIDManagerKey,
                                   "FetchGoodFromKeepTL", kProcessorOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AddsGoodsToOutstock), "AddsGoodsToOutstock",
                               kProcessorOptional);
    });
    table.Serialize(serializer, this);
}

// ---- life cycle ----------------------------------------------------------

void CProcessorBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CProcessorBehavior, CWorkerBehavior>(b.Next(), nullptr, 0);
        // The tally grows by one per finished production, whatever amount the product has, and is
        // the one member saved beyond those of the worker base.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CProcessorBehavior, ProducedGoods), "ProducedGoods",
                                 kProcessorOptional);
    });
    table.Serialize(serializer, this);
}

void CProcessorBehavior::AttachToEntity(uint32_t entityId) {
    CWorkerBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using P = CProcessorBehavior;
    // Each row pairs a task with its method, and the loop below wraps them alike. A new task needs
    // its row here, or its method is never called.
    const std::pair<uint32_t, void (P::*)(CTaskArgs&)> rows[] = {
        {TASK_CHECK_FOR_NEEDED_RESOURCES, &P::HandleTaskCheckForNeededResources},
        {TASK_RESTART_FRAMEWORK_IF_NO_RESOURCE_AVAILABLE, &P::HandleTaskNothing},
        {TASK_PUT_RESOURCE_TO_INSTOCK, &P::HandleTaskPutResourceToInStock},
        {TASK_ADD_PRODUCED_GOOD_TO_OUTSTOCK, &P::HandleTaskAddProducedGoodToOutStock},
        {TASK_CARRY_PRODUCED_GOOD, &P::HandleTaskCarryProducedGood},
        {TASK_REMOVE_NEEDED_GOODS_FROM_INSTOCK, &P::HandleTaskRemoveNeededGoodsFromInStock},
        {TASK_START_WORK_IF_SOMETHING_TODO, &P::HandleTaskStartWorkIfSomethingToDo},
        {TASK_IDLE_IF_NOTHING_TO_DO, &P::HandleTaskIdleIfNothingToDo},
        {TASK_PUSH_PRODUCE_ON_TASK_HISTORY, &P::HandleTaskPushProduceOnTaskHistory},
        {TASK_SWITCH_TO_CISTERN_SPECIFIC_TASKLIST, &P::HandleTaskSwitchToCisternSpecificTaskList},
        {TASK_SWITCH_TO_WELL_SPECIFIC_TASKLIST, &P::HandleTaskSwitchToWellSpecificTaskList},
    };
    for (const auto& [task, handler] : rows) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
}

const CProcessorBehaviorProps* CProcessorBehavior::GetProcessorProps() const {
    return Tw::Downcast<const CProcessorBehaviorProps>(GetProps());
}

// An entity that is gone or already invalid is not touched again. Null props, props of another
// class or a missing fetch list lead to deletion.
bool CProcessorBehavior::CheckProcessorProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const auto* processor = dynamic_cast<const CProcessorBehaviorProps*>(props);
    if (processor != nullptr && processor->FetchGoodTL != 0 && processor->FetchGoodFromKeepTL != 0) return true;
    entity->Delete(false);
    return false;
}

void CProcessorBehavior::InitFromProperties(CBehaviorProps* props) {
    CWorkerBehavior::InitFromProperties(props);
    CheckProcessorProps(props);
}

void CProcessorBehavior::InitAfterLoad(CBehaviorProps* props) {
    CWorkerBehavior::InitAfterLoad(props);
    CheckProcessorProps(props);
}

void CProcessorBehavior::ResetActivity() {
    // The reservation is released before the base class resets the rest. If it stayed, the other
    // workers would go on counting a share for goods that nobody will use.
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION);
    CWorkerBehavior::ResetActivity();
}

const char* CProcessorBehavior::GetAddMissingGoodCallbackName() const {
    return "GameCallback_Feedback_AddCityWorkerMissingResourceGood";
}

const char* CProcessorBehavior::GetRemoveMissingGoodCallbackName() const {
    return "GameCallback_Feedback_RemoveCityWorkerMissingResourceGood";
}

// ---- the checks ------------------------------------------------------------

bool CProcessorBehavior::IsReservedProcessor(CBuilding& workplace) const {
    // The worker observes the workplace, so the same link appears in the workplace's
    // ObserverEntities, where the share counts are taken.
    CEntity* entity = GetEntity();
    return entity != nullptr && entity->ObservesEntity(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION, workplace.GetID());
}

// True means that this worker could produce now. An own reservation settles it at once, and a
// workplace that requires nothing is always ready.
bool CProcessorBehavior::AreResourcesAtHand() const {
    CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr) return false;
    if (IsReservedProcessor(*workplace)) return true;
    const SProcessorResources resources = ResourcesOf(*workplace);
    const CStockBehavior* stock = GetInStockBehavior(*workplace);
    // The in-stock must cover the workers with a reservation and this one as well: with 2
    // reservations and a need of 3, it has to hold 3 * 3 = 9.
    const uint64_t shares = workplace->ObserverEntities.Count(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION) + 1;
    const bool sameGood = resources.First != nullptr && resources.Second != nullptr &&
                          resources.First->GoodAmount.GoodType == resources.Second->GoodAmount.GoodType;
    if (resources.First != nullptr) {
        uint64_t amount = resources.First->GoodAmount.Amount;
        // Two entries of one good are added up, or the same units would be counted for both. Needs
        // of 2 and 3 make 5, and with one reservation by another worker 10 must be there.
        if (sameGood) amount += resources.Second->GoodAmount.Amount;
        if (!InStockHas(stock, resources.First->GoodAmount.GoodType, amount * shares)) return false;
    }
    if (resources.Second != nullptr && !sameGood) {
        const uint64_t amount = uint64_t{resources.Second->GoodAmount.Amount} * shares;
        if (!InStockHas(stock, resources.Second->GoodAmount.GoodType, amount)) return false;
    }
    return true;
}

// Tells whether the product still fits when the colleagues who are producing have delivered
// theirs. A workplace whose props add nothing to the out-stock always has room.
bool CProcessorBehavior::HasOutStockRoom() const {
    const CProcessorBehaviorProps* props = GetProcessorProps();
    if (props != nullptr && !props->AddsGoodsToOutstock) return true;
    CBuilding* workplace = GetWorkplace();
    const CStockBehavior* stock = workplace != nullptr ? GetOutStockBehavior(*workplace) : nullptr;
    if (stock == nullptr) return false;
    const CGoodAmount& produced = workplace->GetProducedGood();
    // The other workers whose newest history entry is a production.
    uint64_t producing = 0;
    std::vector<int32_t> workers;
    CAttachablePart::CollectAttachedIDs(workplace->ObserverEntities, ATTACHMENT_WORKER_WORKPLACE, workers);
    for (const int32_t id : workers) {
        // This worker is left out here and comes in through the + 1 below, so his own last
        // production is not counted twice.
        if (id == EntityID) continue;
        CEntity* other = GetEntityIfValid(static_cast<uint32_t>(id));
        const CTaskHistory* history = other != nullptr ? other->GetBehavior<CTaskHistory>() : nullptr;
        if (history != nullptr && history->GetEntry(0).TaskType == kTaskTypeProduce) ++producing;
    }
    // Room is needed for the products under way and for the new one: an amount of 1 with two
    // colleagues producing asks for 3. Without this, several workers could start for the same last
    // place.
    const uint64_t wanted = uint64_t{produced.Amount} * (producing + 1);
    if (wanted > UINT32_MAX) return false;
    const CGoodAmount amount(produced.GoodType, static_cast<uint32_t>(wanted));
    // A stock that never held the product has no entry for it yet: its
    // maximum decides, else a new workshop could never start.
    if (stock->GetIndexOfGoodType(produced.GoodType) < 0) {
        return stock->GetMaxAmountOfGood(produced.GoodType) >= amount.Amount;
    }
    return stock->HasRoomFor(amount, false);
}

// True means that a task list was set and the caller must stop. In the other case the right hand
// is emptied, whatever it carried, so a search begins with free hands.
bool CProcessorBehavior::ContinueWithCarriedResource() {
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    const CBuilding* workplace = GetWorkplace();
    if (carried.GoodType != 0 && carried.Amount == 1 && workplace != nullptr) {
        const SProcessorResources resources = ResourcesOf(*workplace);
        const CStockBehavior* stock = GetInStockBehavior(*workplace);
        // The need is compared with the bare in-stock, without the shares of other workers. If 2
        // are required and 1 is there, a carried unit is still brought in; if 2 are there, it is
        // dropped.
        const auto lacks = [&](const SRequiredResource* resource) {
            return resource != nullptr && resource->GoodAmount.GoodType == carried.GoodType &&
                   !InStockHas(stock, carried.GoodType, resource->GoodAmount.Amount);
        };
        const CProcessorBehaviorProps* props = GetProcessorProps();
        if ((lacks(resources.First) || lacks(resources.Second)) && props != nullptr &&
            props->DeliverResourcesToWorkplaceTL != 0) {
            if (CEntity* entity = GetEntity()) entity->SetTaskList(props->DeliverResourcesToWorkplaceTL, true, true);
            return true;
        }
    }
    ClearCarriedGood(kRightHand, false);
    return false;
}

// The reason is only left in the history as the upcoming one; without a history behavior it is
// lost and nothing else changes.
void CProcessorBehavior::HandToHistory(int32_t idleReason) {
    CEntity* entity = GetEntity();
    if (CTaskHistory* history = entity != nullptr ? entity->GetBehavior<CTaskHistory>() : nullptr) {
        history->UpcomingIdleReason = idleReason;
    }
}

// ---- tasks -----------------------------------------------------------------

void CProcessorBehavior::HandleTaskNothing(CTaskArgs& /*task*/) {}

// Ends in one of three ways: goods in the workplace are reserved, a fetch list is started for one
// resource, or nothing happens. One call fetches for one resource at most, so a second missing
// good has to wait for a later call.
void CProcessorBehavior::HandleTaskCheckForNeededResources(CTaskArgs& /*task*/) {
    ClearMissingGoodType();
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    const CProcessorBehaviorProps* props = GetProcessorProps();
    if (entity == nullptr || workplace == nullptr || workplace->IsBuildingStopped() ||
        GetOutStockBehavior(*workplace) == nullptr || props == nullptr) {
        return;
    }
    // The carried good comes first, as it may start a delivery and otherwise empties the hand; the
    // later tests are then skipped. A worker with a reservation has what he needs and must not
    // search.
    if (ContinueWithCarriedResource() || HasOtherWork() || IsReservedProcessor(*workplace)) return;
    // The calls above can act on the entity, so its pointer is fetched again before it is used.
    if ((entity = GetEntity()) == nullptr) return;
    if (AreResourcesAtHand()) {
        // Making the link is the whole reservation. The goods stay in the stock until
        // HandleTaskRemoveNeededGoodsFromInStock takes them, and the link raises the share count
        // for the others.
        entity->AttachEntity(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION, workplace->GetID(), 0, 0);
        return;
    }
    const ILogicForEntities* logic = GetEntityServices().Logic;
    // The search for providers runs only in the entity's scheduled turns, while the checks above
    // run on each call.
    if (logic == nullptr || !entity->IsScheduledTurn(static_cast<int32_t>(logic->GetCurrentTurn()))) return;

    // The old provider is given up before a new one is sought, so the worker does not hold
    // reservations at two places.
    ForgetProvider();
    const SProcessorResources resources = ResourcesOf(*workplace);
    const CStockBehavior* inStock = GetInStockBehavior(*workplace);
    const uint64_t shares = workplace->ObserverEntities.Count(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION) + 1;
    const bool sameGood = resources.First != nullptr && resources.Second != nullptr &&
                          resources.First->GoodAmount.GoodType == resources.Second->GoodAmount.GoodType;
    CBuilding* candidate = nullptr;
    CGoodAmount candidateAmount;
    float candidateCost = 0.0f;
    // Called for each given resource in turn, it keeps the provider with the shortest trip. A
    // resource without a provider is noted as missing, but does not stop the other one from being
    // fetched.
    const auto consider = [&](const SRequiredResource& resource, bool covered) {
        if (covered) return;
        CBuilding* provider = FindGoodProvider(resource.ProviderCategory, resource.GoodAmount);
        if (provider == nullptr) {
            SetMissingGoodType(resource.GoodAmount.GoodType, false);
            return;
        }
        // The cost adds the squares of both ways, worker to provider and provider to workplace:
        // ways of 3 and 4 give 9 + 16 = 25. It serves for comparison and is not a true length.
        const float cost = provider->GetPosition().GetSquaredDistance(entity->GetPosition()) +
                           workplace->GetPosition().GetSquaredDistance(provider->GetPosition());
        if (candidate == nullptr || candidateCost == 0.0f || candidateCost > cost) {
            candidate = provider;
            candidateAmount = resource.GoodAmount;
            candidateCost = cost;
        }
    };
    if (resources.First != nullptr) {
        uint64_t amount = resources.First->GoodAmount.Amount;
        if (sameGood) amount += resources.Second->GoodAmount.Amount;
        // With one good in both entries the test uses the sum of both, but the amount asked from a
        // provider is that of the first entry alone.
        consider(*resources.First, InStockHas(inStock, resources.First->GoodAmount.GoodType, amount * shares));
    }
    if (resources.Second != nullptr) {
        // A second entry of the same good is already part of the sum tested above, so it counts as
        // covered and is not searched for twice.
        const bool covered =
            sameGood || InStockHas(inStock, resources.Second->GoodAmount.GoodType,
                                   uint64_t{resources.Second->GoodAmount.Amount} * shares);
        consider(*resources.Second, covered);
    }
    if (candidate == nullptr) return;

    const int32_t rank = GetReservationPriority(candidateAmount.GoodType);
    if (GetLogicPropertiesOrDefaults().GetLogResourceReservations()) {
        const Tw::CIDManager* types = GetEntityTypeIDManager();
        Tw::LogPrintf("Entity %d (%s) allocates good %s at entity %d (%s) to produce %s.\n", EntityID,
                      ProcessorNameOf(types, entity->EntityType), ProcessorGoodName(candidateAmount.GoodType),
                      static_cast<int32_t>(candidate->GetID()), ProcessorNameOf(types, candidate->EntityType),
                      ProcessorGoodName(workplace->GetProducedGood().GoodType));
    }
    IProviderStock* stock = GetProviderStock(*candidate);
    // The provider may refuse, for instance when it offers no such stock. Nothing has been stored
    // in the worker by then, so a later call can simply start again.
    if (stock == nullptr ||
        !stock->ProviderReserve(static_cast<uint32_t>(EntityID), candidateAmount, rank, kProcessorReservationCancelled)) {
        return;
    }
    // These fields are set before the task list starts, because its tasks read them:
    // SwitchTaskListForProvider finds the provider through ResourceProviderEntityID.
    ResourceProviderEntityID = candidate->GetID();
    ReservationPriority = rank;
    SearchingResource = candidateAmount;
    CEntityManager* manager = GetEntityManager();
    // The player's own storehouse has a separate fetch list; any other provider gets the common
    // one.
    const bool keep = manager != nullptr && manager->GetStoreHouseID(entity->PlayerID) == candidate->GetID();
    entity->SetTaskList(keep ? props->FetchGoodFromKeepTL : props->FetchGoodTL, true, true);
}

void CProcessorBehavior::HandleTaskPutResourceToInStock(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsSelectCarryingHand*>(&task);
    CBuilding* workplace = GetWorkplace();
    CStockBehavior* stock = workplace != nullptr ? GetInStockBehavior(*workplace) : nullptr;
    if (stock == nullptr) return;
    // Task arguments of another class, or none, mean the right hand.
    const uint32_t hand = arguments != nullptr && arguments->IsLeftHand ? kLeftHand : kRightHand;
    const CGoodAmount load = GetCarriedGood(hand);
    if (load.GoodType != 0 && load.Amount != 0) stock->AddGood(load, true, false, false);
    // The hand is emptied once there is a stock to put the load into. Without a stock the method
    // has already left, and the worker keeps what he carries.
    ClearCarriedGood(hand, false);
}

void CProcessorBehavior::HandleTaskAddProducedGoodToOutStock(CTaskArgs& /*task*/) {
    CBuilding* workplace = GetWorkplace();
    CStockBehavior* stock = workplace != nullptr ? GetOutStockBehavior(*workplace) : nullptr;
    if (stock == nullptr) return;
    const CGoodAmount produced = workplace->GetProducedGood();
    // The counter goes up by one, while the workplace is told the amount: a product with amount 3
    // gives 1 here and 3 in AddProduction.
    ++ProducedGoods;
    stock->AddGood(produced, true, false, false);
    workplace->AddProduction(produced.GoodType, produced.Amount);
}

void CProcessorBehavior::HandleTaskCarryProducedGood(CTaskArgs& /*task*/) {
    // The product replaces whatever the right hand held. The stocks are not touched, so this task
    // neither takes the product from the out-stock nor adds it there.
    if (const CBuilding* workplace = GetWorkplace()) SetCarriedGood(workplace->GetProducedGood(), kRightHand);
}

void CProcessorBehavior::HandleTaskRemoveNeededGoodsFromInStock(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    CStockBehavior* stock = workplace != nullptr ? GetInStockBehavior(*workplace) : nullptr;
    if (entity == nullptr || stock == nullptr) return;
    // The claim ends here because the goods are about to be taken. Left in place, it would hold
    // back a share for goods that are already used up.
    DetachAllOfType(*entity, ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION);
    const SProcessorResources resources = ResourcesOf(*workplace);
    const bool sameGood = resources.First != nullptr && resources.Second != nullptr &&
                          resources.First->GoodAmount.GoodType == resources.Second->GoodAmount.GoodType;
    // The worker's own need is tested without the shares of others, since his turn to take has
    // come. The test is still needed, as the goods may have gone since he reserved them.
    bool available = true;
    if (resources.First != nullptr) {
        uint64_t amount = resources.First->GoodAmount.Amount;
        if (sameGood) amount += resources.Second->GoodAmount.Amount;
        available = InStockHas(stock, resources.First->GoodAmount.GoodType, amount);
    }
    if (available && resources.Second != nullptr && !sameGood) {
        available = stock->HasAvailableAmount(resources.Second->GoodAmount);
    }
    // Both resources are tested before either is removed, so a production never takes half its
    // goods: if the second is short, the first stays in stock and the worker goes back to the
    // framework.
    if (!available) {
        ReturnToFramework();
        return;
    }
    // Two entries of one good are removed one after the other: 2 and then 3 take the 5 that were
    // tested as a sum.
    if (resources.First != nullptr) stock->RemoveGood(resources.First->GoodAmount, false);
    if (resources.Second != nullptr) stock->RemoveGood(resources.Second->GoodAmount, false);
}

void CProcessorBehavior::HandleTaskStartWorkIfSomethingToDo(CTaskArgs& /*task*/) {
    CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr) return;
    // The reasons have an order: a stopped building comes before missing resources, and these
    // before a full out-stock. So the full stock is reported only when the worker could otherwise
    // begin.
    int32_t reason = kIdleReasonBuildingStopped;
    if (!workplace->IsBuildingStopped()) {
        // The answer is kept because it serves twice, for the decision to start and for the choice
        // of the idle reason.
        const bool atHand = AreResourcesAtHand();
        if (atHand && HasOutStockRoom()) {
            StartWork();
            return;
        }
        reason = atHand ? kIdleReasonOutstockFull : kIdleReasonNoResource;
    }
    HandToHistory(reason);
}

void CProcessorBehavior::HandleTaskIdleIfNothingToDo(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    const bool atHand = AreResourcesAtHand();
    // With work to do the current task list simply goes on; StartWork is left to the other task.
    if (atHand && HasOutStockRoom()) return;
    // The reason is handed over before the list changes, so that it is already in the history when
    // the idle tasks begin.
    HandToHistory(atHand ? kIdleReasonOutstockFull : kIdleReasonNoResource);
    CEntity* entity = GetEntity();
    if (entity != nullptr && arguments != nullptr && arguments->TaskList != 0) {
        entity->SetTaskList(arguments->TaskList, true, true);
    }
}

void CProcessorBehavior::HandleTaskPushProduceOnTaskHistory(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    CTaskHistory* history = entity != nullptr ? entity->GetBehavior<CTaskHistory>() : nullptr;
    if (history == nullptr || workplace == nullptr) return;
    STaskHistoryEntry entry;
    // This entry is what HasOutStockRoom of the colleagues looks for. While it is the newest one,
    // they keep room for this worker's product.
    entry.TaskType = kTaskTypeProduce;
    entry.GoodType = workplace->GetProducedGood().GoodType;
    entry.Amount = static_cast<int32_t>(workplace->GetProducedGood().Amount);
    history->AddEntry(entry, true);
}

// Chooses a list by the class of the provider stored when the fetch began. A provider that is
// gone, or of another class, leaves the current list running, so several such tasks can stand in
// one list and at most the fitting one switches.
template <class Provider>
void CProcessorBehavior::SwitchTaskListForProvider(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    CEntity* entity = GetEntity();
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0) return;
    if (dynamic_cast<Provider*>(GetEntityIfValid(ResourceProviderEntityID)) != nullptr) {
        entity->SetTaskList(arguments->TaskList, true, true);
    }
}

void CProcessorBehavior::HandleTaskSwitchToCisternSpecificTaskList(CTaskArgs& task) {
    SwitchTaskListForProvider<CWaterReservoir>(task);
}

void CProcessorBehavior::HandleTaskSwitchToWellSpecificTaskList(CTaskArgs& task) {
    // The class tested for is CMarketplace: a provider of that class selects the list, and no
    // other property of it is looked at.
    SwitchTaskListForProvider<CMarketplace>(task);
}

}  // namespace EGL
