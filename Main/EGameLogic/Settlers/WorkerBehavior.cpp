/*
 * Runs a settler tied to a workplace or a construction site: it answers the tasks, events and
 * states of its entity and picks the task list to follow next. AttachToEntity puts the handler
 * tables on the entity, and control then arrives through those handlers and through ExecuteTurn. A
 * timed work step begins in StartWorkWaitUntil, which sets the rest time and the event list that
 * HandleStateWorkWaitUntil works through. Idle and missing-good reports go into the workplace's
 * inhabitant aspect, not into the worker. Handlers that end a job detach the worker first and then
 * call Leave.
 */
#include "EGameLogic/Settlers/WorkerBehavior.h"

#include <algorithm>
#include <climits>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

TW_REGISTER_CLASS(EGL::CWorkerBehaviorProps, EGL::CWorkerBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWorkerBehavior, EGL::CWorkerBehavior::kClassId);

namespace EGL {

namespace {

// Both member tables pass this flag for each of their own members; just the base class entries go
// without it.
constexpr uint32_t kWorkerOptional = Tw::SerializationFlagOptional;
// A stored worker with more wait-until events than this is refused.
constexpr uint32_t kMaxWorkWaitUntilEvents = 1024;
// Handed to GetLogicRandom16 with the draw in InitFromProperties. It is plain text, so renaming
// the method does not change it.
constexpr const char* kInitCaller =
    "void __thiscall EGL::CWorkerBehavior::InitFromProperties(class EGL::CBehaviorProps *)";
// Bit of MovingEntityFlags that holds the worker's fitness check back.
constexpr uint32_t kMovingFlagHoldsChecks = 0x400;
// Free squares for the sector answer are searched this far around the worker.
constexpr float kFreeSquareRadius = 100.0f;
// The idle reason the outer-rim report leaves for the next idle entry.
constexpr int32_t kIdleReasonNoSpaceInStoreHouse = 16;

CStaticTaskListID s_WorkerReturnConstructionMaterialTL("TL_WORKER_RETURN_CONSTRUCTION_MATERIAL");
CStaticTaskListID s_WorkerKnockDownTL("TL_WORKER_KNOCK_DOWN");
CStaticTaskListID s_WorkerConstructBuildingTL("TL_CONSTRUCT_BUILDING");
CStaticTaskListID s_WorkerWorkerLeaveTL("TL_WORKER_LEAVE");
CStaticTaskListID s_WorkerIdleUnfitTL("TL_WORKER_IDLE_UNFIT");
CStaticTaskListID s_WorkerIdleUnfitAtHomeTL("TL_WORKER_IDLE_UNFIT_AT_HOME");
CStaticTaskListID s_WorkerGoToWorkBuildingTL("TL_WORKER_GO_TO_WORK_BUILDING");

// Null when the entity has no needs behavior or when that behavior lacks the interface.
// CanGoToFestival and IsAtWorkPosition then treat the worker as fit, while ExecuteTurn leaves it
// alone.
const IWorkerNeedsConditions* WorkerNeedsOf(const CEntity& entity) {
    return dynamic_cast<const IWorkerNeedsConditions*>(entity.GetBehaviorByClass(kWorkerNeedsBehaviorClassId));
}

CPlayerStatus* WorkerStatusOf(const CEntity& entity) {
    IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr ? players->GetStatusOfPlayer(entity.PlayerID) : nullptr;
}

}  // namespace

// ---- props -------------------------------------------------------------

void CWorkerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all props objects, because it holds member offsets and
    // no values.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWorkerBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CCivilUnitBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DeliverResourceModel), kModelsIDManagerKey,
                                   "DeliverResourceModel", kWorkerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, WorkWaitTime), "WorkWaitTime", kWorkerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MilliSecondsToWaitForWorkAnimation),
                                "MilliSecondsToWaitForWorkAnimation", kWorkerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DeliverResourcesToWorkplaceTL),
                                   kTaskListsIDManagerKey, "DeliverResourcesToWorkplaceTL", kWorkerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DeliverResourcesToKeepWithCartTL),
                                   kTaskListsIDManagerKey, "DeliverResourcesToKeepWithCartTL", kWorkerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, WorkBuilding), kEntityTypesIDManagerKey,
                                   "WorkBuilding", kWorkerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, GoToWorkplaceTL), kTaskListsIDManagerKey,
                                   "GoToWorkplaceTL", kWorkerOptional);
    });
    table.Serialize(serializer, this);
}

// ---- registrations -------------------------------------------------------

const std::vector<CWorkerBehavior::STaskRegistration>& CWorkerBehavior::GetTaskRegistrations() {
    using W = CWorkerBehavior;
    // The lambda runs once, on the first call. The four Add functions append their rows behind the
    // ones listed here, and AttachToEntity later registers them in that order.
    static const std::vector<STaskRegistration> table = [] {
        std::vector<STaskRegistration> rows = {
            {TASK_INFORM_SPOUSE_WORK_WORKBUILDING, &W::HandleTaskNothing},
            {TASK_WORK_WAIT_UNTIL, &W::HandleTaskWorkWaitUntil},
            // The spouse animation at the workplace is the civil unit's; the
            // worker answers these tasks with it.
            {TASK_SET_SPOUSE_ANIM_AT_WORKPLACE, &W::HandleTaskSetSpouseAnimAtWorkplace},
            {TASK_STOP_SPOUSE_ANIM_AT_WORKPLACE, &W::HandleTaskStopSpouseAnimAtWorkplace},
        };
        AddConstructionTaskRegistrations(rows);
        AddProductionTaskRegistrations(rows);
        AddFamilyTaskRegistrations(rows);
        AddGeologistTaskRegistrations(rows);
        return rows;
    }();
    return table;
}

const std::vector<CWorkerBehavior::SEventRegistration>& CWorkerBehavior::GetEventRegistrations() {
    using W = CWorkerBehavior;
    // Two ids share HandleEventRestart, so a change to that handler affects both 0x2005D and
    // 0x2005E.
    static const std::vector<SEventRegistration> table = {
        {0x13002, &W::HandleEventRelease},
        {0x1300D, &W::HandleEventIsWorkplaceBurning},
        {0x1300E, &W::HandleEventCreateSpouse},
        {0x1300F, &W::HandleEventLetSpouseGo},
        {0x13010, &W::HandleEventSpouseGone},
        {0x1900D, &W::HandleEventGeologistObjectGone},
        {0x20023, &W::HandleEventSectorOfNearestFreeSquare},
        {0x2005D, &W::HandleEventRestart},
        {0x2005E, &W::HandleEventRestart},
        {0x2005F, &W::HandleEventStartFramework},
        {0x20067, &W::HandleEventFireDuringSermon},
        {0x20073, &W::HandleEventNothing},
        {0x20074, &W::HandleEventDropEverything},
        {0x20089, &W::HandleEventWeaponSlotReleased},
        {0x200AD, &W::HandleEventConstructionMaterialUsed},
        {0x20116, &W::HandleEventGoToConstructionSiteApproach},
        {0x2011B, &W::HandleEventConstructionSiteGone},
    };
    return table;
}

// This list holds just the states; the handler for each is chosen in AttachToEntity. A state added
// here without a branch there ends up with HandleStateCompanyArrival.
const std::vector<int32_t>& CWorkerBehavior::GetStateRegistrations() {
    static const std::vector<int32_t> states = {kStateSermon,
                                                kStatePayCollect,
                                                kStateCompanyDance,
                                                kStateCompanyConversation,
                                                kStateFreeConstructionSite,
                                                kStateWorkWaitUntil,
                                                kStateWeaponSlot};
    return states;
}

void CWorkerBehavior::AttachToEntity(uint32_t entityId) {
    // The civil unit first: a task the worker registers as well is then
    // answered by the worker.
    CCivilUnitBehavior::AttachToEntity(entityId);
    // Without an entity nothing of the worker's own is registered, and no error is raised.
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    for (const STaskRegistration& row : GetTaskRegistrations()) {
        entity->AddTaskHandler(row.TaskType, NewHandler<CTaskArgs>(this, row.Handler));
    }
    for (const SEventRegistration& row : GetEventRegistrations()) {
        entity->AddEventHandler(row.EventId, NewHandler<Tw::CEvent>(this, row.Handler));
    }
    for (int32_t state : GetStateRegistrations()) {
        // Each registered state has its handler; the last is states 37 and 38.
        auto function = state == kStateWorkWaitUntil        ? &CWorkerBehavior::HandleStateWorkWaitUntil
                        : state == kStateFreeConstructionSite ? &CWorkerBehavior::HandleStateFreeConstructionSite
                        : state == kStateWeaponSlot           ? &CWorkerBehavior::HandleStateWeaponSlot
                        : state == kStateSermon               ? &CWorkerBehavior::HandleStateSermon
                        : state == kStatePayCollect           ? &CWorkerBehavior::HandleStatePayCollect
                                                              : &CWorkerBehavior::HandleStateCompanyArrival;
        entity->SetStateHandler(state, new TStateHandler<CWorkerBehavior>(this, function));
    }
}

// ---- life cycle ----------------------------------------------------------

CWorkerBehavior::~CWorkerBehavior() { ClearWorkWaitUntilEvents(true); }

// Null when there are no props or when they are of another class, so callers have to test the
// result.
const CWorkerBehaviorProps* CWorkerBehavior::GetWorkerProps() const {
    return dynamic_cast<const CWorkerBehaviorProps*>(GetProps());
}

// Returns whether the worker may go on with these props. A misfit has its entity deleted here, so
// a caller that gets false must not set up anything more. An entity that is missing or already
// invalid also gives false, but without a delete.
bool CWorkerBehavior::CheckProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const auto* worker = dynamic_cast<const CWorkerBehaviorProps*>(props);
    bool fits = worker != nullptr && worker->FrameworkTaskList != 0;
    // The workplace is checked only when the props name one. A building type that is unknown or
    // takes no workers asks nothing further of the worker.
    if (fits && worker->WorkBuilding != 0) {
        const CEntitiesProps* types = GetEntityServices().EntitiesProps;
        const auto* building =
            dynamic_cast<const CBuildingProps*>(types != nullptr ? types->GetProps(worker->WorkBuilding) : nullptr);
        if (building != nullptr && building->MaxWorkers != 0) {
            // The general go-to-work list stands in when the props name none. The id is just
            // tested here and not stored, so the props keep their 0.
            const uint32_t goTo = worker->GoToWorkplaceTL != 0 ? worker->GoToWorkplaceTL : s_WorkerGoToWorkBuildingTL.GetID();
            fits = goTo != 0 && worker->WorkWaitTime >= 0;
        }
    }
    if (!fits) entity->Delete(false);
    return fits;
}

void CWorkerBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (!CheckProps(props)) return;
    // Drawn after the props check, so a refused worker takes no number from the logic random
    // source. The remainder spreads the first fitness checks over the interval: were the interval
    // 50, a draw of 1234 would give 34, and the first check would come at turn 34 + 50 + 1 = 85.
    const uint32_t drawn = GetLogicRandom16(kInitCaller).Step();
    LastTurnCheckedWhetherWorkCanContinue = static_cast<int32_t>(drawn % kFitnessCheckInterval);
}

// No new random offset is drawn here: the turn of the last check is among the serialized members,
// and a draw would overwrite the loaded value.
void CWorkerBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckProps(props);
}

// Gives the turn at which the interval test of ExecuteTurn next passes. That test is a strict
// less-than, hence the + 1: with a last check at 34 and an interval of 50 the answer is 85. Asked
// at turn 100, when 85 is already past, it answers 101.
int32_t CWorkerBehavior::GetIdleUntil(int32_t turn) const {
    const int64_t check = static_cast<int64_t>(LastTurnCheckedWhetherWorkCanContinue) + kFitnessCheckInterval + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(check, int64_t{turn} + 1, INT32_MAX));
}

void CWorkerBehavior::ExecuteTurn(int32_t turn) {
    // Summed in 64 bits, so a large stored turn cannot wrap round and let the check through on
    // every turn.
    if (!(static_cast<int64_t>(LastTurnCheckedWhetherWorkCanContinue) + kFitnessCheckInterval < turn)) return;
    // Stamped before the tests below, so a worker that is skipped for its flags or its task list
    // waits a full interval until the next look.
    LastTurnCheckedWhetherWorkCanContinue = turn;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const CMovingEntity* moving = entity->AsMovingEntity();
    const uint32_t flags = moving != nullptr ? moving->GetMovingEntityFlags() : 0;
    if ((flags & 0xFF) != 0 || (flags & kMovingFlagHoldsChecks) != 0) return;
    const STaskListItem* item = entity->GetCurrentTaskListItem();
    const uint32_t current = item != nullptr ? item->TaskListID : 0;
    // Just the two unfit idle lists are looked after here; a worker busy with anything else is not
    // interrupted. The test for 0 keeps a worker without a task list from matching a list id that
    // is itself 0.
    if (current == 0 || (current != s_WorkerIdleUnfitTL.GetID() && current != s_WorkerIdleUnfitAtHomeTL.GetID())) return;
    const IWorkerNeedsConditions* needs = WorkerNeedsOf(*entity);
    if (needs == nullptr) return;
    // A worker that is fit again starts over. One that is still unfit moves from the general idle
    // list to the one at home once its need can be met there; if it is already on the home list,
    // it stays on it.
    if (!needs->IsUnfit()) {
        Restart();
    } else if (current == s_WorkerIdleUnfitTL.GetID() && needs->CanMeetCriticalNeedAtHome()) {
        entity->SetTaskList(s_WorkerIdleUnfitAtHomeTL, true, false);
    }
}

// The flag does two jobs. When it is false, the worker gives up its place in the player's count;
// when it is true, the count stays as it is and the work events are told to forget their entity
// before they go.
void CWorkerBehavior::OnEntityRemoved(bool removed) {
    if (!removed && AddsToWorkerCount) SetAddsToWorkerCount(false);
    ClearWorkWaitUntilEvents(removed);
}

// ---- the worker's answers -------------------------------------------------

int32_t CWorkerBehavior::GetIdleAttachmentType() const { return ATTACHMENT_IDLE_WORKER; }

void CWorkerBehavior::ResetActivity() {
    // A building that still holds the worker for its knock-down lets it go.
    for (uint32_t guard = 0; guard < 64; ++guard) {
        // Looked up afresh on each pass, since each detach lets go of one building. The loop ends
        // when no valid building is found, and the limit of 64 passes ends it even if a detach
        // leaves the target in place.
        CBuilding* building = CEntity::CastEntityToBuilding(
            GetEntityIfValid(CBuilding::GetKnockDownTarget(static_cast<uint32_t>(EntityID))));
        if (building == nullptr) break;
        building->DetachKnockDownWorker(static_cast<uint32_t>(EntityID));
    }
    // The civil unit's reset, its idle history entry first.
    CCivilUnitBehavior::ResetActivity();
}

// A workplace type named in the worker's props takes precedence over the civil unit's answer.
uint32_t CWorkerBehavior::GetWorkplaceType() const {
    const CWorkerBehaviorProps* props = GetWorkerProps();
    if (props != nullptr && props->WorkBuilding != 0) return props->WorkBuilding;
    return CCivilUnitBehavior::GetWorkplaceType();
}

// The worker only adds refusals: leaving the settlement, having no workplace with an inhabitant
// aspect, carrying a good in either hand, or being unfit. If none applies, the civil unit still
// has the last word.
bool CWorkerBehavior::CanGoToFestival() const {
    if (IsLeavingSettlement) return false;
    const CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr || workplace->GetInhabitantAspect() == nullptr) return false;
    if (IsCarryingGood(kLeftHand, false) || IsCarryingGood(kRightHand, false)) return false;
    const CEntity* entity = GetEntity();
    const IWorkerNeedsConditions* needs = entity != nullptr ? WorkerNeedsOf(*entity) : nullptr;
    if (needs != nullptr && needs->IsUnfit()) return false;
    return CCivilUnitBehavior::CanGoToFestival();
}

// A worker with no workplace, no construction site to approach and no geologist object has nothing
// left to do and gets the leave list. Any one of the three is enough to keep the civil unit's
// framework list.
uint32_t CWorkerBehavior::GetFrameworkTaskList() const {
    CEntity* entity = GetEntity();
    if (entity != nullptr && GetWorkplace() == nullptr &&
        !entity->ObservesEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE) &&
        !entity->ObservesEntityOfType(ATTACHMENT_GEOLOGIST_OBJECT)) {
        return s_WorkerWorkerLeaveTL.GetID();
    }
    return CCivilUnitBehavior::GetFrameworkTaskList();
}

bool CWorkerBehavior::HasVariableCart() const {
    CEntity* entity = GetEntity();
    const auto* cart = entity != nullptr ? entity->GetBehavior<CWorkerVariableCartBehavior>() : nullptr;
    return cart != nullptr && cart->IsCartInUse();
}

// Fitness is asked first: an unfit worker does not count as being at work, even while attached to
// its idle position.
bool CWorkerBehavior::IsAtWorkPosition() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    if (const IWorkerNeedsConditions* needs = WorkerNeedsOf(*entity); needs != nullptr && needs->IsUnfit()) return false;
    return GetWorkplace() != nullptr && entity->ObservesEntityOfType(GetIdleAttachmentType());
}

// Without worker props this is 0, so a timed step that starts then has nothing left to wait for.
int32_t CWorkerBehavior::GetWorkWaitTime() const {
    const CWorkerBehaviorProps* props = GetWorkerProps();
    return props != nullptr ? props->WorkWaitTime : 0;
}

const char* CWorkerBehavior::GetAddMissingGoodCallbackName() const {
    return "GameCallback_Feedback_AddOuterRimWorkerMissingResourceGood";
}

const char* CWorkerBehavior::GetRemoveMissingGoodCallbackName() const {
    return "GameCallback_Feedback_RemoveOuterRimWorkerMissingResourceGood";
}

// Sends the good that MissingGoodType holds at the time of the call, and nothing at all when it is
// 0. The order therefore matters: the removal has to be reported before ClearMissingGoodType, or
// the script does not hear of it.
void CWorkerBehavior::QueueMissingGoodCallback(const char* name) {
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (MissingGoodType == 0 || entity == nullptr || logic == nullptr) return;
    logic->CallScriptCallback(name, 3, entity->PlayerID, EntityID, static_cast<int32_t>(MissingGoodType), true);
}

void CWorkerBehavior::FeedbackAddMissingGood() { QueueMissingGoodCallback(GetAddMissingGoodCallbackName()); }

void CWorkerBehavior::FeedbackRemoveMissingGood() { QueueMissingGoodCallback(GetRemoveMissingGoodCallbackName()); }

// The turn of the last search is kept on the building, so its workers share one permission per
// interval. Were the interval 10 and the last search at turn 100, a worker asking at 109 would be
// refused and one at 110 allowed; a second worker at 110 would be refused again. Without an
// inhabitant aspect the flag keeps its former value.
void CWorkerBehavior::UpdateAllowWorkRelatedSearch() {
    const CBuilding* workplace = GetWorkplace();
    CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    if (aspect == nullptr) return;
    AllowWorkRelatedSearch = false;
    const int32_t now = GetLogicTurn();
    if (static_cast<int64_t>(aspect->LastTurnSearchedWorkRelated) + kWorkRelatedSearchInterval <= now) {
        AllowWorkRelatedSearch = true;
        aspect->LastTurnSearchedWorkRelated = now;
    }
}

// The count changes only when the flag does, so repeated calls with the same value count a worker
// once. It is not lowered below 0. The flag is set even when no player status is found.
void CWorkerBehavior::SetAddsToWorkerCount(bool value) {
    CEntity* entity = GetEntity();
    CPlayerStatus* status = entity != nullptr ? WorkerStatusOf(*entity) : nullptr;
    if (status != nullptr) {
        if (AddsToWorkerCount && !value && status->Workers > 0) --status->Workers;
        if (!AddsToWorkerCount && value) status->IncreaseNumberOfWorkers();
    }
    AddsToWorkerCount = value;
}

// The aspect holds a single idle status, so a later report from another worker of the same
// building replaces this one. False means there was no place to write it.
bool CWorkerBehavior::WriteWorkerStatus(int32_t idleReason, uint32_t good) {
    const CBuilding* workplace = GetWorkplace();
    CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    if (aspect == nullptr) return false;
    aspect->IdleStatus.WorkerType = GetWorkerStatusType();
    aspect->IdleStatus.IdleReason = idleReason;
    aspect->IdleStatus.MissingGoodType = good;
    return true;
}

void CWorkerBehavior::SetMissingGoodType(uint32_t good, bool flag) {
    MissingGoodType = good;
    // A good of 0 gives reason 0 whatever the flag says; a real good gives 2 with the flag and 1
    // without it. The member above is set even when there is no workplace to take the report.
    WriteWorkerStatus(good == 0 ? 0 : flag ? 2 : 1, good);
}

void CWorkerBehavior::ClearMissingGoodType() { SetMissingGoodType(0, false); }

void CWorkerBehavior::ReportNoWork() {
    // The building gets reason 4 while the history below gets its own one. If the status could not
    // be written, the history is left alone as well.
    if (!WriteWorkerStatus(4, 0)) return;
    CEntity* entity = GetEntity();
    if (CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr) {
        history->UpcomingIdleReason = kIdleReasonNoSpaceInStoreHouse;
    }
}

void CWorkerBehavior::TakeOverKnockDown(CBuilding& building) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t workerId = entity->GetID();
    // A worker already attached to this building as its construction site turns to the knock-down
    // at once: it is attached, the knock-down starts in its name, and the task list follows.
    if (entity->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, building.GetID())) {
        building.AttachKnockDownWorker(workerId);
        building.StartKnockDown(workerId);
        entity->SetTaskList(s_WorkerKnockDownTL.GetID(), true, true);
        return;
    }
    building.AttachKnockDownWorker(workerId);
    // Any other worker is attached too, but takes back its construction material only if the
    // building has no upgrades. With upgrades it keeps its present task list.
    if (building.GetNumberOfUpgrades() == 0) {
        entity->SetTaskList(s_WorkerReturnConstructionMaterialTL.GetID(), true, false);
    }
}

// The mark is set before the entity is looked up, and from then on CanGoToFestival refuses. A
// worker still holding construction material is sent to return it; one without any goes straight
// to the leave list.
void CWorkerBehavior::Leave() {
    IsLeavingSettlement = true;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->SetTaskList(BuildingConstructionMaterial.IsEmpty() ? s_WorkerWorkerLeaveTL.GetID()
                                                               : s_WorkerReturnConstructionMaterialTL.GetID(),
                        true, false);
}

// ---- timed work steps ----------------------------------------------------

void CWorkerBehavior::ClearWorkWaitUntilEvents(bool forget) {
    // Taken out first: a stopped effect may reach code that asks for the list.
    std::vector<std::unique_ptr<IWorkWaitUntilEvent>> events;
    events.swap(WorkWaitUntilEvents);
    for (auto& event : events) {
        if (forget) event->ForgetEntity();
        // This can be reached from inside an event's own Update. Destroying the event then would
        // pull the object away from under its running method, so it is parked in m_RetiredEvents
        // until the walk is over.
        if (m_UpdatingEvents) {
            m_RetiredEvents.push_back(std::move(event));
        } else {
            event.reset();
        }
    }
}

void CWorkerBehavior::StartWorkWaitUntil(CTaskArgsStateWorkWaitUntil& arguments) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const CLogicConstantsEx1* addOn = GetLogicConstantsEx1();
    // An entity type of 0 in the constants means there is no geologist, so it must not be compared
    // with the worker's type.
    const bool geologist = addOn != nullptr && addOn->GeologistEntityType != 0 &&
                           entity->EntityType == addOn->GeologistEntityType;
    CBuilding* workplace = GetWorkplace();
    // Only a geologist may run a timed step without a workplace. For others the task ends here,
    // with the old rest time, events and state untouched.
    if (!geologist && workplace == nullptr) return;

    // The step lasts WorkWaitTime ms from the start of the task list, less
    // what has passed since; 64-bit so that no value of the type file or of
    // a save overflows.
    const int64_t elapsed = static_cast<int64_t>(entity->TaskListStart) - GetLogicTurn();
    // The value before this line is zero or negative once the list has started, at 100 ms a turn.
    // The result is in thousandths of a turn: with a wait of 4000 ms and a list begun 10 turns
    // ago, (-1000 + 4000) * 1000 / 100 = 30000, which is 30 turns.
    int64_t rest = (elapsed * 100 + GetWorkWaitTime()) * 1000 / 100;
    rest = std::clamp<int64_t>(rest, INT32_MIN, INT32_MAX);
    WorkWaitUntilRestTime = static_cast<int32_t>(rest);
    // Events left from an earlier step go first, or they would run along with the new ones.
    ClearWorkWaitUntilEvents(false);

    // These effects belong to the building, so a geologist without a workplace gets none of them.
    // The sounds and the spawned effects below are tied to the worker itself and need no building.
    if (workplace != nullptr) {
        for (const auto& effect : arguments.Effects) {
            // A row with no duration makes no event; the sounds do the same with an id of 0.
            if (effect.Duration == 0) continue;
            WorkWaitUntilEvents.push_back(std::make_unique<CWorkWaitUntilEventEffect>(
                workplace->GetID(), effect.EffectNumber, effect.Time, effect.Duration, 0));
        }
    }
    for (const auto& sound : arguments.Sounds) {
        if (sound.ID == 0) continue;
        WorkWaitUntilEvents.push_back(
            std::make_unique<CWorkWaitUntilEventSound>(sound.ID, entity->GetID(), sound.Time, sound.Volume));
    }
    for (const auto& spawn : arguments.EffectsToSpawn) {
        if (spawn.Duration == 0) continue;
        WorkWaitUntilEvents.push_back(std::make_unique<CWorkWaitUntilEventEffect>(
            entity->GetID(), spawn.EffectNumber, spawn.Time, spawn.Duration, spawn.EffectType));
    }
    // Set last, so that the state handler finds the rest time and the events ready.
    entity->SetCurrentTaskState(kStateWorkWaitUntil);
}

// Uses up the rest time in steps of the given budget. It answers -1 while the wait goes on, -2
// when the budget fits the rest exactly, and otherwise the part of the budget left over. With a
// rest of 30000 and a budget of 1000, 29 calls answer -1 and the 30th answers -2; a rest of 400
// would answer 600.
int32_t CWorkerBehavior::HandleStateWorkWaitUntil(int32_t budget) {
    CEntity* entity = GetEntity();
    // A call that comes in while the events are being updated neither walks the list a second time
    // nor takes anything off the rest time.
    if (entity == nullptr || m_UpdatingEvents) return -1;
    // Without an animation, or with one of no length, the loop has no
    // moments: the events wait while the rest time runs down.
    if (auto* animation = entity->GetBehavior<CBehaviorAnimation>()) {
        const int32_t period = animation->GetDurationInThousandths();
        // Time since the animation began, in the same thousandths as its period: begun at turn 200
        // and seen at turn 212, this is 12000.
        const int64_t now = (static_cast<int64_t>(GetLogicTurn()) - animation->StartTurn) * 1000;
        // A start turn still ahead gives a negative time, and a very long animation may pass the
        // 32-bit limit. Both are kept out, because the value is narrowed for Update.
        if (period > 0 && now >= 0 && now <= INT32_MAX) {
            // An event may remove the worker, which clears the list: walk by
            // index, and keep cleared events alive until the walk is over.
            m_UpdatingEvents = true;
            // The size and the entity are asked again on each pass, so the walk stops as soon as
            // an event empties the list or removes the worker.
            for (size_t i = 0; i < WorkWaitUntilEvents.size() && GetEntity() != nullptr; ++i) {
                WorkWaitUntilEvents[i]->Update(static_cast<int32_t>(now), period);
            }
            m_UpdatingEvents = false;
            // Freed after the flag is lowered, when no event's Update is on the stack any more.
            m_RetiredEvents.clear();
        }
    }
    // The worker may be gone after the walk, so from here on only the behavior's own members are
    // used and not the entity fetched above.
    if (WorkWaitUntilRestTime < budget) return budget - WorkWaitUntilRestTime;
    if (WorkWaitUntilRestTime == budget) {
        ClearWorkWaitUntilEvents(false);
        return -2;
    }
    WorkWaitUntilRestTime -= budget;
    return -1;
}

// ---- serialization -------------------------------------------------------

void CWorkerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The table covers plain members. The work events and the geologist's position are written by
    // hand below, because one is a list of objects of differing classes and the other depends on
    // the version.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using W = CWorkerBehavior;
        Tw::InitMemberDescBaseClass<W, CCivilUnitBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(W, StartWaitForEmptyConstructionSiteTurn),
                                "StartWaitForEmptyConstructionSiteTurn", kWorkerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(W, CurrentlyAttendingSermon), "CurrentlyAttendingSermon",
                               kWorkerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(W, WaitingToPayCollect), "WaitingToPayCollect", kWorkerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(W, AddsToWorkerCount), "AddsToWorkerCount", kWorkerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(W, IsLeavingSettlement), "IsLeavingSettlement", kWorkerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(W, ConstructionSlotIdx), "ConstructionSlotIdx", kWorkerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(W, WorkWaitUntilRestTime), "WorkWaitUntilRestTime",
                                kWorkerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(W, MissingGoodType), kGoodsIDManagerKey,
                                   "MissingGoodType", kWorkerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(W, LastTurnCheckedWhetherWorkCanContinue),
                                "LastTurnCheckedWhetherWorkCanContinue", kWorkerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(W, AllowWorkRelatedSearch), "AllowWorkRelatedSearch",
                               kWorkerOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(W, CompanyPosition), "CompanyPosition",
                                                  kWorkerOptional);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(W, BuildingConstructionMaterial),
                                                     "BuildingConstructionMaterial", kWorkerOptional);
    });
    table.Serialize(serializer, this);

    // When writing, the count handed in is the size of the list; when reading, the returned count
    // drives the loop below.
    uint32_t count = serializer->BeginOfCollection("WorkWaitUntilEvents",
                                                   static_cast<uint32_t>(WorkWaitUntilEvents.size()), kWorkerOptional);
    if (serializer->IsReading()) {
        // Events from before the load are dropped first, so the loaded ones replace them and are
        // not added to them.
        ClearWorkWaitUntilEvents(true);
        // Checked before any event is read, so a damaged count cannot start a huge loop. Both
        // error paths close the collection before they throw.
        if (count > kMaxWorkWaitUntilEvents) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A worker holds %u work events; at most %u are allowed.", count,
                                    kMaxWorkWaitUntilEvents);
        }
        for (uint32_t i = 0; i < count; ++i) {
            // The pointer owns the object until its class is known, so an object of the wrong
            // class is freed when the error is thrown.
            std::unique_ptr<Tw::IObject> object(serializer->ReadNewObject("Event", 0));
            auto* event = dynamic_cast<IWorkWaitUntilEvent*>(object.get());
            if (object != nullptr && event == nullptr) {
                serializer->EndOfCollection();
                Tw::ThrowFormattedError("A worker's work event of class 0x%08x is no work event.",
                                        object->GetClassIdentifier());
            }
            // An object that came back null is skipped, so the list may end up shorter than the
            // stored count.
            if (event == nullptr) continue;
            // Ownership passes to the list with the next statement; without the release the event
            // would be freed twice.
            object.release();
            // A loaded event acts on nothing until the entities are restored.
            WorkWaitUntilEvents.emplace_back(event);
        }
    } else {
        for (auto& event : WorkWaitUntilEvents) serializer->WriteObject(event.get(), "Event", 0);
    }
    serializer->EndOfCollection();

    // Version 1 data in other formats has no such block, so it is neither read nor written there.
    // An XML reader is asked for it at any version, which works because the block is optional.
    if (version >= 2 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->BeginOfBlock("GeologistPositionAtObject", 1, 1, kWorkerOptional);
        GeologistPositionAtObject.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
}

// ---- handlers ----------------------------------------------------------

void CWorkerBehavior::HandleTaskNothing(CTaskArgs& /*task*/) {}

// Arguments of another class are ignored without an error.
void CWorkerBehavior::HandleTaskSetSpouseAnimAtWorkplace(CTaskArgs& task) {
    if (const auto* arguments = dynamic_cast<const CTaskArgsSpouseBuildingAnimation*>(&task)) {
        SetSpouseAnimationAtWorkplace(*arguments);
    }
}

void CWorkerBehavior::HandleTaskStopSpouseAnimAtWorkplace(CTaskArgs& /*task*/) { StopSpouseAnimationAtWorkplace(); }

void CWorkerBehavior::HandleTaskWorkWaitUntil(CTaskArgs& task) {
    if (auto* arguments = dynamic_cast<CTaskArgsStateWorkWaitUntil*>(&task)) StartWorkWaitUntil(*arguments);
}

void CWorkerBehavior::HandleEventRelease(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    auto* one = dynamic_cast<CEvent1Entity*>(&event);
    if (entity == nullptr || one == nullptr) return;
    const uint32_t workplace = entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE);
    // The event names the building that lets its worker go. A worker with workplace 41 that hears
    // of 57 just starts over; if it hears of 41, or has no workplace, it is detached and leaves.
    if (workplace != 0 && workplace != static_cast<uint32_t>(one->EntityID)) {
        Restart();
        return;
    }
    DetachAllOfType(*entity, ATTACHMENT_WORKER_WORKPLACE);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    // The approach has to go too: while it is attached, GetFrameworkTaskList does not answer with
    // the leave list.
    DetachAllOfType(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    Leave();
}

// Writes only true. In every other case the result stays as the asker set it.
void CWorkerBehavior::HandleEventIsWorkplaceBurning(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    const CBuilding* workplace = GetWorkplace();
    if (query != nullptr && workplace != nullptr && workplace->GetFireSize() > 0.0f) query->Result = true;
}

void CWorkerBehavior::HandleEventGeologistObjectGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Forgotten before the restart, so that the worker does not start over with an object that is
    // gone.
    ForgetGeologistObject();
    Restart();
}

void CWorkerBehavior::HandleEventSectorOfNearestFreeSquare(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueInt*>(&event);
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (query == nullptr || entity == nullptr || landscape == nullptr) return;
    C2DVector free;
    // If there is no free square within the radius, the result is left as the asker set it.
    if (landscape->FindNearestUnblockedPosition(entity->GetPosition(), kFreeSquareRadius, free)) {
        query->Result = landscape->GetSectorAtPositionForSize(free, 1);
    }
}

void CWorkerBehavior::HandleEventRestart(Tw::CEvent& /*event*/) { Restart(); }

void CWorkerBehavior::HandleEventStartFramework(Tw::CEvent& /*event*/) {
    // The choice goes through GetFrameworkTaskList, so a worker with nothing to work on is sent
    // away here instead of starting its usual round.
    if (CEntity* entity = GetEntity()) entity->SetTaskList(GetFrameworkTaskList(), true, true);
}

void CWorkerBehavior::HandleEventFireDuringSermon(Tw::CEvent& /*event*/) { OnFireDuringSermon(); }

void CWorkerBehavior::HandleEventNothing(Tw::CEvent& /*event*/) {}

void CWorkerBehavior::HandleEventDropEverything(Tw::CEvent& /*event*/) {
    ClearCarriedGood(kLeftHand, true);
    ClearCarriedGood(kRightHand, true);
    // Posted after both hands are cleared, so whoever hears it finds the worker without goods. A
    // listener may also remove the worker, which is why the entity is asked for again before the
    // restart.
    PostToEntity(kEventDroppedEverything);
    if (GetEntity() != nullptr) Restart();
}

void CWorkerBehavior::HandleEventWeaponSlotReleased(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Both the weapon slot and the building being approached for it are let go, so neither remains
    // attached to a worker that is leaving.
    DetachAllOfType(*entity, ATTACHMENT_WORKER_WEAPONSLOT);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON);
    Leave();
}

void CWorkerBehavior::HandleEventConstructionMaterialUsed(Tw::CEvent& /*event*/) {
    // Leave looks at this store to decide between returning material and going straight away, so
    // material that has been used must not stay in it.
    BuildingConstructionMaterial.Amounts.clear();
}

void CWorkerBehavior::HandleEventGoToConstructionSiteApproach(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    auto* position = dynamic_cast<CEventPosition*>(&event);
    // An entity already marked as removed can still be found here, and it must not be sent on a
    // new walk.
    if (entity == nullptr || position == nullptr || entity->IsRemoved()) return;
    GoToConstructionSiteApproach(position->Position);
}

void CWorkerBehavior::HandleEventConstructionSiteGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The site, the approach to it and the building slot are separate attachments, and each has to
    // be let go. Leave then sends the worker back first if it still holds construction material.
    DetachAllOfType(*entity, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    DetachAllOfType(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_SLOT_CONSTRUCTION);
    Leave();
}

}  // namespace EGL
