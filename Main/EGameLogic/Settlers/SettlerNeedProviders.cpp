// The settler need's way to its provider: finding the provider that offers
// the best good of the wanted category, reserving one unit there, walking
// there, taking the good (or carrying it home) and what happens when the
// provider is lost or the reservation cancelled.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Entities/EntityUtility.h"
#include "EGameLogic/Landscape/LandscapeRingSearch.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerNeedsBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

// Takes a settler from a need to a consumed good, with the attached provider and the reservation
// fields as shared state. Search picks a provider, attaches it and reserves one unit; the move
// tasks then walk there. TakeGood turns the reservation into a removed unit, which TryToFulfil
// consumes on the spot and TryToCarry puts in the settler's hand for FulfilFromCarried to consume
// later. ReSearch swaps provider and reservation during the walk. When the provider is lost, the
// reservation is cancelled or the taking fails, the settler gives up or is reset.
CStaticEntityTypeID s_NeedMarketSlotType("B_Marketslot");

// A provider that hands out slots answers this query; a slot is asked for
// with the settler's ID.
constexpr uint32_t kProviderHandsOutSlotsQuery = 0x20052;
constexpr uint32_t kProviderSlotRequest = 0x2004E;
// The settler's walks: to a building (with the building and a kind), to a
// position.
constexpr uint32_t kNeedGoToBuildingEvent = 0x16006;
constexpr uint32_t kNeedGoToBuildingKind = 2;
constexpr uint32_t kNeedWalkToEvent = 0x20003;
// The net event telling the player that no way leads to the castle.
constexpr uint32_t kNoPathFoundFeedback = 0x23009;
// The places near a provider (a medic, a bard): a half ring the provider
// faces, 150 wide, drawn up to 16 times; a drawn place this close to zero
// is none.
constexpr float kNeedRingAngleRange = 3.1415927f;
constexpr float kNeedRingWidth = 150.0f;
constexpr uint32_t kNeedRingAttempts = 16;
// Compared with X * X + Y * Y and not with a length, so a drawn place counts as none up to a
// distance of 0.00001 from the origin.
constexpr float kNeedZeroLengthSquared = 1e-10f;
// A provider unusable for this long is chosen again.
constexpr int32_t kBetterProviderTurns = 40;

using CProviderTaskListQuery = CEventGetValue<uint32_t, 314054739u>;
using CProviderBoolQuery = CEventGetValue<bool, 1709081367u>;

// An unknown ID or an absent manager gives an empty string and not null, because the result goes
// straight into a %s of the log formats.
const char* NeedNameOf(const Tw::CIDManager* manager, uint32_t id) {
    return manager != nullptr && manager->IsValidID(id) ? manager->GetName(id).c_str() : "";
}

const char* NeedGoodName(uint32_t good) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return NeedNameOf(goods != nullptr ? goods->GetGoodTypeIDManager() : nullptr, good);
}

// Good type 0 stands for no good and gives null, as do absent goods properties. The fulfilling
// methods turn that null into a need state of 0.
const CGoodProps* NeedGoodProps(uint32_t good) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr && good != 0 ? &goods->GetGoodProps(good) : nullptr;
}

// A provider's out-stock; a market slot's stock is one too.
CStockBehavior* NeedProviderStock(const CEntity& provider) {
    // The out-stock comes first; the market slot's behavior is looked up only when the entity has
    // none. Searching, reserving, cancelling and taking all go through here, so they agree on
    // which stock of a provider is meant.
    if (CStockBehavior* stock = GetOutStockBehavior(provider)) return stock;
    return dynamic_cast<CStockBehavior*>(provider.GetBehaviorByClass(CMarketslotBehavior::kClassId));
}

}  // namespace

// ---- valid providers ------------------------------------------------------------------------

bool CValidProvider::Test(CEntity* entity) const {
    // Null is no valid provider, so callers may pass the result of a lookup unchecked.
    if (entity == nullptr) return false;
    // An entertainment entity stands for the building it plays for.
    const uint32_t stage =
        entity->GetAttachedEntityOfType(static_cast<int32_t>(ATTACHMENT_THEATRE_ENTERTAINMENT_PROVIDER));
    // If the attached ID no longer resolves, the entity itself is tested instead.
    if (CEntity* building = stage != 0 ? CBehavior::GetEntityIfValid(stage) : nullptr) entity = building;
    const CBuilding* building = entity->CastToBuilding();
    if (building == nullptr) return true;
    // A building fails only when it burns and has no health left. Fire 0.5 with health 10 passes,
    // fire 0 with health 0 passes, fire 0.5 with health 0 fails. Entities that are not buildings
    // have passed already.
    return building->GetFireSize() == 0.0f || building->Health != 0;
}

const CValidProvider& CValidProvider::Instance() {
    static const CValidProvider instance;
    return instance;
}

// The attachment is the only record of the chosen provider, and its ID is resolved anew on each
// call. Null therefore means either that none is attached or that the attached one is no longer
// valid, and callers must check for it every time.
CEntity* CSettlerNeedBehavior::GetProvider() const {
    CEntity* entity = GetEntity();
    const uint32_t provider = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER) : 0;
    return provider != 0 ? GetEntityIfValid(provider) : nullptr;
}

// Reads the right hand, the same one TryToCarry fills and FulfilFromCarried empties. Without a
// civil unit behavior the result is a default CGoodAmount.
CGoodAmount CSettlerNeedBehavior::GetCarriedGood() const {
    const CCivilUnitBehavior* civil = GetCivilUnit();
    return civil != nullptr ? civil->GetCarriedGood(CCivilUnitBehavior::kRightHand) : CGoodAmount();
}

// ---- finding a provider -----------------------------------------------------------------------

float CSettlerNeedBehavior::GetWalkDistanceTo(const CEntity* candidate) const {
    const CEntity* entity = GetEntity();
    if (candidate == nullptr || entity == nullptr) return FLT_MAX;
    // A building is measured to its entrance, since that is where the settler has to arrive; other
    // entities are measured to their position.
    const CBuilding* building = const_cast<CEntity*>(candidate)->CastToBuilding();
    const C2DVector target = building != nullptr ? building->GetEntrancePosition() : candidate->GetPosition();
    const float distance = GetWalkDistanceService()->GetWalkDistance(
        entity->PlayerID, entity->GetPlayerSectorType(), entity->GetPosition(), target, CDistanceCompare::kUnreachable,
        entity->GetBlockSize());
    // Unreachable targets become FLT_MAX, the value FindProvider starts its best distance with. As
    // that comparison is strict, an unreachable candidate cannot displace another of equal value.
    return distance < CDistanceCompare::kUnreachable ? distance : FLT_MAX;
}

// Ranks the player's providers by the value of the good they offer and uses the walking distance
// only between equal values. Offers of 0.5 at 900, 0.8 at 2000 and 0.8 at 1500 are taken over one
// after the other, so the third wins. Both results are zeroed first and stay 0 when false is
// returned. Nothing is reserved or attached here; that is left to Search and ReSearch.
bool CSettlerNeedBehavior::FindProvider(uint32_t goodCategory, uint32_t& provider, uint32_t& good) {
    provider = 0;
    good = 0;
    const uint32_t providerCategory = GetProviderCategory();
    if (providerCategory == 0 || goodCategory == 0) return false;
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuilding();
    IPlayersForEntities* players = GetEntityServices().Players;
    CEntityManager* manager = GetEntityManager();
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    if (entity == nullptr || building == nullptr || players == nullptr || manager == nullptr || goods == nullptr ||
        !players->PlayerExists(entity->PlayerID)) {
        return false;
    }
    const int32_t player = entity->PlayerID;
    const int32_t size = entity->GetBlockSize();
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t sector = entity->GetPlayerSector(sectorType, size);
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const C2DVector entrance = building->GetEntrancePosition();
    // Settler and workplace entrance must lie in the same sector, and sector 0 counts as none. The
    // settler's own block size is used for both lookups, so the two sector numbers can be
    // compared.
    if (sector == 0 || landscape == nullptr ||
        landscape->GetPlayerSectorAt(player, sectorType, EntityWorldToSquare(entrance.X),
                                     EntityWorldToSquare(entrance.Y), size) != sector) {
        return false;
    }
    const CPlayerStatus* status = players->GetStatusOfPlayer(player);
    if (status == nullptr) return false;
    // Nothing to look for while the player holds no good of the category.
    bool held = false;
    // One held type is enough to go on. This cheap test spares the walk over all providers, with
    // its stock and distance queries, when the category is wholly absent.
    for (const uint32_t type : goods->GetGoodTypesOfCategory(goodCategory)) {
        if (status->GetTotalGoodAmount(type) != 0) {
            held = true;
            break;
        }
    }
    if (!held) return false;

    const int32_t rank = GetReservationPriority();
    const CPlayerSectorPredicate inSector(player, sectorType, sector, size);
    float bestValue = 0.0f;
    float bestDistance = FLT_MAX;
    for (const uint32_t type : manager->GetEntityTypesOfCategory(providerCategory)) {
        const std::vector<uint32_t>* ids = players->GetEntitiesOfType(player, type);
        if (ids == nullptr) continue;
        for (const uint32_t id : *ids) {
            CEntity* candidate = GetEntityIfValid(id);
            if (candidate == nullptr || !inSector.Test(candidate) || !CValidProvider::Instance().Test(candidate)) {
                continue;
            }
            const CStockBehavior* stock = NeedProviderStock(*candidate);
            if (stock == nullptr) continue;
            float value = 0.0f;
            // The reservation priority is passed as the rank, so what a stock offers can depend on
            // who asks. ReserveGood uses the same priority when it claims the unit.
            const uint32_t offered = stock->FindBestGoodOfCategory(rank, goodCategory, value);
            // Written as a negated comparison so that a value that is not a number is refused
            // along with zero and negative ones. Lower values are dropped here, which leaves the
            // else branch below with equal values only.
            if (offered == 0 || !(value > 0.0f) || value < bestValue) continue;
            // A good the player has locked is still accepted from a market slot, but from no other
            // type of provider.
            if (status->IsGoodLocked(offered) && candidate->EntityType != s_NeedMarketSlotType.GetID()) continue;
            if (value > bestValue) {
                bestValue = value;
                provider = id;
                good = offered;
                // The distance must be renewed together with the value, or later candidates of
                // equal value would be measured against the provider just displaced.
                bestDistance = GetWalkDistanceTo(candidate);
            } else {
                const float distance = GetWalkDistanceTo(candidate);
                if (distance < bestDistance) {
                    provider = id;
                    good = offered;
                    bestDistance = distance;
                }
            }
        }
    }
    return provider != 0;
}

// ---- reservations -------------------------------------------------------------------------------

void CSettlerNeedBehavior::LogReservation(const char* format, uint32_t good, const CEntity* provider) const {
    // Everything below is needed only for the log, so it is skipped when reservation logging is
    // off.
    if (!GetLogicPropertiesOrDefaults().GetLogResourceReservations()) return;
    const CEntity* entity = GetEntity();
    const CBuilding* building = GetBuilding();
    const Tw::CIDManager* types = GetEntityTypeIDManager();
    const char* workplace = building != nullptr ? NeedNameOf(types, building->EntityType) : "no workplace";
    // The provider decides how many arguments follow the format: three without one (ID, workplace,
    // good), seven with one. A format must match the case it is passed with, as the two callers'
    // formats do.
    if (provider == nullptr) {
        Tw::LogPrintf(format, entity != nullptr ? static_cast<int32_t>(entity->GetID()) : 0, workplace,
                      NeedGoodName(good));
        return;
    }
    Tw::LogPrintf(format, entity != nullptr ? static_cast<int32_t>(entity->GetID()) : 0, workplace, NeedGoodName(good),
                  static_cast<int32_t>(provider->GetID()), NeedNameOf(types, provider->EntityType), GetNeedName(),
                  const_cast<CSettlerNeedBehavior*>(this)->IsCritical() ? "critical" : "attention");
}

// Claims one unit and records it in the reservation fields, which CancelReservationAt and TakeGood
// rely on later. The old record is cleared first but not withdrawn from its stock; a caller that
// still holds a unit elsewhere must call CancelReservationAt before, as ReSearch does.
void CSettlerNeedBehavior::ReserveGood(CEntity& provider, uint32_t good) {
    ClearReservation();
    CStockBehavior* stock = NeedProviderStock(provider);
    if (stock == nullptr) return;
    LogReservation("Entity %d, working at %s, allocates good %s at entity %d (%s) for need %s (%s).\n", good,
                   &provider);
    const int32_t rank = GetReservationPriority();
    // The fields are filled only if the stock accepts, so they never name a unit the stock
    // refused. The event passed along is the one the stock is to use for a cancelled reservation.
    if (stock->AddReservation(EntityID, rank, CGoodAmount(good, 1), static_cast<int32_t>(GetReservationCancelledEvent()))) {
        ReservationEntity = provider.GetID();
        ReservationPriority = rank;
        ReservedGoodType = good;
    }
}

void CSettlerNeedBehavior::CancelReservationAt(CEntity* provider) {
    CStockBehavior* stock = provider != nullptr ? NeedProviderStock(*provider) : nullptr;
    // The type must be read before ClearReservation, since it tells the stock which unit to
    // release. With a null provider or no stock, only the settler's own record is cleared.
    if (stock != nullptr && ReservedGoodType != 0) stock->RemoveReservation(EntityID, CGoodAmount(ReservedGoodType, 1));
    ClearReservation();
}

// ---- search -------------------------------------------------------------------------------------

void CSettlerNeedBehavior::HandleTaskSearch(CTaskArgs& /*task*/) { Search(); }

// Starts the need afresh: the old provider is detached, a category is chosen by urgency, and the
// result is either a provider attached with a unit reserved or a settler who gives up. The
// inhabitants are told the turn and the outcome in both cases.
void CSettlerNeedBehavior::Search() {
    CEntity* entity = GetEntity();
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    if (entity == nullptr || props == nullptr) return;
    UseAttentionFallbackGoodCategory = false;
    DetachProvider();
    uint32_t provider = 0;
    uint32_t good = 0;
    bool found = false;
    if (IsCritical()) {
        // A critical need without a category of its own uses the attention category. The attention
        // fallback is not tried in this branch.
        MissingGoodCategory =
            props->CriticalGoodCategory != 0 ? props->CriticalGoodCategory : props->AttentionGoodCategory;
        found = FindProvider(MissingGoodCategory, provider, good);
    } else {
        MissingGoodCategory = props->AttentionGoodCategory;
        found = FindProvider(MissingGoodCategory, provider, good);
        // The fallback is tried only after the attention category found nothing, and the flag
        // stays set only if it succeeded. If both fail, MissingGoodCategory names the fallback.
        if (!found && props->AttentionFallbackGoodCategory != 0) {
            MissingGoodCategory = props->AttentionFallbackGoodCategory;
            found = FindProvider(MissingGoodCategory, provider, good);
            UseAttentionFallbackGoodCategory = found;
        }
    }
    CBuilding* building = GetBuilding();
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) {
        inhabitants->SetNeedCheckedTurn(GetNeedID(), GetLogicTurn());
        inhabitants->SetFoundNoGoodForNeed(GetNeedID(), !found);
    }
    // The ID is resolved again, and an entity that is no longer valid is treated like an
    // unsuccessful search.
    CEntity* chosen = found ? GetEntityIfValid(provider) : nullptr;
    if (chosen == nullptr) {
        if (auto* needs = entity->GetBehavior<CWorkerNeedsBehavior>()) needs->LowerFulfilledNeeds();
        // A counter below the maximum is moved to one below it before GiveUp runs, while one at
        // the maximum is left alone. With a maximum of 3, the values 0, 1 and 2 become 2, and 3
        // stays 3.
        if (TimesDisappointed < props->MaxTimesDisappointed) TimesDisappointed = props->MaxTimesDisappointed - 1;
        GiveUp(false);
        return;
    }
    // Cleared only on success; after a failure the field keeps the category that could not be
    // found.
    MissingGoodCategory = 0;
    // Starts the waiting time that ShouldLookForBetterProvider measures.
    CheckForBetterProviderTurn = GetLogicTurn();
    if (CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) {
        STaskHistoryEntry entry;
        entry.TaskType = GetProviderFoundHistoryKind();
        entry.GoodType = good;
        entry.DestinationEntityType = chosen->EntityType;
        history->AddEntry(entry, false);
    }
    entity->AttachEntity(ATTACHMENT_SETTLER_PROVIDER, provider, 0, static_cast<int32_t>(GetProviderLostEvent()));
    if (GetFetchingAttachmentType() != 0 && building != nullptr) {
        entity->AttachEntity(GetFetchingAttachmentType(), building->GetID(), 0, 0);
    }
    Fulfilling = true;
    ReserveGood(*chosen, good);
}

// True only when the attached provider is no longer valid; a better offer elsewhere is no reason.
// The 40 turns count from the last Search or ReSearch, so a choice made in turn 100 is questioned
// from turn 140 on. A settler who already carries a good, stands on a blocked square or is not
// fulfilling the need keeps his way.
bool CSettlerNeedBehavior::ShouldLookForBetterProvider() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || ReservedGoodType == 0 || GetLogicTurn() - CheckForBetterProviderTurn < kBetterProviderTurns ||
        entity->IsOnBlockedSquare() || GetCarriedGood().Amount != 0 || !Fulfilling) {
        return false;
    }
    const uint32_t linked = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER);
    if (linked == 0) return false;
    CEntity* provider = GetEntityIfValid(linked);
    return provider == nullptr || !CValidProvider::Instance().Test(provider);
}

// Changes the provider during the walk without giving up the current one first: if nothing is
// found, attachment and reservation stay as they are.
void CSettlerNeedBehavior::ReSearch() {
    CEntity* entity = GetEntity();
    const uint32_t category = GetWantedGoodCategory();
    if (entity == nullptr || category == 0) return;
    // Set before the search, so a search without success also has to wait the full time before the
    // next check.
    CheckForBetterProviderTurn = GetLogicTurn();
    uint32_t provider = 0;
    uint32_t good = 0;
    if (!FindProvider(category, provider, good)) return;
    CEntity* chosen = GetEntityIfValid(provider);
    if (chosen == nullptr) return;
    const uint32_t current = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER);
    // The same provider with the same good needs no change, which spares a fresh reservation and a
    // restarted walk.
    if (provider == current && good == ReservedGoodType) return;
    // The old unit must be released while ReservedGoodType still names it, because ReserveGood
    // overwrites that field. If the old provider is gone, only the record is cleared.
    CancelReservationAt(current != 0 ? GetEntityIfValid(current) : nullptr);
    ReserveGood(*chosen, good);
    DetachProvider();
    entity->AttachEntity(ATTACHMENT_SETTLER_PROVIDER, provider, 0, static_cast<int32_t>(GetProviderLostEvent()));
    MoveToProvider(CTaskArgsMoveReason::ReasonFetchGoodFromOutStock);
}

// ---- the walk ---------------------------------------------------------------------------------

void CSettlerNeedBehavior::HandleTaskMoveToProvider(CTaskArgsMoveReason& task) {
    MoveToProvider(static_cast<int32_t>(task.Reason));
}

void CSettlerNeedBehavior::MoveToProvider(int32_t reason) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetProvider();
    // Without a provider there is nowhere to go.
    if (entity == nullptr || provider == nullptr) return;
    auto* moving = dynamic_cast<CMovingEntity*>(entity);
    // A building is entered through its own event, with the settler told the building and reason
    // beforehand. Any other provider, such as one standing in the open, is simply a position to
    // walk to.
    if (CBuilding* building = provider->CastToBuilding()) {
        if (auto* settler = dynamic_cast<CSettler*>(entity)) settler->GoToBuilding(building->GetID(), reason);
        CEventEntityAndInteger go(kNeedGoToBuildingEvent, static_cast<int32_t>(provider->GetID()),
                                  static_cast<int32_t>(kNeedGoToBuildingKind));
        entity->HandleEvent(go);
        return;
    }
    if (moving != nullptr) moving->ClearTargetOrientation();
    CEventPosition walk(kNeedWalkToEvent, provider->GetPosition());
    entity->HandleEvent(walk);
}

// Sends the settler to a random free place around the provider instead of to the provider itself.
// False means only that settler or provider is missing; the medicine need then resets the settler.
// A walk that fails later is not reported here.
bool CSettlerNeedBehavior::WalkNearProvider(uint32_t radiusQuery, float presetRadius) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetProvider();
    if (entity == nullptr || provider == nullptr) return false;
    CEventGetValueFloat query(radiusQuery);
    // The result is preset, so a provider that does not answer the query leaves the caller's
    // radius in force. A radius of 200 gives a ring from 200 to 350.
    query.Result = presetRadius;
    provider->HandleEvent(query);
    const float radius = query.Result;
    C2DVector target(0.0f, 0.0f);
    if (const CLandscape* ground = GetLogicLandscape()) {
        const CLandscapeRingSearch ring(*ground);
        target = EntityUtility::GetRandomTorusPosition(ring, provider->GetPosition(), provider->Orientation,
                                                       kNeedRingAngleRange, radius, radius + kNeedRingWidth,
                                                       kNeedRingAttempts);
    }
    // Reached when no place was drawn and also when there is no landscape, since the target then
    // keeps its zero start value. The last resort is the provider's own position.
    if (target.X * target.X + target.Y * target.Y <= kNeedZeroLengthSquared) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        target = landscape != nullptr ? landscape->FindFreePositionNear(provider->GetPosition(), entity->GetID(), 100.0f)
                                      : provider->GetPosition();
    }
    CEventPosition walk(kNeedWalkToEvent, target);
    entity->HandleEvent(walk);
    return true;
}

void CSettlerNeedBehavior::HandleTaskMoveFailed(CTaskArgsMoveToNeedProviderFailed& task) {
    CEntity* entity = GetEntity();
    auto* moving = dynamic_cast<CMovingEntity*>(entity);
    // The task may also run after a walk that went well; only a failed movement is handled.
    if (moving == nullptr || moving->GetMovementState() != CMovingEntity::StateFailed) return;
    if (CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) {
        history->GetNewestEntry().Failure = STaskHistoryEntry::kFailureNoPath;
    }
    // Rewinds before SetTaskList replaces the task list, while the list containing the walk is
    // still the current one.
    entity->RewindToLastGoToTask();
    // A castle that cannot be reached gets a message to the player and its own task list; other
    // providers only switch the list.
    if (dynamic_cast<CCastle*>(GetProvider()) != nullptr) {
        CFeedBackEventNoPathFound feedback(kNoPathFoundFeedback, entity->PlayerID, static_cast<int32_t>(entity->GetID()));
        PostNetEvent(feedback);
        entity->SetTaskList(task.TaskListMoveToCastleFailed, true, true);
        return;
    }
    entity->SetTaskList(task.TaskListMoveFailed, true, true);
}

// ---- slots and the provider's task list ---------------------------------------------------------

void CSettlerNeedBehavior::HandleTaskGetProviderSlot(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetProvider();
    if (entity == nullptr || provider == nullptr) return;
    CProviderBoolQuery slots(kProviderHandsOutSlotsQuery);
    provider->HandleEvent(slots);
    // Providers without slots need no request, and the settler goes on unchanged.
    if (!slots.Result) return;
    CEventEntityGetBool request(kProviderSlotRequest, static_cast<int32_t>(entity->GetID()));
    provider->HandleEvent(request);
    if (auto* moving = dynamic_cast<CMovingEntity*>(entity)) moving->EndMovement(CMovingEntity::StateFailed, 0);
    // The movement has been ended in either case; only a refused slot makes the settler give up.
    if (!request.Result) GiveUp(true);
}

void CSettlerNeedBehavior::HandleTaskSwitchToProviderTaskList(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetProvider();
    if (entity == nullptr || provider == nullptr || GetProviderTaskListEvent() == 0) return;
    CProviderTaskListQuery query(GetProviderTaskListEvent());
    provider->HandleEvent(query);
    if (query.Result == 0) return;
    // The flag covers just the SetTaskList call, so that cleanup triggered by the switch can tell
    // it from an abandoned need. No return may be put between setting and clearing it.
    SkipCleanup = true;
    entity->SetTaskList(query.Result, true, true);
    SkipCleanup = false;
}

// ---- taking the good ------------------------------------------------------------------------------

bool CSettlerNeedBehavior::TakeGood(uint32_t& good, uint32_t& amount, uint32_t& providerId) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetProvider();
    if (entity == nullptr || ReservedGoodType == 0 || provider == nullptr || !CValidProvider::Instance().Test(provider)) {
        return false;
    }
    // Copied first, because CancelReservationAt clears the field and the type is still needed for
    // removing the good.
    const uint32_t reserved = ReservedGoodType;
    CStockBehavior* stock = NeedProviderStock(*provider);
    // The reservation is released before the unit is removed, so it is gone even if the removal
    // then fails.
    CancelReservationAt(provider);
    if (stock == nullptr || !stock->RemoveGoodAtRank(ReservationPriority, CGoodAmount(reserved, 1), false)) return false;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_ConsumeGood", 3,
                                                                  static_cast<int32_t>(entity->GetID()),
                                                                  static_cast<int32_t>(reserved),
                                                                  static_cast<int32_t>(provider->GetID()), false);
    }
    good = reserved;
    amount = 1;
    providerId = provider->GetID();
    return true;
}

void CSettlerNeedBehavior::ConsumeProvidedGood(CEntity* provider, uint32_t good, uint32_t amount) {
    CBuilding* source = provider != nullptr ? provider->CastToBuilding() : nullptr;
    // Goods from a provider that is not a building are booked nowhere, neither as consumption nor
    // as earnings.
    if (source == nullptr) return;
    if (CBuilding* building = GetBuilding()) building->AddConsumption(good, amount);
    const CGoodProps* props = NeedGoodProps(good);
    // Only the building that produces the good earns gold from it; one that merely stocks it gets
    // nothing. The consumption above is credited to the settler's own building instead.
    if (props != nullptr && good == source->GetProducedGood().GoodType) {
        source->AddEarnedGold(static_cast<uint32_t>(amount * props->Worth));
    }
}

void CSettlerNeedBehavior::HandleTaskTryToFulfil(CTaskArgs& /*task*/) { TryToFulfil(); }

// Takes the good and satisfies the need at once. The return value lets a caller add its own effect
// only after a real success, as the medicine need does when it heals the settler. On failure the
// settler has already been reset.
bool CSettlerNeedBehavior::TryToFulfil() {
    CEntity* entity = GetEntity();
    uint32_t good = 0;
    uint32_t amount = 0;
    uint32_t provider = 0;
    if (entity == nullptr) return false;
    if (!TakeGood(good, amount, provider)) {
        ResetSettler();
        return false;
    }
    ConsumeProvidedGood(GetEntityIfValid(provider), good, amount);
    MilliSecondsToFulfill = GetFulfillingTime();
    AddHistoryEntry(GetFulfilledHistoryKind(), good, false);
    const CGoodProps* props = NeedGoodProps(good);
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) {
        // The need state becomes the value of the good taken, so a better good satisfies the need
        // further; a good without properties gives 0.
        inhabitants->SetNeedState(GetNeedID(), props != nullptr ? props->Value : 0.0f);
    }
    DetachFetching();
    Fulfilling = false;
    if (const CSettlerNeedBehaviorProps* needProps = GetNeedProps()) TimesDisappointed = needProps->MaxTimesDisappointed;
    // The provider can be detached only now, after it has been credited and the need marked as no
    // longer being fulfilled.
    DetachProvider();
    entity->SetCurrentTaskState(GetFulfillingTaskState());
    return true;
}

void CSettlerNeedBehavior::HandleTaskTryToCarry(CTaskArgs& /*task*/) { TryToCarry(); }

// Takes the good but leaves the need open: the need state is untouched and Fulfilling stays as it
// was until FulfilFromCarried runs.
void CSettlerNeedBehavior::TryToCarry() {
    CEntity* entity = GetEntity();
    CCivilUnitBehavior* civil = GetCivilUnit();
    uint32_t good = 0;
    uint32_t amount = 0;
    uint32_t provider = 0;
    if (entity == nullptr) return;
    if (!TakeGood(good, amount, provider)) {
        ResetSettler();
        return;
    }
    if (civil != nullptr) civil->SetCarriedGood(CGoodAmount(good, amount), CCivilUnitBehavior::kRightHand);
    ConsumeProvidedGood(GetEntityIfValid(provider), good, amount);
    CBuilding* building = GetBuilding();
    if (GetBringingAttachmentType() != 0 && building != nullptr) {
        // Links the settler to his building while he brings the good; FulfilFromCarried removes
        // this link.
        entity->AttachEntity(GetBringingAttachmentType(), building->GetID(), 0, 0);
    }
    AddHistoryEntry(GetCarriedHistoryKind(), 0, true);
    DetachProvider();
}

void CSettlerNeedBehavior::HandleTaskFulfilFromCarried(CTaskArgs& /*task*/) { FulfilFromCarried(); }

// Completes what TryToCarry began. With an empty hand the need state and counter stay unchanged,
// but the attachments and Fulfilling are still cleaned up, so the settler does not remain stuck in
// the fetching state.
void CSettlerNeedBehavior::FulfilFromCarried() {
    CEntity* entity = GetEntity();
    CCivilUnitBehavior* civil = GetCivilUnit();
    if (entity == nullptr) return;
    const CGoodAmount carried = GetCarriedGood();
    if (carried.Amount != 0) {
        AddHistoryEntry(GetFulfilledHistoryKind(), carried.GoodType, false);
        const CGoodProps* props = NeedGoodProps(carried.GoodType);
        if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) {
            inhabitants->SetNeedState(GetNeedID(), props != nullptr ? props->Value : 0.0f);
        }
        if (const CSettlerNeedBehaviorProps* needProps = GetNeedProps()) {
            TimesDisappointed = needProps->MaxTimesDisappointed;
        }
    }
    // The hand is emptied only after type and value have been used for the history and the need
    // state.
    if (civil != nullptr) civil->ClearCarriedGood(CCivilUnitBehavior::kRightHand, false);
    DetachFetching();
    const int32_t bringing = GetBringingAttachmentType();
    if (CBuilding* building = GetBuilding(); building != nullptr && bringing != 0) {
        entity->DetachEntity(bringing, building->GetID(), false);
    }
    Fulfilling = false;
}

void CSettlerNeedBehavior::HandleTaskSetTaskListIfCarrying(CTaskArgsTaskListID& task) {
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    const CGoodAmount carried = GetCarriedGood();
    const CGoodProps* good = NeedGoodProps(carried.GoodType);
    // Category 0 has to be excluded, because an unset fallback category is 0 too and would match
    // it below.
    if (props == nullptr || carried.Amount == 0 || good == nullptr || good->GoodCategory == 0) return;
    if (good->GoodCategory == props->AttentionGoodCategory || good->GoodCategory == props->AttentionFallbackGoodCategory) {
        StartTaskList(task.TaskList);
    }
}

// ---- the provider lost, the reservation cancelled ------------------------------------------------------

void CSettlerNeedBehavior::HandleEventProviderLost(Tw::CEvent& /*event*/) {
    // Only the settler's own record is cleared; with the provider lost, its stock is not asked to
    // release the unit.
    ClearReservation();
    GiveUp(false);
}

void CSettlerNeedBehavior::HandleEventReservationCancelled(Tw::CEvent& event) {
    const auto* cancelled = dynamic_cast<const CEventReservationCancelled*>(&event);
    const CEntity* provider = GetProvider();
    // A cancellation counts only if it comes from the provider attached now. After a change from
    // provider 12 to 15, a late event from 12 is ignored and does not reset the settler.
    if (cancelled == nullptr || provider == nullptr ||
        static_cast<uint32_t>(cancelled->EntityID) != provider->GetID()) {
        return;
    }
    LogReservation("Entity %d, working at %s, reservation for good type %s cancelled.\n", cancelled->ReservationToken,
                   nullptr);
    ResetSettler();
}

}  // namespace EGL
