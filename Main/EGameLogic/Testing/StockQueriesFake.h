#pragma once
// A stock behavior of a given stock class for tests: its entries in order,
// one capacity for goods and twice that for gold (good 1).

#include <cstdint>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace LogicTest {

class CStockQueriesFake : public EGL::CBehavior, public EGL::IGoodStockQueries {
public:
    static constexpr uint32_t kGold = 1;
    CStockQueriesFake(uint32_t classId, std::vector<std::pair<uint32_t, int32_t>> entries, int32_t capacity)
        : m_ClassId(classId), m_Entries(std::move(entries)), m_Capacity(capacity) {}
    uint32_t GetClassIdentifier() const override { return m_ClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    uint32_t FindGoodOfCategory(uint32_t, int32_t) const override { return 0; }
    int32_t GetAmount(uint32_t good) const override {
        for (const auto& entry : m_Entries) {
            if (entry.first == good) return entry.second;
        }
        return 0;
    }
    uint32_t GetEntryCount() const override { return static_cast<uint32_t>(m_Entries.size()); }
    uint32_t GetGoodTypeByIndex(uint32_t index) const override {
        return index < m_Entries.size() ? m_Entries[index].first : 0u;
    }
    int32_t GetCapacity(uint32_t good) const override { return good == kGold ? 2 * m_Capacity : m_Capacity; }
    int32_t GetTotalAmount() const override {
        int32_t total = 0;
        for (const auto& entry : m_Entries) total += entry.second;
        return total;
    }
    int32_t GetGoodsCapacity() const override { return m_Capacity; }

private:
    uint32_t m_ClassId;
    std::vector<std::pair<uint32_t, int32_t>> m_Entries;
    int32_t m_Capacity;
};

}  // namespace LogicTest
