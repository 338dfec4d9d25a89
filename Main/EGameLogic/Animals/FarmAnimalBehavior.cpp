/*
 * Runs the life of a farm animal whose farm may have pastures. EverySecond tends an animal that
 * has entered a pasture, and for one outside it drops the old plan at intervals and asks
 * FindPasture for a new goal: a pasture with a slot, else a farm, else a building at home. The
 * goal goes into TargetPosition and a link, a task list is started, and that list's tasks come
 * back to the HandleTask methods, which do the walking and entering. Two links carry the pasture
 * state: the reservation, made when a slot is taken, and the entered link, on which growth, water
 * and the idle list depend. Fleeing, a lost pasture or a lost destination comes in as an event and
 * undoes these links before a new plan is made.
 */
#include "EGameLogic/Animals/FarmAnimalBehavior.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CFarmAnimalBehaviorProps, EGL::CFarmAnimalBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CFarmAnimalBehavior, EGL::CFarmAnimalBehavior::kClassId);

namespace EGL {

namespace {

// Handed to the logic random source to name the place of a draw. The plan's draw sits in
// EverySecond, which the handler named here calls.
constexpr const char* kPlanTrace = "void __thiscall EGL::CFarmAnimalBehavior::HandleEventEverySecond(class Tw::CEvent &)";
constexpr const char* kRandomPositionTrace =
    "class EGL::C2DVector __thiscall EGL::CFarmAnimalBehavior::GetRandomPosition(float,float) const";
// The pause between two plans is this base plus a random draw, which spreads the path searches of
// a herd over different seconds.
constexpr int32_t kPlanBaseSeconds = 3;
constexpr uint32_t kPlanSpreadSeconds = 3;
// Added to a building's inner radius, this gives the outer edge of the ring in which a place to
// stand is looked for; GoToFarm also uses the sum as the distance from the farm's entrance within
// which the animal stays where it is.
constexpr float kFarmStayMargin = 1200.0f;
// Added to the same inner radius, this gives the ring's inner edge and so keeps the place clear of
// the building.
constexpr float kRingInnerMargin = 200.0f;
constexpr int32_t kRingFreeMargin = 16;
constexpr int32_t kRandomPlaceTries = 10;
// Turns the calm-down time of the props, in seconds, into logic turns.
constexpr int32_t kTurnsPerSecond = 10;

CBuilding* BuildingOf(uint32_t id) { return CEntity::CastEntityToBuilding(CBehavior::GetEntityIfValid(id)); }

// The building's distance from its position to the farthest side of its
// footprint.
float OuterRadius(const CBuilding& building) {
    // The bounds are taken relative to the building's position. The larger absolute value of each
    // axis is kept, so the result reaches to the farthest corner: bounds from (-300, -200) to
    // (400, 300) give (400, 300) and a radius of 500.
    C2DVector lower;
    C2DVector upper;
    building.GetFootprintBounds(lower, upper);
    return C2DVector(std::max(std::fabs(lower.X), std::fabs(upper.X)), std::max(std::fabs(lower.Y), std::fabs(upper.Y)))
        .GetLength();
}

// Without a walk service the answer is kUnreachable, which NearestByWalk refuses, so no building
// is then found at all.
float WalkDistance(const CEntity& animal, const C2DVector& target) {
    const IWalkDistanceService* walk = GetWalkDistanceService();
    if (walk == nullptr) return CDistanceCompare::kUnreachable;
    return walk->GetWalkDistance(animal.PlayerID, animal.GetPlayerSectorType(), animal.GetPosition(), target,
                                 CDistanceCompare::kUnreachable, animal.GetBlockSize());
}

// The building of the player's list nearest to the animal by walk (of equal
// walks the first in the list) that accepts it; null when none does.  accept
// is asked only of a building whose walk beats the best found so far, with
// the best so far (or null), and answers whether it takes its place.  A walk
// is never shorter than the straight line: the buildings are looked at
// nearest by straight line first, so that once a walk is found those whose
// straight distance (less a margin for rounding) is already longer need no
// path search; they could neither beat nor tie it.
template <class TAccept>
CBuilding* NearestByWalk(const CEntity& animal, const std::vector<uint32_t>& ids, TAccept accept) {
    // Index is the place in the caller's list. It is kept because sorting loses that order, which
    // still decides between equal walks; Approach is kept so that the walk is measured to the same
    // point as the straight line.
    struct SCandidate {
        size_t Index;
        CBuilding* Building;
        C2DVector Approach;
        float Straight;
    };
    std::vector<SCandidate> candidates;
    candidates.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        CBuilding* building = BuildingOf(ids[i]);
        if (building == nullptr || building->IsRemoved()) continue;
        // Both distances are measured to the point where this animal may approach the building,
        // which depends on its player, sector type and block size, and not to the building's
        // centre.
        const C2DVector approach = building->GetApproachPositionForPlayer(animal.PlayerID, animal.GetPlayerSectorType(),
                                                                          animal.GetBlockSize());
        candidates.push_back({i, building, approach, animal.GetPosition().GetDistance(approach)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.Straight < b.Straight; });
    CBuilding* best = nullptr;
    size_t bestIndex = SIZE_MAX;
    float bestDistance = CDistanceCompare::kUnreachable;
    for (const SCandidate& c : candidates) {
        // With a best walk of 998, a candidate 1000 away in a straight line is skipped (999 >=
        // 998); with a best of 1000 it is still searched. As the candidates are sorted and the
        // best only shrinks, those after a skipped one are skipped too.
        if (bestDistance > 0.0f && bestDistance < CDistanceCompare::kUnreachable && c.Straight * 0.999f >= bestDistance) {
            continue;
        }
        const float distance = WalkDistance(animal, c.Approach);
        // A tie goes to the smaller index, which gives the same winner as a scan in list order
        // although the candidates come by straight distance. An unreachable building fails both
        // tests.
        const bool beats = distance < bestDistance ||
                           (distance == bestDistance && distance < CDistanceCompare::kUnreachable && c.Index < bestIndex);
        // accept is asked last because it may act, as FindPasture's does by reserving a slot. Once
        // it has said yes, the candidate must become the best, or the slot would stay with a
        // building that was not chosen.
        if (!beats || !accept(*c.Building, best)) continue;
        best = c.Building;
        bestIndex = c.Index;
        bestDistance = distance;
    }
    return best;
}

// Without a territory service all positions answer kNoTerritoryID and so compare as equal;
// GoToFarm is then decided by distance alone.
uint32_t TerritoryOf(const C2DVector& position) {
    const ITerritoryForEntities* territory = GetEntityServices().Territory;
    if (territory == nullptr) return ITerritoryForEntities::kNoTerritoryID;
    const CGridPosition cell = CCoordConverter::WorldToGridPos(position);
    return territory->GetTerritoryAtSquare(cell.X, cell.Y);
}

// Starts the list at priority 1: unforced, only over a list of no priority
// (0), of the same or of a lower one (a larger number).
bool StartList(CEntity& entity, uint32_t list, bool force) {
    constexpr int32_t kPriority = 1;
    // Zero stands for a list the props do not name. Callers can therefore pass an optional list,
    // such as IdleTaskList or GoToDestinationTL, without a test of their own.
    if (list == 0) return false;
    if (!force && entity.CurrentTaskPriority != 0 && entity.CurrentTaskPriority < kPriority) return false;
    if (!entity.SetTaskList(list, true, true)) return false;
    // Set only after the list was taken, so that a refused list does not change the priority here.
    entity.CurrentTaskPriority = kPriority;
    return true;
}

}  // namespace

// The table is built once, on the first call, and shared by all props of this class. The members
// listed here are optional in the data; those the behaviour cannot do without are checked later by
// CheckFarmAnimalProps.
void CFarmAnimalBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFarmAnimalBehaviorProps;
        // Reads a member as a task list name and resolves it through the task list ID manager;
        // farm type and effects below use the managers of their own kinds.
        const auto list = [&b](size_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, kOptional);
        };
        Tw::InitMemberDescBaseClass<P, CGrowFoodBehaviorProps>(b.Next(), nullptr, 0);
        list(TW_MEMBER_OFFSET(P, InitTaskList), "InitTaskList");
        list(TW_MEMBER_OFFSET(P, ReadyForHarvestTaskList), "ReadyForHarvestTaskList");
        list(TW_MEMBER_OFFSET(P, HarvestDoneTaskList), "HarvestDoneTaskList");
        list(TW_MEMBER_OFFSET(P, IdleTaskList), "IdleTaskList");
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FarmType), kEntityTypesIDManagerKey, "FarmType",
                                   kOptional);
        list(TW_MEMBER_OFFSET(P, EnterPastureTL), "EnterPastureTL");
        list(TW_MEMBER_OFFSET(P, GoToDestinationTL), "GoToDestinationTL");
        list(TW_MEMBER_OFFSET(P, IdleInPastureTL), "IdleInPastureTL");
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IllEffect1), kEffectTypesIDManagerKey, "IllEffect1",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IllEffect2), kEffectTypesIDManagerKey, "IllEffect2",
                                   kOptional);
        list(TW_MEMBER_OFFSET(P, FleeFromPastureTL), "FleeFromPastureTL");
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, CalmDownDurationInSecondsAfterFleeing),
                                "CalmDownDurationInSecondsAfterFleeing", kOptional);
    });
    table.Serialize(serializer, this);
}

// --- the behaviour --------------------------------------------------------------------------

void CFarmAnimalBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The saved state. m_FarmProps and m_WanderRadius are not in it, as InitAfterLoad derives them
    // again from the props. The two effect ids are, so that a loaded ill animal neither gets a
    // second pair of effects nor loses track of the ones to remove.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CFarmAnimalBehavior;
        Tw::InitMemberDescBaseClass<B, CGrowFoodBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, TargetPosition), "TargetPosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, TargetOrientation), "TargetOrientation", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, LeaveBuildingTurn), "LeaveBuildingTurn", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, CheckForFarmInSeconds), "CheckForFarmInSeconds", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, CheckForFarmCounter), "CheckForFarmCounter", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, PastureSlot), "PastureSlot", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, IllEffect1), "IllEffect1", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, IllEffect2), "IllEffect2", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, LifeCycleOutsidePastureCanBeginTurn),
                                "LifeCycleOutsidePastureCanBeginTurn", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Ill), "Ill", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, SkipDestinationClearing), "SkipDestinationClearing", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Thirsty), "Thirsty", 0);
    });
    table.Serialize(serializer, this);
}

// The base goes first, since the entity is asked for right after it. Without an entity no handler
// is registered and the behaviour stays idle.
void CFarmAnimalBehavior::AttachToEntity(uint32_t entityId) {
    CGrowFoodBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CFarmAnimalBehavior;
    // Binds a task id to a method of this object; the lambda below does the same for events.
    const auto task = [&](uint32_t id, void (B::*handler)(CTaskArgs&)) {
        entity->AddTaskHandler(id, NewHandler<CTaskArgs>(this, handler));
    };
    task(TASK_LOG_ON_MOVE_FAILED, &B::HandleTaskLogOnMoveFailed);
    task(TASK_FARMANIMAL_WAIT_FOR_DEPARTURE, &B::HandleTaskWaitForDeparture);
    task(TASK_FARMANIMAL_LEAVE_BUILDING, &B::HandleTaskLeaveBuilding);
    task(TASK_FARMANIMAL_GO_TO_SOMEWHERE, &B::HandleTaskGoToSomewhere);
    task(TASK_SET_FARM_ANIMAL_IDLE_TASK_LIST, &B::HandleTaskSetIdleTaskList);
    task(TASK_FARMANIMAL_ENTER_PASTURE, &B::HandleTaskEnterPasture);
    task(TASK_FARMANIMAL_GO_TO_PASTURE_SLOT, &B::HandleTaskGoToPastureSlot);
    task(TASK_FARMANIMAL_GO_TO_DESTINATION, &B::HandleTaskGoToDestination);
    task(TASK_FARMANIMAL_DESTINATION_REACHED, &B::HandleTaskDestinationReached);
    task(TASK_FARMANIMAL_CLEAR_DESTINATION, &B::HandleTaskClearDestination);
    task(TASK_FARMANIMAL_IDLE, &B::HandleTaskIdle);
    task(TASK_FARMANIMAL_GO_TO_PASTURE_DOOR, &B::HandleTaskGoToPastureDoor);
    task(TASK_FARMANIMAL_LEAVE_PASTURE, &B::HandleTaskLeavePasture);
    task(TASK_FARMANIMAL_PREPARE_PASTURE_LEAVING, &B::HandleTaskPreparePastureLeaving);
    task(TASK_FARMANIMAL_PASTURE_CLEANUP, &B::HandleTaskPastureCleanup);
    // Runs while the animal is in the task state that HandleTaskWaitForDeparture sets, and ends
    // that state itself.
    entity->SetStateHandler(kTaskStateWaitForDeparture,
                            new TStateHandler<B>(this, &B::HandleStateWaitForDeparture));

    const auto event = [&](uint32_t id, void (B::*handler)(Tw::CEvent&)) {
        entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    };
    event(kEventReleasedByFarm, &B::HandleEventReleasedByFarm);
    event(CAnimal::kEventFleeingStarted, &B::HandleEventFleeingStarted);
    event(EVENT_ENTITY_EVERY_SECOND, &B::HandleEventEverySecond);
    event(kEventReleasedByFarmToo, &B::HandleEventNothing);
    // This event and kEventPastureLost are the ones handed to AttachEntity when the destination
    // link and the entered link are made; they bring the news that such a link has broken.
    event(kEventDestinationLost, &B::HandleEventDestinationLost);
    event(CPasture::kEventPastureLost, &B::HandleEventPastureLost);
    event(CAnimal::kEventNotifyFleeingStarted, &B::HandleEventNotifyFleeingStarted);
    event(CAnimal::kEventNotifyFleeingEnded, &B::HandleEventNotifyFleeingEnded);
}

// Fetches the typed props and checks them against the entity. An animal with unusable props is
// deleted here, so a caller must not go on with the entity after false. It also derives
// m_WanderRadius and therefore has to run both for a new animal and after loading.
bool CFarmAnimalBehavior::CheckFarmAnimalProps() {
    CEntity* entity = GetEntity();
    m_FarmProps = dynamic_cast<const CFarmAnimalBehaviorProps*>(GetGrowFoodProps());
    if (entity == nullptr || entity->IsRemoved()) return false;
    bool valid = m_FarmProps != nullptr && m_FarmProps->FarmType != 0 && m_FarmProps->ReadyForHarvestTaskList != 0 &&
                 m_FarmProps->InitTaskList != 0 && dynamic_cast<CAnimal*>(entity) != nullptr;
    // Asked only once the props are known to be valid, because FarmPastureType reads m_FarmProps.
    // A farm without a pasture type needs none of the three pasture lists.
    if (valid && FarmPastureType() != 0) {
        valid = m_FarmProps->EnterPastureTL != 0 && m_FarmProps->IdleInPastureTL != 0 &&
                m_FarmProps->FleeFromPastureTL != 0;
    }
    if (!valid) {
        m_FarmProps = nullptr;
        entity->Delete(false);
        return false;
    }
    // The farm type's effect range limits how far HandleTaskGoToSomewhere strays; 0 stands for no
    // range and leaves just the entrance as a goal.
    const CFarmerBuildingProperties* farm = GetFarmerBuildingProperties(m_FarmProps->FarmType);
    m_WanderRadius = farm != nullptr && farm->MaxEffectRange > 0.0f ? farm->MaxEffectRange : 0.0f;
    return true;
}

void CFarmAnimalBehavior::SetRoaming(bool roaming) {
    CEntity* entity = GetEntity();
    if (auto* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr) moving->SetRoaming(roaming);
}

void CFarmAnimalBehavior::InitFromProperties(CBehaviorProps* props) {
    CGrowFoodBehavior::InitFromProperties(props);
    // An animal of a farm with a range keeps to it.
    if (CheckFarmAnimalProps() && m_WanderRadius > 0.0f) SetRoaming(false);
}

// Roaming is not touched here, unlike for a new animal: EverySecond may have switched it since,
// depending on whether a pasture was found.
void CFarmAnimalBehavior::InitAfterLoad(CBehaviorProps* props) {
    CGrowFoodBehavior::InitAfterLoad(props);
    CheckFarmAnimalProps();
}

// With keepEffect the effects stay, and so do their ids.
void CFarmAnimalBehavior::OnEntityRemoved(bool keepEffect) {
    if (!keepEffect) DestroyIllEffects();
}

// 0 means that the farm keeps no pastures. EverySecond then does nothing, so such an animal makes
// no plans of its own.
uint32_t CFarmAnimalBehavior::FarmPastureType() const {
    if (m_FarmProps == nullptr) return 0;
    const CFarmerBuildingProperties* farm = GetFarmerBuildingProperties(m_FarmProps->FarmType);
    return farm != nullptr ? farm->PastureType : 0;
}

// The pasture in which a slot is held for the animal. The link is made before the walk there and
// stays while the animal is inside, so the tasks within the pasture use it as well.
CPasture* CFarmAnimalBehavior::ReservedPasture() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return dynamic_cast<CPasture*>(GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_PASTURE)));
}

// Set as soon as the animal starts to enter, before it has walked through the door. A link to
// something that is not a pasture, or no longer valid, reads as none.
CPasture* CFarmAnimalBehavior::EnteredPasture() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return dynamic_cast<CPasture*>(
        GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE)));
}

CEntity* CFarmAnimalBehavior::GetEnteredPasture() const { return EnteredPasture(); }

CBuilding* CFarmAnimalBehavior::GetFarm() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? BuildingOf(entity->GetAttachedEntityOfType(ATTACHMENT_ANIMAL_FARM)) : nullptr;
}

// The entered link chooses the list, so a caller that changes this link must do so before it
// starts the idle list.
uint32_t CFarmAnimalBehavior::IdleList() const {
    if (m_FarmProps == nullptr) return 0;
    return EnteredPasture() != nullptr ? m_FarmProps->IdleInPastureTL : m_FarmProps->IdleTaskList;
}

void CFarmAnimalBehavior::StartIdle(bool force) {
    CEntity* entity = GetEntity();
    const uint32_t list = IdleList();
    if (entity != nullptr) StartList(*entity, list, force);
}

// --- growing ----------------------------------------------------------------------------------

bool CFarmAnimalBehavior::IsGrowing() const {
    // Growth stands still while the animal is ill, thirsty or outside a pasture, whatever the base
    // says.
    return !Ill && !Thirsty && EnteredPasture() != nullptr && CGrowFoodBehavior::IsGrowing();
}

void CFarmAnimalBehavior::ResetGrowth() { Amount = 0.0f; }

// Harvesting makes the animal thirsty, and growth waits until it has drunk. In a pasture with
// water this happens at once; otherwise EverySecond tries again each second.
uint32_t CFarmAnimalBehavior::Harvest() {
    // Has to come before Drink, which returns at once for an animal that is not thirsty.
    Thirsty = true;
    if (EnteredPasture() != nullptr) Drink();
    ResetGrowth();
    return CGrowFoodBehavior::Harvest();
}

// Water is asked for only when thirsty, so an animal that has drunk takes no more until Harvest or
// the next entry into a pasture makes it thirsty again. If the pasture gives none, the thirst
// stays.
void CFarmAnimalBehavior::Drink() {
    CPasture* pasture = EnteredPasture();
    if (!Thirsty || pasture == nullptr) return;
    if (pasture->TakeWater()) Thirsty = false;
}

// --- illness ----------------------------------------------------------------------------------

void CFarmAnimalBehavior::ShowIllEffects() {
    // Called each second for an ill animal in a pasture. The stored ids keep it from creating an
    // effect twice, and an effect whose creation gave 0 is tried again the next second.
    CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (entity == nullptr || logic == nullptr || m_FarmProps == nullptr) return;
    if (IllEffect1 == 0 && m_FarmProps->IllEffect1 != 0) {
        IllEffect1 = static_cast<int32_t>(logic->CreateEffect(m_FarmProps->IllEffect1, entity->Position, entity->PlayerID));
    }
    if (IllEffect2 == 0 && m_FarmProps->IllEffect2 != 0) {
        IllEffect2 = static_cast<int32_t>(logic->CreateEffect(m_FarmProps->IllEffect2, entity->Position, entity->PlayerID));
    }
}

void CFarmAnimalBehavior::DestroyIllEffects() {
    ILogicForEntities* logic = GetEntityServices().Logic;
    // The loop goes over the addresses of the members so that it can clear them. They are cleared
    // even without the logic service, which lets ShowIllEffects create effects anew.
    for (int32_t* effect : {&IllEffect1, &IllEffect2}) {
        if (*effect != 0 && logic != nullptr) logic->RemoveEffect(static_cast<uint32_t>(*effect));
        *effect = 0;
    }
}

// Changes the flag and tells the pasture the animal is in, if any. The effects are not created
// here but by the next EverySecond inside a pasture. An animal that falls ill outside is reported
// by HandleTaskEnterPasture when it goes in.
void CFarmAnimalBehavior::SetIll(bool ill) {
    if (ill == Ill) return;
    Ill = ill;
    CPasture* pasture = EnteredPasture();
    if (ill) {
        if (pasture != nullptr) {
            pasture->NotifyIll(static_cast<uint32_t>(EntityID));
            ResetGrowth();
        }
        return;
    }
    DestroyIllEffects();
    if (pasture != nullptr) pasture->NotifyCured(static_cast<uint32_t>(EntityID));
}

void CFarmAnimalBehavior::MakeIll() { SetIll(true); }

// --- links ------------------------------------------------------------------------------------

void CFarmAnimalBehavior::TellFarmer() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The farmer links the animal it works (it observes the animal).
    uint32_t farmer = CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_FARMER_ENTERED_FIELD);
    // At most one farmer is told: this link is read only when no farmer holds the entered one.
    if (farmer == 0) farmer = CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_FARMER_FIELD);
    if (CEntity* told = GetEntityIfValid(farmer)) {
        Tw::CEvent left(kEventFarmerFieldLeft);
        told->HandleEvent(left);
    }
}

void CFarmAnimalBehavior::GiveUpSlots() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Every pasture the animal is linked to, by reservation or by entering.
    for (const int32_t type : {ATTACHMENT_FARMANIMAL_PASTURE, ATTACHMENT_FARMANIMAL_ENTERED_PASTURE}) {
        // The ids are copied first, so the loop does not walk the entity's links while ReleaseSlot
        // runs. A pasture held by both links can be asked twice.
        std::vector<int32_t> ids;
        CEntity::CollectAttachedIDs(entity->ObservedEntities, type, ids);
        for (const int32_t id : ids) {
            if (auto* pasture = dynamic_cast<CPasture*>(GetEntityIfValid(static_cast<uint32_t>(id)))) {
                pasture->ReleaseSlot(static_cast<uint32_t>(EntityID));
            }
        }
    }
}

// Ends the reservation link. GiveUpSlots finds its pastures through this link, so where both are
// needed it has to go first.
void CFarmAnimalBehavior::DissolveReservation() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t pasture = entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_PASTURE);
    if (pasture != 0) entity->DetachEntity(ATTACHMENT_FARMANIMAL_PASTURE, pasture, true);
}

void CFarmAnimalBehavior::DissolveDestination() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t destination = entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_BUILDING_TO_APPROACH);
    if (destination != 0) entity->DetachEntity(ATTACHMENT_FARMANIMAL_BUILDING_TO_APPROACH, destination, false);
}

// Undoes everything that ties the animal to being inside: slot, growth, effects and the entered
// link. Illness itself stays, and so the effects come back in the next pasture. The reservation
// link is not detached by this method; callers that are done with the pasture call
// DissolveReservation afterwards.
void CFarmAnimalBehavior::LeavePasture() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    SetRoaming(true);
    if (auto* moving = entity->AsMovingEntity()) moving->EndMovement(CMovingEntity::StateReached, 0);
    PastureSlot = 0;
    ResetGrowth();
    DestroyIllEffects();
    // Before the entered link is cut, because the pasture is found through it.
    GiveUpSlots();
    const uint32_t entered = entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE);
    if (entered != 0) entity->DetachEntity(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, entered, false);
    // The farmer hears of it once the animal is out: he must not take it
    // again.
    TellFarmer();
}

// Sends the walk as an event to the animal's own entity. This class registers no handler for it;
// the building goes along so that the receiver knows which one the place belongs to.
void CFarmAnimalBehavior::SendGoTo(const C2DVector& place, uint32_t building) {
    if (CEntity* entity = GetEntity()) {
        CEventPositionAndEntity go(kEventGoToPlace, place, static_cast<int32_t>(building));
        entity->HandleEvent(go);
    }
}

// --- planning ---------------------------------------------------------------------------------

void CFarmAnimalBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { EverySecond(); }

// Inside a pasture this shows illness and drinks. Outside it makes a new plan from time to time,
// dropping the old one whole, so the animal can change to a nearer pasture or one that has become
// free.
void CFarmAnimalBehavior::EverySecond() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved() || FarmPastureType() == 0) return;
    if (EnteredPasture() != nullptr) {
        if (Ill) ShowIllEffects();
        Drink();
        return;
    }
    // While the animal is on a blocked square or still upset from fleeing, the counter below does
    // not move either. The turn itself is still too early: with 500 stored, planning can go on
    // from turn 501.
    if (entity->IsOnBlockedSquare() || GetLogicTurn() <= LifeCycleOutsidePastureCanBeginTurn) return;
    // The count is raised first and must exceed the limit: with CheckForFarmInSeconds at 3, the
    // calls that make it 1, 2 and 3 return and the fourth plans.
    if (++CheckForFarmCounter <= CheckForFarmInSeconds) return;
    CheckForFarmCounter = 0;
    CheckForFarmInSeconds =
        kPlanBaseSeconds + static_cast<int32_t>(GetLogicRandom16(kPlanTrace).Random(kPlanSpreadSeconds));

    // Slots are given up while their links still exist, and all before the search, so that the
    // animal's own former slot counts as free again.
    GiveUpSlots();
    DissolveReservation();
    DissolveDestination();
    // Lets the next HandleTaskClearDestination pass without effect; otherwise it could wipe the
    // target and link that the new plan sets below.
    SkipDestinationClearing = true;
    CBuilding* found = FindPasture();
    // FindPasture answers with a pasture or a farm, and the cast tells which.
    auto* pasture = dynamic_cast<CPasture*>(found);
    // An animal bound for a pasture must not stray on the way; with any other outcome it may roam.
    SetRoaming(pasture == nullptr);
    if (pasture != nullptr) {
        GoToPasture(*pasture);
    } else if (found != nullptr) {
        GoToFarm(*found);
    } else {
        GoHome();
    }
}

// Returns a pasture in which a slot is now held for the animal, else the nearest reachable farm,
// else null. The caller has to use or give back the slot. An animal of player 0 gets nothing.
CBuilding* CFarmAnimalBehavior::FindPasture() {
    CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (entity == nullptr || players == nullptr || entity->PlayerID == 0 || m_FarmProps == nullptr) return nullptr;
    const uint32_t id = static_cast<uint32_t>(EntityID);

    CPasture* best = nullptr;
    if (const std::vector<uint32_t>* pastures = players->GetEntitiesOfType(entity->PlayerID, FarmPastureType())) {
        // A copy, so that the list stays the same while slots are reserved and released during the
        // search.
        const std::vector<uint32_t> candidates = *pastures;
        // Only a pasture with a slot for the animal counts; the slot of the
        // one it replaces is given back.
        best = static_cast<CPasture*>(NearestByWalk(*entity, candidates, [id](CBuilding& building, CBuilding* before) {
            // The new slot is taken before the old one is released, so the animal is not left
            // without one. Say A is 500 away with a walk of 900, and B is 600 away with a walk of
            // 700: A is looked at first and reserved, then B beats it, B is reserved and A
            // released.
            auto* pasture = dynamic_cast<CPasture*>(&building);
            if (pasture == nullptr || !pasture->TryReserveSlot(id)) return false;
            if (before != nullptr) static_cast<CPasture*>(before)->ReleaseSlot(id);
            return true;
        }));
    }
    if (best != nullptr) {
        // Slots held elsewhere are given up for the one found.
        std::vector<int32_t> held;
        CEntity::CollectAttachedIDs(entity->ObservedEntities, ATTACHMENT_FARMANIMAL_PASTURE, held);
        for (const int32_t other : held) {
            if (static_cast<uint32_t>(other) == best->GetID()) continue;
            if (auto* pasture = dynamic_cast<CPasture*>(GetEntityIfValid(static_cast<uint32_t>(other)))) {
                pasture->ReleaseSlot(id);
            }
        }
        return best;
    }

    // Reached when the player has no pasture, or none that is both reachable and has a slot. A
    // farm needs no reservation, so any is accepted.
    const std::vector<uint32_t>* farms = players->GetEntitiesOfType(entity->PlayerID, m_FarmProps->FarmType);
    if (farms == nullptr) return nullptr;
    return NearestByWalk(*entity, *farms, [](CBuilding&, CBuilding*) { return true; });
}

// Notes where to go and starts the walking list. If a list of higher priority holds the animal,
// the target and link stay but the walk does not start. A negative orientation means that the
// facing does not matter.
void CFarmAnimalBehavior::GoToDestination(CBuilding& building, const C2DVector& target, float orientation) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || m_FarmProps == nullptr) return;
    // Stored before the list starts, because HandleTaskGoToDestination reads both.
    TargetPosition = target;
    TargetOrientation = orientation;
    entity->AttachEntity(ATTACHMENT_FARMANIMAL_BUILDING_TO_APPROACH, building.GetID(), 0, kEventDestinationLost);
    StartList(*entity, m_FarmProps->GoToDestinationTL, false);
}

void CFarmAnimalBehavior::GoToPasture(CPasture& pasture) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // TryReserveSlot has linked the pasture already.
    const C2DVector entrance = pasture.GetEntrancePosition();
    const C2DVector inner = pasture.Position - entrance;
    // The animal shall face into the pasture. With the centre at (1000, 1000) and the entrance at
    // (1000, 600) the vector is (0, 400), a quarter turn from the X axis. If the two coincide
    // there is no direction, and -1 leaves the facing open.
    const float orientation = inner.GetLength() > 0.0f ? CEntity::WrapOrientation(std::atan2(inner.Y, inner.X))
                                                             : -1.0f;
    // A hunter after this animal hears of the pasture when the walk begins, not when it ends.
    if (CEntity* hunter = GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_HUNTER_PREY))) {
        CEvent1Entity inPasture(kEventPreyInPasture, EntityID);
        hunter->HandleEvent(inPasture);
    }
    GoToDestination(pasture, entrance, orientation);
}

// The place nearest to the building's centre that lies in the ring from inner to outer, is
// unblocked for the animal's size, does not repel and is free of others. Without a landscape or
// such a place the building's entrance serves instead, so there is always a result.
C2DVector CFarmAnimalBehavior::FreePlaceAround(CBuilding& building, float inner, float outer) const {
    CEntity* entity = GetEntity();
    const CLandscape* landscape = GetLogicLandscape();
    if (entity == nullptr || landscape == nullptr) return building.GetEntrancePosition();
    CUnblockedWithSize ground(*landscape, entity->GetBlockSize());
    CNonRepelling notRepelling;
    // World units to grid squares, 100 to a square and rounded up: an outer radius of 1700 gives
    // 17 squares. The bound keeps a huge radius within the integer's range.
    const auto squares = static_cast<int32_t>(std::min(std::ceil(outer * 0.01f), 1024.0f));
    CFreePosition free(building.Position, squares, 1, entity, kRingFreeMargin);
    CGridPredicateConjunction accept;
    accept.Add(&ground);
    accept.Add(&notRepelling);
    accept.Add(&free);
    // The conjunction and the ring hold the predicates by address, so these locals have to live
    // until the search is over.
    accept.SetGrid(&landscape->GetGrid());
    CInTorus ring(building.Position, inner, outer, &accept);
    C2DVector found;
    // Searching beyond twice the side of the map would find nothing new, so a vast radius is cut
    // to that.
    const float radius = std::min(outer, 2.0f * static_cast<float>(landscape->GetGrid().GetSide()) * 100.0f);
    if (landscape->FindNearestPositionWithPredicate(building.Position, radius, ring, found)) return found;
    return building.GetEntrancePosition();
}

void CFarmAnimalBehavior::GoToFarm(CBuilding& farm) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const float inner = farm.GetFootprintInnerRadius();
    const float reach = inner + kFarmStayMargin;
    // An animal already near its farm stays and no list is started. With an inner radius of 500
    // the reach is 1700, and one sent off gets a place between 700 and 1700 from the farm's
    // centre. The territory must match too, so that being near across a border does not count.
    if (TerritoryOf(entity->Position) == TerritoryOf(farm.Position) &&
        entity->Position.GetSquaredDistance(farm.GetEntrancePosition()) <= reach * reach) {
        return;
    }
    GoToDestination(farm, FreePlaceAround(farm, inner + kRingInnerMargin, reach), -1.0f);
}

// The last resort for an animal with neither pasture nor farm: it leaves foreign land for its
// player's own. On land without a territory, or on its own, it stays.
void CFarmAnimalBehavior::GoHome() {
    CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    const ITerritoryForEntities* territories = GetEntityServices().Territory;
    CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || players == nullptr || manager == nullptr || !players->PlayerExists(entity->PlayerID)) {
        return;
    }
    const uint32_t territory = TerritoryOf(entity->Position);
    if (territory == ITerritoryForEntities::kNoTerritoryID) return;
    if (territories != nullptr && territories->GetTerritoryOwner(territory) == entity->PlayerID) return;
    // The headquarters come first, then a storehouse, then a marketplace; a player with none of
    // them leaves the animal where it is.
    uint32_t home = manager->GetHeadquartersID(entity->PlayerID);
    if (home == 0) home = manager->GetStoreHouseID(entity->PlayerID);
    if (home == 0) home = manager->GetMarketplaceID(entity->PlayerID);
    CBuilding* building = BuildingOf(home);
    if (building == nullptr) return;
    const float inner = building->GetFootprintInnerRadius();
    GoToDestination(*building, FreePlaceAround(*building, inner + kRingInnerMargin, inner + kFarmStayMargin), -1.0f);
}

// An offset, not a position. One axis is drawn from inner to outer and the other from 0 to outer,
// so the offset is at least inner long and lies in a square ring; with outer 1000 a corner can be
// about 1414 away.
C2DVector CFarmAnimalBehavior::GetRandomPosition(float inner, float outer) const {
    Tw::CRandom16& random = GetLogicRandom16(kRandomPositionTrace);
    C2DVector place;
    if (random.RandomFloat(0.0f, 1.0f) < 0.5f) {
        place.X = random.RandomFloat(0.0f, outer);
        place.Y = random.RandomFloat(inner, outer);
    } else {
        place.X = random.RandomFloat(inner, outer);
        place.Y = random.RandomFloat(0.0f, outer);
    }
    // The signs are drawn apart from the lengths and spread the offset over all four quarters. The
    // logic random source is shared, so changing the number or order of draws changes later
    // results as well.
    if (random.RandomFloat(0.0f, 1.0f) < 0.5f) place.X = -place.X;
    if (random.RandomFloat(0.0f, 1.0f) < 0.5f) place.Y = -place.Y;
    return place;
}

// --- alarm and owner --------------------------------------------------------------------------

void CFarmAnimalBehavior::AlarmFarmAnimal() {
    // Just an animal with a reserved slot flees from a pasture. The list is not forced, so a list
    // of higher priority goes on.
    CEntity* entity = GetEntity();
    if (entity == nullptr || m_FarmProps == nullptr || ReservedPasture() == nullptr) return;
    StartList(*entity, m_FarmProps->FleeFromPastureTL, false);
}

// Hands the animal to another player by creating a new one in its place and deleting the old.
// Returns the new id, or 0 when nothing was changed; after success the old entity must no longer
// be used.
uint32_t CFarmAnimalBehavior::ChangeAnimalPlayer(int32_t player) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved() || m_FarmProps == nullptr || player == entity->PlayerID) return 0;
    const STaskListItem* top = entity->GetCurrentTaskListItem();
    // An animal still on its first list, which starts when the farm releases it, keeps its owner.
    if (top != nullptr && top->TaskListID == m_FarmProps->InitTaskList) return 0;
    CEntityCreator creator;
    creator.EntityType = entity->EntityType;
    creator.Position = entity->Position;
    creator.Orientation = entity->Orientation;
    creator.Health = entity->Health;
    creator.PlayerID = player;
    const uint32_t created = BuildingSupport::CreateEntity(creator);
    CEntity* fresh = GetEntityIfValid(created);
    if (fresh == nullptr) return 0;
    // The old animal's pasture slot passes to the new one.
    if (CPasture* pasture = ReservedPasture()) {
        // Released first, so that in a full pasture the new animal finds this very slot free.
        pasture->ReleaseSlot(static_cast<uint32_t>(EntityID));
        pasture->TryReserveSlot(created);
    }
    auto* successor = fresh->GetBehavior<CFarmAnimalBehavior>();
    if (successor != nullptr) successor->StartIdle(true);
    // Illness has to carry over. A new animal without this behaviour could not hold it, so it is
    // removed and the exchange counts as failed.
    if (Ill) {
        if (successor == nullptr) {
            fresh->Delete(false);
            return 0;
        }
        successor->SetIll(true);
    }
    entity->Delete(false);
    return created;
}

// --- events -----------------------------------------------------------------------------------

void CFarmAnimalBehavior::HandleEventReleasedByFarm(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    const auto* released = dynamic_cast<const CEvent1Entity*>(&event);
    if (entity == nullptr || released == nullptr || m_FarmProps == nullptr) return;
    const auto farm = static_cast<uint32_t>(released->EntityID);
    // The farm may be gone by the time the event arrives.
    if (BuildingOf(farm) == nullptr) return;
    // The first link lasts and is what GetFarm reads. The second says that the animal is still
    // inside, and it ends once its turn to leave has come.
    entity->AttachEntity(ATTACHMENT_ANIMAL_FARM, farm, 0, 0);
    entity->AttachEntity(ATTACHMENT_FARM_ANIMAL_ENTERED_BUILDING, farm, 0, 0);
    StartList(*entity, m_FarmProps->InitTaskList, true);
}

// A fleeing animal gives up its claim to a pasture, and the farmer working it is told to let go.
void CFarmAnimalBehavior::HandleEventFleeingStarted(Tw::CEvent& /*event*/) {
    DissolveReservation();
    TellFarmer();
}

// Registered for kEventReleasedByFarmToo, to which this animal does not react.
void CFarmAnimalBehavior::HandleEventNothing(Tw::CEvent& /*event*/) {}

void CFarmAnimalBehavior::HandleEventDestinationLost(Tw::CEvent& /*event*/) { StartIdle(true); }

void CFarmAnimalBehavior::HandleEventPastureLost(Tw::CEvent& /*event*/) {
    // This order matters: the slots are given up through the reservation link, which must still be
    // there, and the idle list is chosen last, when the animal counts as outside.
    LeavePasture();
    DissolveReservation();
    StartIdle(true);
}

void CFarmAnimalBehavior::HandleEventNotifyFleeingStarted(Tw::CEvent& /*event*/) {
    // Holds off planning in EverySecond until the end of the flight sets a real turn.
    LifeCycleOutsidePastureCanBeginTurn = kNever;
}

void CFarmAnimalBehavior::HandleEventNotifyFleeingEnded(Tw::CEvent& /*event*/) {
    const int32_t now = GetLogicTurn();
    const float calm = m_FarmProps != nullptr ? m_FarmProps->CalmDownDurationInSecondsAfterFleeing : 0.0f;
    const float turns = calm * static_cast<float>(kTurnsPerSecond);
    // Bounded: a vast calm-down never wraps into the past.
    LifeCycleOutsidePastureCanBeginTurn =
        turns > 0.0f ? static_cast<int32_t>(std::min<double>(static_cast<double>(now) + std::trunc(turns), kNever - 1))
                     : now;
}

// --- tasks ------------------------------------------------------------------------------------

void CFarmAnimalBehavior::HandleTaskLogOnMoveFailed(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    if (moving == nullptr || moving->GetMovementState() != CMovingEntity::StateFailed) return;
    // On the way to a planned goal, a failed walk is given up for the idle list, and a later plan
    // chooses anew. Any other walk is tried again.
    if (entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_BUILDING_TO_APPROACH) != 0) {
        StartIdle(false);
        return;
    }
    const auto* args = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    // Rewound before the push, so that the list named by the task runs first and the walk is
    // repeated after it. Without such a list the walk is repeated directly.
    entity->RewindToLastGoToTask();
    if (args != nullptr && args->TaskList != 0) entity->PushTaskList(args->TaskList, true, true);
}

void CFarmAnimalBehavior::HandleTaskWaitForDeparture(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CBuilding* building = BuildingOf(entity->GetAttachedEntityOfType(ATTACHMENT_FARM_ANIMAL_ENTERED_BUILDING));
    // With no building to leave, the waiting state is not entered and the task is over at once.
    if (building == nullptr) return;
    // The building hands out the turns, so that those leaving it do not all step out together.
    LeaveBuildingTurn = building->BookNextAvailableDepartureTurn();
    entity->SetCurrentTaskState(kTaskStateWaitForDeparture);
}

// Answers -1 while the booked turn has not come. Then the link changes from inside the building to
// leaving it, and clearing the task state lets the list go on.
int32_t CFarmAnimalBehavior::HandleStateWaitForDeparture(int32_t /*budget*/) {
    if (GetLogicTurn() < LeaveBuildingTurn) return -1;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return -1;
    const uint32_t building = entity->GetAttachedEntityOfType(ATTACHMENT_FARM_ANIMAL_ENTERED_BUILDING);
    if (building != 0) {
        entity->DetachEntity(ATTACHMENT_FARM_ANIMAL_ENTERED_BUILDING, building, false);
        entity->AttachEntity(ATTACHMENT_FARMANIMAL_BUILDING_TO_LEAVE, building, 0, 0);
    }
    entity->SetCurrentTaskState(0);
    return 0;
}

void CFarmAnimalBehavior::HandleTaskLeaveBuilding(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t id = entity->GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_BUILDING_TO_LEAVE);
    CBuilding* building = BuildingOf(id);
    // Has to be done before the walk, as an animal that was inside may be missing from the region
    // lists.
    if (!entity->IsInRegionLists()) entity->AddToRegionLists();
    if (building != nullptr) SendGoTo(building->GetLeavePos(), building->GetID());
    // Looked up again: the walk may have ended the link.
    if (GetEntity() != nullptr && id != 0) entity->DetachEntity(ATTACHMENT_FARMANIMAL_BUILDING_TO_LEAVE, id, false);
}

void CFarmAnimalBehavior::HandleTaskGoToSomewhere(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* farm = GetFarm();
    const CLandscape* landscape = GetLogicLandscape();
    if (entity == nullptr || farm == nullptr) return;
    float inner = OuterRadius(*farm);
    const float outer = m_WanderRadius;
    C2DVector centre = farm->Position;
    // When the range does not reach past the farm's footprint, no ring is left, and the place is
    // drawn around the entrance instead. A footprint radius of 500 with a range of 1000 gives
    // offsets of 500 to 1000 around the centre; with a range of 300, 0 to 300 around the entrance.
    if (outer <= inner) {
        inner = 0.0f;
        centre = farm->GetEntrancePosition();
    }
    // Stays the goal when none of the tries finds open ground.
    C2DVector place = farm->GetEntrancePosition();
    for (int32_t attempt = 0; attempt < kRandomPlaceTries; ++attempt) {
        const C2DVector candidate = centre + GetRandomPosition(inner, outer);
        if (landscape == nullptr) break;
        // Whether the place is in the world is asked first, so that the two ground checks are not
        // made for one outside it.
        if (!landscape->IsPositionInWorld(candidate) || landscape->IsPositionBlocked(candidate) ||
            landscape->IsRepellingAt(candidate)) {
            continue;
        }
        place = candidate;
        break;
    }
    CEventPosition go(CGrowFoodBehavior::kEventMoveTo, place);
    entity->HandleEvent(go);
}

// Forced, while HandleTaskIdle below leaves a list of higher priority running.
void CFarmAnimalBehavior::HandleTaskSetIdleTaskList(CTaskArgs& /*task*/) { StartIdle(true); }

void CFarmAnimalBehavior::HandleTaskIdle(CTaskArgs& /*task*/) { StartIdle(false); }

void CFarmAnimalBehavior::HandleTaskEnterPasture(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CPasture* pasture = ReservedPasture();
    if (entity == nullptr) return;
    // The slot may have been lost since the list started.
    if (pasture == nullptr) {
        StartIdle(true);
        return;
    }
    // Linked before drinking, as Drink works on the entered pasture. From here on the animal
    // counts as inside, and losing the pasture raises kEventPastureLost.
    entity->AttachEntity(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, pasture->GetID(), 0, CPasture::kEventPastureLost);
    if (Ill) pasture->NotifyIll(static_cast<uint32_t>(EntityID));
    // An animal comes in thirsty and does not grow before the pasture has given it water.
    Thirsty = true;
    Drink();
    SendGoTo(pasture->GetDoorPos(), pasture->GetID());
}

void CFarmAnimalBehavior::HandleTaskGoToPastureSlot(CTaskArgs& /*task*/) {
    CPasture* pasture = ReservedPasture();
    if (pasture == nullptr) {
        StartIdle(true);
        return;
    }
    // PastureSlot was looked up by HandleTaskDestinationReached, which has to run before this
    // task.
    SendGoTo(pasture->GetSlotWorldPosition(PastureSlot), pasture->GetID());
}

void CFarmAnimalBehavior::HandleTaskGoToDestination(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    const CLandscape* landscape = GetLogicLandscape();
    if (moving == nullptr || landscape == nullptr) return;
    const auto player = static_cast<uint32_t>(entity->PlayerID);
    const auto type = static_cast<uint32_t>(entity->GetPlayerSectorType());
    const uint32_t target = landscape->GetSectorID(player, type, TargetPosition, entity->GetBlockSize());
    // Sector 0 is no sector, and different sectors are not connected for an animal of this size
    // and player. In both cases no walk is started, rather than one that must fail.
    if (target == 0 || target != landscape->GetSectorID(player, type, entity->Position, entity->GetBlockSize())) {
        return;
    }
    if (TargetOrientation >= 0.0f) moving->SetTargetOrientation(TargetOrientation);
    moving->MoveToPosition(TargetPosition, 0, kTaskStateWalking);
}

// The end of a walk to a pasture, a farm or home. Just the first has a reservation and goes on to
// enter; the others fall through to the idle list.
void CFarmAnimalBehavior::HandleTaskDestinationReached(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || m_FarmProps == nullptr) return;
    if (auto* moving = entity->AsMovingEntity()) moving->EndMovement(CMovingEntity::StateReached, 0);
    CPasture* pasture = ReservedPasture();
    // Asked again on arrival, since the slot may have been lost on the way.
    if (pasture != nullptr && pasture->TryReserveSlot(static_cast<uint32_t>(EntityID))) {
        // FindSlotOf can answer with a negative number, which must not become a huge unsigned
        // slot.
        PastureSlot = static_cast<uint32_t>(std::max(pasture->FindSlotOf(static_cast<uint32_t>(EntityID)), 0));
        StartList(*entity, m_FarmProps->EnterPastureTL, true);
        return;
    }
    DissolveReservation();
    StartIdle(true);
}

void CFarmAnimalBehavior::HandleTaskClearDestination(CTaskArgs& /*task*/) {
    // EverySecond sets this for a new plan. It holds for one call, and the next one clears as
    // usual.
    if (SkipDestinationClearing) {
        SkipDestinationClearing = false;
        return;
    }
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (auto* moving = entity->AsMovingEntity()) moving->EndMovement(CMovingEntity::StateReached, 0);
    DissolveDestination();
    TargetPosition = C2DVector();
    TargetOrientation = -1.0f;
}

void CFarmAnimalBehavior::HandleTaskGoToPastureDoor(CTaskArgs& /*task*/) {
    CPasture* pasture = ReservedPasture();
    if (pasture == nullptr) {
        StartIdle(true);
        return;
    }
    SendGoTo(pasture->GetDoorPos(), pasture->GetID());
}

void CFarmAnimalBehavior::HandleTaskLeavePasture(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CPasture* pasture = EnteredPasture();
    // The entered link may already be cut, as LeavePasture does, while the reservation still names
    // the pasture to walk out of.
    if (pasture == nullptr) pasture = ReservedPasture();
    if (entity == nullptr || pasture == nullptr) return;
    SendGoTo(pasture->GetApproachPositionForPlayer(entity->PlayerID, entity->GetPlayerSectorType(),
                                                   entity->GetBlockSize()),
             pasture->GetID());
}

void CFarmAnimalBehavior::HandleTaskPreparePastureLeaving(CTaskArgs& /*task*/) { LeavePasture(); }

void CFarmAnimalBehavior::HandleTaskPastureCleanup(CTaskArgs& /*task*/) {
    // Comes first, because it gives up the slots through the reservation link that the next call
    // ends.
    LeavePasture();
    DissolveReservation();
}

}  // namespace EGL
