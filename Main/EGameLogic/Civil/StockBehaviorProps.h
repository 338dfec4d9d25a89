#pragma once
// EGL::CStockBehaviorProps: the settings of every stock behavior (out, in,
// in-out and market slot): the initial maxima for gold and for the other
// goods, the value factor of the best good of a category, whether amount
// changes reach the owner's global stock, and the goods each new stock
// starts with an empty entry for.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CStockBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD72A3B7Du;
    // A "GoodTypes" list longer than this is refused.
    static constexpr uint32_t kMaxGoodTypes = 4096;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "GoodTypes" of "GoodType" names.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t MaxAmountOnStock = 10;
    uint32_t MaxAmountOnStockGold = 10;
    float ValueFactor = 1.0f;
    bool AddsToGlobalPlayerStock = true;
    std::vector<uint32_t> GoodTypes;
};

}  // namespace EGL
