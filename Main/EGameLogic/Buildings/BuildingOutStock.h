#pragma once
// EGL::IBuildingOutStock: a building's out-stock as the upgradable
// buildings, the castle and the storehouse change it: its capacities, the
// capacity test, storing goods and what is available beyond reservations.
// The stock behaviors implement it; GetBuildingOutStock finds it on the
// building's stock-out behavior, else its stock-in-out behavior.

#include <cstdint>

namespace EGL {

class CEntity;

class IBuildingOutStock {
public:
    virtual ~IBuildingOutStock() = default;
    // One capacity for every good (an upgradable building's level).
    virtual void SetCapacity(uint32_t capacity) = 0;
    // The depot's capacity for goods other than gold and the treasury's for
    // gold.
    virtual void SetDepotCapacity(uint32_t capacity) = 0;
    virtual void SetTreasuryCapacity(uint32_t capacity) = 0;
    // Whether the amount of the good fits.
    virtual bool CanStore(uint32_t goodType, uint32_t amount) const = 0;
    // Stores the amount; overflow marks an amount that did not fit.
    virtual void Store(uint32_t goodType, uint32_t amount, bool overflow) = 0;
    // The capacity for the good and the total stored under that capacity.
    virtual uint32_t GetCapacity(uint32_t goodType) const = 0;
    virtual uint32_t GetStoredTotal(uint32_t goodType) const = 0;
    // The amount of the good that is not reserved.
    virtual uint32_t GetAvailable(uint32_t goodType) const = 0;
    // Takes the whole amount out at the highest reservation priority;
    // false, and nothing taken, when it is not there.
    virtual bool Take(uint32_t goodType, uint32_t amount) = 0;
};

// Null when the entity has no out-stock.
IBuildingOutStock* GetBuildingOutStock(const CEntity& entity);

}  // namespace EGL
