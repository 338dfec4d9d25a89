#pragma once
// EGL::CWellBehavior: makes a building's out-stock a well.  Every second
// water flows in at a rate set by the current weather and the rain (or out,
// when the rate is negative); frozen or flooded ground empties the well; the
// owner hears when the water runs low.  With the add-on's logic data a
// cistern takes its capacity from the ground it stands on, can break (no
// flow) and be repaired, and tells the map script when it runs dry.  The
// display reads the water and the capacity through the well slot.

#include <cstdint>

#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CGoodAmounts;

class CStockBehavior;

class CWellBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xB8843FADu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float WaterRefillRatePerSecond = 1.0f;
    float AddRateRain = 0.0f;
    uint32_t WaterType = 0;
    bool WarnIfWaterLow = false;
};

class CWellBehavior : public CBehavior, public CWellSlot, public IWellBehavior, public IRefillableWellBehavior {
public:
    static constexpr uint32_t kClassId = 0xFBD05BDDu;
    // Units added by a second's flow, the owner's low-water warning, the
    // events that break a well (killed, knock-down ordered), and the
    // building's question whether its out-stock counts (a cistern's does
    // not).
    static constexpr uint32_t kEventWaterAdded = 0x20076;
    static constexpr uint32_t kNetEventLowWater = 0x2301A;
    static constexpr uint32_t kEventKilled = 0x20010;
    static constexpr uint32_t kEventKnockDownOrdered = 0x1900E;
    static constexpr uint32_t kEventAppliesOutStock = 0x1900F;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 2; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void CopyArgs(SSlotArgsWell& args) const override;

    // The water good's maximum in the out-stock (0 without one).
    uint32_t GetMaxWater() const;
    uint32_t GetAvailableWater() const;
    // The water set to the amount: the excess removed, or the difference
    // added past the stock's limits.
    void SetWater(uint32_t amount);
    // Add-on data only: refilled to the maximum.
    void Refill();
    // Add-on data, a cistern ever fully built and not waiting to be knocked
    // down, and no water left.
    bool MayGeologistRefill() const;
    // Whether the add-on's logic data is there and the entity is a cistern.
    bool IsRefillable() const;
    // What a geologist's refill costs: the add-on's well refill cost in
    // gold (nothing without the add-on data or for another well).
    void GetGeologistRefillCost(CGoodAmounts& cost) const;

    // IRefillableWellBehavior: breaking (add-on data only) empties the well;
    // repairing does not refill it.
    uint32_t GetWellGoodType() const override;
    void SetBroken(bool broken) override;
    bool IsBroken() const override { return Extra1RefillDisabled; }

    // The flow of one second; also run by the entity's every-second event.
    void EverySecond();

    float Water = 0.0f;
    bool Extra1WellHasSetCapacity = false;
    bool Extra1RefillDisabled = false;

private:
    const CWellBehaviorProps* WellProps() const;
    CStockBehavior* GetStock() const;
    // The blocking-grid word of the well's square: false without one.
    bool GetCellWord(uint32_t& word) const;
    void ApplyAddOnCapacity();
    void WarnIfLow();
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
    void HandleEventBreak(Tw::CEvent& event);
    void HandleEventAppliesOutStock(Tw::CEvent& event);

};

}  // namespace EGL
