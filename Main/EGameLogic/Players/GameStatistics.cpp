/*
 * Keeps the statistics of one player and moves them to and from a serializer. GatherTimeLines
 * feeds the kill and loss counters and freshly counted entities into time lines, which accept a
 * new sample once more than 600 turns have passed. Income and battle deaths go into a monthly log
 * that catches up with the elapsed months when an entry is asked for, while production and
 * consumption are lists of logic turns counted by time window. Turn, months and entity lists come
 * from GetPlayerServices, which must be usable before a log is constructed. Static member tables
 * cover the plain fields, hand-written loops the lists.
 */
#include "EGameLogic/Players/GameStatistics.h"

#include <algorithm>
#include <utility>

#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/StoredCount.h"
#include "EGameLogic/Props/Technologies.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kStatisticsOptional = Tw::SerializationFlagOptional;
// In logic turns. At the ten turns a second that CountTimesInWindow reckons with, 600 turns are
// one minute.
constexpr int32_t kTurnsBetweenSamples = 600;

// Describes the plain fields only; the samples in Amounts follow separately in
// CStatisticTimeLine::Serialize. As a function-local static the table is built at the first call,
// so it does not depend on the order in which other static objects are set up. The tables below
// work the same way.
Tw::CMemberTable& TimeLineTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CStatisticTimeLine, PlayerID), "PlayerID",
                                kStatisticsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CStatisticTimeLine, LastGatherTurn), "LastGatherTurn",
                                kStatisticsOptional);
    });
    return table;
}

// Covers the two month numbers; the entries themselves are written by CMonthlyLog::Serialize after
// this table.
Tw::CMemberTable& MonthlyLogTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog, FirstMonth), "FirstMonth", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog, CurrentMonth), "CurrentMonth", 0);
    });
    return table;
}

Tw::CMemberTable& MonthlyLogWorkerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog::SWorker, DiedInBattle), "DiedInBattle", 0);
    });
    return table;
}

// Worker is a nested object with a table of its own, so DiedInBattle does not appear here. A new
// income field of SEntry needs a line here to be saved.
Tw::CMemberTable& MonthlyLogEntryTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog::SEntry, Taxes), "Taxes", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog::SEntry, Collect), "Collect", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog::SEntry, TradeIncome), "TradeIncome", 0);
        Tw::InitMemberDescMemberObject<CMonthlyLog::SWorker>(b.Next(), TW_MEMBER_OFFSET(CMonthlyLog::SEntry, Worker),
                                                             "Worker", 0);
    });
    return table;
}

Tw::CMemberTable& ResourceDataTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CResourceStatistics::SData, AmountMined), "AmountMined",
                                kStatisticsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CResourceStatistics::SData, AmountRefined),
                                "AmountRefined", kStatisticsOptional);
        Tw::InitMemberDescMemberObject<CStatisticTimeLine>(
            b.Next(), TW_MEMBER_OFFSET(CResourceStatistics::SData, TimeLine), "TimeLine", kStatisticsOptional);
    });
    return table;
}

// Two tables of the same layout: researched technologies and upgraded
// buildings.
Tw::CMemberTable& TimedTypeTable(bool technologies) {
    // Both tables describe the same STimedType at the same offsets and differ in the stored name
    // of Type: TechnologyType here, BuildingType below. Both are built at the first call,
    // whichever one is asked for.
    static Tw::CMemberTable technologyTable([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameStatistics::STimedType, Type), "TechnologyType", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameStatistics::STimedType, Time), "Time", 0);
    });
    static Tw::CMemberTable buildingTable([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameStatistics::STimedType, Type), "BuildingType", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameStatistics::STimedType, Time), "Time", 0);
    });
    return technologies ? technologyTable : buildingTable;
}

// Holds the counters, the nested objects and the time lines. The researched technologies, the
// upgraded buildings and the per-good production statistics are missing here because
// CGameStatistics::Serialize writes them after the table.
Tw::CMemberTable& GameStatisticsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CGameStatistics;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerID), "PlayerID", kStatisticsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, NumberOfUnitsKilled), "NumberOfUnitsKilled",
                                 kStatisticsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, NumberOfUnitsDied), "NumberOfUnitsDied",
                                 kStatisticsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, NumberOfBuildingsDestroyed),
                                 "NumberOfBuildingsDestroyed", kStatisticsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, NumberOfBuildingsLost), "NumberOfBuildingsLost",
                                 kStatisticsOptional);
        Tw::InitMemberDescMemberObject<CResourceStatistics>(b.Next(), TW_MEMBER_OFFSET(T, ResourceStatistics),
                                                            "ResourceStatistics", kStatisticsOptional);
        // Pairs each time line with its stored name, so that the loop below can describe them all
        // alike. A further time line has to be added here to be saved, and also to the list in the
        // constructor to get its player number.
        const struct {
            uint32_t Offset;
            const char* Name;
        } timeLines[] = {
            {TW_MEMBER_OFFSET(T, UnitsKilledTimeLine), "UnitsKilledTimeLine"},
            {TW_MEMBER_OFFSET(T, UnitsDiedTimeLine), "UnitsDiedTimeLine"},
            {TW_MEMBER_OFFSET(T, BuildingsDestroyedTimeLine), "BuildingsDestroyedTimeLine"},
            {TW_MEMBER_OFFSET(T, BuildingsLostTimeLine), "BuildingsLostTimeLine"},
            {TW_MEMBER_OFFSET(T, WorkerTimeLine), "WorkerTimeLine"},
            {TW_MEMBER_OFFSET(T, LeaderTimeLine), "LeaderTimeLine"},
            {TW_MEMBER_OFFSET(T, HeroTimeLine), "HeroTimeLine"},
            {TW_MEMBER_OFFSET(T, SoldierTimeLine), "SoldierTimeLine"},
            {TW_MEMBER_OFFSET(T, BuildingTimeLine), "BuildingTimeLine"},
            {TW_MEMBER_OFFSET(T, MotivationTimeLine), "MotivationTimeLine"},
        };
        for (const auto& line : timeLines) {
            Tw::InitMemberDescMemberObject<CStatisticTimeLine>(b.Next(), line.Offset, line.Name, kStatisticsOptional);
        }
        Tw::InitMemberDescMemberObject<CMonthlyLog>(b.Next(), TW_MEMBER_OFFSET(T, MonthlyLog), "MonthlyLog",
                                                    kStatisticsOptional);
        Tw::InitMemberDescMemberObject<CGlobalProductionStatistics>(
            b.Next(), TW_MEMBER_OFFSET(T, WaterConsumptionDueToFire), "WaterConsumptionDueToFire",
            kStatisticsOptional);
    });
    return table;
}

// Stores the times in list order, and reading appends them in that same order. This matters
// because CountTimesInWindow searches the lists by bisection and needs them ascending.
void SerializeTimes(Tw::ISerializer* serializer, std::deque<uint32_t>& times, const char* name) {
    // The size passed in matters for writing; when reading, the answered count drives the loop
    // instead.
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(times.size()), 0);
    if (serializer->IsReading()) {
        times.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t time = 0;
            serializer->SerializeUInt32(time, "Time", 0);
            times.push_back(time);
        }
    } else {
        for (uint32_t& time : times) serializer->SerializeUInt32(time, "Time", 0);
    }
    serializer->EndOfCollection();
}

// The elements of a collection already begun with count: reading clears the
// list and appends each element read, so that a stored count claims no
// memory before its elements are there.
template <class T, class TEach>
void SerializeStatisticsList(Tw::ISerializer* serializer, std::vector<T>& list, uint32_t count, TEach each) {
    // Writing runs the same callback as reading, so one lambda fixes the layout of an element for
    // both directions and the two cannot drift apart.
    if (!serializer->IsReading()) {
        for (T& item : list) each(item);
        return;
    }
    // The stored count is checked before the old elements are dropped and before the loop trusts
    // it as its limit.
    CheckStoredCount(serializer, count, "Statistics");
    list.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Every element starts value-initialised, so nothing carries over from the element read
        // before it.
        T item{};
        each(item);
        list.push_back(item);
    }
}

// Wraps each item in a block of its own. The flag picks the table and must match the list, since
// both kinds share the type STimedType and the compiler cannot catch a mix-up.
void SerializeTimedTypes(Tw::ISerializer* serializer, std::vector<CGameStatistics::STimedType>& list,
                         const char* collection, const char* block, bool technologies) {
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), 0);
    SerializeStatisticsList(serializer, list, count, [&](CGameStatistics::STimedType& item) {
        serializer->BeginOfBlock(block, 1, 1, 0);
        TimedTypeTable(technologies).Serialize(serializer, &item);
        serializer->EndOfBlock();
    });
    serializer->EndOfCollection();
}

// Key under which WriteStatisticsToLogFile looks up the ID manager that names the types of
// upgraded buildings.
constexpr uint32_t kStatisticsEntityTypesKey = 0x68D5322Du;

// The logic's debug trace: the statistics dump goes nowhere.
void StatisticsTrace(const char* /*format*/, ...) {}

// Without a manager the name is an empty text, so that a %s in the trace still gets a valid
// string.
const char* NameOf(const Tw::CIDManager* manager, int32_t id) {
    return manager != nullptr ? manager->GetName(static_cast<uint32_t>(id)).c_str() : "";
}

// The player's entities of the types of an entity category.
uint32_t CountPlayerEntitiesOfCategory(int32_t player, uint32_t category) {
    IPlayerServices& services = GetPlayerServices();
    const std::vector<uint32_t>* types = services.GetEntityTypesOfCategory(category);
    const CPlayerManager* players = services.GetPlayerManager();
    // A missing player manager leads to a null map here, and the test below then answers 0, as it
    // does for a category without a type list.
    const CEntityVectorMap* entities = players != nullptr ? players->GetEntityVectorMap(player) : nullptr;
    if (types == nullptr || entities == nullptr) return 0;
    uint32_t count = 0;
    // Adds up the counts per type. With two types of 3 and 5 entities the answer is 8; a type
    // listed twice in the category would count twice.
    for (uint32_t type : *types) count += entities->GetTypeEntityCount(type);
    return count;
}

}  // namespace

void CStatisticTimeLine::Gather(uint32_t value, int32_t turn) {
    // A LastGatherTurn of 0 stands for no sample yet and lets the value in at once. Otherwise the
    // turn must lie more than 600 past the last one: after a sample at turn 10, turn 610 is still
    // refused and 611 is taken. The sum is formed in 64 bits so that a late turn cannot overflow
    // it.
    if (LastGatherTurn != 0 && int64_t{turn} <= int64_t{LastGatherTurn} + kTurnsBetweenSamples) return;
    Amounts.push_back(value);
    LastGatherTurn = turn;
}

// PlayerID and LastGatherTurn go first, then the samples. With LastGatherTurn restored, a loaded
// line keeps its sampling interval instead of taking a sample straight away.
void CStatisticTimeLine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TimeLineTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("Amounts", static_cast<uint32_t>(Amounts.size()), 0);
    SerializeStatisticsList(serializer, Amounts, count,
                            [&](uint32_t& amount) { serializer->SerializeUInt32(amount, "Amount", 0); });
    serializer->EndOfCollection();
}

void CMonthlyLog::SWorker::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MonthlyLogWorkerTable().Serialize(serializer, this);
}

// Starts with one empty entry, the one for the running month. FirstMonth is a month of the
// calendar while CurrentMonth counts elapsed months, so the two are not to be compared with each
// other.
CMonthlyLog::CMonthlyLog() : Entries(1) {
    const IPlayerServices& services = GetPlayerServices();
    FirstMonth = services.GetCalendarMonth();
    CurrentMonth = services.GetElapsedMonths();
}

void CMonthlyLog::AdvanceToCurrentMonth() {
    const int32_t months = GetPlayerServices().GetElapsedMonths();
    // Months passed since the log was last brought up to date, in 64 bits so that the difference
    // cannot overflow. With CurrentMonth 3 and 5 months elapsed it is 2, and two empty entries are
    // appended, the last one for month 5.
    const int64_t missing = int64_t{months} - CurrentMonth;
    // A log far behind (a clock set back and forth) grows by its months, at
    // most a hundred years' worth at once.
    if (missing > 0) Entries.resize(Entries.size() + static_cast<size_t>(std::min<int64_t>(missing, 1200)));
    // Taken over even when the month went back. No entry is removed then, and the next advance
    // counts from the lower number.
    CurrentMonth = months;
}

// The entry to book into now. The reference points into the vector, so it must not be kept across
// a later call, which may append months and move the entries.
CMonthlyLog::SEntry& CMonthlyLog::CurrentEntry() {
    AdvanceToCurrentMonth();
    // Advancing adds nothing within the same month, so an empty list has to be filled here before
    // back() may be called.
    if (Entries.empty()) Entries.emplace_back();
    return Entries.back();
}

// Sums one field over all months; the member pointer chooses which, for example &SEntry::Taxes.
int32_t CMonthlyLog::Total(int32_t SEntry::*field) const {
    int32_t total = 0;
    for (const SEntry& entry : Entries) total += entry.*field;
    return total;
}

// Needs its own loop because DiedInBattle lies inside Worker and cannot be reached by the int32_t
// SEntry member pointer that Total takes.
int32_t CMonthlyLog::GetDiedInBattleTotal() const {
    int32_t total = 0;
    for (const SEntry& entry : Entries) total += entry.Worker.DiedInBattle;
    return total;
}

void CMonthlyLog::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MonthlyLogTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("MonthlyLog", static_cast<uint32_t>(Entries.size()), 0);
    // Entries carry no month number. Their order alone tells the month, so it must stay the same
    // through saving and loading.
    SerializeStatisticsList(serializer, Entries, count, [&](SEntry& entry) {
        serializer->BeginOfBlock("Entry", 1, 1, 0);
        MonthlyLogEntryTable().Serialize(serializer, &entry);
        serializer->EndOfBlock();
    });
    serializer->EndOfCollection();
    // Restores the rule set by the constructor that a log has at least one entry, in case the
    // stored list was empty.
    if (serializer->IsReading() && Entries.empty()) Entries.emplace_back();
}

// Both lists have the same layout, so productions must come before consumptions when writing as
// well as when reading.
void CGlobalProductionStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeTimes(serializer, ProductionTimes, "ProductionTimes");
    SerializeTimes(serializer, ConsumptionTimes, "ConsumptionTimes");
}

void CResourceStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection("DataCollection", static_cast<uint32_t>(Data.size()), 0);
    // The block holds no resource number: an element is known only by its place in Data, which
    // loading preserves.
    SerializeStatisticsList(serializer, Data, count, [&](SData& data) {
        serializer->BeginOfBlock("Data", 1, 1, 0);
        ResourceDataTable().Serialize(serializer, &data);
        serializer->EndOfBlock();
    });
    serializer->EndOfCollection();
}

// --- production and consumption times ----------------------------------------------------------

void CGlobalProductionStatistics::AddProductionTimes(uint32_t count) {
    // Times are logic turns, the unit in which CountTimesInWindow compares them.
    AddProduction(GetPlayerServices().GetCurrentTurn(), count);
}

void CGlobalProductionStatistics::AddConsumptionTimes(uint32_t count) {
    AddConsumption(GetPlayerServices().GetCurrentTurn(), count);
}

// Counts the times strictly between the two ends of a window that closes offsetSeconds before now
// and is windowSeconds long; times must be ascending. With now 1000, offset 5 and window 10, back
// is 50, end 950, length 100 and begin 850, so turns 851 to 949 count.
uint32_t CGlobalProductionStatistics::CountTimesInWindow(const std::deque<uint32_t>& times, uint32_t now,
                                                         uint32_t offsetSeconds, uint32_t windowSeconds) {
    // No time lies strictly between the ends of an empty window.
    if (windowSeconds == 0) return 0;
    const uint32_t back = 10u * offsetSeconds;  // wraps as the scripts' numbers do
    // Clamped to turn 0, as the unsigned subtraction would otherwise wrap to a huge turn early in
    // the game. The start of the window is clamped the same way below.
    const uint32_t end = back > now ? 0u : now - back;
    const uint32_t length = 10u * windowSeconds;
    const uint32_t begin = length > end ? 0u : end - length;
    // lower_bound stops at the first time not before end, and upper_bound at the first one after
    // begin, which leaves out both ends. For the times 850, 900 and 950 with begin 850 and end
    // 950, first is place 1, last is place 2 and the count is 1.
    const auto last = std::lower_bound(times.begin(), times.end(), end);
    const auto first = std::upper_bound(times.begin(), times.end(), begin);
    // When both ends were clamped to 0, times stored at turn 0 put first behind last; the test
    // keeps that negative distance from turning into a huge unsigned count.
    return last > first ? static_cast<uint32_t>(last - first) : 0u;
}

// With offset 0 the window ends at the current turn, whose own productions are not counted yet.
uint32_t CGlobalProductionStatistics::CountProductionsInWindow(uint32_t offsetSeconds, uint32_t windowSeconds) const {
    return CountTimesInWindow(ProductionTimes, GetPlayerServices().GetCurrentTurn(), offsetSeconds, windowSeconds);
}

uint32_t CGlobalProductionStatistics::CountConsumptionsInWindow(uint32_t offsetSeconds, uint32_t windowSeconds) const {
    return CountTimesInWindow(ConsumptionTimes, GetPlayerServices().GetCurrentTurn(), offsetSeconds, windowSeconds);
}

CGameStatistics::CGameStatistics(int32_t player) : PlayerID(player) {
    // Hands the player number to the time lines held directly; those inside ResourceStatistics are
    // not reached from here.
    for (CStatisticTimeLine* line : {&UnitsKilledTimeLine, &UnitsDiedTimeLine, &BuildingsDestroyedTimeLine,
                                     &BuildingsLostTimeLine, &WorkerTimeLine, &LeaderTimeLine, &HeroTimeLine,
                                     &SoldierTimeLine, &BuildingTimeLine, &MotivationTimeLine}) {
        line->PlayerID = player;
    }
}

// May be called more often than samples are due, because each line decides by its own
// LastGatherTurn whether to take the value. The values passed are running totals or momentary
// counts, not the change since the last sample.
void CGameStatistics::GatherTimeLines() {
    // Player 0 gets no samples.
    if (PlayerID == 0) return;
    const int32_t turn = static_cast<int32_t>(GetPlayerServices().GetCurrentTurn());
    UnitsKilledTimeLine.Gather(NumberOfUnitsKilled, turn);
    UnitsDiedTimeLine.Gather(NumberOfUnitsDied, turn);
    BuildingsDestroyedTimeLine.Gather(NumberOfBuildingsDestroyed, turn);
    BuildingsLostTimeLine.Gather(NumberOfBuildingsLost, turn);
    // The count is worked out before Gather looks at the turn, so the types of the category are
    // walked on every call, even when the sample is then refused.
    WorkerTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryWorker), turn);
    LeaderTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryLeader), turn);
    SoldierTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategorySoldier), turn);
    HeroTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryHero), turn);
    BuildingTimeLine.Gather(0, turn);
}

void CGameStatistics::WriteStatisticsToLogFile() const {
    StatisticsTrace(" --- Game Statistics ---\n");
    StatisticsTrace("#Killed Units: %d\n", NumberOfUnitsKilled);
    StatisticsTrace("#Units Lost: %d\n", NumberOfUnitsDied);
    StatisticsTrace("Resource Statistics: ");
    for (const CResourceStatistics::SData& data : ResourceStatistics.Data) {
        for (uint32_t amount : data.TimeLine.Amounts) StatisticsTrace("%d ", amount);
    }
    const std::pair<const char*, const CStatisticTimeLine*> lines[] = {
        {"#Units Killed By Player: ", &UnitsKilledTimeLine}, {"#Player Units Died: ", &UnitsDiedTimeLine},
        {"#Buildings Destroyed By Player: ", &BuildingsDestroyedTimeLine},
        {"#Player Buildings Lost: ", &BuildingsLostTimeLine}, {"#Workers: ", &WorkerTimeLine},
        {"#Leaders: ", &LeaderTimeLine}, {"#Soldiers: ", &SoldierTimeLine}, {"#Heroes: ", &HeroTimeLine},
        {"#Buildings: ", &BuildingTimeLine}, {"Motivation: ", &MotivationTimeLine}};
    for (const auto& [title, line] : lines) {
        StatisticsTrace(title);
        for (uint32_t amount : line->Amounts) StatisticsTrace("%d ", amount);
        StatisticsTrace("\n");
    }
    // Technologies and buildings are numbered by different ID managers, so each list below has to
    // be named through its own.
    const Tw::CIDManager* technologies = GetTechnologyIDManager();
    for (const STimedType& technology : ResearchedTechnologies) {
        StatisticsTrace("Technology: %s,  Time: %d\n", NameOf(technologies, technology.Type), technology.Time);
    }
    const Tw::CIDManager* entityTypes = Tw::GetIDManagerByKey(kStatisticsEntityTypesKey);
    for (const STimedType& building : UpgradedBuildings) {
        StatisticsTrace("Building Upgrade: %s,  Time: %d\n", NameOf(entityTypes, building.Type), building.Time);
    }
}

// The order of the parts is the stored layout: member table, technologies, buildings, then
// production per good. Moving one part moves it for reading and writing alike, and data stored
// earlier would no longer line up.
void CGameStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    GameStatisticsTable().Serialize(serializer, this);
    SerializeTimedTypes(serializer, ResearchedTechnologies, "ResearchedTechnologies", "ResearchedTechnologie", true);
    SerializeTimedTypes(serializer, UpgradedBuildings, "UpgradedBuildings", "UpgradedBuilding", false);
    const uint32_t count =
        serializer->BeginOfCollection("ProductionStatistics", static_cast<uint32_t>(ProductionStatistics.size()), 0);
    if (serializer->IsReading()) {
        ProductionStatistics.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t good = 0;
            serializer->BeginOfBlock("ProductionStatistic", 1, 1, 0);
            serializer->SerializeInt32(good, "GoodType", 0);
            // Built afresh for each good, so no times from the previous one remain.
            CGlobalProductionStatistics statistics;
            const uint32_t version = serializer->BeginOfBlock("Statistic", 1, 1, 0);
            statistics.Serialize(serializer, version);
            // Closes the inner Statistic block first, then ProductionStatistic around it.
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            // Stored under its good; if a good appears twice in the data, the later entry replaces
            // the earlier one.
            ProductionStatistics[good] = std::move(statistics);
        }
    } else {
        for (auto& [good, statistics] : ProductionStatistics) {
            // The key of a map element is const, while SerializeInt32 takes a variable it can also
            // fill when reading, so a copy is passed.
            int32_t type = good;
            serializer->BeginOfBlock("ProductionStatistic", 1, 1, 0);
            serializer->SerializeInt32(type, "GoodType", 0);
            serializer->BeginOfBlock("Statistic", 1, statistics.GetSerializationVersion(), 0);
            statistics.Serialize(serializer, 1);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

TW_REGISTER_CLASS(CGlobalProductionStatistics, CGlobalProductionStatistics::kClassId);

}  // namespace EGL
