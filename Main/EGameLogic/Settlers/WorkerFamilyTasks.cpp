// The worker's life beside its work: the spouse the storehouse sends it,
// company and marriage at the marketplace's festival, the cathedral's
// sermon and the collect paid afterwards.

#include <cmath>
#include <cstdint>
#include <iterator>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Predicates/AttachmentPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {

namespace {

constexpr const char* kSpouseTypeCaller = "unsigned int __thiscall EGL::CWorkerBehavior::GetSpouseType(void)";
constexpr uint32_t kFamilyEventSpouseCreated = 0x20044;
// Reaches the spouse in two ways: LinkSpouse hands it to AttachEntity with both links, and
// HandleEventLetSpouseGo sends it directly.
constexpr int32_t kFamilyEventSpouseLinkCut = 0x20045;
constexpr int32_t kFamilyEventSpouseGone = 0x13010;
constexpr int32_t kFamilyEventSermonGone = 0x2005D;
constexpr int32_t kFamilyEventPriestGone = 0x2005E;
constexpr uint32_t kFamilyEventWalkFacing = 0x20002;
constexpr uint32_t kFamilyEventPayCollect = 0x2004B;
// Settlers may be on their way beyond the limit by this many below the
// cathedral's top level.
constexpr uint32_t kFamilySermonWayExtra = 5;
constexpr uint32_t kFamilyTaskTypeGoToSermon = 25;
constexpr uint32_t kFamilyTaskTypePayCollect = 45;

// Turns the id attached under the given type into a pointer. Callers must test for null, as the
// link may be absent or its id no longer valid.
CEntity* FamilyLinked(CEntity& entity, int32_t type) {
    return CBehavior::GetEntityIfValid(entity.GetAttachedEntityOfType(type));
}

CCathedral* FamilyPlayerCathedral(int32_t player) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? CastToCathedral(CBehavior::GetEntityIfValid(manager->GetCathedralID(player))) : nullptr;
}

// The settler that works in the cathedral.
CEntity* FamilyPriestOf(CCathedral& cathedral) {
    // Follows the workplace link backwards: the settler is attached to the building, so it is
    // found among the cathedral's observers. If several observe it that way, the last one counts.
    return CBehavior::GetEntityIfValid(
        static_cast<uint32_t>(cathedral.ObserverEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE)));
}

const CLogicProperties& FamilyRules() { return GetLogicPropertiesOrDefaults(); }

constexpr uint32_t kFamilyEventCompanyGone = 0x13003;
constexpr uint32_t kFamilyEventWalkTo = 0x20003;
// Festival company is searched among these access categories.
constexpr uint32_t kFamilyCompanyAccessMask = 14;
// Stand positions lie this far from their centre, in eight directions.
constexpr float kFamilyStandDistance = 120.0f;
constexpr uint32_t kFamilyStandDirections = 8;
// Applied to each axis on its own. It is so small that, at ordinary map coordinates, two floats
// pass only when they are equal.
constexpr float kFamilyArrivalTolerance = 1e-10f;

// The player's marketplace while its festival runs.
CMarketplace* FamilyFestivalOf(int32_t player) {
    CEntityManager* manager = GetEntityManager();
    CMarketplace* marketplace =
        manager != nullptr ? CastEntityToMarketplace(CBehavior::GetEntityIfValid(manager->GetMarketplaceID(player)))
                           : nullptr;
    // One null answer covers a missing marketplace and a festival that is not running, so callers
    // need a single test for both.
    return marketplace != nullptr && marketplace->IsFestivalActive() ? marketplace : nullptr;
}

// The spouse behavior's dance position; false when the entity has none.
bool FamilyDancePositionOf(CEntity& company, C2DVector& position) {
    // On false the output argument is left as it was, so callers may use it only after true.
    const ISpouseBehavior* spouse = company.GetSpouseBehavior();
    if (spouse == nullptr) return false;
    position = spouse->GetFestivalDancePosition();
    return true;
}

}  // namespace

void CWorkerBehavior::AddFamilyTaskRegistrations(std::vector<STaskRegistration>& rows) {
    using W = CWorkerBehavior;
    const STaskRegistration built[] = {
        {TASK_GO_TO_SERMON_IF_IN_PROGRESS, &W::HandleTaskGoToSermonIfInProgress},
        {TASK_ENTER_SERMON, &W::HandleTaskEnterSermon},
        {TASK_OBSERVE_PRIEST, &W::HandleTaskObservePriest},
        {TASK_GO_TO_COLLECT_POSITION, &W::HandleTaskGoToCollectPosition},
        {TASK_PAY_COLLECT, &W::HandleTaskPayCollect},
        {TASK_PUSH_PAY_COLLECT_ON_TASK_HISTORY, &W::HandleTaskPushPayCollectOnTaskHistory},
        {TASK_START_FRAMEWORK_IF_SERMON_DONE, &W::HandleTaskStartFrameworkIfSermonDone},
        {TASK_SERMON_ATTENDEE_CLEANUP, &W::HandleTaskSermonAttendeeCleanup},
        {TASK_SERMON_NON_ATTENDEE_CLEANUP, &W::HandleTaskSermonNonAttendeeCleanup},
        {TASK_WAIT_FOR_SERMON, &W::HandleTaskWaitForSermon},
        {TASK_STACK_TL_IF_GOING_TO_PAY_INTO_COLLECT, &W::HandleTaskStackTLIfGoingToPayIntoCollect},
        {TASK_WAIT_TO_PAY_COLLECT, &W::HandleTaskWaitToPayCollect},
    };
    ReplaceTaskRegistrations(rows, built, std::size(built));
    // The talk and the dance position share one handler, so a change to
    // HandleTaskGoToDancePosition affects both tasks.
    const STaskRegistration festival[] = {
        {TASK_ATTEMPT_TO_FIND_COMPANY_AT_FESTIVAL, &W::HandleTaskAttemptToFindCompanyAtFestival},
        {TASK_NOTIFIY_COMPANY_OF_PRESENCE, &W::HandleTaskNotifyCompanyOfPresence},
        {TASK_GO_TO_COMPANY, &W::HandleTaskGoToCompany},
        {TASK_GO_TO_DANCE_POSITION, &W::HandleTaskGoToDancePosition},
        {TASK_GO_TO_TALK_POSITION, &W::HandleTaskGoToDancePosition},
        {TASK_WAIT_TILL_COMPANY_ENTERS_DANCE, &W::HandleTaskWaitTillCompanyEntersDance},
        {TASK_WAIT_TILL_COMPANY_ENTERS_CONVERSATION, &W::HandleTaskWaitTillCompanyEntersConversation},
        {TASK_ATTEMPT_TO_TURN_COMPANY_INTO_SPOUSE, &W::HandleTaskAttemptToTurnCompanyIntoSpouse},
        {TASK_CHECK_IF_FOUND_SPOUSE_AT_FESTIVAL, &W::HandleTaskCheckIfFoundSpouseAtFestival},
    };
    ReplaceTaskRegistrations(rows, festival, std::size(festival));
}

// ---- festival ------------------------------------------------------------------------------

CEntity* CWorkerBehavior::GetFestivalCompany() const {
    // Resolves the link that HandleTaskAttemptToFindCompanyAtFestival makes. A result other than
    // null also proves that this behavior has an entity, which some callers rely on.
    CEntity* entity = GetEntity();
    return entity != nullptr ? FamilyLinked(*entity, ATTACHMENT_COMPANY_AT_FESTIVAL) : nullptr;
}

// Tries eight points around the centre in steps of 45 degrees and returns the first that is
// neither blocked nor within keepOut of a festival spot. With the centre at (1000, 1000), k = 0
// gives (1120, 1000) and k = 4 gives (880, 1000). If every open point is near a spot, the last
// open one is returned; if all eight are blocked, the centre itself.
C2DVector CWorkerBehavior::GetStandPosition(const C2DVector& centre, float keepOut) const {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const CEntity* entity = GetEntity();
    if (landscape == nullptr || entity == nullptr) return centre;
    // Null when no festival runs; the loop then takes the first open point and keepOut has no
    // effect.
    const CMarketplace* marketplace = FamilyFestivalOf(entity->PlayerID);
    bool found = false;
    C2DVector last = centre;
    for (uint32_t k = 0; k < kFamilyStandDirections; ++k) {
        const float angle = static_cast<float>(k) * static_cast<float>(M_PI) / 4.0f;
        const C2DVector point = centre + C2DVector(kFamilyStandDistance, 0.0f).GetRotated(angle);
        // Blocked points are skipped before they can be remembered, so the fallback below is an
        // open square too.
        if (landscape->IsSquareBlocked(BuildingSupport::SquareOf(point.X), BuildingSupport::SquareOf(point.Y))) continue;
        if (marketplace == nullptr || !marketplace->IsNearFestivalSpot(point, keepOut)) return point;
        // Each later open point overwrites the earlier one, so the fallback is the last in angle
        // order, not the one farthest from the festival spots.
        last = point;
        found = true;
    }
    return found ? last : centre;
}

// Looks for the nearest unattached festival guest of the same player, links the worker to it and
// switches to the given task list. When a condition fails or nobody is found, it returns without
// changing anything, and the current task list stays in place.
void CWorkerBehavior::HandleTaskAttemptToFindCompanyAtFestival(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0 || HasSpouse()) return;
    CMarketplace* marketplace = FamilyFestivalOf(entity->PlayerID);
    if (marketplace == nullptr) return;
    // The conjunction receives pointers to these predicates, and unmarried points to married in
    // turn. All of them must stay alive until FindNearestEntity has returned.
    CNotRemovedFromLogic present;
    CPlayerPredicate ours(entity->PlayerID, CPlayerPredicate::ModeSamePlayer);
    CIsObservingEntity attending(ATTACHMENT_ATTENDING_FESTIVAL, marketplace->GetID());
    // Nobody holds it as company yet (fewer than one observer of the kind).
    CEntityAttachmentCondition free(ATTACHMENT_COMPANY_AT_FESTIVAL, 1, 0, 1);
    CHasHusband married;
    CNegatePredicate unmarried(&married);
    TStaticEntityPredicateConjunction<16> company;
    for (const IEntityPredicate* member :
         std::initializer_list<const IEntityPredicate*>{&present, &ours, &attending, &free, &unmarried}) {
        company.Add(member);
    }
    CLineOfSightDistanceLess nearest(entity->GetPosition());
    CEntity* found = GetEntityIfValid(FindNearestEntity(nearest, entity->GetPosition(), GetMaxEntitySearchRange(),
                                                        kFamilyCompanyAccessMask, &company));
    if (found == nullptr) return;
    // Records where the company stood when it was found; the field does not follow its later
    // movement here.
    CompanyPosition = found->GetPosition();
    // This also claims the guest: the worker becomes its observer of this kind, so the free
    // condition above rejects it when another worker searches.
    entity->AttachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, found->GetID(), 0, kFamilyEventCompanyGone);
    entity->SetTaskList(arguments->TaskList, true, true);
}

// Second half of the pairing: the company gets a link back to the worker and a task list of its
// own. It needs the link from HandleTaskAttemptToFindCompanyAtFestival to exist already.
void CWorkerBehavior::HandleTaskNotifyCompanyOfPresence(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    // Without a list for the company, or without a link to it, the meeting cannot go on and the
    // worker starts over.
    if (arguments->TaskList == 0 || !entity->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL)) {
        Restart();
        return;
    }
    CEntity* company = GetFestivalCompany();
    if (company == nullptr) return;
    // The link now runs both ways. The worker gains an observer of this kind as well, so it no
    // longer counts as free in a search for company.
    company->AttachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, entity->GetID(), 0, kFamilyEventCompanyGone);
    company->SetTaskList(arguments->TaskList, true, false);
}

void CWorkerBehavior::HandleTaskGoToCompany(CTaskArgs& /*task*/) {
    const CEntity* entity = GetEntity();
    const CEntity* company = GetFestivalCompany();
    if (entity == nullptr || company == nullptr) return;
    const CMarketplace* marketplace = FamilyFestivalOf(entity->PlayerID);
    const CFestivalsProperties* festivals = marketplace != nullptr ? GetLogicPointers().FestivalsProps : nullptr;
    // Stays 0 without a festival or its properties. In the first case GetStandPosition does not
    // look at the range at all.
    const float keepOut = festivals != nullptr ? festivals->DancingCoupleKeepOutRange : 0.0f;
    CEventPosition walk(kFamilyEventWalkTo, GetStandPosition(company->GetPosition(), keepOut));
    GetEntity()->HandleEvent(walk);
}

// Walks to a stand position around the company's dance position, not onto it. Nothing happens if
// the company has no spouse behavior to name such a position.
void CWorkerBehavior::HandleTaskGoToDancePosition(CTaskArgs& /*task*/) {
    CEntity* company = GetFestivalCompany();
    C2DVector dance;
    if (company == nullptr || !FamilyDancePositionOf(*company, dance)) return;
    // The range of 0 replaces the couples' keep-out range that HandleTaskGoToCompany uses, since
    // the target here lies next to a dance position.
    CEventPosition walk(kFamilyEventWalkTo, GetStandPosition(dance, 0.0f));
    // The entity needs no test of its own: GetFestivalCompany returns null without one, and that
    // case has already left.
    GetEntity()->HandleEvent(walk);
}

// Only sets the state for the current task; the waiting itself is done by whatever handles that
// state.
void CWorkerBehavior::HandleTaskWaitTillCompanyEntersDance(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateCompanyDance);
}

void CWorkerBehavior::HandleTaskWaitTillCompanyEntersConversation(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateCompanyConversation);
}

// Answers -1 while the wait goes on and -2 once it is over. It ends when the company stands on its
// own dance position, and also when the festival stops or the link is gone, so the worker does not
// wait for someone who will not come.
int32_t CWorkerBehavior::HandleStateCompanyArrival(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || FamilyFestivalOf(entity->PlayerID) == nullptr ||
        !entity->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL)) {
        return -2;
    }
    CEntity* company = GetFestivalCompany();
    C2DVector dance;
    if (company == nullptr || !FamilyDancePositionOf(*company, dance)) {
        // The link exists but leads to no usable company, so the worker starts over as well as
        // ending the wait.
        Restart();
        return -2;
    }
    const C2DVector offset = company->GetPosition() - dance;
    return std::fabs(offset.X) <= kFamilyArrivalTolerance && std::fabs(offset.Y) <= kFamilyArrivalTolerance ? -2 : -1;
}

// Lets the marketplace decide whether the pair marries, then turns the company into a spouse
// through LinkSpouse. Both a running festival and a workplace with an inhabitant aspect are
// required before the attempt is made.
void CWorkerBehavior::HandleTaskAttemptToTurnCompanyIntoSpouse(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* company = GetFestivalCompany();
    CMarketplace* marketplace = entity != nullptr ? FamilyFestivalOf(entity->PlayerID) : nullptr;
    CBuilding* workplace = GetWorkplace();
    // The entity is covered by this test too, because marketplace stays null when there is no
    // entity.
    if (company == nullptr || marketplace == nullptr || workplace == nullptr) return;
    const CBuildingInhabitantAspect* aspect = workplace->GetInhabitantAspect();
    const CBuildingProps* props = workplace->GetBuildingProps();
    if (aspect == nullptr) return;
    // A building without properties adds no bonus, but the attempt is still made.
    const float bonus = props != nullptr ? props->SpouseProbabilityFactor : 0.0f;
    if (!marketplace->AttemptToTurnFestivalCompanyIntoSpouse(entity->GetID(), bonus)) return;
    // Read again after the attempt, so that the spouse is linked to the workplace the worker has
    // now and not to a pointer taken earlier.
    workplace = GetWorkplace();
    if (workplace == nullptr) return;
    // The company leaves the festival as a single guest before the spouse links are made.
    marketplace->LeaveFestivalAsBachlorette(company->GetID());
    LinkSpouse(*company, *workplace);
}

void CWorkerBehavior::HandleTaskCheckIfFoundSpouseAtFestival(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0) return;
    // Both conditions are needed: a spouse alone could date from before the festival, while the
    // company link shows that the worker is still paired there.
    if (HasSpouse() && entity->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL)) {
        entity->SetTaskList(arguments->TaskList, true, true);
    }
}

// ---- spouse --------------------------------------------------------------------------------

uint32_t CWorkerBehavior::GetSpouseType() const {
    // Picks from the list by remainder: with 3 types, a draw of 7 gives index 1. The draw comes
    // before the test for an empty list, so the random sequence moves on by one step per call even
    // when the answer is 0. Reordering the two would shift later draws.
    const std::vector<uint32_t>& types = FamilyRules().GetSpouseTypes();
    // The draw is the new seed shifted right by 16.
    const uint32_t drawn = GetLogicRandom16(kSpouseTypeCaller).Step();
    // The rules must name at least one type: without any nobody marries.
    return types.empty() ? 0 : types[drawn % types.size()];
}

// The spouse holds the link and the worker is its target, so the worker's observers are searched.
// Only the id is compared with 0; whether it still resolves to an entity is not checked.
bool CWorkerBehavior::HasSpouse() const {
    CEntity* entity = GetEntity();
    return entity != nullptr && entity->ObserverEntities.GetLast(ATTACHMENT_SPOUSE_WORKER) != 0;
}

// Makes the spouse the holder of both links, one to the worker and one to the home building.
// HasSpouse and HandleEventLetSpouseGo depend on this direction. It serves marriages at the
// festival as well as spouses from the storehouse.
void CWorkerBehavior::LinkSpouse(CEntity& spouse, CEntity& home) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    spouse.AttachEntity(ATTACHMENT_SPOUSE_WORKER, entity->GetID(), kFamilyEventSpouseGone, kFamilyEventSpouseLinkCut);
    spouse.AttachEntity(ATTACHMENT_SPOUSE_WORKPLACE, home.GetID(), kFamilyEventSpouseGone, kFamilyEventSpouseLinkCut);
}

// Creates a settler of a random spouse type at the player's storehouse and ties it to this worker
// and its building. If there is no suitable building or no storehouse, it returns before anything
// is drawn or created.
void CWorkerBehavior::HandleEventCreateSpouse(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntity* home = nullptr;
    // The order sets the priority: the workplace first, then a construction site, then a site the
    // worker is still approaching. The first link that resolves to an entity wins.
    for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_WORKER_CONSTRUCTION_SITE,
                               ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE}) {
        if ((home = FamilyLinked(*entity, type)) != nullptr) break;
    }
    const CBuilding* building = CEntity::CastEntityToBuilding(home);
    const CBuildingProps* props = building != nullptr ? building->GetBuildingProps() : nullptr;
    CStoreHouse* storehouse = GetPlayerStoreHouse(entity->PlayerID);
    // A building that takes no workers gets no spouse. Props that are not null also mean that home
    // was found and is a building, so it can be dereferenced below.
    if (props == nullptr || props->MaxWorkers == 0 || storehouse == nullptr) return;
    CEntity* spouse = GetEntityIfValid(storehouse->CreateSettlerAtStoreHouse(GetSpouseType(), 0));
    if (spouse == nullptr) return;
    // LinkSpouse comes after this check, so an entity that is not a settler is deleted before it
    // has any link to the worker or the home.
    if (dynamic_cast<CSettler*>(spouse) == nullptr) {
        spouse->Delete(false);
        return;
    }
    LinkSpouse(*spouse, *home);
    spouse->RemoveFromRegionLists();
    // Sent last, so the spouse already has its worker and home when it handles the event.
    Tw::CEvent created(kFamilyEventSpouseCreated);
    spouse->HandleEvent(created);
}

void CWorkerBehavior::HandleEventLetSpouseGo(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    CEntity* spouse = entity != nullptr ? GetEntityIfValid(static_cast<uint32_t>(
                                              entity->ObserverEntities.GetLast(ATTACHMENT_SPOUSE_WORKER)))
                                        : nullptr;
    if (spouse == nullptr) return;
    // The link is removed from the spouse's side, since the spouse holds it. The link to the home
    // building is not touched here; the event sent next tells the spouse about the separation.
    spouse->DetachEntity(ATTACHMENT_SPOUSE_WORKER, entity->GetID(), false);
    Tw::CEvent cut(kFamilyEventSpouseLinkCut);
    spouse->HandleEvent(cut);
}

void CWorkerBehavior::HandleEventSpouseGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (entity == nullptr || logic == nullptr) return;
    const CBuilding* workplace = GetWorkplace();
    // The script receives the player, the worker's id and the workplace's id, with 0 standing for
    // no workplace.
    logic->CallScriptCallback("GameCallback_SpouseGone", 3, entity->PlayerID, static_cast<int32_t>(entity->GetID()),
                              workplace != nullptr ? static_cast<int32_t>(workplace->GetID()) : 0, true);
}

// ---- sermon --------------------------------------------------------------------------------

CCathedral* CWorkerBehavior::GetSermonCathedral() const {
    // Works only between HandleTaskGoToSermonIfInProgress, which attaches this link, and the
    // cleanup that detaches it. Outside that span the result is null even if the player owns a
    // cathedral.
    CEntity* entity = GetEntity();
    return entity != nullptr ? CastToCathedral(FamilyLinked(*entity, ATTACHMENT_WORKER_CATHEDRAL_SERMON)) : nullptr;
}

// Decides whether the worker sets out for a running sermon. All refusals come before the first
// attachment, so a worker that stays leaves no trace in the cathedral's counts.
void CWorkerBehavior::HandleTaskGoToSermonIfInProgress(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    // A worker that is leaving the settlement or has a good in either hand does not go.
    if (IsLeavingSettlement || IsCarryingGood(kLeftHand, false) || IsCarryingGood(kRightHand, false)) return;
    CCathedral* cathedral = FamilyPlayerCathedral(entity->PlayerID);
    if (cathedral == nullptr || !cathedral->SermonActive) return;
    const uint32_t limit = cathedral->GetSermonSettlerLimit();
    if (cathedral->SettlersInSermon >= limit) return;
    // Checks that the entrance lies in the worker's own sector, before links are made for a walk
    // that could not be finished.
    if (!AreInOneSector(entity->GetPosition(), cathedral->GetEntrancePosition(), entity->GetBlockSize())) return;
    // HandleTaskEnterSermon keeps this link, so settlers already inside are still counted until
    // their cleanup runs.
    const uint64_t onTheirWay = cathedral->ObserverEntities.Count(ATTACHMENT_WORKER_ON_WAY_TO_SERMON);
    // With a limit of 10, a worker still sets out when 14 are counted but not when 15 are. The sum
    // is taken in 64 bits so that a very large limit cannot wrap round.
    if (onTheirWay >= static_cast<uint64_t>(limit) + kFamilySermonWayExtra) return;
    // At the top level no more go than the sermon holds.
    if (cathedral->IsAtMaxUpgradeLevel() && onTheirWay >= limit) return;
    const auto* needs =
        dynamic_cast<const IWorkerNeedsConditions*>(entity->GetBehaviorByClass(kWorkerNeedsBehaviorClassId));
    // The ill may go to the sermon; the otherwise unfit may not.
    if (needs != nullptr && needs->IsUnfit() && !needs->IsWorkerIll()) return;
    // Two links with separate uses: the first is counted against the limit above, the second is
    // how GetSermonCathedral finds the building later. Both cleanups have to remove both.
    entity->AttachEntity(ATTACHMENT_WORKER_ON_WAY_TO_SERMON, cathedral->GetID(), 0, 0);
    entity->AttachEntity(ATTACHMENT_WORKER_CATHEDRAL_SERMON, cathedral->GetID(), 0, kFamilyEventSermonGone);
    if (CTaskHistory* history = entity->GetTaskHistory()) {
        STaskHistoryEntry entry;
        entry.TaskType = kFamilyTaskTypeGoToSermon;
        history->AddEntry(entry, true);
    }
    if (arguments->TaskList != 0) entity->SetTaskList(arguments->TaskList, true, true);
}

// Takes a place in the sermon on arrival. The worker starts over if the sermon has ended, and
// changes to the given task list if the places are gone.
void CWorkerBehavior::HandleTaskEnterSermon(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    CCathedral* cathedral = GetSermonCathedral();
    if (cathedral == nullptr || !cathedral->SermonActive) {
        Restart();
        return;
    }
    // Checked again because more may set out than fit: with a limit of 10 and 15 on their way, the
    // eleventh to arrive is turned away here.
    if (cathedral->SettlersInSermon >= cathedral->GetSermonSettlerLimit()) {
        if (arguments->TaskList != 0) entity->SetTaskList(arguments->TaskList, true, true);
        return;
    }
    // The count and CurrentlyAttendingSermon must change together. LeaveSermon lowers the count
    // only for a worker whose flag is set, so setting one without the other would leave the count
    // wrong.
    ++cathedral->SettlersInSermon;
    CurrentlyAttendingSermon = true;
    WaitingToPayCollect = true;
    if (auto* need = dynamic_cast<ISettlerNeedState*>(entity->GetBehaviorByClass(kSettlerNeedEntertainmentClassId))) {
        need->SetNeedState(1.0f);
    }
}

void CWorkerBehavior::HandleTaskObservePriest(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CCathedral* cathedral = GetSermonCathedral();
    CEntity* priest = cathedral != nullptr ? FamilyPriestOf(*cathedral) : nullptr;
    if (priest == nullptr) return;
    // This link is also the signal for HandleStatePayCollect, which waits as long as it exists.
    // The entity is known to exist because a priest was found through it.
    entity->AttachEntity(ATTACHMENT_WORKER_PRIEST_SERMON, priest->GetID(), 0, kFamilyEventPriestGone);
}

void CWorkerBehavior::HandleTaskGoToCollectPosition(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsPosition*>(&task);
    CCathedral* cathedral = GetSermonCathedral();
    CEntity* priest = cathedral != nullptr ? FamilyPriestOf(*cathedral) : nullptr;
    if (entity == nullptr || arguments == nullptr || priest == nullptr) return;
    // The event carries the priest's id beside the target position, so both the position argument
    // and a working priest are needed for the walk.
    CEventPositionAndEntity walk(kFamilyEventWalkFacing, arguments->Position, static_cast<int32_t>(priest->GetID()));
    entity->HandleEvent(walk);
}

void CWorkerBehavior::HandleTaskPayCollect(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CCathedral* cathedral = GetSermonCathedral();
    CEntity* priest = cathedral != nullptr ? FamilyPriestOf(*cathedral) : nullptr;
    if (priest == nullptr) return;
    // Removing the link ends the wait in HandleStatePayCollect. It is done before the priest is
    // told of the payment.
    DetachAllOfType(*entity, ATTACHMENT_WORKER_PRIEST_SERMON);
    // The amount goes to the priest as an event value; this handler does not touch the cathedral
    // itself.
    CEventValueUnsigned pay(kFamilyEventPayCollect, FamilyRules().GetCollectAmount());
    priest->HandleEvent(pay);
}

void CWorkerBehavior::HandleTaskPushPayCollectOnTaskHistory(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr;
    if (history == nullptr) return;
    STaskHistoryEntry entry;
    entry.TaskType = kFamilyTaskTypePayCollect;
    entry.GoodType = GetPlayerServices().GetGoldGoodType();
    // The amount is unsigned but the history stores a signed one, so it is capped first:
    // 3000000000 becomes 2147483647 instead of turning negative.
    entry.Amount = static_cast<int32_t>(std::min<uint32_t>(FamilyRules().GetCollectAmount(), INT32_MAX));
    history->AddEntry(entry, false);
}

void CWorkerBehavior::HandleTaskStartFrameworkIfSermonDone(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    // Asks for the player's cathedral and not for the sermon link, so the answer does not depend
    // on whether a cleanup has already removed that link.
    const CCathedral* cathedral = entity != nullptr ? FamilyPlayerCathedral(entity->PlayerID) : nullptr;
    if (cathedral == nullptr || !cathedral->SermonActive) Restart();
}

// Undoes HandleTaskEnterSermon: clears both flags, drops the three sermon links and gives the
// place back. A second call returns at once because the flag is already cleared, so each entry
// lowers the count at most once.
void CWorkerBehavior::LeaveSermon() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || !CurrentlyAttendingSermon) return;
    // Must be fetched before the links are detached, since GetSermonCathedral reads one of them.
    // Fetched later it would be null and the place would stay taken.
    CCathedral* cathedral = GetSermonCathedral();
    CurrentlyAttendingSermon = false;
    WaitingToPayCollect = false;
    DetachAllOfType(*entity, ATTACHMENT_WORKER_PRIEST_SERMON);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_CATHEDRAL_SERMON);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_ON_WAY_TO_SERMON);
    // Never below nobody.
    if (cathedral != nullptr && cathedral->SettlersInSermon > 0) --cathedral->SettlersInSermon;
}

void CWorkerBehavior::HandleTaskSermonAttendeeCleanup(CTaskArgs& /*task*/) { LeaveSermon(); }

// For workers that set out but never got a place. The count of settlers in the sermon stays as it
// is, because they did not raise it; removing the links frees their share of the limit on those
// under way.
void CWorkerBehavior::HandleTaskSermonNonAttendeeCleanup(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_WORKER_CATHEDRAL_SERMON);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_ON_WAY_TO_SERMON);
}

void CWorkerBehavior::HandleTaskWaitForSermon(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateSermon);
}

// Waits with -1 while the sermon runs and ends with -2 when it stops, or when the link to the
// cathedral is gone.
int32_t CWorkerBehavior::HandleStateSermon(int32_t /*budget*/) {
    const CCathedral* cathedral = GetSermonCathedral();
    return cathedral != nullptr && cathedral->SermonActive ? -1 : -2;
}

void CWorkerBehavior::HandleTaskStackTLIfGoingToPayIntoCollect(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    // A worker whose payment is already settled, or who never entered the sermon, skips the extra
    // list.
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0 || !WaitingToPayCollect) return;
    // Pushed and not set, unlike in the other handlers, so the list that is running now is not
    // simply replaced.
    entity->PushTaskList(arguments->TaskList, true, true);
}

void CWorkerBehavior::HandleTaskWaitToPayCollect(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStatePayCollect);
}

// The wait has two ways out: AskForDonation clears the flag, or the link to the priest disappears,
// as it does in HandleTaskPayCollect. In the second case the flag is cleared here, so that the
// worker no longer counts as waiting.
int32_t CWorkerBehavior::HandleStatePayCollect(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || !WaitingToPayCollect) return -2;
    if (entity->ObservesEntityOfType(ATTACHMENT_WORKER_PRIEST_SERMON)) return -1;
    WaitingToPayCollect = false;
    return -2;
}

// Answers true at most once for each entry into the sermon, because the flag is cleared on the
// first call. The worker is woken after that, so its waiting state finds the flag already down.
bool CWorkerBehavior::AskForDonation() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || !WaitingToPayCollect) return false;
    WaitingToPayCollect = false;
    entity->WakeUp();
    return true;
}

void CWorkerBehavior::OnFireDuringSermon() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The link to the priest tells listeners from the rest: those without it simply start over.
    if (!entity->ObservesEntityOfType(ATTACHMENT_WORKER_PRIEST_SERMON)) {
        Restart();
        return;
    }
    const CCathedral* cathedral = GetSermonCathedral();
    const auto* props = cathedral != nullptr ? dynamic_cast<const CCathedralProps*>(cathedral->GetTypeProps()) : nullptr;
    // Listeners change to the cathedral's own task list for a fire. If its properties name none,
    // they carry on with what they were doing.
    if (props != nullptr && props->FireDuringSermonTL != 0) entity->SetTaskList(props->FireDuringSermonTL, true, false);
}

}  // namespace EGL
