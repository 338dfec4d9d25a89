#include "EGameLogic/Players/GameStatistics.h"

#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kStatisticsOptional = Tw::SerializationFlagOptional;
constexpr int32_t kTurnsBetweenSamples = 600;

Tw::CMemberTable& TimeLineTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CStatisticTimeLine, PlayerID), "PlayerID",
                                kStatisticsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CStatisticTimeLine, LastGatherTurn), "LastGatherTurn",
                                kStatisticsOptional);
    });
    return table;
}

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

void SerializeTimes(Tw::ISerializer* serializer, std::deque<uint32_t>& times, const char* name) {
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

void SerializeTimedTypes(Tw::ISerializer* serializer, std::vector<CGameStatistics::STimedType>& list,
                         const char* collection, const char* block, bool technologies) {
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), 0);
    if (serializer->IsReading()) list.assign(count, CGameStatistics::STimedType{});
    for (CGameStatistics::STimedType& item : list) {
        serializer->BeginOfBlock(block, 1, 1, 0);
        TimedTypeTable(technologies).Serialize(serializer, &item);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// The player's entities of the types of an entity category.
uint32_t CountPlayerEntitiesOfCategory(int32_t player, uint32_t category) {
    IPlayerServices& services = GetPlayerServices();
    const std::vector<uint32_t>* types = services.GetEntityTypesOfCategory(category);
    const CPlayerManager* players = services.GetPlayerManager();
    const CEntityVectorMap* entities = players != nullptr ? players->GetEntityVectorMap(player) : nullptr;
    if (types == nullptr || entities == nullptr) return 0;
    uint32_t count = 0;
    for (uint32_t type : *types) count += entities->GetTypeEntityCount(type);
    return count;
}

}  // namespace

void CStatisticTimeLine::Gather(uint32_t value, int32_t turn) {
    if (LastGatherTurn != 0 && int64_t{turn} <= int64_t{LastGatherTurn} + kTurnsBetweenSamples) return;
    Amounts.push_back(value);
    LastGatherTurn = turn;
}

void CStatisticTimeLine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TimeLineTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("Amounts", static_cast<uint32_t>(Amounts.size()), 0);
    if (serializer->IsReading()) Amounts.assign(count, 0u);
    for (uint32_t& amount : Amounts) serializer->SerializeUInt32(amount, "Amount", 0);
    serializer->EndOfCollection();
}

void CMonthlyLog::SWorker::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MonthlyLogWorkerTable().Serialize(serializer, this);
}

void CMonthlyLog::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MonthlyLogTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("MonthlyLog", static_cast<uint32_t>(Entries.size()), 0);
    if (serializer->IsReading()) Entries.assign(count, SEntry{});
    for (SEntry& entry : Entries) {
        serializer->BeginOfBlock("Entry", 1, 1, 0);
        MonthlyLogEntryTable().Serialize(serializer, &entry);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CGlobalProductionStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeTimes(serializer, ProductionTimes, "ProductionTimes");
    SerializeTimes(serializer, ConsumptionTimes, "ConsumptionTimes");
}

void CResourceStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection("DataCollection", static_cast<uint32_t>(Data.size()), 0);
    if (serializer->IsReading()) Data.assign(count, SData{});
    for (SData& data : Data) {
        serializer->BeginOfBlock("Data", 1, 1, 0);
        ResourceDataTable().Serialize(serializer, &data);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

CGameStatistics::CGameStatistics(int32_t player) : PlayerID(player) {
    for (CStatisticTimeLine* line : {&UnitsKilledTimeLine, &UnitsDiedTimeLine, &BuildingsDestroyedTimeLine,
                                     &BuildingsLostTimeLine, &WorkerTimeLine, &LeaderTimeLine, &HeroTimeLine,
                                     &SoldierTimeLine, &BuildingTimeLine, &MotivationTimeLine}) {
        line->PlayerID = player;
    }
}

void CGameStatistics::GatherTimeLines() {
    if (PlayerID == 0) return;
    const int32_t turn = static_cast<int32_t>(GetPlayerServices().GetCurrentTurn());
    UnitsKilledTimeLine.Gather(NumberOfUnitsKilled, turn);
    UnitsDiedTimeLine.Gather(NumberOfUnitsDied, turn);
    BuildingsDestroyedTimeLine.Gather(NumberOfBuildingsDestroyed, turn);
    BuildingsLostTimeLine.Gather(NumberOfBuildingsLost, turn);
    WorkerTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryWorker), turn);
    LeaderTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryLeader), turn);
    SoldierTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategorySoldier), turn);
    HeroTimeLine.Gather(CountPlayerEntitiesOfCategory(PlayerID, kCategoryHero), turn);
    BuildingTimeLine.Gather(0, turn);
}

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
            CGlobalProductionStatistics statistics;
            const uint32_t version = serializer->BeginOfBlock("Statistic", 1, 1, 0);
            statistics.Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            ProductionStatistics[good] = std::move(statistics);
        }
    } else {
        for (auto& [good, statistics] : ProductionStatistics) {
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
