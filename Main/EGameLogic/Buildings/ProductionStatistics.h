#pragma once
// EGL::CProductionStatistics: the turns at which a building produced and
// consumed units of one good, kept for a number of whole months.

#include <cstdint>
#include <deque>

#include "TwLib/Core/Object.h"

namespace EGL {

class CProductionStatistics : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xCBB7A174u;
    // More stored entries than this are refused.
    static constexpr uint32_t kMaxStoredEntries = 1u << 22;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "NumberOfMonthsToLog", then the collections "ProductionTimes" and
    // "ConsumptionTimes" of "Time" values.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    std::deque<uint32_t> ProductionTimes;
    std::deque<uint32_t> ConsumptionTimes;
    uint32_t NumberOfMonthsToLog = 3;
};

}  // namespace EGL
