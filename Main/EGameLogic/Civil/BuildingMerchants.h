#pragma once
// The three merchants of a building: the mercenary trader sells battalions
// to the buyer's headquarters, the good trader goods brought by a carrier,
// the entertainer trader entertainers for the buyer's marketplace.  The
// good and entertainer traders send the price to the building's player by
// a goods cart.  Every refusal leaves everything unchanged; payment and the
// offer's consumption happen only after all checks passed.

#include <cstdint>

#include "EGameLogic/Civil/BuildingMerchantType.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

class CGoodAmounts;

class CBuildingMercenaryBehavior : public CBuildingMerchantType {
public:
    static constexpr uint32_t kClassId = 0x2B61C163u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        Tw::SerializeBaseClassOnly<CBuildingMercenaryBehavior, CBuildingMerchantType>(serializer, this);
    }
    EKind GetMerchantKind() const override { return KindMercenaryTrader; }
    // Refused for an offer without a valid soldier count and when the
    // headquarters' soldier limit has no room for the battalion.
    bool BuyOffer(uint32_t index, int32_t player) override;
};

class CBuildingGoodTrader : public CBuildingMerchantType {
public:
    static constexpr uint32_t kClassId = 0x494ACD03u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        Tw::SerializeBaseClassOnly<CBuildingGoodTrader, CBuildingMerchantType>(serializer, this);
    }
    EKind GetMerchantKind() const override { return KindGoodTrader; }
    bool BuyOffer(uint32_t index, int32_t player) override;
    // Also unavailable while the buyer's stock for the good has no entry
    // with room for it (the delivery carrier could not unload there).
    bool IsOfferUnavailable(int32_t player, uint32_t index) const override;
};

class CBuildingEntertainerBehavior : public CBuildingMerchantType {
public:
    static constexpr uint32_t kClassId = 0x2E59FBE5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        Tw::SerializeBaseClassOnly<CBuildingEntertainerBehavior, CBuildingMerchantType>(serializer, this);
    }
    EKind GetMerchantKind() const override { return KindEntertainerTrader; }
    // Entertainers never run out: no Amount check and no consumption.
    bool BuyOffer(uint32_t index, int32_t player) override;
    // Also unavailable to a player without a marketplace.
    bool IsOfferUnavailable(int32_t player, uint32_t index) const override;
};

// The player's price list of the offer paid at once: every pair from the
// stock holding its good, or nothing at all.  False for a player that does
// not exist or cannot pay.
bool PayOfferPrice(int32_t player, const CGoodAmounts& prices);

}  // namespace EGL
