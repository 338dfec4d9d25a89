// The civil settler's answers to building alarms: the search for an alarm
// building, the reservation of the alarm good at a provider, the walk to
// the building and the use of the goods there (a fire shrinks, a building is
// repaired at once or over time).

#include <algorithm>
#include <cmath>
#include <limits>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/ProviderStock.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {

namespace {

// These two lists are for a settler who already holds the right good: they replace the alarm's
// normal list, which starts with fetching one.
CStaticTaskListID s_AlarmExtinguishGoToAlarmTL("TL_WORKER_EXTINGUISH_FIRE_GO_TO_ALARM_BUILDING");
CStaticTaskListID s_AlarmRepairGoToAlarmTL("TL_WORKER_REPAIR_ALARM_GO_TO_ALARM_BUILDING");
CStaticEntityCategoryID s_AlarmOutpostCategory("Outpost");
CStaticGoodTypeID s_AlarmWaterGood("G_Water");

constexpr uint32_t kAlarmHistoryExtinguishFire = 19;
constexpr uint32_t kAlarmHistoryRepairAlarm = 48;
// What a state handler returns to remain in its state or to leave it.
constexpr int32_t kAlarmStayInState = -1;
constexpr int32_t kAlarmLeaveState = -2;
// The walking state of a settler's movement.
constexpr int32_t kAlarmTaskStateWalking = 4;

// The building's repair material: its own, else the logic's.
uint32_t AlarmRepairMaterialOf(const CBuilding& building) {
    const CBuildingProps* props = building.GetBuildingProps();
    const uint32_t own = props != nullptr ? props->AlarmRepairMaterial : 0;
    return own != 0 ? own : GetLogicPropertiesOrDefaults().GetRepairAlarmGood();
}

// Asks for the fire itself, not for an active alarm, so a workplace can be treated as burning
// before its alarm is raised.
bool AlarmBurns(const CBuilding& building) { return building.GetFireSize() > 0.0f && building.Health >= 1; }

// The answer limit, cut to a whole number of settlers (at least 1).
uint32_t AlarmAnswerLimit(double needed) {
    // The negated comparison also catches a value that is not a number, and the upper cap keeps
    // the cast within range.
    if (!(needed >= 1.0)) return 1;
    return needed >= 1e9 ? 1000000000u : static_cast<uint32_t>(needed);
}

// Left squared to save the root; callers compare it with a squared radius or with other squared
// sums.
float AlarmSquaredDistance(const C2DVector& a, const C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

}  // namespace

// True means that the settler was able to search, not that an alarm was found: callers must look
// at Kind and BuildingID. A wantedGood of 0 accepts any alarm; otherwise just alarms that use this
// good match.
bool CCivilUnitBehavior::FindAlarmWork(uint32_t wantedGood, SAlarmWork& result) const {
    result = SAlarmWork();
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr || IsOccupied() || IsIll()) return false;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(sectorType, size);
    if (sector == 0) return false;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    const uint32_t fireGood = rules.GetFireAlarmGood();

    CBuilding* taken = nullptr;
    // The settler's own burning workplace comes before all other alarms, with no test of distance,
    // of an active alarm or of how many already answer. It must still lie in the settler's sector
    // and need the wanted good.
    if (workplace->GetFireSize() > 0.0f && workplace->Health > 0 &&
        workplace->GetPlayerSectorFor(entity->PlayerID, sectorType, size) == sector &&
        (wantedGood == 0 || wantedGood == fireGood)) {
        taken = workplace;
        result.Kind = kAlarmFire;
        result.TaskList = rules.GetFireAlarmTL();
    } else if (IPlayersForEntities* players = GetEntityServices().Players) {
        CPlayerStatus* status = players->GetStatusOfPlayer(entity->PlayerID);
        // The loop runs over a copy, so it does not depend on the player's own list staying
        // unchanged.
        const std::vector<int32_t> alarms =
            status != nullptr ? std::vector<int32_t>(status->AlarmBuildings.begin(), status->AlarmBuildings.end())
                              : std::vector<int32_t>();
        // The first building that passes every test is taken, in the order of the list; there is
        // no search for the nearest.
        for (const int32_t id : alarms) {
            CBuilding* building = CEntity::CastEntityToBuilding(GetEntityIfValid(static_cast<uint32_t>(id)));
            if (building == nullptr || building->Health == 0 ||
                building->GetPlayerSectorFor(entity->PlayerID, sectorType, size) != sector) {
                continue;
            }
            // The settlers already attached to this building's alarm, compared below with the
            // number it can use.
            const uint32_t answering = building->ObserverEntities.Count(ATTACHMENT_WORKER_BUILDING_ALARM);
            int32_t kind = 0;
            uint32_t list = 0;
            uint32_t good = 0;
            float radius = 0.0f;
            uint32_t limit = 1;
            // Fire comes before repair when both alarms are active.
            if (building->IsAlarmActive(kAlarmFire)) {
                kind = kAlarmFire;
                list = rules.GetFireAlarmTL();
                good = fireGood;
                radius = rules.GetFireAlarmRadius();
                const int32_t perGood = rules.GetFireSizeModificationAmountPerFireAlarmGood();
                // A fire that no good shrinks takes one settler.
                if (perGood < 0) {
                    // A fire of size 25.3 with -10 per good gives 26 / 10 = 2.6, cut to 2
                    // settlers.
                    limit = AlarmAnswerLimit(std::ceil(static_cast<double>(building->GetFireSize())) / -static_cast<double>(perGood));
                }
            } else if (building->IsAlarmActive(kAlarmRepair)) {
                kind = kAlarmRepair;
                const CBuildingProps* props = building->GetBuildingProps();
                list = props != nullptr && props->AlarmRepairBuildingTL != 0 ? props->AlarmRepairBuildingTL
                                                                               : rules.GetRepairAlarmTL();
                good = AlarmRepairMaterialOf(*building);
                radius = rules.GetRepairAlarmRadius();
                const int32_t perGood = building->GetRepairAlarmGoodDamageModification();
                // With 250 health missing and 100 per good, the limit below becomes 3.
                const double missing = static_cast<double>(building->GetMaxHealth()) - building->Health;
                // A repair that no good advances takes one settler.
                if (perGood > 0) limit = AlarmAnswerLimit(std::ceil(missing / perGood));
            } else {
                continue;
            }
            if (answering >= limit || (wantedGood != 0 && wantedGood != good)) continue;
            // Outposts and special upgradable buildings are answered from anywhere in the sector.
            // The test for 0 keeps an unknown category from being asked for.
            const bool anyDistance = (s_AlarmOutpostCategory.GetID() != 0 && building->IsInCategory(s_AlarmOutpostCategory.GetID())) ||
                                     dynamic_cast<CSpecialUpgradableBuilding*>(building) != nullptr;
            // The distance is measured from the workplace, not from where the settler stands, and
            // a distance that is not a number counts as too far.
            if (!anyDistance && !(AlarmSquaredDistance(building->Position, workplace->Position) <= radius * radius)) continue;
            taken = building;
            result.Kind = kind;
            result.TaskList = list;
            break;
        }
    }
    if (taken != nullptr) {
        // A building without a usable kind or task list leaves the identifier at 0, which
        // StartAlarmWork takes as no work.
        result.BuildingID = result.Kind != 0 && result.TaskList != 0 ? taken->GetID() : 0;
        if (wantedGood != 0) {
            result.TaskList = result.Kind == kAlarmFire ? s_AlarmExtinguishGoToAlarmTL.GetID() : s_AlarmRepairGoToAlarmTL.GetID();
        }
    }
    return true;
}

// Picks the provider in the settler's sector that can spare the amount and has the lowest sum of
// squared distances to the settler and to the workplace. Null when the good is locked, the player
// has none of it or no provider fits.
CBuilding* CCivilUnitBehavior::FindGoodProvider(uint32_t providerCategory, const CGoodAmount& amount) const {
    CEntity* entity = GetEntity();
    IPlayersForEntities* players = GetEntityServices().Players;
    CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || players == nullptr || manager == nullptr || !players->PlayerExists(entity->PlayerID)) {
        return nullptr;
    }
    CPlayerStatus* status = players->GetStatusOfPlayer(entity->PlayerID);
    if (amount.GoodType == 0 || providerCategory == 0 || (status != nullptr && status->IsGoodLocked(amount.GoodType))) {
        return nullptr;
    }
    // A quick way out before the buildings are searched. Water is exempt, so a player total of 0
    // does not end the search for it.
    if (amount.GoodType != s_AlarmWaterGood.GetID() && status != nullptr && status->GetTotalGoodAmount(amount.GoodType) == 0) {
        return nullptr;
    }
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(sectorType, size);
    const CBuilding* workplace = GetWorkplace();
    // The same priority is used for the reservation in StartAlarmWork, so both ask the stock with
    // equal rank.
    const int32_t rank = GetReservationPriority(amount.GoodType);
    CBuilding* best = nullptr;
    float bestCost = std::numeric_limits<float>::infinity();
    for (const uint32_t type : manager->GetEntityTypesOfCategory(providerCategory)) {
        const std::vector<uint32_t>* ids = players->GetEntitiesOfType(entity->PlayerID, type);
        if (ids == nullptr) continue;
        for (const uint32_t id : *ids) {
            CBuilding* building = CEntity::CastEntityToBuilding(GetEntityIfValid(id));
            if (building == nullptr || building->GetPlayerSectorFor(entity->PlayerID, sectorType, size) != sector) continue;
            const IProviderStock* stock = GetProviderStock(*building);
            if (stock == nullptr || !stock->ProviderHasAvailableAmount(amount, rank)) continue;
            // A provider 300 from the settler and 400 from the workplace costs 90000 + 160000 =
            // 250000. On a tie the one found first stays.
            float cost = AlarmSquaredDistance(building->Position, entity->Position);
            if (workplace != nullptr) cost += AlarmSquaredDistance(building->Position, workplace->Position);
            // The first candidate is taken whatever its cost, even one that does not compare as
            // less than infinity.
            if (best == nullptr || cost < bestCost) {
                best = building;
                bestCost = cost;
            }
        }
    }
    return best;
}

// Finds an alarm, attaches the settler to the building and, if his hands are empty, reserves one
// unit of the good. Returns the task list for the caller to start, or 0. Starting the list is left
// to the caller.
uint32_t CCivilUnitBehavior::StartAlarmWork() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    // The old link must go before the search: a settler still attached would be counted among
    // those answering, and could fill the last place at the very building he works for.
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_ALARM);
    RestoreCarriedGood(kLeftHand);
    RestoreCarriedGood(kRightHand);
    const auto carries = [&](uint32_t hand) {
        return Hands[hand].Current.GoodType != 0 && Hands[hand].Current.Amount != 0;
    };
    SAlarmWork work;
    const bool emptyHands = !carries(kLeftHand) && !carries(kRightHand);
    if (!emptyHands) {
        // The left hand is tried first. The BuildingID test is needed because FindAlarmWork also
        // returns true when it found nothing.
        bool found = carries(kLeftHand) && FindAlarmWork(Hands[kLeftHand].Current.GoodType, work) && work.BuildingID != 0;
        if (!found) found = carries(kRightHand) && FindAlarmWork(Hands[kRightHand].Current.GoodType, work) && work.BuildingID != 0;
        if (!found) {
            // No alarm needs what he carries, so the goods go back and this attempt ends without
            // work.
            ReturnCarriedGoods(kLeftHand);
            ReturnCarriedGoods(kRightHand);
            return 0;
        }
    } else if (!FindAlarmWork(0, work)) {
        return 0;
    }
    CBuilding* building = CEntity::CastEntityToBuilding(GetEntityIfValid(work.BuildingID));
    if (work.Kind == 0 || building == nullptr || work.TaskList == 0) return 0;
    // From here on the settler takes one of the building's answer places. The attachment also
    // carries the event that asks him to check again.
    entity->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, work.BuildingID, 0, static_cast<int32_t>(kEventAlarmRecheck));
    uint32_t taskList = work.TaskList;
    if (emptyHands) {
        ForgetProvider();
        const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
        CGoodAmount good;
        uint32_t category = 0;
        if (work.Kind == kAlarmFire) {
            good = CGoodAmount(rules.GetFireAlarmGood(), 1);
            category = rules.GetFireAlarmGoodProviderCategory();
            taskList = rules.GetFireAlarmTL();
        } else {
            taskList = rules.GetRepairAlarmTL();
            const CBuildingProps* props = building->GetBuildingProps();
            // The building's own material and provider count only as a pair; if either is 0, both
            // come from the logic's rules.
            if (props != nullptr && props->AlarmRepairMaterial != 0 && props->AlarmRepairProvider != 0) {
                good = CGoodAmount(props->AlarmRepairMaterial, 1);
                category = props->AlarmRepairProvider;
            } else {
                good = CGoodAmount(rules.GetRepairAlarmGood(), 1);
                category = rules.GetRepairAlarmGoodProviderCategory();
            }
        }
        CBuilding* provider = FindGoodProvider(category, good);
        IProviderStock* stock = provider != nullptr ? GetProviderStock(*provider) : nullptr;
        const int32_t rank = GetReservationPriority(good.GoodType);
        // The provider was just found able to spare the good, but only a successful reservation
        // counts.
        if (stock == nullptr ||
            !stock->ProviderReserve(static_cast<uint32_t>(EntityID), good, rank, kEventReservationCancelled)) {
            // Takes the attachment back, so that a settler without a good does not hold an answer
            // place.
            if ((entity = GetEntity()) != nullptr) DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_ALARM);
            return 0;
        }
        // Stored only once the reservation holds, because AlarmRecheck uses these fields to give
        // it back.
        ReservationPriority = rank;
        ResourceProviderEntityID = provider->GetID();
        SearchingResource = good;
    }
    AddHistoryEntry(work.Kind == kAlarmRepair ? kAlarmHistoryRepairAlarm : kAlarmHistoryExtinguishFire, 0, 0, 0, false);
    return taskList;
}

// Drops the current alarm and its reservation and starts over: either a new alarm is found or the
// settler returns to his normal work.
void CCivilUnitBehavior::AlarmRecheck() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_ALARM);
    // Inside a building just the link is dropped; the reservation stays and no new search begins
    // here.
    if (IsInsideBuilding()) return;
    if (ResourceProviderEntityID != 0) {
        if (IProviderStock* stock = GetProviderOutStock()) {
            // Must come before ForgetProvider, while the provider and the reserved good are still
            // known.
            stock->ProviderRemoveReservation(static_cast<uint32_t>(EntityID), SearchingResource);
        }
        ForgetProvider();
    }
    const uint32_t taskList = StartAlarmWork();
    // The entity is fetched again after StartAlarmWork, which calls into buildings and stocks.
    if ((entity = GetEntity()) == nullptr) return;
    if (taskList != 0) {
        entity->SetTaskList(taskList, true, false);
    } else {
        ReturnToFramework();
    }
}

// ---- tasks -------------------------------------------------------------------------------------

void CCivilUnitBehavior::HandleTaskCheckForAlarm(CTaskArgs& /*task*/) {
    // When nothing is found the settler simply goes on with the list he has.
    const uint32_t taskList = StartAlarmWork();
    if (CEntity* entity = GetEntity(); entity != nullptr && taskList != 0) entity->SetTaskList(taskList, true, true);
}

void CCivilUnitBehavior::HandleTaskCheckForAlarmAtWorkplace(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    // Looks at the fire itself, so the workplace is answered even if its alarm is not active.
    if (entity == nullptr || workplace == nullptr || !AlarmBurns(*workplace)) return;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    if (workplace->GetPlayerSectorFor(entity->PlayerID, sectorType, size) != entity->GetPlayerSector(sectorType, size)) {
        return;
    }
    uint32_t taskList = StartAlarmWork();
    // The first attempt can fail because of the goods in hand. With both hands cleared, the second
    // one runs as for an empty-handed settler and can reserve the fire good.
    if (taskList == 0) {
        ClearCarriedGood(kLeftHand, true);
        ClearCarriedGood(kRightHand, true);
        taskList = StartAlarmWork();
    }
    if ((entity = GetEntity()) != nullptr && taskList != 0) entity->SetTaskList(taskList, true, false);
}

void CCivilUnitBehavior::HandleTaskGoToAlarmBuilding(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* building = GetAlarmBuilding();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    if (entity == nullptr || building == nullptr || moving == nullptr) {
        AlarmRecheck();
        return;
    }
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(sectorType, size);
    // The building can have become unreachable since the alarm was chosen, so the sectors are
    // compared again before the walk.
    if (sector == 0 || building->GetPlayerSectorFor(entity->PlayerID, sectorType, size) != sector) {
        AlarmRecheck();
        return;
    }
    // A free square within two squares beyond the footprint, else the
    // building's approach position.
    const float radius = (std::ceil(building->GetFootprintInnerRadius() / 100.0f) + 2.0f) * 100.0f;
    C2DVector target;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // With an inner radius of 450 the search reaches (5 + 2) * 100 = 700 from the building's
    // centre.
    if (landscape == nullptr ||
        !landscape->FindNearestFreePosition(building->Position, entity->PlayerID, sectorType, size, radius, target)) {
        target = building->GetApproachPositionForPlayer(entity->PlayerID, sectorType, size);
    }
    moving->MoveToPosition(target, 0, kAlarmTaskStateWalking);
    // A failed walk then asks for another alarm check instead of leaving the settler with a target
    // he cannot reach.
    moving->MovementClientMoveFailedEventType = static_cast<int32_t>(kEventAlarmRecheck);
}

void CCivilUnitBehavior::HandleTaskModifyAlarmBuilding(CTaskArgs& /*task*/) {
    CBuilding* building = GetAlarmBuilding();
    if (building == nullptr) {
        AlarmRecheck();
        return;
    }
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    // Decided once for both hands. If the first load puts the fire out, the size test in the loop
    // skips the second, which stays in hand.
    const bool fire = (building == GetWorkplace() && AlarmBurns(*building)) || building->IsAlarmActive(kAlarmFire);
    // A load that counts leaves the hand before the building takes it: an
    // alarm that ends with it calls its settlers back at once, and the
    // re-check would return a good still in hand to its provider although
    // it was used.
    for (const uint32_t hand : {kRightHand, kLeftHand}) {
        const CGoodAmount load = Hands[hand].Current;
        if (fire) {
            if (load.GoodType != rules.GetFireAlarmGood() || load.Amount == 0 || building->GetFireSize() <= 0.0f) continue;
            Hands[hand].Current = CGoodAmount();
            // With -10 per good, a load of 2 changes the fire by -20.
            const double change = static_cast<double>(rules.GetFireSizeModificationAmountPerFireAlarmGood()) * load.Amount;
            building->UpdateFire(static_cast<float>(change));
        } else if (building->IsAlarmActive(kAlarmRepair)) {
            // A wrong good, or a building at full health, leaves the load in the hand for the
            // check after the loop.
            if (load.GoodType != AlarmRepairMaterialOf(*building) || load.Amount == 0 ||
                building->Health >= building->GetMaxHealth()) {
                continue;
            }
            Hands[hand].Current = CGoodAmount();
            // Multiplied in 64 bits so that a large load cannot overflow; the clamp then keeps the
            // repair from being negative or beyond the 32-bit range.
            const int64_t amount = static_cast<int64_t>(load.Amount) * building->GetRepairAlarmGoodDamageModification();
            building->Repair(static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX)));
        }
        // The building's reaction can reach back to this settler, so he is checked before the
        // other hand is used.
        if (GetEntity() == nullptr) return;
    }
    // Anything left over sends him to look for another alarm that needs it, or to return it.
    if (IsCarryingGood(kLeftHand, false) || IsCarryingGood(kRightHand, false)) AlarmRecheck();
}

// Turns the carried goods into progress to be worked off over time, where
// HandleTaskModifyAlarmBuilding repairs at once. HandleStateRepairAlarmProgress later uses the
// three fields set here.
void CCivilUnitBehavior::HandleTaskBeginRepairAlarmProgress(CTaskArgs& /*task*/) {
    CBuilding* building = GetAlarmBuilding();
    if (building == nullptr) {
        AlarmRecheck();
        return;
    }
    // A burning building gets no repair progress, and the goods stay in hand.
    if ((building == GetWorkplace() && AlarmBurns(*building)) || building->IsAlarmActive(kAlarmFire) ||
        !building->IsAlarmActive(kAlarmRepair)) {
        return;
    }
    RepairAlarmRemainingProgress = 0.0f;
    for (const uint32_t hand : {kRightHand, kLeftHand}) {
        const CGoodAmount& load = Hands[hand].Current;
        if (load.GoodType != AlarmRepairMaterialOf(*building) || load.Amount == 0 ||
            building->Health >= building->GetMaxHealth()) {
            continue;
        }
        // Both hands add to one remainder: with 100 per good, one good in each hand gives 200.
        RepairAlarmRemainingProgress += static_cast<float>(building->GetRepairAlarmGoodDamageModification());
        RepairAlarmProgressPerTurn = building->GetDamageModificationPerTurn();
        RepairAlarmProgressFraction = 0.0f;
        // load refers to this slot, so it is emptied last.
        Hands[hand].Current = CGoodAmount();
    }
}

void CCivilUnitBehavior::HandleTaskWaitForRepairAlarmProgress(CTaskArgs& /*task*/) {
    // Only switches the state; the repair itself happens in HandleStateRepairAlarmProgress.
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateRepairAlarmProgress);
}

// Moves progress from the remainder into a fraction and repairs the whole points that build up. It
// leaves the state when the building or its alarm is gone, when the building is whole or when the
// progress is used up.
int32_t CCivilUnitBehavior::HandleStateRepairAlarmProgress(int32_t budget) {
    CBuilding* building = GetAlarmBuilding();
    if (building == nullptr) return kAlarmLeaveState;
    if (!building->IsAlarmActive(kAlarmRepair)) {
        AlarmRecheck();
        return kAlarmLeaveState;
    }
    // A full turn's budget takes the per-turn value as it is; a part of a turn is scaled, so a
    // budget of 500 at 4 per turn gives 500 * 0.001 * 4 = 2.
    const float step = budget == CEntity::kTurnBudget ? RepairAlarmProgressPerTurn
                                                      : static_cast<float>(budget) * 0.001f * RepairAlarmProgressPerTurn;
    // A step that is no finite positive number makes no progress.
    const float d = std::isfinite(step) && step > 0.0f ? std::min(step, RepairAlarmRemainingProgress) : 0.0f;
    // The same amount leaves one field and enters the other, so their sum falls only when whole
    // points are taken out.
    RepairAlarmRemainingProgress -= d;
    RepairAlarmProgressFraction += d;
    int64_t n = 0;
    // A fraction of 2.75 repairs 2 points and keeps 0.75 for the next call.
    if (RepairAlarmProgressFraction >= 1.0f) {
        const float whole = std::floor(RepairAlarmProgressFraction);
        n = static_cast<int64_t>(std::min(whole, 1e9f));
        RepairAlarmProgressFraction -= whole;
    }
    const float rest = RepairAlarmProgressFraction + RepairAlarmRemainingProgress;
    // A last rest below one point is rounded up to one. With 0.7 in the fraction and 0.29
    // remaining, the sum could never reach the 1.0 needed above, and the settler would wait in
    // this state without end.
    if (rest > 0.0f && rest < 1.0f) {
        RepairAlarmProgressFraction = 0.0f;
        RepairAlarmRemainingProgress = 0.0f;
        ++n;
    }
    // No whole point yet: wait for the next call and leave the building untouched.
    if (n < 1) return kAlarmStayInState;
    building->Repair(static_cast<int32_t>(n));
    // The repair can end the alarm and with it the settler's link, so the building is looked up
    // again before its health is read.
    if ((building = GetAlarmBuilding()) == nullptr) return kAlarmLeaveState;
    // Both damage and progress must be left to go on; progress beyond full health is not used.
    if (building->Health < building->GetMaxHealth() && RepairAlarmRemainingProgress > 0.0f) return kAlarmStayInState;
    return kAlarmLeaveState;
}

}  // namespace EGL
