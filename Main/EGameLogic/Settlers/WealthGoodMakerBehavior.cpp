/*
 * Sends a worker with a finished good from his workplace's out-stock to a house of the same player
 * and installs it there. The start-work task picks the house and takes the good, StartInstalling
 * links settler and house and sets the install list, the install task uses the good up, and the
 * installing state waits and then supplies the house. The delivery link is the shared state: it
 * reserves the house against other makers and tells the later steps which house is meant. When the
 * link breaks or the house stops qualifying, ReturnOrRetry looks for another house or has the good
 * brought back.
 */
#include "EGameLogic/Settlers/WealthGoodMakerBehavior.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CWealthGoodMakerBehaviorProperties, EGL::CWealthGoodMakerBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CWealthGoodMakerBehavior, EGL::CWealthGoodMakerBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kMakerOptional = Tw::SerializationFlagOptional;
constexpr const char* kMakerInitCaller =
    "void __thiscall EGL::CWealthGoodMakerBehavior::InitFromProperties(const class EGL::CBehaviorProps *)";
// At most this many houses are weighed by their walking distance.
constexpr size_t kMaxCandidates = 128;
// Stored milliseconds of one turn.
constexpr int64_t kStoredMillisecondsPerTurn = 100;
CStaticEntityCategoryID s_MakerCityBuilding("CityBuilding");
CStaticTaskListID s_MakerGoToWorkBuildingTL("TL_WORKER_GO_TO_WORK_BUILDING");
CStaticGoodTypeID s_MakerGems("G_Gems");

}  // namespace

// ---- props ------------------------------------------------------------------------------------------

void CWealthGoodMakerBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWealthGoodMakerBehaviorProperties;
        Tw::InitMemberDescBaseClass<P, CProcessorBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchRadius), "SearchRadius", kMakerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, InstallWealthGoodTL), kTaskListsIDManagerKey,
                                   "InstallWealthGoodTL", kMakerOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ReturnWealthGoodTL), kTaskListsIDManagerKey,
                                   "ReturnWealthGoodTL", kMakerOptional);
    });
    table.Serialize(serializer, this);
    (void)version;
    if (serializer->IsReading()) {
        // The negated comparison catches a NaN as well as a negative radius; both become 0.
        if (!(SearchRadius >= 0.0f)) SearchRadius = 0.0f;
        // Milliseconds, ten turns a second; a file without the member
        // keeps the default.
        int32_t stored = INT32_MIN;
        serializer->SerializeInt32(stored, "InstallationWaitTime", kMakerOptional);
        if (stored != INT32_MIN) {
            // Widened to 64 bits before the multiplication. A stored 2000 gives 2000 * 10 / 1000 =
            // 20 turns, and 2050 also gives 20, since the remainder is cut.
            const int64_t turns = int64_t{stored} * 10 / 1000;
            InstallationWaitTime = turns > 0 ? static_cast<int32_t>(std::min<int64_t>(turns, INT32_MAX / 2)) : 0;
        }
    } else {
        // A hundred milliseconds a turn, so that the time reads back the
        // same (whole seconds would lose the turns below ten).
        int32_t stored = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{InstallationWaitTime} * kStoredMillisecondsPerTurn, 0, INT32_MAX));
        serializer->SerializeInt32(stored, "InstallationWaitTime", kMakerOptional);
    }
}

// ---- life cycle ------------------------------------------------------------------------------------

void CWealthGoodMakerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = CWealthGoodMakerBehavior;
        Tw::InitMemberDescBaseClass<M, CProcessorBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, LastTurnSearchedForEligableBuilding),
                                "LastTurnSearchedForEligableBuilding", kMakerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, InstallationCompleteTurn), "InstallationCompleteTurn",
                                kMakerOptional);
    });
    table.Serialize(serializer, this);
}

// Binds the delivery steps to the settler. The start-work task gets this class's own handler,
// which passes the call on to the processor's when no finished good is in stock.
void CWealthGoodMakerBehavior::AttachToEntity(uint32_t entityId) {
    CProcessorBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using M = CWealthGoodMakerBehavior;
    entity->AddEventHandler(kEventBuildingLost, NewHandler<Tw::CEvent>(this, &M::HandleEventBuildingLost));
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &M::HandleEventSecond));
    entity->AddTaskHandler(TASK_START_WORK_IF_SOMETHING_TODO, NewHandler<CTaskArgs>(this, &M::HandleTaskStartWork));
    entity->AddTaskHandler(TASK_INSTALL_WEALTH_GOOD, NewHandler<CTaskArgs>(this, &M::HandleTaskInstall));
    entity->AddTaskHandler(TASK_RETURN_WEALTH_GOOD, NewHandler<CTaskArgs>(this, &M::HandleTaskReturn));
    entity->SetStateHandler(kStateInstalling, new TStateHandler<M>(this, &M::HandleStateInstalling));
}

// Accepts props of this class that name both the install and the return list. With others the
// entity is deleted, so both callers make this their last step and do not touch the settler
// afterwards.
bool CWealthGoodMakerBehavior::CheckMakerProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const auto* maker = dynamic_cast<const CWealthGoodMakerBehaviorProperties*>(props);
    if (maker != nullptr && maker->InstallWealthGoodTL != 0 && maker->ReturnWealthGoodTL != 0) return true;
    entity->Delete(false);
    return false;
}

void CWealthGoodMakerBehavior::InitFromProperties(CBehaviorProps* props) {
    CProcessorBehavior::InitFromProperties(props);
    // A random start below ten spreads the first searches of makers created in the first turns of
    // a game: with 4 here, MaySearch refuses turns 5 to 33 and allows turn 34. Later in a game the
    // value has no effect.
    LastTurnSearchedForEligableBuilding = static_cast<int32_t>(GetLogicRandom16(kMakerInitCaller).Step() % 10);
    CheckMakerProps(props);
}

// Draws no new search turn, unlike InitFromProperties, so a loaded one is kept.
void CWealthGoodMakerBehavior::InitAfterLoad(CBehaviorProps* props) {
    CProcessorBehavior::InitAfterLoad(props);
    CheckMakerProps(props);
}

const CWealthGoodMakerBehaviorProperties* CWealthGoodMakerBehavior::GetMakerProps() const {
    return dynamic_cast<const CWealthGoodMakerBehaviorProperties*>(GetProps());
}

// Drops the delivery link and the installing link, whichever exist. IsEligible counts delivery
// links on the house, so one left behind would keep the house closed to other makers.
void CWealthGoodMakerBehavior::DetachTargets() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    for (int32_t type : {ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING, ATTACHMENT_WEALTH_GOOD_MAKER_INSTALLING_WEALTH_GOOD}) {
        const uint32_t building = entity->GetAttachedEntityOfType(type);
        if (building != 0) entity->DetachEntity(type, building, false);
    }
}

void CWealthGoodMakerBehavior::ResetActivity() {
    DetachTargets();
    CProcessorBehavior::ResetActivity();
}

// ---- the search ----------------------------------------------------------------------------------------

CGoodAmount CWealthGoodMakerBehavior::GetProduct() const {
    const CBuilding* workplace = GetWorkplace();
    return workplace != nullptr ? workplace->GetProducedGood() : CGoodAmount();
}

// Passes again within the recorded turn, because HasOtherWork and the start-work task may both ask
// in one turn. After a search on turn 100, turns 101 to 129 are refused and 130 is allowed and
// recorded. Asking sets the mark, whether or not a house is then found.
bool CWealthGoodMakerBehavior::MaySearch(int32_t turn) {
    if (turn == LastTurnSearchedForEligableBuilding) return true;
    if (int64_t{turn} < int64_t{LastTurnSearchedForEligableBuilding} + kSearchInterval) return false;
    LastTurnSearchedForEligableBuilding = turn;
    return true;
}

bool CWealthGoodMakerBehavior::IsGoodInStock() const {
    const CBuilding* workplace = GetWorkplace();
    const CStockBehavior* stock = workplace != nullptr ? GetOutStockBehavior(*workplace) : nullptr;
    const CGoodAmount product = GetProduct();
    return stock != nullptr && product.GoodType != 0 && stock->HasAvailableAmount(product);
}

// Used to choose a house and again during the delivery, by the install task and the per-second
// event, so it has to hold for a house this settler is already linked to.
bool CWealthGoodMakerBehavior::IsEligible(CEntity* entity) const {
    CUpgradableBuilding* building = CastEntityToUpgradableBuilding(entity);
    if (building == nullptr || building->IsRemoved() || building->GetFireSize() > 0.0f ||
        building->Health != building->GetMaxHealth()) {
        return false;
    }
    const CBuildingInhabitantAspect* inhabitants = building->GetInhabitantAspect();
    if (inhabitants == nullptr || !inhabitants->IsNeedActive(CBuildingInhabitantAspect::NeedWealth) ||
        inhabitants->HasWealthGood(GetProduct().GoodType)) {
        return false;
    }
    // One link is accepted if it is this settler's own; otherwise his house would turn ineligible
    // as soon as StartInstalling linked him to it. Another maker's link, or a second one, closes
    // the house.
    const uint32_t makers = building->ObserverEntities.Count(ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING);
    if (makers == 0) return true;
    return makers == 1 && building->ObserverEntities.GetLast(ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING) == EntityID;
}

uint32_t CWealthGoodMakerBehavior::FindBuilding() const {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    IPlayersForEntities* players = GetEntityServices().Players;
    CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || workplace == nullptr || players == nullptr || manager == nullptr) return 0;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    // Distances below run from the workplace's entrance, not from where the settler stands, so a
    // settler in another sector than his workplace gets no house.
    if (entity->GetPlayerSector(sectorType, size) != workplace->GetPlayerSector(sectorType, size)) return 0;
    CWalkDistanceToApproachPositionLess distance(entity->PlayerID, sectorType, workplace->GetEntrancePosition(),
                                                 FLT_MAX, 1);
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    size_t weighed = 0;
    for (const uint32_t type : manager->GetEntityTypesOfCategory(s_MakerCityBuilding.GetID())) {
        const std::vector<uint32_t>* ids = players->GetEntitiesOfType(entity->PlayerID, type);
        if (ids == nullptr) continue;
        for (const uint32_t id : *ids) {
            CEntity* candidate = GetEntityIfValid(id);
            if (candidate == nullptr || !IsEligible(candidate)) continue;
            // The limit counts eligible houses, not those looked at. Meeting the 129th ends the
            // search with the best of the first 128, even if a nearer one comes later in the
            // lists.
            if (weighed++ >= kMaxCandidates) return best;
            const float walk = distance.GetDistance(candidate);
            // Of two equally near houses the first one listed wins, and a distance of FLT_MAX is
            // never chosen.
            if (walk < bestDistance) {
                bestDistance = walk;
                best = id;
            }
        }
    }
    return best;
}

// The order of the tests matters: MaySearch records the turn as searched, so asking it first would
// use up the 30 turns while the stock is empty. FindBuilding, which goes through the player's
// houses, comes last.
bool CWealthGoodMakerBehavior::HasOtherWork() {
    const CBuilding* workplace = GetWorkplace();
    return workplace != nullptr && workplace->GetWorkerCount() < 2 && IsGoodInStock() &&
           MaySearch(GetLogicTurn()) && FindBuilding() != 0;
}

// ---- delivering --------------------------------------------------------------------------------------

void CWealthGoodMakerBehavior::StartInstalling(uint32_t buildingId) {
    CEntity* entity = GetEntity();
    CEntity* building = GetEntityIfValid(buildingId);
    if (entity == nullptr) return;
    if (building == nullptr) {
        // The chosen house is gone, so the good in the hand is given up.
        ClearCarriedGood(kRightHand, false);
        ReturnToFramework();
        return;
    }
    const CGoodAmount product = GetProduct();
    if (CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) {
        STaskHistoryEntry entry;
        entry.TaskType = kTaskTypeDeliveringWealthGood;
        entry.DestinationEntityType = building->EntityType;
        entry.GoodType = product.GoodType;
        entry.Amount = static_cast<int32_t>(product.Amount);
        history->AddEntry(entry, false);
    }
    // Set before the install list, because HandleTaskInstall finds its house through this link.
    // The link also reserves the house in IsEligible, and the event number passed here is the one
    // bound to HandleEventBuildingLost.
    entity->AttachEntity(ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING, buildingId, 0, static_cast<int32_t>(kEventBuildingLost));
    if (const CWealthGoodMakerBehaviorProperties* props = GetMakerProps()) {
        entity->SetTaskList(props->InstallWealthGoodTL, true, true);
    }
}

// Puts delivery before production: a house is looked for when a finished good is in stock,
// otherwise the processor's own work goes on. A settler away from the workplace needs two passes:
// the first sends him there, a later one takes the good and sets off.
void CWealthGoodMakerBehavior::HandleTaskStartWork(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr) return;
    CTaskHistory* history = entity->GetBehavior<CTaskHistory>();
    if (workplace->IsBuildingStopped()) {
        if (history != nullptr) history->UpcomingIdleReason = kIdleReasonBuildingStopped;
        return;
    }
    if (!IsGoodInStock()) {
        HandleTaskStartWorkIfSomethingToDo(task);
        return;
    }
    if (!MaySearch(GetLogicTurn())) return;
    const uint32_t building = FindBuilding();
    if (building == 0) {
        if (history != nullptr) history->UpcomingIdleReason = kIdleReasonNoHouse;
        return;
    }
    const C2DVector entrance = workplace->GetEntrancePosition();
    const float tolerance = GetNearWorkplaceDistance();
    if (std::fabs(entity->Position.X - entrance.X) <= tolerance &&
        std::fabs(entity->Position.Y - entrance.Y) <= tolerance) {
        CStockBehavior* stock = GetOutStockBehavior(*workplace);
        const CGoodAmount product = GetProduct();
        // Stock first, then hand: if the removal fails, nothing has been put in the hand.
        if (stock == nullptr || !stock->RemoveGood(product, false)) return;
        SetCarriedGood(product, kRightHand);
        StartInstalling(building);
        return;
    }
    // Gives back the interval MaySearch has just used, so that the search can run again on
    // arrival. A mark of 200 becomes 170, and turn 200 or later passes. The house found above is
    // not remembered; it is chosen anew at the workplace.
    LastTurnSearchedForEligableBuilding -= kSearchInterval;
    const auto* props = dynamic_cast<const CWorkerBehaviorProps*>(GetProps());
    const uint32_t list = props != nullptr && props->GoToWorkplaceTL != 0 ? props->GoToWorkplaceTL
                                                                           : s_MakerGoToWorkBuildingTL.GetID();
    entity->SetTaskList(list, true, true);
}

// Uses up one piece of the product, from the hand or from the carried stack, credits its worth to
// the workplace and starts the wait. The house is supplied later, in HandleStateInstalling.
void CWealthGoodMakerBehavior::HandleTaskInstall(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr) return;
    if (workplace == nullptr) {
        ReturnToFramework();
        return;
    }
    const CGoodAmount product = GetProduct();
    const CGoodAmount one(product.GoodType, 1);
    if (GetCarriedGood(kRightHand) == one) {
        ClearCarriedGood(kRightHand, false);
    } else {
        bool found = false;
        for (uint32_t i = 0; i < GetCarriedStackCount(kRightHand) && !found; ++i) {
            if (GetCarriedStackItem(i, kRightHand) == one) {
                RemoveCarriedStackItem(i, kRightHand);
                found = true;
            }
        }
        if (!found) {
            ReturnToFramework();
            return;
        }
    }
    if (const CGoodsProps* goods = GetLogicPointers().GoodsProps; goods != nullptr && product.GoodType != 0) {
        // A negative worth counts as 0 and a fraction is cut, so 12.7 adds 12. The clamp precedes
        // the cast because converting a float of -1 or below to unsigned is undefined.
        workplace->AddEarnedGold(static_cast<uint32_t>(std::max(goods->GetGoodProps(product.GoodType).Worth, 0.0f)));
    }
    CEntity* building = GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING));
    if (building == nullptr) return;
    if (!IsEligible(building)) {
        ReturnToFramework();
        return;
    }
    const CWealthGoodMakerBehaviorProperties* props = GetMakerProps();
    const int32_t wait = props != nullptr ? props->InstallationWaitTime : 0;
    // A start on turn 500 with 20 turns gives 520. The state still waits on turn 520, so the good
    // is installed on 521 at the earliest. The sum is capped at INT32_MAX instead of wrapping.
    InstallationCompleteTurn = static_cast<int32_t>(std::min<int64_t>(int64_t{GetLogicTurn()} + wait, INT32_MAX));
    entity->AttachEntity(ATTACHMENT_WEALTH_GOOD_MAKER_INSTALLING_WEALTH_GOOD, building->GetID(), 0, 0);
    entity->SetCurrentTaskState(kStateInstalling);
}

// Returns -1 while the time still runs and -2 once there is nothing left to wait for, whether or
// not a house could be supplied.
int32_t CWealthGoodMakerBehavior::HandleStateInstalling(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return -2;
    if (GetLogicTurn() <= InstallationCompleteTurn) return -1;
    const CGoodAmount product = GetProduct();
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const uint32_t target = entity->GetAttachedEntityOfType(ATTACHMENT_WEALTH_GOOD_MAKER_INSTALLING_WEALTH_GOOD);
    CUpgradableBuilding* building = CastEntityToUpgradableBuilding(GetEntityIfValid(target));
    if (goods != nullptr && product.GoodType != 0 && building != nullptr) {
        // The links go before the house gets the good. From then on IsEligible rejects it as
        // holding this kind, and a delivery link still in place would make HandleEventSecond treat
        // the finished delivery as a failed one.
        DetachTargets();
        if (CBuildingInhabitantAspect* inhabitants = building->GetInhabitantAspect()) {
            inhabitants->AddWealthGoodState(product.GoodType, goods->GetGoodProps(product.GoodType).Value);
        }
    }
    return -2;
}

// Catches changes to the house itself, such as fire, damage or a wealth need that is no longer
// active. Settlers without a delivery link are passed over.
void CWealthGoodMakerBehavior::HandleEventSecond(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t target = entity->GetAttachedEntityOfType(ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING);
    if (target != 0 && !IsEligible(GetEntityIfValid(target))) ReturnOrRetry();
}

void CWealthGoodMakerBehavior::HandleEventBuildingLost(Tw::CEvent& /*event*/) { ReturnOrRetry(); }

// Ends the current delivery in one of three ways: on to another house, back with the return list,
// or straight to the framework. The old links go first so that StartInstalling can link a new
// house.
void CWealthGoodMakerBehavior::ReturnOrRetry() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachTargets();
    RestoreCarriedGood(kRightHand);
    const CGoodAmount product = GetProduct();
    const bool inside = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0;
    // To go on, the settler must be outside with exactly one piece of the product. This search
    // does not ask MaySearch, so the 30-turn interval does not hold him up.
    if (!inside && product.GoodType != 0 && GetCarriedGood(kRightHand) == CGoodAmount(product.GoodType, 1)) {
        const uint32_t building = FindBuilding();
        if (building != 0) {
            StartInstalling(building);
        } else if (const CWealthGoodMakerBehaviorProperties* props = GetMakerProps()) {
            // Forced: the install list it replaces is of the same rank, and
            // left running it would use the good up at no building.
            entity->SetTaskList(props->ReturnWealthGoodTL, true, true);
        }
        return;
    }
    // Still in his workshop, the good goes back on its shelf.
    const CBuilding* workplace = GetWorkplace();
    if (workplace != nullptr && entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) ==
                                    workplace->GetID() &&
        product.GoodType != 0 && GetCarriedGood(kRightHand).GoodType == product.GoodType) {
        PutBackCarriedGood();
    }
    // Also covers the cases where nothing was put back, such as standing inside another building;
    // the good is then lost.
    ClearCarriedGood(kRightHand, false);
    ReturnToFramework();
}

// The hand is emptied in either case, so when the out-stock has no room the good is gone.
void CWealthGoodMakerBehavior::PutBackCarriedGood() {
    CBuilding* workplace = GetWorkplace();
    CStockBehavior* stock = workplace != nullptr ? GetOutStockBehavior(*workplace) : nullptr;
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    if (stock != nullptr && carried.GoodType != 0 && HasOutStockRoom()) stock->AddGood(carried, true, false, false);
    ClearCarriedGood(kRightHand, false);
}

void CWealthGoodMakerBehavior::HandleTaskReturn(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Sent before the good is put back, while PutBackCarriedGood has not yet emptied the hand.
    Tw::CEvent dropped(kEventDroppedEverything);
    entity->HandleEvent(dropped);
    PutBackCarriedGood();
}

}  // namespace EGL
