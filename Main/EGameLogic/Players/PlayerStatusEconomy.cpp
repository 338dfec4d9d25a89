// The player status's economy records: stocks and costs, good totals,
// locked goods, special upgrades, reservation order, taxes, prosperous
// buildings and striking workers, with their saved forms.

#include <algorithm>

#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr int32_t kTurnsBetweenTaxEstimations = 50;
constexpr int32_t kTurnsBetweenStrikingWorkerCounts = 10;

// Records indexed by a good type, prosperity level or need grow on demand up
// to the largest number an ID manager hands out; a larger index is ignored.
bool IsGrowableIndex(uint32_t index) { return index <= Tw::kMaxIDNumber; }

// Constant-time removal that does not keep the order, so it suits lists where order carries no
// meaning. The iterator must point at an element; for the last one the copy goes onto itself and
// the pop removes it.
template <class T>
void RemoveByLastElement(std::vector<T>& list, typename std::vector<T>::iterator at) {
    *at = list.back();
    list.pop_back();
}

// A collection of plain values of one kind.
template <class T, class F>
void SerializeValueCollection(Tw::ISerializer* serializer, std::vector<T>& values, const char* collection,
                              F&& serializeValue) {
    // When reading, the returned count comes from the saved data and sizes the list with default
    // values, which the loop below then fills in place. When writing, the values are passed as
    // they are, so one loop serves both directions.
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(values.size()), 0);
    if (serializer->IsReading()) values.assign(count, T{});
    for (T& value : values) serializeValue(value);
    serializer->EndOfCollection();
}

// The position of a category in the logic's priority list (0 when absent).
uint32_t ReservationListPosition(const std::vector<uint32_t>& priorities, uint32_t category) {
    // Position 0 is also that of the first entry. The sort in ComputeReservationOrder is not
    // misled by this, because its categories come from GetReservationCategory, which takes them
    // out of the same list.
    const auto found = std::find(priorities.begin(), priorities.end(), category);
    return found != priorities.end() ? static_cast<uint32_t>(found - priorities.begin()) : 0;
}

}  // namespace

// --- stocks and costs -----------------------------------------------------------------

IGoodStock* CPlayerStatus::GetStockForGood(uint32_t goodType) const {
    IPlayerServices& services = GetPlayerServices();
    const uint32_t gold = services.GetGoldGoodType();
    // The test for a nonzero gold type keeps good 0 from being taken for gold when no gold type is
    // defined; every good then belongs to the storehouse. A player without the building in
    // question has no stock, and callers must handle the null.
    const uint32_t building =
        gold != 0 && goodType == gold ? services.GetHeadquartersID(PlayerID) : services.GetStoreHouseID(PlayerID);
    return building != 0 ? services.GetOutStock(building) : nullptr;
}

bool CPlayerStatus::HasGoodAmount(const CGoodAmount& amount) const {
    const IGoodStock* stock = GetStockForGood(amount.GoodType);
    return stock != nullptr && stock->HasAvailableAmount(amount.GoodType, amount.Amount);
}

bool CPlayerStatus::RemoveGoodAmount(const CGoodAmount& amount) {
    // A true answer also proves that the stock exists, so the second lookup below is used without
    // a null check.
    if (!HasGoodAmount(amount)) return false;
    GetStockForGood(amount.GoodType)->RemoveAmount(amount.GoodType, amount.Amount);
    return true;
}

void CPlayerStatus::AddGoodAmount(const CGoodAmount& amount) {
    // Without the building the goods are dropped silently; callers that need to know can ask
    // CanStoreGoodAmount first.
    if (IGoodStock* stock = GetStockForGood(amount.GoodType)) stock->AddAmount(amount.GoodType, amount.Amount);
}

bool CPlayerStatus::CanStoreGoodAmount(const CGoodAmount& amount) const {
    const IGoodStock* stock = GetStockForGood(amount.GoodType);
    return stock != nullptr && stock->CanStoreAmount(amount.GoodType, amount.Amount);
}

bool CPlayerStatus::CanAffordCosts(const CGoodAmounts& costs) const {
    // An empty cost list is affordable, as all_of is true for an empty range.
    return std::all_of(costs.Amounts.begin(), costs.Amounts.end(),
                       [this](const CGoodAmount& amount) { return HasGoodAmount(amount); });
}

bool CPlayerStatus::PayCosts(const CGoodAmounts& costs) {
    // The whole list is checked before the first removal, so a failed check leaves the stocks
    // untouched.
    if (!CanAffordCosts(costs)) return false;
    for (const CGoodAmount& amount : costs.Amounts) RemoveGoodAmount(amount);
    return true;
}

void CPlayerStatus::AddGoods(const CGoodAmounts& goods) {
    // Each good goes to its own stock, so gold and other goods in one list can end up in different
    // buildings.
    for (const CGoodAmount& amount : goods.Amounts) AddGoodAmount(amount);
}

// --- good totals, locked goods, upgrades ------------------------------------------------

void CPlayerStatus::ResourceAddedToPlayerStock(uint32_t goodType, uint32_t amount) {
    const int32_t arguments[] = {PlayerID, static_cast<int32_t>(goodType), static_cast<int32_t>(amount)};
    // The script runs before the total is raised, so a script that asks for the total still sees
    // the old one. It is called even for a good type too large to be recorded.
    GetPlayerServices().CallGlobalScript("GameCallback_ResourceAddedToPlayerStock", arguments);
    if (!IsGrowableIndex(goodType)) return;
    // Good 7 on a list of 3 entries grows it to 8, with entries 3 to 6 at zero. The cast makes the
    // addition in size_t.
    if (goodType >= TotalGoodAmounts.size()) TotalGoodAmounts.resize(static_cast<size_t>(goodType) + 1, 0);
    TotalGoodAmounts[goodType] += amount;
}

void CPlayerStatus::ResourceRemovedFromPlayerStock(uint32_t goodType, uint32_t amount) {
    // Goods that never had an entry are ignored; removing does not grow the list.
    if (amount != 0 && goodType < TotalGoodAmounts.size()) TotalGoodAmounts[goodType] -= amount;
}

uint32_t CPlayerStatus::GetTotalGoodAmount(uint32_t goodType) const {
    return goodType < TotalGoodAmounts.size() ? TotalGoodAmounts[goodType] : 0;
}

bool CPlayerStatus::IsGoodLocked(uint32_t goodType) const {
    return std::find(LockedGoodTypes.begin(), LockedGoodTypes.end(), goodType) != LockedGoodTypes.end();
}

// Asking for the state a good already has changes nothing. As a good is added only when absent,
// taking out one entry is enough to unlock it.
void CPlayerStatus::SetGoodLockState(uint32_t goodType, bool locked) {
    const auto found = std::find(LockedGoodTypes.begin(), LockedGoodTypes.end(), goodType);
    if (locked && found == LockedGoodTypes.end()) {
        LockedGoodTypes.push_back(goodType);
    } else if (!locked && found != LockedGoodTypes.end()) {
        RemoveByLastElement(LockedGoodTypes, found);
    }
}

void CPlayerStatus::AddSpecialBuildingUpgrade(int32_t buildingId) {
    if (!HasSpecialBuildingUpgrade(buildingId)) SpecialBuildingUpgrades.push_back(buildingId);
}

void CPlayerStatus::RemoveSpecialBuildingUpgrade(int32_t buildingId) {
    // Erased in place, unlike the locked goods: the order of the list matters here, because
    // GetFirstSpecialBuildingUpgrade answers with the front, the earliest added building still
    // listed.
    const auto found = std::find(SpecialBuildingUpgrades.begin(), SpecialBuildingUpgrades.end(), buildingId);
    if (found != SpecialBuildingUpgrades.end()) SpecialBuildingUpgrades.erase(found);
}

bool CPlayerStatus::HasSpecialBuildingUpgrade(int32_t buildingId) const {
    return std::find(SpecialBuildingUpgrades.begin(), SpecialBuildingUpgrades.end(), buildingId) !=
           SpecialBuildingUpgrades.end();
}

int32_t CPlayerStatus::GetFirstSpecialBuildingUpgrade() const {
    return SpecialBuildingUpgrades.empty() ? 0 : SpecialBuildingUpgrades.front();
}

// --- reservation priorities ----------------------------------------------------------------

uint32_t CPlayerStatus::GetReservationCategory(uint32_t entityType) const {
    IPlayerServices& services = GetPlayerServices();
    const CEntitiesProps* types = services.GetEntitiesProps();
    const CEntityProps* props = types != nullptr ? types->GetProps(entityType) : nullptr;
    if (props == nullptr) return 0;
    // The logic's list decides, not the order in which the type names its categories: with a list
    // of 4, 9 a type carrying 9 and 4 gets 4.
    for (uint32_t category : services.GetLogicProperties().GetResourceReservationPriorities()) {
        if (std::find(props->EntityCategories.begin(), props->EntityCategories.end(), category) !=
            props->EntityCategories.end()) {
            return category;
        }
    }
    return 0;
}

// Finds the buildings that need the good as an input: for every entity type with a produced good,
// the required resources of that product are searched for goodType. The reservation categories of
// the matching types are gathered once each and sorted by their place in the logic's list.
std::vector<uint32_t> CPlayerStatus::ComputeReservationOrder(uint32_t goodType) const {
    IPlayerServices& services = GetPlayerServices();
    const CEntitiesProps* types = services.GetEntitiesProps();
    const CGoodsProps* goods = services.GetGoodsProps();
    const std::vector<uint32_t>& priorities = services.GetLogicProperties().GetResourceReservationPriorities();
    std::vector<uint32_t> categories;
    if (types == nullptr || goods == nullptr) return categories;
    // Types start at 1, as 0 stands for no type.
    for (uint32_t type = 1; type < types->GetCount(); ++type) {
        // The cast gives null both for missing props and for types that produce nothing, so one
        // test covers them.
        const auto* building = dynamic_cast<const IProducedGoodProps*>(types->GetProps(type));
        const uint32_t produced = building != nullptr ? building->GetProducedGood() : 0;
        if (produced == 0) continue;
        const std::vector<SRequiredResource>& required = goods->GetGoodProps(produced).RequiredResources;
        const bool needsGood = std::any_of(required.begin(), required.end(), [goodType](const SRequiredResource& r) {
            return r.GoodAmount.GoodType == goodType;
        });
        const uint32_t category = needsGood ? GetReservationCategory(type) : 0;
        // Several building types can share a category. A duplicate would lengthen the order and
        // shift the priorities, which are derived from its size.
        if (category != 0 && std::find(categories.begin(), categories.end(), category) == categories.end()) {
            categories.push_back(category);
        }
    }
    // Building types are visited by number, so the gathered order is arbitrary: with a list of 4,
    // 9, 2 and categories found as 2, 4, the result is 4, 2.
    std::stable_sort(categories.begin(), categories.end(), [&priorities](uint32_t a, uint32_t b) {
        return ReservationListPosition(priorities, a) < ReservationListPosition(priorities, b);
    });
    return categories;
}

const std::vector<uint32_t>& CPlayerStatus::GetReservationOrder(uint32_t goodType) {
    auto found = ResourceReservationPriorities.find(goodType);
    if (found == ResourceReservationPriorities.end()) {
        // An empty order is stored too, so a good that no building needs is not searched for
        // again. The returned reference survives later insertions, since map elements stay in
        // place, but the order behind it changes with MoveReservationCategory.
        found = ResourceReservationPriorities.emplace(goodType, ComputeReservationOrder(goodType)).first;
    }
    return found->second;
}

uint32_t CPlayerStatus::GetReservationPriority(uint32_t category, uint32_t goodType) {
    const std::vector<uint32_t>& order = GetReservationOrder(goodType);
    const auto found = std::find(order.begin(), order.end(), category);
    if (found == order.end()) return 0;
    // An order of 3 gives 6, 5 and 4. The last category still gets n + 1, so a listed category
    // never shares the 0 of an absent one.
    return 2 * static_cast<uint32_t>(order.size()) - static_cast<uint32_t>(found - order.begin());
}

bool CPlayerStatus::MoveReservationCategory(uint32_t goodType, uint32_t category, int32_t offset) {
    const auto cached = ResourceReservationPriorities.find(goodType);
    // The order is not computed here; GetReservationOrder or GetReservationPriority must have been
    // called for the good, or the order loaded.
    if (cached == ResourceReservationPriorities.end()) return false;
    std::vector<uint32_t>& order = cached->second;
    const auto found = std::find(order.begin(), order.end(), category);
    if (found == order.end()) return false;
    const int64_t from = found - order.begin();
    // The sum is made in 64 bits so that no offset can overflow before the range check.
    const int64_t to = from + offset;
    if (to < 0 || to >= static_cast<int64_t>(order.size())) return false;
    // The target is the index after the move. In A, B, C, D moving B by 2 gives from 1 and to 3:
    // erasing leaves A, C, D and inserting at 3 appends B. As the target is below the old size, it
    // is at most the end of the shortened list.
    order.erase(found);
    order.insert(order.begin() + to, category);
    return true;
}

// --- taxes --------------------------------------------------------------------------------

void CPlayerStatus::UpdateTaxEstimates(int32_t turn) {
    IPlayerServices& services = GetPlayerServices();
    const uint32_t levels = services.GetLogicProperties().GetNumberOfTaxLevels();
    if (TaxEstimationSuspended || levels == 0) return;
    // Done before the interval check, so the list has one entry per tax level even while no new
    // estimate is due.
    TaxEstimates.resize(levels, 0);
    // With the last evaluation in turn 120, turn 169 returns here and turn 170 estimates. The sum
    // is widened so that it cannot overflow.
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(TaxesEvaluationTurn) + kTurnsBetweenTaxEstimations) return;
    TaxesEvaluationTurn = turn;
    std::vector<uint32_t> estimates;
    uint32_t buildings = 0;
    services.EstimateTaxes(PlayerID, levels, estimates, buildings);
    // Brings the result to one entry per level whatever number the service filled in; missing
    // levels count as zero.
    estimates.resize(levels, 0);
    TaxEstimates = std::move(estimates);
    BuildingsToTax = buildings;
}

void CPlayerStatus::ForceTaxEstimation() {
    // Moves the last evaluation back to turn 0, so from turn 50 on the interval check passes at
    // once. While the estimation is suspended, the update still returns early and the estimates
    // stay.
    TaxesEvaluationTurn = 0;
    UpdateTaxEstimates(static_cast<int32_t>(GetPlayerServices().GetCurrentTurn()));
}

void CPlayerStatus::SuspendTaxEstimation() {
    // Must come before the flag is set, because UpdateTaxEstimates does nothing once it is. The
    // estimates then stay frozen at this last state.
    ForceTaxEstimation();
    TaxEstimationSuspended = true;
}

void CPlayerStatus::ResumeTaxEstimation() {
    if (!TaxEstimationSuspended) return;
    // Cleared first, or the forced estimation would return without doing anything.
    TaxEstimationSuspended = false;
    ForceTaxEstimation();
}

void CPlayerStatus::AddIncomeToMonthlyLog(uint32_t amount) {
    if (amount == 0) return;
    CMonthlyLog& log = Statistics.MonthlyLog;
    log.AddTaxes(0);  // the current month's entry is the last now
    int32_t& taxes = log.Entries.back().Taxes;
    // Added in 64 bits and then capped: 2147483000 plus 1000 would pass the limit and is stored as
    // 2147483647.
    taxes = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(taxes) + amount, INT32_MAX));
}

void CPlayerStatus::SetTaxLevel(uint32_t level) {
    const uint32_t levels = GetPlayerServices().GetLogicProperties().GetNumberOfTaxLevels();
    // With 5 levels a request for 9 becomes 4. Zero levels are handled apart, since levels - 1
    // would wrap to the largest unsigned value and let any level through.
    TaxLevel = levels == 0 ? 0 : std::min(level, levels - 1);
    ForceTaxEstimation();
}

uint32_t CPlayerStatus::GetEstimatedTax(uint32_t level) const {
    const uint32_t levels = GetPlayerServices().GetLogicProperties().GetNumberOfTaxLevels();
    // Both limits are needed: the list can be shorter than the number of levels before the first
    // update, and a loaded one can be longer.
    return level < levels && level < TaxEstimates.size() ? TaxEstimates[level] : 0;
}

// --- prosperous buildings and striking workers ---------------------------------------------

void CPlayerStatus::IncreaseProsperBuildingsCount(uint32_t level) {
    // Level 4 on an empty list creates entries 0 to 4, of which the last becomes 1.
    if (!IsGrowableIndex(level)) return;
    if (level >= ProsperBuildingsCounts.size()) ProsperBuildingsCounts.resize(static_cast<size_t>(level) + 1, 0);
    ++ProsperBuildingsCounts[level];
}

void CPlayerStatus::DecreaseProsperBuildingsCount(uint32_t level) {
    // Stops at zero, as the unsigned count would otherwise wrap to a huge number.
    if (level < ProsperBuildingsCounts.size() && ProsperBuildingsCounts[level] > 0) --ProsperBuildingsCounts[level];
}

uint32_t CPlayerStatus::GetProsperBuildingsCount(uint32_t level) const {
    return level < ProsperBuildingsCounts.size() ? ProsperBuildingsCounts[level] : 0;
}

void CPlayerStatus::AddStrikingWorker(uint32_t need, int32_t workerId) {
    if (!IsGrowableIndex(need)) return;
    if (need >= NeedToStrikingWorkerIDsMap.size()) NeedToStrikingWorkerIDsMap.resize(static_cast<size_t>(need) + 1);
    std::vector<int32_t>& workers = NeedToStrikingWorkerIDsMap[need];
    // A worker is listed once per need, so reporting the same strike again does not count it twice
    // and one removal clears it. The same worker can still strike for several needs.
    if (std::find(workers.begin(), workers.end(), workerId) == workers.end()) workers.push_back(workerId);
}

void CPlayerStatus::RemoveStrikingWorker(uint32_t need, int32_t workerId) {
    if (need >= NeedToStrikingWorkerIDsMap.size()) return;
    std::vector<int32_t>& workers = NeedToStrikingWorkerIDsMap[need];
    const auto found = std::find(workers.begin(), workers.end(), workerId);
    if (found != workers.end()) RemoveByLastElement(workers, found);
}

const std::vector<int32_t>& CPlayerStatus::GetStrikingWorkers(uint32_t need) const {
    // An empty list that outlives the call, so that a reference can be returned for a need without
    // an entry. References to real entries can become invalid when AddStrikingWorker grows the
    // outer list.
    static const std::vector<int32_t> s_None;
    return need < NeedToStrikingWorkerIDsMap.size() ? NeedToStrikingWorkerIDsMap[need] : s_None;
}

uint32_t CPlayerStatus::GetNumberOfStrikingWorkersAtMarketplace(uint32_t need) const {
    return need < NrOfStrikingWorkersAtMarketPlace.size() ? NrOfStrikingWorkersAtMarketPlace[need] : 0;
}

void CPlayerStatus::CountStrikingWorkersAtMarketplace(int32_t turn) {
    // The interval works as for the taxes: after a count in turn 30 the next one runs in turn 40
    // at the earliest, and calls in between keep the old numbers.
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(m_LastStrikingWorkerCountTurn) +
                                         kTurnsBetweenStrikingWorkerCounts) {
        return;
    }
    m_LastStrikingWorkerCountTurn = turn;
    // Reset before the marketplace is looked up, so a player without one reads zero instead of the
    // numbers from an earlier count.
    NrOfStrikingWorkersAtMarketPlace.assign(kNeedCount, 0);
    IPlayerServices& services = GetPlayerServices();
    const uint32_t marketplace = services.GetMarketplaceID(PlayerID);
    C2DVector market;
    if (marketplace == 0 || !services.GetEntityPosition(marketplace, market)) return;
    const float distance = services.GetLogicProperties().GetDistanceToMarketplaceToCountStrikingWorker();
    // Squared once here, so the loop compares squared distances and needs no square root; a worker
    // exactly at the limit counts.
    const float squaredDistance = distance * distance;
    // Index 0 is skipped. The list may be shorter than kNeedCount, as it only grows to the highest
    // need reported.
    for (uint32_t need = 1; need < kNeedCount && need < NeedToStrikingWorkerIDsMap.size(); ++need) {
        std::vector<int32_t>& workers = NeedToStrikingWorkerIDsMap[need];
        for (size_t i = 0; i < workers.size();) {
            C2DVector position;
            // A failed position lookup is taken as the sign that the worker is gone. The last ID
            // moves into its place and i stays, so that the moved worker is examined too.
            if (!services.GetEntityPosition(static_cast<uint32_t>(workers[i]), position)) {
                workers[i] = workers.back();
                workers.pop_back();
                continue;
            }
            if (position.GetSquaredDistance(market) <= squaredDistance) ++NrOfStrikingWorkersAtMarketPlace[need];
            ++i;
        }
    }
}

// --- saved forms -----------------------------------------------------------------------------

void CPlayerStatus::SerializeEconomyRecords(Tw::ISerializer* serializer) {
    // Reading and writing share one sequence of collections; changing their order or names changes
    // the saved form.
    const bool reading = serializer->IsReading();
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesKey);
    constexpr uint32_t mustExist = Tw::SerializationFlagIDMustExist;

    // The alarm buildings, a set.
    std::vector<int32_t> alarms(AlarmBuildings.begin(), AlarmBuildings.end());
    SerializeValueCollection(serializer, alarms, "AlarmBuildings",
                             [serializer](int32_t& id) { serializer->SerializeInt32(id, "AlarmBuilding", 0); });
    if (reading) AlarmBuildings = std::set<int32_t>(alarms.begin(), alarms.end());

    SerializeValueCollection(serializer, TotalGoodAmounts, "TotalGoodAmounts",
                             [serializer](uint32_t& amount) { serializer->SerializeUInt32(amount, "Amount", 0); });
    SerializeValueCollection(serializer, LockedGoodTypes, "LockedGoodTypes", [&](uint32_t& good) {
        serializer->SerializeID(good, goods, "GoodType", mustExist);
    });
    SerializeValueCollection(serializer, SpecialBuildingUpgrades, "SpecialBuildingUpgrades",
                             [serializer](int32_t& id) { serializer->SerializeInt32(id, "BuildingID", 0); });

    // The cached reservation orders.
    const uint32_t cached = serializer->BeginOfCollection(
        "ResourceReservationPriorities", static_cast<uint32_t>(ResourceReservationPriorities.size()), 0);
    // Used by both directions, so the nested blocks are opened and closed alike. The inner
    // collection has no name of its own and sits in the "Priorities" block.
    auto serializeOrder = [&](uint32_t& good, std::vector<uint32_t>& order) {
        serializer->BeginOfBlock("ResourceReservationPriority", 1, 1, 0);
        serializer->SerializeID(good, goods, "GoodType", mustExist);
        serializer->BeginOfBlock("Priorities", 1, 1, 0);
        const uint32_t count = serializer->BeginOfCollection(nullptr, static_cast<uint32_t>(order.size()),
                                                             Tw::SerializationFlagNamelessCollection);
        if (reading) order.assign(count, 0u);
        for (uint32_t& category : order) serializer->SerializeID(category, categories, "Category", mustExist);
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (reading) {
        // Orders cached before loading must go, or goods absent from the saved data would keep
        // them.
        ResourceReservationPriorities.clear();
        for (uint32_t i = 0; i < cached; ++i) {
            uint32_t good = 0;
            std::vector<uint32_t> order;
            serializeOrder(good, order);
            ResourceReservationPriorities[good] = std::move(order);
        }
    } else {
        for (auto& [good, order] : ResourceReservationPriorities) {
            // The map's key is constant while the serializer takes a reference it may write to, so
            // a copy is handed over.
            uint32_t key = good;
            serializeOrder(key, order);
        }
    }
    serializer->EndOfCollection();

    SerializeValueCollection(serializer, TaxEstimates, "TaxEstimates",
                             [serializer](uint32_t& tax) { serializer->SerializeUInt32(tax, "TaxEstimate", 0); });
    SerializeValueCollection(serializer, ProsperBuildingsCounts, "ProsperBuildingsCounts",
                             [serializer](uint32_t& count) { serializer->SerializeUInt32(count, "Count", 0); });
}

void CPlayerStatus::SerializeStrikingWorkers(Tw::ISerializer* serializer) {
    // The need is not written; it is the position in the outer list. Needs without strikers are
    // therefore saved as empty lists, which keeps the later ones at their index.
    SerializeValueCollection(serializer, NeedToStrikingWorkerIDsMap, "NeedToStrikingWorkerIDsMap",
                             [serializer](std::vector<int32_t>& workers) {
                                 serializer->BeginOfBlock("WorkerIDs", 1, 1, 0);
                                 // The same helper handles the inner list: the outer call has
                                 // already created an empty list for each need, and this one sizes
                                 // and fills it.
                                 SerializeValueCollection(serializer, workers, "UnitIDs", [serializer](int32_t& id) {
                                     serializer->SerializeInt32(id, "ID", 0);
                                 });
                                 serializer->EndOfBlock();
                             });
    SerializeValueCollection(serializer, NrOfStrikingWorkersAtMarketPlace, "NrOfStrikingWorkersAtMarketPlace",
                             [serializer](uint32_t& count) { serializer->SerializeUInt32(count, "Count", 0); });
}

}  // namespace EGL
