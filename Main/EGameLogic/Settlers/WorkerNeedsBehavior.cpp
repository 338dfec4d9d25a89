/*
 * Decides when a settler with a workplace breaks off to see to a need, when it idles because a
 * need is critical, and what players and scripts learn of strikes and missing goods. Task lists
 * drive it: handlers bound in AttachToEntity read the need behaviours and the workplace's
 * inhabitant data, then often force another list. CheckNeeds starts needs and may hand one to the
 * idle spouse, which runs this same class. It shares CanProducedNeededGoodState with IdleIfUnfit,
 * so a worker whose own building makes the good can produce first. NeedCausingIdleState links
 * idling and strikes and must outlast the strike.
 */
#include "EGameLogic/Settlers/WorkerNeedsBehavior.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CWorkerNeedsBehaviorProps, EGL::CWorkerNeedsBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWorkerNeedsBehavior, EGL::CWorkerNeedsBehavior::kClassId);

namespace EGL {

namespace {

using WorkerNeedNumbers = CBuildingInhabitantAspect;
constexpr uint32_t kWorkerNeedsOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kWorkerNeedsInitComplete = 0x20115;
constexpr uint32_t kWorkplaceLinkBroken = 0x13002;
// The settler's own queries: a cart driver's, the workplace's.
constexpr uint32_t kCartQuery = 0x13015;
constexpr uint32_t kWorkQuery = 0x1300D;
constexpr uint32_t kWorkerNeedsWalkTo = 0x20003;
// Task history kind of a delivery to the storehouse.
constexpr uint32_t kDeliverResourceKind = 13;
// A fifth of a full circle in radians, matching the five slots of IdleSlotOf: slot 2, for example,
// lies at about 2.513.
constexpr float kIdleSlotAngle = 1.2566371f;
// Half the side of a square around the idle point; a settler already inside it isn't sent walking.
constexpr float kIdleReach = 500.0f;
// Serves both as the search radius for a free spot and as the smaller distance below which the
// final walk isn't worth making.
constexpr float kIdleFreeRadius = 100.0f;
// Marks that no produced count has been noted yet, so the next CheckNeeds that could wait for own
// production notes one.
constexpr int32_t kNoProducedState = -1;
// Differs from kNoProducedState and from a produced count, so CheckNeeds passes both of its
// waiting returns and goes on to start needs.
constexpr int32_t kProducedThisTurn = -2;
CStaticEntityTypeID s_TheatreType("B_Theatre");

using CSettlerBoolQuery = CEventGetValue<bool, 1709081367u>;

// The need's fetching and bringing attachment types (0: none).
int32_t FetchingOf(int32_t need) {
    // Entertainment has no entry because no good is fetched for it; IdleIfUnfit deals with it
    // before asking here.
    switch (need) {
        case WorkerNeedNumbers::NeedNutrition: return 52;
        case WorkerNeedNumbers::NeedHygiene: return 54;
        case WorkerNeedNumbers::NeedClothes: return 53;
        case WorkerNeedNumbers::NeedMedicine: return 153;
        default: return 0;
    }
}

int32_t BringingOf(int32_t need) {
    switch (need) {
        case WorkerNeedNumbers::NeedNutrition: return 94;
        case WorkerNeedNumbers::NeedHygiene: return 95;
        case WorkerNeedNumbers::NeedClothes: return 96;
        case WorkerNeedNumbers::NeedMedicine: return 154;
        default: return 0;
    }
}

// The need's place around the marketplace.
int32_t IdleSlotOf(int32_t need) {
    // Each need gets a slot of its own, which spreads the waiting settlers by what they lack.
    // Numbers without a slot give -1, and GetIdlePosition then fails.
    switch (need) {
        case WorkerNeedNumbers::NeedNutrition: return 0;
        case WorkerNeedNumbers::NeedClothes: return 1;
        case WorkerNeedNumbers::NeedEntertainment: return 2;
        case WorkerNeedNumbers::NeedMedicine: return 3;
        case WorkerNeedNumbers::NeedHygiene: return 4;
        default: return -1;
    }
}

// Asks by sending the event to the settler itself; its handlers leave their answer in the event,
// which is read back afterwards.
bool AnswersTrue(CEntity& entity, uint32_t query) {
    CSettlerBoolQuery ask(query);
    entity.HandleEvent(ask);
    return ask.Result;
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

void CWorkerNeedsBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CWorkerNeedsBehaviorProps, CBehaviorProps>(serializer, this);
}

void CWorkerNeedsBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all instances, which works because it holds offsets
    // into the class and no object address.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using W = CWorkerNeedsBehavior;
        Tw::InitMemberDescBaseClass<W, CBehavior>(b.Next(), nullptr, 0);
        // A new integer field that has to be serialized needs a row here, and a flag one in the
        // list below.
        const std::pair<uint32_t, const char*> ints[] = {
            {TW_MEMBER_OFFSET(W, NeedCausingIdleState), "NeedCausingIdleState"},
            {TW_MEMBER_OFFSET(W, FulfilledNeeds), "FulfilledNeeds"},
            {TW_MEMBER_OFFSET(W, CanProducedNeededGoodState), "CanProducedNeededGoodState"},
            {TW_MEMBER_OFFSET(W, LastTurnAttemptedToProducedNeededGood), "LastTurnAttemptedToProducedNeededGood"},
            {TW_MEMBER_OFFSET(W, StartedStrikingTurn), "StartedStrikingTurn"},
            {TW_MEMBER_OFFSET(W, StoppedStrikingTurn), "StoppedStrikingTurn"},
        };
        for (const auto& [offset, name] : ints) Tw::InitMemberDescInt32(b.Next(), offset, name, kWorkerNeedsOptional);
        const std::pair<uint32_t, const char*> flags[] = {
            {TW_MEMBER_OFFSET(W, HandleCriticalOnly), "HandleCriticalOnly"},
            {TW_MEMBER_OFFSET(W, IsStriking), "IsStriking"},
            {TW_MEMBER_OFFSET(W, InhabitantIsDeliveringGoodsToStoreHouse), "InhabitantIsDeliveringGoodsToStoreHouse"},
        };
        for (const auto& [offset, name] : flags) Tw::InitMemberDescBool(b.Next(), offset, name, kWorkerNeedsOptional);
    });
    table.Serialize(serializer, this);
}

void CWorkerNeedsBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using W = CWorkerNeedsBehavior;
    entity->AddEventHandler(kWorkerNeedsInitComplete, NewHandler<Tw::CEvent>(this, &W::HandleEventInitComplete));
    entity->AddEventHandler(kWorkplaceLinkBroken, NewHandler<Tw::CEvent>(this, &W::HandleEventWorkplaceLost));
    // The handlers are grouped by parameter type, because one array can hold only one type of
    // member pointer. The two tasks that carry a pair of task lists are bound singly for that
    // reason.
    const std::pair<uint32_t, void (W::*)(CTaskArgs&)> plain[] = {
        {TASK_RESET_FULFILLED_NEEDS, &W::HandleTaskResetFulfilledNeeds},
        {TASK_CHECK_NEEDS, &W::HandleTaskCheckNeeds},
        {TASK_GO_TO_IDLE_POSITION, &W::HandleTaskGoToIdlePosition},
        {TASK_FORWARD_IDLE_STATE, &W::HandleTaskForwardIdleState},
        {TASK_SET_STRIKE_STATE, &W::HandleTaskSetStrikeState},
        {TASK_FORWARD_MISSING_GOODS_NEEDS, &W::HandleTaskForwardMissingGoods},
    };
    for (const auto& [task, handler] : plain) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    entity->AddTaskHandler(TASK_IDLE_IF_NOT_FIT_FOR_WORK, NewHandler<CTaskArgs>(this, &W::HandleTaskIdleIfNotFitForWork));
    entity->AddTaskHandler(TASK_IDLE_IF_UNFIT, NewHandler<CTaskArgs>(this, &W::HandleTaskIdleIfUnfit));
    const std::pair<uint32_t, void (W::*)(CTaskArgsExecuteOnAbort&)> onAbort[] = {
        {TASK_CLEAR_FORWARDED_IDLE_STATE, &W::HandleTaskClearIdleState},
        {TASK_CLEAR_STRIKE_STATE, &W::HandleTaskClearStrikeState},
        {TASK_CLEAR_FORWARDED_MISSING_GOODS_NEEDS, &W::HandleTaskClearMissingGoods},
    };
    for (const auto& [task, handler] : onAbort) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
}

void CWorkerNeedsBehavior::OnEntityRemoved(bool final) {
    // Ending the strike takes the settler's id out of the player's striker list. On final removal
    // the list is left as it is.
    if (!final) SetStriking(false);
}

void CWorkerNeedsBehavior::HandleEventInitComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // Workplace, carried goods and the spouse test all come from the civil unit behaviour, so a
    // settler without one is deleted.
    if (entity != nullptr && GetCivilUnit() == nullptr) entity->Delete(false);
}

void CWorkerNeedsBehavior::HandleEventWorkplaceLost(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Drops the fetching attachments that FetchingOf lists, and also 55, which has no entry there.
    // Without this, the lost building would go on counting the settler as fetching for it.
    for (const int32_t type : {52, 54, 53, 55, 153}) {
        if (const uint32_t building = entity->GetAttachedEntityOfType(type)) entity->DetachEntity(type, building, false);
    }
}

// ---- look-ups ---------------------------------------------------------------------------------

CCivilUnitBehavior* CWorkerNeedsBehavior::GetCivilUnit() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetBehavior<CCivilUnitBehavior>() : nullptr;
}

// The building meant here is the workplace, not a residence. One that has been removed gives null,
// which callers take as having nothing to do.
CBuilding* CWorkerNeedsBehavior::GetBuilding() const {
    const CCivilUnitBehavior* civil = GetCivilUnit();
    CBuilding* building = civil != nullptr ? civil->GetAttachedBuilding(civil->GetWorkplaceAttachmentType()) : nullptr;
    return building != nullptr && !building->IsRemoved() ? building : nullptr;
}

CBuildingInhabitantAspect* CWorkerNeedsBehavior::GetInhabitants() const {
    CBuilding* building = GetBuilding();
    return building != nullptr ? building->GetInhabitantAspect() : nullptr;
}

// The civil unit's sex decides the role: a female settler is handled as the spouse throughout this
// class, one without a civil unit as the worker.
bool CWorkerNeedsBehavior::IsSpouse() const {
    const CCivilUnitBehavior* civil = GetCivilUnit();
    return civil != nullptr && civil->IsFemale();
}

// Unknown numbers give null rather than failing, which lets QueueMissingGoods try a whole range of
// them.
CSettlerNeedBehavior* CWorkerNeedsBehavior::GetNeed(int32_t need) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    switch (need) {
        case WorkerNeedNumbers::NeedNutrition: return entity->GetBehavior<CSettlerNeedNutrition>();
        case WorkerNeedNumbers::NeedHygiene: return entity->GetBehavior<CSettlerNeedHygiene>();
        case WorkerNeedNumbers::NeedEntertainment: return entity->GetBehavior<CSettlerNeedEntertainment>();
        case WorkerNeedNumbers::NeedClothes: return entity->GetBehavior<CSettlerNeedClothing>();
        case WorkerNeedNumbers::NeedMedicine: return entity->GetBehavior<CSettlerNeedMedicine>();
        default: return nullptr;
    }
}

// ---- fitness ------------------------------------------------------------------------------------

bool CWorkerNeedsBehavior::IsWorkerIll() const {
    // Illness is critical medicine need in a settler that has a workplace. Unlike
    // IsNeedCriticalAndActive, this doesn't ask whether the need is active.
    CSettlerNeedBehavior* medicine = GetNeed(WorkerNeedNumbers::NeedMedicine);
    return medicine != nullptr && GetBuilding() != nullptr && medicine->IsCritical();
}

bool CWorkerNeedsBehavior::IsNeedCriticalAndActive(int32_t need) const {
    CSettlerNeedBehavior* behavior = GetNeed(need);
    return behavior != nullptr && behavior->IsNeedActive() && behavior->IsCritical();
}

bool CWorkerNeedsBehavior::IsWorkerUnfit() const {
    // The first four needs are asked of the building's inhabitant data, and only illness of the
    // settler itself. A worker can therefore be unfit although none of its own needs is critical.
    const CBuildingInhabitantAspect* inhabitants = GetInhabitants();
    if (inhabitants == nullptr) return false;
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment, WorkerNeedNumbers::NeedClothes}) {
        if (inhabitants->IsNeedCritical(need)) return true;
    }
    return IsWorkerIll();
}

// Names the one need that idling is blamed on, in fixed order with illness first: a settler both
// hungry and bored idles for nutrition. The result is 0 when the worker is fit, and also when it
// is unfit only by the building's data.
int32_t CWorkerNeedsBehavior::GetNeedCausingIdleness() const {
    if (!IsWorkerUnfit()) return 0;
    if (IsWorkerIll()) return WorkerNeedNumbers::NeedMedicine;
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedClothes, WorkerNeedNumbers::NeedEntertainment}) {
        if (IsNeedCriticalAndActive(need)) return need;
    }
    return 0;
}

bool CWorkerNeedsBehavior::IsNeedGoodBeingBrought() const {
    CBuilding* building = GetBuilding();
    if (building == nullptr || building->GetInhabitantAspect() == nullptr) return false;
    const int32_t need = GetNeedCausingIdleness();
    // Without a need to wait for, the answer is true, so the settler takes its ordinary idle walk
    // if it gets this far.
    if (need == 0 || need > WorkerNeedNumbers::NeedMedicine) return true;
    const int32_t bringing = BringingOf(need);
    // Entertainment has no bringing type and so always ends as false here.
    return bringing != 0 && building->ObserverEntities.Count(bringing) != 0;
}

// Tells whether working on could cure the need, because the workplace belongs to the category that
// provides for it. Theatres and spouses are ruled out beforehand.
bool CWorkerNeedsBehavior::CanOwnBuildingProduceNeededGood(int32_t need) const {
    CBuilding* building = GetBuilding();
    CSettlerNeedBehavior* behavior = GetNeed(need);
    if (building == nullptr || building->EntityType == s_TheatreType.GetID() || IsSpouse() || behavior == nullptr) {
        return false;
    }
    const auto* props = dynamic_cast<const CSettlerNeedBehaviorProps*>(behavior->GetProps());
    if (props == nullptr) return false;
    // The critical provider category wins and the attention category is only a fallback. A
    // workplace that matches just the attention category doesn't count when a critical one is set.
    const uint32_t category =
        props->CriticalProviderCategory != 0 ? props->CriticalProviderCategory : props->AttentionProviderCategory;
    const CEntityProps* typeProps = building->GetTypeProps();
    return category != 0 && typeProps != nullptr && typeProps->HasCategory(category);
}

// Looks only at the settler's own active needs and not at the building's data, so it can differ
// from IsWorkerUnfit in both directions.
bool CWorkerNeedsBehavior::NeedsAttention() const {
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment, WorkerNeedNumbers::NeedClothes,
                               WorkerNeedNumbers::NeedMedicine}) {
        CSettlerNeedBehavior* behavior = GetNeed(need);
        if (behavior != nullptr && behavior->IsNeedActive() && behavior->NeedsAttention()) return true;
    }
    return false;
}

bool CWorkerNeedsBehavior::IsStarving() const { return IsNeedCriticalAndActive(WorkerNeedNumbers::NeedNutrition); }

bool CWorkerNeedsBehavior::IsBored() const { return IsNeedCriticalAndActive(WorkerNeedNumbers::NeedEntertainment); }

// ---- starting needs -----------------------------------------------------------------------------

bool CWorkerNeedsBehavior::TryToStartNeed(CBuilding& building, int32_t now, int32_t need, bool criticalOnly,
                                          bool force) {
    // Returns true when the need is dealt with or deliberately put off, and false when the caller
    // may try the next one. True therefore doesn't prove that a task list was started.
    CEntity* entity = GetEntity();
    CBuildingInhabitantAspect* inhabitants = building.GetInhabitantAspect();
    // Holds back a need that the building checked no more than kNeedCheckTurns turns ago; it
    // becomes due on the turn after that span.
    if (entity == nullptr || inhabitants == nullptr || now - inhabitants->GetNeedCheckedTurn(need) <= kNeedCheckTurns) {
        return false;
    }
    CSettlerNeedBehavior* behavior = GetNeed(need);
    const CCivilUnitBehavior* civil = GetCivilUnit();
    const auto* props = behavior != nullptr ? dynamic_cast<const CSettlerNeedBehaviorProps*>(behavior->GetProps())
                                            : nullptr;
    // props can be set only when behavior is, so this one test also guards the uses of behavior
    // below.
    if (props == nullptr || !behavior->IsNeedActive()) return false;
    // A settler with something in its right hand first has to get rid of it.
    if (civil != nullptr && civil->GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount != 0) return false;
    const bool critical = behavior->IsCritical();
    // Besides being urgent enough, the need must still have hope: with a limit of 3, a settler
    // disappointed 3 times stops trying.
    if ((criticalOnly && !critical) || !behavior->NeedsAttention() ||
        behavior->TimesDisappointed >= props->MaxTimesDisappointed) {
        return false;
    }
    // Unless forced, the settler stays when a fellow is out delivering or a free spouse has been
    // asked to go. Both cases still return true, which ends the caller's search.
    if (force || (!InhabitantIsDeliveringGoodsToStoreHouse && !DelegateToSpouse(building, now, need, criticalOnly))) {
        // While this is 1 or more, CheckNeeds starts nothing further, until the reset task sets it
        // to 0.
        ++FulfilledNeeds;
        // A critical need without a list of its own falls back to the ordinary one.
        const uint32_t list = critical && props->CriticalTaskList != 0 ? props->CriticalTaskList : props->NeedTaskList;
        if (list != 0) entity->SetTaskList(list, true, true);
    }
    return true;
}

bool CWorkerNeedsBehavior::DelegateToSpouse(CBuilding& building, int32_t now, int32_t need, bool criticalOnly) {
    // Ends the recursion: the spouse runs TryToStartNeed too and would otherwise try to delegate
    // to itself.
    if (IsSpouse()) return false;
    // Only a spouse that is idling is found here, since ForwardIdleState makes this attachment and
    // ClearIdleState removes it.
    const uint32_t id = CAttachablePart::GetAttachedEntityOfType(building.ObserverEntities, ATTACHMENT_IDLE_SPOUSE);
    CEntity* spouse = id != 0 ? GetEntityIfValid(id) : nullptr;
    if (spouse == nullptr || spouse->IsRemoved() || spouse->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER) != 0) {
        return false;
    }
    auto* needs = spouse->GetBehavior<CWorkerNeedsBehavior>();
    if (needs == nullptr) return false;
    // The spouse judges its own need and may decline. The result is dropped on purpose of the
    // contract: true means that a free spouse was asked, and the worker then stays at its place.
    needs->TryToStartNeed(building, now, need, criticalOnly, false);
    return true;
}

// Starts at most one need per call. Critical ones come first, for everyone; ordinary ones follow
// only if nothing keeps the settler at work.
void CWorkerNeedsBehavior::CheckNeeds() {
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuilding();
    CCivilUnitBehavior* civil = GetCivilUnit();
    if (entity == nullptr || building == nullptr) return;
    if (AnswersTrue(*entity, kCartQuery)) return;
    // If the workplace can make the missing good, the worker carries on until something has been
    // produced. With a count of 7, the first call notes 7 and returns, later calls return while it
    // is still 7, and at 8 the search for a provider goes ahead.
    if (IsWorkerUnfit() && CanOwnBuildingProduceNeededGood(GetNeedCausingIdleness())) {
        const int32_t produced = civil != nullptr ? civil->GetProducedGoodsCount() : 0;
        if (CanProducedNeededGoodState == kNoProducedState) {
            CanProducedNeededGoodState = produced;
            return;
        }
        if (produced == CanProducedNeededGoodState) return;
    }
    CanProducedNeededGoodState = kNoProducedState;
    // Cleared before the critical pass, so that a fellow's delivery seen in an earlier call can't
    // hold back a critical need.
    InhabitantIsDeliveringGoodsToStoreHouse = false;
    if (FulfilledNeeds >= 1) return;
    const int32_t now = GetLogicTurn();
    // An ill settler stops here even if its medicine need couldn't be started; no other need is
    // tried while it is ill.
    if (TryToStartNeed(*building, now, WorkerNeedNumbers::NeedMedicine, true, false) || IsWorkerIll()) return;
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedClothes, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment}) {
        if (TryToStartNeed(*building, now, need, true, false)) return;
    }
    // A yes to this query lets only critical needs interrupt, as the ordinary ones are all tried
    // below this line.
    if (AnswersTrue(*entity, kWorkQuery)) return;
    // A spouse goes for ordinary needs with force, which bypasses the delivery flag and the
    // delegation.
    if (IsSpouse()) {
        for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedClothes, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment}) {
            if (TryToStartNeed(*building, now, need, false, true)) return;
        }
        return;
    }
    // Works once: it suppresses ordinary needs for a single call and is then cleared. Critical
    // needs have been tried by now and are not affected.
    if (HandleCriticalOnly) {
        HandleCriticalOnly = false;
        return;
    }
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment, WorkerNeedNumbers::NeedClothes,
                               WorkerNeedNumbers::NeedMedicine}) {
        // A critical need that could not be started above still keeps the settler from leaving for
        // an ordinary one.
        if (IsNeedCriticalAndActive(need)) return;
    }
    std::vector<int32_t> fellows;
    CAttachablePart::CollectAttachedIDs(building->ObserverEntities, ATTACHMENT_WORKER_WORKPLACE, fellows);
    for (const int32_t id : fellows) {
        // The settler's own id is among the workplace's workers and is skipped, so its own
        // delivery doesn't count.
        CEntity* fellow = static_cast<uint32_t>(id) != entity->GetID() ? GetEntityIfValid(static_cast<uint32_t>(id))
                                                                       : nullptr;
        const CTaskHistory* history = fellow != nullptr ? fellow->GetBehavior<CTaskHistory>() : nullptr;
        if (history != nullptr && history->GetEntry(0).TaskType == kDeliverResourceKind) {
            // Makes the calls below put off the first need that wants attention instead of
            // starting it, so the workplace isn't left by both workers at once.
            InhabitantIsDeliveringGoodsToStoreHouse = true;
            break;
        }
    }
    for (const int32_t need : {WorkerNeedNumbers::NeedNutrition, WorkerNeedNumbers::NeedClothes, WorkerNeedNumbers::NeedHygiene, WorkerNeedNumbers::NeedEntertainment}) {
        if (TryToStartNeed(*building, now, need, false, false)) return;
    }
}

// Opens the way for CheckNeeds again, which starts nothing while the counter is above 0.
void CWorkerNeedsBehavior::HandleTaskResetFulfilledNeeds(CTaskArgs& /*task*/) { FulfilledNeeds = 0; }

void CWorkerNeedsBehavior::HandleTaskCheckNeeds(CTaskArgs& /*task*/) { CheckNeeds(); }

// ---- idling while unfit ---------------------------------------------------------------------------

void CWorkerNeedsBehavior::IdleIfUnfit(CTaskArgs2TaskListIDs& task, bool allowOwnProduction) {
    // Sends an unfit worker to the task's first list, to idle, or to its second when the good is
    // already being fetched or brought. The two tasks differ only in whether own production may
    // keep the worker going.
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuilding();
    if (entity == nullptr || building == nullptr || building->GetInhabitantAspect() == nullptr || !IsWorkerUnfit()) {
        return;
    }
    const int32_t need = GetNeedCausingIdleness();
    const int32_t now = GetLogicTurn();
    if (allowOwnProduction) {
        if (CanOwnBuildingProduceNeededGood(need)) {
            // The worker isn't made to idle, as it may cure the need by working. The turn is kept
            // so that the other task can tell whether this happened just now.
            LastTurnAttemptedToProducedNeededGood = now;
            return;
        }
    } else {
        // If production was attempted at turn 500 and this task runs at turn 500 too, the attempt
        // led nowhere, and the marker lets CheckNeeds look for a provider at once. At turn 501 the
        // state is merely reset and CheckNeeds begins counting again.
        CanProducedNeededGoodState = now == LastTurnAttemptedToProducedNeededGood ? kProducedThisTurn : kNoProducedState;
    }
    CTaskHistory* history = entity->GetBehavior<CTaskHistory>();
    if (need == WorkerNeedNumbers::NeedEntertainment) {
        if (history != nullptr) history->UpcomingIdleReason = 10;
        entity->SetTaskList(task.TaskList1, true, true);
        return;
    }
    const int32_t fetching = FetchingOf(need);
    // Also reached with need 0, when the worker is unfit only by the building's data; it then
    // doesn't idle.
    if (fetching == 0) return;
    // Either attachment on the workplace counts, whoever made it, so one settler's errand changes
    // the waiting of its fellows as well.
    if (building->ObserverEntities.Count(fetching) != 0 || building->ObserverEntities.Count(BringingOf(need)) != 0) {
        entity->SetTaskList(task.TaskList2, true, true);
        return;
    }
    const CSettlerNeedBehavior* behavior = GetNeed(need);
    if (history != nullptr && behavior != nullptr) history->UpcomingIdleReason = behavior->GetIdleReason();
    entity->SetTaskList(task.TaskList1, true, true);
}

void CWorkerNeedsBehavior::HandleTaskIdleIfNotFitForWork(CTaskArgs2TaskListIDs& task) { IdleIfUnfit(task, true); }

void CWorkerNeedsBehavior::HandleTaskIdleIfUnfit(CTaskArgs2TaskListIDs& task) { IdleIfUnfit(task, false); }

bool CWorkerNeedsBehavior::GetIdlePosition(int32_t need, C2DVector& position) const {
    // Fails when the player has no marketplace or the need has no slot, and leaves position unset
    // in both cases.
    const CEntity* entity = GetEntity();
    CEntityManager* manager = GetEntityManager();
    const int32_t slot = IdleSlotOf(need);
    const uint32_t id = entity != nullptr && manager != nullptr ? manager->GetMarketplaceID(entity->PlayerID) : 0;
    CEntity* market = id != 0 ? GetEntityIfValid(id) : nullptr;
    const CBuilding* marketplace = market != nullptr ? market->CastToBuilding() : nullptr;
    if (marketplace == nullptr || slot < 0) return false;
    const float distance = marketplace->GetFootprintClearance();
    const float angle = static_cast<float>(slot) * kIdleSlotAngle;
    // The slots lie on a circle around the marketplace. With a clearance of 1000, slot 0 is offset
    // by (1000, 0) and slot 1 by about (309, 951).
    position = marketplace->GetPosition() + C2DVector(distance * std::cos(angle), distance * std::sin(angle));
    return true;
}

void CWorkerNeedsBehavior::HandleTaskGoToIdlePosition(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuilding();
    CCivilUnitBehavior* civil = GetCivilUnit();
    if (entity == nullptr || building == nullptr || building->GetInhabitantAspect() == nullptr) return;
    // Here -1 stands for a spouse or a fit worker, who take their ordinary idle walk. It is kept
    // apart from 0, an unfit worker with no critical need of its own, which has no slot and stays
    // where it is.
    const int32_t need = IsSpouse() || !IsWorkerUnfit() ? -1 : GetNeedCausingIdleness();
    // A worker whose good is on its way waits at its usual idle place instead of going to the
    // marketplace.
    const bool ownWalk = need < 0 || (need != WorkerNeedNumbers::NeedEntertainment && IdleSlotOf(need) >= 0 && IsNeedGoodBeingBrought());
    if (ownWalk) {
        if (civil != nullptr) civil->GoToIdlePosition();
        return;
    }
    C2DVector point;
    if (!GetIdlePosition(need, point)) return;
    const C2DVector here = entity->GetPosition();
    // Measured on each axis and not as a true distance: a settler 400 off on both axes stays,
    // although it is some 566 away.
    if (std::fabs(here.X - point.X) <= kIdleReach && std::fabs(here.Y - point.Y) <= kIdleReach) return;
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        point = landscape->FindFreePositionNear(point, entity->GetID(), kIdleFreeRadius);
    }
    // Tested again because the free position may have moved the point close to where the settler
    // already stands.
    if (std::fabs(here.X - point.X) <= kIdleFreeRadius && std::fabs(here.Y - point.Y) <= kIdleFreeRadius) return;
    CEventPosition walk(kWorkerNeedsWalkTo, point);
    entity->HandleEvent(walk);
}

void CWorkerNeedsBehavior::HandleTaskForwardIdleState(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuilding();
    if (entity == nullptr || building == nullptr) return;
    const bool spouse = IsSpouse();
    // The spouse's attachment is what DelegateToSpouse searches for, so a spouse can be asked to
    // go only after this task has run.
    entity->AttachEntity(spouse ? ATTACHMENT_IDLE_SPOUSE : ATTACHMENT_IDLE_WORKER, building->GetID(), 0, 0);
    if (spouse) return;
    // Remembered so that clearing detaches the type attached here, even if another need has become
    // the most pressing by then.
    NeedCausingIdleState = GetNeedCausingIdleness();
    const CSettlerNeedBehavior* behavior = NeedCausingIdleState != 0 ? GetNeed(NeedCausingIdleState) : nullptr;
    if (behavior == nullptr) return;
    entity->AttachEntity(behavior->GetIdleAttachmentType(), building->GetID(), 0, 0);
    if (CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) history->UpcomingIdleReason = behavior->GetIdleReason();
}

// Undoes ForwardIdleState. The attachments are looked up from the settler and not from its
// workplace, so this works even after the workplace is gone.
void CWorkerNeedsBehavior::HandleTaskClearIdleState(CTaskArgsExecuteOnAbort& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const bool spouse = IsSpouse();
    const int32_t idle = spouse ? ATTACHMENT_IDLE_SPOUSE : ATTACHMENT_IDLE_WORKER;
    if (const uint32_t building = entity->GetAttachedEntityOfType(idle)) entity->DetachEntity(idle, building, false);
    if (spouse || NeedCausingIdleState == 0) return;
    if (const CSettlerNeedBehavior* behavior = GetNeed(NeedCausingIdleState)) {
        const int32_t type = behavior->GetIdleAttachmentType();
        if (const uint32_t building = entity->GetAttachedEntityOfType(type)) entity->DetachEntity(type, building, false);
    }
    // SetStriking finds its striker list through this value, so a strike has to be ended before
    // this line runs.
    NeedCausingIdleState = 0;
}

// ---- strikes ---------------------------------------------------------------------------------------

void CWorkerNeedsBehavior::SetStriking(bool striking) {
    // A repeated call changes nothing, which keeps the recorded turns at the moment of the real
    // change.
    if (IsStriking == striking) return;
    IsStriking = striking;
    CEntity* entity = GetEntity();
    IPlayersForEntities* players = GetEntityServices().Players;
    // Without a need there is no striker list to use, so only the flag changes and the turns stay
    // as they were.
    if (NeedCausingIdleState == 0 || entity == nullptr) return;
    CPlayerStatus* status = players != nullptr && players->PlayerExists(entity->PlayerID)
                                ? players->GetStatusOfPlayer(entity->PlayerID)
                                : nullptr;
    const auto need = static_cast<size_t>(NeedCausingIdleState);
    if (status != nullptr) {
        // The map is a vector indexed by need number and grows on demand: need 4 with a size of 3
        // makes it 5 long.
        if (status->NeedToStrikingWorkerIDsMap.size() <= need) status->NeedToStrikingWorkerIDsMap.resize(need + 1);
        std::vector<int32_t>& strikers = status->NeedToStrikingWorkerIDsMap[need];
        const auto found = std::find(strikers.begin(), strikers.end(), EntityID);
        if (striking && found == strikers.end()) {
            strikers.push_back(EntityID);
        } else if (!striking && found != strikers.end()) {
            // The last striker takes the leaver's place.
            *found = strikers.back();
            // If the leaver is itself the last entry, it has been copied onto itself and this
            // still removes it. The order of strikers isn't kept.
            strikers.pop_back();
        }
    }
    (striking ? StartedStrikingTurn : StoppedStrikingTurn) = GetLogicTurn();
}

void CWorkerNeedsBehavior::HandleTaskSetStrikeState(CTaskArgs& /*task*/) {
    const bool was = IsStriking;
    SetStriking(true);
    CEntity* entity = GetEntity();
    // Scripts hear of a striker once per strike. Equal turns mean that the strike was ended and
    // taken up again within one turn, or that no turn was recorded for lack of a need; neither is
    // reported as new.
    if (was || !IsStriking || entity == nullptr || StartedStrikingTurn == StoppedStrikingTurn) return;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_NewStriker", 1, entity->PlayerID, 0, 0, false);
    }
}

void CWorkerNeedsBehavior::HandleTaskClearStrikeState(CTaskArgsExecuteOnAbort& /*task*/) { SetStriking(false); }

// ---- missing goods ------------------------------------------------------------------------------------

void CWorkerNeedsBehavior::QueueMissingGoods(const char* callback) {
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (entity == nullptr || logic == nullptr) return;
    // Tries each number and lets GetNeed return null for those without a behaviour. A settler that
    // lacks goods for two needs thus causes two callbacks, each with its own category.
    for (int32_t need = 1; need <= 8; ++need) {
        const CSettlerNeedBehavior* behavior = GetNeed(need);
        if (behavior == nullptr || behavior->MissingGoodCategory == 0) continue;
        logic->CallScriptCallback(callback, 3, entity->PlayerID, static_cast<int32_t>(entity->GetID()),
                                  static_cast<int32_t>(behavior->MissingGoodCategory), true);
    }
}

void CWorkerNeedsBehavior::HandleTaskForwardMissingGoods(CTaskArgs& /*task*/) {
    QueueMissingGoods("GameCallback_Feedback_AddSettlerMissingNeedGood");
}

void CWorkerNeedsBehavior::HandleTaskClearMissingGoods(CTaskArgsExecuteOnAbort& /*task*/) {
    QueueMissingGoods("GameCallback_Feedback_RemoveSettlerMissingNeedGood");
}

}  // namespace EGL
