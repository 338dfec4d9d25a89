#pragma once
// The states of entities that the predicates and the attachment queries ask
// about, answered by the entity and behavior classes that have them
// (buildings, moving entities, spouses, workers' needs, stocks).  A class
// offers a state by deriving from the interface; an entity or behavior
// without it answers the neutral value.

#include <cstdint>
#include <utility>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CBehavior;
class CEntity;

// A building's out-stock behavior, else its in-out stock (the storehouse's);
// its in-stock behavior, else its in-out stock.  Null when it has none.
CBehavior* FindOutStockBehavior(const CEntity& entity);
CBehavior* FindInStockBehavior(const CEntity& entity);

// Buildings.
class IBuildingConditions {
public:
    virtual ~IBuildingConditions() = default;
    virtual float GetFireSize() const = 0;
    virtual bool IsCollapsing() const = 0;
    virtual bool IsBeingKnockedDown() const = 0;
    // The approach position for a unit size (and the second position of
    // two-sided approaches); (0, 0) when there is none.
    virtual void GetApproachPosition(int32_t unitSize, C2DVector& position, C2DVector& second) const = 0;
};

// Entities that move.
class IMovingEntityConditions {
public:
    virtual ~IMovingEntityConditions() = default;
    virtual bool IsMoving() const = 0;
};

// The spouse behavior of a settler.
class ISpouseConditions {
public:
    virtual ~ISpouseConditions() = default;
    virtual bool HasSpouse() const = 0;
    virtual bool HasHusband() const = 0;
    // Where the spouse dances or talks at a festival.
    virtual C2DVector GetFestivalDancePosition() const { return C2DVector(); }
};

// The worker-needs behavior of a settler.
class IWorkerNeedsConditions {
public:
    virtual ~IWorkerNeedsConditions() = default;
    virtual bool IsUnfit() const = 0;
    // Whether the worker is ill.
    virtual bool IsWorkerIll() const { return false; }
    // Whether the critical need can be met in the worker's home building.
    virtual bool CanMeetCriticalNeedAtHome() const { return false; }
    // Whether a need wants to be served now.
    virtual bool NeedsAttention() const { return false; }
    // From now on only critical needs interrupt the work.
    virtual void SetHandleCriticalOnly(bool /*value*/) {}
};

// A settler's need behavior whose state can be set (1.0 fulfils it).
class ISettlerNeedState {
public:
    virtual ~ISettlerNeedState() = default;
    virtual void SetNeedState(float value) = 0;
};

// The behavior that holds a settler back until the storehouse has room for
// the goods it brings.
class IStorageCapacityWait {
public:
    virtual ~IStorageCapacityWait() = default;
    // The goods the settler is to store (an empty list: nothing).
    virtual void SetGoodsToStore(const std::vector<std::pair<uint32_t, uint32_t>>& goods) = 0;
    // A good was put into the carrying hand.
    virtual void OnGoodPutIntoHand(uint32_t goodType, uint32_t amount) = 0;
};

// A stock behavior.
class IGoodStockQueries {
public:
    virtual ~IGoodStockQueries() = default;
    // A good of the goods category the stock holds for the parameter; 0 when
    // none.
    virtual uint32_t FindGoodOfCategory(uint32_t goodCategory, int32_t parameter) const = 0;
    virtual int32_t GetAmount(uint32_t goodType) const = 0;
    // The entries in their order: how many, and the good of one (0 out of
    // range).
    virtual uint32_t GetEntryCount() const = 0;
    virtual uint32_t GetGoodTypeByIndex(uint32_t index) const = 0;
    // The most the stock holds of a good (the gold capacity for gold).
    virtual int32_t GetCapacity(uint32_t goodType) const = 0;
    // All amounts together, and the capacity for goods other than gold.
    virtual int32_t GetTotalAmount() const = 0;
    virtual int32_t GetGoodsCapacity() const = 0;
};

// The behavior class identifiers of the stocks and of the workers' needs.
constexpr uint32_t kStockOutBehaviorClassId = 0xC249A9FDu;
// The building merchant behaviour (merchants and their offers at a building).
constexpr uint32_t kBuildingMerchantBehaviorClassId = 0x8D87CCB3u;
constexpr uint32_t kStockInOutBehaviorClassId = 0x254783FDu;
constexpr uint32_t kStockInBehaviorClassId = 0x59793B9Du;
constexpr uint32_t kWorkerNeedsBehaviorClassId = 0xD190440Du;
constexpr uint32_t kWaitForStorageCapacityBehaviorClassId = 0x6D3E8D95u;
constexpr uint32_t kSettlerNeedEntertainmentClassId = 0xE495662Du;

// The entity's out-stock (the stock-out behavior, else the stock-in-out
// one) or in-stock (the stock-in behavior, else the stock-in-out one) as
// stock queries; null when it has none.
const IGoodStockQueries* GetOutStockQueries(const CEntity& entity);
const IGoodStockQueries* GetInStockQueries(const CEntity& entity);

}  // namespace EGL
