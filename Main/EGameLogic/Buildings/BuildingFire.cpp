// The building's fire, its fire and repair alarms, repair, knock-down by its
// workers and the destruction sequence with the collapse.

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Events/Event.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

using BuildingSupport::LinkedTo;
using BuildingSupport::LookupEntity;
using BuildingSupport::SendEntityEvent;

namespace {

// These numbers must match the alarm kinds that IsAlarmActive compares with in
// BuildingAccessors.cpp.
constexpr int32_t kFireAlarmKind = 1;
constexpr int32_t kRepairAlarmKind = 2;
constexpr uint32_t kEventFireBrokeOut = 0x2004D;
constexpr uint32_t kEventComeToBuilding = 0x2009E;
constexpr uint32_t kEventFireAtWorkplace = 0x1004F;
constexpr uint32_t kEventAnswerAlarm = 0x13003;
constexpr uint32_t kEventWeaponSlotReleased = 0x20089;
constexpr uint32_t kBuildingAccessMask = 1u << 7;
constexpr uint32_t kEventBurnedDown = 0x20012;
constexpr uint32_t kEventAlarmEnded = 0x200BB;
constexpr uint32_t kEventLeaderLeaveBuilding = 0x20102;
constexpr uint32_t kEventKnockDownStarted = 0x1900E;
constexpr uint32_t kNetEventBuildingDestroyed = 0x23010;
constexpr const char* kFireSoundName = "Buildings\\amb_fire_big";
constexpr const char* kGoldGoodName = "G_Gold";

CStaticTaskListID g_ReturnMaterialTL("TL_WORKER_RETURN_CONSTRUCTION_MATERIAL");

// Ignores null, so callers can pass the result of a lookup straight in.
void SendToEntity(CEntity* entity, uint32_t eventId) {
    if (entity == nullptr) return;
    Tw::CEvent event(eventId);
    entity->HandleEvent(event);
}

// Gives 0 when the manager is missing; the effect and gold lookups test for 0 before they use the
// result.
uint32_t IdOfName(uint32_t managerKey, const char* name) {
    Tw::CIDManager* manager = Tw::GetIDManagerByKey(managerKey);
    return manager != nullptr ? manager->GetIDByName(name) : 0;
}

}  // namespace

// ---- fire --------------------------------------------------------------------------------------

void CBuilding::HandleEventSetOnFire(Tw::CEvent& event) {
    const auto* fire = dynamic_cast<CEventSetOnFire*>(&event);
    if (fire == nullptr) return;
    // A cap of 0 or less means no cap. It is compared with the fire before the new amount is
    // added, so a fire of 9 under a cap of 10 still takes the full 5 and reaches 14, if the
    // building's own limits allow it.
    if (fire->FireCap <= 0.0f || RealFireSize < fire->FireCap) UpdateFire(fire->FireSize);
}

// RealFireSize collects all the heat, and FireSize is the part above the type's minimum, which is
// what counts as burning. With a minimum of 10 and a maximum of 50 at level 0, heat of 5 gives a
// FireSize of 0 and heat of 25 gives 15. Crossing 0 in either direction triggers the alarms,
// callbacks and calls to the workers below.
void CBuilding::UpdateFire(float delta) {
    WakeUp();
    // Only a finished building burns. A delta that is not finite is dropped because a NaN would
    // pass through the clamps and stay in RealFireSize.
    if (ConstructionProgress != 1.0f || !std::isfinite(delta)) return;
    const CBuildingProps* props = GetBuildingProps();
    const float minFloor = props != nullptr ? std::max(0.0f, props->MinFloorFireSize) : 0.0f;
    const float maxFire =
        std::max(0.0f, (props != nullptr ? props->MaxFloorFireSize : 0.0f) * static_cast<float>(GetUpgradeLevel() + 1));
    // Must be read before FireSize is overwritten, since the tests below recognise the start and
    // end of the fire by comparing the two.
    const float old = FireSize;
    RealFireSize = std::clamp(RealFireSize + delta, 0.0f, maxFire + minFloor);
    FireSize = std::clamp(RealFireSize - minFloor, 0.0f, maxFire);
    ILogicForEntities* logic = GetEntityServices().Logic;
    const int32_t id = static_cast<int32_t>(GetID());
    if (old > 0.0f && FireSize <= 0.0f) {
        if (FireAlarmActive) StopAlarm(kFireAlarmKind);
        if (logic != nullptr) logic->CallScriptCallback("GameCallback_Feedback_BuildingCeasesToBurn", 2, PlayerID, id, 0, true);
    } else if (old <= 0.0f && FireSize > 0.0f) {
        // A repair alarm and a knock-down cannot go on in a burning building, so both end before
        // anyone is called to the fire. This matches CanAlarmBeActivated and CanBeKnockedDown,
        // which refuse them while FireSize is above 0.
        if (RepairAlarmActive) StopAlarm(kRepairAlarmKind);
        if (WaitingForKnockDown) CancelKnockDownIfWaiting();
        SendToEntity(this, kEventFireBrokeOut);
        // Workers at home or outside run to the fire: a settler without a
        // civil-unit behaviour is called to the building, a civil one that
        // is not busy hears of the fire.
        for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_SPOUSE_WORKPLACE}) {
            for (const uint32_t settlerId : LinkedTo(ObserverEntities, type)) {
                CEntity* settler = LookupEntity(settlerId);
                if (settler == nullptr) continue;
                // 0 means the settler is in no building. One who is inside another building is
                // left alone.
                const int32_t inside = settler->ObservedEntities.GetLast(ATTACHMENT_SETTLER_ENTERED_BUILDING);
                if (inside != 0 && inside != id) continue;
                const CCivilUnitBehavior* civil = settler->GetBehavior<CCivilUnitBehavior>();
                if (civil == nullptr) {
                    SendToEntity(settler, kEventComeToBuilding);
                } else if (!civil->IsOccupied()) {
                    SendToEntity(settler, kEventFireAtWorkplace);
                }
            }
        }
        if (IAIInterface* ai = GetEntityServices().AI) ai->OnBuildingBurning(GetID());
        if (logic != nullptr) {
            logic->CallScriptCallback("GameCallback_OnBuildingBurning", 2, PlayerID, id, 0, false);
            logic->CallScriptCallback("GameCallback_Feedback_OnBuildingBurning", 2, PlayerID, id, 0, true);
        }
    }
    // A fire that stays at its maximum does not post the sound again every second.
    if (FireSize != old) UpdateFireSound(FireSize);
}

void CBuilding::UpdateFireSound(float size) {
    if (GetEntityServices().Sound == nullptr) return;
    // The exact comparison is enough because the clamp in UpdateFire yields exactly 0 when the
    // fire is out.
    if (size == 0.0f) {
        PostSound(0, false, 0.0f, 0.0f, 0, false, 0);
        return;
    }
    // Looked up in the sound IDs of the data loaded now (the sound changes
    // only when the fire's size does).
    const uint32_t sound = IdOfName(kLogicSoundsIDManagerKey, kFireSoundName);
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const int32_t z = landscape != nullptr ? landscape->GetHeightAtPosition(Position) : 0;
    PostSound(sound, true, Position.X, Position.Y, z, true, 0);
}

// There are three cases: a burning building spreads its fire and loses health, one with heat below
// the burning limit cools down, and one without heat does neither. The month and the inhabitants
// are updated in each of them.
void CBuilding::HandleEventEverySecond(Tw::CEvent& /*event*/) {
    UpdateProductionMonth();
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    if (FireSize > 0.0f) {
        float spread = rules.GetFireSpreadConstant();
        const ILogicForEntities* logic = GetEntityServices().Logic;
        if (logic != nullptr && logic->GetPrecipitation() != 0) {
            // Precipitation can turn the spread negative, and the fire then shrinks: a spread of 2
            // with a modifier of 0.5 and an intensity of 6 gives -1.
            spread -= rules.GetEffectOfPercipitationOnFireModifier() * logic->GetPrecipitationIntensity();
        }
        UpdateFire(spread);
        // The limit keeps a large unsigned setting from becoming negative damage in the cast.
        const int32_t damage = static_cast<int32_t>(std::min<uint32_t>(rules.GetFireHealthDecreasePerSecond(), INT32_MAX));
        // Tests ahead whether this second's damage will use up the health, so that the burning
        // down is reported while the building still has some. With 30 health and 30 damage the
        // report comes first and Hurt follows. A building already at 0 is not reported again.
        if (Health > 0 && static_cast<int64_t>(Health) - damage < 1) {
            OnBurnedDown();
            SendToEntity(this, kEventBurnedDown);
        }
        Hurt(damage);
    } else if (RealFireSize > 0.0f) {
        const CBuildingProps* props = GetBuildingProps();
        // A negative rate, also used when there are no properties, selects the general rule. A
        // rate of 0 is a valid setting of the type and means that the heat does not fade.
        float rate = props != nullptr ? props->FireProjectileDecreasePerSecond : -1.0f;
        if (rate < 0.0f) rate = rules.GetFireProjectileDecreasePerSecond();
        UpdateFire(-rate);
    }
    if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) aspect->EverySecond();
}

// ---- alarms ------------------------------------------------------------------------------------

bool CBuilding::CanAlarmBeActivated(int32_t kind) const {
    if (ConstructionProgress < 1.0f) return false;
    const CPlayerStatus* status = GetPlayerStatus();
    // A building already on the player's alarm list is refused for either kind, so it has one
    // alarm at a time.
    if (status == nullptr || status->HasAlarmBuilding(static_cast<int32_t>(GetID()))) return false;
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return false;
    if (kind == kFireAlarmKind) return FireSize > 0.0f;
    if (kind == kRepairAlarmKind) {
        // The type must name a task list, a material and a provider for repairs; if one of them is
        // 0, its buildings have no repair alarm.
        return props->AlarmRepairBuildingTL != 0 && props->AlarmRepairMaterial != 0 && props->AlarmRepairProvider != 0 &&
               FireSize <= 0.0f && Health < GetMaxHealth();
    }
    return false;
}

// Enters the building in the player's alarm list, sets the flag of the kind and then calls helpers
// from the surroundings. CanAlarmBeActivated lets only the two known kinds through, so the else
// branch below is the repair alarm.
void CBuilding::StartAlarm(int32_t kind) {
    CPlayerStatus* status = GetPlayerStatus();
    if (status == nullptr || !CanAlarmBeActivated(kind)) return;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    status->AddAlarmBuilding(static_cast<int32_t>(GetID()));
    float radius = 0.0f;
    if (kind == kFireAlarmKind) {
        FireAlarmActive = true;
        radius = rules.GetFireAlarmRadius();
    } else {
        RepairAlarmActive = true;
        WakeUp();
        radius = rules.GetRepairAlarmRadius();
    }
    // The workers (and spouses) of the buildings around answer the alarm
    // when they are civil settlers with a free right hand and nothing else
    // to do; a settler without a civil-unit behaviour is not called.
    std::vector<uint32_t> called;
    // The ids are gathered before the first event is sent, so that whatever the settlers do in
    // answer cannot disturb this walk over buildings and their attachments.
    CNearbyEntityIteratorWithoutPredicate buildings(Position, radius, kBuildingAccessMask);
    while (buildings.Next()) {
        CEntity* other = buildings.GetCurrent();
        // The building's own workers are not called by this search.
        if (other == this) continue;
        for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_SPOUSE_WORKER}) {
            for (const uint32_t settlerId : LinkedTo(other->ObserverEntities, type)) called.push_back(settlerId);
        }
    }
    // Each id is looked up anew, as a settler may be gone by the time its turn comes.
    for (const uint32_t settlerId : called) {
        CEntity* settler = LookupEntity(settlerId);
        const CCivilUnitBehavior* civil = settler != nullptr ? settler->GetBehavior<CCivilUnitBehavior>() : nullptr;
        if (civil == nullptr || civil->IsOccupied() || civil->IsCarryingGood(CCivilUnitBehavior::kRightHand, false)) {
            continue;
        }
        SendToEntity(settler, kEventAnswerAlarm);
    }
}

// Does nothing without a player status or when neither alarm is running. The flag is cleared
// before the helpers are told, so that one who asks IsAlarmActive in its handler gets the new
// answer.
void CBuilding::StopAlarm(int32_t kind) {
    CPlayerStatus* status = GetPlayerStatus();
    if (status == nullptr || (!FireAlarmActive && !RepairAlarmActive)) return;
    status->RemoveAlarmBuilding(static_cast<int32_t>(GetID()));
    if (kind == kFireAlarmKind) FireAlarmActive = false;
    if (kind == kRepairAlarmKind) RepairAlarmActive = false;
    for (const uint32_t workerId : LinkedTo(ObserverEntities, ATTACHMENT_WORKER_BUILDING_ALARM)) {
        SendToEntity(LookupEntity(workerId), kEventAlarmEnded);
    }
}

// ---- repair --------------------------------------------------------------------------------------

bool CBuilding::NeedsRepair() const {
    return FireSize <= 0.0f && ConstructionProgress >= 1.0f && Health != GetMaxHealth();
}

// A building without a worker type counts as its own single repairer unless NoAutoRepair is set;
// otherwise the settlers linked for repair are counted.
int32_t CBuilding::GetRepairerCount() const {
    if (GetWorker() == 0 && !NoAutoRepair) return 1;
    return static_cast<int32_t>(const_cast<CBuilding*>(this)->ObserverEntities.Count(ATTACHMENT_WORKER_BUILDING_REPAIR));
}

void CBuilding::Repair(int32_t amount) {
    const bool full = Heal(amount);
    if (full && RepairAlarmActive) StopAlarm(kRepairAlarmKind);
}

// Applies a tenth of the rate per second for each repairer. A rate of 25 gives 2 by whole-number
// division, so 3 repairers add 6 health. The minimum of 1 keeps a rate below 10 from repairing
// nothing.
void CBuilding::RepairStep() {
    const int32_t repairers = GetRepairerCount();
    if (repairers <= 0) return;
    const int64_t perRepairer = std::max<int64_t>(1, GetLogicPropertiesOrDefaults().GetRepairHealthIncreasePerSecond() / 10);
    const int64_t maximum = GetMaxHealth();
    // Added in 64 bits and cut at the maximum, so the cast back to 32 bits cannot overflow.
    const int64_t health = std::min(maximum, static_cast<int64_t>(Health) + repairers * perRepairer);
    SetHealth(static_cast<int32_t>(health));
    if (health >= maximum) OnRepairComplete();
}

// ---- knock-down ----------------------------------------------------------------------------------

bool CBuilding::CanBeKnockedDown(bool feedback) {
    if (WaitingForKnockDown || FireSize > 0.0f || !CanBeKnockedDownByType()) return false;
    // Without workers of its own a worker comes from the player's storehouse.
    if (!HasWorkers()) return GetWorker() == 0 || PlayerStoreHouse() != nullptr;
    // A building with workers needs at least one who works here, builds here or is on the way to
    // build; otherwise nobody could take it down.
    if (ObserverEntities.Count(ATTACHMENT_WORKER_WORKPLACE) == 0 &&
        ObserverEntities.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE) == 0 &&
        ObserverEntities.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE) == 0) {
        return false;
    }
    // The workers strike while a need is critical and nobody brings its good.
    if (const CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) {
        // The first critical need without a delivery settles the answer. The feedback flag only
        // decides whether the script hears of it and does not change the result.
        for (const int32_t need : {1, 2, 3, 6, 7}) {
            if (!aspect->IsNeedCritical(need) || aspect->IsGoodBeingBrought(need)) continue;
            if (feedback) {
                if (ILogicForEntities* logic = GetEntityServices().Logic) {
                    logic->CallScriptCallback("GameCallback_Feedback_NoKnockDownDueToStrike", 2, PlayerID,
                                              static_cast<int32_t>(GetID()), 0, true);
                }
            }
            return false;
        }
    }
    return true;
}

// Only gives the order: the building is marked and a worker is called, while the actual work is
// done later in UpdateKnockDown. A building without a worker type is the exception and falls at
// once.
void CBuilding::KnockDown() {
    SendToEntity(LookupEntity(ObserverEntities.GetLast(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING)), kEventLeaderLeaveBuilding);
    // While there is a construction site, the order goes to the site and this building is not
    // marked. The comparison with this prevents endless recursion.
    if (CEntity* site = GetConstructionSite()) {
        if (CBuilding* siteBuilding = site->CastToBuilding(); siteBuilding != nullptr && siteBuilding != this) {
            siteBuilding->KnockDown();
        }
        return;
    }
    // Set before a worker is called, so that NeedsKnockDownWorker already holds when the worker
    // reacts.
    SetWaitingForKnockDown(true);
    if (HasWorkers()) {
        CEntity* nearest = nullptr;
        float best = 0.0f;
        for (const uint32_t workerId : LinkedTo(ObserverEntities, ATTACHMENT_WORKER_WORKPLACE)) {
            CEntity* worker = LookupEntity(workerId);
            if (worker == nullptr || worker->IsRemoved()) continue;
            // The squared distance is enough to find the nearest and saves the root: 3 and 4 apart
            // compares as 25.
            const float distance = worker->Position.GetSquaredDistance(Position);
            if (nearest == nullptr || distance < best) {
                nearest = worker;
                best = distance;
            }
        }
        SendToEntity(nearest, kEventComeToBuilding);
    } else if (GetWorker() == 0) {
        // Takes all the remaining health in one blow, since there is nobody to do the work.
        Hurt(Health);
    } else {
        // The player's storehouse sends a worker.
        SendEntityEvent(PlayerStoreHouse(), EVENT_STOREHOUSE_WORKER_WANTED, GetID());
    }
}

CEntity* CBuilding::PlayerStoreHouse() const {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? LookupEntity(manager->GetStoreHouseID(PlayerID)) : nullptr;
}

// Each weapon is detached before it is told, so it finds itself free in its handler. The
// building's own slots are reset last, when no weapon should refer to them any more.
void CBuilding::ReleaseWeaponSlots() {
    for (const uint32_t weaponId : LinkedTo(ObserverEntities, ATTACHMENT_SLOT_WEAPON)) {
        CEntity* weapon = LookupEntity(weaponId);
        if (weapon == nullptr) continue;
        weapon->DetachEntity(ATTACHMENT_SLOT_WEAPON, GetID(), false);
        SendToEntity(weapon, kEventWeaponSlotReleased);
    }
    if (IWeaponSlotBehavior* slots = GetBehavior<IWeaponSlotBehavior>()) slots->ResetSlots();
}

// Links from the worker to the building, which marks the worker as assigned. The link in the other
// direction, made by StartKnockDown, marks it as at work. NeedsKnockDownWorker looks at the first
// and GetKnockDownRate at the second.
void CBuilding::AttachKnockDownWorker(uint32_t workerId) {
    if (CEntity* worker = LookupEntity(workerId)) {
        worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, GetID(), EVENT_KNOCK_DOWN_WORKER_DETACHED,
                             EVENT_WORKER_REFUSED);
    }
}

// The worker may hold either kind of link, so both are removed.
void CBuilding::DetachKnockDownWorker(uint32_t workerId) {
    CEntity* worker = LookupEntity(workerId);
    if (worker == nullptr) return;
    worker->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, GetID(), false);
    worker->DetachEntity(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN, GetID(), false);
}

// From this link on the worker counts in GetKnockDownRate. The other settlers inside are sent the
// refusal event; the worker itself is left out.
void CBuilding::StartKnockDown(uint32_t workerId) {
    AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, workerId, 0, 0);
    for (const uint32_t settlerId : LinkedTo(ObserverEntities, ATTACHMENT_SETTLER_ENTERED_BUILDING)) {
        if (settlerId != workerId) SendEntityEvent(LookupEntity(settlerId), EVENT_WORKER_REFUSED, GetID());
    }
    SendToEntity(this, kEventKnockDownStarted);
}

// The share of the building taken down in one turn. With a construction progress of 0.01 per turn,
// 2 workers and a factor of 0.5 the rate is 0.04. The negated comparison also catches a factor
// that is NaN, and any unusable factor gives 0.
float CBuilding::GetKnockDownRate() const {
    const uint32_t workers = const_cast<CBuilding*>(this)->ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN);
    const float factor = GetLogicPropertiesOrDefaults().GetKnockDownTimeFactor();
    return workers == 0 || !(factor > 0.0f) ? 0.0f
                                            : GetConstructionProgressPerTurn() * static_cast<float>(workers) / factor;
}

// With workers at work, health and construction progress fall together. With none, the order
// stands as long as some link to a worker exists in either direction, and is cancelled when the
// last one is gone.
void CBuilding::UpdateKnockDown() {
    if (!WaitingForKnockDown || Health <= 0) return;
    const float rate = GetKnockDownRate();
    if (rate > 0.0f) {
        ReleaseWeaponSlots();
        DestroyAttachedEffect();
        const CEntityProps* props = GetTypeProps();
        const float damage = props != nullptr ? static_cast<float>(props->MaxHealth) * rate : 0.0f;
        // At 1000 maximum health and a rate of 0.04 this takes 40. At least 1 is taken so that a
        // small rate still does damage, and the upper limit keeps the float within the range of
        // the cast.
        Hurt(std::max(1, static_cast<int32_t>(std::min(damage, 2.0e9f))));
        // Progress below 1 also records that the work has begun, which IsWaitingForKnockDown and
        // HandleEventKnockDownWorkerDetached rely on.
        SetConstructionProgress(std::max(0.0f, ConstructionProgress - rate));
        return;
    }
    const bool linked = ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN) != 0 ||
                        ObservedEntities.Count(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN) != 0 ||
                        ObserverEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN) != 0 ||
                        ObserverEntities.Count(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN) != 0;
    if (!linked) CancelKnockDown();
}

void CBuilding::CancelKnockDown() {
    SetWaitingForKnockDown(false);
    // Fire and alarms require full progress, so it must be put back to 1. Health already lost is
    // not returned here, which leaves the building in need of repair.
    if (ConstructionProgress != 1.0f) SetConstructionProgress(1.0f);
    uint32_t worker = static_cast<uint32_t>(ObserverEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN));
    if (worker == 0) worker = static_cast<uint32_t>(ObserverEntities.GetLast(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN));
    if (worker == 0) return;
    // The worker is unlinked before it is told to start work, so it no longer has this building as
    // its knock-down target.
    DetachKnockDownWorker(worker);
    SendToEntity(LookupEntity(worker), EVENT_WORKER_START_WORK);
}

// True only between the order and the first blow, because UpdateKnockDown lowers the progress
// below 1.
bool CBuilding::IsWaitingForKnockDown() const {
    return CanBeKnockedDownByType() && WaitingForKnockDown && ConstructionProgress == 1.0f;
}

void CBuilding::CancelKnockDownIfWaiting() {
    // The qualified name picks this class's test even if a derived class has its own.
    if (CBuilding::IsWaitingForKnockDown()) CancelKnockDown();
}

bool CBuilding::NeedsKnockDownWorker() const {
    return WaitingForKnockDown &&
           const_cast<CBuilding*>(this)->ObserverEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN) == 0;
}

uint32_t CBuilding::GetKnockDownTarget(uint32_t workerId) {
    CEntity* worker = LookupEntity(workerId);
    return worker != nullptr ? static_cast<uint32_t>(worker->ObservedEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN))
                             : 0;
}

bool CBuilding::HasBuilders() const {
    auto& observers = const_cast<CBuilding*>(this)->ObserverEntities;
    return observers.Count(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE) != 0 ||
           observers.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE) != 0;
}

bool CBuilding::HasAnyWorker() const {
    return const_cast<CBuilding*>(this)->ObserverEntities.Count(ATTACHMENT_WORKER_WORKPLACE) != 0;
}

void CBuilding::HandleEventKnockDownWorkerDetached(Tw::CEvent& /*event*/) {
    // Once the work has begun there is no way back: the building loses the rest of its health.
    // Before that, losing the worker only cancels the order.
    if (ConstructionProgress < 1.0f) {
        Hurt(Health);
    } else {
        CancelKnockDownIfWaiting();
    }
}

// Returns a percentage of the costs, rounded down for each good, and leaves out gold. At 50
// percent, 25 of a good give back 12. Without properties the list is empty.
void CBuilding::GetKnockDownCompensation(CGoodAmounts& out) const {
    out.Amounts.clear();
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return;
    // The type's own costs: a piece held by a site that stands for several
    // (a wall's) must not give back the whole site's costs.
    out = props->Cost;
    const double share = static_cast<double>(GetLogicPropertiesOrDefaults().GetCompensationOnBuildingSale()) * 0.01;
    const uint32_t gold = IdOfName(kGoodsIDManagerKey, kGoldGoodName);
    std::vector<CGoodAmount> kept;
    for (const CGoodAmount& amount : out.Amounts) {
        // If the gold good cannot be found its ID is 0, and then no good is left out.
        if (gold != 0 && amount.GoodType == gold) continue;
        // The range is enforced before the cast, because converting a double outside it to an
        // unsigned integer is undefined.
        const double scaled = std::clamp(std::floor(static_cast<double>(amount.Amount) * share), 0.0, 4294967295.0);
        kept.emplace_back(amount.GoodType, static_cast<uint32_t>(scaled));
    }
    out.Amounts = std::move(kept);
}

// ---- destruction -----------------------------------------------------------------------------------

void CBuilding::CreateCrushEffect(bool floorOnly) {
    ILogicForEntities* logic = GetEntityServices().Logic;
    const uint32_t type = IdOfName(kEffectTypesIDManagerKey, floorOnly ? "FXCrushBuildingFloor" : "E_Rubble");
    if (logic != nullptr && type != 0) {
        // Each call overwrites the ID. HandleEventDestroyed asks for the floor effect last, so
        // that is the one kept when both can be created.
        CrushBuildingEffectID = static_cast<int32_t>(logic->CreateEffect(type, Position, PlayerID));
        // The building hears when the effect ends.
        if (CrushBuildingEffectID != 0) {
            AttachEffect(ATTACHMENT_BUILDING_CRUSHEFFECT, static_cast<uint32_t>(CrushBuildingEffectID), 0,
                         EVENT_CRUSH_EFFECT_ENDED);
        }
    }
    // The rubble belongs to the full effect only; otherwise the two calls in HandleEventDestroyed
    // would create it twice.
    if (!floorOnly && LeavesRubbleWhenCrushed()) CreateRubble();
}

void CBuilding::CreateRubble() {
    CEntityCreator creator;
    CreateRubbleFrom(creator);
}

// The caller may prepare other fields of the creator; type, position and orientation are
// overwritten here. A rubble type of 0 means the building leaves none.
void CBuilding::CreateRubbleFrom(CEntityCreator& creator) {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr || props->RubbleDoodad == 0) return;
    creator.EntityType = props->RubbleDoodad;
    creator.Position = Position;
    creator.Orientation = Orientation;
    BuildingSupport::CreateEntity(creator);
}

void CBuilding::OnKnockedDown() {
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_BuildingKnockedDown", 3, PlayerID, static_cast<int32_t>(GetID()), 0, false);
    }
}

void CBuilding::OnBurnedDown() {
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_BuildingBurnedDown", 3, PlayerID, static_cast<int32_t>(GetID()), 0, false);
    }
}

// Runs the end of a building in a fixed order: stop the alarms, release or dismiss the workers,
// enter the collapsing state, put out the settlers and tell the script last. The
// WaitingForKnockDown flag separates a planned knock-down, which releases its workers, from a
// violent end, which shows the effects and dismisses the workers.
void CBuilding::HandleEventDestroyed(Tw::CEvent& /*event*/) {
    DestroyAttachedEffect();
    Health = 0;
    const uint32_t id = GetID();
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID destroyed(kNetEventBuildingDestroyed, PlayerID, static_cast<int32_t>(id));
        queue->PostEvent(destroyed);
    }
    if (FireAlarmActive) StopAlarm(kFireAlarmKind);
    if (RepairAlarmActive) StopAlarm(kRepairAlarmKind);
    if (WaitingForKnockDown) {
        // Asks for the last worker again after each round. The detaching below is what brings the
        // loop to its end.
        for (int32_t workerId = ObservedEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN); workerId != 0;
             workerId = ObservedEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN)) {
            DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, static_cast<uint32_t>(workerId), false);
            // The line above removed the building's link to the worker; this removes the worker's
            // link to the building.
            DetachKnockDownWorker(static_cast<uint32_t>(workerId));
            CEntity* worker = LookupEntity(static_cast<uint32_t>(workerId));
            // A worker still linked to another knock-down keeps its task; only one without such a
            // link is sent to return material.
            if (worker != nullptr && worker->ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN) == 0 &&
                g_ReturnMaterialTL.GetID() != 0) {
                worker->SetTaskList(g_ReturnMaterialTL.GetID(), true, false);
            }
        }
        OnKnockedDown();
    } else {
        CreateCrushEffect(false);
        CreateCrushEffect(true);
        for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_WORKER_CONSTRUCTION_SITE,
                                   ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE}) {
            for (const uint32_t settlerId : LinkedTo(ObserverEntities, type)) {
                CEntity* settler = LookupEntity(settlerId);
                if (settler == nullptr) continue;
                // Unlinked before the refusal is sent, so the settler no longer belongs to the
                // building when it reacts.
                settler->DetachEntity(type, id, false);
                SendEntityEvent(settler, EVENT_WORKER_REFUSED, id);
            }
        }
    }
    SetCurrentTaskState(kTaskStateCollapsing);
    SetCurrentEntityState(kEntityStateBusyNotAlive);
    BeforeRemoval();
    // On a building base the settlers inside are put out at the entrance.
    const CBuildingProps* props = GetBuildingProps();
    if (props != nullptr && !props->BuildOns.empty()) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        const C2DVector entrance = GetEntrancePosition();
        for (const uint32_t settlerId : LinkedTo(ObserverEntities, ATTACHMENT_SETTLER_ENTERED_BUILDING)) {
            CEntity* settler = LookupEntity(settlerId);
            if (settler == nullptr) continue;
            settler->DetachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, id, false);
            // The search starts at the entrance, and the entrance itself is used when there is no
            // landscape or the position found lies outside the map.
            C2DVector free = landscape != nullptr ? landscape->FindFreePositionNear(entrance, settlerId, 100.0f) : entrance;
            if (landscape != nullptr && !landscape->IsInsideMap(free)) free = entrance;
            settler->SetPosition(free);
        }
    }
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        // The flag must still be set here, as it tells the script whether the building was knocked
        // down (1) or destroyed otherwise (0). These two callbacks pass the building ID before the
        // player, the reverse of the other callbacks above.
        const int32_t knockedDown = WaitingForKnockDown ? 1 : 0;
        logic->CallScriptCallback("GameCallback_BuildingDestroyed", 3, static_cast<int32_t>(id), PlayerID, knockedDown,
                                  false);
        logic->CallScriptCallback("GameCallback_Feeback_BuildingDestroyed", 3, static_cast<int32_t>(id), PlayerID,
                                  knockedDown, true);
    }
}

}  // namespace EGL
