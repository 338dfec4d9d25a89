/*
 * Saves and loads a building's production statistics: the plain member goes through the member
 * table, then one helper handles both turn queues. The same calls serve reading and writing, so
 * both directions keep one layout.
 */
#include "EGameLogic/Buildings/ProductionStatistics.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

void SerializeTimes(Tw::ISerializer* serializer, std::deque<uint32_t>& times, const char* name) {
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(times.size()), 0);
    if (serializer->IsReading()) {
        // When reading, the count comes from the stored data, so it is checked before the old
        // entries are cleared and before any value is read.
        if (count > CProductionStatistics::kMaxStoredEntries) {
            Tw::ThrowFormattedError("%u entries in production statistics, at most %u are allowed", count,
                                    CProductionStatistics::kMaxStoredEntries);
        }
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

}  // namespace

void CProductionStatistics::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CProductionStatistics, NumberOfMonthsToLog),
                                 "NumberOfMonthsToLog", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    // The two collections follow the table in this order for reading as well as writing; swapping
    // them changes the stored format.
    SerializeTimes(serializer, ProductionTimes, "ProductionTimes");
    SerializeTimes(serializer, ConsumptionTimes, "ConsumptionTimes");
}

TW_REGISTER_CLASS(EGL::CProductionStatistics, CProductionStatistics::kClassId);

}  // namespace EGL
