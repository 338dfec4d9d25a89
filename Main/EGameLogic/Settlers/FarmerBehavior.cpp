/*
 * Runs a farmer's working life, on crop farms whose fields are buildings and on animal farms whose
 * harvest comes from animals in pastures. DecideWork picks the next job when the task list asks:
 * delivery first, then medicine or water errands, then harvesting. It links the chosen target to
 * the farmer and starts a task list, whose steps come back to the HandleTask methods. These links
 * carry the job's state: handlers look their target up through them, and a link that breaks posts
 * an event that finds a replacement or ends the job. Stock reservations are found through the
 * provider links too, so they must be released before the links are detached.
 */
#include "EGameLogic/Settlers/FarmerBehavior.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "EGameLogic/Animals/FarmAnimalBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/GrowFoodBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Downcast.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CFarmerBehaviorProps, EGL::CFarmerBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CFarmerBehavior, EGL::CFarmerBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kFarmerOptional = Tw::SerializationFlagOptional;
// The player-sector type used for the walk distances and sector comparisons here. CanHaveFields
// also requires the farmer's own sector type to equal it.
constexpr int32_t kFarmerCivilSectors = 1;
constexpr uint32_t kFarmerBuildingMask = 1u << AccessCategoryBuilding;
// Farm animals are herbivores; the sample livestock stands among the animals.
constexpr uint32_t kFarmerHerbivoreMask = (1u << AccessCategoryHerbivore) | (1u << AccessCategoryAnimal);
// Events to the farmer itself: walk somewhere, walk into a building, wait
// the thousandths, turn, walk to a building.
constexpr uint32_t kFarmerEventWalkTo = 0x20003;
constexpr uint32_t kFarmerEventWalkInto = 0x20002;
constexpr uint32_t kFarmerEventWait = 0x12004;
constexpr uint32_t kFarmerEventTurnTo = 0x20017;
constexpr uint32_t kFarmerEventGoToBuilding = 0x16006;
// Approach kinds of a settler walking to a building: its door, its out-stock.
constexpr int32_t kApproachDoor = 1;
// Used for the medicine provider, where the farmer fetches goods, while pastures are approached by
// the door.
constexpr int32_t kApproachOutStock = 3;
// The back-out step and the search for a free spot when it is blocked.
constexpr float kBackOutDistance = 1000.0f;
constexpr float kBackOutFreeRadius = 500.0f;
// Serves two purposes: the edge length of a landscape square in FarmerSquareOf, and the distance
// at which the farmer stands beside an animal. Changing it for one changes the other.
constexpr float kFarmerSquare = 100.0f;
// The links a farmer's jobs create, all dropped together by DetachFarmerLinks. A new kind of job
// link has to be listed here, or it outlives the job and still looks like a claim on its target.
constexpr uint32_t kFarmerLinkTypes[] = {
    ATTACHMENT_FARMER_ENTERED_FIELD,        ATTACHMENT_FARMER_FIELD,
    ATTACHMENT_FARMER_ENTERED_PASTURE,      ATTACHMENT_FARMER_ILL_PASTURE,
    ATTACHMENT_FARMER_ILL_FARMANIMAL,       ATTACHMENT_FARMER_MEDICINE_PROVIDER,
    ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, ATTACHMENT_FARMER_WATER_PASTURE,
    ATTACHMENT_FARMER_WATER_PROVIDER,
};
// Handed to the logic random source as the label of the draw made in InitFromProperties.
constexpr const char* kFarmerRandomTrace =
    "virtual void __thiscall EGL::CFarmerBehavior::InitFromProperties(class EGL::CBehaviorProps *)";

CStaticGoodTypeID s_FarmerWater("G_Water");
CStaticEntityCategoryID s_FarmerWaterSupplier("G_Water_Supplier");
CStaticGoodCategoryID s_FarmerWaterCategory("GC_Water");
CStaticSeasonID s_FarmerWinter("Winter");

// Floors before the cast so that negative coordinates fall into the lower square: 250 gives 2 and
// -50 gives -1, where a plain cast would turn -50 into square 0.
int32_t FarmerSquareOf(float coordinate) { return static_cast<int32_t>(std::floor(coordinate / kFarmerSquare)); }

// Without a landscape service no spot counts as blocked, so callers then keep their preferred
// position.
bool IsFarmerSpotBlocked(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr && landscape->IsSquareBlocked(FarmerSquareOf(position.X), FarmerSquareOf(position.Y));
}

// Null for a crop field, whose grow-food behavior is not a farm animal's. The handlers use this
// result to tell the two kinds of harvest target apart.
CFarmAnimalBehavior* FarmAnimalOf(CEntity& entity) {
    return dynamic_cast<CFarmAnimalBehavior*>(FindGrowFoodBehavior(entity));
}

// The candidates of a search, tested by the farmer.
class CFarmerCandidate final : public IEntityPredicate {
public:
    // The category matters for crop fields alone; with animals set it is ignored and callers pass
    // 0.
    CFarmerCandidate(const CFarmerBehavior& farmer, bool animals, uint32_t category)
        : m_Farmer(farmer), m_Animals(animals), m_Category(category) {}
    bool Test(CEntity* entity) const override {
        if (entity == nullptr || entity->IsRemoved()) return false;
        // A category of 0 matches no field, rather than all of them.
        if (!m_Animals && (m_Category == 0 || !entity->IsInCategory(m_Category))) return false;
        if (m_Animals && FarmAnimalOf(*entity) == nullptr) return false;
        // The cheap kind tests come first; ownership, stock, competing farmers and pasture state
        // are left to IsHarvestable, so a search and the later rechecks of a target apply the same
        // rule.
        return m_Farmer.IsHarvestable(*entity);
    }

private:
    const CFarmerBehavior& m_Farmer;
    bool m_Animals;
    uint32_t m_Category;
};

// The walk from the farm's entrance to the pasture an animal stands in.
class CWalkDistanceToPastureLess final : public CDistanceLess {
public:
    // The limit is handed to the walk distance service along with the start, which is the farm's
    // entrance and not the farmer's own position.
    CWalkDistanceToPastureLess(int32_t player, const C2DVector& start, float limit)
        : m_Player(player), m_Start(start), m_Limit(limit) {}
    // The distance runs to the pasture's entrance, so animals of one pasture all measure the same.
    // An animal outside any pasture is kUnreachable.
    float GetDistance(CEntity* entity) override {
        CFarmAnimalBehavior* animal = entity != nullptr ? FarmAnimalOf(*entity) : nullptr;
        auto* pasture = animal != nullptr ? dynamic_cast<CPasture*>(animal->GetEnteredPasture()) : nullptr;
        if (pasture == nullptr) return kUnreachable;
        return GetWalkDistanceService()->GetWalkDistance(m_Player, kFarmerCivilSectors, m_Start,
                                                         pasture->GetEntrancePosition(), m_Limit, 1);
    }

private:
    int32_t m_Player;
    C2DVector m_Start;
    float m_Limit;
};

// The walk to a building's entrance from a start.
class CWalkDistanceToEntranceLess final : public CDistanceLess {
public:
    // Takes no limit: kUnreachable is passed as the cap, so a provider may lie at any walking
    // distance from the start.
    CWalkDistanceToEntranceLess(int32_t player, const C2DVector& start) : m_Player(player), m_Start(start) {}
    float GetDistance(CEntity* entity) override {
        const CBuilding* building = entity != nullptr ? CEntity::CastEntityToBuilding(entity) : nullptr;
        if (building == nullptr) return kUnreachable;
        return GetWalkDistanceService()->GetWalkDistance(m_Player, kFarmerCivilSectors, m_Start,
                                                         building->GetEntrancePosition(), kUnreachable, 1);
    }

private:
    int32_t m_Player;
    C2DVector m_Start;
};

// The player's buildings of a category whose out-stock passes the test.
template <typename TStockTest>
class CFarmerProviderCandidate final : public IEntityPredicate {
public:
    // The stock test is copied into the predicate, so the lambdas passed here must capture by
    // value or refer to things that outlive the search.
    CFarmerProviderCandidate(int32_t player, uint32_t category, TStockTest test)
        : m_Player(player), m_Category(category), m_Test(test) {}
    bool Test(CEntity* entity) const override {
        if (entity == nullptr || entity->IsRemoved() || entity->PlayerID != m_Player) return false;
        if (CEntity::CastEntityToBuilding(entity) == nullptr || !entity->IsInCategory(m_Category)) return false;
        // A building without an out-stock is no provider, whatever its category.
        const CStockBehavior* stock = GetOutStockBehavior(*entity);
        return stock != nullptr && m_Test(*stock);
    }

private:
    int32_t m_Player;
    uint32_t m_Category;
    TStockTest m_Test;
};

// The nearest entity the sorter finds, by the near search and then, past
// the near search's reach, by iteration.
uint32_t FindNearestFarmerTarget(CDistanceLess& sorter, const C2DVector& centre, float range, uint32_t mask,
                                 const IEntityPredicate& conditions) {
    // The near search cannot be asked for more than GetMaxEntitySearchRange, so a larger range is
    // clipped for this first pass.
    const uint32_t found = FindNearestEntity(sorter, centre, std::min(range, GetMaxEntitySearchRange()), mask,
                                             &conditions);
    // A hit ends the search. A miss is final too when the range lay within the near search's
    // reach; the iteration runs only for a wider range that has given nothing so far.
    if (found != 0 || range <= GetMaxEntitySearchRange()) return found;
    return FindEntitiesByIteration(sorter, centre, range, mask, &conditions);
}

}  // namespace

// ---- props -----------------------------------------------------------------------------------

void CFarmerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all later ones, since the member offsets are the same
    // for every props object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFarmerBehaviorProps;
        const uint32_t o = kFarmerOptional;
        Tw::InitMemberDescBaseClass<P, CWorkerBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FindFieldTaskList), kTaskListsIDManagerKey,
                                   "FindFieldTaskList", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, WorkTaskList), kTaskListsIDManagerKey,
                                   "WorkTaskList", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FieldCategory), kEntityCategoriesIDManagerKey,
                                   "FieldCategory", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, HarvestDurationInThousands),
                                 "HarvestDurationInThousands", 0);
        // The errand members from here on are optional because crop farms do without them.
        // CheckFarmerProps still demands the medicine and water settings of an animal farm.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FetchMedicineTL), kTaskListsIDManagerKey,
                                   "FetchMedicineTL", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MedicineGoodCatgory), kGoodCategoriesIDManagerKey,
                                   "MedicineGoodCatgory", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MedicineProviderCategory),
                                   kEntityCategoriesIDManagerKey, "MedicineProviderCategory", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FetchWaterTL), kTaskListsIDManagerKey,
                                   "FetchWaterTL", o);
    });
    table.Serialize(serializer, this);
}

// ---- life cycle ------------------------------------------------------------------------------

void CFarmerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The base class writes or reads its part first, and the order has to stay the same in both
    // directions.
    COuterRimBaseBehavior::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using F = CFarmerBehavior;
        const uint32_t o = kFarmerOptional;
        // The turn stamp and the previous harvestable are kept with the entity. The lists of ill
        // animals and dry pastures are not in this table; FindHarvestable clears and rebuilds them
        // on each run.
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, PositionOfHarvestableEntity),
                                                  "PositionOfHarvestableEntity", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(F, LastHarvestedAmount), "LastHarvestedAmount", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, PreviousHarvestable), "PreviousHarvestable", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(F, ReservedGoodType), kGoodsIDManagerKey,
                                   "ReservedGoodType", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastTurnHarvestableValidated),
                                "LastTurnHarvestableValidated", o);
    });
    table.Serialize(serializer, this);
}

// The base class attaches first, since GetEntity is needed for the registrations that follow.
// Handlers are bound to this object and added to the entity's own tables.
void CFarmerBehavior::AttachToEntity(uint32_t entityId) {
    COuterRimBaseBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using F = CFarmerBehavior;
    // Maps each task type of the farmer's task lists to its handler. The tasks reach each other
    // through the entity's links and the carried good, not through arguments, so their order in a
    // task list matters.
    const std::pair<uint32_t, void (F::*)(CTaskArgs&)> tasks[] = {
        {TASK_START_WORK_IF_SOMETHING_TODO, &F::HandleTaskWorkDecision},
        {TASK_FARMER_GO_TO_FIELD, &F::HandleTaskGoToField},
        {TASK_FARMER_ENTER_FIELD, &F::HandleTaskEnterField},
        {TASK_FARMER_BACK_OUT, &F::HandleTaskBackOut},
        {TASK_FARMER_TURN_TO_FIELD, &F::HandleTaskTurnToField},
        {TASK_FARMER_HARVEST, &F::HandleTaskHarvest},
        {TASK_COLLECT_HARVEST, &F::HandleTaskCollectHarvest},
        {TASK_HARVEST_DONE, &F::HandleTaskHarvestDone},
        {TASK_FARMER_LEAVE_FIELD, &F::HandleTaskLeaveField},
        {TASK_SET_FARMER_WORK_TASK_LIST, &F::HandleTaskSetWorkTaskList},
        {TASK_FARMER_GO_TO_POSITION_ON_FIELD, &F::HandleTaskGoToPositionOnField},
        {TASK_FARMER_GO_TO_MEDICINE_PROVIDER, &F::HandleTaskGoToMedicineProvider},
        {TASK_FARMER_TAKE_MEDICINE, &F::HandleTaskTakeMedicine},
        {TASK_FARMER_GO_TO_PASTURE_TO_CURE, &F::HandleTaskGoToPastureToCure},
        {TASK_ADMINISTER_MEDICINE_TO_FARM_ANIMALS, &F::HandleTaskAdministerMedicine},
        {TASK_FARMER_RELEASE_PASTURE_WATER_PROVIDER_ATTACHMENT, &F::HandleTaskReleaseWaterProvider},
        {TASK_FARMER_ADD_WATER_TO_PASTURE, &F::HandleTaskAddWaterToPasture},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    // The events named when links are attached, as in AttachField and TryCure, arrive here when
    // such a link ends. Quiet detaching avoids them.
    const std::pair<uint32_t, void (F::*)(Tw::CEvent&)> events[] = {
        {kEventFieldLinkEnded, &F::HandleEventFieldLinkEnded},
        {kEventFieldLeft, &F::HandleEventFieldLeft},
        {kEventIllAnimalLinkEnded, &F::HandleEventIllAnimalLinkEnded},
        {kEventMedicineProviderLinkEnded, &F::HandleEventMedicineProviderLinkEnded},
        {kEventWaterProviderLinkEnded, &F::HandleEventWaterProviderLinkEnded},
        {kEventWaterPastureLinkEnded, &F::HandleEventWaterPastureLinkEnded},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

const CFarmerBehaviorProps* CFarmerBehavior::GetFarmerProps() const {
    return Tw::Downcast<const CFarmerBehaviorProps>(GetProps());
}

// Uses the building type named in the props while the farmer has no workplace, so the farm's kind
// can already be told during initialisation. Null when neither source gives farm properties.
const CFarmerBuildingProperties* CFarmerBehavior::GetFarmProps() const {
    const CBuilding* workplace = GetWorkplace();
    if (workplace != nullptr) return GetFarmerBuildingProperties(workplace->EntityType);
    const CWorkerBehaviorProps* worker = dynamic_cast<const CWorkerBehaviorProps*>(GetProps());
    return worker != nullptr ? GetFarmerBuildingProperties(worker->WorkBuilding) : nullptr;
}

// A farm whose properties name a pasture type harvests animals; with type 0 it harvests field
// buildings.
bool CFarmerBehavior::IsAnimalFarm() const {
    const CFarmerBuildingProperties* farm = GetFarmProps();
    return farm != nullptr && farm->PastureType != 0;
}

// Deletes the entity when its props cannot drive a farmer, and answers false then as well as when
// the entity is already gone or invalid. After false a caller must not touch the entity.
bool CFarmerBehavior::CheckFarmerProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const auto* farmer = dynamic_cast<const CFarmerBehaviorProps*>(props);
    bool valid = farmer != nullptr && farmer->FieldCategory != 0 && farmer->FindFieldTaskList != 0 &&
                 farmer->WorkTaskList != 0 && farmer->WorkBuilding != 0;
    // IsAnimalFarm reads the workplace or GetProps(), not the props passed in, so the base class
    // has to be initialised before this check runs.
    if (valid && IsAnimalFarm()) {
        valid = farmer->FetchMedicineTL != 0 && farmer->MedicineGoodCatgory != 0 &&
                farmer->MedicineProviderCategory != 0 && farmer->FetchWaterTL != 0;
    }
    if (valid) return true;
    entity->Delete(false);
    return false;
}

void CFarmerBehavior::InitFromProperties(CBehaviorProps* props) {
    COuterRimBaseBehavior::InitFromProperties(props);
    if (!CheckFarmerProps(props)) return;
    // The small random start keeps farmers created together from rechecking their fields on the
    // same turn. It is drawn only for a farmer that passed the check.
    LastTurnHarvestableValidated = static_cast<int32_t>(GetLogicRandom16(kFarmerRandomTrace).Random(10));
}

// Draws no new random start: the stamp is serialized, so a loaded farmer carries on with its saved
// rhythm.
void CFarmerBehavior::InitAfterLoad(CBehaviorProps* props) {
    COuterRimBaseBehavior::InitAfterLoad(props);
    CheckFarmerProps(props);
}

// Rechecks the target field during the walk, at most once per kValidationInterval turns, so a
// farmer does not walk all the way to a field that has been emptied, taken or lost.
void CFarmerBehavior::ExecuteTurn(int32_t turn) {
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    const STaskListItem* item = entity != nullptr ? entity->GetCurrentTaskListItem() : nullptr;
    // Only a farmer on his way to a field checks it: the stamp moves on
    // the walking turns alone, which no idle skipping leaves out.
    const bool walking = props != nullptr && item != nullptr && item->TaskListID == props->FindFieldTaskList &&
                         entity->GetAttachedEntityOfType(ATTACHMENT_FARMER_FIELD) != 0 &&
                         entity->GetAttachedEntityOfType(ATTACHMENT_FARMER_ENTERED_FIELD) == 0 &&
                         entity->GetAttachedEntityOfType(ATTACHMENT_FARMER_ENTERED_PASTURE) == 0;
    if (walking && turn - LastTurnHarvestableValidated >= kValidationInterval) {
        // The stamp is set before the check, so a field that passes is left alone for a full
        // interval.
        LastTurnHarvestableValidated = turn;
        CEntity* field = GetField();
        if (field == nullptr || !IsHarvestable(*field)) {
            // EndWork may already have chosen another field and started the walk there. It can
            // also cost the farmer its entity, hence the test that follows.
            EndWork();
            if (GetEntity() == nullptr) return;
        }
    }
    CWorkerBehavior::ExecuteTurn(turn);
}

// The order matters: ReleaseReservedMedicine finds the stocks through the provider links, so
// detaching first would leave the reservations standing. The base class then resets what is not
// special to farmers.
void CFarmerBehavior::ResetActivity() {
    ReleaseReservedMedicine();
    DetachFarmerLinks();
    ReservedGoodType = 0;
    COuterRimBaseBehavior::ResetActivity();
}

// ---- helpers ---------------------------------------------------------------------------------

CEntity* CFarmerBehavior::GetAttached(int32_t type) const {
    // Null in three cases: the farmer has no entity, it has no link of the type, or the linked
    // entity is no longer valid. Handlers treat all three alike, as a lost target.
    CEntity* entity = GetEntity();
    return entity != nullptr ? GetEntityIfValid(entity->GetAttachedEntityOfType(type)) : nullptr;
}

CEntity* CFarmerBehavior::GetField() const { return GetAttached(ATTACHMENT_FARMER_FIELD); }

// Null for a crop field and for an animal that is not inside a pasture at the moment.
CPasture* CFarmerBehavior::GetPastureOfAnimal(CEntity& animal) const {
    CFarmAnimalBehavior* behavior = FarmAnimalOf(animal);
    return behavior != nullptr ? dynamic_cast<CPasture*>(behavior->GetEnteredPasture()) : nullptr;
}

// Only cuts the links. Reservations at linked providers need ReleaseReservedMedicine beforehand,
// and ReservedGoodType is left for the caller to clear.
void CFarmerBehavior::DetachFarmerLinks() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    for (const uint32_t type : kFarmerLinkTypes) DetachAllOfType(*entity, static_cast<int32_t>(type));
}

// Stores why the farmer is about to stand idle in its task history; nothing happens for an entity
// without one.
void CFarmerBehavior::SetHistoryState(int32_t state) {
    CEntity* entity = GetEntity();
    if (CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr) {
        history->UpcomingIdleReason = state;
    }
}

// Gives up the job without looking for another and forgets the last field, so the next decision
// does not favour it. EndWork is the variant that first tries to go on harvesting.
void CFarmerBehavior::ResetWork() {
    PreviousHarvestable = 0;
    ReturnToFramework();
}

// A list of 0 is ignored and the current task list keeps running, so an unset optional list does
// no harm.
void CFarmerBehavior::StartList(uint32_t list) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && list != 0) entity->SetTaskList(list, true, true);
}

// Claims the field for this farmer: IsHarvestable refuses a field that another farmer holds by
// this link. The field is also remembered in PreviousHarvestable, so DecideWork can return to it
// after a delivery.
void CFarmerBehavior::AttachField(uint32_t field) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr) return;
    PreviousHarvestable = static_cast<int32_t>(field);
    // If the link ends by itself, the event reaches HandleEventFieldLinkEnded, which ends the job.
    entity->AttachEntity(ATTACHMENT_FARMER_FIELD, field, 0, static_cast<int32_t>(kEventFieldLinkEnded));
    // Marks the farmer as out gathering for its workplace. DecideWork removes this link at the
    // start of the next decision.
    if (workplace != nullptr) {
        entity->AttachEntity(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, workplace->GetID(), 0, 0);
    }
}

// Tells the building twice: the settler gets the approach kind, then the event carries the id and
// the value to the entity's handlers. An entity that is no settler receives the event alone.
void CFarmerBehavior::ApproachBuilding(CEntity& building, int32_t kind, int32_t value) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (auto* settler = dynamic_cast<CSettler*>(entity)) settler->GoToBuilding(building.GetID(), kind);
    CEventEntityAndInteger go(kFarmerEventGoToBuilding, static_cast<int32_t>(building.GetID()), value);
    entity->HandleEvent(go);
}

void CFarmerBehavior::ReleaseReservedMedicine() {
    // What the farmer reserved at the providers it leaves: the medicine and
    // the water of an errand.
    CEntity* entity = GetEntity();
    // Needs the provider links still in place. Each linked stock drops all reservations of this
    // farmer, whatever the good, and a provider that has vanished is skipped. ReservedGoodType
    // stays as it was.
    if (entity == nullptr) return;
    for (const int32_t type : {ATTACHMENT_FARMER_MEDICINE_PROVIDER, ATTACHMENT_FARMER_WATER_PROVIDER}) {
        CEntity* provider = GetAttached(type);
        if (CStockBehavior* stock = provider != nullptr ? GetOutStockBehavior(*provider) : nullptr) {
            stock->DropReservationsOfEntity(static_cast<int32_t>(entity->GetID()));
        }
    }
}

// False for an empty hand and for category 0, so an unset category in the props never matches. The
// amount is tested before the good's props are looked up.
bool CFarmerBehavior::CarriesGoodOfCategory(uint32_t category) const {
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return carried.Amount != 0 && goods != nullptr && category != 0 &&
           goods->GetGoodProps(carried.GoodType).GoodCategory == category;
}

// The one rule for whether this farmer may harvest a target now. The searches use it, and so do
// the walk, the entering of the field and the reuse of the previous field.
bool CFarmerBehavior::IsHarvestable(CEntity& candidate) const {
    const CEntity* entity = GetEntity();
    if (entity == nullptr || candidate.IsRemoved()) return false;
    CGrowFoodBehavior* grow = FindGrowFoodBehavior(candidate);
    CStockBehavior* stock = GetOutStockBehavior(candidate);
    // What has grown lies in the candidate's own out-stock as its grow good. Nothing available
    // there means nothing to harvest.
    if (grow == nullptr || stock == nullptr || stock->GetAvailableAmount(grow->GetGrowGoodType()) == 0) return false;
    // Another farmer's field is not taken.
    std::vector<int32_t> farmers;
    CEntity::CollectAttachedIDs(candidate.ObserverEntities, ATTACHMENT_FARMER_FIELD, farmers);
    // The farmer's own link does not count against it, so a target it has already claimed still
    // passes on a recheck. Farmer 12 passes with observers {12} but fails with {12, 31}.
    for (const int32_t farmer : farmers) {
        if (static_cast<uint32_t>(farmer) != entity->GetID()) return false;
    }
    CFarmAnimalBehavior* animal = FarmAnimalOf(candidate);
    // For a field the owner is compared directly; for an animal it is the pasture's owner that
    // counts.
    if (animal == nullptr) return candidate.PlayerID == entity->PlayerID;
    // An animal stands healthy in a live pasture of the farm's pasture type
    // reachable for the farmer.
    const CFarmerBuildingProperties* farm = GetFarmProps();
    auto* pasture = dynamic_cast<CPasture*>(animal->GetEnteredPasture());
    // Ill animals are left out here and handled by TryCure instead, and an animal away from its
    // pasture waits until it is back.
    if (animal->IsIll() || pasture == nullptr || pasture->IsRemoved() || farm == nullptr ||
        pasture->EntityType != farm->PastureType || pasture->PlayerID != entity->PlayerID) {
        return false;
    }
    // A farmer in sector 0 is not held to the sector comparison; otherwise its sector must equal
    // the one at the pasture's entrance.
    const int32_t own = entity->GetPlayerSector(kFarmerCivilSectors, 1);
    return own == 0 ||
           own == GetPlayerSectorAtPosition(entity->PlayerID, kFarmerCivilSectors, pasture->GetEntrancePosition());
}

// Picks where the farmer stands to work a field building: the approach position offered for the
// player, else the building's front, else the point mirrored to its back. A target that is no
// building gives its own position.
C2DVector CFarmerBehavior::GetFieldWorkingPosition(CEntity& field) const {
    const CEntity* entity = GetEntity();
    const CBuilding* building = CEntity::CastEntityToBuilding(&field);
    if (entity == nullptr || building == nullptr) return field.GetPosition();
    const C2DVector offered = building->GetApproachPositionForPlayer(entity->PlayerID, kFarmerCivilSectors, 1);
    // The position (0, 0) is taken to mean that nothing was offered.
    if (offered.X != 0.0f || offered.Y != 0.0f) return offered;
    const C2DVector relative = building->GetApproachPos();
    const C2DVector front = building->ToWorld(relative);
    if (!IsFarmerSpotBlocked(front)) return front;
    // With a relative approach of (300, 0) blocked, the answer is the world position of (-300, 0).
    // This last choice is returned without another test.
    return building->ToWorld(C2DVector(-relative.X, -relative.Y));
}

// ---- the search ------------------------------------------------------------------------------

bool CFarmerBehavior::CanHaveFields() const {
    // Tells a farmer that can never harvest from one that finds nothing just now. It needs farm
    // properties, the right sector type and a range above 0, all independent of what has grown.
    const CEntity* entity = GetEntity();
    const CFarmerBuildingProperties* farm = GetFarmProps();
    return entity != nullptr && farm != nullptr && entity->GetPlayerSectorType() == kFarmerCivilSectors &&
           farm->MaxEffectRange > 0.0f;
}

// Answers the nearest harvestable target by walking distance from the farm's entrance, or 0. As a
// second result it refills the ill animals and dry pastures that TryCure and TryWater work
// through; both lists are emptied even when it returns early.
uint32_t CFarmerBehavior::FindHarvestable() {
    m_IllAnimals.clear();
    m_DryPastures.clear();
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    const CFarmerBuildingProperties* farm = GetFarmProps();
    // CanHaveFields also proves that the farm properties exist, so they can be used below without
    // a test.
    if (entity == nullptr || workplace == nullptr || props == nullptr || !CanHaveFields()) return 0;
    const C2DVector centre = workplace->GetEntrancePosition();
    const float range = farm->MaxEffectRange;
    // Crop farms search buildings of the field category and leave here, so their errand lists stay
    // empty.
    if (farm->PastureType == 0) {
        CFarmerCandidate candidate(*this, false, props->FieldCategory);
        CWalkDistanceToApproachPositionLess sorter(entity->PlayerID, kFarmerCivilSectors, centre, range, 1);
        return FindNearestFarmerTarget(sorter, centre, range, kFarmerBuildingMask, candidate);
    }
    // The animals of the farm's pastures in range: the ill ones and the
    // pastures without water are noted for the errands.
    std::vector<uint32_t> animals;
    {
        CPlayerPredicate own(entity->PlayerID, CPlayerPredicate::ModeSamePlayer);
        CWalkDistanceToPastureLess all(entity->PlayerID, centre, range);
        std::vector<uint32_t> seen;
        // This pass wants all animals rather than the nearest, so the search collects them in a
        // list and its return value is not used.
        all.SetResults(&seen);
        FindEntitiesByIteration(all, centre, range, kFarmerHerbivoreMask, &own);
        animals = seen;
    }
    for (const uint32_t id : animals) {
        CEntity* animal = GetEntityIfValid(id);
        CFarmAnimalBehavior* behavior = animal != nullptr ? FarmAnimalOf(*animal) : nullptr;
        CPasture* pasture = animal != nullptr ? GetPastureOfAnimal(*animal) : nullptr;
        // Animals outside a pasture, or in a pasture of another type, are not this farm's concern.
        if (behavior == nullptr || pasture == nullptr || pasture->EntityType != farm->PastureType) continue;
        if (behavior->IsIll()) m_IllAnimals.push_back(id);
        // A pasture is noted once, however many animals stand in it: three animals in one dry
        // pasture give one entry. Ill animals are listed one by one.
        if (pasture->NeedsWater() &&
            std::find(m_DryPastures.begin(), m_DryPastures.end(), pasture->GetID()) == m_DryPastures.end()) {
            m_DryPastures.push_back(pasture->GetID());
        }
    }
    CFarmerCandidate candidate(*this, true, 0);
    CWalkDistanceToPastureLess sorter(entity->PlayerID, centre, range);
    // A second search, because the first one also gathered animals that are ill, empty or claimed.
    // The predicate now admits only those the farmer may harvest.
    return FindNearestFarmerTarget(sorter, centre, range, kFarmerHerbivoreMask, candidate);
}

// Finds the provider nearest to the pasture, not to the farmer, and reserves one unit there. On
// success the caller owns a reservation and should link the provider, since
// ReleaseReservedMedicine finds it through that link alone.
CBuilding* CFarmerBehavior::FindMedicineProvider(CPasture& pasture) {
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || props == nullptr) return nullptr;
    const uint32_t category = props->MedicineGoodCatgory;
    const auto holdsMedicine = [category](const CStockBehavior& stock) {
        // The test asks only whether some good of the category can be had, so the value found
        // beside it is dropped.
        float value = 0.0f;
        return stock.FindBestGoodOfCategory(CStockBehavior::GetHighestReservationRank(), category, value) != 0;
    };
    CFarmerProviderCandidate<decltype(holdsMedicine)> candidate(entity->PlayerID, props->MedicineProviderCategory,
                                                                holdsMedicine);
    CWalkDistanceToEntranceLess sorter(entity->PlayerID, pasture.GetEntrancePosition());
    const uint32_t found = FindEntitiesByIteration(sorter, pasture.GetEntrancePosition(), CDistanceLess::kUnreachable,
                                                   kFarmerBuildingMask, &candidate);
    CBuilding* provider = CEntity::CastEntityToBuilding(GetEntityIfValid(found));
    CStockBehavior* stock = provider != nullptr ? GetOutStockBehavior(*provider) : nullptr;
    if (stock == nullptr) return nullptr;
    float value = 0.0f;
    // The search answers a building and not the good, so the stock is asked again to learn which
    // medicine to reserve.
    const uint32_t good = stock->FindBestGoodOfCategory(CStockBehavior::GetHighestReservationRank(), category, value);
    const int32_t rank = GetReservationPriority(good);
    // A refused reservation answers null before any member is changed.
    if (good == 0 || !stock->AddReservation(static_cast<int32_t>(entity->GetID()), rank, CGoodAmount(good, 1), 0)) {
        return nullptr;
    }
    // HandleTaskTakeMedicine takes exactly this good at this rank, so both are stored together
    // with the reservation.
    ReservedGoodType = good;
    ReservationPriority = rank;
    return provider;
}

// The amount goes in as the wish and comes out as what to reserve; 0 becomes 1. Unlike
// FindMedicineProvider this reserves nothing, so the caller has to. The good and the amount are
// written only when a provider is answered.
CBuilding* CFarmerBehavior::FindWaterProvider(CPasture& pasture, uint32_t& good, uint32_t& amount) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    const uint32_t water = s_FarmerWater.GetID();
    const uint32_t wanted = amount != 0 ? amount : 1;
    const auto offersWater = [water, wanted](const CStockBehavior& stock) {
        return stock.GetAvailableAmount(water) >= wanted;
    };
    CFarmerProviderCandidate<decltype(offersWater)> candidate(entity->PlayerID, s_FarmerWaterSupplier.GetID(),
                                                              offersWater);
    CWalkDistanceToEntranceLess sorter(entity->PlayerID, pasture.GetEntrancePosition());
    const uint32_t found = FindEntitiesByIteration(sorter, pasture.GetEntrancePosition(), CDistanceLess::kUnreachable,
                                                   kFarmerBuildingMask, &candidate);
    CBuilding* provider = CEntity::CastEntityToBuilding(GetEntityIfValid(found));
    if (provider == nullptr) return nullptr;
    // The water goods of the category: the one good the pastures drink.
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    // HandleTaskAddWaterToPasture accepts the load by its category, so a water good outside that
    // category would be fetched in vain.
    if (goods != nullptr && goods->GetGoodProps(water).GoodCategory != s_FarmerWaterCategory.GetID()) return nullptr;
    good = water;
    amount = wanted;
    return provider;
}

// ---- the work decision -----------------------------------------------------------------------

bool CFarmerBehavior::TryCure() {
    // Works on the list left by the last FindHarvestable run, so the animals are looked up again
    // and may be gone. Starts at most one errand and answers whether it did.
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || props == nullptr) return false;
    for (const uint32_t id : m_IllAnimals) {
        CEntity* animal = GetEntityIfValid(id);
        CPasture* pasture = animal != nullptr ? GetPastureOfAnimal(*animal) : nullptr;
        // One dose cures the whole pasture, so a pasture that a farmer is already linked to is
        // passed over together with its other ill animals.
        if (pasture == nullptr || pasture->ObserverEntities.Count(ATTACHMENT_FARMER_ILL_PASTURE) != 0) continue;
        CBuilding* provider = FindMedicineProvider(*pasture);
        if (provider == nullptr) {
            // The value 2 stands for missing medicine. The search ends at once instead of trying
            // other pastures, and DecideWork then skips the water errands.
            m_MissingGood = 2;
            return false;
        }
        // The provider is linked right after the reservation, so any later cleanup can find it.
        // The three links name the provider, the pasture to cure and the ill animal that keeps the
        // errand worthwhile.
        entity->AttachEntity(ATTACHMENT_FARMER_MEDICINE_PROVIDER, provider->GetID(), 0,
                             static_cast<int32_t>(kEventMedicineProviderLinkEnded));
        entity->AttachEntity(ATTACHMENT_FARMER_ILL_PASTURE, pasture->GetID(), 0,
                             static_cast<int32_t>(kEventIllPastureLinkEnded));
        entity->AttachEntity(ATTACHMENT_FARMER_ILL_FARMANIMAL, id, 0, static_cast<int32_t>(kEventIllAnimalLinkEnded));
        StartList(props->FetchMedicineTL);
        return true;
    }
    return false;
}

// Takes the first dry pasture that nobody serves yet and that has a provider, reserves water there
// and starts the fetch list. Answers whether an errand was started.
bool CFarmerBehavior::TryWater() {
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || props == nullptr) return false;
    for (const uint32_t id : m_DryPastures) {
        auto* pasture = dynamic_cast<CPasture*>(GetEntityIfValid(id));
        // The link to the pasture is the claim, so two farmers do not fetch water for the same
        // pasture.
        if (pasture == nullptr || pasture->ObserverEntities.Count(ATTACHMENT_FARMER_WATER_PASTURE) != 0) continue;
        const CStockBehavior* own = GetOutStockBehavior(*pasture);
        // Water still available in the pasture's own out-stock spares the trip.
        if (own != nullptr && own->GetAvailableAmount(s_FarmerWater.GetID()) != 0) continue;
        uint32_t good = 0;
        // The amount of 0 leaves the choice to FindWaterProvider, which turns it into one unit.
        uint32_t amount = 0;
        CBuilding* provider = FindWaterProvider(*pasture, good, amount);
        CStockBehavior* stock = provider != nullptr ? GetOutStockBehavior(*provider) : nullptr;
        const int32_t rank = GetReservationPriority(good);
        if (stock == nullptr ||
            !stock->AddReservation(static_cast<int32_t>(entity->GetID()), rank, CGoodAmount(good, amount), 0)) {
            // The value 1 stands for missing water. Other than with medicine the loop goes on,
            // since the next pasture may still find a provider.
            m_MissingGood = 1;
            continue;
        }
        entity->AttachEntity(ATTACHMENT_FARMER_WATER_PROVIDER, provider->GetID(), 0,
                             static_cast<int32_t>(kEventWaterProviderLinkEnded));
        entity->AttachEntity(ATTACHMENT_FARMER_WATER_PASTURE, id, 0, static_cast<int32_t>(kEventWaterPastureLinkEnded));
        // Kept so that HandleEventWaterProviderLinkEnded can ask for the same load elsewhere if
        // this provider is lost.
        m_WaterGood = good;
        m_WaterAmount = amount;
        // These inherited members describe the provider, the load and the rank of the errand. They
        // must be set before the fetch list starts, and must match the reservation just made.
        ResourceProviderEntityID = provider->GetID();
        SearchingResource = CGoodAmount(good, amount);
        ReservationPriority = rank;
        StartList(props->FetchWaterTL);
        return true;
    }
    return false;
}

// Reports an empty search to the script side with the player, the farm and the category it
// harvests. The winter flag lets the receiver tell a seasonal pause from a lack of fields.
void CFarmerBehavior::QueueNoHarvestableFeedback(CBuilding& workplace) {
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    const CFarmerBuildingProperties* farm = GetFarmProps();
    if (entity == nullptr || logic == nullptr) return;
    const CGameLogic* game = CGameLogic::Get();
    const CSeasonsHandler* seasons = game != nullptr ? game->GetSeasonsHandler() : nullptr;
    const bool winter =
        seasons != nullptr && seasons->GetSeasonOfMonth(seasons->GetMonth(false)) == s_FarmerWinter.GetID();
    logic->CallScriptCallback5(kNoHarvestableCallback, entity->PlayerID, static_cast<int32_t>(workplace.GetID()),
                               static_cast<int32_t>(farm != nullptr ? farm->HarvestableCategory : 0), winter ? 1 : 0,
                               0, true);
}

// Chooses one job, in a fixed order: stop conditions, delivery, a full stock, the previous field,
// a new search, errands, harvest. Each branch either starts a task list or returns, leaving a
// reason for idling where one is known.
void CFarmerBehavior::DecideWork() {
    ClearMissingGoodType();
    m_MissingGood = 0;
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || workplace == nullptr || props == nullptr) return;
    // Done before the early returns, so a farmer that stays idle no longer counts as gathering.
    DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
    if (HasNoUsableStoreHouse()) {
        SetHistoryState(kIdleNoStoreHouse);
        return;
    }
    if (workplace->IsBuildingStopped()) {
        SetHistoryState(kIdleBuildingStopped);
        return;
    }
    // Leftovers of an unfinished job go before a new one is chosen, reservations ahead of the
    // links they are found through.
    ReleaseReservedMedicine();
    ReservedGoodType = 0;
    DetachFarmerLinks();
    // Goods waiting for delivery come before new work.
    if (StartDeliveryTaskList(false)) return;
    if (!HasStockRoomForGathering(*workplace)) {
        // With no room for another harvest, the way out is the cart: it needs a supplier depot,
        // reserved goods that are available and a delivery list in the props. If one of them is
        // lacking, the farmer reports no work.
        if ((HasSupplierDepotAttachment(*workplace) || TryDeliverToDepot(*workplace, false)) &&
            HasReservedGoodAvailable(*workplace) && props->DeliverResourcesToKeepWithCartTL != 0) {
            StartList(props->DeliverResourcesToKeepWithCartTL);
            return;
        }
        ReportNoWork();
        return;
    }
    // Forgetting the last animal forces a new search when one is allowed, and that search is what
    // notes ill animals and dry pastures. Crop farmers may keep their field.
    if (IsAnimalFarm()) PreviousHarvestable = 0;
    uint32_t found = 0;
    CEntity* previous = GetEntityIfValid(static_cast<uint32_t>(PreviousHarvestable));
    const CFarmerBuildingProperties* farm = GetFarmProps();
    // The previous field saves a search when it can still be harvested and its working position
    // lies within the farm's range on foot. PreviousHarvestable 0 finds no entity and falls
    // through to the search.
    if (previous != nullptr && farm != nullptr && IsHarvestable(*previous)) {
        const float walk = GetWalkDistanceService()->GetWalkDistance(
            entity->PlayerID, kFarmerCivilSectors, workplace->GetEntrancePosition(),
            GetFieldWorkingPosition(*previous), farm->MaxEffectRange, 1);
        if (walk != CDistanceLess::kUnreachable) found = previous->GetID();
    }
    // Remembers whether a search really ran. Without one, a result of 0 says nothing about the
    // fields, and the branch for nothing found must not report it as a lack.
    const bool searched = found == 0 && IsWorkRelatedSearchAllowed();
    if (searched) found = FindHarvestable();
    if ((entity = GetEntity()) == nullptr) return;
    // Kept as a position, since HandleTaskSetWorkTaskList still needs a place to compare with when
    // the target has disappeared.
    if (CEntity* target = GetEntityIfValid(found)) PositionOfHarvestableEntity = target->GetPosition();
    // Errands first: medicine for ill animals, then water for dry pastures.
    if (TryCure() || (m_MissingGood != 2 && TryWater())) return;
    if (found == 0 && !CanHaveFields()) {
        // Nothing will ever grow for this farmer: it idles in its own list
        // instead of asking the framework again and again.
        auto* settler = dynamic_cast<CSettler*>(entity);
        const auto* settlerProps = dynamic_cast<const CSettlerProps*>(entity->GetTypeProps());
        if (settler != nullptr && settlerProps != nullptr && settlerProps->IdleTaskList != 0) {
            settler->StartIdling(true);
            return;
        }
    }
    // A missing good matters only when there is nothing to harvest: with a target found, the
    // farmer works although medicine or water is lacking. Medicine is reported ahead of water.
    if (found == 0) {
        if (m_MissingGood == 2) {
            SetHistoryState(kIdleNoMedicine);
            return;
        }
        if (m_MissingGood == 1) {
            SetHistoryState(kIdleNoWater);
            return;
        }
        // No search was allowed this time, so the idle reason stays untouched and no message is
        // sent.
        if (!searched) return;
        QueueNoHarvestableFeedback(*workplace);
        SetMissingGoodType(workplace->GetProducedGood().GoodType, false);
        SetHistoryState(kIdleNothingToHarvest);
        return;
    }
    // The link has to exist before the list starts, because its steps and the check in ExecuteTurn
    // look up the field through it.
    AttachField(found);
    StartList(props->FindFieldTaskList);
}

// Closes the current job, whether finished or failed, and goes straight on to another harvest if
// possible. Otherwise the farmer returns to the framework. Errands are not tried here; they are
// left to DecideWork.
void CFarmerBehavior::EndWork() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Same order as in ResetActivity: reservations first, then the links that lead to them.
    ReleaseReservedMedicine();
    ReservedGoodType = 0;
    DetachFarmerLinks();
    PreviousHarvestable = 0;
    const CFarmerBehaviorProps* props = GetFarmerProps();
    CBuilding* workplace = GetAttachedBuilding(GetWorkplaceAttachmentType());
    // A farmer that still carries something, or whose farm has no room, must not start another
    // harvest; the framework has to deal with the load first.
    if (props != nullptr && workplace != nullptr && HasStockRoomForGathering(*workplace) &&
        GetCarriedGood(kRightHand).Amount == 0) {
        const uint32_t next = FindHarvestable();
        if (GetEntity() == nullptr) return;
        if (next != 0) {
            if (CEntity* target = GetEntityIfValid(next)) PositionOfHarvestableEntity = target->GetPosition();
            // Claims the new field and sets it as PreviousHarvestable again, which was cleared
            // above so that a lost field is not preferred.
            AttachField(next);
            StartList(props->FindFieldTaskList);
            return;
        }
    }
    ResetWork();
}

// ---- tasks -----------------------------------------------------------------------------------

void CFarmerBehavior::HandleTaskWorkDecision(CTaskArgs& /*task*/) { DecideWork(); }

// Sends the farmer to the door of the animal's pasture or to the working position of a field. A
// field lost since the decision, or an animal that has left its pasture, ends the job.
void CFarmerBehavior::HandleTaskGoToField(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* field = GetField();
    if (entity == nullptr) return;
    if (field == nullptr) {
        EndWork();
        return;
    }
    if (FarmAnimalOf(*field) != nullptr) {
        CPasture* pasture = GetPastureOfAnimal(*field);
        if (pasture == nullptr) {
            EndWork();
            return;
        }
        ApproachBuilding(*pasture, kApproachDoor, 0);
        return;
    }
    CEventPosition walk(kFarmerEventWalkTo, GetFieldWorkingPosition(*field));
    entity->HandleEvent(walk);
}

// Tests the target again on arrival, since it may have changed since the last check on the way.
// The entered link made here also stops the walking check in ExecuteTurn.
void CFarmerBehavior::HandleTaskEnterField(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* field = GetField();
    if (entity == nullptr) return;
    if (field == nullptr || !IsHarvestable(*field)) {
        EndWork();
        return;
    }
    if (FarmAnimalOf(*field) != nullptr) {
        CPasture* pasture = GetPastureOfAnimal(*field);
        if (pasture == nullptr) {
            EndWork();
            return;
        }
        entity->AttachEntity(ATTACHMENT_FARMER_ENTERED_PASTURE, pasture->GetID(), 0, 0);
        return;
    }
    entity->AttachEntity(ATTACHMENT_FARMER_ENTERED_FIELD, field->GetID(), 0, 0);
}

// Steps straight back from where the farmer faces: at (5000, 3000) with orientation 0 the target
// is (4000, 3000).
void CFarmerBehavior::HandleTaskBackOut(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const C2DVector at = entity->GetPosition();
    C2DVector target(at.X - std::cos(entity->Orientation) * kBackOutDistance,
                     at.Y - std::sin(entity->Orientation) * kBackOutDistance);
    // A target outside the world leaves the farmer where it stands. A blocked one is replaced by a
    // free position near it, or by the present place without a landscape.
    if (!IsInsideEntityWorld(target)) {
        target = at;
    } else if (IsFarmerSpotBlocked(target)) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        target = landscape != nullptr ? landscape->FindFreePositionNear(target, entity->GetID(), kBackOutFreeRadius)
                                      : at;
    }
    CEventPosition walk(kFarmerEventWalkTo, target);
    entity->HandleEvent(walk);
}

// For animals only; at a crop field the task does nothing. An animal at (1000, 1000) with
// orientation 0 gives the spot (1000, 900) and a farmer facing up the Y axis, towards the animal.
void CFarmerBehavior::HandleTaskTurnToField(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CEntity* field = GetField();
    if (entity == nullptr || field == nullptr || FarmAnimalOf(*field) == nullptr) return;
    // Beside the animal, facing its flank; from the other side when the
    // preferred one is blocked.
    float orientation = field->Orientation + std::numbers::pi_v<float> / 2.0f;
    const C2DVector side(field->Position.X - std::cos(orientation) * kFarmerSquare,
                         field->Position.Y - std::sin(orientation) * kFarmerSquare);
    // With that spot blocked the farmer stands at (1000, 1100), so the direction is reversed. The
    // side is chosen by the same rule as in HandleTaskGoToPositionOnField; if the two differ, the
    // farmer turns its back on the animal.
    if (IsFarmerSpotBlocked(side)) orientation += std::numbers::pi_v<float>;
    // Adding a quarter turn and perhaps a half turn can leave the normal range, so the angle is
    // wrapped before it is sent.
    CEventValue<float, 1278362727> turn(kFarmerEventTurnTo, CEntity::WrapOrientation(orientation));
    entity->HandleEvent(turn);
    // The task is held until the turn is complete, unless handling the event has cost the farmer
    // its entity.
    if (GetEntity() != nullptr) WaitWhileTurning(task);
}

// Lets the farmer wait for the harvest time while the task list's animation runs its course; the
// goods are taken later, by HandleTaskCollectHarvest. The cap keeps large unsigned values from
// turning negative in the event's int.
void CFarmerBehavior::HandleTaskHarvest(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || props == nullptr) return;
    CEventValueInt wait(kFarmerEventWait,
                        static_cast<int32_t>(std::min<uint32_t>(props->HarvestDurationInThousands, INT32_MAX)));
    entity->HandleEvent(wait);
}

// Empties the target through its grow behavior and puts the yield in the right hand. The good is
// the one the workplace produces, and a lost field or workplace leaves the hand unchanged.
void CFarmerBehavior::HandleTaskCollectHarvest(CTaskArgs& /*task*/) {
    CEntity* field = GetField();
    CBuilding* workplace = GetWorkplace();
    CGrowFoodBehavior* grow = field != nullptr ? FindGrowFoodBehavior(*field) : nullptr;
    if (grow == nullptr || workplace == nullptr) return;
    const uint32_t harvested = grow->Harvest();
    const uint32_t good = workplace->GetProducedGood().GoodType;
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    // Adds to a load of the same good and replaces any other: carrying 2 of the produced good with
    // a harvest of 3 gives 5, carrying something else gives 3.
    const uint32_t amount = (carried.GoodType == good ? carried.Amount : 0) + harvested;
    SetCarriedGood(CGoodAmount(good, amount), kRightHand);
    LastHarvestedAmount = amount;
}

// Releases the claim on the target after a harvest and lets an animal start its own follow-up
// list. PreviousHarvestable is kept, so a crop farmer may come back to the same field.
void CFarmerBehavior::HandleTaskHarvestDone(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* field = GetField();
    if (entity == nullptr || field == nullptr) return;
    // The link goes quietly: the job is done, not broken.
    entity->DetachEntity(ATTACHMENT_FARMER_FIELD, field->GetID(), false);
    CFarmAnimalBehavior* animal = FarmAnimalOf(*field);
    const CFarmAnimalBehaviorProps* props = animal != nullptr ? animal->GetFarmAnimalProps() : nullptr;
    if (props != nullptr && props->HarvestDoneTaskList != 0) field->SetTaskList(props->HarvestDoneTaskList, true, false);
}

// HandleTaskEnterField sets one of the two links depending on the target, so both are cleared
// without asking which.
void CFarmerBehavior::HandleTaskLeaveField(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_FARMER_ENTERED_FIELD);
    DetachAllOfType(*entity, ATTACHMENT_FARMER_ENTERED_PASTURE);
}

// Starts the real work only when the farmer has come close enough to the target; otherwise it
// resets, as when the walk was cut short.
void CFarmerBehavior::HandleTaskSetWorkTaskList(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CFarmerBehaviorProps* props = GetFarmerProps();
    if (entity == nullptr || props == nullptr) return;
    // The stored position is the fallback for a target that is gone; for a live one the entrance
    // of the pasture or field building is used.
    C2DVector target = PositionOfHarvestableEntity;
    if (CEntity* field = GetField()) {
        if (CPasture* pasture = GetPastureOfAnimal(*field)) {
            target = pasture->GetEntrancePosition();
        } else if (const CBuilding* building = CEntity::CastEntityToBuilding(field)) {
            target = building->GetEntrancePosition();
        }
    }
    const C2DVector at = entity->GetPosition();
    const float dx = at.X - target.X;
    const float dy = at.Y - target.Y;
    // Compares squared distances, which avoids a square root. A farmer exactly at the limit still
    // starts.
    if (dx * dx + dy * dy <= kWorkStartDistance * kWorkStartDistance) {
        StartList(props->WorkTaskList);
        return;
    }
    ResetWork();
}

// Walks to the animal's flank inside the pasture: for an animal at (1000, 1000) with orientation 0
// that is (1000, 900), or (1000, 1100) when blocked. HandleTaskTurnToField relies on the same
// choice of side.
void CFarmerBehavior::HandleTaskGoToPositionOnField(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* field = GetField();
    CPasture* pasture = field != nullptr ? GetPastureOfAnimal(*field) : nullptr;
    if (entity == nullptr || pasture == nullptr) return;
    // Beside the animal's flank, relative to the pasture.
    const float side = field->Orientation + std::numbers::pi_v<float> / 2.0f;
    C2DVector place(field->Position.X - std::cos(side) * kFarmerSquare,
                    field->Position.Y - std::sin(side) * kFarmerSquare);
    if (IsFarmerSpotBlocked(place)) {
        place = C2DVector(field->Position.X + std::cos(side) * kFarmerSquare,
                          field->Position.Y + std::sin(side) * kFarmerSquare);
    }
    // The walk into a building takes a position relative to it, so the world position is converted
    // and sent with the pasture's id.
    CEventPositionAndEntity go(kFarmerEventWalkInto, pasture->ToRelative(place), static_cast<int32_t>(pasture->GetID()));
    entity->HandleEvent(go);
}

// First leg of the medicine errand. Without a provider link the reservation has no place to be
// redeemed, so the job is given up.
void CFarmerBehavior::HandleTaskGoToMedicineProvider(CTaskArgs& /*task*/) {
    CEntity* provider = GetAttached(ATTACHMENT_FARMER_MEDICINE_PROVIDER);
    if (provider == nullptr) {
        ResetWork();
        return;
    }
    ApproachBuilding(*provider, kApproachOutStock, 2);
}

// Redeems the reservation made by FindMedicineProvider for one unit in the right hand.
void CFarmerBehavior::HandleTaskTakeMedicine(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetAttached(ATTACHMENT_FARMER_MEDICINE_PROVIDER);
    CStockBehavior* stock = provider != nullptr ? GetOutStockBehavior(*provider) : nullptr;
    if (entity == nullptr) return;
    const CGoodAmount medicine(ReservedGoodType, 1);
    bool taken = false;
    if (stock != nullptr && ReservedGoodType != 0) {
        // The farmer's own reservation is withdrawn first, then the unit is taken at the rank it
        // was reserved with.
        stock->RemoveReservation(static_cast<int32_t>(entity->GetID()), medicine);
        taken = stock->RemoveGoodAtRank(ReservationPriority, medicine, false);
    }
    // Cleared whether or not the unit was obtained, because the reservation no longer exists in
    // either case.
    ReservedGoodType = 0;
    if (!taken) {
        ResetWork();
        return;
    }
    // Reached only when the stock gave the good, so the provider is not null. The quiet detach
    // matters: the event would send the farmer off for a second dose.
    entity->DetachEntity(ATTACHMENT_FARMER_MEDICINE_PROVIDER, provider->GetID(), false);
    SetCarriedGood(medicine, kRightHand);
}

// The walk is worthwhile only with medicine in the hand and the pasture still linked, so the load
// is checked here and once more on arrival.
void CFarmerBehavior::HandleTaskGoToPastureToCure(CTaskArgs& /*task*/) {
    const CFarmerBehaviorProps* props = GetFarmerProps();
    CEntity* pasture = GetAttached(ATTACHMENT_FARMER_ILL_PASTURE);
    if (props == nullptr || pasture == nullptr || !CarriesGoodOfCategory(props->MedicineGoodCatgory)) {
        ResetWork();
        return;
    }
    ApproachBuilding(*pasture, kApproachDoor, 0);
}

void CFarmerBehavior::HandleTaskAdministerMedicine(CTaskArgs& /*task*/) {
    const CFarmerBehaviorProps* props = GetFarmerProps();
    auto* pasture = dynamic_cast<CPasture*>(GetAttached(ATTACHMENT_FARMER_ILL_PASTURE));
    if (props == nullptr || pasture == nullptr || pasture->IsRemoved() ||
        !CarriesGoodOfCategory(props->MedicineGoodCatgory)) {
        EndWork();
        return;
    }
    // One unit cures all animals in the pasture now, including any that fell ill after the errand
    // began.
    for (const uint32_t id : pasture->CollectAnimalsInPasture()) {
        CEntity* animal = GetEntityIfValid(id);
        if (CFarmAnimalBehavior* behavior = animal != nullptr ? FarmAnimalOf(*animal) : nullptr) {
            behavior->SetIll(false);
        }
    }
    // The dose is used up. This has to happen before EndWork, which looks for another harvest only
    // when the right hand is empty.
    ClearCarriedGood(kRightHand, false);
    if (CEntity* entity = GetEntity()) {
        DetachAllOfType(*entity, ATTACHMENT_FARMER_ILL_PASTURE);
        DetachAllOfType(*entity, ATTACHMENT_FARMER_ILL_FARMANIMAL);
    }
    EndWork();
}

void CFarmerBehavior::HandleTaskReleaseWaterProvider(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_FARMER_WATER_PROVIDER);
}

// Last step of the water errand: the whole load in the right hand goes to the pasture. A lost
// pasture or a hand without water ends the job.
void CFarmerBehavior::HandleTaskAddWaterToPasture(CTaskArgs& /*task*/) {
    CEntity* pasture = GetAttached(ATTACHMENT_FARMER_WATER_PASTURE);
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    if (pasture == nullptr || pasture->IsRemoved() || !CarriesGoodOfCategory(s_FarmerWaterCategory.GetID())) {
        EndWork();
        return;
    }
    // The pasture's animals drink from its in-stock, else from its out-stock.
    CStockBehavior* stock = GetInStockBehavior(*pasture);
    // A pasture with neither stock takes nothing, but the hand is emptied all the same.
    if (stock == nullptr) stock = GetOutStockBehavior(*pasture);
    if (stock != nullptr) stock->AddGood(carried, true, false, true);
    // The load was copied above, so clearing the hand after the transfer loses nothing, and
    // EndWork needs it empty to look for another harvest.
    ClearCarriedGood(kRightHand, false);
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_FARMER_WATER_PASTURE);
    EndWork();
}

// ---- events ----------------------------------------------------------------------------------

void CFarmerBehavior::HandleEventFieldLinkEnded(Tw::CEvent& /*event*/) { EndWork(); }

// Leaving with the farm's produce in hand is the normal end of a harvest, and the task list goes
// on to bring it home. Empty-handed or with another good, the job has failed.
void CFarmerBehavior::HandleEventFieldLeft(Tw::CEvent& /*event*/) {
    CBuilding* workplace = GetWorkplace();
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    if (workplace != nullptr && carried.Amount != 0 && carried.GoodType == workplace->GetProducedGood().GoodType) {
        return;
    }
    EndWork();
}

// Losing the linked animal does not end the errand while another in the same pasture is ill, since
// the dose works for the whole pasture. The first such animal takes over the link and the task
// list runs on.
void CFarmerBehavior::HandleEventIllAnimalLinkEnded(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    auto* pasture = dynamic_cast<CPasture*>(GetAttached(ATTACHMENT_FARMER_ILL_PASTURE));
    if (entity == nullptr) return;
    if (pasture != nullptr) {
        for (const uint32_t id : pasture->CollectAnimalsInPasture()) {
            CEntity* animal = GetEntityIfValid(id);
            CFarmAnimalBehavior* behavior = animal != nullptr ? FarmAnimalOf(*animal) : nullptr;
            if (behavior == nullptr || !behavior->IsIll()) continue;
            entity->AttachEntity(ATTACHMENT_FARMER_ILL_FARMANIMAL, id, 0,
                                 static_cast<int32_t>(kEventIllAnimalLinkEnded));
            return;
        }
    }
    // With no ill animal left, or the pasture gone, the medicine has no use and is dropped before
    // the reset.
    ClearCarriedGood(kRightHand, false);
    ResetWork();
}

// Replaces a provider lost before the medicine was taken and starts the fetch list from its
// beginning.
void CFarmerBehavior::HandleEventMedicineProviderLinkEnded(Tw::CEvent& /*event*/) {
    const CFarmerBehaviorProps* props = GetFarmerProps();
    CEntity* entity = GetEntity();
    auto* pasture = dynamic_cast<CPasture*>(GetAttached(ATTACHMENT_FARMER_ILL_PASTURE));
    // The old reservation went with the provider. This must come before FindMedicineProvider,
    // which stores the new good in the same member.
    ReservedGoodType = 0;
    if (entity != nullptr && props != nullptr && pasture != nullptr) {
        if (CBuilding* provider = FindMedicineProvider(*pasture)) {
            entity->AttachEntity(ATTACHMENT_FARMER_MEDICINE_PROVIDER, provider->GetID(), 0,
                                 static_cast<int32_t>(kEventMedicineProviderLinkEnded));
            StartList(props->FetchMedicineTL);
            return;
        }
    }
    ResetWork();
}

// Looks for another provider of the remembered water load. The pasture link is still in place, so
// the claim on the pasture holds during the change.
void CFarmerBehavior::HandleEventWaterProviderLinkEnded(Tw::CEvent& /*event*/) {
    const CFarmerBehaviorProps* props = GetFarmerProps();
    CEntity* entity = GetEntity();
    auto* pasture = dynamic_cast<CPasture*>(GetAttached(ATTACHMENT_FARMER_WATER_PASTURE));
    if (entity != nullptr && props != nullptr && pasture != nullptr) {
        uint32_t good = m_WaterGood;
        uint32_t amount = m_WaterAmount;
        CBuilding* provider = FindWaterProvider(*pasture, good, amount);
        CStockBehavior* stock = provider != nullptr ? GetOutStockBehavior(*provider) : nullptr;
        // FindWaterProvider does not reserve, so it is done here at the rank kept from TryWater. A
        // different good or a refused reservation gives the errand up.
        if (stock != nullptr && good == m_WaterGood &&
            stock->AddReservation(static_cast<int32_t>(entity->GetID()), ReservationPriority,
                                  CGoodAmount(good, amount), 0)) {
            entity->AttachEntity(ATTACHMENT_FARMER_WATER_PROVIDER, provider->GetID(), 0,
                                 static_cast<int32_t>(kEventWaterProviderLinkEnded));
            // The inherited members must follow the change of provider, or the restarted list
            // would still point at the lost one.
            ResourceProviderEntityID = provider->GetID();
            SearchingResource = CGoodAmount(good, amount);
            StartList(props->FetchWaterTL);
            return;
        }
    }
    ResetWork();
}

// Water fetched for a pasture that is gone has no other taker, so the load is dropped and the
// farmer goes back to the framework for a new decision.
void CFarmerBehavior::HandleEventWaterPastureLinkEnded(Tw::CEvent& /*event*/) {
    ClearCarriedGood(kRightHand, false);
    ResetWork();
}

}  // namespace EGL
