#pragma once
// EGL::CStockBehavior: the goods store of an entity (out-stock, in-stock,
// storehouse stock, market slot).  One entry per good in insertion order,
// a maximum for gold and one for every other good, and reservations that
// promise goods to settlers.  A reservation carries a signed rank: a
// request of a higher rank may take goods that lower-ranked reservations
// hold, and those are then cancelled with an event to their holders.
//
// The class is abstract: the derived stocks (StockBehaviors.h) name the
// attachment type that binds a reserver to the stock's entity and the event
// the entity hears when a reserver breaks that link.  The stock answers the
// building's stock queries (IGoodStockQueries) and the out-stock interface
// of the upgradable buildings (IBuildingOutStock); as a player's stock
// (the out-stock of the storehouse or the headquarters) it pays the
// player's costs (IGoodStock).

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/ProviderStock.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CStockBehaviorProps;

struct SStockReservation {
    CGoodAmount GoodAmount;
    int32_t EntityID = 0;
    int32_t Rank = 0;
    int32_t EventType = 0;  // sent to the reserver when the reservation is cancelled

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// What the display reads of a stock.
struct SSlotArgsOutStock {
    const std::vector<CGoodAmount>* Stock = nullptr;
    float GrowFraction = 0.0f;
    uint32_t CurrentMaxAmountOnStock = 0;
    uint32_t MaxAmountOnStock = 0;
    uint32_t CurrentMaxAmountOnStockGold = 0;
    uint32_t ModelIndex = 0;
};

// The capacity queries of both interfaces share a name and differ in their
// result; each is answered here from the stock's maxima.
class CStockQueriesPart : public IGoodStockQueries {
public:
    int32_t GetCapacity(uint32_t goodType) const final;
    int32_t GetGoodsCapacity() const final;
    virtual uint32_t GetMaxAmountOfGood(uint32_t goodType) const = 0;
    virtual uint32_t GetMaxAmount(bool gold) const = 0;
};

class CStockOutStockPart : public IBuildingOutStock {
public:
    uint32_t GetCapacity(uint32_t goodType) const final { return GetMaxAmountOfGood(goodType); }
    virtual uint32_t GetMaxAmountOfGood(uint32_t goodType) const = 0;
};

// The display slot through which the display reads a stock.
using COutStockSlot = TSlot<SSlotArgsOutStock, -1120573171>;

class CStockBehavior : public CBehavior,
                       public COutStockSlot,
                       public CStockQueriesPart,
                       public CStockOutStockPart,
                       public IGoodStock,
                       public IProviderStock {
public:
    static constexpr uint32_t kClassId = 0x7B062F7Du;
    static constexpr int32_t kHighestRank = INT32_MAX;
    static constexpr int32_t kLowestRank = INT32_MIN;
    // The event civil units and trade gatherers handle a cancellation under.
    static constexpr int32_t kEventReservationCancelled = 0x200AC;
    // Stored stocks with more entries or reservations are refused.
    static constexpr uint32_t kMaxStoredEntries = 4096;

    static int32_t GetHighestReservationRank() { return kHighestRank; }

    // IProviderStock: the stock as a civil settler fetches from it.
    bool ProviderHasAvailableAmount(const CGoodAmount& amount, int32_t rank) const override {
        uint32_t stored = 0;
        return HasAvailableAmountAtRank(rank, amount, stored);
    }
    bool ProviderReserve(uint32_t entityId, const CGoodAmount& amount, int32_t rank, uint32_t cancelEvent) override {
        return AddReservation(static_cast<int32_t>(entityId), rank, amount, static_cast<int32_t>(cancelEvent));
    }
    void ProviderRemoveReservation(uint32_t entityId, const CGoodAmount& amount) override {
        RemoveReservation(static_cast<int32_t>(entityId), amount);
    }
    bool ProviderTakeAtRank(const CGoodAmount& amount, int32_t rank, bool partial) override {
        return RemoveGoodAtRank(rank, amount, partial);
    }
    void ProviderRemoveGood(const CGoodAmount& amount) override { RemoveGood(amount, false); }
    bool ProviderHasRoomFor(const CGoodAmount& amount) const override { return HasRoomFor(amount, false); }
    void ProviderAddGood(const CGoodAmount& amount) override { AddGood(amount, false, false, false); }
    void ProviderDropReservations(uint32_t entityId) override { DropReservationsOfEntity(static_cast<int32_t>(entityId)); }
    static int32_t GetLowestReservationRank() { return kLowestRank; }

    CStockBehavior();

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void OnEntityRemoved(bool keepEffect) override;

    // The stock's own virtual operations.
    virtual bool ClearGood(uint32_t goodType);
    virtual void RemoveGoodEntry(uint32_t goodType);
    virtual bool HasRoomFor(const CGoodAmount& amount, bool defaultForNewGood) const;
    virtual bool AddGood(const CGoodAmount& amount, bool createEntry, bool ignoreMaximum, bool clamp);
    uint32_t GetMaxAmount(bool gold) const override;
    uint32_t GetMaxAmountOfGood(uint32_t goodType) const override;
    virtual void SetMaxAmountOfGood(uint32_t goodType, uint32_t maximum);
    virtual void SetMaxAmount(bool gold, uint32_t maximum);
    // All amounts together (IGoodStockQueries; at most INT32_MAX).
    int32_t GetTotalAmount() const override;
    virtual bool RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial);
    virtual bool RemoveGood(const CGoodAmount& amount, bool partial);
    virtual int32_t GetReservationAttachmentType() const = 0;
    virtual int32_t GetReservationReleasedEvent() const = 0;
    virtual void Clear();
    virtual void OnAmountChanged(uint32_t goodType, uint32_t newAmount, uint32_t oldAmount);

    // Queries.
    uint32_t GetGoodTypeByIndex(uint32_t index) const override;
    int32_t GetIndexOfGoodType(uint32_t goodType) const;
    uint32_t GetEntryCount() const override { return static_cast<uint32_t>(m_Stock.size()); }
    // The stored amount; 0 without entry.
    int32_t GetAmount(uint32_t goodType) const override;
    uint32_t GetStoredAmount(uint32_t goodType) const;
    uint32_t GetReservedAmountAtRank(int32_t rank, uint32_t goodType) const;
    uint32_t GetAvailableAmountAtRank(int32_t rank, uint32_t goodType) const;
    int32_t GetAvailableAmountByIndexAtRank(int32_t rank, uint32_t index) const;
    uint32_t GetAvailableAmount(uint32_t goodType) const { return GetAvailableAmountAtRank(kHighestRank, goodType); }
    int32_t GetAvailableAmountByIndex(uint32_t index) const {
        return GetAvailableAmountByIndexAtRank(kHighestRank, index);
    }
    bool HasAvailableAmountAtRank(int32_t rank, const CGoodAmount& amount, uint32_t& stored) const;
    bool HasAvailableAmount(const CGoodAmount& amount) const;
    // The chosen good (0 when none) and its value (0.0 when none).
    uint32_t FindBestGoodOfCategory(int32_t rank, uint32_t category, float& value,
                                    const std::vector<uint32_t>& excluded = {}) const;
    float GetBestGoodValueOfCategory(int32_t rank, uint32_t category) const;
    void CollectReserverIDs(std::vector<int32_t>& ids) const;
    uint32_t GetOrAddEntryIndex(uint32_t goodType);

    // Reservations.
    bool AddReservation(int32_t reserver, int32_t rank, const CGoodAmount& amount, int32_t eventId);
    void RemoveReservation(int32_t reserver, const CGoodAmount& amount);
    void CancelReservationByIndex(uint32_t index);
    void CancelReservationsOfGood(uint32_t goodType);
    // Removes the reserver's reservations without notice and detaches it.
    void DropReservationsOfEntity(int32_t reserver);
    void HandleEventReserverDetached(Tw::CEvent& event);

    // The display slot.
    void FillSlotArgs(SSlotArgsOutStock& args) const;
    void CopyArgs(SSlotArgsOutStock& args) const override { FillSlotArgs(args); }
    virtual float GetGrowFraction() const { return 0.0f; }

    // IGoodStockQueries: the best good of the category at the parameter as
    // rank.
    uint32_t FindGoodOfCategory(uint32_t goodCategory, int32_t parameter) const override;

    // IBuildingOutStock
    void SetCapacity(uint32_t capacity) override;
    void SetDepotCapacity(uint32_t capacity) override { SetMaxAmount(false, capacity); }
    void SetTreasuryCapacity(uint32_t capacity) override { SetMaxAmount(true, capacity); }
    bool CanStore(uint32_t goodType, uint32_t amount) const override;
    // An amount that does not fit fills the good up to its maximum.
    void Store(uint32_t goodType, uint32_t amount, bool overflow) override;
    uint32_t GetStoredTotal(uint32_t goodType) const override;
    uint32_t GetAvailable(uint32_t goodType) const override { return GetAvailableAmount(goodType); }
    bool Take(uint32_t goodType, uint32_t amount) override {
        return RemoveGoodAtRank(kHighestRank, CGoodAmount(goodType, amount), false);
    }

    // IGoodStock: amounts beyond reservations of the highest rank; added
    // goods fill the good's entry up to its maximum.
    bool HasAvailableAmount(uint32_t goodType, uint32_t amount) const override {
        return HasAvailableAmount(CGoodAmount(goodType, amount));
    }
    void RemoveAmount(uint32_t goodType, uint32_t amount) override { RemoveGood(CGoodAmount(goodType, amount), false); }
    void AddAmount(uint32_t goodType, uint32_t amount) override {
        AddGood(CGoodAmount(goodType, amount), false, true, true);
    }
    bool CanStoreAmount(uint32_t goodType, uint32_t amount) const override {
        return HasRoomFor(CGoodAmount(goodType, amount), false);
    }
    void ForEachAvailableAmount(const std::function<void(uint32_t, uint32_t)>& visit) const override;

    const std::vector<CGoodAmount>& GetStock() const { return m_Stock; }
    const std::vector<SStockReservation>& GetReservations() const { return m_Reservations; }
    const CStockBehaviorProps* GetStockProps() const;

    // The display's debug switch for the stock's reservations (not saved).
    bool DbgShowReservations = false;

    uint32_t CurrentMaxAmountOnStock = 0;
    uint32_t CurrentMaxAmountOnStockGold = 0;
    uint32_t ModelIndex = 0;

protected:
    // The one setter of stored amounts: calls OnAmountChanged on a change.
    void SetAmountByIndex(uint32_t index, uint32_t amount);
    uint32_t GetTotalReservedAmount(uint32_t goodType) const;
    void CancelLowerRankedReservations(int32_t rank, uint32_t goodType, uint32_t newLevel, uint32_t oldLevel);
    // Cancellations between Begin and the outermost End only remove the
    // reservations; End sends their events, in the order of removal.
    void BeginCancellations();
    void EndCancellations();
    // Removes the reservation, detaches its reserver and queues its event.
    void TakeReservationByIndex(uint32_t index);
    void EraseEntry(uint32_t index);
    // The good's entry, appended when missing and allowed (created tells);
    // false when it is missing and may not be made.
    bool FindEntryToAddTo(uint32_t goodType, bool createEntry, uint32_t& index, bool& created);
    // Sets the gold or the other maximum and cuts amounts above it.
    void ApplyMaximum(bool gold, uint32_t maximum);
    // Whether the reserver is tied to the stock's entity.
    bool IsReserverAttached(int32_t reserver) const;
    void DetachReserver(int32_t reserver) const;
    void HandleEventDestroyed(Tw::CEvent& event);
    bool CheckProps(CBehaviorProps* props);

    std::vector<CGoodAmount> m_Stock;
    std::vector<SStockReservation> m_Reservations;
    std::vector<SStockReservation> m_PendingCancellations;  // removed, their reservers not told yet
    uint32_t m_CancellationDepth = 0;
    uint32_t m_GoldGoodType = 0;
    bool m_Flag = false;
};

// The entity's out-stock (its out-stock behavior, else its in-out stock) or
// in-stock (its in-stock behavior, else its in-out stock); null when it has
// none.  The behaviors are found by their exact class: a market slot's
// stock is no out-stock here.
CStockBehavior* GetOutStockBehavior(const CEntity& entity);
CStockBehavior* GetInStockBehavior(const CEntity& entity);

// For every entity the given entity is attached to under the type, the
// stock of the class (or of the second class when the first is missing):
// the entity is detached there and loses its reservations without notice.
void DropEntityReservationsAtStocks(CEntity& entity, int32_t attachmentType, uint32_t stockClassId,
                                    uint32_t secondClassId = 0);
// The same for the out-stocks and market slots, the in-stocks and the
// in-out stocks.
void DropAllEntityReservations(CEntity& entity);

}  // namespace EGL
