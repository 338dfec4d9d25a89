/*
 * Drives a predator pack through hunger, hunt, kill, feast and raid, with PreyStatus as the state.
 * The every-second event raises the hunger and starts a hunt; from then on ExecuteTurn steers the
 * members towards a prey or a building's stock until the nearest is close enough. Taking down,
 * feeding and leaving a raid are waits that end when the members' events come in. The target is
 * held as an attachment of the pack entity, while OldPointOfInterest and the stored walk distances
 * link the movement code to the checks that follow it. After a meal the hunger left decides
 * whether the hunt ends or the next target is sought.
 */
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "EGameLogic/Animals/HerdTerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CCarnivoreTerritoryBehaviorProps, EGL::CCarnivoreTerritoryBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CCarnivoreTerritoryBehavior, EGL::CCarnivoreTerritoryBehavior::kClassId);

namespace EGL {

namespace {

constexpr const char* kCarnivoreValidateCaller = "EGL::CCarnivoreTerritoryBehavior::ValidatePosition";
// Access categories 4 to 6 (animals, herbivores, carnivores), buildings,
// resource doodads.
constexpr uint32_t kPreyMask = 0x70;
constexpr uint32_t kBuildingMask = 0x80;
constexpr uint32_t kCarcassMask = 0x100;
constexpr float kCarcassSearchRadius = 100.0f;
// Puts the feeding places inside the take-down distance: with a distance of 100 they lie 80 from
// the carcass.
constexpr float kFeedingRingFactor = 0.8f;
// Multiplies the larger of the take-down distance and the pasture's inner radius to give the
// distance at which its animals are alarmed.
constexpr float kAlarmReachFactor = 3.0f;
constexpr float kTwoPiCarnivore = 6.2831855f;
constexpr int32_t kMemberWalkingState = 4;

// The search radius of the territory: the nearby regions when they reach
// it, else the whole map.
float TerritorySearchRadius(float size) { return size <= GetMaxEntitySearchRange() ? size : FLT_MAX; }

// Every entity of the mask within the radius, in the order of the search.
std::vector<CEntity*> EntitiesAround(const C2DVector& centre, float radius, uint32_t mask) {
    std::vector<uint32_t> ids;
    CPickFirst all;
    all.SetResults(&ids);
    FindEntitiesInRange(all, centre, radius, mask);
    std::vector<CEntity*> found;
    for (const uint32_t id : ids) {
        // The search yields IDs, so each is resolved here; invalid and removed entities drop out
        // and callers may use the pointers without a null test.
        CEntity* entity = CBehavior::GetEntityIfValid(id);
        if (entity != nullptr && !entity->IsRemoved()) found.push_back(entity);
    }
    return found;
}

// The pasture the entity stands in; null when none.
CPasture* EnteredPasture(CEntity& entity) {
    const uint32_t id = entity.GetAttachedEntityOfType(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE);
    return id != 0 ? dynamic_cast<CPasture*>(CBehavior::GetEntityIfValid(id)) : nullptr;
}

void TellMember(CEntity& member, const C2DVector& point) {
    // A flock member only gets a target and normal speed; the return keeps it from receiving a
    // walking order of its own as well.
    if (IFlockMember* flock = HerdTerritory::FlockOf(member)) {
        flock->SetFlockTarget(point);
        flock->SetFlockSpeedFactor(1.0f);
        return;
    }
    // Without a flock to follow the member walks there itself.
    if (auto* moving = dynamic_cast<CMovingEntity*>(&member)) moving->MoveToPosition(point, 0, kMemberWalkingState);
}

}  // namespace

void CCarnivoreTerritoryBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Every member is required in a type file but the secondary prey.
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    // Built once, on the first call, and shared by all later ones. The helpers default to flags 0,
    // which marks a member as required, so an optional one has to pass kOptional itself.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCarnivoreTerritoryBehaviorProps;
        const auto id = [&b](size_t offset, uint32_t key, const char* name, uint32_t flags = 0) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, key, name, flags);
        };
        const auto real = [&b](size_t offset, const char* name, uint32_t flags = 0) {
            Tw::InitMemberDescFloat(b.Next(), offset, name, flags);
        };
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        id(TW_MEMBER_OFFSET(P, PrimaryHuntableCategory), kEntityCategoriesIDManagerKey, "PrimaryHuntableCategory");
        real(TW_MEMBER_OFFSET(P, PrimaryHuntableValue), "PrimaryHuntableValue");
        id(TW_MEMBER_OFFSET(P, SecondaryHuntableCategory1), kEntityCategoriesIDManagerKey,
           "SecondaryHuntableCategory1", kOptional);
        id(TW_MEMBER_OFFSET(P, SecondaryHuntableCategory2), kEntityCategoriesIDManagerKey,
           "SecondaryHuntableCategory2", kOptional);
        real(TW_MEMBER_OFFSET(P, SecondaryHuntableValue), "SecondaryHuntableValue", kOptional);
        id(TW_MEMBER_OFFSET(P, FoodProviderCategory), kEntityCategoriesIDManagerKey, "FoodProviderCategory");
        real(TW_MEMBER_OFFSET(P, FoodProviderValue), "FoodProviderValue");
        id(TW_MEMBER_OFFSET(P, FoodGoodCategory), kGoodCategoriesIDManagerKey, "FoodGoodCategory");
        real(TW_MEMBER_OFFSET(P, FoodGoodValue), "FoodGoodValue");
        real(TW_MEMBER_OFFSET(P, RequiredFoodAmount), "RequiredFoodAmount");
        real(TW_MEMBER_OFFSET(P, HungerPerSecond), "HungerPerSecond");
        real(TW_MEMBER_OFFSET(P, HungerThresholdForHunt), "HungerThresholdForHunt");
        real(TW_MEMBER_OFFSET(P, HungerThresholdForAggressiveHunt), "HungerThresholdForAggressiveHunt");
        real(TW_MEMBER_OFFSET(P, HungerThresholdForHuntStop), "HungerThresholdForHuntStop");
        real(TW_MEMBER_OFFSET(P, TakeDownPreyDistance), "TakeDownPreyDistance");
        real(TW_MEMBER_OFFSET(P, StealOutStockDistance), "StealOutStockDistance");
        id(TW_MEMBER_OFFSET(P, IdleTaskList), kTaskListsIDManagerKey, "IdleTaskList");
        id(TW_MEMBER_OFFSET(P, HuntTaskList), kTaskListsIDManagerKey, "HuntTaskList");
        id(TW_MEMBER_OFFSET(P, FeedTaskList), kTaskListsIDManagerKey, "FeedTaskList");
        id(TW_MEMBER_OFFSET(P, TakeDownPreyTaskList), kTaskListsIDManagerKey, "TakeDownPreyTaskList");
        id(TW_MEMBER_OFFSET(P, StealOutStockTaskList), kTaskListsIDManagerKey, "StealOutStockTaskList");
        real(TW_MEMBER_OFFSET(P, DefaultTerritorySize), "DefaultTerritorySize");
    });
    table.Serialize(serializer, this);
}

// --- the behaviour --------------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    // The props pointer is not part of the stored state; InitAfterLoad sets it again. Prey and
    // provider are not listed here either, because they are attachments of the pack entity.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CCarnivoreTerritoryBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, CurrentHunger), "CurrentHunger", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Hunting), "Hunting", kOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, OldPointOfInterest),
                                                  "OldPointOfInterest", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, OldMinWalkDistance), "OldMinWalkDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, OldMaxWalkDistance), "OldMaxWalkDistance", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ClosestEntity), "ClosestEntity", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, PreyStatus), "PreyStatus", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, CarcassType), kEntityTypesIDManagerKey,
                                   "CarcassType", kOptional);
    });
    table.Serialize(serializer, this);
    // A stored state outside the hunt's steps starts the hunt afresh.
    if (serializer->IsReading() && (PreyStatus < PreyNone || PreyStatus > PreyLeavingRaid)) PreyStatus = PreyNone;
}

void CCarnivoreTerritoryBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CCarnivoreTerritoryBehavior;
    // Hunger hangs on this event and not on ExecuteTurn, because a pack that is not hunting
    // reports itself idle without end and gets its turns only after being woken.
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventEverySecond));
    entity->AddEventHandler(kEventKillPrey, NewHandler<Tw::CEvent>(this, &B::HandleEventKillPrey));
    entity->AddEventHandler(kEventStartFeeding, NewHandler<Tw::CEvent>(this, &B::HandleEventStartFeeding));
    entity->AddEventHandler(kEventFeedingDone, NewHandler<Tw::CEvent>(this, &B::HandleEventFeedingDone));
    entity->AddEventHandler(kEventStealDone, NewHandler<Tw::CEvent>(this, &B::HandleEventStealDone));
    entity->AddEventHandler(kEventStopHunting, NewHandler<Tw::CEvent>(this, &B::HandleEventStopHunting));
    entity->AddEventHandler(kEventIgnored, NewHandler<Tw::CEvent>(this, &B::HandleEventIgnored));
}

void CCarnivoreTerritoryBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Props of another class give null. The methods that need props test for that, so such a pack
    // neither gets hungry nor hunts.
    m_CarnivoreProps = dynamic_cast<const CCarnivoreTerritoryBehaviorProps*>(props);
}

void CCarnivoreTerritoryBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    m_CarnivoreProps = dynamic_cast<const CCarnivoreTerritoryBehaviorProps*>(props);
}

float CCarnivoreTerritoryBehavior::GetHungerThresholdForHunt() const {
    return m_CarnivoreProps != nullptr ? m_CarnivoreProps->HungerThresholdForHunt : 0.0f;
}

float CCarnivoreTerritoryBehavior::GetHungerThresholdForAggressiveHunt() const {
    return m_CarnivoreProps != nullptr ? m_CarnivoreProps->HungerThresholdForAggressiveHunt : 0.0f;
}

// A NaN would make every later threshold comparison false and would survive the capping in the
// every-second event, so it is refused. No range is applied here: a value above the cap is brought
// down when the hunger next grows.
void CCarnivoreTerritoryBehavior::SetHunger(float hunger) {
    if (std::isfinite(hunger)) CurrentHunger = hunger;
}

// A hunting pack asks for the next turn. Otherwise it sleeps indefinitely, which is why the
// every-second event has to call WakeUp after starting a hunt.
int32_t CCarnivoreTerritoryBehavior::GetIdleUntil(int32_t turn) const {
    return Hunting && m_CarnivoreProps != nullptr ? turn + 1 : INT32_MAX;
}

// The same attachment later holds the carcass: FindCarcass links it under the prey type, so after
// a kill this returns the body that the pack eats.
CEntity* CCarnivoreTerritoryBehavior::GetPrey() const {
    CEntity* entity = GetEntity();
    const uint32_t id = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_PREDATOR_PREY) : 0;
    return id != 0 ? GetEntityIfValid(id) : nullptr;
}

CEntity* CCarnivoreTerritoryBehavior::GetProvider() const {
    CEntity* entity = GetEntity();
    const uint32_t id = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_PREDATOR_PROVIDER) : 0;
    return id != 0 ? GetEntityIfValid(id) : nullptr;
}

// Spreads the members evenly on a ring around the carcass. With four members, index 1 gets 6.283 *
// 1 / 4 = 1.571, a quarter turn, and index 2 stands opposite index 0. The count of 0 is caught
// before the division; without a carcass the last point of interest serves for all.
C2DVector CCarnivoreTerritoryBehavior::GetFeedingPlace(uint32_t index, uint32_t count) const {
    const CEntity* carcass = GetPrey();
    if (carcass == nullptr || m_CarnivoreProps == nullptr || count == 0) return OldPointOfInterest;
    const float angle = kTwoPiCarnivore * static_cast<float>(index) / static_cast<float>(count);
    return carcass->GetPosition() +
           C2DVector(kFeedingRingFactor * m_CarnivoreProps->TakeDownPreyDistance, 0.0f).GetRotated(angle);
}

// A member's place follows from its position in HerdTerritory::Members, the same numbering
// IsPackAtCarcass uses, so both must keep to that list. When the result is false, place is left
// untouched.
bool CCarnivoreTerritoryBehavior::GetFeedingPlaceOf(const CEntity& member, C2DVector& place) const {
    CEntity* pack = GetEntity();
    if (pack == nullptr) return false;
    const std::vector<CEntity*> members = HerdTerritory::Members(*pack);
    const auto it = std::find(members.begin(), members.end(), &member);
    if (it == members.end()) return false;
    place = GetFeedingPlace(static_cast<uint32_t>(it - members.begin()), static_cast<uint32_t>(members.size()));
    return true;
}

float CCarnivoreTerritoryBehavior::GetFeedingAngle(const C2DVector& from) const {
    const CEntity* carcass = GetPrey();
    const C2DVector towards = (carcass != nullptr ? carcass->GetPosition() : OldPointOfInterest) - from;
    // Standing exactly on the target gives no direction, so the angle falls back to 0.
    return towards.X == 0.0f && towards.Y == 0.0f ? 0.0f : towards.GetAngle();
}

// --- turns ----------------------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) {
    CEntity* pack = GetEntity();
    if (pack == nullptr || pack->IsRemoved()) return;
    // Comes before the props test, so that a pack without usable props still has its position
    // validated.
    HerdTerritory::ValidatePosition(*pack, kCarnivoreValidateCaller);
    if (m_CarnivoreProps == nullptr || !HerdTerritory::AreMembersReady(*pack)) return;
    // Hunger stands still while the pack eats or carries off its loot.
    if (PreyStatus != PreyFeeding && PreyStatus != PreyLeavingRaid) {
        // The cap lies one above the raid threshold, so a starving pack stays able to raid while
        // its hunger remains bounded. With a threshold of 80 and 0.5 per second, 80.8 becomes 81,
        // not 81.3.
        CurrentHunger = std::min(CurrentHunger + m_CarnivoreProps->HungerPerSecond,
                                 m_CarnivoreProps->HungerThresholdForAggressiveHunt + 1.0f);
    }
    // The test of Hunting matters: StartHunt releases the current targets, so calling it each
    // second would break off a running approach. If a hunt ended for want of a target, the hunger
    // is still high and this tries again a second later.
    if (CurrentHunger >= m_CarnivoreProps->HungerThresholdForHunt && !Hunting) {
        StartHunt();
        pack->WakeUp();
    }
}

void CCarnivoreTerritoryBehavior::ExecuteTurn(int32_t /*turn*/) {
    CEntity* pack = GetEntity();
    if (pack == nullptr || pack->IsRemoved()) return;
    HerdTerritory::ValidatePosition(*pack, kCarnivoreValidateCaller);
    if (m_CarnivoreProps == nullptr || !Hunting || !HerdTerritory::AreMembersReady(*pack)) return;
    // In these states the members are playing task lists, and their events move the hunt on.
    // Steering them now would interrupt that.
    if (PreyStatus == PreyTakingDown || PreyStatus == PreyFeeding || PreyStatus == PreyLeavingRaid) return;
    // A killed prey may already be gone while its carcass is not linked yet, so PreyKilled goes to
    // UpdateHunt even without a target; StartHunt would abandon the kill. The other branch serves
    // a pack still hungry after a meal, which has no target and picks a new one.
    if (GetPrey() != nullptr || GetProvider() != nullptr || PreyStatus == PreyKilled) {
        UpdateHunt();
    } else {
        StartHunt();
    }
}

// --- choosing a target ------------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::ReleaseTargets() {
    CEntity* pack = GetEntity();
    if (pack == nullptr) return;
    for (const int32_t type : {static_cast<int32_t>(ATTACHMENT_PREDATOR_PREY),
                               static_cast<int32_t>(ATTACHMENT_PREDATOR_PROVIDER)}) {
        // The IDs are gathered first, so that no attachment is detached while ObservedEntities is
        // being walked.
        std::vector<int32_t> ids;
        CEntity::CollectAttachedIDs(pack->ObservedEntities, type, ids);
        for (const int32_t id : ids) pack->DetachEntity(type, static_cast<uint32_t>(id), true);
    }
}

// Only adds a link. An earlier target is not detached here, so StartHunt calls ReleaseTargets
// before it chooses.
void CCarnivoreTerritoryBehavior::LinkTarget(int32_t type, const CEntity& target, int32_t releasedEvent) {
    if (CEntity* pack = GetEntity()) pack->AttachEntity(type, target.GetID(), releasedEvent, 0);
}

// A prey inside a pasture is hunted at the pasture's entrance, so the members gather there and not
// at the animal itself.
C2DVector CCarnivoreTerritoryBehavior::PreyTarget(const CEntity& prey) const {
    if (CPasture* pasture = EnteredPasture(const_cast<CEntity&>(prey))) return pasture->GetEntrancePosition();
    return prey.GetPosition();
}

float CCarnivoreTerritoryBehavior::WalkToPrey(const CEntity& from, const C2DVector& start,
                                              const CEntity& prey) const {
    // The direct way is tried first. Only when the animal cannot be reached does the walk to its
    // pasture's entrance count, which keeps penned animals eligible as prey.
    const float walk = HerdTerritory::WalkDistance(from, start, prey.GetPosition());
    if (walk < CDistanceCompare::kUnreachable) return walk;
    if (CPasture* pasture = EnteredPasture(const_cast<CEntity&>(prey))) {
        return HerdTerritory::WalkDistance(from, start, pasture->GetEntrancePosition());
    }
    return CDistanceCompare::kUnreachable;
}

CEntity* CCarnivoreTerritoryBehavior::FindPrey() {
    CEntity* pack = GetEntity();
    if (pack == nullptr || m_CarnivoreProps == nullptr) return nullptr;
    const CCarnivoreTerritoryBehaviorProps& props = *m_CarnivoreProps;
    CEntity* primary = nullptr;
    CEntity* secondary = nullptr;
    // Starting at kUnreachable with a strict comparison means an unreachable animal is never
    // chosen, and of two equally distant ones the first found stays.
    float bestPrimary = CDistanceCompare::kUnreachable;
    float bestSecondary = CDistanceCompare::kUnreachable;
    const bool hasSecondary = props.SecondaryHuntableCategory1 != 0 || props.SecondaryHuntableCategory2 != 0;
    const C2DVector start = pack->GetPosition();
    for (CEntity* candidate :
         EntitiesAround(start, TerritorySearchRadius(props.DefaultTerritorySize), kPreyMask)) {
        // Never the pack's own.
        if (candidate == pack || candidate->Health <= 0 ||
            pack->ObservesEntity(ATTACHMENT_SPAWNER_SPAWNED, candidate->GetID())) {
            continue;
        }
        // An animal in both kinds of category counts as primary only.
        const bool isPrimary = props.PrimaryHuntableCategory != 0 && candidate->IsInCategory(props.PrimaryHuntableCategory);
        const bool isSecondary =
            hasSecondary && ((props.SecondaryHuntableCategory1 != 0 && candidate->IsInCategory(props.SecondaryHuntableCategory1)) ||
                             (props.SecondaryHuntableCategory2 != 0 && candidate->IsInCategory(props.SecondaryHuntableCategory2)));
        if (!isPrimary && !isSecondary) continue;
        // Measured after the category test, so walks are computed only for animals the pack may
        // hunt.
        const float walk = WalkToPrey(*pack, start, *candidate);
        if (isPrimary && walk < bestPrimary) {
            bestPrimary = walk;
            primary = candidate;
        } else if (!isPrimary && walk < bestSecondary) {
            bestSecondary = walk;
            secondary = candidate;
        }
    }
    // Any reachable primary prey wins over every secondary one, whatever the distance: a primary
    // at 900 is taken before a secondary at 50.
    if (primary != nullptr) return primary;
    return secondary;
}

CEntity* CCarnivoreTerritoryBehavior::FindStock() {
    CEntity* pack = GetEntity();
    if (pack == nullptr || m_CarnivoreProps == nullptr || m_CarnivoreProps->FoodProviderCategory == 0) return nullptr;
    CEntity* best = nullptr;
    float bestWalk = CDistanceCompare::kUnreachable;
    const C2DVector start = pack->GetPosition();
    for (CEntity* candidate :
         EntitiesAround(start, TerritorySearchRadius(m_CarnivoreProps->DefaultTerritorySize), kBuildingMask)) {
        auto* building = dynamic_cast<CBuilding*>(candidate);
        if (building == nullptr || !building->IsInCategory(m_CarnivoreProps->FoodProviderCategory)) continue;
        const IGoodStockQueries* stock = GetOutStockQueries(*building);
        const uint32_t good = stock != nullptr ? stock->FindGoodOfCategory(m_CarnivoreProps->FoodGoodCategory, 0) : 0;
        // Without stock queries good is 0, so the first test also guards the call through the
        // pointer. Buildings whose stock of the good is empty are passed over.
        if (good == 0 || stock->GetAmount(good) <= 0) continue;
        // Measured to the entrance because that is where StartHunt sends the pack.
        const float walk = HerdTerritory::WalkDistance(*pack, start, building->GetEntrancePosition());
        if (walk < bestWalk) {
            bestWalk = walk;
            best = building;
        }
    }
    return best;
}

// Chooses a target and sets the pack moving; it serves both a fresh hunt and one that lost its
// target. Prey comes first, and a building's stock is considered only from the aggressive
// threshold on. With thresholds of 50 and 80, a pack at 60 without prey gives up, while at 80 it
// looks for a stock to raid.
void CCarnivoreTerritoryBehavior::StartHunt() {
    if (m_CarnivoreProps == nullptr) return;
    ReleaseTargets();
    C2DVector target;
    if (CEntity* prey = FindPrey()) {
        LinkTarget(ATTACHMENT_PREDATOR_PREY, *prey, kEventPreyReleased);
        PreyStatus = PreyApproaching;
        target = PreyTarget(*prey);
    } else if (CurrentHunger >= m_CarnivoreProps->HungerThresholdForAggressiveHunt) {
        CEntity* stock = FindStock();
        if (stock == nullptr) {
            StopHunt();
            return;
        }
        LinkTarget(ATTACHMENT_PREDATOR_PROVIDER, *stock, kEventProviderReleased);
        PreyStatus = PreyApproaching;
        // The static cast relies on FindStock returning nothing but buildings.
        target = static_cast<CBuilding*>(stock)->GetEntrancePosition();
    } else {
        // Nothing to hunt and not hungry enough to raid: a running hunt ends,
        // and the pack looks again a second later.
        StopHunt();
        return;
    }
    // Passing true also starts the hunting task list and pursuit; MoveHunters is where Hunting
    // becomes true.
    MoveHunters(target, true);
}

// Calls the members off: flock target, speed, pursuit and hunt mode are reset and the idle task
// list starts. The attachments and PreyStatus stay as they are; the next StartHunt releases the
// old targets before it picks one.
void CCarnivoreTerritoryBehavior::StopHunt() {
    CEntity* pack = GetEntity();
    // A pack that is not hunting is left to its idle life.
    if (pack != nullptr && Hunting) {
        for (CEntity* member : HerdTerritory::Members(*pack)) {
            if (IFlockMember* flock = HerdTerritory::FlockOf(*member)) {
                flock->ClearFlockTarget();
                flock->SetFlockSpeedFactor(1.0f);
                flock->SetPursuit(false);
                flock->SetHuntMode(false);
            }
            if (m_CarnivoreProps != nullptr) HerdTerritory::StartTaskList(*member, m_CarnivoreProps->IdleTaskList, true);
        }
    }
    Hunting = false;
}

// --- closing in -------------------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::UpdateWalkDistances(const C2DVector& point) {
    // Stores the shortest and longest walk and the member with the shortest. Walks of 120, 40 and
    // 300 give 40, 300 and the second member's ID. With no members both distances stay -1, which
    // UpdateHunt excludes by asking for at least 0.
    CEntity* pack = GetEntity();
    float nearest = -1.0f;
    float farthest = -1.0f;
    int32_t closest = 0;
    if (pack != nullptr) {
        for (CEntity* member : HerdTerritory::Members(*pack)) {
            const float walk = HerdTerritory::WalkDistance(*member, member->GetPosition(), point);
            // A closest of 0 marks that no member has been measured yet, so the first one is taken
            // whatever its walk.
            if (closest == 0 || walk < nearest) {
                nearest = walk;
                closest = static_cast<int32_t>(member->GetID());
            }
            farthest = std::max(farthest, walk);
        }
    }
    OldMinWalkDistance = nearest;
    OldMaxWalkDistance = farthest;
    ClosestEntity = closest;
}

void CCarnivoreTerritoryBehavior::MoveHunters(const C2DVector& point, bool start) {
    CEntity* pack = GetEntity();
    if (pack == nullptr || m_CarnivoreProps == nullptr) return;
    UpdateWalkDistances(point);
    for (CEntity* member : HerdTerritory::Members(*pack)) {
        TellMember(*member, point);
        // When the target has merely moved, the members get the new point but keep their running
        // task list; starting it again on each shift would restart it over and over.
        if (!start) continue;
        if (IFlockMember* flock = HerdTerritory::FlockOf(*member)) flock->SetPursuit(true);
        HerdTerritory::StartTaskList(*member, m_CarnivoreProps->HuntTaskList, true);
    }
    // UpdateHunt compares against this point to notice a moving target, and KillPrey and
    // FindCarcass later use it as the place of the kill.
    OldPointOfInterest = point;
    Hunting = true;
}

// Warns the animals of the prey's pasture once the nearest hunter is close. ClosestEntity comes
// from UpdateWalkDistances, so this has to run after it in the same turn.
void CCarnivoreTerritoryBehavior::AlarmPastureOf(const CEntity& prey) {
    CPasture* pasture = EnteredPasture(const_cast<CEntity&>(prey));
    CEntity* closest = ClosestEntity > 0 ? GetEntityIfValid(static_cast<uint32_t>(ClosestEntity)) : nullptr;
    if (pasture == nullptr || closest == nullptr || m_CarnivoreProps == nullptr) return;
    // With a take-down distance of 200 and an inner radius of 500, the alarm is raised nearer than
    // 1500 to the pasture's position, in a straight line and not by walking distance.
    const float reach = kAlarmReachFactor * std::max(m_CarnivoreProps->TakeDownPreyDistance,
                                                     pasture->GetFootprintInnerRadius());
    if (closest->GetPosition().GetDistance(pasture->GetPosition()) >= reach) return;
    for (const uint32_t id : pasture->CollectAnimalsInPasture()) {
        CEntity* animal = GetEntityIfValid(id);
        if (animal == nullptr) continue;
        // The alarm is found by interface, so each behaviour of the animal that implements it is
        // told and animals without one are passed over.
        for (uint32_t i = 0; i < animal->GetBehaviorCount(); ++i) {
            if (auto* alarm = dynamic_cast<IFarmAnimalAlarm*>(animal->GetBehavior(i))) alarm->AlarmFarmAnimal();
        }
    }
}

// One step of the hunt for a turn. The states after the kill are settled first, since their prey
// link is empty or points to a carcass; only then does the approach to a living prey or a building
// follow. A prey that is still alive in PreyKilled falls through to the approach. The caller has
// already made sure that the props exist.
void CCarnivoreTerritoryBehavior::UpdateHunt() {
    CEntity* prey = GetPrey();
    // The killed prey is dying: the pack waits for its carcass.
    if (PreyStatus == PreyKilled && prey != nullptr && prey->Health <= 0) return;
    if (PreyStatus == PreyKilled && prey == nullptr) {
        // FindCarcass links the body as a side effect, so the check that follows already places
        // the pack around it. If no carcass turns up, the kill brings no meal and the pack looks
        // for another target.
        if (!FindCarcass()) {
            PreyStatus = PreyNone;
            StartHunt();
        } else if (IsPackAtCarcass()) {
            StartFeeding();
        }
        return;
    }
    if (PreyStatus == PreyCarcassLinked) {
        // This check also sends the stragglers to their places, so repeating it each turn is what
        // brings the pack together.
        if (IsPackAtCarcass()) {
            StartFeeding();
        } else if (GetPrey() == nullptr && GetProvider() == nullptr) {
            PreyStatus = PreyNone;
            StartHunt();
        }
        return;
    }
    // The provider counts only without a prey.
    CEntity* provider = prey == nullptr ? GetProvider() : nullptr;
    C2DVector point;
    if (prey != nullptr) {
        point = PreyTarget(*prey);
    } else if (provider != nullptr) {
        auto* building = dynamic_cast<CBuilding*>(provider);
        if (building == nullptr) {
            ReleaseTargets();
            PreyStatus = PreyNone;
            StartHunt();
            return;
        }
        point = building->GetEntrancePosition();
    } else {
        PreyStatus = PreyNone;
        StartHunt();
        return;
    }
    // The comparison is exact. A target that stands still needs only fresh distances; one that
    // moved also needs new orders for the members.
    if (point == OldPointOfInterest) {
        UpdateWalkDistances(point);
    } else {
        MoveHunters(point, false);
    }
    if (prey != nullptr) {
        AlarmPastureOf(*prey);
        // One member near enough is sufficient: with a take-down distance of 150 and walks of 140
        // and 600, the kill begins.
        if (OldMinWalkDistance >= 0.0f && OldMinWalkDistance <= m_CarnivoreProps->TakeDownPreyDistance) {
            TakeDownPrey();
        }
    } else if (OldMinWalkDistance >= 0.0f && OldMinWalkDistance <= m_CarnivoreProps->StealOutStockDistance) {
        StealFromStock();
    }
}

// --- the kill and the feast -------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::TakeDownPrey() {
    // Set before anything else, so that ExecuteTurn leaves the members alone while the task lists
    // play.
    PreyStatus = PreyTakingDown;
    CEntity* pack = GetEntity();
    CEntity* prey = GetPrey();
    std::vector<CEntity*> members = pack != nullptr ? HerdTerritory::Members(*pack) : std::vector<CEntity*>();
    if (members.empty() || prey == nullptr) {
        StopHunt();
        return;
    }
    std::vector<std::pair<float, CEntity*>> byWalk;
    for (CEntity* member : members) {
        byWalk.emplace_back(HerdTerritory::WalkDistance(*member, member->GetPosition(), prey->GetPosition()), member);
    }
    // The member with the shortest walk makes the kill and the rest go straight to feeding: walks
    // of 30, 10 and 20 pick the second member. The stable sort keeps the members' order among
    // equals.
    std::stable_sort(byWalk.begin(), byWalk.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < byWalk.size(); ++i) {
        HerdTerritory::StartTaskList(*byWalk[i].second,
                                     i == 0 ? m_CarnivoreProps->TakeDownPreyTaskList : m_CarnivoreProps->FeedTaskList,
                                     true);
    }
    // Without a task list there is nothing to report the kill, so it happens at once.
    if (m_CarnivoreProps->TakeDownPreyTaskList == 0) KillPrey();
}

void CCarnivoreTerritoryBehavior::KillPrey() {
    CEntity* prey = GetPrey();
    CEntity* pack = GetEntity();
    if (prey == nullptr || pack == nullptr) {
        StopHunt();
        return;
    }
    // Kept because the pointer may be stale after the hurt, and the prey must then be looked up by
    // ID.
    const uint32_t preyId = prey->GetID();
    // Only a prey with a player is reported to the script. The call is queued before the hurt,
    // while the prey's ID, player and type can still be read.
    if (prey->PlayerID != 0) {
        const std::vector<CEntity*> members = HerdTerritory::Members(*pack);
        const CEntity* first = members.empty() ? nullptr : members.front();
        if (CGameLogic* logic = CGameLogic::Get()) {
            logic->QueueScriptCall("GameCallback_Feedback_PredatorsAttackedLivestock", static_cast<int32_t>(preyId),
                                   prey->PlayerID, static_cast<int32_t>(prey->EntityType),
                                   static_cast<int32_t>(OldPointOfInterest.X), static_cast<int32_t>(OldPointOfInterest.Y),
                                   first != nullptr ? static_cast<int32_t>(first->GetID()) : 0,
                                   first != nullptr ? static_cast<int32_t>(first->EntityType) : 0, 0);
        }
    }
    // The corpse type has to be asked before the hurt, as the prey may no longer exist to answer.
    // A result that is not positive is stored as 0, and FindCarcass then finds nothing.
    CEventGetValueInt corpse(kQueryCorpseType);
    prey->HandleEvent(corpse);
    CarcassType = corpse.Result > 0 ? static_cast<uint32_t>(corpse.Result) : 0;
    // The hurt may end the prey at once: it is looked up again before it is
    // moved.
    prey->Hurt(std::max(prey->Health, 1));
    CEntity* wounded = GetEntityIfValid(preyId);
    // Moves the dying prey to the point the pack walked to. For a penned animal that is the
    // pasture's entrance, and FindCarcass searches around this same point.
    if (wounded != nullptr && !wounded->IsRemoved()) wounded->SetPosition(OldPointOfInterest);
    PreyStatus = PreyKilled;
}

bool CCarnivoreTerritoryBehavior::FindCarcass() {
    if (CarcassType == 0) return false;
    const CEntity* linked = GetPrey();
    // A carcass already linked ends the search. Outside PreyCarcassLinked the link is judged by
    // its type, because the attachment may still hold the prey itself.
    if (PreyStatus == PreyCarcassLinked || (linked != nullptr && linked->EntityType == CarcassType)) return true;
    // Takes the first carcass of the expected type in search order and links it as prey, which
    // lets GetPrey and the feeding places work on it unchanged.
    for (CEntity* candidate : EntitiesAround(OldPointOfInterest, kCarcassSearchRadius, kCarcassMask)) {
        if (candidate->EntityType != CarcassType) continue;
        LinkTarget(ATTACHMENT_PREDATOR_PREY, *candidate, kEventPreyReleased);
        PreyStatus = PreyCarcassLinked;
        return true;
    }
    return false;
}

// Tests the members against their own places on the ring and sends the distant ones there in hunt
// mode. The loop does not stop at the first straggler, since the others need their orders too. A
// pack without members counts as arrived.
bool CCarnivoreTerritoryBehavior::IsPackAtCarcass() {
    CEntity* pack = GetEntity();
    if (pack == nullptr || m_CarnivoreProps == nullptr) return true;
    const std::vector<CEntity*> members = HerdTerritory::Members(*pack);
    bool all = true;
    for (size_t i = 0; i < members.size(); ++i) {
        const C2DVector place = GetFeedingPlace(static_cast<uint32_t>(i), static_cast<uint32_t>(members.size()));
        CEntity& member = *members[i];
        if (HerdTerritory::WalkDistance(member, member.GetPosition(), place) <= m_CarnivoreProps->TakeDownPreyDistance) {
            continue;
        }
        all = false;
        TellMember(member, place);
        if (IFlockMember* flock = HerdTerritory::FlockOf(member)) flock->SetHuntMode(true);
    }
    return all;
}

void CCarnivoreTerritoryBehavior::StartFeeding() {
    // From here on the hunger stops rising and ExecuteTurn waits for the report that feeding is
    // done.
    PreyStatus = PreyFeeding;
    CEntity* pack = GetEntity();
    if (pack == nullptr || m_CarnivoreProps == nullptr) return;
    for (CEntity* member : HerdTerritory::Members(*pack)) {
        HerdTerritory::StartTaskList(*member, m_CarnivoreProps->FeedTaskList, true);
    }
    // With no feeding task list no report would arrive, so the meal ends immediately.
    if (m_CarnivoreProps->FeedTaskList == 0) EndFeeding();
}

void CCarnivoreTerritoryBehavior::EndFeeding() {
    PreyStatus = PreyNone;
    if (FindCarcass()) {
        // The pointer is taken before ReleaseTargets, because GetPrey finds nothing once the link
        // is gone.
        CEntity* carcass = GetPrey();
        ReleaseTargets();
        if (carcass != nullptr && !carcass->IsRemoved()) carcass->Delete(false);
    }
    // Needed a second time: FindCarcass sets PreyCarcassLinked when it has to link the carcass
    // anew.
    PreyStatus = PreyNone;
    if (m_CarnivoreProps == nullptr) return;
    CurrentHunger -= m_CarnivoreProps->PrimaryHuntableValue;
    // Above the stop threshold Hunting stays true, and the next turn finds no target and starts on
    // another. With a threshold of 20, a pack left at 35 hunts on and one left at 10 goes idle.
    if (CurrentHunger < m_CarnivoreProps->HungerThresholdForHuntStop) StopHunt();
}

void CCarnivoreTerritoryBehavior::StealFromStock() {
    CEntity* pack = GetEntity();
    auto* building = dynamic_cast<CBuilding*>(GetProvider());
    CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr;
    // Looked up afresh, as the stock may have changed since FindStock chose the building during
    // the approach.
    const uint32_t good =
        stock != nullptr && m_CarnivoreProps != nullptr ? stock->FindGoodOfCategory(m_CarnivoreProps->FoodGoodCategory, 0) : 0;
    const int32_t amount = good != 0 ? stock->GetAmount(good) : 0;
    // Building, good and amount have been read by now, so the provider link can go.
    ReleaseTargets();
    PreyStatus = PreyNone;
    // An emptied stock ends the raid without a meal; the pack is still hunting and picks a new
    // target on its next turn.
    if (good == 0 || amount <= 0 || pack == nullptr || building == nullptr) return;
    // The pack takes everything of that good.
    stock->RemoveGood(CGoodAmount(good, static_cast<uint32_t>(amount)), true);
    // Each unit counts: a value of 2 and an amount of 15 bring a hunger of 90 down to 60. The
    // result may fall below zero, which simply delays the next hunt.
    CurrentHunger -= m_CarnivoreProps->FoodGoodValue * static_cast<float>(amount);
    const std::vector<CEntity*> members = HerdTerritory::Members(*pack);
    const int32_t first = members.empty() ? 0 : static_cast<int32_t>(members.front()->GetID());
    const int32_t buildingId = static_cast<int32_t>(building->GetID());
    const int32_t player = building->PlayerID;
    // Both script states are called directly, each only if present. The first member's ID stands
    // for the pack and is 0 when there are no members.
    if (CGameLogic* logic = CGameLogic::Get()) {
        if (IScriptState* global = logic->GetGlobalScript()) {
            global->CallGlobalFuncPassingIntIntInt("GameCallback_PredatorsStoleOutstock", first, buildingId, player);
        }
        if (IScriptState* local = logic->GetLocalScript()) {
            local->CallGlobalFuncPassingIntIntInt("GameCallback_Feedback_PredatorsStoleOutstock", first, buildingId,
                                                  player);
        }
    }
    for (CEntity* member : members) HerdTerritory::StartTaskList(*member, m_CarnivoreProps->StealOutStockTaskList, true);
    PreyStatus = PreyLeavingRaid;
    // Without a task list no member would report the end, so the raid is closed here.
    if (m_CarnivoreProps->StealOutStockTaskList == 0) EndRaid();
}

void CCarnivoreTerritoryBehavior::EndRaid() {
    PreyStatus = PreyNone;
    // The hunger was already lowered when the goods were taken, so only the stop threshold remains
    // to be tested.
    if (m_CarnivoreProps != nullptr && CurrentHunger < m_CarnivoreProps->HungerThresholdForHuntStop) StopHunt();
}

// --- the members' reports ---------------------------------------------------------------------

void CCarnivoreTerritoryBehavior::HandleEventKillPrey(Tw::CEvent& /*event*/) {
    // The state test lets a late or repeated report pass without a second kill.
    if (PreyStatus == PreyTakingDown) KillPrey();
}

void CCarnivoreTerritoryBehavior::HandleEventStartFeeding(Tw::CEvent& event) {
    PreyStatus = PreyFeeding;
    const auto* told = dynamic_cast<const CEvent1Entity*>(&event);
    CEntity* member = told != nullptr && told->EntityID > 0 ? GetEntityIfValid(static_cast<uint32_t>(told->EntityID))
                                                              : nullptr;
    if (member != nullptr && m_CarnivoreProps != nullptr) {
        // Only the reporting member starts to feed here; the others keep what they are doing.
        HerdTerritory::StartTaskList(*member, m_CarnivoreProps->FeedTaskList, true);
    }
}

void CCarnivoreTerritoryBehavior::HandleEventFeedingDone(Tw::CEvent& event) {
    const auto* told = dynamic_cast<const CEvent1Entity*>(&event);
    CEntity* member = told != nullptr && told->EntityID > 0 ? GetEntityIfValid(static_cast<uint32_t>(told->EntityID))
                                                              : nullptr;
    if (member != nullptr) {
        if (IFlockMember* flock = HerdTerritory::FlockOf(*member)) flock->SetHuntMode(false);
    }
    // The first member to finish ends the meal for the whole pack. Later reports find another
    // state and merely take their sender out of hunt mode.
    if (PreyStatus == PreyFeeding) EndFeeding();
}

void CCarnivoreTerritoryBehavior::HandleEventStealDone(Tw::CEvent& /*event*/) {
    if (PreyStatus == PreyLeavingRaid) EndRaid();
}

void CCarnivoreTerritoryBehavior::HandleEventStopHunting(Tw::CEvent& /*event*/) {
    // Drops the hunt and its targets without giving the members new orders, unlike StopHunt. A
    // pack still hungry enough may begin again at the next every-second event.
    Hunting = false;
    ReleaseTargets();
}

void CCarnivoreTerritoryBehavior::HandleEventIgnored(Tw::CEvent& /*event*/) {}

}  // namespace EGL
