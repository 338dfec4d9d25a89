#pragma once
// EGL::CGoodProps: the logic properties of one good type, read from the
// goods files (Config\Goods.xml, then Config\GoodsEx.xml) by the goods props
// manager.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

constexpr uint32_t kGoodCategoriesIDManagerKey = 0xAF65A62Du;

// A good needed to produce another good, and the category of the buildings
// that provide it.
struct SRequiredResource {
    CGoodAmount GoodAmount;
    uint32_t ProviderCategory = 0;  // entity category ("EntityCategories")

    // The member table: ProviderCategory and GoodAmount (a member block),
    // both optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CGoodProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x15C061F0u;

    uint32_t GoodCategory = 0;
    uint32_t StandCarryAnimationCategory = 0;
    uint32_t WalkCarryAnimationCategory = 0;
    float Value = 0.0f;
    float HygieneFactor = 1.0f;
    float Worth = 0.0f;
    int32_t ProductionTime = 0;
    uint32_t WealthSlot = 0;
    std::vector<SRequiredResource> RequiredResources;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table (each member optional, ID members registered by
    // name), then the optional collection "RequiredResources" of "Resource"
    // blocks; reading empties the list first.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

}  // namespace EGL
