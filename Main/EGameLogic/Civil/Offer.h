#pragma once
// EGL::COffer: one offer of a merchant building: a price list and a count
// of purchases per player index (0 to 8; index 0 belongs to no player), the
// units left (Amount, -1 unlimited), the amount refills stop at and the
// refill clock.  The derived offers add what is sold: a battalion of
// mercenaries, a good delivered to the buyer, or an entertainer for the
// buyer's marketplace.

#include <climits>
#include <cstdint>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class COffer : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x1079FB13u;
    static constexpr int32_t kPlayerIndices = 9;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, "PriceTable" (a nameless collection of good
    // amounts per player index) and "CountTable"; reading empties both.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    virtual COffer* Clone() const { return new COffer(*this); }

    static bool IsPlayerIndex(int32_t player) { return player >= 0 && player < kPlayerIndices; }
    // The player's price list; null outside 0 to 8.
    CGoodAmounts* GetPriceList(int32_t player);
    const CGoodAmounts* GetPriceList(int32_t player) const;
    // Every player index pays the one pair.
    void SetPriceForAll(const CGoodAmount& price);
    bool IsAvailable() const { return Amount == -1 || Amount > 0; }
    // One second of the refill clock: with a positive RefreshRate the timer
    // counts up and at the rate Amount grows by one up to AmountLimit.
    void Refresh();
    // A purchase by the player: nothing for an unlimited offer; else the
    // refill clock restarts, one unit goes and the player's count grows.
    void Consume(int32_t player);

    CGoodAmounts PriceTable[kPlayerIndices];
    int32_t CountTable[kPlayerIndices] = {};
    int32_t RefreshRate = 1;
    int32_t Timer = 0;
    int32_t AmountLimit = 1;
    int32_t Amount = 1;
};

// A battalion of SoldierCount soldiers under a leader of LeaderType.
class CMercenaryOffer : public COffer {
public:
    static constexpr uint32_t kClassId = 0x0339B693u;
    static constexpr uint32_t kNoSoldiers = 0xFFFFFFFFu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    COffer* Clone() const override { return new CMercenaryOffer(*this); }
    // A soldier count that names a battalion (not the "none" mark, which a
    // negative count from a script becomes, and no wrapped-around value).
    bool HasValidSoldierCount() const { return SoldierCount != kNoSoldiers && SoldierCount <= INT32_MAX; }

    uint32_t LeaderType = 0;
    uint32_t SoldierCount = kNoSoldiers;
};

// A good sold to the buyer, brought by a carrier of the delivery type (when
// the buyer can store the good) or of the marketer type.
class CGoodTraderOffer : public COffer {
public:
    static constexpr uint32_t kClassId = 0x99042A13u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    COffer* Clone() const override { return new CGoodTraderOffer(*this); }

    CGoodAmount Good;
    uint32_t GoodTraderTypeDelivery = 0;
    uint32_t GoodTraderTypeMarketer = 0;
};

// An entertainer of EntertainerType for the buyer's marketplace.
class CEntertainerOffer : public COffer {
public:
    static constexpr uint32_t kClassId = 0x53377D45u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    COffer* Clone() const override { return new CEntertainerOffer(*this); }

    uint32_t EntertainerType = 0;
};

}  // namespace EGL
