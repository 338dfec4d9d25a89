// The worker's construction, knock-down, special-upgrade and weapon tasks:
// walking to a construction site, waiting until its ground is clear,
// becoming its builder or its worker, carrying the material of a
// knocked-down building back, bringing goods to a special building under
// upgrade and installing weapons in slots.

#include <algorithm>
#include <iterator>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Walls/WallEntities.h"

namespace EGL {

namespace {

constexpr uint32_t kBuilderEventRelease = 0x13002;
constexpr uint32_t kBuilderEventWalkTo = 0x20003;
constexpr uint32_t kBuilderEventGoToBuilding = 0x16006;
// Not sent from this code: it is handed to AttachEntity with the worker's links to a special
// building under upgrade. The link to a weapon in HandleTaskConstructDefenseWeapon passes 0
// instead.
constexpr int32_t kBuilderEventConstructionMaterialUsed = 0x200AD;
constexpr uint32_t kBuilderEventInstallWeapon = 0x20083;
constexpr uint32_t kBuilderEventWeaponOfSlot = 0x20081;
constexpr uint32_t kBuilderEventWeaponUnderConstruction = 0x200FF;
constexpr uint32_t kBuilderEventIsWeaponBeingBuilt = 0x20100;
// Entities that must leave a construction site's ground.
constexpr uint32_t kBuilderSiteGroundAccessMask = 0x807E;
constexpr uint32_t kBuilderAccessCategorySpawnPoint = 15;
constexpr uint32_t kBuilderMovingFlagStaysPut = 0x400;
constexpr float kBuilderMoveAwayRadius = 100.0f;
// A worker waits this many tens of turns before it clears the ground.
constexpr int32_t kBuilderForcedWaitTens = 10;

// Task-history types.
constexpr uint32_t kBuilderTaskTypeInvalid = 1;
constexpr uint32_t kBuilderTaskTypeArrive = 2;
// Also stands for a weapon delivery, so a history entry of type 9 does not by itself say that the
// worker came to build a building.
constexpr uint32_t kBuilderTaskTypeConstruct = 9;
constexpr uint32_t kBuilderTaskTypeUpgrade = 54;
constexpr uint32_t kBuilderTaskTypeGeologistRefillObject = 63;

CStaticTaskListID s_BuilderConstructBuildingTL("TL_CONSTRUCT_BUILDING");
CStaticTaskListID s_BuilderLeaveTL("TL_WORKER_LEAVE");

// Null both when the link does not exist and when the linked entity is no longer valid, so callers
// treat a lost target like one that was never set.
CEntity* BuilderLinked(CEntity& entity, int32_t type) {
    return CBehavior::GetEntityIfValid(entity.GetAttachedEntityOfType(type));
}

CBuilding* BuilderLinkedBuilding(CEntity& entity, int32_t type) {
    return CEntity::CastEntityToBuilding(BuilderLinked(entity, type));
}

CSpecialUpgradableBuilding* BuilderLinkedSpecialBuilding(CEntity& entity, int32_t type) {
    return CastEntityToSpecialUpgradableBuilding(BuilderLinked(entity, type));
}

// An upgradable building counts as built only while no upgrade runs.
bool BuilderIsBuildingFinished(const CBuilding& building) {
    // Progress alone is not enough for an upgradable building: at level 1 of 2 it is unfinished
    // even with ConstructionProgress at 1.0. At level 2 of 2 the progress decides, as for other
    // buildings.
    if (dynamic_cast<const CUpgradableBuilding*>(&building) != nullptr &&
        building.GetUpgradeLevel() != building.GetNumberOfUpgrades()) {
        return false;
    }
    return building.ConstructionProgress >= 1.0f;
}

// Required less arrived sums to nothing.
bool BuilderHasAllUpgradeMaterials(const CSpecialUpgradableBuilding& building) {
    // Counted good by good, so a surplus of one never covers a lack of another. With 10 and 5
    // required and 12 and 3 arrived, the first good adds nothing and the second adds 2, so the
    // answer is false. The comparison before the subtraction keeps the unsigned difference from
    // wrapping. An empty list of requirements counts as complete.
    uint64_t missing = 0;
    for (const CGoodAmount& required : building.TotalRequiredForUpgrade.Amounts) {
        const uint32_t arrived = building.ArrivedAtUpgradeSite.GetAmount(required.GoodType);
        if (required.Amount > arrived) missing += required.Amount - arrived;
    }
    return missing == 0;
}

bool BuilderIsSquareRepellingAt(const ILandscapeForEntities& landscape, const C2DVector& position) {
    return landscape.IsSquareRepelling(BuildingSupport::SquareOf(position.X), BuildingSupport::SquareOf(position.Y));
}

bool BuilderIsSquareBlockedAt(const ILandscapeForEntities& landscape, const C2DVector& position) {
    return landscape.IsSquareBlocked(BuildingSupport::SquareOf(position.X), BuildingSupport::SquareOf(position.Y));
}

// Off the site's ground to the nearest free square; an entity with no free
// square near deletes itself.
void BuilderMoveAway(CEntity& entity, const ILandscapeForEntities& landscape) {
    // The position found is tested once more before it is used, because the search result alone
    // does not say that the square can be stood on. The entity may be deleted here, so callers
    // must not touch it after the call.
    const C2DVector free = landscape.FindNonRepellingPositionNear(entity.GetPosition(), entity.GetID(), kBuilderMoveAwayRadius);
    if (BuilderIsSquareBlockedAt(landscape, free)) {
        entity.Delete(false);
    } else {
        entity.SetPosition(free);
    }
}

int32_t BuilderGoldGoodType() { return static_cast<int32_t>(GetPlayerServices().GetGoldGoodType()); }

// The first entry of the gold good with an amount; end() without one.
std::vector<CGoodAmount>::iterator BuilderFindGold(CGoodAmounts& list, bool withAmount) {
    // A gold type of 0 matches nothing; otherwise entries with good type 0 would be taken for
    // gold. With withAmount false, a gold entry whose amount is 0 is found as well.
    const uint32_t gold = static_cast<uint32_t>(BuilderGoldGoodType());
    return std::find_if(list.Amounts.begin(), list.Amounts.end(), [gold, withAmount](const CGoodAmount& entry) {
        return gold != 0 && entry.GoodType == gold && (!withAmount || entry.Amount != 0);
    });
}

// Swapped with the last entry, which is then dropped.
void BuilderSwapRemove(CGoodAmounts& list, std::vector<CGoodAmount>::iterator entry) {
    *entry = list.Amounts.back();
    // The order of the list is not kept: removing the first of A, B, C leaves C, B. The iterator
    // must point at an entry, never at end(), and must not be used afterwards, since it may have
    // pointed at the entry dropped here.
    list.Amounts.pop_back();
}

}  // namespace

// ---- registrations -------------------------------------------------------------------------

void CWorkerBehavior::AddConstructionTaskRegistrations(std::vector<STaskRegistration>& rows) {
    using W = CWorkerBehavior;
    const STaskRegistration built[] = {
        {TASK_GO_TO_CONSTRUCTION_SITE, &W::HandleTaskGoToConstructionSite},
        {TASK_CHANGE_ATTACHMENT_TO_CONSTRUCTION_SITE, &W::HandleTaskChangeAttachmentToConstructionSite},
        {TASK_START_WORK_IF_NO_CONSTRUCTION_NEEDED, &W::HandleTaskStartWorkIfNoConstructionNeeded},
        {TASK_CONSTRUCT_WORKPLACE_IF_NECESSARY, &W::HandleTaskConstructWorkplaceIfNecessary},
        {TASK_RESTART_CONSTRUCTION_WORKER, &W::HandleTaskRestartConstructionWorker},
        {TASK_ON_MOVE_FAILED_BEAM_TO_CONSTRUCTION_SITE, &W::HandleTaskOnMoveFailedBeamToConstructionSite},
        {TASK_WAIT_FOR_FREE_CONSTRUCTION_SITE, &W::HandleTaskWaitForFreeConstructionSite},
        {TASK_PUSH_ARRIVAL_ENTRY_ON_TASK_HISTORY, &W::HandleTaskPushArrivalEntryOnTaskHistory},
        {TASK_KNOCK_DOWN_WORKPLACE_IF_NESSARY, &W::HandleTaskKnockDownWorkplaceIfNecessary},
        {TASK_CHECK_FOR_BUILDING_TO_KNOCK_DOWN, &W::HandleTaskCheckForBuildingToKnockDown},
        {TASK_START_KNOCK_DOWN_PROCESS, &W::HandleTaskStartKnockDownProcess},
        {TASK_DEPLOY_CONSTRUCTION_MATERIAL, &W::HandleTaskDeployConstructionMaterial},
        {TASK_RETURN_CONSTRUCTION_MATERIAL, &W::HandleTaskReturnConstructionMaterial},
        {TASK_CHECK_FOR_GOLD_TO_RETURN_TO_TREASURY, &W::HandleTaskCheckForGoldToReturnToTreasury},
        {TASK_RETURN_GOLD, &W::HandleTaskReturnGold},
        {TASK_CHECK_FOR_SPECIAL_BUILDING_TO_UPGRADE, &W::HandleTaskCheckForSpecialBuildingToUpgrade},
        {TASK_VERIFY_SPECIAL_UPGRADE, &W::HandleTaskVerifySpecialUpgrade},
        {TASK_UPGRADE_OR_IDLE_AT_SPECIAL_BUILDING, &W::HandleTaskUpgradeOrIdleAtSpecialBuilding},
        {TASK_GET_MATERIALS_FOR_SPECIAL_UPGRADE, &W::HandleTaskGetMaterialsForSpecialUpgrade},
        {TASK_GO_TO_SPECIAL_UPGRADE, &W::HandleTaskGoToSpecialUpgrade},
        {TASK_DELIVER_MATERIAL_FOR_SPECIAL_UPGRADE, &W::HandleTaskDeliverMaterialForSpecialUpgrade},
        {TASK_PUSH_SPECIAL_BUILDING_UPGRADE_ON_TASK_HISTORY, &W::HandleTaskPushSpecialBuildingUpgradeOnTaskHistory},
        {TASK_VALIDATE_WEAPON_DESTINATION, &W::HandleTaskValidateWeaponDestination},
        {TASK_DELIVER_WEAPON, &W::HandleTaskDeliverWeapon},
        {TASK_PUSH_DELIVER_WEAPON_ON_TASK_HISTORY, &W::HandleTaskPushDeliverWeaponOnTaskHistory},
        {TASK_CONSTRUCT_DEFENSE_WEAPON, &W::HandleTaskConstructDefenseWeapon},
    };
    // A row already in the list for one of these task types loses its handler to the one given
    // here, so the order in which groups of rows are added matters.
    ReplaceTaskRegistrations(rows, built, std::size(built));
}

// ---- small steps ---------------------------------------------------------------------------

void CWorkerBehavior::ReleaseWith(uint32_t entityId) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The event goes to the worker's own entity, so its registered event handlers decide what the
    // release does. Callers pass the ID of the entity the failed job was tied to, or 0 when there
    // is none left to name.
    CEvent1Entity release(kBuilderEventRelease, static_cast<int32_t>(entityId));
    entity->HandleEvent(release);
}

void CWorkerBehavior::WalkTo(const C2DVector& position) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Walking is requested through an event on the worker's own entity, so the movement is not
    // finished, and may not even have begun, when this returns.
    CEventPosition walk(kBuilderEventWalkTo, position);
    entity->HandleEvent(walk);
}

void CWorkerBehavior::AddHistoryEntry(uint32_t taskType, uint32_t destinationType) {
    CEntity* entity = GetEntity();
    CTaskHistory* history = entity != nullptr ? entity->GetTaskHistory() : nullptr;
    // An entity without a task history is no error; the entry is simply dropped.
    if (history == nullptr) return;
    STaskHistoryEntry entry;
    entry.TaskType = taskType;
    entry.DestinationEntityType = destinationType;
    history->AddEntry(entry, false);
}

void CWorkerBehavior::TakeConstructionMaterial(const CGoodAmounts& material) {
    // Replaces whatever the worker carried before; the old load is not added to the new one.
    BuildingConstructionMaterial = material;
    // Gold is not carried back as material.
    const auto gold = BuilderFindGold(BuildingConstructionMaterial, false);
    // Searched without regard to the amount, so an empty gold entry goes too. Just the first gold
    // entry is removed, which relies on the list holding one entry per good.
    if (gold != BuildingConstructionMaterial.Amounts.end()) BuilderSwapRemove(BuildingConstructionMaterial, gold);
    // Told last, so that the storage wait works with the list the worker really carries, without
    // the gold.
    TellStorageWait(BuildingConstructionMaterial);
}

// ---- construction --------------------------------------------------------------------------

void CWorkerBehavior::HandleTaskGoToConstructionSite(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The building to approach takes precedence over the site itself. It lets the worker walk to
    // another entrance first while its link to the site stays in place.
    CEntity* target = BuilderLinked(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE);
    if (target == nullptr) target = BuilderLinked(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    if (target == nullptr) {
        ReleaseWith(0);
        return;
    }
    // A target that is not a building has no entrance to walk to. The worker is then released with
    // the target's ID, whereas a missing target releases it with 0.
    if (const CBuilding* building = CEntity::CastEntityToBuilding(target)) {
        WalkTo(building->GetEntrancePosition());
    } else {
        ReleaseWith(target->GetID());
    }
}

void CWorkerBehavior::HandleTaskChangeAttachmentToConstructionSite(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntity* linked = BuilderLinked(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    // The linked entity is kept apart from the cast, so that the release below can still name an
    // entity that exists but is no building.
    CBuilding* building = CEntity::CastEntityToBuilding(linked);
    if (building == nullptr) {
        ReleaseWith(linked != nullptr ? linked->GetID() : 0);
        return;
    }
    // The worker's links are not changed in this method. The site, or the building itself when it
    // has no site, is given the worker's ID and takes it from there.
    // HandleTaskUpgradeOrIdleAtSpecialBuilding relies on this same step for a special building.
    if (CConstructionSite* site = building->GetConstructionSite()) {
        site->StartConstruction(entity->GetID());
    } else {
        building->OnBuilderArrived(entity->GetID());
    }
}

void CWorkerBehavior::HandleTaskStartWorkIfNoConstructionNeeded(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CBuilding* building = BuilderLinkedBuilding(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    // Nothing is changed on this return or the next: the approach link stays, so later tasks of
    // the list can still find the building and start its construction.
    if (building == nullptr || DynamicCastToConstructionSite(building) != nullptr) return;
    if (!BuilderIsBuildingFinished(*building)) return;
    // From here on the worker is no longer on its way to a site. It becomes a worker of the
    // building or is released, so the approach link must not outlive this point.
    entity->DetachEntity(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, building->GetID(), false);
    const CBuildingProps* props = building->GetBuildingProps();
    // Without props the limit is 0, so the worker is released rather than attached.
    const int64_t maxWorkers = props != nullptr ? props->MaxWorkers : 0;
    // Compares the workers already linked with the limit: with a limit of 3, a building with 2
    // workers takes this one, while one with 3 releases it. The 64-bit types keep a signed limit
    // from being compared with an unsigned count.
    if (static_cast<int64_t>(building->ObserverEntities.Count(ATTACHMENT_WORKER_WORKPLACE)) < maxWorkers) {
        building->AttachWorker(entity->GetID());
        // The entity is asked for again because attaching runs code of the building that may end
        // the worker; the pointer fetched above proves nothing after that call.
        if (GetEntity() != nullptr) Restart();
    } else {
        ReleaseWith(building->GetID());
    }
}

void CWorkerBehavior::HandleTaskConstructWorkplaceIfNecessary(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    // A worker that already has a workplace, or is on its way out of the settlement, must not be
    // pulled into construction. Its current task list simply goes on.
    if (entity->ObservesEntityOfType(ATTACHMENT_WORKER_WORKPLACE) || IsLeavingSettlement) return;
    if (arguments->TaskList != 0) entity->SetTaskList(arguments->TaskList, true, true);
}

void CWorkerBehavior::HandleTaskRestartConstructionWorker(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Leaving is the fallback when neither link below exists. A site under construction comes
    // first and brings the building's own construction list; a building still to be approached
    // brings the general one.
    uint32_t list = s_BuilderLeaveTL.GetID();
    if (const CBuilding* building = BuilderLinkedBuilding(*entity, ATTACHMENT_WORKER_CONSTRUCTION_SITE)) {
        const CBuildingProps* props = building->GetBuildingProps();
        // Missing props give 0, and the worker then stays on its current list. It does not fall
        // back to the leave list, since it still has a site.
        list = props != nullptr ? props->ConstructionInfo.TaskListConstruction : 0;
    } else if (entity->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE)) {
        list = s_BuilderConstructBuildingTL.GetID();
    }
    if (list != 0) entity->SetTaskList(list, true, true);
}

void CWorkerBehavior::HandleTaskOnMoveFailedBeamToConstructionSite(CTaskArgs& /*task*/) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    if (settler == nullptr || !settler->HasMovementFailed()) return;
    CBuilding* building = BuilderLinkedBuilding(*settler, ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    CConstructionSite* site = building != nullptr ? building->GetConstructionSite() : nullptr;
    // The wall piece is the building held by the site, not the linked entity itself. A null
    // pointer passes through the cast below as null, so a missing site or held building ends here
    // without effect. Failed walks to other kinds of building are left to the remaining tasks.
    CBuilding* held = site != nullptr ? site->GetSiteBuilding() : nullptr;
    if (dynamic_cast<CWallBase*>(held) != nullptr) settler->SetPosition(held->GetEntrancePosition());
}

void CWorkerBehavior::HandleTaskWaitForFreeConstructionSite(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // HandleStateFreeConstructionSite measures the waiting time from this turn, so it must be set
    // anew for each wait. An old value would make the worker clear the ground at once.
    StartWaitForEmptyConstructionSiteTurn = GetLogicTurn();
    entity->SetCurrentTaskState(kStateFreeConstructionSite);
}

// Answers -1 while the worker has to go on waiting and -2 when the state is over. Each call
// examines the ground afresh; besides the start turn nothing is remembered between calls.
int32_t CWorkerBehavior::HandleStateFreeConstructionSite(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return -2;
    CBuilding* building = BuilderLinkedBuilding(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    if (building == nullptr) return -1;
    CConstructionSite* site = building->GetConstructionSite();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (site == nullptr || landscape == nullptr) return -2;

    // The IDs are collected before anything is moved, because moving or deleting entities changes
    // what stands on the ground.
    std::vector<uint32_t> ids;
    for (uint32_t heldId : BuildingSupport::LinkedTo(site->ObservedEntities, ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        if (const CBuilding* held = CEntity::CastEntityToBuilding(GetEntityIfValid(heldId))) {
            held->CollectEntitiesOnGround(kBuilderSiteGroundAccessMask, ids);
        }
    }
    // In 64 bits: a saved start turn may lie anywhere.
    const int64_t waited = static_cast<int64_t>(GetLogicTurn()) - StartWaitForEmptyConstructionSiteTurn;
    // Integer division by ten: after 99 turns the result is 9 and the worker still waits, after
    // 100 turns it is 10 and the ground is cleared by force.
    const bool forced = waited / 10 >= kBuilderForcedWaitTens;
    std::vector<uint32_t> remembered;
    for (const uint32_t id : ids) {
        // Looked up by ID in each round, since an entity from the list may have been deleted in
        // the meantime. The worker itself never blocks its own site.
        CEntity* other = GetEntityIfValid(id);
        if (other == nullptr || other == entity) continue;
        // Collected entities whose square does not repel are no obstacle and may stay.
        if (!BuilderIsSquareRepellingAt(*landscape, other->GetPosition())) continue;
        if (other->ObservesEntityOfType(ATTACHMENT_SLOT_WEAPON)) continue;
        const CMovingEntity* moving = other->AsMovingEntity();
        // Spawn points and entities that cannot move will not walk off by themselves, so waiting
        // for them is pointless; they are moved at once, forced or not.
        if (other->GetAccessCategory() == kBuilderAccessCategorySpawnPoint || moving == nullptr) {
            BuilderMoveAway(*other, *landscape);
            continue;
        }
        const C2DVector offset = other->GetPosition() - moving->TargetPos;
        // Compares squared lengths, with a limit so small that in effect the position must equal
        // the target: the entity stands still. A settler inside a building is not in the way.
        // Others get time to leave until the wait is forced.
        if (offset.X * offset.X + offset.Y * offset.Y <= 1e-10f * 1e-10f) {
            auto* settler = dynamic_cast<CSettler*>(other);
            if (settler != nullptr && settler->IsInBuilding()) continue;
            if (!forced) return -1;
            remembered.push_back(id);
            continue;
        }
        if ((moving->GetMovingEntityFlags() & kBuilderMovingFlagStaysPut) != 0) continue;
        // A walking entity on a blocked square is moved without waiting. One on a free square is
        // expected to walk on, so it is given time below.
        if (BuilderIsSquareBlockedAt(*landscape, other->GetPosition())) {
            BuilderMoveAway(*other, *landscape);
            continue;
        }
        // Leaves the loop at the first entity worth waiting for. The entries after it are looked
        // at in a later call, while moves already made in this one remain.
        if (!forced) return -1;
        remembered.push_back(id);
    }
    // Filled only in a forced pass, so in an ordinary pass this loop does nothing. The IDs are
    // checked again because an entity may have gone since it was noted.
    for (const uint32_t id : remembered) {
        if (CEntity* other = GetEntityIfValid(id)) BuilderMoveAway(*other, *landscape);
    }
    return -2;
}

uint32_t CWorkerBehavior::GetArrivalTaskType() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return kBuilderTaskTypeInvalid;
    const CLogicConstantsEx1* addOn = GetLogicConstantsEx1();
    // Checked before the site link, so a geologist gets its own type whether or not it is linked
    // to a site. Without the add-on constants, or with no geologist type set, this test is
    // skipped.
    if (addOn != nullptr && addOn->GeologistEntityType != 0 && entity->EntityType == addOn->GeologistEntityType) {
        return kBuilderTaskTypeGeologistRefillObject;
    }
    const CBuilding* building = BuilderLinkedBuilding(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    if (building == nullptr) return kBuilderTaskTypeInvalid;
    const bool upgradable = dynamic_cast<const CUpgradableBuilding*>(building) != nullptr;
    const bool built = building->ConstructionProgress >= 1.0f;
    // Examples: a plain building at progress 0.5 gives 9 and at 1.0 gives 2. An upgradable one at
    // level 1 of 2 skips this block and gives 54, even at progress 1.0. At level 2 of 2 and
    // progress 0.5 it also gives 54, but with no upgrades at all it gives 9.
    if (!upgradable || building->GetUpgradeLevel() == building->GetNumberOfUpgrades()) {
        if (built) return kBuilderTaskTypeArrive;
        if (!upgradable) return kBuilderTaskTypeConstruct;
    }
    return building->GetNumberOfUpgrades() != 0 ? kBuilderTaskTypeUpgrade : kBuilderTaskTypeConstruct;
}

void CWorkerBehavior::HandleTaskPushArrivalEntryOnTaskHistory(CTaskArgs& /*task*/) {
    AddHistoryEntry(GetArrivalTaskType(), 0);
}

void CWorkerBehavior::GoToConstructionSiteApproach(const C2DVector& position) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr) return;
    CBuilding* building = BuilderLinkedBuilding(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE);
    // On a free position nothing is started: this method does not walk to the position itself, it
    // only replaces a blocked goal by the entrance.
    if (building == nullptr || !BuilderIsSquareBlockedAt(*landscape, position)) return;
    const CConstructionSite* site = building->GetConstructionSite();
    if (site == nullptr || site->IsRemoved()) return;
    if (CMovingEntity* moving = entity->AsMovingEntity()) moving->StartMovement(building->GetEntrancePosition(), 0);
}

// ---- knock-down and construction material -------------------------------------------------

void CWorkerBehavior::HandleTaskKnockDownWorkplaceIfNecessary(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity != nullptr && workplace != nullptr && workplace->NeedsKnockDownWorker()) {
        workplace->AttachKnockDownWorker(entity->GetID());
    }
}

void CWorkerBehavior::HandleTaskCheckForBuildingToKnockDown(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0) return;
    // The target is found through the worker's ID, not through one of its links.
    // HandleTaskStartKnockDownProcess repeats the lookup, because the target may have gone while
    // the worker walked.
    if (CBuilding::GetKnockDownTarget(entity->GetID()) != 0) entity->SetTaskList(arguments->TaskList, true, true);
}

void CWorkerBehavior::HandleTaskStartKnockDownProcess(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CBuilding* target = CEntity::CastEntityToBuilding(GetEntityIfValid(CBuilding::GetKnockDownTarget(entity->GetID())));
    if (target == nullptr) return;
    // Gold stays in the list: it goes to the treasury.
    target->GetKnockDownCompensation(BuildingConstructionMaterial);
    TellStorageWait(BuildingConstructionMaterial);
    // Comes last: the compensation has to be read before the knock-down changes the building, and
    // the target is not used after this call.
    target->StartKnockDown(entity->GetID());
}

void CWorkerBehavior::HandleTaskDeployConstructionMaterial(CTaskArgs& /*task*/) {
    // Empties the load without storing it anywhere, so goods that are to be kept must have been
    // stored by an earlier task. The storage wait is then told that nothing is left.
    BuildingConstructionMaterial.Amounts.clear();
    TellStorageWait(BuildingConstructionMaterial);
}

void CWorkerBehavior::HandleTaskReturnConstructionMaterial(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CStoreHouse* storehouse = entity != nullptr ? GetPlayerStoreHouse(entity->PlayerID) : nullptr;
    IBuildingOutStock* stock = storehouse != nullptr ? GetBuildingOutStock(*storehouse) : nullptr;
    if (stock == nullptr) return;
    for (const CGoodAmount& entry : BuildingConstructionMaterial.Amounts) {
        // Works on a copy, since the clamp changes the amount. If the depot has room for 6 of 10,
        // 6 are stored and the other 4 are lost. The carried list stays as it is until
        // HandleTaskDeployConstructionMaterial empties it.
        CGoodAmount fitting = entry;
        storehouse->ClampToDepotSpace(fitting);
        stock->Store(fitting.GoodType, fitting.Amount, false);
    }
}

void CWorkerBehavior::HandleTaskCheckForGoldToReturnToTreasury(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr || arguments->TaskList == 0) return;
    if (BuilderFindGold(BuildingConstructionMaterial, true) != BuildingConstructionMaterial.Amounts.end()) {
        // Pushed rather than set, so that the trip to the treasury is put on top of the current
        // list instead of replacing it. An empty gold entry does not cause a trip.
        entity->PushTaskList(arguments->TaskList, true, true);
    }
}

void CWorkerBehavior::HandleTaskReturnGold(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntityManager* manager = GetEntityManager();
    CEntity* headquarters = manager != nullptr ? GetEntityIfValid(manager->GetHeadquartersID(entity->PlayerID)) : nullptr;
    IBuildingOutStock* stock = headquarters != nullptr ? GetBuildingOutStock(*headquarters) : nullptr;
    // Without a headquarters or its stock the gold stays in the list and is not lost here.
    if (stock == nullptr) return;
    const auto gold = BuilderFindGold(BuildingConstructionMaterial, true);
    if (gold == BuildingConstructionMaterial.Amounts.end()) return;
    stock->Store(gold->GoodType, gold->Amount, false);
    // Removed once it is stored, so that the same gold cannot be stored a second time and
    // HandleTaskCheckForGoldToReturnToTreasury no longer finds it.
    BuilderSwapRemove(BuildingConstructionMaterial, gold);
}

// ---- special upgrades ----------------------------------------------------------------------

void CWorkerBehavior::HandleTaskCheckForSpecialBuildingToUpgrade(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgs2TaskListIDs*>(&task);
    IPlayersForEntities* players = GetEntityServices().Players;
    if (entity == nullptr || arguments == nullptr || players == nullptr) return;
    const CPlayerStatus* status = players->GetStatusOfPlayer(entity->PlayerID);
    const uint32_t buildingId = status != nullptr ? static_cast<uint32_t>(status->GetFirstSpecialBuildingUpgrade()) : 0;
    if (buildingId == 0) return;
    // Old roles at this building are dropped before a new one is chosen, otherwise the worker
    // could be builder and carrier at once. The inner loop repeats because the same link may exist
    // more than once. The links are gone even if the building is turned down below.
    for (const int32_t type : {ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, ATTACHMENT_WORKER_CONSTRUCTION_SITE,
                               ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE,
                               ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE,
                               ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE}) {
        while (entity->ObservesEntity(type, buildingId)) entity->DetachEntity(type, buildingId, false);
    }
    CSpecialUpgradableBuilding* building = CastEntityToSpecialUpgradableBuilding(GetEntityIfValid(buildingId));
    if (building == nullptr || building->IsRemoved() || building->Health <= 0 || building->HasEnoughUpgradeWorkers()) {
        return;
    }
    const float maxRadius = GetLogicPropertiesOrDefaults().GetSpecialUpgradeMaxRadius();
    const IWalkDistanceService* walks = GetWalkDistanceService();
    const int32_t sectorType = entity->GetPlayerSectorType();
    // Without a storehouse the distance stays at this value and no walk is measured.
    float distance = CDistanceCompare::kUnreachable;
    if (const CBuilding* storehouse = GetPlayerStoreHouse(entity->PlayerID)) {
        distance = walks->GetWalkDistance(entity->PlayerID, sectorType, entity->GetPosition(),
                                          storehouse->GetEntrancePosition(), CDistanceCompare::kUnreachable, 1);
        // Being near either place is enough. With a radius of 5000, a worker 7000 from the
        // storehouse but 4000 from the building is accepted. The second walk is measured only when
        // the first is too long, and not when the storehouse is itself the building under upgrade.
        if (distance > maxRadius && storehouse != building) {
            distance = walks->GetWalkDistance(entity->PlayerID, sectorType, entity->GetPosition(),
                                              building->GetEntrancePosition(), CDistanceCompare::kUnreachable, 1);
        }
    }
    if (distance > maxRadius) return;
    // Carriers are wanted first: while more are needed the worker fetches goods with the first
    // list, otherwise it goes to the building with the second. Link and list must match, because
    // the later tasks find the building through the link of their role.
    const bool carrier = building->NeedsMoreMaterialCarriers();
    entity->AttachEntity(carrier ? ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE
                                 : ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE,
                         building->GetID(), 0, kBuilderEventConstructionMaterialUsed);
    const uint32_t list = carrier ? arguments->TaskList1 : arguments->TaskList2;
    if (list != 0) entity->SetTaskList(list, true, true);
}

void CWorkerBehavior::HandleTaskVerifySpecialUpgrade(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    CSpecialUpgradableBuilding* building =
        BuilderLinkedSpecialBuilding(*entity, ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE);
    if (building == nullptr) {
        Restart();
        return;
    }
    // While goods are missing the worker keeps its waiting link and its current list, so the task
    // can be run again later.
    if (!BuilderHasAllUpgradeMaterials(*building)) return;
    entity->DetachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE, building->GetID(), false);
    // The waiting worker becomes a builder here directly, without the approach link and without
    // HandleTaskChangeAttachmentToConstructionSite.
    entity->AttachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, building->GetID(), 0, kBuilderEventConstructionMaterialUsed);
    if (arguments->TaskList != 0) entity->SetTaskList(arguments->TaskList, true, true);
}

void CWorkerBehavior::HandleTaskUpgradeOrIdleAtSpecialBuilding(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgs2TaskListIDs*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    CSpecialUpgradableBuilding* building =
        BuilderLinkedSpecialBuilding(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    if (building == nullptr) {
        Restart();
        return;
    }
    uint32_t list = arguments->TaskList2;
    if (BuilderHasAllUpgradeMaterials(*building)) {
        // Must run while the approach link still exists, since the called handler finds the
        // building through it. That handler ignores its argument, so passing a task of another
        // kind does no harm.
        HandleTaskChangeAttachmentToConstructionSite(task);
        list = arguments->TaskList1;
    } else {
        entity->DetachEntity(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, building->GetID(), false);
        // The waiting link is the one HandleTaskVerifySpecialUpgrade looks for. Without it that
        // task would restart the worker instead of letting it build once the goods are there.
        entity->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE, building->GetID(), 0,
                             kBuilderEventConstructionMaterialUsed);
    }
    // Taking up construction runs code of the building or its site, so the worker is checked once
    // more before it gets a new list.
    if (list != 0 && GetEntity() != nullptr) entity->SetTaskList(list, true, true);
}

void CWorkerBehavior::HandleTaskGetMaterialsForSpecialUpgrade(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CSpecialUpgradableBuilding* building =
        BuilderLinkedSpecialBuilding(*entity, ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE);
    if (building == nullptr) {
        Restart();
        return;
    }
    CGoodAmounts load;
    building->GetNextMaterialLoad(load);
    // The building chooses the load. Passing it on this way also strips gold from it and informs
    // the storage wait, so the worker collects exactly what it will deliver.
    TakeConstructionMaterial(load);
    entity->DetachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, building->GetID(), false);
    // From fetching to delivering: HandleTaskGoToSpecialUpgrade and
    // HandleTaskDeliverMaterialForSpecialUpgrade find the building through this link alone and
    // restart the worker without it.
    entity->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE, building->GetID(), 0,
                         kBuilderEventConstructionMaterialUsed);
}

void CWorkerBehavior::HandleTaskGoToSpecialUpgrade(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const CEntity* building = BuilderLinked(*entity, ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE);
    if (building == nullptr) {
        Restart();
        return;
    }
    CEventEntityAndInteger walk(kBuilderEventGoToBuilding, static_cast<int32_t>(building->GetID()), 0);
    entity->HandleEvent(walk);
}

void CWorkerBehavior::HandleTaskDeliverMaterialForSpecialUpgrade(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CSpecialUpgradableBuilding* building =
        BuilderLinkedSpecialBuilding(*entity, ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE);
    if (building == nullptr) {
        Restart();
        return;
    }
    building->AddArrivedMaterials(BuildingConstructionMaterial);
    // Cleared right after the handover, so the same goods cannot be counted as arrived twice.
    BuildingConstructionMaterial.Amounts.clear();
    entity->DetachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE, building->GetID(), false);
}

void CWorkerBehavior::HandleTaskPushSpecialBuildingUpgradeOnTaskHistory(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The carrier's link is tried before the builder's. The task has to run while one of them
    // exists, thus before HandleTaskGetMaterialsForSpecialUpgrade changes the link; otherwise the
    // entry is written with destination type 0.
    const CEntity* target = BuilderLinked(*entity, ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE);
    if (target == nullptr) target = BuilderLinked(*entity, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    AddHistoryEntry(kBuilderTaskTypeUpgrade, target != nullptr ? target->EntityType : 0);
}

// ---- weapons -------------------------------------------------------------------------------

void CWorkerBehavior::HandleTaskValidateWeaponDestination(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntity* target = BuilderLinked(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON);
    if (target == nullptr) return;
    const CBuilding* building = CEntity::CastEntityToBuilding(target);
    if (building == nullptr) {
        if (s_BuilderLeaveTL.GetID() != 0) entity->SetTaskList(s_BuilderLeaveTL.GetID(), true, true);
        return;
    }
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const C2DVector entrance = building->GetEntrancePosition();
    // Nothing needs doing when the entrance lies in the worker's sector: HandleTaskDeliverWeapon
    // does the walking there.
    if (AreInOneSector(entrance, entity->GetPosition(), size)) return;
    // Another sector: the worker walks as near as a way leads, when one
    // leads there at all.
    C2DVector goal;
    if (GetWalkDistanceService()->FindWalkGoal(entity->PlayerID, sectorType, entity->GetPosition(), entrance, size,
                                               goal)) {
        WalkTo(goal);
    }
}

void CWorkerBehavior::HandleTaskDeliverWeapon(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntity* target = BuilderLinked(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON);
    if (target == nullptr) return;
    if (const CBuilding* building = CEntity::CastEntityToBuilding(target)) {
        WalkTo(building->GetEntrancePosition());
    } else if (s_BuilderLeaveTL.GetID() != 0) {
        entity->SetTaskList(s_BuilderLeaveTL.GetID(), true, true);
    }
}

void CWorkerBehavior::HandleTaskPushDeliverWeaponOnTaskHistory(CTaskArgs& /*task*/) {
    AddHistoryEntry(kBuilderTaskTypeConstruct, 0);
}

void CWorkerBehavior::HandleTaskConstructDefenseWeapon(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTargetType*>(&task);
    if (entity == nullptr || arguments == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON);
    // Noted before the old entity is deleted, since the link may vanish with it. It decides below
    // whether the worker has to wait for the new weapon.
    const bool hadSlotEntity = entity->ObservesEntityOfType(ATTACHMENT_WORKER_SLOT_CONSTRUCTION);
    if (CEntity* old = BuilderLinked(*entity, ATTACHMENT_WORKER_SLOT_CONSTRUCTION)) old->Delete(false);
    // The task's argument is a link type, not an entity: the target is whichever building the
    // worker is linked to by that type.
    CBuilding* target = BuilderLinkedBuilding(*entity, static_cast<int32_t>(arguments->TargetType));
    if (target == nullptr) return;
    CEventWeaponSlot install(kBuilderEventInstallWeapon, ConstructionSlotIdx);
    target->HandleEvent(install);
    entity->DetachEntity(ATTACHMENT_WORKER_WEAPONSLOT, target->GetID(), false);
    if (!hadSlotEntity) return;
    CEventWeaponSlotGetInt query(kBuilderEventWeaponOfSlot, ConstructionSlotIdx);
    // The answer comes back inside the event. The slot is asked after the installation, so it
    // names the weapon now in the slot; 0 means there is none.
    target->HandleEvent(query);
    CEntity* weapon = query.Value != 0 ? GetEntityIfValid(static_cast<uint32_t>(query.Value)) : nullptr;
    if (weapon == nullptr) return;
    CEventValueInt building(kBuilderEventWeaponUnderConstruction, 1);
    weapon->HandleEvent(building);
    // The link must be in place before the state begins, because HandleStateWeaponSlot finds the
    // weapon through it and ends at once without it.
    entity->AttachEntity(ATTACHMENT_WORKER_SLOT_CONSTRUCTION, weapon->GetID(), 0, 0);
    entity->SetCurrentTaskState(kStateWeaponSlot);
}

int32_t CWorkerBehavior::HandleStateWeaponSlot(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return -2;
    // The bare ID is kept so that the link can be removed below even when the weapon no longer
    // exists. A weapon that has gone ends the wait just like a finished one.
    const uint32_t weaponId = entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_SLOT_CONSTRUCTION);
    if (weaponId == 0) return -2;
    if (CEntity* weapon = GetEntityIfValid(weaponId)) {
        CEventGetValueBool busy(kBuilderEventIsWeaponBeingBuilt);
        weapon->HandleEvent(busy);
        if (busy.Result) return -1;
    }
    entity->DetachEntity(ATTACHMENT_WORKER_SLOT_CONSTRUCTION, weaponId, false);
    return -2;
}

}  // namespace EGL
