#pragma once
// EGL::CGameStatistics: what happened to one player over the game: the war
// counters, ten time lines sampled once a minute of game time, a monthly
// log, the researched technologies and upgraded buildings with their
// turns, and production and consumption times per good.  Part of the player
// status, saved with it as its member "Statistics".
//
// Built here: the records, their saved form and the sampling of the time
// lines in the status's turn.  The monthly bookkeeping and the production
// counts are added to by the economy.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "EGameLogic/Buildings/ProductionTimeLog.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CStatisticTimeLine {
public:
    // Appends a sample when none was taken yet or more than 600 turns have
    // passed since the last one.
    void Gather(uint32_t value, int32_t turn);
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    std::vector<uint32_t> Amounts;
    int32_t PlayerID = 0;
    int32_t LastGatherTurn = 0;
};

class CMonthlyLog {
public:
    struct SWorker {
        int32_t DiedInBattle = 0;
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };
    struct SEntry {
        SWorker Worker;
        int32_t Taxes = 0;
        int32_t Collect = 0;
        int32_t TradeIncome = 0;
    };

    // One zero entry; FirstMonth is the calendar month and CurrentMonth the
    // months elapsed at creation.
    CMonthlyLog();

    // Appends a zero entry for every month elapsed since the last entry.
    void AdvanceToCurrentMonth();
    // Each advances to the current month, then adds to its entry.
    void AddDiedInBattle(int32_t amount) { CurrentEntry().Worker.DiedInBattle += amount; }
    void AddTaxes(int32_t amount) { CurrentEntry().Taxes += amount; }
    void AddCollect(int32_t amount) { CurrentEntry().Collect += amount; }

    // Sums over every entry and the values of entry index (0-based; the
    // caller tests the index against GetEntryCount).
    int32_t GetDiedInBattleTotal() const;
    int32_t GetTaxesTotal() const { return Total(&SEntry::Taxes); }
    int32_t GetCollectTotal() const { return Total(&SEntry::Collect); }
    int32_t GetTradeIncomeTotal() const { return Total(&SEntry::TradeIncome); }
    int32_t GetDiedInBattle(uint32_t index) const { return Entries[index].Worker.DiedInBattle; }
    int32_t GetTaxes(uint32_t index) const { return Entries[index].Taxes; }
    int32_t GetCollect(uint32_t index) const { return Entries[index].Collect; }
    int32_t GetTradeIncome(uint32_t index) const { return Entries[index].TradeIncome; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(Entries.size()); }
    int32_t GetFirstMonth() const { return FirstMonth; }

    // FirstMonth, CurrentMonth, then the collection "MonthlyLog" of "Entry"
    // blocks.  A log read without entries gets one zero entry.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t FirstMonth = 1;
    int32_t CurrentMonth = 0;
    std::vector<SEntry> Entries;

private:
    // The last entry after advancing to the current month.
    SEntry& CurrentEntry();
    int32_t Total(int32_t SEntry::*field) const;
};

class CGlobalProductionStatistics : public Tw::IObject, public CProductionTimeLog {
public:
    static constexpr uint32_t kClassId = 0x73744D05u;

    // Count copies of the current turn.
    void AddProductionTimes(uint32_t count);
    void AddConsumptionTimes(uint32_t count);
    // The times t with begin < t < end, end = now - 10 x offset (0 when that
    // is more than now), begin = end - 10 x window (0 when that is more than
    // end), in unsigned 32-bit arithmetic; a window of 0 seconds counts
    // nothing.
    uint32_t CountProductionsInWindow(uint32_t offsetSeconds, uint32_t windowSeconds) const;
    uint32_t CountConsumptionsInWindow(uint32_t offsetSeconds, uint32_t windowSeconds) const;
    static uint32_t CountTimesInWindow(const std::deque<uint32_t>& times, uint32_t now, uint32_t offsetSeconds,
                                       uint32_t windowSeconds);
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CResourceStatistics {
public:
    struct SData {
        float AmountMined = 0.0f;
        float AmountRefined = 0.0f;
        CStatisticTimeLine TimeLine;
    };
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    std::vector<SData> Data;
};

class CGameStatistics {
public:
    static constexpr uint32_t kClassId = 0x964BEA57u;
    // Entity categories whose entities the time lines count.
    static constexpr uint32_t kCategoryWorker = 13;
    static constexpr uint32_t kCategoryHero = 16;
    static constexpr uint32_t kCategoryLeader = 17;
    static constexpr uint32_t kCategorySoldier = 19;

    explicit CGameStatistics(int32_t player = 0);
    virtual ~CGameStatistics() = default;

    // Samples the time lines (nothing for player 0); called in every turn of
    // the player status.
    void GatherTimeLines();
    // The debug dump, handed to the logic's debug trace, which discards it.
    void WriteStatisticsToLogFile() const;

    // The member table, then the collections "ResearchedTechnologies",
    // "UpgradedBuildings" and "ProductionStatistics".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    struct STimedType {
        int32_t Type = 0;
        int32_t Time = 0;
    };

    // Member table order.
    int32_t PlayerID = 0;
    uint32_t NumberOfUnitsKilled = 0;
    uint32_t NumberOfUnitsDied = 0;
    uint32_t NumberOfBuildingsDestroyed = 0;
    uint32_t NumberOfBuildingsLost = 0;
    CResourceStatistics ResourceStatistics;
    CStatisticTimeLine UnitsKilledTimeLine;
    CStatisticTimeLine UnitsDiedTimeLine;
    CStatisticTimeLine BuildingsDestroyedTimeLine;
    CStatisticTimeLine BuildingsLostTimeLine;
    CStatisticTimeLine WorkerTimeLine;
    CStatisticTimeLine LeaderTimeLine;
    CStatisticTimeLine HeroTimeLine;
    CStatisticTimeLine SoldierTimeLine;
    CStatisticTimeLine BuildingTimeLine;
    CStatisticTimeLine MotivationTimeLine;
    CMonthlyLog MonthlyLog;
    CGlobalProductionStatistics WaterConsumptionDueToFire;

    std::vector<STimedType> ResearchedTechnologies;
    std::vector<STimedType> UpgradedBuildings;
    std::map<int32_t, CGlobalProductionStatistics> ProductionStatistics;
};

}  // namespace EGL
