#pragma once
// The out-stock pile of a building: ED::COutStockBehaviorProps names the
// stock models (optionally per climate zone, ED::CStockModel entries) and
// how many of their ten numbered variants ("<name minus two characters>01"
// .. "10") the pile may show; the rules here turn the logic's out-stock
// state into the variant shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "TwLib/Strings/Str.h"

namespace ED {

class CStockModel : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x8B196A65u;

    uint32_t ClimateZone = 0;
    uint32_t StockModel = 0;
    uint32_t StockModel2 = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class COutStockBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x416413D1u;
    static constexpr uint32_t kMaxVariants = 10;

    COutStockBehaviorProps();
    ~COutStockBehaviorProps() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then the members below, each optional;
    // the climate zone entries are class-factory blocks "OutStock" of the
    // collection "ClimateZones".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The stock models and their registered variants, also of the zone's
    // entry (the zone the preload hint zone function gives; 0: none).
    void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;

    // The stock model for the selector (1: the second model where there is
    // one) in the climate zone: the zone's entry, else these props.
    uint32_t GetStockModel(uint32_t selector, uint32_t climateZone) const;
    // The number of variants displayed: MaxOutStockDisplayed, at most 10.
    uint32_t GetDisplayedVariants() const;

    uint32_t StockModel = 0;
    uint32_t StockModel2 = 0;
    uint32_t MaxOutStockDisplayed = kMaxVariants;
    bool FloorValue = true;
    std::vector<std::unique_ptr<CStockModel>> ClimateZones;

    // The climate zone the preload hints use (set by the display; 0: none).
    static void SetPreloadZone(uint32_t zone);
};

// The name of variant n of a model: its name without the last two
// characters followed by n in two digits; empty for a model that is not
// registered or whose name has two characters or fewer.
Tw::CStr GetStockVariantName(uint32_t model, uint32_t n);
// The model ID of that name, 0 when it is not registered.
uint32_t GetStockVariantID(uint32_t model, uint32_t n);

// What the display reads of a building's out-stock.
struct SOutStockState {
    uint32_t Amount = 0;      // of the first good in the out-stock
    float FillFraction = 0.0f;
    uint32_t Limit = 0;
    uint32_t Capacity = 0;
    uint32_t Selector = 0;  // 1: the second stock model
};

// The variant the pile shows (0: none): the fill fraction's share of the
// displayed variants when it is above 0; else the amount's share of the
// capacity scaled to the displayed variants (floor or ceiling) while they
// are fewer than the limit, or the amount itself otherwise.
uint32_t GetOutStockCount(const COutStockBehaviorProps& props, const SOutStockState& state);

}  // namespace ED
