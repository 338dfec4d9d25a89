/*
 * Sends a worker from its workplace to a nearby resource, or after prey if it hunts, and puts the
 * extracted share into its right hand. Task lists drive it: AttachToEntity binds tasks to
 * handlers, the work decision picks and links one target, and later tasks walk, turn, wait and
 * extract or shoot. The link is an attachment of the entity, looked up afresh by each step; if it
 * or its target is no longer good, most steps call Replan, which drops everything and chooses
 * again or returns to the framework. The slot position, the last used resource and the working
 * flag carry state between tasks. Two static range searches use the same search helpers without
 * needing a gatherer.
 */
#include "EGameLogic/Settlers/GathererBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/GathererBuilding.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/Entities/ResourceDoodadCreator.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityPropertiesEx.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Predicates/AttachmentPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Resources/ResourceProviderPredicate.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

// Registration ties each class to its identifier, so that the class factory can make the objects
// by number.
TW_REGISTER_CLASS(EGL::CGathererBehaviorProps, EGL::CGathererBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CGathererBehavior, EGL::CGathererBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kGathererOptional = Tw::SerializationFlagOptional;
// Every sector test and walk distance here uses this one sector type, so searches, slots and the
// gatherer's own position are judged by the same map division.
constexpr int32_t kCivilSectorType = 1;
// The access categories a resource search walks: trees stand in these as
// well as in the resource category.
constexpr uint32_t kWoodAccessMask = 0x6100;
// Used for each good except wood, which takes the wider mask above.
constexpr uint32_t kResourceAccessMask = 0x100;
constexpr uint32_t kPreyAccessMask = 112;
// Events to the gatherer itself: walk to a position, follow an entity, stop
// following, is the follow still running.
constexpr uint32_t kGathererEventWalkTo = 0x20003;
constexpr uint32_t kGathererEventFollow = 0x11005;
constexpr uint32_t kGathererEventStopFollow = 0x11006;
constexpr uint32_t kGathererEventFollowRunning = 0x10004;
constexpr uint32_t kGathererEventWait = 0x12004;
// Applied to X and Y separately, so the arrival area is a square: 40 off on both axes, about 57
// away, still counts as arrived, while 55 off on one axis does not.
constexpr float kSlotArrivalTolerance = 50.0f;
constexpr float kNoDistance = FLT_MAX;

// Wood selects the access mask of the resource search; the carcass is what an idle hunter reports
// as missing.
CStaticGoodTypeID s_GathererWood("G_Wood");
CStaticGoodTypeID s_GathererCarcass("G_Carcass");

// A zero vector stands for "no slot known" throughout the class, so this test decides whether a
// stored or returned position may be used at all.
bool IsZero(const C2DVector& v) { return std::fabs(v.X) <= 1e-10f && std::fabs(v.Y) <= 1e-10f; }

// The angle is in radians from -pi to pi: from (0, 0) to (0, 100) gives pi/2. Two equal points
// give 0.
float AngleFromTo(const C2DVector& from, const C2DVector& to) { return std::atan2(to.Y - from.Y, to.X - from.X); }

// The near search, or the far one by iteration, with the sorter; the best
// entity it found and its distance.
SGathererTarget RunSortedSearch(CDistanceLess& sorter, const C2DVector& centre, float range, bool byIteration,
                                uint32_t mask, const IEntityPredicate& conditions) {
    // Callers ask for the iteration only when the range exceeds the limit of the near search. Both
    // ways fill the same sorter, so the result is read in one manner below.
    if (byIteration) {
        FindEntitiesByIteration(sorter, centre, range, mask, &conditions);
    } else {
        FindNearestEntity(sorter, centre, range, mask, &conditions);
    }
    // Stays at its default values when the sorter accepted nothing, which callers test with
    // Found().
    SGathererTarget result;
    if (sorter.GetBest() != nullptr) {
        result.EntityID = sorter.GetBestID();
        result.Distance = sorter.GetBestDistance();
    }
    return result;
}

// The resource search around the centre; the gatherer's own conditions (its
// share, the season's flag) only when it gives them.
SGathererTarget RunResourceSearch(const C2DVector& centre, float range, bool byIteration, int32_t player,
                                  uint32_t good, uint32_t extractionAmount, bool* seasonFlag,
                                  std::vector<uint32_t>* candidates) {
    // The predicates live on this stack frame and the conjunction gets their addresses, so the
    // search has to finish before this function returns.
    CNotRemovedFromLogic notRemoved;
    CPlayerTerritoryPredicate territory(player);
    CResourceProviderPredicate provider(good);
    CNotTooManyGatherers share(extractionAmount);
    CEntityAttachmentCondition noPredator(ATTACHMENT_PREDATOR_PREY, 1, 0, 1);
    // Room for five members: three that are set in each search and two that only the gatherer's
    // own search adds.
    TStaticEntityPredicateConjunction<5> conditions;
    conditions.Add(&notRemoved);
    conditions.Add(&territory);
    conditions.Add(&provider);
    // Frozen and out-of-season resources are let through here on purpose: the sorter has to see
    // them to raise the season flag, and then answers that they are unreachable. If the provider
    // refused them, a gatherer could not tell "nothing here" from "nothing at this time of year".
    if (seasonFlag != nullptr) {
        provider.SetAcceptFrozen(true);
        provider.SetAcceptOutOfSeason(true);
        conditions.Add(&share);
        conditions.Add(&noPredator);
    }
    // The gatherer's search keeps other workers' places; the facade's does not.
    CDistanceToResourceSlotLessCollectSeasonInfo sorter(player, kCivilSectorType, centre, kNoDistance,
                                                        seasonFlag == nullptr, seasonFlag,
                                                        seasonFlag != nullptr ? &provider : nullptr);
    // Null when the caller wants only the best hit, as the gatherer's own search does.
    sorter.SetResults(candidates);
    // The good decides which access categories are walked, so a wood search also covers the ones
    // trees stand in.
    const uint32_t mask = good == s_GathererWood.GetID() ? kWoodAccessMask : kResourceAccessMask;
    return RunSortedSearch(sorter, centre, range, byIteration, mask, conditions);
}

// The prey search around the centre among the category.
SGathererTarget RunPreySearch(const C2DVector& centre, float range, bool byIteration, int32_t player,
                              uint32_t category, int32_t sector, bool notOnPasture,
                              std::vector<uint32_t>* candidates) {
    // As in the resource search, the predicates are locals whose addresses go into the
    // conjunction, so they must outlive the search call at the end.
    CNotRemovedFromLogic notRemoved;
    CEntityCategoryPredicate ofCategory(category);
    CPlayerTerritoryPredicate territory(player);
    CEntityAttachmentCondition noHunter(ATTACHMENT_HUNTER_PREY, 1, 0, 1);
    CEntityAttachmentCondition noPredator(ATTACHMENT_PREDATOR_PREY, 1, 0, 1);
    // Keeps the hunt to the sector handed in, which both callers take from the centre of the
    // search, not from the hunter's position.
    CPlayerSectorPredicate inSector(player, kCivilSectorType, sector, 1);
    CEntityAttachmentCondition notKept(ATTACHMENT_FARMANIMAL_PASTURE, 0, 0, 1);
    // Six members are set in each search and the pasture condition is the seventh, so another
    // predicate needs a larger size here.
    TStaticEntityPredicateConjunction<7> conditions;
    for (const IEntityPredicate* member : std::initializer_list<const IEntityPredicate*>{
             &notRemoved, &ofCategory, &territory, &noHunter, &noPredator, &inSector}) {
        conditions.Add(member);
    }
    // Asked for only in the search of the optional categories; the main category and the static
    // search pass false.
    if (notOnPasture) conditions.Add(&notKept);
    CWalkDistanceLess sorter(player, kCivilSectorType, centre);
    sorter.SetResults(candidates);
    return RunSortedSearch(sorter, centre, range, byIteration, kPreyAccessMask, conditions);
}

}  // namespace

// ---- props and predicates --------------------------------------------------------------------

void CGathererBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built once, on the first call, and shared by all objects; it holds offsets, and
    // the object itself comes in with the Serialize call below. A new member needs its own row
    // here, or it is neither saved nor loaded.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CGathererBehaviorProps;
        const uint32_t o = kGathererOptional;
        Tw::InitMemberDescBaseClass<P, CWorkerBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, ExtractionDelay), "ExtractionDelay", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, ExtractionAmount), "ExtractionAmount", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HuntableCategory), kEntityCategoriesIDManagerKey,
                                   "HuntableCategory", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HuntingTaskList), kTaskListsIDManagerKey,
                                   "HuntingTaskList", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HunterRange), "HunterRange", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HuntProjectileOffsetHeight),
                                "HuntProjectileOffsetHeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HuntProjectileOffsetFront), "HuntProjectileOffsetFront",
                                o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HuntProjectileOffsetRight), "HuntProjectileOffsetRight",
                                o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, HuntProjectileDamage), "HuntProjectileDamage", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HuntProjectileEffectID), kEffectTypesIDManagerKey,
                                   "HuntProjectileEffectID", o);
    });
    table.Serialize(serializer, this);
}

// Lets a resource pass while the shares of all gatherers linked to it leave something over. With a
// limit of 5 and an amount of 12, two linked gatherers pass (10 < 12) and a third link closes it
// (15). An empty doodad fails even with nobody linked.
bool CNotTooManyGatherers::Test(CEntity* entity) const {
    if (entity == nullptr) return false;
    if (const auto* doodad = dynamic_cast<const CResourceDoodad*>(entity)) {
        // Held in 64 bits so that the product with the limit cannot wrap round and make a crowded
        // resource look free.
        const uint64_t linked = entity->ObserverEntities.Count(ATTACHMENT_ENTITY_RESOURCE);
        return linked * m_Limit < doodad->Amount;
    }
    // A standing resource that is no doodad yet has no amount to divide, so having resource
    // properties is enough; ClaimResource turns it into a doodad later.
    return GetResourceEntityProps(*entity) != nullptr;
}

// The walk distance comes first, so a resource that cannot be reached does not raise the season
// flag. The flag is only ever set here; FindResource clears it before a search.
float CDistanceToResourceSlotLessCollectSeasonInfo::GetDistance(CEntity* entity) {
    const float distance = CWalkDistanceToResourceSlotLess::GetDistance(entity);
    if (m_SeasonFlag == nullptr || m_Provider == nullptr || distance == kUnreachable) return distance;
    // The provider predicate tested this entity last: its record says
    // whether the season keeps the resource now.
    const int32_t availability = m_Provider->GetLastAvailability();
    // The resource is noted but given no usable distance, so the gatherer learns of the season
    // without being sent to a frozen or resting resource.
    if (availability == ResourceFrozenOver || availability == ResourceOutOfSeason) {
        *m_SeasonFlag = true;
        return kUnreachable;
    }
    return distance;
}

// ---- life cycle --------------------------------------------------------------------------------

void CGathererBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Only plain state is listed. The links to resource, prey and workplace are attachments of the
    // entity and have no row here, and the slot is stored beside them so that a loaded gatherer
    // still knows where to stand.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGathererBehavior;
        const uint32_t o = kGathererOptional;
        Tw::InitMemberDescBaseClass<G, COuterRimBaseBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, NrTimesGatheredAtResource), "NrTimesGatheredAtResource",
                                 o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, ResourceSlotPosition),
                                                  "ResourceSlotPosition", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(G, ResourceSlot), "ResourceSlot", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, LastUsedResource), "LastUsedResource", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, IsWorking), "IsWorking", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, HasSeasonallyUnavailableResource),
                               "HasSeasonallyUnavailableResource", o);
    });
    table.Serialize(serializer, this);
}

// Hooks the behavior into its entity: from here on the handlers run because the entity meets a
// task, an event or a state, not because other code calls them by name. The base class registers
// first.
void CGathererBehavior::AttachToEntity(uint32_t entityId) {
    COuterRimBaseBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using G = CGathererBehavior;
    // A task used in a gatherer's task list needs a row here to reach its handler; the names on
    // the left are what the lists refer to.
    const std::pair<uint32_t, void (G::*)(CTaskArgs&)> tasks[] = {
        {TASK_START_WORK_IF_SOMETHING_TODO, &G::HandleTaskStartWorkIfSomethingToDo},
        {TASK_GOTO_NEAREST_RESOURCE, &G::HandleTaskGoToNearestResource},
        {TASK_GO_TO_RESOURCE_SLOT, &G::HandleTaskGoToResourceSlot},
        {TASK_TURN_TO_RESOURCE, &G::HandleTaskTurnToResource},
        {TASK_WAIT_EXTRACTION_DELAY, &G::HandleTaskWaitExtractionDelay},
        {TASK_EXTRACT_RESOURCE, &G::HandleTaskExtractResource},
        {TASK_GO_TO_PREY, &G::HandleTaskGoToPrey},
        {TASK_FIRE_ARROW_AT_PREY, &G::HandleTaskFireArrowAtPrey},
        {TASK_CHECK_FOLLOW_SUCCESS, &G::HandleTaskCheckFollowSuccess},
        {TASK_CHECK_PREY_DEAD, &G::HandleTaskCheckPreyDead},
        {TASK_WAIT_FOR_PREY_DEATH, &G::HandleTaskWaitForPreyDeath},
        {TASK_TURN_TO_PREY, &G::HandleTaskTurnToPrey},
        {TASK_CLEAR_WORKING_FLAG, &G::HandleTaskClearWorkingFlag},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    // The end of a resource link and the end of a prey link share one handler, since both mean
    // that the current target is lost.
    const std::pair<uint32_t, void (G::*)(Tw::CEvent&)> events[] = {
        {kEventResourceLinkEnded, &G::HandleEventLinkEnded},
        {kEventPreyLinkEnded, &G::HandleEventLinkEnded},
        {kEventForgetResource, &G::HandleEventForgetResource},
        {kEventGetResourceSlot, &G::HandleEventGetResourceSlot},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    // HandleTaskWaitForPreyDeath puts the entity into this state, and the handler is then asked
    // whether the wait is over.
    entity->SetStateHandler(kStateWaitForPreyDeath,
                            new TStateHandler<CGathererBehavior>(this, &CGathererBehavior::HandleStateWaitForPreyDeath));
    // All the work depends on walking and turning, so an entity that cannot move is deleted.
    if (entity->AsMovingEntity() == nullptr) entity->Delete(false);
}

// Callers test the result for null before they read from it.
const CGathererBehaviorProps* CGathererBehavior::GetGathererProps() const {
    return Tw::Downcast<const CGathererBehaviorProps>(GetProps());
}

// Answers whether the entity may live on. Null properties, properties of another class and an
// extraction amount of zero all delete it, the last because each trip would bring nothing home. An
// entity that is already invalid is not deleted a second time.
bool CGathererBehavior::CheckGathererProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const auto* gatherer = dynamic_cast<const CGathererBehaviorProps*>(props);
    if (gatherer != nullptr && gatherer->ExtractionAmount != 0) return true;
    entity->Delete(false);
    return false;
}

// Fresh and loaded gatherers pass the same check, each after its base class has been set up.
void CGathererBehavior::InitFromProperties(CBehaviorProps* props) {
    COuterRimBaseBehavior::InitFromProperties(props);
    CheckGathererProps(props);
}

void CGathererBehavior::InitAfterLoad(CBehaviorProps* props) {
    COuterRimBaseBehavior::InitAfterLoad(props);
    CheckGathererProps(props);
}

void CGathererBehavior::ExecuteTurn(int32_t turn) {
    CEntity* entity = GetEntity();
    const CGathererBehaviorProps* props = GetGathererProps();
    // A hunter left standing in its hunt (nothing drives it any more) goes
    // back to its framework.
    if (entity != nullptr && props != nullptr && props->HuntableCategory != 0 && entity->IsScheduledTurn(turn) &&
        entity->Health > 0 && entity->CurrentTaskState == 0 && props->HuntingTaskList != 0) {
        // A task state of 0 also occurs outside the hunt, so the current item must belong to the
        // hunting list before the hunter is sent back.
        const STaskListItem* item = entity->GetCurrentTaskListItem();
        if (item != nullptr && item->TaskListID == props->HuntingTaskList) ReturnToFramework();
    }
    // Runs whether or not the hunter was sent back just before, so the worker's own turn is not
    // skipped.
    CWorkerBehavior::ExecuteTurn(turn);
}

void CGathererBehavior::ResetActivity() {
    // Cleared before the links are cut: HandleEventLinkEnded replans only while this flag is set,
    // so a link that ends during the reset cannot start a new job.
    IsWorking = false;
    ForgetResource();
    CWorkerBehavior::ResetActivity();
}

// Serves both as the load of one trip and as the share per gatherer in the resource search; 0
// without properties.
uint32_t CGathererBehavior::GetGatheredAmountPerTrip() const {
    const CGathererBehaviorProps* props = GetGathererProps();
    return props != nullptr ? props->ExtractionAmount : 0;
}

// A delay of 0 means "not set" and falls back to the worker's general wait. The delay is unsigned,
// so it is capped at the largest signed value; a larger one would turn negative in the cast.
int32_t CGathererBehavior::GetWorkWaitTime() const {
    const CGathererBehaviorProps* props = GetGathererProps();
    if (props != nullptr && props->ExtractionDelay != 0) {
        return static_cast<int32_t>(std::min<uint32_t>(props->ExtractionDelay, INT32_MAX));
    }
    return CWorkerBehavior::GetWorkWaitTime();
}

// Checks the resource before the wait begins, so that the gatherer does not stand out its time at
// something already used up or out of season.
void CGathererBehavior::StartWorkWaitUntil(CTaskArgsStateWorkWaitUntil& arguments) {
    if (IsLinkedResourceAvailable()) {
        CWorkerBehavior::StartWorkWaitUntil(arguments);
    } else {
        Replan();
    }
}

// ---- queries -----------------------------------------------------------------------------------

bool CGathererBehavior::IsHunter() const {
    const CGathererBehaviorProps* props = GetGathererProps();
    return props != nullptr && props->HuntableCategory != 0;
}

// The range belongs to the type of the workplace and not to the settler. Without a workplace or
// fitting building properties it is 0.
float CGathererBehavior::GetWorkSearchRange() const {
    const CBuilding* workplace = GetWorkplace();
    const CGathererBuildingProperties* props =
        workplace != nullptr ? GetGathererBuildingProperties(workplace->EntityType) : nullptr;
    return props != nullptr ? props->MaxEffectRange : 0.0f;
}

// Resolved from the attachment on each call, because the resource can vanish between two tasks. Do
// not keep the pointer across calls that may delete entities.
CEntity* CGathererBehavior::GetLinkedResource() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_ENTITY_RESOURCE)) : nullptr;
}

CEntity* CGathererBehavior::GetLinkedPrey() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_HUNTER_PREY)) : nullptr;
}

// Frozen over and out of season count as not available, just like exhausted, so a change of season
// ends a running job at its next check.
bool CGathererBehavior::IsLinkedResourceAvailable() const {
    return GetResourceAvailability(GetLinkedResource()) == ResourceAvailable;
}

// Searches start at the entrance of the workplace, wherever the settler stands, so distances
// measure the way from the building. The centre is written before the last checks and may be used
// only when the answer is true.
bool CGathererBehavior::GetSearchCentre(C2DVector& centre) const {
    CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || entity->GetPlayerSectorType() != kCivilSectorType || workplace == nullptr) return false;
    centre = workplace->GetEntrancePosition();
    if (!IsInsideEntityWorld(centre)) return false;
    // A gatherer whose sector is 0 passes whatever the entrance's sector is. Otherwise both must
    // agree: a settler in sector 3 does not search for a workplace whose entrance lies in sector
    // 5.
    const int32_t sector = entity->GetPlayerSector(kCivilSectorType, 1);
    return sector == 0 || sector == GetPlayerSectorAtPosition(entity->PlayerID, kCivilSectorType, centre);
}

// ---- searches ----------------------------------------------------------------------------------

SGathererTarget CGathererBehavior::FindResource(bool extended) {
    // The search can only raise this flag, so an old value has to go first. When the near and the
    // extended search both run, the flag tells of the last one.
    HasSeasonallyUnavailableResource = false;
    C2DVector centre;
    const CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr || !GetSearchCentre(centre)) return {};
    float range = GetWorkSearchRange();
    // The near search is cut to the search limit, the extended one keeps the full range. With a
    // limit of 5000 and a range of 6000, the near search covers 5000 and the extended one iterates
    // over all 6000; with a range of 3000 both are the same near search.
    if (!extended) range = std::min(range, GetMaxEntitySearchRange());
    const bool byIteration = extended && range > GetMaxEntitySearchRange();
    // The good comes from the workplace, so the same behavior serves different gatherer buildings.
    // Passing the season flag is what switches on the gatherer's own conditions.
    return RunResourceSearch(centre, range, byIteration, entity->PlayerID, workplace->GetProducedGood().GoodType,
                             GetGatheredAmountPerTrip(), &HasSeasonallyUnavailableResource, nullptr);
}

SGathererTarget CGathererBehavior::FindPrey(bool extended) {
    const CGathererBehaviorProps* props = GetGathererProps();
    C2DVector centre;
    const CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (props == nullptr || entity == nullptr || workplace == nullptr || !GetSearchCentre(centre)) return {};
    float range = GetWorkSearchRange();
    if (!extended) range = std::min(range, GetMaxEntitySearchRange());
    const bool byIteration = extended && range > GetMaxEntitySearchRange();
    // Taken at the entrance, so that only prey in the sector of the workplace is hunted.
    const int32_t sector = GetPlayerSectorAtPosition(entity->PlayerID, kCivilSectorType, centre);
    SGathererTarget found =
        RunPreySearch(centre, range, byIteration, entity->PlayerID, props->HuntableCategory, sector, false, nullptr);
    // The optional categories are a last resort, tried in the extended search and only when the
    // main category gave nothing.
    if (found.Found() || !extended) return found;
    // The workplace's optional categories, each when its option is on.
    const auto* building = CastEntityToGathererBuilding(workplace);
    const CGathererBuildingProperties* type = building != nullptr ? building->GetGathererProps() : nullptr;
    // The first category acts as the master entry: if it is unset, the second is not looked at
    // either.
    if (type == nullptr || type->OptionalHuntableCategory1 == 0) return found;
    // Animals bound to a pasture are left out here, unlike in the search of the main category.
    const auto searchOptional = [&](uint32_t category, float within) {
        return RunPreySearch(centre, within, extended && within > GetMaxEntitySearchRange(), entity->PlayerID,
                             category, sector, true, nullptr);
    };
    if (building->OptionalHuntable1Active) found = searchOptional(type->OptionalHuntableCategory1, range);
    if (type->OptionalHuntableCategory2 != 0 && building->OptionalHuntable2Active) {
        // The second search reaches only as far as the first hit and replaces it if it finds
        // something. With a range of 4000 and a first hit at 1500 it looks within 1500; without a
        // first hit it takes the full 4000.
        const SGathererTarget second =
            searchOptional(type->OptionalHuntableCategory2, found.Found() ? found.Distance : range);
        if (second.Found()) found = second;
    }
    return found;
}

// Fills at most one of the two targets, and leaves both empty when nothing is found. A plain
// gatherer looks near, then far. A hunter prefers a near resource to near prey, and only when both
// are lacking compares the far ones by distance.
void CGathererBehavior::ChooseTarget(SGathererTarget& resource, SGathererTarget& prey) {
    resource = {};
    prey = {};
    if (!IsHunter()) {
        resource = FindResource(false);
        if (!resource.Found()) resource = FindResource(true);
        return;
    }
    resource = FindResource(false);
    if (resource.Found()) return;
    prey = FindPrey(false);
    if (prey.Found()) return;
    const SGathererTarget farResource = FindResource(true);
    const SGathererTarget farPrey = FindPrey(true);
    // The nearer target wins and a tie goes to the resource: resource at 7000 and prey at 6500
    // gives the prey, both at 6500 gives the resource. If neither exists, the empty prey result is
    // passed on.
    if (farResource.Found() && (!farPrey.Found() || farResource.Distance <= farPrey.Distance)) {
        resource = farResource;
    } else {
        prey = farPrey;
    }
}

SGathererTarget CGathererBehavior::FindResourceInRange(const C2DVector& centre, float range, int32_t player,
                                                       uint32_t good, std::vector<uint32_t>* candidates) {
    // Without a season flag the share limit is not part of the conditions, so the amount of 0 has
    // no effect, and the predator condition is left out as well.
    return RunResourceSearch(centre, range, range > GetMaxEntitySearchRange(), player, good, 0, nullptr, candidates);
}

SGathererTarget CGathererBehavior::FindPreyInRange(const C2DVector& centre, float range, int32_t player,
                                                   uint32_t category, std::vector<uint32_t>* candidates) {
    // There is no hunter to ask here, so the sector comes from the centre itself.
    const int32_t sector = GetPlayerSectorAtPosition(player, kCivilSectorType, centre);
    return RunPreySearch(centre, range, range > GetMaxEntitySearchRange(), player, category, sector, false,
                         candidates);
}

// ---- claims and links --------------------------------------------------------------------------

bool CGathererBehavior::FindSlot(CEntity& resource) {
    // Finds a place to stand at the resource, seen from the entrance of the workplace, under the
    // same sector rule as GetSearchCentre. It stores the place but links nothing; ClaimResource
    // does that.
    CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || entity->IsRemoved() || entity->GetPlayerSectorType() != kCivilSectorType ||
        workplace == nullptr) {
        return false;
    }
    const C2DVector entrance = workplace->GetEntrancePosition();
    const int32_t sector = entity->GetPlayerSector(kCivilSectorType, 1);
    if (sector != 0 && sector != GetPlayerSectorAtPosition(entity->PlayerID, kCivilSectorType, entrance)) return false;
    const SPositionAtResource slot =
        FindPositionAtResource(entity->PlayerID, kCivilSectorType, entrance, resource.GetID(), false);
    // No place was found. The members keep their old values, so a failed try does not overwrite a
    // slot already held.
    if (IsZero(slot.Position)) return false;
    ResourceSlotPosition = slot.Position;
    // Handed out on request by HandleEventGetResourceSlot.
    ResourceSlot = slot.Parameter;
    return true;
}

// Makes the resource the gatherer's own: turn it into a doodad if needed, check it, find a slot,
// then link it. The link comes last, so a refusal adds none. A replacement made on the way stays
// even if a later step refuses.
bool CGathererBehavior::ClaimResource(uint32_t resourceID) {
    CEntity* resource = GetEntityIfValid(resourceID);
    if (resource == nullptr) return false;
    // A resource that is no doodad yet becomes one of its type's doodad type.
    if (dynamic_cast<CResourceDoodad*>(resource) == nullptr) resource = ReplaceByDoodad(*resource);
    // The replacement deletes and creates entities and sends an event, so the gatherer itself is
    // looked up again too.
    if (dynamic_cast<CResourceDoodad*>(resource) == nullptr || GetEntity() == nullptr) return false;
    // A replaced resource has a new ID; the link and LastUsedResource must hold that one, as the
    // old entity is gone.
    resourceID = resource->GetID();
    if (GetResourceAvailability(resource) != ResourceAvailable) return false;
    if (!FindSlot(*resource)) return false;
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->GetPlayerSectorType() != kCivilSectorType) return false;
    // An existing link is kept as it is, so claiming the same resource twice does not attach it a
    // second time.
    if (!entity->ObservesEntity(ATTACHMENT_ENTITY_RESOURCE, resourceID)) {
        entity->AttachEntity(ATTACHMENT_ENTITY_RESOURCE, resourceID, 0, static_cast<int32_t>(kEventResourceLinkEnded));
    }
    LastUsedResource = static_cast<int32_t>(resourceID);
    return true;
}

// Puts a full doodad in the place of a standing resource and returns it, or null when the type has
// no doodad or the creation fails. The caller must not touch the standing entity after a success,
// as it has been deleted.
CEntity* CGathererBehavior::ReplaceByDoodad(CEntity& standing) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const uint32_t doodadType = all != nullptr ? GetDoodadEntityOfType(all->GetProps(standing.EntityType)) : 0;
    // A type other than 0 can only come from existing properties, so the pointer is not null in
    // this branch.
    const auto* props =
        doodadType != 0 ? dynamic_cast<const CResourceDoodadProperties*>(all->GetProps(doodadType)) : nullptr;
    if (props == nullptr) return nullptr;
    CResourceDoodadCreator creator;
    creator.EntityType = doodadType;
    creator.PlayerID = standing.PlayerID;
    creator.Position = standing.GetPosition();
    creator.Orientation = standing.Orientation;
    creator.Scale = standing.Scale;
    creator.GoodType = props->GoodType;
    // The doodad starts at its full capacity, which is also how ExtractResource recognizes a
    // resource nobody has taken from yet.
    creator.Amount = static_cast<int32_t>(std::min<uint32_t>(props->Capacity, INT32_MAX));
    // Name and type are copied now because the standing entity is deleted before they are used.
    const Tw::CStr name = standing.Name;
    const uint32_t oldType = standing.EntityType;
    // The new entity is made before the old one goes, so a failed creation leaves the standing
    // resource in the world.
    CEntity* doodad = GetEntityIfValid(BuildingSupport::CreateEntity(creator));
    if (dynamic_cast<CResourceDoodad*>(doodad) == nullptr) return nullptr;
    const uint32_t doodadId = doodad->GetID();
    standing.Delete(false);
    // Looked up again by ID, since deleting the other entity may have effects on this one.
    if ((doodad = GetEntityIfValid(doodadId)) == nullptr) return nullptr;
    // The script name passes on once the standing resource has given it up.
    if (!name.IsEmpty()) doodad->SetName(name);
    // Tells the doodad which type stood here before. The handler may remove the doodad, hence one
    // more lookup for the return value.
    CEventValueInt told(kEventReplacedResourceType, static_cast<int32_t>(oldType));
    doodad->HandleEvent(told);
    return GetEntityIfValid(doodadId);
}

// When this link ends, the hunter hears the prey event and may replan in HandleEventLinkEnded.
void CGathererBehavior::LinkPrey(uint32_t preyID) {
    if (CEntity* entity = GetEntity()) {
        entity->AttachEntity(ATTACHMENT_HUNTER_PREY, preyID, 0, static_cast<int32_t>(kEventPreyLinkEnded));
    }
}

// Drops the slot and both kinds of link but leaves LastUsedResource alone, so the next work
// decision can return to the same place. Code that has lost faith in the resource clears that
// member itself, as Replan does.
void CGathererBehavior::ForgetResource() {
    NrTimesGatheredAtResource = 0;
    ResourceSlotPosition = C2DVector();
    ResourceSlot = 0.0f;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_ENTITY_RESOURCE);
    DetachAllOfType(*entity, ATTACHMENT_HUNTER_PREY);
    // A hunter may still be following its prey; cutting the link alone does not call that off.
    if (IsHunter()) PostToEntity(kGathererEventStopFollow);
}

void CGathererBehavior::DetachGatheringLinks() {
    // Set when a job begins in the work decision; it marks the settler as out gathering for its
    // workplace.
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
}

void CGathererBehavior::StartHunt() {
    CEntity* entity = GetEntity();
    const CGathererBehaviorProps* props = GetGathererProps();
    // Without a hunting list nothing is started and the current list stays.
    if (entity != nullptr && props != nullptr && props->HuntingTaskList != 0) {
        entity->SetTaskList(props->HuntingTaskList, true, true);
    }
}

// The common way out when a step fails. It forgets the target, including the last used resource,
// so that the same one is not favored again, then looks for another at once. If there is none, the
// gatherer returns to the framework.
void CGathererBehavior::Replan() {
    ForgetResource();
    LastUsedResource = 0;
    if (GetWorkplace() == nullptr) {
        ReturnToFramework();
        return;
    }
    // A load in the hand comes before a new search, as the settler would otherwise set out again
    // without bringing it in.
    if (GetCarriedGood(kRightHand).Amount != 0) {
        // Whatever it carries goes home first.
        DetachGatheringLinks();
        ReturnToFramework();
        return;
    }
    SGathererTarget resource;
    SGathererTarget prey;
    ChooseTarget(resource, prey);
    // The claim can fail although the search succeeded, for instance when no slot is left; the
    // gatherer then goes back to the framework below.
    if (resource.Found() && ClaimResource(resource.EntityID)) {
        StartWork();
        return;
    }
    if (!resource.Found() && prey.Found()) {
        LinkPrey(prey.EntityID);
        StartHunt();
        return;
    }
    // Reached with no target or a failed claim. The gathering link must go here, while the
    // branches that found new work keep it.
    DetachGatheringLinks();
    ReturnToFramework();
}

void CGathererBehavior::HandToHistory(int32_t idleReason) {
    CEntity* entity = GetEntity();
    // Leaves the reason for the history to pick up; an entity without a task history just does not
    // record it.
    if (CTaskHistory* history = entity != nullptr ? entity->GetBehavior<CTaskHistory>() : nullptr) {
        history->UpcomingIdleReason = idleReason;
    }
}

bool CGathererBehavior::LastMoveFailed() const {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    // An entity without movement is reported as not failed, so callers need their own checks for
    // the entity.
    if (moving == nullptr) return false;
    const uint32_t state = moving->GetMovementState();
    return state == 2 || state == 3;
}

void CGathererBehavior::TurnTo(const C2DVector& target, CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    if (moving == nullptr) return;
    // The wrap brings the angle into the form orientations are kept in. The turn itself takes
    // time, so the task then waits until it is done.
    moving->SetTargetOrientation(CEntity::WrapOrientation(AngleFromTo(entity->GetPosition(), target)));
    WaitWhileTurning(task);
}

void CGathererBehavior::PostWalk(const C2DVector& position) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEventPosition walk(kGathererEventWalkTo, position);
    entity->HandleEvent(walk);
}

// ---- the work decision -------------------------------------------------------------------------

void CGathererBehavior::HandleTaskStartWorkIfSomethingToDo(CTaskArgs& /*task*/) {
    // Decides what the settler does next, in a fixed order: obstacles at the workplace, goods to
    // deliver, the last resource, a new search, and finally the goods in stock. The missing good
    // and the gathering link of the previous round are cleared first, because many of the paths
    // below return early.
    ClearMissingGoodType();
    DetachGatheringLinks();
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr) return;
    // Checked before any search: without a storehouse, or with the building stopped, the settler
    // stays idle and only the reason is passed on.
    if (HasNoUsableStoreHouse()) {
        HandToHistory(kIdleReasonNoStoreHouse);
        return;
    }
    if (workplace->IsBuildingStopped()) {
        HandToHistory(kIdleReasonBuildingStopped);
        return;
    }
    // A delivery has taken over the task list, so nothing further may be set here.
    if (StartDeliveryTaskList(false)) return;
    if (!HasStockRoomForGathering(*workplace)) {
        // A full stock first sends its goods to the storehouse.  Gathering on
        // while nothing can leave would only bring loads that the stock
        // throws away: the gatherer waits instead.
        const CWorkerBehaviorProps* props = dynamic_cast<const CWorkerBehaviorProps*>(GetProps());
        // A depot already attached is enough; only without one is a new delivery tried. The
        // reserved good is tested after that, since the attempt may be what reserves it.
        if ((HasSupplierDepotAttachment(*workplace) || TryDeliverToDepot(*workplace, false)) &&
            HasReservedGoodAvailable(*workplace) && props != nullptr && props->DeliverResourcesToKeepWithCartTL != 0) {
            entity->SetTaskList(props->DeliverResourcesToKeepWithCartTL, true, true);
            return;
        }
        ReportNoWork();
        return;
    }

    // The resource of the last job serves again while it is good for it.
    CEntity* last = GetEntityIfValid(static_cast<uint32_t>(LastUsedResource));
    bool keep = last != nullptr && !last->IsRemoved();
    if (keep) {
        // The old resource must still be a doodad, be available and stand in the player's
        // territory, since the borders may have moved since the last trip. A slot is looked for
        // only when none is stored.
        CPlayerTerritoryPredicate territory(entity->PlayerID);
        keep = NrTimesGatheredAtResource < 2 && dynamic_cast<CResourceDoodad*>(last) != nullptr &&
               GetResourceAvailability(last) == ResourceAvailable && territory.Test(last) &&
               (!IsZero(ResourceSlotPosition) || FindSlot(*last));
        // The stale slot and links go as well, so the search below starts with nothing left over.
        if (!keep) {
            ForgetResource();
            LastUsedResource = 0;
        }
    }
    // ClaimResource checks everything once more and may still refuse; the gatherer then goes on to
    // a fresh search.
    bool claimed = keep && ClaimResource(static_cast<uint32_t>(LastUsedResource));
    // A prey link from earlier resumes the hunt without a new search.
    bool hunting = GetLinkedPrey() != nullptr;
    bool searched = false;
    // Searches may be held back for now. Keeping track of whether one took place matters further
    // down, where only a real search may report that nothing was found.
    if (!claimed && !hunting && IsWorkRelatedSearchAllowed()) {
        searched = true;
        SGathererTarget resource;
        SGathererTarget prey;
        ChooseTarget(resource, prey);
        if (resource.Found()) {
            claimed = ClaimResource(resource.EntityID);
        } else if (prey.Found()) {
            LinkPrey(prey.EntityID);
            hunting = true;
        }
    }
    // Claiming may have replaced entities and sent events, so the pointer from the top of the
    // method is no longer relied on.
    if ((entity = GetEntity()) == nullptr) return;
    if (claimed) {
        // Set before the task list starts, so that losing the link during the job leads to a
        // replan.
        IsWorking = true;
        entity->AttachEntity(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, workplace->GetID(), 0, 0);
        StartWork();
        return;
    }
    if (hunting) {
        IsWorking = true;
        entity->AttachEntity(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, workplace->GetID(), 0, 0);
        StartHunt();
        return;
    }
    ForgetResource();
    // Nothing to gather: the goods of the workplace may go to the storehouse.
    if (GetBuildingOutStock(*workplace) != nullptr) {
        // A delivery under way is driven on, "not now" is reported as no work, and any other
        // answer falls through to the report of the missing resource.
        const EDepotAnswer depot = DeliverToStoreHouse();
        if (depot == DepotDeliveryUnderWay) {
            DeliverResourcesToDepot();
            return;
        }
        if (depot == DepotNotNow) {
            ReportNoWork();
            return;
        }
        if ((entity = GetEntity()) == nullptr) return;
    }
    // If no search was allowed this time, nothing is known to be missing, so neither the script
    // nor the player is told.
    if (!searched) return;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        // The script gets the player, the workplace, the good, and 1 when a reachable resource was
        // only kept back by the season, otherwise 0.
        logic->CallScriptCallback4(kCannotFindResourceCallback, entity->PlayerID, static_cast<int32_t>(workplace->GetID()),
                                   static_cast<int32_t>(workplace->GetProducedGood().GoodType),
                                   HasSeasonallyUnavailableResource ? 1 : 0, true);
    }
    HandToHistory(kIdleReasonNoResource);
    // A hunter lacks carcasses whatever its workplace produces; others report the produced good
    // together with the season flag.
    if (IsHunter()) {
        SetMissingGoodType(s_GathererCarcass.GetID(), false);
    } else {
        SetMissingGoodType(workplace->GetProducedGood().GoodType, HasSeasonallyUnavailableResource);
    }
}

// ---- the job -----------------------------------------------------------------------------------

void CGathererBehavior::HandleTaskGoToNearestResource(CTaskArgs& /*task*/) {
    // Time may have passed since the claim, so link, availability and slot are all tested again
    // before the walk begins.
    CEntity* resource = GetLinkedResource();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (resource == nullptr || GetResourceAvailability(resource) != ResourceAvailable) {
        Replan();
        return;
    }
    if (IsZero(ResourceSlotPosition) && !FindSlot(*resource)) {
        ReturnToFramework();
        return;
    }
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Squares are 100 units wide. The floor matters for negative coordinates: 250 gives square 2
    // and -50 gives -1, where a plain cast would give 0.
    const auto square = [](float coordinate) { return static_cast<int32_t>(std::floor(coordinate / 100.0f)); };
    // The slot can become blocked after it was chosen, for example by a new building; walking
    // there would fail, so another target is sought.
    if (landscape != nullptr &&
        landscape->IsSquareBlocked(square(ResourceSlotPosition.X), square(ResourceSlotPosition.Y))) {
        Replan();
        return;
    }
    const C2DVector at = entity->GetPosition();
    const float dx = at.X - ResourceSlotPosition.X;
    const float dy = at.Y - ResourceSlotPosition.Y;
    // A squared distance, compared without a root. A gatherer already on its slot gets no walk
    // order and the task list simply goes on.
    if (dx * dx + dy * dy > 1e-10f) PostWalk(ResourceSlotPosition);
}

void CGathererBehavior::HandleTaskGoToResourceSlot(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Runs after the walk and confirms it: the move did not fail, the resource is still available
    // and the settler stands at the slot. Anything else ends in Replan, so extraction does not
    // start from afar.
    if (!LastMoveFailed() && IsLinkedResourceAvailable() && !IsZero(ResourceSlotPosition)) {
        const C2DVector at = entity->GetPosition();
        if (std::fabs(at.X - ResourceSlotPosition.X) < kSlotArrivalTolerance &&
            std::fabs(at.Y - ResourceSlotPosition.Y) < kSlotArrivalTolerance) {
            return;
        }
    }
    Replan();
}

void CGathererBehavior::HandleTaskTurnToResource(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CEntity* resource = GetLinkedResource();
    if (entity == nullptr) return;
    // Turning needs only the position of the resource; its availability is tested by the wait and
    // the extraction that follow.
    if (LastMoveFailed() || resource == nullptr) {
        Replan();
        return;
    }
    TurnTo(resource->GetPosition(), task);
}

void CGathererBehavior::HandleTaskWaitExtractionDelay(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CGathererBehaviorProps* props = GetGathererProps();
    if (entity == nullptr || props == nullptr || GetLinkedResource() == nullptr) return;
    // The season or another gatherer may have ended the resource since the arrival, so the wait is
    // not begun for nothing.
    if (!IsLinkedResourceAvailable()) {
        Replan();
        return;
    }
    CEventValueInt wait(kGathererEventWait, static_cast<int32_t>(std::min<uint32_t>(props->ExtractionDelay, INT32_MAX)));
    entity->HandleEvent(wait);
}

// Moves one share from the doodad into the right hand. Everything is tested again, because the
// resource may have changed during the wait.
void CGathererBehavior::ExtractResource() {
    const CGathererBehaviorProps* props = GetGathererProps();
    const CBuilding* workplace = GetWorkplace();
    auto* doodad = dynamic_cast<CResourceDoodad*>(GetLinkedResource());
    if (props == nullptr || workplace == nullptr || doodad == nullptr ||
        GetResourceAvailability(doodad) != ResourceAvailable) {
        Replan();
        return;
    }
    ++NrTimesGatheredAtResource;
    if (doodad->Amount == doodad->Capacity) {
        // The first share fells a standing tree; its felled model may send
        // the doodad away.
        const uint32_t doodadId = doodad->GetID();
        Tw::CEvent felled(kEventResourceFelled);
        doodad->HandleEvent(felled);
        // The event may delete the doodad, so it is fetched again by ID before its amount is read.
        doodad = dynamic_cast<CResourceDoodad*>(GetEntityIfValid(doodadId));
        if (doodad == nullptr) {
            Replan();
            return;
        }
    }
    // The last share can be smaller: with an extraction amount of 5 and 3 left, 3 are taken and
    // the doodad ends at 0. The minimum also keeps the subtraction below from wrapping.
    const uint32_t taken = std::min(props->ExtractionAmount, doodad->Amount);
    const uint32_t good = workplace->GetProducedGood().GoodType;
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    // A load of the same good is added to, so 5 in hand and 3 taken make 8. A different good in
    // the hand counts as 0 and is replaced.
    const uint32_t held = carried.GoodType == good ? carried.Amount : 0;
    SetCarriedGood(CGoodAmount(good, held + taken), kRightHand);
    // The link goes first: a doodad emptied by the last share removes
    // itself, and the end of a link still held would send the gatherer back
    // to his framework without the load in his hand.
    const uint32_t left = doodad->Amount - taken;
    ForgetResource();
    // Must stay the last use of the doodad, as it may remove itself at 0.
    doodad->SetAmount(left);
}

void CGathererBehavior::HandleTaskExtractResource(CTaskArgs& /*task*/) { ExtractResource(); }

// From here on the end of a link no longer makes the gatherer replan.
void CGathererBehavior::HandleTaskClearWorkingFlag(CTaskArgs& /*task*/) { IsWorking = false; }

// ---- hunting -----------------------------------------------------------------------------------

void CGathererBehavior::HandleTaskGoToPrey(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* prey = GetLinkedPrey();
    const CGathererBehaviorProps* props = GetGathererProps();
    if (entity == nullptr || props == nullptr) return;
    if (prey == nullptr) {
        Replan();
        return;
    }
    // Prey moves, so the hunter follows the entity itself instead of walking to a fixed spot as
    // for a resource. The hunter's range goes along with the order.
    CEventFollowInfo follow(kGathererEventFollow, static_cast<int32_t>(prey->GetID()), props->HunterRange, 1000000.0f,
                            0);
    entity->HandleEvent(follow);
}

void CGathererBehavior::HandleTaskFireArrowAtPrey(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* prey = GetLinkedPrey();
    const CGathererBehaviorProps* props = GetGathererProps();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (entity == nullptr || props == nullptr) return;
    // The prey may have died or vanished while the hunter came near; no arrow is spent and a new
    // target is sought.
    if (prey == nullptr || prey->Health <= 0) {
        Replan();
        return;
    }
    if (logic == nullptr || props->HuntProjectileEffectID == 0) return;
    const float c = std::cos(entity->Orientation);
    const float s = std::sin(entity->Orientation);
    const C2DVector from = entity->GetPosition();
    const float front = props->HuntProjectileOffsetFront;
    // The sign is turned because the rotation below counts its second axis to the left. With
    // orientation 0, a front offset of 50 and a right offset of 20, the arrow starts at (+50, -20)
    // from the hunter.
    const float right = -props->HuntProjectileOffsetRight;
    const C2DVector start(from.X + front * c - right * s, from.Y + front * s + right * c);
    CProjectileEffectCreator creator;
    creator.Type = props->HuntProjectileEffectID;
    creator.PlayerID = static_cast<uint32_t>(entity->PlayerID);
    creator.Position = start;
    creator.StartPos = start;
    creator.TargetPos = prey->GetPosition();
    // Aimed from the starting point of the arrow, not from the center of the hunter, so the flight
    // line meets the prey in spite of the offsets.
    creator.Orientation = AngleFromTo(start, prey->GetPosition());
    creator.StartHeightOffset = props->HuntProjectileOffsetHeight;
    creator.FiringEntityID = static_cast<int32_t>(entity->GetID());
    creator.TargetEntityID = static_cast<int32_t>(prey->GetID());
    creator.Damage = props->HuntProjectileDamage;
    logic->CreateEffectFromCreator(creator);
}

void CGathererBehavior::HandleTaskCheckFollowSuccess(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEventGetValueInt running(kGathererEventFollowRunning);
    entity->HandleEvent(running);
    // A follow still running at this point means the hunter has not caught up with its prey, so
    // the hunt is given up for a new choice.
    if (running.Result != 0) Replan();
}

void CGathererBehavior::HandleTaskCheckPreyDead(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CEntity* prey = GetLinkedPrey();
    if (entity == nullptr) return;
    if (prey == nullptr) {
        Replan();
        return;
    }
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    // Dead prey switches to the list named in the task's argument; with living prey, or without
    // such an argument, the current list goes on.
    if (prey->Health == 0 && arguments != nullptr && arguments->TaskList != 0) {
        entity->SetTaskList(arguments->TaskList, true, true);
    }
}

void CGathererBehavior::HandleTaskWaitForPreyDeath(CTaskArgs& /*task*/) {
    // Only enters the state; HandleStateWaitForPreyDeath does the checking from then on.
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitForPreyDeath);
}

void CGathererBehavior::HandleTaskTurnToPrey(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CEntity* prey = GetLinkedPrey();
    if (entity == nullptr) return;
    if (prey == nullptr) {
        Replan();
        return;
    }
    TurnTo(prey->GetPosition(), task);
}

int32_t CGathererBehavior::HandleStateWaitForPreyDeath(int32_t /*budget*/) {
    // Answers -1 once the linked prey has no health left. Living prey and a missing link both give
    // -2; the loss of the link is handled by the event instead.
    const CEntity* prey = GetLinkedPrey();
    return prey != nullptr && prey->Health < 1 ? -1 : -2;
}

// ---- events ------------------------------------------------------------------------------------

void CGathererBehavior::HandleEventLinkEnded(Tw::CEvent& /*event*/) {
    // Links also end when the gatherer cuts them itself or between jobs. The flag and the occupied
    // test keep such cases from starting a new search.
    if (IsWorking && !IsOccupied()) Replan();
}

// Lets other code release the gatherer's target through the entity, without knowing this class.
void CGathererBehavior::HandleEventForgetResource(Tw::CEvent& /*event*/) { ForgetResource(); }

void CGathererBehavior::HandleEventGetResourceSlot(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueFloat*>(&event);
    // Answers only while a slot is held; otherwise the result in the query stays as the sender set
    // it.
    if (query != nullptr && !IsZero(ResourceSlotPosition)) query->Result = ResourceSlot;
}

}  // namespace EGL
