/*
 * Runs a festival from the check of its conditions to the clearing up. StartFestival asks
 * CanStartFestival, then DoStartFestival sets the clock, pays, brings out the bachelorettes and
 * lays decor, tables and places; HandleEventSecond counts down and calls EndFestival, which
 * deletes the equipment and tells the guests. In between, settlers and table builders join and
 * leave through attachments, and their numbers are counted from ObserverEntities rather than kept
 * in counters. Most queries depend on HostingFestival or on IsFestivalActive, so these have to be
 * set before, and cleared before, the steps that ask them.
 */
#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"

namespace EGL {

using namespace BuildingSupport;

namespace {

constexpr float kFestivalTwoPi = 6.2831855f;
constexpr float kFestivalPi = 3.1415927f;
constexpr uint32_t kFestivalCityBuildingCategory = 3;
constexpr uint32_t kFestivalWorkerCategory = 13;
// A count is reused for this many turns, which is two seconds at the ten turns per second used for
// FestivalEndTurn.
constexpr uint32_t kBachlorRecountTurns = 20;
// Bounds the search in GetRandomFestivalPosition, which falls back to the entrance when all its
// tries fail.
constexpr uint32_t kRandomPositionTries = 16;
// Tries rejected near a festival spot do not count; this bounds them.
constexpr uint32_t kMaxRejectedTries = 256;
// Ring places tried when laying the bachelorettes' places.
constexpr uint32_t kMaxPlacesTried = 1u << 20;
constexpr uint32_t kPriestBehaviorClassId = CCathedral::kPriestBehaviorClassId;

const char* const kShuffleCaller = "void EGL::CMarketplace::DoStartFestival(unsigned int)";
// The wobble is drawn in LayBachlorettePositions, yet carries the name of DoStartFestival, which
// calls it.
const char* const kWobbleCaller = "void EGL::CMarketplace::DoStartFestival(unsigned int)";
const char* const kRandomPositionCaller = "EGL::C2DVector EGL::CMarketplace::GetRandomFestivalPosition(void)";
const char* const kSpouseCaller = "bool EGL::CMarketplace::AttemptToTurnFestivalCompanyIntoSpouse(unsigned int,float)";

bool Holds(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Counts the unmarried workers of a player who may go to a festival.
class CBachlorCount final : public IEntitySearchPredicate {
public:
    explicit CBachlorCount(int32_t player) : m_Player(player) {}
    // Null and removed entities have to be ruled out first because the later tests look into the
    // entity. A match is recorded through Count, from where GetNumberOfBachlors reads the total
    // with GetCount.
    bool Consider(CEntity* entity) override {
        if (entity == nullptr || entity->IsRemoved() || entity->PlayerID != m_Player) return false;
        if (!entity->IsInCategory(kFestivalWorkerCategory) || CHasSpouse().Test(entity) || CIsUnfit().Test(entity)) return false;
        if (entity->GetBehaviorByClass(kPriestBehaviorClassId) != nullptr || !MayGoToFestival(*entity)) return false;
        Count(entity);
        return true;
    }

private:
    // A settler without worker behaviour may go; a worker asks its
    // workplace's inhabitants.
    static bool MayGoToFestival(CEntity& entity) {
        const CWorkerBehavior* worker = entity.GetBehavior<CWorkerBehavior>();
        if (worker == nullptr) return true;
        const CBuilding* workplace = worker->GetWorkplace();
        const CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
        // A worker without a workplace, or whose workplace has no inhabitant aspect, is not
        // counted.
        return aspect != nullptr && aspect->HasSpouseProbability();
    }

    int32_t m_Player;
};

}  // namespace

// With probabilities {0.5, 0.25, 0.25} and m = 5 the shares 2.5, 1.25 and 1.25 are cut to {2, 1,
// 1}; one guest is missing, so the result is {3, 1, 1}. Probabilities that add up to more than 1
// are not scaled back: {1, 1} with m = 3 gives {3, 3}.
std::vector<uint32_t> CMarketplace::DistributeBachlorettes(const std::vector<float>& probabilities, uint32_t m) {
    std::vector<uint32_t> counts;
    uint64_t sum = 0;
    for (float p : probabilities) {
        const float share = std::floor(p * static_cast<float>(m));
        // A probability beyond [0, 1] (or no number) gives no more than m.
        const uint32_t count = share > 0.0f ? static_cast<uint32_t>(std::min(share, static_cast<float>(m))) : 0;
        counts.push_back(count);
        sum += count;
    }
    // The test for an empty list also keeps the modulo from dividing by zero. The sum has 64 bits
    // so that many large shares cannot wrap it below m and start the loop again.
    for (size_t i = 0; !counts.empty() && sum < m; i = (i + 1) % counts.size(), ++sum) ++counts[i];
    return counts;
}

uint32_t CMarketplace::GetNumberOfFestivals() const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    return festivals != nullptr ? festivals->GetFestivalCount() : 0;
}

// Differs from HostingFestival in the one turn equal to FestivalEndTurn, in which the festival
// already counts as over for joining, building and pairing even if EndFestival has not run yet. In
// other turns HostingFestival alone decides.
bool CMarketplace::IsFestivalActive() const {
    return HostingFestival && CBuilding::GetCurrentTurnOfLogic() != static_cast<uint32_t>(FestivalEndTurn);
}

bool CMarketplace::IsFestivalIntervalOver(uint32_t index) const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    if (festivals == nullptr) return false;
    // A negative month means that no festival has been held yet, so there is no interval to wait
    // for.
    if (LastFestivalMonth < 0) return true;
    // Added in 64 bits to rule out overflow. After a festival in month 10 with an interval of 2,
    // month 11 is refused unless the festival ignores the interval, and month 12 is accepted.
    const int64_t next = static_cast<int64_t>(LastFestivalMonth) + festivals->FestivalIntervalInMonths;
    return !(CCathedral::GetCurrentMonth() < next && !festivals->GetFestival(index).IgnoresFestivalInterval);
}

// Builds the price anew in costs: the amounts for the marketplace's upgrade level, plus gold for
// the player's city workers if the festival asks for it. With 100 gold as the base, 5 gold per
// settler and 12 workers the gold entry becomes 160. Without festival props the list is left
// empty.
void CMarketplace::GetFestivalCosts(uint32_t index, CGoodAmounts& costs) {
    costs.Amounts.clear();
    const CFestivalsProperties* festivals = GetFestivalsProps();
    if (festivals == nullptr) return;
    const CFestivalProperties& festival = festivals->GetFestival(index);
    // Clamped first, since a negative number of upgrades would turn into a huge level when cast to
    // unsigned.
    costs = festival.GetCostsForUpgradeLevel(static_cast<uint32_t>(std::max(NumberOfUpgrades, 0)));
    if (!festival.CostDependsOnCitySettlers) return;
    uint64_t workers = 0;
    CEntityManager* manager = GetEntityManager();
    for (int32_t n = 1; manager != nullptr && n <= manager->GetHighestUsedSlot(); ++n) {
        CEntity* building = manager->GetSlot(n).Item;
        if (building == nullptr || building->PlayerID != PlayerID || CastEntityToBuilding(building) == nullptr) continue;
        // Counts the workers attached to the building at this moment, not the number it could
        // employ, so the price moves with employment.
        if (building->IsInCategory(kFestivalCityBuildingCategory)) workers += building->ObserverEntities.Count(ATTACHMENT_WORKER_WORKPLACE);
    }
    const uint32_t gold = GoldGoodType();
    auto entry = std::find_if(costs.Amounts.begin(), costs.Amounts.end(),
                              [&](const CGoodAmount& a) { return a.GoodType == gold; });
    // A festival whose costs name no gold gets an entry of 0 to add to. The iterator is taken
    // again because push_back may move the elements.
    if (entry == costs.Amounts.end()) {
        costs.Amounts.push_back({gold, 0});
        entry = costs.Amounts.end() - 1;
    }
    const int64_t extra = static_cast<int64_t>(festivals->GoldPerCitySettler) * static_cast<int64_t>(workers);
    // Worked out in 64 bits and clamped, so that a large surcharge stops at the highest amount
    // instead of wrapping to a small one.
    const int64_t total = std::clamp<int64_t>(static_cast<int64_t>(entry->Amount) + extra, 0, UINT32_MAX);
    entry->Amount = static_cast<uint32_t>(total);
}

// Uses the same GetFestivalCosts as the payment in DoStartFestival, so the price checked and the
// price paid follow one rule. Without a player status the answer is no.
bool CMarketplace::CanAffordFestival(uint32_t index) {
    CGoodAmounts costs;
    GetFestivalCosts(index, costs);
    const CPlayerStatus* status = GetPlayerStatus();
    return status != nullptr && status->CanAffordCosts(costs);
}

// Checks the cheap conditions before the costs, which may need a walk over the whole entity table.
// With checkCosts false a caller learns whether the festival could be held if money were no
// matter.
bool CMarketplace::CanStartFestival(uint32_t index, bool checkCosts) {
    if (m_MarketplaceProps == nullptr || HostingFestival || index > GetNumberOfFestivals()) return false;
    // Tables stand on the merchants' slots, so the merchants must be gone first.
    // CanFitAnotherMerchant refuses new ones while the festival is active.
    if (ObserverEntities.Count(ATTACHMENT_MERCHANT_MARKETPLACE) != 0) return false;
    const CFestivalProperties* festival = GetFestival(index);
    if (festival == nullptr || festival->DurationInSeconds == 0 || festival->Bachlorettes.empty()) return false;
    const CPlayerStatus* status = GetPlayerStatus();
    CEntityManager* manager = GetEntityManager();
    if (status == nullptr || manager == nullptr || status->Workers == 0) return false;
    // A player with a cathedral needs at least two workers; without one a single worker is enough.
    if (status->Workers == 1 && manager->GetCathedralID(PlayerID) != 0) return false;
    // The bachelorettes come out of the storehouse, so without one there would be nobody to
    // invite.
    if (manager->GetStoreHouseID(PlayerID) == 0 || !IsFestivalIntervalOver(index)) return false;
    return !checkCosts || CanAffordFestival(index);
}

// Costs are checked here in any case. The index must also lie strictly within the list, so the
// default festival that GetFestival gives beyond it cannot be started.
void CMarketplace::StartFestival(uint32_t index) {
    if (CanStartFestival(index, true) && index < GetNumberOfFestivals()) DoStartFestival(index);
}

// The search covers many entities, so its result is kept in Bachlors. It is repeated when no count
// exists, when more than 20 turns have passed, or when the turn is lower than the stored one. A
// count made in turn 100 still serves in turn 120 and is renewed in turn 121.
uint32_t CMarketplace::GetNumberOfBachlors() {
    const uint32_t turn = CBuilding::GetCurrentTurnOfLogic();
    if (Bachlors == 0xFFFFFFFFu || turn > static_cast<uint32_t>(LastNrOfBachlorsCheckTurn) + kBachlorRecountTurns ||
        turn < static_cast<uint32_t>(LastNrOfBachlorsCheckTurn)) {
        LastNrOfBachlorsCheckTurn = static_cast<int32_t>(turn);
        CBachlorCount count(PlayerID);
        // The range is the largest float, so distance from the entrance excludes nobody.
        FindEntitiesInRange(count, GetEntrancePosition(), 3.4028235e38f, 14);
        Bachlors = count.GetCount();
    }
    return Bachlors;
}

// Does not repeat the checks of CanStartFestival, which the caller must have passed. The order of
// the steps matters: the clock comes first because the table count and the keep-out tests read it,
// and TablePositions must be filled before the bachelorettes' places are laid around the tables.
// Without props or player status it returns before anything has changed.
void CMarketplace::DoStartFestival(uint32_t index) {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    CPlayerStatus* status = GetPlayerStatus();
    if (festivals == nullptr || status == nullptr) return;
    const CFestivalProperties& festival = festivals->GetFestival(index);
    // 1. The festival's clock.
    HostingFestival = true;
    SecondsTillFestivalEnd = festival.DurationInSeconds;
    FestivalIndex = index;
    LastFestivalMonth = CCathedral::GetCurrentMonth();
    // Ten turns make a second: 90 seconds started in turn 5000 end in turn 5900.
    FestivalEndTurn = static_cast<int32_t>(CBuilding::GetCurrentTurnOfLogic() + SecondsTillFestivalEnd * 10u);
    WorkersThatFoundSpousesAtFestival = 0;
    WorkersThatFoundSpousesAtFestivalByBrisken = 0;
    // 2. Paid from the player's stocks.
    CGoodAmounts costs;
    GetFestivalCosts(index, costs);
    status->PayCosts(costs);
    // 3. - 6. How many bachelorettes of which type come, in shuffled order.
    const uint32_t limit = festival.GetParticipantLimit(static_cast<uint32_t>(std::max(NumberOfUpgrades, 0)));
    // The buildings with deceased workers are added to the unmarried workers, in 64 bits so that
    // the sum cannot wrap before the limit cuts it.
    const uint64_t guests = static_cast<uint64_t>(GetNumberOfBachlors()) + status->BuildingWithDeceasedWorkers;
    const auto participants = static_cast<uint32_t>(std::min<uint64_t>(limit, guests));
    // No more bachelorettes than the entity table holds (a broken ratio
    // would ask for billions).
    const float wanted = static_cast<float>(participants) * festival.BachloretteToBachlorRatio;
    const float most = static_cast<float>(CEntityManager::kHighestSlot);
    // With 8 participants and a ratio of 1.5 this gives 12. A ratio that is zero, negative or NaN
    // fails the comparison and gives 0.
    uint32_t m = wanted > 0.0f ? static_cast<uint32_t>(std::min(wanted, most)) : 0;
    // At least one bachelorette comes for each table, even if there are few or no unmarried
    // workers.
    m = std::max(m, GetNumberOfTables());
    std::vector<float> probabilities;
    for (const CBachlorette& entry : festival.Bachlorettes) probabilities.push_back(entry.Probability);
    const std::vector<uint32_t> counts = DistributeBachlorettes(probabilities, m);
    std::vector<uint32_t> types;
    // Writes each type out as often as it was counted: counts {2, 1} give first type, first type,
    // second type. The shuffle below then mixes this sorted list.
    for (size_t i = 0; i < counts.size(); ++i) types.insert(types.end(), counts[i], festival.Bachlorettes[i].EntityType);
    for (size_t k = 1; k < types.size(); ++k) {
        // The entry is swapped with one at a position from 0 to k, itself included, so the index
        // must stay below k + 1. One draw is made for each entry after the first.
        const uint32_t j = GetLogicRandom16(kShuffleCaller).Random(static_cast<uint32_t>(k + 1));
        std::swap(types[k], types[j]);
    }
    // 7. They come out of the storehouse.
    IStoreHouseSettlers* storehouse = IStoreHouseSettlers::OfPlayer(PlayerID);
    // Without a storehouse no bachelorettes appear, but the festival goes on.
    for (size_t k = 0; k < types.size() && storehouse != nullptr; ++k) {
        CEntity* created = LookupEntity(storehouse->CreateSettlerAtStoreHouse(types[k], 0));
        if (created == nullptr || created->IsRemoved()) continue;
        ISpouseBehavior* spouse = dynamic_cast<CSettler*>(created) != nullptr ? created->GetSpouseBehavior() : nullptr;
        // A settler without spouse behaviour cannot act as a bachelorette, so it is deleted at
        // once instead of being left standing at the storehouse.
        if (spouse == nullptr) {
            created->Delete(false);
            continue;
        }
        created->AttachEntity(ATTACHMENT_BACHLORETTE_AT_FESTIVAL, GetID(), 0, 0);
        // Passes on her place in the shuffled order. Entries skipped above keep their number, so
        // the numbers handed on may have gaps.
        spouse->StartLeavingKeep(static_cast<uint32_t>(k));
    }
    // 8. Decor.
    ILogicForEntities* logic = GetEntityServices().Logic;
    // The entity and its effect are independent: decor may have either, both or neither. The ids
    // of created entities are kept so that EndFestival can delete them.
    for (const CFestivalDecor& decor : festival.Decors) {
        const C2DVector spot = DecorSpot(decor.Position);
        if (decor.EntityType != 0) {
            CEntityCreator creator;
            creator.EntityType = decor.EntityType;
            creator.PlayerID = PlayerID;
            creator.Position = spot;
            creator.Orientation = decor.Orientation;
            if (const uint32_t id = CreateEntity(creator)) DecorEntities.push_back(static_cast<int32_t>(id));
        }
        if (decor.EffectOnCreation != 0 && logic != nullptr) logic->CreateEffect(decor.EffectOnCreation, spot, PlayerID);
    }
    // 9. The tables take the slots no entertainer holds.
    TablePositions.clear();
    // The entries are slot indices, while a table index elsewhere in this code is a position in
    // this list. With TablePositions {1, 2}, table 0 stands at slot 1.
    for (uint32_t i = 0; i < GetNumberOfTables(); ++i) {
        if (!Holds(EntertainerPositions, i)) TablePositions.push_back(i);
    }
    // 10. Places for the bachelorettes.
    LayBachlorettePositions();
    // 11.
    CallScript("GameCallback_RegularFestivalStarted", 1, PlayerID, 0, 0, false);
}

// Fills the area around the marketplace with rings of places, about one spacing apart both along a
// ring and from ring to ring, leaving out blocked spots and those too near a table or entertainer.
// The places are laid from the inside out and the list is then reversed.
void CMarketplace::LayBachlorettePositions() {
    BachlorettePositions.clear();
    const CFestivalsProperties* festivals = GetFestivalsProps();
    if (festivals == nullptr) return;
    const float s = festivals->MinimalBachloretteDistance;
    const float w = festivals->BachloretteWobbleDistance;
    const float keepOut = festivals->DancingCoupleKeepOutRange;
    // A spacing that is no positive number would never end the rings.
    if (!(s > 0.0f) || !std::isfinite(festivals->FestivalRadius)) return;
    // Rings that no longer grow, and places beyond what a stored list holds
    // or what may be tried, end the laying.
    uint64_t tried = 0;
    uint32_t ring = 0;
    // Starts half a spacing outside the footprint. An inner radius of 300, a spacing of 200 and a
    // festival radius of 900 give rings at 400, 600 and 800.
    for (float r = GetFootprintInnerRadius() + s * 0.5f; r < festivals->FestivalRadius; r += s, ++ring) {
        // When r is so large that adding s is lost in float precision, r would stay the same and
        // the loop would not end.
        if (!(r + s > r) || BachlorettePositions.size() >= kMaxStoredEntries || tried >= kMaxPlacesTried) break;
        // Circumference divided by spacing: r = 400 and s = 200 give about 12.57, so 12 places
        // roughly 0.524 radians apart.
        const float ringPlaces = 2.0f * r * kFestivalPi / s;
        // Capped before the cast, because converting a float beyond the integer's range is
        // undefined.
        const auto places = ringPlaces < static_cast<float>(kMaxPlacesTried) ? static_cast<uint32_t>(ringPlaces) : kMaxPlacesTried;
        tried += places;
        if (places == 0) continue;
        const float step = kFestivalTwoPi / static_cast<float>(places);
        // Odd rings are turned by half a step, so that their places face the gaps of the ring
        // inside instead of lining up in spokes.
        const float first = (ring % 2 == 1) ? step * 0.5f : 0.0f;
        for (uint32_t i = 0; i < places; ++i) {
            C2DVector place = Position + C2DVector(r, 0.0f).GetRotated(first + step * static_cast<float>(i));
            // Tested before the wobble is drawn, so a rejected place uses up no random numbers.
            if (IsBlocked(place) || IsNearFestivalSpot(place, keepOut)) continue;
            Tw::CRandom16& random = GetLogicRandom16(kWobbleCaller);
            const float dx = random.RandomFloat(-w, w);
            const float dy = GetLogicRandom16(kWobbleCaller).RandomFloat(-w, w);
            const C2DVector moved = place + C2DVector(dx, dy);
            // Each axis moves by at most w. If the moved spot is blocked the regular place is
            // kept, which was found free above.
            if (!IsBlocked(moved)) place = moved;
            BachlorettePositions.push_back(place);
            // Leaves this ring only; the size test at the head of the outer loop then ends the
            // rings.
            if (BachlorettePositions.size() >= kMaxStoredEntries) break;
        }
    }
    // TakeBachlorettePosition takes from the back, so after the reversal the innermost places are
    // handed out first, and cheaply.
    std::reverse(BachlorettePositions.begin(), BachlorettePositions.end());
}

// The event arrives whether or not there is a festival, so it is ignored unless one is hosted. The
// countdown and the ending do not depend on the festival's props; these are needed for the effects
// alone.
void CMarketplace::HandleEventSecond(Tw::CEvent& /*event*/) {
    if (!HostingFestival) return;
    if (SecondsTillFestivalEnd > 0) --SecondsTillFestivalEnd;
    const CFestivalProperties* festival = GetFestival(FestivalIndex);
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (festival != nullptr && logic != nullptr) {
        // Taken after the countdown: in a festival of 90 seconds the first event leaves 89, so
        // elapsed is 1 and effects with offset 1 are played. Those with offset 90 are played just
        // before EndFestival.
        const uint32_t elapsed = festival->DurationInSeconds - SecondsTillFestivalEnd;
        for (const CFestivalEffect& effect : festival->Effects) {
            if (effect.EffectType != 0 && effect.Offset == elapsed) logic->CreateEffect(effect.EffectType, Position, PlayerID);
        }
    }
    if (SecondsTillFestivalEnd == 0) EndFestival();
}

// Reached when the clock runs out and from RemoveFromWorld, so it must not assume that the time is
// up. The links to tables and guests must still exist when it is called.
void CMarketplace::EndFestival() {
    const CFestivalProperties* festival = GetFestival(FestivalIndex);
    // 1.
    Bachlors = 0xFFFFFFFFu;
    // Cleared before anything is deleted or told, so that code reached from those calls already
    // finds no festival. Resetting Bachlors makes the next query count afresh, since couples
    // formed here change the number.
    HostingFestival = false;
    // 2. Tables and decor go.
    for (uint32_t id : LinkedTo(ObserverEntities, ATTACHMENT_FESTIVAL_EQUIPMENT)) {
        if (CEntity* equipment = LookupEntity(id); equipment != nullptr && !equipment->IsRemoved()) equipment->Delete(false);
    }
    // Decor is removed in the reverse order of its creation.
    for (auto it = DecorEntities.rbegin(); it != DecorEntities.rend(); ++it) {
        if (CEntity* decor = LookupEntity(static_cast<uint32_t>(*it)); decor != nullptr && !decor->IsRemoved()) decor->Delete(false);
    }
    DecorEntities.clear();
    // 3.
    ILogicForEntities* logic = GetEntityServices().Logic;
    for (size_t i = 0; festival != nullptr && logic != nullptr && i < festival->Decors.size(); ++i) {
        const CFestivalDecor& decor = festival->Decors[i];
        // Goes by the festival's props and not by the entities, so the effect is also played for
        // decor that had already gone.
        if (decor.EffectOnDestruction != 0) logic->CreateEffect(decor.EffectOnDestruction, DecorSpot(decor.Position), PlayerID);
    }
    // 4. Every guest hears that the festival is over.
    std::vector<uint32_t> guests;
    // All ids are gathered before anyone is told, since a guest may drop its link while handling
    // the event. A settler linked in two of these ways is listed, and told, twice.
    for (int32_t type : {static_cast<int32_t>(ATTACHMENT_WORKERS_AT_FESTIVAL), static_cast<int32_t>(ATTACHMENT_BACHLORETTE_AT_FESTIVAL),
                         static_cast<int32_t>(ATTACHMENT_MARKETPLACE_ENTERTAINER), kAttachmentFestivalEndListener}) {
        const std::vector<uint32_t> linked = LinkedTo(ObserverEntities, type);
        guests.insert(guests.end(), linked.begin(), linked.end());
    }
    for (uint32_t id : guests) {
        // Looked up only now, because an earlier guest's reaction may have removed this one.
        if (CEntity* guest = LookupEntity(id)) {
            Tw::CEvent ended(EVENT_FESTIVAL_ENDED);
            guest->HandleEvent(ended);
        }
    }
    // 5. and 6.
    CallScript("GameCallback_RegularFestivalEnded", 1, PlayerID, 0, 0, false);
    if (logic != nullptr) {
        // Reports the couples counted since the start; DoStartFestival sets both counters back to
        // 0. The knight's parameter is passed on as a plain 1 or 0.
        logic->CallScriptCallback4("GameCallback_Feedback_NewCouplesAfterFestival", PlayerID,
                                   static_cast<int32_t>(WorkersThatFoundSpousesAtFestival),
                                   KnightParameter(PlayerID, 2) > 0.0f ? 1 : 0,
                                   static_cast<int32_t>(WorkersThatFoundSpousesAtFestivalByBrisken), true);
    }
}

// Gives 0 when no festival is hosted, which IsFestivalAlmostOver relies on to avoid dividing by
// zero.
uint32_t CMarketplace::GetFestivalDuration() const {
    const CFestivalProperties* festival = HostingFestival ? GetFestival(FestivalIndex) : nullptr;
    return festival != nullptr ? festival->DurationInSeconds : 0;
}

uint32_t CMarketplace::GetFestivalSecondsElapsed() const {
    const uint32_t duration = GetFestivalDuration();
    // If more seconds are left than the duration, the unsigned difference would wrap to a huge
    // number, so the answer is 0.
    return duration >= SecondsTillFestivalEnd ? duration - SecondsTillFestivalEnd : 0;
}

// With no festival the answer is true. With a factor of 0.75 and a duration of 80 seconds it
// becomes true once 60 seconds have passed.
bool CMarketplace::IsFestivalAlmostOver() const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    const uint32_t duration = GetFestivalDuration();
    if (!HostingFestival || festivals == nullptr || duration == 0) return true;
    return festivals->FestivalAlmostOverFactor <=
           static_cast<float>(GetFestivalSecondsElapsed()) / static_cast<float>(duration);
}

// Limited to the number of slots, as each table needs one. It asks HostingFestival, so unlike the
// methods that use IsFestivalActive it still answers in the end turn.
uint32_t CMarketplace::GetNumberOfTables() const {
    const CFestivalProperties* festival = HostingFestival ? GetFestival(FestivalIndex) : nullptr;
    return festival != nullptr ? std::min<uint32_t>(static_cast<uint32_t>(festival->Tables.size()), kSlotCount) : 0;
}

// A table under construction counts like a finished one, which keeps several builders from setting
// out for the same job. With three tables wanted, one standing and one being built, one more
// builder is needed.
bool CMarketplace::NeedsMoreFestivalEquipment() {
    if (!IsFestivalActive()) return false;
    return ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT) +
               ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER) <
           GetNumberOfTables();
}

bool CMarketplace::NeedsMoreFestivalGuests(bool bachelorsOnly) {
    const CFestivalProperties* festival = IsFestivalActive() ? GetFestival(FestivalIndex) : nullptr;
    if (festival == nullptr) return false;
    const uint32_t limit = festival->GetParticipantLimit(static_cast<uint32_t>(std::max(NumberOfUpgrades, 0)));
    // This branch fills places that the unmarried workers leave over with spouses. With a limit of
    // 10 and 6 unmarried workers, three attending spouses make 9 and more are welcome; a fourth
    // fills it. It reads the stored Bachlors without recounting, and the value for "not counted"
    // is above the limits in use, so it gives no.
    if (bachelorsOnly && Bachlors < limit) {
        return static_cast<uint64_t>(ObserverEntities.Count(ATTACHMENT_SPOUSES_AT_FESTIVAL)) + Bachlors < limit;
    }
    return !bachelorsOnly && ObserverEntities.Count(ATTACHMENT_WORKERS_AT_FESTIVAL) < limit;
}

// A place is handed out once and is not put back. When the list is empty, later comers get a
// random spot.
C2DVector CMarketplace::TakeBachlorettePosition() {
    if (BachlorettePositions.empty()) return GetRandomFestivalPosition();
    const C2DVector place = BachlorettePositions.back();
    BachlorettePositions.pop_back();
    return place;
}

// Draws an angle and a distance until a free spot turns up, and answers with the entrance if none
// does. Up to 255 rejections near a festival spot cost nothing, so at most 255 + 16 = 271 rounds
// are made.
C2DVector CMarketplace::GetRandomFestivalPosition() {
    C2DVector answer = GetEntrancePosition();
    const CFestivalsProperties* festivals = GetFestivalsProps();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (festivals == nullptr || landscape == nullptr) return answer;
    // Half the slot radius is the smallest distance drawn, which keeps guests away from the
    // middle.
    const float near = m_MarketplaceProps != nullptr ? m_MarketplaceProps->SlotPlacementRadius * 0.5f : 0.0f;
    uint32_t rejected = 0;
    for (uint32_t tries = 0; tries < kRandomPositionTries;) {
        const float angle = GetLogicRandom16(kRandomPositionCaller).RandomFloat(0.0f, kFestivalTwoPi);
        const float distance = GetLogicRandom16(kRandomPositionCaller).RandomFloat(near, festivals->FestivalRadius);
        C2DVector candidate = Position + C2DVector(distance, 0.0f).GetRotated(angle);
        if (landscape->IsInsideMap(candidate) && !IsBlocked(candidate)) {
            candidate = landscape->FindFreePositionNear(candidate, GetID(), 150.0f);
            // FindFreePositionNear may have moved the candidate, so the map and blocking tests are
            // needed again for the new spot.
            if (landscape->IsInsideMap(candidate) && !IsBlocked(candidate)) {
                if (!IsNearFestivalSpot(candidate, 0.0f)) return candidate;
                if (++rejected < kMaxRejectedTries) continue;
            }
        }
        ++tries;
    }
    return answer;
}

// Without an active festival there are no restrictions, and any position is valid.
bool CMarketplace::IsValidFestivalPosition(const C2DVector& position) const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    if (!IsFestivalActive() || festivals == nullptr) return true;
    return (position - Position).GetLength() <= festivals->FestivalRadius && !IsNearFestivalSpot(position, 0.0f);
}

// Measures from the entrances of the slots held by tables or entertainers; unused slots keep
// nobody away. A table range of 300 and a keepOut of 100 reject positions less than 400 away,
// while exactly 400 is accepted.
bool CMarketplace::IsNearFestivalSpot(const C2DVector& position, float keepOut) const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    if (!IsFestivalActive() || festivals == nullptr) return false;
    // A negative value must not shrink the ranges given by the props.
    keepOut = std::max(keepOut, 0.0f);
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        const CBuilding* slot = GetSlotBuilding(i);
        if (slot == nullptr) continue;
        float limit = 0.0f;
        if (Holds(TablePositions, i)) {
            limit = keepOut + festivals->TableKeepOutRange;
        } else if (Holds(EntertainerPositions, i)) {
            limit = keepOut + festivals->EntertainerKeepOutRange;
        } else {
            continue;
        }
        if ((position - slot->GetEntrancePosition()).GetLength() < limit) return true;
    }
    return false;
}

// Gives a spot beside the table, while the table itself is set on the slot's entrance. (0, 0)
// means there is no such table or slot, and the entrance is the answer when the spot cannot be
// worked out or is blocked.
C2DVector CMarketplace::GetFestivalTablePosition(uint32_t index) const {
    const CFestivalProperties* festival = IsFestivalActive() ? GetFestival(FestivalIndex) : nullptr;
    if (festival == nullptr || index >= TablePositions.size()) return C2DVector(0.0f, 0.0f);
    const CBuilding* slot = GetSlotBuilding(TablePositions[index]);
    if (slot == nullptr) return C2DVector(0.0f, 0.0f);
    const C2DVector entrance = slot->GetEntrancePosition();
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const auto* props = all != nullptr ? dynamic_cast<const CBuildBlockProperties*>(all->GetProps(festival->GetTable(index).EntityType)) : nullptr;
    if (props == nullptr) return entrance;
    C2DVector lower, upper, blockedLower, blockedUpper;
    props->GetBlockingAreaBounds(lower, upper);
    props->GetBlockedAreaBounds(blockedLower, blockedUpper);
    // The farthest of the four corners, plus a margin of 200, clears the table in whatever
    // direction the spot lies. If the farthest corner is 250 away, the distance is 450.
    const float d = std::max({lower.GetLength(), upper.GetLength(), blockedLower.GetLength(), blockedUpper.GetLength()}) + 200.0f;
    const C2DVector toCentre = Position - entrance;
    // An entrance exactly at the centre has no direction to normalize; the zero vector then makes
    // the spot equal to the entrance.
    const C2DVector direction = toCentre.GetLength() > 0.0f ? toCentre.GetNormalized() : C2DVector(0.0f, 0.0f);
    // The quarter turn leads sideways from the line to the marketplace's centre, so the spot is
    // neither in front of the table nor behind it.
    const C2DVector spot = entrance + (direction * d).GetRotated(1.5707964f);
    return IsBlocked(spot) ? entrance : spot;
}

// The angle from where the builder stands now to the table's slot. It is 0 for a settler not
// registered as builder, so register before asking.
float CMarketplace::GetTableBuildAngle(uint32_t builder, uint32_t index) {
    if (!IsFestivalActive() || !IsAttachedAs(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER, builder) || index >= TablePositions.size()) {
        return 0.0f;
    }
    const CEntity* entity = LookupEntity(builder);
    return entity != nullptr ? entity->Position.GetAngleTo(GetMarketSlotPosition(TablePositions[index])) : 0.0f;
}

void CMarketplace::PlaceFestivalTable(uint32_t builder, uint32_t index) {
    const CFestivalProperties* festival = IsFestivalActive() ? GetFestival(FestivalIndex) : nullptr;
    if (festival == nullptr) return;
    // The builder's link goes before the table's is made; otherwise the same job would count twice
    // in NeedsMoreFestivalEquipment. It also goes when no table can be placed below, so the
    // builder is released in either case.
    StopBuildingFestivalEquipment(builder);
    if (index >= TablePositions.size() || GetSlotBuilding(TablePositions[index]) == nullptr) return;
    const CFestivalTable& table = festival->GetTable(index);
    const C2DVector entrance = GetMarketSlotPosition(TablePositions[index]);
    CEntityCreator creator;
    creator.EntityType = table.EntityType;
    creator.PlayerID = PlayerID;
    creator.Position = entrance;
    // Turns the table towards the centre of the marketplace.
    creator.Orientation = entrance.GetAngleTo(Position);
    CEntity* created = table.EntityType != 0 ? LookupEntity(CreateEntity(creator)) : nullptr;
    if (created == nullptr) return;
    // This link makes the table count as equipment and lets EndFestival find and delete it.
    created->AttachEntity(ATTACHMENT_FESTIVAL_EQUIPMENT, GetID(), 0, 0);
    // Goods are laid out only on a table that has an out stock; one without is simply left empty.
    if (IBuildingOutStock* stock = GetBuildingOutStock(*created)) {
        for (const CGoodAmount& good : table.OfferedGoods.Amounts) stock->Store(good.GoodType, good.Amount, false);
    }
    if (table.EffectOnCreation != 0) {
        if (ILogicForEntities* logic = GetEntityServices().Logic) logic->CreateEffect(table.EffectOnCreation, entrance, PlayerID);
    }
}

// Does not ask whether a festival is active; that is left to the caller. The link is what
// NeedsMoreFestivalGuests counts.
void CMarketplace::AttendFestival(uint32_t settler) {
    if (CEntity* entity = LookupEntity(settler)) entity->AttachEntity(ATTACHMENT_WORKERS_AT_FESTIVAL, GetID(), 0, 0);
}

void CMarketplace::LeaveFestival(uint32_t settler) {
    if (CEntity* entity = LookupEntity(settler)) entity->DetachEntity(ATTACHMENT_WORKERS_AT_FESTIVAL, GetID(), false);
}

void CMarketplace::RegisterForFestivalEnd(uint32_t settler) {
    CEntity* entity = LookupEntity(settler);
    // A second link of this kind would list the settler twice in EndFestival and bring it the
    // event twice.
    if (entity == nullptr || !IsFestivalActive() || IsAttachedAs(kAttachmentFestivalEndListener, settler)) return;
    entity->AttachEntity(kAttachmentFestivalEndListener, GetID(), 0, static_cast<int32_t>(EVENT_FESTIVAL_ENDED));
}

void CMarketplace::UnregisterForFestivalEnd(uint32_t settler) {
    CEntity* entity = LookupEntity(settler);
    if (entity != nullptr && IsAttachedAs(kAttachmentFestivalEndListener, settler)) {
        entity->DetachEntity(kAttachmentFestivalEndListener, GetID(), false);
    }
}

// Does nothing for a settler that is not linked as a bachelorette here.
void CMarketplace::LeaveFestivalAsBachlorette(uint32_t settler) {
    CEntity* entity = LookupEntity(settler);
    if (entity != nullptr && IsAttachedAs(ATTACHMENT_BACHLORETTE_AT_FESTIVAL, settler)) {
        entity->DetachEntity(ATTACHMENT_BACHLORETTE_AT_FESTIVAL, GetID(), false);
    }
}

// Gives up the claim to a table, so NeedsMoreFestivalEquipment can ask for another builder.
void CMarketplace::StopBuildingFestivalEquipment(uint32_t builder) {
    if (CEntity* entity = LookupEntity(builder)) entity->DetachEntity(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER, GetID(), false);
}

int32_t CMarketplace::RegisterFestivalEquipmentBuilder(uint32_t builder) {
    CEntity* entity = LookupEntity(builder);
    if (entity == nullptr || !IsFestivalActive() || IsAttachedAs(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER, builder)) return -1;
    // Counted before the builder is linked, so that it does not count itself. One table standing
    // and one being built give the new builder index 2. The index is not compared with the number
    // of tables here; PlaceFestivalTable refuses one beyond the list.
    const uint32_t index = ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER) +
                           ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT);
    entity->AttachEntity(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER, GetID(), 0, 0);
    return static_cast<int32_t>(index);
}

// Only decides whether the settler finds a spouse and counts the success; bringing the couple
// together is left to the caller. The settler needs a workplace with fewer than two spouses
// attached to it.
bool CMarketplace::AttemptToTurnFestivalCompanyIntoSpouse(uint32_t settler, float bonus) {
    const CFestivalProperties* festival = IsFestivalActive() ? GetFestival(FestivalIndex) : nullptr;
    CEntity* entity = LookupEntity(settler);
    if (festival == nullptr || entity == nullptr) return false;
    CEntity* workplace = LookupEntity(entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE));
    if (workplace == nullptr || workplace->ObserverEntities.Count(ATTACHMENT_SPOUSE_WORKPLACE) >= 2) return false;
    // A forced success draws no random number and is not added to the couples counted for the
    // festival.
    if (ForceGetSpouseAtFestival) return true;
    // One roll serves both tests below, so the knight's share is a band added on top of the normal
    // chance. With p = 0.4 and a knight's value of 0.2, a roll of 0.35 succeeds normally, 0.5
    // succeeds thanks to the knight and 0.7 fails.
    const float roll = GetLogicRandom16(kSpouseCaller).RandomFloat(0.0f, 1.0f);
    const float knight = KnightParameter(PlayerID, 2);
    const float p = festival->TurnBachloretteIntoSpouseProbability + bonus;
    if (roll < p) {
        ++WorkersThatFoundSpousesAtFestival;
        return true;
    }
    if (roll < p + knight) {
        // A success due to the knight is added to both counters, so the total includes it.
        ++WorkersThatFoundSpousesAtFestivalByBrisken;
        ++WorkersThatFoundSpousesAtFestival;
        return true;
    }
    return false;
}

}  // namespace EGL
