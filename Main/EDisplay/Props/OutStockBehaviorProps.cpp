/*
 * Loads and saves the out-stock pile's props, lists the models to preload and works out which
 * variant of the pile to show. Base models and per-zone entries both name a model whose numbered
 * variants are found by rewriting the last two characters of its name and looking the result up in
 * the models' ID manager. Preloading goes through that lookup for every variant, so the names must
 * be registered before it runs. GetOutStockCount only computes a number, while GetStockModel picks
 * the model it applies to.
 */
#include "EDisplay/Props/OutStockBehaviorProps.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kOutStockOptional = Tw::SerializationFlagOptional;
// The climate zones (the landscape's).
constexpr uint32_t kOutStockClimateZonesKey = 0x8D9985CDu;
// Shared by all out-stock props, so SetPreloadZone has to run before CollectPreloadHints for the
// zone entries to be included.
uint32_t g_OutStockPreloadZone = 0;

// Looked up anew on each call instead of being cached; both callers check the result for null.
Tw::CIDManager* OutStockModels() { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kModelsIDManagerKey)); }

Tw::CMemberTable& StockModelTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CStockModel, ClimateZone), kOutStockClimateZonesKey,
                                   "ClimateZone", kOutStockOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CStockModel, StockModel), kModelsIDManagerKey,
                                   "StockModel", kOutStockOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CStockModel, StockModel2), kModelsIDManagerKey,
                                   "StockModel2", kOutStockOptional);
    });
    return table;
}

Tw::CMemberTable& OutStockPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<COutStockBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(COutStockBehaviorProps, StockModel), kModelsIDManagerKey,
                                   "StockModel", kOutStockOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(COutStockBehaviorProps, StockModel2),
                                   kModelsIDManagerKey, "StockModel2", kOutStockOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(COutStockBehaviorProps, MaxOutStockDisplayed),
                                 "MaxOutStockDisplayed", kOutStockOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(COutStockBehaviorProps, FloorValue), "FloorValue",
                               kOutStockOptional);
    });
    return table;
}

// Adds the model itself, then those of variants 1 to 10 that are registered. Gaps are skipped
// without ending the loop, so a model with only 01 and 03 yields three IDs.
void AddStockVariants(uint32_t model, std::vector<uint32_t>& models) {
    if (model == 0) return;
    models.push_back(model);
    for (uint32_t n = 1; n <= COutStockBehaviorProps::kMaxVariants; ++n) {
        if (const uint32_t variant = GetStockVariantID(model, n)) models.push_back(variant);
    }
}

}  // namespace

void CStockModel::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    StockModelTable().Serialize(serializer, this);
}

COutStockBehaviorProps::COutStockBehaviorProps() = default;
COutStockBehaviorProps::~COutStockBehaviorProps() = default;

void COutStockBehaviorProps::SetPreloadZone(uint32_t zone) { g_OutStockPreloadZone = zone; }

void COutStockBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    OutStockPropsTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // When writing, the size passed in is the number of entries that follow; when reading, the
    // returned count drives the loop.
    const uint32_t count = serializer->BeginOfCollection("ClimateZones", static_cast<uint32_t>(ClimateZones.size()),
                                                         kOutStockOptional);
    if (reading) {
        ClimateZones.clear();
        for (uint32_t i = 0; i < count; ++i) {
            // Held by a unique_ptr until its type is known, so an object of another class is
            // deleted and not leaked. A null result fails the cast as well and adds nothing.
            std::unique_ptr<Tw::IObject> object(serializer->ReadNewObject("OutStock", kOutStockOptional));
            if (auto* entry = dynamic_cast<CStockModel*>(object.get())) {
                object.release();
                ClimateZones.emplace_back(entry);
            }
        }
    } else {
        for (const auto& entry : ClimateZones) serializer->WriteObject(entry.get(), "OutStock", kOutStockOptional);
    }
    serializer->EndOfCollection();
}

// The first entry for the zone decides, and later duplicates are ignored. Its own StockModel is
// the fallback, never the props' members: if the entry has StockModel 20 and StockModel2 0,
// selector 1 gives 20 even when the props' StockModel2 is 12.
uint32_t COutStockBehaviorProps::GetStockModel(uint32_t selector, uint32_t climateZone) const {
    for (const auto& entry : ClimateZones) {
        if (entry->ClimateZone != climateZone) continue;
        return selector == 1 && entry->StockModel2 != 0 ? entry->StockModel2 : entry->StockModel;
    }
    return selector == 1 && StockModel2 != 0 ? StockModel2 : StockModel;
}

uint32_t COutStockBehaviorProps::GetDisplayedVariants() const { return std::min(MaxOutStockDisplayed, kMaxVariants); }

void COutStockBehaviorProps::CollectPreloadHints(std::vector<uint32_t>& models,
                                                 std::vector<uint32_t>& /*animations*/) const {
    AddStockVariants(StockModel, models);
    AddStockVariants(StockModel2, models);
    // Zone 0 means none is set, so entries whose ClimateZone is 0 are not preloaded either.
    if (g_OutStockPreloadZone == 0) return;
    for (const auto& entry : ClimateZones) {
        // Unlike GetStockModel, this goes on after a match, so every entry of the zone adds its
        // models.
        if (entry->ClimateZone != g_OutStockPreloadZone) continue;
        AddStockVariants(entry->StockModel, models);
        AddStockVariants(entry->StockModel2, models);
    }
}

Tw::CStr GetStockVariantName(uint32_t model, uint32_t n) {
    Tw::CIDManager* models = OutStockModels();
    if (models == nullptr || model == 0) return Tw::CStr("");
    const std::string text(models->GetName(model).c_str());
    // Covers the empty name too, and keeps the subtraction below from wrapping around.
    if (text.size() <= 2) return Tw::CStr("");
    char digits[16];
    // Pads to at least two digits: "Stock_00" with n 7 becomes "Stock_07", and with n 10
    // "Stock_10". The buffer holds the ten digits of the largest uint32_t.
    std::snprintf(digits, sizeof digits, "%02u", n);
    return Tw::CStr((text.substr(0, text.size() - 2) + digits).c_str());
}

uint32_t GetStockVariantID(uint32_t model, uint32_t n) {
    const Tw::CStr name = GetStockVariantName(model, n);
    Tw::CIDManager* models = OutStockModels();
    return name.IsEmpty() || models == nullptr ? 0 : models->GetIDByName(name.c_str());
}

uint32_t GetOutStockCount(const COutStockBehaviorProps& props, const SOutStockState& state) {
    const uint32_t a = props.GetDisplayedVariants();
    // The cast drops the fraction: 0.35 of 10 variants gives 3, and 0.05 gives 0, which shows no
    // pile. This case comes first, so it applies even when Capacity is 0.
    if (state.FillFraction > 0.0f) return static_cast<uint32_t>(state.FillFraction * static_cast<float>(a));
    // Has to precede the divisions below.
    if (state.Capacity == 0) return 0;
    if (a >= state.Limit) return state.Amount;
    // In whole numbers: a * amount / capacity rounded down or up.
    const uint64_t scaled = uint64_t{a} * state.Amount;
    // With 10 variants, amount 3 and capacity 40, scaled is 30: the floor gives 0, while the
    // ceiling gives 69 / 40 = 1, so any amount above 0 shows something. The product is kept in 64
    // bits because ten times a large amount would overflow 32.
    return static_cast<uint32_t>(props.FloorValue ? scaled / state.Capacity
                                                  : (scaled + state.Capacity - 1) / state.Capacity);
}

TW_REGISTER_CLASS(ED::CStockModel, CStockModel::kClassId);
TW_REGISTER_CLASS(ED::COutStockBehaviorProps, COutStockBehaviorProps::kClassId);

}  // namespace ED
