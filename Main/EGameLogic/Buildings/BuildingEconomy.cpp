// The building's production statistics, the worth of what it produces and
// the gold a prosperous building earns.

#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Buildings/ProsperityLevel.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"

namespace EGL {

namespace {

constexpr uint32_t kCategoryProsperBuilding = 12;

// The result can be negative, which the callers take as having no level to count.
int32_t ProsperityLevelOf(uint32_t gold) {
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    return GetProsperityLevel(gold, rules.GetBuildingProsperityFactors(), rules.GetMaxBuildingEarnings());
}

// Takes the building out of the old level before it enters the new one, so it is counted once. A
// negative level has no counter: from -1 to 0 only increases level 0.
void MoveProsperityCount(CPlayerStatus& status, int32_t from, int32_t to) {
    if (from == to) return;
    if (from >= 0) status.DecreaseProsperBuildingsCount(static_cast<uint32_t>(from));
    if (to >= 0) status.IncreaseProsperBuildingsCount(static_cast<uint32_t>(to));
}

}  // namespace

// Ten turns for each unit of MonthDuration, so 60 gives 600 turns. The result is 0 without usable
// season data, and callers must check that before dividing by it.
uint32_t CBuilding::GetMonthLengthInTurns() {
    const CSeasonsHandlerProps* seasons = GetLogicPointers().SeasonsProps;
    if (seasons == nullptr || seasons->MonthDuration <= 0) return 0;
    return static_cast<uint32_t>(seasons->MonthDuration) * 10u;
}

uint32_t CBuilding::GetCurrentTurnOfLogic() { return static_cast<uint32_t>(GetLogicTurn()); }

CPlayerStatus* CBuilding::GetPlayerStatus() const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr ? players->GetStatusOfPlayer(PlayerID) : nullptr;
}

// The member is held as a more general type, so the result is null both when there is no aspect
// and when it is of another kind.
CBuildingInhabitantAspect* CBuilding::GetInhabitantAspect() const {
    return dynamic_cast<CBuildingInhabitantAspect*>(m_InhabitantAspect.get());
}

// Only the good this building produces is logged here; AddConsumption has no such filter.
void CBuilding::AddProduction(uint32_t goodType, uint32_t amount) {
    if (goodType == GetProducedGood().GoodType) LogProduction(goodType, amount);
}

void CBuilding::AddConsumption(uint32_t goodType, uint32_t amount) { LogConsumption(goodType, amount); }

namespace {

// Creates the entry on the first use of a good and sets its span of months only then; later calls
// return the same object. Without properties the span is 6 months.
CProductionStatistics& StatisticsOfGood(std::map<int32_t, std::unique_ptr<CProductionStatistics>>& all,
                                    uint32_t goodType, const CBuildingProps* props) {
    std::unique_ptr<CProductionStatistics>& slot = all[static_cast<int32_t>(goodType)];
    if (slot == nullptr) {
        slot = std::make_unique<CProductionStatistics>();
        const uint32_t months = props != nullptr ? static_cast<uint32_t>(props->NrOfMonthsToLogInProductionStatistic) : 6u;
        slot->SetMonthsToLog(CBuilding::GetCurrentTurnOfLogic(), CBuilding::GetMonthLengthInTurns(), months);
    }
    return *slot;
}

}  // namespace

// Each amount is booked twice, in the building's own statistics and in those of its player, if
// there is one. An amount of 0 returns before the lookup, so it creates no empty entry.
void CBuilding::LogProduction(uint32_t goodType, uint32_t amount) {
    if (amount == 0) return;
    const uint32_t now = GetCurrentTurnOfLogic();
    StatisticsOfGood(m_ProductionStatistics, goodType, GetBuildingProps()).AddProduction(now, amount);
    if (CPlayerStatus* status = GetPlayerStatus()) {
        status->GetStatistics().ProductionStatistics[static_cast<int32_t>(goodType)].AddProduction(now, amount);
    }
}

void CBuilding::LogConsumption(uint32_t goodType, uint32_t amount) {
    if (amount == 0) return;
    const uint32_t now = GetCurrentTurnOfLogic();
    StatisticsOfGood(m_ProductionStatistics, goodType, GetBuildingProps()).AddConsumption(now, amount);
    if (CPlayerStatus* status = GetPlayerStatus()) {
        status->GetStatistics().ProductionStatistics[static_cast<int32_t>(goodType)].AddConsumption(now, amount);
    }
}

// Unlike StatisticsOfGood this creates nothing: the result is null until the good has first been
// logged.
const CProductionStatistics* CBuilding::GetProductionStatistics(uint32_t goodType) const {
    const auto found = m_ProductionStatistics.find(static_cast<int32_t>(goodType));
    return found != m_ProductionStatistics.end() ? found->second.get() : nullptr;
}

float CBuilding::GetProducedGoodWorth(uint32_t goodType, uint32_t amount) const {
    if (goodType == 0 || goodType != GetProducedGood().GoodType) return 0.0f;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    if (goods == nullptr) return 0.0f;
    return static_cast<float>(amount) * goods->GetGoodProps(goodType).Worth;
}

bool CBuilding::IsProsperBuilding() const { return IsInCategory(kCategoryProsperBuilding); }

// The value is capped before it is compared, so adding gold to a building already at the limit
// changes nothing. The player's count must move before EarnedGold is overwritten, because the old
// level is worked out from it.
void CBuilding::SetEarnedGold(uint32_t value) {
    if (!IsProsperBuilding()) return;
    value = std::min(value, GetLogicPropertiesOrDefaults().GetMaxBuildingEarnings());
    if (value == EarnedGold) return;
    if (CPlayerStatus* status = GetPlayerStatus()) MoveProsperityCount(*status, ProsperityLevelOf(EarnedGold), ProsperityLevelOf(value));
    EarnedGold = value;
}

// Summed in 64 bits, since 4294967290 + 10 would wrap round to 4 in 32 bits; the sum stops at the
// largest 32-bit value and SetEarnedGold then applies the real limit.
void CBuilding::AddEarnedGold(uint32_t amount) {
    const uint64_t sum = static_cast<uint64_t>(EarnedGold) + amount;
    SetEarnedGold(sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum));
}

// Taking 8 from 5 leaves 0 instead of wrapping round.
void CBuilding::SubtractEarnedGold(uint32_t amount) { SetEarnedGold(amount > EarnedGold ? 0 : EarnedGold - amount); }

// Relies on SetEarnedGold having moved the count at each change of level, so that the level worked
// out from the present gold is the one the building is counted under.
void CBuilding::CountProsperity(bool added) {
    if (!IsProsperBuilding()) return;
    CPlayerStatus* status = GetPlayerStatus();
    if (status == nullptr) return;
    const int32_t level = ProsperityLevelOf(EarnedGold);
    if (added) {
        if (level >= 0) status->IncreaseProsperBuildingsCount(static_cast<uint32_t>(level));
    } else {
        MoveProsperityCount(*status, level, ProsperityLevelOf(0));
    }
}

// Called every second but does its work only when the month number changes: with 600 turns a
// month, turn 1250 lies in month 2. Old entries are then pruned by the span stored in each
// statistic.
void CBuilding::UpdateProductionMonth() {
    const uint32_t length = GetMonthLengthInTurns();
    const uint32_t now = GetCurrentTurnOfLogic();
    const int32_t month = length != 0 ? static_cast<int32_t>(now / length) : 0;
    if (month == ProductionCurrentMonth) return;
    ProductionPreviousMonth = ProductionCurrentMonth;
    ProductionCurrentMonth = month;
    for (auto& [good, statistics] : m_ProductionStatistics) {
        if (statistics != nullptr) statistics->Prune(now, length, statistics->NumberOfMonthsToLog);
    }
}

}  // namespace EGL
