#pragma once
// The stock behaviors that type files attach: the out-stock of a producing
// building (carriers fetch from it), the in-stock that receives deliveries,
// the in-out stock of a storehouse whose one capacity bounds the sum of all
// goods, and the market slot, an out-stock that tells the settler standing
// in the slot when a good runs out.  All four take CStockBehaviorProps.

#include <cstdint>

#include "EGameLogic/Civil/StockBehavior.h"

namespace EGL {

class CStockOutBehavior : public CStockBehavior {
public:
    static constexpr uint32_t kClassId = 0xC249A9FDu;
    static constexpr int32_t kReleasedEvent = 0x200A3;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetReservationAttachmentType() const override;
    int32_t GetReservationReleasedEvent() const override { return kReleasedEvent; }
    // The fill level of the entity's growing good (0 without one).
    float GetGrowFraction() const override;
};

class CMarketslotBehavior : public CStockOutBehavior {
public:
    static constexpr uint32_t kClassId = 0x6BEDE964u;
    // Sent to the settler in the slot when a good is no longer available.
    static constexpr uint32_t kEventGoodRanOut = 0x20037;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The stock base's attachment only: reservations stay when a reserver
    // breaks its link.
    void AttachToEntity(uint32_t entityId) override;
    bool RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial) override;
    bool RemoveGood(const CGoodAmount& amount, bool partial) override;

private:
    void TellSettlerIfRanOut(uint32_t goodType);
};

class CStockInBehavior : public CStockBehavior {
public:
    static constexpr uint32_t kClassId = 0x59793B9Du;
    static constexpr int32_t kReleasedEvent = 0x200A4;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetReservationAttachmentType() const override;
    int32_t GetReservationReleasedEvent() const override { return kReleasedEvent; }
    // Goods on their way in never count for the player's global stock.
    void OnAmountChanged(uint32_t /*goodType*/, uint32_t /*newAmount*/, uint32_t /*oldAmount*/) override {}
};

class CStockInOutBehavior : public CStockBehavior {
public:
    static constexpr uint32_t kClassId = 0x254783FDu;
    static constexpr int32_t kReleasedEvent = 0x200A5;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, then "Amount" and "MaxAmount".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    int32_t GetReservationAttachmentType() const override;
    int32_t GetReservationReleasedEvent() const override { return kReleasedEvent; }

    bool ClearGood(uint32_t goodType) override;
    void RemoveGoodEntry(uint32_t goodType) override;
    bool HasRoomFor(const CGoodAmount& amount, bool defaultForNewGood) const override;
    bool AddGood(const CGoodAmount& amount, bool createEntry, bool ignoreMaximum, bool clamp) override;
    uint32_t GetMaxAmount(bool /*gold*/) const override { return MaxAmount; }
    uint32_t GetMaxAmountOfGood(uint32_t /*goodType*/) const override { return MaxAmount; }
    // The good and the gold flag are ignored: one capacity for the sum.
    void SetMaxAmountOfGood(uint32_t goodType, uint32_t maximum) override;
    void SetMaxAmount(bool gold, uint32_t maximum) override;
    int32_t GetTotalAmount() const override;
    bool RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial) override;
    void Clear() override;

    // IBuildingOutStock: the total counts against the one capacity.
    bool CanStore(uint32_t goodType, uint32_t amount) const override;
    uint32_t GetStoredTotal(uint32_t /*goodType*/) const override { return Amount; }

    uint32_t Amount = 0;     // the sum of the stored amounts
    uint32_t MaxAmount = 0;  // the most the sum may reach
};

}  // namespace EGL
