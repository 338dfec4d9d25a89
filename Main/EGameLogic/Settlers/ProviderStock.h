#pragma once
// EGL::IProviderStock: a building's out-stock as a civil settler uses it to
// fetch a good (a reservation at a rank, the good taken at that rank) and to
// hand a load back.  The stock behaviors implement it; GetProviderStock finds
// it on the entity's stock-out behavior, else its stock-in-out behavior.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class CEntity;

class IProviderStock {
public:
    virtual ~IProviderStock() = default;
    // Whether the amount is there for a taker of the rank.
    virtual bool ProviderHasAvailableAmount(const CGoodAmount& amount, int32_t rank) const = 0;
    // Reserves the amount for the entity at the rank; the entity hears the
    // event when the stock cancels it.  False when it cannot be reserved.
    virtual bool ProviderReserve(uint32_t entityId, const CGoodAmount& amount, int32_t rank, uint32_t cancelEvent) = 0;
    // Drops the entity's reservation of the amount without telling it.
    virtual void ProviderRemoveReservation(uint32_t entityId, const CGoodAmount& amount) = 0;
    // Takes the amount at the rank; false when it is not there (with partial
    // false nothing is taken then).
    virtual bool ProviderTakeAtRank(const CGoodAmount& amount, int32_t rank, bool partial) = 0;
    virtual void ProviderRemoveGood(const CGoodAmount& amount) = 0;
    virtual bool ProviderHasRoomFor(const CGoodAmount& amount) const = 0;
    virtual void ProviderAddGood(const CGoodAmount& amount) = 0;
    // Drops every reservation the entity holds, without telling it.
    virtual void ProviderDropReservations(uint32_t entityId) = 0;
};

// Null when the entity has no out-stock of that kind.
IProviderStock* GetProviderStock(const CEntity& entity);
// Every stock of the entity (out-, in- and in-out stock) that answers.
std::vector<IProviderStock*> GetAllProviderStocks(const CEntity& entity);

}  // namespace EGL
